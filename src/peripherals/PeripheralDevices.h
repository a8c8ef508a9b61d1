#pragma once

#include "peripherals/Peripheral.h"

#include <atomic>
#include <cstdint>
#include <string>

struct WinKeySym;

namespace PERIPHERALS
{

// An input device: its own key map, named by its "keymap" setting or made
// from its ids, joins the key maps while it is present.
class CPeripheralHID : public CPeripheral
{
public:
  CPeripheralHID(const CPeripheralMappings* mappings, const DeviceScanResult& scanResult);
  ~CPeripheralHID() override;

  bool InitialiseFeature(PeripheralFeature feature) override;
  void OnSettingChanged(const std::string& key) override;
  // A key from the keyboard; true when the device consumed it (key and
  // character then 0).
  virtual bool LookupSymAndUnicode(const WinKeySym& keysym, uint8_t& key, uint16_t& unicode);

  const std::string& KeymapName() const { return m_keymap; }

  // A key-map name becomes a folder name: letters, digits, "_" and "-" only.
  static bool IsSafeKeymapName(const std::string& name);

private:
  std::string m_keymap;
  bool m_hidInitialised = false;
};

// A keyboard with a remote on its back: F7 flips between the two sides and
// runs the command configured for the side.
class CPeripheralNyxboard : public CPeripheralHID
{
public:
  CPeripheralNyxboard(const CPeripheralMappings* mappings, const DeviceScanResult& scanResult);
  bool LookupSymAndUnicode(const WinKeySym& keysym, uint8_t& key, uint16_t& unicode) override;
};

// An iMON receiver: its joystick emulation disturbs real joysticks, so the
// joystick stays off while one that conflicts is present.
class CPeripheralImon : public CPeripheralHID
{
public:
  CPeripheralImon(const CPeripheralMappings* mappings, const DeviceScanResult& scanResult);

  bool InitialiseFeature(PeripheralFeature feature) override;
  void OnSettingChanged(const std::string& key) override;
  void OnDeviceRemoved() override;

  // The iMON devices present that conflict with the joystick.
  static int GetCountOfImonsConflictingWithJoystick() { return s_conflicting.load(); }

private:
  static void ActionOnImonConflict(bool deviceInserted);

  bool m_conflictsWithJoystick = false;
  static std::atomic<int> s_conflicting;
};

class CPeripheralNIC : public CPeripheral
{
public:
  CPeripheralNIC(const CPeripheralMappings* mappings, const DeviceScanResult& scanResult);
};

class CPeripheralDisk : public CPeripheral
{
public:
  CPeripheralDisk(const CPeripheralMappings* mappings, const DeviceScanResult& scanResult);
};

class CPeripheralTuner : public CPeripheral
{
public:
  CPeripheralTuner(const CPeripheralMappings* mappings, const DeviceScanResult& scanResult);
};

} // namespace PERIPHERALS
