#pragma once

#include "core/ServiceStore.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CContextMenuButtons;
class CContextMenuItem;
class CFileItem;
namespace ADDON
{
class IAddon;
class CContextMenuAddon;
} // namespace ADDON

// What the context menus ask of the add-on system, the context-menu dialog
// and the script runner. Called on the GUI
// thread, and for the add-on entries also on the add-on jobs' worker
// threads, never under the manager's lock. Empty: no add-ons, no dialog
// (nothing chosen), no script runs.
struct ContextMenuServices
{
  // Filled by: addons/kinds (WireAddonKinds).
  // The enabled context-menu add-ons.
  CServiceSlot<std::vector<std::shared_ptr<ADDON::CContextMenuAddon>>()> getContextMenuAddons;
  // Filled by: addons/kinds (WireAddonKinds).
  // Its entries in its order, each carrying the add-on.
  CServiceSlot<std::vector<CContextMenuItem>(const ADDON::CContextMenuAddon& addon)> getItems;
  // Filled by: addons/kinds (WireAddonKinds).
  // Its id.
  CServiceSlot<std::string(const ADDON::IAddon& addon)> getAddonId;
  // Filled by: gui/windows/lib (WireWindowsLib).
  // Its localized string of that number, in the interface language ("" when
  // it has none); the add-on reads its strings on the first call. Empty: "".
  CServiceSlot<std::string(ADDON::IAddon& addon, uint32_t id)> getAddonString;
  // Filled by: dialogs (WireDialogs).
  // The context-menu dialog: the chosen button id, -1 for none.
  CServiceSlot<int(const CContextMenuButtons& buttons)> showAndGetChoice{
      [](const CContextMenuButtons&) { return -1; }};
  // Filled by: scripting/bindings (WireBindings).
  // Runs the add-on's script at library on its own thread with its own copy
  // of the item; -1 when it could not be started. Empty: -1.
  CServiceSlot<int(const std::string& library, const std::shared_ptr<ADDON::IAddon>& addon,
                   const std::shared_ptr<CFileItem>& item)>
      executeAsync{[](const std::string&, const std::shared_ptr<ADDON::IAddon>&,
                      const std::shared_ptr<CFileItem>&) { return -1; }};
};
