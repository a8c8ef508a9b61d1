#pragma once

#include "core/ServiceStore.h"

#include <cstdint>
#include <string>

// What the date and time formatting asks of the regional settings and the
// language files, both built above core. Filled by the language information
// once it exists; any thread, no lock held. Every slot answers "" while
// empty: no format, no symbol, no name.
struct DateTimeServices
{
  // Filled by: application (WireApplication).
  // Regional settings: the long or short date format ("DD/MM/YYYY").
  CServiceSlot<std::string(bool longDate)> getDateFormat;
  // Filled by: application (WireApplication).
  // Regional settings: the time format ("HH:mm:ss").
  CServiceSlot<std::string()> getTimeFormat;
  // Filled by: application (WireApplication).
  // Regional settings: the AM or PM symbol.
  CServiceSlot<std::string(bool pm)> getMeridiemSymbol;
  // Language files: the day and month names (ids 11-17, 21-32, 41-47, 51-62).
  CServiceSlot<std::string(uint32_t id)> getLocalizedString;
};
