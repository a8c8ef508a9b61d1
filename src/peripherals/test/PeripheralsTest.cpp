/*
 * Runs the CPeripherals manager with fake hardware under it: a CPeripheralBusUSB that reads its
 * devices from CDevices, and a fake CEC bus that registers CFakeAdapter objects. Manager() wraps
 * both in a factory, and the buses come into being when Initialise calls it. A test then changes
 * the device list through m_devices and triggers a scan; the bus works on a thread of its own, so
 * toasts arrive later and the lists both sides touch are locked. m_devices and m_adapters are
 * borrowed pointers into the running buses and last no longer than these.
 */
#include "peripherals/Peripherals.h"
#include "PeripheralFolders.h"
#include "core/LocalizedStringServices.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "peripherals/PeripheralBusUSB.h"
#include "peripherals/PeripheralDevices.h"
#include "peripherals/PeripheralsServices.h"
#include "platform/win32/UsbDevices.h"
#include "settings/lib/Setting.h"
#include "testsupport/Eventually.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using namespace PERIPHERALS;

namespace
{
// The devices udev would report; the test changes them and wakes the bus.
class CDevices : public IUsbDeviceSource
{
public:
  // Called by the bus, possibly while a test thread is in Set, so the list is copied under the
  // lock. With works false the start of the bus fails.
  bool Enumerate(std::vector<UsbDeviceRecord>& devices) override
  {
    std::lock_guard lock(m_lock);
    devices = m_devices;
    return works;
  }
  int MonitorFd() const override { return -1; }
  bool ReceiveChanges() override { return false; }
  void Set(std::vector<UsbDeviceRecord> devices)
  {
    std::lock_guard lock(m_lock);
    m_devices = std::move(devices);
  }
  std::atomic<bool> works{true};

private:
  std::mutex m_lock;
  std::vector<UsbDeviceRecord> m_devices;
};

UsbDeviceRecord Usb(const std::string& port, const std::string& vendor, const std::string& product)
{
  UsbDeviceRecord record;
  record.sysPath = "/sys/devices/usb1/" + port;
  record.idVendor = vendor;
  record.idProduct = product;
  record.interfaceClasses = {"03"};
  return record;
}

// An adapter that records what the manager asks of it.
class CFakeAdapter : public CPeripheral, public ICecAdapter
{
public:
  CFakeAdapter(const std::string& location, bool audio)
      : CPeripheral(nullptr, Result(location)), audio(audio)
  {
    AddFeature(FEATURE_CEC);
    // The setting is a member and exists only once the base constructor is done, so it is added in
    // the body.
    AddSetting("use_tv_menu_language", &m_menuLanguage, 1);
  }
  bool HasAudioControl() override { return audio; }
  void VolumeUp() override { calls.push_back("up"); }
  void VolumeDown() override { calls.push_back("down"); }
  void ToggleMute() override { calls.push_back("mute"); }
  bool IsMuted() override { return muted; }
  uint32_t GetButton() override { return button; }
  uint32_t GetHoldTime() override { return 40; }
  // Nothing else clears the button, so a second keypress query shows whether the manager resets
  // what it has read.
  void ResetButton() override { button = 0; }
  bool ToggleDeviceState(int mode) override
  {
    calls.push_back("state " + std::to_string(mode));
    return mode == 1;
  }

  bool audio;
  bool muted = false;
  uint32_t button = 0;
  std::vector<std::string> calls;

private:
  // Static because it runs for the base constructor's argument, before the object exists.
  static DeviceScanResult Result(const std::string& location)
  {
    DeviceScanResult result(PERIPHERAL_BUS_CEC);
    result.location = location;
    result.mappedType = PERIPHERAL_CEC;
    return result;
  }
  CSettingBool m_menuLanguage{"use_tv_menu_language", 1, true};
};

// Stands in for the CEC bus: its adapters are there from the first scan.
class CFakeCecBus : public CPeripheralBus
{
public:
  CFakeCecBus(IPeripheralBusOwner& owner, std::vector<CFakeAdapter*>& adapters, int count)
      : CPeripheralBus("PeripBusCEC", owner, PERIPHERAL_BUS_CEC), m_count(count),
        m_adapters(adapters)
  {
    SetNeedsPolling(false);
  }

protected:
  bool PerformDeviceScan(DeviceScanResults& results) override
  {
    // Each scan reports all adapters, but one is made only when its location is not registered
    // yet, so m_adapters gets no duplicates from later scans.
    for (int i = 0; i < m_count; ++i)
    {
      const std::string location = "cec" + std::to_string(i);
      if (!HasPeripheral(location))
      {
        auto adapter = std::make_unique<CFakeAdapter>(location, i > 0);
        adapter->Initialise();
        // The raw pointer is taken before Register is given ownership, as adapter cannot be used
        // after the move.
        m_adapters.push_back(adapter.get());
        Register(std::move(adapter));
      }
      DeviceScanResult result(PERIPHERAL_BUS_CEC);
      result.location = location;
      results.results.push_back(result);
    }
    return true;
  }

private:
  int m_count;
  std::vector<CFakeAdapter*>& m_adapters;
};

class CCountingObserver : public Observer
{
public:
  void Notify(const Observable&, const ObservableMessage message) override
  {
    if (message == 11)
      ++changes;
  }
  std::atomic<int> changes{0};
};
} // namespace

class PeripheralsTest : public PeripheralFolders
{
protected:
  void SetUp() override
  {
    PeripheralFolders::SetUp();
    WriteMappings(R"(<peripherals>
      <peripheral vendor_product="046d:c52b" bus="usb" name="Receiver" mapTo="hid"/>
      <peripheral vendor_product="2548:1001" bus="usb" name="CEC Adapter" mapTo="cec"/>
    </peripherals>)");
    m_services.Update([this](PeripheralsServices& s) {
      s.notify = [this](const std::string& caption, const std::string& text) {
        // Toasts for later changes come from the bus thread, so the list is locked against
        // Toasts().
        std::lock_guard lock(m_lock);
        m_toasts.push_back(caption + ": " + text);
      };
    });
    m_strings.Update([](LocalizedStringServices& s) {
      // Texts show their ids, so the tests do not depend on a language file: id 35005 reads
      // #35005.
      s.getLocalizedString = [](uint32_t id) { return "#" + std::to_string(id); };
    });
  }

  // A manager over a USB bus on m_devices and, with cecAdapters, a CEC bus.
  std::unique_ptr<CPeripherals> Manager(int cecAdapters = -1)
  {
    return std::make_unique<CPeripherals>([this, cecAdapters](IPeripheralBusOwner& owner) {
      // The factory runs on each start of the manager, not when it is constructed. A count of -1
      // leaves the CEC bus out, 0 adds one without adapters.
      ++m_madeBuses;
      std::vector<std::unique_ptr<CPeripheralBus>> buses;
      auto source = std::make_unique<CDevices>();
      m_devices = source.get();
      // m_present is copied at the start; after that a test changes the devices with Set. The bus
      // owns the source, and a new start replaces m_devices.
      m_devices->Set(m_present);
      buses.push_back(std::make_unique<CPeripheralBusUSB>(owner, std::move(source)));
      if (cecAdapters >= 0)
        buses.push_back(std::make_unique<CFakeCecBus>(owner, m_adapters, cecAdapters));
      return buses;
    });
  }

  std::vector<std::string> Toasts()
  {
    std::lock_guard lock(m_lock);
    return m_toasts;
  }

  testsupport::CScopedServices<PeripheralsServices> m_services;
  testsupport::CScopedServices<LocalizedStringServices> m_strings;
  std::vector<UsbDeviceRecord> m_present;
  CDevices* m_devices = nullptr;
  std::vector<CFakeAdapter*> m_adapters;
  int m_madeBuses = 0;
  std::mutex m_lock;
  std::vector<std::string> m_toasts;
};

TEST_F(PeripheralsTest, StartsOnceAndToastsOnlyLaterChanges)
{
  m_present = {Usb("1-1", "046d", "c52b"), Usb("1-2", "2548", "1001")};
  auto manager = Manager();
  CCountingObserver observer;
  manager->RegisterObserver(&observer);
  manager->Initialise();
  manager->Initialise();
  EXPECT_EQ(1, m_madeBuses);
  // A CEC mapping on the USB bus makes nothing.
  EXPECT_EQ(1u, manager->GetNumberOfPeripherals());
  EXPECT_TRUE(manager->HasPeripheralWithFeature(FEATURE_HID));
  EXPECT_TRUE(Toasts().empty());
  // The number of notices is not fixed, so only a lower bound is checked.
  EXPECT_GE(observer.changes, 1);

  m_devices->Set(
      {Usb("1-1", "046d", "c52b"), Usb("1-2", "2548", "1001"), Usb("1-3", "046d", "c52b")});
  manager->TriggerDeviceScan(PERIPHERAL_BUS_USB);
  // The scan runs on the bus thread, so the result is waited for.
  ASSERT_TRUE(testsupport::Eventually([&] { return Toasts().size() == 1; }));
  EXPECT_EQ("#35005: Receiver", Toasts()[0]);
  // Two devices go, but 1-2 never was a peripheral, so one toast follows.
  m_devices->Set({Usb("1-3", "046d", "c52b")});
  manager->TriggerDeviceScan();
  ASSERT_TRUE(testsupport::Eventually([&] { return Toasts().size() == 2; }));
  EXPECT_EQ("#35006: Receiver", Toasts()[1]);
  EXPECT_EQ(1u, manager->GetNumberOfPeripherals());

  manager->Clear();
  EXPECT_FALSE(manager->IsStarted());
  EXPECT_EQ(0u, manager->GetNumberOfPeripherals());
  EXPECT_TRUE(std::filesystem::exists(DataFile("usb_046D_C52B.xml")));
  manager->Initialise();
  EXPECT_EQ(2, m_madeBuses);
  // The observer is declared after the manager and destroyed first, so it has to leave the manager
  // before the test ends.
  manager->UnregisterObserver(&observer);
}

TEST_F(PeripheralsTest, PathsLeadToTheirPeripherals)
{
  m_present = {Usb("1-1", "046d", "c52b")};
  auto manager = Manager(1);
  manager->Initialise();
  const struct
  {
    // A path may name all, a bus, or a device on a bus. The listing goes by the bus alone, so the
    // absent device 9-9 still lists the one on USB; only GetByPath looks at the location. The
    // second slash after usb is the start of the location itself.
    const char* path;
    int listed;
    bool found;
  } cases[] = {
      {"peripherals://all/", 2, false},
      {"PERIPHERALS://ALL", 2, false},
      {"peripherals://usb/", 1, false},
      {"peripherals://cec", 1, false},
      {"peripherals://USB//sys/devices/usb1/1-1.dev", 1, true},
      {"peripherals://usb//sys/devices/usb1/9-9.dev", 1, false},
      {"peripherals://pci/", 0, false},
      {"special://profile/", 0, false},
      {"peripherals:/", 0, false},
  };
  for (const auto& c : cases)
  {
    CFileItemList items;
    manager->GetDirectory(c.path, items);
    EXPECT_EQ(c.listed, items.Size()) << c.path;
    EXPECT_EQ(c.found, manager->GetByPath(c.path) != nullptr) << c.path;
  }

  CFileItemList items;
  manager->GetDirectory("peripherals://usb/", items);
  ASSERT_EQ(1, items.Size());
  const CFileItem& item = *items[0];
  EXPECT_EQ("Receiver", item.GetLabel());
  EXPECT_EQ(manager->GetByPath(item.GetPath()),
            manager->GetPeripheralAtLocation("/sys/devices/usb1/1-1", PERIPHERAL_BUS_USB));
  EXPECT_EQ("046D", item.GetProperty("vendor").asString());
  EXPECT_EQ("C52B", item.GetProperty("product").asString());
  EXPECT_EQ("usb", item.GetProperty("bus").asString());
  EXPECT_EQ("hid", item.GetProperty("class").asString());
  EXPECT_EQ("/sys/devices/usb1/1-1", item.GetProperty("location").asString());
  EXPECT_EQ("#24051 #13205", item.GetProperty("Addon.Summary").asString());
  EXPECT_EQ(nullptr, manager->GetPeripheralAtLocation("/sys/devices/usb1/1-1", PERIPHERAL_BUS_CEC));
  EXPECT_EQ(manager->GetBusByType(PERIPHERAL_BUS_CEC), manager->GetBusWithDevice("cec0"));
}

TEST_F(PeripheralsTest, ActionsAndStatesGoToTheCecAdapters)
{
  {
    // Without an adapter nothing is handled, so the application mutes itself.
    auto manager = Manager();
    manager->Initialise();
    EXPECT_FALSE(manager->OnAction(CAction(ActionMute)));
    EXPECT_FALSE(manager->IsMuted());
    uint32_t code = 0;
    uint32_t held = 0;
    EXPECT_FALSE(manager->GetNextKeypress(0, code, held));
    EXPECT_FALSE(manager->ToggleDeviceState(0, 0));
  }

  auto manager = Manager(2);
  manager->Initialise();
  // The adapters are made by the first scan, within Initialise, so they are here at once; the two
  // indexes below need them.
  ASSERT_EQ(2u, m_adapters.size());
  CFakeAdapter& first = *m_adapters[0];
  CFakeAdapter& second = *m_adapters[1];

  // A volume action with amount 0 counts as not handled and reaches no adapter, as the list of
  // calls shows.
  EXPECT_FALSE(manager->OnAction(CAction(ActionVolumeUp, 0.0f)));
  EXPECT_TRUE(manager->OnAction(CAction(ActionVolumeUp, 1.0f)));
  EXPECT_TRUE(manager->OnAction(CAction(ActionVolumeDown, 1.0f)));
  EXPECT_TRUE(manager->OnAction(CAction(ActionMute)));
  EXPECT_FALSE(manager->OnAction(CAction(ActionPause)));
  // Only the one with audio control.
  EXPECT_TRUE(first.calls.empty());
  EXPECT_EQ((std::vector<std::string>{"up", "down", "mute"}), second.calls);
  EXPECT_FALSE(manager->IsMuted());
  // One muted adapter is enough, even the one without audio control.
  first.muted = true;
  EXPECT_TRUE(manager->IsMuted());

  second.calls.clear();
  // The second argument picks the adapter: 1 is second, 2 does not exist. With 0 the call does
  // reach first, and false is its own answer to mode 2.
  EXPECT_TRUE(manager->ToggleDeviceState(1, 1));
  EXPECT_TRUE(first.calls.empty());
  EXPECT_EQ((std::vector<std::string>{"state 1"}), second.calls);
  EXPECT_FALSE(manager->ToggleDeviceState(1, 2));
  EXPECT_FALSE(manager->ToggleDeviceState(2, 0));
  EXPECT_EQ((std::vector<std::string>{"state 2"}), first.calls);

  second.button = 166;
  uint32_t code = 0;
  uint32_t held = 0;
  // The first adapter has no button, so the press comes from the second, with its hold time of 40.
  // It is handed out once: the next call finds the button reset.
  EXPECT_TRUE(manager->GetNextKeypress(0, code, held));
  EXPECT_EQ(166u, code);
  EXPECT_EQ(40u, held);
  EXPECT_FALSE(manager->GetNextKeypress(0, code, held));

  // A language chosen here wins over the TV's menu language.
  CSettingString language("locale.language", 1, "resource.language.de_de");
  manager->OnSettingChanged(&language);
  EXPECT_FALSE(first.GetSettingBool("use_tv_menu_language"));
  EXPECT_FALSE(second.GetSettingBool("use_tv_menu_language"));
}

TEST_F(PeripheralsTest, ABusThatCannotStartIsDropped)
{
  testsupport::CLogCapture log;
  auto manager = std::make_unique<CPeripherals>([this](IPeripheralBusOwner& owner) {
    auto source = std::make_unique<CDevices>();
    source->works = false;
    std::vector<std::unique_ptr<CPeripheralBus>> buses;
    buses.push_back(std::make_unique<CPeripheralBusUSB>(owner, std::move(source)));
    buses.push_back(std::make_unique<CFakeCecBus>(owner, m_adapters, 0));
    return buses;
  });
  manager->Initialise();
  EXPECT_TRUE(log.Has("PERIPHERALS::CPeripherals::Initialise - failed to initialise bus usb"));
  EXPECT_EQ(nullptr, manager->GetBusByType(PERIPHERAL_BUS_USB));
  EXPECT_NE(nullptr, manager->GetBusByType(PERIPHERAL_BUS_CEC));
}

// Listing from the GUI while devices come and go on the bus thread.
TEST_F(PeripheralsTest, ListingWhileDevicesComeAndGo)
{
  auto manager = Manager();
  manager->Initialise();
  std::atomic<bool> stop{false};
  std::thread plugging([&] {
    // Even rounds unplug the device and odd ones plug it in, so a listing can meet either state or
    // a change.
    for (int i = 0; !stop; ++i)
    {
      m_devices->Set(i % 2 ? std::vector<UsbDeviceRecord>{Usb("1-1", "046d", "c52b")}
                           : std::vector<UsbDeviceRecord>{});
      manager->TriggerDeviceScan(PERIPHERAL_BUS_USB);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  for (int i = 0; i < 500; ++i)
  {
    CFileItemList items;
    manager->GetDirectory("peripherals://all/", items);
    EXPECT_LE(items.Size(), 1);
    // The device may be gone by now, so the look-up may find nothing and its result is not
    // checked; it only has to survive.
    for (int j = 0; j < items.Size(); ++j)
      manager->GetByPath(items[j]->GetPath());
  }
  stop = true;
  // The thread uses m_devices, which belongs to a bus, so it must end before Clear drops the
  // buses.
  plugging.join();
  manager->Clear();
}
