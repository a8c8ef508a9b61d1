#include "addons/repository/RepositoryUpdater.h"

#include "addons/AddonDatabase.h"
#include "addons/AddonMgr.h"
#include "addons/repository/AddonEvents.h"
#include "addons/repository/AddonInstaller.h"
#include "addons/repository/RepositoryUpdateJob.h"
#include "core/Log.h"
#include "dialogs/GUIDialogExtendedProgressBar.h"
#include "dialogs/GUIDialogKaiToast.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "jobs/JobManager.h"
#include "settings/Settings.h"
#include "settings/lib/Setting.h"
#include "settings/lib/SettingsManager.h"

#include <algorithm>
#include <ctime>

namespace ADDON
{

namespace
{

constexpr int64_t DaySeconds = 24 * 60 * 60;

// Seconds since an arbitrary epoch; both sides are local times, so no zone.
int64_t Seconds(const CDateTime& time)
{
  tm parts{};
  time.GetAsTm(parts);
  return static_cast<int64_t>(timegm(&parts));
}

void AttachProgressBar(CRepositoryUpdateJob& job)
{
  auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogExtendedProgressBar>(
      WindowDialogExtendedProgress);
  if (dialog == nullptr)
    return;
  job.SetProgressIndicators(dialog->GetHandle(Localized(24092)), nullptr, true, true);
  job.SetAutoClose(false);
}

} // namespace

CRepositoryUpdater& CRepositoryUpdater::GetInstance()
{
  static CRepositoryUpdater updater;
  return updater;
}

CRepositoryUpdater::CRepositoryUpdater() : m_timer(this) {}

CRepositoryUpdater::~CRepositoryUpdater()
{
  m_timer.Stop(true);
}

void CRepositoryUpdater::Start()
{
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    CSettingsManager* settings = CSettings::Get().GetSettingsManager();
    if (!m_registered && settings != nullptr)
    {
      settings->RegisterCallback(this, {CSettings::SETTING_GENERAL_ADDONUPDATES});
      m_registered = true;
    }
  }
  ScheduleUpdate();
}

void CRepositoryUpdater::CheckForUpdates(bool showProgress)
{
  VECADDONS repositories;
  if (!CAddonMgr::GetInstance().GetAddons(ADDON_REPOSITORY, repositories, true) ||
      repositories.empty())
  {
    // Asked by the user: nothing to check is an answer too.
    if (showProgress)
    {
      CLog::Log(LOGINFO, "CRepositoryUpdater: no repository is installed, nothing to check");
      CGUIDialogKaiToast::QueueNotification(CGUIDialogKaiToast::Info, Localized(24034),
                                            Localized(39946));
    }
    return;
  }
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  for (const AddonPtr& addon : repositories)
  {
    if (auto repository = std::dynamic_pointer_cast<CRepository>(addon))
      CheckForUpdates(repository, showProgress);
  }
}

bool CRepositoryUpdater::CheckForUpdates(const RepositoryPtr& repository, bool showProgress)
{
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (showProgress)
    m_askedByUser.insert(repository->ID());
  const auto running = std::find_if(m_jobs.begin(), m_jobs.end(), [&](CRepositoryUpdateJob* job) {
    return job->GetAddon()->ID() == repository->ID();
  });
  if (running != m_jobs.end())
  {
    if (showProgress && (*running)->GetProgressBar() == nullptr &&
        (*running)->GetProgressDialog() == nullptr)
      AttachProgressBar(**running);
    return true;
  }

  auto* job = new CRepositoryUpdateJob(repository);
  m_jobs.push_back(job);
  m_doneEvent.Reset();
  if (showProgress)
    AttachProgressBar(*job);
  // Low priority: a job waiting on the broken-add-on question must not hold
  // back the workers other jobs need.
  if (CJobManager::GetInstance().AddJob(job, this, JobPriority::Low) == 0)
  {
    m_askedByUser.erase(repository->ID());
    m_jobs.pop_back();
    if (m_jobs.empty())
      m_doneEvent.Set();
    return false;
  }
  return true;
}

bool CRepositoryUpdater::WaitForChecks(unsigned int milliseconds)
{
  return m_doneEvent.WaitMSec(milliseconds);
}

void CRepositoryUpdater::OnJobComplete(unsigned int, bool success, CJob* job)
{
  const AddonPtr repository = static_cast<CRepositoryUpdateJob*>(job)->GetAddon();
  bool asked = false;
  bool last = false;
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    asked = repository != nullptr && m_askedByUser.erase(repository->ID()) > 0;
    m_jobs.erase(std::remove(m_jobs.begin(), m_jobs.end(), job), m_jobs.end());
    last = m_jobs.empty();
  }
  // Outside the lock: the count asks the add-on manager.
  if (asked)
    ReportCheck(*repository, success);
  if (!last)
    return;
  CLog::Log(LOGDEBUG, "CRepositoryUpdater: done.");
  // The rest runs without the lock: re-arming stops the timer and waits for
  // its thread, whose callback may be waiting for that lock.

  const int mode = CSettings::Get().GetInt(CSettings::SETTING_GENERAL_ADDONUPDATES);
  // A check the user asked for has said what it found already.
  if (mode == 1 && !asked)
  {
    const VECADDONS updates = CAddonMgr::GetInstance().GetAvailableUpdates();
    if (updates.size() == 1)
      CGUIDialogKaiToast::QueueNotification(updates.front()->Icon(), CGUIDialogKaiToast::Default,
                                            updates.front()->Name(), Localized(24068), 5000, false,
                                            5000);
    else if (updates.size() > 1)
      CGUIDialogKaiToast::QueueNotification("", CGUIDialogKaiToast::Default, Localized(24001),
                                            Localized(24061), 5000, false, 5000);
  }
  else if (mode == 0)
  {
    CAddonInstaller::GetInstance().UpdateOutdatedAddons(false);
  }

  ScheduleUpdate();
  CGUIWindowManager::GetInstance().SendThreadMessage(
      CGUIMessage(GuiMsgNotifyAll, 0, 0, GuiMsgUpdate, 0), 0);

  // Checks count as done once their follow-up is, so that a caller waiting
  // for them may go on to tear down what the follow-up reads.
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (m_jobs.empty())
    m_doneEvent.Set();
}

void CRepositoryUpdater::ReportCheck(const IAddon& repository, bool reached)
{
  if (!reached)
  {
    CLog::Log(LOGWARNING, "CRepositoryUpdater: checked %s: the repository could not be reached",
              repository.ID().c_str());
    CGUIDialogKaiToast::QueueNotification(CGUIDialogKaiToast::Warning, repository.Name(),
                                          Localized(24991));
    return;
  }
  const size_t updates = CAddonMgr::GetInstance().GetAvailableUpdates().size();
  CLog::Log(LOGINFO, "CRepositoryUpdater: checked %s: %zu updates available",
            repository.ID().c_str(), updates);
  CGUIDialogKaiToast::QueueNotification(CGUIDialogKaiToast::Info, repository.Name(),
                                        Localized(updates == 0   ? 24188
                                                  : updates == 1 ? 24068
                                                                 : 24061));
}

void CRepositoryUpdater::OnTimeout()
{
  const int active = CGUIWindowManager::GetInstance().GetActiveWindow();
  if (active == WindowFullScreenVideo || active == WindowVisualisation)
  {
    CLog::Log(LOGDEBUG, "CRepositoryUpdater: busy playing. postponing scheduled update");
    {
      std::lock_guard<std::recursive_mutex> lock(m_lock);
      m_armedDelay = PostponeMs;
    }
    m_timer.RestartAsync(PostponeMs);
    return;
  }
  CLog::Log(LOGDEBUG, "CRepositoryUpdater: running scheduled update");
  CheckForUpdates(false);
}

void CRepositoryUpdater::OnSettingChanged(const CSetting* setting)
{
  if (setting != nullptr && setting->GetId() == CSettings::SETTING_GENERAL_ADDONUPDATES)
    ScheduleUpdate();
}

CDateTime CRepositoryUpdater::LastUpdated() const
{
  VECADDONS repositories;
  if (!CAddonMgr::GetInstance().GetAddons(ADDON_REPOSITORY, repositories, true) ||
      repositories.empty())
    return CDateTime();

  CAddonDatabase database;
  database.Open();
  std::vector<CDateTime> times;
  for (const AddonPtr& repository : repositories)
  {
    // A check stamp that does not parse, or one taken of an older version,
    // counts as never checked.
    const CAddonDatabase::CheckState state = database.LastChecked(repository->ID());
    times.push_back(state.first.IsValid() && state.second == repository->Version() ? state.first
                                                                                   : CDateTime());
  }
  return *std::min_element(times.begin(), times.end());
}

unsigned int CRepositoryUpdater::DelayUntilNext(const CDateTime& previous, const CDateTime& now)
{
  const int64_t nowSeconds = Seconds(now);
  const int64_t next = previous.IsValid() ? Seconds(previous) + DaySeconds : nowSeconds;
  const int64_t seconds = std::clamp<int64_t>(next - nowSeconds, 0, DaySeconds);
  return std::max<unsigned int>(static_cast<unsigned int>(seconds * 1000), 1);
}

void CRepositoryUpdater::ScheduleUpdate()
{
  // Not m_lock: the timer's callback takes that one, and stopping the timer
  // waits for the callback to end.
  std::lock_guard<std::mutex> schedule(m_scheduleLock);
  if (m_timer.IsRunning())
    m_timer.Stop(true);
  SetArmedDelay(0);

  if (CSettings::Get().GetInt(CSettings::SETTING_GENERAL_ADDONUPDATES) == 2)
    return;
  VECADDONS repositories;
  if (!CAddonMgr::GetInstance().GetAddons(ADDON_REPOSITORY, repositories, true) ||
      repositories.empty())
    return;

  const CDateTime previous = LastUpdated();
  const CDateTime now = Now();
  const unsigned int delay = DelayUntilNext(previous, now);
  CDateTimeSpan span;
  span.SetDateTimeSpan(0, 0, 0, static_cast<int>(delay / 1000));
  CLog::Log(LOGDEBUG, "CRepositoryUpdater: previous update at %s, next at %s",
            previous.GetAsLocalizedDateTime(false, true).c_str(),
            (now + span).GetAsLocalizedDateTime(false, true).c_str());
  if (!m_timer.Start(delay))
  {
    CLog::Log(LOGERROR, "CRepositoryUpdater: failed to start timer");
    return;
  }
  SetArmedDelay(delay);
}

void CRepositoryUpdater::SetArmedDelay(unsigned int delay)
{
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_armedDelay = delay;
}

void CRepositoryUpdater::SetClock(std::function<CDateTime()> clock)
{
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_clock = std::move(clock);
}

unsigned int CRepositoryUpdater::ArmedDelay() const
{
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return m_armedDelay;
}

CDateTime CRepositoryUpdater::Now() const
{
  std::function<CDateTime()> clock;
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    clock = m_clock;
  }
  return clock ? clock() : CDateTime::GetCurrentDateTime();
}

} // namespace ADDON
