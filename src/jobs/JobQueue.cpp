/*
 * Holds jobs back and hands them to the process-wide CJobManager while m_processing has fewer than
 * m_jobsAtOnce entries. AddJob and OnJobComplete both end in QueueNextJob, so each completion
 * pulls in the next waiting job. Completions arrive on worker threads, so m_section guards both
 * lists.
 */
#include "jobs/JobQueue.h"

#include "jobs/JobManager.h"

#include <algorithm>

namespace
{
// The entry's job `operator==` with the other job as argument.
template<class Entries>
auto FindEqual(Entries& entries, const CJob* job)
{
  // A job that keeps the default operator== equals nothing, not even itself: it is never dropped
  // as a duplicate, and CancelJob never finds it.
  return std::find_if(entries.begin(), entries.end(),
                      [job](const auto& entry) { return *entry.m_job == job; });
}
} // namespace

void CJobQueue::JobQueueEntry::CancelJob()
{
  // A job the manager never accepted is still ours.
  if (m_id == 0)
    delete m_job;
  else
    CJobManager::GetInstance().CancelJob(m_id);
  m_job = nullptr;
  m_id = 0;
}

CJobQueue::CJobQueue(bool lifo, unsigned int jobsAtOnce, JobPriority priority)
    : m_jobsAtOnce(jobsAtOnce), m_priority(priority), m_lifo(lifo)
{}

CJobQueue::~CJobQueue()
{
  CancelJobs();
  // Waits without holding m_section, which a completion still under way needs in order to finish.
  CJobManager::GetInstance().WaitForCallbacks(this);
}

bool CJobQueue::AddJob(CJob* job)
{
  if (!job)
    return false;
  CScopedLock lock(m_section);
  if (FindEqual(m_jobQueue, job) != m_jobQueue.end() ||
      FindEqual(m_processing, job) != m_processing.end())
  {
    delete job;
    return false;
  }
  // QueueNextJob takes from the back. With A, B and C waiting in order of arrival, lifo serves C
  // first, otherwise A.
  if (m_lifo)
    m_jobQueue.push_back(JobQueueEntry{job, 0});
  else
    m_jobQueue.push_front(JobQueueEntry{job, 0});
  QueueNextJob();
  return true;
}

void CJobQueue::QueueNextJob()
{
  // Taken a second time when AddJob or OnJobComplete calls, but for the first time when
  // StartWaitingJobs does.
  CScopedLock lock(m_section);
  if (m_jobQueue.empty() || m_processing.size() >= m_jobsAtOnce)
    return;
  JobQueueEntry entry = m_jobQueue.back();
  m_jobQueue.pop_back();
  // The lock must cover both this call and the push_back: a worker may finish the job at once, and
  // its OnJobComplete then waits here until there is an entry to remove.
  entry.m_id = CJobManager::GetInstance().AddJob(entry.m_job, this, m_priority);
  m_processing.push_back(entry);
}

void CJobQueue::OnJobComplete(unsigned int jobID, bool success, CJob* job)
{
  (void)jobID;
  (void)success;
  CScopedLock lock(m_section);
  // The very job that ended: a job that keeps the default "never equal"
  // would otherwise hold its slot for good, left behind once freed.
  const auto it = std::find_if(m_processing.begin(), m_processing.end(),
                               [job](const JobQueueEntry& entry) { return entry.m_job == job; });
  // The entry is already gone if a cancel took it out while this call waited for the lock; the
  // next job is handed over all the same.
  if (it != m_processing.end())
    m_processing.erase(it);
  QueueNextJob();
}

void CJobQueue::OnJobAbort(unsigned int jobID, const CJob* job)
{
  // Found by its id and address alone: the job may be freed already.
  CScopedLock lock(m_section);
  const auto it = std::find_if(
      m_processing.begin(), m_processing.end(),
      [&](const JobQueueEntry& entry) { return entry.m_id == jobID && entry.m_job == job; });
  // No next job is handed over here, since a stopped manager accepts none.
  if (it != m_processing.end())
    m_processing.erase(it);
}

void CJobQueue::CancelJob(const CJob* job)
{
  CScopedLock lock(m_section);
  const auto running = FindEqual(m_processing, job);
  if (running != m_processing.end())
  {
    running->CancelJob();
    m_processing.erase(running);
    return;
  }
  const auto waiting = FindEqual(m_jobQueue, job);
  if (waiting == m_jobQueue.end())
    return;
  // A waiting job was never given to the manager, so the queue still owns it and frees it
  // directly.
  delete waiting->m_job;
  m_jobQueue.erase(waiting);
}

void CJobQueue::CancelJobs()
{
  CScopedLock lock(m_section);
  for (JobQueueEntry& entry : m_processing)
    entry.CancelJob();
  for (const JobQueueEntry& entry : m_jobQueue)
    delete entry.m_job;
  m_processing.clear();
  m_jobQueue.clear();
}

size_t CJobQueue::WaitingJobs() const
{
  CScopedLock lock(m_section);
  return m_jobQueue.size();
}

bool CJobQueue::HasJobs() const
{
  CScopedLock lock(m_section);
  return !m_jobQueue.empty() || !m_processing.empty();
}
