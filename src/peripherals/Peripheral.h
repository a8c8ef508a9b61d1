#pragma once

#include "peripherals/PeripheralTypes.h"
#include "settings/lib/Setting.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace PERIPHERALS
{

class CPeripheralMappings;

struct OrderedSetting
{
  std::unique_ptr<CSetting> setting;
  int order = 0;
};

// One device found on a bus, of the class its mapping chose. Its settings
// take their defaults from the mappings and their values from one file per
// device kind in the profile.
class CPeripheral
{
public:
  // mappings: where the setting defaults come from; null gives none.
  CPeripheral(const CPeripheralMappings* mappings, const DeviceScanResult& scanResult);
  virtual ~CPeripheral();
  CPeripheral(const CPeripheral&) = delete;
  CPeripheral& operator=(const CPeripheral&) = delete;

  bool Initialise();
  bool HasFeature(PeripheralFeature feature) const;
  void GetFeatures(std::vector<PeripheralFeature>& features) const;

  PeripheralType Type() const { return m_type; }
  PeripheralBusType BusType() const { return m_busType; }
  PeripheralBusType MappedBusType() const { return m_mappedBusType; }
  const std::string& Location() const { return m_location; }
  const std::string& DeviceName() const { return m_deviceName; }
  const std::string& FileLocation() const { return m_fileLocation; }
  int VendorId() const { return m_vendorId; }
  const std::string& VendorIdAsString() const { return m_vendorIdText; }
  int ProductId() const { return m_productId; }
  const std::string& ProductIdAsString() const { return m_productIdText; }
  const std::string& VersionInfo() const { return m_versionInfo; }
  const std::string& SettingsFile() const { return m_settingsFile; }
  bool IsInitialised() const { return m_initialised; }

  virtual bool InitialiseFeature(PeripheralFeature feature);
  virtual void OnSettingChanged(const std::string& key);
  // The bus no longer reports the device.
  virtual void OnDeviceRemoved();
  virtual void GetSubDevices(std::vector<CPeripheral*>& subDevices) const;
  virtual bool IsMultiFunctional() const;

  // The first setting given for a key stays.
  virtual void AddSetting(const std::string& key, const CSetting* setting, int order);
  virtual bool HasSetting(const std::string& key) const;
  virtual bool HasSettings() const;
  virtual bool HasConfigurableSettings() const;
  virtual std::string GetSettingString(const std::string& key) const;
  // True when the value changed; false also for an absent key or another kind.
  virtual bool SetSetting(const std::string& key, float value);
  virtual bool SetSetting(const std::string& key, bool value);
  virtual bool SetSetting(const std::string& key, int value);
  virtual bool SetSetting(const std::string& key, const std::string& value);
  bool SetSetting(const std::string& key, const char* value)
  {
    return SetSetting(key, std::string(value));
  }
  virtual void SetSettingVisible(const std::string& key, bool visible);
  virtual bool IsSettingVisible(const std::string& key) const;
  virtual int GetSettingInt(const std::string& key) const;
  virtual bool GetSettingBool(const std::string& key) const;
  virtual float GetSettingFloat(const std::string& key) const;
  // Writes the settings file; unless exiting, tells OnSettingChanged of
  // every setting changed since the last call.
  virtual void PersistSettings(bool exiting = false);
  virtual void LoadPersistedSettings();
  virtual void ResetDefaultSettings();
  // In ascending order number.
  virtual std::vector<CSetting*> GetSettings() const;
  virtual bool HasError() const { return m_error; }
  virtual void ClearSettings();

protected:
  void AddFeature(PeripheralFeature feature) { m_features.push_back(feature); }
  void ClearFeatures() { m_features.clear(); }
  void SetError() { m_error = true; }
  void SetVersionInfo(const std::string& text) { m_versionInfo = text; }
  void SetDeviceName(const std::string& name) { m_deviceName = name; }
  void AddSubDevice(std::unique_ptr<CPeripheral> subDevice);

private:
  // Insert into the changed set after a setter saw a change.
  bool NoteChange(const std::string& key, bool changed);
  CSetting* Find(const std::string& key, int kind) const;

  const CPeripheralMappings* m_mappings;
  PeripheralType m_type;
  PeripheralBusType m_busType;
  PeripheralBusType m_mappedBusType;
  std::string m_location;
  std::string m_deviceName;
  std::string m_settingsFile;
  std::string m_fileLocation;
  int m_vendorId;
  std::string m_vendorIdText;
  int m_productId;
  std::string m_productIdText;
  std::string m_versionInfo;
  bool m_initialised = false;
  bool m_error = false;
  std::vector<PeripheralFeature> m_features;
  std::vector<std::unique_ptr<CPeripheral>> m_subDevices;
  // The settings dialog changes values on the GUI thread while device
  // classes read them on their own threads.
  mutable std::recursive_mutex m_settingsLock;
  std::map<std::string, OrderedSetting> m_settings;
  std::set<std::string> m_changedSettings;
};

class CPeripheralBluetooth : public CPeripheral
{
public:
  CPeripheralBluetooth(const CPeripheralMappings* mappings, const DeviceScanResult& scanResult);
};

} // namespace PERIPHERALS
