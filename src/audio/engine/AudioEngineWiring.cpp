#include "audio/engine/AudioEngineWiring.h"

#include "audio/engine/EngineStats.h"
#include "audio/sinks/AudioSinksServices.h"

void WireAudioEngine()
{
  CServiceStore<AudioSinksServices>::Update([](AudioSinksServices& sinks) {
    sinks.updateSinkDelay = [](ActiveAE::CEngineStats* stats, const AEDelayInfo& delay, int frames,
                               int64_t pts, int clockId) {
      if (stats)
        stats->UpdateSinkDelay(delay, frames, pts, clockId);
    };
  });
}
