#pragma once

#include "core/CriticalSection.h"
#include "core/Observer.h"
#include "pvr/addons/PVRListTarget.h"
#include "pvr/epg/EpgInfoTag.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CFileItemList;

namespace PVR
{
class CPVRChannel;
}

namespace EPG
{

class CEpgDatabase;
struct EpgSearchFilter;

// A genre given as text rather than as a content nibble.
constexpr int GenreUseText = 256;

// The observable messages of the guide.
constexpr int ObservableGuideEntriesChanged = 3;
constexpr int ObservableGuideSetChanged = 4;
constexpr int ObservableRunningBroadcastChanged = 5;

// The programme guide of one channel: its broadcasts by start time, what
// waits to be written to or deleted from the database, and the fetch from
// the channel's back-end. Every field is guarded by the guide's lock;
// observers hear of changes after it is released.
class CEpg : public Observable, public PVR::IPVRListTarget
{
public:
  CEpg(int id, const std::string& name, const std::string& scraperName, bool loadedFromDb);
  CEpg(const std::shared_ptr<PVR::CPVRChannel>& channel, bool loadedFromDb);
  ~CEpg() override;

  static std::string GenreToText(int type, int subType);

  // ---- look-ups ----
  BroadcastRef BroadcastNow(bool updateIfNeeded = true) const;
  BroadcastRef BroadcastNext() const;
  BroadcastRef GetTag(int64_t start) const;
  BroadcastRef BroadcastsBetween(int64_t begin, int64_t end) const;
  BroadcastRef BroadcastAround(int64_t time) const;
  BroadcastRef BroadcastAfter(const CEpgInfoTag& broadcast) const;
  int64_t GetFirstDate() const;
  int64_t GetLastDate() const;
  int Get(CFileItemList& results) const;
  // The broadcasts the filter accepts; -1 without valid entries.
  int Get(CFileItemList& results, const EpgSearchFilter& filter) const;
  std::vector<BroadcastRef> GetTagsWithBroadcastId() const;
  std::vector<BroadcastRef> Entries() const;
  size_t Size() const;
  bool HasValidEntries() const;
  bool IsValid() const;
  bool NeedsSave() const;
  bool HasPendingUpdate() const;

  int EpgID() const;
  std::string Name() const;
  std::string ScraperName() const;
  std::shared_ptr<PVR::CPVRChannel> Channel() const;
  int ChannelID() const;

  // ---- changes ----
  void SetName(const std::string& name);
  void SetChannel(const std::shared_ptr<PVR::CPVRChannel>& channel);
  void ForceUpdate();
  void Clear();
  void Cleanup();
  void Cleanup(int64_t time);
  void AddEntry(const CEpgInfoTag& broadcast);
  bool MergeBroadcast(const CEpgInfoTag& broadcast, bool updateDatabase);
  bool MergeBroadcast(const PVR_BROADCAST_INFO* record, bool updateDatabase);
  bool UpdateEntries(const CEpg& other, bool storeInDatabase);
  bool TrimOverlaps(bool updateDatabase);

  bool Load();
  bool Update(int64_t start, int64_t end, int updateInterval, bool force);
  bool Persist();
  // The changes of every guide given, in one transaction; false leaves each
  // guide's changes for the next write.
  static bool Persist(const std::vector<CEpg*>& guides);
  int64_t ReadLastScanTime();
  bool CheckRunningBroadcast();

  // The back-end's entries while GetEPGForChannel runs.
  bool TakeEpgEntry(const PVR_BROADCAST_INFO& entry, bool store) override;

private:
  friend class CEpgDatabase;

  bool FetchFromClients(int64_t start, int64_t end);
  bool UpdateFromScraper(int64_t start, int64_t end);
  BroadcastRef NewEntry() const;

  // What one write took from the guide, given back when it fails.
  struct Taken
  {
    std::map<int, BroadcastRef> changed;
    std::map<int, BroadcastRef> deleted;
    bool scan = false;
    bool header = false;
  };
  void QueueWrite(CEpgDatabase& database, Taken& taken);
  void EndWrite(bool written, Taken& taken);
  void RemoveEntry(std::map<int64_t, BroadcastRef>::iterator& at, bool updateDatabase);

  mutable CCriticalSection m_critSection;
  std::map<int64_t, BroadcastRef> m_tags;
  std::map<int, BroadcastRef> m_changedTags;
  std::map<int, BroadcastRef> m_deletedTags;
  bool m_headerChanged = false;
  bool m_loaded = false;
  bool m_updatePending = false;
  int m_epgId = -1;
  std::string m_name;
  std::string m_scraperName;
  mutable int64_t m_nowActiveStart = NoTime;
  int64_t m_lastScanTime = NoTime;
  std::shared_ptr<PVR::CPVRChannel> m_channel;
  bool m_lastScanTimeChanged = false;
};

using GuideRef = std::shared_ptr<CEpg>;

} // namespace EPG
