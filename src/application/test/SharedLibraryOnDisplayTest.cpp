// A household's shared library: copies of the built program, each with a
// profile, home and ports of its own, pointed by advancedsettings.xml at one
// library on the test's private MariaDB server, scanning over JSON-RPC; the
// server's command-line client is the oracle. Another session on the server
// stands for a program caught half way through its own writes.

#include "application/test/JsonRpcClientRun.h"
#include "application/test/PlaybackOnDisplay.h"
#include "application/test/WebPasswordClient.h"
#include "database/Dataset.h"
#include "database/MysqlDataset.h"
#include "testsupport/AddonFixtures.h"
#include "testsupport/LoopbackListener.h"
#include "testsupport/MariaDbServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace playbacktest;

namespace
{

constexpr int Items = 10;
const char* const MusicLibrary = "ZeZovod56";
const char* const VideoLibrary = "ZeVozora100";
const char* const MusicScanEnd = "MUSIC_INFO::CMusicInfoScanner::Process - Finished scan";
const char* const VideoScanEnd = "VideoInfoScanner: Finished scan.";

// One copy of the program: its installation and home under a folder of its
// own, its JSON-RPC port, and the running process once started.
struct CCopy
{
  explicit CCopy(testsupport::CTempFolder& home) : root(home) {}

  testsupport::CTempFolder& root;
  int port = 0;
  std::optional<CRunning> program;

  std::string Log() const { return ReadFile(root / "home/.local/share/Mivo/pemtar.log"); }
  // What the log holds since `from` bytes.
  std::string LogSince(size_t from) const
  {
    const std::string log = Log();
    return log.substr(std::min(from, log.size()));
  }
  size_t Count(const std::string& text) const { return testsupport::CountOf(Log(), text); }
};

class SharedLibraryOnDisplayTest : public PlaybackOnDisplayTest
{
protected:
  void SetUp() override
  {
    PlaybackOnDisplayTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    if (!testsupport::HaveTool("mariadbd") && !fs::exists("/usr/sbin/mariadbd"))
      GTEST_SKIP() << "no MariaDB server installed";
    ASSERT_TRUE(m_server.Running()) << m_server.ErrorLog();
    for (const testsupport::CTempFolder* home : {&m_second, &m_third, &m_fourth})
    {
      ASSERT_TRUE(home->IsValid());
      ASSERT_NO_FATAL_FAILURE(InstallProgram(*home));
    }
    for (CCopy* copy : {&m_a, &m_b, &m_c, &m_d})
      ASSERT_NO_FATAL_FAILURE(Profile(*copy));
    ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                       "color=c=blue:s=64x48:d=1", "-c:v", "libx264", "-preset",
                                       "ultrafast", "-y", m_root.Path("clip.mkv")}));
    ASSERT_EQ(0,
              testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                    "sine=frequency=440:duration=1", "-ac", "1", "-c:a",
                                    "libmp3lame", "-b:a", "32k", "-y", m_root.Path("tone.mp3")}));
  }

  // The copy's profile: its port, both libraries on the server, and the
  // scraper the film folders name (their NFO files leave it unasked).
  void Profile(CCopy& copy)
  {
    // A port free now is free again a moment later: the copies' must differ.
    do
      copy.port = testsupport::FreeLoopbackPort();
    while (std::count(m_ports.begin(), m_ports.end(), copy.port) > 0);
    m_ports.push_back(copy.port);
    Settings(copy);
    fs::create_directories(copy.root / "home/.local/share/Mivo/addons/metadata.films.test");
    testsupport::WriteFile(copy.root /
                               "home/.local/share/Mivo/addons/metadata.films.test/addon.xml",
                           "<addon id=\"metadata.films.test\" name=\"Films\" version=\"1.0.0\">"
                           "<extension point=\"vrin.metadata.scraper.movies\" library=\"s.xml\"/>" +
                               testsupport::MetadataExtension() + "</addon>");
  }

  // Both libraries on the server under the names of the prefix (the
  // default ones without), with the test's account unless another is given.
  void Settings(CCopy& copy, const std::string& prefix = "", const std::string& user = "",
                const std::string& password = "")
  {
    std::string server;
    for (const char* element : {"videodatabase", "musicdatabase"})
    {
      server += std::string("<") + element + "><type>mysql</type><host>" + m_server.Host() +
                "</host><port>" + m_server.Port() + "</port><user>" +
                (user.empty() ? m_server.User() : user) + "</user><pass>" +
                (password.empty() ? m_server.Password() : password) + "</pass>";
      if (!prefix.empty())
        server += "<name>" + prefix + (element[0] == 'v' ? "V" : "M") + "</name>";
      server += std::string("</") + element + ">";
    }
    fs::create_directories(UserDataUnder(copy.root));
    testsupport::WriteFile(UserDataUnder(copy.root) / "advancedsettings.xml",
                           "<advancedsettings><jsonrpc><tcpport>" + std::to_string(copy.port) +
                               "</tcpport></jsonrpc>" + server + "</advancedsettings>");
    // A client scans only inside the sources.
    const auto source = [](const std::string& name, const std::string& folder) {
      return "<source><name>" + name + "</name><path pathversion=\"1\">" + folder +
             "/</path></source>";
    };
    testsupport::WriteFile(UserDataUnder(copy.root) / "sources.xml",
                           "<sources><video>" + source("Films", m_root.Path("films")) +
                               "</video><music>" + source("Music", m_root.Path("music")) +
                               "</music></sources>");
  }
  static std::string MusicOf(const std::string& prefix)
  {
    return prefix.empty() ? MusicLibrary : prefix + "M56";
  }
  static std::string VideoOf(const std::string& prefix)
  {
    return prefix.empty() ? VideoLibrary : prefix + "V100";
  }

  // The copy started, on the test's display or off screen, without waiting.
  void Spawn(CCopy& copy, bool onDisplay = true)
  {
    copy.program.emplace(
        ProgramCommand(copy.root, {"--debug"}, onDisplay ? m_xvfb.Display() : std::string()));
    ASSERT_TRUE(copy.program->Started());
  }

  // Once the copy has opened its libraries (or given up on them) and takes
  // JSON-RPC calls.
  void WaitUntilOpened(CCopy& copy)
  {
    ASSERT_TRUE(testsupport::Eventually(
        [&] {
          std::this_thread::sleep_for(20ms);
          return copy.Count("CDatabaseManager::Initialize, updating databases... DONE") > 0;
        },
        120s))
        << copy.Log() << copy.program->Stacks();
    ASSERT_TRUE(apptest::JsonRpcPortListening(copy.port)) << copy.Log();
  }

  // One call's reply, parsed.
  CVariant Call(const CCopy& copy, const std::string& method, const std::string& params = "{}")
  {
    const CVariant replies = apptest::RunJsonRpcClient(
        "calls", copy.port, {apptest::Request(method, params)}, m_root / "call.json");
    return apptest::Json(replies[0u].asString());
  }

  // The titles a copy lists, in title order.
  std::string MovieTitles(const CCopy& copy)
  {
    const CVariant reply = Call(copy, "VideoLibrary.GetMovies", R"({"sort":{"method":"title"}})");
    std::string titles;
    const CVariant& movies = reply["result"]["movies"];
    for (unsigned i = 0; i < movies.size(); ++i)
      titles += movies[i]["label"].asString() + "\n";
    if (!reply.isMember("result"))
      titles = apptest::Compact(reply);
    return titles;
  }

  void Start(CCopy& copy)
  {
    copy.program.emplace(ProgramCommand(copy.root, {"--debug"}, m_xvfb.Display()));
    ASSERT_TRUE(copy.program->Started());
    ASSERT_TRUE(testsupport::Eventually(
        [&] { return copy.Count("------ Window Init (Home.xml) ------") > 0; }, 90s))
        << copy.Log();
    ASSERT_TRUE(apptest::JsonRpcPortListening(copy.port)) << copy.Log();
  }

  void Stop(CCopy& copy)
  {
    kill(copy.program->Pid(), SIGTERM);
    EXPECT_EQ(0, copy.program->Wait(60s)) << copy.Log();
  }

  // A folder of ten tagged songs of one album, "Night Ferry <tag>" by
  // Harbour, titled "Song <n> <tag>".
  std::string Songs(const std::string& tag)
  {
    const std::string folder = m_root.Path("music/" + tag) + "/";
    fs::create_directories(folder);
    std::string script = "import shutil, sys\nfrom mutagen.easyid3 import EasyID3\n";
    for (int i = 1; i <= Items; ++i)
    {
      const std::string file = folder + std::to_string(i) + ".mp3";
      script += "shutil.copy('" + m_root.Path("tone.mp3") + "', '" + file + "')\n" +
                "t = EasyID3('" + file + "')\nt['title'] = 'Song " + std::to_string(i) + " " + tag +
                "'\nt['album'] = 'Night Ferry " + tag + "'\nt['artist'] = 'Harbour'\n" +
                "t['tracknumber'] = '" + std::to_string(i) + "'\nt.save()\n";
    }
    m_root.Write("tag.py", script);
    EXPECT_EQ(
        0, testsupport::RunTool({"/usr/bin/python3", m_root.Path("tag.py")}, "", "", false, 120s));
    return folder;
  }

  // A folder of films (ten unless said) with full NFO files, "Film <n>
  // <tag>", filed in the video library on the server as a movie source.
  std::string Films(const std::string& tag, const std::string& library = VideoLibrary,
                    int count = Items)
  {
    const std::string folder = m_root.Path("films/" + tag) + "/";
    fs::create_directories(folder);
    for (int i = 1; i <= count; ++i)
    {
      const std::string name = folder + "film" + std::to_string(i);
      fs::copy_file(m_root.Path("clip.mkv"), name + ".mkv");
      testsupport::WriteFile(name + ".nfo", "<movie><title>Film " + std::to_string(i) + " " + tag +
                                                "</title><year>2001</year></movie>");
    }
    Server("INSERT INTO path (strPath, strContent, strScraper, scanRecursive, useFolderNames, "
           "strSettings, noUpdate, exclude) VALUES ('" +
               folder + "', 'movies', 'metadata.films.test', 0, 0, '', 0, 0)",
           library);
    return folder;
  }

  std::string Server(const std::string& sql, const std::string& library = MusicLibrary)
  {
    return m_server.Query(sql, library);
  }

  // The scans, one request each, sent to every copy at once; each reply
  // must be "OK".
  void ScanAtOnce(const std::vector<CCopy*>& copies, const std::vector<std::string>& requests)
  {
    std::vector<std::thread> clients;
    for (size_t i = 0; i < copies.size(); ++i)
      clients.emplace_back([&, i] {
        const CVariant replies = apptest::RunJsonRpcClient(
            "calls", copies[i]->port, requests, m_root / ("scan" + std::to_string(i) + ".json"));
        for (unsigned r = 0; r < requests.size(); ++r)
          EXPECT_EQ("OK", apptest::Json(replies[r].asString())["result"].asString())
              << replies[r].asString();
      });
    for (std::thread& client : clients)
      client.join();
  }

  static std::string MusicScan(const std::string& folder)
  {
    return apptest::Request("AudioLibrary.Scan",
                            R"({"directory":")" + folder + R"(","showdialogs":false})");
  }
  static std::string VideoScan(const std::string& folder)
  {
    return apptest::Request("VideoLibrary.Scan",
                            R"({"directory":")" + folder + R"(","showdialogs":false})");
  }

  // Rows that point nowhere or hold an id a failed step returned.
  void ExpectNoBrokenRows()
  {
    EXPECT_EQ("0\n", Server("SELECT COUNT(*) FROM song WHERE idPath < 0 OR idAlbum < 0 OR idPath "
                            "NOT IN (SELECT idPath FROM path) OR idAlbum NOT IN (SELECT idAlbum "
                            "FROM album)"));
    EXPECT_EQ("0\n", Server("SELECT (SELECT COUNT(*) FROM song_artist WHERE idSong NOT IN (SELECT "
                            "idSong FROM song) OR idArtist NOT IN (SELECT idArtist FROM artist)) + "
                            "(SELECT COUNT(*) FROM album_artist WHERE idAlbum NOT IN (SELECT "
                            "idAlbum FROM album) OR idArtist NOT IN (SELECT idArtist FROM "
                            "artist)) + (SELECT COUNT(*) FROM song_genre WHERE idGenre NOT IN "
                            "(SELECT idGenre FROM genre))"));
    EXPECT_EQ("0\n", Server("SELECT COUNT(*) FROM files WHERE idPath < 0 OR idPath NOT IN (SELECT "
                            "idPath FROM path)",
                            VideoLibrary));
    EXPECT_EQ("0\n", Server("SELECT COUNT(*) FROM movie WHERE idFile NOT IN (SELECT idFile FROM "
                            "files)",
                            VideoLibrary));
  }

  // No key stored twice in the tables a scan finds or adds to.
  void ExpectEachItemOnce()
  {
    for (const char* sql : {"SELECT strPath FROM path GROUP BY strPath HAVING COUNT(*) > 1",
                            "SELECT strGenre FROM genre GROUP BY strGenre HAVING COUNT(*) > 1",
                            "SELECT strArtist FROM artist GROUP BY strArtist HAVING COUNT(*) > 1",
                            "SELECT strAlbum FROM album GROUP BY strAlbum HAVING COUNT(*) > 1",
                            "SELECT strTitle FROM song GROUP BY strTitle HAVING COUNT(*) > 1"})
      EXPECT_EQ("", Server(sql)) << sql;
    for (const char* sql :
         {"SELECT strPath FROM path GROUP BY strPath HAVING COUNT(*) > 1",
          "SELECT idPath, strFilename FROM files GROUP BY idPath, strFilename HAVING COUNT(*) > 1",
          "SELECT c00 FROM movie GROUP BY c00 HAVING COUNT(*) > 1",
          "SELECT idFile FROM movie GROUP BY idFile HAVING COUNT(*) > 1"})
      EXPECT_EQ("", Server(sql, VideoLibrary)) << sql;
  }

  testsupport::CMariaDbServer m_server;
  testsupport::CTempFolder m_second{"pemtar-shared"};
  testsupport::CTempFolder m_third{"pemtar-shared"};
  testsupport::CTempFolder m_fourth{"pemtar-shared"};
  CCopy m_a{m_root};
  CCopy m_b{m_second};
  CCopy m_c{m_third};
  CCopy m_d{m_fourth};
  std::vector<int> m_ports;
};

// Both copies scan one folder of ten films and ten songs at once, five
// times over fresh folders: every title, album, artist, folder and file is
// stored once, and nothing points nowhere. A rescan of an unchanged folder
// then reads it from its stored hash, and no scan logs an ERROR.
TEST_F(SharedLibraryOnDisplayTest, TwoCopiesScanningAtOnceStoreEachItemOnce)
{
  if (!testsupport::HaveTool("python3"))
    GTEST_SKIP() << "python3 is not installed";
  ASSERT_NO_FATAL_FAILURE(Start(m_a));
  ASSERT_NO_FATAL_FAILURE(Start(m_b));
  for (int round = 1; round <= 5; ++round)
  {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string tag = "r" + std::to_string(round);
    const std::string songs = Songs(tag);
    const std::string films = Films(tag);
    ScanAtOnce({&m_a, &m_b}, {VideoScan(films), MusicScan(songs)});
    for (CCopy* copy : {&m_a, &m_b})
      ASSERT_TRUE(testsupport::Eventually(
          [&] {
            return copy->Count(MusicScanEnd) >= static_cast<size_t>(round) &&
                   copy->Count(VideoScanEnd) >= static_cast<size_t>(round);
          },
          120s))
          << copy->Log();

    std::string perTitle;
    std::string expected;
    for (int i = 1; i <= Items; ++i)
      expected += "Song " + std::to_string(i) + " " + tag + "\t1\n";
    EXPECT_EQ(expected, Server("SELECT strTitle, COUNT(*) FROM song WHERE strTitle LIKE '% " + tag +
                               "' GROUP BY strTitle ORDER BY iTrack"));
    expected.clear();
    for (int i = 1; i <= Items; ++i)
      expected += "Film " + std::to_string(i) + " " + tag + "\t1\n";
    EXPECT_EQ(expected, Server("SELECT c00, COUNT(*) FROM movie WHERE c00 LIKE '% " + tag +
                                   "' GROUP BY c00 ORDER BY CAST(SUBSTR(c00, 6) AS UNSIGNED)",
                               VideoLibrary));
    EXPECT_EQ("1\n",
              Server("SELECT COUNT(*) FROM album WHERE strAlbum = 'Night Ferry " + tag + "'"));
    EXPECT_EQ("1\n", Server("SELECT COUNT(*) FROM path WHERE strPath = '" + songs + "'"));
    EXPECT_EQ("1\n",
              Server("SELECT COUNT(*) FROM path WHERE strPath = '" + films + "'", VideoLibrary));
    ExpectEachItemOnce();
    ExpectNoBrokenRows();
  }
  EXPECT_EQ("1\n", Server("SELECT COUNT(*) FROM artist WHERE strArtist = 'Harbour'"));

  // The first round's songs again, unchanged: the stored hash holds.
  const std::string unchanged = m_root.Path("music/r1") + "/";
  const size_t before = m_a.Log().size();
  ScanAtOnce({&m_a}, {MusicScan(unchanged)});
  ASSERT_TRUE(testsupport::Eventually([&] { return m_a.Count(MusicScanEnd) >= 6; }, 60s))
      << m_a.Log();
  const std::string rescan = m_a.Log().substr(before);
  EXPECT_NE(std::string::npos, rescan.find("Skipping dir '" + unchanged + "' due to no change"))
      << rescan;
  EXPECT_EQ(std::string::npos, rescan.find("Rescanning dir")) << rescan;
  for (const CCopy* copy : {&m_a, &m_b})
    EXPECT_EQ(std::string::npos, copy->Log().find(" ERROR: ")) << copy->Log();
  Stop(m_a);
  Stop(m_b);
}

// Four copies started together on an empty server, twenty rounds over
// libraries of new names: the first to take the server's lock makes each
// library and the others open it, so a film one copy scans is listed by the
// other three, each answers the music library, and no log holds an ERROR
// (a first start looks for every older version, which is no error).
TEST_F(SharedLibraryOnDisplayTest, CopiesStartedTogetherAllOpenOneLibrary)
{
  const std::vector<CCopy*> copies = {&m_a, &m_b, &m_c, &m_d};
  for (int round = 1; round <= 20; ++round)
  {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string prefix = "R" + std::to_string(round);
    for (CCopy* copy : copies)
      Settings(*copy, prefix);
    // Back to back: the starts lie well within 20 ms of each other.
    for (CCopy* copy : copies)
      ASSERT_NO_FATAL_FAILURE(Spawn(*copy));
    for (CCopy* copy : copies)
      ASSERT_NO_FATAL_FAILURE(WaitUntilOpened(*copy));

    CCopy& scanner = *copies[static_cast<size_t>(round) % copies.size()];
    const std::string films = Films(prefix, VideoOf(prefix), 1);
    const CVariant scan = Call(scanner, "VideoLibrary.Scan",
                               R"({"directory":")" + films + R"(","showdialogs":false})");
    ASSERT_EQ("OK", scan["result"].asString()) << apptest::Compact(scan);
    ASSERT_TRUE(testsupport::Eventually(
        [&] {
          std::this_thread::sleep_for(20ms);
          return scanner.Count(VideoScanEnd) > 0;
        },
        120s))
        << scanner.Log();
    std::vector<std::thread> lists;
    for (size_t i = 0; i < copies.size(); ++i)
      lists.emplace_back([&, i] {
        const CVariant replies = apptest::RunJsonRpcClient(
            "calls", copies[i]->port,
            {apptest::Request("VideoLibrary.GetMovies"), apptest::Request("AudioLibrary.GetSongs")},
            m_root / ("list" + std::to_string(i) + ".json"));
        const CVariant movies = apptest::Json(replies[0u].asString());
        EXPECT_EQ(1u, movies["result"]["movies"].size()) << replies[0u].asString();
        EXPECT_EQ("Film 1 " + prefix, movies["result"]["movies"][0u]["label"].asString());
        EXPECT_EQ(0,
                  apptest::Json(replies[1u].asString())["result"]["limits"]["total"].asInteger(-1))
            << replies[1u].asString();
      });
    for (std::thread& list : lists)
      list.join();

    for (CCopy* copy : copies)
      kill(copy->program->Pid(), SIGTERM);
    for (CCopy* copy : copies)
    {
      EXPECT_EQ(0, copy->program->Wait(60s)) << copy->Log();
      EXPECT_EQ(std::string::npos, copy->Log().find(" ERROR: ")) << copy->Log();
      copy->program.reset();
    }
    EXPECT_EQ(MusicOf(prefix) + "\n" + VideoOf(prefix) + "\n",
              m_server.Query("SELECT SCHEMA_NAME FROM information_schema.SCHEMATA WHERE "
                             "SCHEMA_NAME LIKE '" +
                             prefix + "M%' OR SCHEMA_NAME LIKE '" + prefix +
                             "V%' ORDER BY SCHEMA_NAME"));
    EXPECT_EQ("56\n", Server("SELECT idVersion FROM version", MusicOf(prefix)));
    if (HasFailure())
      break;
  }
}

// A copy whose account may not make the libraries, beside one whose account
// made them: its library calls answer that the library could not be opened
// and why (the server's words), a scan is refused rather than reported
// done, and each library window says so once on screen.
TEST_F(SharedLibraryOnDisplayTest, ALibraryThatCouldNotOpenSaysSo)
{
  ASSERT_EQ("1\n", m_server.Query("CREATE USER 'guest'@'127.0.0.1' IDENTIFIED BY 'guest-pass'; "
                                  "SELECT 1"));
  ASSERT_NO_FATAL_FAILURE(Spawn(m_b, false));
  ASSERT_NO_FATAL_FAILURE(WaitUntilOpened(m_b));
  Settings(m_a, "", "guest", "guest-pass");
  ASSERT_NO_FATAL_FAILURE(Spawn(m_a));
  ASSERT_NO_FATAL_FAILURE(WaitUntilOpened(m_a));

  struct Case
  {
    const char* method;
    const char* params;
    const char* says;
  };
  const Case cases[] = {
      {"AudioLibrary.GetSongs", "{}", "The music library could not be opened: "},
      {"AudioLibrary.Scan", R"({"showdialogs":false})", "The music library could not be opened: "},
      {"VideoLibrary.GetMovies", R"({"limits":{"start":0,"end":5}})",
       "The video library could not be opened: "},
      {"VideoLibrary.Scan", R"({"showdialogs":false})", "The video library could not be opened: "},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.method);
    const CVariant reply = Call(m_a, c.method, c.params);
    EXPECT_EQ(-32603, reply["error"]["code"].asInteger()) << apptest::Compact(reply);
    const std::string said = reply["error"]["data"]["message"].asString();
    EXPECT_EQ(0u, said.find(c.says)) << said;
    EXPECT_NE(std::string::npos, said.find("Access denied for user 'guest'")) << said;
  }
  EXPECT_EQ(0u, m_a.Count(MusicScanEnd) + m_a.Count(VideoScanEnd)) << m_a.Log();
  EXPECT_EQ(0, Call(m_b, "AudioLibrary.GetSongs")["result"]["limits"]["total"].asInteger(-1));

  // Home's Music, by its keys, and a client's Videos.
  ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
  ASSERT_TRUE(FindWindow());
  Key("Down");
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (ZeZovodNav.xml) ------")) << Log();
  ASSERT_TRUE(LogShows("------ Window Init (DialogOK.xml) ------")) << Log();
  EXPECT_TRUE(ScreenReads("629x192+325+256", "The music library could not be opened", 30s, 6));
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogOK.xml) ------")) << Log();
  EXPECT_EQ("OK", Call(m_a, "GUI.ActivateWindow", R"({"window":"videos"})")["result"].asString());
  ASSERT_TRUE(LogShows("------ Window Init (MyVideoNav.xml) ------")) << Log();
  ASSERT_TRUE(LogShows("------ Window Init (DialogOK.xml) ------", 2)) << Log();
  EXPECT_TRUE(ScreenReads("629x192+325+256", "The video library could not be opened", 30s, 6));
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogOK.xml) ------", 2)) << Log();
  EXPECT_EQ(2u, CountOf(Log(), "------ Window Init (DialogOK.xml) ------")) << "one each";
  Stop(m_a);
  Stop(m_b);
}

// A resume point one copy sets over JSON-RPC keeps its fraction for the
// other: 7.5 s stays 7.5 s, and half a second is a point, not a clear.
TEST_F(SharedLibraryOnDisplayTest, AResumePointKeepsItsFraction)
{
  ASSERT_NO_FATAL_FAILURE(Start(m_a));
  ASSERT_NO_FATAL_FAILURE(Start(m_b));
  const std::string films = Films("p", VideoLibrary, 1);
  ASSERT_EQ("OK", Call(m_a, "VideoLibrary.Scan",
                       R"({"directory":")" + films + R"(","showdialogs":false})")["result"]
                      .asString());
  ASSERT_TRUE(testsupport::Eventually([&] { return m_a.Count(VideoScanEnd) > 0; }, 120s))
      << m_a.Log();
  const std::string id = Server("SELECT idMovie FROM movie", VideoLibrary);
  ASSERT_FALSE(id.empty());
  for (const char* position : {"7.5", "0.5"})
  {
    SCOPED_TRACE(position);
    const CVariant set = Call(m_a, "VideoLibrary.SetMovieDetails",
                              R"({"movieid":)" + id.substr(0, id.size() - 1) +
                                  R"(,"resume":{"position":)" + position + R"(,"total":60}})");
    ASSERT_EQ("OK", set["result"].asString()) << apptest::Compact(set);
    const CVariant read = Call(m_b, "VideoLibrary.GetMovieDetails",
                               R"({"movieid":)" + id.substr(0, id.size() - 1) +
                                   R"(,"properties":["resume"]})");
    const CVariant& resume = read["result"]["moviedetails"]["resume"];
    EXPECT_EQ(std::stod(position), resume["position"].asDouble()) << apptest::Compact(read);
    EXPECT_EQ(60.0, resume["total"].asDouble());
    EXPECT_EQ(std::string(position) + "\t60\n",
              Server("SELECT timeInSeconds, totalTimeInSeconds FROM bookmark WHERE type=1",
                     VideoLibrary));
  }
  for (const CCopy* copy : {&m_a, &m_b})
    EXPECT_EQ(std::string::npos, copy->Log().find(" ERROR: ")) << copy->Log();
  Stop(m_a);
  Stop(m_b);
}

// A page of each library listed without a sort, on the copy that did not
// scan: the server cuts the page and counts the whole, and neither copy
// logs an ERROR.
TEST_F(SharedLibraryOnDisplayTest, APagedListingOnTheServerLogsNoError)
{
  if (!testsupport::HaveTool("python3"))
    GTEST_SKIP() << "python3 is not installed";
  ASSERT_NO_FATAL_FAILURE(Start(m_a));
  ASSERT_NO_FATAL_FAILURE(Start(m_b));
  ScanAtOnce({&m_a}, {VideoScan(Films("g")), MusicScan(Songs("g"))});
  ASSERT_TRUE(testsupport::Eventually(
      [&] { return m_a.Count(MusicScanEnd) > 0 && m_a.Count(VideoScanEnd) > 0; }, 120s))
      << m_a.Log();
  struct Case
  {
    const char* method;
    const char* list;
  };
  const Case cases[] = {
      {"VideoLibrary.GetMovies", "movies"},
      {"AudioLibrary.GetSongs", "songs"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.method);
    const CVariant reply = Call(m_b, c.method, R"({"limits":{"start":2,"end":5}})");
    EXPECT_EQ(3u, reply["result"][c.list].size()) << apptest::Compact(reply);
    EXPECT_EQ(Items, reply["result"]["limits"]["total"].asInteger()) << apptest::Compact(reply);
  }
  for (const CCopy* copy : {&m_a, &m_b})
    EXPECT_EQ(std::string::npos, copy->Log().find(" ERROR: ")) << copy->Log();
  Stop(m_a);
  Stop(m_b);
}

// Films whose files were taken away, cleaned from the library by one copy,
// then put back with their times (the folder's too): the other copy's
// next scan reads the folder again rather than taking it for unchanged.
TEST_F(SharedLibraryOnDisplayTest, FilesPutBackAfterACleanAreScannedAgain)
{
  // A clean keeps the items of folders outside the video sources, as of a
  // disk unplugged.
  for (const CCopy* copy : {&m_a, &m_b})
    testsupport::WriteFile(UserDataUnder(copy->root) / "sources.xml",
                           "<sources><video><source><name>Films</name><path pathversion=\"1\">" +
                               m_root.Path("films/c") + "/</path></source></video></sources>");
  // The clean comes from a client that proved itself: over the second
  // copy's web server with its password, opened after a first start.
  ASSERT_EQ(0, testsupport::RunTool(ProgramCommand(m_b.root, {"--test", m_root.Path("none.mkv")}),
                                    "", "", true, 90s));
  const int web = testsupport::FreeLoopbackPort();
  ASSERT_NO_FATAL_FAILURE(
      SetUserSettings(UserDataUnder(m_b.root), apptest::WebServerWithPassword(web)));
  ASSERT_NO_FATAL_FAILURE(Start(m_a));
  ASSERT_NO_FATAL_FAILURE(Start(m_b));
  ASSERT_TRUE(testsupport::Eventually(
      [&] { return m_b.Count("WebServer: Started the webserver") > 0; }, 60s))
      << m_b.Log();
  const std::string films = Films("c", VideoLibrary, 2);
  const fs::path away = m_root / "away";
  fs::create_directories(away);
  // The folder's time as a copy kept with its times brings it back.
  const fs::file_time_type kept = fs::last_write_time(films) - 1h;
  const auto keepTime = [&] { fs::last_write_time(films, kept); };
  const auto scan = [&](size_t times) {
    keepTime();
    EXPECT_EQ("OK", Call(m_a, "VideoLibrary.Scan",
                         R"({"directory":")" + films + R"(","showdialogs":false})")["result"]
                        .asString());
    ASSERT_TRUE(testsupport::Eventually([&] { return m_a.Count(VideoScanEnd) >= times; }, 120s))
        << m_a.Log();
  };
  ASSERT_NO_FATAL_FAILURE(scan(1));
  EXPECT_EQ("Film 1 c\nFilm 2 c\n", MovieTitles(m_b));

  for (const fs::directory_entry& entry : fs::directory_iterator(films))
    fs::rename(entry.path(), away / entry.path().filename());
  keepTime();
  EXPECT_EQ("OK",
            apptest::CallWithPassword(
                web, apptest::Request("VideoLibrary.Clean", R"({"showdialogs":false})"))["result"]
                .asString());
  ASSERT_TRUE(
      testsupport::Eventually([&] { return m_b.Count("Cleaning videodatabase done") > 0; }, 120s))
      << m_b.Log();
  EXPECT_EQ("", MovieTitles(m_a));

  for (const fs::directory_entry& entry : fs::directory_iterator(away))
    fs::rename(entry.path(), fs::path(films) / entry.path().filename());
  ASSERT_NO_FATAL_FAILURE(scan(2));
  EXPECT_EQ("Film 1 c\nFilm 2 c\n", MovieTitles(m_b));
  EXPECT_EQ(0u, m_a.Count("Skipping dir '" + films + "' due to no change")) << m_a.Log();
  EXPECT_EQ(2u, m_a.Count("Scanning dir '" + films + "' as not in the database")) << m_a.Log();
  Stop(m_a);
  Stop(m_b);
}

// A first start on an empty server logs no ERROR for the older versions it
// looks for; a server outage meanwhile is one WARNING when calls find it
// gone and one NOTICE when it answers again, however many calls fail
// between, each answered with the reason. (The film is filed by the
// server's client: a scan's end starts work of its own on Home.)
TEST_F(SharedLibraryOnDisplayTest, AnOutageIsSaidOnceEachWay)
{
  ASSERT_NO_FATAL_FAILURE(Start(m_a));
  ASSERT_NO_FATAL_FAILURE(Start(m_b));
  const std::string folder = m_root.Path("films/o") + "/";
  fs::create_directories(folder);
  fs::copy_file(m_root.Path("clip.mkv"), folder + "film1.mkv");
  ASSERT_EQ("", Server("INSERT INTO path (strPath) VALUES ('" + folder +
                           "'); INSERT INTO files (idPath, strFilename) SELECT idPath, "
                           "'film1.mkv' FROM path; INSERT INTO movie (idFile, c00) SELECT idFile, "
                           "'Film 1 o' FROM files",
                       VideoLibrary));
  // The outage comes once Home's first listings of the libraries are done
  // and no session of either copy is left on the server: work it cut short
  // would fail, and rightly say so.
  ASSERT_TRUE(testsupport::Eventually(
      [&] {
        std::this_thread::sleep_for(20ms);
        return m_a.Count("CRecentlyAddedJob::UpdateTotal()") > 0 &&
               m_b.Count("CRecentlyAddedJob::UpdateTotal()") > 0 &&
               m_server.Query("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE USER = '" +
                              m_server.User() + "'") == "0\n";
      },
      60s));
  for (const CCopy* copy : {&m_a, &m_b})
  {
    EXPECT_EQ(std::string::npos, copy->Log().find(" ERROR: ")) << copy->Log();
    EXPECT_EQ(0u, copy->Count("Unknown database")) << copy->Log();
  }

  const size_t before[] = {m_a.Log().size(), m_b.Log().size()};
  m_server.Stop();
  for (int call = 0; call < 5; ++call)
  {
    for (CCopy* copy : {&m_a, &m_b})
    {
      const CVariant reply = Call(*copy, "VideoLibrary.GetMovies");
      EXPECT_NE(std::string::npos, reply["error"]["data"]["message"].asString().find(
                                       "The video library could not be opened: "))
          << apptest::Compact(reply);
    }
  }
  ASSERT_TRUE(m_server.Start()) << m_server.ErrorLog();
  for (CCopy* copy : {&m_a, &m_b})
    EXPECT_EQ("Film 1 o\n", MovieTitles(*copy));

  const CCopy* copies[] = {&m_a, &m_b};
  for (size_t i = 0; i < 2; ++i)
  {
    const std::string outage = copies[i]->LogSince(before[i]);
    EXPECT_EQ(1u, testsupport::CountOf(outage, " WARNING: ")) << outage;
    EXPECT_EQ(1u, testsupport::CountOf(outage, "WARNING: MysqlDatabase: the server 127.0.0.1:" +
                                                   m_server.Port() + " cannot be reached"))
        << outage;
    EXPECT_EQ(1u, testsupport::CountOf(outage, "NOTICE: MysqlDatabase: the server 127.0.0.1:" +
                                                   m_server.Port() + " answers again"))
        << outage;
    EXPECT_EQ(std::string::npos, outage.find(" ERROR: ")) << outage;
  }
  Stop(m_a);
  Stop(m_b);
}

// Another session on the server that holds rows a scan needs.
class SharedLibrarySessionTest : public SharedLibraryOnDisplayTest
{
protected:
  void SetUp() override
  {
    SharedLibraryOnDisplayTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    ASSERT_NO_FATAL_FAILURE(Start(m_a));
    dbiplus::MysqlDatabase& session = m_session;
    session.SetHost(m_server.Host());
    session.SetPort(m_server.Port());
    session.SetLogin(m_server.User());
    session.SetPassword(m_server.Password());
    session.SetDatabaseName(MusicLibrary);
    ASSERT_EQ(1, session.Connect(false));
    m_rows = session.CreateDataset();
  }

  void TearDown() override
  {
    m_rows.reset();
    m_session.Disconnect();
    if (m_a.program)
      Stop(m_a);
    SharedLibraryOnDisplayTest::TearDown();
  }

  // Whether the server lists a statement of that beginning as running.
  bool Runs(const std::string& statement)
  {
    return Server("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE '" +
                  statement + "%'") == "1\n";
  }

  dbiplus::MysqlDatabase m_session;
  std::unique_ptr<dbiplus::Dataset> m_rows;
};

// The session holds the gap where the folder's path goes, then asks for the
// album row the scan has just added and holds while it waits for that gap:
// the server undoes the scan's transaction. The scan stores the folder
// again, whole, and the log names the deadlock.
TEST_F(SharedLibrarySessionTest, ADeadlockedScanStoresItsFolderWhole)
{
  const std::string songs = Songs("d");
  m_rows->Exec("CREATE TABLE heavy (a integer)");
  std::string many = "INSERT INTO heavy VALUES (0)";
  for (int i = 1; i < 300; ++i)
    many += ", (" + std::to_string(i) + ")";
  m_session.StartTransaction();
  m_rows->Exec(many);
  m_rows->Query(
      m_session.Prepare("SELECT idPath FROM path WHERE strPath='%s' FOR UPDATE", songs.c_str()));

  ScanAtOnce({&m_a}, {MusicScan(songs)});
  ASSERT_TRUE(testsupport::Eventually([&] { return Runs("insert into path"); }, 60s)) << m_a.Log();
  m_rows->Query("SELECT idAlbum FROM album WHERE strAlbum = 'Night Ferry d' FOR UPDATE");
  m_session.CommitTransaction();
  ASSERT_TRUE(testsupport::Eventually([&] { return m_a.Count(MusicScanEnd) >= 1; }, 120s))
      << m_a.Log();

  EXPECT_NE(0u, m_a.Count("Deadlock found")) << m_a.Log();
  EXPECT_EQ(1u, m_a.Count("storing folder '" + songs + "' again")) << m_a.Log();
  EXPECT_EQ(std::to_string(Items) + "\n",
            Server("SELECT COUNT(*) FROM song WHERE strTitle LIKE '% d'"));
  EXPECT_EQ("1\n", Server("SELECT COUNT(*) FROM album WHERE strAlbum = 'Night Ferry d'"));
  ExpectEachItemOnce();
  ExpectNoBrokenRows();
}

// The session stores a song in a folder, as another copy would, and has
// not committed when this copy rescans the folder: the rescan replaces its
// own songs and leaves the session's with its folder.
TEST_F(SharedLibrarySessionTest, ARescanLeavesTheRowsAnotherSessionStores)
{
  const std::string songs = Songs("s");
  ScanAtOnce({&m_a}, {MusicScan(songs)});
  ASSERT_TRUE(testsupport::Eventually([&] { return m_a.Count(MusicScanEnd) >= 1; }, 120s))
      << m_a.Log();
  const std::string idPath = Server("SELECT idPath FROM path WHERE strPath = '" + songs + "'");
  const std::string idAlbum = Server("SELECT idAlbum FROM album WHERE strAlbum = 'Night Ferry s'");
  ASSERT_FALSE(idPath.empty());
  ASSERT_FALSE(idAlbum.empty());

  fs::copy_file(songs + "1.mp3", songs + "11.mp3");
  m_session.StartTransaction();
  m_rows->Exec("INSERT INTO song (idAlbum, idPath, strTitle, strFileName, iTrack) VALUES (" +
               idAlbum.substr(0, idAlbum.size() - 1) + ", " + idPath.substr(0, idPath.size() - 1) +
               ", 'Theirs', 'theirs.mp3', 12)");
  ScanAtOnce({&m_a}, {MusicScan(songs)});
  // The rescan waits for the session's row as it removes its own songs.
  ASSERT_TRUE(testsupport::Eventually([&] { return Runs("delete from song"); }, 60s)) << m_a.Log();
  m_session.CommitTransaction();
  ASSERT_TRUE(testsupport::Eventually([&] { return m_a.Count(MusicScanEnd) >= 2; }, 120s))
      << m_a.Log();

  EXPECT_EQ(idPath, Server("SELECT idPath FROM song WHERE strTitle = 'Theirs'"));
  EXPECT_EQ(idPath, Server("SELECT idPath FROM path WHERE strPath = '" + songs + "'"));
  EXPECT_EQ("11\n", Server("SELECT COUNT(*) FROM song WHERE strTitle LIKE 'Song %'"));
  ExpectNoBrokenRows();
}

} // namespace
