// The built program as a media renderer under a flood of GENA
// subscriptions (python3 subscribers of several addresses of the link, one
// connection each): their number stays bounded, per address and in all,
// the oldest going first; the web server answers throughout, the program's
// descriptors stay few, and a volume change goes to the bounded set alone.
// Each subscription lasts its own lease. Under a flood of connections that
// never ask, the media server's and the renderer's HTTP servers keep a
// bounded share of them and answer every other address.

#include "application/test/JsonRpcClientRun.h"
#include "application/test/UPnPLink.h"
#include "testsupport/JsonRpcPort.h"
#include "testsupport/SilentConnections.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace playbacktest;

namespace
{

const std::string Flood = std::string(PEMTAR_SOURCE_DIR) + "/src/application/test/GenaFlood.py";
// The kit's bounds (compat/upnp/Eventing.h, compat/upnp/Connections.h).
constexpr size_t PerAddress = 8;
constexpr size_t InAll = 64;
constexpr size_t ConnectionsPerAddress = 16;
// The UPnP kit's own lines in the log (the extra logging component).
constexpr int UPnPLogs = 0x2000;

class UPnPSubscriptionsOnDisplayTest : public apptest::CUPnPLinkTest
{
protected:
  void SetUp() override
  {
    CUPnPLinkTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    if (!testsupport::HaveTool("curl"))
      GTEST_SKIP() << "curl is not installed";
    ASSERT_NO_FATAL_FAILURE(SwitchOnByDefault({"services.upnprenderer"}));
    if (IsSkipped())
      return;
    ASSERT_EQ(
        0, testsupport::RunTool(Command({"--test", m_root.Path("none.mkv")}), "", "", true, 60s));
    m_web = testsupport::FreeLoopbackPort();
    ASSERT_NO_FATAL_FAILURE(SetUserSettings(
        UserData(), {{"webserver", "true"}, {"webserverport", std::to_string(m_web)}}));
    m_tcp = testsupport::GiveJsonRpcAFreePort(UserData());
    EnterLink();
  }

  void TearDown() override
  {
    for (const pid_t pid : m_subscribers)
    {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    CUPnPLinkTest::TearDown();
  }

  void Start()
  {
    m_program.emplace(Command({"--debug"}, m_xvfb.Display()));
    ASSERT_TRUE(m_program->Started());
    ASSERT_TRUE(LogShows("starting upnp renderer", 1, 60s)) << Log();
    ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
    ASSERT_TRUE(testsupport::Eventually([&] { return !Saved("PortRenderer").empty(); }, 30s));
    ASSERT_TRUE(testsupport::Eventually([&] { return WebAnswers(); }, 60s)) << Log();
  }

  std::string EventUrl() const { return SavedUrl("PortRenderer") + "/RenderingControl/event"; }

  // More addresses of the link, for subscribers of their own.
  static void AddAddresses(int first, int last)
  {
    for (int host = first; host <= last; ++host)
      ASSERT_EQ(0,
                testsupport::RunTool({"ip", "addr", "add",
                                      "192.0.2." + std::to_string(host) + "/24", "dev", "upnp0"}));
  }

  // Subscribers started from the flood script; what it printed once they
  // are all subscribed: the status and SID of each, by address.
  CVariant Subscribe(const std::vector<std::string>& specs, const std::string& events,
                     const std::function<void()>& meanwhile = {})
  {
    const std::string printed = m_root.Path("flood" + std::to_string(m_subscribers.size()));
    std::vector<std::string> command = {"/usr/bin/python3", Flood, "flood", EventUrl(), events};
    command.insert(command.end(), specs.begin(), specs.end());
    m_subscribers.push_back(apptest::SpawnLogged(command, printed));
    std::string line;
    EXPECT_TRUE(testsupport::Eventually(
        [&] {
          if (meanwhile)
            meanwhile();
          // The script's one line of JSON, whole; its messages may come first.
          const std::string out = testsupport::ReadFile(printed);
          for (size_t at = 0, end = 0; (end = out.find('\n', at)) != std::string::npos;
               at = end + 1)
          {
            if (out[at] == '{')
            {
              line = out.substr(at, end - at);
              return true;
            }
          }
          return false;
        },
        240s))
        << testsupport::ReadFile(printed) << Log();
    return apptest::Json(line);
  }

  bool WebAnswers() const
  {
    std::string status;
    testsupport::RunToolForOutput({"curl", "-s", "-o", "/dev/null", "-w", "%{http_code}",
                                   "--max-time", "20", "-H", "Content-Type: application/json", "-d",
                                   apptest::Request("JSONRPC.Ping"),
                                   "http://127.0.0.1:" + std::to_string(m_web) + "/jsonrpc"},
                                  status, true);
    return status == "200";
  }

  size_t Descriptors() const
  {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         fs::directory_iterator("/proc/" + std::to_string(m_program->Pid()) + "/fd"))
      ++count;
    return count;
  }

  void SetVolume(int volume)
  {
    apptest::RunJsonRpcClient(
        "calls", m_tcp,
        {apptest::Request("Application.SetVolume", "{\"volume\":" + std::to_string(volume) + "}")},
        m_root.Path("volume.json"));
  }

  // The status a renewal of the subscription gets.
  int Renew(const std::string& sid) const
  {
    std::string status;
    testsupport::RunToolForOutput({"/usr/bin/python3", Flood, "renew", EventUrl(), sid, "300"},
                                  status, true);
    return std::atoi(status.c_str());
  }

  // The SIDs that heard an event after their first (SEQ above 0), with
  // how many each heard.
  static std::map<std::string, int> Heard(const std::string& events)
  {
    std::map<std::string, int> heard;
    for (const std::vector<std::string>& fields :
         apptest::TabSplitLines(testsupport::ReadFile(events)))
    {
      if (fields.size() > 2 && fields[0] == "notify" && fields[2] != "0")
        ++heard[fields[1]];
    }
    return heard;
  }

  std::optional<CRunning> m_program;
  std::vector<pid_t> m_subscribers;
  int m_web = 0;
  int m_tcp = 0;
};

} // namespace

// 300 subscriptions of one address, then ten each of nine others, in turn:
// each address keeps its newest 8, and of those the newest 64 in all stay,
// the last eight addresses'. The web server answers all along, the
// descriptors do not follow the flood, and a volume change reaches the 64
// and no one else.
TEST_F(UPnPSubscriptionsOnDisplayTest, AFloodStaysWithinTheBounds)
{
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(AddAddresses(40, 49));
  const size_t before = Descriptors();

  std::vector<std::string> specs = {"192.0.2.40:300"};
  for (int host = 41; host <= 49; ++host)
    specs.push_back("192.0.2." + std::to_string(host) + ":10");
  const std::string events = m_root.Path("events.txt");
  size_t pings = 0;
  const CVariant given = Subscribe(specs, events, [&] {
    EXPECT_TRUE(WebAnswers()) << Log();
    ++pings;
  });
  EXPECT_GT(pings, 0u);
  EXPECT_TRUE(WebAnswers());

  std::set<std::string> kept;
  std::set<std::string> dropped;
  for (int host = 40; host <= 49; ++host)
  {
    const CVariant& sids = given["192.0.2." + std::to_string(host)];
    ASSERT_TRUE(sids.isArray()) << apptest::Compact(given);
    for (unsigned int i = 0; i < sids.size(); ++i)
    {
      ASSERT_EQ(200, sids[i][0u].asInteger()) << host << " " << i;
      const bool newest = host >= 42 && i + PerAddress >= sids.size();
      (newest ? kept : dropped).insert(sids[i][1u].asString());
    }
  }
  ASSERT_EQ(InAll, kept.size());

  SetVolume(23);
  EXPECT_TRUE(testsupport::Eventually(
      [&] {
        const std::map<std::string, int> heard = Heard(events);
        return std::all_of(kept.begin(), kept.end(),
                           [&](const std::string& sid) { return heard.count(sid) != 0; });
      },
      60s))
      << testsupport::ReadFile(events).size() << Log();
  // A second change reaches them all too: by now the first has reached
  // whoever it was going to.
  SetVolume(24);
  EXPECT_TRUE(testsupport::Eventually(
      [&] {
        const std::map<std::string, int> heard = Heard(events);
        return std::all_of(kept.begin(), kept.end(), [&](const std::string& sid) {
          return heard.count(sid) != 0 && heard.at(sid) >= 2;
        });
      },
      60s));
  const std::map<std::string, int> heard = Heard(events);
  for (const auto& [sid, times] : heard)
  {
    EXPECT_EQ(1u, kept.count(sid)) << sid;
    EXPECT_LE(times, 4) << sid;
  }
  EXPECT_LT(Descriptors(), before + 40) << before;

  // A dropped subscription is not renewed; a kept one is.
  EXPECT_EQ(412, Renew(*dropped.begin()));
  EXPECT_EQ(200, Renew(*kept.begin()));

  ASSERT_EQ(0, kill(m_program->Pid(), SIGTERM));
  EXPECT_EQ(0, m_program->Wait(90s)) << Log();
}

// Two subscriptions taken together, one for a second and one for five
// minutes: once the short one's lease has ended (the kit says so in the
// log), a volume change reaches the long one alone, and only the long one
// can be renewed.
TEST_F(UPnPSubscriptionsOnDisplayTest, EachSubscriptionLastsItsOwnLease)
{
  ASSERT_NO_FATAL_FAILURE(SetUserSettings(
      UserData(), {{"extralogging", "true"}, {"setextraloglevel", std::to_string(UPnPLogs)}}));
  ASSERT_NO_FATAL_FAILURE(Start());
  const std::string events = m_root.Path("events.txt");
  const CVariant given = Subscribe({"192.0.2.30:1:1", "192.0.2.30:1:300"}, events);
  const std::string brief = given["192.0.2.30"][0u][1u].asString();
  const std::string lasting = given["192.0.2.30"][1u][1u].asString();
  ASSERT_FALSE(brief.empty()) << apptest::Compact(given);
  ASSERT_FALSE(lasting.empty()) << apptest::Compact(given);

  ASSERT_TRUE(LogShows("/RenderingControl/event: dropped a subscription of 192.0.2.30: its lease "
                       "ended",
                       1, 60s))
      << Log();
  SetVolume(12);
  EXPECT_TRUE(testsupport::Eventually([&] { return Heard(events).count(lasting) != 0; }, 60s))
      << Log();
  EXPECT_EQ(0u, Heard(events).count(brief));
  EXPECT_EQ(412, Renew(brief));
  EXPECT_EQ(200, Renew(lasting));

  ASSERT_EQ(0, kill(m_program->Pid(), SIGTERM));
  EXPECT_EQ(0, m_program->Wait(90s)) << Log();
}

// 500 connections of one address that never ask, to each of the media
// server's and the renderer's HTTP servers: each server keeps the newest of
// its share and lets the oldest go, the descriptors stay few, and another
// address, and the flood's own on a connection that asks, get the
// description.
TEST_F(UPnPSubscriptionsOnDisplayTest, SilentConnectionsLockNoOneOut)
{
  ASSERT_NO_FATAL_FAILURE(SwitchOnByDefault({"services.upnpserver"}));
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(LogShows("starting upnp server", 1, 60s)) << Log();
  ASSERT_TRUE(testsupport::Eventually([&] { return !Saved("Port").empty(); }, 30s));
  ASSERT_NO_FATAL_FAILURE(AddAddresses(40, 41));
  testsupport::AllowManyDescriptors();
  const size_t before = Descriptors();
  const auto described = [&](const std::string& from, const std::string& url) {
    std::string status;
    testsupport::RunToolForOutput({"curl", "-s", "-o", "/dev/null", "-w", "%{http_code}",
                                   "--max-time", "20", "--interface", from,
                                   url + "/description.xml"},
                                  status, true);
    return status == "200";
  };

  for (const char* device : {"Port", "PortRenderer"})
  {
    const int port = std::atoi(Saved(device).c_str());
    std::vector<int> silent;
    for (int i = 0; i < 500; ++i)
    {
      silent.push_back(testsupport::ConnectFrom("192.0.2.40", LinkAddress, port));
      ASSERT_GE(silent.back(), 0) << device << " " << i;
    }
    EXPECT_TRUE(testsupport::Eventually(
        [&] { return testsupport::StillOpen(silent) <= ConnectionsPerAddress; }, 60s))
        << device << " " << testsupport::StillOpen(silent);
    EXPECT_TRUE(testsupport::Closed(silent.front())) << device;
    EXPECT_FALSE(testsupport::Closed(silent.back())) << device;
    EXPECT_TRUE(testsupport::Eventually(
        [&] { return Descriptors() < before + 2 * ConnectionsPerAddress; }, 30s))
        << device << " " << before << " " << Descriptors();
    EXPECT_TRUE(described("192.0.2.41", SavedUrl(device))) << device << Log();
    EXPECT_TRUE(described("192.0.2.40", SavedUrl(device))) << device << Log();
    for (const int fd : silent)
      close(fd);
  }

  ASSERT_EQ(0, kill(m_program->Pid(), SIGTERM));
  EXPECT_EQ(0, m_program->Wait(90s)) << Log();
}
