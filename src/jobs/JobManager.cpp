#include "jobs/JobManager.h"

#include "core/Log.h"
#include "core/MainLoopWake.h"
#include "core/Thread.h"
#include "gui/lib/WindowIDs.h"
#include "jobs/CancelScope.h"

#include <algorithm>
#include <utility>

namespace
{
constexpr int PriorityIndex(JobPriority priority)
{
  return std::clamp(static_cast<int>(priority), static_cast<int>(JobPriority::LowPausable),
                    static_cast<int>(JobPriority::High));
}

// The job a worker runs, from its DoWork until just before it is freed.
thread_local const CJob* t_job = nullptr;
// The flag of the thread's cancel scope, if it has one.
thread_local const std::atomic<bool>* t_cancelled = nullptr;
thread_local CCancelScope* t_scope = nullptr;
thread_local bool t_inWaiting = false;
} // namespace

CCancelScope::CCancelScope(const std::atomic<bool>& cancelled, std::function<void()> waiting)
    : m_previousFlag(t_cancelled), m_waiting(std::move(waiting)), m_previous(t_scope)
{
  t_cancelled = &cancelled;
  t_scope = this;
}

CCancelScope::~CCancelScope()
{
  t_cancelled = m_previousFlag;
  t_scope = m_previous;
}

void CCancelScope::StillWaiting()
{
  if (t_scope == nullptr || !t_scope->m_waiting || t_inWaiting)
    return;
  t_inWaiting = true;
  t_scope->m_waiting();
  t_inWaiting = false;
}

// One thread of the pool. It deletes itself when its thread ends; its
// destructor is its last touch of the manager.
class CJobWorker : public CThread
{
public:
  explicit CJobWorker(CJobManager* manager) : CThread("JobWorker"), m_jobManager(manager)
  {
    Create(true);
  }
  ~CJobWorker() override { m_jobManager->WorkerEnded(this); }

protected:
  void Process() override;

private:
  CJobManager* m_jobManager;
};

void CJobWorker::Process()
{
  SetPriority(THREAD_PRIORITY_IDLE);
  while (CJob* job = m_jobManager->GetNextJob(this))
  {
    bool success = false;
    t_job = job;
    try
    {
      success = job->DoWork();
    }
    catch (...)
    {
      CLog::Log(LOGERROR, "%s error processing job %s", "CJobWorker::Process", job->GetType());
    }
    m_jobManager->OnJobComplete(success, job);
    t_job = nullptr;
  }
}

bool CJob::ShouldCancel(unsigned int progress, unsigned int total)
{
  if (!m_jobManager)
    return false;
  return m_jobManager->OnJobProgress(progress, total, this);
}

bool CJob::CancelledOnThisThread()
{
  return (t_job != nullptr && t_job->m_cancelled) ||
         (t_cancelled != nullptr && t_cancelled->load());
}

CJobManager& CJobManager::GetInstance()
{
  // Stopped at exit but never freed: objects destroyed after it (other
  // process-wide services, job queues) may still cancel their jobs.
  static CJobManager* const manager = new CJobManager();
  static const struct Stopper
  {
    ~Stopper() { manager->CancelJobs(); }
  } stopper;
  return *manager;
}

CJobManager::CJobManager(unsigned int idleTimeout) : m_idleTimeout(idleTimeout) {}

CJobManager::~CJobManager()
{
  CancelJobs();
}

bool CJobManager::ShouldPauseJobs(bool currentItemIsVideoOrPicture, int activeWindowId)
{
  return currentItemIsVideoOrPicture || activeWindowId == WindowFullScreenVideo ||
         activeWindowId == WindowVisualisation || activeWindowId == WindowSlideshow;
}

unsigned int CJobManager::AddJob(CJob* job, IJobCallback* callback, JobPriority priority)
{
  CScopedLock lock(m_section);
  if (!m_running || !job)
    return 0;

  if (++m_jobCounter == 0)
    m_jobCounter = 1;
  const int index = PriorityIndex(priority);
  m_jobQueue[index].push_back(JobWorkItem{job, m_jobCounter, callback, index});
  StartWorkers(index);
  return m_jobCounter;
}

void CJobManager::StartWorkers(int priority)
{
  const size_t running = m_processing.size();
  if (running >= static_cast<size_t>(priority + 2))
    return;
  // A worker that has not taken its first job yet counts as busy here, so
  // that jobs added in a burst each get a worker of their own.
  size_t wanted = running;
  for (const std::deque<JobWorkItem>& queue : m_jobQueue)
    wanted += queue.size();
  wanted = std::min(wanted, static_cast<size_t>(MaxWorkers));
  if (m_workers.size() >= wanted)
  {
    m_jobEvent.Set();
    return;
  }
  // The worker's thread waits for this lock before it looks for work, so it
  // is on the list before it can end.
  m_workers.push_back(new CJobWorker(this));
  ++m_workersAlive;
}

CJob* CJobManager::PopJob()
{
  const size_t running = m_processing.size();
  for (int priority = static_cast<int>(JobPriority::High); priority >= 0; --priority)
  {
    if (priority == static_cast<int>(JobPriority::LowPausable) && m_pauseJobs)
      continue;
    std::deque<JobWorkItem>& queue = m_jobQueue[priority];
    if (queue.empty() || running >= static_cast<size_t>(priority + 2))
      continue;
    const JobWorkItem item = queue.front();
    queue.pop_front();
    m_processing.push_back(item);
    item.m_job->m_jobManager = this;
    return item.m_job;
  }
  return nullptr;
}

CJob* CJobManager::GetNextJob(const CJobWorker* worker)
{
  CScopedLock lock(m_section);
  while (m_running)
  {
    if (CJob* job = PopJob())
      return job;
    bool signalled = false;
    {
      CScopedExit unlocked(m_section);
      signalled = m_jobEvent.WaitMSec(m_idleTimeout);
    }
    if (!signalled)
      break;
  }
  if (CJob* job = PopJob())
    return job;
  RemoveWorker(worker);
  return nullptr;
}

std::vector<CJobManager::JobWorkItem>::iterator CJobManager::FindProcessing(const CJob* job)
{
  return std::find_if(m_processing.begin(), m_processing.end(),
                      [job](const JobWorkItem& item) { return item.m_job == job; });
}

void CJobManager::BeginCallback(const IJobCallback* callback)
{
  m_runningCallbacks.push_back(RunningCallback{callback, std::this_thread::get_id()});
}

void CJobManager::EndCallback(const IJobCallback* callback)
{
  const std::thread::id self = std::this_thread::get_id();
  const auto it = std::find_if(m_runningCallbacks.begin(), m_runningCallbacks.end(),
                               [&](const RunningCallback& running) {
                                 return running.callback == callback && running.thread == self;
                               });
  if (it != m_runningCallbacks.end())
    m_runningCallbacks.erase(it);
  m_changed.NotifyAll();
}

bool CJobManager::OnJobProgress(unsigned int progress, unsigned int total, const CJob* job)
{
  CScopedLock lock(m_section);
  const auto it = FindProcessing(job);
  if (it == m_processing.end())
    return true;
  // A job may be added without a callback: only a cancel stops it, not its
  // own report.
  if (!it->m_callback)
    return job->m_cancelled || !m_running;
  const JobWorkItem item = *it;
  BeginCallback(item.m_callback);
  {
    CScopedExit unlocked(m_section);
    item.m_callback->OnJobProgress(item.m_id, progress, total, job);
  }
  EndCallback(item.m_callback);
  return false;
}

void CJobManager::OnJobComplete(bool success, CJob* job)
{
  CScopedLock lock(m_section);
  auto it = FindProcessing(job);
  if (it == m_processing.end())
    return;
  const JobWorkItem item = *it;
  if (item.m_callback)
  {
    BeginCallback(item.m_callback);
    {
      CScopedExit unlocked(m_section);
      try
      {
        item.m_callback->OnJobComplete(item.m_id, success, job);
      }
      catch (...)
      {
        CLog::Log(LOGERROR, "%s error processing job %s", "CJobManager::OnJobComplete",
                  job->GetType());
      }
    }
    EndCallback(item.m_callback);
  }
  it = FindProcessing(job);
  if (it != m_processing.end())
    m_processing.erase(it);
  const auto cancelling = [this, job] {
    return std::find(m_cancelling.begin(), m_cancelling.end(), job) != m_cancelling.end();
  };
  while (cancelling())
    m_changed.Wait(m_section, 20);
  lock.Leave();
  if (t_job == job)
    t_job = nullptr;
  delete job;
  // What the job found shows on the next pass, even with nothing else to draw.
  VrinThreads::CMainLoopWake::Wake();
}

void CJobManager::RemoveWorker(const CJobWorker* worker)
{
  CScopedLock lock(m_section);
  const auto it = std::find(m_workers.begin(), m_workers.end(), worker);
  if (it != m_workers.end())
    m_workers.erase(it);
}

void CJobManager::WorkerEnded(const CJobWorker* worker)
{
  CScopedLock lock(m_section);
  RemoveWorker(worker);
  --m_workersAlive;
  m_changed.NotifyAll();
}

void CJobManager::CancelJob(unsigned int jobID)
{
  CScopedLock lock(m_section);
  for (std::deque<JobWorkItem>& queue : m_jobQueue)
  {
    const auto it = std::find_if(queue.begin(), queue.end(),
                                 [jobID](const JobWorkItem& item) { return item.m_id == jobID; });
    if (it == queue.end())
      continue;
    delete it->m_job;
    queue.erase(it);
    return;
  }
  const auto it = std::find_if(m_processing.begin(), m_processing.end(),
                               [jobID](const JobWorkItem& item) { return item.m_id == jobID; });
  if (it == m_processing.end())
    return;
  it->m_callback = nullptr;
  AskToEnd(it->m_job);
}

void CJobManager::AskToEnd(CJob* job)
{
  m_cancelling.push_back(job);
  job->m_cancelled = true;
  {
    CScopedExit unlocked(m_section);
    job->Cancel();
  }
  m_cancelling.erase(std::find(m_cancelling.begin(), m_cancelling.end(), job));
  m_changed.NotifyAll();
}

void CJobManager::CancelJobs()
{
  CScopedLock lock(m_section);
  m_running = false;
  // Whoever handed a job in hears that it is gone before the job is freed: a
  // job queue that still held it would compare later jobs with freed ones.
  std::vector<std::pair<JobWorkItem, bool>> aborted; // the item, whether to free its job
  for (std::deque<JobWorkItem>& queue : m_jobQueue)
  {
    for (const JobWorkItem& item : queue)
      aborted.emplace_back(item, true);
    queue.clear();
  }
  std::vector<CJob*> running;
  for (JobWorkItem& item : m_processing)
  {
    if (item.m_callback)
      aborted.emplace_back(item, false);
    item.m_callback = nullptr;
    running.push_back(item.m_job);
  }
  for (const auto& [item, owned] : aborted)
  {
    if (item.m_callback)
    {
      BeginCallback(item.m_callback);
      {
        CScopedExit unlocked(m_section);
        item.m_callback->OnJobAbort(item.m_id, item.m_job);
      }
      EndCallback(item.m_callback);
    }
    if (owned)
      delete item.m_job;
  }
  // A job that ended meanwhile is no longer among the running; no job starts
  // any more.
  for (CJob* job : running)
    if (FindProcessing(job) != m_processing.end())
      AskToEnd(job);

  // Each worker finishes its job, finds the manager stopped and ends. Waiting
  // until the last one is destroyed, not merely off the list, lets the caller
  // destroy the manager right after.
  while (m_workersAlive > 0)
  {
    m_jobEvent.Set();
    m_changed.Wait(m_section, 20);
  }
}

void CJobManager::PauseJobs()
{
  CScopedLock lock(m_section);
  m_pauseJobs = true;
}

void CJobManager::UnPauseJobs()
{
  CScopedLock lock(m_section);
  m_pauseJobs = false;
  // Workers that found only held jobs sleep until the idle time-out.
  m_jobEvent.Set();
}

int CJobManager::IsProcessing(const std::string& type) const
{
  CScopedLock lock(m_section);
  if (m_pauseJobs)
    return 0;
  return static_cast<int>(
      std::count_if(m_processing.begin(), m_processing.end(),
                    [&type](const JobWorkItem& item) { return type == item.m_job->GetType(); }));
}

bool CJobManager::HasJobs() const
{
  CScopedLock lock(m_section);
  return !m_processing.empty() ||
         std::any_of(m_jobQueue.begin(), m_jobQueue.end(),
                     [](const std::deque<JobWorkItem>& queue) { return !queue.empty(); });
}

bool CJobManager::IsStopped() const
{
  CScopedLock lock(m_section);
  return !m_running && m_workersAlive == 0;
}

void CJobManager::WaitForCallbacks(const IJobCallback* callback)
{
  const std::thread::id self = std::this_thread::get_id();
  const auto elsewhere = [&] {
    return std::any_of(m_runningCallbacks.begin(), m_runningCallbacks.end(),
                       [&](const RunningCallback& running) {
                         return running.callback == callback && running.thread != self;
                       });
  };
  CScopedLock lock(m_section);
  while (elsewhere())
    m_changed.Wait(m_section, 100);
}
