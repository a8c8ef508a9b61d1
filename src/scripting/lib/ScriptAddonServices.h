#pragma once

#include "core/ServiceStore.h"

#include <string>

// What a script's add-on object asks of the add-on settings dialog above
// it. Called on the script's thread with its interpreter lock let go.
struct ScriptAddonServices
{
  // Filled by: application (WireApplicationScripting).
  // Shows the add-on's settings dialog, saving to disk, and returns once it
  // is closed. Empty: nothing is shown and nothing saved.
  CServiceSlot<void(const std::string& addonId)> showAddonSettings;
  // Filled by: application (WireApplicationScripting).
  // The id of the add-on the settings dialog shows while it is active
  // (closing included). Empty: "", so settings are stored at once.
  CServiceSlot<std::string()> settingsDialogAddonId;
};
