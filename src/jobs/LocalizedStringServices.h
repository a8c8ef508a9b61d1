#pragma once

#include "core/ServiceStore.h"

#include <cstdint>
#include <string>

// The texts of the language files, which are read above the jobs and every
// library that shows text. Any thread, no lock held.
struct LocalizedStringServices
{
  // Filled by: gui (WireGui).
  // The localized-string table: the text of the current language for a string
  // id. Empty: "", as for an id without a text.
  CServiceSlot<std::string(uint32_t id)> getLocalizedString;
};
