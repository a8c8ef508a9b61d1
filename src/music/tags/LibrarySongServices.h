#pragma once

#include "core/ServiceStore.h"

class CSong;

// What the tag loaders ask of the music library above them: the stored song
// behind a musicdb:// path. Any thread.
struct LibrarySongServices
{
  // Filled by: music/database (WireMusicDatabase).
  // The library's song of that id; false when it has none or cannot be
  // opened. Empty: false, no library song is found.
  CServiceSlot<bool(int idSong, CSong& song)> getSong;
};
