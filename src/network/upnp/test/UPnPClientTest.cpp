// Other media servers through the program's wiring on a private link (a
// network namespace of the test thread's own: loopback and upnp0,
// 192.0.2.30, multicast on): minidlna over media made by ffmpeg, and the
// program's own media server over a video library, each browsed as
// upnp:// folders; a python3 stand-in plays a Windows Media Player
// sharing server and a slow one. The sqlite3 tool reads what the
// program's own server stored.

#include "application/SaveFileStateServices.h"
#include "application/ServiceWiring.h"
#include "database/DatabaseManager.h"
#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "filesystem/library/LibraryDirectory.h"
#include "filesystem/protocols/ProtocolRegistration.h"
#include "filesystem/protocols/UPnPDirectory.h"
#include "filesystem/sources/SourcesDirectory.h"
#include "filesystem/util/UtilServices.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "music/MusicInfoTag.h"
#include "network/NetworkInstance.h"
#include "network/services/NetworkServices.h"
#include "network/upnp/MediaBrowser.h"
#include "network/upnp/UPnP.h"
#include "network/upnp/UPnPClientWiring.h"
#include "network/upnp/UPnPSettings.h"
#include "paths/URL.h"
#include "player/selection/PlayerCoreFactory.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"
#include "settings/test/SettingsFilesTestSupport.h"
#include "testsupport/Eventually.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ToolRunner.h"
#include "video/Bookmark.h"
#include "video/VideoInfoTag.h"
#include "video/database/VideoDatabase.h"
#include "video/jobs/VideoLibraryJobsServices.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

using UPNP::CUPnP;
using namespace std::chrono_literals;

namespace
{
constexpr const char* LinkAddress = "192.0.2.30";

// A server this test starts, stopped at the end of the scope.
class CServerProcess
{
public:
  explicit CServerProcess(const std::vector<std::string>& args)
  {
    std::vector<char*> argv;
    for (const std::string& arg : args)
      argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
      m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~CServerProcess()
  {
    if (m_pid <= 0)
      return;
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
  }
  bool Started() const { return m_pid > 0; }

private:
  pid_t m_pid = -1;
};

std::vector<std::string> Labels(const CFileItemList& items)
{
  std::vector<std::string> labels;
  for (int i = 0; i < items.Size(); ++i)
    labels.push_back(items[i]->GetLabel());
  return labels;
}

CFileItemPtr Find(const CFileItemList& items, const std::string& label)
{
  for (int i = 0; i < items.Size(); ++i)
  {
    if (items[i]->GetLabel() == label)
      return items[i];
  }
  return nullptr;
}

class UPnPClientTest : public settingstest::SpecialRootsTest
{
protected:
  void SetUp() override
  {
    SpecialRootsTest::SetUp();
    if (geteuid() != 0)
      GTEST_SKIP() << "needs root, for a private network namespace";
    m_saved = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(m_saved, 0);
    ASSERT_EQ(0, unshare(CLONE_NEWNET));
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"ip", "link", "set", "lo", "up"},
          {"ip", "link", "add", "upnp0", "type", "ifb"},
          {"ip", "addr", "add", std::string(LinkAddress) + "/24", "dev", "upnp0"},
          {"ip", "link", "set", "upnp0", "multicast", "on", "up"},
          {"ip", "route", "add", "default", "via", "192.0.2.1"}})
      ASSERT_EQ(0, testsupport::RunTool(command)) << command[1] << " " << command[2];
    for (const char* folder : {"settings", "library"})
      std::filesystem::create_directory_symlink(std::filesystem::path(PEMTAR_DATA_DIR) / folder,
                                                Path(std::string("vrin/system/") + folder));
    SettingsComponents components;
    CNetworkServices::AddToComponents(components);
    CUPnPSettings::AddToComponents(components);
    CSettings::SetComponents(components);
    ASSERT_TRUE(CSettings::Get().Initialize());
    CSettings::Get().SetLoaded();
    WireServices();
    CAdvancedSettings::GetInstance().Initialize();
    XFILE::RegisterBuiltinProtocols();
    XFILE::CSourcesDirectory::Register();
    XFILE::CLibraryDirectory::Register();
    NETWORK::CreateNetwork();
    CDatabaseManager::GetInstance().Initialize(false);
  }

  void TearDown() override
  {
    if (CSettings::Get().IsInitialized())
    {
      CNetworkServices::GetInstance().Stop(true);
      CUPnP::ReleaseInstance(true);
      CDatabaseManager::GetInstance().Deinitialize();
      NETWORK::DeleteNetwork();
      CSettings::Get().Uninitialize();
    }
    CSettings::SetComponents({});
    if (m_saved >= 0)
    {
      setns(m_saved, CLONE_NEWNET);
      close(m_saved);
    }
    SpecialRootsTest::TearDown();
  }

  // The listing once it satisfies the condition (polled, the servers
  // answer SSDP searches in their own time).
  bool ListEventually(const std::string& path, CFileItemList& items,
                      const std::function<bool(const CFileItemList&)>& condition,
                      const std::string& mask = "")
  {
    return testsupport::Eventually(
        [&] {
          items.Clear();
          if (XFILE::CDirectory::GetDirectory(path, items, mask, XFILE::LIST_NO_FILE_FOLDERS) &&
              condition(items))
            return true;
          std::this_thread::sleep_for(200ms);
          return false;
        },
        30s);
  }

  CFileItemPtr ServerNamed(const std::string& name)
  {
    CFileItemList servers;
    if (!ListEventually("upnp://", servers,
                        [&](const CFileItemList& items) { return Find(items, name) != nullptr; }))
      return nullptr;
    return Find(servers, name);
  }

  int m_saved = -1;
};
} // namespace

// minidlna's trees become folders; its songs and movies items with tags
// that play through their res.
TEST_F(UPnPClientTest, MinidlnaIsListedBrowsedAndPlayed)
{
  if (access("/usr/sbin/minidlnad", X_OK) != 0)
    GTEST_SKIP() << "minidlna is not installed";
  for (const char* folder : {"music", "video", "db"})
    std::filesystem::create_directories(Path(folder));
  const std::string song = Path("music/tune.mp3");
  ASSERT_EQ(0, testsupport::RunTool(
                   {"ffmpeg",    "-v",           "error",     "-y",
                    "-f",        "lavfi",        "-i",        "sine=frequency=440:duration=3",
                    "-metadata", "title=Tune",   "-metadata", "artist=Band",
                    "-metadata", "album=Record", "-metadata", "track=2",
                    "-metadata", "genre=Jazz",   "-metadata", "date=2003",
                    "-c:a",      "libmp3lame",   song}));
  const std::string movie = Path("video/Clip.mp4");
  ASSERT_EQ(
      0, testsupport::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                               "testsrc=size=320x240:rate=10:duration=4", "-c:v", "mpeg4", movie}));
  Write("minidlna.conf", "port=8201\nnetwork_interface=upnp0\nmedia_dir=A," + Path("music") +
                             "\nmedia_dir=V," + Path("video") + "\ndb_dir=" + Path("db") +
                             "\nlog_dir=" + Path("db") +
                             "\nfriendly_name=Test Shelf\ninotify=no\nnotify_interval=2\n");
  CServerProcess server({"/usr/sbin/minidlnad", "-f", Path("minidlna.conf"), "-d", "-R", "-P",
                         Path("db/minidlna.pid")});
  ASSERT_TRUE(server.Started());

  testsupport::CLogCapture log;
  CAdvancedSettings::GetInstance().SetDebugMode(true);
  // The client starts with the first listing of the servers.
  const CFileItemPtr shelf = ServerNamed("Test Shelf");
  ASSERT_NE(nullptr, shelf);
  EXPECT_TRUE(shelf->m_bIsFolder);
  ASSERT_TRUE(CUPnP::GetInstance()->IsClientStarted());
  const CURL root(shelf->GetPath());
  EXPECT_EQ("upnp://" + root.GetHostName() + "/", shelf->GetPath());
  const auto titles = GetServices<UtilServices>();
  EXPECT_EQ("Test Shelf", titles->getUPnPFriendlyName(root).value_or(""));
  EXPECT_EQ("UPnP Media Servers (Auto-Discover)",
            titles->getUPnPFriendlyName(CURL("upnp://")).value_or(""));

  CFileItemList trees;
  ASSERT_TRUE(ListEventually(shelf->GetPath(), trees, [](const CFileItemList& items) {
    return Find(items, "Music") && Find(items, "Video");
  }));

  // Every song, with its tags; the listing's content from its classes.
  CFileItemList songs;
  ASSERT_TRUE(ListEventually(shelf->GetPath() + CURL::Encode("1$4") + "/", songs,
                             [](const CFileItemList& items) { return items.Size() == 1; }))
      << ::testing::PrintToString(Labels(songs));
  EXPECT_EQ("songs", songs.GetContent());
  const CFileItemPtr tune = songs[0];
  ASSERT_TRUE(tune->HasMusicInfoTag());
  const MUSIC_INFO::CMusicInfoTag& tag = *tune->GetMusicInfoTag();
  EXPECT_EQ("Tune", tag.GetTitle());
  EXPECT_EQ("Band", tag.GetArtistString());
  EXPECT_EQ("Record", tag.GetAlbum());
  EXPECT_EQ(2, tag.GetTrackNumber());
  EXPECT_EQ(std::vector<std::string>{"Jazz"}, tag.GetGenre());
  EXPECT_EQ(3, tag.GetDuration());
  EXPECT_EQ("upnp://" + root.GetHostName() + "/", tune->GetPath().substr(0, root.Get().size()));

  // The item resolves to minidlna's res, which the file layer reads through
  // the redirect.
  CFileItem resolved(tune->GetPath(), false);
  ASSERT_TRUE(XFILE::CUPnPDirectory::GetResource(CURL(tune->GetPath()), resolved));
  EXPECT_EQ(0u, resolved.GetPath().rfind(std::string("http://") + LinkAddress + ":8201/", 0))
      << resolved.GetPath();
  EXPECT_EQ("audio/mpeg", resolved.GetMimeType());
  XFILE::CFile file;
  ASSERT_TRUE(file.Open(tune->GetPath())) << log.Text();
  EXPECT_EQ(static_cast<int64_t>(std::filesystem::file_size(song)), file.GetLength());
  file.Close();

  // The video list asked for audio only is empty; the movie has its
  // duration, as ffprobe measures it.
  CFileItemList videos;
  ASSERT_TRUE(ListEventually(shelf->GetPath() + CURL::Encode("2$8") + "/", videos,
                             [](const CFileItemList& items) { return items.Size() == 1; }));
  EXPECT_EQ("movies", videos.GetContent());
  ASSERT_TRUE(videos[0]->HasVideoInfoTag());
  EXPECT_EQ("Clip", videos[0]->GetVideoInfoTag()->m_strTitle);
  EXPECT_EQ(4, videos[0]->GetVideoInfoTag()->m_duration);
  CFileItemList audioOnly;
  ASSERT_TRUE(XFILE::CDirectory::GetDirectory(shelf->GetPath() + CURL::Encode("2$8") + "/",
                                              audioOnly, ".mp3|.wma", XFILE::LIST_NO_FILE_FOLDERS));
  EXPECT_EQ(0, audioOnly.Size());

  // An unknown server fails at once while the client runs.
  const auto start = std::chrono::steady_clock::now();
  CFileItemList none;
  EXPECT_FALSE(XFILE::CDirectory::GetDirectory("upnp://00000000-0000-0000-0000-000000000000/", none,
                                               "", XFILE::LIST_NO_FILE_FOLDERS));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

// The program's own server as the remote: a watched mark and a resume
// point of one of its movies go back to it with UpdateObject and land in
// its library; its change events reach the client as upnp:// paths.
TEST_F(UPnPClientTest, OwnServerTakesWatchedMarksAndResumePoints)
{
  testsupport::CLogCapture log;
  CAdvancedSettings::GetInstance().SetDebugMode(true);
  const std::string film = Path("media/Film.mkv");
  std::filesystem::create_directories(Path("media"));
  ASSERT_EQ(
      0, testsupport::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                               "testsrc=size=160x120:rate=10:duration=1", "-c:v", "mpeg4", film}));
  {
    CVideoDatabase db;
    ASSERT_TRUE(db.Open());
    CVideoInfoTag movie;
    movie.m_strTitle = "Film";
    movie.m_iYear = 2010;
    ASSERT_GT(db.SetDetailsForMovie(film, movie, {}), 0);
  }
  ASSERT_TRUE(CSettings::Get().SetBool(CSettings::SETTING_SERVICES_UPNPSERVER, true));
  CNetworkServices::GetInstance().Start();
  ASSERT_TRUE(CUPnP::GetInstance()->IsServerStarted());
  const std::string uuid = CUPnPSettings::GetInstance().GetServerUUID();
  const std::string server = "upnp://" + uuid + "/";
  CFileItemList servers;
  ASSERT_TRUE(ListEventually("upnp://", servers, [&](const CFileItemList& items) {
    for (int i = 0; i < items.Size(); ++i)
    {
      if (items[i]->GetPath() == server)
        return true;
    }
    return false;
  }));

  CFileItemList movies;
  ASSERT_TRUE(ListEventually(server + CURL::Encode("videodb://movies/titles/") + "/", movies,
                             [](const CFileItemList& items) { return items.Size() == 1; }));
  const CFileItemPtr movie = movies[0];
  ASSERT_TRUE(movie->HasVideoInfoTag());
  EXPECT_EQ("Film", movie->GetVideoInfoTag()->m_strTitle);
  EXPECT_EQ(2010, movie->GetVideoInfoTag()->m_iYear);
  EXPECT_EQ(CGUIListItem::ICON_OVERLAY_UNWATCHED, movie->GetOverlayIcon());

  const std::string database = Path("master/Database/ZeVozora100.db");
  auto sql = [&](const std::string& query) {
    std::string out = testsupport::SqliteOutput(database, query);
    while (!out.empty() && out.back() == '\n')
      out.pop_back();
    return out;
  };
  const auto jobs = GetServices<VideoLibraryJobsServices>();
  // The server's first announcement opens with a byebye (stale caches go),
  // so a client that met it through its answer to the search loses it until
  // the alive that follows: a call at that moment finds no server and is
  // made again.
  const auto sent = [](const std::function<bool()>& call) { return testsupport::Eventually(call); };
  ASSERT_TRUE(sent([&] { return jobs->setUpnpWatchedState(*movie, true); })) << log.Text();
  EXPECT_TRUE(testsupport::Eventually([&] { return sql("SELECT playCount FROM files;") == "1"; }))
      << sql("SELECT playCount FROM files;") << log.Text();
  EXPECT_NE(std::string::npos, log.Text().find("UPnP: OnUpdateObject: videodb://movies/titles/"));
  // The server's change of its movies reaches the client as the path of
  // that container, encoded, with a final slash.
  EXPECT_TRUE(testsupport::Eventually([&] {
    return log.Text().find("UPNP: notfified container update " + server +
                           CURL::Encode("library://video/movies/titles.xml/") + "/") !=
           std::string::npos;
  })) << log.Text();
  ASSERT_TRUE(sent([&] { return jobs->setUpnpWatchedState(*movie, false); }));
  EXPECT_TRUE(testsupport::Eventually([&] { return sql("SELECT playCount FROM files;").empty(); }))
      << sql("SELECT playCount FROM files;");

  // Stopped at 600 s: the resume point goes to the server; the local
  // library is left alone.
  const CFileItem& played = *movie;
  CBookmark bookmark;
  bookmark.timeInSeconds = 600;
  bookmark.totalTimeInSeconds = 1200;
  const auto save = GetServices<SaveFileStateServices>();
  ASSERT_TRUE(sent([&] { return save->saveUpnpFileState(played, bookmark, false); }));
  EXPECT_TRUE(testsupport::Eventually([&] {
    return sql("SELECT timeInSeconds FROM bookmark WHERE type = 1;") == "600.0";
  })) << sql("SELECT timeInSeconds FROM bookmark;");
  EXPECT_NE(std::string::npos,
            log.Text().find("UPNP: Updating resume point for item " + movie->GetPath()));

  // Without the path the server knows it by, nothing is sent.
  CFileItem stranger(*movie);
  stranger.ClearProperty("original_listitem_url");
  EXPECT_FALSE(save->saveUpnpFileState(stranger, bookmark, true));
}

// The program's own renderer, announced again and again, is one player of
// the player selection while the controller runs and none once it stops.
TEST_F(UPnPClientTest, RenderersFoundArePlayersOnce)
{
  CUPnP* upnp = CUPnP::GetInstance();
  upnp->StartController();
  ASSERT_TRUE(upnp->StartRenderer());
  const std::string uuid = CUPnPSettings::GetInstance().GetRendererUUID();
  auto remotes = [] {
    PlayerIds players;
    CPlayerCoreFactory::GetInstance().GetRemotePlayers(players);
    return players;
  };
  ASSERT_TRUE(testsupport::Eventually([&] { return remotes().size() == 1; }, 30s));
  EXPECT_NE(-1, CPlayerCoreFactory::GetInstance().GetPlayerCore(
                    CPlayerCoreFactory::GetInstance().GetPlayerName(remotes()[0])));
  // Further announcements add nothing.
  std::this_thread::sleep_for(3s);
  EXPECT_EQ(1u, remotes().size());
  ASSERT_EQ(1u, upnp->GetMediaController()->GetRenderers().size());
  EXPECT_EQ(uuid, upnp->GetMediaController()->GetRenderers()[0]->uuid);

  upnp->StopRenderer();
  EXPECT_TRUE(testsupport::Eventually([&] { return remotes().empty(); }, 30s));
  upnp->StopController();
}

// A python3 stand-in of a Windows Media Player sharing server: asked for
// audio only at its root it is browsed at container "1"; an answer that
// never comes in time fails the listing with its log line.
TEST_F(UPnPClientTest, StandInServerRootByKindAndSlowAnswers)
{
  testsupport::CLogCapture log;
  const std::string uuid = "5e1f0000-aaaa-bbbb-cccc-000000000001";
  const std::string asked = Path("asked.txt");
  CServerProcess server({"/usr/bin/python3",
                         std::string(PEMTAR_SOURCE_DIR) + "/src/network/upnp/test/data/standin.py",
                         LinkAddress, "8205", uuid, "Stand-in", "Windows Media Player Sharing",
                         asked});
  ASSERT_TRUE(server.Started());
  ASSERT_NE(nullptr, ServerNamed("Stand-in")) << log.Text();
  auto lines = [&] { return testsupport::ReadFile(asked); };

  struct Case
  {
    std::string mask, object;
  };
  for (const Case& c : std::vector<Case>{
           {".mp3|.wma", "1"}, {".mkv|.wmv", "2"}, {".jpg", "3"}, {".mp3|.wma|.wmv|.jpg", "0"}})
  {
    std::filesystem::remove(asked);
    CFileItemList items;
    EXPECT_TRUE(XFILE::CDirectory::GetDirectory("upnp://" + uuid + "/", items, c.mask,
                                                XFILE::LIST_NO_FILE_FOLDERS));
    EXPECT_EQ(c.object + "\n", lines()) << c.mask;
    EXPECT_EQ("unknown", items.GetContent());
    EXPECT_EQ(4u, items.GetSortDetails().size());
  }

  const auto saved = UPNP::CMediaBrowser::s_browseTimeout;
  UPNP::CMediaBrowser::s_browseTimeout = 2s;
  const auto start = std::chrono::steady_clock::now();
  CFileItemList none;
  EXPECT_FALSE(XFILE::CDirectory::GetDirectory("upnp://" + uuid + "/slow/", none, "",
                                               XFILE::LIST_NO_FILE_FOLDERS));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  UPNP::CMediaBrowser::s_browseTimeout = saved;
  EXPECT_NE(std::string::npos, log.Text().find("UPNP: Browse of slow on Stand-in timed out"))
      << log.Text();
}

// A server not known is waited for about 5 s only when the lookup had to
// start the client.
TEST_F(UPnPClientTest, AnUnknownServerIsWaitedForOnlyRightAfterTheClientStarts)
{
  ASSERT_FALSE(CUPnP::IsInstantiated() && CUPnP::GetInstance()->IsClientStarted());
  const std::string unknown = "upnp://00000000-0000-0000-0000-000000000000/";
  for (const auto& [started, least, most] :
       std::vector<std::tuple<bool, std::chrono::seconds, std::chrono::seconds>>{{false, 4s, 9s},
                                                                                 {true, 0s, 2s}})
  {
    ASSERT_EQ(started, CUPnP::IsInstantiated() && CUPnP::GetInstance()->IsClientStarted());
    const auto start = std::chrono::steady_clock::now();
    CFileItemList none;
    EXPECT_FALSE(XFILE::CDirectory::GetDirectory(unknown, none, "", XFILE::LIST_NO_FILE_FOLDERS));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, least) << started;
    EXPECT_LT(took, most) << started;
  }
}
