/*
 * Checks how CUsbDeviceScan turns the records of a USB device source into scan results, and what
 * the udev source itself reports. The early tests work on made-up texts and records, and one
 * compares the udev source with the sysfs of the machine it runs on. The last two start the test
 * binary again as a child, under umockdev or a testbed script. An environment variable tells the
 * child to make the real checks, while the parent judges only its exit status and output.
 */
#include "peripherals/PeripheralBusUSB.h"
#include "platform/win32/UsbDevices.h"
#include "testsupport/TempFolder.h"

#include <algorithm>
#include <cstdlib>

#include <filesystem>
#include <memory>
#include <poll.h>
#include <vector>

#include <gtest/gtest.h>

using namespace PERIPHERALS;

namespace
{
// What udev would report, as the platform layer hands it on.
class CListedDevices : public IUsbDeviceSource
{
public:
  explicit CListedDevices(std::vector<UsbDeviceRecord> devices, bool works = true)
      : m_devices(std::move(devices)), m_works(works)
  {}
  // Appends instead of replacing, and hands over its records even when it reports failure.
  bool Enumerate(std::vector<UsbDeviceRecord>& devices) override
  {
    devices.insert(devices.end(), m_devices.begin(), m_devices.end());
    return m_works;
  }
  int MonitorFd() const override { return -1; }
  bool ReceiveChanges() override { return false; }

private:
  std::vector<UsbDeviceRecord> m_devices;
  bool m_works;
};

// The revision is fixed at 1201, which the hardware id test expects back as REV_1201.
UsbDeviceRecord Usb(const std::string& path, const std::string& vendor, const std::string& product,
                    std::vector<std::string> classes = {}, bool hidraw = false)
{
  UsbDeviceRecord record;
  record.sysPath = path;
  record.idVendor = vendor;
  record.idProduct = product;
  record.bcdDevice = "1201";
  record.interfaceClasses = std::move(classes);
  record.hasHidraw = hidraw;
  return record;
}
} // namespace

TEST(UsbDeviceScan, HardwareIdTexts)
{
  EXPECT_EQ("USB\\VID_046D&PID_C52B&REV_1201", UsbHardwareId(Usb("/a", "046d", "c52b")));
  // An id needs both a VID and a PID part, while the word in front and the case of the letters do
  // not matter. Empty digits still parse and give 0, unlike a missing part.
  const struct
  {
    const char* text;
    bool parsed;
    int vendor;
    int product;
  } cases[] = {{"USB\\VID_046D&PID_C52B&REV_1201", true, 0x046D, 0xC52B},
               {"usb\\vid_045e&pid_0719", true, 0x045E, 0x0719},
               {"HID&VID_2548&PID_1002", true, 0x2548, 0x1002},
               {"USB\\VID_046D&REV_1201", false, 0, 0},
               {"USB\\PID_C52B", false, 0, 0},
               {"USB\\VID_&PID_", true, 0, 0}};
  for (const auto& c : cases)
  {
    // Both start from -1, a value no case expects, so an output that was left unset shows up as a
    // failure.
    int vendor = -1;
    int product = -1;
    EXPECT_EQ(c.parsed, ParseUsbHardwareId(c.text, vendor, product)) << c.text;
    if (c.parsed)
    {
      EXPECT_EQ(c.vendor, vendor) << c.text;
      EXPECT_EQ(c.product, product) << c.text;
    }
  }
}

TEST(UsbDeviceScan, ResultsFromTheReportedDevices)
{
  auto source = std::make_unique<CListedDevices>(std::vector<UsbDeviceRecord>{
      Usb("/sys/devices/usb1/1-1", "046d", "c52b", {"03", "03"}),
      Usb("/sys/devices/usb1/1-2", "045e", "0719", {"ff"}),
      Usb("/sys/devices/usb1/1-3", "045e", "0719", {"ff"}, true),
      // The same path reported twice gives one result.
      Usb("/sys/devices/usb1/1-3", "045e", "0719", {"ff"}, true),
      Usb("/sys/devices/usb1/1-4", "", ""),
  });
  std::vector<std::pair<int, int>> asked;
  // The scan is expected to put this callback's answer into sequence: 1 for vendor 0x045E and 0
  // for the others.
  CUsbDeviceScan scan(std::move(source), [&](int vendor, int product) {
    asked.emplace_back(vendor, product);
    return vendor == 0x045E ? 1 : 0;
  });
  DeviceScanResults results;
  ASSERT_TRUE(scan.PerformDeviceScan(results));
  // Five records, one of them a repeat of 1-3, leave four results. This has to be an ASSERT
  // because the indexes below rely on it.
  ASSERT_EQ(4u, results.results.size());

  const DeviceScanResult& receiver = results.results[0];
  EXPECT_EQ("/sys/devices/usb1/1-1", receiver.location);
  EXPECT_EQ(0x046D, receiver.vendorId);
  EXPECT_EQ(0xC52B, receiver.productId);
  EXPECT_EQ(PERIPHERAL_HID, receiver.type);
  EXPECT_EQ(PERIPHERAL_BUS_USB, receiver.busType);
  EXPECT_EQ(0, receiver.sequence);
  // Class ff alone gives no type. The next result has the same ids and class and differs only in
  // its hidraw flag, so the flag must be what makes that one hid.
  EXPECT_EQ(PERIPHERAL_UNKNOWN, results.results[1].type);
  EXPECT_EQ(1, results.results[1].sequence);
  // A hidraw node below an interface of another class makes it hid too.
  EXPECT_EQ(PERIPHERAL_HID, results.results[2].type);
  // Attributes udev could not read give ids 0, as the text rule reads them.
  EXPECT_EQ(0, results.results[3].vendorId);
}

TEST(UsbDeviceScan, FailedEnumerationFailsTheScan)
{
  // Having no source must fail just as a failing source does. Neither scan gets a callback, so a
  // failed scan must manage without one.
  CUsbDeviceScan none(nullptr, nullptr);
  DeviceScanResults results;
  EXPECT_FALSE(none.PerformDeviceScan(results));
  CUsbDeviceScan broken(std::make_unique<CListedDevices>(std::vector<UsbDeviceRecord>{}, false),
                        nullptr);
  EXPECT_FALSE(broken.PerformDeviceScan(results));
  EXPECT_TRUE(results.results.empty());
}

TEST(UsbDeviceScan, UdevReportsThePresentDevices)
{
  std::unique_ptr<IUsbDeviceSource> source = OpenUdevUsbSource();
  ASSERT_NE(nullptr, source);
  std::vector<UsbDeviceRecord> devices;
  ASSERT_TRUE(source->Enumerate(devices));
  // A container may have no USB devices at all; what it has must match sysfs.
  size_t present = 0;
  // With error passed in, a missing directory gives an empty range instead of an exception, and
  // present stays 0.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/sys/bus/usb/devices", error))
  {
    // The directory lists interfaces such as 1-1:1.0 as well; only whole devices have an idVendor
    // file.
    if (std::filesystem::exists(entry.path() / "idVendor"))
      ++present;
  }
  EXPECT_EQ(present, devices.size());
  for (const UsbDeviceRecord& device : devices)
  {
    EXPECT_TRUE(std::filesystem::exists(device.sysPath + "/idVendor")) << device.sysPath;
    EXPECT_EQ(4u, device.idVendor.size()) << device.sysPath;
  }
  // No change is expected to be pending, so the call must come back with false and not wait for
  // one.
  EXPECT_FALSE(source->ReceiveChanges());
}

namespace
{
// Runs the current test again after the words given (a wrapper and the
// environment it needs), its output in the folder; the run must pass.
void PassesAgain(const std::string& before, const testsupport::CTempFolder& folder)
{
  // There is a current test only while a test body runs, so this helper must be called from one.
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  // The link is resolved here because in the child shell /proc/self/exe would name the shell. As
  // the shell reads the command, leading NAME=value words in before become the environment of the
  // run.
  const std::string command = before + " " +
                              std::filesystem::read_symlink("/proc/self/exe").string() +
                              " --gtest_filter=" + test->test_suite_name() + "." + test->name() +
                              " > " + folder.Path("out.txt") + " 2>&1";
  const int status = std::system(command.c_str());
  EXPECT_EQ(0, status) << testsupport::ReadFile(folder / "out.txt");
  // A filter that matches no test also ends with status 0, so the output must show that one test
  // really passed.
  EXPECT_NE(std::string::npos, testsupport::ReadFile(folder / "out.txt").find("[  PASSED  ] 1"));
}

// The first device has an interface of class 03 below it and must scan as hid; the second has no
// interface and must stay unknown. The paths here lack the /sys prefix that the records carry.
constexpr const char* TestbedDevices = R"(P: /devices/pci0000:00/usb1/1-1/1-1:1.0
E: SUBSYSTEM=usb
E: DEVTYPE=usb_interface
A: bInterfaceClass=03

P: /devices/pci0000:00/usb1/1-1
E: SUBSYSTEM=usb
E: DEVTYPE=usb_device
A: idVendor=046d
A: idProduct=c52b
A: bcdDevice=1201
A: product=Receiver

P: /devices/pci0000:00/usb1/1-2
E: SUBSYSTEM=usb
E: DEVTYPE=usb_device
A: idVendor=045e
A: idProduct=0719
A: bcdDevice=0100
)";
} // namespace

// udev's answers come from a testbed of made-up devices: the test runs
// itself again under umockdev's preload, which must start with the process.
TEST(UsbDeviceScan, UdevTestbedGivesTheDescribedDevices)
{
  // The variable is set by the command below, so its absence marks the parent run. The child finds
  // it, goes on to the checks and does not start a further child.
  if (std::getenv("PEMTAR_USB_TESTBED") == nullptr)
  {
    testsupport::CTempFolder folder("pemtar-usb");
    const std::string description = folder.Write("devices.umockdev", TestbedDevices);
    // An AddressSanitizer build refuses to start when another library is preloaded ahead of its
    // runtime; verify_asan_link_order=0 lifts that check for the preload used here.
    PassesAgain("PEMTAR_USB_TESTBED=1 ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0 "
                "umockdev-run -d " +
                    description + " --",
                folder);
    return;
  }

  std::unique_ptr<IUsbDeviceSource> source = OpenUdevUsbSource();
  ASSERT_NE(nullptr, source);
  std::vector<UsbDeviceRecord> devices;
  ASSERT_TRUE(source->Enumerate(devices));
  ASSERT_EQ(2u, devices.size());
  // Found by product id, so the test does not depend on the order of enumeration.
  const auto receiver = std::find_if(devices.begin(), devices.end(),
                                     [](const auto& device) { return device.idProduct == "c52b"; });
  ASSERT_NE(devices.end(), receiver);
  EXPECT_EQ("/sys/devices/pci0000:00/usb1/1-1", receiver->sysPath);
  EXPECT_EQ("046d", receiver->idVendor);
  EXPECT_EQ("1201", receiver->bcdDevice);
  EXPECT_EQ("Receiver", receiver->product);
  EXPECT_EQ((std::vector<std::string>{"03"}), receiver->interfaceClasses);

  // The scan takes over the source, so source must not be used from here on.
  CUsbDeviceScan scan(std::move(source), nullptr);
  DeviceScanResults results;
  ASSERT_TRUE(scan.PerformDeviceScan(results));
  ASSERT_EQ(2u, results.results.size());
  DeviceScanResult found;
  ASSERT_TRUE(results.GetDeviceOnLocation("/sys/devices/pci0000:00/usb1/1-1", found));
  EXPECT_EQ(PERIPHERAL_HID, found.type);
  ASSERT_TRUE(results.GetDeviceOnLocation("/sys/devices/pci0000:00/usb1/1-2", found));
  EXPECT_EQ(PERIPHERAL_UNKNOWN, found.type);
  EXPECT_EQ(0x0719, found.productId);
}

// The kernel tells of a removal before the device leaves sysfs: a device
// announced gone is gone from the scan made on the event, though sysfs still
// lists it. The test runs itself again over the testbed script, which
// announces the removal and leaves the device.
TEST(UsbDeviceScan, ADeviceAnnouncedGoneIsGoneWhileSysfsStillListsIt)
{
  const char* control = std::getenv("PEMTAR_USB_CONTROL");
  if (control == nullptr)
  {
    testsupport::CTempFolder folder("pemtar-usb");
    const std::string description = folder.Write("devices.umockdev", TestbedDevices);
    std::filesystem::create_directories(folder / "control");
    // env -i drops the rest of the environment, so the control folder has to be passed by name. It
    // is both the channel to the testbed and the mark of the child run.
    PassesAgain("/usr/bin/python3 " PEMTAR_SOURCE_DIR "/src/application/test/UsbTestbed.py " +
                    folder.Path("control") + " " + description + " -- env -i PEMTAR_USB_CONTROL=" +
                    folder.Path("control") + " ASAN_OPTIONS=detect_leaks=0",
                folder);
    return;
  }

  std::unique_ptr<IUsbDeviceSource> source = OpenUdevUsbSource();
  ASSERT_NE(nullptr, source);
  // The source must be monitoring before the removal is announced below, or the event could be
  // missed.
  ASSERT_GE(source->MonitorFd(), 0);
  std::vector<UsbDeviceRecord> devices;
  ASSERT_TRUE(source->Enumerate(devices));
  ASSERT_EQ(2u, devices.size());

  // Whole before the testbed sees it.
  const std::filesystem::path folder(control);
  testsupport::WriteFile(folder / "1.part", "/sys/devices/pci0000:00/usb1/1-2\n");
  // A rename within one folder is a single step, so the .announce name never shows a half-written
  // path.
  std::filesystem::rename(folder / "1.part", folder / "1.announce");
  pollfd ready{source->MonitorFd(), POLLIN, 0};
  // A bound for a hang only.
  ASSERT_EQ(1, poll(&ready, 1, 120000));
  // The event has to be taken before the next Enumerate, which is expected to leave the device out
  // because of it.
  ASSERT_TRUE(source->ReceiveChanges());
  // Shows that sysfs still has the device, so the fall from two records to one must come from the
  // announcement.
  EXPECT_TRUE(std::filesystem::exists("/sys/devices/pci0000:00/usb1/1-2/idVendor"));
  // Cleared first because a source may append to the vector, as CListedDevices does.
  devices.clear();
  ASSERT_TRUE(source->Enumerate(devices));
  ASSERT_EQ(1u, devices.size());
  EXPECT_EQ("/sys/devices/pci0000:00/usb1/1-1", devices[0].sysPath);
}
