// The application's side of live TV: the PVR manager started and stopped
// with the program and by its setting, what JSON-RPC and the language
// change ask of it.

#include "application/Application.h"
#include "application/ApplicationPlayer.h"
#include "application/ApplicationPowerServices.h"
#include "application/ApplicationServices.h"
#include "application/ApplicationWiring.h"
#include "application/IActionListener.h"
#include "application/LangInfoServices.h"
#include "application/SaveFileStateServices.h"
#include "application/lib/ApplicationMessenger.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/info/GUIInfoManager.h"
#include "gui/lib/WindowIDs.h"
#include "items/FileItem.h"
#include "jsonrpc/methods/PlayerMethodsServices.h"
#include "paths/PathUtils.h"
#include "player/dvdplayer/DVDPlayerServices.h"
#include "player/videoplayer/RadioDataServices.h"
#include "pvr/PVRActionListener.h"
#include "pvr/PVRApplicationServices.h"
#include "pvr/PVRManager.h"
#include "pvr/addons/PVRClients.h"
#include "pvr/channels/PVRChannel.h"
#include "pvr/channels/PVRChannelGroupInternal.h"
#include "pvr/channels/PVRChannelGroupsContainer.h"
#include "pvr/channels/PVRRadioRDSInfoTag.h"
#include "pvr/epg/Epg.h"
#include "pvr/epg/EpgContainer.h"
#include "pvr/epg/EpgInfoTag.h"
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

// A new radio-data tag joins the playing channel's item on the main thread,
// which owns the item; the record frees itself.
struct RadioTagAttach
{
  MIVO::MESSAGING::AppMessageCallback call;
  std::shared_ptr<PVR::CPVRRadioRDSInfoTag> tag;

  static void Apply(void* self)
  {
    std::unique_ptr<RadioTagAttach> attach(static_cast<RadioTagAttach*>(self));
    CApplication* application = CApplication::GetCreatedInstance();
    if (application == nullptr || !application->GetAppPlayer().IsPlaying())
      return;
    // A channel started by its path (the command line, a favourite) has
    // no channel tag on the item.
    CFileItem& playing = application->CurrentFileItem();
    if (playing.HasPVRChannelInfoTag() || PathUtils::IsPVRChannel(playing.GetPath()))
      playing.SetPVRRadioRDSInfoTag(std::move(attach->tag));
  }
};

// The PVR manager's item of the playing channel replaces the application's
// on the main thread, which owns it; the record frees itself.
struct PlayingItemUpdate
{
  MIVO::MESSAGING::AppMessageCallback call;
  CFileItem item;

  static void Apply(void* self)
  {
    std::unique_ptr<PlayingItemUpdate> update(static_cast<PlayingItemUpdate*>(self));
    CApplication* application = CApplication::GetCreatedInstance();
    if (application == nullptr || !application->GetAppPlayer().IsPlaying())
      return;
    CFileItem& playing = application->CurrentFileItem();
    // Only a live channel's item; a file started meanwhile stays.
    if (!playing.HasPVRChannelInfoTag() && !PathUtils::IsPVRChannel(playing.GetPath()))
      return;
    // The radio data belong to the stream, which stays when the channel does.
    std::shared_ptr<PVR::CPVRRadioRDSInfoTag> radioData = playing.GetRadioRDSTag();
    const bool sameChannel = playing.GetPath() == update->item.GetPath();
    playing = update->item;
    if (sameChannel && radioData != nullptr && playing.GetRadioRDSTag() == nullptr)
      playing.SetPVRRadioRDSInfoTag(std::move(radioData));
    if (CGUIInfoManager* info = CGUIInfoManager::GetCreatedInstance())
      info->SetCurrentItem(playing);
  }
};

// After a switch inside the running player the full screen follows the new
// channel: a radio channel or one of sound alone leaves the last picture
// for the visualisation, a channel with a picture goes back to the video.
// Outside full screen the window stays.
void FollowSwitchedChannel(void*)
{
  CApplication* application = CApplication::GetCreatedInstance();
  if (application == nullptr || !application->GetAppPlayer().IsPlaying())
    return;
  CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
  const int active = windows.GetActiveWindow();
  if (active != WindowFullScreenVideo && active != WindowVisualisation)
    return;
  const PVR::CPVRManager* manager = PVR::CPVRManager::Existing();
  const bool radio = manager != nullptr && manager->IsPlayingRadio();
  if (radio || application->GetAppPlayer().IsPlayingAudio())
  {
    if (active != WindowVisualisation)
      windows.ActivateWindow(WindowVisualisation);
    return;
  }
  application->SwitchToFullScreen(true);
}

} // namespace

void WireApplicationPVR()
{
  // The manager plays through the application and keeps its live item.
  CServiceStore<PVRApplicationServices>::Update([](PVRApplicationServices& pvr) {
    pvr.playFile = [](const CFileItem& item) {
      CApplication* application = CApplication::GetCreatedInstance();
      return application != nullptr && application->PlayFile(item, false) == 1;
    };
    pvr.setPlayingItem = [](const CFileItem& item) {
      if (CApplication::GetCreatedInstance() == nullptr)
        return;
      auto* update = new PlayingItemUpdate{{&PlayingItemUpdate::Apply, nullptr}, item};
      update->call.userptr = update;
      MIVO::MESSAGING::CAppMessenger::Get().PostMsg(MIVO::MESSAGING::AppMsgCallback, -1, -1,
                                                    &update->call);
    };
    pvr.followSwitchedChannel = [] {
      static MIVO::MESSAGING::AppMessageCallback follow{&FollowSwitchedChannel, nullptr};
      if (CApplication::GetCreatedInstance() != nullptr)
        MIVO::MESSAGING::CAppMessenger::Get().PostMsg(MIVO::MESSAGING::AppMsgCallback, -1, -1,
                                                      &follow);
    };
  });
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
    app.canPowerDown = [](bool quitting) {
      PVR::CPVRManager* manager = PVR::CPVRManager::Existing();
      return manager == nullptr || manager->MayPowerDown(true, quitting);
    };
  });
  // Idle shutdown and the screensaver hold back for recordings and scans.
  CServiceStore<ApplicationPowerServices>::Update([](ApplicationPowerServices& power) {
    power.isPvrScanning = [] {
      const PVR::CPVRManager* manager = PVR::CPVRManager::Existing();
      return manager != nullptr && manager->ChannelScanRunning();
    };
    power.pvrCanPowerDown = [] {
      PVR::CPVRManager* manager = PVR::CPVRManager::Existing();
      return manager == nullptr || manager->MayPowerDown(false);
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
    player.playingRecording = [] {
      const PVR::CPVRManager* manager = PVR::CPVRManager::Existing();
      const auto clients = manager != nullptr && manager->IsStarted() ? manager->ClientsRef()
                                                                      : nullptr;
      return clients != nullptr && clients->IsPlayingRecording();
    };
    player.currentProgramme = []() -> std::shared_ptr<const EPG::CEpgInfoTag> {
      PVR::CPVRManager* manager = PVR::CPVRManager::Existing();
      if (manager == nullptr || !manager->IsStarted() ||
          (!manager->IsPlayingTV() && !manager->IsPlayingRadio()))
        return nullptr;
      const std::shared_ptr<PVR::CPVRChannel> channel = manager->GetCurrentChannel();
      const std::shared_ptr<EPG::CEpg> guide = channel != nullptr ? channel->GetEPG() : nullptr;
      return guide != nullptr ? guide->BroadcastNow() : nullptr;
    };
    player.switchChannel = [](const std::shared_ptr<PVR::CPVRChannel>& channel) {
      CApplication* application = CApplication::GetCreatedInstance();
      return application != nullptr && application->GetAppPlayer().SwitchChannel(channel);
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

  // The radio-data thread asks for a tag per stream; it decodes into it
  // at once while the item takes it later.
  CServiceStore<RadioDataServices>::Update([](RadioDataServices& radio) {
    radio.createPlayingInfoTag = []() -> std::shared_ptr<IRadioRDSInfoTag> {
      auto tag = PVR::CPVRRadioRDSInfoTag::CreateDefaultTag();
      if (CApplication::GetCreatedInstance() != nullptr)
      {
        auto* attach = new RadioTagAttach{{&RadioTagAttach::Apply, nullptr}, tag};
        attach->call.userptr = attach;
        MIVO::MESSAGING::CAppMessenger::Get().PostMsg(MIVO::MESSAGING::AppMsgCallback, -1, -1,
                                                      &attach->call);
      }
      return tag;
    };
    radio.playingChannelName = []() -> std::optional<std::string> {
      const PVR::CPVRManager* manager = PVR::CPVRManager::Existing();
      const auto channel = manager != nullptr ? manager->GetCurrentChannel() : nullptr;
      if (channel == nullptr)
        return std::nullopt;
      return channel->ChannelName();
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
    windows.playingRadioRDSTag = []() -> std::shared_ptr<PVR::CPVRRadioRDSInfoTag> {
      CApplication* application = CApplication::GetCreatedInstance();
      if (application == nullptr || !application->GetAppPlayer().IsPlaying())
        return nullptr;
      return application->CurrentFileItem().GetRadioRDSTag();
    };
  });
}
