#include "addons/AddonsWiring.h"

#include "addons/AddonDatabase.h"
#include "addons/AddonType.h"
#include "addons/AddonVersion.h"
#include "database/DatabaseServices.h"
#include "filesystem/protocols/AddonServices.h"
#include "settings/lib/SettingAddonServices.h"

#include <memory>

// The type table and the version order are stateless: nothing to resolve.
void WireAddons()
{
  CServiceStore<DatabaseServices>::Update([](DatabaseServices& databases) {
    databases.createAddonDatabase = []() -> std::unique_ptr<CDatabase> {
      return std::make_unique<CAddonDatabase>();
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
  });
  CServiceStore<SettingAddonServices>::Update([](SettingAddonServices& settings) {
    settings.translateAddonType = [](const std::string& extensionPoint) {
      return static_cast<int>(ADDON::TranslateType(extensionPoint));
    };
  });
}
