/*
 * Checks how a skin loads, numbers, changes, resets and saves its user settings, with a real file
 * on disk. The fixture builds one skin and works out where its file belongs; a test then writes
 * that file by hand, or lets SaveSettings write it, and calls Start to load it. Settings are
 * reached in two steps: a Translate call turns a name into a number, which the getters and setters
 * take.
 */
#include "addons/kinds/SkinInfo.h"

#include "addons/kinds/test/KindsFixture.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace ADDON;

namespace
{

// A skin whose user settings file lies in the profile's add-on data, as the
// program keeps it.
class SkinSettingsTest : public kindstest::CKindsTest
{
protected:
  void SetUp() override
  {
    CKindsTest::SetUp();
    m_skin = MakeAs<CSkinInfo>("skin.settings", "<extension point=\"vrin.gui.skin\"/>");
    // A fatal failure in SetUp makes GoogleTest leave out the test body, so the tests can use
    // m_skin without a null check.
    ASSERT_NE(m_skin, nullptr);
    m_file = m_folders.Root("profile") + "addon_data/skin.settings/settings.xml";
  }

  void WriteUserFile(const std::string& text)
  {
    // create_directories accepts a folder that exists, so a test can call this after SaveSettings
    // as well.
    std::filesystem::create_directories(std::filesystem::path(m_file).parent_path());
    testsupport::WriteFile(m_file, text);
  }

  std::shared_ptr<CSkinInfo> m_skin;
  std::string m_file;
};

TEST_F(SkinSettingsTest, NumbersRunAcrossBothKindsAndNamesIgnoreCase)
{
  // Five entries, but four settings: the type "number" is neither kind and takes up no number.
  // Title is named by the name attribute instead of id, and Empty has no text and must read as
  // false.
  WriteUserFile("<settings>"
                "<setting id=\"Colour\" type=\"string\">blue</setting>"
                "<setting id=\"HideClock\" type=\"bool\">TRUE</setting>"
                "<setting name=\"Title\" type=\"string\">Films</setting>"
                "<setting id=\"odd\" type=\"number\">3</setting>"
                "<setting id=\"Empty\" type=\"bool\"/>"
                "</settings>");
  testsupport::CLogCapture log;
  m_skin->Start();
  EXPECT_FALSE(log.Has("failed to load skin settings"));

  const int colour = m_skin->TranslateString("colour");
  const int clock = m_skin->TranslateBool("HIDECLOCK");
  const int title = m_skin->TranslateString("Title");
  const int empty = m_skin->TranslateBool("empty");
  EXPECT_EQ((std::set<int>{0, 1, 2, 3}), (std::set<int>{colour, clock, title, empty}));
  EXPECT_EQ("blue", m_skin->GetString(colour));
  EXPECT_EQ("Films", m_skin->GetString(title));
  EXPECT_TRUE(m_skin->GetBool(clock));
  EXPECT_FALSE(m_skin->GetBool(empty));
  // A name not yet known is added with the next free number: NewFlag gets 4, then hideclock as a
  // string gets 5, since the HideClock of the file is a bool.
  EXPECT_EQ(4, m_skin->TranslateBool("NewFlag"));
  EXPECT_EQ(5, m_skin->TranslateString("hideclock")) << "the kinds keep their own names";
  EXPECT_EQ(colour, m_skin->TranslateString("COLOUR"));

  // A number of the other kind, or of none, is logged and changes nothing.
  log.TakeText();
  m_skin->SetString(clock, "x");
  m_skin->SetBool(colour, true);
  m_skin->SetString(99, "x");
  EXPECT_EQ(1u, log.Count("ADDON::CSkinInfo::SetString: unknown setting (" + std::to_string(clock) +
                          ") requested"));
  EXPECT_EQ(1u, log.Count("ADDON::CSkinInfo::SetBool: unknown setting (" + std::to_string(colour) +
                          ") requested"));
  EXPECT_EQ(1u, log.Count("ADDON::CSkinInfo::SetString: unknown setting (99) requested"));
  EXPECT_TRUE(m_skin->GetBool(clock));
  EXPECT_EQ("blue", m_skin->GetString(colour));
  EXPECT_EQ("", m_skin->GetString(99));
  EXPECT_FALSE(m_skin->GetBool(99));

  // A clone shares the setting objects.
  const auto copy = std::dynamic_pointer_cast<CSkinInfo>(m_skin->Clone());
  m_skin->SetString(colour, "amber");
  EXPECT_EQ("amber", copy->GetString(colour));

  // Reset with a name clears that one setting, whatever the case of the name; without a name it
  // clears the rest too.
  m_skin->Reset("COLOUR");
  EXPECT_EQ("", m_skin->GetString(colour));
  EXPECT_TRUE(m_skin->GetBool(clock));
  m_skin->Reset();
  EXPECT_FALSE(m_skin->GetBool(clock));
  EXPECT_EQ("", m_skin->GetString(title));
}

TEST_F(SkinSettingsTest, SavedFilesListBoolsFirstAndReadBack)
{
  if (!testsupport::HaveTool("xmllint"))
    GTEST_SKIP() << "xmllint is missing";
  m_skin->SaveSettings();
  EXPECT_FALSE(std::filesystem::exists(m_file)) << "no setting, no file";

  // The bool is set second yet must come first in the file, and the string set to "" is still
  // saved, which makes three entries.
  m_skin->SetString(m_skin->TranslateString("foo"), "bar");
  m_skin->SetBool(m_skin->TranslateBool("HideClock"), true);
  m_skin->SetString(m_skin->TranslateString("Empty"), "");
  m_skin->SaveSettings();
  const auto xpath = [this](const std::string& expression) {
    const std::string out = m_folders.Root("profile") + "xpath.out";
    // EXPECT rather than ASSERT, as a fatal assertion needs a function that returns void.
    EXPECT_EQ(0, testsupport::RunTool({"xmllint", "--xpath", expression, m_file}, "", out));
    std::string text = testsupport::ReadFile(out);
    while (!text.empty() && text.back() == '\n')
      text.pop_back();
    return text;
  };
  EXPECT_EQ("bar", xpath("string(//setting[@id=\"foo\"])"));
  EXPECT_EQ("string", xpath("string(//setting[@id=\"foo\"]/@type)"));
  EXPECT_EQ("true", xpath("string(/settings/setting[1][@type=\"bool\"])"));
  EXPECT_EQ("3", xpath("count(/settings/setting)"));

  const auto again = MakeAs<CSkinInfo>("skin.settings", "<extension point=\"vrin.gui.skin\"/>");
  again->Start();
  EXPECT_EQ("bar", again->GetString(again->TranslateString("FOO")));
  EXPECT_TRUE(again->GetBool(again->TranslateBool("hideclock")));

  // Another root leaves what is there.
  testsupport::CLogCapture log;
  WriteUserFile("<skinsettings><setting id=\"foo\" type=\"string\">x</setting></skinsettings>");
  again->Start();
  EXPECT_TRUE(log.Has("CSkinInfo: no <settings> tag found"));
  EXPECT_TRUE(log.Has("CSkinInfo: failed to load skin settings"));
  // Still the value of the earlier load, not the x of the refused file.
  EXPECT_EQ("bar", again->GetString(again->TranslateString("foo")));
}

} // namespace
