/*
 * Runs the font manager against a temporary skin with real font files and checks which fonts it
 * makes, which font files they share and what it logs. The fixture writes Font.xml and the fonts,
 * and replaces the services that locate the skin's XML and broadcast to the windows. Since the
 * manager, the colours and the screen size are global, each test starts from a cleared manager and
 * cleans up afterwards. Tests then load a fontset, change files, the screen or messages, and look
 * at the fonts, their files and the log.
 */
#include "rendering/gui/GUIFontManager.h"

#include "core/VRINTinyXML.h"
#include "filesystem/DirectoryCache.h"
#include "gui/GUIColorManager.h"
#include "gui/GraphicContextServices.h"
#include "gui/lib/GUIMessage.h"
#include "rendering/gui/FontManagerServices.h"
#include "rendering/gui/GUIFont.h"
#include "rendering/gui/GUIFontTTF.h"
#include "rendering/gui/SubtitleTextLayout.h"
#include "rendering/gui/test/GUIFontTestSupport.h"
#include "settings/lib/Setting.h"
#include "settings/test/SettingsFilesTestSupport.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>

using namespace fonttest;

namespace
{

// Path of the Font.xml written by SetUp; the getSkinPath service, which captures nothing, reads it
// from here.
std::string g_fontXml;
// The first parameter of every broadcast the manager sends, in order.
std::vector<int> g_notified;

// The manager as a listener sees each broadcast through its own message.
bool Notify(int subId)
{
  CGUIMessage message(GuiMsgNotifyAll, 0, 0, subId);
  return GUIFontManager::GetInstance().OnMessage(message);
}

// Each entry covers one rule. The first two name one file in different letter case at one size, so
// they share it, and the style with two spaces must still split into two words. The unknown style
// word is ignored, the .otf entry and the one without a name make no font, and the file that does
// not exist gets a substitute.
const char* const kSkinFonts = R"(<fonts>
  <fontset id="Default">
    <font><name>font13</name><filename>DejaVuSans.ttf</filename><size>20</size>
      <style>bold  italics</style><color>FF112233</color><shadow>fontshadow</shadow>
      <linespacing>1.5</linespacing></font>
    <font><name>font13caps</name><filename>dejavusans.TTF</filename><size>20</size><style>uppercase</style></font>
    <font><name>big</name><filename>DejaVuSans.ttf</filename><size>30</size></font>
    <font><name>serif</name><filename>DejaVuSerif.ttf</filename><size>20</size><style>lighten unknown</style></font>
    <font><name>notttf</name><filename>DejaVuSans.otf</filename></font>
    <font><filename>DejaVuSans.ttf</filename></font>
    <font><name>missing</name><filename>nothere.ttf</filename></font>
  </fontset>
  <fontset id="Other"><font><name>other</name><filename>DejaVuSans.ttf</filename></font></fontset>
</fonts>)";

class FontManagerTest : public settingstest::SpecialRootsTest
{
protected:
  void SetUp() override
  {
    SpecialRootsTest::SetUp();
    SetScreen(1280, 720);
    Manager().Clear();
    std::filesystem::create_directories(Path("skin/fonts"));
    std::filesystem::create_directories(Path("vrin/media/Fonts"));
    std::filesystem::copy_file(kSans, Path("skin/fonts/DejaVuSans.ttf"));
    std::filesystem::copy_file(kSerif, Path("skin/fonts/DejaVuSerif.ttf"));
    // The sans font under Arial's name, so substitution finds a real font without Arial being
    // installed.
    std::filesystem::copy_file(kSans, Path("vrin/media/Fonts/arial.ttf"));
    CGraphicContext::GetInstance().SetMediaDir(Path("skin"));

    g_fontXml = Write("skin/720p/Font.xml", kSkinFonts);
    CVRINTinyXML colors;
    // Gives the shadow colour name in the first font something to resolve to.
    ASSERT_TRUE(colors.Parse(R"(<colors><color name="fontshadow">FF010203</color></colors>)"));
    ASSERT_TRUE(CGUIColorManager::GetInstance().LoadColorFile(colors));
    m_fontServices.Update([](FontManagerServices& services) {
      services.getSkinPath = [](const std::string& file, CDisplayResolution* resolution) {
        EXPECT_EQ("Font.xml", file);
        *resolution = CDisplayResolution(0.0f, 1280, 720);
        return g_fontXml;
      };
    });
    g_notified.clear();
    GraphicContextServices context;
    // Broadcasts are only recorded and reach no window, so the manager does not receive its own
    // messages back unless a test sends them.
    context.notifyAllWindows = [](int param1) { g_notified.push_back(param1); };
    m_contextServices.emplace(std::move(context));
    // Started last, so the messages of the set-up stay out of what a test searches.
    CaptureLog();
  }

  void TearDown() override
  {
    // Fonts go first, while the services and the screen they were made with are still in place.
    Manager().Clear();
    CGUIColorManager::GetInstance().Clear();
    m_contextServices.reset();
    CGraphicContext::GetInstance().SetMediaDir("");
    SetScreen(1280, 720);
    SpecialRootsTest::TearDown();
  }

  static GUIFontManager& Manager() { return GUIFontManager::GetInstance(); }

  std::vector<std::string> Names() const
  {
    std::vector<std::string> names;
    for (const CGUIFont* font : Manager().GetFonts())
      names.push_back(font->GetFontName());
    return names;
  }

  testsupport::CScopedServices<FontManagerServices> m_fontServices;
  std::optional<testsupport::CScopedServices<GraphicContextServices>> m_contextServices;
};

TEST_F(FontManagerTest, LoadsTheRequestedFontsetAndSharesFontFiles)
{
  // The skin spells the id "Default"; fontset ids match in any letter case.
  Manager().LoadFonts("default");
  // A font with a substituted file keeps the name the skin gave it.
  EXPECT_EQ((std::vector<std::string>{"font13", "font13caps", "big", "serif", "missing"}), Names());
  // Sans 20 (twice), sans 30, serif 20 and the stand-in for the missing file.
  EXPECT_EQ(4u, Manager().GetFontFiles().size());

  CGUIFont* font13 = Manager().GetFont("font13");
  ASSERT_NE(nullptr, font13);
  EXPECT_EQ(STYLE_BOLD | STYLE_ITALICS, font13->GetStyle());
  EXPECT_EQ(0xFF112233u, font13->GetTextColor());
  EXPECT_EQ(0xFF010203u, font13->GetShadowColor()); // a skin colour name
  EXPECT_EQ(1.5f, font13->GetLineSpacing());
  EXPECT_EQ(20.0f, font13->GetFontFile()->GetFontHeight());
  EXPECT_EQ(font13->GetFontFile(), Manager().GetFont("font13caps")->GetFontFile());
  EXPECT_EQ(STYLE_UPPERCASE, Manager().GetFont("font13caps")->GetStyle());
  EXPECT_NE(font13->GetFontFile(), Manager().GetFont("big")->GetFontFile());
  EXPECT_EQ(30.0f, Manager().GetFont("big")->GetFontFile()->GetFontHeight());
  EXPECT_EQ(STYLE_LIGHT, Manager().GetFont("serif")->GetStyle());

  const auto& info = Manager().GetLoadInfo();
  ASSERT_EQ(5u, info.size());
  // The file name is kept in lower case, though the skin wrote dejavusans.TTF, while the path
  // keeps the spelling on disk.
  EXPECT_EQ("dejavusans.ttf", info[1].fontFileName);
  EXPECT_EQ(Path("skin/fonts/DejaVuSans.ttf"), info[1].fontFilePath);
  EXPECT_EQ("arial.ttf", info[4].fontFileName);
  EXPECT_EQ(Path("vrin/media/Fonts/arial.ttf"), CSpecialPaths::TranslatePath(info[4].fontFilePath));

  const std::string log = LogText();
  EXPECT_NE(std::string::npos, log.find("Loading fonts from " + g_fontXml));
  EXPECT_NE(
      std::string::npos,
      log.find("Couldn't load font name: missing(nothere.ttf), trying to substitute arial.ttf"));
}

TEST_F(FontManagerTest, FontsetChoiceAndBrokenFiles)
{
  // In order: an id in other letter case, an unknown id that falls back to the first fontset, a
  // fontset without an id, a wrong root element, and XML that does not parse. The last three leave
  // no fonts at all.
  struct Case
  {
    std::string xml;
    std::string fontset;
    std::vector<std::string> names;
    std::string logged;
  } cases[] = {
      {kSkinFonts, "OTHER", {"other"}, ""},
      {kSkinFonts,
       "none",
       {"font13", "font13caps", "big", "serif", "missing"},
       "file doesnt have <fontset> with name 'none', defaulting to first fontset"},
      {"<fonts><fontset><font><name>a</name><filename>DejaVuSans.ttf</filename></font></fontset></"
       "fonts>",
       "Default",
       {},
       "file '" + Path("skin/720p/Font.xml") + "' doesnt have a valid <fontset>"},
      {"<skin/>", "Default", {}, "doesnt start with <fonts>"},
      {"<fonts>", "Default", {}, "Couldn't load " + Path("skin/720p/Font.xml")},
  };
  for (const Case& c : cases)
  {
    // Fonts already loaded would otherwise stay and show up among the names of this case.
    Manager().Clear();
    Write("skin/720p/Font.xml", c.xml);
    CaptureLog();
    Manager().LoadFonts(c.fontset);
    EXPECT_EQ(c.names, Names()) << c.fontset;
    EXPECT_NE(std::string::npos, LogText().find(c.logged)) << c.logged;
  }

  // Without Arial the program's own font stands in, for the default
  // subtitle font without an error, and without the profile's own fonts
  // folder; without either the font is not made.
  Manager().Clear();
  std::filesystem::rename(Path("vrin/media/Fonts/arial.ttf"),
                          Path("vrin/media/Fonts/DejaVuSans.ttf"));
  // A listing cached before the rename could still name arial.ttf.
  XFILE::CDirectoryCache::GetInstance().Clear();
  // The silence checked below only means something while this folder is really absent.
  ASSERT_FALSE(std::filesystem::exists(CSpecialPaths::TranslatePath("special://home/media/Fonts")));
  CaptureLog();
  EXPECT_NE(nullptr, Manager().LoadFont("__subtitle__", "special://vrin/media/Fonts/arial.ttf", 0,
                                        0, 20, 0));
  EXPECT_EQ(std::string::npos, LogText().find("Couldn't load font")) << LogText();
  EXPECT_EQ(std::string::npos, LogText().find("Error getting")) << LogText();
  EXPECT_NE(nullptr, Manager().LoadFont("shipped", "nothere.ttf", 0, 0, 20, 0));
  Manager().Clear();
  std::filesystem::remove(Path("vrin/media/Fonts/DejaVuSans.ttf"));
  // The skin's copy must go as well as the program's, or it could still stand in.
  std::filesystem::remove(Path("skin/fonts/DejaVuSans.ttf"));
  CaptureLog();
  EXPECT_EQ(nullptr, Manager().LoadFont("lost", "nothere.ttf", 0, 0, 20, 0));
  // Asked without the fallback, so null means that the failed font was not registered under its
  // name.
  EXPECT_EQ(nullptr, Manager().GetFont("lost", false));
  EXPECT_NE(std::string::npos, LogText().find("Couldn't load font name:lost file:"));
}

// Subtitle sizes are meant for a PAL frame. The default subtitle font is
// Arial, which does not ship: the program's own font stands in at the same
// size, not at the size of a substitute made for the skin.
TEST_F(FontManagerTest, TheDefaultSubtitleFontKeepsItsSizeWithoutArial)
{
  // Measures the subtitle font through a real layout; 0 stands for a failure. The height is read
  // before UnloadFonts deletes the font, and the unloading matters: a name loaded again keeps its
  // first font, so the second measurement would otherwise just repeat the first.
  const auto lineHeight = [] {
    const std::unique_ptr<ISubtitleTextLayout> layout = CSubtitleTextLayout::Create(
        "special://vrin/media/Fonts/arial.ttf", 28, 0, 0xFFFFFFFF);
    CGUIFont* font = Manager().GetFont("__subtitle__", false);
    const float height = layout && font ? font->GetLineHeight() : 0.0f;
    CSubtitleTextLayout::UnloadFonts();
    return height;
  };
  SetScreen(1920, 1080);
  const float withArial = lineHeight();
  ASSERT_GT(withArial, 0.0f);

  std::filesystem::rename(Path("vrin/media/Fonts/arial.ttf"),
                          Path("vrin/media/Fonts/DejaVuSans.ttf"));
  XFILE::CDirectoryCache::GetInstance().Clear();
  CaptureLog();
  EXPECT_FLOAT_EQ(withArial, lineHeight());
  EXPECT_EQ(std::string::npos, LogText().find("Couldn't load font")) << LogText();
}

TEST_F(FontManagerTest, FontsAreFoundByNameWithTheDefaultAsFallback)
{
  Manager().LoadFonts("Default");
  CGUIFont* font13 = Manager().GetFont("font13");
  ASSERT_NE(nullptr, font13);
  struct Case
  {
    // Names match in any letter case. An unknown name gives the first font only when the fallback
    // is allowed, and "-" gives null even then.
    const char* name;
    bool fallback;
    CGUIFont* expected;
  } cases[] = {
      {"FONT13", true, font13}, {"unknown", true, font13}, {"unknown", false, nullptr},
      {"", true, nullptr},      {"-", true, nullptr},      {"BIG", false, Manager().GetFont("big")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, Manager().GetFont(c.name, c.fallback)) << c.name;

  // A name loaded again keeps its first font.
  EXPECT_EQ(font13, Manager().LoadFont("font13", "DejaVuSerif.ttf", 0, 0, 40, 0));

  EXPECT_EQ(font13, Manager().GetDefaultFont());
  // Made on the first request from the default font: same style, black, and with a font file of
  // its own whose key carries "_border".
  CGUIFont* border = Manager().GetDefaultFont(true);
  ASSERT_NE(nullptr, border);
  EXPECT_EQ("__defaultborder__", border->GetFontName());
  EXPECT_EQ(0xFF000000u, border->GetTextColor());
  EXPECT_EQ(font13->GetStyle(), border->GetStyle());
  EXPECT_NE(std::string::npos, border->GetFontFile()->GetFontKey().find("_border"));
  const std::size_t count = Manager().GetFonts().size();
  // The second request must find the first border font and not add another one.
  EXPECT_EQ(border, Manager().GetDefaultFont(true));
  EXPECT_EQ(count, Manager().GetFonts().size());
}

TEST_F(FontManagerTest, NewScalingGivesEveryFontItsOwnNewFile)
{
  Manager().LoadFonts("Default");
  // font13caps still uses the file that font13 shared, so that file has to survive this.
  Manager().Unload("font13");

  SetScreen(1920, 1080);
  Manager().ReloadFontFiles();
  const auto& fonts = Manager().GetFonts();
  ASSERT_EQ(4u, fonts.size());
  // The scale grows from 1 to 1.5, so 20 becomes 30 and 30 becomes 45. font13caps now needs the
  // very height that big had before, which would show up here if one of them were left with the
  // wrong file.
  for (const CGUIFont* font : fonts)
    EXPECT_NEAR(font->GetRequestedHeight() * 1.5f, font->GetFontFile()->GetFontHeight(), 0.01f)
        << font->GetFontName();
  // The old files went with their last font.
  EXPECT_EQ(4u, Manager().GetFontFiles().size());
  // The smallest requested height is 20, so a file below 30 would be one left from the old scale.
  for (const CGUIFontTTFBase* file : Manager().GetFontFiles())
    EXPECT_GT(file->GetFontHeight(), 29.9f) << file->GetFontKey();
}

TEST_F(FontManagerTest, DeviceMessagesReloadOnlyWhenAllowed)
{
  Manager().LoadFonts("Default");
  const CGUIFontTTFBase* before = Manager().GetFont("big")->GetFontFile();
  SetScreen(1920, 1080);
  // Drops anything recorded so far, so that the check after the reset sees only the reset's own
  // broadcast.
  g_notified.clear();

  EXPECT_TRUE(Notify(GuiMsgRendererLost));
  // Between loss and reset the manager refuses to reload, even though the scale has already
  // changed; big keeps its old file.
  EXPECT_FALSE(Notify(GuiMsgInvalidate));
  EXPECT_EQ(before, Manager().GetFont("big")->GetFontFile());

  EXPECT_TRUE(Notify(GuiMsgRendererReset));
  EXPECT_EQ(std::vector<int>{GuiMsgInvalidate}, g_notified);
  // Read before any Invalidate arrives: the reset itself has already reloaded the fonts, 30 times
  // 1.5 giving 45.
  const CGUIFontTTFBase* after = Manager().GetFont("big")->GetFontFile();
  EXPECT_NEAR(45.0f, after->GetFontHeight(), 0.01f);

  EXPECT_TRUE(Notify(GuiMsgInvalidate));
  // The scale is unchanged since the reset, so this Invalidate is accepted but keeps the same
  // file.
  EXPECT_EQ(after, Manager().GetFont("big")->GetFontFile());
  // Carries the Invalidate id, but not as a broadcast, so it must be ignored.
  CGUIMessage notBroadcast(GuiMsgExecute, 0, 0, GuiMsgInvalidate);
  EXPECT_FALSE(Manager().OnMessage(notBroadcast));
  EXPECT_FALSE(Notify(99));
}

TEST_F(FontManagerTest, FontOptionsListInstalledThenUserFonts)
{
  // The list goes by name and kind alone: a file holding just "x" counts, the extension matches in
  // any letter case, and the text file and the folder named like a font are left out.
  Write("vrin/media/Fonts/Second.TTF", "x");
  Write("vrin/media/Fonts/readme.txt", "x");
  std::filesystem::create_directories(Path("vrin/media/Fonts/folder.ttf"));
  Write("home/media/Fonts/user.ttf", "x");

  StringSettingOptions options;
  std::string current;
  GUIFontManager::ListFontFileOptions(nullptr, options, current, nullptr);
  ASSERT_EQ(3u, options.size());
  // Compared as a set because the order among the installed fonts is not fixed; only their place
  // before the user's fonts is.
  const std::set<std::string> installed{options[0].first, options[1].first};
  EXPECT_EQ((std::set<std::string>{"arial.ttf", "Second.TTF"}), installed);
  EXPECT_EQ(StringSettingOption("user.ttf", "user.ttf"), options[2]);
}

TEST_F(FontManagerTest, FontOptionsWithoutAUserFontFolderLogNoError)
{
  testsupport::CLogCapture log;
  // Without an open capture the missing error text below would prove nothing.
  ASSERT_TRUE(log.IsOpen());
  StringSettingOptions options;
  std::string current;
  GUIFontManager::ListFontFileOptions(nullptr, options, current, nullptr);
  // Only the arial.ttf from SetUp; this test creates no font folder under home.
  EXPECT_EQ(1u, options.size());
  EXPECT_FALSE(log.Has("ERROR")) << log.Text();
}

} // namespace
