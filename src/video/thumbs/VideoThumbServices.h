#pragma once

#include "core/ServiceStore.h"

#include <map>
#include <string>
#include <vector>

// What the video art loader asks of the libraries above it. Called on the
// loader's thread, no lock held.
struct VideoThumbServices
{
  // Filled by: application (WireMusicLibraryLinks).
  // The music library's art of an artist (mediaType "actor", by name) or
  // an album (mediaType "album", by title and artists) into art. Empty:
  // false, the music library has none.
  CServiceSlot<bool(const std::string& mediaType, const std::string& name,
                    const std::vector<std::string>& artists,
                    std::map<std::string, std::string>& art)>
      getMusicArt;
};
