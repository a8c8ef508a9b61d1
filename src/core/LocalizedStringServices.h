#pragma once

#include "core/ServiceStore.h"

#include <cstdint>
#include <string>

// The texts of the language files, which are read above every library that
// shows text; the one table for them. Any thread, no lock held.
struct LocalizedStringServices
{
  // Filled by: gui (WireGui).
  // The application's string table: the text of the current language (or
  // the skin's) for a string id. Empty: "", as for an id without a text.
  CServiceSlot<std::string(uint32_t id)> getLocalizedString;
};
