/*
 * Connects the PVR manager and the guide container to the rest of the program by filling function
 * slots in service stores. WirePVR registers the client creator and the back-end callback group,
 * fills some slots itself, then calls the helpers for playback, recordings and GUI info. The
 * lambdas hold no manager pointer: they look the manager up at each call through Existing or
 * Started, so wiring can run before a manager exists. When there is no usable manager a slot
 * returns a fallback such as false, null, an empty string or 0. Several functions update the same
 * store type, each assigning different slots.
 */
#include "pvr/PVRWiring.h"

#include "addons/AddonLifecycleServices.h"
#include "addons/AddonMgr.h"
#include "database/DatabaseServices.h"
#include "filesystem/protocols/PVRServices.h"
#include "gui/engine/GUIWindowManagerServices.h"
#include "gui/info/GUIInfoPVRServices.h"
#include "items/FileItem.h"
#include "platform/win32/PowerManagerServices.h"
#include "player/dvdplayer/DVDPlayerServices.h"
#include "player/streams/demuxers/PVRDemuxServices.h"
#include "player/streams/inputs/InputStreamServices.h"
#include "pvr/PVRDatabase.h"
#include "pvr/PVRGUIInfo.h"
#include "pvr/PVRManager.h"
#include "pvr/addons/AddonCallbacksPVR.h"
#include "pvr/addons/PVRClient.h"
#include "pvr/addons/PVRClients.h"
#include "pvr/channels/PVRChannel.h"
#include "pvr/channels/PVRChannelGroup.h"
#include "pvr/channels/PVRChannelGroupInternal.h"
#include "pvr/channels/PVRChannelGroups.h"
#include "pvr/channels/PVRChannelGroupsContainer.h"
#include "pvr/channels/PVRChannelsServices.h"
#include "pvr/epg/EpgContainer.h"
#include "pvr/epg/EpgDatabase.h"
#include "pvr/epg/EpgServices.h"
#include "pvr/recordings/PVRRecordings.h"
#include "pvr/timers/PVRTimers.h"
#include "settings/ApplicationSettingConditionsServices.h"
#include "settings/Settings.h"
#include "video/windows/VideoWindowsServices.h"
#include "windows/FileManagerServices.h"
#include "windows/TopWindowsServices.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

namespace
{

// The manager's container while it is started, kept alive for the caller.
std::shared_ptr<PVR::CPVRChannelGroupsContainer> StartedGroups()
{
  PVR::CPVRManager* manager = PVR::CPVRManager::Existing();
  // Both tests are needed: the manager may not exist yet, and one that exists may not be started.
  // Callers therefore have to treat a null container as a normal answer and not as an error.
  if (manager == nullptr || !manager->IsStarted())
    return nullptr;
  return manager->ChannelGroupsRef();
}

bool ManagerStarted()
{
  // The state is read afresh on each call and nothing is cached, so two calls in a row can differ
  // while the manager starts or stops.
  const PVR::CPVRManager* manager = PVR::CPVRManager::Existing();
  return manager != nullptr && manager->IsStarted();
}

// The programme guide: the database manager brings "Epg" up at start-up, and
// channels reach their guide tables in the container.
void WireGuide()
{
  CServiceStore<DatabaseServices>::Update([](DatabaseServices& databases) {
    databases.createEpgDatabase = []() -> std::unique_ptr<CDatabase> {
      return std::make_unique<EPG::CEpgDatabase>();
    };
  });
  CServiceStore<PVRChannelsServices>::Update([](PVRChannelsServices& channels) {
    channels.deleteGuide = [](int guideId) {
      EPG::CEpgContainer& container = EPG::CEpgContainer::GetInstance();
      // The guide is looked up by id first, and the local reference holds it through the delete.
      // An unknown id gives false without a call to DeleteEpg, so the caller can't tell a missing
      // guide from a failed delete.
      const EPG::GuideRef guide = container.GetById(guideId);
      return guide != nullptr && container.DeleteEpg(*guide, true);
    };
    channels.isGuideStarted = [] { return EPG::CEpgContainer::GetInstance().IsStarted(); };
  });
}

// The started manager, else null.
PVR::CPVRManager* Started()
{
  // Slots that need a running manager use this one. Slots that must also work before the start or
  // after a stop, such as closeStream or updateTimerChannels, call Existing directly.
  PVR::CPVRManager* manager = PVR::CPVRManager::Existing();
  return manager != nullptr && manager->IsStarted() ? manager : nullptr;
}

// The clients while the manager is started, kept alive for the caller.
std::shared_ptr<PVR::CPVRClients> StartedClients()
{
  // The shared pointer lets a slot finish its call on the clients even if the manager lets go of
  // them meanwhile. Store it in a local for the length of the call, as the slots below do.
  PVR::CPVRManager* manager = Started();
  return manager != nullptr ? manager->ClientsRef() : nullptr;
}

// The player, the pvr:// file and the windows reach live playback: the
// stream on the playing client, channel switches and the parental lock.
void WirePVRPlayback()
{
  CServiceStore<PVRServices>::Update([](PVRServices& pvr) {
    // Blocks the calling thread until the manager has started, the time is up or PVR is switched
    // off in the settings.
    pvr.waitUntilStarted = [](unsigned int ms) {
      // The limit comes from the steady clock, so a change of the system time neither shortens nor
      // stretches the wait.
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
      // The setting is read again in each round, so switching PVR off ends the wait early. The
      // state is polled in steps of 50 ms, and the last step may overrun the limit: with ms = 120
      // the checks fall at about 0, 50, 100 and 150 ms. With ms = 0 there is no sleep at all.
      while (CSettings::Get().GetBool(CSettings::SETTING_PVRMANAGER_ENABLED) && !ManagerStarted() &&
             std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      // Asked once more after the loop, because the loop can also end through the time limit or
      // the setting. A manager that started during the last sleep still counts as started.
      return ManagerStarted();
    };
    pvr.openLiveStream = [](const PVRChannelRecord& record) {
      PVR::CPVRManager* manager = Started();
      // The manager and its groups are fetched by two separate calls, and the manager may change
      // state between them, so the return below checks both the manager and the item found through
      // the groups.
      const auto groups = StartedGroups();
      const std::shared_ptr<CFileItem> item = groups != nullptr ? groups->GetByPath(record.path)
                                                                : nullptr;
      return manager != nullptr && item != nullptr && manager->OpenLiveStream(*item);
    };
    pvr.closeStream = [] {
      // Uses Existing instead of Started, so a stream can still be closed when the manager no
      // longer reports itself as started.
      if (PVR::CPVRManager* manager = PVR::CPVRManager::Existing())
        manager->CloseStream();
    };
    pvr.readStream = [](void* buffer, size_t size) {
      const auto clients = StartedClients();
      // The size is narrowed to unsigned int for the client call, so a buffer size has to fit that
      // type. Without clients the result is -22, a negative value that can't be mistaken for a
      // number of bytes read.
      return clients != nullptr ? clients->ReadStream(buffer, static_cast<unsigned int>(size))
                                : -22;
    };
    pvr.getStreamLength = [] {
      const auto clients = StartedClients();
      // The fallback is spelled as int64_t so that both branches have the type of the real length.
      // The seek and position slots below do the same.
      return clients != nullptr ? clients->GetStreamLength() : int64_t{-22};
    };
    pvr.seekStream = [](int64_t position, int whence) {
      const auto clients = StartedClients();
      return clients != nullptr ? clients->SeekStream(position, whence) : int64_t{-22};
    };
    pvr.getStreamPosition = [] {
      const auto clients = StartedClients();
      return clients != nullptr ? clients->GetStreamPosition() : int64_t{-22};
    };
    pvr.canSeekStream = [] {
      const auto clients = StartedClients();
      return clients != nullptr && clients->CanSeekStream();
    };
    pvr.getClientStreamURL = [](const PVRChannelRecord& record) -> std::string {
      const auto groups = StartedGroups();
      const auto clients = StartedClients();
      const std::shared_ptr<CFileItem> item = groups != nullptr ? groups->GetByPath(record.path)
                                                                : nullptr;
      // The path may lead to an item that is not a channel, so the tag is tested before it is
      // used. An empty string tells the caller that there is no address from the client.
      if (clients == nullptr || item == nullptr || !item->HasPVRChannelInfoTag())
        return "";
      return clients->GetLiveStreamURL(item->GetPVRChannelInfoTag());
    };
    pvr.channelUpDown = [](bool up, bool preview) {
      PVR::CPVRManager* manager = Started();
      // StepChannel takes a channel number as its first argument. It starts at 0 here, and
      // whatever it holds afterwards is not passed on; the caller learns only whether the step
      // succeeded.
      unsigned int number = 0;
      return manager != nullptr && manager->StepChannel(number, preview, up);
    };
    pvr.channelSwitchById = [](unsigned int channelId) {
      PVR::CPVRManager* manager = Started();
      return manager != nullptr && manager->ChannelSwitchById(channelId);
    };
  });

  CServiceStore<InputStreamServices>::Update([](InputStreamServices& input) {
    input.clientHandlesInputStream = [] {
      const auto clients = StartedClients();
      return clients != nullptr && clients->HandlesInputStream();
    };
    input.canPauseStream = [] {
      const auto clients = StartedClients();
      return clients != nullptr && clients->CanPauseStream();
    };
    input.pauseStream = [](bool pause) {
      // The pointer is declared in the condition, so it holds the clients until PauseStream
      // returns. Without a started manager the request is dropped silently.
      if (const auto clients = StartedClients())
        clients->PauseStream(pause);
    };
    input.hurryLiveStream = [] {
      if (const auto clients = StartedClients())
        clients->HurryLiveStream();
    };
    // Finds the path of the channel that lies a number of steps from the playing one, without
    // switching to it. Positive steps go forward in the playing group and negative ones go back.
    input.channelPathAfter = [](int steps) -> std::string {
      PVR::CPVRManager* manager = Started();
      // This is a chain of lookups in which a null at any stage makes the later ones null too.
      // After it, a non-null member proves that manager, playing and group are all valid, which
      // the code below relies on.
      const auto playing = manager != nullptr ? manager->GetCurrentChannel() : nullptr;
      const auto group = playing != nullptr ? manager->GetPlayingGroup(playing->IsRadio())
                                            : nullptr;
      auto member = group != nullptr ? group->ChannelOf(PVR::CPVRChannelGroup::KeyOf(*playing))
                                     : nullptr;
      // Walks one neighbour at a time, and the sign of steps picks the direction. With steps = -2
      // the loop runs twice and calls ChannelBefore both times. It stops early once member turns
      // null.
      for (int i = 0; member != nullptr && i < std::abs(steps); ++i)
      {
        // The neighbour comes back as a file item, while the next step needs a group member. It is
        // therefore turned back into one through its key, and an item without a channel tag ends
        // the walk with null.
        const auto next = steps > 0 ? group->ChannelAfter(member) : group->ChannelBefore(member);
        member = next != nullptr && next->HasPVRChannelInfoTag()
                     ? group->ChannelOf(PVR::CPVRChannelGroup::KeyOf(*next->GetPVRChannelInfoTag()))
                     : nullptr;
      }
      // Zero steps would name the playing channel itself, so it counts as no result. The manager
      // is dereferenced last, when member is known to be set, and only the final channel is
      // checked against the parental lock, not the ones passed on the way.
      if (member == nullptr || steps == 0 || !manager->CheckParentalLock(member))
        return "";
      return member->Path();
    };
    // The return type is written out because the two return statements have different types,
    // nullopt and a pair, from which the compiler could not deduce one. The pair holds the path
    // and the channel id.
    input.channelPath = [](const std::shared_ptr<PVR::CPVRChannel>& channel)
        -> std::optional<std::pair<std::string, unsigned int>> {
      PVR::CPVRManager* manager = Started();
      // The order matters: the null tests have to come before CheckParentalLock, which is called
      // on the manager with the channel. A refused lock looks the same to the caller as a missing
      // channel.
      if (manager == nullptr || channel == nullptr || !manager->CheckParentalLock(channel))
        return std::nullopt;
      return std::make_pair(channel->Path(), static_cast<unsigned int>(channel->ChannelID()));
    };
    input.channelByNumber =
        [](unsigned int number) -> std::optional<std::pair<std::string, unsigned int>> {
      PVR::CPVRManager* manager = Started();
      const auto playing = manager != nullptr ? manager->GetCurrentChannel() : nullptr;
      const auto group = playing != nullptr ? manager->GetPlayingGroup(playing->IsRadio())
                                            : nullptr;
      // The number is looked up in the group that is playing, for radio or TV according to the
      // current channel. The same number in another group is not considered, and with nothing
      // playing there is no result.
      const auto item = group != nullptr ? group->FindByNumber(number) : nullptr;
      if (item == nullptr || !item->HasPVRChannelInfoTag() ||
          !manager->CheckParentalLock(item->GetPVRChannelInfoTag()))
        return std::nullopt;
      // The reference points into the item, which the local item keeps alive until the pair has
      // been built.
      const auto& channel = item->GetPVRChannelInfoTag();
      return std::make_pair(channel->Path(), static_cast<unsigned int>(channel->ChannelID()));
    };
  });

  // The demuxer slots talk to the playing client directly. They look it up on each call, so they
  // follow a change of client without being wired again.
  CServiceStore<PVRDemuxServices>::Update([](PVRDemuxServices& demux) {
    // The playing client, ready, or null.
    static const auto playing = []() -> PVR::ClientRef {
      // The helper lambda is static, so the slots below can call it without capturing it. Its
      // result is a counted reference that keeps the client in place while a slot uses it.
      const auto clients = StartedClients();
      PVR::ClientRef client;
      return clients != nullptr && clients->GetPlayingClient(client) ? client : nullptr;
    };
    demux.playingClientReady = [] { return playing() != nullptr; };
    demux.clientHandlesDemuxing = [] {
      const auto client = playing();
      return client != nullptr && client->GetAddonCapabilities().bHandlesDemuxing;
    };
    demux.demuxRead = []() -> DemuxPacket* {
      const auto client = playing();
      // A null packet is also the answer when no client is playing, so the reader has to be able
      // to handle null here.
      return client != nullptr ? client->DemuxRead() : nullptr;
    };
    demux.getStreamProperties = [](PVRStreamProperties& properties) {
      const auto client = playing();
      // True means that a client is playing and that it reported PVR_RESULT_OK. On false the
      // properties should not be relied on, as they may not have been filled.
      return client != nullptr && client->GetStreamProperties(&properties) == PVR_RESULT_OK;
    };
    demux.demuxReset = [] {
      if (const auto client = playing())
        client->DemuxReset();
    };
    demux.demuxAbort = [] {
      if (const auto client = playing())
        client->DemuxAbort();
    };
    demux.demuxFlush = [] {
      if (const auto client = playing())
        client->DemuxFlush();
    };
    demux.seekTime = [](int ms, bool backwards, double* startPts) {
      const auto client = playing();
      // Without a playing client startPts is left untouched, so the caller must not read it after
      // a false result unless it set a value beforehand.
      return client != nullptr && client->SeekTime(ms, backwards, startPts);
    };
    demux.setSpeed = [](int speed) {
      if (const auto client = playing())
        client->SetSpeed(speed);
    };
  });

  // The guide hides what a locked channel shows, and its running broadcast
  // follows the back-end's position while that channel plays.
  CServiceStore<EpgServices>::Update([](EpgServices& guide) {
    guide.isParentalLocked = [](const PVR::CPVRChannel& channel) {
      const PVR::CPVRManager* manager = Started();
      // With no started manager a channel counts as not locked.
      return manager != nullptr && manager->HasParentalLock(channel);
    };
    guide.playingTime = [](const PVR::CPVRChannel& channel) -> int64_t {
      PVR::CPVRManager* manager = Started();
      const auto playing = manager != nullptr ? manager->GetCurrentChannel() : nullptr;
      const auto clients = manager != nullptr ? manager->ClientsRef() : nullptr;
      // The back-end's position belongs to the playing channel alone, so a question about another
      // channel gets 0. The null test on playing has to stand before the comparison, which
      // dereferences it.
      if (playing == nullptr || clients == nullptr || !(*playing == channel))
        return 0;
      return static_cast<int64_t>(clients->GetPlayingTime());
    };
  });

  CServiceStore<GUIWindowManagerServices>::Update([](GUIWindowManagerServices& windows) {
    windows.isPlayingPvrChannel = [] {
      PVR::CPVRManager* manager = Started();
      return manager != nullptr && (manager->IsPlayingTV() || manager->IsPlayingRadio());
    };
  });
  CServiceStore<ApplicationSettingConditionsServices>::Update(
      [](ApplicationSettingConditionsServices& conditions) {
        conditions.checkParentalPIN = [](const std::string& heading) {
          PVR::CPVRManager* manager = Started();
          // Without a started manager there is nothing to ask for the PIN, so the answer is true,
          // unlike the false that the playback slots give in that case.
          return manager == nullptr || manager->VerifyParentalPin(heading);
        };
      });
  CServiceStore<VideoWindowsServices>::Update([](VideoWindowsServices& video) {
    // A preview is active when the current file item names a channel other than the one being
    // played. If both are the same channel, or the item carries no channel, the answer is false.
    video.isChannelPreviewActive = [] {
      PVR::CPVRManager* manager = Started();
      const auto file = manager != nullptr ? manager->CurrentFile() : nullptr;
      return file != nullptr && file->HasPVRChannelInfoTag() &&
             !manager->IsPlayingChannel(file->GetPVRChannelInfoTag());
    };
    video.switchToPreviewChannel = [] {
      PVR::CPVRManager* manager = Started();
      const auto file = manager != nullptr ? manager->CurrentFile() : nullptr;
      // Passing false makes this the real switch; previewChannelSwitch further down passes true
      // for the same argument.
      if (file != nullptr && file->HasPVRChannelInfoTag())
        manager->PerformChannelSwitch(file->GetPVRChannelInfoTag(), false);
    };
  });
  CServiceStore<PVRChannelsServices>::Update([](PVRChannelsServices& channels) {
    channels.isPlayingChannel = [](const PVR::CPVRChannel& channel) {
      PVR::CPVRManager* manager = Started();
      const auto playing = manager != nullptr ? manager->GetCurrentChannel() : nullptr;
      // The channels are compared by value and not by address, so a separate object for the same
      // channel can match as well.
      return playing != nullptr && *playing == channel;
    };
    channels.updateTimerChannels = [] {
      // Channels merged from the back-ends: each timer finds its channel
      // object again. Before the timers are loaded there is nothing to do.
      const PVR::CPVRManager* manager = PVR::CPVRManager::Existing();
      // Goes through Existing, so the timers are also resolved while the manager exists but does
      // not yet count as started.
      if (const auto timers = manager != nullptr ? manager->TimersRef() : nullptr)
        timers->ResolveAllChannels();
    };
  });
}

// ---- timers and recordings ----

std::shared_ptr<PVR::CPVRRecordings> StartedRecordings()
{
  PVR::CPVRManager* manager = Started();
  return manager != nullptr ? manager->RecordingsRef() : nullptr;
}

std::shared_ptr<PVR::CPVRTimers> StartedTimers()
{
  PVR::CPVRManager* manager = Started();
  return manager != nullptr ? manager->TimersRef() : nullptr;
}

// The item with the recording at that path, or null.
std::shared_ptr<CFileItem> RecordingItem(const std::string& path)
{
  const auto recordings = StartedRecordings();
  const std::shared_ptr<CFileItem> item = recordings != nullptr ? recordings->GetByPath(path)
                                                                : nullptr;
  // An item without a recording tag is turned into null here, so callers that get an item may use
  // its tag without testing it again.
  return item != nullptr && item->HasPVRRecordingInfoTag() ? item : nullptr;
}

// pvr://recordings/ and pvr://timers/ list, open, delete and rename in every
// media window and the file manager; the back-ends' update requests reach
// the manager's job queue.
void WirePVRRecordings()
{
  // This handler receives what the trigger functions in AddonCallbacksPVR.cpp send. It may run on
  // whichever thread the back-end calls from, so the list updates are queued instead of being done
  // here.
  PVR::SetPVRUpdateHandler([](PVR::PVRUpdateRequest request, int clientId, uint32_t channelUid) {
    PVR::CPVRManager* manager = Started();
    // Requests that arrive before the start or after a stop are dropped and not kept for later.
    if (manager == nullptr)
      return;
    switch (request)
    {
      case PVR::PVRUpdateRequest::Channels:
        manager->QueueChannelsUpdate();
        break;
      case PVR::PVRUpdateRequest::ChannelGroups:
        manager->QueueGroupsUpdate();
        break;
      case PVR::PVRUpdateRequest::Timers:
        manager->QueueTimersUpdate();
        break;
      case PVR::PVRUpdateRequest::Recordings:
        manager->QueueRecordingsUpdate();
        break;
      case PVR::PVRUpdateRequest::Epg:
        // The guide is the one case that uses the client id and the channel uid, and it goes to
        // the guide container instead of the manager's queue. The other requests carry -1 and 0
        // there.
        EPG::CEpgContainer::GetInstance().UpdateRequest(clientId, static_cast<int>(channelUid));
        break;
    }
  });

  CServiceStore<PVRServices>::Update([](PVRServices& pvr) {
    pvr.getRecordingsDirectory = [](const std::string& url, CFileItemList& items) {
      const auto recordings = StartedRecordings();
      return recordings != nullptr && recordings->GetDirectory(url, items);
    };
    pvr.getTimersDirectory = [](const std::string& url, CFileItemList& items) {
      const auto timers = StartedTimers();
      return timers != nullptr && timers->GetDirectory(url, items);
    };
    pvr.getRecordingsCount = [] {
      const auto recordings = StartedRecordings();
      return recordings != nullptr ? recordings->Count() : 0;
    };
    pvr.hasDeletedRecordings = [] {
      const auto recordings = StartedRecordings();
      return recordings != nullptr && recordings->AnyDeletedRecordings();
    };
    // Turns the tagged item into a plain record, so the file code needs no PVR types. The path is
    // taken from the item and not from the argument, and later calls use it to find the recording
    // again.
    pvr.findRecording = [](const std::string& path) -> std::optional<PVRRecordingRecord> {
      const auto item = RecordingItem(path);
      if (item == nullptr)
        return std::nullopt;
      const auto& recording = item->GetPVRRecordingInfoTag();
      return PVRRecordingRecord{item->GetPath(), recording->IconPath(), recording->m_strTitle};
    };
    // The change lists with the next refill, also from a back-end that
    // does not ask for one.
    pvr.deleteRecording = [](const PVRRecordingRecord& record) {
      const auto recordings = StartedRecordings();
      const auto item = RecordingItem(record.path);
      // The recording is looked up again by path, since the record holds no pointer to it. If it
      // has gone in the meantime the result is false and no refill is queued.
      const bool done = item != nullptr && recordings->DeleteRecording(*item);
      if (done)
        Started()->QueueRecordingsUpdate();
      return done;
    };
    pvr.renameRecording = [](const PVRRecordingRecord& record, const std::string& name) {
      const auto recordings = StartedRecordings();
      const auto item = RecordingItem(record.path);
      // Follows the same pattern as deleteRecording: look up by path, change, and queue a refill
      // only when the change succeeded, so a failed rename does not reload the list.
      const bool done = item != nullptr && recordings->RenameRecording(*item, name);
      if (done)
        Started()->QueueRecordingsUpdate();
      return done;
    };
    pvr.getRecordingEdl = [](const PVRRecordingRecord& record) {
      std::vector<PVREdlEntry> entries;
      // The cut marks are copied into entries of the player's own type. An unknown path and a
      // recording without marks both give an empty list.
      if (const auto item = RecordingItem(record.path))
        for (const PVR_CUT_MARK& mark : item->GetPVRRecordingInfoTag()->GetEdl())
          entries.push_back({mark.start, mark.end, mark.type});
      return entries;
    };
    pvr.openRecordedStream = [](const PVRRecordingRecord& record) {
      const auto clients = StartedClients();
      const auto item = RecordingItem(record.path);
      // Both are tested before anything is closed, so a wrong path leaves a running stream as it
      // is.
      if (clients == nullptr || item == nullptr)
        return false;
      const auto& recording = item->GetPVRRecordingInfoTag();
      // The current stream is closed before the new one is opened. If the open below then fails,
      // nothing is playing any more; the earlier stream is not restored.
      clients->CloseStream();
      PVR::ClientRef client;
      // The order of the tests matters: client is set by GetClient, so IsReady and OpenStream may
      // be called only after it has succeeded.
      if (!clients->GetClient(recording->ClientId(), client) || !client->IsReady() ||
          !client->OpenStream(recording->ToRecord()))
        return false;
      // The client is marked as playing only after its stream is open. StartedClients and
      // GetPlayingClient lead the read and demux slots to it from then on.
      clients->SetPlaying(recording->ClientId(), false, true);
      return true;
    };
    pvr.canRecordInstantly = [] {
      PVR::CPVRManager* manager = Started();
      return manager != nullptr && manager->CanRecordOnPlayingChannel();
    };
    pvr.isRecordingOnPlayingChannel = [] {
      PVR::CPVRManager* manager = Started();
      return manager != nullptr && manager->IsRecordingOnPlayingChannel();
    };
    pvr.setRecordingOnPlayingChannel = [](bool on) {
      PVR::CPVRManager* manager = Started();
      return manager != nullptr && manager->SetRecordingOnPlayingChannel(on);
    };
  });

  CServiceStore<VideoWindowsServices>::Update([](VideoWindowsServices& video) {
    video.getRecordingStreamFile = [](const std::string& path) -> std::string {
      const auto item = RecordingItem(path);
      return item != nullptr ? item->GetPVRRecordingInfoTag()->StreamURL() : "";
    };
  });
}

// The skins' "pvr." infos, the playing broadcast's times and the channel
// information read the GUI info's snapshot; sleep and shutdown ask the
// manager about recordings and set the wake-up.
void WirePVRGUIInfo()
{
  CServiceStore<GUIInfoPVRServices>::Update(
      [](GUIInfoPVRServices& info) { PVR::CPVRGUIInfoBoard::FillSlots(info); });
  CServiceStore<PVRServices>::Update([](PVRServices& pvr) {
    pvr.getTotalTime = [] {
      // The time slots accept a manager that is not started and return 0 when there is none.
      const PVR::CPVRManager* manager = PVR::CPVRManager::Existing();
      return manager != nullptr ? manager->GetTotalTime() : 0;
    };
    pvr.getStartTime = [] {
      const PVR::CPVRManager* manager = PVR::CPVRManager::Existing();
      return manager != nullptr ? manager->GetStartTime() : 0;
    };
    pvr.updateItem = [](CFileItem& item) {
      PVR::CPVRManager* manager = Started();
      return manager != nullptr && manager->UpdateItem(item);
    };
  });
  CServiceStore<EpgServices>::Update([](EpgServices& guide) {
    guide.guideUpdated = [](int guideId) {
      PVR::CPVRManager* manager = Started();
      const auto channel = manager != nullptr ? manager->GetCurrentChannel() : nullptr;
      // The stored guide entry is cleared only if the updated guide belongs to the playing
      // channel. With channel guide 7 playing, an update of guide 7 clears it and an update of
      // guide 8 does nothing.
      if (channel != nullptr && channel->GuideId() == guideId)
        manager->ClearPlayingGuideEntry();
    };
  });
  CServiceStore<DVDPlayerServices>::Update([](DVDPlayerServices& player) {
    player.showChannelInfo = [](int seconds) {
      if (PVR::CPVRManager* manager = PVR::CPVRManager::Existing())
        manager->ShowInfoOverlay(seconds);
    };
    player.previewChannelSwitch = [](const std::shared_ptr<PVR::CPVRChannel>& channel) {
      PVR::CPVRManager* manager = Started();
      // The tests run from left to right and the switch comes last, so it is not reached when
      // nothing is playing, when the channel is already playing or when the parental lock refuses.
      // True therefore means that PerformChannelSwitch itself succeeded.
      return manager != nullptr && channel != nullptr &&
             (manager->IsPlayingTV() || manager->IsPlayingRadio()) &&
             !manager->IsPlayingChannel(channel) && manager->CheckParentalLock(channel) &&
             manager->PerformChannelSwitch(channel, true);
    };
    player.switchedChannelShows = [] {
      if (PVR::CPVRManager* manager = Started())
        manager->SwitchedChannelShows();
    };
  });
  CServiceStore<PowerManagerServices>::Update([](PowerManagerServices& power) {
    power.pvrSetWakeupCommand = [] {
      if (PVR::CPVRManager* manager = PVR::CPVRManager::Existing())
        manager->SetWakeupCommand();
    };
  });
  CServiceStore<TopWindowsServices>::Update([](TopWindowsServices& windows) {
    windows.allowsPowerDown = [] {
      PVR::CPVRManager* manager = PVR::CPVRManager::Existing();
      // Without a manager nothing stands in the way of powering down, so the answer is true.
      return manager == nullptr || manager->MayPowerDown(true);
    };
  });
}

} // namespace

// The manager makes every "vrin.pvrclient" add-on as a client, so the
// record it hands out is the one that loads and drives the library.
void WirePVR()
{
  // Two creators are registered because an add-on can be built from its plug-in extension or from
  // stored properties. Both have to make the same class, since GetPVRClient casts the add-on to
  // CPVRClient.
  ADDON::CAddonMgr::GetInstance().RegisterAddonCreator(
      ADDON::ADDON_PVRCLIENT,
      [](const ADDON::CPluginExtension* ext) { return std::make_shared<PVR::CPVRClient>(ext); },
      [](const ADDON::AddonProps& props) { return std::make_shared<PVR::CPVRClient>(props); });
  // Back-ends answer their list calls through the live-TV callback group.
  ADDON::CAddonCallbacksPVR::RegisterGroup();
  WireGuide();
  // Settings saved from the add-on's dialogs reach the running back-end.
  CServiceStore<AddonLifecycleServices>::Update([](AddonLifecycleServices& addons) {
    addons.settingsSaved = [](const ADDON::IAddon& saved) {
      PVR::CPVRManager* manager = PVR::CPVRManager::Existing();
      // Any existing manager will do here. TakeSettings receives the saved add-on and the clients
      // decide what to do with it.
      if (const auto clients = manager != nullptr ? manager->ClientsRef() : nullptr)
        clients->TakeSettings(saved);
    };
  });

  // The database manager creates or upgrades "TV" at start-up with the
  // other stores.
  CServiceStore<DatabaseServices>::Update([](DatabaseServices& databases) {
    databases.createPVRDatabase = []() -> std::unique_ptr<CDatabase> {
      return std::make_unique<PVR::CPVRDatabase>();
    };
  });

  // Channels and groups reach the model of the manager that owns them.
  CServiceStore<PVRChannelsServices>::Update([](PVRChannelsServices& channels) {
    channels.database = []() -> std::shared_ptr<PVR::CPVRDatabase> {
      PVR::CPVRManager* manager = PVR::CPVRManager::Existing();
      return manager != nullptr ? manager->Database() : nullptr;
    };
    channels.clients = []() -> PVR::CPVRClients* {
      PVR::CPVRManager* manager = PVR::CPVRManager::Existing();
      return manager != nullptr ? manager->Clients() : nullptr;
    };
    channels.isStarted = [] { return ManagerStarted(); };
    channels.allChannelsGroup = [](bool radio) -> std::shared_ptr<PVR::CPVRChannelGroupInternal> {
      PVR::CPVRManager* manager = PVR::CPVRManager::Existing();
      const auto groups = manager != nullptr ? manager->ChannelGroupsRef() : nullptr;
      return groups != nullptr ? groups->AllChannelsGroup(radio) : nullptr;
    };
    channels.removeFromOtherGroups = [](const PVR::CPVRChannel& channel) {
      PVR::CPVRManager* manager = PVR::CPVRManager::Existing();
      // The radio flag selects which set of groups is searched, so a radio channel is removed from
      // radio groups and a TV channel from TV groups.
      if (const auto groups = manager != nullptr ? manager->ChannelGroupsRef() : nullptr)
        groups->Get(channel.IsRadio())->RemoveFromAllGroups(channel);
    };
  });

  // pvr:// lists the channel folders and finds channels while started.
  CServiceStore<PVRServices>::Update([](PVRServices& pvr) {
    pvr.isStarted = [] { return ManagerStarted(); };
    pvr.getChannelsDirectory = [](const std::string& url, CFileItemList& items) {
      const auto groups = StartedGroups();
      return groups != nullptr && groups->GetDirectory(url, items);
    };
    pvr.findChannel = [](const std::string& path) -> std::optional<PVRChannelRecord> {
      const auto groups = StartedGroups();
      if (groups == nullptr)
        return std::nullopt;
      const std::shared_ptr<CFileItem> item = groups->GetByPath(path);
      // A path that leads to something other than a channel gives nullopt, the same as an unknown
      // path or a stopped manager.
      if (item == nullptr || !item->HasPVRChannelInfoTag())
        return std::nullopt;
      const auto& channel = item->GetPVRChannelInfoTag();
      return PVRChannelRecord{channel->Path(), channel->StreamURL()};
    };
  });

  CServiceStore<FileManagerServices>::Update([](FileManagerServices& files) {
    files.getPvrManagerState = [] {
      const PVR::CPVRManager* manager = PVR::CPVRManager::Existing();
      // The state is passed as a plain int so that the file manager does not need the enum. A
      // missing manager is reported as 0.
      return manager != nullptr ? static_cast<int>(manager->GetState()) : 0;
    };
  });
  CServiceStore<VideoWindowsServices>::Update(
      [](VideoWindowsServices& video) { video.isPvrStarted = [] { return ManagerStarted(); }; });

  WirePVRPlayback();
  WirePVRRecordings();
  WirePVRGUIInfo();
}
