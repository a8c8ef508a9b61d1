/*
 * Drains the window event queue and turns its messages into WinEvent records for the application's
 * handler. PumpMessages passes each polled message to WndProc, which picks the handler registered
 * for the window and runs a small function per message kind. Key messages are first resolved to a
 * left or right modifier and then translated through a symbol table; finger messages go to the
 * gesture recognizer instead. The window, handler and touch state is file-wide and unlocked, so it
 * belongs to the GUI thread; only the peripherals registration has a lock. OnWindowCreated must
 * run before messages are pumped, because WndProc drops those of a window it does not know.
 */
#include "platform/win32/WinEventsWin32.h"

#include "compat/window/EventWait.h"
#include "compat/window/Events.h"
#include "compat/window/VirtualKeys.h"
#include "compat/window/Window.h"
#include "core/Log.h"
#include "core/MainLoopWake.h"
#include "core/SystemClock.h"
#include "platform/win32/TouchGestureRecognizer.h"
#include "platform/win32/WinEventsServices.h"
#include "platform/win32/WinSystemWin32.h"
#include "settings/AdvancedSettings.h"

#include <algorithm>
#include <cstring>
#include <map>

using namespace compatwindow;

// Guards s_peripheralsObserverRegistered and nothing else here.
CCriticalSection CWinEventsWin32::s_peripheralsLock;

namespace
{
// Bounds both the table and the check in KeySymbol; an index written by BuildKeySymbolTable has to
// stay below it.
constexpr int KeySymbolTableSize = 344;

HWND s_mainWindow = nullptr;
CWinSystemWin32* s_winSystem = nullptr;
// The handler of the window whose message was dispatched last. It stays null until WndProc accepts
// a first message, and until then Send and PushEvent drop their events.
WinEventHandler s_currentHandler = nullptr;
std::map<HWND, WinEventHandler> s_handlers;
int32_t s_keySymbolTable[KeySymbolTableSize] = {};
bool s_peripheralsObserverRegistered = false;
CTouchGestureRecognizer s_touch;

// Bits of the key data word that KeyData builds above the scan code in the low eight bits.
// Releasing an extended key with scan code 0x1D gives 0x1D + 0x100 + 0x4000 + 0x8000 = 0xC11D.
constexpr uint32_t ExtendedFlag = 0x100;
constexpr uint32_t PreviousStateFlag = 0x4000;
constexpr uint32_t TransitionFlag = 0x8000;

bool IsDown(int virtualKey)
{
  // The high bit means held. The low bit is the toggle state, which TranslateKey reads for Num
  // Lock.
  return (compatwindow::GetKeyState(virtualKey) & 0x80) != 0;
}

bool IsAlteringWindow()
{
  return s_winSystem != nullptr && s_winSystem->IsAlteringWindow();
}

bool Send(WinEvent& event)
{
  return s_currentHandler != nullptr && s_currentHandler(event);
}

void SendQuit()
{
  WinEvent event;
  std::memset(&event, 0, sizeof(event));
  event.type = WinEventQuit;
  Send(event);
}

uint32_t KeyData(const Event& message, bool down)
{
  uint32_t keyData = message.scanCode;
  if (message.extended)
    keyData |= ExtendedFlag;
  // A release counts as previously down, just as an auto-repeated press does.
  if (!down || message.repeat)
    keyData |= PreviousStateFlag;
  if (!down)
    keyData |= TransitionFlag;
  return keyData;
}

// Left and right modifiers are told apart before translation.
int ResolveVirtualKey(int virtualKey, uint32_t keyData, bool down)
{
  const bool extended = (keyData & ExtendedFlag) != 0;
  switch (virtualKey)
  {
    case VK_SHIFT:
    {
      // On a press the key state tells the side, the left one winning when both are held. On a
      // release the state can only tell which keys are still held, so the scan code decides there.
      if (down)
      {
        if (IsDown(VK_LSHIFT))
          return VK_LSHIFT;
        if (IsDown(VK_RSHIFT))
          return VK_RSHIFT;
        return VK_SHIFT;
      }
      const uint8_t scan = static_cast<uint8_t>(keyData & 0xFF);
      if (scan == VirtualKeyToScanCode(VK_LSHIFT))
        return VK_LSHIFT;
      if (scan == VirtualKeyToScanCode(VK_RSHIFT))
        return VK_RSHIFT;
      return VK_SHIFT;
    }
    case VK_CONTROL:
      return extended ? VK_RCONTROL : VK_LCONTROL;
    case VK_MENU:
      return extended ? VK_RMENU : VK_LMENU;
    default:
      return virtualKey;
  }
}

void SendKey(uint8_t type, const Event& message, bool down)
{
  const uint32_t keyData = KeyData(message, down);
  const int virtualKey = ResolveVirtualKey(message.virtualKey, keyData, down);
  WinEvent event;
  std::memset(&event, 0, sizeof(event));
  event.type = type;
  // A release carries no character, except that TranslateKey still fills in keypad digits while
  // Num Lock is on. Print Screen comes through here as a key-down event with release data.
  CWinEventsWin32::TranslateKey(virtualKey, keyData, down ? message.unicode : 0, event.key.keysym);
  Send(event);
}

void SendMouse(uint8_t type, int button, int state, int x, int y)
{
  WinEvent event;
  std::memset(&event, 0, sizeof(event));
  event.type = type;
  event.button.button = static_cast<uint8_t>(button);
  event.button.state = static_cast<uint8_t>(state);
  event.button.x = static_cast<uint16_t>(x);
  event.button.y = static_cast<uint16_t>(y);
  Send(event);
}

void OnClose()
{
  SendQuit();
}

void OnMove(const Event& message)
{
  CLog::Log(LOGDEBUG, "CWinEventsWin32::WndProc: window move event");
  // Asked before the early return, so a move the window system made itself is consumed even when
  // the event is dropped for another reason.
  const bool own = s_winSystem != nullptr && s_winSystem->ConsumeOwnMove(message.x, message.y);
  if (!GetServices<WinEventsServices>()->getRenderGUI() || IsAlteringWindow() || own)
    return;
  WinEvent event;
  std::memset(&event, 0, sizeof(event));
  event.type = WinEventMove;
  event.move.x = message.x;
  event.move.y = message.y;
  Send(event);
}

void OnSize(int width, int height)
{
  CLog::Log(LOGDEBUG, "CWinEventsWin32::WndProc: window resize event");
  const bool own = s_winSystem != nullptr && s_winSystem->ConsumeOwnResize(width, height);
  // An empty size never reaches the handler, so it need not cope with a width or height of zero.
  if (!GetServices<WinEventsServices>()->getRenderGUI() || IsAlteringWindow() || own ||
      width <= 0 || height <= 0)
    return;
  WinEvent event;
  std::memset(&event, 0, sizeof(event));
  event.type = WinEventResize;
  event.resize.w = width;
  event.resize.h = height;
  Send(event);
}

void OnActivate(HWND window, bool active, bool minimised)
{
  // Minimising stops rendering, activation makes it follow the window's visibility, and plain
  // deactivation keeps it on only for a windowed display or when there is no window system.
  const auto services = GetServices<WinEventsServices>();
  if (active)
    services->initializeJoysticks();
  const bool wasRendering = services->getRenderGUI();
  if (minimised)
    services->setRenderGUI(false);
  else if (active)
    services->setRenderGUI(IsWindowShown(window));
  else
    services->setRenderGUI(s_winSystem == nullptr || s_winSystem->IsWindowedDisplay());
  // The flag is read back rather than assumed: with the setter slot empty it does not change, and
  // the window system must then not be told of a change.
  const bool rendering = services->getRenderGUI();
  if (rendering != wasRendering && s_winSystem != nullptr)
    s_winSystem->NotifyAppActiveChange(rendering);
  CLog::Log(LOGDEBUG, "CWinEventsWin32::WndProcWindow is %s", rendering ? "active" : "inactive");
}

void OnFocus(bool focused)
{
  const auto services = GetServices<WinEventsServices>();
  services->setAppFocused(focused);
  if (s_winSystem != nullptr)
    s_winSystem->NotifyAppFocusChange(focused);
  if (focused)
    return;
  // Looked up on focus loss only, and used for nothing but the log line.
  const std::string process = services->getFocussedProcess();
  if (!process.empty())
    CLog::Log(LOGDEBUG, "CWinEventsWin32::WndProc: Focus switched to process %s", process.c_str());
}

void OnShowWindow(bool shown)
{
  const auto services = GetServices<WinEventsServices>();
  const bool wasRendering = services->getRenderGUI();
  services->setRenderGUI(shown);
  const bool rendering = services->getRenderGUI();
  if (rendering != wasRendering && s_winSystem != nullptr)
    s_winSystem->NotifyAppActiveChange(rendering);
  CLog::Log(LOGDEBUG, "CWinEventsWin32::WndProcWindow is %s", shown ? "shown" : "hidden");
}

// Keys pressed with Alt (and without Ctrl) are system keys.
bool IsSystemKey()
{
  // Ctrl is excluded because AltGr shows up as Ctrl with Alt; AltGr+Enter must stay an ordinary
  // key.
  return IsDown(VK_MENU) && !IsDown(VK_CONTROL);
}

void OnKeyDown(const Event& message)
{
  // The desktop gives no key-down for Print Screen; its release stands for it.
  if (message.virtualKey == VK_SNAPSHOT)
    return;
  if (IsSystemKey())
  {
    // Alt+Enter and Alt+F4 are swallowed here, and repeats are ignored so that holding the keys
    // toggles or closes once. Their releases still reach the handler through OnKeyUp, without a
    // matching key-down.
    if (message.virtualKey == VK_RETURN)
    {
      if (!message.repeat)
        GetServices<WinEventsServices>()->toggleFullScreen();
      return;
    }
    if (message.virtualKey == VK_F4)
    {
      if (!message.repeat)
        OnClose();
      return;
    }
  }
  SendKey(WinEventKeyDown, message, true);
}

bool OnAppCommand(int command)
{
  // Keeps the low twelve bits, so 0x8005 becomes command 5.
  command &= 0x0FFF;
  CLog::Log(LOGDEBUG, "WinEventsWin32: APPCOMMAND %d", command);
  WinEvent event;
  std::memset(&event, 0, sizeof(event));
  event.type = WinEventAppCommand;
  event.appcommand.action = command;
  return Send(event);
}

void OnKeyUp(const Event& message)
{
  SendKey(message.virtualKey == VK_SNAPSHOT ? WinEventKeyDown : WinEventKeyUp, message, false);
}
} // namespace

CWinEventsWin32& CWinEventsWin32::Get()
{
  static CWinEventsWin32 instance;
  return instance;
}

bool CWinEventsWin32::PumpMessages()
{
  Event message;
  while (PollEvent(message))
    WndProc(message);
  // One clock reading serves both the hold check and the remaining time. Dividing to milliseconds
  // and adding one keeps the wake-up from coming early: 2,500,000 ns left gives 3 ms. A negative
  // remainder means there is no hold to wait for.
  const int64_t now = EventClockNs();
  s_touch.CheckHold(now);
  // A still finger turns into a long press without another event.
  if (const int64_t due = s_touch.HoldDueInNs(now); due >= 0)
    VrinThreads::CMainLoopWake::PassBy(VrinThreads::SystemClockMillis() +
                                       static_cast<unsigned int>(due / 1000000 + 1));
  return true;
}

bool CWinEventsWin32::WaitForMessages(unsigned int timeoutMs)
{
  // Clamped because the cast would turn 0xFFFFFFFF into -1; it now waits 0x7FFFFFFF ms.
  return WaitForEvents(static_cast<int>(std::min(timeoutMs, 0x7fffffffu)));
}

void CWinEventsWin32::RegisterTouchHandler(ITouchActionHandler* handler)
{
  if (handler != nullptr)
    s_touch.RegisterHandler(handler);
  else
    s_touch.UnregisterHandler();
  // The service is looked up on each query, so a slot filled after this call is still used.
  s_touch.SetGestureQuery([](float x, float y) {
    return GetServices<WinEventsServices>()->querySupportedGestures(x, y);
  });
}

bool CWinEventsWin32::HasPendingMessages()
{
  return HasPendingEvents();
}

void CWinEventsWin32::PushEvent(WinEvent& event)
{
  // Delivered at once on the caller's thread; nothing is queued for PumpMessages, and the
  // handler's answer is discarded.
  if (s_currentHandler != nullptr)
    s_currentHandler(event);
}

void CWinEventsWin32::OnWindowCreated(HWND window, WinEventHandler handler,
                                      CWinSystemWin32* winSystem)
{
  // The window created last becomes the main one. The current handler is not set here but by the
  // first message dispatched.
  s_mainWindow = window;
  s_winSystem = winSystem;
  s_handlers[window] = handler;
  BuildKeySymbolTable();
}

void CWinEventsWin32::OnWindowDestroyed(HWND window)
{
  s_handlers.erase(window);
  // Destroying a secondary window removes its handler and leaves the main window's state alone.
  if (s_mainWindow != window)
    return;
  s_mainWindow = nullptr;
  s_winSystem = nullptr;
  s_currentHandler = nullptr;
}

HWND CWinEventsWin32::GetMainWindow()
{
  return s_mainWindow;
}

WinEventHandler CWinEventsWin32::GetCurrentHandler()
{
  return s_currentHandler;
}

intptr_t CWinEventsWin32::WndProc(const Event& message)
{
  // Session-wide messages (quit) belong to the main window.
  HWND window = message.window != nullptr ? message.window : s_mainWindow;
  const auto handler = s_handlers.find(window);
  if (window == nullptr || handler == s_handlers.end() || handler->second == nullptr)
    return 0;
  // Set before the switch because the functions called below send through it.
  s_currentHandler = handler->second;

  switch (message.kind)
  {
    case EventKind::WindowClose:
    case EventKind::Quit:
      OnClose();
      return 0;
    case EventKind::WindowMoved:
      OnMove(message);
      return 0;
    case EventKind::WindowResized:
      OnSize(message.width, message.height);
      return 0;
    case EventKind::WindowMinimized:
      OnActivate(window, false, true);
      return 0;
    case EventKind::WindowRestored:
      // Activation comes first: OnSize drops the size while rendering is off, and this is what
      // turns it back on after a minimise.
      OnActivate(window, true, false);
      OnSize(message.width, message.height);
      return 0;
    case EventKind::FocusGained:
      OnActivate(window, true, false);
      OnFocus(true);
      return 0;
    case EventKind::FocusLost:
      OnActivate(window, false, false);
      OnFocus(false);
      return 0;
    case EventKind::WindowShown:
      OnShowWindow(true);
      return 0;
    case EventKind::DeviceChange:
      GetServices<WinEventsServices>()->initializeJoysticks();
      return 0;
    case EventKind::WindowHidden:
      OnShowWindow(false);
      return 0;
    case EventKind::WindowExposed:
      GetServices<WinEventsServices>()->markDirty();
      return 0;
    case EventKind::KeyDown:
      OnKeyDown(message);
      return 0;
    case EventKind::KeyUp:
      OnKeyUp(message);
      return 0;
    case EventKind::MouseMotion:
      SendMouse(WinEventMouseMotion, 0, 0, message.x, message.y);
      return 0;
    case EventKind::MouseButtonDown:
      SendMouse(WinEventMouseButtonDown, message.button, 1, message.x, message.y);
      return 0;
    case EventKind::MouseButtonUp:
      SendMouse(WinEventMouseButtonUp, message.button, 0, message.x, message.y);
      return 0;
    case EventKind::MouseWheel:
    {
      // Only the sign of the wheel counts. Each message becomes one press and release pair,
      // however large the amount.
      const int button = message.wheel > 0 ? WinButtonWheelUp : WinButtonWheelDown;
      SendMouse(WinEventMouseButtonDown, button, 1, message.x, message.y);
      SendMouse(WinEventMouseButtonUp, button, 0, message.x, message.y);
      return 0;
    }
    case EventKind::FingerDown:
      // Refreshed at every touch-down, so the recognizer works with the current scale of the
      // window touched.
      s_touch.SetDpi(GetWindowDpi(window));
      s_touch.OnFingerDown(message.finger, message.touchX, message.touchY, message.time);
      return 0;
    case EventKind::FingerMotion:
      s_touch.OnFingerMotion(message.finger, message.touchX, message.touchY, message.time);
      return 0;
    case EventKind::FingerUp:
      s_touch.OnFingerUp(message.finger, message.touchX, message.touchY, message.time);
      return 0;
    case EventKind::AppCommand:
      // The one message whose answer matters: 1 tells the caller that the handler took the
      // command.
      return OnAppCommand(message.command) ? 1 : 0;
    case EventKind::None:
      return 0;
  }
  return 0;
}

void CWinEventsWin32::RegisterPeripheralsObserver()
{
  CScopedLock lock(s_peripheralsLock);
  const auto services = GetServices<WinEventsServices>();
  // With the slot still empty the flag stays false, so a later call can finish the registration;
  // once done, further calls do nothing. The lock is held across the slot call, so two threads
  // cannot both register.
  if (s_peripheralsObserverRegistered || !services->registerPeripheralsObserver.IsFilled())
    return;
  services->registerPeripheralsObserver(Get());
  s_peripheralsObserverRegistered = true;
}

bool CWinEventsWin32::IsPeripheralsObserverRegistered()
{
  CScopedLock lock(s_peripheralsLock);
  return s_peripheralsObserverRegistered;
}

void CWinEventsWin32::BuildKeySymbolTable()
{
  // Keys not listed below keep symbol 0, which KeySymbol also returns for an index out of range.
  std::memset(s_keySymbolTable, 0, sizeof(s_keySymbolTable));
  int32_t* t = s_keySymbolTable;
  for (int vk : {VK_BACK, VK_TAB, VK_CLEAR, VK_RETURN, VK_PAUSE, VK_ESCAPE, VK_SPACE})
    t[vk] = vk;
  t[VK_OEM_7] = 39;
  t[VK_OEM_COMMA] = 44;
  t[VK_OEM_MINUS] = 45;
  t[VK_OEM_PERIOD] = 46;
  t[VK_OEM_2] = 47;
  for (int vk = '0'; vk <= '9'; ++vk)
    t[vk] = vk;
  t[VK_OEM_1] = 59;
  t[VK_OEM_PLUS] = 61;
  t[VK_OEM_4] = 91;
  t[VK_OEM_5] = 92;
  t[VK_OEM_102] = 92;
  t[VK_OEM_6] = 93;
  t[VK_OEM_3] = 96;
  t[VK_OEM_8] = 96;
  // Letters give the lower-case code whatever Shift does, so 'A' (65) becomes 97; Shift is
  // reported in the modifiers.
  for (int vk = 'A'; vk <= 'Z'; ++vk)
    t[vk] = vk - 'A' + 'a';
  t[VK_DELETE] = 127;
  // The setting is read when the table is built, so a change shows only after the next build.
  if (CAdvancedSettings::GetInstance().enableMultimediaKeys)
  {
    for (int vk = VK_BROWSER_BACK; vk <= VK_LAUNCH_APP2; ++vk)
      t[vk] = vk;
  }
  // Keypad digits take 256 to 265, which keeps them distinct from the digit row at 48 to 57.
  for (int i = 0; i <= 9; ++i)
    t[VK_NUMPAD0 + i] = 256 + i;
  t[VK_DECIMAL] = 266;
  t[VK_DIVIDE] = 267;
  t[VK_MULTIPLY] = 268;
  t[VK_SUBTRACT] = 269;
  t[VK_ADD] = 270;
  t[VK_UP] = 273;
  t[VK_DOWN] = 274;
  t[VK_RIGHT] = 275;
  t[VK_LEFT] = 276;
  t[VK_INSERT] = 277;
  t[VK_HOME] = 278;
  t[VK_END] = 279;
  t[VK_PRIOR] = 280;
  t[VK_NEXT] = 281;
  // F1 to F15 take 282 to 296.
  for (int i = 0; i < 15; ++i)
    t[VK_F1 + i] = 282 + i;
  t[VK_NUMLOCK] = 300;
  t[VK_CAPITAL] = 301;
  t[VK_SCROLL] = 302;
  t[VK_RSHIFT] = 303;
  t[VK_LSHIFT] = 304;
  t[VK_RCONTROL] = 305;
  t[VK_LCONTROL] = 306;
  t[VK_RMENU] = 307;
  t[VK_LMENU] = 308;
  t[VK_LWIN] = 311;
  t[VK_RWIN] = 312;
  t[VK_HELP] = 315;
  t[VK_PRINT] = 316;
  t[VK_SNAPSHOT] = 316;
  t[VK_CANCEL] = 318;
  t[VK_APPS] = 319;
}

int CWinEventsWin32::KeySymbol(int virtualKey)
{
  if (virtualKey < 0 || virtualKey >= KeySymbolTableSize)
    return 0;
  return s_keySymbolTable[virtualKey];
}

int CWinEventsWin32::MapScanCodeToVirtualKey(uint32_t keyData, int virtualKey)
{
  switch (virtualKey)
  {
    // These keys keep the virtual key of the message and skip the scan code lookup.
    case VK_PAUSE:
    case VK_SNAPSHOT:
    case VK_LWIN:
    case VK_RWIN:
    case VK_APPS:
    case VK_MULTIPLY:
    case VK_ADD:
    case VK_SUBTRACT:
    case VK_DIVIDE:
      return virtualKey;
    default:
      break;
  }
  // Covers the sided modifiers from ResolveVirtualKey and the browser, media and launch keys;
  // going through the scan code could lose the side.
  if (virtualKey >= 0xA0 && virtualKey <= 0xB7)
    return virtualKey;

  const int scanKey = ScanCodeToVirtualKey(static_cast<uint8_t>(keyData & 0xFF));
  // Keypad keys share scan codes with the navigation keys, which differ by the extended flag. A
  // scan code that maps to Home gives VK_NUMPAD7 without the flag and VK_HOME with it, so a keypad
  // key has the same symbol whatever Num Lock says.
  if ((keyData & ExtendedFlag) == 0)
  {
    switch (scanKey)
    {
      case VK_CLEAR:
        return VK_NUMPAD5;
      case VK_PRIOR:
        return VK_NUMPAD9;
      case VK_NEXT:
        return VK_NUMPAD3;
      case VK_END:
        return VK_NUMPAD1;
      case VK_HOME:
        return VK_NUMPAD7;
      case VK_LEFT:
        return VK_NUMPAD4;
      case VK_UP:
        return VK_NUMPAD8;
      case VK_RIGHT:
        return VK_NUMPAD6;
      case VK_DOWN:
        return VK_NUMPAD2;
      case VK_INSERT:
        return VK_NUMPAD0;
      case VK_DELETE:
        return VK_DECIMAL;
      default:
        break;
    }
  }
  // A scan code without a mapping falls back to the message's own virtual key.
  return scanKey != 0 ? scanKey : virtualKey;
}

uint32_t CWinEventsWin32::ModifiersFromState(const uint8_t state[256])
{
  const auto down = [state](int vk) { return (state[vk] & 0x80) != 0; };
  uint32_t mod = 0;
  if (down(VK_LSHIFT))
    mod |= WinModLShift;
  if (down(VK_RSHIFT))
    mod |= WinModRShift;
  if (down(VK_LWIN) || down(VK_RWIN))
    mod |= WinModSuper;
  if (down(VK_RCONTROL))
    mod |= WinModRCtrl;
  if (down(VK_LMENU))
    mod |= WinModLAlt;
  // AltGr arrives as left Ctrl plus right Alt. Returning here reports it as one modifier, without
  // either of those two bits; with left Shift also held the result is 0x4001.
  if (down(VK_LCONTROL) && down(VK_RMENU))
    return mod | WinModAltGr;
  if (down(VK_LCONTROL))
    mod |= WinModLCtrl;
  if (down(VK_RMENU))
    mod |= WinModRAlt;
  return mod;
}

void CWinEventsWin32::TranslateKey(int virtualKey, uint32_t keyData, uint16_t unicode,
                                   WinKeySym& keysym)
{
  keysym.scancode = static_cast<uint8_t>(keyData & 0xFF);
  keysym.unicode = 0;
  // Return with the extended flag is the keypad's Enter, which gets a symbol of its own; the main
  // key gives VK_RETURN.
  if (virtualKey == VK_RETURN && (keyData & ExtendedFlag) != 0)
    keysym.sym = 271;
  else
    keysym.sym = KeySymbol(MapScanCodeToVirtualKey(keyData, virtualKey));

  uint8_t state[256];
  GetKeyboardState(state);
  // With Num Lock on, a keypad digit gets its character from the key itself, VK_NUMPAD5 giving
  // '5', whatever character was passed in.
  if ((state[VK_NUMLOCK] & 0x01) != 0 && virtualKey >= VK_NUMPAD0 && virtualKey <= VK_NUMPAD9)
    keysym.unicode = static_cast<uint16_t>('0' + (virtualKey - VK_NUMPAD0));
  else
    keysym.unicode = unicode;
  keysym.mod = ModifiersFromState(state);
}
