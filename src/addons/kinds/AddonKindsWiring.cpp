#include "addons/kinds/AddonKindsWiring.h"

#include "addons/AddonMgr.h"
#include "addons/kinds/ImageResource.h"
#include "addons/kinds/LanguageResource.h"
#include "addons/kinds/PluginSource.h"
#include "addons/kinds/UISoundsResource.h"
#include "addons/kinds/Webinterface.h"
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
  RegisterKind<CPluginSource>(ADDON_SCRIPT);
  RegisterKind<CPluginSource>(ADDON_PLUGIN);
  RegisterKind<CImageResource>(ADDON_RESOURCE_IMAGES);
  RegisterKind<CLanguageResource>(ADDON_RESOURCE_LANGUAGE);
  RegisterKind<CUISoundsResource>(ADDON_RESOURCE_UISOUNDS);
  CAddonMgr::GetInstance().RegisterAddonCreator(
      ADDON_WEB_INTERFACE,
      [](const CPluginExtension* ext) { return std::make_shared<CWebinterface>(ext); },
      [](const AddonProps& props) { return std::make_shared<CWebinterface>(props, "index.html"); });

  CServiceStore<LocalizeStringsServices>::Update([](LocalizeStringsServices& strings) {
    strings.findLegacyLanguage = [](const std::string& language) {
      std::string id;
      return CLanguageResource::FindLanguageAddonByName(language, id) ? id : std::string();
    };
  });
}
