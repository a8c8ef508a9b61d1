/*
 * Keeps the programme guides in memory and up to date. Start reads the stored guides and then
 * launches a thread whose loop, Process, runs about once a second and fetches, expires and saves
 * guides as each task falls due. Guides report changes through Notify, which refreshes the index
 * of broadcasts by id before passing the message on. The next-due times, the pending count and the
 * suspend flag are shared with callers on other threads, under the container lock. Making a guide
 * for a channel first halts a running fetch pass, then loads the store if that has not been done,
 * and finally asks for a new pass.
 */
#include "pvr/epg/EpgContainer.h"

#include "core/Log.h"
#include "dialogs/GUIDialogExtendedProgressBar.h"
#include "gui/LocalizeStrings.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/WindowIDs.h"
#include "items/FileItemList.h"
#include "jobs/Job.h"
#include "jobs/JobManager.h"
#include "pvr/PVRManager.h"
#include "pvr/channels/PVRChannel.h"
#include "pvr/channels/PVRChannelGroupsContainer.h"
#include "pvr/epg/EpgSearchFilter.h"
#include "pvr/epg/EpgServices.h"
#include "pvr/recordings/PVRRecordings.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"
#include "settings/lib/Setting.h"

#include <cmath>
#include <vector>

namespace EPG
{

namespace
{

// Runs the synchronous start on a job worker. It has to pass false: with true, Start would just
// queue another job and return.
class CEPGContainerStartJob : public CJob
{
public:
  bool DoWork() override
  {
    CEpgContainer::GetInstance().Start(false);
    return true;
  }
};

const CAdvancedSettings& Advanced()
{
  return CAdvancedSettings::GetInstance();
}

// The setting is in minutes. The cast comes before the multiplication so that the product is
// computed in 64 bits; 1440 minutes give 86400 seconds.
int64_t LingerSeconds()
{
  return static_cast<int64_t>(Advanced().epgLingerTime) * 60;
}

// A manager that does not exist counts as not started, so callers need no null check of their own.
bool ManagerStarted()
{
  const PVR::CPVRManager* manager = PVR::CPVRManager::Existing();
  return manager != nullptr && manager->IsStarted();
}

} // namespace

CEpgContainer& CEpgContainer::GetInstance()
{
  static CEpgContainer instance;
  return instance;
}

void CEpgContainer::AddToComponents(SettingsComponents& components)
{
  components.epgContainer = &GetInstance();
}

// The flag starts out as stopped, so a Clear before the first Start sees no running thread and
// does not launch one at its end.
CEpgContainer::CEpgContainer() : CThread("EPGUpdater")
{
  m_bStop = true;
}

// Stopping first means that Clear finds the thread stopped and does not queue a restart.
CEpgContainer::~CEpgContainer()
{
  Stop();
  Clear(false);
}

// ---- lifecycle ----

void CEpgContainer::Start(bool async)
{
  if (async)
  {
    CJobManager::GetInstance().AddJob(new CEPGContainerStartJob, nullptr, JobPriority::Low);
    return;
  }
  // Held to the end of the start, so that a stop from another thread waits for the load and the
  // thread's creation. It is recursive because Stop, called next, takes it again.
  std::lock_guard<std::recursive_mutex> startStop(m_startStop);
  Stop();
  {
    CScopedLock lock(m_critSection);
    if (!m_database.IsOpen())
      m_database.Open();
    m_initialising = true;
    m_bStop = false;
    LoadSettings();
    // Zero makes both tasks due at once: the check of running broadcasts a few lines below and the
    // first fetch pass in the new thread.
    m_nextUpdate = 0;
    m_nextActiveCheck = 0;
  }
  // Called without the container lock, because the load releases that lock around work that may
  // wait for other threads.
  LoadFromStore();
  bool started = false;
  {
    CScopedLock lock(m_critSection);
    // The lock was free during parts of the load, so the stop flag is read again before the thread
    // is created.
    if (!m_bStop)
    {
      CheckRunningBroadcasts();
      Create(false);
      SetPriority(-1);
      m_started = true;
      started = true;
      CLog::Log(LOGNOTICE, "%s - EPG thread started", "EPG::CEpgContainer::Start");
    }
  }
  // The manager makes the channels' guides on its thread.
  if (started)
    if (PVR::CPVRManager* manager = PVR::CPVRManager::Existing())
      manager->QueueCreateGuidesJob();
}

bool CEpgContainer::Stop()
{
  std::lock_guard<std::recursive_mutex> startStop(m_startStop);
  // Joined before anything the thread uses is freed.
  StopThread(true);
  CScopedLock lock(m_critSection);
  if (m_database.IsOpen())
    m_database.Close();
  m_started = false;
  return true;
}

// Empties memory and, on request, the database, then restarts the thread if it was running. The
// thread must be stopped first, since it walks the same guides and uses the same database
// connection. The restart is asynchronous, so the guides may still be missing when this returns.
void CEpgContainer::Clear(bool clearDatabase)
{
  const bool wasRunning = !m_bStop;
  if (wasRunning && !Stop())
  {
    CLog::Log(LOGERROR, "%s - cannot stop the update thread", "EPG::CEpgContainer::Clear");
    return;
  }
  std::map<int, GuideRef> guides;
  {
    CScopedLock lock(m_critSection);
    // The guides may outlive this call in other holders' hands, so they must stop reporting here
    // before they leave the map.
    for (const auto& [id, guide] : m_guides)
      guide->UnregisterObserver(this);
    m_broadcastIndex.clear();
    m_indexedScanTimes.clear();
    // Swapped into a local map so that the container's references are dropped after the lock is
    // released. The id counter goes back to zero along with m_loaded, because the next load sets
    // it again from the store.
    guides.swap(m_guides);
    m_nextUpdate = 0;
    m_initialising = true;
    m_started = false;
    m_lastGuideId = 0;
    // The next start or new guide reads the store again.
    m_loaded = false;
    if (clearDatabase && !m_ignoreDbForClient)
    {
      if (!m_database.IsOpen())
        m_database.Open();
      if (m_database.IsOpen())
        m_database.DeleteEpg();
    }
  }
  guides.clear();
  SetChanged();
  NotifyObservers(static_cast<ObservableMessage>(ObservableGuideSetChanged));
  if (wasRunning)
    Start(true);
}

void CEpgContainer::Unload()
{
  Stop();
  Clear(false);
}

bool CEpgContainer::IsStarted() const
{
  CScopedLock lock(m_critSection);
  return m_started;
}

CEpgDatabase* CEpgContainer::GetDatabase()
{
  CScopedLock lock(m_critSection);
  return m_ignoreDbForClient ? nullptr : &m_database;
}

bool CEpgContainer::DbIgnored() const
{
  CScopedLock lock(m_critSection);
  return m_ignoreDbForClient;
}

// Converts the settings to seconds: an update interval of 120 minutes becomes 7200, and 3 days to
// display become 259200.
bool CEpgContainer::LoadSettings()
{
  const CSettings& settings = CSettings::Get();
  CScopedLock lock(m_critSection);
  m_ignoreDbForClient = settings.GetBool(CSettings::SETTING_EPG_IGNOREDBFORCLIENT);
  m_updateTime = settings.GetInt(CSettings::SETTING_EPG_EPGUPDATE) * 60;
  m_displayTime = settings.GetInt(CSettings::SETTING_EPG_DAYSTODISPLAY) * 86400;
  return true;
}

void CEpgContainer::OnSettingChanged(const CSetting* setting)
{
  if (setting == nullptr)
    return;
  const std::string& id = setting->GetId();
  if (id == CSettings::SETTING_EPG_IGNOREDBFORCLIENT || id == CSettings::SETTING_EPG_EPGUPDATE ||
      id == CSettings::SETTING_EPG_DAYSTODISPLAY)
    LoadSettings();
}

// ---- guides ----

void CEpgContainer::LoadFromStore()
{
  CScopedLock lock(m_critSection);
  if (m_loaded || m_ignoreDbForClient)
    return;
  if (!m_database.IsOpen())
    m_database.Open();
  if (m_database.IsOpen())
  {
    // New ids continue above the highest one in the store. With 17 as the highest, NextGuideId
    // hands out 18, so a new guide cannot take over the rows of an old one.
    m_lastGuideId = m_database.MaxGuideId();
    {
      CScopedExit exit(m_critSection);
      ShowProgressDialog(false);
    }
    m_database.DeleteExpiredBroadcasts();
    m_database.Get(*this);
    // The loop works on a copy because the lock is released in its body, where another thread may
    // add or remove guides. The copied references also keep the guides alive.
    const std::map<int, GuideRef> guides = m_guides;
    int position = 0;
    for (const auto& [id, guide] : guides)
    {
      if (m_bStop)
        break;
      // The progress display and the guide's load may wait for other threads.
      CScopedExit exit(m_critSection);
      UpdateProgressDialog(++position, static_cast<int>(guides.size()), guide->Name());
      guide->Load();
    }
    CloseProgressDialog();
  }
  m_loaded = true;
}

// Called back by the database for each stored guide while LoadFromStore holds the container lock,
// which therefore has to be recursive. A guide already in memory is kept with its own name and
// scraper; a difference merely marks it as changed.
void CEpgContainer::AddFromDatabase(int id, const std::string& name, const std::string& scraperName)
{
  CScopedLock lock(m_critSection);
  const auto found = m_guides.find(id);
  if (found != m_guides.end())
  {
    if (found->second->Name() != name || found->second->ScraperName() != scraperName)
    {
      found->second->SetChanged();
      SetChanged();
    }
    return;
  }
  auto guide = std::make_shared<CEpg>(id, name, scraperName, true);
  m_guides[id] = guide;
  SetChanged();
  guide->RegisterObserver(this);
}

// Returns the channel's guide, making one if its id is unset or unknown. The running pass is
// halted first, and the store is loaded before an id is drawn, since loading sets the counter that
// NextGuideId uses.
GuideRef CEpgContainer::CreateGuideForChannel(const std::shared_ptr<PVR::CPVRChannel>& channel)
{
  if (channel == nullptr)
    return nullptr;
  WaitUntilUpdateDone();
  LoadFromStore();
  GuideRef guide;
  if (channel->GuideId() > 0)
    guide = GetById(channel->GuideId());
  if (guide == nullptr)
  {
    // The id is set on the channel before the guide is built from that channel, so that both carry
    // the same one.
    channel->SetGuideId(NextGuideId());
    guide = std::make_shared<CEpg>(channel, false);
    CScopedLock lock(m_critSection);
    m_guides[guide->EpgID()] = guide;
    SetChanged();
    guide->RegisterObserver(this);
  }
  guide->SetChannel(channel);
  {
    CScopedLock lock(m_critSection);
    // Lifts the suspension that WaitUntilUpdateDone left behind and makes a pass due now. Without
    // the first, AbortUpdate would go on refusing every pass.
    m_updatesSuspended = false;
    m_nextUpdate = NowUTC();
  }
  NotifyObservers(static_cast<ObservableMessage>(ObservableGuideSetChanged));
  return guide;
}

bool CEpgContainer::DeleteEpg(const CEpg& guide, bool deleteFromDatabase)
{
  if (guide.EpgID() < 0)
    return false;
  // Declared before the lock and so destroyed after it: the guide stays valid through the
  // clean-up, even if the caller's reference is to the map's own object, and this reference is
  // dropped outside the lock.
  GuideRef kept;
  CScopedLock lock(m_critSection);
  const auto found = m_guides.find(guide.EpgID());
  if (found == m_guides.end())
    return false;
  kept = found->second;
  CLog::Log(LOGDEBUG, "deleting EPG table %s (%d)", guide.Name().c_str(), guide.EpgID());
  if (deleteFromDatabase && !m_ignoreDbForClient && m_database.IsOpen())
    m_database.Delete(guide);
  kept->UnregisterObserver(this);
  // The index is cleaned while the guide still has its tags, because they supply the ids to
  // remove.
  CleanupEpgEvents(guide);
  m_guides.erase(found);
  return true;
}

GuideRef CEpgContainer::GetById(int id) const
{
  if (id < 0)
    return nullptr;
  CScopedLock lock(m_critSection);
  const auto found = m_guides.find(id);
  return found != m_guides.end() ? found->second : nullptr;
}

GuideRef CEpgContainer::GetByChannel(const PVR::CPVRChannel& channel) const
{
  CScopedLock lock(m_critSection);
  for (const auto& [id, guide] : m_guides)
    if (guide->ChannelID() == channel.ChannelID())
      return guide;
  return nullptr;
}

// Incremented before use, so the first id is 1 in an empty store. Zero is left to mean that a
// channel has no guide yet.
int CEpgContainer::NextGuideId()
{
  CScopedLock lock(m_critSection);
  return ++m_lastGuideId;
}

// Gives out a copy, so callers can walk the guides without the container lock while the shared
// references keep them alive.
std::map<int, GuideRef> CEpgContainer::Guides() const
{
  CScopedLock lock(m_critSection);
  return m_guides;
}

BroadcastRef CEpgContainer::BroadcastById(unsigned int uniqueBroadcastId) const
{
  CScopedLock lock(m_critSection);
  const auto found = m_broadcastIndex.find(uniqueBroadcastId);
  return found != m_broadcastIndex.end() ? found->second : nullptr;
}

int CEpgContainer::GetAllTags(CFileItemList& results) const
{
  const int before = results.Size();
  for (const auto& [id, guide] : Guides())
    guide->Get(results);
  return results.Size() - before;
}

// Duplicates are dropped after all the guides have been searched, since the same programme may
// come from two of them. The count is taken after that and covers what remains; a cancelled search
// still returns what it had found.
int CEpgContainer::GuideSearch(CFileItemList& results, const EpgSearchFilter& filter,
                               const std::function<bool()>& cancelled) const
{
  const int before = results.Size();
  for (const auto& [id, guide] : Guides())
  {
    if (cancelled && cancelled())
      break;
    guide->Get(results, filter);
  }
  if (filter.m_bRemoveDuplicates)
    EpgSearchFilter::DropDuplicates(results);
  return results.Size() - before;
}

int64_t CEpgContainer::FirstGuideDate() const
{
  int64_t first = NoTime;
  for (const auto& [id, guide] : Guides())
  {
    const int64_t date = guide->GetFirstDate();
    // NoTime has to be skipped here, or a guide without entries could win the comparison.
    if (date != NoTime && (first == NoTime || date < first))
      first = date;
  }
  return first;
}

int64_t CEpgContainer::LastGuideDate() const
{
  int64_t last = NoTime;
  // No test for NoTime is made, so this relies on it being lower than any real date.
  for (const auto& [id, guide] : Guides())
    last = std::max(last, guide->GetLastDate());
  return last;
}

// Uses the request lock alone, so a caller does not wait for work done under the container lock.
// Process takes the request up in its next round.
void CEpgContainer::UpdateRequest(int clientId, int channelUid)
{
  CScopedLock lock(m_requestsLock);
  m_updateRequests.emplace_back(clientId, channelUid);
}

bool CEpgContainer::FlagGuidesForWrite()
{
  const bool ignore = CSettings::Get().GetBool(CSettings::SETTING_EPG_IGNOREDBFORCLIENT);
  CScopedLock lock(m_critSection);
  m_tablesToPersist = ignore;
  return ignore;
}

void CEpgContainer::AddPendingUpdate()
{
  CScopedLock lock(m_critSection);
  ++m_pendingUpdates;
}

void CEpgContainer::Notify(const Observable& /*observable*/, const ObservableMessage msg)
{
  // The index is refreshed before the message goes on, so an observer that reacts by calling
  // BroadcastById finds the new entries.
  if (static_cast<int>(msg) == ObservableGuideEntriesChanged)
    UpdateEpgEvents();
  SetChanged();
  NotifyObservers(msg);
}

// ---- storage ----

bool CEpgContainer::StoreGuides()
{
  const std::map<int, GuideRef> guides = Guides();
  if (DbIgnored())
    return true;
  return m_database.StoreGuides(guides);
}

bool CEpgContainer::PersistAll()
{
  if (m_bStop)
    return true;
  // This copy owns the guides for the length of the write; the raw pointers collected below depend
  // on it.
  const std::map<int, GuideRef> guides = Guides();
  std::vector<CEpg*> changed;
  for (const auto& [id, guide] : guides)
    changed.push_back(guide.get());
  // One transaction for the whole pass rather than one per guide.
  return CEpg::Persist(changed);
}

// Refreshes the index of broadcasts by id. Old entries are purged at most once a day, and a guide
// is read again when its scan time differs from the one last indexed, which spares a walk over
// unchanged guides.
void CEpgContainer::UpdateEpgEvents()
{
  CScopedLock lock(m_critSection);
  const int64_t now = NowUTC();
  CLog::Log(LOGDEBUG, "EPGContainer - %s", "EPG::CEpgContainer::UpdateEpgEvents");
  if (m_lastPurge == NoTime || m_lastPurge < now - 86400)
  {
    int purged = 0;
    for (auto at = m_broadcastIndex.begin(); at != m_broadcastIndex.end();)
    {
      // A broadcast leaves the index once it ended longer ago than the linger time. With a linger
      // of 1440 minutes, one that ended 25 hours ago goes and one that ended 23 hours ago stays.
      if (at->second->EndTime() < now - LingerSeconds())
      {
        at = m_broadcastIndex.erase(at);
        ++purged;
      }
      else
        ++at;
    }
    m_lastPurge = now;
    CLog::Log(LOGDEBUG, "EPGContainer - %s - %d item(s) purged",
              "EPG::CEpgContainer::UpdateEpgEvents", purged);
  }
  int updated = 0;
  for (const auto& [id, guide] : m_guides)
  {
    if (guide->ScraperName() == "client" && guide->Channel() == nullptr)
      continue;
    const int64_t scan = guide->ReadLastScanTime();
    const auto indexed = m_indexedScanTimes.find(id);
    if (indexed != m_indexedScanTimes.end() && indexed->second == scan)
      continue;
    m_indexedScanTimes[id] = scan;
    for (const BroadcastRef& tag : guide->GetTagsWithBroadcastId())
    {
      m_broadcastIndex[tag->UniqueBroadcastID()] = tag;
      ++updated;
    }
  }
  CLog::Log(LOGDEBUG, "EPGContainer - %s - %d item(s) updated",
            "EPG::CEpgContainer::UpdateEpgEvents", updated);
}

void CEpgContainer::CleanupEpgEvents(const CEpg& guide)
{
  CScopedLock lock(m_critSection);
  // The remembered scan time must go too, or a later guide with the same id and scan time would be
  // skipped by UpdateEpgEvents.
  m_indexedScanTimes.erase(guide.EpgID());
  for (const BroadcastRef& tag : guide.GetTagsWithBroadcastId())
    m_broadcastIndex.erase(tag->UniqueBroadcastID());
}

// ---- the update thread ----

bool CEpgContainer::GuidesCreated() const
{
  const PVR::CPVRManager* manager = PVR::CPVRManager::Existing();
  return manager != nullptr && manager->GuidesCreated();
}

int64_t CEpgContainer::NextUpdate() const
{
  CScopedLock lock(m_critSection);
  return m_nextUpdate;
}

// The thread's loop. The stop flag is tested before each task, so that a stop has to wait for at
// most the task in hand. lastSave starts at zero, which makes the first round save.
void CEpgContainer::Process()
{
  int64_t lastSave = 0;
  while (!m_bStop)
  {
    if (VrinCore::IsApplicationStopping())
      break;
    const int64_t now = NowUTC();
    int64_t nextUpdate = 0;
    {
      CScopedLock lock(m_critSection);
      nextUpdate = m_nextUpdate;
    }
    // The cheap tests come first and UpdateEPG runs when all of them hold. The initial state ends
    // with the first pass that was not interrupted; after that, progress is shown if the setting
    // for incremental updates allows it.
    if (!AbortUpdate() && now >= nextUpdate && GuidesCreated() && UpdateEPG(false))
    {
      CScopedLock lock(m_critSection);
      m_initialising = false;
    }
    if (!m_bStop && now >= m_nextCleanup)
      RemoveOldEntries();
    while (!m_bStop)
    {
      // Takes one request at a time and frees the lock before looking up the channel, so new
      // requests can be queued meanwhile. The pair holds client then channel, while the look-up
      // wants the channel first.
      std::pair<int, int> request;
      {
        CScopedLock lock(m_requestsLock);
        if (m_updateRequests.empty())
          break;
        request = m_updateRequests.front();
        m_updateRequests.pop_front();
      }
      const PVR::CPVRManager* manager = PVR::CPVRManager::Existing();
      const auto groups = manager != nullptr ? manager->ChannelGroupsRef() : nullptr;
      const auto channel = groups != nullptr ? groups->FindByUniqueId(request.second, request.first)
                                             : nullptr;
      const GuideRef guide = channel != nullptr && channel->GuideId() > 0 && !channel->IsHidden() &&
                                     channel->EPGEnabled()
                                 ? GetById(channel->GuideId())
                                 : nullptr;
      if (guide == nullptr)
        CLog::Log(LOGERROR, "PVR - %s - invalid channel or channel doesn't have an EPG",
                  "EPG::CEpgContainer::Process");
      else
        guide->ForceUpdate();
    }
    if (!m_bStop)
    {
      int pending = 0;
      {
        CScopedLock lock(m_critSection);
        pending = m_pendingUpdates;
      }
      if (pending > 0)
        UpdateEPG(true);
    }
    if (!m_bStop)
      CheckRunningBroadcasts();
    bool persistTables = false;
    {
      // Read and reset under one lock, so a flag raised while the guides are being written stays
      // set for the next round.
      CScopedLock lock(m_critSection);
      persistTables = m_tablesToPersist;
      m_tablesToPersist = false;
    }
    if (persistTables)
      StoreGuides();
    if (now - lastSave > Advanced().epgPersistInterval)
    {
      PersistAll();
      lastSave = now;
    }
    // Paces the loop at one second, but a stop event ends the wait early.
    m_StopEvent.WaitMSec(1000);
  }
}

// Runs one pass over the guides, or just over those with a pending update. It returns false when
// another pass is running, updates are held back, the database is closed or the pass was cut
// short. From the moment m_isUpdating is set, each way out has to clear it and set the event, or
// WaitUntilUpdateDone would block.
bool CEpgContainer::UpdateEPG(bool onlyPending)
{
  const char* function = "EPG::CEpgContainer::UpdateEPG";
  const int64_t now = NowUTC();
  int64_t end = 0;
  const int64_t start = now - LingerSeconds();
  bool showProgress = false;
  int pendingAtStart = 0;
  int updateTime = 0;
  {
    CScopedLock lock(m_critSection);
    showProgress = Advanced().epgDisplayUpdatePopup &&
                   (m_initialising || Advanced().epgDisplayIncrementalUpdatePopup);
    if (m_isUpdating || AbortUpdate())
      return false;
    pendingAtStart = m_pendingUpdates;
    m_isUpdating = true;
    end = now + m_displayTime;
    updateTime = m_updateTime;
  }
  if (showProgress && !onlyPending)
    ShowProgressDialog(true);
  // m_nextUpdate is left as it was, so the thread tries again in its next round.
  if (!DbIgnored() && !m_database.IsOpen())
  {
    CLog::Log(LOGERROR, "EpgContainer - %s - could not open the database", function);
    {
      CScopedLock lock(m_critSection);
      m_isUpdating = false;
      m_updateEvent.Set();
    }
    if (showProgress && !onlyPending)
      CloseProgressDialog();
    return false;
  }

  const std::map<int, GuideRef> guides = Guides();
  // Guides without a usable channel are collected here and deleted after the loop, also when the
  // pass was interrupted.
  std::vector<GuideRef> invalid;
  bool interrupted = false;
  int position = 0;
  int updated = 0;
  for (const auto& [id, guide] : guides)
  {
    if (AbortUpdate())
    {
      interrupted = true;
      break;
    }
    ++position;
    if (showProgress && !onlyPending)
      UpdateProgressDialog(position, static_cast<int>(guides.size()), guide->Name());
    if (!ManagerStarted())
      continue;
    if (guide->Channel() == nullptr)
    {
      const PVR::CPVRManager* manager = PVR::CPVRManager::Existing();
      const auto groups = manager != nullptr ? manager->ChannelGroupsRef() : nullptr;
      if (const auto channel = groups != nullptr ? groups->GetChannelByEpgId(id) : nullptr)
        guide->SetChannel(channel);
    }
    // A guide of the back-ends whose channel is gone is of no use: it goes,
    // whether or not a fetch was due for it (a due one would fail).
    if (!guide->IsValid())
    {
      invalid.push_back(guide);
      continue;
    }
    // The container lock is not held here: the back-end may take its time.
    if ((!onlyPending || guide->HasPendingUpdate()) &&
        guide->Update(start, end, updateTime, onlyPending))
      ++updated;
  }
  for (const GuideRef& guide : invalid)
    DeleteEpg(*guide, true);

  if (!interrupted && ManagerStarted())
  {
    const PVR::CPVRManager* manager = PVR::CPVRManager::Existing();
    if (const auto recordings = manager != nullptr ? manager->RecordingsRef() : nullptr)
      recordings->AttachBroadcasts();
  }
  {
    CScopedLock lock(m_critSection);
    if (interrupted)
      m_nextUpdate = NowUTC() + Advanced().epgRetryInterruptedUpdateInterval;
    else
    {
      m_nextUpdate = NowUTC() + Advanced().epgUpdateCheckInterval;
      // Requests are cleared only if none arrived during the pass. With 2 at the start and 3 now,
      // the count stays and Process runs another pending pass, since the new one may concern a
      // guide already visited.
      if (m_pendingUpdates == pendingAtStart)
        m_pendingUpdates = 0;
    }
  }
  if (showProgress && !onlyPending)
    CloseProgressDialog();
  if (updated > 0)
  {
    SetChanged();
    NotifyObservers(static_cast<ObservableMessage>(ObservableGuideSetChanged));
  }
  {
    // Done after the observers have been told, so a thread waiting for the pass continues once
    // they have returned.
    CScopedLock lock(m_critSection);
    m_isUpdating = false;
    m_updateEvent.Set();
  }
  return !interrupted;
}

bool CEpgContainer::AbortUpdate() const
{
  CScopedLock lock(m_critSection);
  if (VrinCore::IsApplicationStopping() || m_bStop || m_updatesSuspended)
    return true;
  return CSettings::Get().GetBool(CSettings::SETTING_EPG_PREVENTUPDATESWHILEPLAYINGTV) &&
         GetServices<EpgServices>()->isPlaying();
}

// Halts updates and waits for a running pass, which notices the flag before its next guide. The
// suspension remains after the return, and it is up to the caller to lift it.
void CEpgContainer::WaitUntilUpdateDone()
{
  {
    CScopedLock lock(m_critSection);
    m_updatesSuspended = true;
    if (!m_isUpdating)
      return;
    // Reset under the lock that also guards m_isUpdating, so the end of the pass cannot set the
    // event between the test and the reset and have its signal lost.
    m_updateEvent.Reset();
  }
  m_updateEvent.Wait();
}

// Returns whether the check was due and ran, not whether a broadcast changed.
bool CEpgContainer::CheckRunningBroadcasts()
{
  bool changed = false;
  {
    CScopedLock lock(m_critSection);
    const int64_t now = NowUTC();
    if (now < m_nextActiveCheck)
      return false;
    // The call stands before the || so that it is made for each guide, even after one has reported
    // a change.
    for (const auto& [id, guide] : m_guides)
      changed = guide->CheckRunningBroadcast() || changed;
    m_nextActiveCheck = NowUTC() + Advanced().epgActiveTagCheckInterval;
    if (ManagerStarted())
      m_nextActiveCheck -= m_nextActiveCheck % 60;
  }
  if (changed)
  {
    SetChanged();
    NotifyObservers(static_cast<ObservableMessage>(ObservableRunningBroadcastChanged));
  }
  return true;
}

bool CEpgContainer::RemoveOldEntries()
{
  const int64_t cutoff = NowUTC() - LingerSeconds();
  {
    CScopedLock lock(m_critSection);
    for (const auto& [id, guide] : m_guides)
      guide->Cleanup(cutoff);
  }
  if (!DbIgnored() && m_database.IsOpen())
    m_database.DeleteExpiredBroadcasts();
  CScopedLock lock(m_critSection);
  m_nextCleanup = NowUTC() + Advanced().epgCleanupInterval;
  return true;
}

// ---- progress ----

void CEpgContainer::ShowProgressDialog(bool updating)
{
  {
    CScopedLock lock(m_critSection);
    if (m_progressHandle != nullptr)
      return;
  }
  // The dialog is looked up and asked for its handle without the container lock, so waiting for
  // the interface does not block users of the guides.
  auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogExtendedProgressBar>(
      WindowDialogExtendedProgress);
  if (dialog == nullptr)
    return;
  CGUIDialogProgressBarHandle* handle = dialog->GetHandle(
      CLocalizeStrings::GetApplicationStrings().Get(updating ? 19004 : 19250));
  CScopedLock lock(m_critSection);
  m_progressHandle = handle;
}

void CEpgContainer::UpdateProgressDialog(int current, int total, const std::string& text)
{
  CGUIDialogProgressBarHandle* handle = nullptr;
  {
    CScopedLock lock(m_critSection);
    handle = m_progressHandle;
  }
  if (handle == nullptr)
  {
    ShowProgressDialog(true);
    CScopedLock lock(m_critSection);
    handle = m_progressHandle;
  }
  if (handle == nullptr)
    return;
  const float percentage = static_cast<float>(current) * 100.0f / static_cast<float>(total);
  // Zero of zero gives NaN, which std::min would pass through, hence the test. Other results are
  // capped: 3 of 12 gives 25, and 1 of 0 gives infinity and so 100.
  if (!std::isnan(percentage))
    handle->SetPercentage(std::min(percentage, 100.0f));
  handle->SetText(text);
}

void CEpgContainer::CloseProgressDialog()
{
  CScopedLock lock(m_critSection);
  if (m_progressHandle == nullptr)
    return;
  // The handle is marked as finished and forgotten but not deleted here, so it must not be used
  // after this point.
  m_progressHandle->MarkFinished();
  m_progressHandle = nullptr;
}

} // namespace EPG
