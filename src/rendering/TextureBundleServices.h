#pragma once

#include "core/ServiceStore.h"

#include <string>

// The empty behaviour of getSkinTheme (TextureBundleTPK.cpp): the setting
// "lookandfeel.skintheme".
std::string SkinThemeSetting();

// What the skin bundles ask of other subsystems. Called on the thread that
// opens or reads the bundle (the GUI thread, or a texture loading job).
struct TextureBundleServices
{
  // Filled by: application (WireApplication).
  // The chosen skin theme: that setting while a skin is loaded, "" (no theme
  // bundle) before.
  CServiceSlot<std::string()> getSkinTheme{&SkinThemeSetting};
};
