#pragma once

#include "core/CriticalSection.h"
#include "core/Event.h"
#include "core/Observer.h"
#include "core/Thread.h"
#include "pvr/epg/Epg.h"
#include "pvr/epg/EpgDatabase.h"
#include "settings/lib/ISettingCallback.h"

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

class CFileItemList;
class CGUIDialogProgressBarHandle;
struct SettingsComponents;

namespace PVR
{
class CPVRChannel;
}

namespace EPG
{

struct EpgSearchFilter;

// Every guide, the index of broadcasts by the back-ends' ids, the "Epg"
// database, and the thread "EPGUpdater" that fetches the guides from the
// back-ends, tracks the running broadcasts and writes what changed.
//
// Locks: the container lock, then a guide's, then a broadcast's. The thread
// never holds the container lock while a guide is fetched, so a slow
// back-end does not hold up the look-ups of other threads. The update
// requests have a lock of their own, never held with the container's.
class CEpgContainer : public Observer, public Observable, public ISettingCallback, private CThread
{
public:
  static CEpgContainer& GetInstance();
  static void AddToComponents(SettingsComponents& components);
  ~CEpgContainer() override;

  // async: on a job worker.
  void Start(bool async);
  bool Stop();
  void Clear(bool clearDatabase = false);
  void Unload();
  void Reset() { Clear(true); }
  bool IsStarted() const;

  // Null while the database is ignored; open between Start and Stop.
  CEpgDatabase* GetDatabase();
  bool DbIgnored() const;

  GuideRef CreateGuideForChannel(const std::shared_ptr<PVR::CPVRChannel>& channel);
  void AddFromDatabase(int id, const std::string& name, const std::string& scraperName);
  bool DeleteEpg(const CEpg& guide, bool deleteFromDatabase = false);
  GuideRef GetById(int id) const;
  GuideRef GetByChannel(const PVR::CPVRChannel& channel) const;
  int NextGuideId();
  std::map<int, GuideRef> Guides() const;

  BroadcastRef BroadcastById(unsigned int uniqueBroadcastId) const;
  int GetAllTags(CFileItemList& results) const;
  // Every guide's broadcasts the filter accepts, without duplicates when it
  // asks so; the number of items added. cancelled, asked between guides,
  // ends the search early when it returns true.
  int GuideSearch(CFileItemList& results, const EpgSearchFilter& filter,
                  const std::function<bool()>& cancelled = {}) const;
  int64_t FirstGuideDate() const;
  int64_t LastGuideDate() const;

  void UpdateRequest(int clientId, int channelUid);
  bool FlagGuidesForWrite();
  void AddPendingUpdate();

  void Notify(const Observable& observable, const ObservableMessage msg) override;
  void OnSettingChanged(const CSetting* setting) override;
  bool LoadSettings();

  bool StoreGuides();
  bool PersistAll();

  // ---- the update thread ----
  bool UpdateEPG(bool onlyPending = false);
  bool CheckRunningBroadcasts();
  bool RemoveOldEntries();
  bool AbortUpdate() const;
  void WaitUntilUpdateDone();

  // Seconds until the next pass, for tests that wait for one.
  int64_t NextUpdate() const;

protected:
  void Process() override;

private:
  CEpgContainer();

  void LoadFromStore();
  void UpdateEpgEvents();
  void CleanupEpgEvents(const CEpg& guide);
  void ShowProgressDialog(bool updating = true);
  void UpdateProgressDialog(int current, int total, const std::string& text);
  void CloseProgressDialog();
  bool GuidesCreated() const;

  CEpgDatabase m_database;
  bool m_ignoreDbForClient = false;
  int m_displayTime = 86400;
  int m_updateTime = 300;
  bool m_isUpdating = false;
  bool m_initialising = true;
  bool m_started = false;
  bool m_loaded = false;
  bool m_updatesSuspended = false;
  bool m_tablesToPersist = false;
  int m_pendingUpdates = 0;
  int64_t m_nextCleanup = 0;
  int64_t m_nextUpdate = 0;
  int64_t m_nextActiveCheck = 0;
  int m_lastGuideId = 0;
  std::map<int, GuideRef> m_guides;
  CGUIDialogProgressBarHandle* m_progressHandle = nullptr;
  mutable CCriticalSection m_critSection;
  // A start (on a job worker) and a stop one at a time: a stop between the
  // start's opening of the store and its thread would free the store under
  // the thread.
  std::recursive_mutex m_startStop;
  CEvent m_updateEvent{false, false};

  CCriticalSection m_requestsLock;
  std::list<std::pair<int, int>> m_updateRequests;

  std::map<unsigned int, BroadcastRef> m_broadcastIndex;
  std::map<int, int64_t> m_indexedScanTimes;
  int64_t m_lastPurge = NoTime;
};

} // namespace EPG
