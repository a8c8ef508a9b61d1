// The playing application behind the AirPlay server's requests.
#include "application/Application.h"
#include "application/ApplicationPlayer.h"
#include "application/ApplicationVolumeHandling.h"
#include "application/ApplicationWiring.h"
#include "network/airplay/AirPlayServices.h"

void WireApplicationAirPlay()
{
  CServiceStore<AirPlayServices>::Update([](AirPlayServices& airplay) {
    airplay.playerState = [] {
      AirPlayPlayerState state;
      CApplication* application = CApplication::GetCreatedInstance();
      if (application == nullptr)
        return state;
      CApplicationPlayer& player = application->GetAppPlayer();
      state.hasPlayer = player.HasPlayer();
      if (!state.hasPlayer)
        return state;
      state.playing = player.IsPlaying();
      state.paused = player.IsPaused();
      state.caching = player.IsCaching();
      state.timeMs = player.GetTime();
      state.totalTimeMs = player.GetTotalTime();
      state.cachePercentage = player.GetCachePercentage();
      return state;
    };
    airplay.seekTime = [](int64_t ms) {
      if (CApplication* application = CApplication::GetCreatedInstance())
        application->GetAppPlayer().SeekTime(ms);
    };
    airplay.seekPercentage = [](float percent) {
      if (CApplication* application = CApplication::GetCreatedInstance())
        application->GetAppPlayer().SeekPercentage(percent);
    };
    airplay.getVolume = [] {
      CApplication* application = CApplication::GetCreatedInstance();
      return application != nullptr ? application->GetAppVolume().GetVolumeRatio() : 0.0f;
    };
    airplay.setVolume = [](float percent) {
      if (CApplication* application = CApplication::GetCreatedInstance())
        application->GetAppVolume().SetVolume(percent, true);
    };
    airplay.setForcedNextPlayer = [](int core) {
      if (CApplication* application = CApplication::GetCreatedInstance())
        application->SetForcedNextPlayer(core);
    };
  });
}
