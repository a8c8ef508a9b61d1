#include "addons/kinds/AddonKindsWiring.h"

#include "addons/AddonMgr.h"
#include "addons/kinds/ImageResource.h"
#include "addons/kinds/LanguageResource.h"
#include "addons/kinds/UISoundsResource.h"
#include "gui/LocalizeStringsServices.h"

#include <memory>

namespace
{

template<typename Kind>
void RegisterKind(ADDON::TYPE type)
{
  ADDON::CAddonMgr::GetInstance().RegisterAddonCreator(
      type, [](const ADDON::CPluginExtension* ext) { return std::make_shared<Kind>(ext); },
      [](const ADDON::AddonProps& props) { return std::make_shared<Kind>(props); });
}

} // namespace

void WireAddonKinds()
{
  using namespace ADDON;
  RegisterKind<CImageResource>(ADDON_RESOURCE_IMAGES);
  RegisterKind<CLanguageResource>(ADDON_RESOURCE_LANGUAGE);
  RegisterKind<CUISoundsResource>(ADDON_RESOURCE_UISOUNDS);

  CServiceStore<LocalizeStringsServices>::Update([](LocalizeStringsServices& strings) {
    strings.findLegacyLanguage = [](const std::string& language) {
      std::string id;
      return CLanguageResource::FindLanguageAddonByName(language, id) ? id : std::string();
    };
  });
}
