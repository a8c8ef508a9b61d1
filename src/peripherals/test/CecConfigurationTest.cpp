/*
 * Checks the translation between the adapter's settings and libcec's configuration record in both
 * directions, and the table from TV language codes to language add-ons. The fixture builds a plain
 * peripheral from the shipped mappings file, with no bus and no libcec, so the setting ids and
 * defaults are the real ones. SetConfigurationFromSettings fills a record from it, and
 * SetConfigurationFromLibCEC writes a record back into its settings and reports whether anything
 * changed.
 */
#include "peripherals/CecConfiguration.h"
#include "PeripheralFolders.h"
#include "peripherals/Peripheral.h"
#include "peripherals/PeripheralMappings.h"
#include "testsupport/TempFolder.h"

#include <filesystem>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

using namespace PERIPHERALS;

namespace
{
// Builds an expected set for comparing whole sets, so an address too many fails as well as a
// missing one.
CecAddressSet Addresses(std::initializer_list<int> addresses)
{
  CecAddressSet set;
  for (int address : addresses)
    set.Set(address);
  return set;
}
} // namespace

// The CEC adapter's settings as the shipped mappings file defines them.
class CecConfigurationTest : public PeripheralFolders
{
protected:
  void SetUp() override
  {
    PeripheralFolders::SetUp();
    WriteMappings(
        testsupport::ReadFile(std::filesystem::path(PEMTAR_DATA_DIR) / "peripherals.xml"));
    // The mappings must be loaded before the peripheral is initialised, as that is where its
    // settings come from.
    ASSERT_TRUE(m_mappings.LoadMappings());
    DeviceScanResult result(PERIPHERAL_BUS_CEC);
    result.type = PERIPHERAL_CEC;
    result.mappedType = PERIPHERAL_CEC;
    // The device sits on the CEC bus but is mapped as a USB device, with the vendor and product
    // ids of the adapter.
    result.mappedBusType = PERIPHERAL_BUS_USB;
    result.location = "/dev/cec-stand-in";
    result.vendorId = 0x2548;
    result.productId = 0x1001;
    m_adapter = std::make_unique<CPeripheral>(&m_mappings, result);
    ASSERT_TRUE(m_adapter->Initialise());
    // Proves that the mapping matched. Without its settings the cases below would have nothing to
    // work on.
    ASSERT_TRUE(m_adapter->HasSetting("wake_devices"));
  }

  // Declared before the adapter, which is given a pointer to it, and therefore destroyed after it.
  CPeripheralMappings m_mappings;
  std::unique_ptr<CPeripheral> m_adapter;
};

TEST_F(CecConfigurationTest, RecordFromSettings)
{
  // Some cases convert the value. Type 2 is stored as 1 in the first slot and 2 in the fifth,
  // while type 3 goes into the first slot unchanged. The address text is read as hexadecimal, so
  // "1000" gives 0x1000. A double tap of 320 ms is 6.4 units of 50 ms and is cut to 6.
  const struct
  {
    const char* what;
    std::function<void(CPeripheral&)> set;
    std::function<void(const CecConfigurationRecord&)> check;
  } cases[] = {
      {"recording device type becomes a recording device 1",
       [](CPeripheral& p) { p.SetSetting("device_type", 2); },
       [](const CecConfigurationRecord& r) {
         EXPECT_EQ(1, r.deviceTypes[0]);
         EXPECT_EQ(2, r.deviceTypes[4]);
       }},
      {"tuner stays", [](CPeripheral& p) { p.SetSetting("device_type", 3); },
       [](const CecConfigurationRecord& r) { EXPECT_EQ(3, r.deviceTypes[0]); }},
      {"long name cut to 12",
       [](CPeripheral& p) { p.SetSetting("device_name", "Living room big TV!!"); },
       [](const CecConfigurationRecord& r) { EXPECT_EQ("Living room ", r.deviceName); }},
      {"hex address", [](CPeripheral& p) { p.SetSetting("physical_address", "1000"); },
       [](const CecConfigurationRecord& r) { EXPECT_EQ(0x1000, r.physicalAddress); }},
      {"ffff is no address", [](CPeripheral& p) { p.SetSetting("physical_address", "ffff"); },
       [](const CecConfigurationRecord& r) { EXPECT_EQ(0, r.physicalAddress); }},
      {"text is no address", [](CPeripheral& p) { p.SetSetting("physical_address", "hdmi"); },
       [](const CecConfigurationRecord& r) { EXPECT_EQ(0, r.physicalAddress); }},
      {"advanced wake list with a blank",
       [](CPeripheral& p) { p.SetSetting("wake_devices_advanced", " 0 5 "); },
       [](const CecConfigurationRecord& r) {
         EXPECT_EQ(Addresses({0, 5}), r.wakeDevices);
         EXPECT_EQ(0, r.wakeDevices.primary);
       }},
      {"advanced wake list without a blank",
       [](CPeripheral& p) { p.SetSetting("wake_devices_advanced", "05"); },
       [](const CecConfigurationRecord& r) {
         // Every digit is an address of its own: "05" means 0 and 5, not address 5 alone.
         EXPECT_EQ(Addresses({0, 5}), r.wakeDevices);
       }},
      {"wake none", [](CPeripheral& p) { p.SetSetting("wake_devices", 231); },
       [](const CecConfigurationRecord& r) { EXPECT_TRUE(r.wakeDevices.Empty()); }},
      {"standby on the audio system",
       [](CPeripheral& p) { p.SetSetting("standby_devices", 36038); },
       [](const CecConfigurationRecord& r) {
         EXPECT_EQ(Addresses({5}), r.powerOffDevices);
         EXPECT_EQ(5, r.powerOffDevices.primary);
       }},
      {"connected to the amplifier",
       [](CPeripheral& p) { p.SetSetting("connected_device", 36038); },
       [](const CecConfigurationRecord& r) { EXPECT_EQ(5, r.baseDevice); }},
      {"shutdown on TV standby",
       [](CPeripheral& p) { p.SetSetting("standby_pc_on_tv_standby", 13005); },
       [](const CecConfigurationRecord& r) {
         EXPECT_TRUE(r.shutdownOnStandby);
         EXPECT_FALSE(r.powerOffOnStandby);
       }},
      {"double tap in 50 ms units",
       [](CPeripheral& p) { p.SetSetting("double_tap_timeout_ms", 320); },
       [](const CecConfigurationRecord& r) { EXPECT_EQ(6u, r.doubleTapTimeoutUnits); }},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    // All cases share one adapter, so each starts again from the defaults; otherwise an advanced
    // wake list set earlier would still be there in the "wake none" case.
    m_adapter->ResetDefaultSettings();
    c.set(*m_adapter);
    CecConfigurationRecord record;
    SetConfigurationFromSettings(*m_adapter, record);
    c.check(record);
  }
}

TEST_F(CecConfigurationTest, DefaultsFromTheShippedFile)
{
  CecConfigurationRecord record;
  SetConfigurationFromSettings(*m_adapter, record);
  EXPECT_EQ(0x30000u, record.clientVersion);
  EXPECT_EQ(Addresses({0}), record.wakeDevices);
  EXPECT_EQ(1, record.hdmiPort);
  EXPECT_EQ(0, record.baseDevice);
  // tv_vendor 0 leaves libcec's own choice.
  EXPECT_EQ(0u, record.tvVendor);
  // By default a TV standby powers off without the shutdown flag; the value 13005 in the test
  // above swaps the two.
  EXPECT_TRUE(record.powerOffOnStandby);
  EXPECT_TRUE(record.activateSource);
}

TEST_F(CecConfigurationTest, LibCecViewWrittenBack)
{
  // An older advanced list, there to show that libcec's view replaces it.
  m_adapter->SetSetting("wake_devices_advanced", "3");
  CecConfigurationRecord fromLibCec;
  fromLibCec.deviceTypes[0] = 4;
  // No base device is known; the setting ends up as 36037 below.
  fromLibCec.baseDevice = -1;
  fromLibCec.hdmiPort = 2;
  fromLibCec.physicalAddress = 0x2100;
  fromLibCec.wakeDevices = Addresses({0, 5});
  fromLibCec.powerOffDevices = Addresses({5});
  fromLibCec.useTvMenuLanguage = false;
  fromLibCec.shutdownOnStandby = true;

  CecConfigurationRecord record;
  EXPECT_TRUE(SetConfigurationFromLibCEC(*m_adapter, fromLibCec, record));
  EXPECT_EQ(4, record.deviceTypes[0]);
  // The pair 0 and 5 has a value of its own, 36039, whereas 5 alone becomes 36038. The advanced
  // text was filled before, so it is rewritten too, from "3" to "0 5".
  EXPECT_EQ(36039, m_adapter->GetSettingInt("wake_devices"));
  EXPECT_EQ("0 5", m_adapter->GetSettingString("wake_devices_advanced"));
  // An empty text setting stays empty.
  EXPECT_EQ(36038, m_adapter->GetSettingInt("standby_devices"));
  EXPECT_EQ("", m_adapter->GetSettingString("standby_devices_advanced"));
  // Written as hexadecimal digits without a prefix, the form in which the setting is read: 0x2100
  // becomes "2100".
  EXPECT_EQ("2100", m_adapter->GetSettingString("physical_address"));
  EXPECT_EQ(36037, m_adapter->GetSettingInt("connected_device"));
  EXPECT_FALSE(m_adapter->GetSettingBool("use_tv_menu_language"));
  EXPECT_EQ(13005, m_adapter->GetSettingInt("standby_pc_on_tv_standby"));

  // Autodetected: the address text is 0 and the port settings are hidden.
  fromLibCec.autodetectAddress = true;
  SetConfigurationFromLibCEC(*m_adapter, fromLibCec, record);
  EXPECT_EQ("0", m_adapter->GetSettingString("physical_address"));
  EXPECT_FALSE(m_adapter->IsSettingVisible("cec_hdmi_port"));

  // The same view again changes nothing.
  EXPECT_FALSE(SetConfigurationFromLibCEC(*m_adapter, fromLibCec, record));
}

// The code must match an entry exactly, including case: "ger" is found but "GER" is not. Whatever
// is not in the table gives an empty id, so text sent by a TV never becomes part of an add-on
// name.
TEST(CecLanguageTest, OnlyTheTableGivesALanguage)
{
  const struct
  {
    const char* code;
    const char* addon;
  } cases[] = {
      {"ger", "resource.language.de_de"},
      {"srp", "resource.language.sr_rs@latin"},
      {"eng", "resource.language.en_gb"},
      {"por", "resource.language.pt_pt"},
      {"GER", ""},
      {"xyz", ""},
      {"../", ""},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.addon, CecLanguageAddon(c.code)) << c.code;
}
