#pragma once

#include "core/ServiceStore.h"

#include <cstdint>

// The advanced settings the file cache reads, from the settings built above
// it. Called on the thread that opens a cached file and on its "FileCache" thread, no lock held.
// Empty: the settings' defaults.
struct FileCacheServices
{
  // Advanced settings, network "cachemembuffersize": bytes of the memory
  // ring; 0 caches in a temporary file.
  // Filled by: settings (WireSettings).
  CServiceSlot<uint32_t()> getCacheMemBufferSize{[] { return uint32_t{20971520}; }};
  // Advanced settings, network "readbufferfactor": how many seconds of the
  // read rate the thread keeps ahead of the reader.
  // Filled by: settings (WireSettings).
  CServiceSlot<float()> getReadBufferFactor{[] { return 4.0f; }};
};
