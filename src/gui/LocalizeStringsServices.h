#pragma once

#include "core/ServiceStore.h"

#include <string>

// What the localized-string tables ask of the add-on system. Called on the
// thread that loads a table (the GUI thread for the application's table),
// with the table's change lock held and no lock of the caller.
struct LocalizeStringsServices
{
  // Waits for: the language add-ons.
  // The name of an installed language add-on that matches a language folder
  // name that does not exist, "" when none does. Empty: "".
  CServiceSlot<std::string(const std::string& language)> findLegacyLanguage;
};
