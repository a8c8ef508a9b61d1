#include "addons/AddonsWiring.h"

#include "addons/AddonDatabase.h"
#include "addons/AddonMgr.h"
#include "addons/AddonRecords.h"
#include "addons/AddonType.h"
#include "addons/AddonVersion.h"
#include "database/DatabaseServices.h"
#include "filesystem/addons/AddonsDirectoryServices.h"
#include "filesystem/protocols/AddonServices.h"
#include "items/FileItem.h"
#include "settings/ApplicationSettingConditionsServices.h"
#include "settings/lib/SettingAddonServices.h"

#include <memory>
#include <string>

namespace
{

// The add-on database of one listing, opened when an item first needs it:
// opening costs far more than a look-up.
class CListingDatabase
{
public:
  CAddonDatabase* Get()
  {
    if (!m_tried)
    {
      m_tried = true;
      m_open = m_database.Open();
    }
    return m_open ? &m_database : nullptr;
  }

private:
  CAddonDatabase m_database;
  bool m_tried = false;
  bool m_open = false;
};

// The add-on a listing record stands for, with its whole record: the
// installed one of that version, else the newest the repositories offer,
// else what the record itself says.
ADDON::AddonPtr AddonOf(const AddonRecord& record, CListingDatabase& listing)
{
  ADDON::CAddonMgr& manager = ADDON::CAddonMgr::GetInstance();
  ADDON::AddonPtr addon;
  if (manager.GetAddon(record.id, addon, ADDON::ADDON_UNKNOWN, false) &&
      addon->Version().asString() == record.version)
    return addon;
  CAddonDatabase* database = listing.Get();
  if (database != nullptr && database->GetAddon(record.id, addon) && addon &&
      addon->Version().asString() == record.version)
    return addon;
  ADDON::AddonProps props(record.id, static_cast<ADDON::TYPE>(record.type), record.version,
                          "1.0.0");
  props.name = record.name;
  props.path = record.path;
  props.icon = record.icon;
  props.fanart = record.fanart;
  props.broken = record.broken;
  return manager.AddonFromProps(props);
}

} // namespace

// The type table and the version order are stateless: nothing to resolve.
// Each database call opens its own object on the caller's thread; the
// add-on manager is the process-wide one, answering empty until its Init.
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
      return AddonRecordsOf(found);
    };
    directory.getAllRepositoryAddons = [] {
      CAddonDatabase database;
      ADDON::VECADDONS found;
      if (database.Open())
        database.GetAddons(found);
      return AddonRecordsOf(found);
    };
    directory.setItemProperties = [](const AddonRecord& record, CFileItem& item) {
      CListingDatabase database;
      // The item outlives the call; the pointer only lends it.
      CAddonDatabase::SetItemProperties(AddonOf(record, database),
                                        CFileItemPtr(std::shared_ptr<CFileItem>(), &item));
    };
    directory.listingItemProperties = [] {
      return [database = std::make_shared<CListingDatabase>()](const AddonRecord& record,
                                                               CFileItem& item) {
        CAddonDatabase::SetItemProperties(AddonOf(record, *database),
                                          CFileItemPtr(std::shared_ptr<CFileItem>(), &item));
      };
    };
    directory.getRepositoryAddons = [](const std::string& repositoryId, AddonRecords& addons) {
      CAddonDatabase database;
      ADDON::VECADDONS found;
      if (!database.Open() || !database.GetRepositoryContent(repositoryId, found))
        return false;
      const AddonRecords records = AddonRecordsOf(found);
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
      return ADDON::CAddonMgr::GetInstance().GetAddon(addonId, addon) ? addon->GetSetting(key)
                                                                      : std::string();
    };
    addons.updateSetting = [](const std::string& addonId, const std::string& key,
                              const std::string& value) {
      ADDON::AddonPtr addon;
      if (!ADDON::CAddonMgr::GetInstance().GetAddon(addonId, addon))
        return;
      addon->UpdateSetting(key, value);
      addon->SaveSettings();
    };
    addons.getOutdatedAddons = [] {
      return AddonRecordsOf(ADDON::CAddonMgr::GetInstance().GetAvailableUpdates());
    };
    addons.isDisabled = [](const std::string& id) {
      return ADDON::CAddonMgr::GetInstance().IsAddonDisabled(id);
    };
    addons.disableAddon = [](const std::string& id) {
      return ADDON::CAddonMgr::GetInstance().DisableAddon(id);
    };
  });
  CServiceStore<ApplicationSettingConditionsServices>::Update(
      [](ApplicationSettingConditionsServices& conditions) {
        conditions.getEnabledAddon = [](const std::string& id, int type, bool& hasSettings) {
          ADDON::AddonPtr addon;
          hasSettings = false;
          if (!ADDON::CAddonMgr::GetInstance().GetAddon(id, addon, static_cast<ADDON::TYPE>(type),
                                                        true))
            return false;
          hasSettings = addon->HasSettings();
          return true;
        };
      });
  CServiceStore<SettingAddonServices>::Update([](SettingAddonServices& settings) {
    settings.translateAddonType = [](const std::string& extensionPoint) {
      return static_cast<int>(ADDON::TranslateType(extensionPoint));
    };
  });
}
