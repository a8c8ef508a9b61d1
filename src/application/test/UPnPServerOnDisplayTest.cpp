// The built program as a media server: with the server switched on it
// answers a SOAP Browse of its root and of its movies, and marking a movie
// watched in the Videos window raises the update id of the movies
// container at a GENA subscriber. The program runs in a network namespace
// of the test thread's own (loopback and upnp0, 192.0.2.30, multicast on);
// python3 clients (SOAP with urllib, GENA with http.server) are the other
// side, and JSON-RPC drives the Videos window.

#include "application/ServiceWiring.h"
#include "application/test/JsonRpcClientRun.h"
#include "application/test/UPnPLink.h"
#include "database/Database.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/JsonRpcPort.h"
#include "video/VideoInfoTag.h"
#include "video/database/VideoDatabase.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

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

  // The "object" lines of the SOAP client for a Browse: id and title.
  std::vector<std::pair<std::string, std::string>> Browse(const std::string& id) const
  {
    std::string output;
    testsupport::RunToolForOutput({"/usr/bin/python3", Data + "soap.py",
                                   ServerUrl() + "/ContentDirectory/control",
                                   "urn:schemas-upnp-org:service:ContentDirectory:1", "Browse",
                                   "ObjectID=" + id, "BrowseFlag=BrowseDirectChildren", "Filter=*",
                                   "StartingIndex=0", "RequestedCount=0", "SortCriteria="},
                                  output);
    std::vector<std::pair<std::string, std::string>> objects;
    for (const std::vector<std::string>& fields : apptest::TabSplitLines(output))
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
  ASSERT_TRUE(LogShows("starting upnp server", 1, 60s)) << Log();
  ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
  ASSERT_TRUE(testsupport::Eventually([&] { return Browse("0").size() == 2; }, 30s)) << Log();
  const auto root = Browse("0");
  EXPECT_EQ(root[0], std::make_pair(std::string("musicdb://"), std::string("Music Library")));
  EXPECT_EQ(root[1], std::make_pair(std::string("library://video/"), std::string("Video Library")));
  const auto movies = Browse("videodb://movies/titles/");
  ASSERT_EQ(movies.size(), 2u) << Log();
  EXPECT_EQ(movies[0].second, "Alpha");

  const std::string events = m_root.Path("events.txt");
  std::jthread subscriber = GenaSubscriber(ServerUrl() + "/ContentDirectory/event", "40", events);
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
