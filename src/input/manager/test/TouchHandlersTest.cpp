/*
 * Checks the two ends of touch input: CGenericTouchActionHandler turning gestures into window
 * events, and CInertialPanHandler turning a fast release into a run of pan actions. Events land in
 * g_pushed through Record, and actions land in the fixture through the services it installs. One
 * CWindowsStandIn plays the windows that are asked which gestures they support. Time is the
 * process-wide frame clock, which tests set with ClockAt, while Step is given its frame length
 * separately.
 */
#include "core/FrameClock.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/IMsgTargetCallback.h"
#include "input/lib/Action.h"
#include "input/manager/GenericTouchActionHandler.h"
#include "input/manager/InertialPanHandler.h"
#include "input/manager/InputManagerServices.h"
#include "platform/win32/WinEvent.h"
#include "platform/win32/WinEventsWin32.h"
#include "testsupport/ScopedServices.h"

#include <gtest/gtest.h>

#include "compat/window/Events.h"

#include <cmath>
#include <optional>
#include <vector>

namespace
{

std::vector<WinEvent> g_pushed;
bool Record(WinEvent& event)
{
  g_pushed.push_back(event);
  return true;
}

// Stands in for the windows: answers the gesture query with `answer` and
// notes the pointer releases.
class CWindowsStandIn : public IMsgTargetCallback
{
public:
  // With an answer of 0 the query counts as unhandled and is not noted in `asked`, so a test has
  // to set `answer` before it can look at the coordinates.
  bool OnMessage(CGUIMessage& message) override
  {
    if (message.GetMessage() == GuiMsgExclusiveMouse)
      ++releases;
    if (message.GetMessage() != GuiMsgGestureNotify || answer == 0)
      return false;
    asked.push_back({message.GetParam1(), message.GetParam2()});
    if (auto* result = static_cast<int*>(message.GetPointer()))
      *result = answer;
    return true;
  }
  int answer = 0;
  int releases = 0;
  std::vector<std::pair<int, int>> asked;
};

// The window manager is given the address of this object, so it is static and registered just once
// per process. Tests reset it by assignment, which keeps the address valid.
CWindowsStandIn& Windows()
{
  static CWindowsStandIn windows;
  static const bool added = [] {
    CGUIWindowManager::GetInstance().AddMsgTarget(&windows);
    return true;
  }();
  (void)added;
  return windows;
}

class TouchHandlersTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    g_pushed.clear();
    Windows() = CWindowsStandIn();
    CWinEventsWin32::OnWindowCreated(m_window, &Record, nullptr);
    compatwindow::Event none;
    none.window = m_window;
    CWinEventsWin32::WndProc(none);

    // These callbacks write into the fixture, so they are installed anew for each test.
    InputManagerServices services;
    services.onAction = [this](const CAction& action) {
      m_actions.push_back(action);
      return true;
    };
    services.resetScreenSaverTimer = [this] { ++m_screensaverResets; };
    services.wakeUpScreenSaverAndDPMS = [this](bool) {
      ++m_wakes;
      return false;
    };
    m_services.emplace(services);
  }
  void TearDown() override { CWinEventsWin32::OnWindowDestroyed(m_window); }

  // The frame clock, this many milliseconds on from where the test began.
  void ClockAt(unsigned int ms) { CFrameClock::AdvanceFrameClock(true, true, 0.0f, m_clock0 + ms); }

  HWND m_window = reinterpret_cast<HWND>(0x10);
  std::optional<testsupport::CScopedServices<InputManagerServices>> m_services;
  std::vector<CAction> m_actions;
  int m_screensaverResets = 0;
  int m_wakes = 0;
  // The frame clock outlives a single test. Starting 1000 ms beyond its present value keeps time
  // from running backwards when one test follows another.
  unsigned int m_clock0 = CFrameClock::GetFrameTime() + 1000;
};

TEST_F(TouchHandlersTest, GesturesBecomeTouchAndFocusRecords)
{
  CGenericTouchActionHandler& handler = CGenericTouchActionHandler::GetInstance();
  // Positions pass through 16 bits and lose their fraction: 70000.5 becomes 70000 - 65536 = 4464,
  // and 12.9 becomes 12.
  handler.OnSingleTouchStart(70000.5f, 12.9f);
  handler.OnTap(70000.5f, 20.0f, 1);
  // Taps with 0 or 11 pointers push nothing, while the long press with 10 is still taken. The
  // swipe with two directions at once is dropped as well, so nine calls leave six records.
  handler.OnTap(1.0f, 1.0f, 0);
  handler.OnTap(1.0f, 1.0f, 11);
  handler.OnLongPress(5.0f, 6.0f, 10);
  handler.OnSwipe(TouchMoveDirectionLeft | TouchMoveDirectionUp, 0, 0, 1, 1, 1, 1, 1);
  handler.OnSwipe(TouchMoveDirectionDown, 0, 0, 30, 40, 500, 600, 2);
  handler.OnTouchGestureEnd(100, 200, 0, 0, -900, 50);
  handler.OnZoomPinch(10, 20, 1.5f);

  ASSERT_EQ(g_pushed.size(), 6u);
  EXPECT_EQ(g_pushed[0].type, WinEventSetFocus);
  EXPECT_EQ(g_pushed[0].focus.x, 4464);
  EXPECT_EQ(g_pushed[0].focus.y, 12);
  struct Expected
  {
    int action;
    float x, y, x2, y2;
    int pointers;
  };
  const Expected touches[] = {{ActionTouchTap, 4464, 20, 0, 0, 1},
                              {ActionTouchLongpress, 5, 6, 0, 0, 10},
                              {ActionGestureSwipeDown, 30, 40, 500, 600, 2},
                              // The velocity first, then where the finger left.
                              {ActionGestureEnd, -900, 50, 100, 200, 1},
                              {ActionGestureZoom, 10, 20, 1.5f, 0, 1}};
  // Record 0 is the focus event checked above, hence the i + 1.
  for (size_t i = 0; i < std::size(touches); ++i)
  {
    SCOPED_TRACE(i);
    const WinTouchEvent& touch = g_pushed[i + 1].touch;
    EXPECT_EQ(touch.type, WinEventTouch);
    EXPECT_EQ(touch.action, touches[i].action);
    EXPECT_FLOAT_EQ(touch.x, touches[i].x);
    EXPECT_FLOAT_EQ(touch.y, touches[i].y);
    EXPECT_FLOAT_EQ(touch.x2, touches[i].x2);
    EXPECT_FLOAT_EQ(touch.y2, touches[i].y2);
    EXPECT_EQ(touch.pointers, touches[i].pointers);
  }
}

TEST_F(TouchHandlersTest, GestureQueryReadsTheAnswerByValue)
{
  CGenericTouchActionHandler& handler = CGenericTouchActionHandler::GetInstance();
  EXPECT_EQ(handler.QuerySupportedGestures(10.7f, 20.2f), 0);
  Windows().answer = 16;
  EXPECT_EQ(handler.QuerySupportedGestures(10.7f, 20.2f), 16);
  // There is one entry for two queries, because the first was made while the answer was 0. The
  // coordinates arrive cut to whole numbers.
  EXPECT_EQ(Windows().asked, (std::vector<std::pair<int, int>>{{10, 20}}));
}

TEST_F(TouchHandlersTest, FastReleaseOverAListKeepsItScrolling)
{
  CInertialPanHandler inertia;
  // The amounts follow the order of a gesture end record: velocity 1000, 0 first, then the
  // position 300, 400 where the finger left.
  const CAction release(ActionGestureEnd, 0u, 1000.0f, 0.0f, 300.0f, 400.0f);

  // Nobody answers, a scroll bar answers, or the release is too slow.
  EXPECT_FALSE(inertia.ConsumeAction(release));
  Windows().answer = 8;
  EXPECT_FALSE(inertia.ConsumeAction(release));
  Windows().answer = 2;
  EXPECT_FALSE(inertia.ConsumeAction(CAction(ActionGestureEnd, 0u, 100.0f, -100.0f, 1, 1)));
  EXPECT_FALSE(inertia.IsActive());

  ClockAt(0);
  EXPECT_TRUE(inertia.ConsumeAction(release));
  EXPECT_EQ(Windows().asked.back(), (std::pair<int, int>{300, 400}));
  inertia.Step(0.016f);
  ASSERT_EQ(m_actions.size(), 1u);
  EXPECT_EQ(m_actions[0].GetID(), ActionGesturePan);
  EXPECT_FLOAT_EQ(m_actions[0].GetAmount(0), 300.0f);
  // The release speed of 1000 is held to 500, so the first step covers 500 * 0.016 = 8 pixels. The
  // pan starts from the release point, and the next one starts at 300 + 8 = 308.
  EXPECT_FLOAT_EQ(m_actions[0].GetAmount(2), 8.0f);
  EXPECT_FLOAT_EQ(m_actions[0].GetAmount(3), 0.0f);
  // 500 less 500 per second for 16 ms.
  inertia.Step(0.016f);
  EXPECT_NEAR(m_actions[1].GetAmount(2), 492.0f * 0.016f, 1e-4f);
  EXPECT_FLOAT_EQ(m_actions[1].GetAmount(0), 308.0f);

  // However slow the frames, it ends at 1.5 s with one end action.
  m_actions.clear();
  // The steps add up to only a few hundredths of a second, so the speed is far from used up. What
  // ends the scroll is the frame clock reaching 1500 ms after the release.
  ClockAt(1499);
  inertia.Step(0.001f);
  EXPECT_TRUE(inertia.IsActive());
  ClockAt(1500);
  inertia.Step(0.001f);
  ASSERT_FALSE(m_actions.empty());
  EXPECT_EQ(m_actions.back().GetID(), ActionGestureEnd);
  EXPECT_FALSE(inertia.IsActive());
  const size_t count = m_actions.size();
  inertia.Step(0.016f);
  EXPECT_EQ(m_actions.size(), count);
}

TEST_F(TouchHandlersTest, ClickStopsTheScrollAndGestureBeginCancelsIt)
{
  CInertialPanHandler inertia;
  Windows().answer = 4;
  const CAction release(ActionGestureEnd, 0u, 0.0f, -2000.0f, 10.0f, 10.0f);
  ClockAt(0);

  // Pans only keep the screensaver away.
  EXPECT_FALSE(inertia.ConsumeAction(CAction(ActionGesturePan, 0u, 1, 1, 1, 1)));
  EXPECT_EQ(m_screensaverResets, 1);
  // A click when idle passes.
  EXPECT_FALSE(inertia.ConsumeAction(CAction(ActionMouseLeftClick, 0u, 1, 1, 0, 0)));

  ASSERT_TRUE(inertia.ConsumeAction(release));
  // The click is consumed, so it does not also press what lies under the pointer. It does not send
  // the end itself: the next step does, as the second of its two actions.
  EXPECT_TRUE(inertia.ConsumeAction(CAction(ActionMouseLeftClick, 0u, 1, 1, 0, 0)));
  inertia.Step(0.016f);
  ASSERT_EQ(m_actions.size(), 2u);
  EXPECT_EQ(m_actions[1].GetID(), ActionGestureEnd);
  EXPECT_FALSE(inertia.IsActive());

  // A new touch stops a running scroll at once, releases any pointer
  // capture and wakes the screen; no end action follows.
  m_actions.clear();
  ASSERT_TRUE(inertia.ConsumeAction(release));
  // Unlike the click, the begin is not consumed and passes on to others even though it stops the
  // scroll.
  EXPECT_FALSE(inertia.ConsumeAction(CAction(ActionGestureBegin, 0u, 1, 1, 0, 0)));
  EXPECT_FALSE(inertia.IsActive());
  EXPECT_EQ(Windows().releases, 1);
  EXPECT_EQ(m_wakes, 1);
  inertia.Step(0.016f);
  EXPECT_TRUE(m_actions.empty());
}

} // namespace
