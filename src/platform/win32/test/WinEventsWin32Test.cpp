/*
 * Checks the path from raw window input to the WinEvent records that the application receives. The
 * key tests call the translation functions directly with made-up key states. The fixture tests
 * open a real window on an Xvfb display, let xdotool act on it, and pump messages until Record has
 * collected what they wait for. Record and the service callbacks write to file-scope variables, so
 * SetUp and TearDown clear most of these between tests. Input is delivered while messages are
 * pumped, so a test that merely waits would see nothing.
 */
#include "platform/win32/WinEventsWin32.h"

#include "compat/window/Events.h"
#include "input/lib/ITouchActionHandler.h"

#include "compat/window/VirtualKeys.h"
#include "compat/window/Window.h"
#include "platform/win32/WinEventsServices.h"
#include "platform/win32/WinSystemWin32.h"
#include "settings/AdvancedSettings.h"
#include "settings/DisplaySettings.h"
#include "testsupport/Eventually.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/XvfbVideo.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

using namespace compatwindow;

TEST(WinEventsWin32Keys, ModifierBitsFromTheKeyState)
{
  struct Case
  {
    std::vector<int> down;
    uint32_t mod;
  };
  // Left Ctrl with right Alt is how AltGr looks in the key state, so it gives 0x4000 instead of
  // 0x0040 + 0x0200. Right Ctrl with right Alt is an ordinary pair, 0x0080 + 0x0200 = 0x0280. Both
  // Windows keys share one bit.
  const Case cases[] = {
      {{}, 0},
      {{VK_LSHIFT}, 0x0001},
      {{VK_RSHIFT}, 0x0002},
      {{VK_LWIN}, 0x0010},
      {{VK_RWIN}, 0x0010},
      {{VK_LCONTROL}, 0x0040},
      {{VK_RCONTROL}, 0x0080},
      {{VK_LMENU}, 0x0100},
      {{VK_RMENU}, 0x0200},
      // AltGr stands alone.
      {{VK_LCONTROL, VK_RMENU}, 0x4000},
      {{VK_LCONTROL, VK_RMENU, VK_LSHIFT}, 0x4001},
      {{VK_RCONTROL, VK_RMENU}, 0x0280},
      {{VK_LSHIFT, VK_RSHIFT, VK_LMENU}, 0x0103},
  };
  for (const Case& c : cases)
  {
    // One byte per virtual key: the high bit 0x80 means held down, the low bit 0x01 toggled on.
    uint8_t state[256] = {};
    for (int vk : c.down)
      state[vk] = 0x80;
    // Toggled-only keys do not count as down.
    state[VK_CAPITAL] = 0x01;
    EXPECT_EQ(c.mod, CWinEventsWin32::ModifiersFromState(state)) << c.down.size();
  }
}

TEST(WinEventsWin32Keys, KeypadKeysGiveKeypadSymbolsWhateverNumLock)
{
  CAdvancedSettings::GetInstance().enableMultimediaKeys = false;
  // The table depends on the multimedia setting, so it has to be rebuilt after each change of that
  // setting.
  CWinEventsWin32::BuildKeySymbolTable();
  struct Case
  {
    // The low byte is the scan code and 0x100 marks an extended key, so 0x147 is scan code 0x47
    // with the extended flag.
    uint32_t keyData;
    int virtualKey;
    int sym;
  };
  // Num Lock changes the virtual key of a keypad key but not its scan code. So 0x47 gives 263 for
  // both VK_HOME and VK_NUMPAD7, while the extended 0x147 gives 278. Letters give their lower-case
  // code, as 'A' gives 97.
  const Case cases[] = {
      {0x47, VK_HOME, 263}, // keypad 7, Num Lock off
      {0x47, VK_NUMPAD7, 263}, // keypad 7, Num Lock on
      {0x147, VK_HOME, 278}, // the navigation block's Home
      {0x52, VK_INSERT, 256}, // keypad 0
      {0x53, VK_DELETE, 266}, // keypad decimal point
      {0x153, VK_DELETE, 127}, // Delete
      {0x4C, VK_CLEAR, 261}, // keypad 5
      {0x48, VK_UP, 264},        {0x148, VK_UP, 273},       {0x37, VK_MULTIPLY, 268},
      {0x135, VK_DIVIDE, 267},   {0x137, VK_SNAPSHOT, 316}, {0x1E, 'A', 97},
      {0x02, '1', 49},           {0x3B, VK_F1, 282},        {0x44, VK_F1 + 9, 291},
      {0x2A, VK_LSHIFT, 304},    {0x36, VK_RSHIFT, 303},    {0x1D, VK_LCONTROL, 306},
      {0x11D, VK_RCONTROL, 305}, {0x38, VK_LMENU, 308},     {0x138, VK_RMENU, 307},
      {0x15B, VK_LWIN, 311},     {0x15D, VK_APPS, 319},     {0x01, VK_ESCAPE, 27},
      {0x145, VK_NUMLOCK, 300},  {0x45, VK_PAUSE, 19},      {0x33, VK_OEM_COMMA, 44},
      {0x28, VK_OEM_7, 39},      {0x56, VK_OEM_102, 92},
  };
  for (const Case& c : cases)
  {
    WinKeySym keysym{};
    CWinEventsWin32::TranslateKey(c.virtualKey, c.keyData, 0, keysym);
    EXPECT_EQ(c.sym, keysym.sym) << std::hex << c.keyData << " " << c.virtualKey;
    // The extended flag is not part of the stored scan code: 0x147 is kept as 0x47.
    EXPECT_EQ(c.keyData & 0xFF, keysym.scancode);
  }

  // Enter: the keypad one by its extended flag.
  WinKeySym enter{};
  // Enter works the other way round from Home: here the extended key is the one on the keypad.
  CWinEventsWin32::TranslateKey(VK_RETURN, 0x11C, '\r', enter);
  EXPECT_EQ(271, enter.sym);
  CWinEventsWin32::TranslateKey(VK_RETURN, 0x1C, '\r', enter);
  EXPECT_EQ(13, enter.sym);
  EXPECT_EQ('\r', enter.unicode);
}

TEST(WinEventsWin32Keys, MultimediaKeysOnlyWhenEnabled)
{
  CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();
  advanced.enableMultimediaKeys = false;
  CWinEventsWin32::BuildKeySymbolTable();
  // Zero means that a key has no symbol.
  EXPECT_EQ(0, CWinEventsWin32::KeySymbol(VK_MEDIA_PLAY_PAUSE));
  EXPECT_EQ(0, CWinEventsWin32::KeySymbol(VK_BROWSER_BACK));
  advanced.enableMultimediaKeys = true;
  CWinEventsWin32::BuildKeySymbolTable();
  // Once enabled, these keys keep their virtual key code as their symbol.
  EXPECT_EQ(VK_MEDIA_PLAY_PAUSE, CWinEventsWin32::KeySymbol(VK_MEDIA_PLAY_PAUSE));
  EXPECT_EQ(166, CWinEventsWin32::KeySymbol(VK_BROWSER_BACK));
  EXPECT_EQ(183, CWinEventsWin32::KeySymbol(VK_LAUNCH_APP2));
  // The settings object and the table are shared by the process, so both go back to the state
  // without multimedia keys.
  advanced.enableMultimediaKeys = false;
  CWinEventsWin32::BuildKeySymbolTable();
  // Codes below and above the table have to give 0 instead of reading outside it.
  EXPECT_EQ(0, CWinEventsWin32::KeySymbol(-1));
  EXPECT_EQ(0, CWinEventsWin32::KeySymbol(400));
}

namespace
{
// File-scope because the event handler is a plain function without a place for test state.
std::vector<WinEvent> s_events;
int s_toggles = 0;
std::vector<bool> s_focus;
bool s_renderGUI = true;
int s_observerRegistrations = 0;

// The handler given to the window. It stores a copy, so tests can look at an event after the call
// that delivered it has ended.
bool Record(WinEvent& event)
{
  s_events.push_back(event);
  return false;
}

// Runs a tool and returns true if it exits with 0. The output is handed over even on failure, if
// the caller wants it.
bool Tool(const std::vector<std::string>& args, std::string* output = nullptr)
{
  std::string text;
  const int code = testsupport::RunToolForOutput(args, text, true);
  if (output != nullptr)
    *output = text;
  return code == 0;
}

// Keeps the order of arrival, which the key and button tests depend on when they compare by index.
std::vector<WinEvent> OfType(uint8_t type)
{
  std::vector<WinEvent> found;
  for (const WinEvent& event : s_events)
  {
    if (event.type == type)
      found.push_back(event);
  }
  return found;
}

// Gives each test a focused 640x400 window on a display shared by the whole suite. The callbacks
// must be in place before the window system is created, and they are removed after it is gone.
class WinEventsWin32Test : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { ASSERT_TRUE(s_video.Start()); }
  static void TearDownTestSuite() { s_video.Stop(); }

  void SetUp() override
  {
    WinEventsServices services;
    // Counts the request and switches nothing, so the window keeps its size while Alt+Enter is
    // tested.
    services.toggleFullScreen = [] {
      ++s_toggles;
      return true;
    };
    services.setAppFocused = [](bool focused) { s_focus.push_back(focused); };
    // Reads the test's own variable, so a test can switch GUI rendering off and see how events are
    // treated.
    services.getRenderGUI = [] { return s_renderGUI; };
    services.setRenderGUI = [](bool render) { s_renderGUI = render; };
    services.registerPeripheralsObserver = [](Observer&) { ++s_observerRegistrations; };
    m_services.emplace(std::move(services));

    CDisplaySettings::Get().Clear();
    m_system = std::make_unique<CWinSystemWin32>();
    ASSERT_TRUE(m_system->InitWindowSystem());
    CDisplayResolution res = CDisplaySettings::Get().GetResolutionInfo(ResWindow);
    // The touch test relies on this size for its pixel values.
    res.width = 640;
    res.height = 400;
    ASSERT_TRUE(m_system->CreateNewWindow("pemtar-events", false, res, &Record));
    Tool({"xdotool", "search", "--sync", "--name", "^pemtar-events$"}, &m_id);
    // The search prints one window id per line; the first is used. If the search found nothing,
    // the assertion below stops the test.
    m_id = m_id.substr(0, m_id.find('\n'));
    ASSERT_FALSE(m_id.empty());
    ASSERT_TRUE(Tool({"xdotool", "windowfocus", "--sync", m_id}));
    // The tool waits for the display's side of the focus change. The application learns of it
    // through a message, so that has to be pumped as well.
    ASSERT_TRUE(PumpUntil([] { return !s_focus.empty() && s_focus.back(); }));
    // Drops what opening and focusing the window produced, so the counts in a test start from
    // zero.
    s_events.clear();
    s_toggles = 0;
  }

  void TearDown() override
  {
    // Destroying the window can still cause callbacks, so it comes before the services are removed
    // and before the recorded data is cleared.
    m_system.reset();
    m_services.reset();
    CDisplaySettings::Get().Clear();
    s_events.clear();
    s_focus.clear();
    s_renderGUI = true;
  }

  // Pumps before every check, since the condition normally depends on events that arrive through
  // pumping. Gives false if the condition is not met in time.
  static bool PumpUntil(const std::function<bool()>& done)
  {
    return testsupport::Eventually([&] {
      CWinEventsWin32::Get().PumpMessages();
      return done();
    });
  }

  static testsupport::CXvfbVideo s_video;
  std::optional<testsupport::CScopedServices<WinEventsServices>> m_services;
  std::unique_ptr<CWinSystemWin32> m_system;
  std::string m_id;
};

testsupport::CXvfbVideo WinEventsWin32Test::s_video;
} // namespace

TEST_F(WinEventsWin32Test, KeysArriveAsKeyRecords)
{
  ASSERT_TRUE(Tool(
      {"xdotool", "key", "shift+a", "F1", "KP_Enter", "Return", "ctrl+Right", "Escape", "Print"}));
  // Checked before the first pump, because pumping would take the waiting messages away.
  EXPECT_TRUE(testsupport::Eventually([] { return CWinEventsWin32::Get().HasPendingMessages(); }));
  // Eight releases: Shift, A, F1, both Enter keys, Ctrl, Right and Escape. Print Screen gives no
  // release record.
  ASSERT_TRUE(PumpUntil([] { return OfType(WinEventKeyUp).size() >= 8; }));

  struct Expected
  {
    int sym;
    uint32_t mod;
    uint16_t unicode;
  };
  // Print Screen's one record comes at its release.
  const Expected downs[] = {{304, 0x0001, 0}, {97, 0x0001, 'A'}, {282, 0, 0},
                            {271, 0, '\r'},   {13, 0, '\r'},     {306, 0x0040, 0},
                            {275, 0x0040, 0}, {27, 0, 0x1B},     {316, 0, 0}};
  // Print Screen's record may come after the eighth release, so this waits once more. The exact
  // count below then catches any extra record.
  ASSERT_TRUE(PumpUntil([&] { return OfType(WinEventKeyDown).size() >= std::size(downs); }));
  const std::vector<WinEvent> keyDowns = OfType(WinEventKeyDown);
  ASSERT_EQ(std::size(downs), keyDowns.size());
  for (size_t i = 0; i < std::size(downs); ++i)
  {
    SCOPED_TRACE(i);
    EXPECT_EQ(downs[i].sym, keyDowns[i].key.keysym.sym);
    EXPECT_EQ(downs[i].mod, keyDowns[i].key.keysym.mod);
    EXPECT_EQ(downs[i].unicode, keyDowns[i].key.keysym.unicode);
  }
  EXPECT_EQ(0x1E, keyDowns[1].key.keysym.scancode);

  // Releases, without Print Screen; the tool lets go of a modifier before
  // the key it held, so the letter's release has no modifier left.
  const std::vector<WinEvent> keyUps = OfType(WinEventKeyUp);
  ASSERT_EQ(8u, keyUps.size());
  EXPECT_EQ(304, keyUps[0].key.keysym.sym);
  EXPECT_EQ(97, keyUps[1].key.keysym.sym);
  EXPECT_EQ(0u, keyUps[1].key.keysym.mod);
  EXPECT_EQ(306, keyUps[5].key.keysym.sym);
  EXPECT_EQ(275, keyUps[6].key.keysym.sym);
  EXPECT_EQ(0u, keyUps[6].key.keysym.mod);
}

TEST_F(WinEventsWin32Test, AltEnterTogglesOnceAndAltF4Quits)
{
  ASSERT_TRUE(Tool({"xdotool", "key", "alt+Return"}));
  // The releases of Alt and Enter are both passed on, even though the press of Enter is swallowed
  // by the toggle.
  ASSERT_TRUE(PumpUntil([] { return OfType(WinEventKeyUp).size() >= 2; }));
  EXPECT_EQ(1, s_toggles);
  for (const WinEvent& event : OfType(WinEventKeyDown))
    EXPECT_NE(13, event.key.keysym.sym) << "Enter itself is not pressed";

  // Held down, the key repeats; that toggles nothing more.
  ASSERT_TRUE(Tool({"xdotool", "keydown", "alt+Return", "sleep", "0.8", "keyup", "alt+Return"}));
  // Events are not cleared between the steps, so the two new releases bring the total to four. The
  // toggle count likewise goes from 1 to 2, in spite of the repeats.
  ASSERT_TRUE(PumpUntil([] { return OfType(WinEventKeyUp).size() >= 4; }));
  EXPECT_EQ(2, s_toggles);

  ASSERT_TRUE(Tool({"xdotool", "key", "alt+F4"}));
  // The key combination arrives as a quit event, leaving it to the application to close.
  ASSERT_TRUE(PumpUntil([] { return !OfType(WinEventQuit).empty(); }));
  EXPECT_EQ(2, s_toggles);
}

TEST_F(WinEventsWin32Test, MouseButtonsWheelAndMotion)
{
  ASSERT_TRUE(Tool({"xdotool", "mousemove", "--window", m_id, "30", "40"}));
  // Waits for the final position, because the clicks below are expected at 30,40.
  ASSERT_TRUE(PumpUntil([] {
    const std::vector<WinEvent> moves = OfType(WinEventMouseMotion);
    return !moves.empty() && moves.back().motion.x == 30 && moves.back().motion.y == 40;
  }));
  s_events.clear();
  ASSERT_TRUE(
      Tool({"xdotool", "click", "1", "click", "4", "click", "5", "click", "3", "click", "2"}));
  ASSERT_TRUE(PumpUntil([] { return OfType(WinEventMouseButtonUp).size() >= 5; }));

  // Left, wheel up, wheel down, right and middle, in the order of the clicks above. The numbers
  // given to the tool come out unchanged.
  const uint8_t order[] = {1, 4, 5, 3, 2};
  const std::vector<WinEvent> downs = OfType(WinEventMouseButtonDown);
  const std::vector<WinEvent> ups = OfType(WinEventMouseButtonUp);
  ASSERT_EQ(5u, downs.size());
  ASSERT_EQ(5u, ups.size());
  for (size_t i = 0; i < 5; ++i)
  {
    SCOPED_TRACE(i);
    EXPECT_EQ(order[i], downs[i].button.button);
    EXPECT_EQ(1, downs[i].button.state);
    EXPECT_EQ(order[i], ups[i].button.button);
    EXPECT_EQ(0, ups[i].button.state);
    EXPECT_EQ(30, downs[i].button.x);
    EXPECT_EQ(40, ups[i].button.y);
    EXPECT_EQ(0, downs[i].button.which);
  }
  // A wheel notch is a press and a release back to back.
  for (size_t i = 0; i + 1 < s_events.size(); ++i)
  {
    if (s_events[i].type == WinEventMouseButtonDown && s_events[i].button.button == 4)
    {
      EXPECT_EQ(WinEventMouseButtonUp, s_events[i + 1].type);
      EXPECT_EQ(4, s_events[i + 1].button.button);
    }
  }
}

TEST_F(WinEventsWin32Test, MoveResizeFocusAndTheOwnChangesEcho)
{
  ASSERT_TRUE(Tool({"xdotool", "windowsize", m_id, "800", "600"}));
  ASSERT_TRUE(PumpUntil([] { return !OfType(WinEventResize).empty(); }));
  // Looks at the last event, since a change of size may be reported in more than one step.
  EXPECT_EQ(800, OfType(WinEventResize).back().resize.w);
  EXPECT_EQ(600, OfType(WinEventResize).back().resize.h);

  ASSERT_TRUE(Tool({"xdotool", "windowmove", m_id, "100", "120"}));
  ASSERT_TRUE(PumpUntil([] { return !OfType(WinEventMove).empty(); }));
  EXPECT_EQ(100, OfType(WinEventMove).back().move.x);
  EXPECT_EQ(120, OfType(WinEventMove).back().move.y);

  // While GUI rendering is off, geometry changes are not passed on.
  s_events.clear();
  s_renderGUI = false;
  ASSERT_TRUE(Tool({"xdotool", "windowsize", m_id, "700", "500"}));
  // No event is expected, so there is nothing to wait for. The --sync makes the tool wait until
  // the new size is in effect before the single pump.
  ASSERT_TRUE(Tool({"xdotool", "windowsize", "--sync", m_id, "701", "501"}));
  CWinEventsWin32::Get().PumpMessages();
  // Switched on again before the next part; with rendering off, the full-screen check would pass
  // without testing anything.
  s_renderGUI = true;

  EXPECT_TRUE(OfType(WinEventResize).empty());

  // The window system's own switch to full screen is not reported back.
  s_events.clear();
  const CDisplayResolution desktop = CDisplaySettings::Get().GetResolutionInfo(ResDesktop);
  ASSERT_TRUE(m_system->SetFullScreen(true, desktop, false));
  // That something does not happen can be shown only by waiting, so messages are pumped for 300
  // milliseconds.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  while (std::chrono::steady_clock::now() < until)
    CWinEventsWin32::Get().PumpMessages();
  EXPECT_TRUE(OfType(WinEventResize).empty());
  EXPECT_TRUE(OfType(WinEventMove).empty());
}

TEST_F(WinEventsWin32Test, FocusChangesReachTheApplication)
{
  // A second window is needed to take the focus away from the one under test.
  HWND other = compatwindow::CreateWindow("pemtar-other", 0, 0, 100, 100, false);
  ASSERT_NE(nullptr, other);
  compatwindow::ShowWindow(other);
  std::string otherId;
  Tool({"xdotool", "search", "--sync", "--name", "^pemtar-other$"}, &otherId);
  otherId = otherId.substr(0, otherId.find('\n'));
  // Cleared so that the next entry is sure to come from this focus change.
  s_focus.clear();
  ASSERT_TRUE(Tool({"xdotool", "windowfocus", "--sync", otherId}));
  ASSERT_TRUE(PumpUntil([] { return !s_focus.empty(); }));
  EXPECT_FALSE(s_focus.back());
  // A windowed display keeps rendering without the focus.
  EXPECT_TRUE(s_renderGUI);

  ASSERT_TRUE(Tool({"xdotool", "windowfocus", "--sync", m_id}));
  // The list already holds an entry from the loss of focus, so back() is valid even before the new
  // message arrives.
  ASSERT_TRUE(PumpUntil([] { return s_focus.back(); }));
  compatwindow::DestroyWindow(other);
}

TEST_F(WinEventsWin32Test, HandlerAndPeripheralsRegistration)
{
  EXPECT_EQ(m_system->GetHwnd(), CWinEventsWin32::GetMainWindow());
  EXPECT_EQ(&Record, CWinEventsWin32::GetCurrentHandler());
  WinEvent user;
  // Clears the members that are not set below, so no undefined bytes are copied along.
  std::memset(&user, 0, sizeof(user));
  user.type = WinEventUser;
  user.user.code = 42;
  CWinEventsWin32::Get().PushEvent(user);
  // PushEvent calls the handler at once; no pumping is needed.
  ASSERT_EQ(1u, s_events.size());
  EXPECT_EQ(42, s_events[0].user.code);

  CWinEventsWin32::RegisterPeripheralsObserver();
  CWinEventsWin32::RegisterPeripheralsObserver();
  // Registering twice hands the observer over once. SetUp does not reset this counter, so the
  // value holds as long as no other test here registers.
  EXPECT_EQ(1, s_observerRegistrations);
  EXPECT_TRUE(CWinEventsWin32::IsPeripheralsObserverRegistered());

  HWND window = m_system->GetHwnd();
  // Destroying the window system has to clear the main window and the handler. An event pushed
  // afterwards is dropped instead of reaching Record.
  m_system.reset();
  EXPECT_EQ(nullptr, CWinEventsWin32::GetMainWindow());
  EXPECT_NE(window, CWinEventsWin32::GetMainWindow());
  s_events.clear();
  CWinEventsWin32::Get().PushEvent(user);
  EXPECT_TRUE(s_events.empty());
}

namespace
{
// Writes each touch callback as a line of text, with coordinates cut to whole pixels, so a whole
// sequence can be compared at once.
class CTouchLog : public ITouchActionHandler
{
public:
  bool OnSingleTouchStart(float x, float y) override
  {
    lines.push_back("start " + std::to_string(int(x)) + "," + std::to_string(int(y)));
    return true;
  }
  bool OnTouchGestureStart(float x, float y) override
  {
    lines.push_back("begin " + std::to_string(int(x)) + "," + std::to_string(int(y)));
    return true;
  }
  bool OnTouchGestureEnd(float x, float y, float, float, float, float) override
  {
    lines.push_back("end " + std::to_string(int(x)) + "," + std::to_string(int(y)));
    return true;
  }
  void OnTap(float x, float y, int32_t) override
  {
    lines.push_back("tap " + std::to_string(int(x)) + "," + std::to_string(int(y)));
  }
  std::vector<std::string> lines;
};
} // namespace

TEST_F(WinEventsWin32Test, FingersReachTheTouchHandlerInWindowPixels)
{
  CTouchLog log;
  // The handler is a local object registered by address, so it is unregistered below before it
  // goes out of scope.
  CWinEventsWin32::RegisterTouchHandler(&log);
  HWND window = m_system->GetHwnd();
  // Finger positions are fractions of the window: 0.5 and 0.5 of 640x400 is 320,200. The 7
  // identifies the finger and stays the same from press to release.
  ASSERT_TRUE(PushTouchEvent(EventKind::FingerDown, window, 7, 0.5f, 0.5f));
  ASSERT_TRUE(PushTouchEvent(EventKind::FingerUp, window, 7, 0.5f, 0.5f));
  ASSERT_TRUE(PushTouchEvent(EventKind::FingerDown, window, 7, 0.25f, 0.5f));
  ASSERT_TRUE(PushTouchEvent(EventKind::FingerMotion, window, 7, 0.75f, 0.5f));
  ASSERT_TRUE(PushTouchEvent(EventKind::FingerUp, window, 7, 0.75f, 0.5f));
  ASSERT_TRUE(PumpUntil([&] { return log.lines.size() >= 5; }));
  CWinEventsWin32::RegisterTouchHandler(nullptr);
  // A press and release on the spot is a tap. With movement in between it becomes a gesture, which
  // begins at the point of the press (0.25 of 640 = 160), not where the motion was seen, and ends
  // at 0.75 of 640 = 480.
  EXPECT_EQ(log.lines, (std::vector<std::string>{"start 320,200", "tap 320,200", "start 160,200",
                                                 "begin 160,200", "end 480,200"}));
  // Fingers are not mouse events as well.
  EXPECT_TRUE(OfType(WinEventMouseButtonDown).empty());
}
