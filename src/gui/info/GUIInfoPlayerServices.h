#pragma once

#include "core/ServiceStore.h"

// What the info manager's player infos ask of the application built above
// it, which answers them from its player wrapper and volume handling. Called on the GUI thread
// under the GUI lock. Empty: nothing plays and there is no volume to tell (the infos have no
// value).
struct GUIInfoPlayerServices
{
  // Filled by: application (WireApplication).
  // The playing item's position in percent of its length; false when
  // nothing plays.
  CServiceSlot<bool(float& percent)> playerProgress;
  // Filled by: application (WireApplication).
  // The application volume in percent of full; false when there is none.
  CServiceSlot<bool(float& percent)> volume;
  // Waits for: the demux player.
  // The playing item's audio and video details read again from the player
  // after its streams changed; false when no player is active. Empty: false.
  CServiceSlot<bool()> readAVInfo;
};
