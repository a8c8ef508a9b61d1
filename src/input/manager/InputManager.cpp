/*
 * Turns input from remotes, joysticks, event clients, peripherals, keyboard, mouse and touch into
 * actions for the application. ProcessInput polls the first four in a fixed order, while OnEvent
 * takes the window system's records as they come. Keys and remote buttons meet in OnKey, which
 * finds the action for the active window, wakes the screen and tries text entry before the mapped
 * action runs; mapped joystick input goes straight to ExecuteInputAction, and the mouse has its
 * own path in ProcessMouse. Between calls, m_LastKey holds a key waiting for its release and
 * m_eventAxes the sticks still held.
 */
#include "input/manager/InputManager.h"

#include "application/lib/ApplicationMessenger.h"
#include "core/Log.h"
#include "core/MainLoopWake.h"
#include "core/SystemClock.h"
#include "core/TextUtils.h"
#include "core/Util.h"
#include "gui/engine/GUIAudioManager.h"
#include "gui/engine/GUIControlTypes.h"
#include "gui/engine/GUIWindow.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "input/ButtonTranslator.h"
#include "input/lib/Action.h"
#include "input/lib/HiddenEntry.h"
#include "input/manager/InputManagerServices.h"
#include "platform/win32/WinEvent.h"
#include "settings/Settings.h"
#include "settings/lib/Setting.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr uint32_t PeripheralsMsgToggleState = 0x4000001;
constexpr uint32_t PeripheralsMsgStandby = 0x4000003;
// How often a held stick acts while nothing is drawn: about a frame.
constexpr unsigned int HeldAxisPassMs = 15;

bool IsMouseAction(int id)
{
  return id >= ActionMouseStart && id <= ActionMouseEnd;
}

// Trigger and thumb-stick directions repeat every frame.
bool IsAnalogButton(uint32_t code)
{
  // OnKey asks this just before logging, so that a held stick does not write a log line on each
  // pass.
  return (code >= 262 && code <= 269) || (code >= 280 && code <= 283);
}

// The actions that keep their meaning while text is typed. For any other id OnKey looks the key up
// again and may turn it into a character.
bool KeepsTypingNavigation(int id)
{
  switch (id)
  {
    case 1:
    case 2:
    case 3:
    case 4:
    case 7:
    case 135:
    case ActionPreviousMenu:
    case ActionNavBack:
      return true;
    default:
      return false;
  }
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix)
{
  // The length test makes a shorter text, such as the empty name of an unmapped key, answer false.
  // A name with arguments after the prefix still matches.
  return text.size() >= prefix.size() &&
         TextUtils::EqualsNoCase(text.substr(0, prefix.size()).c_str(), prefix.c_str());
}
} // namespace

CInputManager& CInputManager::GetInstance()
{
  static CInputManager instance;
  return instance;
}

int CInputManager::GetActiveWindowForInput() const
{
  // A window source, when set, replaces the window manager's answer altogether.
  if (m_windowSource)
    return m_windowSource();
  const CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  return CGUIWindowManager::InputWindowOf(manager.GetFocusedWindow());
}

void CInputManager::InitializeInputs()
{
  // False after StopRemoteClient, so initializing again does not bring the remote back by itself.
  if (m_remoteWanted)
    m_RemoteControl.Initialize();
  m_Joystick.Initialize();
  m_Mouse.SetResolution(720, 576);
  const bool enabled = CSettings::Get().GetBool(CSettings::SETTING_INPUT_ENABLEMOUSE);
  m_Mouse.SetEnabled(enabled);
  m_Mouse.SetActive(enabled);
  // Idle time counts from here; with an old time stamp the first mouse event could find the
  // pointer already expired.
  m_Mouse.SetLastActiveTime(m_Mouse.Now());
  CMouseStat::ShowSystemCursor(false);
}

void CInputManager::SetMouseInactive()
{
  m_Mouse.SetLastActiveTime(m_Mouse.Now());
  m_Mouse.SetActive(false);
  CMouseStat::ShowSystemCursor(false);
}

// Counts as user activity in both timers and answers whether the screen had to be woken. Callers
// then drop the input, so that the press which wakes the screen does nothing else.
bool CInputManager::Wake(bool powerCommand)
{
  const auto services = GetServices<InputManagerServices>();
  services->resetIdleTimer();
  services->resetScreenSaverTimer();
  return services->wakeUpScreenSaverAndDPMS(powerCommand);
}

void CInputManager::ProcessInput(float frameTime)
{
  // Read once for the joystick and event client lookups. OnKey asks again for itself, so if a
  // remote button opens a window, later keys of the same pass already go to it.
  const int window = GetActiveWindowForInput();
  m_RemoteControl.Update();
  ProcessRemote(window);
  ProcessJoystick(window);
  ProcessEventServer(window, frameTime);
  ProcessPeripherals(frameTime);
}

// Takes at most one button per pass, 0 meaning none. The window is unused because OnKey finds it.
bool CInputManager::ProcessRemote(int /*windowId*/)
{
  const uint16_t code = m_RemoteControl.TakeButton();
  if (code == 0)
    return false;
  return OnKey(CKey(code, 0));
}

// Looks at buttons, then axes, then hats, and ends with the first that acts. A button without a
// mapping lets the axes have their turn, but reported axes end the pass even when none is mapped.
bool CInputManager::ProcessJoystick(int windowId)
{
  if (!GetServices<InputManagerServices>()->hasInputFocus())
    return false;
  m_Joystick.Update();

  const CButtonTranslator& translator = CButtonTranslator::GetInstance();
  std::string name;
  std::string text;
  int id = 0;
  int actionId = 0;
  bool fullRange = false;
  if (m_Joystick.GetButton(name, id))
  {
    if (Wake(false))
    {
      // Clears the joystick's state along with the waking press, so the next pass does not act on
      // it.
      m_Joystick.Reset();
      return true;
    }
    // Buttons count from 0 in the joystick and from 1 in the mappings.
    if (translator.TranslateJoystickString(
            windowId, name, id + 1, CButtonTranslator::JoystickButton, actionId, text, fullRange))
    {
      SetMouseInactive();
      return ExecuteInputAction(CAction(actionId, 1.0f, 0.0f, text));
    }
  }

  std::vector<std::pair<std::string, int>> axes;
  if (m_Joystick.GetAxes(axes))
  {
    bool result = false;
    for (const auto& [joystick, axis] : axes)
    {
      float amount = m_Joystick.GetAmount(joystick, axis);
      // The sign carries the direction: axis 0 at -0.5 gives -1 and at 0.5 gives 1. Without the
      // added 1 both directions of axis 0 would share the key 0.
      const int key = amount < 0 ? -(axis + 1) : axis + 1;
      // Axes without a mapping are skipped before the timers, so a drifting stick that does
      // nothing cannot keep the screen awake.
      if (!translator.TranslateJoystickString(
              windowId, joystick, key, CButtonTranslator::JoystickAxis, actionId, text, fullRange))
        continue;
      const auto services = GetServices<InputManagerServices>();
      services->resetScreenSaverTimer();
      if (services->wakeUpScreenSaverAndDPMS(false))
        return true;
      amount = m_Joystick.GetAmount(joystick, axis);
      // Maps -1..1 onto 0..1 for an axis used over its whole travel: -1 gives 0, 0 gives 0.5 and 1
      // gives 1.
      if (fullRange)
        amount = (amount + 1.0f) / 2.0f;
      SetMouseInactive();
      // The |= still runs the action when an earlier axis was handled, so two axes can act in one
      // pass.
      result |= ExecuteInputAction(CAction(actionId, amount, 0.0f, text));
    }
    return result;
  }

  int position = 0;
  if (m_Joystick.GetHat(name, id, position))
  {
    if (Wake(false))
    {
      m_Joystick.Reset();
      return true;
    }
    // Packs the hat number, from 1, into the low 16 bits and the position above them: hat 0 at
    // position 4 gives 0x40001.
    const int key = (id + 1) | (position << 16);
    if (key != 0 &&
        translator.TranslateJoystickString(windowId, name, key, CButtonTranslator::JoystickHat,
                                           actionId, text, fullRange))
    {
      SetMouseInactive();
      return ExecuteInputAction(CAction(actionId, 1.0f, 0.0f, text));
    }
  }
  return false;
}

namespace
{
// The character a keyboard key of a remote types: letters, digits and the
// space bar; other keys type nothing.
uint16_t EventKeyCharacter(uint32_t code)
{
  // The mask leaves out the modifier bits and tests the key's page: 0xF041 passes and gives 'a',
  // while KeyVirtualKeyNone, 0xF200, does not.
  if ((code & 0xFF00) != KeyVirtualKey)
    return 0;
  const uint16_t vkey = code & 0xFF;
  if (vkey >= 'A' && vkey <= 'Z')
    return static_cast<uint16_t>(vkey - 'A' + 'a');
  if ((vkey >= '0' && vkey <= '9') || vkey == ' ')
    return vkey;
  return 0;
}
} // namespace

// Handles one new button or axis per pass and returns with it. Held axes and the pointer get their
// turn in passes without a new button.
bool CInputManager::ProcessEventServer(int windowId, float frameTime)
{
  const auto services = GetServices<InputManagerServices>();
  if (!services->hasEventClients())
    return false;

  // This action has run already, so the screen is woken without dropping anything.
  if (services->runEventAction())
  {
    services->resetIdleTimer();
    services->resetScreenSaverTimer();
    services->wakeUpScreenSaverAndDPMS(false);
  }

  std::string joystick;
  bool isAxis = false;
  float amount = 0.0f;
  const uint32_t code = services->takeEventButton(joystick, isAxis, amount);
  if (code != 0 && !joystick.empty())
  {
    // Remembers the axis under joystick and code, so it can act again in later passes while no new
    // event comes.
    const auto axis = std::make_pair(joystick, code);
    if (isAxis)
    {
      // Below 0.08 the stick counts as released and leaves the map. The event itself still goes
      // on, so the action sees this last small amount as well.
      if (std::fabs(amount) >= 0.08f)
        m_eventAxes[axis] = amount;
      else
        m_eventAxes.erase(axis);
    }
    return ProcessJoystickEvent(
        windowId, joystick, static_cast<int>(code),
        isAxis ? CButtonTranslator::JoystickAxis : CButtonTranslator::JoystickButton, amount);
  }
  if (code != 0)
  {
    // A set top bit marks a character instead of a button: 0x80000041 becomes a key without a
    // virtual key whose character is 0x41.
    if (static_cast<int32_t>(code) < 0)
      return OnKey(CKey(0, static_cast<uint16_t>(code & 0xFFFF), 0, 0, 0));

    uint8_t leftTrigger = 0;
    uint8_t rightTrigger = 0;
    float leftX = 0.0f;
    float leftY = 0.0f;
    float rightX = 0.0f;
    float rightY = 0.0f;
    float repeat = frameTime;
    // Puts the amount into the field from which an action reads it back for this button, with the
    // sign turned where the action turns it again: 281 at 0.5 stores a left Y of -0.5, and the
    // action's amount is 0.5.
    switch (code)
    {
      case 278:
        // The trigger field is a byte: 1.0 becomes 255, which the action reads as 1.0 again.
        leftTrigger = static_cast<uint8_t>(static_cast<int>(amount * 255));
        break;
      case 279:
        rightTrigger = static_cast<uint8_t>(static_cast<int>(amount * 255));
        break;
      case 280:
        leftY = amount;
        break;
      case 281:
        leftY = -amount;
        break;
      case 282:
        leftX = -amount;
        break;
      case 283:
        leftX = amount;
        break;
      case 266:
        rightY = amount;
        break;
      case 267:
        rightY = -amount;
        break;
      case 268:
        rightX = -amount;
        break;
      case 269:
        rightX = amount;
        break;
      default:
        // A plain button has no analog value, so the frame time is not passed on as its repeat.
        repeat = 0.0f;
        break;
    }
    CKey key(code, leftTrigger, rightTrigger, leftX, leftY, rightX, rightY, repeat);
    key.SetUnicode(EventKeyCharacter(code));
    // OnKey's typing branch relies on this mark to send the code and character as they are.
    key.SetFromService(true);
    return OnKey(key);
  }

  // Nothing new came, so each stick still held acts again with its last amount.
  bool handled = false;
  for (const auto& [axis, value] : m_eventAxes)
    handled |= ProcessJoystickEvent(windowId, axis.first, static_cast<int>(axis.second),
                                    CButtonTranslator::JoystickAxis, value);
  // A held stick acts on every pass: the loop must not sleep meanwhile.
  if (!m_eventAxes.empty())
    VrinThreads::CMainLoopWake::PassBy(VrinThreads::SystemClockMillis() + HeldAxisPassMs);

  float x = 0.0f;
  float y = 0.0f;
  if (services->takeEventPointer(x, y) && m_Mouse.IsEnabled())
  {
    WinEvent motion{};
    motion.motion.type = WinEventMouseMotion;
    motion.motion.x = static_cast<uint16_t>(x);
    motion.motion.y = static_cast<uint16_t>(y);
    OnEvent(motion);
    services->onAction(CAction(ActionMouseMove, x, y));
    handled = true;
  }
  return handled;
}

// The hold time travels with the key, for the action lookup to use.
bool CInputManager::ProcessPeripherals(float /*frameTime*/)
{
  uint32_t code = 0;
  uint32_t held = 0;
  if (!GetServices<InputManagerServices>()->takePeripheralButton(code, held))
    return false;
  return OnKey(CKey(code, held));
}

bool CInputManager::ProcessJoystickEvent(int windowId, const std::string& joystickName, int id,
                                         short inputType, float amount)
{
  // The waking input is used up, as in ProcessJoystick.
  if (Wake(false))
    return true;
  SetMouseInactive();
  int actionId = 0;
  std::string text;
  bool fullRange = false;
  // Ids from event clients are looked up as they come, without the 1 that ProcessJoystick adds.
  if (CButtonTranslator::GetInstance().TranslateJoystickString(
          windowId, joystickName, id, inputType, actionId, text, fullRange))
    return ExecuteInputAction(CAction(actionId, amount, 0.0f, text));
  CLog::Log(LOGDEBUG, "ERROR mapping joystick action. Joystick: %s %i", joystickName.c_str(), id);
  return false;
}

// Answers false just for a touch record that leads to no action; other records count as handled,
// whatever their action returned.
bool CInputManager::OnEvent(const WinEvent& newEvent)
{
  switch (newEvent.type)
  {
    case WinEventKeyDown:
    {
      m_Keyboard.ProcessKeyDown(newEvent.key.keysym);
      const CKey key = m_Keyboard.TranslateKey(newEvent.key.keysym);
      // Repeats of a key whose long press has run carry the same code and are used up here, so
      // holding the key runs it once.
      if (key.GetButtonCode() == m_LastKey.GetButtonCode() &&
          (m_LastKey.GetButtonCode() & CKey::ModifierLongpress))
        return true; // its long press already ran
      // With no long press to wait for, the key acts at once and on each repeat. Clearing
      // m_LastKey keeps its release from running it again.
      if (!CButtonTranslator::GetInstance().HasLongpressMapping(GetActiveWindowForInput(), key))
      {
        m_LastKey.Reset();
        OnKey(key);
        return true;
      }
      // The first event that carries the long press bit runs the action. A short press only waits
      // in m_LastKey: 0xF041 on the way down runs on release, but if it turns into 0x100F041
      // first, that runs and the release does nothing.
      if (key.GetButtonCode() != m_LastKey.GetButtonCode() &&
          (key.GetButtonCode() & CKey::ModifierLongpress))
        OnKey(key);
      m_LastKey = key;
      return true;
    }
    case WinEventKeyUp:
    {
      m_Keyboard.ProcessKeyUp();
      // KeyInvalid means the key acted on its way down, the long press bit that it acted while
      // held; either way nothing is left to run.
      if (m_LastKey.GetButtonCode() == KeyInvalid ||
          (m_LastKey.GetButtonCode() & CKey::ModifierLongpress))
      {
        m_LastKey.Reset();
        return true;
      }
      // Copied and cleared before OnKey, so events handled while the action runs would find no key
      // waiting.
      const CKey key = m_LastKey;
      m_LastKey.Reset();
      OnKey(key);
      return true;
    }
    case WinEventMouseMotion:
    case WinEventMouseButtonDown:
    case WinEventMouseButtonUp:
      m_Mouse.HandleEvent(newEvent);
      ProcessMouse(GetActiveWindowForInput());
      return true;
    case WinEventTouch:
    {
      const WinTouchEvent& touch = newEvent.touch;
      const auto services = GetServices<InputManagerServices>();
      // A tap moves the pointer to its place first, even if the tap itself turns out to have no
      // mapping.
      if (touch.action == ActionTouchTap)
        services->onAction(CAction(ActionMouseMove, 0u, touch.x, touch.y, 0.0f, 0.0f));
      int actionId = touch.action;
      std::string text;
      // Begin and end skip the mappings and keep their own ids, so a pan has both its ends
      // whatever is mapped. Any other gesture without a mapping becomes 0 and is refused below.
      if (actionId != ActionGestureBegin && actionId != ActionGestureEnd &&
          !CButtonTranslator::GetInstance().TranslateTouchAction(
              GetActiveWindowForInput(), touch.action, touch.pointers, actionId, text))
        actionId = 0;
      if (actionId <= 0)
        return false;
      CAction* action = nullptr;
      // Gestures and mouse actions keep the record's four values, a built-in function keeps its
      // text, and the rest become a plain press at full strength.
      if ((actionId >= ActionTouchTap && actionId <= ActionGestureEnd) || IsMouseAction(actionId))
        action = new CAction(actionId, 0u, touch.x, touch.y, touch.x2, touch.y2);
      else if (actionId == ActionBuiltinFunction && !text.empty())
        action = new CAction(actionId, text);
      else
        action = new CAction(actionId, 1.0f, 0.0f);
      // The receiver owns the action from here on.
      MIVO::MESSAGING::CAppMessenger::Get().PostMsg(MIVO::MESSAGING::AppMsgGuiAction, WindowInvalid,
                                                    -1, action);
      // Tests the id after mapping: a tap mapped to some other action does not clear the focus.
      if (actionId == ActionGestureEnd || actionId == ActionTouchTap)
      {
        CGUIMessage message(GuiMsgUnfocusAll, 0, 0);
        MIVO::MESSAGING::CAppMessenger::Get().SendGUIMessage(message, WindowInvalid);
      }
      return true;
    }
    default:
      return true;
  }
}

// Takes a key through its stages in a fixed order: device commands, waking the screen, text entry,
// and last the action mapped for the window. The first stage that uses the key ends the call.
bool CInputManager::OnKey(const CKey& key)
{
  SetMouseInactive();
  const int window = GetActiveWindowForInput();
  const CButtonTranslator& translator = CButtonTranslator::GetInstance();
  const CAction action = translator.GetAction(window, key, true);
  const auto services = GetServices<InputManagerServices>();
  services->resetIdleTimer();
  // Needed before the wake-up below, where a power command is treated differently.
  const bool power = IsPowerCommand(action);
  // The keys of a hidden entry are its characters.
  const bool hidden = CHiddenEntry::Active();
  // Log lines that name the key print keyName, so the real name must not be fetched again further
  // down.
  const std::string keyName = hidden ? "a key" : CKeyboardStat::GetKeyName(key.GetButtonCode());

  if (StartsWithNoCase(action.GetName(), "CECToggleState"))
  {
    CLog::Log(LOGDEBUG, "CInputManager::OnKey: action %s [%d], toggling state of playing device",
              action.GetName().c_str(), action.GetID());
    // Starts true, so the key goes on to its normal handling unless the answer comes back false.
    // The message carries a pointer to this local, so it must be sent, not posted.
    bool result = true;
    MIVO::MESSAGING::CAppMessenger::Get().SendMsg(PeripheralsMsgToggleState, 0, 0, &result);
    if (!result)
      return true;
  }
  else if (StartsWithNoCase(action.GetName(), "CECStandby"))
  {
    // Handled before the screen saver calls, so a standby key does not wake the screen first.
    MIVO::MESSAGING::CAppMessenger::Get().PostMsg(PeripheralsMsgStandby);
    return true;
  }

  services->resetScreenSaverTimer();
  // A key that wakes the screen does nothing more, except a power command, which still runs.
  if (services->wakeUpScreenSaverAndDPMS(power) && !power)
  {
    CLog::Log(LOGDEBUG, "CInputManager::OnKey: %s pressed, screen saver/dpms woken up",
              keyName.c_str());
    return true;
  }

  // Full-screen video takes no text, so its keys go straight to the mapped action.
  if (window != WindowFullScreenVideo)
  {
    const uint32_t code = key.GetButtonCode();
    // Codes with modifiers lie above the plain ones, so Ctrl with 0x41, 0x1F041, passes the lower
    // bound too; KeyInvalid would as well and is ruled out by name.
    bool typing = code >= KeyVirtualKey && code != KeyInvalid &&
                  (window == WindowDialogKeyboard || window == WindowDialogNumeric);
    if (!typing)
    {
      CGUIWindow* windowPtr = CGUIWindowManager::GetInstance().GetWindow(window);
      // The window may be gone or have no focused control; both leave typing false.
      const CGUIControl* focused = windowPtr ? windowPtr->GetFocusedControl() : nullptr;
      // In an edit control any key may be text. In a container just a letter with Shift and no
      // other modifier is, so plain letters keep their mapped actions there.
      if (focused && focused->GetControlType() == GuiControlEdit)
        typing = true;
      else if (focused && focused->IsContainer() && key.GetModifiers() == CKey::ModifierShift &&
               key.GetVKey() >= 0x41 && key.GetVKey() <= 0x5A)
        typing = true;
    }
    if (typing)
    {
      // Three tries in order: a navigation action from the keyboard window's mappings, an id from
      // 58 to 67 from the second lookup, and otherwise the key's own character, starting from
      // ActionNone.
      CAction typed = translator.GetAction(WindowDialogKeyboard, key, true);
      if (!KeepsTypingNavigation(typed.GetID()))
      {
        typed = translator.GetAction(WindowDialogKeyboard, key, false);
        if (typed.GetID() < 58 || typed.GetID() > 67)
          typed = CAction(ActionNone);
      }
      if (typed.GetID() == ActionNone)
      {
        // The order matters: Ctrl with 0x56 must be tested before the character, or a key that
        // also carries one would be typed instead of pasting. A key without a character is sent as
        // its virtual key.
        if (key.GetFromService())
          typed = CAction(code != KeyInvalid ? static_cast<int>(code) : 0, key.GetUnicode());
        else if (key.GetVKey() == 0x56 && key.GetModifiers() == CKey::ModifierCtrl)
          typed = CAction(ActionPasteClipboard);
        else if (key.GetUnicode())
          typed = CAction(key.GetAscii() | ActionTypedCharacter, key.GetUnicode());
        else
          typed = CAction(key.GetVKey() | ActionVirtualKey);
      }
      if (hidden)
        CLog::Log(LOGDEBUG, "CInputManager::OnKey: %s pressed, trying its keyboard action",
                  keyName.c_str());
      else
        CLog::Log(LOGDEBUG, "CInputManager::OnKey: %s pressed, trying keyboard action %x",
                  keyName.c_str(), static_cast<unsigned int>(typed.GetID()));
      // If nobody takes the typed action, the key falls through to the action mapped for the
      // window.
      if (services->onAction(typed))
        return true;
    }
  }

  if (!IsAnalogButton(key.GetButtonCode()))
    CLog::Log(LOGDEBUG, "CInputManager::OnKey: %s pressed, action is %s", keyName.c_str(),
              hidden ? "hidden" : action.GetName().c_str());
  return ExecuteInputAction(action);
}

// Compares the command without its parameters and in lower case, so RestartApp matches restartapp.
// Whole names must match, which is why restart and restartapp are both listed.
bool CInputManager::IsPowerCommand(const CAction& action)
{
  if (action.GetName().empty())
    return false;
  std::string command;
  std::vector<std::string> params;
  CUtil::SplitExecFunction(action.GetName(), command, params);
  TextUtils::ToLower(command);
  static const char* const power[] = {"powerdown", "reboot",    "restart", "restartapp",
                                      "suspend",   "hibernate", "quit",    "shutdown"};
  return std::any_of(std::begin(power), std::end(power),
                     [&command](const char* name) { return command == name; });
}

// An action with a hold time sounds after it was handled, and stays silent if nobody took it.
// Without one the sound comes first, whatever the answer will be.
bool CInputManager::ExecuteInputAction(const CAction& action)
{
  const auto services = GetServices<InputManagerServices>();
  CGUIAudioManager& sounds = CGUIAudioManager::GetInstance();
  if (action.GetHoldTime() != 0)
  {
    const bool handled = services->onAction(action);
    if (handled)
      sounds.PlayActionSound(action);
    return handled;
  }
  sounds.PlayActionSound(action);
  return services->onAction(action);
}

bool CInputManager::ProcessMouse(int windowId)
{
  if (!m_Mouse.IsActive())
    return false;
  if (m_Mouse.Now() - m_Mouse.GetLastActiveTime() > MouseIdleMs)
    SetMouseInactive();
  const auto services = GetServices<InputManagerServices>();
  // Active is tested again because the idle check above may just have ended it.
  if (!m_Mouse.IsActive() || !m_Mouse.IsEnabled() || !services->hasInputFocus())
    return false;

  const uint32_t code = m_Mouse.GetAction();
  // The mouse did nothing that could be mapped; leaving here keeps it from waking the screen.
  if (code == KeyMouseNoop)
    return true;
  if (Wake(false))
    return true;

  const CAction action = CButtonTranslator::GetInstance().GetAction(windowId, CKey(code, 0), true);
  // A button mapped to an ordinary action works like a key and hides the pointer.
  if (!IsMouseAction(action.GetID()))
    SetMouseInactive();
  if (action.GetID() == ActionNoop)
    return false;
  if (action.GetID() == ActionNone)
  {
    CLog::Log(LOGDEBUG, "CInputManager::ProcessMouse: unknown mouse command %d", code);
    return false;
  }
  if (action.GetID() != ActionMouseMove)
    CLog::Log(LOGDEBUG, "CInputManager::ProcessMouse: trying mouse action %s",
              action.GetName().c_str());
  // Mouse actions are rebuilt to carry the position, the movement and, as hold time, the drag
  // state; CPointerEventRecord::StateFromHoldTime turns its 4 to 6 into 1 to 3 for controls.
  if (IsMouseAction(action.GetID()))
    return services->onAction(CAction(action.GetID(), static_cast<unsigned int>(m_Mouse.GetDrag()),
                                      static_cast<float>(m_Mouse.GetX()),
                                      static_cast<float>(m_Mouse.GetY()),
                                      static_cast<float>(m_Mouse.GetDX()),
                                      static_cast<float>(m_Mouse.GetDY()), action.GetName()));
  return services->onAction(action);
}

// Asking also ends an expired pointer, so the answer is right even when no mouse event has come
// for a while.
bool CInputManager::IsMouseActive()
{
  if (m_Mouse.IsActive() && m_Mouse.Now() - m_Mouse.GetLastActiveTime() > MouseIdleMs)
    SetMouseInactive();
  return m_Mouse.IsActive() && m_Mouse.IsEnabled();
}

void CInputManager::SetMouseActive()
{
  m_Mouse.SetLastActiveTime(m_Mouse.Now());
  m_Mouse.SetActive(true);
  // The system cursor shows just when the mouse is disabled and the program is not full screen; in
  // the other cases it stays hidden.
  CMouseStat::ShowSystemCursor(!(m_Mouse.IsEnabled() || CMouseStat::IsFullScreen()));
}

// Answers 0 for a known command and -1 for any other. lirc.send is accepted but does nothing.
int CInputManager::ExecuteRemoteCommand(const std::string& command,
                                        const std::vector<std::string>& /*params*/)
{
  if (command == "lirc.stop")
  {
    // Leaves m_remoteWanted as it was, so a later InitializeInputs connects again;
    // StopRemoteClient clears it.
    m_RemoteControl.Disconnect();
    return 0;
  }
  if (command == "lirc.start")
  {
    m_remoteWanted = true;
    m_RemoteControl.Initialize();
    return 0;
  }
  if (command == "lirc.send")
    return 0;
  return -1;
}

void CInputManager::StopRemoteClient()
{
  m_remoteWanted = false;
  m_RemoteControl.Disconnect();
}

void CInputManager::OnSettingChanged(const CSetting* setting)
{
  if (!setting)
    return;
  // Null for a setting that is not a switch, which has nothing to change here.
  const auto* boolSetting = dynamic_cast<const CSettingBool*>(setting);
  if (!boolSetting)
    return;
  const bool value = boolSetting->GetValue();
  if (setting->GetId() == CSettings::SETTING_INPUT_ENABLEMOUSE)
  {
    m_Mouse.SetEnabled(value);
    m_Mouse.SetActive(value);
    // Restarts the idle time, or a mouse switched on after a long pause could expire at once.
    m_Mouse.SetLastActiveTime(m_Mouse.Now());
    CMouseStat::ShowSystemCursor(false);
  }
  else if (setting->GetId() == CSettings::SETTING_INPUT_ENABLEJOYSTICK)
  {
    // The joystick stays off while an iMON remote is counted, even if the setting is on.
    m_Joystick.SetEnabled(value && GetServices<InputManagerServices>()->imonRemoteCount() == 0);
  }
}
