// Quitting the built program while background work runs: each kind of work
// started as a user starts it, then the program quit in each of the ways a
// user quits it, at several moments of the work. Each time the work is
// stopped and waited for before the windows and the databases go: the
// program ends with 0 and no sanitizer report, and every database passes
// SQLite's integrity check and opens at the next start.

#include "application/test/FileTvOnDisplay.h"
#include "application/test/JsonRpcClientRun.h"
#include "application/test/MusicScraperOnDisplay.h"
#include "application/test/PlaybackOnDisplay.h"
#include "application/test/VideoLibraryOnDisplay.h"
#include "application/test/WebPasswordClient.h"
#include "testsupport/AdvancedSettingsFile.h"
#include "testsupport/HttpTestServers.h"
#include "testsupport/StalledServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>

using namespace playbacktest;

namespace
{

enum class Way
{
  PowerMenu, // Home's power item, then its Quit
  QuitKey, // ctrl+q of the shipped key map
  ApplicationQuit, // a client's Application.Quit
  Terminate, // SIGTERM, as a desktop session ends it
};

const char* NameOf(Way way)
{
  switch (way)
  {
    case Way::PowerMenu:
      return "the power menu";
    case Way::QuitKey:
      return "the quit key";
    case Way::ApplicationQuit:
      return "Application.Quit";
    case Way::Terminate:
      return "SIGTERM";
  }
  return "";
}

class QuitOnDisplayTest;

struct Kind
{
  const char* name;
  // The profile made ready for the work, once; under ASSERT_NO_FATAL_FAILURE.
  void (QuitOnDisplayTest::*prepare)();
  // Starts the work in the running program.
  void (QuitOnDisplayTest::*begin)();
  // The log line that shows the work runs.
  const char* running;
  // The work holds the GUI thread in its own dialog, as the export does:
  // no menu can be reached meanwhile.
  bool modal = false;
  // After the quits: what the stopped work left, checked; may be null.
  void (QuitOnDisplayTest::*check)() = nullptr;
};

void PrintTo(const Kind& kind, std::ostream* out)
{
  *out << kind.name;
}

// Films in the video kind's source: many more than a scan stores in the
// moments before the quit.
constexpr int Films = 3000;

class QuitOnDisplayTest : public CFileTvOnDisplayTest, public ::testing::WithParamInterface<Kind>
{
protected:
  void SetUp() override
  {
    PlaybackOnDisplayTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    for (const char* tool : {"sqlite3", "/usr/bin/python3"})
      if (!testsupport::HaveTool(tool))
        GTEST_SKIP() << tool << " is not installed";
    ASSERT_NO_FATAL_FAILURE(SoundToFileAndJsonRpc("sound.wav", m_port));
    // A client's quit comes with the web server's password: a client that
    // proved nothing may not stop the program.
    m_web = testsupport::FreeLoopbackPort();
    ASSERT_NO_FATAL_FAILURE(SetUserSettings(UserData(), apptest::WebServerWithPassword(m_web)));
  }

  // The program started on Home with its error stream in a file of its own,
  // where the sanitizers report.
  void StartOnHomeWithErrors(std::optional<CRunning>& program)
  {
    std::vector<std::string> command = Command({"--debug"}, m_xvfb.Display());
    command.insert(std::find(command.begin(), command.end(), std::string(PEMTAR_BINARY)),
                   m_environment.begin(), m_environment.end());
    command.insert(command.begin(),
                   {"/bin/sh", "-c", "exec \"$@\" 2>\"$0\"", m_root.Path("errors")});
    program.emplace(command);
    ASSERT_TRUE(program->Started());
    ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
    ASSERT_TRUE(FindWindow());
    ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
    ASSERT_TRUE(LogShows("WebServer: Started the webserver", 1, 60s)) << Log();
  }

  void Quit(CRunning& program, Way way)
  {
    switch (way)
    {
      case Way::PowerMenu:
      {
        Key("ctrl+h");
        ASSERT_TRUE(testsupport::Eventually([&] { return Bool("Window.IsActive(home)"); }, 30s));
        ASSERT_TRUE(MoveTo(110, "Up"));
        Key("Return");
        ASSERT_TRUE(LogShows("------ Window Init (DialogButtonMenu.xml) ------")) << Log();
        ASSERT_TRUE(
            testsupport::Eventually([&] { return Label("System.CurrentControl") == "Quit"; }, 20s))
            << Label("System.CurrentControl");
        Key("Return");
        break;
      }
      case Way::QuitKey:
        Key("ctrl+q");
        break;
      case Way::ApplicationQuit:
        apptest::CallWithPassword(m_web, R"({"jsonrpc":"2.0","id":1,"method":"Application.Quit"})");
        break;
      case Way::Terminate:
        ASSERT_EQ(0, kill(program.Pid(), SIGTERM));
        break;
    }
  }

  // What the quit must leave: the program gone with 0, no sanitizer report,
  // and databases that SQLite finds whole.
  void CheckTheEnd(CRunning& program)
  {
    // A bound for a hang only: the stop itself waits for events.
    const std::optional<int> code = program.Wait(90s);
    ASSERT_TRUE(code.has_value()) << program.Stacks() << Log();
    EXPECT_EQ(0, *code) << Log();
    const std::string errors = ReadFile(m_root / "errors");
    for (const char* report :
         {"ERROR: AddressSanitizer", "runtime error:", "ERROR: LeakSanitizer", "ThreadSanitizer"})
      EXPECT_EQ(std::string::npos, errors.find(report)) << errors;
    const std::string log = Log();
    EXPECT_NE(std::string::npos, log.find("application stopped...")) << log;
    for (const fs::directory_entry& entry : fs::directory_iterator(UserData() / "Database"))
    {
      if (entry.path().extension() != ".db")
        continue;
      EXPECT_EQ("ok", testsupport::SqliteOutput(entry.path().string(), "PRAGMA integrity_check"))
          << entry.path();
    }
  }

  // No database failed to open at this start.
  void CheckTheDatabasesOpened()
  {
    std::istringstream lines(Log());
    for (std::string line; std::getline(lines, line);)
      EXPECT_FALSE(line.find("ERROR") != std::string::npos &&
                   line.find("atabase") != std::string::npos)
          << line;
  }

  // The profile's database file whose name begins so; "" when none is.
  std::string Database(const std::string& name) const
  {
    for (const fs::directory_entry& entry : fs::directory_iterator(UserData() / "Database"))
      if (entry.path().filename().string().starts_with(name) && entry.path().extension() == ".db")
        return entry.path().string();
    return "";
  }

  void KeyMap(const std::string& bindings)
  {
    testsupport::WriteFile(UserData() / "keymaps/quit.xml", "<keymap><global><keyboard>" +
                                                                bindings +
                                                                "</keyboard></global></keymap>");
  }

public:
  // ---- the kinds, reached through the table ----

  // Songs in many folders, each folder an album: copies of one tagged song.
  void ManySongs(int folders)
  {
    const std::string tree = m_root.Path("music") + "/";
    ASSERT_NO_FATAL_FAILURE(TaggedSong(tree + "first.mp3", "First", "Band", "Seed", 1, 1));
    m_root.Write("copies.py", R"(
import os, shutil, sys
from mutagen.easyid3 import EasyID3
tree, count = sys.argv[1], int(sys.argv[2])
for i in range(count):
    folder = os.path.join(tree, "Many", "Disc %d" % i)
    os.makedirs(folder)
    path = os.path.join(folder, "01.mp3")
    shutil.copy(os.path.join(tree, "first.mp3"), path)
    tags = EasyID3(path)
    tags["album"] = "Disc %d" % i
    tags.save()
)");
    ASSERT_EQ(0, testsupport::RunTool(
                     {"/usr/bin/python3", m_root.Path("copies.py"), tree, std::to_string(folders)},
                     "", "", false, 120s));
    MusicSource(tree);
    m_tree = tree;
  }

  void PrepareMusicScan()
  {
    ASSERT_NO_FATAL_FAILURE(ManySongs(300));
    KeyMap("<f5>UpdateLibrary(music, \"" + m_tree + "\")</f5>");
  }
  void PressF5() { Key("F5"); }

  // Album information from a server that takes the connection and never
  // answers.
  void PrepareStalledScrape()
  {
    m_stalled.emplace(std::chrono::minutes(30));
    const fs::path addons = m_root / "home/.local/share/Mivo/addons";
    const std::string site = m_stalled->Url();
    InstallScraper(addons, "metadata.albums.stalled", "Stalled albums",
                   "vrin.metadata.scraper.albums", "albums.xml", site);
    InstallScraper(addons, "metadata.artists.stalled", "Stalled artists",
                   "vrin.metadata.scraper.artists", "artists.xml", site);
    const std::string tree = m_root.Path("music") + "/";
    for (const char* album : {"Ash", "Birch", "Cedar"})
      ASSERT_NO_FATAL_FAILURE(
          TaggedSong(tree + "Band/" + album + "/01.mp3", album, "Band", album, 1, 1));
    MusicSource(tree);
    ASSERT_NO_FATAL_FAILURE(SetGroupSetting(UserData(), "musiclibrary", "downloadinfo", "true"));
    ASSERT_NO_FATAL_FAILURE(
        SetGroupSetting(UserData(), "musiclibrary", "albumsscraper", "metadata.albums.stalled"));
    ASSERT_NO_FATAL_FAILURE(
        SetGroupSetting(UserData(), "musiclibrary", "artistsscraper", "metadata.artists.stalled"));
    KeyMap("<f5>UpdateLibrary(music, \"" + tree + "\")</f5>");
  }

  void PrepareVideoScan()
  {
    const std::string films = m_root.Path("films") + "/";
    fs::create_directories(films);
    for (int i = 0; i < Films; ++i)
      testsupport::WriteFile(films + "Film " + std::to_string(i) + " (2001).mkv", "video");
    testsupport::WriteFile(UserData() / "sources.xml",
                           "<sources><video><source><name>Films</name><path pathversion=\"1\">" +
                               films + "</path></source></video></sources>");
    // The shipped scraper that reads what lies beside the films.
    for (const char* id : {"metadata.pemtar.local.movies", "vrin.metadata"})
      fs::create_directory_symlink(fs::path(PEMTAR_ADDONS_DIR) / id,
                                   m_root / "install/addons" / id);
    CVideoDatabase db;
    ASSERT_TRUE(OpenVideoDatabase(UserData(), db));
    SetMovieScraper(db, films, "metadata.pemtar.local.movies");
    db.Close();
    KeyMap("<f5>UpdateLibrary(video, \"" + films + "\")</f5>");
  }
  // The quits came before the scan could store every film.
  void CheckVideoScanStopped()
  {
    const std::string stored = testsupport::SqliteOutput(Database("ZeVozora"),
                                                         "SELECT count(*) FROM movie");
    EXPECT_LT(std::stoi("0" + stored), Films) << stored;
    // The log tells a scan cut short from one that went through.
    EXPECT_NE(std::string::npos, Log().find("VideoInfoScanner: Scan stopped before it finished."))
        << Log();
    EXPECT_EQ(std::string::npos, Log().find("VideoInfoScanner: Finished scan.")) << Log();
  }

  // A library of many songs, scanned by a run before the quits; the clean
  // runs in the background.
  void PrepareMusicClean()
  {
    ASSERT_NO_FATAL_FAILURE(ManySongs(300));
    KeyMap("<f5>UpdateLibrary(music, \"" + m_tree + "\")</f5><f6>CleanLibrary(music, false)</f6>");
    std::optional<CRunning> program;
    ASSERT_NO_FATAL_FAILURE(StartOnHomeWithErrors(program));
    Key("F5");
    ASSERT_TRUE(LogShows("MUSIC_INFO::CMusicInfoScanner::Process - Finished scan", 1, 180s))
        << Log();
    Key("ctrl+q");
    ASSERT_NO_FATAL_FAILURE(CheckTheEnd(*program));
  }
  void PressF6() { Key("F6"); }

  // Many scraped albums, exported to one file behind the progress dialog.
  void PrepareExport()
  {
    const std::string db = Database("ZeZovod");
    ASSERT_FALSE(db.empty());
    testsupport::SqliteOutput(
        db, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000) "
            "INSERT INTO album (strAlbum, strArtists, strReview, lastScraped) SELECT 'Album ' "
            "|| i, 'Band', 'Fine.', '2026-01-01 00:00:00' FROM n");
    fs::create_directories(m_root / "export");
    KeyMap("<f5>ExportLibrary(music, false, \"" + m_root.Path("export") + "\")</f5>");
  }

  // A folder of pictures, opened in the pictures window, which makes their
  // thumbnails in the background.
  void PreparePictures()
  {
    const std::string pictures = m_root.Path("pictures") + "/";
    fs::create_directories(pictures);
    ASSERT_EQ(0, testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                       "testsrc=s=1280x720:r=25:d=12", pictures + "p%03d.jpg"},
                                      "", "", false, 120s));
    testsupport::WriteFile(UserData() / "sources.xml",
                           "<sources><pictures><source><name>Pictures</name><path "
                           "pathversion=\"1\">" +
                               pictures + "</path></source></pictures></sources>");
    KeyMap("<f5>ActivateWindow(Pictures, \"" + pictures + "\")</f5>");
  }

  // A guide of many broadcasts on many channels, read at the start.
  void PrepareGuide()
  {
    if (!fs::exists(fs::path(PEMTAR_ADDONS_DIR) / "pvr.pemtar.filetv"))
      GTEST_SKIP() << "the build has not assembled File TV";
    fs::create_directories(m_root / "tv");
    std::string lineup = "<lineup>";
    std::string guide = "<tv>";
    const std::time_t start = std::time(nullptr) - 3600;
    for (int channel = 1; channel <= 20; ++channel)
    {
      const std::string id = "c" + std::to_string(channel);
      lineup += "<channel id=\"" + id + "\" name=\"Channel " + std::to_string(channel) +
                "\" number=\"" + std::to_string(channel) + "\" file=\"one.ts\"/>";
      for (int show = 0; show < 300; ++show)
        guide += "<programme start=\"" + XmltvTime(start + show * 1800) + "\" stop=\"" +
                 XmltvTime(start + (show + 1) * 1800) + "\" channel=\"" + id + "\"><title>Show " +
                 std::to_string(show) + "</title><desc>A show.</desc></programme>";
    }
    m_root.Write("tv/lineup.xml", lineup + "</lineup>");
    m_root.Write("tv/guide.xml", guide + "</tv>");
    ASSERT_EQ(0, MpegTsVideo(m_root.Path("tv/one.ts"), 2));
    ASSERT_NO_FATAL_FAILURE(EnableFileTv(m_root / "install/addons", UserData(),
                                         Command({"--test", m_root.Path("none.mkv")}),
                                         m_root.Path("tv")));
    ASSERT_NO_FATAL_FAILURE(SetLiveTv(UserData(), true));
    // Each start reads the guide again.
    m_everyStart = [this] { fs::remove(UserData() / "Database/Epg11.db"); };
  }
  void Nothing() {}

  // An add-on whose newer version the repository offers: the update starts
  // by itself once the repository has been checked at the start, and its
  // package comes from a server that takes the connection and never answers.
  void PrepareAddonUpdate()
  {
    if (!testsupport::HaveTool("nginx"))
      GTEST_SKIP() << "nginx is not installed";
    m_stalled.emplace(std::chrono::minutes(30));
    m_index.emplace();
    ASSERT_TRUE(m_index->Running());
    const auto descriptor = [](const std::string& version) {
      return "<addon id=\"plugin.video.quitprobe\" version=\"" + version +
             "\" name=\"Quit probe\" provider-name=\"Tester\"><extension "
             "point=\"vrin.python.pluginsource\" library=\"default.py\"><provides>video</"
             "provides></extension><extension point=\"vrin.addon.metadata\"><platform>all</"
             "platform><summary>Offered for tests</summary></extension></addon>";
    };
    testsupport::WriteFile(m_index->Root() / "addons.xml",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<addons>" +
                               descriptor("1.0.0") + "</addons>\n");
    const fs::path addons = m_root / "home/.local/share/Mivo/addons";
    for (const char* id : {"plugin.video.quitprobe", "repository.quit"})
      fs::create_directories(addons / id);
    testsupport::WriteFile(addons / "plugin.video.quitprobe/addon.xml", descriptor("0.9.0"));
    testsupport::WriteFile(addons / "plugin.video.quitprobe/default.py", "# probe\n");
    testsupport::WriteFile(
        addons / "repository.quit/addon.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<addon id=\"repository.quit\" "
        "version=\"1.0.0\" name=\"Quit repository\" provider-name=\"Tester\"><extension "
        "point=\"vrin.addon.repository\" name=\"Quit\"><dir><info compressed=\"false\">" +
            m_index->Url("addons.xml") + "</info><datadir zip=\"true\">" + m_stalled->Url() +
            "data</datadir></dir></extension><extension point=\"vrin.addon.metadata\">"
            "<platform>all</platform></extension></addon>");
    // libcurl alone would hold the package's request for ten minutes: only
    // the quit's stop of the install ends it.
    testsupport::AddToAdvancedSettings(
        UserData(), "<network>", "<network><curllowspeedtime>600</curllowspeedtime></network>");
    // Each start checks the repository again, and so offers the update.
    m_everyStart = [this] {
      const std::string db = Database("Addons");
      if (!db.empty())
        testsupport::SqliteOutput(db, "UPDATE repo SET lastcheck = ''");
    };
  }
  // The installed version stays, whole, and no package is left behind.
  void CheckAddonKept()
  {
    const fs::path addons = m_root / "home/.local/share/Mivo/addons";
    EXPECT_NE(std::string::npos,
              ReadFile(addons / "plugin.video.quitprobe/addon.xml").find("version=\"0.9.0\""));
    EXPECT_TRUE(fs::exists(addons / "plugin.video.quitprobe/default.py"));
    if (fs::exists(addons / "packages"))
      for (const fs::directory_entry& entry : fs::directory_iterator(addons / "packages"))
        ADD_FAILURE() << "left behind: " << entry.path();
  }

  // An audio CD, its image standing in for the drive, ripped from the music
  // library window's Rip CD button.
  void PrepareRip()
  {
    if (!testsupport::HaveTool("sox"))
      GTEST_SKIP() << "sox is not installed";
    std::string image;
    ASSERT_NO_FATAL_FAILURE(
        AudioCdToRip(m_root, UserData(), m_root.Path("music") + "/", 60, image));
    m_environment = {"VRIN_DVD_DEVICE=" + image};
    KeyMap("<f6>SetFocus(11)</f6>");
  }
  void PressRipCd()
  {
    // Home's second entry is Music; its Rip CD button takes the focus.
    Key("Down");
    Key("Return");
    ASSERT_TRUE(LogShows("------ Window Init (ZeZovodNav.xml) ------")) << Log();
    ASSERT_TRUE(testsupport::Eventually(
        [&] {
          Key("F6");
          return Bool("Control.HasFocus(11)");
        },
        20s));
    Key("Return");
  }

protected:
  std::string m_tree;
  std::optional<testsupport::CStalledServer> m_stalled;
  std::optional<testsupport::CNginxServer> m_index;
  std::vector<std::string> m_environment;
  std::function<void()> m_everyStart;
  int m_web = 0;
};

TEST_P(QuitOnDisplayTest, TheWorkStopsAndTheProgramEndsCleanly)
{
  const Kind& kind = GetParam();
  ASSERT_NO_FATAL_FAILURE((this->*kind.prepare)());
  if (IsSkipped())
    return;
  // The quit right as the work begins, a moment in, and well into it.
  const std::chrono::milliseconds moments[] = {0ms, 400ms, 1500ms};
  int round = 0;
  for (const Way way : {Way::QuitKey, Way::Terminate, Way::ApplicationQuit, Way::PowerMenu})
  {
    if (kind.modal && way == Way::PowerMenu)
      continue;
    const std::chrono::milliseconds moment = moments[round++ % 3];
    SCOPED_TRACE(std::string(NameOf(way)) + " " + std::to_string(moment.count()) + " ms in");
    if (m_everyStart)
      m_everyStart();
    std::optional<CRunning> program;
    ASSERT_NO_FATAL_FAILURE(StartOnHomeWithErrors(program));
    ASSERT_NO_FATAL_FAILURE(CheckTheDatabasesOpened());
    ASSERT_NO_FATAL_FAILURE((this->*kind.begin)());
    ASSERT_TRUE(LogShows(kind.running, 1, 120s)) << Log();
    std::this_thread::sleep_for(moment);
    ASSERT_NO_FATAL_FAILURE(Quit(*program, way));
    ASSERT_NO_FATAL_FAILURE(CheckTheEnd(*program));
  }
  if (kind.check != nullptr)
    (this->*kind.check)();
  // The databases the quits left open at the next start.
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHomeWithErrors(program));
  ASSERT_NO_FATAL_FAILURE(CheckTheDatabasesOpened());
  Key("ctrl+q");
  ASSERT_NO_FATAL_FAILURE(CheckTheEnd(*program));
}

const Kind Kinds[] = {
    {"MusicScan", &QuitOnDisplayTest::PrepareMusicScan, &QuitOnDisplayTest::PressF5,
     "MUSIC_INFO::CMusicInfoScanner::Process - Starting scan"},
    {"AlbumInformationFromAServerThatNeverAnswers", &QuitOnDisplayTest::PrepareStalledScrape,
     &QuitOnDisplayTest::PressF5, "UpdateDatabaseAlbumInfo downloading info for:"},
    {"VideoScan", &QuitOnDisplayTest::PrepareVideoScan, &QuitOnDisplayTest::PressF5,
     "VideoInfoScanner: Starting scan", false, &QuitOnDisplayTest::CheckVideoScanStopped},
    {"MusicClean", &QuitOnDisplayTest::PrepareMusicClean, &QuitOnDisplayTest::PressF6,
     "CMusicDatabase::Cleanup: Starting musicdatabase cleanup"},
    {"LibraryExport", &QuitOnDisplayTest::PrepareExport, &QuitOnDisplayTest::PressF5,
     "------ Window Init (DialogProgress.xml) ------", true},
    {"PictureThumbnails", &QuitOnDisplayTest::PreparePictures, &QuitOnDisplayTest::PressF5,
     "------ Window Init (MyPics.xml) ------"},
    {"GuideUpdate", &QuitOnDisplayTest::PrepareGuide, &QuitOnDisplayTest::Nothing,
     "EPG::CEpgContainer::Start - EPG thread started"},
    {"CdRip", &QuitOnDisplayTest::PrepareRip, &QuitOnDisplayTest::PressRipCd,
     "Start ripping track cdda://local/01.cdda"},
    {"AddonInstall", &QuitOnDisplayTest::PrepareAddonUpdate, &QuitOnDisplayTest::Nothing,
     "CAddonInstallJob[plugin.video.quitprobe]: downloading", false,
     &QuitOnDisplayTest::CheckAddonKept},
};

INSTANTIATE_TEST_SUITE_P(Kinds, QuitOnDisplayTest, ::testing::ValuesIn(Kinds),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                           return std::string(info.param.name);
                         });

} // namespace
