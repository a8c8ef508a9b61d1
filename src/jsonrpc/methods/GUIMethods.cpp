#include "jsonrpc/methods/GUIMethods.h"

#include "addons/AddonMgr.h"
#include "addons/AddonType.h"
#include "application/lib/ApplicationMessenger.h"
#include "commands/Builtins.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogKaiToast.h"
#include "gui/GraphicContextServices.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/engine/StereoscopicsManager.h"
#include "gui/info/GUIInfoManager.h"
#include "gui/lib/WindowIDs.h"
#include "input/lib/Action.h"
#include "jsonrpc/methods/MainThread.h"
#include "jsonrpc/methods/RemoteControlServices.h"
#include "rendering/RenderSystemDX.h"
#include "settings/Settings.h"

#include <atomic>
#include <memory>
#include <string>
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
                                      CVariant& /*result*/)
{
  // A dialog waits for the user: the answer goes when it shows.
  const std::string command = ActivateWindowCommand(parameterObject);
  const auto result = std::make_shared<std::atomic<int>>(-1);
  switch (
      StartOnMainThread([command, result] { *result = CBuiltins::GetInstance().Execute(command); }))
  {
    case StartOutcome::WaitsForUser:
      return Acknowledged;
    case StartOutcome::Ended:
      return *result == 0 ? Acknowledged : FailedToExecuteMethod;
    case StartOutcome::NotRun:
      break;
  }
  return FailedToExecuteMethod;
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
