// Wake-on-access through the program's wiring, on two private network
// namespaces joined by a veth pair: the test's own (wk0, 192.0.2.10/24, a
// default route over the veth so broadcasts leave only into the peer) and
// the server's (wk1, 192.0.2.20/24), where a python3 waker answers only the
// magic packet of wk1's address by starting its service.

#include "network/wakeonaccess/WakeOnAccess.h"
#include "application/ServiceWiring.h"
#include "database/DatabaseServices.h"
#include "filesystem/ProtocolFactoryServices.h"
#include "items/MediaSource.h"
#include "network/NetworkInstance.h"
#include "paths/URL.h"
#include "settings/MediaSourceSettings.h"
#include "settings/Settings.h"
#include "settings/test/SettingsFilesTestSupport.h"
#include "testsupport/Eventually.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ServerProcess.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <sched.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

constexpr const char* ServerAddress = "192.0.2.20";
constexpr const char* ServerMac = "02:AB:CD:00:02:14";
constexpr int ServicePort = 8445;

// The namespaces stay for the whole run: the job workers are started from
// the test's thread and keep the namespace they were started in.
class CLink
{
public:
  CLink() : m_namespace("pemtar-wake-" + std::to_string(getpid()))
  {
    if (geteuid() != 0)
    {
      m_error = "needs root, for private network namespaces";
      return;
    }
    if (unshare(CLONE_NEWNET) != 0)
    {
      m_error = "no private network namespace";
      return;
    }
    const std::string& ns = m_namespace;
    const std::vector<std::vector<std::string>> commands = {
        {"ip", "link", "set", "lo", "up"},
        {"ip", "netns", "add", ns},
        {"ip", "link", "add", "wk0", "type", "veth", "peer", "name", "wk1", "netns", ns},
        {"ip", "addr", "add", "192.0.2.10/24", "dev", "wk0"},
        {"ip", "link", "set", "wk0", "up"},
        {"ip", "route", "add", "default", "via", "192.0.2.1", "dev", "wk0"},
        {"ip", "-n", ns, "link", "set", "lo", "up"},
        {"ip", "-n", ns, "link", "set", "wk1", "address", ServerMac},
        {"ip", "-n", ns, "addr", "add", "192.0.2.20/24", "dev", "wk1"},
        {"ip", "-n", ns, "link", "set", "wk1", "up"},
    };
    for (const auto& command : commands)
    {
      if (testsupport::RunTool(command) != 0)
      {
        m_error = "failed: " + command[1] + " " + command[2] + " " + command[3];
        return;
      }
    }
    m_ready = true;
  }

  ~CLink() { testsupport::RunTool({"ip", "netns", "del", m_namespace}); }

  bool Ready() const { return m_ready; }
  const std::string& Error() const { return m_error; }
  const std::string& Namespace() const { return m_namespace; }

private:
  std::string m_namespace;
  bool m_ready = false;
  std::string m_error;
};

CLink* g_link = nullptr;

class CWaker
{
public:
  CWaker() : m_folder("pemtar-waker")
  {
    const std::string ready = m_folder.Path("ready");
    if (!m_process.Spawn(
            {"/usr/sbin/ip", "netns", "exec", g_link->Namespace(), "/usr/bin/python3",
             std::string(PEMTAR_SOURCE_DIR) + "/src/network/wakeonaccess/test/data/waker.py",
             ServerMac, m_folder.Path("packets.log"), ready, std::to_string(ServicePort)},
            m_folder.Path("waker.log")))
      return;
    m_running = testsupport::Eventually([&] { return std::filesystem::exists(ready); });
  }

  bool Running() const { return m_running; }
  std::string Output() const { return testsupport::ReadFile(m_folder / "waker.log"); }
  // One line a datagram ("<length> <hex>"), "woken" after the first magic one.
  std::string Packets() const { return testsupport::ReadFile(m_folder / "packets.log"); }
  std::vector<std::string> MagicPackets() const
  {
    std::vector<std::string> found;
    const std::string text = Packets();
    size_t start = 0;
    while (start < text.size())
    {
      size_t end = text.find('\n', start);
      if (end == std::string::npos)
        end = text.size();
      const std::string line = text.substr(start, end - start);
      if (line.rfind("102 ", 0) == 0)
        found.push_back(line.substr(4));
      start = end + 1;
    }
    return found;
  }

private:
  testsupport::CTempFolder m_folder;
  testsupport::CServerProcess m_process;
  bool m_running = false;
};

class WakeOnAccessTest : public settingstest::SpecialRootsTest
{
protected:
  static void SetUpTestSuite()
  {
    SpecialRootsTest::SetUpTestSuite();
    g_link = new CLink();
  }

  static void TearDownTestSuite()
  {
    delete g_link;
    g_link = nullptr;
  }

  void SetUp() override
  {
    SpecialRootsTest::SetUp();
    if (!g_link->Ready())
      GTEST_SKIP() << g_link->Error();
    std::filesystem::create_directory_symlink(std::filesystem::path(PEMTAR_DATA_DIR) / "settings",
                                              Path("vrin/system/settings"));
    SettingsComponents components;
    CWakeOnAccess::AddToComponents(components);
    CSettings::SetComponents(components);
    ASSERT_TRUE(CSettings::Get().Initialize());
    CSettings::Get().Load();
    CSettings::Get().SetLoaded();
    WireServices();
    NETWORK::CreateNetwork();
    // Switched on by the user once; each test then loads its file as a
    // profile load does.
    ASSERT_TRUE(CSettings::Get().SetBool(CWakeOnAccess::SettingId, true));
    ASSERT_TRUE(CSettings::Get().Save());
  }

  void TearDown() override
  {
    if (CSettings::Get().IsInitialized())
    {
      NETWORK::DeleteNetwork();
      CSettings::Get().Uninitialize();
    }
    CSettings::SetComponents({});
    SpecialRootsTest::TearDown();
  }

  // Loads the settings again, as a profile switch does; the object reads
  // its file then.
  void Reload(const std::string& wakeonlan)
  {
    Write("profile/wakeonlan.xml", wakeonlan);
    CSettings::Get().Unload();
    ASSERT_TRUE(CSettings::Get().Load());
    CSettings::Get().SetLoaded();
  }

  static std::string Entry(const std::string& host, const std::string& extra,
                           const std::string& mac = ServerMac)
  {
    return "<wakeup><host>" + host + "</host><mac>" + mac + "</mac>" + extra + "</wakeup>";
  }

  static std::string File(const std::string& entries, const std::string& head = "")
  {
    return "<onaccesswakeup>" + head + entries + "</onaccesswakeup>";
  }

  static bool Wake(const std::string& url)
  {
    return GetServices<ProtocolFactoryServices>()->wakeUpHost(CURL(url));
  }
};

} // namespace

// A sleeping host is woken by exactly one magic packet, the same bytes as
// the wakeonlan tool's, and the access goes ahead once its service answers;
// a second access within the timeout wakes nothing.
TEST_F(WakeOnAccessTest, ASleepingHostIsWokenOnceByItsMagicPacket)
{
  CWaker waker;
  ASSERT_TRUE(waker.Running()) << waker.Output();
  testsupport::CLogCapture log;
  Reload(File(Entry(ServerAddress, "<pingport>" + std::to_string(ServicePort) +
                                       "</pingport><waitonline>20</waitonline>"
                                       "<waitservices>0</waitservices>")));

  EXPECT_TRUE(Wake(std::string("smb://") + ServerAddress + "/share/movie.mkv"));
  EXPECT_TRUE(log.Has("WakeOnAccess sequence completed, server started")) << log.Text();
  EXPECT_EQ(waker.MagicPackets().size(), 1u) << waker.Packets();
  EXPECT_NE(waker.Packets().find("woken"), std::string::npos);

  EXPECT_TRUE(Wake(std::string("smb://") + ServerAddress + "/share/other.mkv"));
  EXPECT_EQ(log.Count("trigged by accessing"), 1u);

  ASSERT_EQ(testsupport::RunTool({"wakeonlan", "-i", "192.0.2.255", ServerMac}), 0);
  ASSERT_TRUE(testsupport::Eventually([&] { return waker.MagicPackets().size() == 2; }));
  const auto packets = waker.MagicPackets();
  EXPECT_EQ(packets[0], packets[1]);
}

// The MySQL connection asks with its own reason; a host that already
// answers gets no packet.
TEST_F(WakeOnAccessTest, AHostThatAnswersGetsNoPacket)
{
  CWaker waker;
  ASSERT_TRUE(waker.Running()) << waker.Output();
  testsupport::CLogCapture log;
  Reload(File(Entry(ServerAddress, "")));

  EXPECT_TRUE(GetServices<DatabaseServices>()->wakeUpHost(ServerAddress, "MySQL : MyVideos"));
  EXPECT_TRUE(log.Has("trigged by accessing : MySQL : MyVideos")) << log.Text();
  EXPECT_TRUE(log.Has("WakeOnAccess success exit, server already running"));
  EXPECT_TRUE(waker.MagicPackets().empty()) << waker.Packets();
}

// What lets an access through at once, and how each failing wait ends it.
TEST_F(WakeOnAccessTest, AccessesAndFailingWaits)
{
  struct Case
  {
    const char* name;
    std::string file;
    std::string url;
    bool result;
    const char* logged; // "" for no wake at all
    bool packet;
  };
  const std::string port = "<pingport>" + std::to_string(ServicePort) + "</pingport>";
  const Case cases[] = {
      {"no host", File(Entry(ServerAddress, "")), "special://temp/file.txt", true, "", false},
      {"no entry", File(Entry(ServerAddress, "")), "smb://192.0.2.99/share", true, "", false},
      {"waits of 0",
       File(Entry(ServerAddress, port + "<waitonline>0</waitonline>"
                                        "<waitonline2>0</waitonline2>")),
       std::string("smb://") + ServerAddress + "/share", false,
       "WakeOnAccess timeout/cancel while waiting for response", true},
      {"network wait of 0", File(Entry(ServerAddress, port), "<netinittimeout>0</netinittimeout>"),
       std::string("nfs://") + ServerAddress + "/export", false,
       "WakeOnAccess timeout/cancel while waiting for network", false},
      {"outside every subnet",
       File(Entry("198.51.100.7", port), "<netinittimeout>1</netinittimeout>"),
       "smb://198.51.100.7/share", false, "WakeOnAccess timeout/cancel while waiting for network",
       false},
      // The woken service accepts and closes without a byte: with the
      // readability bit that is no answer.
      {"readability bit",
       File(Entry(ServerAddress, port + "<pingmode>1</pingmode>"
                                        "<waitonline>2</waitonline>"
                                        "<waitonline2>0</waitonline2>")),
       std::string("smb://") + ServerAddress + "/share", false,
       "WakeOnAccess timeout/cancel while waiting for response", true},
      {"invalid mac", File(Entry(ServerAddress, port, "not-a-mac")),
       std::string("smb://") + ServerAddress + "/share", false,
       "WakeOnAccess failed to send. (Is it blocked by firewall?)", false},
  };
  for (const Case& c : cases)
  {
    CWaker waker;
    ASSERT_TRUE(waker.Running()) << waker.Output();
    testsupport::CLogCapture log;
    Reload(c.file);
    EXPECT_EQ(Wake(c.url), c.result) << c.name;
    if (*c.logged == '\0')
      EXPECT_FALSE(log.Has("WakeOnAccess [")) << c.name << "\n" << log.Text();
    else
      EXPECT_TRUE(log.Has(c.logged)) << c.name << "\n" << log.Text();
    if (c.packet)
      EXPECT_TRUE(testsupport::Eventually([&] { return waker.MagicPackets().size() == 1; }))
          << c.name;
    else
      EXPECT_TRUE(waker.MagicPackets().empty()) << c.name << "\n" << waker.Packets();
  }
  // The invalid address is reported once, by the packet's parser.
}

// The file's values are clamped, incomplete entries skipped, encoded hosts
// decoded; a file that does not parse keeps the entries in use.
TEST_F(WakeOnAccessTest, TheFileLoadsClampedAndKeepsEntriesOnFailure)
{
  testsupport::CLogCapture log;
  Reload(File(Entry("first", "<timeout>5</timeout><waitonline>900</waitonline>") +
                  "<wakeup><host>nomac</host><mac></mac></wakeup>" +
                  "<wakeup><host urlencoded=\"yes\">my%20server</host><mac>" + ServerMac +
                  "</mac><pingport>99999</pingport></wakeup>",
              "<netinittimeout>301</netinittimeout><netsettletime>9999</netsettletime>"));
  CWakeOnAccess& wake = CWakeOnAccess::GetInstance();
  EXPECT_TRUE(wake.IsEnabled());
  EXPECT_EQ(wake.GetNetInitSec(), 300);
  EXPECT_EQ(wake.GetNetSettleMs(), 5000);
  auto entries = wake.GetEntries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].host, "first");
  EXPECT_EQ(entries[0].timeout, std::chrono::seconds(10));
  EXPECT_EQ(entries[0].waitOnline, 600);
  EXPECT_EQ(entries[0].waitOnline2, 40);
  EXPECT_EQ(entries[1].host, "my server");
  EXPECT_EQ(entries[1].pingPort, 65535);
  EXPECT_TRUE(log.Has("CWakeOnAccess::LoadFromXML - Missing <mac> tag or it's empty"));

  for (const char* broken : {"<onaccesswakeup><wakeup>", "<otherroot/>"})
  {
    Reload(broken);
    EXPECT_EQ(wake.GetEntries().size(), 2u) << broken;
  }
  EXPECT_TRUE(log.Has("doesnt contain <onaccesswakeup>"));
}

// Saving the sources learns the hardware address of a source's host from
// the neighbour table and stores it; the same address in other letters
// writes nothing.
TEST_F(WakeOnAccessTest, SavingSourcesDiscoversTheHostsAddress)
{
  CWaker waker;
  ASSERT_TRUE(waker.Running()) << waker.Output();
  Reload(File("", "<netinittimeout>7</netinittimeout>"));

  CMediaSource share;
  share.FromNameAndPaths("video", "Server",
                         {std::string("smb://") + ServerAddress + "/share/Movies/"});
  ASSERT_TRUE(CMediaSourceSettings::Get().AddShare("video", share));

  const std::string file = Path("profile/wakeonlan.xml");
  const auto xpath = [&](const std::string& expression) {
    std::string output;
    testsupport::RunToolForOutput({"xmllint", "--xpath", expression, file}, output, true);
    while (!output.empty() && output.back() == '\n')
      output.pop_back();
    return output;
  };
  ASSERT_TRUE(testsupport::Eventually([&] {
    return xpath("string(/onaccesswakeup/wakeup/mac)") == ServerMac;
  })) << testsupport::ReadFile(file);
  EXPECT_EQ(xpath("string(/onaccesswakeup/wakeup/host)"), ServerAddress);
  EXPECT_EQ(xpath("string(/onaccesswakeup/netinittimeout)"), "7");
  EXPECT_EQ(xpath("string(/onaccesswakeup/netsettletime)"), "500");
  EXPECT_EQ(xpath("string(/onaccesswakeup/wakeup/timeout)"), "300");
  EXPECT_EQ(xpath("count(/onaccesswakeup/wakeup/*)"), "8");

  // The same address in lower case: discovery finds it in upper case and
  // leaves the file alone.
  std::string lower = testsupport::ReadFile(file);
  const std::string upper = ServerMac;
  std::string mac = upper;
  for (char& c : mac)
    c = static_cast<char>(tolower(c));
  lower.replace(lower.find(upper), upper.size(), mac);
  Reload(lower);
  testsupport::CLogCapture log;
  ASSERT_TRUE(CMediaSourceSettings::Get().AddShare("music", share));
  ASSERT_TRUE(testsupport::Eventually([&] { return log.Has("Mac discovered for host"); }))
      << log.Text();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(testsupport::ReadFile(file), lower);
}
