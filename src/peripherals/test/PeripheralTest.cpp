/*
 * Checks one CPeripheral at a time: its identity, its settings, the file they are saved in and the
 * callbacks for changes. The fixture loads a mappings file with four settings for one receiver,
 * and a device with the receiver's ids gets them on Initialise, with saved values laid over the
 * defaults. SetSetting marks a key as changed, PersistSettings saves and reports the marked keys,
 * and destruction saves once more, so several tests depend on when the device goes out of scope.
 */
#include "peripherals/Peripheral.h"
#include "PeripheralFolders.h"
#include "peripherals/PeripheralMappings.h"
#include "peripherals/PeripheralsServices.h"
#include "settings/lib/Setting.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace PERIPHERALS;

namespace
{
// The orders, the places in the file and the alphabetical order of the keys all differ, so a check
// can tell which of them a result follows.
constexpr const char* Mappings = R"(<peripherals>
  <peripheral vendor_product="046d:c52b" bus="usb" name="Receiver" mapTo="hid">
    <setting key="flag" type="bool" value="0" order="3" />
    <setting key="count" type="int" value="4" order="1" />
    <setting key="ratio" type="float" value="0.5" order="2" />
    <setting key="name" type="string" value="Living" />
  </peripheral>
</peripherals>)";

DeviceScanResult Receiver(int sequence = 0)
{
  DeviceScanResult result(PERIPHERAL_BUS_USB);
  result.type = PERIPHERAL_HID;
  result.mappedType = PERIPHERAL_HID;
  result.location = "1-1";
  result.vendorId = 0x046D;
  result.productId = 0xC52B;
  result.sequence = sequence;
  return result;
}

// Records the change callbacks; can refuse its feature.
class CRecordingPeripheral : public CPeripheral
{
public:
  CRecordingPeripheral(const CPeripheralMappings* mappings, const DeviceScanResult& result,
                       bool featureWorks = true)
      : CPeripheral(mappings, result), m_featureWorks(featureWorks)
  {
    // Gives Initialise a feature to start, so that a refusing InitialiseFeature makes it fail.
    AddFeature(FEATURE_HID);
  }
  bool InitialiseFeature(PeripheralFeature) override { return m_featureWorks; }
  void OnSettingChanged(const std::string& key) override { changed.push_back(key); }

  std::vector<std::string> changed;

private:
  bool m_featureWorks;
};
} // namespace

class PeripheralTest : public PeripheralFolders
{
protected:
  void SetUp() override
  {
    PeripheralFolders::SetUp();
    WriteMappings(Mappings);
    ASSERT_TRUE(m_mappings.LoadMappings());
  }

  // Outlives the devices of a test, which are local to its body and point to it.
  CPeripheralMappings m_mappings;
};

TEST_F(PeripheralTest, IdentityAndFileLocation)
{
  CPeripheral first(&m_mappings, Receiver());
  CPeripheral second(&m_mappings, Receiver(1));
  EXPECT_EQ("046D", first.VendorIdAsString());
  EXPECT_EQ("C52B", first.ProductIdAsString());
  EXPECT_EQ("peripherals://usb/1-1.dev", first.FileLocation());
  EXPECT_EQ("peripherals://usb/1-1_1.dev", second.FileLocation());
  ASSERT_TRUE(first.Initialise());
  ASSERT_TRUE(second.Initialise());
  // One file for the kind of device, whatever the sequence.
  EXPECT_EQ("special://profile/peripheral_data/usb_046D_C52B.xml", first.SettingsFile());
  EXPECT_EQ(first.SettingsFile(), second.SettingsFile());
}

TEST_F(PeripheralTest, TextSettersByKind)
{
  CRecordingPeripheral device(&m_mappings, Receiver());
  ASSERT_TRUE(device.Initialise());
  EXPECT_EQ(4, device.GetSettingInt("count"));
  EXPECT_FALSE(device.GetSettingBool("flag"));

  // The text "1" turns a bool on, while "true" does not: the later call sets it back to off.
  EXPECT_TRUE(device.SetSetting("flag", "1"));
  EXPECT_TRUE(device.GetSettingBool("flag"));
  EXPECT_TRUE(device.SetSetting("flag", "true"));
  EXPECT_FALSE(device.GetSettingBool("flag"));

  EXPECT_TRUE(device.SetSetting("count", ""));
  EXPECT_EQ(0, device.GetSettingInt("count"));
  // Leading space and a plus sign are accepted and the text after the digits is ignored; the empty
  // text above gave 0.
  EXPECT_TRUE(device.SetSetting("count", " +12abc"));
  EXPECT_EQ(12, device.GetSettingInt("count"));

  EXPECT_TRUE(device.SetSetting("ratio", "0.75x"));
  EXPECT_FLOAT_EQ(0.75f, device.GetSettingFloat("ratio"));

  // Wrong kinds and unknown keys change nothing.
  EXPECT_FALSE(device.SetSetting("name", 3));
  EXPECT_FALSE(device.SetSetting("missing", "1"));
  // A getter of the wrong kind gives an empty value rather than converting: 0 for the string
  // Living, an empty text for the int 12.
  EXPECT_EQ(0, device.GetSettingInt("name"));
  EXPECT_EQ("", device.GetSettingString("count"));

  device.PersistSettings(false);
  // Sorted by key, each once. flag is listed although it is back at its default, as it changed
  // twice on the way.
  EXPECT_EQ((std::vector<std::string>{"count", "flag", "ratio"}), device.changed);

  // A change of letter case only is stored but is no change.
  device.changed.clear();
  EXPECT_FALSE(device.SetSetting("name", "LIVING"));
  EXPECT_EQ("LIVING", device.GetSettingString("name"));
  device.PersistSettings(false);
  EXPECT_TRUE(device.changed.empty());
}

TEST_F(PeripheralTest, PersistedValuesLoadUnmarked)
{
  // Has to be there before Initialise reads it. The three lines cover a normal value, a key the
  // mappings do not have, and a known key without a value, which replaces the default Living by an
  // empty text.
  WriteData("usb_046D_C52B.xml", R"(<settings>
  <setting id="count" value="9" />
  <setting id="stranger" value="1" />
  <setting id="name" />
</settings>)");
  CRecordingPeripheral device(&m_mappings, Receiver());
  ASSERT_TRUE(device.Initialise());
  EXPECT_EQ(9, device.GetSettingInt("count"));
  EXPECT_EQ("", device.GetSettingString("name"));
  EXPECT_FALSE(device.HasSetting("stranger"));
  device.PersistSettings(false);
  EXPECT_TRUE(device.changed.empty());
  // Saving writes the file anew from the known settings, so a key without a setting is lost.
  EXPECT_EQ(std::string::npos, ReadData("usb_046D_C52B.xml").find("stranger"));

  // Every key is told of after a reset, changed or not.
  device.ResetDefaultSettings();
  EXPECT_EQ((std::vector<std::string>{"count", "flag", "name", "ratio"}), device.changed);
  EXPECT_EQ(4, device.GetSettingInt("count"));
}

TEST_F(PeripheralTest, DestructionWritesTheFile)
{
  {
    CPeripheral device(&m_mappings, Receiver());
    ASSERT_TRUE(device.Initialise());
  }
  // Entries come by key, not by order, and the float is written with two decimals: 0.5 becomes
  // 0.50.
  EXPECT_EQ("<settings>\n"
            "    <setting id=\"count\" value=\"4\" />\n"
            "    <setting id=\"flag\" value=\"0\" />\n"
            "    <setting id=\"name\" value=\"Living\" />\n"
            "    <setting id=\"ratio\" value=\"0.50\" />\n"
            "</settings>\n",
            ReadData("usb_046D_C52B.xml"));

  // Also after a failed start, and with no settings at all: the bare root.
  DeviceScanResult unmapped = Receiver();
  // No entry has vendor 1234, so the device gets no settings; the id also names a different file.
  unmapped.vendorId = 0x1234;
  {
    CRecordingPeripheral device(&m_mappings, unmapped, false);
    EXPECT_FALSE(device.Initialise());
    EXPECT_FALSE(device.IsInitialised());
  }
  EXPECT_EQ("<settings />\n", ReadData("usb_1234_C52B.xml"));
}

TEST_F(PeripheralTest, AddSettingKeepsTheFirstAndOrders)
{
  testsupport::CLogCapture log;
  CPeripheral device(nullptr, Receiver());
  CSettingInt first("b", -1, 1, 0, 1, 10);
  CSettingInt second("b", -1, 2, 0, 1, 10);
  CSettingString hidden("a", -1, "x");
  hidden.SetVisible(false);
  CSettingAction action("c");
  // The first b stays, with its order 2. If the second replaced it, its order 0 would put b ahead
  // of a, and the list below would be the other way round.
  device.AddSetting("b", &first, 2);
  device.AddSetting("b", &second, 0);
  device.AddSetting("a", &hidden, 1);
  device.AddSetting("c", &action, 0);
  device.AddSetting("d", nullptr, 0);

  EXPECT_EQ(1, device.GetSettingInt("b"));
  EXPECT_FALSE(device.HasSetting("c"));
  EXPECT_FALSE(device.IsSettingVisible("a"));
  EXPECT_TRUE(device.HasConfigurableSettings());
  const std::vector<CSetting*> settings = device.GetSettings();
  ASSERT_EQ(2u, settings.size());
  EXPECT_EQ("a", settings[0]->GetId());
  EXPECT_EQ("b", settings[1]->GetId());
  EXPECT_TRUE(log.Has("PERIPHERALS::CPeripheral::AddSetting - invalid setting"));
}

TEST_F(PeripheralTest, FeaturesOfTheClass)
{
  CPeripheralBluetooth device(nullptr, Receiver());
  EXPECT_TRUE(device.HasFeature(FEATURE_BLUETOOTH));
  EXPECT_FALSE(device.HasFeature(FEATURE_HID));
  EXPECT_FALSE(device.IsMultiFunctional());
  std::vector<PeripheralFeature> features;
  device.GetFeatures(features);
  EXPECT_EQ((std::vector<PeripheralFeature>{FEATURE_BLUETOOTH}), features);
}

TEST_F(PeripheralTest, FailedSaveKeepsWhatIsThereAndSaysSo)
{
  testsupport::CScopedServices<PeripheralsServices> services;
  // Declared before the device, whose destructor saves once more and may still reach the callback.
  int errors = 0;
  services.Update([&](PeripheralsServices& s) {
    s.notifyError = [&](const std::string&, const std::string&) { ++errors; };
  });
  CRecordingPeripheral device(&m_mappings, Receiver());
  ASSERT_TRUE(device.Initialise());
  device.PersistSettings(false);
  EXPECT_EQ(0, errors);

  // Something the file cannot replace, even for root: a folder with content.
  std::filesystem::remove(DataFile("usb_046D_C52B.xml"));
  WriteData("usb_046D_C52B.xml/kept", "kept");
  ASSERT_TRUE(device.SetSetting("count", 9));
  device.PersistSettings(false);
  EXPECT_EQ("kept", ReadData("usb_046D_C52B.xml/kept"));
  EXPECT_EQ(1, errors);
  // Leaving, the program only logs it.
  device.PersistSettings(true);
  EXPECT_EQ(1, errors);
  // The destructor still saves after this line, and with the folder gone nothing stands in its
  // way.
  std::filesystem::remove_all(DataFile("usb_046D_C52B.xml"));
}
