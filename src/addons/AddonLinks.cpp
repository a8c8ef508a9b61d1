#include "addons/AddonLinks.h"

#include "addons/AddonDatabase.h"
#include "addons/AddonMgr.h"

namespace ADDON
{

bool ReloadRunningSettings(const std::string& /*id*/)
{
  // TODO(lead): CAddonMgr::GetInstance().ReloadSettings(id) once the
  // manager keeps its settings-reload list; until then nothing registers.
  return false;
}

bool GetEnabledAddon(const std::string& id, AddonPtr& addon, TYPE type)
{
  // TODO(lead): CAddonMgr::GetInstance().GetAddon(id, addon, type, true)
  // once the manager answers it from its disabled set. Until then: the
  // installed add-on of the manager's last scan that the database does not
  // list as disabled.
  addon.reset();
  if (id.empty())
    return false;
  {
    CAddonDatabase database;
    if (database.Open() && database.IsAddonDisabled(id))
      return false;
  }
  CAddonMgr& manager = CAddonMgr::GetInstance();
  for (const PluginInfoPtr& plugin : manager.GetIndexedPlugins())
  {
    if (plugin == nullptr || plugin->identifier != id)
      continue;
    addon = manager.GetAddonFromDescriptor(
        plugin.get(), type == ADDON_UNKNOWN ? std::string() : TranslateType(type));
    return addon != nullptr;
  }
  return false;
}

std::string GetEnabledAddonString(const std::string& id, uint32_t number)
{
  // TODO(lead): CAddonMgr::GetInstance().GetString(id, number).
  AddonPtr addon;
  return GetEnabledAddon(id, addon) ? addon->GetString(number) : std::string();
}

} // namespace ADDON
