#pragma once

#include "core/ServiceStore.h"

#include <string>

// What the utilities ask of subsystems built after them. Called on the
// thread of the utility call (the window slots on the helper thread that
// waits for a started program), with no lock held.
struct Win32UtilServices
{
  // Filled by: platform/win32 (WirePlatform).
  // Window system: minimises, or restores and raises, the application window,
  // on the main thread through the application messenger (returns at once).
  // Empty: the window is left as it is.
  CServiceSlot<void()> minimizeAppWindow;
  // Filled by: platform/win32 (WirePlatform).
  CServiceSlot<void()> restoreAppWindow;
  // Filled by: application (WireApplication).
  // Application: uses the platform's user folders rather than running
  // portable. Empty: the start-up default, true.
  CServiceSlot<bool()> usePlatformDirectories{[] { return true; }};
};
