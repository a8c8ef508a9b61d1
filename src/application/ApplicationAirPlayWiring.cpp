// The playing application behind the AirPlay server's requests.
#include "application/Application.h"
#include "application/ApplicationPlayer.h"
#include "application/ApplicationVolumeHandling.h"
#include "application/ApplicationWiring.h"
#include "application/IActionListener.h"
#include "network/airplay/AirPlayServices.h"
#include "player/audioonly/PAPlayer.h"

#include <functional>
#include <mutex>

namespace
{

// The AirTunes receiver's view of the actions: registered while it has a
// listener, never consuming one.
class CAirTunesActions : public IActionListener
{
public:
  // Swaps the listener in the order unregister, store, register. An empty function therefore
  // leaves this object unregistered and ends the calls. With no application created it returns
  // before touching m_listener, so the new listener is dropped and not kept for later.
  void Set(std::function<void(const CAction&)> listener)
  {
    CApplication* application = CApplication::GetCreatedInstance();
    if (application == nullptr)
      return;
    // Unregistered first: the application calls OnAction under its
    // listener lock, so no call runs on once this returns.
    application->UnregisterActionListener(this);
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_listener = std::move(listener);
    }
    if (m_listener)
      application->RegisterActionListener(this);
  }

  bool OnAction(const CAction& action) override
  {
    // Copied under the lock and called outside it: m_lock is not recursive, so holding it through
    // the call would block a listener that gets back to Set.
    std::function<void(const CAction&)> listener;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      listener = m_listener;
    }
    if (listener)
      listener(action);
    return false;
  }

private:
  std::mutex m_lock;
  std::function<void(const CAction&)> m_listener;
};

CAirTunesActions& AirTunesActions()
{
  // One object for the whole process, built at first use. Unregistering works by address, so Set
  // has to run on the same object each time.
  static CAirTunesActions actions;
  return actions;
}

} // namespace

void WireApplicationAirPlay()
{
  // These functions hold no pointer to the application but look it up at each call. They can be
  // wired before it exists; until then a request does nothing or gets a default value.
  CServiceStore<AirPlayServices>::Update([](AirPlayServices& airplay) {
    airplay.playerState = [] {
      AirPlayPlayerState state;
      CApplication* application = CApplication::GetCreatedInstance();
      if (application == nullptr)
        return state;
      CApplicationPlayer& player = application->GetAppPlayer();
      state.hasPlayer = player.HasPlayer();
      // Without a player the remaining fields keep the defaults of AirPlayPlayerState.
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
      // Handed out as GetVolumeRatio gives it, with no conversion to the percent that setVolume
      // takes.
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

  CServiceStore<AirTunesServices>::Update([](AirTunesServices& airtunes) {
    airtunes.setActionListener = [](std::function<void(const CAction&)> listener) {
      AirTunesActions().Set(std::move(listener));
    };
    airtunes.setPlayerTimes = [](int64_t elapsedMs, int64_t totalMs) {
      CApplication* application = CApplication::GetCreatedInstance();
      if (application == nullptr)
        return;
      // Only the audio-only player plays the receiver's pipe.
      if (const auto player = std::dynamic_pointer_cast<PAPlayer>(
              application->GetAppPlayer().GetInternal()))
      {
        // The cast gives null both for no player and for one of another kind, and the times are
        // then dropped. The shared pointer keeps the player alive through both calls, even if the
        // application lets go of it in between.
        player->SetTime(elapsedMs);
        player->SetTotalTime(totalMs);
      }
    };
  });
}
