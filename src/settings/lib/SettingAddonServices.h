#pragma once

#include "core/ServiceStore.h"

#include <string>

// What add-on settings ask of the add-on system. Called while setting
// definitions load, on the loading thread, with no settings lock held.
struct SettingAddonServices
{
  // Filled by: addons (WireAddons).
  // The add-on type of an extension point ("vrin.python.weather" and the like).
  // Empty: 0, unknown.
  CServiceSlot<int(const std::string& extensionPoint)> translateAddonType;
};
