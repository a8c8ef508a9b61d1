/*
 * Checks how text with $ references becomes a label, how a colour follows an info value, and how a
 * control's condition is cached. Mostly, a test registers infos or conditions with the fixture's
 * scripted info manager, changes their values and asks the parsed object again, so both parsing
 * and later updates are covered. The string table and the colour manager are process-wide objects,
 * which is why they are emptied again after use.
 */
#include "core/VRINTinyXML.h"
#include "gui/GUIColorManager.h"
#include "gui/GUIInfoBool.h"
#include "gui/InfoColor.h"
#include "gui/InfoLabelServices.h"
#include "gui/InfoLabelText.h"
#include "gui/LocalizeStrings.h"
#include "gui/controls/lib/GUIListItem.h"
#include "items/FileItem.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ScriptedInfoManager.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// A new fixture is built for each test, so info values and captured log text start fresh, while
// the language strings are loaded once and shared by the suite.
class InfoLabelTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    testsupport::WireVfs();
    ASSERT_TRUE(CLocalizeStrings::GetApplicationStrings().LoadLanguage(
        std::string(PEMTAR_TEST_DATA) + "/language/", "resource.language.en_gb"));
  }
  // The table is a singleton that outlives the suite, so it is emptied for whatever runs next in
  // the process.
  static void TearDownTestSuite() { CLocalizeStrings::GetApplicationStrings().RemoveAll(); }

  void SetUp() override
  {
    m_x = m_info.AddInfo("X");
    // The brackets in this name make the parser match nested pairs: in $INFO[A[1],p] the reference
    // must not end at the first ']'.
    m_info.AddInfo("A[1]", "n");
    m_info.DefineSkinVariable("Defined");
    // The value is stored under the variable's id, not its name, so the number has to equal what
    // SkinVariableId("Defined") returns. LabelTexts checks that.
    m_info.SetLabel(36201, "var"); // the first variable the skin registers
    m_addons.Update([](InfoLabelServices& services) {
      // Answers for one id and number only. Any other request gets an empty string, as an add-on
      // without that text would give.
      services.getAddonString = [](const std::string& id, int number) {
        return id == "script.test" && number == 32001 ? std::string("Add-on text") : std::string();
      };
    });
  }

  // Declared first, so it is constructed before the info manager and the services and destroyed
  // after them.
  testsupport::CLogCapture m_log;
  testsupport::CScriptedInfoManager m_info;
  testsupport::CScopedServices<InfoLabelServices> m_addons;
  int m_x = 0;
};

TEST_F(InfoLabelTest, LabelTexts)
{
  // Each row is parsed once and read once. With X = "10", "$INFO[X,(,)]" puts the prefix "(" and
  // the suffix ")" around the value; with X empty both vanish and only "Size: " is left. The
  // fallback appears only when the whole text comes out empty.
  const struct
  {
    const char* label;
    const char* x; // the value of info X
    const char* text;
    // True when parsing leaves nothing to look up later. $LOCALIZE, $NUMBER, $ADDON and $COMMA are
    // settled while parsing, and an unknown info such as Y leaves just its prefix as fixed text.
    bool plain;
  } cases[] = {
      {"Size: $INFO[X,(,)]", "10", "Size: (10)", false},
      {"Size: $INFO[X,(,)]", "", "Size: ", false},
      {"$ESCINFO[X]", "a\"b", "\"a\\\"b\"", false},
      {"$ESCINFO[X,c:\\]", "d", "\"c:\\\\d\"", false},
      {"$ESCINFO[X]", "", "fallback", false},
      {"$INFO[X,$LBRACKET,$RBRACKET]", "v", "[v]", false},
      {"$INFO[X,$COMMA ]", "v", ", v", false},
      {"a$COMMAb", "", "a,b", true},
      {"$INFO[A[1],p]", "", "pn", false},
      {"$INFO[X,p,q,ignored]", "v", "pvq", false},
      {"$LOCALIZE[20027]", "",
       "\xC2\xB0"
       "F",
       true},
      {"$LOCALIZE[100] and $LOCALIZE[99999].", "", "Apple and .", true},
      {"$LOCALIZE[101]", "", "$LOCALIZE[100]", true}, // a result is not expanded again
      {"$LOCALIZE[none]", "", "fallback", true},
      {"$NUMBER[5]", "", "5", true},
      {"$INFO[]", "v", "fallback", true},
      {"$INFO[Y,pre]", "v", "pre", true},
      {"$INFO[Y,pre] $INFO[X]", "v", "pre v", false},
      {"$info[X]", "v", "$info[X]", true},
      {"$VAR[Defined,<,>]", "", "<var>", false},
      {"$ESCVAR[Defined]", "", "\"var\"", false},
      {"$VAR[Missing,pre]", "", "pre", true},
      {"$ADDON[script.test 32001]!", "", "Add-on text!", true},
      {"$ADDON[script.test]", "", "fallback", true},
      {"ab $INFO[X", "v", "ab ", true},
      {"$LOCALIZE[100] $LOCALIZE[100", "", "Apple $LOCALIZE[100", true},
      {"plain", "v", "plain", true},
      {"", "v", "fallback", true},
  };
  for (const auto& c : cases)
  {
    // Set for each row, because m_info keeps the value of the row before.
    m_info.SetLabel(m_x, c.x);
    const CInfoLabelText label(c.label, "fallback", 0);
    EXPECT_EQ(c.text, label.GetLabel(0)) << c.label;
    EXPECT_EQ(c.plain, label.IsPlainText()) << c.label;
  }

  const std::string log = m_log.Text();
  // The two unclosed references end differently: an open $INFO is cut off, leaving "ab ", while an
  // open $LOCALIZE stays in the text as written.
  EXPECT_NE(std::string::npos, log.find("Error parsing label - missing ']' in \"ab $INFO[X\""));
  EXPECT_NE(std::string::npos, log.find("Error parsing value - missing ']' in \"$LOCALIZE[100] "
                                        "$LOCALIZE[100\""));
  EXPECT_NE(std::string::npos, log.find("Label Formating: $VAR[Missing] is not defined"));
  EXPECT_EQ(36201, m_info.SkinVariableId("Defined"));
}

TEST_F(InfoLabelTest, TextFollowsTheValues)
{
  const int image = m_info.AddInfo("Image");
  // One label object is read before and after the value changes, so text built for "1" must not be
  // served for "42 apples".
  const CInfoLabelText label("[$INFO[X]]", "", 0);
  m_info.SetLabel(m_x, "1");
  EXPECT_EQ("[1]", label.GetLabel(0));
  m_info.SetLabel(m_x, "42 apples");
  EXPECT_EQ("[42 apples]", label.GetLabel(0));
  EXPECT_EQ(0, label.GetTextAsInt(0)); // "[" is no digit

  const CInfoLabelText number("$INFO[X]", "", 0);
  // Only the leading digits count: "42 apples" gives 42, and an empty text gives 0.
  EXPECT_EQ(42, number.GetTextAsInt(0));
  m_info.SetLabel(m_x, "");
  EXPECT_EQ(0, number.GetTextAsInt(0));

  // Images first when asked for, the label where there is none.
  const CInfoLabelText picture("$INFO[Image]", "", 0);
  m_info.SetLabel(image, "label.png");
  EXPECT_EQ("label.png", picture.GetLabel(0, true));
  m_info.SetImage(image, "image.png");
  EXPECT_EQ("image.png", picture.GetLabel(0, true));
  EXPECT_EQ("label.png", picture.GetLabel(0, false));

  // The static form parses and reads in one call, so it uses the value X has at that moment.
  EXPECT_EQ("Apple", CInfoLabelText::GetLabelFromString("$LOCALIZE[100]"));
  m_info.SetLabel(m_x, "7");
  EXPECT_EQ("x7", CInfoLabelText::GetLabelFromString("x$INFO[X]"));
}

TEST_F(InfoLabelTest, ItemLabelsReadOnlyFileItems)
{
  const int title = m_info.AddInfo("ListItem.Label");
  // Label and image get separate readers on the same info, so the ".png" ending shows which of the
  // two was asked.
  m_info.SetItemLabel(title, [](const CFileItem& item) { return item.GetLabel(); });
  m_info.SetItemImage(title, [](const CFileItem& item) { return item.GetLabel() + ".png"; });

  CFileItem song;
  song.SetLabel("Song");
  const CInfoLabelText label("<$INFO[ListItem.Label]>", "none", 0);
  EXPECT_EQ("<Song>", label.GetItemLabel(&song));
  EXPECT_EQ("<Song.png>", label.GetItemLabel(&song, true));

  // Other items read nothing: the text is made from the values last read.
  CGUIListItem plain;
  // A plain list item is not a CFileItem, so its label "Plain" must not show up in the text.
  plain.SetLabel("Plain");
  EXPECT_EQ("<Song.png>", label.GetItemLabel(&plain));
  EXPECT_EQ("<Song.png>", label.GetItemLabel(nullptr));
  // An empty value still replaces the remembered "Song.png". The result is "<>" and not "none",
  // since the angle brackets keep the text from being empty.
  song.SetLabel("");
  EXPECT_EQ("<>", label.GetItemLabel(&song));

  song.SetLabel("Other");
  EXPECT_EQ("Other", CInfoLabelText::GetItemLabelFromString("$INFO[ListItem.Label]", &song));
}

TEST_F(InfoLabelTest, ReplaceKeywordLeavesTextWithoutReferencesAlone)
{
  std::string out = "untouched";
  // Puts angle brackets around its argument, so the output shows exactly which text was passed to
  // it.
  const auto upper = [](const std::string& value) { return "<" + value + ">"; };
  EXPECT_FALSE(CInfoLabelText::ReplaceKeyword("no reference", "PARAM", upper, out));
  EXPECT_EQ("untouched", out);
  // An unclosed reference counts as no reference: the call returns false and does not write to the
  // output.
  EXPECT_FALSE(CInfoLabelText::ReplaceKeyword("$PARAM[open", "PARAM", upper, out));
  EXPECT_EQ("untouched", out);
  // Brackets are matched in pairs, so the first call gets "x[1]" whole; the second gets an empty
  // string and yields "<>".
  EXPECT_TRUE(CInfoLabelText::ReplaceKeyword("a$PARAM[x[1]]b$PARAM[]", "PARAM", upper, out));
  EXPECT_EQ("a<x[1]>b<>", out);
}

TEST_F(InfoLabelTest, InfoColours)
{
  CVRINTinyXML colors;
  ASSERT_TRUE(colors.Parse(R"(<colors><color name="red">FFFF0000</color></colors>)"));
  // Loaded before any parsing, since "red" can only be resolved through this table.
  ASSERT_TRUE(CGUIColorManager::GetInstance().LoadColorFile(colors));
  const int skinColour = m_info.AddInfo("Skin.Colour");

  CInfoColor fixed;
  fixed.Parse("red", 0);
  EXPECT_EQ(0xFFFF0000u, static_cast<uint32_t>(fixed));
  // "-" leaves the colour as it was, here still red.
  fixed.Parse("-", 0);
  EXPECT_EQ(0xFFFF0000u, static_cast<uint32_t>(fixed));
  fixed.Parse("80112233", 0);
  EXPECT_EQ(0x80112233u, static_cast<uint32_t>(fixed));
  // A fixed colour has no info to read, so an update never reports a change.
  EXPECT_FALSE(fixed.Update());

  // All three spellings reach the same info id. Lower-case $info works here, although a label
  // leaves it as plain text.
  for (const char* text : {"$INFO[Skin.Colour]", "$info[Skin.Colour]", "Skin.Colour"})
  {
    // Starts from a colour that differs from red, so the first update has a change to report; the
    // second finds the same value and returns false.
    CInfoColor colour(0x12345678);
    colour.Parse(text, 0);
    EXPECT_EQ(skinColour, colour.GetInfo()) << text;
    m_info.SetLabel(skinColour, "red");
    EXPECT_TRUE(colour.Update()) << text;
    EXPECT_EQ(0xFFFF0000u, static_cast<uint32_t>(colour)) << text;
    EXPECT_FALSE(colour.Update()) << text;
    m_info.SetLabel(skinColour, "");
    EXPECT_TRUE(colour.Update()) << text;
    EXPECT_EQ(0u, static_cast<uint32_t>(colour)) << text;
  }

  CInfoColor variable;
  variable.Parse("$VAR[Defined]", 0);
  EXPECT_EQ(36201, variable.GetInfo());
  m_info.SetLabel(36201, "ff00ff00");
  EXPECT_TRUE(variable.Update());
  EXPECT_EQ(0xFF00FF00u, static_cast<uint32_t>(variable));
  CGUIColorManager::GetInstance().Clear();
}

TEST_F(InfoLabelTest, ConditionsOfControls)
{
  CGUIInfoBool constant;
  constant.Parse("true", 0);
  EXPECT_TRUE(constant);
  constant.Parse("false", 0);
  EXPECT_FALSE(constant);
  // The constants "true" and "false" are settled without asking the info manager.
  EXPECT_TRUE(m_info.Evaluated().empty());

  m_info.SetCondition("Player.HasVideo", true);
  CGUIInfoBool video;
  video.Parse("Player.HasVideo", 0);
  EXPECT_TRUE(video);
  EXPECT_EQ(1, m_info.Updates("Player.HasVideo"));

  // The value is cached until the condition is marked stale, and then
  // evaluated once however often it is asked for.
  m_info.SetCondition("Player.HasVideo", false);
  // Parsing evaluates the condition a second time. The two updates of the first object then reuse
  // that result, which keeps the count at 2.
  CGUIInfoBool second;
  second.Parse("Player.HasVideo", 0);
  EXPECT_FALSE(second);
  video.Update();
  video.Update();
  EXPECT_FALSE(video);
  EXPECT_EQ(2, m_info.Updates("Player.HasVideo"));

  // The result depends on the item, so it cannot be shared between calls: one evaluation while
  // parsing without an item and one for each update make 3.
  m_info.SetItemCondition("ListItem.IsFolder", [](const CGUIListItem* item) {
    return item != nullptr && item->GetLabel() == "folder";
  });
  CGUIInfoBool folder;
  folder.Parse("ListItem.IsFolder", 0);
  EXPECT_FALSE(folder);
  CFileItem item;
  item.SetLabel("folder");
  folder.Update(&item);
  EXPECT_TRUE(folder);
  item.SetLabel("file");
  folder.Update(&item);
  EXPECT_FALSE(folder);
  EXPECT_EQ(3, m_info.Updates("ListItem.IsFolder"));

  CGUIInfoBool unknown(true);
  // Replaces the info manager's services until the end of the scope. The condition was last false,
  // so the value staying true shows that it was not evaluated.
  testsupport::CScopedServices<GUIInfoManagerServices> none;
  unknown.Parse("Player.HasVideo", 0);
  EXPECT_TRUE(unknown); // no condition: the value stays
}

} // namespace
