#include "application/SaveFileStateQueue.h"

#include "application/SaveFileStateJob.h"
#include "core/Log.h"

#include <chrono>

namespace
{

// A stopped job manager never runs what it was given; a foreground save
// (the one at program stop) must not wait for it for ever.
constexpr auto IdleBound = std::chrono::seconds(10);

} // namespace

CSaveFileStateQueue& CSaveFileStateQueue::GetInstance()
{
  // Never destroyed: the job manager may be gone before a static of ours.
  static CSaveFileStateQueue* queue = new CSaveFileStateQueue();
  return *queue;
}

CSaveFileStateQueue::CSaveFileStateQueue() : CJobQueue(false, 1, JobPriority::Normal) {}

void CSaveFileStateQueue::Add(std::unique_ptr<CSaveFileStateJob> job)
{
  {
    const std::lock_guard<std::mutex> lock(m_lock);
    ++m_pending;
  }
  if (AddJob(job.release()))
    return;
  const std::lock_guard<std::mutex> lock(m_lock);
  --m_pending;
  m_idle.notify_all();
}

void CSaveFileStateQueue::RunNow(CSaveFileStateJob& job)
{
  if (!WaitUntilIdle())
    CLog::Log(LOGWARNING, "CSaveFileStateQueue::RunNow: earlier saves still queued, saving now");
  job.DoWork();
}

bool CSaveFileStateQueue::WaitUntilIdle()
{
  std::unique_lock<std::mutex> lock(m_lock);
  return m_idle.wait_for(lock, IdleBound, [this] { return m_pending == 0; });
}

void CSaveFileStateQueue::OnJobComplete(unsigned int jobID, bool success, CJob* job)
{
  CJobQueue::OnJobComplete(jobID, success, job);
  const std::lock_guard<std::mutex> lock(m_lock);
  --m_pending;
  m_idle.notify_all();
}
