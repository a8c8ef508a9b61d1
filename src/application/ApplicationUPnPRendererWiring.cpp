// The playing application behind the UPnP renderer's actions and state.
#include "application/Application.h"
#include "application/ApplicationPlayer.h"
#include "application/ApplicationVolumeHandling.h"
#include "application/ApplicationWiring.h"
#include "application/lib/ApplicationMessenger.h"
#include "items/FileItem.h"
#include "network/upnp/UPnPServices.h"
#include "network/upnp/renderer/UPnPRendererServices.h"

// Fills the function slots of the UPnP services so that network code can read and steer the
// application without depending on it. Each slot looks the application up when it is called, not
// when it is wired, and does nothing or returns an empty result while there is none. Reads and
// volume changes run directly on the calling thread, while a seek is passed on as a message.
void WireApplicationUPnPRenderer()
{
  // The UPnP player's track changes reach the application's item, which the
  // player wrapper and the windows read; DoAudioWork runs on the main thread.
  CServiceStore<UPnPServices>::Update([](UPnPServices& upnp) {
    upnp.setPlayingItem = [](const CFileItem& item) {
      if (CApplication* application = CApplication::GetCreatedInstance())
        application->CurrentFileItem() = item;
    };
  });
  CServiceStore<UPnPRendererServices>::Update([](UPnPRendererServices& renderer) {
    renderer.playerState = [] {
      UPnPRendererPlayerState state;
      CApplication* application = CApplication::GetCreatedInstance();
      if (application == nullptr)
        return state;
      CApplicationPlayer& player = application->GetAppPlayer();
      state.playing = player.IsPlaying();
      state.paused = player.IsPaused();
      state.timeMs = player.GetTime();
      state.totalTimeMs = player.GetTotalTime();
      return state;
    };
    renderer.playingItem = []() -> std::shared_ptr<CFileItem> {
      CApplication* application = CApplication::GetCreatedInstance();
      if (application == nullptr)
        return nullptr;
      // Hands out a copy, so the renderer's item doesn't change when the application moves to
      // another track.
      return std::make_shared<CFileItem>(application->CurrentFileItem());
    };
    renderer.seekTime = [](double seconds) {
      // The stack-aware seek belongs to the main thread.
      struct Seek
      {
        double seconds;
      } seek{seconds};
      MIVO::MESSAGING::AppMessageCallback callback;
      // The lambda captures nothing, so the seek position travels through userptr.
      callback.callback = [](void* data) {
        if (CApplication* application = CApplication::GetCreatedInstance())
          application->SeekTime(static_cast<Seek*>(data)->seconds);
      };
      callback.userptr = &seek;
      // The message points at two locals of this function, so it must be sent with a call that
      // waits for it to be handled. With PostMsg they could be gone before the callback runs.
      MIVO::MESSAGING::CAppMessenger::Get().SendMsg(MIVO::MESSAGING::AppMsgCallback, -1, -1,
                                                    &callback);
    };
    renderer.setVolume = [](float percent) {
      if (CApplication* application = CApplication::GetCreatedInstance())
        application->GetAppVolume().SetVolume(percent, true);
    };
    renderer.setMuted = [](bool muted) {
      CApplication* application = CApplication::GetCreatedInstance();
      if (application == nullptr)
        return;
      CApplicationVolumeHandling& volume = application->GetAppVolume();
      // A request for the state already reached ends here, without another volume announcement.
      // IsMuted also counts a level of zero as muted.
      if (muted == volume.IsMuted())
        return;
      if (volume.GetMutedFlag())
        volume.UnMute();
      else
        volume.Mute();
    };
  });
}
