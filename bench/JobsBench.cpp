// 100,000 empty jobs through CJobManager against a bare pool of as many
// std::threads as the manager may run at once (five, at the high priority),
// both at idle priority: the cost of the manager's bookkeeping.

#include "core/Event.h"
#include "jobs/JobManager.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <sched.h>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

namespace
{

constexpr int JOBS = 100000;
// Taken from the manager, so the bare pool follows if the manager's limit changes.
constexpr int WORKERS = CJobManager::MaxWorkers;

using Clock = std::chrono::steady_clock;

class EmptyJob : public CJob
{
public:
  bool DoWork() override { return true; }
};

class CountingCallback : public IJobCallback
{
public:
  void OnJobComplete(unsigned int, bool, CJob*) override
  {
    // The atomic increment returns the new value, so exactly one worker sees JOBS and sets the
    // event, whatever order the jobs finish in.
    if (++m_done == JOBS)
      m_allDone.Set();
  }
  void Wait() { m_allDone.Wait(); }

private:
  std::atomic<int> m_done{0};
  CEvent m_allDone{true, false};
};

double ThroughManager()
{
  CJobManager manager;
  CountingCallback callback;
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < JOBS; ++i)
    manager.AddJob(new EmptyJob, &callback, JobPriority::High);
  callback.Wait();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The least a pool can do: one locked queue, one condition variable.
class BarePool
{
public:
  BarePool()
  {
    // The threads start in the constructor's body, when every member that Run uses has been
    // initialised.
    for (int i = 0; i < WORKERS; ++i)
      m_threads.emplace_back([this] { Run(); });
  }
  ~BarePool()
  {
    {
      // The flag changes under the mutex. Otherwise a worker that had just found nothing to do,
      // but was not yet asleep, could miss the notification and the join would hang.
      std::lock_guard lock(m_mutex);
      m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads)
      thread.join();
  }
  void Add(CJob* job)
  {
    {
      std::lock_guard lock(m_mutex);
      m_queue.push_back(job);
    }
    // Notified after the lock is released, so the woken worker does not at once block on the
    // mutex.
    m_wake.notify_one();
  }
  void WaitAll() { m_allDone.Wait(); }

private:
  void Run()
  {
    sched_param param{};
    // Process id 0 means the calling thread, and SCHED_IDLE requires the priority 0 that the
    // zeroed param holds.
    sched_setscheduler(0, SCHED_IDLE, &param);
    for (;;)
    {
      CJob* job = nullptr;
      {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        // Past the wait, an empty queue can only mean m_stop. Jobs still queued at that point are
        // run before the worker leaves.
        if (m_queue.empty())
          return;
        job = m_queue.front();
        m_queue.pop_front();
      }
      // Run outside the lock, so the other workers can fetch jobs meanwhile. The job is deleted
      // before it is counted, so once WaitAll returns all the jobs are freed.
      job->DoWork();
      delete job;
      if (++m_done == JOBS)
        m_allDone.Set();
    }
  }

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<CJob*> m_queue;
  bool m_stop = false;
  std::atomic<int> m_done{0};
  CEvent m_allDone{true, false};
  std::vector<std::thread> m_threads;
};

double ThroughBarePool()
{
  // The clock starts before the pool is built, so starting the threads is timed. Joining them is
  // not, as the destructor runs after the result is computed.
  const Clock::time_point start = Clock::now();
  BarePool pool;
  for (int i = 0; i < JOBS; ++i)
    pool.Add(new EmptyJob);
  pool.WaitAll();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_JobManagerAgainstBarePool(benchmark::State& state)
{
  double managerMs = 0;
  double poolMs = 0;
  for (auto _ : state)
  {
    managerMs += ThroughManager();
    poolMs += ThroughBarePool();
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["jobmanager_ms"] = managerMs / runs;
  state.counters["bare_pool_ms"] = poolMs / runs;
  state.counters["jobmanager_over_pool"] = managerMs / poolMs;
  // Each iteration runs JOBS through both sides, 200,000 jobs in all.
  state.SetItemsProcessed(state.iterations() * JOBS * 2);
}
BENCHMARK(BM_JobManagerAgainstBarePool)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
