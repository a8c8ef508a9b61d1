#pragma once

#include "core/ServiceStore.h"

#include <string>

// What the PVR manager asks of the live-TV windows, which are built above
// it. Empty: no windows, nothing is remembered or observed.
struct PVRGUIServices
{
  // Filled by: pvr/windows (WirePVRWindows).
  // Remembers the path as the selection of its kind (TV or radio), so that
  // the windows select that channel when they open again. Any thread, no
  // manager lock held; takes only the windows' path lock.
  CServiceSlot<void(bool radio, const std::string& path)> setSelectedItemPath{
      [](bool, const std::string&) {}};
  // Filled by: pvr/windows (WirePVRWindows).
  // Has every live-TV window register its observers with the model. The
  // manager thread once the manager has started with clients, no manager
  // lock held.
  CServiceSlot<void()> attachObservers{[] {}};
};
