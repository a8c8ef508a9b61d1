/*
 * Keeps a channel's broadcasts in a map ordered by start time, answers now, next and search
 * questions from it, and refreshes it from the backend client. Update loads stored rows the first
 * time, drops old broadcasts and, when a scan is due, fetches into a temporary guide whose entries
 * are then merged and trimmed of overlaps. Merges and removals meant for the database wait in two
 * queues until Persist commits them, and return there if the commit fails. Methods call each other
 * with m_critSection held, so that lock must be recursive, while observers are notified after it
 * is released.
 */
#include "pvr/epg/Epg.h"

#include "core/Log.h"
#include "gui/LocalizeStrings.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "pvr/PVRManager.h"
#include "pvr/addons/PVRClients.h"
#include "pvr/channels/PVRChannel.h"
#include "pvr/epg/EpgContainer.h"
#include "pvr/epg/EpgDatabase.h"
#include "pvr/epg/EpgSearchFilter.h"
#include "pvr/epg/EpgServices.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"

namespace EPG
{

namespace
{

bool IgnoreDatabase()
{
  return CSettings::Get().GetBool(CSettings::SETTING_EPG_IGNOREDBFORCLIENT);
}

// The setting is in minutes. The cast comes before the multiplication so that the product is
// computed in 64 bits; a setting of 60 gives 3600.
int64_t LingerSeconds()
{
  return static_cast<int64_t>(CAdvancedSettings::GetInstance().epgLingerTime) * 60;
}

PVR_CHANNEL_INFO ChannelRecord(const PVR::CPVRChannel& channel)
{
  // Value-initialised, so a field not filled below reaches the client as zero instead of stack
  // garbage.
  PVR_CHANNEL_INFO record{};
  record.iUniqueId = static_cast<uint32_t>(channel.UniqueID());
  record.bIsRadio = channel.IsRadio();
  record.iChannelNumber = static_cast<uint32_t>(channel.AddonNumber());
  record.iSubChannelNumber = static_cast<uint32_t>(channel.AddonSubNumber());
  PVR::SetRecordText(record.strChannelName, channel.AddonChannelName());
  PVR::SetRecordText(record.strInputFormat, channel.InputFormat());
  PVR::SetRecordText(record.strStreamURL, channel.StreamURL());
  PVR::SetRecordText(record.strIconPath, channel.IconPath());
  record.iEncryptionSystem = static_cast<uint32_t>(channel.EncryptionSystem());
  record.bIsHidden = channel.IsHidden();
  return record;
}

// Describes one main genre: its type, the string id of its general name, and the highest subtype
// that has a string of its own.
struct GenreRange
{
  int type;
  int base;
  int highest;
};

constexpr GenreRange GenreRanges[] = {
    {0x10, 19500, 8}, {0x20, 19516, 4}, {0x30, 19532, 3},  {0x40, 19548, 11},
    {0x50, 19564, 5}, {0x60, 19580, 6}, {0x70, 19596, 11}, {0x80, 19612, 3},
    {0x90, 19628, 7}, {0xA0, 19644, 7}, {0xB0, 19660, 3},  {0xF0, 19676, 8},
};

} // namespace

// Maps a genre to a localized string id. Type 0x10 with subtype 3 gives 19500 + 3 = 19503, while
// subtype 9 is above the highest value of 8 and falls back to 19500. A type missing from the table
// keeps 19499.
std::string CEpg::GenreToText(int type, int subType)
{
  int id = 19499;
  for (const GenreRange& range : GenreRanges)
    if (range.type == type)
      id = range.base + (subType <= range.highest ? subType : 0);
  return CLocalizeStrings::GetApplicationStrings().Get(static_cast<uint32_t>(id));
}

// A guide that did not come from the database starts with a changed header, so NeedsSave reports
// true even before it has any broadcast.
CEpg::CEpg(int id, const std::string& name, const std::string& scraperName, bool loadedFromDb)
    : m_headerChanged(!loadedFromDb), m_epgId(id), m_name(name), m_scraperName(scraperName)
{}

// The header is marked as changed whatever the flag says, so a guide built from a channel is due
// for saving from the start.
CEpg::CEpg(const std::shared_ptr<PVR::CPVRChannel>& channel, bool /*loadedFromDb*/)
    : m_headerChanged(true), m_epgId(channel->GuideId()), m_name(channel->ChannelName()),
      m_scraperName(channel->EPGScraper()), m_channel(channel)
{}

CEpg::~CEpg()
{
  Clear();
}

// ---- look-ups ----

BroadcastRef CEpg::BroadcastNow(bool updateIfNeeded) const
{
  CScopedLock lock(m_critSection);
  // Tries the start remembered by the last full search first, which spares a walk through the map.
  // The entry may have ended or been removed since, so it is checked again before use.
  if (m_nowActiveStart != NoTime)
  {
    const auto found = m_tags.find(m_nowActiveStart);
    if (found != m_tags.end() && found->second->IsActive())
      return found->second;
  }
  // Without permission to search, null means that the remembered broadcast no longer runs, not
  // that nothing is on.
  if (!updateIfNeeded)
    return nullptr;
  // The map runs in start order, so the last past broadcast met in the loop is the most recent
  // one.
  BroadcastRef lastActive;
  for (const auto& [start, tag] : m_tags)
  {
    if (tag->IsActive())
    {
      m_nowActiveStart = start;
      return tag;
    }
    if (tag->WasActive())
      lastActive = tag;
  }
  // A gap after a broadcast shows that broadcast for five more minutes.
  if (lastActive != nullptr && lastActive->EndTime() + 300 >= NowUTC())
    return lastActive;
  return nullptr;
}

// Next is the entry after whatever BroadcastNow returns, and that may be a broadcast which ended
// less than five minutes ago. With nothing current, it is the first upcoming entry.
BroadcastRef CEpg::BroadcastNext() const
{
  const BroadcastRef now = BroadcastNow(true);
  CScopedLock lock(m_critSection);
  if (now != nullptr)
  {
    auto found = m_tags.find(now->StartTime());
    // The lock was free between the two look-ups, so the current broadcast may have been removed
    // in the meantime. That case gives null, as does being the last entry.
    if (found == m_tags.end() || ++found == m_tags.end())
      return nullptr;
    return found->second;
  }
  for (const auto& [start, tag] : m_tags)
    if (tag->IsUpcoming())
      return tag;
  return nullptr;
}

BroadcastRef CEpg::GetTag(int64_t start) const
{
  CScopedLock lock(m_critSection);
  const auto found = m_tags.find(start);
  return found != m_tags.end() ? found->second : nullptr;
}

// Returns the earliest broadcast that lies wholly inside the window. For 20:00 to 22:00, one
// running from 21:30 to 22:30 is passed over.
BroadcastRef CEpg::BroadcastsBetween(int64_t begin, int64_t end) const
{
  CScopedLock lock(m_critSection);
  for (const auto& [start, tag] : m_tags)
    if (start >= begin && tag->EndTime() <= end)
      return tag;
  return nullptr;
}

BroadcastRef CEpg::BroadcastAround(int64_t time) const
{
  CScopedLock lock(m_critSection);
  for (const auto& [start, tag] : m_tags)
    if (start < time && tag->EndTime() > time)
      return tag;
  return nullptr;
}

BroadcastRef CEpg::BroadcastAfter(const CEpgInfoTag& broadcast) const
{
  CScopedLock lock(m_critSection);
  auto found = m_tags.find(broadcast.StartTime());
  if (found == m_tags.end() || ++found == m_tags.end())
    return nullptr;
  return found->second;
}

int64_t CEpg::GetFirstDate() const
{
  CScopedLock lock(m_critSection);
  return m_tags.empty() ? NoTime : m_tags.begin()->first;
}

// This is the start of the last broadcast, not its end. An empty guide gives NoTime.
int64_t CEpg::GetLastDate() const
{
  CScopedLock lock(m_critSection);
  return m_tags.empty() ? NoTime : m_tags.rbegin()->first;
}

// Appends to the list and returns how many items were added, so items already in it are not
// counted.
int CEpg::Get(CFileItemList& results) const
{
  const int before = results.Size();
  CScopedLock lock(m_critSection);
  for (const auto& [start, tag] : m_tags)
  {
    auto item = std::make_shared<CFileItem>(tag->Path(), false);
    item->SetLabel(tag->Title());
    item->SetEPGInfoTag(tag);
    results.Add(item);
  }
  return results.Size() - before;
}

std::vector<BroadcastRef> CEpg::GetTagsWithBroadcastId() const
{
  std::vector<BroadcastRef> tags;
  CScopedLock lock(m_critSection);
  for (const auto& [start, tag] : m_tags)
    if (tag->UniqueBroadcastID() != 0)
      tags.push_back(tag);
  return tags;
}

// Copies the pointers under the lock, so a caller can walk the result while the guide changes. The
// broadcasts themselves are shared, not copied.
std::vector<BroadcastRef> CEpg::Entries() const
{
  std::vector<BroadcastRef> tags;
  CScopedLock lock(m_critSection);
  for (const auto& [start, tag] : m_tags)
    tags.push_back(tag);
  return tags;
}

size_t CEpg::Size() const
{
  CScopedLock lock(m_critSection);
  return m_tags.size();
}

// Returns -1 when the guide has no valid entries, which is different from 0, a search that matched
// nothing.
int CEpg::Get(CFileItemList& results, const EpgSearchFilter& filter) const
{
  if (!HasValidEntries())
    return -1;
  const int before = results.Size();
  CScopedLock lock(m_critSection);
  for (const auto& [start, tag] : m_tags)
  {
    if (!filter.Accepts(tag))
      continue;
    // No mime type: a broadcast has none, and a search may find thousands.
    auto item = std::make_shared<CFileItem>(tag->Title());
    item->SetPath(tag->Path());
    item->SetEPGInfoTag(tag);
    results.Add(item);
  }
  return results.Size() - before;
}

bool CEpg::HasValidEntries() const
{
  CScopedLock lock(m_critSection);
  // Looks at the entry with the latest start: once that has ended, the guide has nothing current
  // to offer. A guide without a database id does not count as valid either.
  return m_epgId > 0 && !m_tags.empty() && m_tags.rbegin()->second->EndTime() >= NowUTC();
}

bool CEpg::IsValid() const
{
  CScopedLock lock(m_critSection);
  // A guide fed by a client cannot be updated without its channel. With another scraper name the
  // channel may be missing.
  return m_scraperName != "client" || m_channel != nullptr;
}

bool CEpg::NeedsSave() const
{
  CScopedLock lock(m_critSection);
  return !m_changedTags.empty() || !m_deletedTags.empty() || m_headerChanged;
}

bool CEpg::HasPendingUpdate() const
{
  CScopedLock lock(m_critSection);
  return m_updatePending;
}

int CEpg::EpgID() const
{
  CScopedLock lock(m_critSection);
  return m_epgId;
}

std::string CEpg::Name() const
{
  CScopedLock lock(m_critSection);
  return m_name;
}

std::string CEpg::ScraperName() const
{
  CScopedLock lock(m_critSection);
  return m_scraperName;
}

std::shared_ptr<PVR::CPVRChannel> CEpg::Channel() const
{
  CScopedLock lock(m_critSection);
  return m_channel;
}

int CEpg::ChannelID() const
{
  CScopedLock lock(m_critSection);
  return m_channel != nullptr ? m_channel->ChannelID() : -1;
}

// ---- changes ----

void CEpg::SetName(const std::string& name)
{
  CScopedLock lock(m_critSection);
  if (m_name == name)
    return;
  m_name = name;
  m_headerChanged = true;
}

void CEpg::SetChannel(const std::shared_ptr<PVR::CPVRChannel>& channel)
{
  CScopedLock lock(m_critSection);
  if (m_channel == channel)
    return;
  if (channel != nullptr)
  {
    // SetName takes the same lock again and marks the header as changed if the channel's name
    // differs. The channel in turn is given this guide's id, which links the two both ways.
    SetName(channel->ChannelName());
    channel->SetGuideId(m_epgId);
  }
  m_channel = channel;
  // Entries hold their own channel reference, so they are moved along, also when the channel is
  // set to null.
  for (const auto& [start, tag] : m_tags)
    tag->SetChannel(channel);
}

void CEpg::ForceUpdate()
{
  {
    CScopedLock lock(m_critSection);
    m_updatePending = true;
  }
  // The container's lock only after the guide's is released.
  CEpgContainer::GetInstance().AddPendingUpdate();
}

void CEpg::Clear()
{
  CScopedLock lock(m_critSection);
  m_tags.clear();
}

void CEpg::Cleanup()
{
  Cleanup(NowUTC() - LingerSeconds());
}

// Drops broadcasts that ended before the given time; one ending exactly then stays. Nothing is
// queued for the database here, unlike in RemoveEntry.
void CEpg::Cleanup(int64_t time)
{
  CScopedLock lock(m_critSection);
  for (auto at = m_tags.begin(); at != m_tags.end();)
  {
    if (at->second->EndTime() < time)
    {
      // The remembered start must not outlive its entry, or a later broadcast at the same start
      // would be taken for the one found before.
      if (at->first == m_nowActiveStart)
        m_nowActiveStart = NoTime;
      at->second->ClearTimer();
      at = m_tags.erase(at);
    }
    else
      ++at;
  }
}

// Builds an entry without putting it in the map. It reads m_channel without locking, so the
// callers here hold the lock already.
BroadcastRef CEpg::NewEntry() const
{
  return std::make_shared<CEpgInfoTag>(const_cast<CEpg*>(this), m_channel,
                                       m_channel != nullptr ? m_channel->IconPath() : "");
}

// Puts in or overwrites the entry at that start time without queueing a database write, which is
// what sets it apart from MergeBroadcast.
void CEpg::AddEntry(const CEpgInfoTag& broadcast)
{
  CScopedLock lock(m_critSection);
  BroadcastRef& entry = m_tags[broadcast.StartTime()];
  if (entry == nullptr)
    entry = NewEntry();
  entry->Update(broadcast, true);
  entry->m_guide = this;
  entry->SetChannel(m_channel);
  entry->UpdatePath();
}

bool CEpg::MergeBroadcast(const CEpgInfoTag& broadcast, bool updateDatabase)
{
  CScopedLock lock(m_critSection);
  // The start time is the key, so a broadcast with a known start updates the existing object in
  // place. Anyone holding that pointer sees the new data.
  BroadcastRef& entry = m_tags[broadcast.StartTime()];
  const bool isNew = entry == nullptr;
  if (isNew)
  {
    entry = NewEntry();
    entry->m_uniqueBroadcastId = broadcast.UniqueBroadcastID();
  }
  entry->Update(broadcast, isNew);
  // The source may belong to a temporary guide that is soon destroyed, so the entry is tied to
  // this guide and its channel after the update.
  entry->m_guide = this;
  entry->SetChannel(m_channel);
  entry->UpdatePath();
  if (updateDatabase)
    m_changedTags.insert({static_cast<int>(entry->UniqueBroadcastID()), entry});
  return true;
}

bool CEpg::MergeBroadcast(const PVR_BROADCAST_INFO* record, bool updateDatabase)
{
  if (record == nullptr)
    return false;
  // A span that ends before it starts would be stored with a negative
  // duration and confuse every now/next look-up.
  if (record->endTime < record->startTime)
  {
    CLog::Log(LOGERROR, "EPG - %s - broadcast '%s' on '%s' ends before it starts; dropped",
              "EPG::CEpg::MergeBroadcast", record->strTitle != nullptr ? record->strTitle : "",
              Name().c_str());
    return false;
  }
  return MergeBroadcast(CEpgInfoTag(*record), updateDatabase);
}

// Reports success even when the record was dropped for a bad time span.
bool CEpg::TakeEpgEntry(const PVR_BROADCAST_INFO& entry, bool store)
{
  MergeBroadcast(&entry, store);
  return true;
}

// Moves the iterator on to the following entry, so a caller's loop must not advance it again. The
// entry is queued for deletion before the erase, and the queue keeps it alive until the write.
void CEpg::RemoveEntry(std::map<int64_t, BroadcastRef>::iterator& at, bool updateDatabase)
{
  if (updateDatabase)
    m_deletedTags.insert({static_cast<int>(at->second->UniqueBroadcastID()), at->second});
  // A broadcast merged and dropped before it was written must not be
  // written after its delete.
  const auto changed = m_changedTags.find(static_cast<int>(at->second->UniqueBroadcastID()));
  if (changed != m_changedTags.end() && changed->second == at->second)
    m_changedTags.erase(changed);
  if (at->first == m_nowActiveStart)
    m_nowActiveStart = NoTime;
  at = m_tags.erase(at);
}

// Merging adds and updates; entries missing from the other guide stay unless the trimming removes
// them. Merge, trim and scan time happen under one lock, so readers do not see overlaps in
// between.
bool CEpg::UpdateEntries(const CEpg& other, bool storeInDatabase)
{
  {
    CScopedLock lock(m_critSection);
    for (const BroadcastRef& tag : other.Entries())
      MergeBroadcast(*tag, storeInDatabase);
    TrimOverlaps(storeInDatabase);
    m_lastScanTime = NowUTC();
    m_lastScanTimeChanged = true;
    SetChanged();
  }
  // Sent after the lock is released, so an observer that reads the guide from another thread is
  // not blocked by this one.
  NotifyObservers(static_cast<ObservableMessage>(ObservableGuideEntriesChanged));
  return true;
}

// Walks neighbours in start order. After a broadcast from 20:00 to 21:00, one from 20:30 to 20:45
// is removed because it ends no later, while one from 20:45 to 21:30 stays and cuts the first back
// to 20:45.
bool CEpg::TrimOverlaps(bool updateDatabase)
{
  CScopedLock lock(m_critSection);
  auto at = m_tags.begin();
  if (at == m_tags.end())
    return true;
  BroadcastRef previous = at->second;
  ++at;
  while (at != m_tags.end())
  {
    const BroadcastRef& current = at->second;
    if (previous->EndTime() >= current->EndTime())
    {
      RemoveEntry(at, updateDatabase);
      // The previous entry stays the same here, because it may cover several followers in a row.
      continue;
    }
    if (previous->EndTime() > current->StartTime())
    {
      previous->m_end = current->StartTime();
      if (updateDatabase)
        m_changedTags.insert({static_cast<int>(previous->UniqueBroadcastID()), previous});
    }
    previous = current;
    ++at;
  }
  return true;
}

// ---- storage and fetch ----

bool CEpg::Load()
{
  CEpgDatabase* database = CEpgContainer::GetInstance().GetDatabase();
  if (database == nullptr || !database->IsOpen())
  {
    CLog::Log(LOGERROR, "EPG - %s - could not open the database", "EPG::CEpg::Load");
    return false;
  }
  CScopedLock lock(m_critSection);
  bool result = false;
  if (database->Get(*this) > 0)
  {
    // Reset so that the next call asks the database again instead of returning a value held from
    // before.
    m_lastScanTime = NoTime;
    ReadLastScanTime();
    result = true;
  }
  else
    CLog::Log(LOGDEBUG, "EPG - %s - no database entries found for table '%s'.", "EPG::CEpg::Load",
              m_name.c_str());
  // Set even when no rows were found, so Update does not query an empty table each time. An
  // unopened database returns earlier and leaves the flag as it was, so the load is tried again.
  m_loaded = true;
  return result;
}

// NoTime means not asked yet, and 0 means asked without finding a scan. Storing the 0 keeps later
// calls from going to the database again, and makes a guide that was never scanned look long
// overdue.
int64_t CEpg::ReadLastScanTime()
{
  CScopedLock lock(m_critSection);
  if (m_lastScanTime == NoTime)
  {
    CEpgDatabase* database = CEpgContainer::GetInstance().GetDatabase();
    if (!IgnoreDatabase() && database != nullptr && database->IsOpen())
      database->ReadLastScanTime(m_epgId, m_lastScanTime);
    if (m_lastScanTime == NoTime)
      m_lastScanTime = 0;
  }
  return m_lastScanTime;
}

// Returns true when nothing was due as well as after a good fetch. The pending mark is cleared in
// either case, also after a failure, so a failed forced update needs a new ForceUpdate.
bool CEpg::Update(int64_t start, int64_t end, int updateInterval, bool force)
{
  if (!m_loaded && !CEpgContainer::GetInstance().DbIgnored())
    Load();
  if (m_loaded)
    Cleanup();
  const int64_t lastScan = ReadLastScanTime();
  {
    CScopedLock lock(m_critSection);
    // An empty guide of a stored TV channel follows its own interval from the advanced settings,
    // in place of the one passed in.
    if (m_tags.empty() && m_channel != nullptr && m_channel->ChannelID() >= 1 &&
        !m_channel->IsRadio())
      updateInterval = CAdvancedSettings::GetInstance().epgUpdateEmptyTagsInterval;
  }
  // With a last scan at 1000 and an interval of 100, the guide is due from 1101 on, not yet at
  // 1100.
  const bool due = force || lastScan + updateInterval < NowUTC();
  const bool success = due ? FetchFromClients(start, end) : true;
  if (success)
  {
    GetServices<EpgServices>()->guideUpdated(EpgID());
    CScopedLock lock(m_critSection);
    m_loaded = true;
  }
  else
    CLog::Log(LOGERROR, "EPG - %s - failed to update table '%s'", "EPG::CEpg::Update",
              Name().c_str());
  CScopedLock lock(m_critSection);
  m_updatePending = false;
  return success;
}

// The client fills a temporary guide while this one stays unlocked, so a slow backend does not
// hold up readers. If the fetch fails, the present entries are left untouched.
bool CEpg::FetchFromClients(int64_t start, int64_t end)
{
  const std::shared_ptr<PVR::CPVRChannel> channel = Channel();
  std::unique_ptr<CEpg> fetched = channel != nullptr ? std::make_unique<CEpg>(channel, false)
                                                     : std::make_unique<CEpg>(EpgID(), Name(),
                                                                              ScraperName(), false);
  if (!fetched->UpdateFromScraper(start, end))
    return false;
  return UpdateEntries(*fetched, !IgnoreDatabase());
}

bool CEpg::UpdateFromScraper(int64_t start, int64_t end)
{
  const char* function = "EPG::CEpg::UpdateFromScraper";
  if (m_scraperName != "client")
  {
    if (!m_scraperName.empty())
    {
      CLog::Log(LOGINFO, "EPG - %s - updating EPG table '%s' with scraper '%s'", function,
                m_name.c_str(), m_scraperName.c_str());
      CLog::Log(LOGWARNING, "loading the EPG via scraper has not been implemented yet");
    }
    else
      CLog::Log(LOGWARNING, "EPG - %s - no EPG scraper defined for table '%s'", function,
                m_name.c_str());
    return false;
  }
  if (m_channel == nullptr)
  {
    CLog::Log(LOGWARNING, "EPG - %s - channel not found, can't update", function);
    return false;
  }
  // Having nothing to fetch counts as success. The caller then merges an empty guide and still
  // stamps the scan time, so such a channel is not tried again before its interval has passed.
  if (!m_channel->EPGEnabled() || m_channel->IsHidden())
    return true;
  const PVR::CPVRManager* manager = PVR::CPVRManager::Existing();
  const std::shared_ptr<PVR::CPVRClients> clients = manager != nullptr ? manager->ClientsRef()
                                                                       : nullptr;
  const int clientId = m_channel->ClientID();
  if (clients == nullptr || !clients->SupportsEPG(clientId))
  {
    CLog::Log(LOGDEBUG,
              "EPG - %s - the backend for channel '%s' on client '%i' does not support EPGs",
              function, m_channel->ChannelName().c_str(), clientId);
    return false;
  }
  CLog::Log(LOGDEBUG, "EPG - %s - updating EPG for channel '%s' from client '%i'", function,
            m_channel->ChannelName().c_str(), clientId);
  // Passes this guide along to be filled. The client layer reports success as 0, which becomes
  // true here.
  return clients->GetEPGForChannel(clientId, ChannelRecord(*m_channel), *this,
                                   static_cast<time_t>(start), static_cast<time_t>(end)) == 0;
}

bool CEpg::Persist()
{
  return Persist(std::vector<CEpg*>{this});
}

// Writes several guides with one commit. Guides without changes are left out, and if none remain
// the database is not needed and the call succeeds. While the database is ignored it also returns
// true, but the changes stay queued.
bool CEpg::Persist(const std::vector<CEpg*>& guides)
{
  if (IgnoreDatabase())
    return true;
  std::vector<std::pair<CEpg*, Taken>> taken;
  for (CEpg* guide : guides)
    if (guide != nullptr && guide->NeedsSave())
      taken.emplace_back(guide, Taken());
  if (taken.empty())
    return true;
  CEpgDatabase* database = CEpgContainer::GetInstance().GetDatabase();
  if (database == nullptr || !database->IsOpen())
  {
    CLog::Log(LOGERROR, "EPG - %s - could not open the database", "EPG::CEpg::Persist");
    return false;
  }
  for (auto& [guide, changes] : taken)
    guide->QueueWrite(*database, changes);
  // Written after the guides' locks are released.
  const bool written = database->CommitInsertQueries();
  for (auto& [guide, changes] : taken)
    guide->EndWrite(written, changes);
  return written;
}

// Hands this guide's changes to the database and moves them into taken, so that changes arriving
// during the commit collect in fresh queues. EndWrite needs taken to undo the move.
void CEpg::QueueWrite(CEpgDatabase& database, Taken& taken)
{
  CScopedLock lock(m_critSection);
  taken.header = m_headerChanged;
  // The header goes first because the deletes and the scan time below are filed under m_epgId,
  // which a new guide gets from this call.
  if (m_epgId < 1 || m_headerChanged)
  {
    // A new table is stored at once for its id.
    const int id = database.StoreGuide(*this, m_epgId > 0);
    if (id > 0)
      m_epgId = id;
  }
  // Without a row id a deleted row is found by its start, or it would stay
  // and come back on the next load.
  for (const auto& [uid, tag] : m_deletedTags)
    database.QueueDelete(*tag, m_epgId);
  for (const auto& [uid, tag] : m_changedTags)
    tag->Persist();
  if (m_lastScanTimeChanged)
    database.StoreLastScanTime(m_epgId, true);
  taken.changed.swap(m_changedTags);
  taken.deleted.swap(m_deletedTags);
  taken.scan = m_lastScanTimeChanged;
  // Cleared before the commit rather than after it, so a name change made while the commit runs
  // sets the flag anew and is not lost.
  m_headerChanged = false;
  m_lastScanTimeChanged = false;
}

void CEpg::EndWrite(bool written, Taken& taken)
{
  if (written)
    return;
  // What failed to reach the store waits for the next write.
  CScopedLock lock(m_critSection);
  taken.changed.merge(m_changedTags);
  m_changedTags.swap(taken.changed);
  taken.deleted.merge(m_deletedTags);
  m_deletedTags.swap(taken.deleted);
  // Combined with "or", so a mark set again during the commit survives, as does one carried by the
  // failed write.
  m_lastScanTimeChanged = m_lastScanTimeChanged || taken.scan;
  m_headerChanged = m_headerChanged || taken.header;
}

// The order of the two calls matters: the second one moves the remembered start, after which the
// earlier broadcast could no longer be told. A different object with equal content does not count
// as a change.
bool CEpg::CheckRunningBroadcast()
{
  const BroadcastRef previous = BroadcastNow(false);
  const BroadcastRef current = BroadcastNow(true);
  const bool changed = (current != nullptr && previous == nullptr) ||
                       (current != nullptr && previous != nullptr && current != previous &&
                        *current != *previous) ||
                       (previous != nullptr && current == nullptr);
  if (changed)
    NotifyObservers(static_cast<ObservableMessage>(ObservableRunningBroadcastChanged));
  return changed;
}

} // namespace EPG
