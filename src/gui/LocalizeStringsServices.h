#pragma once

#include "core/ServiceStore.h"

#include <string>

// What the localized-string tables ask of the add-on system. Called on the
// thread that loads a table (the GUI thread for the application's table),
// with the table's change lock held and no lock of the caller.
struct LocalizeStringsServices
{
  // Filled by: addons/kinds (WireAddonKinds).
  // The id of the enabled language add-on whose id, locale or name is a
  // language folder name that does not exist, "" when none is. Empty: "".
  CServiceSlot<std::string(const std::string& language)> findLegacyLanguage;
};
