// The built program with an HDMI-CEC adapter: a stand-in libcec in the
// program's own system folder plays the TV, the amplifier and the remote
// over a Unix socket. The remote moves the focus, the keyboard's volume goes
// to the amplifier, quitting puts the TV to standby, and the adapter's
// settings dialog saves into its settings file.

#include "application/test/JsonRpcClientRun.h"
#include "application/test/PlaybackOnDisplay.h"
#include "testsupport/CecStandInServer.h"
#include "testsupport/JsonRpcPort.h"

#include <memory>
#include <string>
#include <vector>

using namespace playbacktest;

namespace
{

// A Pulse-Eight adapter as udev shows it (umockdev's description form): the
// program asks libcec for adapters only while such a device is there.
constexpr const char* PulseEightAdapter = R"(P: /devices/pci0000:00/usb1/1-3
E: SUBSYSTEM=usb
E: DEVTYPE=usb_device
A: idVendor=2548
A: idProduct=1001
A: bcdDevice=0200
)";

class CecOnDisplayTest : public PlaybackOnDisplayTest
{
protected:
  void SetUp() override
  {
    PlaybackOnDisplayTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    if (testsupport::RunTool(
            {"/usr/bin/python3", "-c", "import gi; gi.require_version('UMockdev', '1.0')"}, "", "",
            true) != 0)
      GTEST_SKIP() << "umockdev's GObject bindings are not installed";
    fs::create_directories(m_root / "control");
    m_root.Write("devices.umockdev", PulseEightAdapter);
    fs::create_symlink(PEMTAR_CEC_STANDIN, m_root / "install/system/libcec.so.6");
    m_server = std::make_unique<CCecStandInServer>(m_root.Path("cec.sock"));
    ASSERT_TRUE(m_server->IsValid());
    m_port = testsupport::GiveJsonRpcAFreePort(UserData());
    // F9 opens the system settings, where the input category is the third.
    fs::create_directories(UserData() / "keymaps");
    testsupport::WriteFile(UserData() / "keymaps/settings.xml",
                           "<keymap><global><keyboard><f9>ActivateWindow(systemsettings)</f9>"
                           "</keyboard></global></keymap>");
  }

  void TearDown() override { m_server.reset(); }

  // The program told where the stand-in's other end listens, over a udev
  // testbed that shows the adapter's USB device.
  void StartWithAdapter(std::optional<CRunning>& program)
  {
    std::vector<std::string> command = {
        "/usr/bin/python3", PEMTAR_SOURCE_DIR "/src/application/test/UsbTestbed.py",
        m_root.Path("control"), m_root.Path("devices.umockdev"), "--"};
    std::vector<std::string> started = Command({"--debug"}, m_xvfb.Display());
    started.insert(started.begin() + 2, "PEMTAR_CEC_STANDIN_SOCKET=" + m_root.Path("cec.sock"));
    command.insert(command.end(), started.begin(), started.end());
    program.emplace(command);
    ASSERT_TRUE(program->Started());
    ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
    ASSERT_TRUE(FindWindow());
    ASSERT_TRUE(LogShows("connection to the CEC adapter opened")) << Log();
    ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
  }

  std::string Label(const std::string& info)
  {
    return apptest::InfoLabels(m_port, {info}, m_root.Path("requests.json"))[0];
  }

  std::string SavedValue(const std::string& id)
  {
    std::string value;
    testsupport::RunToolForOutput({"xmllint", "--xpath",
                                   "string(//setting[@id='" + id + "']/@value)",
                                   (UserData() / "peripheral_data/cec_2548_1001.xml").string()},
                                  value, true);
    return value.substr(0, value.find_last_not_of("\n") + 1);
  }

  std::unique_ptr<CCecStandInServer> m_server;
  int m_port = 0;
};

} // namespace

TEST_F(CecOnDisplayTest, RemoteKeysAmplifierVolumeAndStandbyOnQuit)
{
  m_server->Set("audio", "1");
  std::optional<CRunning> program;
  StartWithAdapter(program);
  ASSERT_TRUE(LogShows("CEC capable amplifier found (Amplifier)")) << Log();

  // The TV remote's Up moves the focus on Home.
  const std::string before = Label("System.CurrentControl");
  m_server->SendToAdapter("key 1 0");
  m_server->SendToAdapter("key 1 120");
  EXPECT_TRUE(testsupport::Eventually([&] { return Label("System.CurrentControl") != before; }))
      << before << "\n"
      << Log();
  Capture(m_xvfb.Display(), m_root / "focus.png");

  // The keyboard's volume-up is one key press to the amplifier and its
  // release; the program's own volume stays.
  const std::string volume = Label("Player.Volume");
  Key("F10");
  ASSERT_TRUE(m_server->WaitFor("call SendKeyRelease 5 0")) << Log();
  EXPECT_EQ(1u, m_server->Count("call SendKeypress 5 65 0"));
  EXPECT_EQ(volume, Label("Player.Volume"));

  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait(90s)) << Log();
  EXPECT_EQ(1u, m_server->Count("call StandbyDevices 15")) << Log();
}

TEST_F(CecOnDisplayTest, SettingsDialogSavesOnOkOnly)
{
  std::optional<CRunning> program;
  StartWithAdapter(program);
  const auto openDialog = [&] {
    Key("F9");
    ASSERT_TRUE(LogShows("------ Window Init (SettingsCategory.xml) ------")) << Log();
    for (const char* key : {"Down", "Down", "Right", "Return"})
      Key(key);
    ASSERT_TRUE(LogShows("------ Window Init (DialogSelect.xml) ------")) << Log();
    Key("Return");
    ASSERT_TRUE(LogShows("------ Window Init (DialogPeripheralSettings.xml) ------")) << Log();
  };
  ASSERT_NO_FATAL_FAILURE(openDialog());
  Capture(m_xvfb.Display(), m_root / "dialog.png");
  EXPECT_EQ("CEC Adapter", Label("Control.GetLabel(2)"));

  // "enabled" is the first row: switched off, then cancelled. The adapter's
  // setting holds the change, its file does not.
  const fs::path file = UserData() / "peripheral_data/cec_2548_1001.xml";
  const std::string saved = fs::exists(file) ? ReadFile(file) : "";
  Key("Right");
  Key("Return");
  Capture(m_xvfb.Display(), m_root / "dialog-changed.png");
  Key("Escape");
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogPeripheralSettings.xml) ------")) << Log();
  EXPECT_EQ(saved, fs::exists(file) ? ReadFile(file) : "");

  // Opened again and confirmed with OK, below the last row: now it is saved,
  // and the adapter closes its connection.
  ASSERT_TRUE(LogShows("------ Window Init (DialogSelect.xml) ------", 2)) << Log();
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (DialogPeripheralSettings.xml) ------", 2)) << Log();
  Key("Right");
  for (int i = 0; i < 20; ++i)
    Key("Down");
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogPeripheralSettings.xml) ------", 2)) << Log();
  EXPECT_TRUE(testsupport::Eventually([&] { return SavedValue("enabled") == "0"; }))
      << (fs::exists(file) ? ReadFile(file) : "no file") << SavedValue("enabled");
  EXPECT_TRUE(LogShows("closing the CEC connection")) << Log();

  // Defaults asks first, then shows them at once; OK saves them.
  ASSERT_TRUE(LogShows("------ Window Init (DialogSelect.xml) ------", 3)) << Log();
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (DialogPeripheralSettings.xml) ------", 3)) << Log();
  Key("Right");
  for (int i = 0; i < 20; ++i)
    Key("Down");
  Key("Left");
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (DialogYesNo.xml) ------")) << Log();
  Key("Right");
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogYesNo.xml) ------")) << Log();
  Capture(m_xvfb.Display(), m_root / "dialog-defaults.png");
  Key("Right");
  for (int i = 0; i < 20; ++i)
    Key("Down");
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogPeripheralSettings.xml) ------", 3)) << Log();
  EXPECT_TRUE(testsupport::Eventually([&] { return SavedValue("enabled") == "1"; }))
      << (fs::exists(file) ? ReadFile(file) : "no file");
}
