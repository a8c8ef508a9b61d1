/*
 * Checks how CPeripheralMappings turns peripherals.xml into entries and how those entries match a
 * scanned device. Each test puts a mappings file into the installation folder and calls
 * LoadMappings, then looks at Mappings() or passes a DeviceScanResult to GetMappingForDevice,
 * which fills in the mapped type and the device name. Where the resulting settings matter, a
 * CPeripheral is built from the mappings and the mapped result, and Initialise has to succeed
 * before its settings are read.
 */
#include "peripherals/PeripheralMappings.h"
#include "PeripheralFolders.h"
#include "settings/lib/Setting.h"
#include "testsupport/LogCapture.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

using namespace PERIPHERALS;

namespace
{
DeviceScanResult Device(int vendor, int product, PeripheralType type = PERIPHERAL_UNKNOWN,
                        PeripheralBusType bus = PERIPHERAL_BUS_USB)
{
  DeviceScanResult result(bus);
  result.type = type;
  result.location = "1-2";
  result.vendorId = vendor;
  result.productId = product;
  return result;
}

std::string File(const std::string& body)
{
  return "<peripherals>" + body + "</peripherals>";
}

// Gives the setting as the file defined it, before a peripheral has it. An unknown key yields
// null, which shows that a setting was dropped; at() throws if there is no such entry. The pointer
// belongs to the mappings.
const CSetting* Template(const CPeripheralMappings& mappings, size_t entry, const std::string& key)
{
  const auto& settings = mappings.Mappings().at(entry).settings;
  auto it = settings.find(key);
  return it == settings.end() ? nullptr : it->second.setting.get();
}
} // namespace

class PeripheralMappingsTest : public PeripheralFolders
{};

TEST_F(PeripheralMappingsTest, EntriesFromTheFile)
{
  struct Case
  {
    const char* what;
    std::string file;
    size_t errors;
    std::function<void(const CPeripheralMappings&)> check;
  };
  const Case cases[] = {
      {"two pairs",
       File(R"(<peripheral vendor_product="2548:1001,2548:1002" name="a" mapTo="cec"/>)"), 0,
       [](const CPeripheralMappings& m) {
         // Guards the index 1 below. Inside a lambda a failed ASSERT leaves only the lambda, so
         // the remaining cases still run.
         ASSERT_EQ(2u, m.Mappings()[0].ids.size());
         EXPECT_EQ(0x2548, m.Mappings()[0].ids[1].vendorId);
         EXPECT_EQ(0x1002, m.Mappings()[0].ids[1].productId);
       }},
      {"an empty piece", File(R"(<peripheral vendor_product="2548:1001,,2548:1002" name="a"/>)"), 1,
       [](const CPeripheralMappings& m) { EXPECT_EQ(2u, m.Mappings()[0].ids.size()); }},
      {"a lone id matches any", File(R"(<peripheral vendor_product="2548" name="a" mapTo="hid"/>)"),
       1,
       [](const CPeripheralMappings& m) {
         // 2548 without a product is reported once and gives no id pair. An entry with no pairs
         // has no id filter, so even vendor 1, product 2 matches it.
         EXPECT_TRUE(m.Mappings()[0].ids.empty());
         DeviceScanResult any = Device(1, 2);
         EXPECT_TRUE(m.GetMappingForDevice(PERIPHERAL_BUS_CEC, any));
       }},
      {"bus and class filters",
       File(R"(<peripheral bus="USB" class="hid" name="keys" mapTo="hid"/>)"), 0,
       [](const CPeripheralMappings& m) {
         // The same ids three times: type hid on USB passes both filters, the unknown type fails
         // on the class, and the CEC device fails on the bus.
         DeviceScanResult hid = Device(5, 6, PERIPHERAL_HID);
         EXPECT_TRUE(m.GetMappingForDevice(PERIPHERAL_BUS_USB, hid));
         EXPECT_EQ(PERIPHERAL_HID, hid.mappedType);
         EXPECT_EQ("keys", hid.deviceName);
         DeviceScanResult plain = Device(5, 6);
         EXPECT_FALSE(m.GetMappingForDevice(PERIPHERAL_BUS_USB, plain));
         DeviceScanResult onCec = Device(5, 6, PERIPHERAL_HID, PERIPHERAL_BUS_CEC);
         EXPECT_FALSE(m.GetMappingForDevice(PERIPHERAL_BUS_CEC, onCec));
       }},
      {"setting types and defaults", File(R"(<peripheral name="a">
         <setting key="b1" type="bool" value="No"/>
         <setting key="b2" type="bool" value="no" configurable="No"/>
         <setting key="b3" type="bool" configurable="false"/>
         <setting key="e1" type="ENUM" lvalues="1|2||3" value="2"/>
         <setting key="e2" type="enum"/>
         <setting key="s1" type="Bool" value="x"/>
         <setting key="i1" type="int"/>
         <setting key="f1" type="float" value="0.25" max="2.5"/>
         <setting type="int" value="7"/>
       </peripheral>)"),
       0,
       [](const CPeripheralMappings& m) {
         // Only b2 comes out false. The value is case sensitive, so b1's "No" counts as true, and
         // b3 without a value is true as well. For visibility, configurable="No" leaves b2
         // visible, while "false" hides b3.
         const auto* b1 = dynamic_cast<const CSettingBool*>(Template(m, 0, "b1"));
         const auto* b2 = dynamic_cast<const CSettingBool*>(Template(m, 0, "b2"));
         const auto* b3 = dynamic_cast<const CSettingBool*>(Template(m, 0, "b3"));
         ASSERT_TRUE(b1 && b2 && b3);
         EXPECT_TRUE(b1->GetValue());
         EXPECT_FALSE(b2->GetValue());
         EXPECT_TRUE(b2->IsVisible());
         EXPECT_TRUE(b3->GetValue());
         EXPECT_FALSE(b3->IsVisible());
         const auto* e1 = dynamic_cast<const CSettingInt*>(Template(m, 0, "e1"));
         ASSERT_NE(nullptr, e1);
         EXPECT_EQ(2, e1->GetValue());
         // The empty piece between the two bars in "1|2||3" is skipped, which leaves three
         // options.
         EXPECT_EQ((TranslatableIntegerSettingOptions{{1, 1}, {2, 2}, {3, 3}}),
                   e1->GetTranslatableOptions());
         EXPECT_EQ(nullptr, Template(m, 0, "e2"));
         // Type names are not all matched alike: "ENUM" above made an enum, but "Bool" falls back
         // to a string setting.
         EXPECT_NE(nullptr, dynamic_cast<const CSettingString*>(Template(m, 0, "s1")));
         const auto* i1 = dynamic_cast<const CSettingInt*>(Template(m, 0, "i1"));
         ASSERT_NE(nullptr, i1);
         EXPECT_EQ(0, i1->GetValue());
         EXPECT_EQ(0, i1->GetMinimum());
         EXPECT_EQ(1, i1->GetStep());
         EXPECT_EQ(255, i1->GetMaximum());
         const auto* f1 = dynamic_cast<const CSettingNumber*>(Template(m, 0, "f1"));
         ASSERT_NE(nullptr, f1);
         EXPECT_DOUBLE_EQ(0.25, f1->GetValue());
         EXPECT_DOUBLE_EQ(2.5, f1->GetMaximum());
         // Nine settings are in the file; e2, an enum without lvalues, and the one without a key
         // are dropped, which leaves seven.
         EXPECT_EQ(7u, m.Mappings()[0].settings.size());
       }},
      {"unordered settings follow the largest order", File(R"(<peripheral name="a">
         <setting key="z" order="5"/><setting key="b"/><setting key="y" order="2"/>
         <setting key="a" order="-3"/>
       </peripheral>)"),
       0,
       [](const CPeripheralMappings& m) {
         const auto& settings = m.Mappings()[0].settings;
         // The largest order given is 5, for z. Settings without a usable order are numbered on
         // from there by key, not by place in the file: a gets 6 although it is written last with
         // -3, and b gets 7. y keeps its 2.
         EXPECT_EQ(6, settings.at("a").order);
         EXPECT_EQ(7, settings.at("b").order);
         EXPECT_EQ(2, settings.at("y").order);
       }},
      {"a missing mapTo matches and makes nothing",
       File(R"(<peripheral vendor_product="1:2" name="a"/>)"), 0,
       [](const CPeripheralMappings& m) {
         DeviceScanResult device = Device(1, 2);
         // A match and a mapped type are separate answers: the call succeeds, yet the type stays
         // unknown.
         EXPECT_TRUE(m.GetMappingForDevice(PERIPHERAL_BUS_USB, device));
         EXPECT_EQ(PERIPHERAL_UNKNOWN, device.mappedType);
       }},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    WriteMappings(c.file);
    testsupport::CLogCapture log;
    CPeripheralMappings mappings;
    // These ASSERTs are in the test body, so a failure ends the test and skips the later cases.
    // The checks index entry 0 and need it to exist.
    ASSERT_TRUE(mappings.LoadMappings());
    ASSERT_EQ(1u, mappings.Mappings().size());
    EXPECT_EQ(c.errors, log.Count("with invalid vendor_product attribute"));
    c.check(mappings);
  }
}

TEST_F(PeripheralMappingsTest, MatchingEntriesGiveSettings)
{
  WriteMappings(File(R"(
    <peripheral vendor_product="46d:c52b" name="first" mapTo="hid">
      <setting key="shared" type="int" value="1"/><setting key="one" type="int" value="1"/>
    </peripheral>
    <peripheral bus="usb" name="second" mapTo="imon">
      <setting key="shared" type="int" value="2"/><setting key="two" type="int" value="2"/>
    </peripheral>
    <peripheral class="hid" name="remote" mapTo="imon">
      <setting key="three" type="int" value="3"/>
    </peripheral>)"));
  // Both peripherals below are given a pointer to the mappings, so these are declared first and
  // destroyed last.
  CPeripheralMappings mappings;
  ASSERT_TRUE(mappings.LoadMappings());

  // All three entries match this device: the first by its ids, written 46d without the leading
  // zero, the second by the bus, the third by the class.
  DeviceScanResult device = Device(0x046D, 0xC52B, PERIPHERAL_HID);
  ASSERT_TRUE(mappings.GetMappingForDevice(PERIPHERAL_BUS_USB, device));
  EXPECT_EQ("first", device.deviceName);
  CPeripheral peripheral(&mappings, device);
  ASSERT_TRUE(peripheral.Initialise());
  // Settings are gathered from each matching entry, but the first to bring a key keeps it: shared
  // is 1, not 2. The name came from the first match too.
  EXPECT_EQ(1, peripheral.GetSettingInt("shared"));
  EXPECT_EQ(1, peripheral.GetSettingInt("one"));
  EXPECT_EQ(2, peripheral.GetSettingInt("two"));
  EXPECT_TRUE(peripheral.HasSetting("three"));

  // The ids 7 and 8 rule out the first entry and the CEC bus the second, so the hid class entry
  // alone decides and maps the device to imon.
  DeviceScanResult imon = Device(7, 8, PERIPHERAL_HID, PERIPHERAL_BUS_CEC);
  ASSERT_TRUE(mappings.GetMappingForDevice(PERIPHERAL_BUS_CEC, imon));
  EXPECT_EQ(PERIPHERAL_IMON, imon.mappedType);
  CPeripheral remote(&mappings, imon);
  ASSERT_TRUE(remote.Initialise());
  // The entry that made it filters on the hid class; the peripheral is imon.
  EXPECT_FALSE(remote.HasSettings());
}

TEST_F(PeripheralMappingsTest, UnusableFiles)
{
  // A file that is missing or cannot be parsed still counts as loaded, with no entries and the
  // same warning; a readable file with another root element makes LoadMappings fail.
  const struct
  {
    const char* what;
    const char* file;
    bool loaded;
    const char* logged;
  } cases[] = {
      {"missing", nullptr, true,
       "WARNING: PERIPHERALS::CPeripherals::LoadMappings - "
       "peripherals.xml does not exist"},
      {"not XML", "<peripherals><peripheral>", true, "peripherals.xml does not exist"},
      {"too deep", nullptr, true, "peripherals.xml does not exist"},
      {"wrong root", "<devices><peripheral name=\"a\" mapTo=\"hid\"/></devices>", false,
       "ERROR: PERIPHERALS::CPeripherals::LoadMappings - peripherals.xml does not "
       "contain <peripherals>"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(m_folder / "vrin/system/peripherals.xml");
    if (c.file != nullptr)
      WriteMappings(c.file);
    if (std::string(c.what) == "too deep")
    {
      // Built at run time, since the table holds null for it: 100000 nested elements, none of them
      // closed.
      std::string deep;
      for (int i = 0; i < 100000; ++i)
        deep += "<a>";
      WriteMappings("<peripherals>" + deep);
    }
    testsupport::CLogCapture log;
    CPeripheralMappings mappings;
    EXPECT_EQ(c.loaded, mappings.LoadMappings());
    EXPECT_TRUE(mappings.Mappings().empty());
    EXPECT_EQ(1u, log.Count(c.logged)) << log.Text();
  }
}

TEST_F(PeripheralMappingsTest, ShippedFileMapsTheKnownDevices)
{
  std::filesystem::copy_file(std::filesystem::path(PEMTAR_DATA_DIR) / "peripherals.xml",
                             m_folder / "vrin/system/peripherals.xml");
  testsupport::CLogCapture log;
  CPeripheralMappings mappings;
  ASSERT_TRUE(mappings.LoadMappings());
  EXPECT_FALSE(log.Has("ERROR"));

  const struct
  {
    int vendor;
    int product;
    PeripheralType classified;
    PeripheralType mapped;
    PeripheralBusType bus;
  } cases[] = {{0x2548, 0x1001, PERIPHERAL_UNKNOWN, PERIPHERAL_CEC, PERIPHERAL_BUS_CEC},
               {0x2548, 0x1002, PERIPHERAL_UNKNOWN, PERIPHERAL_CEC, PERIPHERAL_BUS_CEC},
               {0x045E, 0x0719, PERIPHERAL_UNKNOWN, PERIPHERAL_HID, PERIPHERAL_BUS_USB},
               {0x15C2, 0xFFDC, PERIPHERAL_HID, PERIPHERAL_IMON, PERIPHERAL_BUS_USB},
               {0x046D, 0xC52B, PERIPHERAL_HID, PERIPHERAL_HID, PERIPHERAL_BUS_USB}};
  for (const auto& c : cases)
  {
    DeviceScanResult device = Device(c.vendor, c.product, c.classified, c.bus);
    ASSERT_TRUE(mappings.GetMappingForDevice(c.bus, device)) << c.vendor;
    EXPECT_EQ(c.mapped, device.mappedType) << c.vendor;
  }
  DeviceScanResult unmapped = Device(0x1234, 0x5678);
  EXPECT_FALSE(mappings.GetMappingForDevice(PERIPHERAL_BUS_USB, unmapped));

  // The keys the device classes read.
  // The adapters come from the CEC bus, never from the USB one.
  DeviceScanResult adapter = Device(0x2548, 0x1001, PERIPHERAL_UNKNOWN, PERIPHERAL_BUS_CEC);
  DeviceScanResult onUsb = Device(0x2548, 0x1001);
  EXPECT_FALSE(mappings.GetMappingForDevice(PERIPHERAL_BUS_USB, onUsb));
  // The mapped result, not the raw one, goes into CPeripheral, so the look-up has to come before
  // the construction.
  ASSERT_TRUE(mappings.GetMappingForDevice(PERIPHERAL_BUS_CEC, adapter));
  CPeripheral cec(&mappings, adapter);
  ASSERT_TRUE(cec.Initialise());
  for (const char* key : {"enabled", "use_tv_menu_language", "wake_devices", "cec_hdmi_port"})
    EXPECT_TRUE(cec.HasSetting(key)) << key;
  DeviceScanResult receiver = Device(0x045E, 0x0719);
  ASSERT_TRUE(mappings.GetMappingForDevice(PERIPHERAL_BUS_USB, receiver));
  CPeripheral hid(&mappings, receiver);
  ASSERT_TRUE(hid.Initialise());
  EXPECT_TRUE(hid.HasSetting("keymap"));
  EXPECT_EQ("", hid.GetSettingString("keymap"));
}
