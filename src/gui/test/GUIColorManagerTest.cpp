/*
 * Loads colour files from a temporary skin and the program's own data, then looks colours up by
 * name or as hexadecimal text. SetUp writes the skin files and points the skin path service at
 * them. Load layers the program's colours, the skin's defaults and the chosen theme, with later
 * ones winning. The manager is a singleton, so TearDown clears it between tests.
 */
#include "gui/GUIColorManager.h"

#include "core/VRINTinyXML.h"
#include "gui/GUIColorManagerServices.h"
#include "settings/test/SettingsFilesTestSupport.h"
#include "testsupport/ScopedServices.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace
{

// Global because the service lambda captures nothing. SetUp assigns it anew, so a test may empty
// it without affecting the next.
std::string g_skin;

class ColorManagerTest : public settingstest::SpecialRootsTest
{
protected:
  void SetUp() override
  {
    SpecialRootsTest::SetUp();
    std::filesystem::create_symlink(std::filesystem::path(PEMTAR_DATA_DIR) / "colors.xml",
                                    Path("vrin/system/colors.xml"));
    Write("skin/colors/defaults.xml", R"(<colors>
      <color name="white">FFEEEEEE</color>
      <color name="selected">ff0000</color>
      <color name="plain">none</color>
      <color name="prefixed">0xFF123456</color>
      <color name="themed">FF111111</color>
      <color name="empty"></color>
      <color>FF222222</color>
    </colors>)");
    Write("skin/colors/blue.xml", R"(<colors><color name="themed">FF0000FF</color></colors>)");
    Write("skin/colors/broken.xml", R"(<colors><color name="themed">)");
    // Lies exactly where the theme name ../../outside would lead from the colours folder, so a
    // refusal is not mistaken for a missing file.
    Write("outside.xml", R"(<colors><color name="themed">FFBADBAD</color></colors>)");
    g_skin = Path("skin");
    m_services.Update(
        [](GUIColorManagerServices& services) { services.getSkinPath = [] { return g_skin; }; });
    CaptureLog();
  }

  void TearDown() override
  {
    Colors().Clear();
    SpecialRootsTest::TearDown();
  }

  static CGUIColorManager& Colors() { return CGUIColorManager::GetInstance(); }

  testsupport::CScopedServices<GUIColorManagerServices> m_services;
};

TEST_F(ColorManagerTest, LaterFilesWinColourByColour)
{
  const struct
  {
    const char* theme;
    std::uint32_t themed;
  } cases[] = {
      {"blue", 0xFF0000FF},
      {"blue.xml", 0xFF0000FF},
      {"SKINDEFAULT", 0xFF111111},
      {"skinDefault", 0xFF111111},
      {"missing", 0xFF111111},
      {"broken", 0xFF111111},
      // More than a file name of the colours folder: defaults only.
      {"../../outside", 0xFF111111},
      {"..", 0xFF111111},
      {"sub/blue", 0xFF111111},
      {"sub\\blue", 0xFF111111},
      {"c:blue", 0xFF111111},
  };
  for (const auto& c : cases)
  {
    // The same manager is loaded again for each row. A missing theme after blue must give the
    // default, so Load may not keep colours from the previous one.
    Colors().Load(c.theme);
    EXPECT_EQ(c.themed, Colors().GetColor("themed")) << c.theme;
    EXPECT_EQ(0xFFEEEEEEu, Colors().GetColor("white")) << c.theme; // the skin over the program
    EXPECT_EQ(0xFF808080u, Colors().GetColor("grey")) << c.theme; // the program's own
  }

  const std::string log = LogText();
  EXPECT_NE(std::string::npos, log.find("Loading colors from " + Path("skin/colors/blue.xml")));
  EXPECT_NE(std::string::npos, log.find("refusing colour theme ../../outside"));
  EXPECT_NE(std::string::npos, log.find("refusing colour theme c:blue"));
  EXPECT_EQ(std::string::npos, log.find("Loading colors from " + Path("skin/colors/SKINDEFAULT")));
  EXPECT_EQ(std::string::npos, log.find("outside.xml"));
}

TEST_F(ColorManagerTest, NamesOrHexadecimalValues)
{
  Colors().Load("blue");
  const struct
  {
    const char* text;
    std::uint32_t color;
  } cases[] = {
      {"=  themed", 0xFF0000FF},
      {"selected", 0x00FF0000}, // six digits: transparent
      {"Selected", 0}, // names keep their case; S is no digit
      {"plain", 0xFFFFFFFF},
      {"prefixed", 0xFF123456},
      {"empty", 0xE}, // an element without text defines nothing; e is a digit
      {"ff000000", 0xFF000000},
      {"0x80ff00ff", 0x80FF00FF},
      {"=ff00ff00", 0xFF00FF00},
      {"ff0000zz", 0x00FF0000},
      {"nothing", 0},
      {"", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.color, Colors().GetColor(c.text)) << c.text;

  Colors().Clear();
  EXPECT_EQ(0u, Colors().GetColor("themed"));
}

TEST_F(ColorManagerTest, AFileWithoutColorsRootGivesNothing)
{
  CVRINTinyXML document;
  ASSERT_TRUE(document.Parse(R"(<colours><color name="red">FFFF0000</color></colours>)"));
  EXPECT_FALSE(Colors().LoadColorFile(document));
  // The name "red" starts with no hexadecimal digit, so 0 shows that it is undefined and not read
  // as a number.
  EXPECT_EQ(0u, Colors().GetColor("red"));
  EXPECT_NE(std::string::npos, LogText().find("color file doesnt start with <colors>"));
}

TEST_F(ColorManagerTest, WithoutASkinOnlyTheProgramsColours)
{
  // An empty path means no skin: neither its defaults nor the theme is loaded, and white is the
  // program's FFFFFFFF, not the skin's FFEEEEEE.
  g_skin.clear();
  Colors().Load("blue");
  EXPECT_EQ(0xFFFFFFFFu, Colors().GetColor("white"));
  EXPECT_EQ(0u, Colors().GetColor("themed"));
}

} // namespace
