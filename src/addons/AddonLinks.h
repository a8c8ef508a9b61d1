#pragma once

#include "addons/Addon.h"
#include "addons/AddonType.h"

#include <cstdint>
#include <string>

namespace ADDON
{

// What add-on objects ask of the manager about other objects of their id.
// Any thread, no lock of the caller's held.

// The registered running objects of the id reload their settings (a saved
// value reaches a script at once); false when none is registered.
bool ReloadRunningSettings(const std::string& id);

// The enabled add-on of that id (of that type unless ADDON_UNKNOWN), made
// anew; false when there is none.
bool GetEnabledAddon(const std::string& id, AddonPtr& addon, TYPE type = ADDON_UNKNOWN);

// String `number` of the enabled add-on of that id; "" when there is no such
// add-on or it has no such string.
std::string GetEnabledAddonString(const std::string& id, uint32_t number);

} // namespace ADDON
