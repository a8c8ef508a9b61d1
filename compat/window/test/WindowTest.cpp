/*
 * Checks the window layer against a real X server: SDL-side calls are made through Window.h, while
 * xrandr and xdotool look at, or act on, the same server from outside. The fixture's tests share
 * one virtual server and one started video system, so each works with its own windows and destroys
 * them at the end. X answers asynchronously, so tests poll and drain the event queue until a state
 * shows up, then assert it. Input tests first give their window the focus, because xdotool's keys
 * go to the focused window. The last test stands outside the fixture: it ends video and starts it
 * again on the headless driver.
 */
#include "compat/window/Window.h"
#include "compat/window/EventWait.h"
#include "compat/window/Events.h"
#include "compat/window/VirtualKeys.h"
#include "core/MainLoopWake.h"
#include "testsupport/Eventually.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/XvfbVideo.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

using namespace compatwindow;

namespace
{
// Shared by the whole suite, so server state such as the pointer position carries over from one
// test to the next.
testsupport::CXvfbVideo s_video;

// Success means exit code 0. The output is handed over even on failure, replacing what the string
// held, so a caller that retries sees the latest attempt.
bool Tool(const std::vector<std::string>& args, std::string* output = nullptr)
{
  std::string text;
  const int code = testsupport::RunToolForOutput(args, text, true);
  if (output != nullptr)
    *output = text;
  return code == 0;
}

// The sizes xrandr lists for the screen.
std::set<std::pair<int, int>> XrandrSizes()
{
  std::string text;
  Tool({"xrandr", "--current"}, &text);
  std::set<std::pair<int, int>> sizes;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line))
  {
    int w = 0;
    int h = 0;
    // Mode lines are indented by three spaces, screen and output lines are not. "   1280x720_60
    // 60.00" gives {1280, 720}, since %d stops at the underscore; the set folds a size listed
    // under several names or rates into one entry.
    if (line.rfind("   ", 0) == 0 && std::sscanf(line.c_str(), " %dx%d", &w, &h) == 2)
      sizes.insert({w, h});
  }
  return sizes;
}

// Retries because a window just shown may not be known to the server yet. The title goes into an
// anchored regular expression, so it must hold no special characters. The result is empty when the
// window never turned up, which callers need to check before using it.
std::string WindowId(const std::string& title)
{
  std::string id;
  testsupport::Eventually([&] {
    Tool({"xdotool", "search", "--name", "^" + title + "$"}, &id);
    return !id.empty();
  });
  // One id per line: "12\n34\n" gives "12". Without a line break find returns npos and the whole
  // text is kept.
  return id.substr(0, id.find('\n'));
}

// Events until the predicate has seen what it waits for.
std::vector<Event> CollectUntil(const std::function<bool(const std::vector<Event>&)>& done)
{
  // Every try empties the queue before asking the predicate, so the predicate sees everything
  // gathered so far. The events are returned even when it was never satisfied; callers therefore
  // assert the outcome afterwards. Some predicates ignore the events and test HasInputFocus: there
  // the polling serves to let the layer process the focus change.
  std::vector<Event> events;
  testsupport::Eventually([&] {
    Event event;
    while (PollEvent(event))
      events.push_back(event);
    return done(events);
  });
  return events;
}

class CompatWindowTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    // The server has to run before InitVideo, which fails without a display to connect to.
    ASSERT_TRUE(s_video.Start());
    // A modeline as xrandr takes it: 74.25 MHz over 1650 x 750 total pixels is 74250000 / 1237500
    // = 60 Hz. It gives the mode list a size the first test can look for by name.
    testsupport::CXvfbVideo::AddMode("1280x720_60", {"74.25", "1280", "1390", "1430", "1650", "720",
                                                     "725", "730", "750", "+hsync", "+vsync"});
    ASSERT_TRUE(InitVideo()) << GetLastError();
  }
  static void TearDownTestSuite() { s_video.Stop(); }
};
} // namespace

TEST_F(CompatWindowTest, DisplaysAndModesAreThoseOfTheServer)
{
  EXPECT_EQ("x11", VideoDriver());
  ASSERT_EQ(1, GetNumDisplays());
  Rect bounds;
  ASSERT_TRUE(GetDisplayBounds(0, bounds));
  EXPECT_EQ((Rect{0, 0, 1920, 1080}), bounds);
  DisplayMode current;
  ASSERT_TRUE(GetCurrentDisplayMode(0, current));
  EXPECT_EQ(1920, current.width);
  EXPECT_EQ(32, current.bitsPerPixel);

  std::set<std::pair<int, int>> listed;
  for (int i = 0; i < GetNumDisplayModes(0); ++i)
  {
    DisplayMode mode;
    ASSERT_TRUE(GetDisplayMode(0, i, mode));
    listed.insert({mode.width, mode.height});
  }
  // Compared as sets of sizes, because the layer may list one size several times with different
  // refresh rates.
  EXPECT_EQ(XrandrSizes(), listed);
  EXPECT_TRUE(listed.count({1280, 720}) == 1);

  // The right and bottom edges are exclusive: on a 1920 pixel wide display x = 1919 is the last
  // column and 1920 already lies on no display.
  EXPECT_EQ(0, GetDisplayAtPoint(1919, 1079));
  EXPECT_EQ(-1, GetDisplayAtPoint(1920, 10));
  EXPECT_FALSE(GetDisplayBounds(1, bounds));
}

TEST_F(CompatWindowTest, WindowGeometryBordersAndFullScreen)
{
  HWND window = CreateWindow("geometry", 100, 50, 640, 360, false);
  ASSERT_NE(nullptr, window);
  ShowWindow(window);
  Rect rect;
  // The rectangle is read again after each drain, since the server places the window some time
  // after ShowWindow returns. rect lives outside the lambda so that the failure message can print
  // the last value seen.
  EXPECT_TRUE(testsupport::Eventually([&] {
    Event event;
    while (PollEvent(event))
    {}
    return GetWindowRect(window, rect) && rect == Rect{100, 50, 640, 360};
  })) << rect.x
      << "," << rect.y << " " << rect.w << "x" << rect.h;
  EXPECT_FALSE(IsWindowBorderless(window));
  EXPECT_EQ(0, GetWindowDisplay(window));

  SetWindowBorderless(window, true);
  SetWindowRect(window, {0, 0, 1920, 1080});
  EXPECT_TRUE(IsWindowBorderless(window));
  EXPECT_TRUE(SetWindowFullScreen(window, FullScreenKind::Desktop));
  EXPECT_EQ(FullScreenKind::Desktop, GetWindowFullScreen(window));
  EXPECT_TRUE(SetWindowFullScreen(window, FullScreenKind::Off));
  EXPECT_EQ(FullScreenKind::Off, GetWindowFullScreen(window));

  // 1000x700 is not a size of this server, so the exclusive switch has to be refused rather than
  // rounded to a nearby mode.
  DisplayMode missing{1000, 700, 60, 32, false};
  EXPECT_FALSE(SetWindowFullScreen(window, FullScreenKind::Exclusive, &missing));
  DestroyWindow(window);
  EXPECT_FALSE(IsWindow(nullptr));
}

// The pointer as the X server has it, read by xdotool from outside.
std::pair<int, int> ServerPointer()
{
  std::string text;
  Tool({"xdotool", "getmouselocation"}, &text);
  // Both stay -1 when the text cannot be parsed, which matches no position the tests expect.
  // "x:300 y:200 screen:0" gives (300, 200).
  int x = -1;
  int y = -1;
  std::sscanf(text.c_str(), "x:%d y:%d", &x, &y);
  return {x, y};
}

TEST_F(CompatWindowTest, CursorCounterWarpAndClipboard)
{
  // Puts the pointer at a known place from outside, so that the old position WarpCursor reports
  // can be checked.
  ASSERT_TRUE(Tool({"xdotool", "mousemove", "300", "200"}));
  int oldX = 0;
  int oldY = 0;
  ASSERT_TRUE(WarpCursor(1919, 1079, oldX, oldY));
  EXPECT_EQ(std::make_pair(300, 200), std::make_pair(oldX, oldY));
  EXPECT_EQ(std::make_pair(1919, 1079), ServerPointer());
  // From another thread too: the external player warps from its own.
  std::thread([&] { EXPECT_TRUE(WarpCursor(oldX, oldY, oldX, oldY)); }).join();
  // The thread passed oldX and oldY both as target and as result. The targets go by value, so
  // (300, 200) was copied before the references were overwritten with (1919, 1079). The join makes
  // reading them here free of a race.
  EXPECT_EQ(std::make_pair(1919, 1079), std::make_pair(oldX, oldY));
  EXPECT_EQ(std::make_pair(300, 200), ServerPointer());

  // The counter starts at 0. Two hides need two shows to bring the cursor back, and the calls are
  // balanced so that later tests find it at 0 again.
  EXPECT_EQ(-1, ShowCursor(false));
  EXPECT_EQ(-2, ShowCursor(false));
  EXPECT_EQ(-1, ShowCursor(true));
  EXPECT_EQ(0, ShowCursor(true));

  // The umlauts and the sharp s take two bytes each in UTF-8, so a conversion to another encoding
  // on the way would show.
  EXPECT_TRUE(SetClipboardText("Grüße aus dem Fenster"));
  EXPECT_EQ("Grüße aus dem Fenster", GetClipboardText());
}

TEST_F(CompatWindowTest, KeysCarryLayoutKeyScanCodeAndText)
{
  HWND window = CreateWindow("keys", 0, 0, 400, 300, false);
  ASSERT_NE(nullptr, window);
  ShowWindow(window);
  const std::string id = WindowId("keys");
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(Tool({"xdotool", "windowfocus", "--sync", id}));
  CollectUntil([&](const std::vector<Event>&) { return HasInputFocus(window); });

  struct Expected
  {
    int virtualKey;
    uint8_t scan;
    bool extended;
    uint16_t unicode;
  };
  // In the order of the presses below. The seven chords make nine key-downs, as shift and ctrl
  // each arrive as a key of their own before the key they modify. Keypad Enter and Return share
  // scan code 0x1C and differ in the extended flag alone; the arrows and the keypad differ the
  // same way, but there it is the arrow that is extended. Shift+a carries the text 'A', keys
  // without text carry 0.
  const Expected expected[] = {
      {VK_SHIFT, 0x2A, false, 0},
      {'A', 0x1E, false, 'A'},
      {VK_F1, 0x3B, false, 0},
      {VK_RETURN, 0x1C, true, '\r'},
      {VK_RETURN, 0x1C, false, '\r'},
      {VK_RIGHT, 0x4D, true, 0},
      // The keypad 4 with Num Lock off.
      {VK_LEFT, 0x4B, false, 0},
      {VK_CONTROL, 0x1D, false, 0},
      {VK_RIGHT, 0x4D, true, 0},
  };
  ASSERT_TRUE(Tool(
      {"xdotool", "key", "shift+a", "F1", "KP_Enter", "Return", "Right", "KP_Left", "ctrl+Right"}));
  const auto keyDowns = [](const std::vector<Event>& events) {
    std::vector<Event> downs;
    for (const Event& e : events)
    {
      if (e.kind == EventKind::KeyDown)
        downs.push_back(e);
    }
    return downs;
  };
  const std::vector<Event> events = CollectUntil(
      [&](const std::vector<Event>& all) { return keyDowns(all).size() >= 9; });
  const std::vector<Event> downs = keyDowns(events);
  // Waiting stops at nine or more, so this catches a surplus key-down, and it has to be fatal
  // because the loop indexes downs by the expected count.
  ASSERT_EQ(std::size(expected), downs.size());

  for (size_t i = 0; i < std::size(expected); ++i)
  {
    SCOPED_TRACE(i);
    EXPECT_EQ(expected[i].virtualKey, downs[i].virtualKey);
    EXPECT_EQ(expected[i].scan, downs[i].scanCode);
    EXPECT_EQ(expected[i].extended, downs[i].extended);
    EXPECT_EQ(expected[i].unicode, downs[i].unicode);
    EXPECT_EQ(window, downs[i].window);
  }
  DestroyWindow(window);
}

TEST_F(CompatWindowTest, TheIdleWaitEndsOnAWakeOrAnEventAndElseSleeps)
{
  using Clock = std::chrono::steady_clock;
  using namespace std::chrono_literals;
  HWND window = CreateWindow("waits", 0, 0, 400, 300, false);
  ASSERT_NE(nullptr, window);
  ShowWindow(window);
  const std::string id = WindowId("waits");
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(Tool({"xdotool", "windowfocus", "--sync", id}));
  CollectUntil([&](const std::vector<Event>&) { return HasInputFocus(window); });

  // Nothing comes: the whole time-out is slept (stray window events aside).
  const auto quietWait = [] {
    // A stray event makes WaitForEvents return true, and the attempt is repeated after draining
    // the queue. If none of the ten is quiet the result is zero, which fails the caller's lower
    // bound.
    for (int attempt = 0; attempt < 10; ++attempt)
    {
      Event event;
      while (PollEvent(event))
      {}
      const auto start = Clock::now();
      if (!WaitForEvents(300))
        return Clock::now() - start;
    }
    return Clock::duration::zero();
  };
  // 250 ms instead of the full 300 leaves room for timer rounding.
  EXPECT_GE(quietWait(), 250ms);

  // Another thread's wake-up ends a long wait at once.
  auto start = Clock::now();
  // The delay lets the main thread get into its wait first, so that the wake-up has to end a sleep
  // already begun.
  std::thread waker([] {
    std::this_thread::sleep_for(50ms);
    VrinThreads::CMainLoopWake::Wake();
  });
  EXPECT_TRUE(WaitForEvents(20000));
  waker.join();
  // Far below the 20 s time-out and far above a normal wake-up, so a slow machine passes while a
  // wait that ran to its end does not.
  EXPECT_LT(Clock::now() - start, 10s);
  EXPECT_GE(quietWait(), 250ms) << "the wake-up was drained";

  // So does a key from the session.
  start = Clock::now();
  // Runs on its own thread because the main thread is blocked in the wait that the key is meant to
  // end.
  std::thread typist([] { Tool({"xdotool", "key", "a"}); });
  EXPECT_TRUE(WaitForEvents(20000));
  EXPECT_LT(Clock::now() - start, 10s);
  typist.join();
  // Collecting up to the key-up takes both halves of the press off the queue.
  const std::vector<Event> events = CollectUntil([](const std::vector<Event>& all) {
    return std::any_of(all.begin(), all.end(),
                       [](const Event& e) { return e.kind == EventKind::KeyUp; });
  });
  EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const Event& e) {
    return e.kind == EventKind::KeyDown && e.virtualKey == 'A';
  }));
  DestroyWindow(window);
}

// Without a window manager nobody hands the focus on when the window that
// took it closes; the window shown again beneath it takes it back.
TEST_F(CompatWindowTest, TheFocusAbandonedByAClosedWindowReturns)
{
  HWND below = CreateWindow("below", 0, 0, 400, 300, false);
  ASSERT_NE(nullptr, below);
  ShowWindow(below);
  const std::string belowId = WindowId("below");
  ASSERT_TRUE(Tool({"xdotool", "windowfocus", "--sync", belowId}));
  CollectUntil([&](const std::vector<Event>&) { return HasInputFocus(below); });
  ASSERT_TRUE(HasInputFocus(below));

  HWND above = CreateWindow("above", 0, 0, 400, 300, false);
  ASSERT_NE(nullptr, above);
  ShowWindow(above);
  ASSERT_TRUE(Tool({"xdotool", "windowfocus", "--sync", WindowId("above")}));
  // Drains the events of the first focus change too, so that a FocusGained found after
  // DestroyWindow cannot be an old one.
  CollectUntil([&](const std::vector<Event>&) { return !HasInputFocus(below); });
  ASSERT_FALSE(HasInputFocus(below));

  DestroyWindow(above);
  const std::vector<Event> events = CollectUntil([&](const std::vector<Event>& all) {
    return std::any_of(all.begin(), all.end(), [&](const Event& e) {
      return e.kind == EventKind::FocusGained && e.window == below;
    });
  });
  EXPECT_TRUE(HasInputFocus(below));
  // Collection ended with the batch that brought FocusGained, so the exposure must have come
  // before it or along with it.
  EXPECT_TRUE(std::any_of(events.begin(), events.end(), [&](const Event& e) {
    return e.kind == EventKind::WindowExposed && e.window == below;
  }));

  DestroyWindow(below);
}

// Fast forward and rewind have no virtual key: they arrive as the window's
// application commands, one a press, and no key event of their own.
TEST_F(CompatWindowTest, MediaKeysWithoutVirtualKeyArriveAsCommands)
{
  HWND window = CreateWindow("media", 0, 0, 400, 300, false);
  ASSERT_NE(nullptr, window);
  ShowWindow(window);
  const std::string id = WindowId("media");
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(Tool({"xdotool", "windowfocus", "--sync", id}));
  CollectUntil([&](const std::vector<Event>&) { return HasInputFocus(window); });

  // The plain "a" comes last as a marker: once its key-up is in, the media keys pressed before it
  // have been delivered, and a key event wrongly made from them would be among those collected.
  ASSERT_TRUE(Tool({"xdotool", "key", "XF86AudioForward", "XF86AudioRewind", "a"}));
  const std::vector<Event> events = CollectUntil([](const std::vector<Event>& all) {
    return std::any_of(all.begin(), all.end(), [](const Event& e) {
      return e.kind == EventKind::KeyUp && e.virtualKey == 'A';
    });
  });
  std::vector<int> commands;
  size_t keys = 0;
  for (const Event& e : events)
  {
    if (e.kind == EventKind::AppCommand)
    {
      commands.push_back(e.command);
      EXPECT_EQ(window, e.window);
    }
    else if (e.kind == EventKind::KeyDown || e.kind == EventKind::KeyUp)
      ++keys;
  }
  EXPECT_EQ((std::vector<int>{APPCOMMAND_MEDIA_FAST_FORWARD, APPCOMMAND_MEDIA_REWIND}), commands);
  // The down and up of "a"; the two media keys must add nothing.
  EXPECT_EQ(2u, keys);
  DestroyWindow(window);
}

TEST(CompatWindowOffscreen, HeadlessDriverNeedsNoDisplayServer)
{
  // InitVideo starts video once, so the X driver the fixture started has to be ended before
  // another driver can be chosen.
  QuitVideo();
  const char* display = std::getenv("DISPLAY");
  // Copied into a string, because the pointer from getenv may not outlive the unsetenv below.
  const std::string saved = display != nullptr ? display : "";
  unsetenv("DISPLAY");
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  ASSERT_TRUE(InitVideo()) << GetLastError();
  EXPECT_EQ("offscreen", VideoDriver());
  EXPECT_GE(GetNumDisplays(), 1);
  HWND window = CreateWindow("headless", 10, 20, 320, 200, true);
  ASSERT_NE(nullptr, window);
  Rect rect;
  EXPECT_TRUE(GetWindowRect(window, rect));
  EXPECT_EQ(320, rect.w);
  EXPECT_TRUE(IsWindowBorderless(window));
  // Any value that is not a likely result: the failed warp must leave both untouched.
  int oldX = 7;
  int oldY = 7;
  EXPECT_FALSE(WarpCursor(1, 1, oldX, oldY));
  EXPECT_EQ(std::make_pair(7, 7), std::make_pair(oldX, oldY));
  DestroyWindow(window);
  QuitVideo();
  EXPECT_FALSE(IsVideoStarted());
  EXPECT_EQ(0, GetNumDisplays());
  unsetenv("SDL_VIDEODRIVER");
  if (!saved.empty())
    setenv("DISPLAY", saved.c_str(), 1);
}
