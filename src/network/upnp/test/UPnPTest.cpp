// The UPnP service through the program's wiring, on a private link: a
// network namespace of the test thread's own with loopback and upnp0
// (192.0.2.30, multicast on). A python3 SSDP client and xmllint are the
// other side.

#include "network/upnp/UPnP.h"
#include "application/ServiceWiring.h"
#include "compat/upnp/UPnPKit.h"
#include "network/NetworkInstance.h"
#include "network/services/NetworkServices.h"
#include "network/services/NetworkServicesServices.h"
#include "network/upnp/UPnPSettings.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"
#include "settings/test/SettingsFilesTestSupport.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ToolRunner.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

using UPNP::CUPnP;

namespace
{
constexpr const char* LinkAddress = "192.0.2.30";

class CUPnPLink
{
public:
  CUPnPLink()
  {
    if (geteuid() != 0)
    {
      m_error = "needs root, for a private network namespace";
      return;
    }
    m_saved = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    if (m_saved < 0 || unshare(CLONE_NEWNET) != 0)
    {
      m_error = "no private network namespace";
      return;
    }
    const std::vector<std::vector<std::string>> commands = {
        {"ip", "link", "set", "lo", "up"},
        {"ip", "link", "add", "upnp0", "type", "ifb"},
        {"ip", "addr", "add", std::string(LinkAddress) + "/24", "dev", "upnp0"},
        {"ip", "link", "set", "upnp0", "multicast", "on", "up"},
        {"ip", "route", "add", "default", "via", "192.0.2.1"},
    };
    for (const auto& command : commands)
    {
      if (testsupport::RunTool(command) != 0)
      {
        m_error = "failed: ip " + command[1] + " " + command[2];
        return;
      }
    }
    m_ready = true;
  }
  ~CUPnPLink()
  {
    if (m_saved >= 0)
    {
      setns(m_saved, CLONE_NEWNET);
      close(m_saved);
    }
  }
  bool Ready() const { return m_ready; }
  const std::string& Error() const { return m_error; }

private:
  int m_saved = -1;
  bool m_ready = false;
  std::string m_error;
};

struct Answer
{
  std::map<std::string, std::string> fields;
  const std::string& operator[](const std::string& key) const
  {
    static const std::string none;
    const auto found = fields.find(key);
    return found == fields.end() ? none : found->second;
  }
};

// Every distinct answer to an M-SEARCH for the target on the link.
std::vector<Answer> Search(const std::string& target)
{
  std::string output;
  testsupport::RunToolForOutput({"/usr/bin/python3",
                                 std::string(PEMTAR_TEST_DATA) + "/ssdp_search.py", LinkAddress,
                                 target, "2.5"},
                                output);
  static const char* order[] = {"st",       "usn",         "server",       "cache",
                                "location", "http_server", "deviceType",   "friendlyName",
                                "UDN",      "modelName",   "manufacturer", "error"};
  std::vector<Answer> answers;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line))
  {
    Answer answer;
    size_t start = 0;
    for (const char* key : order)
    {
      const size_t end = line.find('\t', start);
      answer.fields[key] = line.substr(start, end == std::string::npos ? end : end - start);
      start = end == std::string::npos ? line.size() : end + 1;
    }
    answers.push_back(answer);
  }
  return answers;
}

// The text xmllint's XPath gives for the file ("" when there is none).
std::string XPath(const std::string& file, const std::string& path)
{
  std::string output;
  testsupport::RunToolForOutput({"xmllint", "--xpath", "string(" + path + ")", file}, output, true);
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r'))
    output.pop_back();
  return output;
}

class UPnPTest : public settingstest::SpecialRootsTest
{
protected:
  void SetUp() override
  {
    SpecialRootsTest::SetUp();
    m_link = std::make_unique<CUPnPLink>();
    if (!m_link->Ready())
      GTEST_SKIP() << m_link->Error();
    std::filesystem::create_directory_symlink(std::filesystem::path(PEMTAR_DATA_DIR) / "settings",
                                              Path("vrin/system/settings"));
    SettingsComponents components;
    CNetworkServices::AddToComponents(components);
    CUPnPSettings::AddToComponents(components);
    CSettings::SetComponents(components);
    ASSERT_TRUE(CSettings::Get().Initialize());
    CSettings::Get().SetLoaded();
    WireServices();
    NETWORK::CreateNetwork();
  }

  void TearDown() override
  {
    CUPnP::ReleaseInstance(true);
    if (CSettings::Get().IsInitialized())
    {
      NETWORK::DeleteNetwork();
      CSettings::Get().Uninitialize();
    }
    CSettings::SetComponents({});
    m_link.reset();
    SpecialRootsTest::TearDown();
  }

  std::string File() const { return Path("master/upnpserver.xml"); }

  static bool Start(int role) { return GetServices<NetworkServicesServices>()->startUPnP(role); }

  std::unique_ptr<CUPnPLink> m_link;
};

const Answer* Find(const std::vector<Answer>& answers, const std::string& st)
{
  for (const Answer& answer : answers)
    if (answer["st"] == st)
      return &answer;
  return nullptr;
}

} // namespace

// Both devices answer a search with the UUIDs of upnpserver.xml and the
// program's Server header; their descriptions read back with the device
// name; a second start keeps both identities and ports.
TEST_F(UPnPTest, ServerAndRendererAreFoundWithTheirSavedIdentity)
{
  CSettings& settings = CSettings::Get();
  ASSERT_TRUE(settings.SetString(CSettings::SETTING_SERVICES_DEVICENAME, "Den & Kitchen"));
  ASSERT_TRUE(settings.SetBool(CSettings::SETTING_SERVICES_UPNPSERVER, true));
  ASSERT_TRUE(settings.SetBool(CSettings::SETTING_SERVICES_UPNPRENDERER, true));
  CNetworkServices::GetInstance().Start();
  ASSERT_TRUE(CUPnP::IsInstantiated());

  const std::string serverUUID = XPath(File(), "/upnpserver/UUID");
  const std::string rendererUUID = XPath(File(), "/upnpserver/UUIDRenderer");
  const std::string serverPort = XPath(File(), "/upnpserver/Port");
  const std::string rendererPort = XPath(File(), "/upnpserver/PortRenderer");
  ASSERT_FALSE(serverUUID.empty());
  ASSERT_FALSE(rendererUUID.empty());
  EXPECT_NE(serverUUID, rendererUUID);

  struct
  {
    const char* type;
    std::string uuid;
    std::string port;
  } devices[] = {{"urn:schemas-upnp-org:device:MediaServer:1", serverUUID, serverPort},
                 {"urn:schemas-upnp-org:device:MediaRenderer:1", rendererUUID, rendererPort}};
  for (int round = 0; round < 2; ++round)
  {
    for (const auto& device : devices)
    {
      const auto answers = Search(device.type);
      const Answer* answer = Find(answers, device.type);
      ASSERT_NE(answer, nullptr) << device.type << " round " << round;
      EXPECT_EQ(answer->operator[]("usn"), "uuid:" + device.uuid + "::" + device.type);
      EXPECT_EQ(answer->operator[]("server"), "UPnP/1.0 DLNADOC/1.50 Mivo");
      EXPECT_EQ(answer->operator[]("cache"), "max-age=1800");
      EXPECT_NE(
          answer->operator[]("location").find(std::string(LinkAddress) + ":" + device.port + "/"),
          std::string::npos)
          << answer->operator[]("location");
      EXPECT_EQ(answer->operator[]("error"), "");
      EXPECT_EQ(answer->operator[]("http_server"), "UPnP/1.0 DLNADOC/1.50 Mivo");
      EXPECT_EQ(answer->operator[]("deviceType"), device.type);
      EXPECT_EQ(answer->operator[]("friendlyName"), "Den & Kitchen");
      EXPECT_EQ(answer->operator[]("UDN"), "uuid:" + device.uuid);
      EXPECT_EQ(answer->operator[]("modelName"), "Mivo");
      EXPECT_EQ(answer->operator[]("manufacturer"), "Vrin Foundation");
    }
    // Stop with waiting releases the service; the next start reads the file.
    CNetworkServices::GetInstance().Stop(true);
    EXPECT_FALSE(CUPnP::IsInstantiated());
    if (round == 0)
      CNetworkServices::GetInstance().Start();
  }
  EXPECT_TRUE(Search("ssdp:all").empty());
}

// upnpserver.xml as the server and the renderer leave it, from what the
// file held before.
TEST_F(UPnPTest, TheSettingsFileIsKeptAndMended)
{
  // A port of the link that something else holds.
  const int holder = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(listen(holder, 1), 0);
  socklen_t length = sizeof(address);
  getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length);
  const std::string busy = std::to_string(ntohs(address.sin_port));

  const std::string uuid = "5a1d0c1e-0000-4000-8000-00000000c0de";
  auto file = [&](const std::string& port, const std::string& max, const std::string& rport) {
    return "<upnpserver><UUID>" + uuid + "</UUID><Port>" + port + "</Port><MaxReturnedItems>" +
           max +
           "</MaxReturnedItems><UUIDRenderer></UUIDRenderer>"
           "<PortRenderer>" +
           rport + "</PortRenderer></upnpserver>";
  };
  struct Case
  {
    const char* name;
    std::string before; // "" = no file
    bool renderer;
    bool started;
    // Expected values; "*" any non-empty text other than the one before, "+" a positive
    // number other than the busy port.
    std::string uuid, port, max, uuidRenderer, portRenderer;
    bool badKept;
  };
  const Case cases[] = {
      {"first run", "", false, true, "*", "+", "200", "", "0", false},
      {"first run with the renderer", "", true, true, "*", "+", "200", "*", "+", false},
      {"busy port kept", file(busy, "0", "0"), false, true, uuid, busy, "200", "", "0", false},
      {"cap 10 raised", file("0", "10", "0"), false, true, uuid, "+", "30", "", "0", false},
      {"cap 0", file("0", "0", "0"), false, true, uuid, "+", "200", "", "0", false},
      {"cap negative", file("0", "-4", "0"), false, true, uuid, "+", "200", "", "0", false},
      {"cap 500 stays", file("0", "500", "0"), false, true, uuid, "+", "500", "", "0", false},
      {"other root", "<upnp><UUID>" + uuid + "</UUID></upnp>", false, true, "*", "+", "200", "",
       "0", true},
      {"damaged", "<upnpserver><UUID>" + uuid, false, true, "*", "+", "200", "", "0", true},
      {"negative renderer port retried", file("0", "0", "-1"), true, true, uuid, "+", "200", "*",
       "-1", false},
      {"negative server port not retried", file("-1", "0", "0"), false, false, uuid, "-1", "0", "",
       "0", false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(File());
    std::filesystem::remove(File() + ".bad");
    if (!c.before.empty())
      Write("master/upnpserver.xml", c.before);
    testsupport::CLogCapture log;
    EXPECT_EQ(Start(CNetworkServices::UPnPServer), c.started);
    if (c.renderer)
    {
      EXPECT_TRUE(Start(CNetworkServices::UPnPRenderer));
      EXPECT_TRUE(
          GetServices<NetworkServicesServices>()->isUPnPRunning(CNetworkServices::UPnPRenderer));
    }
    auto check = [&](const char* field, const std::string& expected) {
      const std::string value = XPath(File(), std::string("/upnpserver/") + field);
      if (expected == "*")
      {
        EXPECT_FALSE(value.empty()) << field;
        EXPECT_NE(value, uuid) << field;
      }
      else if (expected == "+")
      {
        EXPECT_GT(std::atoi(value.c_str()), 0) << field << " " << value;
        EXPECT_NE(value, busy) << field;
      }
      else
        EXPECT_EQ(value, expected) << field;
    };
    check("UUID", c.uuid);
    check("Port", c.port);
    check("MaxReturnedItems", c.max);
    check("UUIDRenderer", c.uuidRenderer);
    check("PortRenderer", c.portRenderer);
    EXPECT_EQ(std::filesystem::exists(File() + ".bad"), c.badKept);
    if (c.badKept)
    {
      EXPECT_EQ(testsupport::ReadFile(File() + ".bad"), c.before);
    }
    if (std::string(c.name) == "other root")
    {
      EXPECT_TRUE(log.Has("CUPnPSettings: error loading special://masterprofile/upnpserver.xml, no "
                          "<upnpserver> node"));
    }
    if (std::string(c.name) == "busy port kept")
    {
      const auto answers = Search("upnp:rootdevice");
      const Answer* answer = Find(answers, "upnp:rootdevice");
      ASSERT_NE(answer, nullptr);
      EXPECT_EQ(answer->operator[]("location").find(":" + busy + "/"), std::string::npos);
    }
    CUPnP::ReleaseInstance(true);
  }
  close(holder);
}

// The client and the controller share one control point: it lives while
// either runs. Switching the server on while the client runs restarts the
// client and the controller.
TEST_F(UPnPTest, TheControlPointLivesWhileTheClientOrTheControllerRuns)
{
  CSettings& settings = CSettings::Get();
  EXPECT_FALSE(settings.SetBool(CSettings::SETTING_SERVICES_UPNPCONTROLLER, true))
      << "the controller needs the server";
  CNetworkServices::GetInstance().Start();
  CUPnP* upnp = CUPnP::GetInstance();
  ASSERT_TRUE(upnp->IsClientStarted());
  EXPECT_FALSE(upnp->IsControllerStarted());
  // The server off keeps the controller's setting, not the controller.
  ASSERT_TRUE(settings.SetBool(CSettings::SETTING_SERVICES_UPNPSERVER, true));
  ASSERT_TRUE(settings.SetBool(CSettings::SETTING_SERVICES_UPNPCONTROLLER, true));
  EXPECT_TRUE(upnp->IsControllerStarted());
  ASSERT_TRUE(settings.SetBool(CSettings::SETTING_SERVICES_UPNPSERVER, false));
  EXPECT_FALSE(upnp->IsServerStarted());
  EXPECT_FALSE(upnp->IsControllerStarted());
  ASSERT_TRUE(upnp->IsClientStarted());

  testsupport::CLogCapture log;
  ASSERT_TRUE(settings.SetBool(CSettings::SETTING_SERVICES_UPNPSERVER, true));
  const std::string text = log.Text();
  const std::vector<std::string> order = {"starting upnp server", "stopping upnp client",
                                          "starting upnp client", "starting upnp controller"};
  size_t at = 0;
  for (const std::string& line : order)
  {
    at = text.find(line, at);
    ASSERT_NE(at, std::string::npos) << line << "\n" << text;
  }
  EXPECT_TRUE(upnp->IsServerStarted());
  ASSERT_TRUE(upnp->IsClientStarted());
  ASSERT_TRUE(upnp->IsControllerStarted());
  EXPECT_TRUE(upnp->HasControlPoint());

  CNetworkServices::GetInstance().StopUPnPClient();
  EXPECT_FALSE(upnp->IsClientStarted());
  EXPECT_TRUE(upnp->HasControlPoint());
  CNetworkServices::GetInstance().StopUPnPController();
  EXPECT_FALSE(upnp->HasControlPoint());
}

// The kit's records reach the log as "Platinum [logger]: message", at the
// mapped level, only with the UPnP component of the extra logging on; the
// libraries' own records (a port that is taken) come the same way.
TEST_F(UPnPTest, KitRecordsReachTheLogOnlyWithTheUPnPComponent)
{
  CUPnP::GetInstance();
  CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();
  struct
  {
    bool enabled;
    int mask;
    bool logged;
  } cases[] = {{true, 0x2000, true}, {true, 0x400, false}, {false, 0x2000, false}};
  for (const auto& c : cases)
  {
    advanced.extraLogEnabled = c.enabled;
    advanced.extraLogLevels = c.mask;
    testsupport::CLogCapture log;
    NPT_LogManager::Log("vrin.upnp.server", NPT_LOG_LEVEL_SEVERE, "a severe record");
    NPT_LogManager::Log("vrin.upnp", NPT_LOG_LEVEL_FINER, "below the configured level");
    EXPECT_EQ(log.Has("ERROR: Platinum [vrin.upnp.server]: a severe record"), c.logged)
        << log.Text();
    EXPECT_FALSE(log.Has("below the configured level"));
  }

  advanced.extraLogEnabled = true;
  advanced.extraLogLevels = 0x2000;
  {
    testsupport::CLogCapture log;
    const struct
    {
      int kit;
      const char* program;
    } levels[] = {{700, "FATAL"}, {650, "ERROR"}, {550, "WARNING"}, {450, "NOTICE"}, {350, "INFO"}};
    for (const auto& level : levels)
      NPT_LogManager::Log("vrin.upnp.renderer", level.kit, "level " + std::to_string(level.kit));
    for (const auto& level : levels)
    {
      EXPECT_TRUE(log.Has(std::string(level.program) + ": Platinum [vrin.upnp.renderer]: level " +
                          std::to_string(level.kit)))
          << log.Text();
    }
  }
  {
    const int holder = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(holder, 1), 0);
    socklen_t length = sizeof(address);
    getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length);
    Write("master/upnpserver.xml",
          "<upnpserver><Port>" + std::to_string(ntohs(address.sin_port)) + "</Port></upnpserver>");
    testsupport::CLogCapture log;
    EXPECT_TRUE(Start(CNetworkServices::UPnPServer));
    EXPECT_TRUE(log.Has("WARNING: Platinum [gupnp-context]: Unable to listen on")) << log.Text();
    close(holder);
  }
  advanced.extraLogEnabled = false;
  advanced.extraLogLevels = 0;
}

// The identity read from the file is forgotten when the settings unload (a
// profile switch), so the next profile's file is read afresh.
TEST_F(UPnPTest, UnloadingTheSettingsForgetsTheIdentity)
{
  ASSERT_TRUE(Start(CNetworkServices::UPnPServer));
  EXPECT_FALSE(CUPnPSettings::GetInstance().GetServerUUID().empty());
  CSettings::Get().Unload();
  EXPECT_TRUE(CUPnPSettings::GetInstance().GetServerUUID().empty());
  EXPECT_EQ(CUPnPSettings::GetInstance().GetMaximumReturnedItems(), 0);
}
