#pragma once

#include "core/ServiceStore.h"

#include <string>

// What the input paths ask of the GUI engine, which is built above them.
// Called on the main thread with no lock of this subsystem held.
struct ButtonTranslatorServices
{
  // Waits for: the window manager.
  // Window manager: the window that receives input (the topmost modal
  // dialog, else the active window). Read by the input paths before they
  // translate a key. Empty: 9999, no window.
  CServiceSlot<int()> getActiveWindowForInput{[] { return 9999; }};
};
