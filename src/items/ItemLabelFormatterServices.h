#pragma once

#include "core/ServiceStore.h"

#include <string>

// What the label formatter asks of the settings and the path utilities,
// which build above the item model. Any thread, no lock held.
struct ItemLabelFormatterServices
{
  // Settings, once initialised: "filelists.showextensions", read when a
  // formatter is built. Empty: false, as for a missing setting.
  // Filled by: settings (WireSettings).
  CServiceSlot<bool()> showFileExtensions;
  // Path utilities: the display title of a path (CUtil::GetTitleFromPath).
  // Empty: "", no title.
  // Filled by: filesystem/util (WireFileSystemUtil).
  CServiceSlot<std::string(const std::string& path, bool isFolder)> getTitleFromPath;
};
