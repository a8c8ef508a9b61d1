#pragma once

#include "core/ServiceStore.h"

#include <string>

// What the video info tag asks of the libraries above it. Any thread, no lock held.
struct VideoInfoTagServices
{
  // Filled by: pictures/lib (WirePictures).
  // The image:// form of a cast member's picture for remote clients (no
  // type, no options). Empty: the location unchanged.
  CServiceSlot<std::string(const std::string& image)> getWrappedImageUrl{
      [](const std::string& image) { return image; }};
};
