/*
 * Checks the layouts that draw list rows: reading them from XML, copying them for an item,
 * refreshing them when the item changes, and deleting them. A layout loaded from XML serves as the
 * pattern, and items get copies of it, which they own. A change to an item marks its layout as
 * invalid, and the next Process() then has the controls read the item again. To make this visible,
 * the fixture registers a control for images that counts these reads.
 */
#include "gui/controls/GUIListItemLayout.h"

#include "core/VRINTinyXML.h"
#include "gui/GraphicContext.h"
#include "gui/controls/GUIControlRegistration.h"
#include "gui/controls/lib/GUIListItem.h"
#include "gui/controls/lib/GUIListItemServices.h"
#include "gui/engine/GUIControlFactory.h"
#include "items/FileItem.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ScriptedInfoManager.h"
#include "testsupport/TestControl.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

using testsupport::CTestControl;

namespace
{

// Counts how often its layout made it re-read the item, and remembers the
// item's label then.
class CItemReader : public CTestControl
{
public:
  using CTestControl::CTestControl;
  // The copy constructor also copies the count and the label. Copies still start at 0, because the
  // tests process the copies and not the loaded pattern.
  CItemReader* Clone() const override { return new CItemReader(*this); }
  void UpdateInfo(const CGUIListItem* item) override
  {
    ++reads;
    // A missing item clears the label, so a reader cannot keep showing the previous one.
    label = item != nullptr ? item->GetLabel() : "";
  }
  int reads = 0;
  std::string label;
};

class GUIListItemLayoutTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    CGraphicContext::GetInstance().SetScalingResolution(CDisplayResolution(), false);
    // Runs before the image creator is registered, so that the test's own creator is the one left
    // in place.
    RegisterGUIControls();
    // Images in a layout stand for any item-bound control.
    CGUIControlFactory::RegisterCreator(
        GuiControlImage, [](const CGUIControlFactory::CControlValues& values) -> CGUIControl* {
          // Ids and sizes come from the XML, which lets tests check the layout's arithmetic on
          // these controls.
          return new CItemReader(values.parentID, values.id, values.posX, values.posY, values.width,
                                 values.height);
        });
    m_items.Update(
        [](GUIListItemServices& items) { CGUIListItemLayout::WireListItemServices(items); });
  }
  void TearDown() override
  {
    // The registry is static, so the test's image creator must not stay behind for other tests.
    CGUIControlFactory::UnregisterCreator(GuiControlImage);
    CGUIControlFactory::UnregisterCreator(GuiControlListGroup);
  }

  static std::unique_ptr<CGUIListItemLayout> Load(const std::string& xml, bool focused = false)
  {
    CVRINTinyXML document;
    document.Parse(xml);
    auto layout = std::make_unique<CGUIListItemLayout>();
    // The document ends with this function, so the layout returned is used after its XML has gone.
    layout->LoadLayout(document.RootElement(), 10000, focused);
    return layout;
  }

  static CItemReader* Reader(CGUIListItemLayout& layout, size_t index = 0)
  {
    // The cast is unchecked: the index must be that of an image child. In RowLayout that is 0, as
    // child 1 is a group.
    return static_cast<CItemReader*>(layout.GetGroup().GetChildren().at(index));
  }

  testsupport::CScopedServices<GUIListItemServices> m_items;
  testsupport::CScriptedInfoManager m_info;
};

// Image 2 has no height of its own and lies inside a plain group, which covers both inherited
// heights and nested groups.
constexpr const char* RowLayout = R"(<itemlayout width="400" height="40">
  <control type="image" id="1"><width>300</width><height>40</height></control>
  <control type="group">
    <control type="image" id="2"><left>310</left><width>80</width></control>
  </control>
</itemlayout>)";

} // namespace

TEST_F(GUIListItemLayoutTest, SizesOutsideAScreenRangeBecomeOne)
{
  struct Case
  {
    const char* attributes;
    float width;
    float height;
  };
  // A size below 1, a missing one, one that is no number and one too large for a float such as
  // 1e40 become 1. Fractions above 1 are kept.
  const Case cases[] = {
      {R"(width="120.5" height="40")", 120.5f, 40.0f},
      {R"(width="0" height="0.5")", 1.0f, 1.0f},
      {R"(height="40")", 1.0f, 40.0f},
      {R"(width="wide" height="-20")", 1.0f, 1.0f},
      {R"(width="nan" height="inf")", 1.0f, 1.0f},
      {R"(width="1e40" height="-inf")", 1.0f, 1.0f},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.attributes);
    const auto layout = Load(std::string("<itemlayout ") + c.attributes + "/>");
    EXPECT_EQ(c.width, layout->GetWidth());
    EXPECT_EQ(c.height, layout->GetHeight());
    // Size() takes the direction: 1 gives the height and 0 the width.
    EXPECT_EQ(c.height, layout->Size(1));
    EXPECT_EQ(c.width, layout->Size(0));
  }
}

TEST_F(GUIListItemLayoutTest, LoadsNestedGroupsAsListGroups)
{
  const auto layout = Load(RowLayout, true);
  EXPECT_TRUE(layout->IsFocusedLayout());
  const auto& children = layout->GetGroup().GetChildren();
  ASSERT_EQ(2u, children.size());
  EXPECT_EQ(GuiControlImage, children[0]->GetControlType());
  EXPECT_EQ(300.0f, children[0]->GetWidth());
  // This has to stop the test on a wrong type, because the cast on the next line depends on it.
  ASSERT_EQ(GuiControlListGroup, children[1]->GetControlType());
  const auto* nested = static_cast<const CGUIListGroup*>(children[1]);
  ASSERT_EQ(1u, nested->GetChildren().size());
  EXPECT_EQ(2, nested->GetChildren()[0]->GetID());
  // A child without its own height fills the layout's.
  EXPECT_EQ(40.0f, nested->GetChildren()[0]->GetHeight());
}

TEST_F(GUIListItemLayoutTest, ACopyHasItsOwnControlsAndSharesTheCondition)
{
  m_info.SetCondition("skin.hasrows", true);
  const auto skin = Load(R"(<itemlayout width="400" height="40" condition="skin.hasrows">
    <control type="image" id="1"/></itemlayout>)");
  CGUIListItemLayout first(*skin);
  CGUIListItemLayout second(*skin);

  EXPECT_NE(Reader(first), Reader(second));
  EXPECT_NE(Reader(first), Reader(*skin));
  EXPECT_EQ(skin->GetCondition(), first.GetCondition());
  // A new copy starts out invalid, which is what makes its first Process() read the item.
  EXPECT_TRUE(first.IsInvalidated());

  CGUIListItem apple;
  apple.SetLabel("Apple");
  CGUIListItem banana;
  banana.SetLabel("Banana");
  CDirtyRegionList dirty;
  first.Process(&apple, 50, 0, dirty);
  second.Process(&banana, 50, 0, dirty);
  EXPECT_EQ("Apple", Reader(first)->label);
  EXPECT_EQ("Banana", Reader(second)->label);
  // Processing the copies must leave the pattern's own controls untouched.
  EXPECT_EQ("", Reader(*skin)->label);

  EXPECT_TRUE(first.CheckCondition());
  // The copies share the condition itself, not a result stored when they were made, so the change
  // shows at once.
  m_info.SetCondition("skin.hasrows", false);
  EXPECT_FALSE(second.CheckCondition());
  // A layout without a condition passes the check.
  EXPECT_TRUE(CGUIListItemLayout().CheckCondition());
}

TEST_F(GUIListItemLayoutTest, TheItemIsReReadOnlyAfterItInvalidatesItsLayout)
{
  const auto skin = Load(RowLayout);
  auto item = std::make_shared<CFileItem>();
  item->SetLabel("Apple");
  // The item takes over the raw pointer and deletes the layout later.
  item->SetLayout(new CGUIListItemLayout(*skin));
  CGUIListItemLayout* layout = item->GetLayout();

  CDirtyRegionList dirty;
  for (int frame = 0; frame < 3; ++frame)
    layout->Process(item.get(), 50, frame * 20, dirty);
  // The first frame reads the item as the layout is new; the other two find it valid and leave the
  // count at 1.
  EXPECT_EQ(1, Reader(*layout)->reads);
  EXPECT_EQ("Apple", Reader(*layout)->label);

  // An unchanged label is no change.
  item->SetLabel("Apple");
  layout->Process(item.get(), 50, 80, dirty);
  EXPECT_EQ(1, Reader(*layout)->reads);

  item->SetLabel("Apricot");
  layout->Process(item.get(), 50, 100, dirty);
  EXPECT_EQ(2, Reader(*layout)->reads);
  EXPECT_EQ("Apricot", Reader(*layout)->label);

  // A new copy reads the item however often it changed before.
  item->SetLayout(new CGUIListItemLayout(*skin));
  item->GetLayout()->Process(item.get(), 50, 120, dirty);
  EXPECT_EQ("Apricot", Reader(*item->GetLayout())->label);
}

TEST_F(GUIListItemLayoutTest, AnItemChangedOnALoaderThreadLeavesItsLayoutsAlone)
{
  // The GUI thread deletes and makes the item's layouts while a loader
  // changes the item: the change must not reach a layout being deleted.
  const auto skin = Load(RowLayout);
  auto item = std::make_shared<CFileItem>();
  // Atomic because one thread sets it while the other polls it.
  std::atomic<bool> done{false};
  // The lambda refers to locals of this test, so the thread has to be joined before they go out of
  // scope.
  std::thread loader([&] {
    // Switches between two names, since setting an equal value again might be no change at all.
    for (int i = 0; !done; ++i)
      item->SetArt("thumb", i % 2 == 0 ? "a.png" : "b.png");
  });
  CDirtyRegionList dirty;
  for (int frame = 0; frame < 2000; ++frame)
  {
    item->SetLayout(new CGUIListItemLayout(*skin));
    item->FreeMemory();
  }
  // Must be set before the join, or the loader would loop on and the join would never return.
  done = true;
  loader.join();
  // Once the loader has ended, the item must still refresh a new layout as usual.
  item->SetLabel("Apple");
  item->SetLayout(new CGUIListItemLayout(*skin));
  item->GetLayout()->Process(item.get(), 50, 0, dirty);
  EXPECT_EQ("Apple", Reader(*item->GetLayout())->label);
}

TEST_F(GUIListItemLayoutTest, TheItemDeletesTheLayoutsItOwns)
{
  const auto skin = Load(RowLayout);
  CGUIListItem item;
  item.SetLayout(new CGUIListItemLayout(*skin));
  item.SetFocusedLayout(new CGUIListItemLayout(*skin));
  // Replacing a layout deletes the old one; the sanitizer's leak check
  // catches any layout that is not.
  item.SetLayout(new CGUIListItemLayout(*skin));
  // Drops both the normal and the focused layout.
  item.FreeMemory(true);
  EXPECT_EQ(nullptr, item.GetLayout());
  EXPECT_EQ(nullptr, item.GetFocusedLayout());

  item.SetLayout(new CGUIListItemLayout(*skin));
  // A copied item starts without layouts; sharing the raw pointer would have both items delete it.
  CGUIListItem copy(item);
  EXPECT_EQ(nullptr, copy.GetLayout());
  // Assigning drops the layout the item had instead of keeping it beside the new contents.
  item = copy;
  EXPECT_EQ(nullptr, item.GetLayout());
}

TEST_F(GUIListItemLayoutTest, WideningShowsTheFirstChildOnceWiderThanTen)
{
  const auto skin = Load(R"(<itemlayout width="100" height="40">
    <control type="image" id="1"><width>5</width></control>
    <control type="image" id="15"><width>5</width></control></itemlayout>)");
  CGUIListItemLayout layout(*skin);
  CGUIListItem item;
  CDirtyRegionList dirty;
  // A copy starts out invalid, so one frame is needed first for the checks below to show what
  // SetWidth() does.
  layout.Process(&item, 50, 0, dirty);

  // The same width as before is no change, so the layout stays valid.
  layout.SetWidth(100.0f);
  EXPECT_FALSE(layout.IsInvalidated());

  layout.SetWidth(103.0f);
  // The child grows by the same amount as the layout: 5 + 3 = 8. That is not above 10, so it stays
  // hidden.
  EXPECT_EQ(8.0f, Reader(layout, 0)->GetWidth());
  EXPECT_FALSE(Reader(layout, 0)->IsVisible());
  EXPECT_TRUE(layout.IsInvalidated());

  layout.SetWidth(110.0f);
  EXPECT_EQ(110.0f, layout.GetWidth());
  // The next 7 bring it to 15, which is wide enough to be shown.
  EXPECT_EQ(15.0f, Reader(layout, 0)->GetWidth());
  EXPECT_TRUE(Reader(layout, 0)->IsVisible());
  // Only ids 1 to 14 follow the layout's width.
  EXPECT_EQ(5.0f, Reader(layout, 1)->GetWidth());
}

TEST_F(GUIListItemLayoutTest, AnUnexpectedControlTypeStaysWithAWarning)
{
  testsupport::CLogCapture log;
  CGUIListGroup group(0, 0, 0, 0, 100, 40);
  group.AddControl(new CGUIControlGroup(0, 3, 0, 0, 10, 10));
  group.AddControl(new CGUIListGroup(0, 4, 0, 0, 10, 10));
  EXPECT_EQ(2u, group.GetChildren().size());
  // The plain group alone causes the warning, as a list group is an expected type. Both are added
  // all the same.
  EXPECT_EQ(1u, log.Count("Trying to add unsupported control type 26"));
  EXPECT_EQ(0, group.GetFocusedSubItem());
}
