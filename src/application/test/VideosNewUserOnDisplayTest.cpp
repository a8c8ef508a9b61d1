// Videos, pictures and favourites as a new user meets them in the built
// program on a display of its own, driven by the shipped key map: a film
// resumed where it stopped, the video library's keys and its information
// dialog, favourites of a picture, a library film and a folder opened from
// Home, pictures of the default types shown with their colours, a folder
// of pictures that ask for huge ones within the memory limit, and the
// library's export in its one-parameter form. What the program did is read
// from outside: JSON-RPC, the log, the screen, the files it wrote, the
// program's peak memory.

#include "application/test/ExportFolders.h"
#include "application/test/NewUserOnDisplay.h"
#include "application/test/WebPasswordClient.h"
#include "core/DateTime.h"
#include "testsupport/PictureBombs.h"
#include "testsupport/StalledServer.h"
#include "video/Bookmark.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace playbacktest;

namespace
{

const fs::path Shots = "/tmp/shots-videos-new-user";

double Seconds(const CVariant& time)
{
  return time["hours"].asInteger() * 3600.0 + time["minutes"].asInteger() * 60.0 +
         static_cast<double>(time["seconds"].asInteger()) +
         time["milliseconds"].asInteger() / 1000.0;
}

class VideosNewUserOnDisplayTest : public NewUserOnDisplayTest
{
protected:
  void SetUp() override
  {
    NewUserOnDisplayTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    fs::create_directories(Shots);
  }

  double PlayingTime()
  {
    return Seconds(
        Call("Player.GetProperties", R"({"playerid":1,"properties":["time"]})")["result"]["time"]);
  }

  // A film of a moving test picture with a tone, key frames every ten
  // seconds.
  std::string MovingFilm(const std::string& name, int seconds)
  {
    const std::string film = m_root.Path("films/" + name);
    EXPECT_EQ(0, testsupport::RunTool(
                     {"ffmpeg",
                      "-v",
                      "error",
                      "-f",
                      "lavfi",
                      "-i",
                      "testsrc2=s=320x240:r=25:d=" + std::to_string(seconds),
                      "-f",
                      "lavfi",
                      "-i",
                      "sine=frequency=500:sample_rate=48000:duration=" + std::to_string(seconds),
                      "-c:v",
                      "libx264",
                      "-preset",
                      "ultrafast",
                      "-g",
                      "250",
                      "-pix_fmt",
                      "yuv420p",
                      "-c:a",
                      "aac",
                      "-shortest",
                      "-y",
                      film},
                     "", "", false, 120s));
    return film;
  }

  // Four quadrants of colours: red, lime, blue and an orange, 320x240
  // times the scale.
  std::string Quadrants(const std::string& name, int scale = 1)
  {
    const std::string file = m_root.Path("pictures/" + name);
    fs::create_directories(m_root / "pictures");
    const auto rectangle = [&](int left, int top) {
      return "rectangle " + std::to_string(left * scale) + "," + std::to_string(top * scale) + " " +
             std::to_string((left + 160) * scale - 1) + "," +
             std::to_string((top + 120) * scale - 1);
    };
    EXPECT_EQ(0,
              testsupport::RunTool({"convert", "-size",
                                    std::to_string(320 * scale) + "x" + std::to_string(240 * scale),
                                    "xc:red", "-fill", "lime", "-draw", rectangle(160, 0), "-fill",
                                    "blue", "-draw", rectangle(0, 120), "-fill", "rgb(230,140,40)",
                                    "-draw", rectangle(160, 120), "-type", "TrueColor", file},
                                   "", "", false, 120s));
    return file;
  }

  // An item of the pictures' panel, six a row (1728 of the skin's pixels,
  // 288 an item): reached by rows, then columns, from the first.
  testing::AssertionResult FocusPanelItem(const std::string& label)
  {
    std::vector<std::string> infos;
    for (int i = 0; i < 24; ++i)
      infos.push_back("Container.ListItemAbsolute(" + std::to_string(i) + ").Label");
    std::vector<std::string> listed;
    size_t index = 0;
    if (!testsupport::Eventually(
            [&] {
              listed = Labels(infos);
              index = static_cast<size_t>(std::find(listed.begin(), listed.end(), label) -
                                          listed.begin());
              return index < listed.size();
            },
            20s))
      return testing::AssertionFailure()
             << label << " not among " << testing::PrintToString(listed);
    Key("Home");
    for (size_t i = 0; i < index / 6; ++i)
      Key("Down");
    for (size_t i = 0; i < index % 6; ++i)
      Key("Right");
    if (testsupport::Eventually([&] { return Label("Container.ListItem.Label") == label; }, 10s))
      return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "the focus is on " << Label("Container.ListItem.Label") << ", not on " << label;
  }

  // ImageMagick's colour of the picture at a point given as fractions.
  static Rgb Decoded(const std::string& file, double x, double y)
  {
    std::string out;
    testsupport::RunToolForOutput({"convert", file, "-auto-orient", "-crop",
                                   "1x1+" + std::to_string(static_cast<int>(x * 320)) + "+" +
                                       std::to_string(static_cast<int>(y * 240)),
                                   "-depth", "8", "rgb:-"},
                                  out);
    if (out.size() < 3)
      return {0, 0, 0};
    return {static_cast<unsigned char>(out[0]), static_cast<unsigned char>(out[1]),
            static_cast<unsigned char>(out[2])};
  }
};

// A film stopped at 3:41 starts again there when the user chooses to
// resume it in the library: at the point, not at the next key frame, and
// moving at once. Player.Seek answers with where the seek went.
TEST_F(VideosNewUserOnDisplayTest, AFilmResumesWhereItStoppedAndMovesAtOnce)
{
  const std::string film = MovingFilm("Resumed Film.mkv", 400);
  ASSERT_NO_FATAL_FAILURE(Library({{film, "Resumed Film"}}));
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();

  // The first viewing, stopped at 3:41.
  Call("Player.Open", R"({"item":{"file":")" + film + R"("}})");
  ASSERT_TRUE(testsupport::Eventually([&] { return Playing() && PlayingTime() > 1.0; }, 60s))
      << Log();
  const CVariant seek = Call(
      "Player.Seek", R"({"playerid":1,"value":{"time":{"minutes":3,"seconds":41}}})")["result"];
  EXPECT_NEAR(Seconds(seek["time"]), 221.0, 1.5) << apptest::Compact(seek);
  EXPECT_NEAR(seek["percentage"].asDouble(), 221.0 / 400.0 * 100.0, 0.5);
  std::this_thread::sleep_for(1s);
  Key("x");
  ASSERT_TRUE(testsupport::Eventually([&] { return !Playing(); }, 20s)) << Log();
  const std::string database = (UserData() / "Database/ZeVozora100.db").string();
  std::string saved;
  ASSERT_TRUE(testsupport::Eventually(
      [&] {
        saved.clear();
        testsupport::RunToolForOutput(
            {"sqlite3", database, "SELECT timeInSeconds FROM bookmark WHERE type = 1"}, saved,
            true);
        return !saved.empty();
      },
      20s));
  const double point = std::stod(saved);
  ASSERT_NEAR(point, 222.0, 2.0);

  // Played again from the library: the resume entry is the menu's first.
  ASSERT_NO_FATAL_FAILURE(OpenMovieTitles());
  ASSERT_TRUE(FocusItem("Resumed Film"));
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (DialogContextMenu.xml) ------")) << Log();
  char resume[32];
  std::snprintf(resume, sizeof(resume), "Resume from %02d:%02d", static_cast<int>(point) / 60,
                static_cast<int>(point) % 60);
  EXPECT_EQ(resume, Label("Control.GetLabel(1001)"));
  const size_t duplicates = Times("OutputPacket duplicate");
  Key("Return");
  ASSERT_TRUE(testsupport::Eventually([&] { return Playing() && PlayingTime() > 0.0; }, 30s))
      << Log();
  // The film's clock is held to the wall clock read around each of its
  // readings: the captures between them take what a busy machine makes
  // them take.
  const auto askedFirst = std::chrono::steady_clock::now();
  const double started = PlayingTime();
  const auto answeredFirst = std::chrono::steady_clock::now();
  EXPECT_GE(started, point - 1.0) << Log();
  EXPECT_LE(started, point + 2.0) << Log();
  // The picture moves: two screens a second apart differ in the film.
  std::this_thread::sleep_for(1s);
  const CScreen first = Capture(m_xvfb.Display(), Shots / "resumed-1.png");
  std::this_thread::sleep_for(1s);
  const CScreen second = Capture(m_xvfb.Display(), Shots / "resumed-2.png");
  ASSERT_EQ(first.rgb.size(), second.rgb.size());
  EXPECT_NE(first.rgb, second.rgb);
  const auto askedLast = std::chrono::steady_clock::now();
  const double moved = PlayingTime() - started;
  const auto answeredLast = std::chrono::steady_clock::now();
  const auto seconds = [](std::chrono::steady_clock::duration span) {
    return std::chrono::duration<double>(span).count();
  };
  EXPECT_GE(moved, seconds(askedLast - answeredFirst) - 1.0) << Log();
  EXPECT_LE(moved, seconds(answeredLast - askedFirst) + 1.0) << Log();
  // The sound does not wait for the picture behind silence it fills in.
  EXPECT_LE(Times("OutputPacket duplicate"), duplicates + 2) << Log();

  Key("x");
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

// The library window's plain letters open what a living-room user expects,
// on a film the library does not know yet: "a" looks it up once and shows
// its information (named from its file, without a search to answer), "i"
// shows it again with no trailer to play, "c" opens the context menu, and
// "x" stops playback with the information over the picture.
TEST_F(VideosNewUserOnDisplayTest, TheLibrarysKeysOpenTheirDialogs)
{
  MovingFilm("Quiet Lake (2020).mkv", 30);
  ASSERT_NO_FATAL_FAILURE(Library({}));
  Sources("video", "Films", m_root.Path("films") + "/");
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
  ASSERT_NO_FATAL_FAILURE(OpenSource("Films"));
  ASSERT_TRUE(FocusItem("Quiet Lake (2020).mkv")) << Label("Container.ListItem.Label");

  const std::string info = "------ Window Init (DialogVideoInfo.xml) ------";
  Key("a");
  ASSERT_TRUE(LogShows(info, 1, 60s)) << Log();
  EXPECT_EQ(0u, Times("------ Window Init (DialogKeyboard.xml) ------")) << Log();
  EXPECT_TRUE(testsupport::Eventually([&] { return Boolean("Control.IsEnabled(8)"); }, 10s));
  EXPECT_FALSE(Boolean("Control.IsEnabled(11)")) << "no trailer to play";
  // The stream details job may hold the database as it is read.
  std::string row;
  EXPECT_TRUE(testsupport::Eventually(
      [&] {
        row.clear();
        testsupport::RunToolForOutput({"sqlite3", (UserData() / "Database/ZeVozora100.db").string(),
                                       "SELECT c00, c07 FROM movie"},
                                      row);
        return row == "Quiet Lake|2020\n";
      },
      10s))
      << row << Log();
  Capture(m_xvfb.Display(), Shots / "information.png");
  Key("Escape");
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogVideoInfo.xml) ------")) << Log();

  Key("i");
  ASSERT_TRUE(LogShows(info, 2)) << Log();
  Key("Escape");
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogVideoInfo.xml) ------", 2)) << Log();
  Key("c");
  ASSERT_TRUE(LogShows("------ Window Init (DialogContextMenu.xml) ------")) << Log();
  Capture(m_xvfb.Display(), Shots / "context-menu.png");
  Key("Escape");
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogContextMenu.xml) ------")) << Log();

  Key("Return");
  ASSERT_TRUE(testsupport::Eventually([&] { return Playing(); }, 30s)) << Log();
  ASSERT_TRUE(LogShows("------ Window Init (VideoFullScreen.xml) ------")) << Log();
  Key("i");
  ASSERT_TRUE(LogShows("------ Window Init (DialogFullScreenInfo.xml) ------")) << Log();
  Key("x");
  EXPECT_TRUE(testsupport::Eventually([&] { return !Playing(); }, 20s)) << Log();

  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

// The content dialog a new source's "Set content" opens, driven by keys
// from its first focus: Left and Right change the content, Return on the
// spinner steps on, and every key leads to the part beside it (past the
// scraper list while no content hides it), so no path traps the focus and
// the exclusion is never ticked unseen.
TEST_F(VideosNewUserOnDisplayTest, TheContentDialogsKeysDoWhatItShows)
{
  ASSERT_NO_FATAL_FAILURE(Library({}));
  // A source of no content yet.
  fs::create_directories(m_root / "new");
  Sources("video", "New videos", m_root.Path("new") + "/");
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
  ASSERT_NO_FATAL_FAILURE(OpenVideos());
  ASSERT_TRUE(FocusItem("Files"));
  Key("Return");
  ASSERT_TRUE(FocusItem("New videos"));
  Key("c");
  ASSERT_TRUE(LogShows("------ Window Init (DialogContextMenu.xml) ------")) << Log();
  ASSERT_TRUE(ChooseFromMenu("Set content"));
  ASSERT_TRUE(LogShows("------ Window Init (DialogContentSettings.xml) ------")) << Log();

  const auto content = [&](const std::string& kind) {
    return testsupport::Eventually(
        [&] { return Label("Control.GetLabel(20)") == "Content (" + kind + ")"; }, 10s);
  };
  const auto focused = [&] { return Label("System.CurrentControl"); };
  const auto on = [&](int control) {
    return testsupport::Eventually(
        [&] { return Boolean("Control.HasFocus(" + std::to_string(control) + ")"); }, 10s);
  };
  const auto onRow = [&](const std::string& row) {
    return testsupport::Eventually([&] { return focused().find(row) == 0; }, 10s);
  };
  ASSERT_TRUE(on(20)) << focused();
  ASSERT_TRUE(content("None"));
  Capture(m_xvfb.Display(), Shots / "content-none.png");

  // Right and Left change the kind and stay on the spinner.
  Key("Right");
  EXPECT_TRUE(content("Movies")) << Label("Control.GetLabel(20)");
  Key("Right");
  EXPECT_TRUE(content("TV shows")) << Label("Control.GetLabel(20)");
  Key("Left");
  EXPECT_TRUE(content("Movies")) << Label("Control.GetLabel(20)");
  Key("Left");
  EXPECT_TRUE(content("None")) << Label("Control.GetLabel(20)");
  EXPECT_TRUE(on(20)) << focused();
  // Where the list of scrapers stood, the new kind is said.
  EXPECT_TRUE(
      ScreenReads("368x160+155+144", "Content:None.Thelibraryleavesthisfolderout.", 20s, 6));

  // No content: the list is hidden, so Down leads to the rows (the
  // exclusion and the reset), and from them on to the buttons; every way
  // leads back, and nothing wraps.
  const std::string exclusion = "Leave this folder out of the library";
  const std::string reset = "Reset these settings to their defaults";
  struct Step
  {
    const char* key;
    std::function<bool()> lands;
    const char* where;
  };
  const auto walk = [&](const std::vector<Step>& steps) {
    for (const Step& step : steps)
    {
      Key(step.key);
      EXPECT_TRUE(step.lands()) << step.key << " should reach " << step.where << ", focus on "
                                << focused();
    }
  };
  walk({
      {"Down", [&] { return onRow(exclusion); }, "the exclusion"},
      {"Up", [&] { return on(20); }, "the spinner"},
      {"Down", [&] { return onRow(exclusion); }, "the exclusion"},
      {"Left", [&] { return on(20); }, "the spinner"},
      {"Down", [&] { return onRow(exclusion); }, "the exclusion"},
      {"Down", [&] { return onRow(reset); }, "the reset"},
      {"Down", [&] { return on(28); }, "OK"},
      {"Right", [&] { return on(29); }, "Cancel"},
      {"Right", [&] { return on(29); }, "Cancel, no wrap"},
      {"Left", [&] { return on(28); }, "OK"},
      {"Up", [&] { return onRow(reset); }, "the reset"},
      {"Up", [&] { return onRow(exclusion); }, "the exclusion"},
      {"Up", [&] { return on(20); }, "the spinner, no wrap"},
      // The rows take the focus back where it left them.
      {"Down", [&] { return onRow(exclusion); }, "the exclusion"},
      {"Down", [&] { return onRow(reset); }, "the reset"},
      {"Down", [&] { return on(28); }, "OK"},
      {"Left", [&] { return on(20); }, "the spinner, past the disabled settings button"},
  });
  // A stray Left from the exclusion then Return changes what is shown.
  Key("Down");
  ASSERT_TRUE(onRow(reset)) << focused();
  Key("Up");
  ASSERT_TRUE(onRow(exclusion)) << focused();
  Key("Left");
  Key("Return");
  EXPECT_TRUE(content("Movies")) << Label("Control.GetLabel(20)");
  EXPECT_FALSE(Boolean("Control.IsVisible(21)") && focused().find(exclusion) == 0) << focused();
  Capture(m_xvfb.Display(), Shots / "content-movies.png");

  // Movies: the scraper list stands between the spinner and the buttons,
  // the rows beside it.
  walk({
      {"Down", [&] { return on(21); }, "the scraper list"},
      {"Right", [&] { return !on(21) && !on(20) && !focused().empty(); }, "the first row"},
      {"Left", [&] { return on(21); }, "the scraper list"},
      {"Up", [&] { return on(20); }, "the spinner"},
      {"Down", [&] { return on(21); }, "the scraper list"},
  });
  Key("Escape");
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogContentSettings.xml) ------")) << Log();
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

// Each kind of favourite the context menus add opens what it names from
// Home's Favourites: a picture in the slideshow, a library film its file
// from its resume point, a folder its window. One that cannot run says so.
TEST_F(VideosNewUserOnDisplayTest, FavouritesOpenWhatTheyName)
{
  const std::string film = MovingFilm("Harbour Lights.mkv", 60);
  fs::create_directories(m_root / "films/Extras");
  fs::copy_file(film, m_root / "films/Extras/Making of.mkv");
  ASSERT_NO_FATAL_FAILURE(Library({{film, "Harbour Lights"}}));
  {
    CVideoDatabase db;
    ASSERT_TRUE(OpenVideoDatabase(UserData(), db));
    CBookmark resume;
    resume.timeInSeconds = 30.0;
    resume.totalTimeInSeconds = 60.0;
    resume.type = CBookmark::RESUME;
    db.AddBookMarkToFile(film, resume, CBookmark::RESUME);
    db.Close();
  }
  const std::string picture = Quadrants("Quadrants.png");
  Sources("video", "Films", m_root.Path("films") + "/");
  Sources("pictures", "Pictures", m_root.Path("pictures") + "/");
  // What an older program, or a hand, left in the file.
  testsupport::WriteFile(UserData() / "favourites.xml",
                         "<favourites><favourite name=\"Gone picture\">ShowPicture(&quot;" +
                             m_root.Path("pictures/Gone.png") +
                             "&quot;)</favourite><favourite name=\"Odd\">NoSuchThing(x)"
                             "</favourite></favourites>");
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();

  // The picture, from the pictures window's context menu.
  ASSERT_NO_FATAL_FAILURE(OpenPictures());
  ASSERT_TRUE(FocusItem("Quadrants.png", "Right"));
  Key("Menu");
  ASSERT_TRUE(LogShows("------ Window Init (DialogContextMenu.xml) ------")) << Log();
  ASSERT_TRUE(ChooseFromMenu("Add to favourites"));
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogContextMenu.xml) ------")) << Log();
  Key("Escape");

  // The film, from the library's titles.
  ASSERT_NO_FATAL_FAILURE(OpenMovieTitles());
  ASSERT_TRUE(FocusItem("Harbour Lights"));
  Key("c");
  ASSERT_TRUE(LogShows("------ Window Init (DialogContextMenu.xml) ------", 2)) << Log();
  ASSERT_TRUE(ChooseFromMenu("Add to favourites"));
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogContextMenu.xml) ------", 2)) << Log();

  // A folder in the source, from its context menu.
  Key("Escape");
  ASSERT_NO_FATAL_FAILURE(OpenSource("Films"));
  ASSERT_TRUE(FocusItem("Extras"));
  Key("c");
  ASSERT_TRUE(LogShows("------ Window Init (DialogContextMenu.xml) ------", 3)) << Log();
  ASSERT_TRUE(ChooseFromMenu("Add to favourites"));
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogContextMenu.xml) ------", 3)) << Log();
  // The choice is carried out once the menu has closed.
  std::string stored;
  testsupport::Eventually(
      [&] {
        stored = ReadFile(UserData() / "favourites.xml");
        return stored.find("films/Extras/") != std::string::npos;
      },
      10s);
  EXPECT_NE(std::string::npos, stored.find("ShowPicture(&quot;" + picture + "&quot;)")) << stored;
  EXPECT_NE(std::string::npos, stored.find("PlayMedia(&quot;" + film + "&quot;)")) << stored;
  EXPECT_NE(std::string::npos, stored.find(m_root.Path("films/Extras") + "/&quot;,return)"))
      << stored << Log();
  Key("Escape");

  // Home's Favourites lists them in that order after the two kept ones.
  ASSERT_NO_FATAL_FAILURE(OpenFavourite("Quadrants.png"));
  ASSERT_TRUE(LogShows("------ Window Init (SlideShow.xml) ------")) << Log();
  EXPECT_TRUE(Shows(
      [](const CScreen& screen) {
        return ColourOf(screen.At(0.4, 0.3)) == "red" && ColourOf(screen.At(0.4, 0.7)) == "blue";
      },
      20s))
      << Log();
  fs::copy_file(m_root / "shot.png", Shots / "favourite-picture.png",
                fs::copy_options::overwrite_existing);
  Key("Escape");

  ASSERT_NO_FATAL_FAILURE(OpenFavourite("Harbour Lights"));
  ASSERT_TRUE(LogShows("------ Window Init (DialogContextMenu.xml) ------", 4)) << Log();
  EXPECT_EQ("Resume from 00:30", Label("Control.GetLabel(1001)"));
  Key("Return");
  ASSERT_TRUE(testsupport::Eventually([&] { return Playing() && PlayingTime() > 0.0; }, 30s))
      << Log();
  // From the resume point, once the picture has been decoded up to it.
  std::vector<double> read;
  EXPECT_TRUE(testsupport::Eventually(
      [&] {
        read.push_back(PlayingTime());
        return read.back() >= 29.5 && read.back() <= 33.0;
      },
      10s))
      << testing::PrintToString(read);
  EXPECT_EQ(film, Call("Player.GetItem",
                       R"({"playerid":1,"properties":["file"]})")["result"]["item"]["file"]
                      .asString());
  Key("x");
  ASSERT_TRUE(testsupport::Eventually([&] { return !Playing(); }, 20s)) << Log();

  ASSERT_NO_FATAL_FAILURE(OpenFavourite("Extras"));
  ASSERT_TRUE(LogShows("GetDirectory (" + m_root.Path("films/Extras") + "/)")) << Log();
  EXPECT_EQ("videos", Label("System.CurrentWindow"));
  Key("Escape");

  // The two kept ones cannot run; each says so with a toast.
  ASSERT_NO_FATAL_FAILURE(OpenFavourite("Gone picture"));
  EXPECT_TRUE(ShowsAToast(10s)) << Log();
  EXPECT_TRUE(LogShows("ShowPicture: no picture at")) << Log();
  std::this_thread::sleep_for(6s);
  ASSERT_NO_FATAL_FAILURE(OpenFavourite("Odd"));
  EXPECT_TRUE(ShowsAToast(10s)) << Log();
  EXPECT_TRUE(LogShows("names no command: NoSuchThing(x)")) << Log();
  fs::copy_file(m_root / "shot.png", Shots / "favourite-broken.png",
                fs::copy_options::overwrite_existing);

  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

// The same picture as PNG, BMP, TIFF, TGA, PCX and WebP, and a PNG named
// .jpg, chosen in the pictures window, is shown in the slideshow with its
// colours; libjpeg's complaint about the .jpg is logged with its values
// filled in. The WebP has its thumbnail, and a client's Player.Open of it
// shows it in the slideshow too.
TEST_F(VideosNewUserOnDisplayTest, EveryDefaultPictureTypeIsShownWithItsColours)
{
  const std::string png = Quadrants("q.png");
  // The TGA says its rows run from the top, as the PNG's do.
  for (const char* type : {"bmp", "tiff", "tga", "pcx"})
    ASSERT_EQ(0, testsupport::RunTool({"convert", png, "-type", "TrueColor", "-orient", "TopLeft",
                                       m_root.Path(std::string("pictures/q.") + type)}));
  const std::string webp = m_root.Path("pictures/q.webp");
  ASSERT_EQ(0, testsupport::RunTool({"convert", png, "-define", "webp:lossless=true", webp}));
  fs::copy_file(png, m_root / "pictures/r.jpg");
  Sources("pictures", "Pictures", m_root.Path("pictures") + "/");
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
  ASSERT_NO_FATAL_FAILURE(OpenPictures());

  // The quadrants' centres on a 4:3 picture fitted to the 16:9 screen.
  const double xs[] = {0.5 - 0.1875, 0.5 + 0.1875};
  const double ys[] = {0.25, 0.75};
  const auto showsItsColours = [&](const std::string& file) {
    return Shows(
        [&](const CScreen& screen) {
          for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j)
            {
              const Rgb shown = screen.At(xs[i], ys[j]);
              const Rgb decoded = Decoded(file, i ? 0.75 : 0.25, j ? 0.75 : 0.25);
              for (int c = 0; c < 3; ++c)
                if (std::abs(shown[c] - decoded[c]) > 8)
                  return false;
            }
          return true;
        },
        20s);
  };
  int shows = 0;
  for (const char* name : {"q.bmp", "q.pcx", "q.png", "q.tga", "q.tiff", "q.webp", "r.jpg"})
  {
    SCOPED_TRACE(name);
    ASSERT_TRUE(FocusPanelItem(name));
    Key("Return");
    ASSERT_TRUE(LogShows("------ Window Init (SlideShow.xml) ------", ++shows)) << Log();
    EXPECT_TRUE(showsItsColours(m_root.Path(std::string("pictures/") + name))) << Log();
    fs::copy_file(m_root / "shot.png", Shots / ("picture-" + std::string(name) + ".png"),
                  fs::copy_options::overwrite_existing);
    Key("Escape");
    ASSERT_TRUE(LogShows("------ Window Deinit (SlideShow.xml) ------", shows)) << Log();
  }
  EXPECT_TRUE(LogShows("Caching image '" + webp + "'")) << Log();
  EXPECT_TRUE(LogShows("JpegIO: Error 53: Not a JPEG file: starts with 0x89 0x50")) << Log();

  const CVariant opened = Call("Player.Open", R"({"item":{"file":")" + webp + R"("}})");
  EXPECT_EQ("OK", opened["result"].asString()) << opened.asString();
  ASSERT_TRUE(LogShows("------ Window Init (SlideShow.xml) ------", ++shows)) << Log();
  EXPECT_TRUE(showsItsColours(webp)) << Log();
  Key("Escape");

  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

// A folder of pictures whose few bytes ask for huge ones: browsing it (its
// thumbnails) and opening each full screen keeps the program's peak memory
// under 1.5 GB. Each is shown, or refused with the slideshow's message.
TEST_F(VideosNewUserOnDisplayTest, PixelBombsAreShownOrRefusedWithinTheMemoryLimit)
{
  struct Bomb
  {
    const char* name;
    std::string bytes;
    const char* colour; // null when refused
  };
  const Bomb bombs[] = {
      {"a.bmp", testsupport::RunLengthBmp(16000, 16000, {255, 0, 0}), "red"},
      {"b.bmp", testsupport::RunLengthBmp(16000, 16000, {0, 255, 0}), "lime"},
      {"c.bmp", testsupport::RunLengthBmp(16000, 16000, {0, 0, 255}), "blue"},
      {"d.png", testsupport::OneColourPng(16000, 16000, {255, 255, 0}, false), "yellow"},
      // Decoded whole: four bytes a pixel.
      {"e.png", testsupport::OneColourPng(16000, 16000, {255, 255, 0}, true), nullptr},
      {"f.webp", testsupport::OneColourWebp(15000, 15000, {255, 255, 0, 0}), nullptr},
  };
  fs::create_directories(m_root / "pictures");
  for (const Bomb& bomb : bombs)
    testsupport::WriteFile(m_root / "pictures" / bomb.name, bomb.bytes);
  Sources("pictures", "Pictures", m_root.Path("pictures") + "/");
  std::optional<CRunning> program;
  {
    // The sanitizer's quarantine would keep every freed picture resident.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::optional<std::string> previous = asan != nullptr ? std::optional<std::string>(asan)
                                                                : std::nullopt;
    setenv("ASAN_OPTIONS", (previous ? *previous + ":" : "").append("quarantine_size_mb=0").c_str(),
           1);
    StartOnHome(program);
    if (previous)
      setenv("ASAN_OPTIONS", previous->c_str(), 1);
    else
      unsetenv("ASAN_OPTIONS");
  }
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
  const auto peakMegabytes = [&] {
    std::ifstream status("/proc/" + std::to_string(program->Pid()) + "/status");
    std::string line;
    while (std::getline(status, line))
      if (line.rfind("VmHWM:", 0) == 0)
        return std::atol(line.c_str() + 6) / 1024;
    return -1L;
  };
  const long limit = 1500 * 1000 * 1000L / (1024 * 1024);

  ASSERT_NO_FATAL_FAILURE(OpenPictures());
  for (const Bomb& bomb : bombs)
  {
    if (bomb.colour == nullptr)
      continue;
    EXPECT_TRUE(LogShows("Caching image '" + m_root.Path("pictures/") + bomb.name + "'", 1, 120s))
        << bomb.name << Log();
  }
  EXPECT_TRUE(LogShows("a 16000 x 16000 picture needs 977 MB", 1, 120s)) << Log();
  EXPECT_TRUE(LogShows("a 15000 x 15000 picture needs", 1, 120s)) << Log();
  EXPECT_LT(peakMegabytes(), limit) << "while making thumbnails";

  int shows = 0;
  for (const Bomb& bomb : bombs)
  {
    SCOPED_TRACE(bomb.name);
    ASSERT_TRUE(FocusPanelItem(bomb.name));
    Key("Return");
    ASSERT_TRUE(LogShows("------ Window Init (SlideShow.xml) ------", ++shows)) << Log();
    if (bomb.colour != nullptr)
    {
      EXPECT_TRUE(Shows([&](const CScreen&) { return Centre() == bomb.colour; }, 120s)) << Log();
    }
    else
    {
      EXPECT_TRUE(ScreenReads("800x80+240+320", "This picture could not be loaded", 60s)) << Log();
    }
    Capture(m_xvfb.Display(), Shots / ("bomb-" + std::string(bomb.name) + ".png"));
    Key("Escape");
    ASSERT_TRUE(LogShows("------ Window Deinit (SlideShow.xml) ------", shows)) << Log();
  }
  EXPECT_LT(peakMegabytes(), limit) << "after showing each";

  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

// The settings' "Export library" runs ExportLibrary(video): the default
// answer is one file, the folder browser opens in the user's home folder,
// and its OK writes the library's films into the videodb.xml of a dated
// folder of the folder chosen, which a toast names whole
// ("~/exports/library/vrin_videodb_<date>").
TEST_F(VideosNewUserOnDisplayTest, TheOneParameterExportWritesTheLibrary)
{
  ASSERT_NO_FATAL_FAILURE(Library({{m_root.Path("films/One.mkv"), "First Film"},
                                   {m_root.Path("films/Two.mkv"), "Second Film"}}));
  fs::create_directories(UserData() / "keymaps");
  testsupport::WriteFile(UserData() / "keymaps/export.xml",
                         "<keymap><global><keyboard><f5>ExportLibrary(video)</f5></keyboard>"
                         "</global></keymap>");
  fs::create_directories(m_root / "home/exports/library");
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
  // From the videos' settings, whose level the toast must leave in view.
  Call("GUI.ActivateWindow", R"({"window":"videossettings"})");
  ASSERT_TRUE(LogShows("------ Window Init (SettingsCategory.xml) ------")) << Log();
  std::string level;
  ASSERT_TRUE(testsupport::Eventually(
      [&] {
        Capture(m_xvfb.Display(), Shots / "export-settings.png");
        level = TextIn(Shots / "export-settings.png", 1312, 114, 400, 64);
        return !level.empty();
      },
      20s));
  Key("F5");
  ASSERT_TRUE(LogShows("------ Window Init (DialogYesNo.xml) ------")) << Log();
  EXPECT_EQ("Export the library to one file, or to separate files beside the videos?",
            Label("Control.GetLabel(9)"));
  Capture(m_xvfb.Display(), Shots / "export-question.png");
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (FileBrowser.xml) ------")) << Log();
  const fs::path home = m_root / "home";
  ASSERT_TRUE(ListTakesKeys(m_port)) << Log();
  Capture(m_xvfb.Display(), Shots / "export-browser.png");
  EXPECT_EQ(home.string(), Label("Control.GetLabel(412)"));
  // The folder is written to: a new one can be made there.
  EXPECT_TRUE(testsupport::Eventually([&] { return Boolean("Control.IsEnabled(415)"); }, 10s));
  // Into a folder whose path is longer than the toast is wide.
  for (const char* folder : {"exports", "library"})
  {
    ASSERT_TRUE(FocusItem(folder));
    Key("Return");
    ASSERT_TRUE(testsupport::Eventually(
        [&] {
          return Label("Control.GetLabel(412)").find(std::string("/") + folder) !=
                 std::string::npos;
        },
        10s))
        << Label("Control.GetLabel(412)");
  }
  const std::vector<std::string> dates = apptest::ExportFolderNames();
  Key("Right");
  Key("Return");
  // The toast stays a few seconds: read before anything else. Its path
  // breaks at its slashes, and the dated folder's name reads whole.
  EXPECT_TRUE(Shows(&ToastCaptionOn, 20s));
  Capture(m_xvfb.Display(), Shots / "export-toast.png");
  EXPECT_EQ(level, TextIn(Shots / "export-toast.png", 1312, 114, 400, 64));
  // The export's date, which the program logged before the toast.
  const std::string dated = apptest::NamedIn(
      Log(), dates, "Library export: written to " + (home / "exports/library/").string(),
      "/videodb.xml");
  ASSERT_FALSE(dated.empty()) << Log();
  EXPECT_TRUE(
      DescriptionReads("Exportedto~/exports/library/" + dated, 20s, ToastPlace::BelowSettings));
  fs::copy_file(m_root / "read0.png", Shots / "export-done.png",
                fs::copy_options::overwrite_existing);
  std::string exported;
  fs::path file;
  EXPECT_TRUE(testsupport::Eventually(
      [&] {
        for (const auto& entry : fs::directory_iterator(home / "exports/library"))
          if (entry.path().filename().string().starts_with("vrin_videodb_") &&
              fs::exists(entry.path() / "videodb.xml"))
          {
            file = entry.path() / "videodb.xml";
            exported = ReadFile(file);
          }
        return !exported.empty();
      },
      30s))
      << Log();
  EXPECT_NE(std::string::npos, exported.find("<title>First Film</title>")) << exported;
  EXPECT_NE(std::string::npos, exported.find("<title>Second Film</title>")) << exported;
  EXPECT_TRUE(LogShows("Library export: written to " + file.string())) << Log();
  EXPECT_EQ(dated, file.parent_path().filename().string());

  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

// A dated export folder that is a link to a folder of the user's: neither a
// client over TCP nor the user by keys makes the export delete or write a
// byte there; each export is refused and says so, and once the link is gone
// the same keys export as before.
TEST_F(VideosNewUserOnDisplayTest, AnExportNeverEmptiesOrFillsAFolderThroughALink)
{
  ASSERT_NO_FATAL_FAILURE(Library({{m_root.Path("films/One.mkv"), "First Film"}}));
  Sources("video", "Films", m_root.Path("films") + "/");
  fs::create_directories(UserData() / "keymaps");
  testsupport::WriteFile(UserData() / "keymaps/export.xml",
                         "<keymap><global><keyboard><f5>ExportLibrary(video)</f5></keyboard>"
                         "</global></keymap>");
  // The user's own folder, with files and a sub-folder, and links to it in
  // the dated folder's place: in a source, and in the home the dialog
  // opens on.
  const fs::path precious = m_root / "precious";
  fs::create_directories(precious / "inner");
  testsupport::WriteFile(precious / "letter.txt", "dear");
  testsupport::WriteFile(precious / "inner/photo.jpg", "pixels");
  testsupport::WriteFile(precious / "videodb.xml", "mine");
  // A link for each date the exports may take: the test may run over
  // midnight.
  const std::vector<std::string> dates = apptest::ExportFolderNames();
  const fs::path home = m_root / "home";
  for (const std::string& dated : dates)
  {
    fs::create_directory_symlink(precious, m_root / "films" / dated);
    fs::create_directory_symlink(precious, home / dated);
  }
  const std::string refusal = "CVideoDatabase::ExportToXML: refused: ";
  const auto refused = [&](const fs::path& folder) {
    return testsupport::Eventually(
        [&] {
          return !apptest::NamedIn(Log(), dates, refusal + folder.string() + "/", " is a link")
                      .empty();
        },
        60s);
  };
  const auto intact = [&] {
    std::vector<std::string> held;
    for (const auto& entry : fs::recursive_directory_iterator(precious))
      held.push_back(fs::relative(entry.path(), precious).string() +
                     (entry.is_regular_file() ? "=" + ReadFile(entry.path()) : "/"));
    std::sort(held.begin(), held.end());
    return held == std::vector<std::string>{"inner/", "inner/photo.jpg=pixels", "letter.txt=dear",
                                            "videodb.xml=mine"};
  };

  // A client exports with the web server's password only.
  ASSERT_EQ(0, testsupport::RunTool(Command({"--test", m_root.Path("none.mkv")}), "", "", true,
                                    std::chrono::seconds(60)));
  const int web = testsupport::FreeLoopbackPort();
  ASSERT_NO_FATAL_FAILURE(SetUserSettings(UserData(), apptest::WebServerWithPassword(web)));

  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
  ASSERT_TRUE(LogShows("WebServer: Started the webserver", 1, 60s)) << Log();
  const std::string options = R"({"options":{"path":")" + m_root.Path("films") + R"(/"}})";
  EXPECT_EQ(-32099, Call("VideoLibrary.Export", options)["error"]["code"].asInteger());
  // The refusal is the answer, not an "OK".
  const CVariant asked = apptest::CallWithPassword(
      web, R"({"jsonrpc":"2.0","id":1,"method":"VideoLibrary.Export","params":)" + options + "}");
  EXPECT_EQ(-32100, asked["error"]["code"].asInteger()) << apptest::Compact(asked);
  EXPECT_FALSE(
      apptest::NamedIn(asked["error"]["data"]["message"].asString(), dates, "", " is a link")
          .empty())
      << apptest::Compact(asked);
  ASSERT_TRUE(refused(m_root / "films")) << Log();
  EXPECT_TRUE(intact());

  // By keys: one file, the home folder the browser opens on.
  Key("F5");
  ASSERT_TRUE(LogShows("------ Window Init (DialogYesNo.xml) ------")) << Log();
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (FileBrowser.xml) ------")) << Log();
  ASSERT_TRUE(ListTakesKeys(m_port)) << Log();
  Key("Right");
  Key("Return");
  EXPECT_TRUE(DescriptionReads("isalink", 20s)) << Log();
  ASSERT_TRUE(refused(home)) << Log();
  EXPECT_EQ(0U, CountOf(Log(), "Library export: written to")) << Log();
  EXPECT_TRUE(intact());

  // The link gone, a plain folder takes the export.
  for (const std::string& dated : dates)
    fs::remove(home / dated);
  ASSERT_TRUE(testsupport::Eventually([&] { return !Boolean("System.HasModalDialog"); }, 20s));
  Key("F5");
  ASSERT_TRUE(LogShows("------ Window Init (DialogYesNo.xml) ------", 2)) << Log();
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (FileBrowser.xml) ------", 2)) << Log();
  ASSERT_TRUE(ListTakesKeys(m_port)) << Log();
  Key("Right");
  Key("Return");
  std::string dated;
  EXPECT_TRUE(testsupport::Eventually(
      [&] {
        dated = apptest::NamedIn(Log(), dates, "Library export: written to " + home.string() + "/",
                                 "/videodb.xml");
        return !dated.empty();
      },
      60s))
      << Log();
  EXPECT_NE(std::string::npos,
            ReadFile(home / dated / "videodb.xml").find("<title>First Film</title>"));
  EXPECT_TRUE(intact());

  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

} // namespace

// A film in two parts, scanned: Return in Titles plays part one, then part
// two, with no question; its length is both parts' everywhere. With a part
// deleted, nothing offers to remove the film: the message names the part
// that is missing, and a clean keeps it.
TEST_F(VideosNewUserOnDisplayTest, AFilmInPartsPlaysFromTheLibraryAndIsNeverOfferedForRemoval)
{
  const std::string first = MovingFilm("Twin Bridges (2008) cd1.mkv", 12);
  const std::string second = MovingFilm("Twin Bridges (2008) cd2.mkv", 12);
  ASSERT_NO_FATAL_FAILURE(Library({}));
  Sources("video", "Films", m_root.Path("films") + "/");
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
  Call("VideoLibrary.Scan", R"({"showdialogs":false})");
  ASSERT_TRUE(LogShows("VideoInfoScanner: Finished scan.", 1, 120s)) << Log();
  // The length comes with the frame, taken after the scan.
  ASSERT_TRUE(LogShows("of 1 frames taken", 1, 60s)) << Log();
  const auto movies = [&] {
    return Call("VideoLibrary.GetMovies",
                R"({"properties":["title","runtime","file"]})")["result"]["movies"];
  };
  const CVariant scanned = movies();
  ASSERT_EQ(1u, scanned.size()) << apptest::Compact(scanned);
  EXPECT_EQ("Twin Bridges", scanned[0]["title"].asString());
  EXPECT_EQ(24, scanned[0]["runtime"].asInteger()) << apptest::Compact(scanned);
  EXPECT_EQ(0u, scanned[0]["file"].asString().find("stack://")) << apptest::Compact(scanned);

  ASSERT_NO_FATAL_FAILURE(OpenMovieTitles());
  ASSERT_TRUE(FocusItem("Twin Bridges"));
  // 24 s reads as a minute begun.
  EXPECT_EQ("1 min", Label("Container.ListItem.Duration"));
  Key("i");
  ASSERT_TRUE(LogShows("------ Window Init (DialogVideoInfo.xml) ------")) << Log();
  EXPECT_TRUE(ScreenReads("704x176+464+133", "Duration:1min", 20s, 6)) << Log();
  Key("Escape");
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogVideoInfo.xml) ------")) << Log();

  Key("Return");
  ASSERT_TRUE(LogShows("DVDPlayer: Opening: " + first, 1, 30s)) << Log();
  ASSERT_TRUE(LogShows("DVDPlayer: Opening: " + second, 1, 60s)) << Log();
  EXPECT_EQ(0u, Times("------ Window Init (DialogYesNo.xml) ------")) << Log();
  EXPECT_EQ(0u, Times("unsupported protocol(stack)")) << Log();
  Key("x");
  ASSERT_TRUE(testsupport::Eventually([&] { return !Playing(); }, 20s)) << Log();
  Key("ctrl+q");
  ASSERT_EQ(0, program->Wait()) << Log();

  // The second part gone: the film is kept and says what is missing. The
  // clean at the end is asked with the web server's password.
  fs::remove(second);
  const int web = testsupport::FreeLoopbackPort();
  ASSERT_NO_FATAL_FAILURE(SetUserSettings(UserData(), apptest::WebServerWithPassword(web)));
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
  ASSERT_NO_FATAL_FAILURE(OpenMovieTitles());
  ASSERT_TRUE(FocusItem("Twin Bridges"));
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (DialogOK.xml) ------")) << Log();
  const std::string told = Label("Control.GetLabel(9)");
  EXPECT_NE(std::string::npos, told.find("Twin Bridges (2008) cd2.mkv")) << told;
  EXPECT_EQ(std::string::npos, told.find("cd1")) << told;
  EXPECT_EQ(0u, Times("------ Window Init (DialogYesNo.xml) ------")) << Log();
  EXPECT_FALSE(Playing());
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogOK.xml) ------")) << Log();
  EXPECT_EQ("OK",
            apptest::CallWithPassword(
                web, apptest::Request("VideoLibrary.Clean", R"({"showdialogs":false})"))["result"]
                .asString());
  ASSERT_TRUE(LogShows("Cleaning videodatabase done", 1, 60s)) << Log();
  EXPECT_EQ(1u, movies().size()) << Log();
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

// A client's seek sent while a film is still starting, as soon as
// Player.Open has answered: once from a file here, then from a server that
// sends it no faster than twice its pace, so that the start takes a while,
// after a film before it has left its length and place behind. The seek is
// kept until the player can carry it out, answered with where the film then
// plays, and the film plays on from there, not from its start.
TEST_F(VideosNewUserOnDisplayTest, ASeekSentWhileAFilmStartsHolds)
{
  const std::string film = MovingFilm("Early Seek.mkv", 60);
  const int64_t size = static_cast<int64_t>(fs::file_size(film));
  testsupport::CStallingFilmServer server(film, size, size, 2 * size / 60);
  ASSERT_TRUE(server.Running());
  ASSERT_NO_FATAL_FAILURE(Library({{film, "Early Seek"}}));
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
  for (const std::string& source : {film, server.Url("early-seek.mkv")})
  {
    SCOPED_TRACE(source);
    Call("Player.Open", R"({"item":{"file":")" + source + R"("}})");
    const CVariant seek = Call("Player.Seek", R"({"playerid":1,"value":{"percentage":50}})");
    ASSERT_TRUE(seek.isMember("result")) << apptest::Compact(seek) << Log();
    EXPECT_NEAR(Seconds(seek["result"]["time"]), 30.0, 2.0) << apptest::Compact(seek);
    // Where it plays once it moves, and a moment later.
    double playing = 0.0;
    ASSERT_TRUE(testsupport::Eventually(
        [&] {
          playing = PlayingTime();
          return playing > 30.0;
        },
        60s))
        << playing << Log();
    std::this_thread::sleep_for(1s);
    EXPECT_GE(PlayingTime(), 29.0) << Log();
    Key("x");
    ASSERT_TRUE(testsupport::Eventually([&] { return !Playing(); }, 20s)) << Log();
  }
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

// A settings row that shows "< >" steps its value with Left and Right, as
// the dialogs' spinners do, and keeps the focus; a row without arrows leads
// Left to the categories; a long value stands apart from its name.
TEST_F(VideosNewUserOnDisplayTest, SettingsRowsWithArrowsStepWithLeftAndRight)
{
  ASSERT_NO_FATAL_FAILURE(Library({}));
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
  Call("GUI.ActivateWindow", R"({"window":"videossettings"})");
  ASSERT_TRUE(LogShows("------ Window Init (SettingsCategory.xml) ------")) << Log();
  // The Menu key steps the level up to Expert, where every row shows.
  for (int i = 0; i < 4 && Label("Control.GetLabel(20)").find("Expert") == std::string::npos; ++i)
  {
    const std::string before = Label("Control.GetLabel(20)");
    Key("Menu");
    testsupport::Eventually([&] { return Label("Control.GetLabel(20)") != before; }, 10s);
  }
  ASSERT_NE(std::string::npos, Label("Control.GetLabel(20)").find("Expert"));
  Key("Right");
  const auto focused = [&] { return Label("System.CurrentControl"); };
  // Down from the category's first row until the row of that name.
  const auto focusRow = [&](const std::string& name) {
    for (int i = 0; i < 16; ++i)
    {
      if (testsupport::Eventually([&] { return focused().starts_with(name); }, 1s))
        return true;
      Key("Down");
    }
    return false;
  };
  ASSERT_TRUE(focusRow("Flatten TV shows")) << focused();
  const auto value = [&] {
    return Call("Settings.GetSettingValue",
                R"({"setting":"videolibrary.flattentvshows"})")["result"]["value"]
        .asInteger();
  };
  ASSERT_EQ(1, value());
  Capture(m_xvfb.Display(), Shots / "settings-rows.png");
  struct Step
  {
    const char* key;
    int value;
  };
  for (const Step& step : {Step{"Right", 2}, Step{"Left", 1}, Step{"Left", 0}})
  {
    Key(step.key);
    EXPECT_TRUE(testsupport::Eventually([&] { return value() == step.value; }, 10s))
        << step.key << " gave " << value();
    EXPECT_TRUE(focused().starts_with("Flatten TV shows")) << focused();
  }
  // Left from a row without arrows leads to the categories: Playback.
  Key("Up");
  Key("Left");
  Key("Down");
  ASSERT_TRUE(testsupport::Eventually([&] { return focused() == "Playback"; }, 10s)) << focused();
  Key("Right");
  ASSERT_TRUE(focusRow("Seek steps")) << focused();
  // Its long list of steps keeps to the row's right half: the left half
  // reads the name alone.
  std::string read;
  EXPECT_TRUE(testsupport::Eventually(
      [&] {
        Capture(m_xvfb.Display(), Shots / "settings-seek-steps.png");
        read = TextIn(Shots / "settings-seek-steps.png", 640, 404, 536, 64, true);
        return read == "Seeksteps";
      },
      10s))
      << read;
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

// "i" in a slideshow shows the picture's information at once, on a panel
// that keeps its text readable over the picture: the panel's colour
// unmixed with the picture's, the text read over it. So for large
// pictures in each format a camera or a download gives.
TEST_F(VideosNewUserOnDisplayTest, ThePicturesInformationShowsAtOnceAndReadable)
{
  // A camera's sizes (11 MP) in the formats a new user's folder holds.
  const std::vector<std::string> pictures = {"big.jpg", "big.png", "big.gif", "big.bmp",
                                             "big.webp"};
  for (const std::string& name : pictures)
    Quadrants(name, 12);
  ASSERT_NO_FATAL_FAILURE(Library({}));
  Sources("pictures", "Pictures", m_root.Path("pictures") + "/");
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
  ASSERT_NO_FATAL_FAILURE(OpenPictures());
  // The panel's own dark blue, where the picture is red beneath it.
  const auto panelShown = [](const CScreen& screen) {
    const Rgb p = screen.At(0.135, 0.3);
    return std::abs(p[0] - 16) <= 8 && std::abs(p[1] - 26) <= 8 && std::abs(p[2] - 38) <= 8;
  };
  size_t shows = 0;
  size_t closed = 0;
  for (const std::string& name : pictures)
  {
    SCOPED_TRACE(name);
    ASSERT_TRUE(FocusPanelItem(name));
    Key("Return");
    ASSERT_TRUE(LogShows("------ Window Init (SlideShow.xml) ------", ++shows)) << Log();
    // The picture shows: red at the top left.
    ASSERT_TRUE(
        Shows([](const CScreen& screen) { return ColourOf(screen.At(0.3, 0.3)) == "red"; }, 30s))
        << Log();
    // Twice on the first: the first and a second opening.
    for (int round = 0; round < (shows == 1 ? 2 : 1); ++round)
    {
      SCOPED_TRACE(round);
      const auto pressed = std::chrono::steady_clock::now();
      Key("i");
      std::chrono::duration<double> shownAfter{0.0};
      ASSERT_TRUE(testsupport::Eventually(
          [&] {
            const auto taken = std::chrono::steady_clock::now();
            m_screen = Capture(m_xvfb.Display(), Shots / "slide-information.png");
            shownAfter = taken - pressed;
            return panelShown(m_screen);
          },
          20s))
          << Log();
      EXPECT_LE(shownAfter.count(), 0.5);
      EXPECT_TRUE(ScreenReads("896x60+190+88", "Pictureinformation", 10s)) << Log();
      Key("i");
      ASSERT_TRUE(LogShows("------ Window Deinit (DialogPictureInfo.xml) ------", ++closed))
          << Log();
      ASSERT_TRUE(Shows([&](const CScreen& screen) { return !panelShown(screen); }, 10s));
    }
    Key("Escape");
    ASSERT_TRUE(LogShows("------ Window Deinit (SlideShow.xml) ------", shows)) << Log();
  }
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

// A scan's progress stands in the header band, over the item count: the
// focused row keeps its whole width (the fifth, where the strip stood)
// and the header's buttons stay in view, while the strip says what runs.
TEST_F(VideosNewUserOnDisplayTest, TheScansProgressLeavesTheListInView)
{
  std::vector<std::pair<std::string, std::string>> stored;
  for (const char* title : {"Alder", "Birch", "Cedar", "Dogwood", "Elm", "Fir"})
    stored.emplace_back(m_root.Write(std::string("films/") + title + ".mkv", "video"), title);
  ASSERT_NO_FATAL_FAILURE(Library(stored));
  // Enough new films for the scan to last while the screen is read.
  for (int i = 0; i < 10000; ++i)
    m_root.Write("films/Zz Film " + std::to_string(i) + " (2001).mkv", "video");
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
  ASSERT_NO_FATAL_FAILURE(OpenMovieTitles());
  ASSERT_TRUE(FocusItem("Dogwood"));
  EXPECT_EQ("OK", Call("VideoLibrary.Scan")["result"].asString());
  ASSERT_TRUE(LogShows("VideoInfoScanner: Starting scan")) << Log();

  // The focused row's right end looks as its middle does (the focus's own
  // colour), in the list's fifth row (after "..").
  const double rowY = (180.0 + 4 * 76 + 38) / 1080;
  const auto rowWhole = [&](const CScreen& screen) {
    const Rgb middle = screen.At(800.0 / 1920, rowY);
    for (double x : {1180.0, 1500.0, 1780.0, 1816.0})
    {
      const Rgb end = screen.At(x / 1920, rowY);
      for (int c = 0; c < 3; ++c)
        if (std::abs(end[c] - middle[c]) > 24)
          return false;
    }
    return middle[2] > 200 && middle[0] < 120;
  };
  std::map<std::string, std::string> read;
  int taken = 0;
  const bool clear = testsupport::Eventually(
      [&] {
        std::vector<std::pair<fs::path, CScreen>> shots;
        for (int i = 0; i < 4; ++i)
        {
          const fs::path shot = Shots / ("scan-" + std::to_string(taken++ % 8) + ".png");
          shots.emplace_back(shot, Capture(m_xvfb.Display(), shot));
        }
        for (const auto& [shot, screen] : shots)
        {
          read = {{"progress", TextIn(shot, 1120, 6, 748, 40)},
                  {"filter", TextIn(shot, 1284, 104, 540, 64)},
                  {"row", rowWhole(screen) ? "whole" : "covered"}};
          if (read["progress"].find("Scanningmoviesusing") != std::string::npos &&
              read["filter"].find("Enterfiltertext") != std::string::npos && read["row"] == "whole")
            return true;
        }
        return false;
      },
      30s);
  EXPECT_TRUE(clear) << testing::PrintToString(read) << Log();
  EXPECT_EQ("Dogwood", Label("Container.ListItem.Label"));
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

// Smaller things a new user meets: "c" in Home's favourites opens the
// favourite's menu and its removal says so; the library's headers name
// its nodes as the menu does ("Movies", "TV shows"), not by their files.
TEST_F(VideosNewUserOnDisplayTest, FavouritesTakeCAndTheLibraryHeadersReadAsTheMenu)
{
  ASSERT_NO_FATAL_FAILURE(Library({}));
  testsupport::WriteFile(UserData() / "favourites.xml",
                         "<favourites><favourite name=\"Holiday Pictures\">"
                         "ActivateWindow(10002)</favourite></favourites>");
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
  ASSERT_TRUE(FocusBy("Down", 107));
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (DialogFavourites.xml) ------")) << Log();
  ASSERT_TRUE(testsupport::Eventually(
      [&] { return Label("Container(450).ListItem.Label") == "Holiday Pictures"; }, 10s));
  Key("c");
  ASSERT_TRUE(LogShows("------ Window Init (DialogContextMenu.xml) ------")) << Log();
  ASSERT_TRUE(ChooseFromMenu("Remove")) << Log();
  EXPECT_TRUE(DescriptionReads("Removedfromfavourites:HolidayPictures", 20s)) << Log();
  EXPECT_EQ(std::string::npos, ReadFile(UserData() / "favourites.xml").find("Holiday Pictures"));
  Key("Escape");
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogFavourites.xml) ------")) << Log();

  ASSERT_NO_FATAL_FAILURE(OpenVideos());
  for (const char* node : {"Movies", "TV shows"})
  {
    ASSERT_TRUE(FocusItem(node));
    Key("Return");
    EXPECT_TRUE(testsupport::Eventually([&] { return Label("Control.GetLabel(15)") == node; }, 10s))
        << Label("Control.GetLabel(15)");
    Key("BackSpace");
  }
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

// An episode's "i" says which show, season and episode it is, when it first
// aired and what it is about; a watched episode is marked in the list.
TEST_F(VideosNewUserOnDisplayTest, AnEpisodesInformationSaysWhereItBelongs)
{
  ASSERT_NO_FATAL_FAILURE(Library({}));
  int watched = 0;
  {
    CVideoDatabase db;
    ASSERT_TRUE(OpenVideoDatabase(UserData(), db));
    const std::string folder = m_root.Path("shows/Harbour Lights") + "/";
    fs::create_directories(folder);
    CVideoInfoTag show;
    show.m_strTitle = "Harbour Lights";
    const int idShow = db.SetDetailsForTvShow({{folder, m_root.Path("shows") + "/"}}, show, {}, {});
    ASSERT_GT(idShow, 0);
    CVideoInfoTag episode;
    episode.SetSeason(1);
    episode.SetEpisode(2);
    episode.SetFirstAired(CDateTime(2020, 5, 17, 0, 0, 0));
    episode.m_strTitle = "Night Tide";
    episode.m_strPlot = "A storm reaches the harbour.";
    const std::string file = m_root.Write("shows/Harbour Lights/s01e02.mkv", "");
    episode.m_strFileNameAndPath = file;
    watched = db.SetDetailsForEpisode(file, episode, {}, idShow);
    ASSERT_GT(watched, 0);
    CVideoInfoTag unwatched;
    unwatched.SetSeason(1);
    unwatched.SetEpisode(3);
    unwatched.m_strTitle = "Low Water";
    const std::string other = m_root.Write("shows/Harbour Lights/s01e03.mkv", "");
    unwatched.m_strFileNameAndPath = other;
    ASSERT_GT(db.SetDetailsForEpisode(other, unwatched, {}, idShow), 0);
    db.Close();
  }
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
  ASSERT_EQ("OK",
            Call("VideoLibrary.SetEpisodeDetails",
                 R"({"episodeid":)" + std::to_string(watched) + R"(,"playcount":1})")["result"]
                .asString());
  ASSERT_NO_FATAL_FAILURE(OpenVideos());
  ASSERT_TRUE(FocusItem("TV shows"));
  Key("Return");
  ASSERT_TRUE(FocusItem("Titles"));
  Key("Return");
  ASSERT_TRUE(FocusItem("Harbour Lights"));
  Key("Return");
  // One season: its episodes are listed at once.
  const auto focus = [&](const std::string& title, const char* key) {
    return testsupport::Eventually(
        [&] {
          if (Label("Container.ListItem.Label").find(title) != std::string::npos)
            return true;
          Key(key);
          return false;
        },
        20s);
  };
  // The watched one has the mark at the row's right end, white on the
  // focus; the other has none.
  const auto marked = [](const CScreen& screen) {
    for (int y = 180; y < 1016; y += 2)
    {
      const Rgb p = screen.At(1808.0 / 1920, y / 1080.0);
      if (p[0] > 235 && p[1] > 235 && p[2] > 235)
        return true;
    }
    return false;
  };
  ASSERT_TRUE(focus("Low Water", "Down")) << Label("Container.ListItem.Label");
  EXPECT_FALSE(Boolean("Container.ListItem.IsWatched"));
  EXPECT_TRUE(Shows([&](const CScreen& screen) { return !marked(screen); }, 10s));
  ASSERT_TRUE(focus("Night Tide", "Up")) << Label("Container.ListItem.Label");
  EXPECT_TRUE(Boolean("Container.ListItem.IsWatched"));
  EXPECT_TRUE(Shows(marked, 10s));
  Key("i");
  ASSERT_TRUE(LogShows("------ Window Init (DialogVideoInfo.xml) ------")) << Log();
  for (const char* row : {"HarbourLights", "Season1", "Episode2", "Firstaired:", "2020"})
    EXPECT_TRUE(ScreenReads("704x176+464+133", row, 20s, 6)) << row;
  EXPECT_TRUE(ScreenReads("704x192+464+320", "Astormreachestheharbour.", 20s, 6));
  Key("Escape");
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}
