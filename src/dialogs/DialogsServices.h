#pragma once

#include "core/ServiceStore.h"

// What the common dialogs ask of subsystems not built yet. Called on the
// thread that opens a dialog, with no lock held.
struct DialogsServices
{
  // Waits for: the GUI audio manager.
  // Turns the GUI sounds off (false) and back on (true), so that the
  // presses of a lock code make no sound. Empty: nothing to turn off.
  CServiceSlot<void(bool enable)> enableGuiSounds;
};
