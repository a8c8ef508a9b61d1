/*
 * Turns built-in command texts into window manager calls, GUI messages and actions. GetOperations
 * pairs lower-case command names with a parameter count and a handler, and Register hands that map
 * to CBuiltins. Most handlers go through Window, which holds the GUI lock while they run; they
 * return 0 when done and -1 when the arguments name nothing usable. The execute listener comes
 * from the other side: it takes a command text out of a GUI message and runs it through CBuiltins.
 */
#include "application/GUIBuiltins.h"

#include "application/lib/ApplicationMessenger.h"
#include "commands/CallerRule.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "gui/GraphicContext.h"
#include "gui/engine/GUIWindow.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/engine/StereoscopicsManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "input/ButtonTranslator.h"
#include "input/lib/Action.h"
#include "jsonrpc/methods/ClientWindows.h"

#include <charconv>
#include <memory>
#include <string>
#include <vector>

namespace
{

// A whole non-negative number, else -1.
int Number(const std::string& text)
{
  // from_chars skips no blanks and takes no plus sign, and the end check rejects trailing text:
  // "12" gives 12, while "12a", "", "-5" and a number too big for int all give -1.
  int value = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0)
    return -1;
  return value;
}

// A window by its id or its name; WindowInvalid for neither.
int WindowId(const std::string& text)
{
  // The number is tried first, so a text of digits is taken as an id and not looked up as a name.
  const int id = Number(text);
  if (id >= 0)
    return id;
  return CButtonTranslator::TranslateWindow(text);
}

void Refuse(const char* command, const std::string& refusal, const CCaller& caller)
{
  CLog::Log(LOGWARNING, "%s: %s, asked for by %s", command, CBuiltins::Shown(refusal).c_str(),
            CBuiltins::Shown(caller.name).c_str());
}

// Handlers read parameters[0] unchecked and rely on the count given in GetOperations. The result
// is 0 when the window was activated, -1 when it was not, and Withdrawn when a client's window was
// taken back afterwards.
int Activate(const std::vector<std::string>& parameters, bool replace)
{
  const char* command = replace ? "ReplaceWindow" : "ActivateWindow";
  const int id = WindowId(parameters[0]);
  if (id == WindowInvalid)
  {
    CLog::Log(LOGERROR, "%s called with invalid destination window: %s", command,
              parameters[0].c_str());
    return -1;
  }
  // The rest is the window's own: a path, "return", and what it knows.
  const std::vector<std::string> rest(parameters.begin() + 1, parameters.end());
  // A client's window follows the windows' rule, whichever door it came
  // by: a dialog no one waits on would hold the screen.
  const CCaller& caller = CCallerRule::Current();
  if (caller.IsClient())
  {
    // The program's own commands skip this test; for a client it must come before ActivateWindow,
    // so that a refused window never opens.
    const std::string refusal = JSONRPC::CClientWindows::Refusal(id, rest);
    if (!refusal.empty())
    {
      Refuse(command, parameters[0] + refusal, caller);
      return -1;
    }
  }
  CGUIWindowManager::GetInstance().ActivateWindow(id, rest, replace);
  // The second client check needs the window already activated, so it cannot be merged with the
  // refusal above.
  if (caller.IsClient() && JSONRPC::CClientWindows::Withdraw(id))
  {
    Refuse(command, parameters[0] + JSONRPC::CClientWindows::OutsideTheSources, caller);
    return JSONRPC::CClientWindows::Withdrawn;
  }
  return 0;
}

int DialogClose(const std::vector<std::string>& parameters)
{
  // Only the word "true", in any case, forces the close; "1" or "yes" counts as false.
  const bool force = parameters.size() > 1 && TextUtils::EqualsNoCase(parameters[1], "true");
  CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
  if (TextUtils::EqualsNoCase(parameters[0], "all"))
  {
    windows.CloseDialogs(force);
    return 0;
  }
  const int id = WindowId(parameters[0]);
  // A window that exists but is no dialog is refused below, so this command cannot close an
  // ordinary window.
  CGUIWindow* window = id == WindowInvalid ? nullptr : windows.GetWindow(id);
  if (!window || !window->IsDialog())
  {
    CLog::Log(LOGERROR, "Dialog.Close: no such dialog: %s", parameters[0].c_str());
    return -1;
  }
  window->Close(force);
  return 0;
}

int SendAction(const std::vector<std::string>& parameters)
{
  int action = 0;
  // An action name only: a command text given as the action would run a
  // second command.
  if (!CButtonTranslator::TranslateActionString(parameters[0], action) || action == ActionNone ||
      action == ActionBuiltinFunction)
  {
    CLog::Log(LOGERROR, "Action: no such action: %s", parameters[0].c_str());
    return -1;
  }
  int window = WindowInvalid;
  // A named window must resolve, otherwise nothing is sent; without a name the action goes to the
  // window that has the focus.
  if (parameters.size() > 1)
  {
    window = WindowId(parameters[1]);
    if (window == WindowInvalid)
      return -1;
  }
  else
    window = CGUIWindowManager::GetInstance().GetFocusedWindow();
  // The message owns the action.
  MIVO::MESSAGING::CAppMessenger::Get().SendMsg(MIVO::MESSAGING::AppMsgGuiAction, window, -1,
                                                new CAction(action));
  return 0;
}

int SetFocus(const std::vector<std::string>& parameters)
{
  const int control = Number(parameters[0]);
  if (control < 0)
    return -1;
  // The item is optional and forgiving: left out or not a number, it ends as 0, while a bad
  // control id stops the command.
  const int item = parameters.size() > 1 ? Number(parameters[1]) : 0;
  CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
  const int window = windows.GetFocusedWindow();
  CGUIMessage message(GuiMsgSetfocus, window, control, item < 0 ? 0 : item);
  windows.SendMessage(message, window);
  return 0;
}

int SendClick(const std::vector<std::string>& parameters)
{
  CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
  int window = windows.GetActiveWindow();
  // With one parameter this is the control in the active window: SendClick(5) clicks control 5
  // there. With two, both values are replaced below, so the -1 that a window name yields here does
  // no harm.
  int control = Number(parameters[0]);
  if (parameters.size() > 1)
  {
    // SendClick(window, control)
    window = WindowId(parameters[0]);
    control = Number(parameters[1]);
  }
  if (control < 0 || window == WindowInvalid)
    return -1;
  // The control comes before the window here, the reverse of the order in SetFocus, because a
  // click is reported by the control to its window.
  CGUIMessage message(GuiMsgClicked, control, window, ActionSelectItem);
  windows.SendMessage(message, window);
  return 0;
}

// The window a property command names; the active one without a name.
CGUIWindow* PropertyWindow(const std::vector<std::string>& parameters, size_t at)
{
  // The index says where the optional window stands: 2 for SetProperty, after key and value, and 1
  // for ClearProperty, after the key. A null result means the name or id led to no window.
  CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
  const int id = parameters.size() > at ? WindowId(parameters[at]) : windows.GetActiveWindow();
  return id == WindowInvalid ? nullptr : windows.GetWindow(id);
}

int SetProperty(const std::vector<std::string>& parameters)
{
  CGUIWindow* window = PropertyWindow(parameters, 2);
  if (!window)
    return -1;
  window->SetProperty(parameters[0], CVariant(parameters[1]));
  return 0;
}

int ClearProperty(const std::vector<std::string>& parameters)
{
  CGUIWindow* window = PropertyWindow(parameters, 1);
  if (!window)
    return -1;
  // Clearing stores an empty string under the key; the property is overwritten, not removed.
  window->SetProperty(parameters[0], CVariant(std::string()));
  return 0;
}

// A mode name or a step ("next", "previous", "toggle", "select", "tomono")
// becomes the stereo action, which the application hands the stereoscopics
// manager.
int SetStereoMode(const std::vector<std::string>& parameters)
{
  // This handler is registered without the Window wrapper, so it runs without taking the GUI lock
  // itself: it only converts the text and sends a message.
  const CAction action = CStereoscopicsManager::ConvertActionCommandToAction("SetStereoMode",
                                                                             parameters[0]);
  if (action.GetID() == ActionNone)
  {
    CLog::Log(LOGERROR, "SetStereoMode: no such stereo mode: %s", parameters[0].c_str());
    return -1;
  }
  // The message owns the action.
  MIVO::MESSAGING::CAppMessenger::Get().SendMsg(MIVO::MESSAGING::AppMsgGuiAction, WindowInvalid, -1,
                                                new CAction(action));
  return 0;
}

// Wraps a handler so that the lock is taken before its first window lookup and released after it
// returns. A window pointer found inside stays under that one lock for the whole command.
BuiltinCommand Window(size_t parameters, int (*execute)(const std::vector<std::string>&))
{
  return {parameters,
          [execute](const std::vector<std::string>& p) {
            // Every one touches windows, which live under the GUI lock.
            CScopedLock lock(CGraphicContext::GetInstance());
            return execute(p);
          },
          true};
}

class CExecuteListener : public IMsgTargetCallback
{
public:
  bool OnMessage(CGUIMessage& message) override
  {
    if (message.GetMessage() != GuiMsgExecute || message.GetStringParam().empty())
      return false;
    const std::string& command = message.GetStringParam();
    // Texts that are not commands are left unhandled here, before Execute could treat them as a
    // failed command.
    if (!CBuiltins::GetInstance().IsKnownCommand(command))
      return false;
    // A skin's or the favourites' command is the program's own, even in a
    // dialog a remote's command opened and waits on.
    return CBuiltins::GetInstance().Execute(command, CCaller()) == 0;
  }
};

} // namespace

IMsgTargetCallback& CGUIBuiltins::ExecuteListener()
{
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // for whoever registers it.
  static CExecuteListener listener;
  return listener;
}

BuiltinCommandMap CGUIBuiltins::GetOperations()
{
  // The count is what each handler reads unchecked: setproperty needs key and value, the others
  // only their first parameter. Further parameters are tested by size inside the handlers.
  return {
      {"activatewindow",
       Window(1, [](const std::vector<std::string>& p) { return Activate(p, false); })},
      {"replacewindow",
       Window(1, [](const std::vector<std::string>& p) { return Activate(p, true); })},
      {"dialog.close", Window(1, &DialogClose)},
      {"action", Window(1, &SendAction)},
      {"setfocus", Window(1, &SetFocus)},
      {"sendclick", Window(1, &SendClick)},
      {"setproperty", Window(2, &SetProperty)},
      {"clearproperty", Window(1, &ClearProperty)},
      {"setstereomode", {1, &SetStereoMode, true}},
  };
}

void CGUIBuiltins::Register()
{
  CBuiltins::GetInstance().RegisterCommands(GetOperations());
}
