#pragma once

#include "core/ServiceStore.h"

#include <string>

// What the weather labels ask of the weather service above the GUI. Called
// on the GUI thread with the GUI lock held; each call may start a due
// refresh in the background, never waits for it.
struct GUIInfoWeatherServices
{
  // Filled by: application (WireWeather).
  // The weather text of that id: 10 the location, 21 the conditions icon,
  // 22 the conditions, 23 the temperature. Empty: "".
  CServiceSlot<std::string(int info)> weatherInfo;
  // Filled by: application (WireWeather).
  // Whether a refresh has completed. Empty: false.
  CServiceSlot<bool()> isFetched;
  // Filled by: application (WireWeather).
  // The name of the user's temperature unit ("°C"). Empty: "".
  CServiceSlot<std::string()> temperatureUnit;
};
