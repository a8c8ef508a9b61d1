#pragma once

#include "core/Condition.h"
#include "core/CriticalSection.h"
#include "core/Event.h"
#include "jobs/Job.h"

#include <array>
#include <deque>
#include <string>
#include <thread>
#include <vector>

class CJobWorker;

// The process-wide pool of "JobWorker" threads behind four priority queues.
// Workers are made on demand (at most five: one per free slot of the highest
// priority), run at idle priority and end after a time without work.
class CJobManager
{
public:
  static constexpr unsigned int DefaultIdleTimeout = 30000;
  static constexpr int MaxWorkers = static_cast<int>(JobPriority::High) + 2;

  // The application's manager, made on first use and stopped at exit.
  static CJobManager& GetInstance();

  // A manager of one's own (tools, tests): workers end after `idleTimeout` ms
  // without work. Its destructor stops it and waits for its workers.
  explicit CJobManager(unsigned int idleTimeout = DefaultIdleTimeout);
  ~CJobManager();
  CJobManager(const CJobManager&) = delete;
  CJobManager& operator=(const CJobManager&) = delete;

  // The job's id, never 0; 0 once the manager has been stopped, and then the
  // job stays the caller's.
  unsigned int AddJob(CJob* job, IJobCallback* callback, JobPriority priority = JobPriority::Low);
  // A queued job is deleted at once; a running one is asked to end (its
  // Cancel), runs on unheard, and its ShouldCancel answers true.
  void CancelJob(unsigned int jobID);
  // Stops the manager for good, asks every running job to end and returns
  // once every worker has ended.
  void CancelJobs();

  void PauseJobs();
  void UnPauseJobs();
  // How many running jobs report this type; 0 while paused.
  int IsProcessing(const std::string& type) const;
  // Whether any job waits or runs (paused ones count).
  bool HasJobs() const;
  // Stopped for good with every worker ended: no job will run or report again.
  bool IsStopped() const;

  // Waits until no call into `callback` is under way on another thread. An
  // owner that cancelled its jobs calls it before it goes away, so that a
  // completion reported a moment before the cancel cannot reach a dead object.
  void WaitForCallbacks(const IJobCallback* callback);

  // Whether the application's slow periodic step holds the pausable jobs:
  // while a video or a picture is the current item, or while full-screen video
  // (12005), the visualisation (12006) or the slideshow (12007) is active.
  static bool ShouldPauseJobs(bool currentItemIsVideoOrPicture, int activeWindowId);

private:
  friend class CJob;
  friend class CJobWorker;
  friend class CJobManagerInspector; // lets tests look at workers and ids

  struct JobWorkItem
  {
    CJob* m_job = nullptr;
    unsigned int m_id = 0;
    IJobCallback* m_callback = nullptr;
    int m_priority = 0;
  };

  // A callback call made outside the lock, for WaitForCallbacks.
  struct RunningCallback
  {
    const IJobCallback* callback;
    std::thread::id thread;
  };

  CJob* GetNextJob(const CJobWorker* worker);
  bool OnJobProgress(unsigned int progress, unsigned int total, const CJob* job);
  void OnJobComplete(bool success, CJob* job);
  // From GetNextJob: the worker takes no more jobs.
  void RemoveWorker(const CJobWorker* worker);
  // From the worker's destructor: its last touch of the manager.
  void WorkerEnded(const CJobWorker* worker);

  void StartWorkers(int priority);
  CJob* PopJob();
  std::vector<JobWorkItem>::iterator FindProcessing(const CJob* job);
  void BeginCallback(const IJobCallback* callback);
  void EndCallback(const IJobCallback* callback);
  // Under the lock, for a running job: its Cancel, called with the lock
  // released; the job's completion frees it only after the call.
  void AskToEnd(CJob* job);

  const unsigned int m_idleTimeout;
  unsigned int m_jobCounter = 0;
  std::array<std::deque<JobWorkItem>, 4> m_jobQueue;
  std::vector<JobWorkItem> m_processing;
  std::vector<CJobWorker*> m_workers;
  int m_workersAlive = 0;
  std::vector<RunningCallback> m_runningCallbacks;
  std::vector<const CJob*> m_cancelling; // jobs whose Cancel runs
  bool m_pauseJobs = false;
  bool m_running = true;
  mutable CCriticalSection m_section;
  CConditionVariable m_changed; // a worker, a callback or a Cancel call has ended
  CEvent m_jobEvent; // auto-reset; idle workers wait on it
};
