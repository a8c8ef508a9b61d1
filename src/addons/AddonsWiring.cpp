#include "addons/AddonsWiring.h"

#include "addons/AddonDatabase.h"
#include "addons/AddonLinks.h"
#include "addons/AddonType.h"
#include "addons/AddonVersion.h"
#include "database/DatabaseServices.h"
#include "filesystem/addons/AddonsDirectoryServices.h"
#include "filesystem/protocols/AddonServices.h"
#include "settings/lib/SettingAddonServices.h"

#include <memory>
#include <string>

namespace
{

// What the addons:// listings show of a stored repository record.
AddonRecords RecordsOf(const ADDON::VECADDONS& addons)
{
  AddonRecords records;
  for (const ADDON::AddonPtr& addon : addons)
  {
    const ADDON::AddonProps props = addon->CopyProps();
    auto record = std::make_shared<AddonRecord>();
    record->id = props.id;
    record->name = props.name;
    record->type = props.type;
    record->version = props.version.asString();
    record->path = props.path;
    record->icon = props.icon;
    record->fanart = props.fanart;
    for (const auto& dependency : props.dependencies)
      record->dependencies.insert(dependency.first);
    record->broken = props.broken;
    record->isPluginSource = props.type == ADDON::ADDON_PLUGIN || props.type == ADDON::ADDON_SCRIPT;
    record->isResource = props.type == ADDON::ADDON_RESOURCE_LANGUAGE ||
                         props.type == ADDON::ADDON_RESOURCE_UISOUNDS ||
                         props.type == ADDON::ADDON_RESOURCE_IMAGES;
    records.push_back(std::move(record));
  }
  return records;
}

} // namespace

// The type table and the version order are stateless: nothing to resolve.
// Each database call opens its own object on the caller's thread.
void WireAddons()
{
  CServiceStore<DatabaseServices>::Update([](DatabaseServices& databases) {
    databases.createAddonDatabase = []() -> std::unique_ptr<CDatabase> {
      return std::make_unique<CAddonDatabase>();
    };
  });
  CServiceStore<AddonsDirectoryServices>::Update([](AddonsDirectoryServices& directory) {
    directory.searchAddons = [](const std::string& text) {
      CAddonDatabase database;
      ADDON::VECADDONS found;
      if (database.Open())
        database.Search(text, found);
      return RecordsOf(found);
    };
    directory.getAllRepositoryAddons = [] {
      CAddonDatabase database;
      ADDON::VECADDONS found;
      if (database.Open())
        database.GetAddons(found);
      return RecordsOf(found);
    };
    directory.getRepositoryAddons = [](const std::string& repositoryId, AddonRecords& addons) {
      CAddonDatabase database;
      ADDON::VECADDONS found;
      if (!database.Open() || !database.GetRepositoryContent(repositoryId, found))
        return false;
      const AddonRecords records = RecordsOf(found);
      addons.insert(addons.end(), records.begin(), records.end());
      return true;
    };
  });
  CServiceStore<AddonServices>::Update([](AddonServices& addons) {
    addons.translateType = [](int type, bool pretty) {
      return ADDON::TranslateType(static_cast<ADDON::TYPE>(type), pretty);
    };
    addons.typeFromName = [](const std::string& extensionPoint) {
      return static_cast<int>(ADDON::TranslateType(extensionPoint));
    };
    addons.getTypeIcon = [](int type) { return ADDON::GetIcon(static_cast<ADDON::TYPE>(type)); };
    addons.isVersionLower = [](const std::string& lower, const std::string& higher) {
      return ADDON::AddonVersion(lower) < ADDON::AddonVersion(higher);
    };
    // Each call gets its own object: a stored value goes to the user file at
    // once, which the running objects of the add-on then reload.
    addons.getSetting = [](const std::string& addonId, const std::string& key) {
      ADDON::AddonPtr addon;
      return ADDON::GetEnabledAddon(addonId, addon) ? addon->GetSetting(key) : std::string();
    };
    addons.updateSetting = [](const std::string& addonId, const std::string& key,
                              const std::string& value) {
      ADDON::AddonPtr addon;
      if (!ADDON::GetEnabledAddon(addonId, addon))
        return;
      addon->UpdateSetting(key, value);
      addon->SaveSettings();
    };
  });
  CServiceStore<SettingAddonServices>::Update([](SettingAddonServices& settings) {
    settings.translateAddonType = [](const std::string& extensionPoint) {
      return static_cast<int>(ADDON::TranslateType(extensionPoint));
    };
  });
}
