#pragma once

#include "core/ServiceStore.h"

#include <cstdint>

// The advanced settings the file cache reads, from the settings built above it.
// Called on the thread that opens a cached file and on its "FileCache" thread,
// no lock held. Empty: the settings' defaults.
struct FileCacheServices
{
  // Filled by: settings (WireSettings).
  // Advanced settings, network "cachemembuffersize": bytes of the memory
  // ring; 0 caches in a temporary file.
  CServiceSlot<uint32_t()> getCacheMemBufferSize{[] { return uint32_t{20971520}; }};
  // Filled by: settings (WireSettings).
  // Advanced settings, network "readbufferfactor": how many seconds of the
  // read rate the thread keeps ahead of the reader.
  CServiceSlot<float()> getReadBufferFactor{[] { return 4.0f; }};
};
