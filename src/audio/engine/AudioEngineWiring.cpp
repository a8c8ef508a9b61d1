/*
 * Connects lower-level service slots to the engine, so that the sinks and the settings conditions
 * can call it without including it. The settings slots look the engine up on every call rather
 * than keeping a pointer, so they follow an engine that is created or removed after the wiring.
 */
#include "audio/engine/AudioEngineWiring.h"

#include "audio/engine/AEEngineAccess.h"
#include "audio/engine/EngineStats.h"
#include "audio/sinks/AudioSinksServices.h"
#include "settings/ApplicationSettingConditionsServices.h"

void WireAudioEngine()
{
  CServiceStore<AudioSinksServices>::Update([](AudioSinksServices& sinks) {
    sinks.updateSinkDelay = [](ActiveAE::CEngineStats* stats, const AEDelayInfo& delay, int frames,
                               int64_t pts, int clockId) {
      if (stats)
        stats->UpdateSinkDelay(delay, frames, pts, clockId);
    };
  });
  CServiceStore<ApplicationSettingConditionsServices>::Update(
      [](ApplicationSettingConditionsServices& conditions) {
        conditions.hasAudioEngine = [] { return CAEEngineAccess::GetEngine() != nullptr; };
        // Without an engine the answer is false, so a quality level counts as unsupported.
        conditions.audioEngineSupportsQualityLevel = [](int level) {
          IAE* engine = CAEEngineAccess::GetEngine();
          return engine && engine->SupportsQualityLevel(level);
        };
        conditions.audioEngineIsSettingVisible = [](const std::string& settingId) {
          IAE* engine = CAEEngineAccess::GetEngine();
          return engine && engine->IsSettingVisible(settingId);
        };
      });
}
