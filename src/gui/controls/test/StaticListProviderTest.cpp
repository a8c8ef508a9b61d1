/*
 * Checks how the content element of a list control becomes a provider of items, and how that
 * provider behaves afterwards. The fixture parses small XML snippets, creates the provider through
 * the public factory and replaces the two outside parties: a scripted info manager answers
 * conditions and labels, and a recording function stands in for the sending of commands. Tests
 * then call Update, Fetch and OnClick as a list would and look at the items. Where time matters
 * they move the shared frame clock themselves.
 */
#include "gui/controls/StaticListProvider.h"

#include "core/FrameClock.h"
#include "core/VRINTinyXML.h"
#include "gui/SkinActionServices.h"
#include "gui/controls/DirectoryProvider.h"
#include "gui/controls/GUIStaticItem.h"
#include "gui/lib/GUIMessage.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ScriptedInfoManager.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

class StaticListProviderTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // Ten seconds past the present clock, so that even the first AdvanceTo goes forward. The times
    // in the tests are offsets from this base.
    m_base = CFrameClock::GetFrameTime() + 10000;
    m_actions.Update([this](SkinActionServices& table) {
      // Instead of reaching a window, each command a click runs ends up in a list, in the order it
      // was sent.
      table.sendMessage = [this](CGUIMessage& message, int) {
        commands.push_back(message.GetStringParam());
        return true;
      };
    });
  }

  // The provider of a container element's content; null when it has none.
  std::unique_ptr<IListProvider> Create(const std::string& xml)
  {
    // The document is a member because the root element handed to the factory belongs to it. A
    // second call replaces it, so element pointers from an earlier call must not be kept.
    m_document = std::make_unique<CVRINTinyXML>();
    m_document->Parse(xml);
    return IListProvider::CreateFromXml(m_document->RootElement(), 10000);
  }

  std::unique_ptr<CStaticListProvider> CreateStatic(const std::string& content)
  {
    auto provider = Create("<control>" + content + "</control>");
    auto* result = dynamic_cast<CStaticListProvider*>(provider.get());
    EXPECT_NE(nullptr, result) << content;
    // Both pointers name the same object. The first owner lets go before the second takes over, so
    // it is deleted once, now under its concrete type.
    provider.release();
    return std::unique_ptr<CStaticListProvider>(result);
  }

  // Sees what a list would see: only the items Fetch hands out, not those a condition holds back.
  static std::vector<std::string> Labels(IListProvider& provider)
  {
    std::vector<std::shared_ptr<CGUIListItem>> items;
    provider.Fetch(items);
    std::vector<std::string> labels;
    for (const auto& item : items)
      labels.push_back(item->GetLabel());
    return labels;
  }

  // The frame clock only moves forward, and other tests move it too.
  void AdvanceTo(unsigned int now) const
  {
    CFrameClock::AdvanceFrameClock(true, true, 0.0f, m_base + now);
  }

  unsigned int m_base = 0;
  std::vector<std::string> commands;
  testsupport::CScriptedInfoManager m_info;
  testsupport::CScopedServices<SkinActionServices> m_actions;
  std::unique_ptr<CVRINTinyXML> m_document;
};

} // namespace

TEST_F(StaticListProviderTest, ContentGivesAStaticProviderWithItemsElseOneForItsPath)
{
  struct Case
  {
    const char* xml;
    bool isStatic;
    bool isDirectory;
  };
  // The first case has both a path and an item, and the item wins. The last two have nothing to
  // offer, so the factory returns null; a dynamic_cast of null is null, which is why both flags
  // are false there.
  const Case cases[] = {
      {R"(<control><content>special://x/<item label="a">p</item></content></control>)", true,
       false},
      {"<control><content><item>p</item></content></control>", true, false},
      {"<control><content>special://x/</content></control>", false, true},
      {"<control><content/></control>", false, false},
      {"<control/>", false, false},
  };
  for (const Case& test : cases)
  {
    const auto provider = Create(test.xml);
    EXPECT_EQ(test.isStatic, dynamic_cast<CStaticListProvider*>(provider.get()) != nullptr)
        << test.xml;
    EXPECT_EQ(test.isDirectory, dynamic_cast<CDirectoryProvider*>(provider.get()) != nullptr)
        << test.xml;
  }
}

TEST_F(StaticListProviderTest, ItemsReadInTheShortAndTheVerboseForm)
{
  const auto provider = CreateStatic(R"(<content>
    <item label="Short" label2="two" thumb="t.png" icon="i.png" id="4">path://short</item>
    <item label="NoText" id="5"/>
    <item label="EmptyClick" id=" -3x"><visible>never</visible><onclick/></item>
    <item id="8">
      <label>Verbose</label><label2>second</label2><icon>v.png</icon>
      <property name="kind">fruit</property><property name="">skipped</property>
      <property name="dash">-</property>
      <onclick>Notify(a)</onclick>
    </item>
  </content>)");
  const auto& items = provider->GetItems();
  // Four items are written but three are read: "NoText" has no child at all and is dropped. The
  // indices below therefore shift, and items[1] is "EmptyClick".
  ASSERT_EQ(3u, items.size());

  EXPECT_EQ("Short", items[0]->GetLabel());
  EXPECT_EQ("two", items[0]->GetLabel2());
  EXPECT_EQ("t.png", items[0]->GetArt("thumb"));
  EXPECT_EQ("i.png", items[0]->GetIconImage());
  EXPECT_EQ("path://short", items[0]->GetPath());
  // The id attribute of an item is kept in this field, and the default item is looked up by it.
  EXPECT_EQ(4, items[0]->m_iprogramCount);

  // An empty onclick leaves the short form: no condition, the path is the
  // first child's value.
  EXPECT_EQ("EmptyClick", items[1]->GetLabel());
  EXPECT_TRUE(items[1]->IsVisible());
  EXPECT_EQ("visible", items[1]->GetPath());
  // Read as a leading number: blanks before it and letters after it are ignored, so " -3x" gives
  // -3.
  EXPECT_EQ(-3, items[1]->m_iprogramCount);
  EXPECT_FALSE(items[1]->GetClickActions().HasActions());

  EXPECT_EQ("Verbose", items[2]->GetLabel());
  EXPECT_EQ("second", items[2]->GetLabel2());
  EXPECT_EQ("v.png", items[2]->GetIconImage());
  EXPECT_EQ("fruit", items[2]->GetProperty("kind").asString());
  // A value of "-" stands for an empty one, so the property is not set to a dash.
  EXPECT_TRUE(items[2]->GetProperty("dash").isNull());
  EXPECT_EQ(8, items[2]->m_iprogramCount);
  EXPECT_TRUE(items[2]->GetClickActions().HasActions());
  // Clone returns a plain pointer that the caller must own. The copy has to carry the id and the
  // actions as well as what the base item holds.
  const std::unique_ptr<CGUIStaticItem> copy(items[2]->Clone());
  EXPECT_EQ(8, copy->m_iprogramCount);
  EXPECT_TRUE(copy->GetClickActions().HasActions());
}

TEST_F(StaticListProviderTest, TheDefaultItemCountsOnlyVisibleItems)
{
  m_info.SetCondition("hidden", false);
  const auto provider = CreateStatic(R"(<content>
    <item id="5"><label>five</label><visible>hidden</visible><onclick>A</onclick></item>
    <item id="7" label="seven">x</item>
    <item id="9" label="nine">x</item>
    <default always="TRUEly">9</default>
  </content>)");
  // "TRUEly" counts as true, so the comparison ignores case and looks only at the beginning of the
  // word.
  EXPECT_TRUE(provider->AlwaysFocusDefaultItem());
  provider->Update(false);
  // The default is the id 9, and the answer is its position among the visible items. Id 5 is
  // hidden, so 7 is at 0 and 9 at 1; counting the hidden item would give 2.
  EXPECT_EQ(1, provider->GetDefaultItem());
  provider->SetDefaultItem(6, false);
  // No item has the id 6, so there is no position to report.
  EXPECT_EQ(-1, provider->GetDefaultItem());
  EXPECT_FALSE(provider->AlwaysFocusDefaultItem());

  const auto untold = CreateStatic(R"(<content><item>x</item><default always="true"/></content>)");
  // An empty default element names no id, and its always attribute is then ignored too.
  EXPECT_EQ(-1, untold->GetDefaultItem());
  EXPECT_FALSE(untold->AlwaysFocusDefaultItem());
}

TEST_F(StaticListProviderTest, ConditionsHoldItemsBackUntilAnUpdateShowsThem)
{
  m_info.SetCondition("ready", true);
  const auto provider = CreateStatic(R"(<content>
    <item label="plain">x</item>
    <item><label>shown</label><visible>ready</visible><onclick>A</onclick></item>
  </content>)");
  // The condition is already true here, yet the item is missing: an item with a condition starts
  // hidden, and it takes an Update to evaluate it. Items without one are there at once.
  EXPECT_EQ((std::vector<std::string>{"plain"}), Labels(*provider));
  EXPECT_TRUE(provider->Update(false));
  EXPECT_EQ((std::vector<std::string>{"plain", "shown"}), Labels(*provider));
  // Update reports whether the visible set changed. Nothing did since the last call, so it says
  // no; passing true makes it report a change regardless.
  EXPECT_FALSE(provider->Update(false));
  EXPECT_TRUE(provider->Update(true));

  m_info.SetCondition("ready", false);
  EXPECT_TRUE(provider->Update(false));
  EXPECT_EQ((std::vector<std::string>{"plain"}), Labels(*provider));
}

TEST_F(StaticListProviderTest, LiveLabelsAreReReadOnceASecondWithoutReportingAChange)
{
  const int time = m_info.AddInfo("System.Time", "10:00");
  const int art = m_info.AddInfo("Art.Now");
  m_info.SetImage(art, "a.png");
  const auto provider = CreateStatic(R"(<content>
    <item><label>$INFO[System.Time]</label><property name="labelish">$INFO[System.Time]</property>
      <thumb>$INFO[Art.Now]</thumb><onclick>A</onclick></item>
  </content>)");
  // A reference to the provider's own item, so the checks below see it refreshed in place rather
  // than replaced.
  const auto& item = provider->GetItems().front();
  EXPECT_EQ("10:00", item->GetLabel());
  EXPECT_EQ("a.png", item->GetArt("thumb"));

  m_info.SetLabel(time, "10:01");
  m_info.SetImage(art, "b.png");
  AdvanceTo(5000);
  // The first update has no earlier time to compare with. At 6000 exactly 1000 ms have passed,
  // which is not yet enough; at 6001 it is more than 1000, and label, property and art are read
  // again. The result stays false because the visible set is the same.
  EXPECT_FALSE(provider->Update(false)); // only stores the time
  AdvanceTo(6000);
  EXPECT_FALSE(provider->Update(false));
  EXPECT_EQ("10:00", item->GetLabel());
  AdvanceTo(6001);
  EXPECT_FALSE(provider->Update(false));
  EXPECT_EQ("10:01", item->GetLabel());
  EXPECT_EQ("10:01", item->GetProperty("labelish").asString());
  EXPECT_EQ("b.png", item->GetArt("thumb"));
}

TEST_F(StaticListProviderTest, AClickRunsTheItemsOwnActions)
{
  const auto provider = CreateStatic(R"(<content>
    <item><label>one</label><onclick>Notify(one)</onclick><onclick condition="never">No</onclick></item>
    <item label="short">x</item>
  </content>)");
  std::vector<std::shared_ptr<CGUIListItem>> items;
  provider->Fetch(items);
  // The second onclick has a condition that does not hold, so only the first command is sent.
  EXPECT_TRUE(provider->OnClick(items[0]));
  // False means that the click was not used: the short item has no actions, and the plain file
  // item below is not a static item at all.
  EXPECT_FALSE(provider->OnClick(items[1]));
  EXPECT_FALSE(provider->OnClick(std::make_shared<CFileItem>("plain")));
  EXPECT_EQ((std::vector<std::string>{"Notify(one)"}), commands);
}
