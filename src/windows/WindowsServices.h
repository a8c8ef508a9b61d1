#pragma once

#include "core/ServiceStore.h"

class CFileItem;

// What the view states ask of the play queue and the profiles. GUI thread,
// no lock held.
struct WindowsServices
{
  // Filled by: windows (WireWindows).
  // The playlist the play queue plays now: 0 music, 1 video, -1 none.
  // Empty: -1.
  CServiceSlot<int()> getCurrentPlaylist{[] { return -1; }};
  // Filled by: windows (WireWindows).
  // Whether the item is a playlist file the playlist loaders read. Empty:
  // false.
  CServiceSlot<bool(const CFileItem& item)> isPlaylist;
  // Filled by: application (WireApplication).
  // Whether the current profile may change the sources. Empty: true, the
  // master profile's right, which is the only profile while no profiles
  // manager exists.
  CServiceSlot<bool()> canWriteSources{[] { return true; }};
};
