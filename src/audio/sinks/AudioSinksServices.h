#pragma once

#include "audio/streams/AEAudioFormat.h"
#include "core/ServiceStore.h"

#include <cstdint>

namespace ActiveAE
{
class CEngineStats;
}

// What the sink thread needs of the engine above it. Called on the sink
// thread with no lock held.
struct AudioSinksServices
{
  // Hands the delay after a write, the frames played, the timestamp of the
  // frame now written and its clock to the engine's statistics (the
  // pointer CONFIGURE carried). Empty: nothing is reported.
  // Filled by: audio/engine (WireAudioEngine).
  CServiceSlot<void(ActiveAE::CEngineStats* stats, const AEDelayInfo& delay, int frames,
                    int64_t pts, int clockId)>
      updateSinkDelay;
};
