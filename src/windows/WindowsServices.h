#pragma once

#include "core/ServiceStore.h"

class CFileItem;

// What the view states ask of subsystems not built yet. GUI thread, no lock
// held.
struct WindowsServices
{
  // Waits for: the playlist player.
  // The playlist that plays now: 0 music, 1 video. Empty: -1, none.
  CServiceSlot<int()> getCurrentPlaylist{[] { return -1; }};
  // Waits for: the playlist player.
  // Whether the item is a playlist file the playlist loaders read. Empty:
  // false.
  CServiceSlot<bool(const CFileItem& item)> isPlaylist;
  // Filled by: application (WireApplication).
  // Whether the current profile may change the sources. Empty: true, the
  // master profile's right, which is the only profile while no profiles
  // manager exists.
  CServiceSlot<bool()> canWriteSources{[] { return true; }};
};
