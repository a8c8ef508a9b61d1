#pragma once

#include "core/ServiceStore.h"

#include <string>

// What the add-on system asks of the application and of the script runner.
// Any thread, no lock held.
struct AddonsServices
{
  // Filled by: application (WireApplication).
  // The locale of the interface language ("de_DE"), which picks the
  // translated texts of descriptors. Empty: "", so the English texts.
  CServiceSlot<std::string()> getCurrentLocale;
  // Filled by: scripting (WireScripting).
  // An add-on's settings were saved: the monitors of running scripts hear
  // of it. Called by the thread that saved, after the running objects of
  // the add-on reloaded theirs. Empty: no script runs to be told.
  CServiceSlot<void(const std::string& addonId)> onSettingsChanged;
};
