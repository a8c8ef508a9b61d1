#pragma once

#include "core/ServiceStore.h"

#include <memory>
#include <string>

namespace ADDON
{
class CAddonCallbacks;
class IAddon;
} // namespace ADDON

// What the binary add-ons ask of the add-on GUI and the application above
// them. Called on an add-on status handler's thread or on whatever thread an
// add-on calls back on, with no lock held.
struct BinaryAddonServices
{
  // Filled by: addons/windows (WireAddonWindows).
  // Shows the add-on's settings dialog (saved to disk with the flag); true
  // when the dialog was shown, confirmed or cancelled. Empty: false, so no
  // settings are saved and no restart follows.
  CServiceSlot<bool(const std::shared_ptr<ADDON::IAddon>& addon, bool saveToDisk)>
      showAddonSettings;
  // Filled by: application (WireApplication).
  // The two-letter language code of the current region ("en"). Empty: "".
  CServiceSlot<std::string()> getRegionLanguageCode;
  // Filled by: addons/binary/gui (WireBinaryAddonsGUI).
  // The GUI group's table for the add-on behind the root object, made anew
  // at each registration. Empty: null, no GUI is offered.
  CServiceSlot<void*(ADDON::CAddonCallbacks* root)> registerGUILib;
  // Filled by: addons/binary/gui (WireBinaryAddonsGUI).
  // Drops the root's GUI group and closes the windows its add-on made, which
  // then call nothing more in the library. Also called when the root goes.
  CServiceSlot<void(ADDON::CAddonCallbacks* root)> unregisterGUILib;
};
