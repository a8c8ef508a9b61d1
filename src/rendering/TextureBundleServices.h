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
  // Waits for: the skin.
  // The chosen skin theme.
  CServiceSlot<std::string()> getSkinTheme{&SkinThemeSetting};
};
