// The manager's playback side: the live stream the pvr:// file opens,
// playback started through the application, switching channels one at a
// time, the last watched channel and group, the playing item's tags from the
// broadcast running now, and the parental lock with its PIN.
#include "application/lib/ApplicationMessenger.h"
#include "application/lib/MessengerServices.h"
#include "commands/AnnouncementManager.h"
#include "core/Log.h"
#include "core/SystemClock.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogKaiToast.h"
#include "dialogs/GUIDialogNumeric.h"
#include "dialogs/GUIDialogOK.h"
#include "gui/LocalizeStrings.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "jobs/Job.h"
#include "jobs/JobManager.h"
#include "music/MusicInfoTag.h"
#include "paths/PathUtils.h"
#include "pvr/PVRApplicationServices.h"
#include "pvr/PVRGUIServices.h"
#include "pvr/PVRManager.h"
#include "pvr/addons/PVRClients.h"
#include "pvr/channels/PVRChannel.h"
#include "pvr/channels/PVRChannelGroup.h"
#include "pvr/channels/PVRChannelGroupInternal.h"
#include "pvr/channels/PVRChannelGroups.h"
#include "pvr/channels/PVRChannelGroupsContainer.h"
#include "pvr/epg/Epg.h"
#include "pvr/epg/EpgInfoTag.h"
#include "pvr/recordings/PVRRecordings.h"
#include "settings/MediaSettings.h"
#include "settings/Settings.h"
#include "video/VideoInfoTag.h"

#include <ctime>

namespace PVR
{

namespace
{

std::string Localized(int id)
{
  return CLocalizeStrings::GetApplicationStrings().Get(id);
}

// Dereferences the channel without a check, so callers pass a non-null one. The item is fresh,
// with the channel's path, its name as label and the channel object as tag, and the caller owns
// it.
std::unique_ptr<CFileItem> ItemOf(const std::shared_ptr<CPVRChannel>& channel)
{
  auto item = std::make_unique<CFileItem>(channel->Path(), false);
  item->SetLabel(channel->ChannelName());
  item->SetPVRChannelInfoTag(channel);
  return item;
}

// Announces a finished switch on the manager thread.
class CPVRChannelSwitchJob : public CJob
{
public:
  // Takes over the previous item but copies the next one, because PerformChannelSwitch passes a
  // pointer to a local that is gone once it returns, while the job runs later.
  CPVRChannelSwitchJob(std::unique_ptr<CFileItem> previous, const CFileItem* next)
      : m_previous(std::move(previous)),
        m_next(next != nullptr ? std::make_unique<CFileItem>(*next) : nullptr)
  {}
  const char* GetType() const override { return "pvr-channel-switch"; }
  // A null item skips its half. A switch from nothing announces OnPlay alone, and a failed switch
  // away from a current file announces OnStop alone.
  bool DoWork() override
  {
    ANNOUNCEMENT::CAnnouncementManager& announcements =
        ANNOUNCEMENT::CAnnouncementManager::GetInstance();
    if (m_previous != nullptr)
    {
      CVariant data(CVariant::VariantTypeObject);
      data["end"] = true;
      data["item"]["title"] = m_previous->GetLabel();
      announcements.Announce(ANNOUNCEMENT::Player, "vrin", "OnStop", data);
    }
    if (m_next != nullptr)
    {
      CVariant data(CVariant::VariantTypeObject);
      data["player"]["speed"] = 1;
      data["player"]["playerid"] = 1;
      data["item"]["title"] = m_next->GetLabel();
      announcements.Announce(ANNOUNCEMENT::Player, "vrin", "OnPlay", data);
    }
    return true;
  }

private:
  std::unique_ptr<CFileItem> m_previous;
  std::unique_ptr<CFileItem> m_next;
};

void NotifySwitchFailed(const std::string& name)
{
  // The text's "%s" is the channel's name.
  std::string text = Localized(19035);
  // The text comes from the translations, so the placeholder may be absent. The check then leaves
  // the text as it is, where replace() at npos would throw.
  const size_t at = text.find("%s");
  if (at != std::string::npos)
    text.replace(at, 2, name);
  CGUIDialogKaiToast::QueueNotification(CGUIDialogKaiToast::Error, Localized(19166), text, 5000,
                                        true, 1000);
}

// Read without the manager lock: the guide may wait for its updater.
EPG::BroadcastRef BroadcastNow(const CPVRChannel& channel)
{
  // A channel without a guide gives null, which callers treat the same as a guide with nothing
  // running now.
  const std::shared_ptr<EPG::CEpg> guide = channel.GetEPG();
  return guide != nullptr ? guide->BroadcastNow() : nullptr;
}

// A channel's item shows the broadcast running now: a music tag for radio,
// a video tag for TV, made when the item has none.
void FillFromBroadcast(CFileItem& item, const CPVRChannel& channel, const EPG::BroadcastRef& now)
{
  // The title is the broadcast's, else the localized fallback, else empty when the setting hides
  // that fallback.
  std::string title;
  if (now != nullptr)
    title = now->Title();
  else if (!CSettings::Get().GetBool(CSettings::SETTING_EPG_HIDENOINFOAVAILABLE))
    title = Localized(19055);
  if (channel.IsRadio())
  {
    MUSIC_INFO::CMusicInfoTag* music = item.GetMusicInfoTag();
    if (music == nullptr)
      return;
    music->SetTitle(title);
    if (now != nullptr)
      music->SetGenre(now->Genre());
    music->SetDuration(now != nullptr ? now->GetDuration() : 3600);
    music->SetURL(channel.Path());
    music->SetArtist(channel.ChannelName());
    music->SetAlbumArtist(channel.ChannelName());
    music->SetLoaded(true);
    music->SetComment("");
    music->SetLyrics("");
    return;
  }
  CVideoInfoTag* video = item.GetVideoInfoTag();
  if (video == nullptr)
    return;
  video->SetTitle(title);
  if (now != nullptr)
    video->SetGenre(now->Genre());
  video->m_strPath = channel.Path();
  video->m_strFileNameAndPath = channel.Path();
  // Both come back empty for a locked channel.
  video->SetPlot(now != nullptr ? now->Plot() : std::string());
  // Without a broadcast the plot, outline and episode are overwritten with empty values, so the
  // programme shown before does not linger on an item that is filled again.
  video->SetPlotOutline(now != nullptr ? now->PlotOutline() : std::string());
  video->SetEpisode(now != nullptr ? now->EpisodeNumber() : 0);
}

// An unfilled slot counts as being on another thread, since the test stops before the call.
// PlayMedia then posts a message instead of playing directly.
bool OnApplicationThread()
{
  const auto messenger = GetServices<MIVO::MESSAGING::MessengerServices>();
  return messenger->isApplicationThread.IsFilled() && messenger->isApplicationThread();
}

} // namespace

// Drops the current file, releases the switching flag and ends the unlocked period, so a locked
// channel needs the PIN again. m_parentalStart can keep its old value because HasParentalLock
// reads it after seeing the timer flag set.
void CPVRManager::ResetPlayback()
{
  CScopedLock lock(m_critSection);
  m_currentFile.reset();
  m_bIsSwitchingChannels = false;
  m_parentalTimerRunning = false;
}

// Hands out a new item made under the lock. The caller can keep it while a switch replaces
// m_currentFile, and gets null when there is no current file, which includes the time a switch is
// under way.
std::shared_ptr<CFileItem> CPVRManager::CurrentFile() const
{
  CScopedLock lock(m_critSection);
  return m_currentFile != nullptr ? std::make_shared<CFileItem>(*m_currentFile) : nullptr;
}

// Opens the stream through the clients and then makes the item the current file. A failure at any
// check returns before m_currentFile, the selected group or the last watched times are touched.
bool CPVRManager::OpenLiveStream(const CFileItem& item)
{
  const std::shared_ptr<CPVRChannel>& channel = item.GetPVRChannelInfoTag();
  if (channel == nullptr)
    return false;
  CLog::Log(LOGDEBUG, "PVRManager - %s - opening live stream on channel '%s'",
            "PVR::CPVRManager::OpenLiveStream", channel->ChannelName().c_str());
  // A locked channel is refused here without a dialog. The PIN is asked for earlier, in PlayMedia
  // through CheckParentalLock, and a correct one starts the period in which this test passes.
  if (HasParentalLock(channel))
    return false;
  const std::shared_ptr<CPVRClients> clients = ClientsRef();
  if (clients == nullptr || !clients->OpenStream(channel))
    return false;

  // The group and the watched time follow the channel the clients report, not the item's tag. If
  // they report none, the stream still counts as opened and just these steps are skipped.
  const std::shared_ptr<CPVRChannel> playing = clients->GetPlayingChannel();
  {
    // The lock covers the assignment alone, so the group, storage and GUI calls below run without
    // it.
    CScopedLock lock(m_critSection);
    m_currentFile = std::make_unique<CFileItem>(item);
  }
  if (playing != nullptr)
  {
    // The group comes first because TouchLastWatched stamps whichever group is selected at that
    // moment. In the other order a group without this channel could get the time.
    SelectPlayingGroup(playing);
    TouchLastWatched(playing);
    GetServices<PVRGUIServices>()->setSelectedItemPath(playing->IsRadio(), playing->Path());
  }
  return true;
}

void CPVRManager::CloseStream()
{
  const std::shared_ptr<CPVRClients> clients = ClientsRef();
  if (clients != nullptr && clients->IsPlaying())
    CLog::Log(LOGDEBUG, "PVRManager - %s - closing the live stream",
              "PVR::CPVRManager::CloseStream");
  if (clients != nullptr)
  {
    // The playing channel is asked for before the clients close the stream, while there is still
    // one to ask for. Its watched time thus also marks when viewing ended.
    if (const std::shared_ptr<CPVRChannel> playing = clients->GetPlayingChannel())
      TouchLastWatched(playing);
    clients->CloseStream();
  }
  // Runs even when there are no clients, so no current file outlives the close.
  CScopedLock lock(m_critSection);
  m_currentFile.reset();
}

std::shared_ptr<CPVRChannel> CPVRManager::GetCurrentChannel() const
{
  const std::shared_ptr<CPVRClients> clients = ClientsRef();
  return clients != nullptr ? clients->GetPlayingChannel() : nullptr;
}

// Compares the channels themselves rather than the pointers, so another object for the same
// channel also matches. Null, or a manager that is not started, gives false.
bool CPVRManager::IsPlayingChannel(const std::shared_ptr<CPVRChannel>& channel) const
{
  if (channel == nullptr || !IsStarted())
    return false;
  const std::shared_ptr<CPVRChannel> playing = GetCurrentChannel();
  return playing != nullptr && *playing == *channel;
}

bool CPVRManager::IsPlaying() const
{
  const std::shared_ptr<CPVRClients> clients = ClientsRef();
  return IsStarted() && clients != nullptr && clients->IsPlaying();
}

bool CPVRManager::IsPlayingTV() const
{
  const std::shared_ptr<CPVRClients> clients = ClientsRef();
  return IsStarted() && clients != nullptr && clients->IsPlayingTV();
}

bool CPVRManager::IsPlayingRadio() const
{
  const std::shared_ptr<CPVRClients> clients = ClientsRef();
  return IsStarted() && clients != nullptr && clients->IsPlayingRadio();
}

// Switches the running stream to the channel, or with preview just shows it as the current file.
// The real switch has three stages: claim the flag under the lock, let the clients switch without
// it, then publish the result under it again. Returns whether the switch or preview took place.
bool CPVRManager::PerformChannelSwitch(const std::shared_ptr<CPVRChannel>& channel, bool preview)
{
  const char* function = "PVR::CPVRManager::PerformChannelSwitch";
  // These refusals are silent: no toast, no announcement and no PIN dialog. They come before the
  // flag is claimed, so nothing has to be undone.
  if (channel == nullptr || HasParentalLock(channel) || channel->ClientID() < 0)
    return false;

  std::unique_ptr<CFileItem> previous;
  {
    CScopedLock lock(m_critSection);
    // The flag stands in for the lock during the slow part. A second caller gets false at once
    // instead of waiting, and other readers of m_currentFile are not held up.
    if (m_bIsSwitchingChannels)
    {
      CLog::Log(LOGDEBUG,
                "PVRManager - %s - can't switch to channel '%s'. waiting for the previous switch "
                "to complete",
                function, channel->ChannelName().c_str());
      return false;
    }
    // A preview leaves the stream, the flag and the watched times alone. Replacing the current
    // file is enough for StepChannel to count on from the previewed channel.
    if (preview)
    {
      m_currentFile = ItemOf(channel);
      return true;
    }
    m_bIsSwitchingChannels = true;
    // Moving the item out leaves m_currentFile null until the switch ends, so UpdateItem and
    // RefreshCurrentFile return early in between. The old item lives on for the OnStop
    // announcement.
    previous = std::move(m_currentFile);
  }
  CLog::Log(LOGDEBUG, "PVRManager - %s - switching to channel '%s'", function,
            channel->ChannelName().c_str());

  const std::shared_ptr<CPVRClients> clients = ClientsRef();
  // Having no clients is treated as a failed switch rather than an early return, because the flag
  // is already set and has to be released below.
  const bool switched = clients != nullptr && clients->SwitchChannel(channel);
  std::unique_ptr<CFileItem> announced;
  if (switched)
  {
    TouchLastWatched(channel);
    GetServices<PVRGUIServices>()->setSelectedItemPath(channel->IsRadio(), channel->Path());
    // The new current file and the cleared flag appear under one lock, so no other thread holding
    // it sees the switch as finished with the file still missing.
    CScopedLock lock(m_critSection);
    m_currentFile = ItemOf(channel);
    // Copied while the lock is held, as another thread may replace m_currentFile before the job
    // below is built.
    announced = std::make_unique<CFileItem>(*m_currentFile);
    m_bIsSwitchingChannels = false;
    CLog::Log(LOGNOTICE, "PVRManager - %s - switched to channel '%s'", function,
              channel->ChannelName().c_str());
  }
  else
  {
    {
      // The inner block releases the lock before the log and the toast.
      CScopedLock lock(m_critSection);
      m_bIsSwitchingChannels = false;
    }
    CLog::Log(LOGERROR, "PVRManager - %s - failed to switch to channel '%s'", function,
              channel->ChannelName().c_str());
    NotifySwitchFailed(channel->ChannelName());
  }
  // Every switch is announced: appended, not folded into a waiting one.
  {
    // The job queue has its own lock, and m_critSection has been released by now, so the two are
    // not held together here.
    CScopedLock jobs(m_critSectionJobs);
    m_pendingUpdates.push_back(new CPVRChannelSwitchJob(std::move(previous), announced.get()));
  }
  // Set after the push, so a thread woken by the event finds the job in the queue.
  m_triggerEvent.Set();
  return switched;
}

bool CPVRManager::ChannelSwitchById(unsigned int channelId)
{
  const std::shared_ptr<CPVRChannelGroupsContainer> groups = ChannelGroupsRef();
  const std::shared_ptr<CPVRChannel> channel =
      groups != nullptr ? groups->GetChannelById(static_cast<int>(channelId)) : nullptr;
  if (channel == nullptr)
  {
    CLog::Log(LOGERROR, "PVRManager - %s - cannot find channel with id %d",
              "PVR::CPVRManager::ChannelSwitchById", static_cast<int>(channelId));
    return false;
  }
  // Selected before the switch because PerformChannelSwitch stamps the watched time on the
  // selected group, which should be one that holds this channel.
  SelectPlayingGroup(channel);
  return PerformChannelSwitch(channel, false);
}

// Moves one channel up or down within the selected group. number is written on success alone, so
// after false the caller's value is unchanged. With channels 5, 6 and 7 in a group and 5 playing,
// a first preview up makes 6 the current file and a second one gives 7, though the stream is still
// on 5.
bool CPVRManager::StepChannel(unsigned int& number, bool preview, bool up)
{
  if (!IsPlayingTV() && !IsPlayingRadio())
    return false;
  // A preview steps on from the previewed channel.
  std::shared_ptr<CPVRChannel> current;
  {
    CScopedLock lock(m_critSection);
    if (m_currentFile != nullptr)
      current = m_currentFile->GetPVRChannelInfoTag();
  }
  // Used when there is no current file or it carries no channel tag.
  if (current == nullptr)
    current = GetCurrentChannel();
  if (current == nullptr)
    return false;
  // Radio and TV have separate selected groups, so the step stays within the current channel's
  // kind.
  const std::shared_ptr<CPVRChannelGroup> group = GetPlayingGroup(current->IsRadio());
  if (group == nullptr)
    return false;
  // The group's own object of the channel, which its navigation knows.
  std::shared_ptr<CPVRChannel> member = group->ChannelOf(CPVRChannelGroup::KeyOf(*current));
  if (member == nullptr)
    return false;
  const std::shared_ptr<CFileItem> next = up ? group->ChannelAfter(member)
                                             : group->ChannelBefore(member);
  if (next == nullptr || !next->HasPVRChannelInfoTag() ||
      !PerformChannelSwitch(next->GetPVRChannelInfoTag(), preview))
    return false;
  // The number is the channel's place in this group, so the same channel can have another number
  // in another group.
  number = group->GetChannelNumber(*next->GetPVRChannelInfoTag());
  return true;
}

// Asks the application to play the channel and returns true once the message is posted, not once
// the picture is there. The channel must not be null.
bool CPVRManager::StartPlayback(const std::shared_ptr<CPVRChannel>& channel, bool minimised)
{
  // Set before the message goes out, so the setting is in place when the application handles it.
  CMediaSettings::Get().SetMediaStartWindowed(minimised);
  // Allocated with new because it leaves with the message. It must not be deleted or touched here
  // after PostMsg.
  auto* list = new CFileItemList;
  list->Add(std::shared_ptr<CFileItem>(ItemOf(channel)));
  MIVO::MESSAGING::CAppMessenger::Get().PostMsg(MIVO::MESSAGING::AppMsgMediaPlay, -1, -1, list);
  CLog::Log(LOGNOTICE, "PVRManager - %s - started playback on channel '%s'",
            "PVR::CPVRManager::StartPlayback", channel->ChannelName().c_str());
  return true;
}

// Picks a channel for the wanted kind: the last played one, else the first of the selected group.
// If that kind is already playing, it returns true and leaves the stream as it is.
bool CPVRManager::StartPlayback(PlaybackType type)
{
  const std::shared_ptr<CPVRChannelGroupsContainer> groups = ChannelGroupsRef();
  std::shared_ptr<CFileItem> item;
  bool radio = false;
  switch (type)
  {
    case PlaybackType::TV:
      if (IsPlayingTV())
        return true;
      if (const auto all = groups != nullptr ? groups->AllChannelsGroupTV() : nullptr)
        item = all->LastPlayedChannel(-1);
      break;
    case PlaybackType::Radio:
      if (IsPlayingRadio())
        return true;
      if (const auto all = groups != nullptr ? groups->AllChannelsGroupRadio() : nullptr)
        item = all->LastPlayedChannel(-1);
      radio = true;
      break;
    // Here radio stays false, so with no last played channel the fallback looks in the TV group
    // and the failure text speaks of TV.
    case PlaybackType::Any:
      if (IsPlaying())
        return true;
      if (groups != nullptr)
        item = groups->LastPlayedChannel();
      break;
  }
  bool started = false;
  if (item != nullptr && item->HasPVRChannelInfoTag())
    started = StartPlayback(item->GetPVRChannelInfoTag(), false);
  else if (const std::shared_ptr<CPVRChannelGroup> group = GetPlayingGroup(radio))
  {
    const PVR_CHANNEL_GROUP_SORTED_MEMBERS members = group->SortedMembers();
    // The emptiness test has to come first, since front() on an empty container is undefined.
    if (!members.empty() && members.front().channel != nullptr)
      started = StartPlayback(members.front().channel, false);
  }
  if (started)
    return true;
  CLog::Log(LOGNOTICE,
            "PVRManager - %s - could not determine %s channel to start playback with. No last "
            "played channel found, and first channel of active group could also not be "
            "determined.",
            "PVR::CPVRManager::StartPlayback", radio ? "radio" : "tv");
  std::string text = Localized(19035);
  const size_t at = text.find("%s");
  // The same text as for a failed switch, but with the localized word for radio or TV in place of
  // a channel name.
  if (at != std::string::npos)
    text.replace(at, 2, Localized(radio ? 19021 : 19020));
  CGUIDialogKaiToast::QueueNotification(CGUIDialogKaiToast::Error, Localized(19166), text, 5000,
                                        true, 1000);
  return false;
}

// Resolves the item to a channel or recording, checks the parental lock, then plays it. The lock
// check comes before both ways of starting, so neither goes around the PIN.
bool CPVRManager::PlayMedia(const CFileItem& item)
{
  if (!IsStarted())
  {
    CLog::Log(LOGERROR, "CApplication - %s PVR manager not started to play file '%s'",
              "PVR::CPVRManager::PlayMedia", item.GetPath().c_str());
    return false;
  }
  // A working copy, because the caller's item is const and may hold no more than a path. The
  // lookups below replace it with the full item. If they find nothing, the copy still has no tag
  // and the method returns false.
  CFileItem play(item);
  const std::string& path = item.GetPath();
  if (PathUtils::IsPVRChannel(path) && !item.HasPVRChannelInfoTag())
  {
    if (const auto groups = ChannelGroupsRef())
      if (const auto found = groups->GetByPath(path); found != nullptr)
        play = *found;
  }
  else if (PathUtils::IsPVRRecording(path) && !item.HasPVRRecordingInfoTag())
  {
    if (const auto recordings = RecordingsRef())
      if (const auto found = recordings->GetByPath(path); found != nullptr)
        play = *found;
  }
  if (play.HasPVRChannelInfoTag())
  {
    if (!CheckParentalLock(play.GetPVRChannelInfoTag()))
      return false;
  }
  else if (!play.HasPVRRecordingInfoTag())
    return false;
  // A recording carries its channel's lock.
  else if (!CheckParentalLock(play.GetPVRRecordingInfoTag()->GetChannel()))
    return false;

  // On the application thread the file is played directly and the result is that of playFile. On
  // another thread the request is posted, and true means no more than that it was sent.
  if (OnApplicationThread())
    return GetServices<PVRApplicationServices>()->playFile(play);
  auto* list = new CFileItemList;
  list->Add(std::make_shared<CFileItem>(play));
  MIVO::MESSAGING::CAppMessenger::Get().PostMsg(MIVO::MESSAGING::AppMsgMediaPlay, -1, -1, list);
  return true;
}

// Fills the item in place from its channel's running broadcast. The result is false on every path,
// also after the item was filled, so the effect is to be seen in the item.
bool CPVRManager::UpdateItem(CFileItem& item)
{
  if (item.HasPVRRecordingInfoTag())
    return false;
  const std::shared_ptr<CPVRChannel> channel = item.GetPVRChannelInfoTag();
  if (channel == nullptr)
  {
    CLog::Log(LOGERROR, "CPVRManager - %s - no channel tag provided",
              "PVR::CPVRManager::UpdateItem");
    return false;
  }
  // Decided under the lock but acted on after it, because both the broadcast read and
  // RefreshCurrentFile may wait for the guide.
  bool stale = false;
  {
    CScopedLock lock(m_critSection);
    if (m_currentFile == nullptr)
      return false;
    // A reference into m_currentFile, valid just while the lock is held; it must not be carried
    // out of this block.
    const std::shared_ptr<CPVRChannel>& current = m_currentFile->GetPVRChannelInfoTag();
    stale = current == nullptr || !(*current == *channel);
  }
  FillFromBroadcast(item, *channel, BroadcastNow(*channel));
  // The item is of another channel than the current file (a switch): the
  // application's item is brought to the current file.
  if (stale)
    RefreshCurrentFile();
  return false;
}

// Works in two locked steps with the guide read between them: take the channel, read its broadcast
// unlocked, then fill the file if it is still the same one. The application gets a copy after the
// lock is released.
void CPVRManager::RefreshCurrentFile()
{
  std::shared_ptr<CPVRChannel> channel;
  {
    CScopedLock lock(m_critSection);
    if (m_currentFile == nullptr)
      return;
    channel = m_currentFile->GetPVRChannelInfoTag();
  }
  if (channel == nullptr)
    return;
  const EPG::BroadcastRef now = BroadcastNow(*channel);
  std::unique_ptr<CFileItem> copy;
  {
    CScopedLock lock(m_critSection);
    // A switch in between made another current file.
    if (m_currentFile == nullptr || m_currentFile->GetPVRChannelInfoTag() != channel)
      return;
    FillFromBroadcast(*m_currentFile, *channel, now);
    copy = std::make_unique<CFileItem>(*m_currentFile);
  }
  GetServices<PVRApplicationServices>()->setPlayingItem(*copy);
}

namespace
{
// The item is brought up to date off the player's thread: reading the
// broadcast may wait for the guide's updater.
class CPVRSwitchedChannelJob : public CJob
{
public:
  bool DoWork() override
  {
    // The job may run after the manager was stopped or has gone, so both are checked at the time
    // it runs.
    if (CPVRManager* manager = CPVRManager::Existing(); manager != nullptr && manager->IsStarted())
      manager->RefreshCurrentFile();
    return true;
  }
};
} // namespace

// Shows a finished switch in two stages, first the item as it stands and then the programme
// details from a job.
void CPVRManager::SwitchedChannelShows()
{
  // The channel's item at once, with the picture; its programme follows.
  std::unique_ptr<CFileItem> copy;
  {
    CScopedLock lock(m_critSection);
    if (m_currentFile != nullptr && m_currentFile->HasPVRChannelInfoTag())
      copy = std::make_unique<CFileItem>(*m_currentFile);
  }
  if (copy != nullptr)
  {
    const auto application = GetServices<PVRApplicationServices>();
    application->setPlayingItem(*copy);
    application->followSwitchedChannel();
  }
  // Queued even when there was nothing to show above. RefreshCurrentFile returns by itself if
  // there is still no current file with a channel.
  CJobManager::GetInstance().AddJob(new CPVRSwitchedChannelJob, nullptr, JobPriority::High);
}

// Brings the current file in line with the channel the clients report as playing. A previewed
// channel that was not switched to is replaced this way, while a file already on the playing
// channel is kept.
void CPVRManager::RefreshCurrentChannel()
{
  const std::shared_ptr<CPVRChannel> playing = GetCurrentChannel();
  if (playing == nullptr)
    return;
  {
    CScopedLock lock(m_critSection);
    if (m_currentFile == nullptr)
      return;
    const std::shared_ptr<CPVRChannel>& current = m_currentFile->GetPVRChannelInfoTag();
    if (current != nullptr && *current == *playing)
      return;
    m_currentFile = ItemOf(playing);
  }
  // Called after the block has released the lock, since it reads the guide.
  RefreshCurrentFile();
}

// Returns -1 without a playing channel and 0 when that channel has no guide; otherwise the result
// is the guide's own.
int CPVRManager::GetCurrentEpg(CFileItemList& results) const
{
  const std::shared_ptr<CPVRChannel> channel = GetCurrentChannel();
  if (channel == nullptr)
  {
    CLog::Log(LOGDEBUG, "PVRManager - %s - no current channel set",
              "PVR::CPVRManager::GetCurrentEpg");
    return -1;
  }
  const std::shared_ptr<EPG::CEpg> guide = channel->GetEPG();
  return guide != nullptr ? guide->Get(results) : 0;
}

// The setting decides both whether and how to start: 0 does nothing, 1 starts minimised, and other
// values start normally. Returns false if there is no last played channel.
bool CPVRManager::ContinueLastChannel()
{
  const int startLast = CSettings::Get().GetInt(CSettings::SETTING_PVRPLAYBACK_STARTLAST);
  if (startLast == 0)
    return false;
  const std::shared_ptr<CPVRChannelGroupsContainer> groups = ChannelGroupsRef();
  const std::shared_ptr<CFileItem> item = groups != nullptr ? groups->LastPlayedChannel() : nullptr;
  if (item == nullptr || !item->HasPVRChannelInfoTag())
  {
    CLog::Log(LOGDEBUG, "PVRManager - %s - no last played channel to continue playback found",
              "PVR::CPVRManager::ContinueLastChannel");
    return false;
  }
  const std::shared_ptr<CPVRChannel>& channel = item->GetPVRChannelInfoTag();
  CLog::Log(LOGNOTICE, "PVRManager - %s - continue playback on channel '%s'",
            "PVR::CPVRManager::ContinueLastChannel", channel->ChannelName().c_str());
  // The group is restored before playback so that later channel steps move within the group last
  // used with this channel. groups needs no check, as the item could not have been found without
  // it.
  if (const auto group = groups->LastPlayedGroup(channel->ChannelID()))
    groups->Get(group->IsRadio())->SelectGroup(group);
  return StartPlayback(channel, startLast == 1);
}

std::shared_ptr<CPVRChannelGroup> CPVRManager::GetPlayingGroup(bool radio) const
{
  const std::shared_ptr<CPVRChannelGroupsContainer> groups = ChannelGroupsRef();
  return groups != nullptr ? groups->SelectedGroup(radio) : nullptr;
}

// Keeps the selected group if it holds the channel, so the user's choice survives a switch within
// it. Otherwise the first group containing the channel is selected, and if there is none the
// selection stays.
void CPVRManager::SelectPlayingGroup(const std::shared_ptr<CPVRChannel>& channel)
{
  const std::shared_ptr<CPVRChannelGroupsContainer> groups = ChannelGroupsRef();
  if (channel == nullptr || groups == nullptr)
    return;
  const std::shared_ptr<CPVRChannelGroup> selected = groups->SelectedGroup(channel->IsRadio());
  if (selected != nullptr && selected->HasMember(*channel))
    return;
  CPVRChannelGroups* set = groups->Get(channel->IsRadio());
  const auto containing = set->GroupsOfChannel(*channel, true);
  if (!containing.empty())
    set->SelectGroup(containing.front());
}

// Stamps the channel and its kind's selected group with the current time in memory, then queues
// the storing. Select the right group before calling this.
void CPVRManager::TouchLastWatched(const std::shared_ptr<CPVRChannel>& channel)
{
  const std::shared_ptr<CPVRChannelGroupsContainer> groups = ChannelGroupsRef();
  if (channel == nullptr)
    return;
  // The local date-time counted as seconds since 1970.
  const time_t utc = std::time(nullptr);
  // localtime_r breaks the time into local fields and timegm reads them back as if they were UTC,
  // which adds the zone's offset. At two hours ahead of UTC, 1700000000 becomes 1700007200.
  tm local{};
  localtime_r(&utc, &local);
  const int now = static_cast<int>(timegm(&local));
  // Readers see the times at once; the rows follow in the background, as a
  // store takes a zap's player thread milliseconds on a busy machine.
  channel->RememberLastWatched(now);
  const std::shared_ptr<CPVRChannelGroup> group = groups != nullptr
                                                      ? groups->SelectedGroup(channel->IsRadio())
                                                      : nullptr;
  const bool storeGroup = group != nullptr && group->RememberLastWatched(now);
  // The shared pointers are captured by value, so channel and group stay alive until the
  // background work has run, even if the lists drop them meanwhile.
  m_lastWatched.Add([channel, group, storeGroup] {
    channel->StoreLastWatched();
    if (storeGroup)
      group->StoreLastWatched();
  });
  if (group != nullptr)
    groups->RememberPlayedGroup(group);
}

// A null channel counts as not locked, so CheckParentalLock lets a recording through when its
// GetChannel() gives null.
bool CPVRManager::HasParentalLock(const std::shared_ptr<CPVRChannel>& channel) const
{
  return channel != nullptr && HasParentalLock(*channel);
}

// True when the PIN is needed now. The cheap refusals come first, and m_critSection is taken after
// GetCurrentChannel has returned.
bool CPVRManager::HasParentalLock(const CPVRChannel& channel) const
{
  if (!IsStarted() || !channel.IsLocked())
    return false;
  if (!CSettings::Get().GetBool(CSettings::SETTING_PVRPARENTAL_ENABLED))
    return false;
  const std::shared_ptr<CPVRChannel> playing = GetCurrentChannel();
  // The channel already playing is exempt, so it does not lock itself when the unlocked period
  // runs out during viewing.
  if (playing != nullptr && (playing.get() == &channel || *playing == channel))
    return false;
  CScopedLock lock(m_critSection);
  if (!m_parentalTimerRunning)
    return true;
  // The clock is chosen as in RestartParentalTimer; the two must agree, or the difference below
  // would mix two time bases.
  const int64_t now = m_parentalClock ? m_parentalClock() : VrinThreads::SystemClockMillis();
  // Seconds to milliseconds, widened before the multiplication so that a large setting cannot
  // overflow an int.
  const int64_t duration =
      static_cast<int64_t>(CSettings::Get().GetInt(CSettings::SETTING_PVRPARENTAL_DURATION)) * 1000;
  // The limit itself is still unlocked. With a setting of 300 the duration is 300000, so from a
  // start at 1000000 the channel is open at 1300000 and locked at 1300001.
  return now - m_parentalStart > duration;
}

// With the lock disabled or no PIN stored there is nothing to check, so it returns true without a
// dialog. A correct PIN starts the unlocked period; a failed check shows a message and returns
// false.
bool CPVRManager::VerifyParentalPin(const std::string& heading)
{
  // The stored digest, never logged.
  std::string pin = CSettings::Get().GetString(CSettings::SETTING_PVRPARENTAL_PIN);
  if (!CSettings::Get().GetBool(CSettings::SETTING_PVRPARENTAL_ENABLED) || pin.empty())
    return true;
  // The dialog call may change pin, so the value from the settings is kept to tell whether it has
  // to be stored again.
  const std::string stored = pin;
  if (CGUIDialogNumeric::ShowAndVerifyInput(pin, heading.empty() ? Localized(19263) : heading,
                                            true))
  {
    // A PIN kept in an older form is stored again in the current one.
    if (pin != stored && !pin.empty())
      CSettings::Get().SetString(CSettings::SETTING_PVRPARENTAL_PIN, pin);
    RestartParentalTimer();
    return true;
  }
  CGUIDialogOK::ShowAndGetInput(CVariant{19264}, CVariant{19265});
  return false;
}

// Starts the period afresh from now, so a PIN entered during a running period extends it rather
// than adding to what is left.
void CPVRManager::RestartParentalTimer()
{
  CScopedLock lock(m_critSection);
  m_parentalTimerRunning = true;
  m_parentalStart = m_parentalClock ? m_parentalClock() : VrinThreads::SystemClockMillis();
}

// If no new PIN was set, the lock is switched off, so it is not left enabled on the strength of a
// PIN nobody entered.
void CPVRManager::AskForNewParentalPin()
{
  std::string pin;
  if (CGUIDialogNumeric::ShowAndVerifyNewPassword(pin) && !pin.empty())
    CSettings::Get().SetString(CSettings::SETTING_PVRPARENTAL_PIN, pin);
  else
    CSettings::Get().SetBool(CSettings::SETTING_PVRPARENTAL_ENABLED, false);
}

// The asking counterpart of HasParentalLock: true if the channel is open or the PIN was right. It
// may show a dialog and wait for the user.
bool CPVRManager::CheckParentalLock(const std::shared_ptr<CPVRChannel>& channel)
{
  if (!HasParentalLock(channel))
    return true;
  if (VerifyParentalPin())
    return true;
  // The channel is not null here, because a null one has already returned true above.
  CLog::Log(LOGERROR,
            "PVRManager - %s - parental lock verification failed for channel '%s': wrong PIN "
            "entered.",
            "PVR::CPVRManager::CheckParentalLock", channel->ChannelName().c_str());
  return false;
}

} // namespace PVR
