#include "addons/kinds/AddonKindsWiring.h"

#include "addons/AddonLifecycleServices.h"
#include "addons/AddonMgr.h"
#include "addons/kinds/ContextMenuAddon.h"
#include "addons/kinds/Service.h"
#include "gui/windows/lib/ContextMenuManager.h"
#include "gui/windows/lib/ContextMenuServices.h"

#include <memory>
#include <vector>

namespace
{

std::shared_ptr<ADDON::CContextMenuAddon>
AsContextMenuAddon(const std::shared_ptr<ADDON::IAddon>& addon)
{
  return std::dynamic_pointer_cast<ADDON::CContextMenuAddon>(addon);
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
      std::vector<std::shared_ptr<ADDON::CContextMenuAddon>> found;
      ADDON::VECADDONS addons;
      ADDON::CAddonMgr::GetInstance().GetAddons(ADDON::ADDON_CONTEXT_ITEM, addons, true);
      for (const ADDON::AddonPtr& addon : addons)
      {
        if (auto menu = AsContextMenuAddon(addon))
          found.push_back(std::move(menu));
      }
      return found;
    };
    menus.getItems = [](const ADDON::CContextMenuAddon& addon) {
      // Each entry carries its add-on, for its strings and its script.
      const auto owner = std::const_pointer_cast<ADDON::IAddon>(addon.weak_from_this().lock());
      std::vector<CContextMenuItem> items = addon.GetItems();
      for (CContextMenuItem& item : items)
        item.SetAddon(owner);
      return items;
    };
    menus.getAddonId = [](const ADDON::IAddon& addon) { return addon.ID(); };
  });
}
