#include "application/ApplicationWiring.h"

#include "application/SkinInfo.h"
#include "filesystem/protocols/SpecialPathServices.h"
#include "settings/SkinSettings.h"
#include "settings/SkinSettingsStore.h"

#include <optional>
#include <string>

void WireApplication()
{
  // The loaded skin's folder holds its media (the texture bundle, themes).
  CServiceStore<SpecialPathServices>::Update([](SpecialPathServices& paths) {
    paths.getMediaDir = []() -> std::optional<std::string> {
      const auto skin = ADDON::CurrentSkin();
      if (skin == nullptr)
        return std::nullopt;
      return skin->Path();
    };
  });
  // Skin.SetBool, Skin.ToggleSetting and the skin conditions reach the
  // loaded skin's settings, which the application's settings file holds.
  CSkinSettings::GetInstance().SetCurrentSkinGetter([]() -> SkinSettingsStorePtr {
    const auto skin = ADDON::CurrentSkin();
    return skin != nullptr ? CSkinSettingsStore::ForSkin(skin->ID()) : nullptr;
  });
}
