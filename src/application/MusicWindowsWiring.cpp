// The application's player and playlists as the music windows reach them.
// Each answer finds the application at call time; before it exists nothing
// plays or records.
#include "application/Application.h"
#include "application/ApplicationPlayer.h"
#include "application/ApplicationWiring.h"
#include "application/AutorunServices.h"
#include "core/ServiceStore.h"
#include "music/cdrip/CDDARipper.h"
#include "music/windows/MusicWindowsServices.h"

namespace
{

// The player belongs to the application, so the pointer is fetched anew for each call and not
// stored.
CApplicationPlayer* Player()
{
  CApplication* application = CApplication::GetCreatedInstance();
  return application != nullptr ? &application->GetAppPlayer() : nullptr;
}

} // namespace

// WireMusicScans fills the scan slots of the same MusicWindowsServices store; this function sets
// only those for playback, recording and ripping.
void WireMusicWindows()
{
  CServiceStore<AutorunServices>::Update([](AutorunServices& autorun) {
    autorun.ripAudioCd = [] { MUSIC_CDRIP::CCDDARipper::GetInstance().RipCD(); };
  });
  CServiceStore<MusicWindowsServices>::Update([](MusicWindowsServices& music) {
    music.getPlaySpeed = [] {
      const CApplicationPlayer* player = Player();
      // The speed is read in a single load, so a change from another thread cannot be seen half
      // done. Without a player the answer is 1.0, normal speed.
      return player != nullptr ? static_cast<float>(player->m_playSpeed.load()) : 1.0f;
    };
    music.canRecord = [] {
      const CApplicationPlayer* player = Player();
      return player != nullptr && player->CanRecord();
    };
    music.isRecording = [] {
      const CApplicationPlayer* player = Player();
      return player != nullptr && player->IsRecording();
    };
    music.record = [](bool on) {
      if (CApplicationPlayer* player = Player())
        player->Record(on);
    };
    music.processAndStartPlaylist = [](const std::string& name, const PLAYLIST::CPlayList& list,
                                       int playlist) {
      CApplication* application = CApplication::GetCreatedInstance();
      // False covers both a missing application and a playlist that did not start.
      return application != nullptr && application->ProcessAndStartPlaylist(name, list, playlist);
    };
    // Before the application exists the choice is dropped, not kept for later.
    music.setForcedNextPlayer = [](int playerCoreId) {
      if (CApplication* application = CApplication::GetCreatedInstance())
        application->SetForcedNextPlayer(playerCoreId);
    };
  });
}
