#pragma once

#include "core/ServiceStore.h"

#include <string>

// What the resource add-ons ask of the application when one of them is
// installed. GUI thread, no lock held.
struct ResourceServices
{
  // Filled by: application (WireApplication).
  // Loads the interface language of that add-on id again and has the
  // services that depend on it reload. Empty: nothing is reloaded.
  CServiceSlot<void(const std::string& addonId)> reloadLanguage;
};
