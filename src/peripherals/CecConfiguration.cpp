/*
 * Carries CEC settings between a peripheral's named settings and a CecConfigurationRecord, in both
 * directions. SetConfigurationFromSettings fills the record from the settings, while
 * SetConfigurationFromLibCEC takes the values libcec reports and writes them into the record and
 * back into the settings. Device lists can sit in the settings in two forms, as an option number
 * and as free text of hexadecimal addresses, and the helpers at the top read and write both.
 * CecLanguageAddon stands apart as a lookup from language code to add-on id.
 */
#include "peripherals/CecConfiguration.h"

#include "core/Log.h"
#include "peripherals/Peripheral.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace PERIPHERALS
{
namespace
{
// These numbers are stored as the values of option settings, so a changed number would no longer
// match what a saved settings file holds.
constexpr int OptionTv = 36037;
constexpr int OptionAudio = 36038;
constexpr int OptionBoth = 36039;
constexpr int OptionNone = 231;
constexpr int StandbySuspend = 13011;
constexpr int StandbyShutdown = 13005;
constexpr int StandbyNothing = 36028;
constexpr int DeactivatePause = 36045;

std::string Trim(const std::string& text)
{
  const char* blanks = " \t\r\n";
  const size_t first = text.find_first_not_of(blanks);
  // Without this return an all-blank text would hand npos to substr, which throws.
  if (first == std::string::npos)
    return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

int HexDigit(char c)
{
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// Text that holds more than blanks wins; the option counts only while the text setting is blank or
// missing.
CecAddressSet ReadDevices(const CPeripheral& peripheral, const char* textKey, const char* optionKey)
{
  const std::string text = Trim(peripheral.GetSettingString(textKey));
  if (!text.empty())
    return ReadDeviceListText(text);
  return ReadDeviceListOption(peripheral.GetSettingInt(optionKey));
}

bool WriteDeviceListSettings(CPeripheral& peripheral, const CecAddressSet& devices,
                             const char* optionKey, const char* textKey)
{
  bool changed = false;
  // The text is rewritten just when it is already in use: filling an empty one would make
  // ReadDevices prefer it over the option from then on.
  if (!peripheral.GetSettingString(textKey).empty())
  {
    std::string text;
    for (int address = 0; address < 16; ++address)
    {
      if (devices.flags.test(static_cast<size_t>(address)))
      {
        char digit[4];
        std::snprintf(digit, sizeof(digit), " %X", address);
        text += digit;
      }
    }
    changed |= peripheral.SetSetting(textKey, Trim(text));
  }
  const bool tv = devices.flags.test(0);
  const bool audio = devices.flags.test(5);
  // The option can express addresses 0 and 5 alone: a set of 0, 4 and 5 is stored as OptionBoth
  // and a set of just 4 as OptionNone, so other addresses survive only in the text setting.
  const int option = tv && audio ? OptionBoth : tv ? OptionTv : audio ? OptionAudio : OptionNone;
  changed |= peripheral.SetSetting(optionKey, option);
  return changed;
}
} // namespace

CecAddressSet ReadDeviceListText(const std::string& text)
{
  CecAddressSet devices;
  // Characters are taken one by one, so "10" means addresses 1 and 0, not 16, and separators are
  // skipped. The first digit becomes the primary address: "5 0" and "0 5" set the same flags but
  // compare unequal.
  for (char c : text)
  {
    const int digit = HexDigit(c);
    if (digit >= 0)
      devices.Set(digit);
  }
  return devices;
}

CecAddressSet ReadDeviceListOption(int option)
{
  CecAddressSet devices;
  if (option == OptionTv || option == OptionBoth)
    devices.Set(0);
  if (option == OptionAudio || option == OptionBoth)
    devices.Set(5);
  return devices;
}

void SetConfigurationFromSettings(CPeripheral& peripheral, CecConfigurationRecord& record)
{
  record.clientVersion = CecConfigurationRecord::ClientVersion;
  // libcec's name field holds 12 characters and the terminator.
  record.deviceName = peripheral.GetSettingString("device_name").substr(0, 12);

  for (int& type : record.deviceTypes)
    type = 2;
  const int deviceType = peripheral.GetSettingInt("device_type");
  record.deviceTypes[0] = deviceType == 1 || deviceType == 3 || deviceType == 4 ? deviceType : 1;

  record.autodetectAddress = false;
  const std::string address = Trim(peripheral.GetSettingString("physical_address"));
  char* end = nullptr;
  const unsigned long value = address.empty() ? 0 : std::strtoul(address.c_str(), &end, 16);
  const bool read = !address.empty() && end != nullptr && *end == '\0';
  record.physicalAddress = read && value <= 0xFFFE ? static_cast<uint16_t>(value) : 0;

  const int connected = peripheral.GetSettingInt("connected_device");
  if (connected == OptionAudio)
    record.baseDevice = 5;
  else if (connected == OptionTv)
    record.baseDevice = 0;

  const int port = peripheral.GetSettingInt("cec_hdmi_port");
  if (port >= 1 && port <= 15)
    record.hdmiPort = port;
  const int vendor = peripheral.GetSettingInt("tv_vendor");
  if (vendor >= 1 && vendor <= 0xFFFFFE)
    record.tvVendor = static_cast<uint32_t>(vendor);

  record.wakeDevices = ReadDevices(peripheral, "wake_devices_advanced", "wake_devices");
  record.powerOffDevices = ReadDevices(peripheral, "standby_devices_advanced", "standby_devices");

  record.useTvMenuLanguage = peripheral.GetSettingBool("use_tv_menu_language");
  record.activateSource = peripheral.GetSettingBool("activate_source");
  record.powerOffOnScreensaver = peripheral.GetSettingBool("cec_standby_screensaver");
  record.powerOnOnScreensaver = peripheral.GetSettingBool("cec_wake_screensaver");
  record.sendInactiveSource = peripheral.GetSettingBool("send_inactive_source");

  const int onTvStandby = peripheral.GetSettingInt("standby_pc_on_tv_standby");
  record.powerOffOnStandby = onTvStandby == StandbySuspend;
  record.shutdownOnStandby = onTvStandby == StandbyShutdown;

  // Whole units of 50 ms, rounded down: 220 ms gives 4 and 49 ms gives 0. The clamp comes before
  // the cast, which would turn a negative setting into a huge count.
  record.doubleTapTimeoutUnits = static_cast<uint32_t>(
      std::max(0, peripheral.GetSettingInt("double_tap_timeout_ms")) / 50);

  // The yes/no setting is turned into a value of the other setting and then switched off, so a
  // later run does not overwrite what was chosen there since.
  if (peripheral.GetSettingBool("pause_playback_on_deactivate"))
  {
    peripheral.SetSetting("pause_or_stop_playback_on_deactivate", DeactivatePause);
    peripheral.SetSetting("pause_playback_on_deactivate", false);
  }
}

bool SetConfigurationFromLibCEC(CPeripheral& peripheral, const CecConfigurationRecord& fromLibCec,
                                CecConfigurationRecord& record)
{
  // The |= below calls SetSetting even when changed is already true; with || the settings after
  // the first change would not be written.
  bool changed = false;
  for (int& type : record.deviceTypes)
    type = 2;
  record.deviceTypes[0] = fromLibCec.deviceTypes[0];

  record.autodetectAddress = fromLibCec.autodetectAddress;
  peripheral.SetSettingVisible("connected_device", !record.autodetectAddress);
  peripheral.SetSettingVisible("cec_hdmi_port", !record.autodetectAddress);

  record.baseDevice = fromLibCec.baseDevice;
  // Base devices other than 5 are stored as the TV, -1 included, while the record keeps the value
  // itself.
  changed |= peripheral.SetSetting("connected_device",
                                   record.baseDevice == 5 ? OptionAudio : OptionTv);
  record.hdmiPort = fromLibCec.hdmiPort;
  changed |= peripheral.SetSetting("cec_hdmi_port", record.hdmiPort);

  std::string address = "0";
  // The address is stored just when autodetection is off and device and port do not give it: base
  // device 0 with port 2 stores "0", but with port 0 an address of 0x1000 is stored as "1000",
  // which SetConfigurationFromSettings reads back in base 16.
  if (!record.autodetectAddress &&
      (record.baseDevice == -1 || record.hdmiPort < 1 || record.hdmiPort > 15))
  {
    record.physicalAddress = fromLibCec.physicalAddress;
    char text[8];
    std::snprintf(text, sizeof(text), "%x", record.physicalAddress);
    address = text;
  }
  changed |= peripheral.SetSetting("physical_address", address);

  record.wakeDevices = fromLibCec.wakeDevices;
  changed |= WriteDeviceListSettings(peripheral, record.wakeDevices, "wake_devices",
                                     "wake_devices_advanced");
  record.powerOffDevices = fromLibCec.powerOffDevices;
  changed |= WriteDeviceListSettings(peripheral, record.powerOffDevices, "standby_devices",
                                     "standby_devices_advanced");

  record.useTvMenuLanguage = fromLibCec.useTvMenuLanguage;
  changed |= peripheral.SetSetting("use_tv_menu_language", record.useTvMenuLanguage);
  record.activateSource = fromLibCec.activateSource;
  changed |= peripheral.SetSetting("activate_source", record.activateSource);
  record.powerOffOnScreensaver = fromLibCec.powerOffOnScreensaver;
  changed |= peripheral.SetSetting("cec_standby_screensaver", record.powerOffOnScreensaver);
  record.powerOnOnScreensaver = fromLibCec.powerOnOnScreensaver;
  changed |= peripheral.SetSetting("cec_wake_screensaver", record.powerOnOnScreensaver);
  record.sendInactiveSource = fromLibCec.sendInactiveSource;
  changed |= peripheral.SetSetting("send_inactive_source", record.sendInactiveSource);
  record.powerOffOnStandby = fromLibCec.powerOffOnStandby;

  record.firmwareVersion = fromLibCec.firmwareVersion;
  record.shutdownOnStandby = fromLibCec.shutdownOnStandby;
  record.deviceLanguage = fromLibCec.deviceLanguage.substr(0, 3);
  record.firmwareBuildDate = fromLibCec.firmwareBuildDate;

  // The setting holds one value, so suspend wins when both flags are set.
  const int onTvStandby = record.powerOffOnStandby   ? StandbySuspend
                          : record.shutdownOnStandby ? StandbyShutdown
                                                     : StandbyNothing;
  changed |= peripheral.SetSetting("standby_pc_on_tv_standby", onTvStandby);

  if (changed)
    CLog::Log(LOGDEBUG, "SetConfigurationFromLibCEC - settings updated by libCEC");
  return changed;
}

std::string CecLanguageAddon(const std::string& code)
{
  struct Row
  {
    const char* code;
    const char* folder;
  };
  static constexpr Row Table[] = {
      {"bul", "bg_bg"}, {"hrv", "hr_hr"},       {"cze", "cs_cz"}, {"dan", "da_dk"},
      {"dut", "nl_nl"}, {"eng", "en_gb"},       {"fin", "fi_fi"}, {"fre", "fr_fr"},
      {"ger", "de_de"}, {"gre", "el_gr"},       {"hun", "hu_hu"}, {"ita", "it_it"},
      {"nor", "nb_no"}, {"pol", "pl_pl"},       {"por", "pt_pt"}, {"rum", "ro_ro"},
      {"rus", "ru_ru"}, {"srp", "sr_rs@latin"}, {"slo", "sl_si"}, {"spa", "es_es"},
      {"swe", "sv_se"}, {"tur", "tr_tr"},
  };
  for (const Row& row : Table)
  {
    // The comparison is exact, so "eng" is found and "ENG" is not.
    if (code == row.code)
      return std::string("resource.language.") + row.folder;
  }
  return {};
}

} // namespace PERIPHERALS
