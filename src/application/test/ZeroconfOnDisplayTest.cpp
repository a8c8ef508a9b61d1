// The built program where no Avahi daemon runs (a private system bus that
// nobody serves Avahi on): zeroconf publishing cannot start. A fresh start
// says so in the log only; switching it on, over HTTP or by the keys in
// Settings, is refused once with one message, and the setting stays off.
// So is AirPlay, which no sender finds unannounced.

#include "application/test/JsonRpcClientRun.h"
#include "application/test/PlaybackOnDisplay.h"
#include "testsupport/JsonRpcPort.h"
#include "testsupport/LoopbackListener.h"
#include "testsupport/ZeroconfLink.h"

#include <csignal>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace playbacktest;

namespace
{

constexpr const char* WebPassword = "web-Secret-81";
constexpr const char* Warning = "WARNING: ZeroconfMDNS: Zeroconf can't be started";
constexpr const char* MessageOpens = "------ Window Init (DialogOK.xml) ------";
constexpr const char* MessageCloses = "------ Window Deinit (DialogOK.xml) ------";

class ZeroconfOnDisplayTest : public PlaybackOnDisplayTest
{
protected:
  void SetUp() override
  {
    PlaybackOnDisplayTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    if (!testsupport::HaveTool("curl"))
      GTEST_SKIP() << "curl is not installed";
    m_link = std::make_unique<testsupport::CZeroconfLink>(false);
    if (!m_link->Running())
      GTEST_SKIP() << "no private bus: " << m_link->Error();
    m_port = testsupport::GiveJsonRpcAFreePort(UserData());
    // The shipped default (on): the tests' installations switch it off.
    const fs::path definitions = m_root / "install/system/settings/settings.xml";
    if (fs::is_symlink(definitions) || fs::is_symlink(definitions.parent_path()))
      return;
    std::string text = ReadFile(definitions);
    const size_t setting = text.find("<setting id=\"services.zeroconf\"");
    const size_t off = text.find("<default>false</default>", setting);
    ASSERT_LT(off, text.find("</setting>", setting));
    text.replace(off, 24, "<default>true</default>");
    testsupport::WriteFile(definitions, text);
  }

  // The AirPlay and AirTunes receivers on free ports of their own: the
  // probes are held open together, so that neither is the other's, nor the
  // JSON-RPC door's or the one given (the web server's).
  void GiveAirPlayFreePorts(int taken = 0)
  {
    std::vector<int> held;
    std::vector<int> ports;
    while (ports.size() < 2 && held.size() < 10)
    {
      int port = 0;
      held.push_back(testsupport::ListenOnLoopback(port));
      if (held.back() >= 0 && port != taken && port != m_port)
        ports.push_back(port);
    }
    for (const int fd : held)
      if (fd >= 0)
        close(fd);
    ASSERT_EQ(2u, ports.size());
    testsupport::WriteFile(UserData() / "advancedsettings.xml",
                           "<advancedsettings><airplayport>" + std::to_string(ports[0]) +
                               "</airplayport><airtunesport>" + std::to_string(ports[1]) +
                               "</airtunesport><jsonrpc><tcpport>" + std::to_string(m_port) +
                               "</tcpport></jsonrpc></advancedsettings>");
  }

  // warns: zeroconf is on, and its start finds no daemon.
  void Start(bool warns = true)
  {
    std::vector<std::string> command = Command({"--debug"}, m_xvfb.Display());
    command.insert(command.begin() + 2, std::string("DBUS_SYSTEM_BUS_ADDRESS=") +
                                            std::getenv("DBUS_SYSTEM_BUS_ADDRESS"));
    m_program.emplace(command);
    ASSERT_TRUE(m_program->Started());
    ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
    if (warns)
    {
      ASSERT_TRUE(LogShows(Warning, 1, 60s)) << Log();
    }
    ASSERT_TRUE(FindWindow());
  }

  CVariant Call(const std::string& method, const std::string& params = "{}")
  {
    const CVariant replies = apptest::RunJsonRpcClient(
        "calls", m_port, {apptest::Request(method, params)}, m_root.Path("calls.json"));
    return apptest::Json(replies[0u].asString());
  }

  std::string Label(const std::string& info)
  {
    return apptest::InfoLabels(m_port, {info}, m_root.Path("labels.json")).front();
  }

  bool Boolean(const std::string& condition)
  {
    return Call("VRIN.GetInfoBooleans",
                R"({"booleans":[")" + condition + R"("]})")["result"][condition]
        .asBoolean();
  }

  bool ZeroconfSetting()
  {
    return Call("Settings.GetSettingValue", R"({"setting":"services.zeroconf"})")["result"]["value"]
        .asBoolean();
  }

  // The refusal's message is shown once, reads why, and one OK closes it
  // for good: the screen takes keys again.
  void OneMessageAndOneOk()
  {
    ASSERT_TRUE(LogShows(MessageOpens, 1, 30s)) << Log();
    EXPECT_TRUE(ScreenReads("800x400+240+160", "Avahi daemon running", 30s, 6));
    Key("Return");
    ASSERT_TRUE(LogShows(MessageCloses, 1, 30s)) << Log();
    // Two passes of the main loop later the message has not come back.
    EXPECT_FALSE(Boolean("Window.IsVisible(okdialog)"));
    EXPECT_FALSE(Boolean("Window.IsVisible(okdialog)"));
    EXPECT_EQ(1u, CountOf(Log(), MessageOpens)) << Log();
  }

  // SIGTERM ends it cleanly: no crash, no sanitizer report (either would
  // end it with another status).
  void Terminate()
  {
    ASSERT_EQ(0, kill(m_program->Pid(), SIGTERM));
    EXPECT_EQ(0, m_program->Wait(90s)) << Log() << m_program->Stacks();
  }

  std::unique_ptr<testsupport::CZeroconfLink> m_link;
  std::optional<CRunning> m_program;
  int m_port = 0;
};

} // namespace

// A new user's first start: the missing daemon is one WARNING in the log,
// and no toast greets the user; a toast asked for afterwards still shows.
TEST_F(ZeroconfOnDisplayTest, AFreshStartWarnsInTheLogOnly)
{
  ASSERT_NO_FATAL_FAILURE(Start());
  // Two passes of the main loop after the start: a toast queued by it has
  // been opened by now.
  for (int pass = 0; pass < 2; ++pass)
    EXPECT_EQ(10000, Call("GUI.GetProperties",
                          R"({"properties":["currentwindow"]})")["result"]["currentwindow"]["id"]
                         .asInteger());
  EXPECT_EQ(0u, CountOf(Log(), "------ Window Init (DialogKaiToast.xml) ------")) << Log();
  EXPECT_EQ(1u, CountOf(Log(), Warning)) << Log();
  EXPECT_EQ(std::string::npos, Log().find("ERROR: ZeroconfMDNS")) << Log();
  Call("GUI.ShowNotification", R"({"title":"Probe","message":"shown"})");
  EXPECT_TRUE(LogShows("------ Window Init (DialogKaiToast.xml) ------", 1, 30s)) << Log();
  ASSERT_NO_FATAL_FAILURE(Terminate());
}

// Over HTTP with the web server's password, while AirTunes runs (whose
// refusal of zeroconf's stop once answered the start's undo, and the undo
// of that the next start, without end): the client is answered at once
// that nothing changed, and the screen shows why.
TEST_F(ZeroconfOnDisplayTest, ASwitchOverHttpIsRefusedOnce)
{
  ASSERT_EQ(0,
            testsupport::RunTool(Command({"--test", m_root.Path("none.mkv")}), "", "", true, 60s));
  const int web = testsupport::FreeLoopbackPort();
  ASSERT_NO_FATAL_FAILURE(SetUserSettings(UserData(), {{"webserver", "true"},
                                                       {"webserverport", std::to_string(web)},
                                                       {"webserverusername", "vrin"},
                                                       {"webserverpassword", WebPassword},
                                                       {"zeroconf", "false"},
                                                       {"airplay", "true"}}));
  ASSERT_NO_FATAL_FAILURE(GiveAirPlayFreePorts(web));
  ASSERT_NO_FATAL_FAILURE(Start(false));
  ASSERT_TRUE(LogShows("WebServer: Started the webserver", 1, 60s)) << Log();
  ASSERT_TRUE(LogShows("AIRTUNES: Successfully initialized", 1, 60s)) << Log();
  const size_t starts = CountOf(Log(), "starting zeroconf publishing");

  std::string answer;
  testsupport::RunToolForOutput(
      {"curl", "-s", "--max-time", "60", "-u", std::string("vrin:") + WebPassword, "-H",
       "Content-Type: application/json", "-d",
       apptest::Request("Settings.SetSettingValue",
                        R"({"setting":"services.zeroconf","value":true})"),
       "http://127.0.0.1:" + std::to_string(web) + "/jsonrpc"},
      answer, true);
  EXPECT_EQ(R"({"id":1,"jsonrpc":"2.0","result":false})", apptest::Compact(apptest::Json(answer)))
      << answer << Log();
  ASSERT_NO_FATAL_FAILURE(OneMessageAndOneOk());
  EXPECT_FALSE(ZeroconfSetting());
  EXPECT_EQ(starts + 1, CountOf(Log(), "starting zeroconf publishing")) << Log();
  ASSERT_NO_FATAL_FAILURE(Terminate());
}

// In Settings, Services, Zeroconf (an advanced setting: the Menu key shows
// it), a fresh profile's switch reads on while nothing is announced; off
// and on again, the start is refused once and the switch is off.
TEST_F(ZeroconfOnDisplayTest, ASwitchByKeysIsRefusedOnce)
{
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(OpenServicesSettings());
  Key("Menu");
  for (int i = 0; i < 10 && Label("System.CurrentControl") != "Zeroconf"; ++i)
    Key("Down");
  ASSERT_EQ("Zeroconf", Label("System.CurrentControl"));
  Key("Right");
  ASSERT_TRUE(testsupport::Eventually(
      [&] {
        return Label("System.CurrentControl").rfind("Announce services to other systems", 0) == 0;
      },
      20s))
      << Label("System.CurrentControl");
  ASSERT_TRUE(ZeroconfSetting());

  Key("Return");
  ASSERT_TRUE(testsupport::Eventually([&] { return !ZeroconfSetting(); }, 20s));
  EXPECT_EQ(0u, CountOf(Log(), MessageOpens)) << Log();
  Key("Return");
  ASSERT_NO_FATAL_FAILURE(OneMessageAndOneOk());
  EXPECT_FALSE(ZeroconfSetting());
  // The keys reach the settings again.
  Key("Escape");
  EXPECT_TRUE(LogShows("------ Window Deinit (SettingsCategory.xml) ------", 1, 20s)) << Log();
  ASSERT_NO_FATAL_FAILURE(Terminate());
}

// In Settings, Services, AirPlay, a fresh profile (zeroconf on, nothing
// announced) switches AirPlay on: refused once with zeroconf's message, the
// switch stays off and neither receiver starts.
TEST_F(ZeroconfOnDisplayTest, AirPlayThatCannotBeAnnouncedIsRefusedOnce)
{
  ASSERT_NO_FATAL_FAILURE(GiveAirPlayFreePorts());
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(ZeroconfSetting());
  ASSERT_NO_FATAL_FAILURE(OpenServicesSettings());
  for (int i = 0; i < 10 && Label("System.CurrentControl") != "AirPlay"; ++i)
    Key("Down");
  ASSERT_EQ("AirPlay", Label("System.CurrentControl"));
  Key("Right");
  ASSERT_TRUE(testsupport::Eventually(
      [&] { return Label("System.CurrentControl").rfind("Allow AirPlay", 0) == 0; }, 20s))
      << Label("System.CurrentControl");

  Key("Return");
  ASSERT_NO_FATAL_FAILURE(OneMessageAndOneOk());
  EXPECT_FALSE(
      Call("Settings.GetSettingValue", R"({"setting":"services.airplay"})")["result"]["value"]
          .asBoolean());
  EXPECT_TRUE(ZeroconfSetting());
  for (const char* started :
       {"AIRPLAY Server: Successfully initialized", "AIRTUNES: Successfully initialized"})
    EXPECT_EQ(std::string::npos, Log().find(started)) << Log();
  ASSERT_NO_FATAL_FAILURE(Terminate());
}
