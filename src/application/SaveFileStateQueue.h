#pragma once

#include "jobs/JobQueue.h"

#include <condition_variable>
#include <memory>
#include <mutex>

class CSaveFileStateJob;

// The saves of played items, one at a time in the order they were made, so
// that a quick replay of a file cannot overtake or race the save of its
// last stop. A foreground save waits for the queued ones before it runs.
class CSaveFileStateQueue : private CJobQueue
{
public:
  // Lives until the process ends.
  static CSaveFileStateQueue& GetInstance();

  // In the background on a job worker, at normal priority.
  void Add(std::unique_ptr<CSaveFileStateJob> job);
  // At once on the caller's thread, after the queued saves.
  void RunNow(CSaveFileStateJob& job);
  // Until every queued save has run; false when the bound passed first.
  bool WaitUntilIdle();

private:
  CSaveFileStateQueue();
  void OnJobComplete(unsigned int jobID, bool success, CJob* job) override;

  std::mutex m_lock;
  std::condition_variable m_idle;
  int m_pending = 0;
};
