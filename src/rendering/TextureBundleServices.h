#pragma once

#include "core/ServiceStore.h"

#include <memory>
#include <string>

class CTPKFReader;

// The empty behaviours of the bundle slots (TextureBundleTPK.cpp): a reader
// of the caller's own, null when the file cannot be opened; the setting
// "lookandfeel.skintheme".
std::shared_ptr<CTPKFReader> OpenOwnBundleReader(const std::string& path);
std::string SkinThemeSetting();

// What the skin bundles ask of other subsystems. Called on the thread that
// opens or reads the bundle (the GUI thread, or a texture loading job).
struct TextureBundleServices
{
  // Bundle-archive registry of the virtual file system: the shared reader of
  // a bundle path (reopened when the file changed since), null when it
  // cannot be opened. Nobody yet: the archive registry.
  CServiceSlot<std::shared_ptr<CTPKFReader>(const std::string& path)> getReader{
      &OpenOwnBundleReader};
  // Bundle-archive registry: forgets a path. Nobody yet: the archive registry.
  CServiceSlot<void(const std::string& path)> releaseReader;
  // The chosen skin theme. Nobody yet: the skin.
  CServiceSlot<std::string()> getSkinTheme{&SkinThemeSetting};
};
