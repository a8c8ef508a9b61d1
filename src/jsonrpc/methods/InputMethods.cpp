/*
 * Turns a client's remote-control requests into GUI actions, text input and a switch to the home
 * window. The key methods and ExecuteAction meet in SendAction, which first touches the
 * screensaver, idle timer and sound on the main thread and then hands the action to the
 * application messenger. Home opens its window by a message of its own, and SendText looks for the
 * active keyboard or focused control. A request that wakes the screensaver through SendAction or
 * ActivateHome does nothing else.
 */
#include "jsonrpc/methods/InputMethods.h"

#include "application/lib/ApplicationMessenger.h"
#include "core/Variant.h"
#include "gui/engine/GUIAudioManager.h"
#include "gui/engine/GUIWindow.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/engine/KeyboardDialogs.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "input/ButtonTranslator.h"
#include "input/lib/Action.h"
#include "jsonrpc/methods/MainThread.h"
#include "jsonrpc/methods/RemoteControlServices.h"

namespace JSONRPC
{

// True when this call ended the screensaver. The flag starts as false, so if the work does not run
// on the main thread the caller carries on as if none was showing.
bool InputMethods::WakeScreensaver()
{
  bool woken = false;
  RunOnMainThread([&] { woken = GetServices<RemoteControlServices>()->wakeScreensaver(); });
  return woken;
}

// A key press that wakes the screensaver is used up by it: the client gets its acknowledgement,
// but the action is not sent, so the user does not trigger something unseen.
CallStatus InputMethods::SendAction(int actionId, bool wakeScreensaver, bool waitResult)
{
  bool woken = false;
  // Waking, idle timer and sound share one hop to the main thread, so nothing there runs between
  // the check and what depends on it.
  RunOnMainThread([&] {
    const auto services = GetServices<RemoteControlServices>();
    if (wakeScreensaver && services->wakeScreensaver())
    {
      woken = true;
      return;
    }
    services->resetIdleTimer();
    CGUIAudioManager::GetInstance().PlayActionSound(CAction(actionId));
  });
  if (woken)
    return Acknowledged;

  // The window manager frees the action once it was handled.
  auto* action = new CAction(actionId);
  auto& messenger = MIVO::MESSAGING::CAppMessenger::Get();
  // SendMsg returns after the action was handled, PostMsg as soon as it is queued. The answer is
  // Acknowledged in both cases and does not tell what the action achieved.
  if (waitResult)
    messenger.SendMsg(MIVO::MESSAGING::AppMsgGuiAction, WindowInvalid, -1, action);
  else
    messenger.PostMsg(MIVO::MESSAGING::AppMsgGuiAction, WindowInvalid, -1, action);
  return Acknowledged;
}

// Checks the screensaver itself because it bypasses SendAction. The message is sent, not posted,
// so home has been asked for by the time the client is answered.
CallStatus InputMethods::ActivateHome()
{
  if (WakeScreensaver())
    return Acknowledged;
  MIVO::MESSAGING::CAppMessenger::Get().SendMsg(MIVO::MESSAGING::AppMsgActivateWindow, WindowHome,
                                                0);
  return Acknowledged;
}

CallStatus InputMethods::SendText(const std::string& /*method*/, ITransportLayer* /*transport*/,
                                  IClient* /*client*/, const CVariant& parameterObject,
                                  CVariant& /*result*/)
{
  const std::string text = parameterObject["text"].asString();
  const bool done = parameterObject["done"].asBoolean();
  // The keyboard and the focused window are the main thread's: one hop
  // decides where the text goes.
  RunOnMainThread([&] {
    // An open keyboard takes precedence; once it accepts the text, the focused window gets none.
    if (CKeyboardDialogs::PassTextToActiveKeyboard(text, done))
      return;
    const CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
    // With true, a dialog that is fading out is passed over, so the text reaches what stays on the
    // screen. Without a modal dialog the active window is used.
    int windowId = windows.GetTopMostModalDialogID(true);
    if (windowId == WindowInvalid)
      windowId = windows.GetActiveWindow();
    const CGUIWindow* window = windows.GetWindow(windowId);
    // With no window to take it the text is dropped, and the client is still acknowledged.
    if (window == nullptr)
      return;
    // Addressed to the focused control; the first parameter tells it whether the input is
    // finished, 1 for done and 0 for more to come.
    CGUIMessage message(GuiMsgSetText, 0, window->GetFocusedControlID(), done ? 1 : 0, 0);
    message.SetLabel(text);
    MIVO::MESSAGING::CAppMessenger::Get().SendGUIMessage(message, window->GetID());
  });
  return Acknowledged;
}

// Translates the action's name into its number. An unknown name is refused before SendAction, so
// it does not wake the screensaver.
CallStatus InputMethods::ExecuteAction(const std::string& /*method*/,
                                       ITransportLayer* /*transport*/, IClient* /*client*/,
                                       const CVariant& parameterObject, CVariant& /*result*/)
{
  int action = ActionNone;
  if (!CButtonTranslator::TranslateActionString(parameterObject["action"].asString(), action))
    return InvalidParams;
  return SendAction(action);
}

// Defines one complete method for a key that needs no parameters; the name has to be declared in
// the class with this same signature.
#define PEMTAR_INPUT_KEY(name, action)                                                             \
  CallStatus InputMethods::name(const std::string& /*method*/, ITransportLayer* /*transport*/,     \
                                IClient* /*client*/, const CVariant& /*parameterObject*/,          \
                                CVariant& /*result*/)                                              \
  {                                                                                                \
    return SendAction(action);                                                                     \
  }

PEMTAR_INPUT_KEY(Left, ActionMoveLeft)
PEMTAR_INPUT_KEY(Right, ActionMoveRight)
PEMTAR_INPUT_KEY(Down, ActionMoveDown)
PEMTAR_INPUT_KEY(Up, ActionMoveUp)
PEMTAR_INPUT_KEY(Select, ActionSelectItem)
PEMTAR_INPUT_KEY(Back, ActionNavBack)
PEMTAR_INPUT_KEY(ContextMenu, ActionContextMenu)
PEMTAR_INPUT_KEY(Info, ActionShowInfo)
PEMTAR_INPUT_KEY(ShowCodec, ActionShowCodec)
PEMTAR_INPUT_KEY(ShowOSD, ActionShowOsd)

#undef PEMTAR_INPUT_KEY

CallStatus InputMethods::Home(const std::string& /*method*/, ITransportLayer* /*transport*/,
                              IClient* /*client*/, const CVariant& /*parameterObject*/,
                              CVariant& /*result*/)
{
  // Not one of the macro's keys, since it opens a window instead of sending an action.
  return ActivateHome();
}

} // namespace JSONRPC
