#include "addons/AddonsWiring.h"

#include "addons/AddonType.h"
#include "addons/AddonVersion.h"
#include "filesystem/protocols/AddonServices.h"
#include "settings/lib/SettingAddonServices.h"

// The type table and the version order are stateless: nothing to resolve.
void WireAddons()
{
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
