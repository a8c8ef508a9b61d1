// The machine's network in the built program on a display of its own: run in
// a private network namespace with one link at a known address, the program
// logs the host name, and System info's network page shows the link's state,
// hardware address, address, mask and gateway as ip(8) reports them.

#include "application/test/JsonRpcClientRun.h"
#include "application/test/PlaybackOnDisplay.h"
#include "core/TextUtils.h"
#include "testsupport/InternetCheck.h"
#include "testsupport/JsonRpcPort.h"
#include "testsupport/MulticastLink.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace playbacktest;

namespace
{

class NetworkInfoOnDisplayTest : public PlaybackOnDisplayTest
{
protected:
  std::string Label(int port, const std::string& info)
  {
    return apptest::InfoLabels(port, {info}, m_root.Path("requests.json"))[0];
  }
};

TEST_F(NetworkInfoOnDisplayTest, SystemInfoShowsTheFirstConnectedInterface)
{
  if (!testsupport::HaveTool("python3"))
    GTEST_SKIP() << "python3 is not installed";
  testsupport::CMulticastLink link;
  const std::string error = link.Enter("192.0.2.10");
  if (!error.empty())
    GTEST_SKIP() << error;
  // The kernel gives the link a hardware address of its own; ip(8) says which.
  std::string line;
  ASSERT_EQ(0, testsupport::RunToolForOutput({"ip", "-br", "link", "show", "upnp0"}, line));
  const std::vector<std::string> fields = TextUtils::Tokenize(line, " \n");
  ASSERT_LE(3u, fields.size()) << line;
  std::string mac = fields[2];
  TextUtils::ToUpper(mac);
  ASSERT_EQ(17u, mac.size()) << mac;

  const int port = testsupport::GiveJsonRpcAFreePort(UserData());
  testsupport::CheckInternetOnLoopback(UserData());
  fs::create_directories(UserData() / "keymaps");
  testsupport::WriteFile(UserData() / "keymaps/info.xml",
                         "<keymap><global><keyboard><f5>ActivateWindow(SystemInfo)</f5>"
                         "</keyboard></global></keymap>");
  const fs::path shots = "/tmp/shots-networkinfo";
  fs::create_directories(shots);

  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(StartOnHome(program));
  char hostName[256] = {};
  ASSERT_EQ(0, gethostname(hostName, sizeof(hostName) - 1));
  EXPECT_TRUE(LogShows(std::string("Local hostname: ") + hostName)) << Log();

  Key("F5");
  ASSERT_TRUE(LogShows("------ Window Init (SettingsSystemInfo.xml) ------", 1, 20s)) << Log();
  // The summary page first: its address line.
  EXPECT_TRUE(testsupport::Eventually(
      [&] { return Label(port, "Control.GetLabel(3)") == "IP address: 192.0.2.10"; }, 20s))
      << Label(port, "Control.GetLabel(3)");
  Key("Down");
  // The hardware address comes from the system information job.
  ASSERT_TRUE(testsupport::Eventually(
      [&] { return Label(port, "Control.GetLabel(3)") == "MAC address: " + mac; }, 30s))
      << Label(port, "Control.GetLabel(3)");
  EXPECT_EQ("Connected", Label(port, "Control.GetLabel(2)"));
  EXPECT_EQ("IP address: 192.0.2.10", Label(port, "Control.GetLabel(4)"));
  EXPECT_EQ("Subnet mask: 255.255.255.0", Label(port, "Control.GetLabel(5)"));
  EXPECT_EQ("Gateway: 192.0.2.1", Label(port, "Control.GetLabel(6)"));
  EXPECT_EQ(mac, Label(port, "Network.MacAddress"));
  EXPECT_EQ("192.0.2.10", Label(port, "Network.IPAddress"));
  std::this_thread::sleep_for(1s);
  Capture(m_xvfb.Display(), shots / "systeminfo-network.png");
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

} // namespace
