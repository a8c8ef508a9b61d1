#pragma once

#include "core/ServiceStore.h"

#include <memory>

class CFileItem;

// What the add-on browser reaches in the libraries above it. Empty: as each
// slot says.
struct AddonWindowsServices
{
  // Waits for: the add-on information dialog.
  // Shows the add-on of the item; true when it was shown. Empty: nothing
  // shows, false.
  CServiceSlot<bool(const std::shared_ptr<CFileItem>& item)> showAddonInfo;
};
