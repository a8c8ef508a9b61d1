#pragma once

#include "core/ServiceStore.h"

#include <string>

class CTextureArray;

// What GUI textures ask of the picture subsystem. Called on the GUI thread
// under the GUI lock.
struct GUITextureServices
{
  // Filled by: pictures/lib (WirePictures).
  // Large-texture manager: true while the picture is loaded or loading (the
  // frames arrive once ready, empty before), false when it failed. A first
  // request starts the load. Empty: every request fails.
  CServiceSlot<bool(const std::string& path, CTextureArray& frames, bool firstRequest,
                    bool useCache)>
      requestImage;
  // Filled by: pictures/lib (WirePictures).
  // Large-texture manager: drops one use; `immediately` frees it at once.
  CServiceSlot<void(const std::string& path, bool immediately)> dropImage;
};
