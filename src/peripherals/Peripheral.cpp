/*
 * Holds what peripherals have in common: identity, features, sub devices and a locked table of
 * typed settings that is saved as XML. Initialise lets the mappings create the settings, loads
 * saved values over them, then starts features and sub devices. The SetSetting overloads record
 * changed keys once the device is initialised, and PersistSettings writes the whole table and
 * reports those keys through OnSettingChanged. Derived classes take part by adding features and
 * overriding the hooks that are empty here.
 */
#include "peripherals/Peripheral.h"

#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/VRINTinyXML.h"
#include "peripherals/PeripheralMappings.h"
#include "peripherals/PeripheralsServices.h"
#include "settings/lib/Setting.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace PERIPHERALS
{
namespace
{
constexpr uint32_t VersionUnknownString = 13205;

bool EqualsNoCase(const std::string& a, const std::string& b)
{
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

// Produces the text that SetSetting with a string reads back. True becomes "1", and a number keeps
// two decimals, so 1.257 returns from the file as 1.26.
std::string ValueText(const CSetting& setting)
{
  char text[64];
  switch (setting.GetType())
  {
    case SettingTypeBool:
      std::snprintf(text, sizeof(text), "%d",
                    static_cast<const CSettingBool&>(setting).GetValue() ? 1 : 0);
      return text;
    case SettingTypeInteger:
      std::snprintf(text, sizeof(text), "%d", static_cast<const CSettingInt&>(setting).GetValue());
      return text;
    case SettingTypeNumber:
      std::snprintf(text, sizeof(text), "%.2f",
                    static_cast<const CSettingNumber&>(setting).GetValue());
      return text;
    case SettingTypeString:
      return static_cast<const CSettingString&>(setting).GetValue();
    default:
      return "";
  }
}
} // namespace

CPeripheral::CPeripheral(const CPeripheralMappings* mappings, const DeviceScanResult& scanResult)
    : m_mappings(mappings), m_type(scanResult.mappedType), m_busType(scanResult.busType),
      m_mappedBusType(scanResult.mappedBusType), m_location(scanResult.location),
      m_deviceName(scanResult.deviceName), m_vendorId(scanResult.vendorId),
      m_vendorIdText(IdToHexText(scanResult.vendorId)), m_productId(scanResult.productId),
      m_productIdText(IdToHexText(scanResult.productId)),
      m_versionInfo(
          GetServices<LocalizedStringServices>()->getLocalizedString(VersionUnknownString))
{
  // Scan results that share bus type and location but differ in sequence get different paths: 2
  // adds "_2" before ".dev", and 0 adds nothing.
  m_fileLocation = "peripherals://" + BusTypeToString(m_busType) + "/" + m_location;
  if (scanResult.sequence != 0)
    m_fileLocation += "_" + std::to_string(scanResult.sequence);
  m_fileLocation += ".dev";
}

CPeripheral::~CPeripheral()
{
  // Saving comes first, since after ClearSettings an empty table would be written over the file.
  // Passing true skips the error notice and OnSettingChanged, whose overrides no longer run once
  // the derived part is destroyed.
  PersistSettings(true);
  m_subDevices.clear();
  ClearSettings();
}

bool CPeripheral::Initialise()
{
  if (m_error)
    return false;
  if (m_initialised)
    return true;

  // The mappings must add the settings before the file is loaded, because loading sets values just
  // for keys that exist.
  if (m_mappings != nullptr)
    m_mappings->ApplyMappingSettings(*this);
  // Only the fixed bus names and hexadecimal digits reach the file name.
  m_settingsFile = "special://profile/peripheral_data/" + BusTypeToString(m_mappedBusType) + "_" +
                   m_vendorIdText + "_" + m_productIdText + ".xml";
  // m_initialised is still false here, so loaded values are not recorded as changes and a later
  // save does not report them.
  LoadPersistedSettings();

  bool result = true;
  // A device class may drop features while they start.
  const std::vector<PeripheralFeature> features = m_features;
  // InitialiseFeature stands before && so that one failure does not keep the remaining features
  // from starting. A failure leaves m_initialised false, and a later call repeats these steps
  // unless m_error is set.
  for (PeripheralFeature feature : features)
    result = InitialiseFeature(feature) && result;
  for (const auto& subDevice : m_subDevices)
    result = subDevice->Initialise() && result;
  if (!result)
    return false;

  CLog::Log(LOGDEBUG, "%s - initialised peripheral on '%s' with %d features and %d sub devices",
            "PERIPHERALS::CPeripheral::Initialise", m_location.c_str(),
            static_cast<int>(m_features.size()), static_cast<int>(m_subDevices.size()));
  m_initialised = true;
  return true;
}

bool CPeripheral::HasFeature(PeripheralFeature feature) const
{
  if (std::find(m_features.begin(), m_features.end(), feature) != m_features.end())
    return true;
  return std::any_of(m_subDevices.begin(), m_subDevices.end(),
                     [feature](const auto& subDevice) { return subDevice->HasFeature(feature); });
}

// Appends without clearing the list or removing duplicates, so a feature shared with a sub device
// appears twice.
void CPeripheral::GetFeatures(std::vector<PeripheralFeature>& features) const
{
  features.insert(features.end(), m_features.begin(), m_features.end());
  for (const auto& subDevice : m_subDevices)
    subDevice->GetFeatures(features);
}

bool CPeripheral::InitialiseFeature(PeripheralFeature)
{
  return true;
}

void CPeripheral::OnSettingChanged(const std::string&) {}

void CPeripheral::OnDeviceRemoved() {}

// The pointers stay owned by this object and die with it; sub devices of sub devices are not
// included.
void CPeripheral::GetSubDevices(std::vector<CPeripheral*>& subDevices) const
{
  for (const auto& subDevice : m_subDevices)
    subDevices.push_back(subDevice.get());
}

bool CPeripheral::IsMultiFunctional() const
{
  return !m_subDevices.empty();
}

void CPeripheral::AddSubDevice(std::unique_ptr<CPeripheral> subDevice)
{
  m_subDevices.push_back(std::move(subDevice));
}

void CPeripheral::AddSetting(const std::string& key, const CSetting* setting, int order)
{
  if (setting == nullptr)
  {
    CLog::Log(LOGERROR, "%s - invalid setting", "PERIPHERALS::CPeripheral::AddSetting");
    return;
  }
  std::lock_guard lock(m_settingsLock);
  // An existing key keeps its present value, so applying the mappings a second time does not undo
  // loaded or edited settings.
  if (m_settings.count(key) != 0)
    return;
  const int kind = setting->GetType();
  if (kind < SettingTypeBool || kind > SettingTypeString)
    return;
  std::unique_ptr<CSetting> copy(setting->Clone(key));
  if (!copy)
    return;
  copy->SetVisible(setting->IsVisible());
  m_settings[key] = OrderedSetting{std::move(copy), order};
}

bool CPeripheral::HasSetting(const std::string& key) const
{
  std::lock_guard lock(m_settingsLock);
  return m_settings.count(key) != 0;
}

bool CPeripheral::HasSettings() const
{
  std::lock_guard lock(m_settingsLock);
  return !m_settings.empty();
}

bool CPeripheral::HasConfigurableSettings() const
{
  std::lock_guard lock(m_settingsLock);
  return std::any_of(m_settings.begin(), m_settings.end(),
                     [](const auto& entry) { return entry.second.setting->IsVisible(); });
}

// The caller holds m_settingsLock. The type check is what makes the static_cast in the callers
// valid; a key of another type is treated like a missing one, so the getters give 0, false or an
// empty string.
CSetting* CPeripheral::Find(const std::string& key, int kind) const
{
  auto it = m_settings.find(key);
  if (it == m_settings.end() || it->second.setting->GetType() != kind)
    return nullptr;
  return it->second.setting.get();
}

// The caller learns of a change even before initialisation, but just the later ones are stored for
// PersistSettings to report.
bool CPeripheral::NoteChange(const std::string& key, bool changed)
{
  if (changed && m_initialised)
    m_changedSettings.insert(key);
  return changed;
}

std::string CPeripheral::GetSettingString(const std::string& key) const
{
  std::lock_guard lock(m_settingsLock);
  auto* setting = static_cast<CSettingString*>(Find(key, SettingTypeString));
  return setting != nullptr ? setting->GetValue() : "";
}

bool CPeripheral::SetSetting(const std::string& key, float value)
{
  std::lock_guard lock(m_settingsLock);
  auto* setting = static_cast<CSettingNumber*>(Find(key, SettingTypeNumber));
  if (setting == nullptr)
    return false;
  const double old = setting->GetValue();
  setting->SetValue(static_cast<double>(value));
  return NoteChange(key, setting->GetValue() != old);
}

// A string literal as the value would pick this overload, because a pointer converts to bool in
// preference to std::string; text has to be passed as std::string.
bool CPeripheral::SetSetting(const std::string& key, bool value)
{
  std::lock_guard lock(m_settingsLock);
  auto* setting = static_cast<CSettingBool*>(Find(key, SettingTypeBool));
  if (setting == nullptr)
    return false;
  const bool old = setting->GetValue();
  setting->SetValue(value);
  return NoteChange(key, setting->GetValue() != old);
}

bool CPeripheral::SetSetting(const std::string& key, int value)
{
  std::lock_guard lock(m_settingsLock);
  auto* setting = static_cast<CSettingInt*>(Find(key, SettingTypeInteger));
  if (setting == nullptr)
    return false;
  const int old = setting->GetValue();
  setting->SetValue(value);
  return NoteChange(key, setting->GetValue() != old);
}

bool CPeripheral::SetSetting(const std::string& key, const std::string& value)
{
  std::lock_guard lock(m_settingsLock);
  auto it = m_settings.find(key);
  if (it == m_settings.end())
    return false;
  // The text is converted to the setting's own type and handed to the matching overload. Those
  // overloads take m_settingsLock again on the same thread, so the mutex has to be recursive.
  switch (it->second.setting->GetType())
  {
    case SettingTypeString:
    {
      auto& setting = static_cast<CSettingString&>(*it->second.setting);
      // A difference in case alone, such as "1a" to "1A", is stored but does not count as a
      // change.
      const bool changed = !EqualsNoCase(setting.GetValue(), value);
      setting.SetValue(value);
      return NoteChange(key, changed);
    }
    case SettingTypeInteger:
      // Leading digits are enough: "12x" gives 12, and "x" gives 0.
      return SetSetting(
          key, value.empty() ? 0 : static_cast<int>(std::strtol(value.c_str(), nullptr, 10)));
    case SettingTypeNumber:
      return SetSetting(
          key, value.empty() ? 0.0f : static_cast<float>(std::strtod(value.c_str(), nullptr)));
    case SettingTypeBool:
      // Just "1" is true, matching ValueText; "true" gives false.
      return SetSetting(key, value == "1");
    default:
      return false;
  }
}

// Visibility is not part of the saved file and is not recorded as a change.
void CPeripheral::SetSettingVisible(const std::string& key, bool visible)
{
  std::lock_guard lock(m_settingsLock);
  auto it = m_settings.find(key);
  if (it != m_settings.end())
    it->second.setting->SetVisible(visible);
}

bool CPeripheral::IsSettingVisible(const std::string& key) const
{
  std::lock_guard lock(m_settingsLock);
  auto it = m_settings.find(key);
  return it != m_settings.end() && it->second.setting->IsVisible();
}

int CPeripheral::GetSettingInt(const std::string& key) const
{
  std::lock_guard lock(m_settingsLock);
  auto* setting = static_cast<CSettingInt*>(Find(key, SettingTypeInteger));
  return setting != nullptr ? setting->GetValue() : 0;
}

bool CPeripheral::GetSettingBool(const std::string& key) const
{
  std::lock_guard lock(m_settingsLock);
  auto* setting = static_cast<CSettingBool*>(Find(key, SettingTypeBool));
  return setting != nullptr && setting->GetValue();
}

float CPeripheral::GetSettingFloat(const std::string& key) const
{
  std::lock_guard lock(m_settingsLock);
  auto* setting = static_cast<CSettingNumber*>(Find(key, SettingTypeNumber));
  return setting != nullptr ? static_cast<float>(setting->GetValue()) : 0.0f;
}

void CPeripheral::PersistSettings(bool exiting)
{
  std::set<std::string> changed;
  bool saved = true;
  {
    // The lock covers building, writing and the swap, so a change from another thread lands either
    // in this file and its report or in the next one.
    std::lock_guard lock(m_settingsLock);
    CVRINTinyXML doc;
    TiXmlElement root("settings");
    for (const auto& [key, entry] : m_settings)
    {
      TiXmlElement element("setting");
      element.SetAttribute("id", key.c_str());
      element.SetAttribute("value", ValueText(*entry.setting).c_str());
      root.InsertEndChild(element);
    }
    doc.InsertEndChild(root);
    // The file is replaced as a whole (written aside, then renamed): a
    // failed save keeps the old file.
    saved = m_settingsFile.empty() || doc.SaveFile(m_settingsFile);
    // The swap empties the member before the callbacks run, so a setting changed inside
    // OnSettingChanged is kept for the next save.
    changed.swap(m_changedSettings);
  }
  if (!saved)
  {
    CLog::Log(LOGERROR, "%s - could not write '%s'", "PERIPHERALS::CPeripheral::PersistSettings",
              m_settingsFile.c_str());
    if (!exiting)
      GetServices<PeripheralsServices>()->notifyError(
          m_deviceName, GetServices<LocalizedStringServices>()->getLocalizedString(35007));
  }
  // Called with no lock held: a device class may read its settings back.
  if (!exiting)
  {
    for (const std::string& key : changed)
      OnSettingChanged(key);
  }
}

// A missing or unreadable file leaves the present values in place, and saved keys that the
// mappings did not add are ignored by SetSetting.
void CPeripheral::LoadPersistedSettings()
{
  CVRINTinyXML doc;
  if (!doc.LoadFile(m_settingsFile))
    return;
  const TiXmlElement* root = doc.RootElement();
  if (root == nullptr)
    return;
  for (const TiXmlElement* element = root->FirstChildElement("setting"); element != nullptr;
       element = element->NextSiblingElement("setting"))
  {
    const char* id = element->Attribute("id");
    const char* value = element->Attribute("value");
    SetSetting(id != nullptr ? id : "", std::string(value != nullptr ? value : ""));
  }
}

void CPeripheral::ResetDefaultSettings()
{
  ClearSettings();
  if (m_mappings != nullptr)
    m_mappings->ApplyMappingSettings(*this);
  {
    std::lock_guard lock(m_settingsLock);
    // AddSetting records no changes, so the keys are entered here; PersistSettings then calls
    // OnSettingChanged for each setting, whether or not its value differs from before.
    for (const auto& entry : m_settings)
      m_changedSettings.insert(entry.first);
  }
  PersistSettings(false);
}

// The pointers belong to m_settings and are valid until ClearSettings runs, as it does in
// ResetDefaultSettings and the destructor. Callers use them outside the lock.
std::vector<CSetting*> CPeripheral::GetSettings() const
{
  std::lock_guard lock(m_settingsLock);
  std::vector<std::pair<int, CSetting*>> ordered;
  for (const auto& entry : m_settings)
    ordered.emplace_back(entry.second.order, entry.second.setting.get());
  // The sort is stable, so settings of equal order keep the sequence m_settings gives them.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<CSetting*> settings;
  for (const auto& entry : ordered)
    settings.push_back(entry.second);
  return settings;
}

void CPeripheral::ClearSettings()
{
  std::lock_guard lock(m_settingsLock);
  m_settings.clear();
}

CPeripheralBluetooth::CPeripheralBluetooth(const CPeripheralMappings* mappings,
                                           const DeviceScanResult& scanResult)
    : CPeripheral(mappings, scanResult)
{
  // Added during construction, so that Initialise finds the feature in m_features.
  AddFeature(FEATURE_BLUETOOTH);
}

} // namespace PERIPHERALS
