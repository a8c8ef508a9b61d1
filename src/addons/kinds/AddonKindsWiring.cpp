/*
 * Ties the add-on kinds to the rest of the program by filling tables of callbacks. The add-on
 * manager gets pairs of creators, one building an object from a descriptor extension and one from
 * a record of properties. The lifecycle, context-menu, control-factory, setting-condition and
 * string services get slots, so they can reach add-ons without naming the concrete classes. Where
 * a slot receives a plain add-on, it narrows the pointer with a dynamic cast. The callbacks keep
 * no state of their own: they look up the manager, the current skin or the menu manager when
 * called, not when wired.
 */
#include "addons/kinds/AddonKindsWiring.h"

#include "addons/AddonLifecycleServices.h"
#include "addons/AddonMgr.h"
#include "addons/kinds/ContextMenuAddon.h"
#include "addons/kinds/ImageResource.h"
#include "addons/kinds/LanguageResource.h"
#include "addons/kinds/PluginSource.h"
#include "addons/kinds/Service.h"
#include "addons/kinds/SkinInfo.h"
#include "addons/kinds/UISoundsResource.h"
#include "addons/kinds/Webinterface.h"
#include "gui/LocalizeStringsServices.h"
#include "gui/engine/GUIControlFactoryServices.h"
#include "gui/windows/lib/ContextMenuManager.h"
#include "gui/windows/lib/ContextMenuServices.h"
#include "settings/ApplicationSettingConditionsServices.h"

#include <memory>
#include <vector>

namespace
{

// Gives null for a null pointer or an add-on of another kind; otherwise the result shares
// ownership with the argument.
std::shared_ptr<ADDON::CContextMenuAddon>
AsContextMenuAddon(const std::shared_ptr<ADDON::IAddon>& addon)
{
  return std::dynamic_pointer_cast<ADDON::CContextMenuAddon>(addon);
}

// Kind must be constructible from an extension pointer alone and from a record alone. Skins and
// web interfaces need a further argument for the record form, so they are registered by hand
// below.
template<typename Kind>
void RegisterKind(ADDON::TYPE type)
{
  ADDON::CAddonMgr::GetInstance().RegisterAddonCreator(
      type, [](const ADDON::CPluginExtension* ext) { return std::make_shared<Kind>(ext); },
      [](const ADDON::AddonProps& props) { return std::make_shared<Kind>(props); });
}

} // namespace

// The manager makes these kinds' objects through the creators; enabling,
// disabling, installing and removing one reaches the context-menu manager
// and the services through the lifecycle slots, on the thread that changed
// the add-on.
void WireAddonKinds()
{
  ADDON::CAddonMgr& manager = ADDON::CAddonMgr::GetInstance();
  manager.RegisterAddonCreator(
      ADDON::ADDON_CONTEXT_ITEM,
      [](const ADDON::CPluginExtension* ext) {
        return std::make_shared<ADDON::CContextMenuAddon>(ext);
      },
      [](const ADDON::AddonProps& props) {
        return std::make_shared<ADDON::CContextMenuAddon>(props);
      });
  manager.RegisterAddonCreator(
      ADDON::ADDON_SERVICE,
      [](const ADDON::CPluginExtension* ext) { return std::make_shared<ADDON::CService>(ext); },
      [](const ADDON::AddonProps& props) { return std::make_shared<ADDON::CService>(props); });

  CServiceStore<AddonLifecycleServices>::Update([](AddonLifecycleServices& lifecycle) {
    // The cast doubles as the kind check: an add-on that is not a service, or a null pointer, is
    // passed over without an error.
    lifecycle.startService = [](const std::shared_ptr<ADDON::IAddon>& addon) {
      if (auto service = std::dynamic_pointer_cast<ADDON::CService>(addon))
        service->Start();
    };
    lifecycle.stopService = [](const std::shared_ptr<ADDON::IAddon>& addon) {
      if (auto service = std::dynamic_pointer_cast<ADDON::CService>(addon))
        service->Stop();
    };
    lifecycle.registerContextItem = [](const std::shared_ptr<ADDON::IAddon>& addon) {
      CContextMenuManager::Get().Register(AsContextMenuAddon(addon));
    };
    lifecycle.unregisterContextItem = [](const std::shared_ptr<ADDON::IAddon>& addon) {
      CContextMenuManager::Get().Unregister(AsContextMenuAddon(addon));
    };
  });

  CServiceStore<ContextMenuServices>::Update([](ContextMenuServices& menus) {
    menus.getContextMenuAddons = [] {
      // The list is built afresh on each call, so it follows what the manager holds at that
      // moment. When the manager finds nothing, the loop does not run and the caller gets an empty
      // list.
      std::vector<std::shared_ptr<ADDON::CContextMenuAddon>> found;
      ADDON::VECADDONS addons;
      ADDON::CAddonMgr::GetInstance().GetAddons(ADDON::ADDON_CONTEXT_ITEM, addons, true);
      for (const ADDON::AddonPtr& addon : addons)
      {
        // The manager hands out base pointers; an object registered under this type but of another
        // class is left out, so the list holds no null entries.
        if (auto menu = AsContextMenuAddon(addon))
          found.push_back(std::move(menu));
      }
      return found;
    };
    // weak_from_this() on a const add-on gives a pointer to const, hence the cast before it can be
    // handed to the items. The add-on must be owned by a shared_ptr, otherwise lock() yields null
    // and the items get no owner.
    menus.getItems = [](const ADDON::CContextMenuAddon& addon) {
      // Each entry carries its add-on, for its strings and its script.
      const auto owner = std::const_pointer_cast<ADDON::IAddon>(addon.weak_from_this().lock());
      // This is a copy on purpose: GetItems() returns a reference to the add-on's own list, and
      // the owner is set on the copies only, so the stored items stay as they were parsed.
      std::vector<CContextMenuItem> items = addon.GetItems();
      for (CContextMenuItem& item : items)
        item.SetAddon(owner);
      return items;
    };
    menus.getAddonId = [](const ADDON::IAddon& addon) { return addon.ID(); };
  });

  // Skins, resources, web interfaces and plug-in sources.
  using namespace ADDON;
  // Scripts and plug-ins share one class, but the manager looks creators up by type, so each type
  // needs its own registration.
  RegisterKind<CPluginSource>(ADDON_SCRIPT);
  RegisterKind<CPluginSource>(ADDON_PLUGIN);
  RegisterKind<CImageResource>(ADDON_RESOURCE_IMAGES);
  RegisterKind<CLanguageResource>(ADDON_RESOURCE_LANGUAGE);
  RegisterKind<CUISoundsResource>(ADDON_RESOURCE_UISOUNDS);
  // Registered by hand because the record form also needs a resolution.
  CAddonMgr::GetInstance().RegisterAddonCreator(
      ADDON_SKIN, [](const CPluginExtension* ext) { return std::make_shared<CSkinInfo>(ext); },
      [](const AddonProps& props) {
        // DefaultResolution() runs at each creation, not once at registration.
        return std::make_shared<CSkinInfo>(props, CSkinInfo::DefaultResolution());
      });
  CAddonMgr::GetInstance().RegisterAddonCreator(
      ADDON_WEB_INTERFACE,
      [](const CPluginExtension* ext) { return std::make_shared<CWebinterface>(ext); },
      [](const AddonProps& props) { return std::make_shared<CWebinterface>(props, "index.html"); });

  CServiceStore<GUIControlFactoryServices>::Update([](GUIControlFactoryServices& controls) {
    // The comparison is strict: a skin whose API version equals the given one answers false. With
    // no current skin the answer is false too.
    controls.isSkinGuiApiBelow = [](const std::string& version) {
      const auto skin = CurrentSkin();
      return skin != nullptr && skin->APIVersion() < AddonVersion(version);
    };
  });
  CServiceStore<ApplicationSettingConditionsServices>::Update(
      [](ApplicationSettingConditionsServices& conditions) {
        // Answers for the skin with the given id, whether or not it is the one in use. The current
        // skin is taken when its id matches exactly; otherwise the manager is asked, and an
        // unknown id or an object that is not a skin gives false.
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
            // Only a skin fetched from the manager is started here, before it is asked for the
            // file; the current skin is used as it stands.
            skin->Start();
          }
          return skin->HasSkinFile(fileName);
        };
      });
  CServiceStore<LocalizeStringsServices>::Update([](LocalizeStringsServices& strings) {
    // The lookup reports success separately from the id; the slot folds both into one string, so
    // "" means that no language matched.
    strings.findLegacyLanguage = [](const std::string& language) {
      std::string id;
      return CLanguageResource::FindLanguageAddonByName(language, id) ? id : std::string();
    };
  });
}
