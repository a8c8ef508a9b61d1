#pragma once

#include "core/ServiceStore.h"

// What the file front object asks of subsystems built later. Called on the
// thread that uses the file, with no lock held.
struct FileServices
{
  // Waits for: the application's screen saver handling.
  // Keeps the screen saver away during a long copy. Empty: nothing.
  CServiceSlot<void()> resetScreenSaver;
};
