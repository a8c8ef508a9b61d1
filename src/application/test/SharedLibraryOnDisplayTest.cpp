// A household's shared library: copies of the built program, each with a
// profile, home and ports of its own, pointed by advancedsettings.xml at one
// library on the test's private MariaDB server, scanning over JSON-RPC; the
// server's command-line client is the oracle. Another session on the server
// stands for a program caught half way through its own writes.

#include "application/test/JsonRpcClientRun.h"
#include "application/test/PlaybackOnDisplay.h"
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
  size_t started = 0;

  std::string Log() const { return ReadFile(root / "home/.local/share/Mivo/pemtar.log"); }
  // What the copy logged once it was running: a first start logs an ERROR
  // for each older library version it looks for on the server.
  std::string LogSinceStart() const { return Log().substr(std::min(started, Log().size())); }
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
    ASSERT_TRUE(m_second.IsValid());
    ASSERT_NO_FATAL_FAILURE(InstallProgram(m_second));
    for (CCopy* copy : {&m_a, &m_b})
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
    while (copy.port == m_a.port && &copy != &m_a);
    std::string server;
    for (const char* element : {"videodatabase", "musicdatabase"})
      server += std::string("<") + element + "><type>mysql</type><host>" + m_server.Host() +
                "</host><port>" + m_server.Port() + "</port><user>" + m_server.User() +
                "</user><pass>" + m_server.Password() + "</pass></" + element + ">";
    fs::create_directories(UserDataUnder(copy.root));
    fs::create_directories(copy.root / "home/.local/share/Mivo/addons/metadata.films.test");
    testsupport::WriteFile(UserDataUnder(copy.root) / "advancedsettings.xml",
                           "<advancedsettings><jsonrpc><tcpport>" + std::to_string(copy.port) +
                               "</tcpport></jsonrpc>" + server + "</advancedsettings>");
    testsupport::WriteFile(copy.root /
                               "home/.local/share/Mivo/addons/metadata.films.test/addon.xml",
                           "<addon id=\"metadata.films.test\" name=\"Films\" version=\"1.0.0\">"
                           "<extension point=\"vrin.metadata.scraper.movies\" library=\"s.xml\"/>" +
                               testsupport::MetadataExtension() + "</addon>");
  }

  void Start(CCopy& copy)
  {
    copy.program.emplace(ProgramCommand(copy.root, {"--debug"}, m_xvfb.Display()));
    ASSERT_TRUE(copy.program->Started());
    ASSERT_TRUE(testsupport::Eventually(
        [&] { return copy.Count("------ Window Init (Home.xml) ------") > 0; }, 90s))
        << copy.Log();
    ASSERT_TRUE(apptest::JsonRpcPortListening(copy.port)) << copy.Log();
    copy.started = copy.Log().size();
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

  // A folder of ten films with full NFO files, "Film <n> <tag>", filed on
  // the server as a movie source.
  std::string Films(const std::string& tag)
  {
    const std::string folder = m_root.Path("films/" + tag) + "/";
    fs::create_directories(folder);
    for (int i = 1; i <= Items; ++i)
    {
      const std::string name = folder + "film" + std::to_string(i);
      fs::copy_file(m_root.Path("clip.mkv"), name + ".mkv");
      testsupport::WriteFile(name + ".nfo", "<movie><title>Film " + std::to_string(i) + " " + tag +
                                                "</title><year>2001</year></movie>");
    }
    Server("INSERT INTO path (strPath, strContent, strScraper, scanRecursive, useFolderNames, "
           "strSettings, noUpdate, exclude) VALUES ('" +
               folder + "', 'movies', 'metadata.films.test', 0, 0, '', 0, 0)",
           VideoLibrary);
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
  CCopy m_a{m_root};
  CCopy m_b{m_second};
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
    EXPECT_EQ(std::string::npos, copy->LogSinceStart().find(" ERROR: ")) << copy->LogSinceStart();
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
