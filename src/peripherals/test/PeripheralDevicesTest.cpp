/*
 * Checks how the HID, Nyxboard and iMON peripherals act on their settings, using real mapping and
 * settings files in the test's folders. Make takes a scan result through the mappings and
 * initialises the device; the tests then change settings or remove it. The effects are read from
 * the log, from the settings files and from replaced service functions that record their calls.
 * Key-map reloads and the iMON count reach beyond a single device, so the tests follow them
 * through removal as well.
 */
#include "peripherals/PeripheralDevices.h"
#include "PeripheralFolders.h"
#include "application/lib/ApplicationMessenger.h"
#include "application/lib/MessengerServices.h"
#include "input/ButtonTranslator.h"
#include "peripherals/PeripheralMappings.h"
#include "peripherals/PeripheralsServices.h"
#include "platform/win32/WinEvent.h"
#include "settings/Settings.h"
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
// The tests rely on the defaults given here: an empty key-map name, which the HID device fills in
// from its ids, flip commands switched on, and disable_winjoystick at 1, so that an iMON conflicts
// from its initialisation on.
constexpr const char* Mappings = R"(<peripherals>
  <peripheral vendor_product="045e:0719" bus="usb" name="Game receiver" mapTo="hid">
    <setting key="keymap" type="string" value="" configurable="0"/>
    <setting key="do_not_use_custom_keymap" type="bool" value="0" label="1" order="1"/>
  </peripheral>
  <peripheral vendor_product="1d57:ac01" bus="usb" name="Nyxboard" mapTo="nyxboard">
    <setting key="enable_flip_commands" type="bool" value="1" label="1" order="1"/>
    <setting key="flip_keyboard" type="string" value="" label="1" order="2"/>
    <setting key="flip_remote" type="string" value="" label="1" order="3"/>
  </peripheral>
  <peripheral vendor_product="15c2:0034" bus="usb" name="iMON" mapTo="imon">
    <setting key="disable_winjoystick" type="bool" value="1" label="1" order="1"/>
  </peripheral>
</peripherals>)";

// The type is the plain HID a scan would report; the mapping lookup then supplies the specific
// one.
DeviceScanResult Found(const std::string& location, int vendor, int product)
{
  DeviceScanResult result(PERIPHERAL_BUS_USB);
  result.location = location;
  result.vendorId = vendor;
  result.productId = product;
  result.type = PERIPHERAL_HID;
  return result;
}

// The binding itself does not matter: the tests count how often the files holding it are loaded.
constexpr const char* Keymap =
    "<keymap><global><keyboard><f1>Info</f1></keyboard></global></keymap>";
} // namespace

class PeripheralDevicesTest : public PeripheralFolders
{
protected:
  void SetUp() override
  {
    PeripheralFolders::SetUp();
    ASSERT_TRUE(m_log.IsOpen());
    WriteMappings(Mappings);
    ASSERT_TRUE(m_mappings.LoadMappings());
  }

  // Device has to fit the mapTo of the ids, since the mapped type does not choose the class here.
  // The checks are EXPECT because gtest's ASSERT returns without a value, which a function with a
  // result cannot do.
  template<class Device>
  std::unique_ptr<Device> Make(const std::string& location, int vendor, int product)
  {
    DeviceScanResult result = Found(location, vendor, product);
    EXPECT_TRUE(m_mappings.GetMappingForDevice(PERIPHERAL_BUS_USB, result));
    auto device = std::make_unique<Device>(&m_mappings, result);
    EXPECT_TRUE(device->Initialise());
    return device;
  }

  // Counts log lines for files inside one key-map folder. The closing slash keeps a folder from
  // matching another whose name merely starts the same.
  size_t Loads(const std::string& folder) const
  {
    return m_log.Count("Loading special://vrin/system/keymaps/" + folder + "/");
  }

  // Declared before the mappings, so it is still capturing while they are destroyed.
  testsupport::CLogCapture m_log;
  CPeripheralMappings m_mappings;
};

TEST_F(PeripheralDevicesTest, HidKeymapIsNamedFromTheIdsAndFollowsItsSettings)
{
  m_folder.Write("vrin/system/keymaps/v045Ep0719/receiver.xml", Keymap);
  m_folder.Write("vrin/system/keymaps/other/receiver.xml", Keymap);
  {
    // The ids appear in the name as four upper-case hexadecimal digits each: 0x045E and 0x0719
    // give "v045Ep0719", which is the folder written above.
    auto hid = Make<CPeripheralHID>("/sys/devices/usb1/1-1", 0x045E, 0x0719);
    EXPECT_EQ("v045Ep0719", hid->KeymapName());
    // The derived name is stored in the setting as well, although the mapping left it empty.
    EXPECT_EQ("v045Ep0719", hid->GetSettingString("keymap"));
    EXPECT_EQ(1u, Loads("v045Ep0719"));
    // Hidden with the key-map name it belongs to.
    EXPECT_FALSE(hid->IsSettingVisible("do_not_use_custom_keymap"));

    // Switching custom key maps off alone does not re-read the key maps.
    ASSERT_TRUE(hid->SetSetting("do_not_use_custom_keymap", true));
    // The count stays at 1, the load made at initialisation: a changed switch with an unchanged
    // name causes no reload.
    hid->PersistSettings();
    EXPECT_EQ(1u, Loads("v045Ep0719"));
    ASSERT_TRUE(hid->SetSetting("do_not_use_custom_keymap", false));
    hid->PersistSettings();

    ASSERT_TRUE(hid->SetSetting("keymap", "other"));
    hid->PersistSettings();
    // The new folder is loaded once and the old one's count stays at 1, which shows that the
    // reload left it out.
    EXPECT_EQ("other", hid->KeymapName());
    EXPECT_EQ(1u, Loads("other"));
    // The old name's key map is out of force: the reload does not read it.
    EXPECT_EQ(1u, Loads("v045Ep0719"));
  }
  // Gone with the device, and the name stays in its settings file.
  EXPECT_NE(std::string::npos, m_log.Text().find("switching active keymapping to: default"));
  // Read after the device is destroyed, so the chosen name has outlived it.
  EXPECT_NE(std::string::npos, ReadData("usb_045E_0719.xml").find("value=\"other\""));
}

// A device a bus thread finds changes the key maps on the main thread.
TEST_F(PeripheralDevicesTest, KeymapChangesOffTheMainThreadWaitForIt)
{
  m_folder.Write("vrin/system/keymaps/v045Ep0719/receiver.xml", Keymap);
  m_folder.Write("vrin/system/keymaps/global.xml", Keymap);
  // global.xml lies outside the device folders, so every reload reads it whichever device key map
  // is active. Counting it counts reloads.
  const auto reloads = [&] {
    return m_log.Count("Loading special://vrin/system/keymaps/global.xml");
  };
  testsupport::CScopedServices<MIVO::MESSAGING::MessengerServices> messenger;
  // The test has a single thread; answering false makes the device behave as if a bus thread had
  // created it, and the reload is queued.
  messenger.Update(
      [](MIVO::MESSAGING::MessengerServices& s) { s.isApplicationThread = [] { return false; }; });
  {
    auto hid = Make<CPeripheralHID>("/sys/devices/usb1/1-1", 0x045E, 0x0719);
    EXPECT_EQ(0u, reloads());
    // Handles the queued reload: the count goes from 0 to 1 and the device's folder is read with
    // it.
    MIVO::MESSAGING::CAppMessenger::Get().ProcessMessages();
    EXPECT_EQ(1u, reloads());
    EXPECT_EQ(1u, Loads("v045Ep0719"));
  }
  // Its removal too: the key maps are read again without its folder.
  EXPECT_EQ(1u, reloads());
  // The device no longer exists at this point, so the queued reload has to manage without it. The
  // total rises to 2 while the device's folder stays at 1.
  MIVO::MESSAGING::CAppMessenger::Get().ProcessMessages();
  EXPECT_EQ(2u, reloads());
  EXPECT_EQ(1u, Loads("v045Ep0719"));
}

TEST_F(PeripheralDevicesTest, KeymapNameCannotLeaveTheKeymapFolders)
{
  // The folder and its file really exist, so a name that escaped the key-map folder would show up
  // as a load in the log.
  std::filesystem::create_directories(m_folder / "vrin/system/outside");
  m_folder.Write("vrin/system/outside/evil.xml", Keymap);
  // The names cover a climb to the parent folder, a slash, a dot and a blank, each of which must
  // be refused.
  for (const char* name : {"../outside", "a/b", "x.y", "a b"})
  {
    // Written before the device is made, because the stored name has to be there when its settings
    // are loaded.
    WriteData("usb_045E_0719.xml",
              std::string("<settings><setting id=\"keymap\" value=\"") + name + "\"/></settings>");
    auto hid = Make<CPeripheralHID>("/sys/devices/usb1/1-1", 0x045E, 0x0719);
    EXPECT_EQ("", hid->KeymapName()) << name;
  }
  EXPECT_EQ(0u, m_log.Count("outside/evil.xml"));
  // One message for each of the four names.
  EXPECT_EQ(4u, m_log.Count("ignoring keymap name"));
}

TEST_F(PeripheralDevicesTest, NyxboardFlipKeysRunTheirCommands)
{
  std::vector<std::string> ran;
  // The replaced function refers to this variable, so each case below can decide whether its
  // command succeeds.
  bool succeeds = true;
  testsupport::CScopedServices<PeripheralsServices> services;
  services.Update([&](PeripheralsServices& s) {
    s.executeAction = [&](const std::string& command) {
      ran.push_back(command);
      return succeeds;
    };
  });
  auto board = Make<CPeripheralNyxboard>("/sys/devices/usb1/1-4", 0x1D57, 0xAC01);
  ASSERT_TRUE(board->HasFeature(FEATURE_NYXBOARD));
  board->SetSetting("flip_keyboard", "ActivateWindow(home)");
  board->SetSetting("flip_remote", "ActivateWindow(videos)");

  // The modifiers must match exactly: key 288 alone runs the keyboard command and with left Ctrl
  // the remote command, while an added Shift or the right Ctrl runs nothing. A null command means
  // that none may run, which differs from the last case, where one runs but fails.
  const struct
  {
    int32_t sym;
    uint32_t mod;
    bool flips;
    bool succeeds;
    bool consumed;
    const char* command;
  } cases[] = {
      {288, 0, true, true, true, "ActivateWindow(home)"},
      {288, WinModLCtrl, true, true, true, "ActivateWindow(videos)"},
      {288, WinModLCtrl | WinModLShift, true, true, false, nullptr},
      {288, WinModRCtrl, true, true, false, nullptr},
      {289, 0, true, true, false, nullptr},
      {288, WinModLCtrl, false, true, false, nullptr},
      // A command that fails leaves the key to normal processing.
      {288, WinModLCtrl, true, false, false, "ActivateWindow(videos)"},
  };
  for (const auto& c : cases)
  {
    ran.clear();
    succeeds = c.succeeds;
    board->SetSetting("enable_flip_commands", c.flips);
    // Both start non-zero, so it shows whether they were cleared: a consumed key leaves 0 in each,
    // any other leaves them untouched.
    uint8_t key = 0x76;
    uint16_t unicode = 'x';
    const WinKeySym keysym{0, c.sym, c.mod, 0};
    EXPECT_EQ(c.consumed, board->LookupSymAndUnicode(keysym, key, unicode))
        << c.sym << " " << c.mod;
    EXPECT_EQ(c.command ? std::vector<std::string>{c.command} : std::vector<std::string>{}, ran);
    EXPECT_EQ(c.consumed ? 0 : 0x76, key);
    EXPECT_EQ(c.consumed ? 0 : 'x', unicode);
  }
}

class ImonTest : public PeripheralDevicesTest
{
protected:
  void SetUp() override
  {
    PeripheralDevicesTest::SetUp();
    // CSettings reads its definitions from this folder, so the link must exist before Initialize
    // is called.
    std::filesystem::create_directory_symlink(std::filesystem::path(PEMTAR_DATA_DIR) / "settings",
                                              m_folder / "vrin/system/settings");
    ASSERT_TRUE(CSettings::Get().Initialize());
    // Records the joystick switches in order instead of carrying them out.
    m_services.Update([this](PeripheralsServices& s) {
      s.setJoystickUse = [this](bool on) { m_joystick.push_back(on); };
    });
  }
  void TearDown() override { CSettings::Get().Uninitialize(); }

  testsupport::CScopedServices<PeripheralsServices> m_services;
  std::vector<bool> m_joystick;
};

TEST_F(ImonTest, JoystickReturnsWhenTheLastConflictingDeviceGoes)
{
  // The second pass, with the joystick switched off by the user, shows that the old setting
  // returns rather than simply "on".
  for (bool enabled : {true, false})
  {
    m_joystick.clear();
    CSettings::Get().SetBool(CSettings::SETTING_INPUT_ENABLEJOYSTICK, enabled);
    auto first = Make<CPeripheralImon>("/sys/devices/usb1/1-5", 0x15C2, 0x0034);
    auto second = Make<CPeripheralImon>("/sys/devices/usb1/1-6", 0x15C2, 0x0034);
    EXPECT_EQ(2, CPeripheralImon::GetCountOfImonsConflictingWithJoystick());
    EXPECT_EQ((std::vector<bool>{false, false}), m_joystick);

    // Removal and destruction both happen, yet the count drops by one only: from 2 to 1 here, and
    // to 0 with the second device.
    first->OnDeviceRemoved();
    first.reset();
    EXPECT_EQ(1, CPeripheralImon::GetCountOfImonsConflictingWithJoystick());
    EXPECT_EQ(2u, m_joystick.size());
    second->OnDeviceRemoved();
    second.reset();
    EXPECT_EQ(0, CPeripheralImon::GetCountOfImonsConflictingWithJoystick());
    // Each device switches the joystick off as it arrives, the first removal changes nothing, and
    // the last one restores the setting: {false, false, true} in the first pass and {false, false,
    // false} in the second.
    EXPECT_EQ((std::vector<bool>{false, false, enabled}), m_joystick);
  }
  // Two passes with one message each, so removing the first of two devices logs nothing.
  EXPECT_EQ(2u, m_log.Count("Problematic iMON hardware was removed. Joystick usage: "));
}

TEST_F(ImonTest, ItsSettingSwitchesTheConflict)
{
  CSettings::Get().SetBool(CSettings::SETTING_INPUT_ENABLEJOYSTICK, true);
  auto imon = Make<CPeripheralImon>("/sys/devices/usb1/1-5", 0x15C2, 0x0034);
  ASSERT_TRUE(imon->SetSetting("disable_winjoystick", false));
  // With the setting off, this device no longer counts as conflicting, though it is still
  // connected.
  imon->PersistSettings();
  EXPECT_EQ(0, CPeripheralImon::GetCountOfImonsConflictingWithJoystick());
  ASSERT_TRUE(imon->SetSetting("disable_winjoystick", true));
  imon->PersistSettings();
  EXPECT_EQ(1, CPeripheralImon::GetCountOfImonsConflictingWithJoystick());
  imon->OnDeviceRemoved();
  // Removed once, counted once.
  imon->OnDeviceRemoved();
  EXPECT_EQ(0, CPeripheralImon::GetCountOfImonsConflictingWithJoystick());
  // In order: off at initialisation, on when the setting is cleared, off when it is set again, on
  // at the removal. The second OnDeviceRemoved adds no entry.
  EXPECT_EQ((std::vector<bool>{false, true, false, true}), m_joystick);
}
