#include "peripherals/PeripheralDevices.h"

#include "application/lib/AppMessage.h"
#include "application/lib/ApplicationMessenger.h"
#include "application/lib/MessengerServices.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "input/ButtonTranslator.h"
#include "peripherals/PeripheralsServices.h"
#include "platform/win32/WinEvent.h"
#include "settings/Settings.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace PERIPHERALS
{
namespace
{
constexpr uint32_t HidDeviceString = 35001;
constexpr uint32_t NicDeviceString = 35002;
constexpr uint32_t DiskDeviceString = 35003;
constexpr int32_t KeyF7 = 288;

bool EqualsNoCase(const std::string& a, const std::string& b)
{
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

std::mutex g_keymapLock;
std::vector<std::pair<std::string, bool>> g_keymapChanges;

void ApplyKeymapChanges(void*)
{
  std::vector<std::pair<std::string, bool>> changes;
  {
    std::lock_guard lock(g_keymapLock);
    changes.swap(g_keymapChanges);
  }
  for (const auto& [name, add] : changes)
  {
    if (add)
      CButtonTranslator::GetInstance().AddDevice(name);
    else
      CButtonTranslator::GetInstance().RemoveDevice(name);
  }
}

const MIVO::MESSAGING::AppMessageCallback KeymapCallback{&ApplyKeymapChanges, nullptr};

// The key maps are read and reloaded on the main thread only; a device a
// bus thread finds or loses changes them through it, in order.
void ChangeKeymap(const std::string& name, bool add)
{
  {
    std::lock_guard lock(g_keymapLock);
    g_keymapChanges.emplace_back(name, add);
  }
  const auto messenger = GetServices<MIVO::MESSAGING::MessengerServices>();
  if (!messenger->isApplicationThread.IsFilled() || messenger->isApplicationThread())
    ApplyKeymapChanges(nullptr);
  else
    MIVO::MESSAGING::CAppMessenger::Get().PostMsg(
        MIVO::MESSAGING::AppMsgCallback, -1, -1,
        const_cast<MIVO::MESSAGING::AppMessageCallback*>(&KeymapCallback));
}

bool IsBoolSetting(const CPeripheral& peripheral, const std::string& key)
{
  for (const CSetting* setting : peripheral.GetSettings())
  {
    if (setting->GetId() == key)
      return setting->GetType() == SettingTypeBool;
  }
  return false;
}
} // namespace

std::atomic<int> CPeripheralImon::s_conflicting{0};

CPeripheralHID::CPeripheralHID(const CPeripheralMappings* mappings,
                               const DeviceScanResult& scanResult)
    : CPeripheral(mappings, scanResult)
{
  if (DeviceName().empty())
    SetDeviceName(GetServices<LocalizedStringServices>()->getLocalizedString(HidDeviceString));
  AddFeature(FEATURE_HID);
}

CPeripheralHID::~CPeripheralHID()
{
  if (!m_keymap.empty() && (!IsBoolSetting(*this, "do_not_use_custom_keymap") ||
                            !GetSettingBool("do_not_use_custom_keymap")))
  {
    CLog::Log(LOGDEBUG, "%s - switching active keymapping to: default",
              "PERIPHERALS::CPeripheralHID::~CPeripheralHID");
    ChangeKeymap(m_keymap, false);
  }
}

bool CPeripheralHID::IsSafeKeymapName(const std::string& name)
{
  return std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
  });
}

bool CPeripheralHID::InitialiseFeature(PeripheralFeature feature)
{
  if (feature != FEATURE_HID || m_hidInitialised)
    return CPeripheral::InitialiseFeature(feature);
  m_hidInitialised = true;

  if (HasSetting("keymap"))
    m_keymap = GetSettingString("keymap");
  if (m_keymap.empty())
  {
    m_keymap = "v" + VendorIdAsString() + "p" + ProductIdAsString();
    SetSetting("keymap", m_keymap);
  }
  if (!IsSettingVisible("keymap"))
    SetSettingVisible("do_not_use_custom_keymap", false);

  // The name picks a key-map folder, so it may not step out of one.
  if (!IsSafeKeymapName(m_keymap))
  {
    CLog::Log(LOGWARNING,
              "%s - ignoring keymap name with characters other than letters, digits, "
              "'_' and '-'",
              "PERIPHERALS::CPeripheralHID::InitialiseFeature");
    m_keymap.clear();
  }
  else if (!GetSettingBool("do_not_use_custom_keymap"))
  {
    CLog::Log(LOGDEBUG, "%s - adding keymapping for: %s",
              "PERIPHERALS::CPeripheralHID::InitialiseFeature", m_keymap.c_str());
    ChangeKeymap(m_keymap, true);
  }
  else
  {
    CLog::Log(LOGDEBUG, "%s - removing keymapping for: %s",
              "PERIPHERALS::CPeripheralHID::InitialiseFeature", m_keymap.c_str());
    ChangeKeymap(m_keymap, false);
  }

  CLog::Log(LOGDEBUG, "%s - initialised HID device (%s:%s)",
            "PERIPHERALS::CPeripheralHID::InitialiseFeature", VendorIdAsString().c_str(),
            ProductIdAsString().c_str());
  return true;
}

void CPeripheralHID::OnSettingChanged(const std::string& key)
{
  if (!m_hidInitialised)
    return;
  if ((EqualsNoCase(key, "keymap") && !GetSettingBool("do_not_use_custom_keymap")) ||
      EqualsNoCase(key, "keymap_enabled"))
  {
    // A renamed key map replaces the old one, which would otherwise stay in
    // force for the life of the process, also once the device is gone.
    const std::string previous = m_keymap;
    if (!previous.empty() && previous != GetSettingString("keymap"))
      ChangeKeymap(previous, false);
    m_hidInitialised = false;
    InitialiseFeature(FEATURE_HID);
  }
}

bool CPeripheralHID::LookupSymAndUnicode(const WinKeySym&, uint8_t&, uint16_t&)
{
  return false;
}

CPeripheralNyxboard::CPeripheralNyxboard(const CPeripheralMappings* mappings,
                                         const DeviceScanResult& scanResult)
    : CPeripheralHID(mappings, scanResult)
{
  AddFeature(FEATURE_NYXBOARD);
}

bool CPeripheralNyxboard::LookupSymAndUnicode(const WinKeySym& keysym, uint8_t& key,
                                              uint16_t& unicode)
{
  constexpr const char* Prefix = "PERIPHERALS::CPeripheralNyxboard::LookupSymAndUnicode";
  std::string command;
  if (keysym.sym == KeyF7 && keysym.mod == 0 && GetSettingBool("enable_flip_commands"))
  {
    CLog::Log(LOGDEBUG, "%s - switched to keyboard side", Prefix);
    command = GetSettingString("flip_keyboard");
  }
  else if (keysym.sym == KeyF7 && keysym.mod == WinModLCtrl &&
           GetSettingBool("enable_flip_commands"))
  {
    CLog::Log(LOGDEBUG, "%s - switched to remote side", Prefix);
    command = GetSettingString("flip_remote");
  }

  if (command.empty())
    return false;
  CLog::Log(LOGDEBUG, "%s - executing command '%s'", Prefix, command.c_str());
  if (!GetServices<PeripheralsServices>()->executeAction(command))
    return false;
  key = 0;
  unicode = 0;
  return true;
}

CPeripheralImon::CPeripheralImon(const CPeripheralMappings* mappings,
                                 const DeviceScanResult& scanResult)
    : CPeripheralHID(mappings, scanResult)
{
  AddFeature(FEATURE_IMON);
}

bool CPeripheralImon::InitialiseFeature(PeripheralFeature feature)
{
  if (feature != FEATURE_IMON)
    return CPeripheralHID::InitialiseFeature(feature);
  m_conflictsWithJoystick = HasSetting("disable_winjoystick") &&
                            GetSettingBool("disable_winjoystick");
  if (m_conflictsWithJoystick)
  {
    ++s_conflicting;
    ActionOnImonConflict(true);
  }
  return true;
}

void CPeripheralImon::OnSettingChanged(const std::string& key)
{
  if (key != "disable_winjoystick")
    return;
  const bool disable = GetSettingBool("disable_winjoystick");
  if (m_conflictsWithJoystick && !disable)
  {
    m_conflictsWithJoystick = false;
    if (--s_conflicting == 0)
      ActionOnImonConflict(false);
  }
  else if (!m_conflictsWithJoystick && disable)
  {
    m_conflictsWithJoystick = true;
    ++s_conflicting;
    ActionOnImonConflict(true);
  }
}

void CPeripheralImon::OnDeviceRemoved()
{
  if (!m_conflictsWithJoystick)
    return;
  m_conflictsWithJoystick = false;
  if (--s_conflicting == 0)
    ActionOnImonConflict(false);
}

void CPeripheralImon::ActionOnImonConflict(bool deviceInserted)
{
  if (!deviceInserted && s_conflicting != 0)
    return;
  const bool useJoystick = !deviceInserted &&
                           CSettings::Get().GetBool(CSettings::SETTING_INPUT_ENABLEJOYSTICK);
  CLog::Log(LOGNOTICE, "Problematic iMON hardware %s. Joystick usage: %s",
            deviceInserted ? "detected" : "was removed", useJoystick ? "enabled." : "disabled.");
  GetServices<PeripheralsServices>()->setJoystickUse(useJoystick);
}

CPeripheralNIC::CPeripheralNIC(const CPeripheralMappings* mappings,
                               const DeviceScanResult& scanResult)
    : CPeripheral(mappings, scanResult)
{
  if (DeviceName().empty())
    SetDeviceName(GetServices<LocalizedStringServices>()->getLocalizedString(NicDeviceString));
  AddFeature(FEATURE_NIC);
}

CPeripheralDisk::CPeripheralDisk(const CPeripheralMappings* mappings,
                                 const DeviceScanResult& scanResult)
    : CPeripheral(mappings, scanResult)
{
  if (DeviceName().empty())
    SetDeviceName(GetServices<LocalizedStringServices>()->getLocalizedString(DiskDeviceString));
  AddFeature(FEATURE_DISK);
}

CPeripheralTuner::CPeripheralTuner(const CPeripheralMappings* mappings,
                                   const DeviceScanResult& scanResult)
    : CPeripheral(mappings, scanResult)
{
  AddFeature(FEATURE_TUNER);
}

} // namespace PERIPHERALS
