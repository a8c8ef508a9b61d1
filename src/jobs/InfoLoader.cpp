/*
 * Serves texts without waiting while a background job fetches newer data. GetInfo starts the job
 * once m_refreshTime has passed; OnJobComplete, on the worker thread, moves that time on and
 * clears m_busy, which allows the next start.
 */
#include "jobs/InfoLoader.h"

#include "core/FrameClock.h"
#include "core/LocalizedStringServices.h"
#include "jobs/JobManager.h"

namespace
{
// Old texts stay on show this long after they fell due.
constexpr unsigned int StaleGraceMs = 1000;
} // namespace

CInfoLoader::CInfoLoader(unsigned int timeToRefresh) : m_timeToRefresh(timeToRefresh) {}

CInfoLoader::~CInfoLoader()
{
  StopRefresh();
}

void CInfoLoader::StopRefresh()
{
  const unsigned int jobID = m_jobID.exchange(0);
  if (jobID != 0)
    CJobManager::GetInstance().CancelJob(jobID);
  // Needed even when the id was 0: OnJobComplete clears it before its last writes to this object.
  CJobManager::GetInstance().WaitForCallbacks(this);
}

std::string CInfoLoader::GetInfo(int info)
{
  unsigned int now = CFrameClock::GetFrameTime();
  if (m_refreshTime >= now && !m_busy)
    return TranslateInfo(info);

  if (now > m_refreshTime && !m_busy)
  {
    // Set before AddJob: the job may complete before that call returns, and its reset must not be
    // overwritten.
    m_busy = true;
    CJob* job = GetJob();
    const unsigned int jobID = job ? CJobManager::GetInstance().AddJob(job, this) : 0;
    if (jobID == 0)
    {
      // A stopped manager leaves the job with us; without this the loader
      // would stay busy for good.
      delete job;
      m_busy = false;
      return TranslateInfo(info);
    }
    m_jobID = jobID;
    now = CFrameClock::GetFrameTime();
    if (!m_busy)
      return TranslateInfo(info);
  }

  // With data due at 5000, a call at 5600 still gets the old text, one at 6001 the busy text.
  if (now - m_refreshTime <= StaleGraceMs)
    return TranslateInfo(info);
  return BusyInfo(info);
}

void CInfoLoader::Refresh()
{
  m_refreshTime = CFrameClock::GetFrameTime();
}

void CInfoLoader::OnJobComplete(unsigned int jobID, bool success, CJob* job)
{
  (void)success;
  (void)job;
  unsigned int expected = jobID;
  m_jobID.compare_exchange_strong(expected, 0);
  // Moved on before m_busy is cleared, or GetInfo could find overdue data on an idle loader and
  // start another job.
  m_refreshTime = CFrameClock::GetFrameTime() + m_timeToRefresh;
  m_busy = false;
}

std::string CInfoLoader::TranslateInfo(int info) const
{
  (void)info;
  return "";
}

std::string CInfoLoader::BusyInfo(int info) const
{
  (void)info;
  return ::GetServices<LocalizedStringServices>()->getLocalizedString(503);
}
