#pragma once

#include <atomic>

class CJobManager;

// How urgently a job wants a worker. A job of priority p starts only while
// fewer than p + 2 jobs run.
enum class JobPriority : int
{
  LowPausable = 0, // held back while the manager is paused
  Low = 1,
  Normal = 2,
  High = 3,
};

// A unit of background work. Handed to the manager with a successful AddJob,
// it belongs to the manager, which deletes it once it has finished.
class CJob
{
public:
  CJob() = default;
  virtual ~CJob() = default;
  CJob(const CJob&) = delete;
  CJob& operator=(const CJob&) = delete;

  // Runs on a worker thread; true means success.
  virtual bool DoWork() = 0;
  // A short name for IsProcessing; never null.
  virtual const char* GetType() const { return ""; }
  // Whether the other job does the same work; job queues drop duplicates by it.
  virtual bool operator==(const CJob* job) const
  {
    (void)job;
    return false;
  }
  // Called from DoWork to report progress; true asks the job to stop. A job
  // run on its creator's thread, outside any manager, is never stopped here.
  virtual bool ShouldCancel(unsigned int progress, unsigned int total);
  // Called on another thread when the manager cancels the job while it runs
  // (CancelJob, or the stop of every job): a job whose work does not poll
  // ShouldCancel often, or waits on something else, ends it here. It must
  // return soon and not wait for the job's thread; the job is not freed
  // while it runs.
  virtual void Cancel() {}

  // Whether the manager has cancelled the job whose work or completion runs
  // on the calling thread: what the job calls and cannot reach (a transfer
  // of the file layer) ends on it. On a thread that runs no job, whether the
  // flag of its cancel scope (jobs/CancelScope.h) is set; false without one.
  static bool CancelledOnThisThread();

private:
  friend class CJobManager;
  // Set by the manager before it calls Cancel; read by any thread.
  std::atomic<bool> m_cancelled{false};
  // Written by the manager under its lock when a worker takes the job; read
  // afterwards only by the job's own thread.
  CJobManager* m_jobManager = nullptr;
};

// Whoever wants to hear how a job went. The completion and the progress come
// on the job's worker thread, with no lock of the manager held.
class IJobCallback
{
public:
  virtual ~IJobCallback() = default;
  virtual void OnJobComplete(unsigned int jobID, bool success, CJob* job) = 0;
  virtual void OnJobProgress(unsigned int jobID, unsigned int progress, unsigned int total,
                             const CJob* job)
  {
    (void)jobID;
    (void)progress;
    (void)total;
    (void)job;
  }
  // The stopping manager will report nothing more of the job: it was freed
  // unrun or runs on unheard. Called without the manager's lock; the pointer
  // names the job and may already be freed.
  virtual void OnJobAbort(unsigned int jobID, const CJob* job)
  {
    (void)jobID;
    (void)job;
  }
};
