#pragma once

#include "core/ServiceStore.h"

#include <string>

// What system information takes from subsystems above the jobs: the
// settings, the network layer and the render system; nobody fills them yet.
// Called on the caller's thread or the information job's worker, with no
// lock held. Empty: the device name and addresses are "" and there is no
// internet.
struct SysInfoServices
{
  // Nobody yet (the settings will): the setting "services.devicename".
  CServiceSlot<std::string()> getDeviceNameSetting;
  // Nobody yet (the network layer will): the machine's host name.
  CServiceSlot<std::string()> getHostName;
  // Nobody yet (the network client will): its internet test; may take a while.
  CServiceSlot<bool()> isInternetReachable;
  // Nobody yet (the network layer will): of the first connected interface.
  CServiceSlot<std::string()> getMacAddress;
  // Nobody yet (the render system will).
  CServiceSlot<std::string()> getRenderAdapterDescription;
};
