// An audio DSP add-on's own window in the running program: while a film
// plays, the DSP settings dialog's entry of the add-on calls its menu hook,
// and the library opens its window from its skin file; the list holds its
// three items, its rendering control shows the colour it draws with GLES, a
// click on a list item reaches the library and Back closes the window.
#include "application/test/PlaybackOnDisplay.h"

#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace
{

using namespace playbacktest;

const fs::path Shots = "/tmp/shots-addonwindow";

class AddonWindowOnDisplayTest : public PlaybackOnDisplayTest
{
protected:
  // The add-on in the user's add-on folder: its library, its skin file and
  // the images the file names, made by convert.
  void InstallAddon()
  {
    const fs::path folder = m_root / "home/.local/share/Mivo/addons/adsp.gui.test";
    fs::copy(PEMTAR_TEST_GUI_ADDON_DATA, folder, fs::copy_options::recursive);
    fs::copy_file(PEMTAR_TEST_GUI_DSP_ADDON, folder / "gui_dsp.so");
    const fs::path media = folder / "resources/skins/Default/media";
    fs::create_directories(media);
    for (const auto& [name, colour] :
         {std::pair{"addonbackground.png", "#202050"}, std::pair{"addonrow.png", "#606060"},
          std::pair{"addonrowfocus.png", "#E0A020"}})
      ASSERT_EQ(0, testsupport::RunTool({"/usr/bin/convert", "-size", "4x4",
                                         std::string("xc:") + colour, (media / name).string()}));
    testsupport::WriteFile(
        folder / "addon.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<addon id=\"adsp.gui.test\" "
        "version=\"1.0.0\" name=\"GUI DSP\" provider-name=\"Tester\"><extension "
        "point=\"mivo.adsp\" library_linux=\"gui_dsp.so\"/><extension "
        "point=\"vrin.addon.metadata\"><platform>all</platform></extension></addon>");
    fs::create_directories(UserData() / "addon_data/adsp.gui.test");
  }

  // The user's value of a setting in guisettings.xml.
  void SetSetting(const std::string& section, const std::string& name, const std::string& value)
  {
    std::string settings = ReadFile(UserData() / "guisettings.xml");
    const size_t at = settings.find("<" + name, settings.find("<" + section + ">"));
    const size_t end = settings.find("</" + name + ">", at);
    ASSERT_NE(std::string::npos, end) << section << "." << name;
    settings.replace(at, end - at, "<" + name + ">" + value);
    testsupport::WriteFile(UserData() / "guisettings.xml", settings);
  }

  std::string Clicks() const
  {
    return ReadFile(UserData() / "addon_data/adsp.gui.test/clicks.txt");
  }

  static bool Near(const Rgb& pixel, const Rgb& want)
  {
    for (int c = 0; c < 3; ++c)
      if (std::abs(pixel[c] - want[c]) > 6)
        return false;
    return true;
  }
};

TEST_F(AddonWindowOnDisplayTest, TheDSPMenuEntryOpensTheLibrarysWindow)
{
  fs::create_directories(Shots);
  ASSERT_NO_FATAL_FAILURE(SoundToFile("sound.wav"));
  ASSERT_NO_FATAL_FAILURE(SetSetting("audiooutput", "dspaddonsenabled", "true"));
  ASSERT_NO_FATAL_FAILURE(InstallAddon());
  testsupport::WriteFile(UserData() / "keymaps/dsp.xml",
                         "<keymap><global><keyboard>"
                         "<f12>ActivateWindow(osdaudiodspsettings)</f12>"
                         "</keyboard></global></keymap>");
  const std::string film = ColourFilm("film.mkv", {"red"}, 120);

  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(Start(program, film));
  ASSERT_TRUE(LogShows("ADDON: Dll Initializing - GUI DSP")) << Log();
  Key("F12");
  ASSERT_TRUE(LogShows("------ Window Init (DialogAudioDSPSettings.xml) ------")) << Log();
  // Focus starts on the volume once the dialog has faded in; three rows
  // down is the miscellaneous menu, whose first row is the add-on's entry.
  std::this_thread::sleep_for(1s);
  for (const char* key : {"Down", "Down", "Down", "Return"})
    Key(key);
  std::this_thread::sleep_for(1s);
  Key("Return");
  ASSERT_TRUE(LogShows("AddonWindow.xml) ------")) << Log();
  EXPECT_EQ("menu 1\n", Clicks());

  // The drawing is the library's green at the rendering control's centre
  // (700 + 200, 100 + 150 of 1280 x 720); the list's three rows are drawn,
  // the first focused, and the background below them.
  const auto drawn = [&](const CScreen& screen) {
    return Near(screen.At(900.0 / 1280, 250.0 / 720), {0x00, 0xCC, 0x33});
  };
  EXPECT_TRUE(Shows(drawn, 20s)) << Log();
  fs::copy_file(m_root / "shot.png", Shots / "window.png", fs::copy_options::overwrite_existing);
  struct Case
  {
    const char* what;
    int y;
    Rgb colour;
  };
  for (const Case& c :
       {Case{"first row, focused", 100, {0xE0, 0xA0, 0x20}},
        Case{"second row", 160, {0x60, 0x60, 0x60}}, Case{"third row", 220, {0x60, 0x60, 0x60}},
        Case{"below the list", 330, {0x20, 0x20, 0x50}}})
    EXPECT_TRUE(Near(m_screen.At(100.0 / 1280, c.y / 720.0), c.colour)) << c.what;

  // Down to the second item and select it: the library writes the click.
  Key("Down");
  Key("Return");
  EXPECT_TRUE(testsupport::Eventually([&] { return Clicks() == "menu 1\nclick 50 1\n"; }))
      << Clicks();

  Key("BackSpace");
  // Its init and deinit lines.
  EXPECT_TRUE(LogShows("AddonWindow.xml) ------", 2)) << Log();
  EXPECT_TRUE(Shows([&](const CScreen& screen) { return !drawn(screen); }, 10s));
  fs::copy_file(m_root / "shot.png", Shots / "closed.png", fs::copy_options::overwrite_existing);
}

TEST_F(AddonWindowOnDisplayTest, TheMusicLibrarysMenuOffersTheDSPSettingsLast)
{
  fs::create_directories(Shots);
  ASSERT_NO_FATAL_FAILURE(SoundToFile("sound.wav"));
  ASSERT_NO_FATAL_FAILURE(SetSetting("audiooutput", "dspaddonsenabled", "true"));
  ASSERT_NO_FATAL_FAILURE(InstallAddon());

  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnMusicLibrary(program));
  ASSERT_TRUE(LogShows("ADDON: Dll Initializing - GUI DSP")) << Log();
  std::this_thread::sleep_for(2s);
  Key("Menu");
  ASSERT_TRUE(LogShows("------ Window Init (DialogContextMenu.xml) ------", 1, 20s)) << Log();
  // Keys count once the menu has faded in. Artists offers queue, play,
  // favourites and information; the DSP settings come last.
  std::this_thread::sleep_for(2s);
  for (int i = 0; i < 4; ++i)
    Key("Down");
  std::this_thread::sleep_for(1s);
  Capture(m_xvfb.Display(), Shots / "musicmenu.png");
  Key("Return");
  EXPECT_TRUE(LogShows("------ Window Init (DialogAudioDSPSettings.xml) ------")) << Log();
}

} // namespace
