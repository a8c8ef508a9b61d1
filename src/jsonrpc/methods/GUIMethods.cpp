#include "jsonrpc/methods/GUIMethods.h"

#include "addons/AddonMgr.h"
#include "addons/AddonType.h"
#include "application/lib/ApplicationMessenger.h"
#include "commands/Builtins.h"
#include "commands/CallerRule.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogKaiToast.h"
#include "gui/GraphicContextServices.h"
#include "gui/engine/GUIWindow.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/engine/StereoscopicsManager.h"
#include "gui/info/GUIInfoManager.h"
#include "gui/lib/WindowIDs.h"
#include "input/ButtonTranslator.h"
#include "input/lib/Action.h"
#include "jsonrpc/methods/ClientWindows.h"
#include "jsonrpc/methods/MainThread.h"
#include "jsonrpc/methods/RemoteControlServices.h"
#include "rendering/RenderSystemDX.h"
#include "settings/Settings.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace JSONRPC
{
namespace
{

CVariant StereoModeObject(int mode)
{
  CVariant object(CVariant::VariantTypeObject);
  object["mode"] = CStereoscopicsManager::ConvertGuiStereoModeToString(mode);
  object["label"] = CStereoscopicsManager::GetInstance().GetLabelForStereoMode(mode);
  return object;
}

std::string InfoLabel(const char* name)
{
  CGUIInfoManager& info = CGUIInfoManager::GetInstance();
  return info.GetLabel(info.TranslateString(name));
}

int FocusedWindow()
{
  const CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
  const int dialog = windows.GetTopMostModalDialogID(true);
  return dialog != WindowInvalid ? dialog : windows.GetActiveWindow();
}

// Hands the action to the application on the main thread and waits for it.
void SendToApplication(const CAction& action)
{
  MIVO::MESSAGING::CAppMessenger::Get().SendMsg(MIVO::MESSAGING::AppMsgGuiAction, WindowInvalid, -1,
                                                new CAction(action));
}

// The window asked for is the one on the screen now, or the screen changed
// (a name opens the window it stands for, "music" the music window last
// used); the start window is whichever is the start window.
bool Opened(const CGUIWindowManager& windows, int id, int before)
{
  const CGUIWindow* window = windows.GetWindow(id);
  if (window != nullptr && window->IsDialog())
    return window->IsDialogRunning();
  const int active = windows.GetActiveWindow();
  return active == id || active != before || (id == WindowStartWindow && active != WindowInvalid);
}

// What GUI.ActivateWindow learns on the main thread; read there too, until
// the work has ended.
struct CActivation
{
  int executed = -1;
  bool opened = false;
  // Why a client may not open it; empty when it may.
  std::string refused;
  bool ended = false;
};

// A modal dialog fading out takes the keys meant for what opens after it:
// a window waits until it has gone, so that a client's next key reaches
// what it opened.
void WaitForClosingDialogs()
{
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < until)
  {
    bool closing = false;
    if (!RunOnMainThread([&] {
          const CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
          closing = windows.GetTopMostModalDialogID(false) != windows.GetTopMostModalDialogID(true);
        }))
      return;
    if (!closing)
      return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// The work waits for the user: once the dialog asked for is the one on top
// (while it opens it may show another, a busy one while it reads), or, for a
// window, once any dialog it opened asks the user (one that waits for live
// TV, say), or the work has ended, what it learnt. False when the program
// stops or it never came up.
bool WaitUntilUp(int id, const std::shared_ptr<CActivation>& outcome, CActivation& seen)
{
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < until)
  {
    bool up = false;
    if (!RunOnMainThread([&] {
          seen = *outcome;
          const CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
          const CGUIWindow* asked = windows.GetWindow(id);
          const int top = windows.GetTopMostModalDialogID();
          up = seen.ended || top == id ||
               (asked != nullptr && !asked->IsDialog() && top != WindowInvalid &&
                top != WindowDialogBusy);
        }))
      return false;
    if (up)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

CallStatus Refused(CVariant& result, const std::string& message)
{
  result["method"] = "GUI.ActivateWindow";
  result["message"] = message;
  return InvalidParams;
}

} // namespace

CallStatus GUIMethods::GetPropertyValue(const std::string& property, CVariant& result)
{
  if (property == "currentwindow")
  {
    result = CVariant(CVariant::VariantTypeObject);
    result["label"] = InfoLabel("System.CurrentWindow");
    result["id"] = FocusedWindow();
    return Success;
  }
  if (property == "currentcontrol")
  {
    result = CVariant(CVariant::VariantTypeObject);
    result["label"] = InfoLabel("System.CurrentControl");
    return Success;
  }
  if (property == "skin")
  {
    const std::string id = CSettings::Get().GetString(CSettings::SETTING_LOOKANDFEEL_SKIN);
    ADDON::AddonPtr skin;
    if (!ADDON::CAddonMgr::GetInstance().GetAddon(id, skin, ADDON::ADDON_SKIN, true) || !skin)
      return InternalError;
    result = CVariant(CVariant::VariantTypeObject);
    result["id"] = id;
    result["name"] = skin->Name();
    return Success;
  }
  if (property == "fullscreen")
  {
    result = GetServices<RemoteControlServices>()->isFullScreen();
    return Success;
  }
  if (property == "stereoscopicmode")
  {
    result = StereoModeObject(CStereoscopicsManager::GetInstance().GetStereoMode());
    return Success;
  }
  return InvalidParams;
}

CallStatus GUIMethods::GetProperties(const std::string& /*method*/, ITransportLayer* /*transport*/,
                                     IClient* /*client*/, const CVariant& parameterObject,
                                     CVariant& result)
{
  CVariant properties(CVariant::VariantTypeObject);
  CallStatus status = Success;
  // Every property in one hop: the windows, the info manager and the stereo
  // manager are the main thread's.
  RunOnMainThread([&] {
    for (auto it = parameterObject["properties"].arrayBegin();
         it != parameterObject["properties"].arrayEnd(); ++it)
    {
      const std::string name = it->asString();
      CVariant value;
      status = GetPropertyValue(name, value);
      if (status != Success)
        return;
      properties[name] = value;
    }
  });
  if (status != Success)
    return status;
  result = properties;
  return Success;
}

std::string GUIMethods::ActivateWindowCommand(const CVariant& parameterObject)
{
  std::string command = "ActivateWindow(" + parameterObject["window"].asString();
  const CVariant& parameters = parameterObject["parameters"];
  for (auto it = parameters.arrayBegin(); it != parameters.arrayEnd(); ++it)
  {
    if (!it->isString() || it->asString().empty())
      continue;
    command += "," + TextUtils::QuoteParameter(it->asString());
  }
  return command + ")";
}

CallStatus GUIMethods::ActivateWindow(const std::string& /*method*/, ITransportLayer* /*transport*/,
                                      IClient* /*client*/, const CVariant& parameterObject,
                                      CVariant& result)
{
  const std::string name = parameterObject["window"].asString();
  const int id = CButtonTranslator::TranslateWindow(name);
  std::vector<std::string> parameters;
  const CVariant& given = parameterObject["parameters"];
  for (auto it = given.arrayBegin(); it != given.arrayEnd(); ++it)
  {
    if (it->isString() && !it->asString().empty())
      parameters.push_back(it->asString());
  }

  // A dialog waits for the user: the answer goes when it shows.
  const std::string command = ActivateWindowCommand(parameterObject);
  WaitForClosingDialogs();
  const auto outcome = std::make_shared<CActivation>();
  const StartOutcome started = StartOnMainThread(
      [command, id, parameters, outcome, caller = CCallerRule::Current()] {
        // The built-in holds a client to the same rule; asked first, the answer
        // can say why.
        outcome->refused = CClientWindows::Refusal(id, parameters);
        if (outcome->refused.empty())
        {
          const int before = CGUIWindowManager::GetInstance().GetActiveWindow();
          outcome->executed = CBuiltins::GetInstance().Execute(command, caller);
          if (outcome->executed == CClientWindows::Withdrawn)
            outcome->refused = CClientWindows::OutsideTheSources;
          else
            outcome->opened = Opened(CGUIWindowManager::GetInstance(), id, before);
        }
        outcome->ended = true;
      });
  CActivation seen;
  switch (started)
  {
    case StartOutcome::NotRun:
      return FailedToExecuteMethod;
    case StartOutcome::Ended:
      seen = *outcome;
      break;
    case StartOutcome::WaitsForUser:
      // The client's next key is the dialog's.
      if (!WaitUntilUp(id, outcome, seen) || !seen.ended)
        return Acknowledged;
      break;
  }
  if (!seen.refused.empty())
    return Refused(result, name + seen.refused);
  return seen.executed == 0 && seen.opened ? Acknowledged : FailedToExecuteMethod;
}

CallStatus GUIMethods::ShowNotification(const std::string& /*method*/,
                                        ITransportLayer* /*transport*/, IClient* /*client*/,
                                        const CVariant& parameterObject, CVariant& /*result*/)
{
  const std::string image = parameterObject["image"].asString();
  const std::string title = parameterObject["title"].asString();
  const std::string message = parameterObject["message"].asString();
  const auto displayTime = static_cast<unsigned int>(
      parameterObject["displaytime"].asUnsignedInteger());

  int kind = CGUIDialogKaiToast::Default;
  if (image == "info")
    kind = CGUIDialogKaiToast::Info;
  else if (image == "warning")
    kind = CGUIDialogKaiToast::Warning;
  else if (image == "error")
    kind = CGUIDialogKaiToast::Error;

  if (kind != CGUIDialogKaiToast::Default)
    CGUIDialogKaiToast::QueueNotification(kind, title, message, displayTime, true, 1000);
  else
    CGUIDialogKaiToast::QueueNotification(image, kind, title, message, displayTime, true, 1000);
  return Acknowledged;
}

CallStatus GUIMethods::SetFullscreen(const std::string& /*method*/, ITransportLayer* /*transport*/,
                                     IClient* /*client*/, const CVariant& parameterObject,
                                     CVariant& result)
{
  const CVariant& fullscreen = parameterObject["fullscreen"];
  if (fullscreen.type() != CVariant::VariantTypeBoolean && !fullscreen.isString())
    return InvalidParams;

  bool wasFullScreen = false;
  RunOnMainThread([&] { wasFullScreen = GetServices<RemoteControlServices>()->isFullScreen(); });
  const bool toggle = fullscreen.isString() ? fullscreen.asString() == "toggle"
                                            : fullscreen.asBoolean() != wasFullScreen;
  if (toggle)
    SendToApplication(CAction(ActionFullScreen));

  CallStatus status = Success;
  RunOnMainThread([&] { status = GetPropertyValue("fullscreen", result); });
  return status;
}

CallStatus GUIMethods::SetStereoscopicMode(const std::string& /*method*/,
                                           ITransportLayer* /*transport*/, IClient* /*client*/,
                                           const CVariant& parameterObject, CVariant& /*result*/)
{
  const CAction action = CStereoscopicsManager::ConvertActionCommandToAction(
      "SetStereoMode", parameterObject["mode"].asString());
  if (action.GetID() == ActionNone)
    return InvalidParams;
  SendToApplication(action);
  return Acknowledged;
}

CallStatus GUIMethods::GetStereoscopicModes(const std::string& /*method*/,
                                            ITransportLayer* /*transport*/, IClient* /*client*/,
                                            const CVariant& /*parameterObject*/, CVariant& result)
{
  CVariant modes(CVariant::VariantTypeArray);
  RunOnMainThread([&] {
    const auto* renderSystem = dynamic_cast<const CRenderSystemDX*>(
        GetServices<GraphicContextServices>()->getRenderSystem());
    if (renderSystem == nullptr)
      return;
    for (int mode = RenderStereoModeOff; mode <= RenderStereoModeMonoscopic; ++mode)
    {
      if (renderSystem->SupportsStereo(static_cast<RenderStereoMode>(mode)))
        modes.push_back(StereoModeObject(mode));
    }
  });
  result["stereoscopicmodes"] = modes;
  return Success;
}

} // namespace JSONRPC
