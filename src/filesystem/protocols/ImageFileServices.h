#pragma once

#include "core/ServiceStore.h"

#include <string>

// What the image:// file asks of the texture cache, which is built above the
// file system. Any thread (often a thumbnail loader's), no lock held.
struct ImageFileServices
{
  // Filled by: pictures/lib (WirePictures).
  // CTextureCache::LookupCachedImage without the compressed variant: the path
  // of the cached copy of the image URL, "" when it is not cached. Empty: "".
  CServiceSlot<std::string(const std::string& imageUrl)> lookupCachedImage;
  // Filled by: pictures/lib (WirePictures).
  // CTextureCache::CacheImageNow: caches the image at once (waiting for a
  // caching job of the same image already running) and answers the cached
  // copy's path, "" when it cannot be cached. Empty: "".
  CServiceSlot<std::string(const std::string& imageUrl)> cacheImageNow;
};
