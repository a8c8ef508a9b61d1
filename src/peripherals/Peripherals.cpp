/*
 * Runs the peripheral buses and is where their devices become usable objects. A bus reports a scan
 * result, CreatePeripheral looks up its mapping, builds the matching class and hands it back to
 * the bus, which keeps it. Look-ups walk the buses under m_lock, while actions, key presses and
 * application messages first collect the CEC or HID peripherals and then call them with that lock
 * released. Device changes queue notifications that are shown when the bus reports its scan
 * finished. Initialise must run before there are buses to search, and Clear undoes it so that it
 * can run again.
 */
#include "peripherals/Peripherals.h"

#include "application/lib/AppMessage.h"
#include "application/lib/ApplicationMessenger.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "filesystem/Directory.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "peripherals/PeripheralBusCEC.h"
#include "peripherals/PeripheralBusUSB.h"
#include "peripherals/PeripheralCecAdapter.h"
#include "peripherals/PeripheralDevices.h"
#include "peripherals/PeripheralsServices.h"
#include "platform/win32/UsbDevices.h"
#include "settings/Settings.h"
#include "settings/lib/Setting.h"

#include <algorithm>
#include <atomic>

namespace PERIPHERALS
{
namespace
{
constexpr const char* PathPrefix = "peripherals://";
constexpr uint32_t AddedString = 35005;
constexpr uint32_t RemovedString = 35006;
constexpr int BusesChangedMessage = 11;
// The three messages are the mask plus 1, 2 and 3, and OnApplicationMessage turns them into the
// modes 0, 1 and 2 of ToggleDeviceState.
constexpr uint32_t MsgToggleState = MIVO::MESSAGING::AppMsgMaskPeripherals + 1;
constexpr uint32_t MsgActivate = MIVO::MESSAGING::AppMsgMaskPeripherals + 2;
constexpr uint32_t MsgStandby = MIVO::MESSAGING::AppMsgMaskPeripherals + 3;

bool EqualsNoCase(const std::string& a, const std::string& b)
{
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

// The bus text of a "peripherals://" path; false for any other path.
bool BusTextOf(const std::string& path, std::string& bus)
{
  const std::string prefix = PathPrefix;
  if (path.size() < prefix.size() || !EqualsNoCase(path.substr(0, prefix.size()), prefix))
    return false;
  const size_t end = path.find('/', prefix.size());
  bus = path.substr(prefix.size(),
                    end == std::string::npos ? std::string::npos : end - prefix.size());
  return true;
}

std::vector<std::unique_ptr<CPeripheralBus>> UdevBuses(IPeripheralBusOwner& owner)
{
  std::vector<std::unique_ptr<CPeripheralBus>> buses;
  // Initialise walks this list from the back, so the CEC bus is started before the USB bus.
  buses.push_back(std::make_unique<CPeripheralBusUSB>(owner));
  buses.push_back(std::make_unique<CPeripheralBusCEC>(owner));
  return buses;
}
} // namespace

namespace
{
std::atomic<CPeripherals*> s_instance{nullptr};
}

CPeripherals& CPeripherals::GetInstance()
{
  static CPeripherals instance;
  // Stored only after construction has finished, so Existing gives null until the manager is
  // complete. Later calls store the same pointer again.
  s_instance = &instance;
  return instance;
}

CPeripherals* CPeripherals::Existing()
{
  return s_instance.load();
}

void CPeripherals::AddToComponents(SettingsComponents& components)
{
  // This makes the manager if nobody has yet; from here on Existing no longer gives null.
  components.peripherals = &GetInstance();
}

CPeripherals::CPeripherals(BusFactory buses)
    : m_busFactory(buses ? std::move(buses) : BusFactory(&UdevBuses))
{
  // Nothing has started yet, so this call finds no buses and logs nothing.
  Clear();
}

CPeripherals::~CPeripherals()
{
  Clear();
}

void CPeripherals::Initialise()
{
  std::lock_guard lock(m_lock);
  // A second call without a Clear between does nothing. LoadMappings appends, so running it again
  // would double the entries.
  if (m_started)
    return;
  m_started = true;

  XFILE::CDirectory::Create("special://profile/peripheral_data");
  // The mappings must be there before a bus starts: CreatePeripheral drops a device for which it
  // finds no mapping.
  m_mappings.LoadMappings();
  m_buses = m_busFactory(*this);

  // Counting down keeps the index right when a failed bus is erased, since only buses already
  // started move. With three buses, if number 1 fails, number 2 moves to 1 and the loop goes on
  // with 0. The test comes before the decrement, so the unsigned index ends the loop at 0.
  for (size_t i = m_buses.size(); i-- > 0;)
  {
    if (m_buses[i]->Initialise())
      continue;
    CLog::Log(LOGERROR, "%s - failed to initialise bus %s", "PERIPHERALS::CPeripherals::Initialise",
              BusTypeToString(m_buses[i]->Type()).c_str());
    m_buses.erase(m_buses.begin() + static_cast<std::ptrdiff_t>(i));
  }

  // The messenger keeps its receivers for good: only the process's manager
  // registers, never one a test or a benchmark makes for a while.
  if (!m_registeredTarget && this == s_instance.load())
  {
    MIVO::MESSAGING::CAppMessenger::Get().RegisterReceiver(this);
    // Clear leaves this flag set, so starting again after a Clear does not register the manager a
    // second time.
    m_registeredTarget = true;
  }
  CLog::Log(LOGNOTICE, "%s - started with %d buses", "PERIPHERALS::CPeripherals::Initialise",
            static_cast<int>(m_buses.size()));
}

void CPeripherals::Clear()
{
  std::lock_guard lock(m_lock);
  const bool wasStarted = m_started;
  // Each bus stops its thread first; its peripherals write their settings.
  m_buses.clear();
  // The mappings go after the buses because each peripheral was given a pointer to them when it
  // was made.
  m_mappings.Clear();
  m_started = false;
  if (wasStarted)
    CLog::Log(LOGNOTICE, "%s - stopped", "PERIPHERALS::CPeripherals::Clear");
}

bool CPeripherals::IsStarted() const
{
  std::lock_guard lock(m_lock);
  return m_started;
}

// Bus type 0 searches all buses in their kept order and the first match wins. The bus goes on
// owning the peripheral; the caller gets a borrowed pointer.
CPeripheral* CPeripherals::GetPeripheralAtLocation(const std::string& location, int busType) const
{
  std::lock_guard lock(m_lock);
  for (const auto& bus : m_buses)
  {
    if (busType != PERIPHERAL_BUS_UNKNOWN && bus->Type() != busType)
      continue;
    if (CPeripheral* peripheral = bus->GetPeripheral(location))
      return peripheral;
  }
  return nullptr;
}

bool CPeripherals::HasPeripheralAtLocation(const std::string& location, int busType) const
{
  return GetPeripheralAtLocation(location, busType) != nullptr;
}

CPeripheralBus* CPeripherals::GetBusWithDevice(const std::string& location) const
{
  std::lock_guard lock(m_lock);
  for (const auto& bus : m_buses)
  {
    if (bus->HasPeripheral(location))
      return bus.get();
  }
  return nullptr;
}

// The same vector is passed to every bus that matches, and the counts they return are added up. A
// bus type of 0 matches all of them.
int CPeripherals::GetPeripheralsWithFeature(std::vector<CPeripheral*>& peripherals,
                                            PeripheralFeature feature, int busType) const
{
  std::lock_guard lock(m_lock);
  int found = 0;
  for (const auto& bus : m_buses)
  {
    if (busType == PERIPHERAL_BUS_UNKNOWN || bus->Type() == busType)
      found += bus->GetPeripheralsWithFeature(peripherals, feature);
  }
  return found;
}

bool CPeripherals::HasPeripheralWithFeature(PeripheralFeature feature, int busType) const
{
  std::vector<CPeripheral*> scratch;
  return GetPeripheralsWithFeature(scratch, feature, busType) > 0;
}

size_t CPeripherals::GetNumberOfPeripherals() const
{
  std::lock_guard lock(m_lock);
  size_t count = 0;
  for (const auto& bus : m_buses)
    count += bus->GetNumberOfPeripherals();
  return count;
}

void CPeripherals::TriggerDeviceScan(int busType)
{
  std::lock_guard lock(m_lock);
  for (const auto& bus : m_buses)
  {
    // Without a type all buses scan; with one, only the first bus of that type does.
    if (busType == PERIPHERAL_BUS_UNKNOWN)
      bus->TriggerDeviceScan();
    else if (bus->Type() == busType)
    {
      bus->TriggerDeviceScan();
      return;
    }
  }
}

CPeripheralBus* CPeripherals::GetBusByType(int busType) const
{
  std::lock_guard lock(m_lock);
  for (const auto& bus : m_buses)
  {
    if (bus->Type() == busType)
      return bus.get();
  }
  return nullptr;
}

void CPeripherals::GetDirectory(const std::string& path, CFileItemList& items) const
{
  std::string busText;
  if (!BusTextOf(path, busText))
    return;
  std::lock_guard lock(m_lock);
  for (const auto& bus : m_buses)
  {
    if (EqualsNoCase(busText, "all") || EqualsNoCase(busText, BusTypeToString(bus->Type())))
      bus->GetDirectory(path, items);
  }
}

CPeripheral* CPeripherals::GetByPath(const std::string& path) const
{
  std::string busText;
  if (!BusTextOf(path, busText))
    return nullptr;
  std::lock_guard lock(m_lock);
  for (const auto& bus : m_buses)
  {
    // Unlike GetDirectory this does not accept "all", because a path here must name one device on
    // one bus. The first bus of that name decides, even when it finds nothing.
    if (EqualsNoCase(busText, BusTypeToString(bus->Type())))
      return bus->GetByPath(path);
  }
  return nullptr;
}

// Collects the adapters through their feature and keeps those that implement ICecAdapter. The lock
// is held only while collecting, so callers talk to the adapters without m_lock. The pointers are
// borrowed from the buses.
std::vector<ICecAdapter*> CPeripherals::CecAdapters() const
{
  std::vector<CPeripheral*> peripherals;
  GetPeripheralsWithFeature(peripherals, FEATURE_CEC);
  std::vector<ICecAdapter*> adapters;
  for (CPeripheral* peripheral : peripherals)
  {
    if (auto* adapter = dynamic_cast<ICecAdapter*>(peripheral))
      adapters.push_back(adapter);
  }
  return adapters;
}

// Returns true when an adapter took the action. Mute goes to ToggleMute whatever its amount, while
// a volume step with amount 0 is left to others. Only the first adapter with audio control gets
// the step, so two amplifiers do not both change.
bool CPeripherals::OnAction(const CAction& action)
{
  if (action.GetID() == ActionMute)
    return ToggleMute();
  if ((action.GetID() == ActionVolumeUp || action.GetID() == ActionVolumeDown) &&
      action.GetAmount() != 0.0f)
  {
    for (ICecAdapter* adapter : CecAdapters())
    {
      if (!adapter->HasAudioControl())
        continue;
      if (action.GetID() == ActionVolumeUp)
        adapter->VolumeUp();
      else
        adapter->VolumeDown();
      return true;
    }
  }
  return false;
}

bool CPeripherals::IsMuted()
{
  // One muted adapter is enough, and audio control is not asked for here, unlike in ToggleMute.
  const auto adapters = CecAdapters();
  return std::any_of(adapters.begin(), adapters.end(),
                     [](ICecAdapter* adapter) { return adapter->IsMuted(); });
}

bool CPeripherals::ToggleMute()
{
  for (ICecAdapter* adapter : CecAdapters())
  {
    if (adapter->HasAudioControl())
    {
      adapter->ToggleMute();
      return true;
    }
  }
  return false;
}

// Index 0 addresses every adapter in turn, a higher index just the one at that position. With two
// adapters, 1 reaches the second and 2 gives false; with none, 0 gives false as well.
bool CPeripherals::ToggleDeviceState(int mode, unsigned index)
{
  const auto adapters = CecAdapters();
  if (index >= adapters.size())
    return false;
  if (index != 0)
    return adapters[index]->ToggleDeviceState(mode);
  bool result = false;
  for (ICecAdapter* adapter : adapters)
    result = adapter->ToggleDeviceState(mode);
  return result;
}

// Delivers at most one button per call, from the first adapter that has one pending; the others
// keep theirs for a later call. When it returns false the two outputs are untouched.
bool CPeripherals::GetNextKeypress(float, uint32_t& buttonCode, uint32_t& holdTime)
{
  for (ICecAdapter* adapter : CecAdapters())
  {
    const uint32_t button = adapter->GetButton();
    if (button == 0)
      continue;
    buttonCode = button;
    // The hold time is read before the reset, while the button it belongs to is still pending.
    holdTime = adapter->GetHoldTime();
    adapter->ResetButton();
    return true;
  }
  return false;
}

bool CPeripherals::LookupSymAndUnicode(const WinKeySym& keysym, uint8_t& key, uint16_t& unicode)
{
  std::vector<CPeripheral*> hidDevices;
  GetPeripheralsWithFeature(hidDevices, FEATURE_HID);
  for (CPeripheral* peripheral : hidDevices)
  {
    // The feature alone does not prove the class, so a peripheral that is not a CPeripheralHID is
    // passed over.
    auto* hid = dynamic_cast<CPeripheralHID*>(peripheral);
    if (hid != nullptr && hid->LookupSymAndUnicode(keysym, key, unicode))
      return true;
  }
  return false;
}

void CPeripherals::OnSettingChanged(const CSetting* setting)
{
  if (setting == nullptr || setting->GetId() != CSettings::SETTING_LOCALE_LANGUAGE)
    return;
  // The user chose a language: the TV's menu language no longer overrides it.
  std::vector<CPeripheral*> adapters;
  GetPeripheralsWithFeature(adapters, FEATURE_CEC);
  for (CPeripheral* adapter : adapters)
    adapter->SetSetting("use_tv_menu_language", false);
}

void CPeripherals::OnSettingAction(const CSetting* setting)
{
  if (setting == nullptr || setting->GetId() != CSettings::SETTING_INPUT_PERIPHERALS)
    return;
  CFileItemList items;
  GetDirectory("peripherals://all/", items);
  const auto services = GetServices<PeripheralsServices>();
  int selection = -1;
  // The last choice is handed back as the preselected row, so the dialog reopens where the user
  // left it until a negative index ends the loop. The list is made once, which keeps the indices
  // stable; an index past its end opens nothing and asks again.
  while ((selection = services->selectPeripheral(items, selection)) >= 0)
  {
    if (selection < items.Size())
      services->openPeripheralSettings(*items[selection]);
  }
}

int CPeripherals::GetMessageMask()
{
  return static_cast<int>(MIVO::MESSAGING::AppMsgMaskPeripherals);
}

void CPeripherals::OnApplicationMessage(MIVO::MESSAGING::AppMessage* message)
{
  switch (message->dwMessage)
  {
    case MsgToggleState:
      // Only the toggle reports back to the sender, with 1 or 0; activate and standby set no
      // result.
      message->SetResult(ToggleDeviceState(0, 0) ? 1 : 0);
      break;
    case MsgActivate:
      ToggleDeviceState(1, 0);
      break;
    case MsgStandby:
      ToggleDeviceState(2, 0);
      break;
    default:
      break;
  }
}

// Turns one scan result into a registered peripheral, or into nothing when no mapping covers it,
// the mapped class has no case below, or its start fails.
void CPeripherals::CreatePeripheral(CPeripheralBus& bus, const DeviceScanResult& result)
{
  // The mapping look-up writes the mapped type and name, so it works on a copy and the bus's own
  // result stays as scanned.
  DeviceScanResult mapped = result;
  if (mapped.busType == PERIPHERAL_BUS_UNKNOWN)
    mapped.busType = bus.Type();
  if (!m_mappings.GetMappingForDevice(bus.Type(), mapped))
    return;

  std::unique_ptr<CPeripheral> peripheral;
  // The mapped type decides, not the scanned one: a device scanned as HID but mapped to the tuner
  // class becomes a CPeripheralTuner.
  switch (mapped.mappedType)
  {
    case PERIPHERAL_HID:
      peripheral = std::make_unique<CPeripheralHID>(&m_mappings, mapped);
      break;
    case PERIPHERAL_NIC:
      peripheral = std::make_unique<CPeripheralNIC>(&m_mappings, mapped);
      break;
    case PERIPHERAL_DISK:
      peripheral = std::make_unique<CPeripheralDisk>(&m_mappings, mapped);
      break;
    case PERIPHERAL_NYXBOARD:
      peripheral = std::make_unique<CPeripheralNyxboard>(&m_mappings, mapped);
      break;
    case PERIPHERAL_BLUETOOTH:
      peripheral = std::make_unique<CPeripheralBluetooth>(&m_mappings, mapped);
      break;
    case PERIPHERAL_TUNER:
      peripheral = std::make_unique<CPeripheralTuner>(&m_mappings, mapped);
      break;
    case PERIPHERAL_IMON:
      peripheral = std::make_unique<CPeripheralImon>(&m_mappings, mapped);
      break;
    case PERIPHERAL_CEC:
      // The CEC adapter class is made only by a CEC bus.
      if (bus.Type() == PERIPHERAL_BUS_CEC)
        peripheral = std::make_unique<CPeripheralCecAdapter>(&m_mappings, mapped);
      break;
    default:
      break;
  }
  if (!peripheral)
    return;
  // Initialised before it is registered, so a peripheral that fails never reaches the bus and is
  // destroyed on return.
  if (!peripheral->Initialise())
  {
    CLog::Log(LOGDEBUG, "%s - failed to initialise peripheral on '%s'",
              "PERIPHERALS::CPeripherals::CreatePeripheral", mapped.location.c_str());
    return;
  }
  bus.Register(std::move(peripheral));
}

void CPeripherals::AnnounceDeviceChange()
{
  CGUIMessage message(GuiMsgUpdate, WindowSettingsSystem, 0);
  MIVO::MESSAGING::CAppMessenger::Get().SendGUIMessage(message, WindowSettingsSystem);
  // Only marks the change; the observers are told in OnBusScanned, once for the whole scan.
  SetChanged();
}

void CPeripherals::OnDeviceAdded(CPeripheralBus& bus, CPeripheral& peripheral)
{
  AnnounceDeviceChange();
  // A device added before its bus reports itself initialised gets no notification, but the
  // settings window and the observers still learn of it.
  if (!bus.IsInitialised())
    return;
  std::lock_guard lock(m_pendingLock);
  m_pendingNotifications.emplace_back(AddedString, peripheral.DeviceName());
}

void CPeripherals::OnDeviceDeleted(CPeripheralBus&, CPeripheral& peripheral)
{
  AnnounceDeviceChange();
  std::lock_guard lock(m_pendingLock);
  // The pair holds its own string, so the name can still be shown after the peripheral is gone.
  m_pendingNotifications.emplace_back(RemovedString, peripheral.DeviceName());
}

void CPeripherals::OnBusScanned(CPeripheralBus&)
{
  FlushNotifications();
  NotifyObservers(static_cast<ObservableMessage>(BusesChangedMessage));
}

void CPeripherals::FlushNotifications()
{
  std::vector<std::pair<uint32_t, std::string>> pending;
  {
    std::lock_guard lock(m_pendingLock);
    // Swapping empties the queue under its lock and lets the services run without it. An entry
    // added meanwhile waits for the next flush.
    pending.swap(m_pendingNotifications);
  }
  const auto services = GetServices<PeripheralsServices>();
  const auto strings = GetServices<LocalizedStringServices>();
  for (const auto& [caption, name] : pending)
    services->notify(strings->getLocalizedString(caption), name);
}

} // namespace PERIPHERALS
