// The application's side of live TV: the PVR manager started and stopped
// with the program and by its setting, what JSON-RPC and the language
// change ask of it.

#include "application/Application.h"
#include "application/ApplicationPlayer.h"
#include "application/ApplicationServices.h"
#include "application/ApplicationWiring.h"
#include "application/IActionListener.h"
#include "application/LangInfoServices.h"
#include "application/SaveFileStateServices.h"
#include "items/FileItem.h"
#include "jsonrpc/methods/PlayerMethodsServices.h"
#include "player/dvdplayer/DVDPlayerServices.h"
#include "pvr/PVRActionListener.h"
#include "pvr/PVRManager.h"
#include "pvr/addons/PVRClients.h"
#include "pvr/channels/PVRChannelGroupInternal.h"
#include "pvr/channels/PVRChannelGroupsContainer.h"
#include "pvr/epg/EpgContainer.h"
#include "pvr/epg/EpgServices.h"
#include "pvr/recordings/PVRRecording.h"
#include "pvr/windows/PVRWindowsServices.h"
#include "video/Bookmark.h"

namespace
{

// The live-TV digits among the actions the windows left.
class CPVRActions : public IActionListener
{
public:
  bool OnAction(const CAction& action) override
  {
    return PVR::CPVRActionListener::GetInstance().OnAction(action);
  }
};

CPVRActions& PVRActions()
{
  static CPVRActions actions;
  return actions;
}

} // namespace

void WireApplicationPVR()
{
  CServiceStore<ApplicationServices>::Update([](ApplicationServices& app) {
    app.startPvrManager = [] {
      PVR::CPVRManager::GetInstance().Start(true);
      if (CApplication* application = CApplication::GetCreatedInstance())
      {
        application->UnregisterActionListener(&PVRActions());
        application->RegisterActionListener(&PVRActions());
      }
    };
    app.stopPvrManager = [] {
      if (CApplication* application = CApplication::GetCreatedInstance())
        application->UnregisterActionListener(&PVRActions());
      if (PVR::CPVRManager* manager = PVR::CPVRManager::Existing())
        manager->Stop();
      // The guide's thread may run without the manager (a restart between).
      EPG::CEpgContainer::GetInstance().Stop();
    };
  });
  // The guide holds back its fetches while anything plays, when asked to.
  CServiceStore<EpgServices>::Update([](EpgServices& guide) {
    guide.isPlaying = [] {
      CApplication* application = CApplication::GetCreatedInstance();
      return application != nullptr && application->GetAppPlayer().IsPlaying();
    };
  });
  CServiceStore<JSONRPC::PlayerMethodsServices>::Update([](JSONRPC::PlayerMethodsServices& player) {
    player.pvrStarted = [] {
      const PVR::CPVRManager* manager = PVR::CPVRManager::Existing();
      return manager != nullptr && manager->IsStarted();
    };
    player.playingTvChannel = [] {
      const PVR::CPVRManager* manager = PVR::CPVRManager::Existing();
      return manager != nullptr && manager->IsPlayingTV();
    };
    player.playingRadioChannel = [] {
      const PVR::CPVRManager* manager = PVR::CPVRManager::Existing();
      return manager != nullptr && manager->IsPlayingRadio();
    };
  });
  CServiceStore<DVDPlayerServices>::Update([](DVDPlayerServices& player) {
    player.isPlayingRecording = [] {
      const PVR::CPVRManager* manager = PVR::CPVRManager::Existing();
      const auto clients = manager != nullptr && manager->IsStarted() ? manager->ClientsRef()
                                                                      : nullptr;
      return clients != nullptr && clients->IsPlayingRecording();
    };
  });
  // The all-channels groups carry a localized name, which their channels'
  // paths repeat.
  CServiceStore<LangInfoServices>::Update([](LangInfoServices& language) {
    language.languageChanged = [] {
      const PVR::CPVRManager* manager = PVR::CPVRManager::Existing();
      if (manager == nullptr || !manager->IsStarted())
        return;
      if (const auto groups = manager->ChannelGroupsRef())
        for (const bool radio : {false, true})
          if (const auto all = groups->AllChannelsGroup(radio))
            all->CheckGroupName();
    };
  });

  // Played recordings keep their watched state and resume point on their
  // back-end.
  CServiceStore<SaveFileStateServices>::Update([](SaveFileStateServices& state) {
    state.incrementRecordingPlayCount = [](const CFileItem& item) {
      if (const auto& recording = item.GetPVRRecordingInfoTag())
        recording->SetPlayCount(recording->m_playCount + 1);
    };
    state.setRecordingResumePoint = [](const CFileItem& item, const CBookmark& bookmark) {
      if (const auto& recording = item.GetPVRRecordingInfoTag())
        recording->SetLastPlayedPosition(static_cast<int>(bookmark.timeInSeconds));
    };
  });
  // The live-TV windows show what plays and switch the player's channel.
  CServiceStore<PVRWindowsServices>::Update([](PVRWindowsServices& windows) {
    windows.playingFilePath = [] {
      CApplication* application = CApplication::GetCreatedInstance();
      return application != nullptr && application->GetAppPlayer().IsPlaying()
                 ? application->CurrentFileItem().GetPath()
                 : std::string();
    };
    windows.switchChannel = [](const std::shared_ptr<PVR::CPVRChannel>& channel) {
      CApplication* application = CApplication::GetCreatedInstance();
      return application != nullptr && application->GetAppPlayer().SwitchChannel(channel);
    };
  });
}
