#pragma once

#include "core/CriticalSection.h"
#include "core/DateTime.h"
#include "core/Observer.h"
#include "pvr/addons/PVRListTarget.h"
#include "pvr/timers/PVRTimerInfoTag.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CFileItem;
class CFileItemList;

namespace PVR
{

// Observable messages of the timers.
constexpr int ObservableTimers = 8;
constexpr int ObservableTimersAddedOrRemoved = 9;

// A parsed pvr://timers/ path: pvr://timers/<tv|radio>/<grouped|all> for a
// root, followed by /<client id>/<parent client index> for the timers one
// repeating rule scheduled.
class CPVRTimersLocation
{
public:
  explicit CPVRTimersLocation(const std::string& path);
  CPVRTimersLocation(const CPVRTimersLocation& parent, int clientId, unsigned int parentIndex);

  bool IsValid() const { return m_valid; }
  bool IsRoot() const { return m_root; }
  bool IsRadio() const { return m_radio; }
  bool IsGrouped() const { return m_grouped; }
  int ClientId() const { return m_clientId; }
  unsigned int ParentClientIndex() const { return m_parentClientIndex; }
  const std::string& Path() const { return m_path; }

private:
  bool Parse(const std::string& path);

  std::string m_path;
  bool m_valid = false;
  bool m_root = false;
  bool m_radio = false;
  bool m_grouped = false;
  int m_clientId = -1;
  unsigned int m_parentClientIndex = 0;
};

// Every timer the back-ends report, ordered by start (any-time timers
// first). An update fetches all timers into a scratch collection and
// reconciles this one with it: timers are updated in place, added, dropped
// or refiled under a new start, keeping their ids. One recursive lock guards
// the map; observers and toasts come after it is released.
class CPVRTimers : public Observer, public Observable, public IPVRListTarget
{
public:
  CPVRTimers() = default;
  ~CPVRTimers() override;

  bool FetchFromClients();
  void ClearAll();
  // One at a time: a second caller gets false at once.
  bool Update();
  // failedClients: clients whose fetch failed keep the timers they had.
  bool UpdateEntries(const CPVRTimers& scratch, const std::set<int>& failedClients = {});
  bool MergeClientTimer(const TimerRef& timer);
  bool TakeTimer(int clientId, const PVR_TIMER_INFO& timer) override;

  TimerRef FindByClient(int clientId, unsigned int clientIndex) const;
  TimerRef FindById(unsigned int timerId) const;
  bool HasRecordingTimer() const;
  bool IsRecordingOnChannel(const CPVRChannel& channel) const;
  // A timer records on the channel or is due to.
  bool HasActiveTimerOnChannel(const CPVRChannel& channel) const;
  std::shared_ptr<CFileItem> NextActiveTimerItem() const;
  int CountActiveTimers() const;
  std::vector<std::shared_ptr<CFileItem>> RecordingTimerItems() const;
  int CountRecordingTimers() const;
  CDateTime NextWakeupTime() const;
  void ListAll(CFileItemList& items) const;
  bool GetDirectory(const std::string& path, CFileItemList& items) const;
  void ResolveAllChannels();
  void LinkToBroadcast(const TimerRef& timer) const;
  bool DeleteTimersOnChannel(const std::shared_ptr<CPVRChannel>& channel);
  // Every timer, in walk order.
  std::vector<TimerRef> All() const;

  void Notify(const Observable& observable, const ObservableMessage msg) override;

  static bool AddTimer(const TimerRef& timer);
  static bool DeleteTimer(const CFileItem& item, bool force, bool deleteParent);
  static bool RenameTimer(const CFileItem& item, const std::string& title);
  static bool UpdateTimer(const CFileItem& item);
  static bool InstantTimer(const std::shared_ptr<CPVRChannel>& channel);

  static std::shared_ptr<CFileItem> ItemOf(const TimerRef& timer);

private:
  static CDateTime FilingKey(const CPVRTimerInfoTag& timer);
  void File(const TimerRef& timer);
  bool AnyOnChannel(const CPVRChannel& channel, bool (*holds)(const CPVRTimerInfoTag& timer)) const;

  mutable CCriticalSection m_critSection;
  bool m_bIsUpdating = false;
  std::map<CDateTime, std::vector<TimerRef>> m_tags;
  unsigned int m_iLastId = 0;
  bool m_bObservingGuide = false;
};

} // namespace PVR
