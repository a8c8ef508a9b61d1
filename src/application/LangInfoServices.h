#pragma once

#include "core/ServiceStore.h"

#include <cstdint>
#include <string>

// What the language information asks of the subsystems built above it or
// not built yet (it finds the language add-ons, loads their strings and
// reloads the skin itself). Called on the main thread while a language
// loads or a regional unit changes, with no lock held.
struct LangInfoServices
{
  // Filled by: application (WireWeather).
  // Told of the new language or units. Empty: nothing.
  CServiceSlot<void()> refreshWeather;
  // Filled by: application (WireApplicationPVR).
  // Told of the new language. Empty: nothing.
  CServiceSlot<void()> languageChanged;
};
