/*
 * Feeds hand-made key symbols and mouse events to CKeyboardStat and CMouseStat and checks the
 * button codes, hold times and activity that come out. No test waits: both trackers read their
 * time from TestClock, so a test moves g_now forward and then sends the next event. The mouse
 * fixture resets g_now and the resolution before each test, while the keyboard tests that depend
 * on time set g_now themselves.
 */
#include "input/lib/Key.h"
#include "input/manager/KeyboardStat.h"
#include "input/manager/MouseStat.h"

#include <gtest/gtest.h>

namespace
{
unsigned int g_now = 1000;
unsigned int TestClock()
{
  return g_now;
}

// The scan code comes last here, though it is the first field of WinKeySym, so that the cases can
// leave it out.
WinKeySym Sym(int sym, uint16_t unicode, uint32_t mod = 0, uint8_t scancode = 0)
{
  return WinKeySym{scancode, sym, mod, unicode};
}

TEST(KeyboardStatTest, ButtonCodesOfKeyEvents)
{
  struct Case
  {
    const char* what;
    WinKeySym sym;
    uint32_t code;
  };
  // A code is 0xF000 plus the virtual key, with ctrl as 0x10000 and shift as 0x20000. Shift+a
  // gives 0xF041 | 0x20000 = 0x2F041, but '!' has a row of its own and comes out as 0xF021 without
  // the shift bit. A symbol without a row falls back to the code of the modifier held with it.
  const Case cases[] = {
      {"a", Sym(97, 'a'), 0xF041},
      {"shift+a arrives as A", Sym(97, 'A', WinModLShift), 0xF041 | 0x20000},
      {"F1", Sym(282, 0), 0xF090},
      {"shift+F1 keeps shift", Sym(282, 0, WinModRShift), 0xF090 | 0x20000},
      {"shift+1 is the exclaim row", Sym(49, '!', WinModLShift), 0xF021},
      {"ctrl+v", Sym(118, 'v', WinModLCtrl), 0xF056 | 0x10000},
      {"escape", Sym(27, 0), 0xF01B},
      {"shift alone, unknown symbol", Sym(9999, 0, WinModLShift), 0xF0A0 | 0x20000},
      {"right ctrl alone, unknown symbol", Sym(9999, 0, WinModRCtrl), 0xF0A3 | 0x10000},
      {"shift alone, its own row", Sym(304, 0, WinModLShift), 0xF0D2},
  };
  CKeyboardStat stat;
  stat.SetClock(&TestClock);
  for (const auto& c : cases)
  {
    const CKey key = stat.TranslateKey(c.sym);
    EXPECT_EQ(key.GetButtonCode(), c.code) << c.what;
    EXPECT_EQ(key.GetHeld(), 0u) << c.what;
  }
}

TEST(KeyboardStatTest, HeldKeyGrowsAndTurnsLong)
{
  CKeyboardStat stat;
  stat.SetClock(&TestClock);
  const WinKeySym a = Sym(97, 'a');
  g_now = 5000;
  stat.ProcessKeyDown(a);
  EXPECT_EQ(stat.TranslateKey(a).GetHeld(), 0u);

  // A repeated key down must not restart the hold: 5100 - 5000 gives 100 ms.
  g_now = 5100;
  stat.ProcessKeyDown(a);
  CKey key = stat.TranslateKey(a);
  EXPECT_EQ(key.GetHeld(), 100u);
  EXPECT_EQ(key.GetButtonCode(), 0xF041u);

  g_now = 5250;
  stat.ProcessKeyDown(a);
  EXPECT_EQ(stat.TranslateKey(a).GetButtonCode(), 0xF041u) << "250 ms is not yet long";

  g_now = 5251;
  stat.ProcessKeyDown(a);
  key = stat.TranslateKey(a);
  EXPECT_EQ(key.GetHeld(), 251u);
  EXPECT_EQ(key.GetButtonCode(), 0xF041u | CKey::ModifierLongpress);

  // Another key replaces the held one; its hold starts again.
  const WinKeySym b = Sym(98, 'b');
  // The clock still stands at 5251, so b has been held for 0 ms.
  stat.ProcessKeyDown(b);
  EXPECT_EQ(stat.TranslateKey(a).GetHeld(), 0u);
  EXPECT_EQ(stat.TranslateKey(b).GetHeld(), 0u);

  // Without the release, b would count as held for 9000 - 5251 = 3749 ms.
  stat.ProcessKeyUp();
  g_now = 9000;
  EXPECT_EQ(stat.TranslateKey(b).GetHeld(), 0u);
}

TEST(KeyboardStatTest, KeyNames)
{
  EXPECT_EQ(CKeyboardStat::GetKeyName(0xF041 | 0x10000), "ctrl-a (0x1f041)");
  EXPECT_EQ(CKeyboardStat::GetKeyName(0xF090 | 0x20000 | 0x1000000), "shift-long-f1 (0x102f090)");
  EXPECT_EQ(CKeyboardStat::GetKeyName(0xF000), "0 (0xf000)");
}

class MouseStatTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    g_now = 10000;
    m_stat.SetClock(&TestClock);
    m_stat.SetResolution(1280, 720);
  }

  // Returns the action left by this one event. Motions are filled in through event.button too, so
  // type, x and y must lie where the handler reads them for a motion.
  uint32_t Send(uint8_t type, int x, int y, uint8_t button = 0)
  {
    WinEvent event{};
    event.button.type = type;
    event.button.button = button;
    event.button.x = static_cast<uint16_t>(x);
    event.button.y = static_cast<uint16_t>(y);
    m_stat.HandleEvent(event);
    return m_stat.GetAction();
  }
  uint32_t Move(int x, int y) { return Send(WinEventMouseMotion, x, y); }
  uint32_t Down(int x, int y, uint8_t b = WinButtonLeft)
  {
    return Send(WinEventMouseButtonDown, x, y, b);
  }
  uint32_t Up(int x, int y, uint8_t b = WinButtonLeft)
  {
    return Send(WinEventMouseButtonUp, x, y, b);
  }

  CMouseStat m_stat;
};

TEST_F(MouseStatTest, ClicksByHoldTime)
{
  struct Case
  {
    unsigned int heldMs;
    uint8_t button;
    uint32_t code;
  };
  // The long click starts at exactly 1000 ms and adds 0x20 to the click code: right is 0xE001 when
  // short and 0xE021 when long.
  const Case cases[] = {
      {900, WinButtonLeft, 0xE000},   {999, WinButtonLeft, 0xE000},
      {1000, WinButtonLeft, 0xE020},  {1100, WinButtonLeft, 0xE020},
      {100, WinButtonRight, 0xE001},  {100, WinButtonMiddle, 0xE002},
      {1200, WinButtonRight, 0xE021}, {100, 6, 0xE003},
  };
  for (const auto& c : cases)
  {
    g_now += 5000; // far from any earlier click
    EXPECT_EQ(Down(100, 100, c.button), KeyMouseNoop);
    g_now += c.heldMs;
    EXPECT_EQ(Up(100, 100, c.button), c.code) << c.heldMs << " ms, button " << int(c.button);
  }
}

TEST_F(MouseStatTest, DoubleClickWithinTimeAndDistance)
{
  Down(100, 100);
  g_now += 50;
  EXPECT_EQ(Up(100, 100), 0xE000u);
  g_now += 400;
  // The double click is reported on the second press, 400 ms after the release and 3 by 4 pixels
  // away, so the release that follows has nothing left to report.
  EXPECT_EQ(Down(103, 104), 0xE010u);
  g_now += 50;
  EXPECT_EQ(Up(103, 104), KeyMouseNoop);

  // Too late, or too far away: a new click.
  g_now += 5000;
  Down(100, 100);
  Up(100, 100);
  g_now += 501;
  EXPECT_EQ(Down(100, 100), KeyMouseNoop);
  EXPECT_EQ(Up(100, 100), 0xE000u);
  g_now += 100;
  EXPECT_EQ(Down(110, 100), KeyMouseNoop);
}

TEST_F(MouseStatTest, DragsOfLeftAndRightButton)
{
  // Six pixels are enough to start a drag, and its release then gives the drag end instead of a
  // click. For both buttons the start code is one above the code of the moves that follow: 0xE105
  // then 0xE104, 0xE108 then 0xE107.
  Down(100, 100);
  EXPECT_EQ(Move(106, 100), 0xE105u);
  EXPECT_EQ(m_stat.GetDrag(), CMouseStat::DragStart);
  EXPECT_EQ(Move(120, 100), 0xE104u);
  EXPECT_EQ(Up(130, 100), 0xE106u);

  g_now += 5000;
  Down(100, 100, WinButtonRight);
  EXPECT_EQ(Move(100, 110), 0xE108u);
  EXPECT_EQ(Move(100, 130), 0xE107u);
  EXPECT_EQ(Up(100, 130, WinButtonRight), 0xE109u);
}

TEST_F(MouseStatTest, WheelAndMovesAndActivity)
{
  EXPECT_FALSE(m_stat.IsActive());
  EXPECT_EQ(Move(1, 0), 0xE103u);
  EXPECT_FALSE(m_stat.IsActive()) << "a 1-pixel move wakes nothing";
  g_now += 10;
  EXPECT_EQ(Move(3, 0), 0xE103u);
  EXPECT_TRUE(m_stat.IsActive());
  EXPECT_EQ(m_stat.GetLastActiveTime(), g_now);
  EXPECT_EQ(Move(3, 0), KeyMouseNoop);

  // Cleared so that the next check proves the wheel alone makes the mouse active. A wheel step
  // acts on its button down, and the matching up is silent.
  m_stat.SetActive(false);
  EXPECT_EQ(Down(3, 0, WinButtonWheelUp), 0xE101u);
  EXPECT_TRUE(m_stat.IsActive());
  EXPECT_EQ(Up(3, 0, WinButtonWheelUp), KeyMouseNoop);
  EXPECT_EQ(Down(3, 0, WinButtonWheelDown), 0xE102u);
  EXPECT_EQ(Up(3, 0, WinButtonWheelDown), KeyMouseNoop);
}

TEST_F(MouseStatTest, PositionIsClamped)
{
  // The limits are inclusive: x may be 1280 itself, not just 1279.
  Move(5000, 5000);
  EXPECT_EQ(m_stat.GetX(), 1280);
  EXPECT_EQ(m_stat.GetY(), 720);

  // Until SetResolution is called both limits are 0, which pins every position to the origin.
  CMouseStat fresh;
  WinEvent event{};
  event.motion.type = WinEventMouseMotion;
  event.motion.x = 300;
  event.motion.y = 200;
  fresh.HandleEvent(event);
  EXPECT_EQ(fresh.GetX(), 0);
  EXPECT_EQ(fresh.GetY(), 0);
}
} // namespace
