/*
 * Keeps the PVR labels, conditions and progress values that the GUI shows and hands them to its
 * readers as finished snapshots. A background thread runs a pass about once a second: each step
 * asks the manager, clients, timers or guide and stores the answers in members under
 * m_critSection, and RebuildLabels then formats those members into one Values object.
 * CPVRGUIInfoBoard swaps that object in, and a reader looks its id up in its thread's hold on the
 * latest one, so drawing a label waits neither for a back-end nor for the info lock. One flag runs
 * the other way: reading a back-end label requests back-end data, which RefreshBackendInfo fetches
 * before it clears the flag.
 */
#include "pvr/PVRGUIInfo.h"

#include "core/DateTime.h"
#include "core/SystemClock.h"
#include "core/TextUtils.h"
#include "gui/LocalizeStrings.h"
#include "gui/info/GUIInfoManager.h"
#include "gui/info/GUIInfoPVRServices.h"
#include "items/FileItem.h"
#include "pvr/PVRManager.h"
#include "pvr/addons/PVRClient.h"
#include "pvr/channels/PVRChannel.h"
#include "pvr/channels/PVRChannelGroup.h"
#include "pvr/channels/PVRChannelGroupInternal.h"
#include "pvr/channels/PVRChannelGroupsContainer.h"
#include "pvr/epg/Epg.h"
#include "pvr/epg/EpgInfoTag.h"
#include "pvr/timers/PVRTimerInfoTag.h"
#include "pvr/timers/PVRTimers.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>
#include <utility>

namespace PVR
{

namespace
{

std::string Localized(int id)
{
  return CLocalizeStrings::GetApplicationStrings().Get(id);
}

std::string Unknown()
{
  return Localized(13205);
}

// The text must not be null, as its first byte is read; an empty one is replaced by the localized
// text for unknown.
std::string OrUnknown(const char* text)
{
  return text[0] != '\0' ? std::string(text) : Unknown();
}

// Value-initialization zeroes the numbers and leaves the other texts empty, which the labels later
// show as unknown. Only the adapter's name and status get a text of their own, cut to their arrays
// if the translation is longer.
PVR_SIGNAL_INFO DefaultSignal()
{
  PVR_SIGNAL_INFO signal{};
  const std::string off = Localized(13106);
  std::snprintf(signal.strAdapterName, sizeof(signal.strAdapterName), "%s", off.c_str());
  std::snprintf(signal.strAdapterStatus, sizeof(signal.strAdapterStatus), "%s", off.c_str());
  return signal;
}

// The manager is set even when the answer is false, and may then be null, so callers use it only
// after a true.
bool StartedManager(CPVRManager*& manager)
{
  manager = CPVRManager::Existing();
  return manager != nullptr && manager->IsStarted();
}

void Yield()
{
  std::this_thread::yield();
}

// The timer's texts as the now- and next-recording labels show them.
struct TimerTexts
{
  std::string title;
  std::string channel;
  std::string icon;
  std::string dateTime;
};

TimerTexts TextsOf(const CPVRTimerInfoTag& timer)
{
  TimerTexts texts;
  texts.title = timer.Title();
  texts.channel = timer.LinkedChannelName();
  // A timer without a linked channel keeps an empty icon path.
  if (const std::shared_ptr<CPVRChannel> channel = timer.LinkedChannel())
    texts.icon = channel->IconPath();
  texts.dateTime = timer.StartLocal().GetAsLocalizedDateTime(false, false);
  return texts;
}

// timegm reads the fields as UTC, so the time passed in must be UTC already; a local time would be
// off by the zone's offset.
int64_t UnixSeconds(const CDateTime& time)
{
  tm fields{};
  time.GetAsTm(fields);
  return static_cast<int64_t>(timegm(&fields));
}

// The milliseconds since the broadcast began, at the back-end's playing
// time when it reports one, else now.
int ElapsedMs(int64_t start, time_t playTime)
{
  const int64_t now = playTime > 0 ? static_cast<int64_t>(playTime)
                                   : static_cast<int64_t>(std::time(nullptr));
  // The inputs are seconds: a start of 1000 and a playing time of 1090 give 90000. A start that is
  // still ahead gives 0, not a negative time.
  return now > start ? static_cast<int>((now - start) * 1000) : 0;
}

std::string LocalTimeOf(time_t seconds, bool withSeconds)
{
  CDateTime time;
  time.SetFromUTCDateTime(seconds);
  return time.GetAsLocalizedTime("", withSeconds);
}

} // namespace

// The board is held by reference and must outlive this object. The reset publishes a first, blank
// set of values before a thread exists.
CPVRGUIInfo::CPVRGUIInfo(CPVRGUIInfoBoard& board) : CThread("PVRGUIInfo"), m_board(board)
{
  ResetState();
}

// The thread works on this object's members, so it has to end before they are destroyed.
CPVRGUIInfo::~CPVRGUIInfo()
{
  Stop();
}

// RebuildLabels locks m_critSection again while this method holds it, so the lock has to be
// recursive. Holding it over the whole reset keeps other threads from storing or formatting a
// half-cleared state.
void CPVRGUIInfo::ResetState()
{
  CScopedLock lock(m_critSection);
  m_nowRecordingTitle.clear();
  m_nowRecordingChannel.clear();
  m_nowRecordingChannelIcon.clear();
  m_nowRecordingDateTime.clear();
  m_nextRecordingTitle.clear();
  m_nextRecordingChannel.clear();
  m_nextRecordingChannelIcon.clear();
  m_nextRecordingDateTime.clear();
  m_nextTimer.clear();
  m_activeTimers = 0;
  m_recordingTimers = 0;
  m_backendIndex = 0;
  m_playingClientName.clear();
  m_backendName.clear();
  m_backendVersion.clear();
  m_backendHost.clear();
  m_backendChannels.clear();
  m_backendTimers.clear();
  m_backendRecordings.clear();
  m_backendDeletedRecordings.clear();
  m_diskTotal = 0;
  m_diskUsed = 0;
  m_duration = 0;
  m_hasNonRecordingTimers = false;
  m_isPlayingTV = false;
  m_isPlayingRadio = false;
  m_isPlayingRecording = false;
  m_isPlayingEncrypted = false;
  m_hasTVChannels = false;
  m_hasRadioChannels = false;
  m_playingTvGroupName.clear();
  m_signal = DefaultSignal();
  // Zero marks the rotation as not started, so the next RotateTimerInfo begins at the first timer
  // and reports a change.
  m_toggleStart = 0;
  m_togglePosition = 0;
  m_showInfoDeadline.SetInfinite();
  m_playingTag.reset();
  m_backends.clear();
  m_isTimeshifting = false;
  m_timeshiftStart = 0;
  m_timeshiftEnd = 0;
  m_timeshiftPlayTime = 0;
  m_labelStartTime = 0;
  m_timeshiftStartText.clear();
  m_timeshiftEndText.clear();
  m_timeshiftPlayTimeText.clear();
  // Drops a request left over from before the reset; Process raises it again so that its first
  // pass asks the back-ends.
  m_board.RequestBackendInfo(false);
  m_encryptionName.clear();
  RebuildLabels();
}

void CPVRGUIInfo::Start()
{
  // Done before the thread exists, so the reset cannot wipe what a first pass has stored.
  ResetState();
  Create();
  SetPriority(THREAD_PRIORITY_BELOW_NORMAL);
}

void CPVRGUIInfo::Stop()
{
  // The thread goes first because Process registers the observer when it starts. Unregistering
  // while it could still get there might leave this object registered after it is gone.
  StopThread(true);
  CPVRManager* manager = CPVRManager::Existing();
  if (const std::shared_ptr<CPVRTimers> timers = manager != nullptr ? manager->TimersRef()
                                                                    : nullptr)
    timers->UnregisterObserver(this);
}

void CPVRGUIInfo::Notify(const Observable&, const ObservableMessage msg)
{
  if (msg == ObservableTimers || msg == ObservableTimersAddedOrRemoved)
    RefreshTimerCounts();
}

void CPVRGUIInfo::Process()
{
  // Below 1000 ms the quotient is 0: the back-ends are then read each pass,
  // which the one-second sleep keeps from spinning.
  const unsigned interval = static_cast<unsigned>(
      CAdvancedSettings::GetInstance().iPVRInfoToggleInterval / 1000);
  CPVRManager* manager = CPVRManager::Existing();
  if (const std::shared_ptr<CPVRTimers> timers = manager != nullptr ? manager->TimersRef()
                                                                    : nullptr)
    timers->RegisterObserver(this);
  // Counted after registering: a timer that changes before this line is in the counts, and one
  // that changes later arrives through Notify. The other order would leave a gap between the two.
  RefreshTimerCounts();
  // Lets the first pass fetch back-end data although no label has asked for it yet.
  m_board.RequestBackendInfo(true);

  unsigned pass = 0;
  while (!VrinCore::IsApplicationStopping())
  {
    if (Stopping())
      return;
    // With a toggle interval of 5000 ms the quotient is 5, so passes 0, 5, 10 and so on move to
    // the next back-end. The zero test comes first because it also guards the modulo against a
    // division by zero.
    RunPass(interval == 0 || pass % interval == 0);
    pass = pass == 999 ? 0 : pass + 1;
    // Checked again so that a stop requested during the pass does not first wait out another
    // second.
    if (!Stopping())
      Sleep(1000);
  }
  // Reached without a stop request only when the application is ending; the broadcast is then let
  // go here, as no later pass will do it.
  if (!Stopping())
    ClearPlayingBroadcast();
}

// The info lock is not held here; each step takes it for its own store. The back-ends come last
// because they can be the slowest to answer, and the stop checks between steps let the thread end
// without finishing the pass.
void CPVRGUIInfo::RunPass(bool backends)
{
  ShowInfoTimeout();
  Yield();
  const std::function<void()> steps[] = {
      [this] { RefreshSignalData(); },       [this] { RefreshPlaybackFlags(); },
      [this] { RefreshPlayingBroadcast(); }, [this] { RefreshTimeshift(); },
      [this] { RotateRecordings(); },        [this] { RefreshNextTimer(); },
  };
  for (const auto& step : steps)
  {
    if (Stopping())
      return;
    step();
    // Readers see each step's data as soon as it is there, not only once a
    // slow back-end has answered the rest of the pass.
    RebuildLabels();
    Yield();
  }
  if (!Stopping() && backends)
    RefreshBackendInfo();
  // Publishes the back-end labels, which have no rebuild of their own in the loop above.
  RebuildLabels();
}

// ---- the steps ----

void CPVRGUIInfo::ShowInfoTimeout()
{
  CGUIInfoManager* info = CGUIInfoManager::GetCreatedInstance();
  bool closed = false;
  {
    CScopedLock lock(m_critSection);
    if (m_showInfoDeadline.IsTimePast())
    {
      // Reset before the lock is given up below: a ShowInfoOverlay that comes in meanwhile sets a
      // new deadline, and clearing it afterwards would leave that overlay open for good.
      m_showInfoDeadline.SetInfinite();
      CScopedExit exit(m_critSection);
      if (info != nullptr)
        info->SetShowInfo(false);
      closed = true;
    }
  }
  // Once the channel information is gone, a previewed channel's item goes
  // back to the playing channel.
  if (!closed && info != nullptr && info->GetShowInfo())
    return;
  // Reached right after the overlay was closed and also in each pass in which it is not shown, so
  // a preview ended in some other way is undone as well.
  CPVRManager* manager = nullptr;
  if (StartedManager(manager))
    manager->RefreshCurrentChannel();
}

void CPVRGUIInfo::RefreshSignalData()
{
  // Starting from the defaults means that a switched-off setting, a stopped manager or a client
  // that is not ready replaces the last reading instead of leaving old values on screen.
  PVR_SIGNAL_INFO signal = DefaultSignal();
  CPVRManager* manager = nullptr;
  if (CSettings::Get().GetBool(CSettings::SETTING_PVRPLAYBACK_SIGNALQUALITY) &&
      StartedManager(manager))
  {
    const std::shared_ptr<CPVRClients> clients = manager->ClientsRef();
    ClientRef client;
    if (clients != nullptr && clients->GetClient(clients->PlayingClientId(), client) &&
        client->IsReady())
      client->SignalQuality(signal);
  }
  // The client has answered by now; the lock covers only the copy, so a slow tuner does not hold
  // up other users of the members.
  CScopedLock lock(m_critSection);
  m_signal = signal;
}

// Everything is gathered into locals first and stored in one go under the lock, so RebuildLabels
// never mixes the flags of two channels. When the manager is not started the locals keep their
// false and empty values, which clears the old state.
void CPVRGUIInfo::RefreshPlaybackFlags()
{
  CPVRManager* manager = nullptr;
  const bool started = StartedManager(manager);
  std::string clientName;
  bool tv = false;
  bool radio = false;
  bool recording = false;
  bool encrypted = false;
  bool tvChannels = false;
  bool radioChannels = false;
  bool nonRecording = false;
  std::string groupName;
  std::string encryptionName;
  if (started)
  {
    if (const std::shared_ptr<CPVRClients> clients = manager->ClientsRef())
    {
      clientName = clients->PlayingClientName();
      tv = clients->IsPlayingTV();
      radio = clients->IsPlayingRadio();
      recording = clients->IsPlayingRecording();
      const std::shared_ptr<CPVRChannel> channel = clients->GetPlayingChannel();
      encrypted = channel != nullptr && channel->IsEncrypted();
      if (channel != nullptr)
        encryptionName = channel->EncryptionName();
    }
    if (const std::shared_ptr<CPVRChannelGroupsContainer> groups = manager->ChannelGroupsRef())
    {
      const auto allTv = groups->AllChannelsGroup(false);
      const auto allRadio = groups->AllChannelsGroup(true);
      tvChannels = allTv != nullptr && allTv->Size() > 0;
      radioChannels = allRadio != nullptr && allRadio->Size() > 0;
    }
    // The group name belongs to television only; radio and recordings leave it empty.
    if (tv)
    {
      if (const std::shared_ptr<CPVRChannelGroup> group = manager->GetPlayingGroup(false))
        groupName = group->GroupName();
    }
  }
  CScopedLock lock(m_critSection);
  // Computed under the lock because RefreshTimerCounts can change both counts from outside the
  // pass. Five active timers with two recording give true; two and two give false.
  nonRecording = started && m_activeTimers != m_recordingTimers;
  m_playingClientName = clientName;
  m_isPlayingTV = tv;
  m_isPlayingRadio = radio;
  m_isPlayingRecording = recording;
  m_isPlayingEncrypted = encrypted;
  m_hasTVChannels = tvChannels;
  m_hasRadioChannels = radioChannels;
  m_hasNonRecordingTimers = nonRecording;
  m_playingTvGroupName = groupName;
  m_encryptionName = encryptionName;
}

// Keeps the held broadcast while it is running and belongs to the current channel. Otherwise it
// reads the channel's guide, replaces the tag and its duration together, and has the playing item
// refreshed if the result is new.
void CPVRGUIInfo::RefreshPlayingBroadcast()
{
  CPVRManager* manager = nullptr;
  if (!StartedManager(manager))
    return;
  const std::shared_ptr<CPVRChannel> channel = manager->GetCurrentChannel();
  if (channel == nullptr)
  {
    // The duration of a playing recording comes with the clients' playing
    // recording.
    const std::shared_ptr<CPVRClients> clients = manager->ClientsRef();
    if (clients != nullptr && clients->IsPlayingRecording())
      ClearPlayingBroadcast();
    return;
  }
  {
    CScopedLock lock(m_critSection);
    if (m_playingTag != nullptr && m_playingTag->IsActive())
    {
      const std::shared_ptr<CPVRChannel> tagChannel = m_playingTag->ChannelTag();
      // The ids are compared as well as the pointers, so another object for the same channel still
      // counts as the same and the guide is not read again.
      if (tagChannel == channel ||
          (tagChannel != nullptr && tagChannel->ChannelID() == channel->ChannelID()))
        return;
    }
  }
  // The guide is read without the info lock: it may wait for its updater.
  const std::shared_ptr<EPG::CEpg> guide = channel->GetEPG();
  const std::shared_ptr<EPG::CEpgInfoTag> now = guide != nullptr ? guide->BroadcastNow() : nullptr;
  {
    CScopedLock lock(m_critSection);
    // Cleared and refilled under one hold of the lock, so no label is built from the new tag with
    // the old duration. Without a current broadcast both stay empty.
    ClearPlayingBroadcastLocked();
    if (now != nullptr)
    {
      m_playingTag = now;
      // The guide gives seconds and the labels work in milliseconds: 3600 becomes 3600000.
      m_duration = now->GetDuration() * 1000;
    }
  }
  // The playing item shows the new broadcast; a channel without a guide
  // is refreshed once.
  if (channel == m_refreshedChannel && now == m_refreshedTag)
    return;
  m_refreshedChannel = channel;
  m_refreshedTag = now;
  manager->RefreshCurrentFile();
}

void CPVRGUIInfo::RefreshTimeshift()
{
  CPVRManager* manager = nullptr;
  const bool started = StartedManager(manager);
  const std::shared_ptr<CPVRClients> clients = started ? manager->ClientsRef() : nullptr;
  bool timeshifting = false;
  time_t start = 0;
  time_t end = 0;
  time_t play = 0;
  if (clients != nullptr)
  {
    timeshifting = clients->IsTimeshifting();
    start = clients->GetBufferTimeStart();
    end = clients->GetBufferTimeEnd();
    play = clients->GetPlayingTime();
  }
  // Formatted before the lock is taken, which then covers plain copies only. The raw times are
  // kept next to the texts because the progress value is computed from them.
  const std::string startText = LocalTimeOf(start, false);
  const std::string endText = LocalTimeOf(end, false);
  const std::string playText = LocalTimeOf(play, true);
  CScopedLock lock(m_critSection);
  m_isTimeshifting = timeshifting;
  m_timeshiftStart = start;
  m_timeshiftEnd = end;
  m_timeshiftPlayTime = play;
  m_timeshiftStartText = startText;
  m_timeshiftEndText = endText;
  m_timeshiftPlayTimeText = playText;
}

// Runs when the thread starts and on each timer notification. The timers are counted before the
// info lock is taken, and without a timers object both counts become 0.
void CPVRGUIInfo::RefreshTimerCounts()
{
  CPVRManager* manager = CPVRManager::Existing();
  const std::shared_ptr<CPVRTimers> timers = manager != nullptr ? manager->TimersRef() : nullptr;
  const unsigned active = timers != nullptr ? static_cast<unsigned>(timers->CountActiveTimers())
                                            : 0;
  const unsigned recording = timers != nullptr
                                 ? static_cast<unsigned>(timers->CountRecordingTimers())
                                 : 0;
  {
    CScopedLock lock(m_critSection);
    m_activeTimers = active;
    m_recordingTimers = recording;
    // Restarts the rotation: the call below then begins at position 0 and refills the
    // now-recording labels at once, so a recording that has just ended does not stay on screen
    // until the next toggle.
    m_toggleStart = 0;
  }
  RotateRecordings();
  RebuildLabels();
}

// Tells whether the now-recording labels must be filled again: true at the start of a rotation and
// when the position has moved, false while the interval is still running or when there is only one
// timer to show.
bool CPVRGUIInfo::RotateTimerInfo()
{
  const unsigned now = VrinThreads::SystemClockMillis();
  CScopedLock lock(m_critSection);
  if (m_toggleStart == 0)
  {
    // 0 means "not started", so a clock reading of 0 counts as 1.
    m_toggleStart = now != 0 ? now : 1;
    m_togglePosition = 0;
    return true;
  }
  // Unsigned subtraction stays right when the millisecond clock wraps: from 4294967000 to 704 it
  // gives 1000.
  if (now - m_toggleStart <=
      static_cast<unsigned>(CAdvancedSettings::GetInstance().iPVRInfoToggleInterval))
    return false;
  const unsigned boundary = m_recordingTimers != 0 ? m_recordingTimers : m_activeTimers;
  const unsigned previous = m_togglePosition;
  // With two recordings the position goes 0, 1, 0. With one it goes from 0 back to 0, which counts
  // as no change and spares the caller from building the same texts again.
  m_togglePosition = m_togglePosition + 1 > boundary - 1 ? 0 : m_togglePosition + 1;
  return m_togglePosition != previous;
}

void CPVRGUIInfo::RotateRecordings()
{
  if (!RotateTimerInfo())
    return;
  TimerTexts texts;
  unsigned recordingCount = 0;
  unsigned position = 0;
  {
    // The lock is released again before the timers are asked for their items, so the count and
    // position are copies that may be out of date by then.
    CScopedLock lock(m_critSection);
    recordingCount = m_recordingTimers;
    position = m_togglePosition;
  }
  CPVRManager* manager = CPVRManager::Existing();
  const std::shared_ptr<CPVRTimers> timers = manager != nullptr ? manager->TimersRef() : nullptr;
  if (recordingCount > 0 && timers != nullptr)
  {
    const std::vector<std::shared_ptr<CFileItem>> items = timers->RecordingTimerItems();
    // The list may have shrunk since the timers were counted, so the position is checked against
    // its real size. If it no longer fits, the empty texts clear the labels.
    if (position < items.size() && items[position]->HasPVRTimerInfoTag())
      texts = TextsOf(*items[position]->GetPVRTimerInfoTag());
  }
  CScopedLock lock(m_critSection);
  m_nowRecordingTitle = texts.title;
  m_nowRecordingChannel = texts.channel;
  m_nowRecordingChannelIcon = texts.icon;
  m_nowRecordingDateTime = texts.dateTime;
}

void CPVRGUIInfo::RefreshNextTimer()
{
  CPVRManager* manager = CPVRManager::Existing();
  const std::shared_ptr<CPVRTimers> timers = manager != nullptr ? manager->TimersRef() : nullptr;
  const std::shared_ptr<CFileItem> item = timers != nullptr ? timers->NextActiveTimerItem()
                                                            : nullptr;
  // Without a next timer these stay empty, and storing them removes the texts of a timer that has
  // started or been deleted.
  TimerTexts texts;
  std::string next;
  if (item != nullptr && item->HasPVRTimerInfoTag())
  {
    const CPVRTimerInfoTag& timer = *item->GetPVRTimerInfoTag();
    texts = TextsOf(timer);
    const CDateTime start = timer.StartLocal();
    next = TextUtils::Format("%s %s %s %s", Localized(19106).c_str(),
                             start.GetAsLocalizedDate(true).c_str(), Localized(19107).c_str(),
                             start.GetAsLocalizedTime("HH:mm", false).c_str());
  }
  CScopedLock lock(m_critSection);
  m_nextRecordingTitle = texts.title;
  m_nextRecordingChannel = texts.channel;
  m_nextRecordingChannelIcon = texts.icon;
  m_nextRecordingDateTime = texts.dateTime;
  m_nextTimer = next;
}

void CPVRGUIInfo::RefreshBackendInfo()
{
  CScopedLock lock(m_critSection);
  // New data is fetched only at the start of a round and only if a back-end label was read since
  // the last fetch. With three back-ends, indexes 1 and 2 are shown from the data fetched at index
  // 0, so one round costs one query.
  if (m_backendIndex == 0 && m_board.BackendInfoRequested())
  {
    std::vector<BackendInfo> backends;
    {
      // The back-ends are asked with the info lock given up completely.
      CScopedExit exit(m_critSection);
      CPVRManager* manager = nullptr;
      const std::shared_ptr<CPVRClients> clients = StartedManager(manager) ? manager->ClientsRef()
                                                                           : nullptr;
      if (clients != nullptr)
        backends = clients->CollectBackendInfo();
    }
    // Moved in after the lock is held again. The request is cleared only now, so one raised while
    // the back-ends were answering counts as served by this data.
    m_backends = std::move(backends);
    m_board.RequestBackendInfo(false);
  }
  const std::string unknown = Unknown();
  // Each value starts as unknown, so whatever the chosen back-end does not report is not left
  // showing the previous back-end's figure.
  m_backendName = m_backendVersion = m_backendHost = unknown;
  m_backendChannels = m_backendTimers = m_backendRecordings = m_backendDeletedRecordings = unknown;
  m_diskTotal = 0;
  m_diskUsed = 0;
  if (m_backends.empty())
  {
    m_backendIndex = 0;
    return;
  }
  if (m_backendIndex >= m_backends.size())
    m_backendIndex = 0;
  const BackendInfo& backend = m_backends[m_backendIndex];
  m_backendName = backend.name;
  m_backendVersion = backend.version;
  m_backendHost = backend.host;
  // A negative count means the back-end gave none; the text then keeps the unknown set above,
  // while 0 is shown as a real number.
  const auto count = [](int value, std::string& text) {
    if (value >= 0)
      text = TextUtils::Format("%i", value);
  };
  count(backend.channels, m_backendChannels);
  count(backend.timers, m_backendTimers);
  count(backend.recordings, m_backendRecordings);
  count(backend.deletedRecordings, m_backendDeletedRecordings);
  m_diskTotal = backend.diskTotal;
  m_diskUsed = backend.diskUsed;
  // Points to the next back-end after the labels are filled, so it is one ahead of what is shown;
  // label 1216 allows for that. After the last it returns to 0, where a new fetch is possible.
  m_backendIndex = m_backendIndex + 1 >= m_backends.size() ? 0 : m_backendIndex + 1;
}

// ---- the readers ----

void CPVRGUIInfo::RebuildLabels()
{
  // Each call builds a complete new set rather than changing the published one, since readers may
  // still be using that.
  CPVRGUIInfoBoard::Values values;
  // Asks the back-end: before the info lock.
  const int elapsed = GetStartTime();
  CScopedLock lock(m_critSection);
  m_labelStartTime = elapsed;
  // The ids map straight to slots, so 1216 is slot 16. An id that FormatLabel does not know is
  // stored as no label, and TextInfo then answers false for it.
  for (int info = 1200; info <= 1242; ++info)
  {
    CPVRGUIInfoBoard::LabelText& label = values.labels[static_cast<size_t>(info - 1200)];
    label.isLabel = FormatLabel(info, label.text);
  }
  for (int info = 1100; info <= 1112; ++info)
    values.conditions[static_cast<size_t>(info - 1100)] = Condition(info);
  // Scales the 16-bit range to percent: 65535 gives 100 and 32768 gives 50.
  values.signal = static_cast<int>(m_signal.iSignal / 65535.0 * 100);
  values.snr = static_cast<int>(m_signal.iSNR / 65535.0 * 100);
  // 300 used of 1200 gives 25. With no known size it is 255, a value outside the percent range,
  // which also avoids dividing by zero.
  values.diskProgress = m_diskTotal > 0 ? static_cast<int>(m_diskUsed * 100 / m_diskTotal) : 255;
  // A buffer from 1000 to 2000 played at 1250 gives 25. Equal ends, as when nothing is buffered,
  // give 0 instead of a division by zero.
  values.timeshiftProgress = m_timeshiftEnd != m_timeshiftStart
                                 ? static_cast<int>(
                                       static_cast<float>(m_timeshiftPlayTime - m_timeshiftStart) /
                                       static_cast<float>(m_timeshiftEnd - m_timeshiftStart) * 100)
                                 : 0;
  // The start, duration and playing time are published as they are, not as a percentage, so
  // IntInfo can work out the broadcast's progress at the moment of reading.
  values.broadcastStart = m_playingTag != nullptr ? UnixSeconds(m_playingTag->StartAsUTC()) : 0;
  values.duration = m_duration;
  values.playTime = m_timeshiftPlayTime;
  m_board.Publish(std::move(values));
}

// Needs the info lock held, as it reads the shared members directly. The ids from 1200 to 1242
// that fall to the default are exactly those IsIntInfo names, so in that range an id is either a
// text or a number. A new id has to be added to one of the two.
bool CPVRGUIInfo::FormatLabel(int info, std::string& text) const
{
  const auto stream = [&text](const char* value) {
    text = OrUnknown(value);
    return true;
  };
  switch (info)
  {
    case 1200:
      text = m_nextRecordingChannel;
      return true;
    case 1201:
      text = m_nextRecordingChannelIcon;
      return true;
    case 1202:
      text = m_nextRecordingDateTime;
      return true;
    case 1203:
      text = m_nextRecordingTitle;
      return true;
    case 1204:
      text = m_nowRecordingChannel;
      return true;
    case 1205:
      text = m_nowRecordingChannelIcon;
      return true;
    case 1206:
      text = m_nowRecordingDateTime;
      return true;
    case 1207:
      text = m_nowRecordingTitle;
      return true;
    case 1208:
      text = m_backendName;
      return true;
    case 1209:
      text = m_backendVersion;
      return true;
    case 1210:
      text = m_backendHost;
      return true;
    case 1211:
      // The first size is the free space, total less used; the localized text has to take two
      // strings in this order.
      text = m_diskTotal <= 0
                 ? Unknown()
                 : TextUtils::Format(Localized(802).c_str(),
                                     TextUtils::SizeToString(m_diskTotal - m_diskUsed).c_str(),
                                     TextUtils::SizeToString(m_diskTotal).c_str());
      return true;
    case 1212:
      text = m_backendChannels;
      return true;
    case 1213:
      text = m_backendTimers;
      return true;
    case 1214:
      text = m_backendRecordings;
      return true;
    case 1215:
      text = m_backendDeletedRecordings;
      return true;
    case 1216:
    {
      if (m_backends.empty())
      {
        text = Localized(14023);
        return true;
      }
      // The index has moved on past the back-end whose labels are shown.
      const unsigned shown = m_backendIndex == 0 ? static_cast<unsigned>(m_backends.size())
                                                 : m_backendIndex;
      text = TextUtils::Format("%u %s %zu", shown, Localized(20163).c_str(), m_backends.size());
      return true;
    }
    case 1217:
      text = TextUtils::SizeToString(m_diskTotal);
      return true;
    case 1218:
      text = m_nextTimer;
      return true;
    case 1219:
      text = TextUtils::SecondsToTimeString(m_duration / 1000);
      return true;
    case 1220:
      text = TextUtils::SecondsToTimeString(m_labelStartTime / 1000);
      return true;
    case 1222:
      text = m_playingClientName.empty() ? Unknown() : m_playingClientName;
      return true;
    case 1223:
      return stream(m_signal.strAdapterName);
    case 1224:
      return stream(m_signal.strAdapterStatus);
    case 1225:
      // Integer division by 655 brings 65535 to 100 without floating point.
      text = TextUtils::Format("%d %%", m_signal.iSignal / 655);
      return true;
    case 1226:
      text = TextUtils::Format("%d %%", m_signal.iSNR / 655);
      return true;
    case 1229:
      // Narrowed to 32 bits first so that a negative count cannot widen to sixteen digits where
      // long has 64 bits; 255 prints as 000000FF.
      text = TextUtils::Format("%08lX",
                               static_cast<unsigned long>(static_cast<uint32_t>(m_signal.iBER)));
      return true;
    case 1230:
      text = TextUtils::Format("%08lX",
                               static_cast<unsigned long>(static_cast<uint32_t>(m_signal.iUNC)));
      return true;
    case 1231:
      text = TextUtils::Format("%.2f Mbit/s", m_signal.dVideoBitrate);
      return true;
    case 1232:
      text = TextUtils::Format("%.0f kbit/s", m_signal.dAudioBitrate);
      return true;
    case 1233:
      text = TextUtils::Format("%.0f kbit/s", m_signal.dDolbyBitrate);
      return true;
    case 1234:
      text = m_encryptionName;
      return true;
    case 1235:
      return stream(m_signal.strServiceName);
    case 1236:
      return stream(m_signal.strMuxName);
    case 1237:
      return stream(m_signal.strProviderName);
    case 1239:
      text = m_timeshiftStartText;
      return true;
    case 1240:
      text = m_timeshiftEndText;
      return true;
    case 1241:
      text = m_timeshiftPlayTimeText;
      return true;
    default:
      text.clear();
      return false;
  }
}

// Needs the info lock held. The ids 1103 to 1105 have no condition here and are published as
// false.
bool CPVRGUIInfo::Condition(int info) const
{
  switch (info)
  {
    case 1100:
      return m_recordingTimers > 0;
    case 1101:
      return m_activeTimers > 0;
    case 1102:
      return m_hasNonRecordingTimers;
    case 1106:
      return m_isPlayingTV;
    case 1107:
      return m_isPlayingRadio;
    case 1108:
      return m_isPlayingRecording;
    case 1109:
      return m_isPlayingEncrypted;
    case 1110:
      return m_hasTVChannels;
    case 1111:
      return m_hasRadioChannels;
    case 1112:
      return m_isTimeshifting;
    default:
      return false;
  }
}

bool CPVRGUIInfo::IsIntInfo(int info)
{
  return info == 1221 || info == 1227 || info == 1228 || info == 1238 || info == 1242;
}

// ---- the readers' board ----

namespace
{
// Generations are numbered across every board, so a thread's copy can never
// pass for a later board's.
std::atomic<unsigned long> g_published{0};
} // namespace

// The board starts with a default set of values, so Latest has something to return before the
// first Publish. The first generation is 1, never the 0 that an unused thread hold carries.
CPVRGUIInfoBoard::CPVRGUIInfoBoard()
    : m_values(std::make_shared<const Values>()), m_generation(g_published.fetch_add(1) + 1)
{}

CPVRGUIInfoBoard& CPVRGUIInfoBoard::Get()
{
  // Allocated once and never deleted, so a reader that is still running while static objects are
  // destroyed does not meet a dead board.
  static CPVRGUIInfoBoard* board = new CPVRGUIInfoBoard();
  return *board;
}

void CPVRGUIInfoBoard::FillSlots(GUIInfoPVRServices& info)
{
  info.boolInfo = [](int id) { return Get().BoolInfo(id); };
  info.textInfo = [](int id, std::string& text) { return Get().TextInfo(id, text); };
  // The value is written for every id, as 0 for one that is not a number; the returned bool is
  // what tells the caller whether it means anything.
  info.intInfo = [](int id, int& value) {
    value = Get().IntInfo(id);
    return CPVRGUIInfo::IsIntInfo(id);
  };
}

void CPVRGUIInfoBoard::Publish(Values values)
{
  auto next = std::make_shared<const Values>(std::move(values));
  // Declared before the lock so that it is destroyed after the unlock: if this was the last hold
  // on the old snapshot, its many strings are freed without keeping readers waiting.
  std::shared_ptr<const Values> replaced;
  std::lock_guard<std::mutex> lock(m_lock);
  replaced.swap(m_values);
  m_values = std::move(next);
  // Stored after the values and still under the lock, so a thread that sees the new number and
  // calls TakeLatest finds at least that snapshot.
  m_generation.store(g_published.fetch_add(1) + 1, std::memory_order_release);
}

// The calling thread's copy of one board's latest snapshot: plain values,
// so a read touches no thread-exit bookkeeping; TakeLatest keeps the hold.
struct CPVRGUIInfoBoard::Held
{
  // Compared together with the generation: a different board or a newer number both mean that the
  // copy must be taken again.
  const CPVRGUIInfoBoard* board;
  unsigned long generation;
  const Values* values;
};

thread_local CPVRGUIInfoBoard::Held CPVRGUIInfoBoard::t_held{nullptr, 0, nullptr};

// The usual read is one atomic load and two comparisons, with no lock. The reference stays valid
// until the same thread next calls TakeLatest, so it must not be kept across another read or given
// to another thread.
inline const CPVRGUIInfoBoard::Values& CPVRGUIInfoBoard::Latest() const
{
  if (t_held.board != this || t_held.generation != m_generation.load(std::memory_order_acquire))
    TakeLatest();
  return *t_held.values;
}

void CPVRGUIInfoBoard::TakeLatest() const
{
  // Let go when the thread ends or takes the next.
  thread_local std::shared_ptr<const Values> kept;
  // Takes over the thread's old hold and outlives the lock, so freeing an old snapshot happens
  // after the unlock, as in Publish.
  std::shared_ptr<const Values> previous;
  std::lock_guard<std::mutex> lock(m_lock);
  previous = std::exchange(kept, m_values);
  t_held.values = kept.get();
  // Relaxed is enough here because Publish changes the values and the number under this same lock,
  // so the two belong together.
  t_held.generation = m_generation.load(std::memory_order_relaxed);
  t_held.board = this;
}

bool CPVRGUIInfoBoard::TextInfo(int info, std::string& text) const
{
  // Also the bounds check for the slot index below.
  if (info < 1200 || info > 1242)
    return false;
  // Only a shown back-end label makes the thread ask the back-ends; read
  // first, so a frame of them does not write the flag each time.
  if (info >= 1208 && info <= 1215 && !m_backendInfoRequested.load(std::memory_order_relaxed))
    m_backendInfoRequested.store(true);
  // Checked after the request above, so a back-end label read before the board is live still gets
  // its data asked for.
  if (!m_live.load(std::memory_order_acquire))
    return false;
  const LabelText& label = Latest().labels[static_cast<size_t>(info - 1200)];
  // The caller's text is left as it was when the id is no label.
  if (!label.isLabel)
    return false;
  text = label.text;
  return true;
}

bool CPVRGUIInfoBoard::BoolInfo(int info) const
{
  if (info < 1100 || info > 1112)
    return false;
  return m_live.load(std::memory_order_acquire) &&
         Latest().conditions[static_cast<size_t>(info - 1100)];
}

int CPVRGUIInfoBoard::IntInfo(int info) const
{
  if (!m_live.load(std::memory_order_acquire))
    return 0;
  const Values& values = Latest();
  switch (info)
  {
    case 1221:
    {
      // Without a broadcast or its duration there is no progress, and the division below would
      // have no usable divisor.
      if (values.duration <= 0 || values.broadcastStart == 0)
        return 0;
      // Worked out at each read: if no playing time was reported the clock is used, and the bar
      // moves on even between two passes. 900000 ms into a broadcast of 3600000 ms gives 25.
      const int elapsed = ElapsedMs(values.broadcastStart, values.playTime);
      return static_cast<int>(static_cast<float>(elapsed) / static_cast<float>(values.duration) *
                              100);
    }
    case 1227:
      return values.signal;
    case 1228:
      return values.snr;
    case 1238:
      return values.diskProgress;
    case 1242:
      return values.timeshiftProgress;
    default:
      return 0;
  }
}

// ---- the playing broadcast and the channel information ----

std::shared_ptr<EPG::CEpgInfoTag> CPVRGUIInfo::CurrentChannelsBroadcast() const
{
  std::shared_ptr<EPG::CEpgInfoTag> tag;
  {
    CScopedLock lock(m_critSection);
    tag = m_playingTag;
  }
  // Asked outside the info lock: the guide may wait for its updater.
  CPVRManager* manager = nullptr;
  const std::shared_ptr<CPVRChannel> channel = StartedManager(manager)
                                                   ? manager->GetCurrentChannel()
                                                   : nullptr;
  // With no current channel to compare against, the held broadcast is returned as it is, which may
  // be null.
  if (channel == nullptr)
    return tag;
  if (tag != nullptr)
  {
    const std::shared_ptr<CPVRChannel> tagChannel = tag->ChannelTag();
    if (tagChannel == channel ||
        (tagChannel != nullptr && tagChannel->ChannelID() == channel->ChannelID()))
      return tag;
  }
  // Until the next pass after a switch the broadcast is the last channel's
  // or none: the new channel's guide tells its times from its first frame,
  // where the stream would tell only its buffer.
  const std::shared_ptr<EPG::CEpg> guide = channel->GetEPG();
  return guide != nullptr ? guide->BroadcastNow() : nullptr;
}

// Asks for the current channel's broadcast instead of using m_duration, so just after a channel
// switch it already gives the new programme's length in milliseconds. It is 0 without a broadcast.
int CPVRGUIInfo::GetDuration() const
{
  const std::shared_ptr<EPG::CEpgInfoTag> tag = CurrentChannelsBroadcast();
  return tag != nullptr ? tag->GetDuration() * 1000 : 0;
}

// Returns the milliseconds since the broadcast began, not a point in time. It takes the tag from
// the same place as GetDuration, so position and length describe the same programme.
int CPVRGUIInfo::GetStartTime() const
{
  const std::shared_ptr<EPG::CEpgInfoTag> tag = CurrentChannelsBroadcast();
  if (tag == nullptr)
    return 0;
  // The back-end's playing time now, asked outside the info lock: the
  // thread's copy is up to a pass old, and paired with a broadcast it has
  // already replaced it reads a programme's end after the next one began.
  time_t playing = 0;
  CPVRManager* manager = nullptr;
  if (StartedManager(manager))
  {
    if (const std::shared_ptr<CPVRClients> clients = manager->ClientsRef())
      playing = clients->GetPlayingTime();
  }
  return ElapsedMs(UnixSeconds(tag->StartAsUTC()), playing);
}

// The caller gets a shared hold, so the tag stays alive even if the thread replaces it straight
// afterwards. It may be null.
std::shared_ptr<EPG::CEpgInfoTag> CPVRGUIInfo::PlayingBroadcast() const
{
  CScopedLock lock(m_critSection);
  return m_playingTag;
}

void CPVRGUIInfo::ClearPlayingBroadcast()
{
  CScopedLock lock(m_critSection);
  ClearPlayingBroadcastLocked();
  RebuildLabels();
}

// The caller must hold the info lock. The tag and its duration are always cleared together, since
// a duration without its broadcast would still be shown as a label.
void CPVRGUIInfo::ClearPlayingBroadcastLocked()
{
  m_playingTag.reset();
  m_duration = 0;
}

void CPVRGUIInfo::ShowInfoOverlay(int timeoutSeconds)
{
  CGUIInfoManager* info = CGUIInfoManager::GetCreatedInstance();
  CScopedLock lock(m_critSection);
  // A timeout of 5 becomes 5000 ms, checked by ShowInfoTimeout once a pass, so the overlay can
  // stay up to about a pass longer. Zero or less sets no deadline and leaves an earlier one
  // running.
  if (timeoutSeconds > 0)
    m_showInfoDeadline.Set(static_cast<unsigned>(timeoutSeconds) * 1000);
  if (info != nullptr)
    info->SetShowInfo(true);
}

std::string CPVRGUIInfo::PlayingTvGroupName() const
{
  CScopedLock lock(m_critSection);
  return m_playingTvGroupName;
}

} // namespace PVR
