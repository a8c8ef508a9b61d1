#pragma once

#include "core/ServiceStore.h"

// What the player's on-screen dialogs read of the application, built above
// them. GUI thread, in the dialogs' frame steps, under the GUI lock.
struct PlayerOsdServices
{
  // Filled by: application (WireApplication).
  // A player object exists. Empty: none.
  CServiceSlot<bool()> hasPlayer;
  // Filled by: application (WireApplication).
  // The player is playing. Empty: not playing.
  CServiceSlot<bool()> isPlaying;
  // Filled by: application (WireApplication).
  // The playing time in seconds. Empty: 0.
  CServiceSlot<double()> getTime;
  // Filled by: application (WireApplication).
  // The total time of the playing item in seconds. Empty: 0.
  CServiceSlot<double()> getTotalTime;
  // Filled by: application (WireApplication).
  // Muted by the audio engine or a peripheral. Empty: not muted.
  CServiceSlot<bool()> isMuted;
  // Filled by: application (WireApplication).
  // The volume level, 0..1. Empty: full.
  CServiceSlot<float()> getVolume{[] { return 1.0f; }};
};
