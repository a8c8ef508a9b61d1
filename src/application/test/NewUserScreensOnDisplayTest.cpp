// What the screens show and where the keys lead, as a new user meets them
// in the built program on a display of its own with the shipped skin and
// key map: the buttons above every view, the library's details of a film
// and an album, a pause sign, the context and information keys, picture
// information, the focus in the music library and the small texts. The
// screen is read by tesseract, the window and focus over JSON-RPC.

#include "application/test/MusicScraperOnDisplay.h"
#include "application/test/NewUserOnDisplay.h"
#include "testsupport/AdvancedSettingsFile.h"
#include "video/database/VideoDatabase.h"

#include <gtest/gtest.h>
#include <thread>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace playbacktest;

namespace
{

const fs::path Shots = "/tmp/shots-new-user-screens";

class NewUserScreensOnDisplayTest : public NewUserOnDisplayTest
{
protected:
  void SetUp() override
  {
    NewUserOnDisplayTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    if (!testsupport::HaveTool("tesseract"))
      GTEST_SKIP() << "tesseract is not installed";
    fs::create_directories(Shots);
  }

  // Harbour's album Tide of 2004, jazz: "Low Water" (65 s) and "High
  // Water" (7 s) in the music folder, the profile's F5 scanning it and F6
  // listing the albums.
  void Tide()
  {
    const std::string tree = m_root.Path("music") + "/";
    ASSERT_NO_FATAL_FAILURE(TaggedSong(tree + "Harbour/Tide/01.mp3", "Low Water", "Harbour", "Tide",
                                       1, 65, "", {"date=2004", "genre=Jazz"}));
    ASSERT_NO_FATAL_FAILURE(TaggedSong(tree + "Harbour/Tide/02.mp3", "High Water", "Harbour",
                                       "Tide", 2, 7, "", {"date=2004", "genre=Jazz"}));
    MusicSource(tree);
    fs::create_directories(UserData() / "keymaps");
    testsupport::WriteFile(UserData() / "keymaps/library.xml",
                           "<keymap><global><keyboard><f5>UpdateLibrary(music, \"" + tree +
                               "\")</f5><f6>ActivateWindow(musiclibrary,musicdb://albums/,"
                               "return)</f6></keyboard></global></keymap>");
  }

  // The program on Home with its library scanned, on Tide in the albums'
  // listing; under ASSERT_NO_FATAL_FAILURE.
  void OnTideInTheAlbums(std::optional<CRunning>& program)
  {
    ASSERT_NO_FATAL_FAILURE(Tide());
    ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
    ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
    ASSERT_NO_FATAL_FAILURE(ScanByKey());
    Key("F6");
    ASSERT_TRUE(LogShows("GetDirectory (musicdb://albums/)")) << Log();
    ASSERT_TRUE(FocusItem("Tide"));
  }

  // The centre of the screen shows the pause sign: two white bars with
  // the dark square between them.
  static bool PauseSignShows(const CScreen& screen)
  {
    const auto white = [](const Rgb& p) { return p[0] > 220 && p[1] > 220 && p[2] > 220; };
    const auto dark = [](const Rgb& p) { return p[0] < 90 && p[1] < 90 && p[2] < 90; };
    return white(screen.At(930.0 / 1920, 0.5)) && white(screen.At(990.0 / 1920, 0.5)) &&
           dark(screen.At(0.5, 0.5)) && dark(screen.At(880.0 / 1920, 0.5));
  }

  // A script add-on of the user's that is also a program add-on.
  void ProgramScript()
  {
    const fs::path folder = m_root / "home/.local/share/Mivo/addons/script.hello";
    fs::create_directories(folder);
    testsupport::WriteFile(folder / "addon.xml",
                           "<addon id=\"script.hello\" version=\"1.2.0\" name=\"Hello\" "
                           "provider-name=\"Tester\"><extension point=\"vrin.python.script\" "
                           "library=\"main.py\"><provides>executable</provides></extension>"
                           "<extension point=\"vrin.addon.metadata\"><platform>all</platform>"
                           "<summary>Says hello</summary></extension></addon>");
    testsupport::WriteFile(folder / "main.py", "pass\n");
  }

  // The listing's items: path and label of each, read over JSON-RPC.
  std::vector<std::string> Listed(const std::string& info)
  {
    std::vector<std::string> infos;
    for (int i = 0; i < 30; ++i)
      infos.push_back("Container.ListItemAbsolute(" + std::to_string(i) + ")." + info);
    std::vector<std::string> listed = Labels(infos);
    listed.erase(std::remove(listed.begin(), listed.end(), ""), listed.end());
    return listed;
  }

  // Pictures of one colour each, named in order ("01.png" or "01.jpg").
  void Pictures(int count, const std::string& type = "png")
  {
    fs::create_directories(m_root / "pictures");
    for (int i = 1; i <= count; ++i)
    {
      char name[32];
      std::snprintf(name, sizeof(name), "pictures/%02d.%s", i, type.c_str());
      ASSERT_EQ(0, testsupport::RunTool({"convert", "-size", "64x48",
                                         "xc:rgb(" + std::to_string(i * 20) + ",90,140)",
                                         m_root.Path(name)}));
    }
    Sources("pictures", "Pictures", m_root.Path("pictures") + "/");
  }

  // The id of the window's view on screen, 0 when none shows.
  int ShownView()
  {
    for (int view : {50, 51, 52, 55})
      if (Boolean("Control.IsVisible(" + std::to_string(view) + ")"))
        return view;
    return 0;
  }

  // The shot's text in the box (the skin's 1920x1080 coordinates), read
  // until it holds the expected text.
  bool Reads(const std::string& expected, int left, int top, int width, int height,
             const std::string& name, bool onAccent = false)
  {
    std::string read;
    const bool seen = testsupport::Eventually(
        [&] {
          Capture(m_xvfb.Display(), Shots / (name + ".png"));
          read = TextIn(Shots / (name + ".png"), left, top, width, height, onAccent);
          return read.find(expected) != std::string::npos;
        },
        20s);
    if (!seen)
      ADD_FAILURE() << name << " read \"" << read << "\", not \"" << expected << "\"";
    return seen;
  }
};

// Up from the first row of each of the pictures window's views, the one
// it switches to by itself first, reaches its row of buttons; from there
// Slideshow starts.
TEST_F(NewUserScreensOnDisplayTest, UpFromEveryPicturesViewReachesItsButtons)
{
  ASSERT_NO_FATAL_FAILURE(Pictures(14));
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
  ASSERT_NO_FATAL_FAILURE(OpenPictures());
  ASSERT_TRUE(LogShows("GetDirectory (" + m_root.Path("pictures") + "/)")) << Log();

  std::vector<int> seen;
  for (int round = 0; round < 4; ++round)
  {
    int view = 0;
    ASSERT_TRUE(testsupport::Eventually([&] { return (view = ShownView()) != 0; }, 10s));
    SCOPED_TRACE(view);
    seen.push_back(view);
    ASSERT_TRUE(FocusBy("Down", view));
    Key("Home");
    // The folder's first item is its parent.
    ASSERT_TRUE(
        testsupport::Eventually([&] { return Label("Container.ListItem.Label") == ".."; }, 10s));
    Capture(m_xvfb.Display(), Shots / ("pictures-view-" + std::to_string(view) + ".png"));
    Key("Up");
    EXPECT_TRUE(testsupport::Eventually([&] { return Boolean("Control.HasFocus(2)"); }, 10s))
        << Label("System.CurrentControl");
    // The view button steps to the next view.
    ASSERT_TRUE(FocusBy("Up", 2));
    Key("Return");
    ASSERT_TRUE(
        testsupport::Eventually([&] { return ShownView() != view && ShownView() != 0; }, 10s));
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ((std::vector<int>{50, 51, 52, 55}), seen);

  ASSERT_TRUE(FocusBy("Right", 6));
  Key("Return");
  EXPECT_TRUE(LogShows("------ Window Init (SlideShow.xml) ------")) << Log();
  Key("Escape");
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

// A film's year stands beside its title in the library's list, and its
// information shows what the library holds of it; the context menu's entry
// for it names what it opens.
TEST_F(NewUserScreensOnDisplayTest, AFilmShowsWhatTheLibraryHoldsOfIt)
{
  // No picture to measure: the library's runtime is the film's length.
  const std::string film = m_root.Write("films/Big Blue Sky.mkv", "");
  CVideoInfoTag tag;
  tag.m_strTitle = "Big Blue Sky";
  tag.m_iYear = 2019;
  tag.SetGenre({"Drama", "Mystery"});
  tag.SetDirector({"Ann Example"});
  tag.m_duration = 98 * 60;
  tag.m_fRating = 7.4f;
  CastEntry actor;
  actor.name = "Bo Player";
  tag.EditCastEntries().push_back(actor);
  ASSERT_NO_FATAL_FAILURE(TaggedLibrary({{film, tag}}));
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
  ASSERT_NO_FATAL_FAILURE(OpenMovieTitles());
  ASSERT_TRUE(FocusItem("Big Blue Sky"));
  EXPECT_TRUE(Reads("BigBlueSky(2019)", 96, 250, 1200, 76, "film-list", true));
  EXPECT_TRUE(Reads("1item", 1224, 20, 600, 80, "film-list"));

  Key("i");
  ASSERT_TRUE(LogShows("------ Window Init (DialogVideoInfo.xml) ------")) << Log();
  for (const char* row : {"Year:2019", "Genre:Drama/Mystery", "Director:AnnExample",
                          "Duration:98min", "Rating:7.4", "Cast:BoPlayer"})
    EXPECT_TRUE(Reads(row, 696, 200, 1056, 264, "film-information"));
  Key("Escape");
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogVideoInfo.xml) ------")) << Log();

  Key("c");
  ASSERT_TRUE(LogShows("------ Window Init (DialogContextMenu.xml) ------")) << Log();
  EXPECT_TRUE(Reads("Movieinformation", 0, 0, 1920, 1080, "film-menu"));
  ASSERT_TRUE(ChooseFromMenu("Movie information"));
  EXPECT_TRUE(LogShows("------ Window Init (DialogVideoInfo.xml) ------", 2)) << Log();
  Key("Escape");
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

// An album's information shows its artist, year and genre, and its songs
// with their numbers and lengths; in the music library "c" opens the
// focused album's context menu and "i" its information.
TEST_F(NewUserScreensOnDisplayTest, AnAlbumShowsWhatItsTagsHold)
{
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(OnTideInTheAlbums(program));

  Key("c");
  ASSERT_TRUE(LogShows("------ Window Init (DialogContextMenu.xml) ------")) << Log();
  Key("Escape");
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogContextMenu.xml) ------")) << Log();
  Key("i");
  ASSERT_TRUE(LogShows("------ Window Init (DialogAlbumInfo.xml) ------")) << Log();
  for (const char* row : {"Artist:Harbour", "Year:2004", "Genre:Jazz"})
    EXPECT_TRUE(Reads(row, 696, 200, 1056, 132, "album-information"));
  // Its first button shows the songs instead of the review.
  ASSERT_TRUE(FocusBy("Left", 5));
  Key("Return");
  EXPECT_TRUE(Reads("01.LowWater01:05", 696, 344, 1056, 72, "album-songs"));
  EXPECT_TRUE(Reads("02.HighWater00:07", 696, 416, 1056, 72, "album-songs"));
  Key("Escape");
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

// Pause puts a sign over a paused film and over full-screen music, whose
// song details, gone a second after the window opened, show again while
// the song is paused.
TEST_F(NewUserScreensOnDisplayTest, PauseShowsASignAndTheSongsDetails)
{
  const std::string film = ColourFilm("films/red.mkv", {"red"}, 60);
  ASSERT_NO_FATAL_FAILURE(Tide());
  testsupport::AddToAdvancedSettings(UserData(), "<songinfoduration>",
                                     "<songinfoduration>1</songinfoduration>");
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(Start(program, film));
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
  ASSERT_TRUE(CentreIs("red")) << Log();
  // Playing, not still waiting for the film to fill its cache.
  ASSERT_TRUE(testsupport::Eventually(
      [&] { return Boolean("Player.Playing") && !Boolean("Player.Caching"); }, 30s));
  EXPECT_TRUE(Shows([](const CScreen& screen) { return !PauseSignShows(screen); }, 20s));
  Key("space");
  EXPECT_TRUE(Shows(PauseSignShows, 20s)) << Log();
  fs::copy_file(m_root / "shot.png", Shots / "paused-film.png",
                fs::copy_options::overwrite_existing);
  Key("space");
  EXPECT_TRUE(Shows([](const CScreen& screen) { return !PauseSignShows(screen); }, 20s));
  Key("x");
  ASSERT_TRUE(testsupport::Eventually([&] { return !Playing(); }, 20s)) << Log();

  Call("Player.Open", R"({"item":{"file":")" + m_root.Path("music/Harbour/Tide/01.mp3") + R"("}})");
  ASSERT_TRUE(testsupport::Eventually([&] { return Playing(); }, 30s)) << Log();
  Key("Tab");
  ASSERT_TRUE(LogShows("------ Window Init (MusicVisualisation.xml) ------")) << Log();
  // The details go after their second.
  EXPECT_TRUE(testsupport::Eventually([&] { return !Boolean("Player.ShowInfo"); }, 20s));
  Capture(m_xvfb.Display(), Shots / "music-playing.png");
  EXPECT_EQ(std::string::npos,
            TextIn(Shots / "music-playing.png", 320, 850, 1200, 70).find("LowWater"));
  Key("space");
  EXPECT_TRUE(Shows(PauseSignShows, 20s)) << Log();
  EXPECT_TRUE(Reads("LowWater", 320, 850, 1200, 70, "paused-song"));
  EXPECT_TRUE(Reads("Harbour", 320, 930, 1200, 60, "paused-song"));
  Key("x");
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

// The add-on browser tells what it shows: the last update check by name,
// each toggle its state, add-ons of one name their kind; a script that is
// a program add-on is listed once; "i" and "c" open an add-on's
// information and context menu, and its uninstall question names it and
// says that its settings are kept.
TEST_F(NewUserScreensOnDisplayTest, TheAddonBrowserSaysWhatItShows)
{
  ASSERT_NO_FATAL_FAILURE(ProgramScript());
  for (const char* id : {"metadata.pemtar.local.movies", "metadata.pemtar.local.tvshows",
                         "metadata.pemtar.local.musicvideos", "vrin.metadata"})
    fs::create_directory_symlink(fs::path(PEMTAR_ADDONS_DIR) / id, m_root / "install/addons" / id);
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
  ASSERT_TRUE(FocusBy("Down", 106));
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (AddonBrowser.xml) ------")) << Log();
  EXPECT_TRUE(Reads("Lastupdatecheck:Never", 1024, 20, 800, 80, "addons-root"));
  EXPECT_TRUE(Reads("Notifications:off", 532, 104, 380, 64, "addons-root"));
  EXPECT_TRUE(Reads("Otherlanguages:shown", 928, 104, 420, 64, "addons-root"));
  EXPECT_TRUE(Reads("Brokenadd-ons:hidden", 1364, 104, 460, 64, "addons-root"));
  // Up from the first row reaches the buttons; a toggle's text follows it.
  ASSERT_TRUE(FocusItem("My add-ons"));
  Key("Up");
  ASSERT_TRUE(FocusBy("Right", 6));
  Key("Return");
  EXPECT_TRUE(Reads("Notifications:on", 532, 104, 380, 64, "addons-toggled", true));
  Key("Return");
  EXPECT_TRUE(Reads("Notifications:off", 532, 104, 380, 64, "addons-toggled", true));

  ASSERT_TRUE(FocusBy("Down", 50));
  ASSERT_TRUE(FocusItem("My add-ons"));
  Key("Return");
  ASSERT_TRUE(LogShows("GetDirectory (addons://user/)")) << Log();
  std::vector<std::string> kinds;
  EXPECT_TRUE(testsupport::Eventually(
      [&] {
        kinds = Listed("Path");
        return std::find(kinds.begin(), kinds.end(), "addons://user/vrin.addon.executable/") !=
               kinds.end();
      },
      20s))
      << testing::PrintToString(kinds);
  EXPECT_EQ(std::find(kinds.begin(), kinds.end(), "addons://user/vrin.python.script/"), kinds.end())
      << "the program add-on is no plain script too: " << testing::PrintToString(kinds);
  ASSERT_TRUE(FocusItem("All"));
  Key("Return");
  ASSERT_TRUE(LogShows("GetDirectory (addons://user/all/)")) << Log();
  std::vector<std::string> names;
  EXPECT_TRUE(testsupport::Eventually(
      [&] {
        names = Listed("Label");
        return std::count(names.begin(), names.end(), "Local information only") == 3;
      },
      20s))
      << testing::PrintToString(names);
  for (const char* kind : {"Movieinformation", "TVinformation", "Musicvideoinformation"})
    EXPECT_TRUE(Reads(kind, 1232, 180, 464, 836, "addons-all"));

  ASSERT_TRUE(FocusItem("Hello"));
  Key("c");
  ASSERT_TRUE(LogShows("------ Window Init (DialogContextMenu.xml) ------")) << Log();
  Key("Escape");
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogContextMenu.xml) ------")) << Log();
  Key("i");
  ASSERT_TRUE(LogShows("------ Window Init (DialogAddonInfo.xml) ------")) << Log();
  ASSERT_TRUE(FocusBy("Right", 6));
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (DialogYesNo.xml) ------")) << Log();
  EXPECT_TRUE(testsupport::Eventually(
      [&] {
        return Label("Control.GetLabel(9)") ==
               "Uninstall Hello? Its settings are kept for a later install.";
      },
      10s))
      << Label("Control.GetLabel(9)");
  EXPECT_TRUE(Reads("UninstallHello?Itssettingsarekept", 0, 0, 1920, 1080, "addons-uninstall"));
  Key("Escape");
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogYesNo.xml) ------")) << Log();
  EXPECT_TRUE(fs::exists(m_root / "home/.local/share/Mivo/addons/script.hello/addon.xml"));
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

// The add-on browser's "Check for updates" says what it checked, and a
// category whose last add-on is uninstalled says that it is empty.
TEST_F(NewUserScreensOnDisplayTest, ACheckForUpdatesAndAnEmptiedCategorySaySo)
{
  ASSERT_NO_FATAL_FAILURE(ProgramScript());
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
  ASSERT_TRUE(FocusBy("Down", 106));
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (AddonBrowser.xml) ------")) << Log();
  ASSERT_TRUE(FocusItem("My add-ons"));
  ASSERT_TRUE(FocusBy("Down", 9));
  Key("Return");
  // No repository ships: the check has nothing to ask and says so.
  EXPECT_TRUE(DescriptionReads("Noadd-onrepositoryisinstalled", 20s)) << Log();
  EXPECT_TRUE(LogShows("CRepositoryUpdater: no repository is installed, nothing to check"))
      << Log();

  ASSERT_TRUE(FocusBy("Up", 50));
  ASSERT_TRUE(FocusItem("My add-ons"));
  Key("Return");
  ASSERT_TRUE(LogShows("GetDirectory (addons://user/)")) << Log();
  std::vector<std::string> paths;
  ASSERT_TRUE(testsupport::Eventually(
      [&] {
        paths = Listed("Path");
        return std::find(paths.begin(), paths.end(), "addons://user/vrin.addon.executable/") !=
               paths.end();
      },
      20s))
      << testing::PrintToString(paths);
  const std::string programs = "addons://user/vrin.addon.executable/";
  ASSERT_TRUE(apptest::PressUntil(
      m_port, m_root.Path("requests.json"), [&] { Key("Down"); },
      [&] { return Label("Container.ListItem.Path") == programs; }, 20))
      << Label("Container.ListItem.Path");
  Key("Return");
  ASSERT_TRUE(LogShows("GetDirectory (addons://user/vrin.addon.executable/)")) << Log();
  ASSERT_TRUE(FocusItem("Hello"));
  Key("i");
  ASSERT_TRUE(LogShows("------ Window Init (DialogAddonInfo.xml) ------")) << Log();
  ASSERT_TRUE(FocusBy("Right", 6));
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (DialogYesNo.xml) ------")) << Log();
  ASSERT_TRUE(FocusBy("Right", 11));
  Key("Return");
  ASSERT_TRUE(testsupport::Eventually(
      [&] { return !fs::exists(m_root / "home/.local/share/Mivo/addons/script.hello"); }, 20s))
      << Log();
  // The information closes itself once the removal is under way; an Escape
  // sent while it fades would reach the browser after it and leave the
  // emptied category.
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogAddonInfo.xml) ------")) << Log();
  EXPECT_TRUE(Reads("Noadd-onsarelefthere", 96, 440, 1728, 200, "addons-emptied"));
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

// The music library with nothing scanned says how it fills, as the video
// library does.
TEST_F(NewUserScreensOnDisplayTest, AnEmptyMusicLibrarySaysHowItFills)
{
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
  ASSERT_TRUE(FocusBy("Down", 102));
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (ZeZovodNav.xml) ------")) << Log();
  ASSERT_TRUE(FocusItem("Albums"));
  Key("Return");
  ASSERT_TRUE(LogShows("GetDirectory (library://music/albums.xml/)")) << Log();
  EXPECT_TRUE(Reads("Thelibraryisempty.Tofillit,openFiles,addafolderofmusic", 96, 440, 1728, 200,
                    "empty-music-library"));
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

// The weather window's Refresh with no weather service set says so.
TEST_F(NewUserScreensOnDisplayTest, RefreshWithoutAWeatherServiceSaysSo)
{
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
  ASSERT_TRUE(FocusBy("Down", 108));
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (MyWeather.xml) ------")) << Log();
  ASSERT_TRUE(FocusBy("Up", 2));
  Key("Return");
  EXPECT_TRUE(DescriptionReads("Noweatherserviceisset", 20s)) << Log();
  EXPECT_TRUE(LogShows("no weather service is set")) << Log();
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

// In the pictures window "c" opens the focused picture's context menu and
// "i" its information: its own place in the folder, whatever slide a
// slideshow ended on, and only the settings its file holds.
TEST_F(NewUserScreensOnDisplayTest, APicturesInformationIsItsOwn)
{
  ASSERT_NO_FATAL_FAILURE(Pictures(5, "jpg"));
  ASSERT_EQ(0, testsupport::RunTool({"exiftool", "-q", "-overwrite_original", "-Make=Canon",
                                     m_root.Path("pictures/04.jpg")}));
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
  ASSERT_NO_FATAL_FAILURE(OpenPictures());
  ASSERT_TRUE(LogShows("GetDirectory (" + m_root.Path("pictures") + "/)")) << Log();
  // A slideshow that ends on the last picture.
  ASSERT_TRUE(FocusItem("05.jpg", "Right"));
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (SlideShow.xml) ------")) << Log();
  EXPECT_TRUE(testsupport::Eventually([&] { return Label("Slideshow.SlideIndex") == "5/5"; }, 20s));
  Key("Escape");
  ASSERT_TRUE(LogShows("------ Window Deinit (SlideShow.xml) ------")) << Log();

  ASSERT_TRUE(FocusItem("04.jpg", "Right"));
  Key("c");
  ASSERT_TRUE(LogShows("------ Window Init (DialogContextMenu.xml) ------")) << Log();
  Key("Escape");
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogContextMenu.xml) ------")) << Log();
  Key("i");
  ASSERT_TRUE(LogShows("------ Window Init (DialogPictureInfo.xml) ------")) << Log();
  std::vector<std::string> rows;
  ASSERT_TRUE(testsupport::Eventually(
      [&] {
        rows.clear();
        for (const std::string& name : Listed("Label"))
          rows.push_back(name);
        return std::find(rows.begin(), rows.end(), "Camera make") != rows.end();
      },
      10s))
      << testing::PrintToString(rows);
  for (const char* absent : {"Exposure mode", "Flash used", "White balance"})
    EXPECT_EQ(std::find(rows.begin(), rows.end(), absent), rows.end())
        << absent << " in " << testing::PrintToString(rows);
  const std::vector<std::string> values = Listed("Label2");
  EXPECT_EQ(std::find(values.begin(), values.end(), "Illegal charset used."), values.end())
      << testing::PrintToString(values);
  EXPECT_TRUE(Reads("Slide4/5", 288, 224, 1344, 704, "picture-information"));
  EXPECT_TRUE(Reads("CameramakeCanon", 288, 224, 1344, 704, "picture-information"));
  Key("Escape");
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

// Adding a favourite says so, in full, in a toast that leaves the window's
// texts in view; the film's menu then offers its removal in full.
TEST_F(NewUserScreensOnDisplayTest, AFavouriteSaysItWasAddedInFull)
{
  const std::string film = m_root.Write("films/Big Blue Sky.mkv", "");
  CVideoInfoTag tag;
  tag.m_strTitle = "Big Blue Sky";
  ASSERT_NO_FATAL_FAILURE(TaggedLibrary({{film, tag}}));
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
  ASSERT_NO_FATAL_FAILURE(OpenMovieTitles());
  ASSERT_TRUE(FocusItem("Big Blue Sky"));
  Key("c");
  ASSERT_TRUE(LogShows("------ Window Init (DialogContextMenu.xml) ------")) << Log();
  ASSERT_TRUE(ChooseFromMenu("Add to favourites"));
  EXPECT_TRUE(DescriptionReads("Addedtofavourites:BigBlueSky", 20s)) << Log();
  EXPECT_TRUE(Reads("1item", 1224, 20, 600, 80, "favourite-toast"));
  EXPECT_NE(std::string::npos, ReadFile(UserData() / "favourites.xml").find("Big Blue Sky"));

  Key("c");
  ASSERT_TRUE(LogShows("------ Window Init (DialogContextMenu.xml) ------", 2)) << Log();
  EXPECT_TRUE(Reads("Removefromfavourites", 0, 0, 1920, 1080, "favourite-menu"));
  ASSERT_TRUE(ChooseFromMenu("Remove from favourites"));
  EXPECT_TRUE(DescriptionReads("Removedfromfavourites:BigBlueSky", 20s)) << Log();
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

// Home's clock and date stay in view while a scan shows its progress and
// a toast comes; both say what they carry in full (the scan's title names
// its scraper).
TEST_F(NewUserScreensOnDisplayTest, HomesClockStaysClearOfTheScanAndItsToasts)
{
  // Enough films for the scan to last while the screen is read.
  for (int i = 0; i < 3000; ++i)
    m_root.Write("films/Film " + std::to_string(i) + " (2001).mkv", "video");
  ASSERT_NO_FATAL_FAILURE(Library({}));
  fs::create_directories(UserData() / "keymaps");
  testsupport::WriteFile(UserData() / "keymaps/scan.xml",
                         "<keymap><global><keyboard><f5>UpdateLibrary(video)</f5></keyboard>"
                         "</global></keymap>");
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
  Key("F5");
  ASSERT_TRUE(LogShows("VideoInfoScanner: Starting scan")) << Log();
  EXPECT_EQ("OK", Call("GUI.ShowNotification",
                       R"({"title":"A note for the evening","message":"Dinner is at eight",)"
                       R"("displaytime":20000})")["result"]
                      .asString());
  const auto squeezed = [](std::string text) {
    std::erase_if(text, [](unsigned char c) { return std::isspace(c) != 0; });
    return text;
  };
  // One screen holds them all: the toast, the scan's strip, the clock and
  // the date, each read whole in its own place. Screens are taken in
  // bursts and read after, as reading takes longer than the scan may last.
  std::map<std::string, std::string> read;
  int taken = 0;
  const bool whole = testsupport::Eventually(
      [&] {
        std::vector<std::pair<fs::path, std::vector<std::string>>> shots;
        for (int i = 0; i < 4; ++i)
        {
          const fs::path shot = Shots / ("home-busy-" + std::to_string(taken++ % 8) + ".png");
          Capture(m_xvfb.Display(), shot);
          shots.emplace_back(shot, Labels({"System.Time", "System.Date"}));
        }
        for (const auto& [shot, clock] : shots)
        {
          read = {{"toast", TextIn(shot, 1320, 204, 540, 160)},
                  {"progress", TextIn(shot, 1120, 382, 748, 80)},
                  {"date", TextIn(shot, 1124, 140, 700, 44)},
                  {"clock", TextIn(shot, 1124, 54, 700, 84)}};
          if (read["toast"].find("Anotefortheevening") != std::string::npos &&
              read["toast"].find("Dinnerisateight") != std::string::npos &&
              read["progress"].find("usingLocalinformationonly") != std::string::npos &&
              read["date"].find(squeezed(clock[1])) != std::string::npos &&
              read["clock"].find(squeezed(clock[0])) != std::string::npos)
            return true;
        }
        return false;
      },
      30s);
  EXPECT_TRUE(whole) << testing::PrintToString(read) << Log();
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

// A show none of whose episodes was watched offers "Mark as watched" only;
// once watched, "Mark as unwatched" only.
TEST_F(NewUserScreensOnDisplayTest, AShowsMenuOffersTheMarkThatChangesIt)
{
  ASSERT_NO_FATAL_FAILURE(Library({}));
  {
    CVideoDatabase db;
    ASSERT_TRUE(OpenVideoDatabase(UserData(), db));
    const std::string folder = m_root.Path("shows/Harbour Lights") + "/";
    fs::create_directories(folder);
    CVideoInfoTag show;
    show.m_strTitle = "Harbour Lights";
    const int idShow = db.SetDetailsForTvShow({{folder, m_root.Path("shows") + "/"}}, show, {}, {});
    ASSERT_GT(idShow, 0);
    for (int e = 1; e <= 2; ++e)
    {
      CVideoInfoTag episode;
      episode.SetSeason(1);
      episode.SetEpisode(e);
      episode.m_strTitle = "Night " + std::to_string(e);
      const std::string file = m_root.Write("shows/Harbour Lights/e" + std::to_string(e) + ".mkv",
                                            "");
      episode.m_strFileNameAndPath = file;
      ASSERT_GT(db.SetDetailsForEpisode(file, episode, {}, idShow), 0);
    }
    db.Close();
  }
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
  ASSERT_NO_FATAL_FAILURE(OpenVideos());
  ASSERT_TRUE(FocusItem("TV shows"));
  Key("Return");
  ASSERT_TRUE(FocusItem("Titles"));
  Key("Return");
  ASSERT_TRUE(FocusItem("Harbour Lights"));
  const auto menu = [&] {
    std::vector<std::string> labels;
    testsupport::Eventually(
        [&] {
          labels.clear();
          for (int i = 0; i < 16; ++i)
            labels.push_back(Label("Control.GetLabel(" + std::to_string(1001 + i) + ")"));
          return !labels.front().empty();
        },
        10s);
    return labels;
  };
  const auto offers = [](const std::vector<std::string>& labels, const std::string& label) {
    return std::find(labels.begin(), labels.end(), label) != labels.end();
  };
  Key("c");
  ASSERT_TRUE(LogShows("------ Window Init (DialogContextMenu.xml) ------")) << Log();
  std::this_thread::sleep_for(500ms);
  std::vector<std::string> labels = menu();
  EXPECT_TRUE(offers(labels, "Mark as watched")) << testing::PrintToString(labels);
  EXPECT_FALSE(offers(labels, "Mark as unwatched")) << testing::PrintToString(labels);
  ASSERT_TRUE(ChooseFromMenu("Mark as watched"));
  ASSERT_TRUE(testsupport::Eventually(
      [&] { return Label("Container.ListItem.Property(watchedepisodes)") == "2"; }, 20s))
      << Label("Container.ListItem.Property(watchedepisodes)") << Log();
  ASSERT_TRUE(FocusItem("Harbour Lights"));
  Key("c");
  ASSERT_TRUE(LogShows("------ Window Init (DialogContextMenu.xml) ------", 2)) << Log();
  std::this_thread::sleep_for(500ms);
  labels = menu();
  EXPECT_TRUE(offers(labels, "Mark as unwatched")) << testing::PrintToString(labels);
  EXPECT_FALSE(offers(labels, "Mark as watched")) << testing::PrintToString(labels);
  Key("Escape");
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

// An empty library's titles say how the library fills, not only "0 items".
TEST_F(NewUserScreensOnDisplayTest, AnEmptyLibrarySaysHowItFills)
{
  ASSERT_NO_FATAL_FAILURE(Library({}));
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
  ASSERT_NO_FATAL_FAILURE(OpenMovieTitles());
  EXPECT_TRUE(Reads("0items", 1224, 20, 600, 80, "empty-library"));
  EXPECT_TRUE(Reads("Thelibraryisempty.Tofillit,openFiles,addafolderofvideos", 96, 440, 1728, 200,
                    "empty-library"));
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

// A film whose library length (an NFO's 97 minutes) is far longer than its
// file (a 30-second sample) has one length: in the library's answers to a
// client and in its information, also once the list has read the file.
TEST_F(NewUserScreensOnDisplayTest, AFilmHasOneLengthEverywhere)
{
  const std::string film = m_root.Path("films/Long Night.mkv");
  ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                     "testsrc2=s=320x240:r=25:d=30", "-c:v", "libx264", "-preset",
                                     "ultrafast", "-pix_fmt", "yuv420p", "-y", film},
                                    "", "", false, 60s));
  CVideoInfoTag tag;
  tag.m_strTitle = "Long Night";
  tag.m_duration = 97 * 60;
  ASSERT_NO_FATAL_FAILURE(TaggedLibrary({{film, tag}}));
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
  ASSERT_NO_FATAL_FAILURE(OpenMovieTitles());
  ASSERT_TRUE(FocusItem("Long Night"));
  // The list's loader reads the file's streams into the library.
  const std::string database = (UserData() / "Database/ZeVozora100.db").string();
  ASSERT_TRUE(testsupport::Eventually(
      [&] {
        return testsupport::SqliteOutput(database, "SELECT iVideoDuration FROM streamdetails "
                                                   "WHERE iStreamType = 0") == "30";
      },
      60s))
      << Log();
  const CVariant movies = Call("VideoLibrary.GetMovies",
                               R"({"properties":["runtime"]})")["result"]["movies"];
  ASSERT_EQ(1u, movies.size()) << apptest::Compact(movies);
  EXPECT_EQ(97 * 60, movies[0]["runtime"].asInteger());
  Key("i");
  ASSERT_TRUE(LogShows("------ Window Init (DialogVideoInfo.xml) ------")) << Log();
  EXPECT_TRUE(Reads("Duration:97min", 696, 200, 1056, 264, "film-length"));
  Key("Escape");
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

// The videos' settings at their highest level: each row's name and value
// stand apart, both whole (the default information providers name the
// shipped local scrapers).
TEST_F(NewUserScreensOnDisplayTest, SettingsRowsShowTheirNamesAndValuesWhole)
{
  ASSERT_NO_FATAL_FAILURE(Library({}));
  for (const char* id : {"metadata.pemtar.local.tvshows", "metadata.pemtar.local.musicvideos"})
    fs::create_directory_symlink(fs::path(PEMTAR_ADDONS_DIR) / id, m_root / "install/addons" / id);
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
  Call("GUI.ActivateWindow", R"({"window":"videossettings"})");
  ASSERT_TRUE(LogShows("------ Window Init (SettingsCategory.xml) ------")) << Log();
  // The Menu key steps the level; Expert shows every row.
  // The level the screen shows, once it differs from the one before.
  const auto levelAfter = [&](const std::string& before) {
    std::string read;
    testsupport::Eventually(
        [&] {
          Capture(m_xvfb.Display(), Shots / "settings-level.png");
          read = TextIn(Shots / "settings-level.png", 1312, 114, 400, 64);
          return read.starts_with("Level:") && read != before;
        },
        10s);
    return read;
  };
  std::string shown = levelAfter("");
  for (int i = 0; i < 4 && shown != "Level:Expert"; ++i)
  {
    Key("Menu");
    shown = levelAfter(shown);
  }
  ASSERT_EQ("Level:Expert", shown);
  // The information providers are the category's last rows: Up from its
  // first row wraps to them.
  Key("Right");
  ASSERT_TRUE(testsupport::Eventually(
      [&] { return Label("System.CurrentControl").starts_with("Show unwatched plots"); }, 10s))
      << Label("System.CurrentControl");
  for (const char* key : {"Up", "Up"})
    Key(key);
  ASSERT_TRUE(testsupport::Eventually(
      [&] { return Label("System.CurrentControl").starts_with("Music video information"); }, 10s))
      << Label("System.CurrentControl");
  std::this_thread::sleep_for(1s);
  Capture(m_xvfb.Display(), Shots / "settings-rows.png");
  for (const char* row : {"MovieinformationproviderLocalinformationonly",
                          "TVshowinformationproviderLocalinformationonly"})
    EXPECT_NE(std::string::npos, TextIn(Shots / "settings-rows.png", 640, 200, 1072, 640).find(row))
        << row;
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

// The music library's focus walks as the screen shows it: Up from the
// list's first row reaches the buttons above it and Down from them the
// list; the list's last row leads down to the buttons below it; only the
// focused control looks focused. In the smart playlist editor Right and
// Left move between the controls at once and Return steps a spinner
// forward. No listing of the playlists logs a WARNING.
TEST_F(NewUserScreensOnDisplayTest, TheMusicLibrarysFocusWalksAsItShows)
{
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(OnTideInTheAlbums(program));
  Call("Playlist.Add", R"({"playlistid":0,"item":{"albumid":1}})");
  // The accent of a focused row, on the list's second row ("Tide").
  const auto rowMarked = [](const CScreen& screen) {
    const Rgb p = screen.At(0.5, 293.0 / 1080);
    return p[2] > 200 && p[0] < 120;
  };
  EXPECT_TRUE(Shows(rowMarked, 10s));

  ASSERT_TRUE(FocusItem(".."));
  Key("Up");
  EXPECT_TRUE(testsupport::Eventually([&] { return Boolean("Control.HasFocus(2)"); }, 10s))
      << Label("System.CurrentControl");
  EXPECT_TRUE(Shows([&](const CScreen& screen) { return !rowMarked(screen); }, 10s))
      << "the list's row stays marked while a button has the focus";
  ASSERT_TRUE(FocusBy("Right", 3));
  Key("Down");
  EXPECT_TRUE(testsupport::Eventually([&] { return Boolean("Control.HasFocus(50)"); }, 10s))
      << Label("System.CurrentControl");
  Key("End");
  ASSERT_TRUE(
      testsupport::Eventually([&] { return Label("Container.ListItem.Label") == "Tide"; }, 10s));
  Key("Down");
  EXPECT_TRUE(testsupport::Eventually([&] { return Boolean("Control.HasFocus(8)"); }, 10s))
      << Label("System.CurrentControl");
  Key("Up");
  EXPECT_TRUE(testsupport::Eventually([&] { return Boolean("Control.HasFocus(50)"); }, 10s))
      << Label("System.CurrentControl");

  const size_t warnings = CountOf(Log(), "WARNING");
  Key("Down");
  ASSERT_TRUE(FocusBy("Right", 7));
  Key("Return");
  ASSERT_TRUE(LogShows("GetDirectory (special://musicplaylists/)")) << Log();
  ASSERT_TRUE(FocusItem("New smart playlist..."));
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (SmartPlaylistEditor.xml) ------")) << Log();
  ASSERT_TRUE(testsupport::Eventually([&] { return Boolean("Control.HasFocus(22)"); }, 10s));
  const std::string type = Label("Control.GetLabel(22)");
  Key("Right");
  EXPECT_TRUE(testsupport::Eventually([&] { return Boolean("Control.HasFocus(12)"); }, 10s))
      << "one Right from the type reaches the name";
  Key("Left");
  EXPECT_TRUE(testsupport::Eventually([&] { return Boolean("Control.HasFocus(22)"); }, 10s));
  EXPECT_EQ(type, Label("Control.GetLabel(22)"));
  Key("Right");
  Key("Left");
  Key("Return");
  EXPECT_TRUE(testsupport::Eventually([&] { return Label("Control.GetLabel(22)") != type; }, 10s));
  Capture(m_xvfb.Display(), Shots / "playlist-editor.png");
  Key("Escape");
  ASSERT_TRUE(LogShows("------ Window Deinit (SmartPlaylistEditor.xml) ------")) << Log();
  Key("ctrl+l");
  ASSERT_TRUE(LogShows("------ Window Init (ZeZovodPlaylist.xml) ------")) << Log();
  EXPECT_TRUE(testsupport::Eventually([&] { return Label("Container.NumItems") == "2"; }, 10s));
  std::this_thread::sleep_for(2s);
  const std::string log = Log();
  std::string lines;
  for (size_t at = log.find("WARNING"); at != std::string::npos; at = log.find("WARNING", at + 1))
    lines += log.substr(at, log.find('\n', at) - at) + "\n";
  EXPECT_EQ(warnings, CountOf(log, "WARNING")) << lines;
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

} // namespace
