/*
 * Gives the job tests a view into CJobManager, a job made from a function, and a callback that
 * keeps what it is told. A test hands a FunctionJob and a RecordingCallback to the manager, whose
 * threads run the one and report to the other, then reads the results from its own thread.
 */
#pragma once

#include "core/CriticalSection.h"
#include "jobs/Job.h"
#include "jobs/JobManager.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

// Reads the manager's state under its lock.
class CJobManagerInspector
{
public:
  // A snapshot: the lock is released on return, so the number may be outdated when the caller
  // looks at it.
  static size_t Workers(CJobManager& manager)
  {
    CScopedLock lock(manager.m_section);
    return manager.m_workers.size();
  }
  static int Alive(CJobManager& manager)
  {
    CScopedLock lock(manager.m_section);
    return manager.m_workersAlive;
  }
  static size_t Running(CJobManager& manager)
  {
    CScopedLock lock(manager.m_section);
    return manager.m_processing.size();
  }
  // Unlike its neighbours this changes the manager, replacing the counter while the lock keeps
  // others out.
  static void SetCounter(CJobManager& manager, unsigned int value)
  {
    CScopedLock lock(manager.m_section);
    manager.m_jobCounter = value;
  }
};

namespace jobs_test
{

// A job that runs a function and counts its destruction.
class FunctionJob : public CJob
{
public:
  // The counter and the type text are kept as bare pointers, so both must outlive the job.
  explicit FunctionJob(std::function<bool(FunctionJob&)> work,
                       std::atomic<int>* destroyed = nullptr, const char* type = "test")
      : m_work(std::move(work)), m_destroyed(destroyed), m_type(type)
  {}
  ~FunctionJob() override
  {
    if (m_destroyed)
      ++*m_destroyed;
  }
  // The function gets the job itself, so it can call the job's own methods; an empty function
  // counts as success.
  bool DoWork() override { return m_work ? m_work(*this) : true; }
  const char* GetType() const override { return m_type; }

private:
  std::function<bool(FunctionJob&)> m_work;
  std::atomic<int>* m_destroyed;
  const char* m_type;
};

// Records completions in order.
class RecordingCallback : public IJobCallback
{
public:
  struct Completion
  {
    unsigned int id;
    bool success;
  };

  // Both functions are read without a lock, so set them before the callback is handed to the
  // manager.
  std::function<void(unsigned int, bool, CJob*)> onComplete;
  std::function<void(unsigned int)> onProgress;
  std::atomic<int> progressCalls{0};

  void OnJobComplete(unsigned int jobID, bool success, CJob* job) override
  {
    // Runs before the completion is recorded and outside the mutex: the function may call Count()
    // without a deadlock, but does not find its own completion there yet. Once Count() has risen,
    // the function has returned.
    if (onComplete)
      onComplete(jobID, success, job);
    std::lock_guard lock(m_mutex);
    m_completions.push_back({jobID, success});
  }
  void OnJobProgress(unsigned int jobID, unsigned int, unsigned int, const CJob*) override
  {
    ++progressCalls;
    if (onProgress)
      onProgress(jobID);
  }
  std::vector<Completion> Completions()
  {
    std::lock_guard lock(m_mutex);
    return m_completions;
  }
  size_t Count()
  {
    std::lock_guard lock(m_mutex);
    return m_completions.size();
  }

private:
  std::mutex m_mutex;
  std::vector<Completion> m_completions;
};

} // namespace jobs_test
