#pragma once

#include "core/ServiceStore.h"

#include <string>

// What the input streams reach above them or not built yet. Called on the
// player thread, no lock held.
struct InputStreamServices
{
  // Filled by: platform/win32 (WirePlatform).
  // The root path of the default optical drive; empty: "" (no drive).
  CServiceSlot<std::string()> getOpticalDriveRoot;
};
