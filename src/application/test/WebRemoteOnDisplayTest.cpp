// The shipped web interface as a phone's remote: headless chromium on a
// phone-sized screen drives the program started as a user starts it, with
// its web server switched on in its settings, over a small library made
// here. What the page shows is checked against what the program answers
// over JSON-RPC to curl.

#include "application/ServiceWiring.h"
#include "application/test/FileTvOnDisplay.h"
#include "application/test/HeadlessBrowser.h"
#include "application/test/JsonRpcClientRun.h"
#include "application/test/PlaybackOnDisplay.h"
#include "application/test/VideoLibraryOnDisplay.h"
#include "database/Database.h"
#include "pictures/lib/ImageUrlUtils.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/ServerProcess.h"
#include "video/VideoInfoTag.h"
#include "video/database/VideoDatabase.h"

#include <csignal>
#include <ctime>
#include <string>
#include <vector>

using namespace playbacktest;

namespace
{

using apptest::Compact;
using apptest::Json;

// Screenshots of the last run, for a look by eye.
const fs::path Shots = "/tmp/shots-webremote";

// Each try asks the page or the program, so tries are spaced.
bool Soon(const std::function<bool()>& condition, std::chrono::milliseconds limit = 20s)
{
  return testsupport::Eventually(
      [&] {
        if (condition())
          return true;
        std::this_thread::sleep_for(100ms);
        return false;
      },
      limit);
}

class WebRemoteOnDisplayTest : public PlaybackOnDisplayTest
{
protected:
  void SetUp() override
  {
    PlaybackOnDisplayTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    for (const char* tool : {"chromium", "curl"})
      if (!testsupport::HaveTool(tool))
        GTEST_SKIP() << tool << " is not installed";
#ifdef PEMTAR_ADDONS_DIR
    fs::create_directory_symlink(fs::path(PEMTAR_ADDONS_DIR) / "webinterface.default",
                                 m_root / "install/addons/webinterface.default");
#endif
    fs::create_directories(Shots);
    ASSERT_NO_FATAL_FAILURE(SoundToFile("sound.wav"));
    // The notifications' door on its default port, where the page looks for
    // it: the tests' network namespace is their own.
    testsupport::AddToAdvancedSettings(UserData(), "<jsonrpc>",
                                       "<jsonrpc><tcpport>9090</tcpport></jsonrpc>");
    m_port = testsupport::FreeLoopbackPort();
    m_music = m_root.Path("Music") + "/";
    m_videos = m_root.Path("Videos") + "/";
    testsupport::WriteFile(UserData() / "sources.xml",
                           "<sources><music><source><name>Music</name><path pathversion=\"1\">" +
                               m_music +
                               "</path></source></music><video><source><name>Videos</name>"
                               "<path pathversion=\"1\">" +
                               m_videos + "</path></source></video></sources>");
    ASSERT_NO_FATAL_FAILURE(MakeMusic());
    ASSERT_NO_FATAL_FAILURE(WriteMovies());
  }

  // Two albums with their covers: "First Light" by Alpha, three rock songs
  // of a minute, and "Second Sun" by Beta, two of jazz.
  void MakeMusic()
  {
    const struct
    {
      const char* artist;
      const char* album;
      const char* colour;
      int songs;
      const char* genre;
    } albums[] = {{"Alpha", "First Light", "red", 3, "Rock"},
                  {"Beta", "Second Sun", "blue", 2, "Jazz"}};
    for (const auto& album : albums)
    {
      const std::string folder = m_music + album.artist + "/" + album.album + "/";
      fs::create_directories(folder);
      ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                         std::string("color=c=") + album.colour + ":s=64x64",
                                         "-frames:v", "1", "-y", folder + "cover.jpg"}));
      for (int track = 1; track <= album.songs; ++track)
      {
        const std::string title = std::string(album.album) + " " + std::to_string(track);
        ASSERT_EQ(
            0,
            testsupport::RunTool(
                {"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=60",
                 "-metadata", "title=" + title, "-metadata", std::string("artist=") + album.artist,
                 "-metadata", std::string("album=") + album.album, "-metadata",
                 std::string("genre=") + album.genre, "-metadata", "track=" + std::to_string(track),
                 "-y", folder + std::to_string(track) + ".flac"},
                "", "", false, 60s));
      }
    }
  }

  // Thirty films stored by the library's writers, more than a page: each
  // with a poster in the source but "Missing Poster", whose poster is gone;
  // a show of two episodes with its poster, and one with no art whose
  // episode's thumb is a frame of it, as a scan stores it.
  void WriteMovies()
  {
    fs::create_directories(m_videos);
    ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                       "color=c=lime:s=64x96", "-frames:v", "1", "-y",
                                       m_videos + "poster.png"}));
    ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                       "color=c=black:s=64x48:d=1", "-c:v", "libx264", "-preset",
                                       "ultrafast", "-y", m_root.Path("clip.mkv")}));
    WireServices();
    CAdvancedSettings::GetInstance().Initialize();
    CDbConnectionSettings settings;
    settings.host = (UserData() / "Database").string();
    CVideoDatabase db;
    ASSERT_TRUE(db.Update(settings));
    for (int i = 0; i < 30; ++i)
    {
      CVideoInfoTag tag;
      tag.m_strTitle = i == 0 ? "Missing Poster"
                              : (i < 10 ? "Movie 0" : "Movie ") + std::to_string(i);
      tag.m_iYear = 1990 + i;
      const std::string file = m_videos + "m" + std::to_string(i) + ".mkv";
      fs::copy_file(m_root.Path("clip.mkv"), file);
      tag.m_strFileNameAndPath = file;
      const std::string poster = m_videos + (i == 0 ? "gone.png" : "poster.png");
      ASSERT_GT(db.SetDetailsForMovie(file, tag, {{"poster", poster}}), 0);
    }
    CVideoInfoTag show;
    show.m_strTitle = "The Show";
    const std::string folder = m_videos + "tv/show/";
    fs::create_directories(folder);
    const int idShow = db.SetDetailsForTvShow({{folder, m_videos + "tv/"}}, show,
                                              {{"poster", m_videos + "poster.png"}}, {});
    ASSERT_GT(idShow, 0);
    // Two episodes of the first season, one each of the second and tenth.
    for (int e = 1; e <= 4; ++e)
    {
      CVideoInfoTag episode;
      episode.SetSeason(e <= 2 ? 1 : e == 3 ? 2 : 10);
      episode.SetEpisode(e <= 2 ? e : 1);
      episode.m_strTitle = e <= 2 ? "Pilot " + std::to_string(e) : "Later " + std::to_string(e);
      const std::string file = folder + "e" + std::to_string(e) + ".mkv";
      fs::copy_file(m_root.Path("clip.mkv"), file);
      episode.m_strFileNameAndPath = file;
      ASSERT_GT(db.SetDetailsForEpisode(file, episode, {}, idShow), 0);
    }
    CVideoInfoTag bare;
    bare.m_strTitle = "Bare Show";
    const std::string bareFolder = m_videos + "tv/bare/";
    fs::create_directories(bareFolder);
    const int idBare = db.SetDetailsForTvShow({{bareFolder, m_videos + "tv/"}}, bare, {}, {});
    ASSERT_GT(idBare, 0);
    CVideoInfoTag keeper;
    keeper.SetSeason(1);
    keeper.SetEpisode(1);
    keeper.m_strTitle = "Harbour Keeper";
    const std::string keeperFile = bareFolder + "e1.mkv";
    fs::copy_file(m_root.Path("clip.mkv"), keeperFile);
    keeper.m_strFileNameAndPath = keeperFile;
    ASSERT_GT(db.SetDetailsForEpisode(
                  keeperFile, keeper,
                  {{"thumb", CImageUrlUtils::GetWrappedImageURL(keeperFile, "video")}}, idBare),
              0);
    db.Close();
  }

  // One more film in the library, before the program starts.
  void AddFilm(const std::string& title, const std::string& file)
  {
    CDbConnectionSettings settings;
    settings.host = (UserData() / "Database").string();
    CVideoDatabase db;
    ASSERT_TRUE(db.Update(settings));
    CVideoInfoTag tag;
    tag.m_strTitle = title;
    tag.m_strFileNameAndPath = file;
    ASSERT_GT(db.SetDetailsForMovie(file, tag, {}), 0);
    db.Close();
  }

  void Configure(const std::string& password)
  {
    ASSERT_NO_FATAL_FAILURE(SetUserSettings(UserData(), {{"webserver", "true"},
                                                         {"webserverport", std::to_string(m_port)},
                                                         {"webserverusername", "vrin"},
                                                         {"webserverpassword", password}}));
    m_password = password;
  }

  // The program started as a user starts it, its web server answering.
  void Start()
  {
    m_program.emplace(Command({"--debug"}, m_xvfb.Display()));
    ASSERT_TRUE(m_program->Started());
    ASSERT_TRUE(LogShows("WebServer: Started the webserver", 1, 60s)) << Log();
    ASSERT_TRUE(Soon([&] { return Rpc("JSONRPC.Ping").asString() == "pong"; }, 30s));
  }

  void StopProgram()
  {
    kill(m_program->Pid(), SIGTERM);
    ASSERT_EQ(0, m_program->Wait(60s).value_or(-1)) << Log();
    m_program.reset();
  }

  std::string Url(const std::string& path) const
  {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
  }

  // The page's text and reports, for a failure's message.
  std::string Page()
  {
    std::string text = m_browser.Text("document.body.innerText");
    for (const auto& report : m_browser.Reports())
      text += "\n" + report.source + " " + report.level + ": " + report.text + " " + report.url;
    return text;
  }

  // A method's result, asked with curl and the current credentials.
  CVariant Rpc(const std::string& method, const std::string& params = "{}") const
  {
    const std::string body = R"({"jsonrpc":"2.0","id":1,"method":")" + method + R"(","params":)" +
                             params + "}";
    std::string out;
    testsupport::RunToolForOutput({"curl", "-s", "--max-time", "30", "-u", "vrin:" + m_password,
                                   "-H", "Content-Type: application/json", "-d", body,
                                   Url("/jsonrpc")},
                                  out, true);
    return Json(out)["result"];
  }

  void ScanMusic()
  {
    Rpc("AudioLibrary.Scan", R"({"directory":")" + m_music + R"(","showdialogs":false})");
    ASSERT_TRUE(Soon(
        [&] { return Rpc("AudioLibrary.GetAlbums")["limits"]["total"].asInteger() == 2; }, 60s))
        << Log();
  }

  // The remote open on a phone-sized screen, its first answers drawn.
  void OpenRemote(std::vector<std::pair<std::string, std::string>> logins)
  {
    ASSERT_EQ("", m_browser.Start(m_root / "browser", 390, 844, true));
    m_browser.TypeAtPrompts(std::move(logins));
    ASSERT_TRUE(m_browser.Open(Url("/")));
    ASSERT_TRUE(Shows("#t-volume-value", "100")) << Page();
  }

  void Shot(const std::string& name)
  {
    m_browser.Screenshot(Shots / (name + ".png"));
  }

  std::string Shown(const std::string& selector)
  {
    return m_browser.Text("document.querySelector('" + selector + "')?.textContent ?? ''");
  }

  bool Shows(const std::string& selector, const std::string& text,
             std::chrono::milliseconds limit = 20s)
  {
    return Soon([&] { return Shown(selector) == text; }, limit);
  }

  void Click(const std::string& selector)
  {
    m_browser.Evaluate("document.querySelector(\"" + selector + "\").click()");
  }

  // A finger's tap, once the element is there and nothing lies over it.
  bool Tap(const std::string& selector)
  {
    return Soon([&] { return m_browser.Tap(selector); });
  }

  // Whether the queue marks only the entry at the position (from 1) as
  // playing, with only that entry's Remove disabled.
  bool MarksPlaying(int position)
  {
    return m_browser.WaitFor(
        "[...document.querySelectorAll('#view-queue .item')].every((e, i) => "
        "e.classList.contains('current') === (i === " +
        std::to_string(position - 1) +
        ") && e.querySelector(\".tool[aria-label='Remove']\").disabled === (i === " +
        std::to_string(position - 1) + "))");
  }

  // The rows of the list in the view, as their titles.
  std::vector<std::string> Rows(const std::string& view)
  {
    const CVariant titles = m_browser.Evaluate("[...document.querySelectorAll('#view-" + view +
                                               " .item .title')].map(t => t.textContent)");
    std::vector<std::string> rows;
    for (auto it = titles.arrayBegin(); it != titles.arrayEnd(); ++it)
      rows.push_back(it->asString());
    return rows;
  }

  // The text searched for from the search view, its results' heading shown.
  void Search(const std::string& text)
  {
    m_browser.Evaluate("document.querySelector('#search-text').value = ''");
    ASSERT_TRUE(Tap("#search-text"));
    ASSERT_TRUE(m_browser.Type(text));
    ASSERT_TRUE(Tap("#search-form button"));
    ASSERT_TRUE(Shows("#view-search h2", "Found for \u201c" + text + "\u201d")) << Page();
  }

  // A choice of a select made by the user.
  void Choose(const std::string& selector, const std::string& value)
  {
    m_browser.Evaluate("(() => { const s = document.querySelector('" + selector +
                       "'); s.focus(); s.value = '" + value +
                       "'; s.dispatchEvent(new Event('change')); s.blur(); })()");
  }

  // The marks of the list in the view, one a row ("" for none).
  std::vector<std::string> Marks(const std::string& view)
  {
    const CVariant marks = m_browser.Evaluate(
        "[...document.querySelectorAll('#view-" + view +
        " .item')].map(i => i.querySelector('.mark')?.textContent ?? '')");
    std::vector<std::string> out;
    for (auto it = marks.arrayBegin(); it != marks.arrayEnd(); ++it)
      out.push_back(it->asString());
    return out;
  }

  // A range input moved by the user to the value.
  void Slide(const std::string& selector, int value)
  {
    m_browser.Evaluate("(() => { const r = document.querySelector('" + selector +
                       "'); r.value = " + std::to_string(value) +
                       "; r.dispatchEvent(new Event('input')); r.dispatchEvent(new "
                       "Event('change')); })()");
  }

  // Whether the element's picture arrived and was drawn.
  bool PictureShown(const std::string& selector)
  {
    return m_browser.WaitFor("document.querySelector('" + selector +
                             " img')?.complete && document.querySelector('" + selector +
                             " img').naturalWidth > 0");
  }

  // What the page's console and network reported that the test did not
  // expect: anything from the script, and failed requests other than those
  // the predicate allows.
  std::vector<std::string>
  Unexpected(const std::function<bool(const apptest::CHeadlessBrowser::CReport&)>& allowed)
  {
    std::vector<std::string> out;
    for (const auto& report : m_browser.Reports())
      if (!allowed(report))
        out.push_back(report.source + " " + report.level + ": " + report.text + " " + report.url);
    return out;
  }

  std::optional<CRunning> m_program;
  apptest::CHeadlessBrowser m_browser;
  std::string m_music;
  std::string m_videos;
  std::string m_password;
  int m_port = 0;
};

bool IsNetwork(const apptest::CHeadlessBrowser::CReport& report)
{
  return report.source == "network";
}

// The titles of a list in a JSON-RPC answer.
std::vector<std::string> Titles(const CVariant& list, const char* field = "title")
{
  std::vector<std::string> titles;
  for (auto it = list.arrayBegin(); it != list.arrayEnd(); ++it)
    titles.push_back((*it)[field].asString());
  return titles;
}

// Whether the element's whole text lies inside it and inside the screen:
// not cut, not hidden past its end, wrapped where it is long.
std::string ReadInFull(const std::string& selector)
{
  return "(() => { const e = document.querySelector(\"" + selector +
         "\"); if (!e) return false; const r = document.createRange(); r.selectNodeContents(e);"
         " const text = r.getBoundingClientRect(), box = e.getBoundingClientRect();"
         " return e.scrollWidth <= e.clientWidth && text.right <= box.right + 1 &&"
         " text.bottom <= box.bottom + 1 && box.right <= innerWidth; })()";
}

} // namespace

// A household's evening: the libraries browsed page by page with their
// artwork, an album played, paused, moved on and turned down, the queue
// reordered, a key pressed; then the program quits and comes back.
TEST_F(WebRemoteOnDisplayTest, APhoneDrivesTheProgram)
{
  ASSERT_NO_FATAL_FAILURE(Configure(""));
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(ScanMusic());
  // One film seen, one stopped part-way, one episode seen.
  const auto idOf = [&](const std::string& method, const std::string& key,
                        const std::string& title) {
    const CVariant found = Rpc(method, R"({"filter":{"field":"title","operator":"is","value":")" +
                                           title + R"("}})")[key];
    return found.size() == 1
               ? std::to_string(found[0][key == "movies" ? "movieid" : "episodeid"].asInteger())
               : std::string("0");
  };
  ASSERT_EQ("OK", Rpc("VideoLibrary.SetMovieDetails",
                      R"({"playcount":1,"movieid":)" +
                          idOf("VideoLibrary.GetMovies", "movies", "Movie 01") + "}")
                      .asString());
  ASSERT_EQ("OK", Rpc("VideoLibrary.SetMovieDetails",
                      R"({"resume":{"position":600,"total":1800},"movieid":)" +
                          idOf("VideoLibrary.GetMovies", "movies", "Movie 02") + "}")
                      .asString());
  ASSERT_EQ("OK", Rpc("VideoLibrary.SetEpisodeDetails",
                      R"({"playcount":1,"episodeid":)" +
                          idOf("VideoLibrary.GetEpisodes", "episodes", "Pilot 1") + "}")
                      .asString());
  ASSERT_NO_FATAL_FAILURE(OpenRemote({}));
  EXPECT_EQ("Nothing is playing", Shown("#np-title"));
  // The page is laid out for the phone's width, not a desktop's.
  EXPECT_EQ(390, m_browser.Evaluate("document.documentElement.clientWidth").asInteger());
  Shot("playing-idle");

  // A navigation key moves the focus on Home.
  Click("[data-view=keys]");
  const std::string before = Rpc("GUI.GetProperties",
                                 R"({"properties":["currentcontrol"]})")["currentcontrol"]["label"]
                                 .asString();
  Click("[data-input='Input.Down']");
  EXPECT_TRUE(Soon(
      [&] {
        return Rpc("GUI.GetProperties",
                   R"({"properties":["currentcontrol"]})")["currentcontrol"]["label"]
                   .asString() != before;
      },
      10s))
      << before;
  Shot("keys");

  // Films, a page at a time; a poster the server refuses leaves a letter.
  Click("[data-view=video]");
  ASSERT_TRUE(Soon([&] { return Rows("video").size() == 25; }));
  EXPECT_EQ("Missing Poster", Rows("video").front());
  EXPECT_EQ("1\u201325 of 30", Shown("#view-video .range"));
  const std::vector<std::string> marks = Marks("video");
  EXPECT_EQ(
      (std::vector<std::string>{"", "Watched", "Resume at 10:00", ""}),
      std::vector<std::string>(marks.begin(), marks.begin() + std::min<size_t>(4, marks.size())));
  EXPECT_TRUE(PictureShown("#view-video .item:nth-child(2) .art"));
  EXPECT_TRUE(m_browser.WaitFor(
      "document.querySelector('#view-video .item:first-child .art').textContent === 'M'"));
  EXPECT_FALSE(m_browser.Evaluate("!!document.querySelector('#view-video .item:first-child img')")
                   .asBoolean());
  Shot("movies");
  Click("#view-video .pager button:last-child");
  ASSERT_TRUE(Shows("#view-video .range", "26\u201330 of 30"));
  EXPECT_EQ((std::vector<std::string>{"Movie 25", "Movie 26", "Movie 27", "Movie 28", "Movie 29"}),
            Rows("video"));
  // A show opens on its seasons, a season on its episodes; a show with no
  // art of its own shows its first episode's frame.
  Click("#view-video [data-root=tvshows]");
  ASSERT_TRUE(Soon([&] {
    return Rows("video") == std::vector<std::string>{"Bare Show", "The Show"};
  })) << Page();
  EXPECT_TRUE(PictureShown("#view-video .item:first-child .art")) << Page();
  EXPECT_TRUE(PictureShown("#view-video .item:nth-child(2) .art")) << Page();
  Shot("shows");
  Click("#view-video .item:nth-child(2) .main");
  ASSERT_TRUE(Soon([&] {
    return Rows("video") == std::vector<std::string>{"Season 1", "Season 2", "Season 10"};
  })) << Page();
  EXPECT_EQ("2 episodes", Shown("#view-video .item:first-child .detail"));
  Click("#view-video .item:first-child .main");
  ASSERT_TRUE(Soon([&] {
    return Rows("video") == std::vector<std::string>{"Pilot 1", "Pilot 2"};
  }));
  EXPECT_EQ("Season 1, episode 2", Shown("#view-video .item:nth-child(2) .detail"));
  EXPECT_EQ((std::vector<std::string>{"Watched", ""}), Marks("video"));

  // An album's songs, then the album played from its row.
  Click("[data-view=music]");
  ASSERT_TRUE(Soon([&] {
    return Rows("music") == std::vector<std::string>{"First Light", "Second Sun"};
  }));
  EXPECT_TRUE(PictureShown("#view-music .item:first-child .art"));
  Shot("albums");
  // By genre: the genres the program lists, a genre's albums.
  Click("#view-music [data-root=genres]");
  ASSERT_TRUE(Soon([&] {
    return Rows("music") == std::vector<std::string>{"Jazz", "Rock"};
  })) << Page();
  EXPECT_EQ(
      Rows("music"),
      Titles(Rpc("AudioLibrary.GetGenres", R"({"sort":{"method":"label"}})")["genres"], "label"));
  Click("#view-music .item:nth-child(2) .main");
  ASSERT_TRUE(Soon([&] { return Rows("music") == std::vector<std::string>{"First Light"}; }))
      << Page();
  Click("#view-music [data-root=albums]");
  ASSERT_TRUE(Soon([&] {
    return Rows("music") == std::vector<std::string>{"First Light", "Second Sun"};
  }));
  Click("#view-music .item:first-child .main");
  ASSERT_TRUE(Soon([&] {
    return Rows("music") ==
           std::vector<std::string>{"First Light 1", "First Light 2", "First Light 3"};
  }));
  Click("#view-music .back");
  ASSERT_TRUE(Shows("#view-music h2", "Albums"));
  Click("#view-music .item:first-child .play");
  ASSERT_TRUE(Shows("#np-title", "First Light 1", 30s)) << Log();
  const auto playing = [&] {
    return Rpc("Player.GetItem", R"({"playerid":0,"properties":["title"]})")["item"]["title"]
        .asString();
  };
  EXPECT_EQ("First Light 1", playing());
  Click("[data-view=playing]");
  EXPECT_TRUE(PictureShown("#np-art"));
  EXPECT_EQ("Alpha \u2013 First Light", Shown("#np-detail"));
  Shot("playing");

  const auto property = [&](const std::string& name) {
    return Rpc("Player.GetProperties", R"({"playerid":0,"properties":[")" + name + R"("]})")[name];
  };
  Click("#t-playpause");
  EXPECT_TRUE(Soon([&] { return property("speed").asInteger() == 0; }));
  EXPECT_TRUE(m_browser.WaitFor(
      "document.querySelector('#t-playpause').getAttribute('aria-label') === 'Play'"));
  Click("#t-playpause");
  EXPECT_TRUE(Soon([&] { return property("speed").asInteger() == 1; }));
  Slide("#np-seek", 50);
  EXPECT_TRUE(Soon([&] { return property("time")["seconds"].asInteger() >= 28; }))
      << Compact(property("time"));
  Slide("#t-volume", 30);
  EXPECT_TRUE(Soon([&] {
    return Rpc("Application.GetProperties", R"({"properties":["volume"]})")["volume"].asInteger() ==
           30;
  }));
  EXPECT_TRUE(Shows("#t-volume-value", "30"));

  // Another album queued behind; the queue reordered and trimmed, and the
  // next song is the one moved up.
  Click("[data-view=music]");
  Click("#view-music .item:nth-child(2) .queue");
  EXPECT_TRUE(Shows("#notice-text", "Queued \u201cSecond Sun\u201d."));
  Click("[data-view=queue]");
  ASSERT_TRUE(Soon([&] { return Rows("queue").size() == 5; }));
  EXPECT_TRUE(m_browser.WaitFor(
      "document.querySelector('#view-queue .item:first-child').classList.contains('current')"));
  Click("#view-queue .item:nth-child(2) .tool[aria-label='Move down']");
  Click("#view-queue .item:nth-child(5) .tool[aria-label='Remove']");
  const std::vector<std::string> queued = {"1. First Light 1", "2. First Light 3",
                                           "3. First Light 2", "4. Second Sun 1"};
  EXPECT_TRUE(Soon([&] { return Rows("queue") == queued; }));
  std::vector<std::string> inProgram;
  const CVariant items = Rpc("Playlist.GetItems", R"({"playlistid":0,"properties":["title"]})");
  for (auto it = items["items"].arrayBegin(); it != items["items"].arrayEnd(); ++it)
    inProgram.push_back((*it)["title"].asString());
  EXPECT_EQ(
      (std::vector<std::string>{"First Light 1", "First Light 3", "First Light 2", "Second Sun 1"}),
      inProgram);
  Shot("queue");
  Click("#t-next");
  EXPECT_TRUE(Soon([&] { return playing() == "First Light 3"; }, 30s));
  EXPECT_TRUE(Shows("#mini-title", "First Light 3 \u2013 Alpha \u2013 First Light"));
  // The mark follows the player, and the entry that plays cannot go.
  EXPECT_TRUE(MarksPlaying(2)) << Page();
  ASSERT_TRUE(Tap("#view-queue .item:nth-child(4) .main"));
  EXPECT_TRUE(Soon([&] { return playing() == "Second Sun 1"; }, 30s));
  EXPECT_TRUE(MarksPlaying(4)) << Page();
  Shot("queue-marked");

  // Shuffle and repeat of what plays, each showing the program's state.
  const auto pressed = [&](const std::string& selector, bool on) {
    return m_browser.WaitFor("document.querySelector('" + selector +
                             "').getAttribute('aria-pressed') === '" + (on ? "true" : "false") +
                             "'");
  };
  ASSERT_TRUE(Tap("[data-view=playing]"));
  for (const bool on : {true, false})
  {
    ASSERT_TRUE(Tap("#np-shuffle"));
    EXPECT_TRUE(Soon([&] { return property("shuffled").asBoolean() == on; }));
    EXPECT_TRUE(pressed("#np-shuffle", on));
  }
  for (const std::string state : {"all", "one", "off"})
  {
    ASSERT_TRUE(Tap("#np-repeat"));
    EXPECT_TRUE(Soon([&] { return property("repeat").asString() == state; })) << state;
    EXPECT_TRUE(Shows("#np-repeat", "Repeat: " + state));
  }
  const auto stopped = [&] {
    Click("#t-stop");
    EXPECT_TRUE(Soon([&] {
      const CVariant players = Rpc("Player.GetActivePlayers");
      return players.isArray() && players.empty();
    })) << Log();
    EXPECT_TRUE(Shows("#np-title", "Nothing is playing"));
  };
  stopped();

  // Party mode started from nothing playing, then switched off.
  ASSERT_TRUE(Tap("#np-party"));
  EXPECT_TRUE(Soon([&] { return property("partymode").asBoolean(); }, 30s)) << Log();
  EXPECT_TRUE(pressed("#np-party", true));
  Shot("party");
  ASSERT_TRUE(Tap("#np-party"));
  EXPECT_TRUE(pressed("#np-party", false));
  EXPECT_FALSE(property("partymode").asBoolean());
  stopped();

  // Up to here the one refusal was the missing poster's.
  EXPECT_EQ(std::vector<std::string>{}, Unexpected([](const auto& report) {
              return IsNetwork(report) && report.url.find("gone.png") != std::string::npos;
            }));

  // The program quits: the page says so, and again when it is back.
  ASSERT_NO_FATAL_FAILURE(StopProgram());
  EXPECT_TRUE(
      Shows("#notice-text", "Lost the connection to the media center. Trying again\u2026", 15s));
  Shot("lost");
  // Watched from the start: the notice passes after a few seconds.
  m_program.emplace(Command({"--debug"}, m_xvfb.Display()));
  EXPECT_TRUE(Shows("#notice-text", "Connected to the media center again.", 60s)) << Log();
  EXPECT_TRUE(Shows("#t-volume-value", "30"));
  Shot("back");
  EXPECT_EQ(std::vector<std::string>{}, Unexpected([](const auto& report) {
              // The page's calls, and its socket, while the program was away.
              return IsNetwork(report) &&
                     (report.url.find("gone.png") != std::string::npos ||
                      report.url.ends_with("/jsonrpc") ||
                      report.text.find("/jsonrpc' failed") != std::string::npos);
            }));
}

// The password changed on the television: the page says the credentials are
// wrong, with no login box of the browser's over it, and signs in again on
// a reload; a user who gives up at the login box reads why.
TEST_F(WebRemoteOnDisplayTest, AWrongPasswordIsSaidPlainly)
{
  ASSERT_NO_FATAL_FAILURE(Configure("secret"));
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_EQ("", m_browser.Start(m_root / "browser", 390, 844, true));
  ASSERT_TRUE(m_browser.Open(Url("/")));
  EXPECT_TRUE(m_browser.WaitFor("document.title === 'Wrong user name or password' && "
                                "document.body.innerText.includes('Reload the page')"))
      << Page();
  EXPECT_EQ(1, m_browser.Prompts());
  Shot("login-given-up");

  m_browser.TypeAtPrompts({{"vrin", "secret"}});
  ASSERT_TRUE(m_browser.Open(Url("/")));
  ASSERT_TRUE(Shows("#t-volume-value", "100")) << Page();
  EXPECT_EQ(2, m_browser.Prompts());

  ASSERT_TRUE(Rpc("Settings.SetSettingValue",
                  R"({"setting":"services.webserverpassword","value":"changed"})")
                  .asBoolean());
  m_password = "changed";
  // Found by the page's next look, at most half a minute away while idle.
  EXPECT_TRUE(
      Shows("#notice-text", "Wrong user name or password. Reload the page to sign in again.", 60s))
      << Shown("#notice-text");
  Shot("wrong-password");
  // The page's own calls never brought up the browser's login box.
  EXPECT_EQ(2, m_browser.Prompts());

  m_browser.TypeAtPrompts({{"vrin", "changed"}});
  ASSERT_TRUE(Tap("#notice-reload"));
  EXPECT_TRUE(m_browser.WaitFor("document.querySelector('#notice').hidden &&"
                                "document.querySelector('#t-volume-value').textContent === '100'"))
      << Page() << " prompts " << m_browser.Prompts();
  EXPECT_EQ(3, m_browser.Prompts());
  EXPECT_EQ(std::vector<std::string>{}, Unexpected([](const auto& report) {
              return IsNetwork(report) && report.text.find("401") != std::string::npos;
            }));
}

// A film a scan adds with no picture of its own shows a frame of itself on
// the phone once the scan is done: in the list of films and, played, in now
// playing.
TEST_F(WebRemoteOnDisplayTest, AScannedFilmWithoutArtShowsItsFrame)
{
  // Inside the shared video source: a client scans nothing outside them.
  const std::string folder = m_videos + "New/";
  fs::create_directories(folder);
  ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                     "color=c=red:s=320x240:r=25:d=30", "-c:v", "libx264",
                                     "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-y",
                                     folder + "Aardvark Film.mkv"},
                                    "", "", false, 60s));
  ASSERT_TRUE(UseLocalMovieScraper(m_root.Root(), UserData(), folder));
  ASSERT_NO_FATAL_FAILURE(Configure(""));
  ASSERT_NO_FATAL_FAILURE(Start());
  Rpc("VideoLibrary.Scan", R"({"directory":")" + folder + R"(","showdialogs":false})");
  ASSERT_TRUE(LogShows("VideoInfoScanner: Finished scan.", 1, 120s)) << Log();
  // The frame follows the scan.
  ASSERT_TRUE(LogShows("VideoFrameArtJob: 1 of 1 frames taken", 1, 60s)) << Log();
  const CVariant movie = Rpc(
      "VideoLibrary.GetMovies",
      R"({"filter":{"field":"title","operator":"is","value":"Aardvark Film"},)"
      R"("properties":["art"]})")["movies"];
  ASSERT_EQ(1u, movie.size()) << Compact(movie);
  EXPECT_EQ(0u, movie[0]["art"]["thumb"].asString().find("image://video@")) << Compact(movie);

  ASSERT_NO_FATAL_FAILURE(OpenRemote({}));
  ASSERT_TRUE(Tap("[data-view=video]"));
  ASSERT_TRUE(Soon([&] { return !Rows("video").empty(); })) << Page();
  EXPECT_EQ("Aardvark Film", Rows("video").front());
  EXPECT_TRUE(PictureShown("#view-video .item:first-child .art")) << Page();
  Shot("scanned-film");
  ASSERT_TRUE(Tap("#view-video .item:first-child .play"));
  ASSERT_TRUE(Tap("[data-view=playing]"));
  ASSERT_TRUE(Soon([&] { return Shown("#np-title") == "Aardvark Film"; }, 60s)) << Page();
  EXPECT_TRUE(PictureShown("#np-art")) << Page();
  Shot("scanned-film-playing");
  Rpc("Player.Stop", R"({"playerid":1})");
}

// A long evening on the phone: live TV's channels with what is on now, a
// channel played on a tap, its guide opened at what is on and played from
// there, a radio channel; then the libraries searched, a song played from
// the results and a show opened. The program's own answers are the oracle.
TEST_F(WebRemoteOnDisplayTest, APhoneSearchesAndWatchesLiveTv)
{
  const std::string longNews = "The Evening News with the Whole Day's Stories Told at Length, "
                               "Then the Weather for Every Valley";
  fs::create_directories(m_root / "tv");
  const time_t now = std::time(nullptr);
  std::string guide = "<tv>";
  // Each channel: an hour that has been, two hours on now, an hour after.
  const auto programme = [&](const std::string& channel, time_t from, time_t to,
                             const std::string& title) {
    guide += "<programme start=\"" + XmltvTime(from) + "\" stop=\"" + XmltvTime(to) +
             "\" channel=\"" + channel + "\"><title>" + title + "</title></programme>";
  };
  for (const char* id : {"c1", "c2"})
  {
    const bool news = std::string(id) == "c1";
    ASSERT_EQ(0, MpegTsOf(m_root.Path(std::string("tv/") + id + ".ts"),
                          "testsrc2=s=320x180:r=25:d=60", 60, "500k"));
    programme(id, now - 7200, now - 3600, news ? "Morning Headlines" : "Warm-up");
    programme(id, now - 3600, now + 3600, news ? longNews : "The Match");
    programme(id, now + 3600, now + 7200, news ? "Late Headlines" : "Highlights");
  }
  programme("r1", now - 3600, now + 3600, "Afternoon Concert");
  programme("r1", now + 3600, now + 7200, "Night Jazz");
  ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                     "sine=frequency=660:sample_rate=48000:duration=60", "-c:a",
                                     "mp2", "-f", "mpegts", "-y", m_root.Path("tv/r1.ts")},
                                    "", "", false, 60s));
  m_root.Write("tv/lineup.xml",
               "<lineup><channel id=\"c1\" name=\"News 24\" number=\"1\" file=\"c1.ts\"/>"
               "<channel id=\"c2\" name=\"Sport\" number=\"2\" file=\"c2.ts\"/>"
               "<channel id=\"r1\" name=\"Radio One\" number=\"1\" file=\"r1.ts\" "
               "radio=\"true\"/></lineup>");
  m_root.Write("tv/guide.xml", guide + "</tv>");
  fs::create_directories(m_root / "tv/recordings");
  ASSERT_EQ(0, MpegTsOf(m_root.Path("tv/recordings/report.ts"), "testsrc2=s=320x180:r=25:d=30", 30,
                        "500k"));
  m_root.Write("tv/recordings/report.xml",
               "<recording><title>Evening Report</title><channel>News 24</channel><start>" +
                   XmltvTime(now - 86400) +
                   "</start><duration>30</duration><playcount>0</playcount>"
                   "<lastposition>0</lastposition></recording>");
  ASSERT_NO_FATAL_FAILURE(EnableFileTv(m_root / "install/addons", UserData(),
                                       Command({"--test", m_root.Path("none.mkv")}),
                                       m_root.Path("tv")));
  ASSERT_NO_FATAL_FAILURE(SetLiveTv(UserData(), true));
  ASSERT_NO_FATAL_FAILURE(Configure(""));
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(ScanMusic());
  const auto channels = [&](const char* group) {
    return Rpc("PVR.GetChannels", std::string(R"({"channelgroupid":")") + group +
                                      R"(","properties":["channel","broadcastnow",)"
                                      R"("broadcastnext"]})")["channels"];
  };
  ASSERT_TRUE(Soon([&] { return channels("alltv").size() == 2; }, 90s)) << Log();
  ASSERT_TRUE(Soon(
      [&] { return channels("alltv")[0]["broadcastnow"]["title"].asString() == longNews; }, 90s))
      << Compact(channels("alltv"));
  const CVariant tv = channels("alltv");
  const auto playingItem = [&] {
    const CVariant players = Rpc("Player.GetActivePlayers");
    if (!players.isArray() || players.empty())
      return CVariant();
    return Rpc("Player.GetItem", R"({"playerid":)" +
                                     std::to_string(players[0]["playerid"].asInteger()) +
                                     R"(,"properties":["title"]})")["item"];
  };
  const auto plays = [&](const CVariant& channel) {
    return Soon(
        [&] {
          const CVariant item = playingItem();
          return item["type"].asString() == "channel" &&
                 item["id"].asInteger() == channel["channelid"].asInteger();
        },
        60s);
  };
  ASSERT_NO_FATAL_FAILURE(OpenRemote({}));

  // The channels, each with what is on now, read in full.
  ASSERT_TRUE(Tap("[data-view=tv]"));
  ASSERT_TRUE(Soon([&] { return Rows("tv") == Titles(tv, "channel"); })) << Page();
  EXPECT_EQ(std::vector<std::string>({"News 24", "Sport"}), Rows("tv"));
  // Each row names what is on now and what comes next, a line each, as
  // the program's guide has them.
  const auto onAir = [&](const CVariant& listed) {
    for (unsigned int i = 0; i < listed.size(); ++i)
    {
      const std::string row = "#view-tv .item:nth-child(" + std::to_string(i + 1) + ")";
      const std::string detail = Shown(row + " .detail");
      const std::string now = listed[i]["broadcastnow"]["title"].asString();
      const std::string next = listed[i]["broadcastnext"]["title"].asString();
      EXPECT_FALSE(now.empty() || next.empty()) << Compact(listed[i]);
      EXPECT_EQ(0u, detail.find("Now: " + now + ", ")) << detail;
      EXPECT_NE(std::string::npos, detail.find("\nNext: " + next + ", ")) << detail;
      EXPECT_TRUE(m_browser.WaitFor(ReadInFull(row + " .detail"))) << detail;
    }
  };
  onAir(tv);
  Shot("tv");
  ASSERT_TRUE(Tap("#view-tv .item:nth-child(2) .main"));
  EXPECT_TRUE(plays(tv[1])) << Compact(playingItem()) << Log();
  EXPECT_TRUE(m_browser.WaitFor(
      "document.querySelector('#view-tv .item:nth-child(2)').classList.contains('current')"));

  // The first channel's guide opens at what is on, and plays from there.
  ASSERT_TRUE(Tap("#view-tv .item:first-child .link"));
  const CVariant broadcasts = Rpc(
      "PVR.GetBroadcasts", R"({"channelid":)" + std::to_string(tv[0]["channelid"].asInteger()) +
                               R"(,"properties":["title"]})")["broadcasts"];
  ASSERT_TRUE(Soon([&] { return Rows("tv") == Titles(broadcasts); })) << Page();
  EXPECT_EQ(std::vector<std::string>({"Morning Headlines", longNews, "Late Headlines"}),
            Rows("tv"));
  EXPECT_TRUE(m_browser.WaitFor(
      "document.querySelector('#view-tv .item:nth-child(2)').classList.contains('current')"));
  EXPECT_TRUE(m_browser.WaitFor(ReadInFull("#view-tv .item:nth-child(2) .title")));
  Shot("guide");
  ASSERT_TRUE(Tap("#view-tv .item:nth-child(2) .main"));
  EXPECT_TRUE(plays(tv[0])) << Compact(playingItem()) << Log();

  // The radio's channels, one played.
  ASSERT_TRUE(Soon([&] {
    return channels("allradio")[0]["broadcastnext"]["title"].asString() == "Night Jazz";
  })) << Compact(channels("allradio"));
  ASSERT_TRUE(Tap("#view-tv [data-root=radio]"));
  ASSERT_TRUE(Soon([&] { return Rows("tv") == std::vector<std::string>{"Radio One"}; })) << Page();
  onAir(channels("allradio"));
  ASSERT_TRUE(Tap("#view-tv .item:first-child .main"));
  EXPECT_TRUE(plays(channels("allradio")[0])) << Compact(playingItem()) << Log();
  Shot("radio");

  // A recording listed and played.
  ASSERT_TRUE(Tap("#view-tv [data-root=recordings]"));
  const CVariant recordings = Rpc("PVR.GetRecordings", R"({"properties":["title"]})")["recordings"];
  ASSERT_TRUE(Soon([&] { return Rows("tv") == Titles(recordings); })) << Page();
  EXPECT_EQ(std::vector<std::string>{"Evening Report"}, Rows("tv"));
  ASSERT_TRUE(Tap("#view-tv .item:first-child .play"));
  EXPECT_TRUE(Soon([&] { return playingItem()["title"].asString() == "Evening Report"; }, 60s))
      << Compact(playingItem()) << Log();
  EXPECT_TRUE(Shows("#np-title", "Evening Report")) << Page() << Log();
  Shot("recordings");

  // What is on now recorded from a channel's guide, seen among the timers
  // and stopped there.
  const auto timers = [&] {
    return Rpc("PVR.GetTimers", R"({"properties":["title","state"]})")["timers"];
  };
  ASSERT_TRUE(Tap("#view-tv [data-root=tv]"));
  ASSERT_TRUE(Soon([&] { return Rows("tv") == Titles(tv, "channel"); })) << Page();
  ASSERT_TRUE(Tap("#view-tv .item:nth-child(2) .link"));
  ASSERT_TRUE(Soon([&] {
    return Rows("tv") == std::vector<std::string>{"Warm-up", "The Match", "Highlights"};
  })) << Page();
  ASSERT_TRUE(Tap("#view-tv .item:nth-child(2) .act"));
  EXPECT_TRUE(Shows("#notice-text", "Recording \u201cThe Match\u201d.")) << Page();
  ASSERT_TRUE(Soon(
      [&] {
        const CVariant set = timers();
        return set.size() == 1 && set[0]["state"].asString() == "recording";
      },
      60s))
      << Compact(timers()) << Log();
  ASSERT_TRUE(Tap("#view-tv [data-root=timers]"));
  ASSERT_TRUE(Soon([&] { return Rows("tv") == Titles(timers()); })) << Page();
  EXPECT_EQ("Recording now", Shown("#view-tv .item:first-child .mark"));
  Shot("timers");
  ASSERT_TRUE(Tap("#view-tv .item:first-child .act"));
  EXPECT_TRUE(Soon([&] { return timers().empty(); }, 60s)) << Compact(timers());
  EXPECT_TRUE(Shows("#view-tv .empty", "No timers.")) << Page();

  // The libraries searched: each kind found by its name, the results as
  // the program lists them.
  const std::string longTitle = "Movie 12: The Long Journey of a Title That Runs Across the "
                                "Whole Width of a Phone and Further Still";
  const CVariant movie = Rpc("VideoLibrary.GetMovies",
                             R"({"filter":{"field":"title","operator":"is","value":"Movie 12"}})");
  ASSERT_EQ(1u, movie["movies"].size()) << Compact(movie);
  ASSERT_EQ("OK", Rpc("VideoLibrary.SetMovieDetails",
                      R"({"movieid":)" + std::to_string(movie["movies"][0]["movieid"].asInteger()) +
                          R"(,"title":")" + longTitle + R"("})")
                      .asString());
  ASSERT_TRUE(Tap("[data-view=search]"));
  const auto sections = [&] {
    const CVariant found = m_browser.Evaluate(
        "[...document.querySelectorAll('#view-search .section')].map(s => s.textContent)");
    std::vector<std::string> out;
    for (auto it = found.arrayBegin(); it != found.arrayEnd(); ++it)
      out.push_back(it->asString());
    return out;
  };
  const struct
  {
    std::string text;
    std::vector<std::string> sections;
    std::vector<std::string> rows;
  } searches[] = {
      {"Light",
       {"Albums", "Songs"},
       {"First Light", "First Light 1", "First Light 2", "First Light 3"}},
      {"Journey", {"Films"}, {longTitle}},
      {"show", {"TV shows"}, {"Bare Show", "The Show"}},
      {"harbour", {"Episodes"}, {"Harbour Keeper"}},
      {"Alpha", {"Artists"}, {"Alpha"}},
      {"Nowhere", {}, {}},
  };
  for (const auto& c : searches)
  {
    SCOPED_TRACE(c.text);
    ASSERT_NO_FATAL_FAILURE(Search(c.text));
    EXPECT_TRUE(Soon([&] { return Rows("search") == c.rows; })) << Page();
    EXPECT_EQ(c.sections, sections());
  }
  // The program finds the same.
  EXPECT_EQ(std::vector<std::string>{"First Light"},
            Titles(Rpc("AudioLibrary.GetAlbums", R"({"filter":{"field":"album","operator":)"
                                                 R"("contains","value":"Light"}})")["albums"],
                   "label"));
  EXPECT_EQ(std::vector<std::string>{"Harbour Keeper"},
            Titles(Rpc("VideoLibrary.GetEpisodes",
                       R"({"properties":["title"],"filter":{"field":"title",)"
                       R"("operator":"contains","value":"harbour"}})")["episodes"]));
  EXPECT_TRUE(Shows("#view-search .empty",
                    "No film, show, episode, artist, album or song has \u201cNowhere\u201d in "
                    "its name."));

  ASSERT_NO_FATAL_FAILURE(Search("Journey"));
  EXPECT_TRUE(m_browser.WaitFor(ReadInFull("#view-search .item .title"))) << Page();
  Shot("search-long-title");
  ASSERT_NO_FATAL_FAILURE(Search("Light"));
  ASSERT_TRUE(Tap("#view-search .item:nth-child(5) .play"));
  EXPECT_TRUE(Soon([&] { return playingItem()["title"].asString() == "First Light 2"; }, 30s))
      << Page();
  ASSERT_NO_FATAL_FAILURE(Search("show"));
  ASSERT_TRUE(Tap("#view-search .item:nth-child(3) .main"));
  EXPECT_TRUE(Soon([&] {
    return Rows("search") == std::vector<std::string>{"Season 1", "Season 2", "Season 10"};
  })) << Page();
  ASSERT_TRUE(Tap("#view-search .back"));
  EXPECT_TRUE(Soon([&] {
    return Rows("search") == std::vector<std::string>{"Bare Show", "The Show"};
  }));
  Shot("search");
  // An episode found by part of its title plays from the result.
  ASSERT_NO_FATAL_FAILURE(Search("harbour"));
  EXPECT_EQ("Bare Show, season 1, episode 1", Shown("#view-search .item .detail"));
  ASSERT_TRUE(Tap("#view-search .item .play"));
  EXPECT_TRUE(Soon([&] { return playingItem()["title"].asString() == "Harbour Keeper"; }, 30s))
      << Page();

  EXPECT_EQ(std::vector<std::string>{}, Unexpected([](const auto&) { return false; }));
}

// A film in two languages with subtitles, chosen on the phone: French sound,
// then the subtitles on and off again; then a text typed on the phone fills
// the keyboard the television shows. The page hears the program over its
// WebSocket.
TEST_F(WebRemoteOnDisplayTest, APhoneChoosesWhatItHearsAndReadsAndTypes)
{
  const std::string film = m_videos + "two.mkv";
  m_root.Write("two.srt", "1\n00:00:00,000 --> 00:00:30,000\nHello\n");
  ASSERT_EQ(0, testsupport::RunTool({"ffmpeg",
                                     "-v",
                                     "error",
                                     "-f",
                                     "lavfi",
                                     "-i",
                                     "color=c=gray:s=320x240:r=25:d=30",
                                     "-f",
                                     "lavfi",
                                     "-i",
                                     "sine=frequency=440:duration=30",
                                     "-f",
                                     "lavfi",
                                     "-i",
                                     "sine=frequency=880:duration=30",
                                     "-i",
                                     m_root.Path("two.srt"),
                                     "-map",
                                     "0:v",
                                     "-map",
                                     "1:a",
                                     "-map",
                                     "2:a",
                                     "-map",
                                     "3:s",
                                     "-c:v",
                                     "libx264",
                                     "-preset",
                                     "ultrafast",
                                     "-pix_fmt",
                                     "yuv420p",
                                     "-c:a",
                                     "aac",
                                     "-c:s",
                                     "srt",
                                     "-metadata:s:a:0",
                                     "language=eng",
                                     "-metadata:s:a:1",
                                     "language=fre",
                                     "-metadata:s:s:0",
                                     "language=eng",
                                     "-y",
                                     film},
                                    "", "", false, 60s));
  ASSERT_NO_FATAL_FAILURE(AddFilm("Two Tongues", film));
  ASSERT_NO_FATAL_FAILURE(Configure(""));
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(OpenRemote({}));
  EXPECT_TRUE(LogShows("JSONRPC Server: New connection added")) << Log();

  ASSERT_TRUE(Tap("[data-view=search]"));
  ASSERT_NO_FATAL_FAILURE(Search("Tongues"));
  ASSERT_TRUE(Tap("#view-search .item .play"));
  const auto property = [&](const std::string& name) {
    return Rpc("Player.GetProperties", R"({"playerid":1,"properties":[")" + name + R"("]})")[name];
  };
  ASSERT_TRUE(Soon([&] { return property("audiostreams").size() == 2; }, 60s)) << Log();
  ASSERT_TRUE(Tap("[data-view=playing]"));
  // The choices name the streams the program has.
  const auto options = [&](const std::string& select) {
    const CVariant texts = m_browser.Evaluate("[...document.querySelectorAll('" + select +
                                              " option')].map(o => o.textContent)");
    std::vector<std::string> out;
    for (auto it = texts.arrayBegin(); it != texts.arrayEnd(); ++it)
      out.push_back(it->asString());
    return out;
  };
  ASSERT_TRUE(Soon([&] { return options("#np-audio").size() == 2; })) << Page();
  const CVariant audio = property("audiostreams");
  EXPECT_EQ("fre", audio[1]["language"].asString()) << Compact(audio);
  EXPECT_NE(std::string::npos, options("#np-audio")[1].find("fre")) << options("#np-audio")[1];
  EXPECT_EQ(2u, options("#np-subtitle").size());
  EXPECT_EQ("Off", options("#np-subtitle").front());
  EXPECT_EQ("off", m_browser.Evaluate("document.querySelector('#np-subtitle').value").asString());
  Shot("streams");

  Choose("#np-audio", std::to_string(audio[1]["index"].asInteger()));
  EXPECT_TRUE(Soon([&] { return property("currentaudiostream")["language"].asString() == "fre"; }))
      << Compact(property("currentaudiostream"));
  const std::string subtitle = std::to_string(property("subtitles")[0]["index"].asInteger());
  Choose("#np-subtitle", subtitle);
  EXPECT_TRUE(Soon([&] { return property("subtitleenabled").asBoolean(); }));
  EXPECT_TRUE(
      m_browser.WaitFor("document.querySelector('#np-subtitle').value === '" + subtitle + "'"));
  Choose("#np-subtitle", "off");
  EXPECT_TRUE(Soon([&] { return !property("subtitleenabled").asBoolean(); }));
  EXPECT_EQ("fre", property("currentaudiostream")["language"].asString());
  ASSERT_TRUE(Tap("#t-stop"));
  EXPECT_TRUE(Shows("#np-title", "Nothing is playing")) << Page();

  // The television asks for a new profile's name; the phone offers to type
  // it and the keyboard takes it.
  Rpc("GUI.ActivateWindow", R"({"window":"profiles"})");
  ASSERT_TRUE(LogShows("------ Window Init (SettingsProfile.xml) ------")) << Log();
  ASSERT_TRUE(Soon([&] {
    return Rpc("VRIN.GetInfoBooleans",
               R"x({"booleans":["Window.IsActive(profiles)"]})x")["Window.IsActive(profiles)"]
        .asBoolean();
  }));
  Rpc("Input.Down");
  Rpc("Input.Select");
  ASSERT_TRUE(LogShows("------ Window Init (DialogKeyboard.xml) ------")) << Log();
  EXPECT_TRUE(m_browser.WaitFor("!document.querySelector('#view-keys').hidden && "
                                "document.querySelector('#text-label').textContent.startsWith("
                                "'The television asks')"))
      << Page();
  Shot("keyboard-asked");
  ASSERT_TRUE(Tap("#text-value"));
  ASSERT_TRUE(m_browser.Type("Guest room"));
  ASSERT_TRUE(Tap("#text-form button"));
  EXPECT_TRUE(Soon([&] {
    return !Rpc("VRIN.GetInfoBooleans",
                R"x({"booleans":["Window.IsActive(10103)"]})x")["Window.IsActive(10103)"]
                .asBoolean();
  })) << Log();
  EXPECT_TRUE(LogShows("------ Window Init (FileBrowser.xml) ------")) << Log();
  EXPECT_TRUE(Shows("#text-label", "Text for the television"));

  EXPECT_EQ(std::vector<std::string>{}, Unexpected([](const auto&) { return false; }));
}
