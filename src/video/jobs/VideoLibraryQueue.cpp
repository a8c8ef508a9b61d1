#include "video/jobs/VideoLibraryQueue.h"

#include "filesystem/util/Util.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "items/FileItem.h"
#include "jobs/JobManager.h"
#include "video/jobs/VideoLibraryCleaningJob.h"
#include "video/jobs/VideoLibraryMarkWatchedJob.h"
#include "video/jobs/VideoLibraryRefreshingJob.h"
#include "video/jobs/VideoLibraryScanningJob.h"

#include <algorithm>

namespace
{
constexpr const char* scanningJobType = "VideoLibraryScanningJob";
constexpr const char* cleaningJobType = "VideoLibraryCleaningJob";

std::atomic<CVideoLibraryQueue*> createdQueue{nullptr};
} // namespace

CVideoLibraryQueue::CVideoLibraryQueue() : CJobQueue(false, 1, JobPriority::Low)
{
  createdQueue = this;
}

CVideoLibraryQueue::~CVideoLibraryQueue()
{
  createdQueue = nullptr;
  {
    CScopedLock lock(m_critical);
    m_jobs.clear();
  }
  // Before the base goes: a completion still running calls into this object.
  CancelJobs();
  if (const unsigned int modalClean = m_modalClean.exchange(0); modalClean != 0)
    CJobManager::GetInstance().CancelJob(modalClean);
  CJobManager::GetInstance().WaitForCallbacks(this);
  CJobManager::GetInstance().WaitForCallbacks(&m_modalCleanEnd);
}

CVideoLibraryQueue& CVideoLibraryQueue::GetInstance()
{
  static CVideoLibraryQueue queue;
  return queue;
}

CVideoLibraryQueue* CVideoLibraryQueue::Created()
{
  return createdQueue;
}

void CVideoLibraryQueue::ScanLibrary(const std::string& directory, bool scanAll /* = false */,
                                     bool showProgress /* = true */)
{
  AddLibraryJob(new CVideoLibraryScanningJob(directory, scanAll, showProgress));
}

void CVideoLibraryQueue::StartCleaning(const std::set<int>& paths /* = {} */,
                                       bool asynchronous /* = true */,
                                       IProgressBarHandle* progressBar /* = nullptr */)
{
  if (asynchronous)
  {
    AddLibraryJob(new CVideoLibraryCleaningJob(paths, progressBar));
    return;
  }
  m_modal = true;
  m_cleaning = true;
  {
    CVideoLibraryCleaningJob job(paths, progressBar);
    job.DoWork();
  }
  m_cleaning = false;
  m_modal = false;
  NotifyWindows();
}

void CVideoLibraryQueue::CleanModally(const std::set<int>& paths /* = {} */)
{
  if (HasPendingWork())
    return;
  m_modal = true;
  m_cleaning = true;
  // Beside the queue, not in it: work asked for while the clean's question
  // stands on the screen is done meanwhile, as it was on the main thread.
  // Run as the queue runs its library jobs.
  CVideoLibraryJob* job = new CVideoLibraryCleaningJob(paths, true);
  m_modalClean = CJobManager::GetInstance().AddJob(job, &m_modalCleanEnd);
  if (m_modalClean != 0)
    return;
  delete job;
  m_cleaning = false;
  m_modal = false;
}

void CVideoLibraryQueue::CModalCleanEnd::OnJobComplete(unsigned int /*jobID*/, bool /*success*/,
                                                       CJob* /*job*/)
{
  // Told before the queue is free again: whoever waits for that finds them told.
  m_queue.NotifyWindows();
  m_queue.m_modalClean = 0;
  m_queue.m_cleaning = false;
  m_queue.m_modal = false;
}

void CVideoLibraryQueue::CModalCleanEnd::OnJobAbort(unsigned int /*jobID*/, const CJob* /*job*/)
{
  m_queue.m_modalClean = 0;
  m_queue.m_cleaning = false;
  m_queue.m_modal = false;
}

void CVideoLibraryQueue::QueueRefresh(const std::shared_ptr<CFileItem>& item,
                                      bool ignoreNfo /* = false */, bool forceRefresh /* = true */,
                                      bool refreshAll /* = false */,
                                      const std::string& searchTitle /* = "" */)
{
  if (item == nullptr)
    return;
  AddLibraryJob(
      new CVideoLibraryRefreshingJob(item, forceRefresh, refreshAll, ignoreNfo, searchTitle));
}

bool CVideoLibraryQueue::RefreshModally(const std::shared_ptr<CFileItem>& item,
                                        bool forceRefresh /* = true */,
                                        bool refreshAll /* = false */)
{
  if (item == nullptr || HasPendingWork())
    return false;
  m_modal = true;
  bool result = false;
  {
    CVideoLibraryRefreshingJob job(item, forceRefresh, refreshAll, false, "");
    result = job.DoModal();
  }
  m_modal = false;
  return result;
}

void CVideoLibraryQueue::QueueMarkWatched(const std::shared_ptr<CFileItem>& item, bool watched)
{
  if (item == nullptr)
    return;
  AddLibraryJob(new CVideoLibraryMarkWatchedJob(item, watched));
}

void CVideoLibraryQueue::AddLibraryJob(CVideoLibraryJob* job)
{
  if (job == nullptr)
    return;
  CScopedLock lock(m_critical);
  // Read before AddJob: a refused job is deleted, and an accepted one may
  // already run (and end) on a worker.
  const std::string type = job->GetType();
  if (!AddJob(job))
    return;
  m_jobs[type].insert(job);
}

void CVideoLibraryQueue::CancelLibraryJob(CVideoLibraryJob* job)
{
  if (job == nullptr)
    return;
  CScopedLock lock(m_critical);
  const char* name = job->GetType();
  const std::string type = name != nullptr ? name : "";
  if (job->IsCancellable())
    job->RequestCancel();
  // Deletes a waiting job: job is not touched after this.
  CancelJob(job);
  const auto jobs = m_jobs.find(type);
  if (jobs != m_jobs.end())
    jobs->second.erase(job);
  // A cancelled running job is never reported complete, so nothing else
  // would start the jobs behind it.
  StartWaitingJobs();
}

void CVideoLibraryQueue::CancelAll()
{
  CScopedLock lock(m_critical);
  CancelJobs();
  m_jobs.clear();
}

void CVideoLibraryQueue::StopScans()
{
  {
    CScopedLock lock(m_critical);
    const auto scans = m_jobs.find(scanningJobType);
    if (scans == m_jobs.end())
      return;
    // Cancelling erases from the set.
    const LibraryJobs copy = scans->second;
    for (CVideoLibraryJob* job : copy)
      CancelLibraryJob(job);
  }
  // Outside the lock: the window manager takes its own.
  NotifyWindows();
}

bool CVideoLibraryQueue::HasJobsOfType(const char* type) const
{
  const auto jobs = m_jobs.find(type);
  return jobs != m_jobs.end() && !jobs->second.empty();
}

bool CVideoLibraryQueue::IsRunning() const
{
  CScopedLock lock(m_critical);
  return m_cleaning || HasJobsOfType(scanningJobType) || HasJobsOfType(cleaningJobType);
}

bool CVideoLibraryQueue::IsScanningLibrary() const
{
  CScopedLock lock(m_critical);
  return HasJobsOfType(scanningJobType);
}

bool CVideoLibraryQueue::HasPendingWork() const
{
  return HasJobs() || m_modal;
}

void CVideoLibraryQueue::OnJobComplete(unsigned int jobID, bool success, CJob* job)
{
  // The record goes first, under the lock, so that nothing reaches the job
  // through it once a cancel may have run; only its address is compared.
  {
    CScopedLock lock(m_critical);
    for (auto& entry : m_jobs)
    {
      const auto found = std::find_if(
          entry.second.begin(), entry.second.end(),
          [job](CVideoLibraryJob* libraryJob) { return static_cast<CJob*>(libraryJob) == job; });
      if (found != entry.second.end())
      {
        entry.second.erase(found);
        break;
      }
    }
  }
  // The finishing job still stands among the processing ones.
  if (success && WaitingJobs() == 0)
    NotifyWindows();
  CJobQueue::OnJobComplete(jobID, success, job);
}

void CVideoLibraryQueue::NotifyWindows()
{
  CUtil::DeleteVideoDatabaseDirectoryCache();
  CGUIMessage message(GuiMsgNotifyAll, 0, 0, GuiMsgUpdate);
  CGUIWindowManager::GetInstance().SendThreadMessage(message, 0);
}
