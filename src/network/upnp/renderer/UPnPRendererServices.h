#pragma once

#include "core/ServiceStore.h"

#include <cstdint>
#include <memory>

class CFileItem;

// The playing application in one call, so one answer does not mix two
// players.
struct UPnPRendererPlayerState
{
  bool playing = false;
  bool paused = false;
  int64_t timeMs = 0;
  int64_t totalTimeMs = 0;
};

// What the renderer asks of the application above it. Empty: nothing plays,
// no item, and the requests do nothing.
struct UPnPRendererServices
{
  // Any thread, no renderer lock needed (the player wrapper locks itself).
  // Filled by: application (WireApplicationUPnPRenderer).
  CServiceSlot<UPnPRendererPlayerState()> playerState;
  // A copy of the application's current item; on the main thread.
  // Filled by: application (WireApplicationUPnPRenderer).
  CServiceSlot<std::shared_ptr<CFileItem>()> playingItem;
  // Seeks the playing file (a stack as a whole) to the second; waits for
  // the main thread, so the caller holds no lock the main thread takes.
  // Filled by: application (WireApplicationUPnPRenderer).
  CServiceSlot<void(double seconds)> seekTime;
  // The volume as a percentage, stored and announced; any thread.
  // Filled by: application (WireApplicationUPnPRenderer).
  CServiceSlot<void(float percent)> setVolume;
  // Mutes or unmutes when the wanted state differs from the current one;
  // any thread.
  // Filled by: application (WireApplicationUPnPRenderer).
  CServiceSlot<void(bool muted)> setMuted;
};
