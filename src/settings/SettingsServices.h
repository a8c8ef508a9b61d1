#pragma once

#include "core/ServiceStore.h"

#include <string>

// What the application's settings ask of the subsystems above them. Called
// on the main thread while the settings load and save.
struct SettingsServices
{
  // Filled by: profiles (WireProfiles).
  // The current profile's settings file. Empty: the master profile's
  // "special://masterprofile/guisettings.xml".
  CServiceSlot<std::string()> getSettingsFile{
      [] { return std::string("special://masterprofile/guisettings.xml"); }};
};
