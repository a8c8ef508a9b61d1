#pragma once

#include "core/ServiceStore.h"

#include <string>

// The regional settings as scripts read them.
struct ScriptRegionInfo
{
  // The interface language's English name ("English").
  std::string languageName;
  std::string regionName;
  // The region's locale text ("en_US"), from which its code is made.
  std::string regionLocale;
  std::string dateLong;
  std::string dateShort;
  std::string time;
  bool use24HourClock = false;
  std::string temperatureUnit;
  std::string speedUnit;
};

// What the scripts' module functions ask of the subsystems above them.
// Called on a script's thread with the interpreter lock held and no lock of
// the program's.
struct ScriptApiServices
{
  // The current language and region. Empty: every text empty.
  // Filled by: application (WireApplication).
  CServiceSlot<ScriptRegionInfo()> currentRegion;
  // Seconds since the last user input. Empty: 0.
  // Filled by: application (WireApplication).
  CServiceSlot<int()> globalIdleTime;
};
