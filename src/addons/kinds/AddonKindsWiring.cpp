#include "addons/kinds/AddonKindsWiring.h"

#include "addons/AddonMgr.h"
#include "addons/kinds/ImageResource.h"
#include "addons/kinds/LanguageResource.h"
#include "addons/kinds/PluginSource.h"
#include "addons/kinds/SkinInfo.h"
#include "addons/kinds/UISoundsResource.h"
#include "addons/kinds/Webinterface.h"
#include "gui/LocalizeStringsServices.h"
#include "gui/engine/GUIControlFactoryServices.h"
#include "settings/ApplicationSettingConditionsServices.h"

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
      ADDON_SKIN, [](const CPluginExtension* ext) { return std::make_shared<CSkinInfo>(ext); },
      [](const AddonProps& props) {
        return std::make_shared<CSkinInfo>(props, CSkinInfo::DefaultResolution());
      });
  CAddonMgr::GetInstance().RegisterAddonCreator(
      ADDON_WEB_INTERFACE,
      [](const CPluginExtension* ext) { return std::make_shared<CWebinterface>(ext); },
      [](const AddonProps& props) { return std::make_shared<CWebinterface>(props, "index.html"); });

  CServiceStore<GUIControlFactoryServices>::Update([](GUIControlFactoryServices& controls) {
    controls.isSkinGuiApiBelow = [](const std::string& version) {
      const auto skin = CurrentSkin();
      return skin != nullptr && skin->APIVersion() < AddonVersion(version);
    };
  });
  CServiceStore<ApplicationSettingConditionsServices>::Update(
      [](ApplicationSettingConditionsServices& conditions) {
        conditions.skinHasFile = [](const std::string& skinId, const std::string& fileName) {
          std::shared_ptr<CSkinInfo> skin = CurrentSkin();
          if (skin == nullptr || skin->ID() != skinId)
          {
            AddonPtr addon;
            if (!CAddonMgr::GetInstance().GetAddon(skinId, addon, ADDON_SKIN))
              return false;
            skin = std::dynamic_pointer_cast<CSkinInfo>(addon);
            if (skin == nullptr)
              return false;
            skin->Start();
          }
          return skin->HasSkinFile(fileName);
        };
      });
  CServiceStore<LocalizeStringsServices>::Update([](LocalizeStringsServices& strings) {
    strings.findLegacyLanguage = [](const std::string& language) {
      std::string id;
      return CLanguageResource::FindLanguageAddonByName(language, id) ? id : std::string();
    };
  });
}
