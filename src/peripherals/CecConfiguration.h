#pragma once

#include <bitset>
#include <cstdint>
#include <string>

namespace PERIPHERALS
{

class CPeripheral;

// HDMI-CEC logical addresses with a primary one; empty has primary 15.
struct CecAddressSet
{
  int primary = 15;
  std::bitset<16> flags;

  bool Empty() const { return primary == 15; }
  void Clear()
  {
    primary = 15;
    flags.reset();
  }
  void Set(int address)
  {
    if (address < 0 || address > 15)
      return;
    flags.set(static_cast<size_t>(address));
    if (primary == 15)
      primary = address;
  }
  bool operator==(const CecAddressSet&) const = default;
};

// What the adapter keeps of libcec's configuration, plus the flags libcec
// no longer carries but the adapter acts on. Field meanings follow libcec.
struct CecConfigurationRecord
{
  static constexpr uint32_t ClientVersion = 0x30000;

  uint32_t clientVersion = ClientVersion;
  uint32_t serverVersion = 0;
  std::string deviceName;
  int deviceTypes[5] = {2, 2, 2, 2, 2};
  bool autodetectAddress = false;
  uint16_t physicalAddress = 0;
  int baseDevice = -1;
  int hdmiPort = 1;
  uint32_t tvVendor = 0;
  CecAddressSet wakeDevices;
  CecAddressSet powerOffDevices;
  bool useTvMenuLanguage = true;
  bool activateSource = true;
  bool powerOffOnScreensaver = false;
  bool powerOnOnScreensaver = false;
  bool sendInactiveSource = true;
  bool powerOffOnStandby = false;
  bool shutdownOnStandby = false;
  // In 50 ms units.
  uint32_t doubleTapTimeoutUnits = 4;
  uint16_t firmwareVersion = 0;
  uint32_t firmwareBuildDate = 0;
  std::string deviceLanguage = "eng";

  bool operator==(const CecConfigurationRecord&) const = default;
};

CecAddressSet ReadDeviceListText(const std::string& text);
CecAddressSet ReadDeviceListOption(int option);

// From the peripheral's settings; fields without a valid setting keep
// their value.
void SetConfigurationFromSettings(CPeripheral& peripheral, CecConfigurationRecord& record);
// libcec's view written into the record and the settings; true when a
// setting changed.
bool SetConfigurationFromLibCEC(CPeripheral& peripheral, const CecConfigurationRecord& fromLibCec,
                                CecConfigurationRecord& record);

// The language add-on id of a TV menu language; empty for a code outside
// the table.
std::string CecLanguageAddon(const std::string& code);

} // namespace PERIPHERALS
