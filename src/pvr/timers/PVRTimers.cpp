/*
 * Holds the recording timers that the PVR clients report, answers questions about them and passes
 * user requests on to the clients. Update lets the clients fill a scratch collection through
 * TakeTimer and MergeClientTimer; UpdateEntries then reconciles the live map with it, links timers
 * to guide broadcasts and tells observers. Many queries walk the snapshot from All and rely on its
 * order by start time. The static entry points do not edit the map: they hand the request to a
 * client, and the map changes when client data is merged in.
 */
#include "pvr/timers/PVRTimers.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogKaiToast.h"
#include "dialogs/GUIDialogOK.h"
#include "gui/LocalizeStrings.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/SortUtils.h"
#include "paths/PathUtils.h"
#include "pvr/PVRManager.h"
#include "pvr/addons/PVRClients.h"
#include "pvr/channels/PVRChannel.h"
#include "pvr/channels/PVRChannelGroupsContainer.h"
#include "pvr/epg/Epg.h"
#include "pvr/epg/EpgContainer.h"
#include "pvr/epg/EpgInfoTag.h"
#include "settings/Settings.h"

#include <algorithm>
#include <cstdlib>

namespace PVR
{

namespace
{

constexpr const char* AddTimerPath = "pvr://timers/addtimer/";

CDateTimeSpan Minutes(int minutes)
{
  CDateTimeSpan span;
  span.SetDateTimeSpan(0, 0, minutes, 0);
  return span;
}

bool ManagerStarted()
{
  const CPVRManager* manager = CPVRManager::Existing();
  return manager != nullptr && manager->IsStarted();
}

std::shared_ptr<CPVRChannelGroupsContainer> Groups()
{
  CPVRManager* manager = CPVRManager::Existing();
  return manager != nullptr ? manager->ChannelGroupsRef() : nullptr;
}

// Leaves out repeating rules whatever their state. The timers a rule has scheduled are entries of
// their own, so counting the rule as well would count one recording twice.
bool NotRepeatingIn(const CPVRTimerInfoTag& timer, std::initializer_list<TimerState> states)
{
  if (timer.IsRepeating())
    return false;
  const TimerState state = timer.State();
  return std::find(states.begin(), states.end(), state) != states.end();
}

} // namespace

// ---- the location ----

CPVRTimersLocation::CPVRTimersLocation(const std::string& path)
{
  Parse(path);
}

CPVRTimersLocation::CPVRTimersLocation(const CPVRTimersLocation& parent, int clientId,
                                       unsigned int parentIndex)
{
  if (Parse(parent.m_path))
  {
    m_path = TextUtils::Format("pvr://timers/%s/%s/%d/%d", m_radio ? "radio" : "tv",
                               m_grouped ? "grouped" : "all", clientId, parentIndex);
    m_clientId = clientId;
    m_parentClientIndex = parentIndex;
    m_root = false;
  }
}

bool CPVRTimersLocation::Parse(const std::string& path)
{
  m_path = path;
  PathUtils::RemoveSlashAtEnd(m_path);
  std::vector<std::string> parts;
  const std::string prefix = "pvr://";
  if (TextUtils::StartsWith(m_path, prefix))
  {
    parts.push_back(prefix);
    for (const std::string& part : TextUtils::Split(m_path.substr(prefix.size()), "/"))
      parts.push_back(part);
  }
  // The prefix counts as a part, so a root has four and a child location six; a client id without
  // an index makes five and is invalid. The size test comes first because it guards the access to
  // parts[1] to parts[3].
  m_valid = (parts.size() == 4 || parts.size() == 6) && parts[1] == "timers" &&
            (parts[2] == "radio" || parts[2] == "tv") &&
            (parts[3] == "grouped" || parts[3] == "all");
  m_root = m_valid && parts.size() == 4;
  m_radio = m_valid && parts[2] == "radio";
  m_grouped = m_valid && parts[3] == "grouped";
  m_clientId = -1;
  m_parentClientIndex = 0;
  if (m_valid && !m_root)
  {
    m_clientId = std::atoi(parts[4].c_str());
    m_parentClientIndex = static_cast<unsigned int>(std::strtoul(parts[5].c_str(), nullptr, 10));
  }
  return m_valid;
}

// ---- the collection ----

CPVRTimers::~CPVRTimers()
{
  // Also runs for the scratch collection in Update, which never registered with the guide;
  // m_bObservingGuide keeps ClearAll from unregistering it.
  ClearAll();
}

CDateTime CPVRTimers::FilingKey(const CPVRTimerInfoTag& timer)
{
  // Any-time timers share the key of a default CDateTime, so they land in one bucket whatever
  // start they carry.
  return timer.StartAnyTime() ? CDateTime() : timer.StartUtc();
}

void CPVRTimers::File(const TimerRef& timer)
{
  // The key is taken once, on filing. A timer whose start changes later stays in its old bucket
  // until UpdateEntries finds the mismatch and moves it.
  m_tags[FilingKey(*timer)].push_back(timer);
}

bool CPVRTimers::FetchFromClients()
{
  // Ends an earlier guide registration too, so a repeated call does not register twice.
  ClearAll();
  EPG::CEpgContainer::GetInstance().RegisterObserver(this);
  m_bObservingGuide = true;
  return Update();
}

void CPVRTimers::ClearAll()
{
  if (m_bObservingGuide)
    EPG::CEpgContainer::GetInstance().UnregisterObserver(this);
  m_bObservingGuide = false;
  // The timers are swapped out under the lock and released when this local dies, after the lock is
  // gone. m_iLastId is kept, so ids go on counting and are not handed out again.
  std::map<CDateTime, std::vector<TimerRef>> gone;
  {
    CScopedLock lock(m_critSection);
    gone.swap(m_tags);
  }
}

bool CPVRTimers::Update()
{
  {
    // The lock covers the flag but not the wait for the clients, so readers can go on with the old
    // timers meanwhile. UpdateEntries clears the flag, so every path from here has to reach it.
    CScopedLock lock(m_critSection);
    if (m_bIsUpdating)
      return false;
    m_bIsUpdating = true;
  }
  CLog::Log(LOGDEBUG, "CPVRTimers - %s - updating timers", "PVR::CPVRTimers::Update");
  CPVRTimers scratch;
  std::set<int> failed;
  CPVRManager* manager = CPVRManager::Existing();
  const auto clients = manager != nullptr ? manager->ClientsRef() : nullptr;
  if (clients != nullptr)
  {
    // Each client on its own: one that cannot answer keeps what it had
    // instead of seeming to have lost every timer.
    ClientRefMap created;
    clients->CopyCreatedClients(created);
    for (const auto& [id, client] : created)
    {
      // A skipped client does not count as failed, so UpdateEntries drops timers still held for
      // it.
      if (!client->GetAddonCapabilities().bSupportsTimers)
        continue;
      const int result = client->GetTimers(scratch);
      if (result != PVR_RESULT_OK && result != PVR_RESULT_NOT_IMPLEMENTED)
      {
        CLog::Log(LOGERROR, "PVR - %s - cannot get timers from client '%d': %s",
                  "PVR::CPVRTimers::Update", id, PVRResultText(result));
        failed.insert(id);
      }
    }
  }
  return UpdateEntries(scratch, failed);
}

bool CPVRTimers::TakeTimer(int clientId, const PVR_TIMER_INFO& timer)
{
  const auto groups = Groups();
  const ChannelRef channel = groups != nullptr
                                 ? groups->FindByUniqueId(timer.iClientChannelUid, clientId)
                                 : nullptr;
  return MergeClientTimer(std::make_shared<CPVRTimerInfoTag>(timer, channel, clientId));
}

// Client id and client index together identify a timer. One reported twice ends up as a single
// entry with the later data.
bool CPVRTimers::MergeClientTimer(const TimerRef& timer)
{
  CScopedLock lock(m_critSection);
  TimerRef found = FindByClient(timer->ClientId(), timer->ClientIndex());
  if (found == nullptr)
  {
    found = std::make_shared<CPVRTimerInfoTag>();
    // The key has to come from the incoming timer, as found is still blank and carries no start
    // yet.
    m_tags[FilingKey(*timer)].push_back(found);
    found->SetTimerId(++m_iLastId);
  }
  found->CopyFrom(*timer);
  LinkToBroadcast(found);
  return true;
}

// Works in three passes under one lock: update or add what scratch holds, drop or pull out what no
// longer fits, then refile what was pulled out. Existing timer objects are written in place, so
// references held elsewhere see the new data. Returns whether anything changed.
bool CPVRTimers::UpdateEntries(const CPVRTimers& scratch, const std::set<int>& failedClients)
{
  const char* function = "PVR::CPVRTimers::UpdateEntries";
  bool changed = false;
  bool addedOrRemoved = false;
  std::vector<std::string> notices;
  // Timers with a new start wait here until the walk over m_tags is done, so the walk does not
  // meet them again under their new key.
  std::vector<TimerRef> toMove;
  const bool started = ManagerStarted();
  {
    CScopedLock lock(m_critSection);
    for (const TimerRef& timer : scratch.All())
    {
      TimerRef existing = FindByClient(timer->ClientId(), timer->ClientIndex());
      if (existing != nullptr)
      {
        // Has to be read before CopyFrom overwrites the old state.
        const bool stateChanged = existing->State() != timer->State();
        const bool differs = existing->CopyFrom(*timer);
        LinkToBroadcast(existing);
        // A refresh that brings the same timer back changes nothing:
        // observers would otherwise re-list on every update.
        if (!differs)
          continue;
        changed = true;
        if (stateChanged && started)
        {
          std::string text;
          existing->StateNotificationText(text);
          notices.push_back(text);
        }
        CLog::Log(LOGDEBUG, "PVRTimers - %s - updated timer %d on client %d", function,
                  timer->ClientIndex(), timer->ClientId());
      }
      else
      {
        auto added = std::make_shared<CPVRTimerInfoTag>();
        added->CopyFrom(*timer);
        LinkToBroadcast(added);
        // Filing needs the copied start time, and the id is set after the copy so that it is this
        // collection's own number.
        File(added);
        added->SetTimerId(++m_iLastId);
        LinkToBroadcast(added);
        changed = true;
        addedOrRemoved = true;
        if (started)
        {
          std::string text;
          added->StateNotificationText(text);
          if (!text.empty())
            notices.push_back(text);
        }
        CLog::Log(LOGDEBUG, "PVRTimers - %s - added timer %d on client %d", function,
                  timer->ClientIndex(), timer->ClientId());
      }
    }

    for (auto it = m_tags.begin(); it != m_tags.end();)
    {
      std::vector<TimerRef>& list = it->second;
      for (auto entry = list.begin(); entry != list.end();)
      {
        const TimerRef& timer = *entry;
        if (scratch.FindByClient(timer->ClientId(), timer->ClientIndex()) == nullptr)
        {
          // Missing from scratch means deleted only if the client answered. If client 2 failed,
          // its timers stay, while a missing timer of client 1 goes.
          if (failedClients.count(timer->ClientId()) != 0)
          {
            ++entry;
            continue;
          }
          CLog::Log(LOGDEBUG, "PVRTimers - %s - deleted timer %d on client %d", function,
                    timer->ClientIndex(), timer->ClientId());
          // timer refers to a slot in list, so the notice, the unlinking and the copy into toMove
          // below all have to come before erase shifts another entry into that slot.
          if (started)
            notices.push_back(timer->DeletedNotificationText());
          timer->UnlinkBroadcast();
          entry = list.erase(entry);
          changed = true;
          addedOrRemoved = true;
        }
        else if (FilingKey(*timer) != it->first)
        {
          // The first pass wrote the new start but left the timer in its old bucket: a move from
          // 20:00 to 21:00 shows here as key 21:00 under 20:00. The link is cut because the new
          // time may belong to another broadcast.
          CLog::Log(LOGDEBUG, "PVRTimers - %s - changed start time timer %d on client %d", function,
                    timer->ClientIndex(), timer->ClientId());
          timer->UnlinkBroadcast();
          toMove.push_back(timer);
          entry = list.erase(entry);
          changed = true;
          addedOrRemoved = true;
        }
        else
          ++entry;
      }
      it = list.empty() ? m_tags.erase(it) : std::next(it);
    }
    for (const TimerRef& timer : toMove)
    {
      File(timer);
      LinkToBroadcast(timer);
    }
    // Cleared under the lock that guards the check in Update. A return placed before this line
    // would make every later Update give up at once.
    m_bIsUpdating = false;
    if (changed)
    {
      ResolveAllChannels();
      SetChanged();
    }
  }
  if (changed)
  {
    // Refiling counts as added or removed, since it changes the order of the entries; a change in
    // place sends ObservableTimers.
    NotifyObservers(static_cast<ObservableMessage>(addedOrRemoved ? ObservableTimersAddedOrRemoved
                                                                  : ObservableTimers));
    CSettings& settings = CSettings::Get();
    if (settings.IsInitialized() &&
        settings.GetBool(CSettings::SETTING_PVRRECORD_TIMERNOTIFICATIONS))
      for (const std::string& text : notices)
        CGUIDialogKaiToast::QueueNotification(CGUIDialogKaiToast::Info,
                                              CLocalizeStrings::GetApplicationStrings().Get(19166),
                                              text, 5000, true, 1000);
  }
  return changed;
}

// Returns a copy, so callers can walk it without the lock. A timer dropped from the map meanwhile
// stays alive through the copy.
std::vector<TimerRef> CPVRTimers::All() const
{
  CScopedLock lock(m_critSection);
  std::vector<TimerRef> all;
  for (const auto& [key, list] : m_tags)
    all.insert(all.end(), list.begin(), list.end());
  return all;
}

// A linear search, since the map is ordered by start and not by client. Callers such as
// UpdateEntries already hold the lock and depend on it being recursive.
TimerRef CPVRTimers::FindByClient(int clientId, unsigned int clientIndex) const
{
  CScopedLock lock(m_critSection);
  for (const auto& [key, list] : m_tags)
    for (const TimerRef& timer : list)
      if (timer->ClientId() == clientId && timer->ClientIndex() == clientIndex)
        return timer;
  return nullptr;
}

TimerRef CPVRTimers::FindById(unsigned int timerId) const
{
  CScopedLock lock(m_critSection);
  for (const auto& [key, list] : m_tags)
    for (const TimerRef& timer : list)
      if (timer->TimerId() == timerId)
        return timer;
  return nullptr;
}

bool CPVRTimers::HasRecordingTimer() const
{
  for (const TimerRef& timer : All())
    if (timer->IsRecording())
      return true;
  return false;
}

bool CPVRTimers::IsRecordingOnChannel(const CPVRChannel& channel) const
{
  return AnyOnChannel(channel, [](const CPVRTimerInfoTag& timer) { return timer.IsRecording(); });
}

bool CPVRTimers::HasActiveTimerOnChannel(const CPVRChannel& channel) const
{
  return AnyOnChannel(channel, [](const CPVRTimerInfoTag& timer) { return timer.IsActive(); });
}

bool CPVRTimers::AnyOnChannel(const CPVRChannel& channel,
                              bool (*holds)(const CPVRTimerInfoTag& timer)) const
{
  // The client has to match as well as the channel uid: uid 5 on client 1 and uid 5 on client 2
  // are different channels.
  for (const TimerRef& timer : All())
    if (holds(*timer) && timer->ClientChannelUid() == channel.UniqueID() &&
        timer->ClientId() == channel.ClientID())
      return true;
  return false;
}

std::shared_ptr<CFileItem> CPVRTimers::ItemOf(const TimerRef& timer)
{
  auto item = std::make_shared<CFileItem>(timer->Title());
  item->SetPath(timer->Path());
  item->SetLabel2(timer->Summary());
  item->m_dateTime = timer->StartLocal();
  item->SetPVRTimerInfoTag(timer);
  return item;
}

// Relies on the walk order: the first match is the earliest, with any-time timers ahead of dated
// ones. A timer already recording does not count as next. Returns null if none matches.
std::shared_ptr<CFileItem> CPVRTimers::NextActiveTimerItem() const
{
  for (const TimerRef& timer : All())
    if (NotRepeatingIn(*timer, {TimerState::Scheduled, TimerState::ConflictOk}))
      return ItemOf(timer);
  return nullptr;
}

// Also counts timers that are recording, in conflict or in error, so the result can be above zero
// while NextActiveTimerItem returns null.
int CPVRTimers::CountActiveTimers() const
{
  int count = 0;
  for (const TimerRef& timer : All())
    if (NotRepeatingIn(*timer,
                       {TimerState::Scheduled, TimerState::Recording, TimerState::ConflictOk,
                        TimerState::ConflictNotOk, TimerState::Error}))
      ++count;
  return count;
}

std::vector<std::shared_ptr<CFileItem>> CPVRTimers::RecordingTimerItems() const
{
  std::vector<std::shared_ptr<CFileItem>> items;
  for (const TimerRef& timer : All())
    if (NotRepeatingIn(*timer, {TimerState::Recording}))
      items.push_back(ItemOf(timer));
  return items;
}

int CPVRTimers::CountRecordingTimers() const
{
  return static_cast<int>(RecordingTimerItems().size());
}

// Picks the earlier of two UTC moments: the next timer's start, brought forward by its margin and
// the pre-wakeup time, and the daily wakeup if enabled. With neither, the result is an invalid
// CDateTime, which callers have to check for.
CDateTime CPVRTimers::NextWakeupTime() const
{
  CSettings& settings = CSettings::Get();
  const bool daily = settings.GetBool(CSettings::SETTING_PVRPOWERMANAGEMENT_DAILYWAKEUP);
  const int preWakeup = settings.GetInt(CSettings::SETTING_PVRPOWERMANAGEMENT_PREWAKEUP);
  const int idle = settings.GetInt(CSettings::SETTING_PVRPOWERMANAGEMENT_BACKENDIDLETIME);
  const CDateTime now = NowUtc();
  CDateTime wakeup;
  if (const auto item = NextActiveTimerItem())
  {
    const TimerRef& timer = item->GetPVRTimerInfoTag();
    const CDateTime start = timer->StartUtc() - Minutes(static_cast<int>(timer->MarginStart())) -
                            Minutes(preWakeup);
    // A timer at 20:00 with a margin of 5 and a pre-wakeup of 10 gives a start of 19:45. With an
    // idle time of 15, a now of 19:00 keeps 19:45, while a now of 19:40 is past 19:30 and gives
    // 19:55.
    wakeup = start - Minutes(idle) <= now ? now + Minutes(idle) : start;
  }
  if (daily)
  {
    CDateTime time;
    time.SetFromDBTime(settings.GetString(CSettings::SETTING_PVRPOWERMANAGEMENT_DAILYWAKEUPTIME));
    const CDateTime utcTime = time.GetAsUTCDateTime();
    SystemTime today;
    SystemTime clock;
    now.GetAsSystemTime(today);
    utcTime.GetAsSystemTime(clock);
    CDateTime moment(today.wYear, today.wMonth, today.wDay, clock.wHour, clock.wMinute,
                     clock.wSecond);
    // A moment that is past or too close moves to the next day: for 06:00 with an idle time of 15
    // and a now of 20:00, 05:45 lies before now, so the result is 06:00 tomorrow.
    if (moment - Minutes(idle) < now)
      moment = moment + Minutes(24 * 60);
    if (!wakeup.IsValid() || moment < wakeup)
      wakeup = moment;
  }
  return wakeup;
}

void CPVRTimers::ListAll(CFileItemList& items) const
{
  for (const TimerRef& timer : All())
    items.Add(ItemOf(timer));
}

bool CPVRTimers::GetDirectory(const std::string& path, CFileItemList& items) const
{
  const CPVRTimersLocation location(path);
  if (!location.IsValid())
  {
    CLog::Log(LOGERROR, "CPVRTimers - %s - invalid URL %s", "PVR::CPVRTimers::GetDirectory",
              path.c_str());
    return false;
  }
  if (location.IsRoot())
  {
    auto add = std::make_shared<CFileItem>(AddTimerPath, false);
    add->SetLabel(CLocalizeStrings::GetApplicationStrings().Get(19026));
    add->SetLabelPreformatted(true);
    add->m_specialSort = SortSpecialOnTop;
    items.Add(add);
  }
  CScopedLock lock(m_critSection);
  for (const auto& [key, list] : m_tags)
    for (const TimerRef& timer : list)
    {
      if (timer->IsRadio() != location.IsRadio())
        continue;
      // Parent index 0 means no parent. A grouped root hides timers that have one; an ungrouped
      // root shows them too. Below a rule both parent index and client have to match:
      // tv/grouped/3/17 lists the timers of client 3 whose parent is 17.
      if (location.IsRoot() ? location.IsGrouped() && timer->ParentClientIndex() != 0
                            : timer->ParentClientIndex() == 0 ||
                                  timer->ParentClientIndex() != location.ParentClientIndex() ||
                                  timer->ClientId() != location.ClientId())
        continue;
      auto item = ItemOf(timer);
      // Replaces the path from ItemOf, so that opening timer 17 of client 3 leads to the location
      // of its children.
      item->SetPath(CPVRTimersLocation(location, timer->ClientId(), timer->ClientIndex()).Path());
      items.Add(item);
    }
  return true;
}

void CPVRTimers::ResolveAllChannels()
{
  for (const TimerRef& timer : All())
    timer->ResolveChannel();
}

// Ties a one-off timer and its broadcast to each other. A repeating rule has no single broadcast
// and is left alone. Without a channel or guide the timer stays unlinked, and a later call tries
// again.
void CPVRTimers::LinkToBroadcast(const TimerRef& timer) const
{
  if (timer->IsRepeating())
    return;
  // A copy from the fetch's scratch set brings its link: the broadcast
  // must point at the timer that stays, not at the scratch one.
  if (const EPG::BroadcastRef linked = timer->LinkedBroadcast())
  {
    if (linked->Timer() != timer)
      linked->SetTimer(timer);
    // An existing link is kept without a new search, which is why UpdateEntries unlinks a timer
    // whose start has changed.
    return;
  }
  const auto groups = Groups();
  const ChannelRef channel = groups != nullptr ? groups->FindByUniqueId(timer->ClientChannelUid(),
                                                                        timer->ClientId())
                                               : nullptr;
  const auto guide = channel != nullptr ? channel->GetEPG() : nullptr;
  if (guide == nullptr)
    return;
  const int64_t start = UnixFromUtc(timer->StartUtc());
  const int64_t end = UnixFromUtc(timer->EndUtc());
  // The times are in seconds, so a timer from 20:00 to 21:00 asks for 19:58 to 21:02, leaving room
  // for small differences from the guide.
  EPG::BroadcastRef broadcast = guide->BroadcastsBetween(start - 120, end + 120);
  if (broadcast == nullptr)
    broadcast = guide->BroadcastAround(start);
  if (broadcast != nullptr)
  {
    timer->SetBroadcast(broadcast);
    broadcast->SetTimer(timer);
  }
}

// Asks the clients to remove the timers now recording on the channel; scheduled ones are passed
// over. Returns true if at least one removal succeeded.
bool CPVRTimers::DeleteTimersOnChannel(const std::shared_ptr<CPVRChannel>& channel)
{
  bool deleted = false;
  {
    CScopedLock lock(m_critSection);
    for (auto it = m_tags.rbegin(); it != m_tags.rend(); ++it)
      for (const TimerRef& timer : it->second)
        if (timer->IsRecording() && timer->LinkedChannel() == channel)
        {
          CLog::Log(LOGDEBUG, "PVRTimers - %s - deleted timer %d on client %d",
                    "PVR::CPVRTimers::DeleteTimersOnChannel", timer->ClientIndex(),
                    timer->ClientId());
          // The call stands before the ||, so it runs for each match even after an earlier one has
          // succeeded.
          deleted = timer->RemoveFromClient(true) || deleted;
          SetChanged();
        }
  }
  NotifyObservers(static_cast<ObservableMessage>(ObservableTimersAddedOrRemoved));
  return deleted;
}

void CPVRTimers::Notify(const Observable&, const ObservableMessage msg)
{
  if (static_cast<int>(msg) == 4)
    if (CPVRManager* manager = CPVRManager::Existing())
      manager->QueueTimersUpdate();
}

// ---- the entry points of dialogs and windows ----

bool CPVRTimers::AddTimer(const TimerRef& timer)
{
  // A missing channel is accepted for a repeating type that is not manual and for a timer without
  // a type; otherwise the timer is refused before any client is asked.
  const CPVRTimerTypePtr type = timer->Type();
  if (timer->LinkedChannel() == nullptr && type != nullptr &&
      !(type->IsRepeating() && !type->IsManual()))
  {
    CLog::Log(LOGERROR, "PVRTimers - %s - no channel given", "PVR::CPVRTimers::AddTimer");
    CGUIDialogOK::ShowAndGetInput(CVariant{19033}, CVariant{19109});
    return false;
  }
  CPVRManager* manager = CPVRManager::Existing();
  const auto clients = manager != nullptr ? manager->ClientsRef() : nullptr;
  if (clients == nullptr || !clients->SupportsTimers(timer->ClientId()))
  {
    CGUIDialogOK::ShowAndGetInput(CVariant{19033}, CVariant{19215});
    return false;
  }
  if (!manager->CheckParentalLock(timer->LinkedChannel()))
    return false;
  return timer->SubmitToClient();
}

// With deleteParent the rule that scheduled the timer is removed instead, looked up by the same
// client id and the parent index.
bool CPVRTimers::DeleteTimer(const CFileItem& item, bool force, bool deleteParent)
{
  const char* function = "PVR::CPVRTimers::DeleteTimer";
  const TimerRef& timer = item.GetPVRTimerInfoTag();
  if (timer == nullptr)
  {
    CLog::Log(LOGERROR, "PVRTimers - %s - no TimerInfoTag given", function);
    return false;
  }
  if (!deleteParent)
    return timer->RemoveFromClient(force);
  CPVRManager* manager = CPVRManager::Existing();
  const auto timers = manager != nullptr ? manager->TimersRef() : nullptr;
  const TimerRef parent = timers != nullptr
                              ? timers->FindByClient(timer->ClientId(), timer->ParentClientIndex())
                              : nullptr;
  if (parent == nullptr)
  {
    CLog::Log(LOGERROR, "PVRTimers - %s - unable to obtain parent timer for given timer", function);
    return false;
  }
  return parent->RemoveFromClient(force);
}

bool CPVRTimers::RenameTimer(const CFileItem& item, const std::string& title)
{
  const TimerRef& timer = item.GetPVRTimerInfoTag();
  if (timer == nullptr)
  {
    CLog::Log(LOGERROR, "PVRTimers - %s - no TimerInfoTag given", "PVR::CPVRTimers::RenameTimer");
    return false;
  }
  return timer->RenameAtClient(title);
}

bool CPVRTimers::UpdateTimer(const CFileItem& item)
{
  const TimerRef& timer = item.GetPVRTimerInfoTag();
  if (timer == nullptr)
  {
    CLog::Log(LOGERROR, "PVRTimers - %s - no TimerInfoTag given", "PVR::CPVRTimers::UpdateTimer");
    return false;
  }
  return timer->UpdateAtClient();
}

// Builds the timer from the running broadcast if the guide has one, otherwise from the channel's
// name and fields. Returns false early if channel or manager is missing or the parental check
// fails.
bool CPVRTimers::InstantTimer(const std::shared_ptr<CPVRChannel>& channel)
{
  CPVRManager* manager = CPVRManager::Existing();
  if (channel == nullptr || manager == nullptr || !manager->CheckParentalLock(channel))
    return false;
  TimerRef timer;
  const auto guide = channel->GetEPG();
  if (const EPG::BroadcastRef now = guide != nullptr ? guide->BroadcastNow() : nullptr)
    timer = CPVRTimerInfoTag::CreateFromEpg(now, false);
  if (timer == nullptr)
  {
    timer = std::make_shared<CPVRTimerInfoTag>();
    timer->SetClientIndex(0);
    timer->SetTitle(channel->ChannelName());
    timer->SetChannelFields(channel, false);
    const CDateTime start = timer->StartLocal();
    const CDateTime end = timer->EndLocal();
    const auto& strings = CLocalizeStrings::GetApplicationStrings();
    timer->SetSummary(
        TextUtils::Format("%s %s %s %s %s", start.GetAsLocalizedDate().c_str(),
                          strings.Get(19159).c_str(), start.GetAsLocalizedTime("", false).c_str(),
                          strings.Get(19160).c_str(), end.GetAsLocalizedTime("", false).c_str()));
  }
  // A setting of 0 would leave the recording without length, so 120 minutes are used instead.
  int minutes = CSettings::Get().GetInt(CSettings::SETTING_PVRRECORD_INSTANTRECORDTIME);
  if (minutes == 0)
    minutes = 120;
  timer->SetStartUtc(UtcFromUnix(0));
  // Replaces a broadcast's own end too: at 20:10 with 120 minutes the end is 22:10, wherever the
  // broadcast stops.
  timer->SetEndUtc(NowUtc() + Minutes(minutes));
  timer->SetMarginStart(0);
  timer->SetPath("pvr://timers/new/");
  const bool added = timer->SubmitToClient();
  if (!added)
    CLog::Log(LOGERROR, "PVRTimers - %s - unable to add an instant timer on the client",
              "PVR::CPVRTimers::InstantTimer");
  return added;
}

} // namespace PVR
