// The built program as a media server: with the server switched on it
// answers a SOAP Browse of its root and of its movies, and marking a movie
// watched in the Videos window raises the update id of the movies
// container at a GENA subscriber; a control point on GUPnP browses,
// searches and subscribes; strace watches what a served URL opens. The program runs in a network
// namespace of the test thread's own (loopback and upnp0, 192.0.2.30, multicast on); python3
// clients (SOAP with urllib, GENA with http.server) are the other side, and JSON-RPC drives the
// Videos window.

#include "application/ServiceWiring.h"
#include "application/test/JsonRpcClientRun.h"
#include "application/test/LibrarySong.h"
#include "application/test/ParentalLock.h"
#include "application/test/UPnPLink.h"
#include "database/Database.h"
#include "paths/URL.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/JsonRpcPort.h"
#include "video/VideoInfoTag.h"
#include "video/database/VideoDatabase.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <thread>

using namespace playbacktest;

namespace
{
const std::string Data = std::string(PEMTAR_SOURCE_DIR) + "/src/network/upnp/server/test/data/";

class UPnPServerOnDisplayTest : public apptest::CUPnPLinkTest
{
protected:
  void SetUp() override
  {
    CUPnPLinkTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    ASSERT_NO_FATAL_FAILURE(SwitchOnByDefault({"services.upnpserver"}));
    if (IsSkipped())
      return;
    m_port = testsupport::GiveJsonRpcAFreePort(UserData());

    fs::create_directories(UserData() / "Database");
    WireServices();
    CAdvancedSettings::GetInstance().Initialize();
    CDbConnectionSettings settings;
    settings.host = (UserData() / "Database").string();
    CVideoDatabase db;
    ASSERT_TRUE(db.Update(settings));
    for (const char* title : {"Alpha", "Beta"})
    {
      CVideoInfoTag tag;
      tag.m_strTitle = title;
      tag.m_iYear = 2010;
      ASSERT_GT(db.SetDetailsForMovie(m_root.Path(std::string(title) + ".mkv"), tag, {}), 0);
    }
    db.Close();

    EnterLink();
  }

  std::string ServerUrl() const { return SavedUrl("Port"); }

  // What the SOAP client prints for a Browse of the direct children (or,
  // by the flag, of the object's own metadata).
  std::string SoapBrowse(const std::string& id,
                         const std::string& flag = "BrowseDirectChildren") const
  {
    return apptest::SoapBrowse(ServerUrl(), id, flag);
  }

  // The "object" lines of the SOAP client for a Browse: id and title.
  std::vector<std::pair<std::string, std::string>> Browse(const std::string& id) const
  {
    std::vector<std::pair<std::string, std::string>> objects;
    for (const std::vector<std::string>& fields : apptest::TabSplitLines(SoapBrowse(id)))
    {
      if (fields.size() > 4 && fields[0] == "object")
        objects.emplace_back(fields[1], fields[4]);
    }
    return objects;
  }

  static std::string Request(const std::string& method, const std::string& params)
  {
    return R"({"jsonrpc":"2.0","id":1,"method":")" + method + R"(","params":)" + params + "}";
  }

  int m_port = 0;
};
} // namespace

TEST_F(UPnPServerOnDisplayTest, TheLibraryIsPublishedAndAWatchedMarkIsAnnounced)
{
  CRunning program(Command({"--debug"}, m_xvfb.Display()));
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(LogShows("starting upnp server", 1, 60s)) << Log() << program.Stacks();
  ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s))
      << Log() << program.Stacks();
  ASSERT_TRUE(testsupport::Eventually([&] { return Browse("0").size() == 2; }, 30s)) << Log();
  const auto root = Browse("0");
  EXPECT_EQ(root[0], std::make_pair(std::string("musicdb://"), std::string("Music Library")));
  EXPECT_EQ(root[1], std::make_pair(std::string("library://video/"), std::string("Video Library")));
  const auto movies = Browse("videodb://movies/titles/");
  ASSERT_EQ(movies.size(), 2u) << Log();
  EXPECT_EQ(movies[0].second, "Alpha");

  const std::string events = m_root.Path("events.txt");
  const CGenaSubscriber subscriber(ServerUrl() + "/ContentDirectory/event", "40", events);
  auto updates = [&] {
    std::vector<std::string> values;
    std::istringstream lines(ReadFile(events));
    std::string line;
    while (std::getline(lines, line))
    {
      if (line.find("\tContainerUpdateIDs\t") != std::string::npos)
        values.push_back(line.substr(line.rfind('\t') + 1));
    }
    return values;
  };
  ASSERT_TRUE(testsupport::Eventually([&] { return !updates().empty(); }, 20s));
  const size_t before = updates().size();

  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
  apptest::RunJsonRpcClient(
      "calls", m_port,
      {Request("GUI.ActivateWindow",
               R"({"window":"videos","parameters":["videodb://movies/titles/"]})")},
      m_root.Path("open.json"));
  ASSERT_TRUE(LogShows("------ Window Init (MyVideoNav.xml) ------", 1, 60s)) << Log();
  // The focus may start on the parent folder's item: down until a mark
  // goes out.
  ASSERT_TRUE(testsupport::Eventually(
      [&] {
        apptest::RunJsonRpcClient("calls", m_port,
                                  {Request("Input.ExecuteAction", R"({"action":"togglewatched"})")},
                                  m_root.Path("watch.json"));
        if (testsupport::Eventually([&] { return updates().size() > before; }, 3s))
          return true;
        apptest::RunJsonRpcClient("calls", m_port, {Request("Input.Down", "{}")},
                                  m_root.Path("down.json"));
        return false;
      },
      40s))
      << Log();
  // Each changed container goes out as it changes.
  auto since = [&] {
    std::string all;
    const std::vector<std::string> values = updates();
    for (size_t i = before; i < values.size(); ++i)
      all += values[i] + ";";
    return all;
  };
  EXPECT_TRUE(testsupport::Eventually(
      [&] { return since().find("library://video/movies/titles.xml/,1") != std::string::npos; },
      10s))
      << since();
}

// A control point on GUPnP (python3-gi) finds the program's server, browses
// and searches it and, subscribed, hears a library change; a served URL
// with a key the server never published opens no file in the program
// (strace on all its threads while it answers).
TEST_F(UPnPServerOnDisplayTest, AGUPnPControlPointBrowsesSearchesAndHearsAChange)
{
  m_root.Write("Alpha.mkv", std::string(4096, 'a'));
  CRunning program(Command({"--debug"}, m_xvfb.Display()));
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(LogShows("starting upnp server", 1, 60s)) << Log();
  ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
  ASSERT_TRUE(testsupport::Eventually([&] { return Browse("0").size() == 2; }, 30s)) << Log();

  const std::string udn = "uuid:" + Saved("UUID");
  const std::string found = m_root.Path("controlpoint.txt");
  std::jthread point = RunInLink({"/usr/bin/python3", Data + "controlpoint.py", LinkAddress, udn,
                                  "60", "0", "videodb://movies/titles/"},
                                 found, 150s);
  auto lines = [&](const std::string& kind) {
    std::vector<std::vector<std::string>> rows;
    for (std::vector<std::string>& fields : apptest::TabSplitLines(ReadFile(found)))
    {
      if (!fields.empty() && fields[0] == kind)
        rows.push_back(std::move(fields));
    }
    return rows;
  };
  ASSERT_TRUE(testsupport::Eventually([&] { return !lines("subscribed").empty(); }, 90s))
      << ReadFile(found);
  EXPECT_TRUE(lines("error").empty()) << ReadFile(found);
  using Row = std::vector<std::string>;
  EXPECT_EQ(
      lines("browse"),
      (std::vector<Row>{{"browse", "0", "musicdb://", "Music Library", "object.container"},
                        {"browse", "0", "library://video/", "Video Library", "object.container"},
                        {"browse", "videodb://movies/titles/", "videodb://movies/titles/1", "Alpha",
                         "object.item.videoItem.movie"},
                        {"browse", "videodb://movies/titles/", "videodb://movies/titles/2", "Beta",
                         "object.item.videoItem.movie"}}))
      << ReadFile(found);
  std::vector<std::string> searched;
  for (const Row& row : lines("search"))
    searched.push_back(row.size() > 2 ? row[2] : "");
  EXPECT_EQ(searched, (std::vector<std::string>{"Alpha", "Beta"})) << ReadFile(found);

  // The subscription's first event, then the change of a play count.
  auto events = [&](const std::string& name) {
    std::vector<std::string> values;
    for (const Row& row : lines("event"))
    {
      if (row.size() > 2 && row[1] == name)
        values.push_back(row[2]);
    }
    return values;
  };
  ASSERT_TRUE(testsupport::Eventually([&] { return !events("SystemUpdateID").empty(); }, 30s))
      << ReadFile(found);
  const int systemBefore = std::stoi(events("SystemUpdateID").back());
  const size_t containersBefore = events("ContainerUpdateIDs").size();
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
  apptest::RunJsonRpcClient(
      "calls", m_port, {Request("VideoLibrary.SetMovieDetails", R"({"movieid":1,"playcount":1})")},
      m_root.Path("played.json"));
  // Each changed container goes out as it changes.
  EXPECT_TRUE(testsupport::Eventually(
      [&] {
        const std::vector<std::string> containers = events("ContainerUpdateIDs");
        return std::any_of(containers.begin() + static_cast<long>(containersBefore),
                           containers.end(), [](const std::string& value) {
                             return value.starts_with("library://video/movies/titles.xml/,");
                           });
      },
      20s))
      << ReadFile(found);
  EXPECT_GT(std::stoi(events("SystemUpdateID").back()), systemBefore) << ReadFile(found);

  // The openat calls of the program while a URL is asked: its status code.
  const auto traced = [&](const std::string& url, std::string& trace) {
    const std::string traceFile = m_root.Path("openat.txt");
    const std::string messages = m_root.Path("strace.txt");
    fs::remove(traceFile);
    const std::vector<std::string> args = {
        "strace", "-f", "-e", "trace=openat", "-o", traceFile, "-p", std::to_string(program.Pid())};
    const pid_t tracer = apptest::SpawnLogged(args, messages, true);
    EXPECT_GT(tracer, 0);
    if (tracer <= 0)
      return std::string();
    EXPECT_TRUE(testsupport::Eventually(
        [&] { return ReadFile(messages).find("attached") != std::string::npos; }, 20s))
        << ReadFile(messages);
    std::string code;
    testsupport::RunToolForOutput(
        {"curl", "-s", "--noproxy", "*", "-o", "/dev/null", "-w", "%{http_code}", url}, code);
    kill(tracer, SIGINT);
    waitpid(tracer, nullptr, 0);
    trace = ReadFile(traceFile);
    return code;
  };
  std::string url;
  for (const std::vector<std::string>& fields :
       apptest::TabSplitLines(SoapBrowse("videodb://movies/titles/")))
  {
    if (fields.size() > 13 && fields[0] == "object" && fields[4] == "Alpha")
      url = fields[13];
  }
  ASSERT_NE(url.find("%25/"), std::string::npos) << url;
  std::string trace;
  // The published key opens the film: the trace sees the program's opens.
  EXPECT_EQ("200", traced(url, trace));
  EXPECT_NE(trace.find(m_root.Path("Alpha.mkv")), std::string::npos) << trace;
  const std::string root = url.substr(0, url.find("%25/") + 4);
  for (const std::string& key : {std::string("00000000000000000000000000000000/Alpha.mkv"),
                                 CURL::Encode(m_root.Path("Alpha.mkv"))})
  {
    SCOPED_TRACE(key);
    EXPECT_EQ("404", traced(root + key, trace));
    EXPECT_EQ(trace.find("Alpha.mkv"), std::string::npos) << trace;
  }
}

// A shared video source holds a film, a link to a folder beside it and a
// link to a film there: a control point sees the film only, the linked
// folder answers no Browse, and a library film that lies behind the folder
// link is not served, while one outside every source still is.
TEST_F(UPnPServerOnDisplayTest, ALinkOutOfASharedSourceIsNeitherListedNorServed)
{
  fs::create_directories(m_root / "films");
  fs::create_directories(m_root / "private");
  m_root.Write("films/inside.mkv", std::string(4096, 'i'));
  m_root.Write("private/secret.mkv", std::string(65161, 's'));
  m_root.Write("Alpha.mkv", std::string(4096, 'a'));
  fs::create_directory_symlink("../private", m_root / "films/away");
  fs::create_symlink("../private/secret.mkv", m_root / "films/secret.mkv");
  const std::string films = m_root.Path("films") + "/";
  testsupport::WriteFile(UserData() / "sources.xml",
                         "<sources><video><source><name>Films</name><path pathversion=\"1\">" +
                             films + "</path></source></video></sources>");
  {
    CDbConnectionSettings settings;
    settings.host = (UserData() / "Database").string();
    CVideoDatabase db;
    ASSERT_TRUE(db.Update(settings));
    CVideoInfoTag tag;
    tag.m_strTitle = "Gamma";
    ASSERT_GT(db.SetDetailsForMovie(films + "away/secret.mkv", tag, {}), 0);
  }

  CRunning program(Command({"--debug"}, m_xvfb.Display()));
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(LogShows("starting upnp server", 1, 60s)) << Log();
  ASSERT_TRUE(testsupport::Eventually([&] { return Browse("0").size() == 2; }, 60s)) << Log();

  const auto listed = Browse(films);
  ASSERT_EQ(1U, listed.size()) << SoapBrowse(films);
  EXPECT_EQ(films + "inside.mkv", listed[0].first);
  for (const std::string& id : {films + "away/", m_root.Path("private") + "/"})
  {
    SCOPED_TRACE(id);
    EXPECT_TRUE(Browse(id).empty());
    EXPECT_TRUE(SoapBrowse(id).starts_with("error\t701")) << SoapBrowse(id);
  }

  std::map<std::string, std::string> urls;
  for (const std::vector<std::string>& fields :
       apptest::TabSplitLines(SoapBrowse("videodb://movies/titles/")))
  {
    if (fields.size() > 13 && fields[0] == "object")
      urls[fields[4]] = fields[13];
  }
  const auto status = [](const std::string& url) {
    std::string code;
    testsupport::RunToolForOutput(
        {"curl", "-s", "--noproxy", "*", "-o", "/dev/null", "-w", "%{http_code}", url}, code);
    return code;
  };
  ASSERT_EQ(3U, urls.size());
  EXPECT_EQ("200", status(urls["Alpha"]));
  EXPECT_EQ("404", status(urls["Gamma"])) << Log();
}

// With the master lock on, a locked source's film and song are neither
// browsed, by their library ids or their folder, nor listed with the
// library, while those of the open source beside it are and the film's
// link serves it.
TEST_F(UPnPServerOnDisplayTest, NothingOfALockedSourceIsShared)
{
  fs::create_directories(m_root / "films");
  fs::create_directories(m_root / "private");
  m_root.Write("films/open.mkv", std::string(4096, 'o'));
  m_root.Write("private/late.mkv", std::string(65161, 'l'));
  const std::string films = m_root.Path("films") + "/";
  const std::string priv = m_root.Path("private") + "/";
  apptest::WriteSources(UserData(), {{"Films", films}, {"Private", priv, true}},
                        {{"Films", films}, {"Private", priv, true}});
  apptest::WriteMasterLock(UserData());
  const fs::path databases = UserData() / "Database";
  ASSERT_GT(StoreLibrarySong(databases, films + "open.mp3", "Day", "Open Band", "Morning"), 0);
  const int nocturne = StoreLibrarySong(databases, priv + "late.mp3", "Night", "Late Band", "Late");
  ASSERT_GT(nocturne, 0);
  CSong song;
  {
    CDbConnectionSettings settings;
    settings.host = databases.string();
    CMusicDatabase db;
    ASSERT_TRUE(db.Update(settings));
    ASSERT_TRUE(db.GetSong(nocturne, song));
    ASSERT_FALSE(song.GetArtistIDArray().empty());
  }
  int open = 0;
  int late = 0;
  {
    CDbConnectionSettings settings;
    settings.host = (UserData() / "Database").string();
    CVideoDatabase db;
    ASSERT_TRUE(db.Update(settings));
    CVideoInfoTag tag;
    tag.m_strTitle = "Open";
    open = db.SetDetailsForMovie(films + "open.mkv", tag, {});
    tag.m_strTitle = "Late";
    late = db.SetDetailsForMovie(priv + "late.mkv", tag, {});
  }
  ASSERT_GT(open, 0);
  ASSERT_GT(late, 0);

  CRunning program(Command({"--debug"}, m_xvfb.Display()));
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(LogShows("starting upnp server", 1, 60s)) << Log();
  ASSERT_TRUE(testsupport::Eventually([&] { return Browse("0").size() == 2; }, 60s)) << Log();

  const auto metadata = [&](const std::string& id) { return SoapBrowse(id, "BrowseMetadata"); };
  const std::string movie = "videodb://movies/titles/";
  EXPECT_TRUE(metadata(movie + std::to_string(late)).starts_with("error\t701"))
      << metadata(movie + std::to_string(late));
  EXPECT_TRUE(SoapBrowse(priv).starts_with("error\t701")) << SoapBrowse(priv);
  // The library lists the open film only (the two of the fixture lie in
  // no source, which a lock closes too).
  const auto movies = Browse(movie);
  ASSERT_EQ(1U, movies.size()) << SoapBrowse(movie);
  EXPECT_EQ("Open", movies[0].second);
  for (const std::string& id :
       {"musicdb://albums/" + std::to_string(song.idAlbum) + "/",
        "musicdb://artists/" + std::to_string(song.GetArtistIDArray()[0]) + "/"})
    EXPECT_TRUE(metadata(id).starts_with("error\t701")) << id << ": " << metadata(id);
  for (const auto& [list, title] :
       {std::pair<std::string, std::string>{"musicdb://songs/", "Morning"},
        {"musicdb://albums/", "Day"}})
  {
    const auto music = Browse(list);
    ASSERT_EQ(1U, music.size()) << SoapBrowse(list);
    EXPECT_EQ(title, music[0].second);
  }

  std::string url;
  for (const std::vector<std::string>& fields :
       apptest::TabSplitLines(metadata(movie + std::to_string(open))))
  {
    if (fields.size() > 13 && fields[0] == "object")
      url = fields[13];
  }
  std::string code;
  testsupport::RunToolForOutput(
      {"curl", "-s", "--noproxy", "*", "-o", "/dev/null", "-w", "%{http_code}", url}, code);
  EXPECT_EQ("200", code) << url;
}
