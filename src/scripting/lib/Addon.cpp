#include "scripting/lib/Addon.h"

#include "addons/Addon.h"
#include "addons/AddonMgr.h"
#include "addons/AddonType.h"
#include "core/ServiceStore.h"
#include "core/TextUtils.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "scripting/lib/LanguageHook.h"
#include "scripting/lib/ScriptAddonServices.h"

#include <cstdarg>

namespace VRINAddon::vrinaddon
{

AddonException::AddonException(const char* format, ...) : VrinCommons::Exception("AddonException")
{
  va_list args;
  va_start(args, format);
  SetMessage(format, args);
  va_end(args);
}

namespace
{
// The object's hook on the thread and the interpreter lock let go.
class CGuarded
{
public:
  explicit CGuarded(CLanguageHook* hook) : m_scoped(hook) {}

private:
  CScopedThreadHook m_scoped;
  CBlockingCallGuard m_guard;
};
} // namespace

Addon::Addon(const char* id) : m_hook(ThreadHook())
{
  std::string addonId = id ? id : "";
  if (addonId.empty() && m_hook)
    addonId = m_hook->ScriptAddonId();
  if (addonId.empty())
    throw AddonException("No valid addon id could be obtained. None was passed and the script "
                         "wasn't executed in a normal vrin manner.");
  ADDON::CAddonMgr& manager = ADDON::CAddonMgr::GetInstance();
  if (!manager.GetAddon(addonId, m_addon, ADDON::ADDON_UNKNOWN, true) || !m_addon)
  {
    m_addon.reset();
    throw AddonException("Unknown addon id '%s'.", addonId.c_str());
  }
  manager.RegisterSettingsReload(m_addon);
}

Addon::~Addon()
{
  ADDON::CAddonMgr::GetInstance().UnregisterSettingsReload(m_addon);
}

std::string Addon::getLocalizedString(int id)
{
  return m_addon->GetString(static_cast<uint32_t>(id));
}

std::string Addon::getSetting(const char* id)
{
  return m_addon->GetSetting(id ? id : "");
}

void Addon::setSetting(const char* id, const std::string& value)
{
  const std::shared_ptr<ADDON::IAddon> addon = m_addon;
  const std::string key = id ? id : "";
  CGuarded guard(m_hook);
  CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
  if (windows.IsWindowActive(WindowDialogAddonSettings, false) &&
      GetServices<ScriptAddonServices>()->settingsDialogAddonId() == addon->ID())
  {
    // The open dialog keeps its own copy and saves it when it closes.
    CGUIMessage message(GuiMsgSetAddonSetting, 0, 0, 0, 0);
    message.SetStringParams({key, value});
    windows.SendThreadMessage(message, WindowDialogAddonSettings);
    return;
  }
  addon->UpdateSetting(key, value);
  addon->SaveSettings();
}

void Addon::openSettings()
{
  CGuarded guard(m_hook);
  GetServices<ScriptAddonServices>()->showAddonSettings(m_addon->ID());
}

std::string Addon::getAddonInfo(const char* id)
{
  std::string key = id ? id : "";
  TextUtils::ToLower(key);
  if (key == "author")
    return m_addon->Author();
  if (key == "changelog")
    return m_addon->ChangeLog();
  if (key == "description")
    return m_addon->Description();
  if (key == "disclaimer")
    return m_addon->Disclaimer();
  if (key == "fanart")
    return m_addon->FanArt();
  if (key == "icon")
    return m_addon->Icon();
  if (key == "id")
    return m_addon->ID();
  if (key == "name")
    return m_addon->Name();
  if (key == "path")
    return m_addon->Path();
  if (key == "profile")
    return m_addon->Profile();
  if (key == "stars")
    return std::to_string(m_addon->Stars());
  if (key == "summary")
    return m_addon->Summary();
  if (key == "type")
    return ADDON::TranslateType(m_addon->Type(), false);
  if (key == "version")
    return m_addon->Version().asString();
  throw AddonException("'%s' is an invalid Id", id ? id : "");
}

} // namespace VRINAddon::vrinaddon
