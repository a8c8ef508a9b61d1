/*
 * Runs the USB bus against a device list the test controls, and checks what it registers, reports
 * and writes as devices come and go. For a scanned device the bus asks COwner, which looks it up
 * in the mappings and hands a peripheral back through Register; the bus then reports additions and
 * removals to the same owner. The bus has a thread of its own, so the owner's records are locked
 * or atomic and the tests poll for results of later scans. The device list belongs to the bus, and
 * the tests keep a reference that is valid only while the bus lives.
 */
#include "PeripheralFolders.h"
#include "PluggedDevices.h"
#include "peripherals/PeripheralBusUSB.h"
#include "peripherals/PeripheralMappings.h"
#include "platform/win32/UsbDevices.h"
#include "testsupport/Eventually.h"
#include "testsupport/LogCapture.h"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

using namespace PERIPHERALS;

namespace
{
// The names of the process's threads, one a line.
std::string ReadTaskNames()
{
  std::string names;
  std::error_code error;
  // With the error code, a folder that cannot be opened gives an empty listing instead of an
  // exception.
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error))
    names += testsupport::ReadFile(task.path() / "comm");
  return names;
}

// Creates what the mappings cover, as the manager does.
class COwner : public IPeripheralBusOwner
{
public:
  // Keeps a reference, so the mappings must outlive the owner.
  explicit COwner(const CPeripheralMappings& mappings) : m_mappings(mappings) {}
  void CreatePeripheral(CPeripheralBus& bus, const DeviceScanResult& result) override
  {
    // Counted before the mapping is looked up, so devices without a mapping count too; the
    // hot-plug test relies on that to see repeated requests.
    ++asked;
    // The scan result is const, and the lookup fills in the mapped type, so it works on a copy.
    DeviceScanResult mapped = result;
    if (!m_mappings.GetMappingForDevice(bus.Type(), mapped) ||
        mapped.mappedType == PERIPHERAL_UNKNOWN)
      return;
    auto peripheral = std::make_unique<CPeripheral>(&m_mappings, mapped);
    // A peripheral that fails to initialise is destroyed here and never reaches the bus.
    if (peripheral->Initialise())
      bus.Register(std::move(peripheral));
  }
  void OnDeviceAdded(CPeripheralBus&, CPeripheral& peripheral) override
  {
    // The bus thread may call this while the test reads the list. The location is stored rather
    // than the peripheral, which may be gone by the time the test looks.
    std::lock_guard lock(m_lock);
    added.push_back(peripheral.FileLocation());
  }
  void OnDeviceDeleted(CPeripheralBus&, CPeripheral& peripheral) override
  {
    std::lock_guard lock(m_lock);
    deleted.push_back(peripheral.FileLocation());
  }
  void OnBusScanned(CPeripheralBus&) override {}

  std::vector<std::string> Added()
  {
    std::lock_guard lock(m_lock);
    return added;
  }
  std::vector<std::string> Deleted()
  {
    std::lock_guard lock(m_lock);
    return deleted;
  }

  std::atomic<int> asked{0};

private:
  const CPeripheralMappings& m_mappings;
  std::mutex m_lock;
  std::vector<std::string> added;
  std::vector<std::string> deleted;
};
} // namespace

class PeripheralBusTest : public PeripheralFolders
{
protected:
  void SetUp() override
  {
    PeripheralFolders::SetUp();
    // One mapping only: 046d:c52b becomes a peripheral, while the 1234:5678 device in the tests
    // stays unmapped.
    WriteMappings(R"(<peripherals>
      <peripheral vendor_product="046d:c52b" bus="usb" name="Receiver" mapTo="hid">
        <setting key="keymap" type="string" value=""/>
      </peripheral>
    </peripherals>)");
    ASSERT_TRUE(m_mappings.LoadMappings());
  }

  CPeripheralMappings m_mappings;
  // Declared after the mappings it refers to, and therefore destroyed before them.
  COwner m_owner{m_mappings};
};

TEST_F(PeripheralBusTest, HotPlugFollowsTheDevices)
{
  auto owned = std::make_unique<CPluggedDevices>();
  // Taken before the move below; afterwards the unique_ptr is empty and this reference is the only
  // way to change the list.
  CPluggedDevices& devices = *owned;
  devices.Set({Usb("1-1", "046d", "c52b"), Usb("1-2", "1234", "5678")}, false);
  CPeripheralBusUSB bus(m_owner, std::move(owned));
  ASSERT_TRUE(bus.Initialise());
  EXPECT_TRUE(bus.IsInitialised());
  // Checked without waiting, so the first scan has to be complete when Initialise returns. Two
  // devices are plugged in, but only the mapped one counts.
  EXPECT_EQ(1u, bus.GetNumberOfPeripherals());
  EXPECT_EQ((std::vector<std::string>{"peripherals://usb//sys/devices/usb1/1-1.dev"}),
            m_owner.Added());

  // A second one of the same kind, announced by the monitor: no 5 s wait.
  const int asked = m_owner.asked;
  devices.Set({Usb("1-1", "046d", "c52b"), Usb("1-2", "1234", "5678"), Usb("1-3", "046d", "c52b")},
              true);
  // The limit is shorter than the 5 s between regular scans, so a lost announcement fails here
  // instead of being hidden by the next scan.
  ASSERT_TRUE(testsupport::Eventually([&] { return bus.GetNumberOfPeripherals() == 2; },
                                      std::chrono::seconds(4)));
  // Both devices have the same ids, and the second one's path carries "_1" to tell them apart. The
  // changed case shows that the lookup ignores it.
  CPeripheral* second = bus.GetByPath("PERIPHERALS://USB//sys/devices/usb1/1-3_1.DEV");
  ASSERT_NE(nullptr, second);
  EXPECT_EQ(bus.GetPeripheral("/sys/devices/usb1/1-1")->SettingsFile(), second->SettingsFile());
  // The unmapped device is asked for again on every scan.
  EXPECT_GE(m_owner.asked - asked, 2);

  // A failed scan unregisters nothing.
  devices.works = false;
  // The failure is switched on before the list is emptied; otherwise a scan in between could
  // succeed with no devices and unregister both.
  devices.Set({}, true);
  const int scans = devices.scans;
  ASSERT_TRUE(testsupport::Eventually([&] { return devices.scans > scans; }));
  EXPECT_EQ(2u, bus.GetNumberOfPeripherals());
  bus.Clear();
}

TEST_F(PeripheralBusTest, RemovalAndClearWriteTheSettings)
{
  testsupport::CLogCapture log;
  auto owned = std::make_unique<CPluggedDevices>();
  CPluggedDevices& devices = *owned;
  devices.Set({Usb("1-1", "046d", "c52b"), Usb("2-1", "046d", "c52b")}, false);
  CPeripheralBusUSB bus(m_owner, std::move(owned));
  ASSERT_TRUE(bus.Initialise());
  ASSERT_EQ(2u, bus.GetNumberOfPeripherals());
  EXPECT_TRUE(testsupport::Eventually(
      [] { return ReadTaskNames().find("PeripBusUSB") != std::string::npos; }));

  // The list changes without an announcement, and the removal is reported directly instead, so its
  // effects can be checked at once. The device must be off the list first, or a later scan could
  // find it again.
  devices.Set({Usb("2-1", "046d", "c52b")}, false);
  bus.OnDeviceRemoved("/sys/devices/usb1/1-1");
  EXPECT_EQ((std::vector<std::string>{"peripherals://usb//sys/devices/usb1/1-1.dev"}),
            m_owner.Deleted());
  EXPECT_TRUE(log.Has("device removed from hid//sys/devices/usb1/1-1: Receiver (046D:C52B)"));
  EXPECT_TRUE(std::filesystem::exists(DataFile("usb_046D_C52B.xml")));

  // Both devices share this file, and the first removal has already written it. Deleting it makes
  // its return proof that Clear wrote the settings of the remaining device.
  std::filesystem::remove(DataFile("usb_046D_C52B.xml"));
  bus.Clear();
  EXPECT_EQ(0u, bus.GetNumberOfPeripherals());
  // Clear tells the owner nothing, and the destructor wrote the file.
  EXPECT_EQ(1u, m_owner.Deleted().size());
  EXPECT_TRUE(std::filesystem::exists(DataFile("usb_046D_C52B.xml")));
  // The bus thread has ended. It leaves the task list a moment after it
  // signalled its end, which is what Clear waits for.
  EXPECT_TRUE(testsupport::Eventually(
      [] { return ReadTaskNames().find("PeripBusUSB") == std::string::npos; }));
}
