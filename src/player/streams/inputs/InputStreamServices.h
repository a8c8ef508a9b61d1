#pragma once

#include "core/ServiceStore.h"

#include <string>

// What the input streams reach above them or not built yet. Called on the
// player thread, no lock held.
struct InputStreamServices
{
  // Waits for: the playlists and playback queue.
  // The variant of an HLS master playlist with the highest bandwidth not
  // above bitsPerSecond, relative URLs resolved; the master itself when it
  // cannot be read or names no variant. Empty: "" (the caller then plays
  // the master as given).
  CServiceSlot<std::string(const std::string& masterUrl, int bitsPerSecond)>
      selectStreamByBandwidth;
  // Filled by: platform/win32 (WirePlatform).
  // The root path of the default optical drive; empty: "" (no drive).
  CServiceSlot<std::string()> getOpticalDriveRoot;
};
