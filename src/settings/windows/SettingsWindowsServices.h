#pragma once

#include "core/ServiceStore.h"

#include <string>

// What the settings rows ask of choosers not built yet. Called on the GUI
// thread under the GUI lock, from a row's click; each opens a modal dialog.
struct SettingsWindowsServices
{
  // Waits for: the add-on browser.
  // Lets the user choose an add-on of a type (id in and out); 1 when one
  // was chosen. Empty: 0, as when the user cancels.
  CServiceSlot<int(int addonType, std::string& addonId, bool allowEmpty, bool showDetails,
                   bool showInstalled, bool showInstallable, bool showMore)>
      selectAddonId;
};
