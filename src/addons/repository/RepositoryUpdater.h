#pragma once

#include "addons/repository/Repository.h"
#include "core/DateTime.h"
#include "core/Event.h"
#include "core/Timer.h"
#include "jobs/Job.h"
#include "settings/lib/ISettingCallback.h"

#include <functional>
#include <mutex>
#include <set>
#include <vector>

namespace ADDON
{

class CRepositoryUpdateJob;

// Keeps the enabled repositories current: one refresh a day, one job per
// repository at a time, and when the last job ends the updates are
// installed or announced as "general.addonupdates" says.
class CRepositoryUpdater : public ITimerCallback, public IJobCallback, public ISettingCallback
{
public:
  static constexpr unsigned int PostponeMs = 120000;

  static CRepositoryUpdater& GetInstance();
  ~CRepositoryUpdater() override;

  // Registers for the setting and arms the timer.
  void Start();

  void CheckForUpdates(bool showProgress = false);
  // false when the job manager refused the job. A check with its progress
  // shown was asked by the user: its end says what it found, or that the
  // repository could not be reached, in a toast and the log.
  bool CheckForUpdates(const RepositoryPtr& repository, bool showProgress);
  // Waits at most the time for the running checks; true once none runs.
  bool WaitForChecks(unsigned int milliseconds);

  CDateTime LastUpdated() const;
  void ScheduleUpdate();

  // The delay from now to the next check after previous: 24 h after it, at
  // least 1 ms and never more than 24 h (a clock set back or a check stamp
  // from the future must not put it off for months).
  static unsigned int DelayUntilNext(const CDateTime& previous, const CDateTime& now);

  // The wall clock the schedule reads; tests set their own.
  void SetClock(std::function<CDateTime()> clock);
  // The time-out last armed, 0 when the timer was stopped.
  unsigned int ArmedDelay() const;

  void OnTimeout() override;
  void OnJobComplete(unsigned int jobID, bool success, CJob* job) override;
  void OnSettingChanged(const CSetting* setting) override;

private:
  CRepositoryUpdater();
  CDateTime Now() const;
  void SetArmedDelay(unsigned int delay);
  void ReportCheck(const IAddon& repository, bool reached);

  mutable std::recursive_mutex m_lock;
  std::mutex m_scheduleLock;
  CTimer m_timer;
  CEvent m_doneEvent{true, false};
  std::vector<CRepositoryUpdateJob*> m_jobs;
  std::set<std::string> m_askedByUser;
  std::function<CDateTime()> m_clock;
  unsigned int m_armedDelay = 0;
  bool m_registered = false;
};

} // namespace ADDON
