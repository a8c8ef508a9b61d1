#include "application/ApplicationWiring.h"

#include "application/SkinInfo.h"
#include "filesystem/protocols/SpecialPathServices.h"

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
}
