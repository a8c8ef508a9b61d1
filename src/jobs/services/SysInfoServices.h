#pragma once

#include "core/ServiceStore.h"

#include <string>

// What system information takes from subsystems above the jobs: the settings,
// the network layer and the render system. Called on the caller's thread or the
// information job's worker, with no lock held. Empty: the device name and
// addresses are "" and there is no internet.
struct SysInfoServices
{
  // Filled by: settings (WireSettings).
  // The setting "services.devicename", once the settings have been
  // initialised.
  CServiceSlot<std::string()> getDeviceNameSetting;
  // Filled by: jobs/services (WireJobServices).
  // The machine's host name; "" before the network object exists.
  CServiceSlot<std::string()> getHostName;
  // Filled by: jobs/services (WireJobServices).
  // Its internet test: the advanced settings' check addresses over HTTP;
  // may take a while.
  CServiceSlot<bool()> isInternetReachable;
  // Filled by: jobs/services (WireJobServices).
  // The MAC address of the first connected interface; "" when none is
  // connected or before the network object exists.
  CServiceSlot<std::string()> getMacAddress;
  // Filled by: platform/win32 (WirePlatform).
  // The render adapter's description; "" before the render system has a
  // device.
  CServiceSlot<std::string()> getRenderAdapterDescription;
};
