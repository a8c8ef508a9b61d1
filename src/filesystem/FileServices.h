#pragma once

#include "core/ServiceStore.h"

// What the file front object asks of subsystems built later. Called on the
// thread that uses the file, with no lock held.
struct FileServices
{
  // Filled by: application (WireApplication).
  // Keeps the screen saver away during a long copy: asks the main thread
  // through the application messenger and returns at once. Empty: nothing.
  CServiceSlot<void()> resetScreenSaver;
};
