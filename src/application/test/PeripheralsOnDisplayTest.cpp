// USB devices of a udev testbed as the built program sees them: those there
// at start join without a word, one plugged in later shows a toast, and so
// does its removal; the manager starts and stops with the program.

#include "application/test/JsonRpcClientRun.h"
#include "application/test/PlaybackOnDisplay.h"
#include "testsupport/JsonRpcPort.h"

#include <string>
#include <vector>

using namespace playbacktest;

namespace
{

constexpr const char* PresentDevices = R"(P: /devices/pci0000:00/usb1/1-1
E: SUBSYSTEM=usb
E: DEVTYPE=usb_device
A: idVendor=046d
A: idProduct=c52b
A: bcdDevice=1201

P: /devices/pci0000:00/usb1/1-1/1-1:1.0
E: SUBSYSTEM=usb
E: DEVTYPE=usb_interface
A: bInterfaceClass=03
)";

constexpr const char* PluggedDevice = R"(P: /devices/pci0000:00/usb1/1-2
E: SUBSYSTEM=usb
E: DEVTYPE=usb_device
A: idVendor=045e
A: idProduct=0719
A: bcdDevice=0100

P: /devices/pci0000:00/usb1/1-2/1-2:1.0
E: SUBSYSTEM=usb
E: DEVTYPE=usb_interface
A: bInterfaceClass=03
)";

constexpr const char* ToastShown = "------ Window Init (DialogKaiToast.xml) ------";
constexpr const char* ToastGone = "------ Window Deinit (DialogKaiToast.xml) ------";

class PeripheralsOnDisplayTest : public PlaybackOnDisplayTest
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
    m_root.Write("devices.umockdev", PresentDevices);
    m_port = testsupport::GiveJsonRpcAFreePort(UserData());
    // F9 opens the system settings, where the input category is the third.
    fs::create_directories(UserData() / "keymaps");
    testsupport::WriteFile(UserData() / "keymaps/settings.xml",
                           "<keymap><global><keyboard><f9>ActivateWindow(systemsettings)</f9>"
                           "</keyboard></global></keymap>");
  }

  std::string Label(const std::string& info)
  {
    return apptest::InfoLabels(m_port, {info}, m_root.Path("requests.json"))[0];
  }

  // The program over the testbed, which the control folder changes.
  std::vector<std::string> OverTestbed(const std::vector<std::string>& args)
  {
    std::vector<std::string> command = {
        "/usr/bin/python3", PEMTAR_SOURCE_DIR "/src/application/test/UsbTestbed.py",
        m_root.Path("control"), m_root.Path("devices.umockdev"), "--"};
    const std::vector<std::string> program = Command(args, m_xvfb.Display());
    command.insert(command.end(), program.begin(), program.end());
    return command;
  }

  int m_port = 0;
};

} // namespace

TEST_F(PeripheralsOnDisplayTest, PluggedDevicesShowAToastAndTheManagerStopsWithTheProgram)
{
  std::optional<CRunning> program;
  program.emplace(OverTestbed({"--debug"}));
  ASSERT_TRUE(program->Started());
  ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
  ASSERT_TRUE(FindWindow());
  // The USB bus and the CEC bus, which Debian's libcec finds no adapter for.
  EXPECT_TRUE(LogShows("PERIPHERALS::CPeripherals::Initialise - started with 2 buses")) << Log();
  EXPECT_TRUE(LogShows("new hid device registered on usb->/sys/devices/pci0000:00/usb1/1-1: "
                       "Keyboard (046D:C52B)"))
      << Log();
  // The device there at start joined without a toast.
  const size_t toasts = CountOf(Log(), ToastShown);

  m_root.Write("control/1.plug", PluggedDevice);
  ASSERT_TRUE(LogShows("new hid device registered on usb->/sys/devices/pci0000:00/usb1/1-2: "
                       "Wireless game receiver (045E:0719)"))
      << Log();
  EXPECT_TRUE(ShowsAToast(20s));
  EXPECT_TRUE(LogShows(ToastShown, toasts + 1));
  // Its key map is named from its ids and joins the key maps.
  EXPECT_TRUE(LogShows("adding keymapping for: v045Ep0719")) << Log();
  ASSERT_TRUE(LogShows(ToastGone, toasts + 1));

  m_root.Write("control/2.unplug", "/sys/devices/pci0000:00/usb1/1-2\n");
  ASSERT_TRUE(LogShows("device removed from hid//sys/devices/pci0000:00/usb1/1-2")) << Log();
  EXPECT_TRUE(ShowsAToast(20s));
  EXPECT_TRUE(LogShows(ToastShown, toasts + 2));
  EXPECT_TRUE(fs::exists(UserData() / "peripheral_data/usb_045E_0719.xml"));

  // The device present enables "input.peripherals", whose list shows it.
  ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
  Key("F9");
  ASSERT_TRUE(LogShows("------ Window Init (SettingsCategory.xml) ------")) << Log();
  for (const char* key : {"Down", "Down", "Right", "Return"})
    Key(key);
  ASSERT_TRUE(LogShows("------ Window Init (DialogSelect.xml) ------")) << Log();
  EXPECT_TRUE(testsupport::Eventually([&] {
    return Label("Container(6).ListItem(0).Label") == "Keyboard" ||
           Label("Container(3).ListItem(0).Label") == "Keyboard";
  }));
  Capture(m_xvfb.Display(), m_root / "list.png");
  Key("Escape");
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogSelect.xml) ------")) << Log();

  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait(90s)) << Log();
  EXPECT_TRUE(LogShows("PERIPHERALS::CPeripherals::Clear - stopped")) << Log();
  EXPECT_TRUE(fs::exists(UserData() / "peripheral_data/usb_046D_C52B.xml"));
}
