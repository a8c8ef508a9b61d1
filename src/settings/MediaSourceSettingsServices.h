#pragma once

#include "core/ServiceStore.h"

// What the sources file needs from subsystems built on top of this one.
// Called on the GUI thread and while the settings load, with no lock held.
// Empty: the sources live in the master profile's folder and no
// wake-on-access discovery is queued.
struct MediaSourceSettingsServices
{
  // Filled by: profiles (WireProfiles).
  // Whether the current profile keeps its own sources.
  CServiceSlot<bool()> currentProfileHasOwnSources;
  // Filled by: network/wakeonaccess (WireWakeOnAccess).
  // Queues the discovery of the hardware addresses of remote hosts; called on
  // each save of the file.
  CServiceSlot<void()> queueMACDiscoveryForAllRemotes;
};
