/*
 * Feeds hand-made window events to an input manager and checks which actions it hands to the
 * onAction service. The fixture loads a small key map and replaces the clock and the active window
 * with g_now and g_window, so a test moves time or changes the window by plain assignment. Key and
 * Mouse build an event and pass it to OnEvent; the service records each action in m_ran, and Ids
 * returns the record and empties it. What the services answer is set through m_handles and
 * m_asleep. The last test needs no key map and checks how commands are classified.
 */
#include "input/manager/InputManager.h"
#include "input/lib/Action.h"
#include "input/manager/InputManagerServices.h"
#include "input/test/KeymapTestSupport.h"
#include "platform/win32/WinEvent.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Milliseconds, shared by the keyboard and the mouse; SetUp puts the value back, so a test may
// advance it freely.
unsigned int g_now = 1000;
unsigned int TestClock()
{
  return g_now;
}
int g_window = 10000;
int TestWindow()
{
  return g_window;
}

struct Ran
{
  int id;
  uint16_t unicode;
  std::string name;
};

class InputManagerTest : public inputtest::KeymapTreeTest
{
protected:
  void SetUp() override
  {
    KeymapTreeTest::SetUp();
    g_now = 1000;
    g_window = 10000;
    // The "a" key has a short and a long action, "b" only a short one, and "c" is bound in
    // full-screen video alone. The IDs the tests expect are Left 1, Up 3, Down 4 and Info 11.
    Write("vrin/system/keymaps/keyboard.xml",
          "<keymap><global><keyboard>"
          "<a>Up</a><a mod=\"longpress\">Down</a><b>Left</b><s>Shutdown</s>"
          "</keyboard><mouse><wheelup>Up</wheelup><leftclick>leftclick</"
          "leftclick><mousemove>mousemove</mousemove></mouse></global>"
          "<fullscreenvideo><keyboard><c>Info</c></keyboard></fullscreenvideo>"
          "</keymap>");
    ASSERT_TRUE(CButtonTranslator::GetInstance().Load());

    m_manager.Keyboard().SetClock(&TestClock);
    m_manager.Mouse().SetClock(&TestClock);
    m_manager.Mouse().SetResolution(1280, 720);
    m_manager.SetWindowSource(&TestWindow);

    InputManagerServices services;
    services.onAction = [this](const CAction& action) {
      m_ran.push_back({action.GetID(), action.GetUnicode(), action.GetName()});
      return m_handles;
    };
    // Answers true once for a sleeping screen and false from then on, as the call itself wakes it.
    // The argument is kept to show whether the manager took the key for a power command.
    services.wakeUpScreenSaverAndDPMS = [this](bool power) {
      m_powerSeen = power;
      return std::exchange(m_asleep, false);
    };
    m_services.emplace(services);
  }

  void TearDown() override
  {
    CButtonTranslator::GetInstance().Clear();
    KeymapTreeTest::TearDown();
  }

  // The scan code stays 0; the tests tell keys apart by symbol, modifiers and character.
  void Key(uint8_t type, int sym, uint16_t unicode, uint32_t mod = 0)
  {
    WinEvent event{};
    event.key.type = type;
    event.key.keysym = WinKeySym{0, sym, mod, unicode};
    m_manager.OnEvent(event);
  }
  void Mouse(uint8_t type, int x, int y, uint8_t button = 0)
  {
    // Motion events are filled through the button member as well, with the button left at 0.
    WinEvent event{};
    event.button.type = type;
    event.button.button = button;
    event.button.x = static_cast<uint16_t>(x);
    event.button.y = static_cast<uint16_t>(y);
    m_manager.OnEvent(event);
  }
  // Empties the record, so each check sees only what ran since the one before.
  std::vector<int> Ids()
  {
    std::vector<int> ids;
    for (const auto& r : m_ran)
      ids.push_back(r.id);
    m_ran.clear();
    return ids;
  }

  // Declared before the manager, so that it is destroyed after it and the services outlast their
  // user.
  std::optional<testsupport::CScopedServices<InputManagerServices>> m_services;
  // Built with the fixture and so before SetUp loads the map, in which the "s" key names this
  // command.
  inputtest::CRegisteredCommands m_registry{{"shutdown"}};
  CInputManager m_manager;
  std::vector<Ran> m_ran;
  bool m_handles = true;
  bool m_asleep = false;
  bool m_powerSeen = false;
};

TEST_F(InputManagerTest, LongPressKeyRunsShortOnReleaseAndLongOnce)
{
  // A tap: nothing on the press, the short action on release.
  Key(WinEventKeyDown, 97, 'a');
  EXPECT_TRUE(Ids().empty());
  g_now += 80;
  Key(WinEventKeyUp, 97, 'a');
  // Held for 80 ms, which is short of a long press, so the release runs Up.
  EXPECT_EQ(Ids(), std::vector<int>{3});

  // Held past the long-press time: the long action once, nothing on later
  // repeats or on release.
  Key(WinEventKeyDown, 97, 'a');
  g_now += 100;
  Key(WinEventKeyDown, 97, 'a');
  EXPECT_TRUE(Ids().empty());
  g_now += 200;
  Key(WinEventKeyDown, 97, 'a');
  // The repeats come 100 ms and 300 ms after the press; only the second is past the long-press
  // time and runs Down.
  EXPECT_EQ(Ids(), std::vector<int>{4});
  g_now += 100;
  Key(WinEventKeyDown, 97, 'a');
  g_now += 100;
  Key(WinEventKeyDown, 97, 'a');
  Key(WinEventKeyUp, 97, 'a');
  EXPECT_TRUE(Ids().empty());

  // Without a long-press mapping a key runs on its press only.
  Key(WinEventKeyDown, 98, 'b');
  EXPECT_EQ(Ids(), std::vector<int>{1});
  Key(WinEventKeyUp, 98, 'b');
  EXPECT_TRUE(Ids().empty());
}

TEST_F(InputManagerTest, TypingWindowsGiveCharacters)
{
  struct Case
  {
    int window;
    int sym;
    uint16_t unicode;
    uint32_t mod;
    int id;
    uint16_t typed;
  };
  // A typed character arrives as 0xF100 with the character in the low byte: "c" is 0x63 and gives
  // 0xF163. An unmapped key still reaches onAction, with ID 0, which is why the last row finds a
  // record at all.
  const Case cases[] = {
      {10103, 99, 'c', 0, 0xF100 | 'c', 'c'},
      {10109, 99, 'c', 0, 0xF100 | 'c', 'c'},
      {10103, 118, 'v', WinModLCtrl, ActionPasteClipboard, 0},
      {10103, 282, 0, 0, 0xF090, 0}, // F1 types its virtual key
      {12005, 99, 'c', 0, 11, 0}, // full-screen video skips typing: Info
      {10000, 118, 'v', WinModLCtrl, 0, 0}, // elsewhere ctrl+v is unmapped
  };
  m_handles = true;
  for (const auto& c : cases)
  {
    g_window = c.window;
    Key(WinEventKeyDown, c.sym, c.unicode, c.mod);
    Key(WinEventKeyUp, c.sym, c.unicode, c.mod);
    ASSERT_FALSE(m_ran.empty()) << c.window << " " << c.sym;
    // Only the first action is compared; whatever the release may add is dropped by the clear
    // below.
    EXPECT_EQ(m_ran.front().id, c.id) << c.window << " " << c.sym;
    EXPECT_EQ(m_ran.front().unicode, c.typed) << c.window << " " << c.sym;
    m_ran.clear();
  }

  // Navigation keeps its action while typing; a typing action nobody takes
  // falls through to the key's own mapping.
  m_handles = false;
  g_window = 10103;
  Key(WinEventKeyDown, 98, 'b');
  // Left is offered twice, first by the typing path and then by the key's own mapping, because the
  // handler refused it.
  EXPECT_EQ(Ids(), (std::vector<int>{1, 1}));
  Key(WinEventKeyDown, 100, 'd');
  // The "d" key has no mapping, so after the refused character the second try carries ID 0.
  EXPECT_EQ(Ids(), (std::vector<int>{0xF100 | 'd', 0}));
}

TEST_F(InputManagerTest, WakingSparesPowerCommands)
{
  m_asleep = true;
  Key(WinEventKeyDown, 98, 'b');
  EXPECT_TRUE(Ids().empty()) << "the key only wakes the screen";
  EXPECT_FALSE(m_powerSeen);
  // No time passes and no release is sent in between: the first press was used up by waking, and
  // this one runs.
  Key(WinEventKeyDown, 98, 'b');
  EXPECT_EQ(Ids(), std::vector<int>{1});

  m_asleep = true;
  Key(WinEventKeyDown, 115, 's');
  ASSERT_EQ(m_ran.size(), 1u);
  EXPECT_EQ(m_ran[0].id, ActionBuiltinFunction);
  // The service reports a wake here too, yet the command runs: for a power command the wake does
  // not swallow the key.
  EXPECT_TRUE(m_powerSeen);
}

TEST_F(InputManagerTest, MouseActivityAndPointerActions)
{
  m_manager.Mouse().SetEnabled(true);
  Mouse(WinEventMouseMotion, 100, 100);
  EXPECT_TRUE(m_manager.IsMouseActive());
  EXPECT_EQ(Ids(), std::vector<int>{ActionMouseMove});

  // A click mapped to a pointer action keeps the pointer.
  Mouse(WinEventMouseButtonDown, 100, 100, WinButtonLeft);
  g_now += 50;
  Mouse(WinEventMouseButtonUp, 100, 100, WinButtonLeft);
  // Press and release together give one click action, not one each.
  EXPECT_EQ(Ids(), std::vector<int>{ActionMouseLeftClick});
  EXPECT_TRUE(m_manager.IsMouseActive());

  // A wheel mapped to a non-pointer action hides it.
  g_now += 1000;
  Mouse(WinEventMouseButtonDown, 100, 100, WinButtonWheelUp);
  Mouse(WinEventMouseButtonUp, 100, 100, WinButtonWheelUp);
  // The wheel sends a press and a release for one notch, and Up runs once for the pair.
  EXPECT_EQ(Ids(), std::vector<int>{3});
  EXPECT_FALSE(m_manager.IsMouseActive());

  // A 1-pixel move does not wake it; 5 s without activity put it to rest.
  Mouse(WinEventMouseMotion, 101, 100);
  EXPECT_FALSE(m_manager.IsMouseActive());
  Mouse(WinEventMouseMotion, 140, 100);
  EXPECT_TRUE(m_manager.IsMouseActive());
  g_now += 5000;
  // At exactly 5000 ms the pointer is still active; it rests from 5001 ms on.
  EXPECT_TRUE(m_manager.IsMouseActive());
  g_now += 1;
  EXPECT_FALSE(m_manager.IsMouseActive());

  // A key press hides the pointer too.
  m_manager.SetMouseActive();
  EXPECT_TRUE(m_manager.IsMouseActive());
  Key(WinEventKeyDown, 98, 'b');
  EXPECT_FALSE(m_manager.IsMouseActive());
}

TEST(InputManagerCommandsTest, PowerCommandsAndRemoteCommands)
{
  struct Case
  {
    const char* name;
    bool power;
  };
  // The name is matched without regard to case, after dropping a "vrin." prefix, surrounding
  // blanks and parameters in brackets. It must match as a whole: "shutdownnow" is no power
  // command.
  const Case cases[] = {
      {"Shutdown", true},  {"vrin.Reboot()", true}, {" restartapp ", true},
      {"Quit(now)", true}, {"Suspend", true},       {"Hibernate", true},
      {"PowerDown", true}, {"Restart", true},       {"ActivateWindow(Home)", false},
      {"", false},         {"shutdownnow", false}};
  for (const auto& c : cases)
    EXPECT_EQ(CInputManager::IsPowerCommand(CAction(ActionBuiltinFunction, c.name)), c.power)
        << c.name;

  // No services are installed here, so the results come without any action handler.
  CInputManager manager;
  EXPECT_EQ(manager.ExecuteRemoteCommand("lirc.send", {"a", "b"}), 0);
  EXPECT_EQ(manager.ExecuteRemoteCommand("LIRC.stop", {}), -1);
}
} // namespace
