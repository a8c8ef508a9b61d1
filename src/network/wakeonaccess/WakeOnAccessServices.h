#pragma once

#include "core/ServiceStore.h"

// What a wake asks of the application, built above it. Any thread, no lock
// held.
struct WakeOnAccessServices
{
  // Filled by: application (WireApplication).
  // Something is playing: a failed wake off the GUI thread then shows no
  // toast over the picture. Empty: nothing plays.
  CServiceSlot<bool()> isPlaying;
};
