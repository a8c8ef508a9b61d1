// Home's recently added rows in the built program on a display of its own:
// libraries the databases' writers stored in the profile show on Home, an
// album a music scan adds shows on Home's next opening, and the program
// quits cleanly while the job that fills Home runs. Films a scan adds
// without art get their frames after the scan (one with a poster its length),
// and a quit while they are taken is prompt. The video library window shows movie sets as their
// folders.

#include "application/ServiceWiring.h"
#include "application/test/JsonRpcClientRun.h"
#include "application/test/PlaybackOnDisplay.h"
#include "application/test/VideoLibraryOnDisplay.h"
#include "database/Database.h"
#include "music/database/MusicDatabase.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/JsonRpcPort.h"
#include "testsupport/LoopbackListener.h"
#include "video/VideoInfoTag.h"
#include "video/database/VideoDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using namespace playbacktest;

namespace
{

const fs::path Shots = "/tmp/shots-recentlyadded";

// Where the skin draws the thumb of entry n (from 1) of the album row and
// of the movie row, as fractions of the screen.
constexpr double ThumbX(int n)
{
  return (870.0 + 50.0 + (n - 1) * 200.0) / 1920.0;
}
constexpr double AlbumRowY = (760.0 + 50.0) / 1080.0;
constexpr double MovieRowY = (934.0 + 50.0) / 1080.0;

class RecentlyAddedOnDisplayTest : public PlaybackOnDisplayTest
{
protected:
  void SetUp() override
  {
    PlaybackOnDisplayTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    m_port = testsupport::GiveJsonRpcAFreePort(UserData());
    fs::create_directories(UserData() / "Database");
    fs::create_directories(Shots);
  }

  // A square picture of one colour.
  std::string Picture(const std::string& name, const std::string& colour)
  {
    const std::string file = m_root.Path(name);
    fs::create_directories(fs::path(file).parent_path());
    EXPECT_EQ(0,
              testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                    "color=s=128x128:c=" + colour, "-frames:v", "1", "-y", file}));
    return file;
  }

  // One album and one movie, stored by the databases' writers.
  void WriteLibraries()
  {
    WireServices();
    CAdvancedSettings::GetInstance().Initialize();
    CDbConnectionSettings settings;
    settings.host = (UserData() / "Database").string();

    CMusicDatabase music;
    ASSERT_TRUE(music.Update(settings));
    CAlbum album;
    album.strAlbum = "Red Album";
    album.artistCredits = {CArtistCredit("Band", "", "")};
    CSong song;
    song.strFileName = m_root.Path("library/red/one.mp3");
    song.strTitle = "One";
    song.artistCredits = album.artistCredits;
    album.songs = {song};
    ASSERT_TRUE(music.AddAlbum(album));
    music.SetArtForItem(album.idAlbum, "album", "thumb", Picture("art/red.png", "red"));
    music.Close();

    CVideoDatabase video;
    ASSERT_TRUE(video.Update(settings));
    CVideoInfoTag film;
    film.m_strTitle = "Blue Film";
    const std::string path = m_root.Path("films/blue.mkv");
    ASSERT_LT(0,
              video.SetDetailsForMovie(path, film, {{"thumb", Picture("art/blue.png", "blue")}}));
    video.Close();
  }

  std::string Label(const std::string& info) { return Labels({info}).front(); }
  std::vector<std::string> Labels(const std::vector<std::string>& infos)
  {
    return apptest::InfoLabels(m_port, infos, m_root.Path("requests.json"));
  }
  bool HomeProperty(const std::string& name, const std::string& value)
  {
    return testsupport::Eventually(
        [&] { return Label("Window(Home).Property(" + name + ")") == value; }, 30s);
  }
  // Home's Music entry focused by keys; under ASSERT_NO_FATAL_FAILURE.
  void FocusMusic()
  {
    const auto focused = [&] {
      return apptest::InfoBoolean(m_port, "Control.HasFocus(102)", m_root.Path("requests.json"));
    };
    ASSERT_TRUE(apptest::PressUntil(
        m_port, m_root.Path("requests.json"), [&] { Key("Down"); }, focused))
        << Label("System.CurrentControl");
  }
  CVariant Call(const std::string& method, const std::string& params)
  {
    const CVariant replies = apptest::RunJsonRpcClient(
        "calls", m_port,
        {R"({"jsonrpc":"2.0","id":1,"method":")" + method + R"(","params":)" + params + "}"},
        m_root.Path("requests.json"));
    return apptest::Json(replies[0u].asString());
  }

  // The started program at Home, its TCP door open.
  void ReachHome(const CRunning& program)
  {
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
    ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
    ASSERT_TRUE(FindWindow());
  }
  // A film of one colour, made by ffmpeg.
  void Film(const std::string& file, const std::string& colour)
  {
    fs::create_directories(fs::path(file).parent_path());
    ASSERT_EQ(0,
              testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                    "color=c=" + colour + ":s=320x240:r=25:d=6", "-c:v", "libx264",
                                    "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-y", file},
                                   "", "", false, 60s));
  }
  // The folder as the one video source, its films scraped by name.
  void UseFilms(const std::string& films)
  {
    testsupport::WriteFile(UserData() / "sources.xml",
                           "<sources><video><source><name>Films</name><path pathversion=\"1\">" +
                               films + "</path></source></video></sources>");
    ASSERT_TRUE(UseLocalMovieScraper(m_root.Root(), UserData(), films));
  }
  // Scans the library on one connection until the session has heard that
  // many library updates; the notifications heard, in order.
  CVariant ScanHearing(size_t updates)
  {
    const CVariant session = apptest::RunJsonRpcClient(
        "session", m_port,
        {R"({"jsonrpc":"2.0","method":"VideoLibrary.Scan","params":{"showdialogs":false},)"
         R"("await":"VideoLibrary.OnUpdate","awaitseconds":300,"awaitcount":)" +
         std::to_string(updates) + "}"},
        m_root.Path("requests.json"));
    return session["notifications"];
  }
  std::string VideoSql(const std::string& statement)
  {
    for (const auto& entry : fs::directory_iterator(UserData() / "Database"))
      if (entry.path().filename().string().starts_with("ZeVozora"))
        return testsupport::SqliteOutput(entry.path().string(), statement);
    return "";
  }

  int m_port = 0;
};

TEST_F(RecentlyAddedOnDisplayTest, HomeShowsTheLibrariesAndAScannedAlbumWithoutARestart)
{
  ASSERT_NO_FATAL_FAILURE(WriteLibraries());
  // The album a scan adds: a tagged song with its folder's picture.
  const std::string tree = m_root.Path("scan") + "/";
  fs::create_directories(tree + "Lime");
  ASSERT_EQ(0, testsupport::RunTool(
                   {"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=3",
                    "-metadata", "title=Green Song", "-metadata", "artist=Band", "-metadata",
                    "album=Lime Album", "-metadata", "track=1", "-y", tree + "Lime/01.mp3"}));
  Picture("scan/Lime/folder.jpg", "lime");
  fs::create_directories(UserData() / "keymaps");
  testsupport::WriteFile(UserData() / "keymaps/library.xml",
                         "<keymap><global><keyboard><f5>UpdateLibrary(music, \"" + tree +
                             "\")</f5><f6>CleanLibrary(music)</f6></keyboard></global></keymap>");

  CRunning program(Command({"--debug"}, m_xvfb.Display()));
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
  ASSERT_TRUE(FindWindow());

  // The libraries as the profile holds them: the job's properties, and the
  // rows drawing their thumbs in their colours.
  EXPECT_TRUE(HomeProperty("LatestAlbum.1.Title", "Red Album")) << Log();
  EXPECT_TRUE(HomeProperty("LatestMovie.1.Title", "Blue Film")) << Log();
  EXPECT_EQ("", Label("Window(Home).Property(LatestAlbum.2.Title)"));
  // The albums show under Music only, the films under every entry.
  EXPECT_TRUE(Shows(
      [](const CScreen& screen) {
        return ColourOf(screen.At(ThumbX(1), AlbumRowY)) != "red" &&
               ColourOf(screen.At(ThumbX(1), MovieRowY)) == "blue";
      },
      20s))
      << Log();
  ASSERT_NO_FATAL_FAILURE(FocusMusic());
  EXPECT_TRUE(Shows(
      [](const CScreen& screen) {
        return ColourOf(screen.At(ThumbX(1), AlbumRowY)) == "red" &&
               ColourOf(screen.At(ThumbX(1), MovieRowY)) == "blue" &&
               ColourOf(screen.At(ThumbX(2), AlbumRowY)) == "other";
      },
      20s))
      << Log();
  Capture(m_xvfb.Display(), Shots / "home.png");

  // Away from Home, a scan adds an album; Home shows it when it opens again.
  const size_t homeInits = CountOf(Log(), "------ Window Init (Home.xml) ------");
  Call("GUI.ActivateWindow", R"({"window":"settings"})");
  ASSERT_TRUE(LogShows("------ Window Init (Settings.xml) ------", 1, 20s)) << Log();
  Key("F5");
  ASSERT_TRUE(LogShows("MUSIC_INFO::CMusicInfoScanner::Process - Finished scan", 1, 120s)) << Log();
  EXPECT_EQ("Red Album", Label("Window(Home).Property(LatestAlbum.1.Title)"));
  Call("Input.Home", "{}");
  ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", homeInits + 1, 20s)) << Log();
  EXPECT_TRUE(HomeProperty("LatestAlbum.1.Title", "Lime Album")) << Log();
  EXPECT_TRUE(HomeProperty("LatestAlbum.2.Title", "Red Album")) << Log();
  ASSERT_NO_FATAL_FAILURE(FocusMusic());
  EXPECT_TRUE(Shows(
      [](const CScreen& screen) {
        return ColourOf(screen.At(ThumbX(1), AlbumRowY)) == "lime" &&
               ColourOf(screen.At(ThumbX(2), AlbumRowY)) == "red" &&
               ColourOf(screen.At(ThumbX(1), MovieRowY)) == "blue";
      },
      20s))
      << Log();
  Capture(m_xvfb.Display(), Shots / "home-after-scan.png");

  // A clean-up makes Home run its job again; the program quits under it.
  const size_t runs = CountOf(Log(), "CRecentlyAddedJob::UpdateMusic() - Running");
  Key("F6");
  ASSERT_TRUE(LogShows("CRecentlyAddedJob::UpdateMusic() - Running", runs + 1, 60s)) << Log();
  Key("ctrl+q");
  EXPECT_EQ(0, program.Wait()) << Log();
}

// Films a scan adds with no picture of their own are stored first and a
// frame of each follows once the scan is done, announced as it lands: on
// Home's row and in the library's answers to a client, with the Videos
// window never opened.
TEST_F(RecentlyAddedOnDisplayTest, FilmsAScanAddsWithoutArtGetTheirFramesAfterTheScan)
{
  const std::string films = m_root.Path("films") + "/";
  const std::vector<std::string> colours = {"red", "lime", "blue"};
  for (const std::string& colour : colours)
    ASSERT_NO_FATAL_FAILURE(Film(films + colour + " film.mkv", colour));
  ASSERT_NO_FATAL_FAILURE(UseFilms(films));

  CRunning program(Command({"--debug"}, m_xvfb.Display()));
  ASSERT_NO_FATAL_FAILURE(ReachHome(program));
  // Each film's row is announced within the scan, its frame after it.
  const CVariant heard = ScanHearing(2 * colours.size());
  std::map<int, std::vector<std::string>> told;
  bool finished = false;
  for (auto it = heard.arrayBegin(); it != heard.arrayEnd(); ++it)
  {
    const std::string method = (*it)["method"].asString();
    finished = finished || method == "VideoLibrary.OnScanFinished";
    if (method != "VideoLibrary.OnUpdate")
      continue;
    const CVariant& data = (*it)["params"]["data"];
    const bool transaction = data["transaction"].asBoolean();
    told[static_cast<int>(data["item"]["id"].asInteger())].push_back(
        std::string(finished ? "after the scan: " : "in the scan: ") +
        (transaction ? "row" : "frame"));
  }
  EXPECT_EQ(colours.size(), told.size()) << apptest::Compact(heard);
  for (const auto& [id, steps] : told)
    EXPECT_EQ((std::vector<std::string>{"in the scan: row", "after the scan: frame"}), steps)
        << id << ": " << apptest::Compact(heard);
  ASSERT_TRUE(LogShows("VideoFrameArtJob: 3 of 3 frames taken", 1, 60s)) << Log();

  const CVariant movies = Call("VideoLibrary.GetMovies",
                               R"({"properties":["title","art","thumbnail"]})")["result"];
  ASSERT_EQ(3u, movies["movies"].size()) << apptest::Compact(movies);
  for (unsigned int i = 0; i < 3; ++i)
  {
    const CVariant& movie = movies["movies"][i];
    EXPECT_EQ(0u, movie["art"]["thumb"].asString().find("image://video@"))
        << apptest::Compact(movie);
    EXPECT_FALSE(movie["thumbnail"].asString().empty()) << apptest::Compact(movie);
  }
  // Home's row: each film in its own colour, the newest first.
  EXPECT_TRUE(Shows(
      [&](const CScreen& screen) {
        std::vector<std::string> shown;
        for (int n = 1; n <= 3; ++n)
          shown.push_back(ColourOf(screen.At(ThumbX(n), MovieRowY)));
        std::sort(shown.begin(), shown.end());
        return shown == std::vector<std::string>{"blue", "lime", "red"};
      },
      30s))
      << Log();
  // The 4:3 frames keep their shape in the square tiles: nothing of them
  // at a tile's top edge.
  for (int n = 1; n <= 3; ++n)
    EXPECT_EQ("other", ColourOf(m_screen.At(ThumbX(n), (934.0 + 4.0) / 1080.0))) << n;
  Capture(m_xvfb.Display(), Shots / "home-frames.png");
  EXPECT_EQ(0u, CountOf(Log(), "------ Window Init (MyVideoNav.xml) ------"));
  Key("ctrl+q");
  EXPECT_EQ(0, program.Wait()) << Log();
}

// A film with a poster of its own and no NFO gets its file's length and
// streams from the scan's job, announced, with no window listing it.
TEST_F(RecentlyAddedOnDisplayTest, AFilmWithItsOwnPosterHasItsLengthAfterTheScan)
{
  const std::string films = m_root.Path("films") + "/";
  ASSERT_NO_FATAL_FAILURE(Film(films + "Harbour (2010).mkv", "red"));
  Picture("films/Harbour (2010)-poster.jpg", "blue");
  ASSERT_NO_FATAL_FAILURE(UseFilms(films));

  CRunning program(Command({"--debug"}, m_xvfb.Display()));
  ASSERT_NO_FATAL_FAILURE(ReachHome(program));
  // The row in the scan, its streams after it.
  const CVariant heard = ScanHearing(2);
  std::vector<std::string> told;
  for (auto it = heard.arrayBegin(); it != heard.arrayEnd(); ++it)
    if ((*it)["method"].asString() == "VideoLibrary.OnUpdate")
      told.push_back((*it)["params"]["data"]["transaction"].asBoolean() ? "row" : "streams");
  EXPECT_EQ((std::vector<std::string>{"row", "streams"}), told) << apptest::Compact(heard);
  ASSERT_TRUE(LogShows("stream details of 1 of 1", 1, 60s)) << Log();

  const CVariant movies = Call("VideoLibrary.GetMovies",
                               R"({"properties":["runtime","art","streamdetails"]})")["result"];
  ASSERT_EQ(1u, movies["movies"].size()) << apptest::Compact(movies);
  const CVariant& movie = movies["movies"][0u];
  EXPECT_EQ(6, movie["runtime"].asInteger()) << apptest::Compact(movie);
  EXPECT_EQ(320, movie["streamdetails"]["video"][0u]["width"].asInteger())
      << apptest::Compact(movie);
  // Its own poster, no frame taken.
  EXPECT_NE(std::string::npos, movie["art"]["poster"].asString().find("poster.jpg"))
      << apptest::Compact(movie);
  EXPECT_EQ(std::string::npos, apptest::Compact(movie["art"]).find("video@"))
      << apptest::Compact(movie);
  EXPECT_EQ(0u, CountOf(Log(), "------ Window Init (MyVideoNav.xml) ------"));
  Key("ctrl+q");
  EXPECT_EQ(0, program.Wait()) << Log();
}

// A quit while the frames are taken ends their job at once, part done: the
// films left get theirs when a window lists them.
TEST_F(RecentlyAddedOnDisplayTest, AQuitWhileFramesAreTakenEndsTheirJobPromptly)
{
  constexpr int Films = 200;
  const std::string films = m_root.Path("films") + "/";
  ASSERT_NO_FATAL_FAILURE(Film(films + "film 0.mkv", "red"));
  for (int n = 1; n < Films; ++n)
    fs::copy_file(films + "film 0.mkv", films + "film " + std::to_string(n) + ".mkv");
  ASSERT_NO_FATAL_FAILURE(UseFilms(films));

  CRunning program(Command({"--debug"}, m_xvfb.Display()));
  ASSERT_NO_FATAL_FAILURE(ReachHome(program));
  // Every row, then the first frame.
  ScanHearing(Films + 1);
  Key("ctrl+q");
  EXPECT_EQ(0, program.Wait()) << Log() << program.Stacks();
  EXPECT_EQ(1u, CountOf(Log(), "VideoFrameArtJob: cancelled after")) << Log();
  EXPECT_EQ(std::to_string(Films), VideoSql("SELECT count(*) FROM movie"));
  const int framed = std::stoi(
      "0" + VideoSql("SELECT count(*) FROM art WHERE media_type = 'movie' AND type = 'thumb' "
                     "AND url LIKE 'image://video@%'"));
  EXPECT_LE(1, framed);
  EXPECT_GT(Films, framed);
}

// With set grouping on, the library's movie titles show each set as one
// folder among the movies in no set.
TEST_F(RecentlyAddedOnDisplayTest, TheVideoLibraryListsMovieSetsAsFoldersInIdOrder)
{
  WireServices();
  CAdvancedSettings::GetInstance().Initialize();
  CDbConnectionSettings settings;
  settings.host = (UserData() / "Database").string();
  CVideoDatabase video;
  ASSERT_TRUE(video.Update(settings));
  const struct
  {
    const char* title;
    const char* set;
  } films[] = {{"Film A", "Alpha Saga"},
               {"Film B", ""},
               {"Film C", "Zulu Saga"},
               {"Film D", "Zulu Saga"},
               {"Film E", "Alpha Saga"}};
  ASSERT_EQ(1, video.AddSet("Zulu Saga"));
  ASSERT_EQ(2, video.AddSet("Alpha Saga"));
  for (const auto& film : films)
  {
    CVideoInfoTag tag;
    tag.m_strTitle = film.title;
    tag.m_strSet = film.set;
    ASSERT_LT(0, video.SetDetailsForMovie(m_root.Path(std::string("films/") + film.title + ".mkv"),
                                          tag, {}));
  }
  video.Close();
  // The user's choice, in the settings file a first start wrote.
  ASSERT_EQ(0, testsupport::RunTool(Command({"--test", m_root.Path("none.mkv")}), "", "", false,
                                    std::chrono::seconds(60)))
      << Log();
  std::string guiSettings = ReadFile(UserData() / "guisettings.xml");
  const size_t at = guiSettings.find("<groupmoviesets");
  ASSERT_NE(std::string::npos, at) << guiSettings;
  const std::string close = "</groupmoviesets>";
  guiSettings.replace(at, guiSettings.find(close, at) + close.size() - at,
                      "<groupmoviesets>true</groupmoviesets>");
  testsupport::WriteFile(UserData() / "guisettings.xml", guiSettings);

  CRunning program(Command({"--debug"}, m_xvfb.Display()));
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
  ASSERT_TRUE(FindWindow());
  Call("GUI.ActivateWindow", R"({"window":"videos","parameters":["videodb://movies/titles/"]})");
  ASSERT_TRUE(LogShows("------ Window Init (MyVideoNav.xml) ------", 1, 20s)) << Log();
  std::vector<std::string> infos = {"Container.NumItems"};
  for (int n = 0; n < 5; ++n)
    infos.push_back("Container.ListItemAbsolute(" + std::to_string(n) + ").Label");
  std::vector<std::string> shown;
  EXPECT_TRUE(testsupport::Eventually(
      [&] {
        shown = Labels(infos);
        return !shown[1].empty();
      },
      20s))
      << Log();
  // The sets stand for their movies; the window sorts the list by title.
  EXPECT_EQ((std::vector<std::string>{"3", "..", "Alpha Saga", "Film B", "Zulu Saga", ""}), shown)
      << Log();
  Capture(m_xvfb.Display(), Shots / "movie-sets.png");
  Key("ctrl+q");
  EXPECT_EQ(0, program.Wait()) << Log();
}

} // namespace
