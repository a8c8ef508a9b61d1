#pragma once

#include "core/ServiceStore.h"

// What the engine needs of the audio parts not built into it yet.
struct AudioEngineServices
{
  // Whether the AC-3 encoder can take the mix. Empty: no encoder, so the
  // engine keeps PCM output instead of transcoding.
  // Waits for: pass-through encoder.
  CServiceSlot<bool()> canTranscode;
};
