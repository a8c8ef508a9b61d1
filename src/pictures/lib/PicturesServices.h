#pragma once

#include "core/ServiceStore.h"

#include <cstdint>
#include <string>
#include <vector>

// What the texture cache's jobs ask of subsystems above them. Called on job
// worker threads (or a caller caching at once) with no lock of the cache held.
struct PicturesServices
{
  // Filled by: pictures/lib (WirePictures).
  // Music thumb loader: the picture embedded in the music file at path, its
  // bytes and MIME type, read through the tag loader; false when the file
  // has none. Empty: false, no embedded art, and the path is then tried as a
  // picture itself.
  CServiceSlot<bool(const std::string& path, std::vector<uint8_t>& data, std::string& mimeType)>
      getEmbeddedThumb;
};
