#pragma once

#include "core/CriticalSection.h"
#include "jobs/Job.h"

#include <deque>
#include <vector>

// Feeds the job manager a few jobs at a time, drops jobs equal to one already
// waiting or running, and serves either the oldest or the newest job first.
// An owner that overrides OnJobComplete calls this base so that the queue
// moves on, and calls CancelJobs in its own destructor: the base's comes too
// late for an override that is still running.
class CJobQueue : public IJobCallback
{
public:
  CJobQueue(bool lifo = false, unsigned int jobsAtOnce = 1,
            JobPriority priority = JobPriority::Low);
  ~CJobQueue() override;
  CJobQueue(const CJobQueue&) = delete;
  CJobQueue& operator=(const CJobQueue&) = delete;

  // Takes the job over; false when an equal job was waiting or running, and
  // the new one has then been deleted.
  bool AddJob(CJob* job);
  // Cancels the job equal to `job` (only compared, not taken over). A running
  // one frees its slot without the next job being handed over.
  void CancelJob(const CJob* job);
  void CancelJobs();

  void OnJobComplete(unsigned int jobID, bool success, CJob* job) override;
  void OnJobAbort(unsigned int jobID, const CJob* job) override;

protected:
  // Under the queue's lock: the jobs not yet handed to the manager, and
  // whether any job waits or runs.
  size_t WaitingJobs() const;
  bool HasJobs() const;
  // Hands waiting jobs to the manager while slots are free: an owner that
  // cancelled a running job wants the queue to go on.
  void StartWaitingJobs() { QueueNextJob(); }

private:
  struct JobQueueEntry
  {
    CJob* m_job = nullptr;
    unsigned int m_id = 0; // 0 while waiting, or when the manager refused the job
    void CancelJob();
  };

  void QueueNextJob();

  std::deque<JobQueueEntry> m_jobQueue;
  std::vector<JobQueueEntry> m_processing;
  unsigned int m_jobsAtOnce;
  JobPriority m_priority;
  mutable CCriticalSection m_section;
  bool m_lifo;
};
