/*
 * Checks how controller input is read and turned into actions, using virtual controllers whose
 * buttons, hats and axes the tests set directly. A typical test attaches a controller, enables the
 * joystick code so that it enumerates, changes the virtual state, calls Update and then asks for
 * the button, hat or axes. Time comes from g_now, so repeat delays are tested without waiting. The
 * last test goes through the input manager and the key map to the action IDs. The dead zone is a
 * setting shared by the whole program, so the fixture saves it and puts it back.
 */
#include "input/manager/Joystick.h"
#include "compat/joystick/Joysticks.h"
#include "input/lib/Action.h"
#include "input/manager/InputManager.h"
#include "input/manager/InputManagerServices.h"
#include "input/test/KeymapTestSupport.h"
#include "settings/AdvancedSettings.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// In milliseconds. SetUp resets it, and a test moves it forward by hand.
unsigned int g_now = 1000;
unsigned int TestClock()
{
  return g_now;
}

class JoystickTest : public inputtest::KeymapTreeTest
{
protected:
  void SetUp() override
  {
    KeymapTreeTest::SetUp();
    g_now = 1000;
    // IDs in the map count from 1, those of the virtual controller from 0: the trigger with ID 4
    // is virtual axis 3, and button 1 is virtual button 0. The family lists the controller's name
    // in other letter case than Attach uses, and it still matches.
    Write("vrin/system/keymaps/joystick.xml",
          "<keymap><joystickFamily name=\"Pads\"><a>usb GAMEPAD</a></joystickFamily>"
          "<global><joystick family=\"Pads\">"
          "<button id=\"1\">Select</button><button id=\"2\">Back</button>"
          "<axis id=\"1\" limit=\"-1\">Left</axis><axis id=\"1\" limit=\"1\">Right</axis>"
          "<axis id=\"4\" trigger=\"true\" rest=\"-32768\">PageDown</axis>"
          "<axis id=\"5\" rest=\"1000\">AnalogSeekForward</axis>"
          "<hat id=\"1\" position=\"up\">Up</hat><hat id=\"1\" position=\"right\">Right</hat>"
          "</joystick></global></keymap>");
    ASSERT_TRUE(CButtonTranslator::GetInstance().Load());
    CAdvancedSettings::GetInstance().controllerDeadzone = 0.0f;
    m_joystick.SetClock(&TestClock);
  }

  void TearDown() override
  {
    for (int id : m_virtuals)
      compatjoystick::DetachVirtual(id);
    m_joystick.ReleaseJoysticks();
    CAdvancedSettings::GetInstance().controllerDeadzone = m_deadZone;
    CButtonTranslator::GetInstance().Clear();
    KeymapTreeTest::TearDown();
  }

  // Remembers the ID, so TearDown detaches the device even if the test stops early.
  int Attach(const std::string& name, int axes, int buttons, int hats)
  {
    const int id = compatjoystick::AttachVirtual(name, axes, buttons, hats);
    EXPECT_GE(id, 0) << name;
    m_virtuals.push_back(id);
    return id;
  }

  // Read when the fixture is constructed, before SetUp sets the dead zone to 0, so it holds the
  // value to restore.
  const float m_deadZone = CAdvancedSettings::GetInstance().controllerDeadzone;
  std::vector<int> m_virtuals;
  CJoystick m_joystick;
};

TEST_F(JoystickTest, HeldButtonRepeatsAfterDelay)
{
  const int pad = Attach("USB Gamepad", 6, 12, 1);
  m_joystick.SetEnabled(true);
  ASSERT_EQ(m_joystick.ControllerCount(), 1);

  compatjoystick::SetVirtualButton(pad, 4, true);
  struct Step
  {
    unsigned int at;
    bool reported;
  };
  // The press is reported at once at 1000, again after 500 ms at 1500, and from then on every 100
  // ms, at 1600 and 1700.
  const Step steps[] = {{1000, true},  {1001, false}, {1499, false}, {1500, true}, {1550, false},
                        {1599, false}, {1600, true},  {1650, false}, {1700, true}};
  for (const auto& step : steps)
  {
    g_now = step.at;
    m_joystick.Update();
    std::string name;
    int id = -1;
    EXPECT_EQ(m_joystick.GetButton(name, id), step.reported) << step.at;
    // Name and ID are filled in while the button is held, even in the steps where no press is
    // reported.
    EXPECT_EQ(name, "USB Gamepad");
    EXPECT_EQ(id, 4);
  }

  compatjoystick::SetVirtualButton(pad, 4, false);
  m_joystick.Update();
  std::string name;
  int id = -1;
  EXPECT_FALSE(m_joystick.GetButton(name, id));
}

TEST_F(JoystickTest, HatDirections)
{
  const int pad = Attach("USB Gamepad", 6, 12, 1);
  m_joystick.SetEnabled(true);
  // One bit for each direction; 3, 6 and 9 are diagonals with two bits set and come back
  // unchanged.
  const uint8_t positions[] = {1, 2, 3, 4, 6, 8, 9};
  for (uint8_t bits : positions)
  {
    g_now += 10;
    compatjoystick::SetVirtualHat(pad, 0, bits);
    m_joystick.Update();
    std::string name;
    int id = -1;
    int position = 0;
    // A new position is reported immediately, though only 10 ms have passed; the repeat delay does
    // not hold back a change.
    EXPECT_TRUE(m_joystick.GetHat(name, id, position)) << int(bits);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(position, bits);
  }
  compatjoystick::SetVirtualHat(pad, 0, 0);
  m_joystick.Update();
  std::string name;
  int id = -1;
  int position = 0;
  EXPECT_FALSE(m_joystick.GetHat(name, id, position));
}

TEST_F(JoystickTest, DeadZoneTriggersAndOffCentreRest)
{
  // A quarter of the 32768 steps, so movement up to 8192 from rest counts as none.
  CAdvancedSettings::GetInstance().controllerDeadzone = 0.25f;
  const int pad = Attach("USB Gamepad", 6, 12, 1);
  compatjoystick::SetVirtualAxis(pad, 3, -32768); // the trigger at rest
  compatjoystick::SetVirtualAxis(pad, 4, 1000);
  m_joystick.SetEnabled(true);

  std::vector<std::pair<std::string, int>> axes;
  compatjoystick::SetVirtualAxis(pad, 0, 8000);
  m_joystick.Update();
  EXPECT_FALSE(m_joystick.GetAxes(axes)) << "inside the dead zone of 8192";

  compatjoystick::SetVirtualAxis(pad, 0, 16384);
  m_joystick.Update();
  ASSERT_TRUE(m_joystick.GetAxes(axes));
  // The trigger at -32768 and the axis at 1000 are at their rest positions, so neither is listed.
  EXPECT_EQ(axes, (std::vector<std::pair<std::string, int>>{{"USB Gamepad", 0}}));
  // The range beyond the dead zone is stretched to the full scale: (16384 - 8192) / (32768 - 8192)
  // is one third.
  EXPECT_NEAR(m_joystick.GetAmount("USB Gamepad", 0), 0.3333f, 1e-4);
  compatjoystick::SetVirtualAxis(pad, 0, -32768);
  m_joystick.Update();
  EXPECT_FLOAT_EQ(m_joystick.GetAmount("USB Gamepad", 0), -1.0f);
  compatjoystick::SetVirtualAxis(pad, 0, 0);

  // A trigger has no dead zone and counts from its rest.
  compatjoystick::SetVirtualAxis(pad, 3, -32767);
  m_joystick.Update();
  ASSERT_TRUE(m_joystick.GetAxes(axes));
  EXPECT_EQ(axes, (std::vector<std::pair<std::string, int>>{{"USB Gamepad", 3}}));
  compatjoystick::SetVirtualAxis(pad, 3, 0);
  m_joystick.Update();
  // From its rest at -32768, the value 0 is half of the trigger's travel.
  EXPECT_FLOAT_EQ(m_joystick.GetAmount("USB Gamepad", 3), 0.5f);
  compatjoystick::SetVirtualAxis(pad, 3, -32768);

  // An axis resting off centre reaches both ends with the right sign.
  struct Case
  {
    int value;
    float amount;
  };
  // From the rest at 1000 there are 31767 steps up and 33768 down, yet both ends give a full 1.
  // The last value lies exactly on the edge of the dead zone and still gives 0.
  const Case cases[] = {{32767, 1.0f}, {-32768, -1.0f}, {1000, 0.0f}, {1000 + 8192, 0.0f}};
  for (const auto& c : cases)
  {
    compatjoystick::SetVirtualAxis(pad, 4, c.value);
    m_joystick.Update();
    EXPECT_NEAR(m_joystick.GetAmount("USB Gamepad", 4), c.amount, 1e-4) << c.value;
  }
  // A controller that is not attached gives 0, the same as an axis at rest.
  EXPECT_EQ(m_joystick.GetAmount("Nobody", 0), 0.0f);
}

TEST_F(JoystickTest, ControllersAreNumberedGloballyAndReEnumerated)
{
  Attach("USB Gamepad", 6, 12, 1);
  const int second = Attach("Pad Two", 4, 10, 0);
  m_joystick.SetEnabled(true);
  ASSERT_EQ(m_joystick.ControllerCount(), 2);

  compatjoystick::SetVirtualButton(second, 3, true);
  m_joystick.Update();
  std::string name;
  int id = -1;
  ASSERT_TRUE(m_joystick.GetButton(name, id));
  EXPECT_EQ(name, "Pad Two");
  EXPECT_EQ(id, 3);
  // The log counts controllers from 0 and buttons from 1, so button 3 of the second controller is
  // "Joystick 1 button 4".
  EXPECT_TRUE(m_log.Has("Joystick 1 button 4 Down"));

  compatjoystick::DetachVirtual(second);
  // The device is already detached and was the last one added; its ID must not be detached again
  // in TearDown.
  m_virtuals.pop_back();
  // Enumerates afresh, dropping the detached controller; the same call below picks up the new one.
  m_joystick.Initialize();
  EXPECT_EQ(m_joystick.ControllerCount(), 1);
  Attach("Pad Three", 6, 8, 0);
  m_joystick.Initialize();
  EXPECT_EQ(m_joystick.ControllerCount(), 2);

  m_joystick.SetEnabled(false);
  EXPECT_EQ(m_joystick.ControllerCount(), 0);
  EXPECT_FALSE(m_joystick.GetButton(name, id));
}

TEST_F(JoystickTest, InputManagerRunsPadActions)
{
  const int pad = Attach("USB Gamepad", 6, 12, 1);
  // Both axes start at the rest the map gives them. Left at 0, the trigger would count as half
  // pressed and run PageDown.
  compatjoystick::SetVirtualAxis(pad, 3, -32768);
  compatjoystick::SetVirtualAxis(pad, 4, 1000);
  std::vector<int> ran;
  InputManagerServices services;
  services.onAction = [&ran](const CAction& action) {
    ran.push_back(action.GetID());
    return true;
  };
  // Declared before the manager and therefore destroyed after it, so the service is there for as
  // long as the manager is.
  testsupport::CScopedServices<InputManagerServices> scope(services);
  CInputManager manager;
  manager.SetWindowSource([] { return 10000; });
  manager.Joystick().SetClock(&TestClock);
  manager.SetJoystickEnabled(true);

  compatjoystick::SetVirtualButton(pad, 0, true);
  // Select runs on the press; the next call sees the release, which adds no action.
  manager.ProcessJoystick(10000);
  compatjoystick::SetVirtualButton(pad, 0, false);
  manager.ProcessJoystick(10000);
  g_now += 10;
  compatjoystick::SetVirtualHat(pad, 0, 2);
  manager.ProcessJoystick(10000);
  // The hat returns to the centre before the axis is judged, so Left can only come from the axis.
  compatjoystick::SetVirtualHat(pad, 0, 0);
  compatjoystick::SetVirtualAxis(pad, 0, -20000);
  manager.ProcessJoystick(10000);
  // Select from the button, Right from the hat and Left from the negative end of the first axis,
  // once each.
  EXPECT_EQ(ran, (std::vector<int>{7, 2, 1}));
}
} // namespace
