#include "jobs/JobManager.h"
#include "core/Event.h"
#include "jobs/CancelScope.h"
#include "jobs/test/JobsTestUtils.h"
#include "testsupport/Eventually.h"
#include "testsupport/LogCapture.h"

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using jobs_test::FunctionJob;
using jobs_test::RecordingCallback;
using testsupport::Eventually;
using Inspector = CJobManagerInspector;

namespace
{

// Jobs that block until released one by one, recording which have started.
class Gates
{
public:
  ~Gates() { ReleaseAll(); }

  CJob* Make(const std::string& name, const char* type = "gate")
  {
    std::shared_ptr<CEvent> release;
    {
      std::lock_guard lock(m_mutex);
      release = m_release[name] = std::make_shared<CEvent>(true, false);
    }
    return new FunctionJob(
        [this, name, release](FunctionJob&) {
          {
            std::lock_guard lock(m_mutex);
            m_started.push_back(name);
          }
          return release->WaitMSec(30000);
        },
        nullptr, type);
  }
  void Release(const std::string& name)
  {
    std::lock_guard lock(m_mutex);
    m_release.at(name)->Set();
  }
  void ReleaseAll()
  {
    std::lock_guard lock(m_mutex);
    for (auto& [name, event] : m_release)
      event->Set();
  }
  bool Started(const std::string& name)
  {
    std::lock_guard lock(m_mutex);
    return std::find(m_started.begin(), m_started.end(), name) != m_started.end();
  }

private:
  std::mutex m_mutex;
  std::map<std::string, std::shared_ptr<CEvent>> m_release;
  std::vector<std::string> m_started;
};

TEST(JobManagerTest, IdsStartAtOneAndNeverAreZero)
{
  CJobManager manager;
  EXPECT_EQ(1u, manager.AddJob(new FunctionJob(nullptr), nullptr));
  Inspector::SetCounter(manager, 0xFFFFFFFEu);
  EXPECT_EQ(0xFFFFFFFFu, manager.AddJob(new FunctionJob(nullptr), nullptr));
  EXPECT_EQ(1u, manager.AddJob(new FunctionJob(nullptr), nullptr));
}

TEST(JobManagerTest, PriorityDecidesHowManyJobsMayRun)
{
  CJobManager manager;
  Gates gates;
  std::atomic<size_t> mostWorkers{0};
  RecordingCallback callback;
  callback.onComplete = [&](unsigned int, bool, CJob*) {
    mostWorkers = std::max(mostWorkers.load(), Inspector::Workers(manager));
  };

  for (const char* name : {"high1", "high2", "high3", "high4"})
    manager.AddJob(gates.Make(name), &callback, JobPriority::High);
  ASSERT_TRUE(Eventually([&] { return Inspector::Running(manager) == 4; }));
  // A fifth high job still finds a slot.
  manager.AddJob(gates.Make("high5"), &callback, JobPriority::High);
  ASSERT_TRUE(Eventually([&] { return gates.Started("high5"); }));
  EXPECT_EQ(5u, Inspector::Workers(manager));

  manager.AddJob(gates.Make("normal"), &callback, JobPriority::Normal);
  manager.AddJob(gates.Make("pausable"), &callback, JobPriority::LowPausable);
  gates.Release("high1");
  ASSERT_TRUE(Eventually([&] { return callback.Count() == 1; }));
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(gates.Started("normal")) << "normal needs fewer than four running";

  gates.Release("high2");
  ASSERT_TRUE(Eventually([&] { return gates.Started("normal"); }));
  gates.Release("high3");
  gates.Release("high4");
  ASSERT_TRUE(Eventually([&] { return callback.Count() == 4; }));
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(gates.Started("pausable")) << "two jobs still run";

  gates.Release("high5");
  ASSERT_TRUE(Eventually([&] { return gates.Started("pausable"); }));
  EXPECT_EQ(2u, Inspector::Running(manager)) << "the normal job still runs beside it";
  gates.ReleaseAll();
  ASSERT_TRUE(Eventually([&] { return callback.Count() == 7; }));
  EXPECT_LE(mostWorkers.load(), static_cast<size_t>(CJobManager::MaxWorkers));
}

TEST(JobManagerTest, WorkersAreIdleJobWorkerThreads)
{
  CJobManager manager;
  std::atomic<int> policy{-1};
  std::string name;
  RecordingCallback callback;
  manager.AddJob(new FunctionJob([&](FunctionJob&) {
                   policy = sched_getscheduler(0);
                   char buffer[16] = {};
                   pthread_getname_np(pthread_self(), buffer, sizeof(buffer));
                   name = buffer;
                   return true;
                 }),
                 &callback);
  ASSERT_TRUE(Eventually([&] { return callback.Count() == 1; }));
  EXPECT_EQ(SCHED_IDLE, policy.load());
  EXPECT_EQ("JobWorker", name);
}

TEST(JobManagerTest, IdleWorkersEndAndNewOnesAreMade)
{
  CJobManager manager(50);
  RecordingCallback callback;
  manager.AddJob(new FunctionJob(nullptr), &callback);
  ASSERT_TRUE(Eventually([&] { return callback.Count() == 1; }));
  ASSERT_TRUE(Eventually(
      [&] { return Inspector::Workers(manager) == 0 && Inspector::Alive(manager) == 0; }));

  manager.AddJob(new FunctionJob(nullptr), &callback);
  ASSERT_TRUE(Eventually([&] { return callback.Count() == 2; }));
  EXPECT_TRUE(callback.Completions()[1].success);
}

TEST(JobManagerTest, PauseHoldsOnlyThePausablePriority)
{
  CJobManager manager;
  Gates gates;
  std::atomic<bool> pausableRan{false};
  RecordingCallback callback;

  manager.PauseJobs();
  manager.AddJob(new FunctionJob([&](FunctionJob&) { return pausableRan = true; }), &callback,
                 JobPriority::LowPausable);
  manager.AddJob(gates.Make("busy", "busy"), &callback, JobPriority::Low);
  ASSERT_TRUE(Eventually([&] { return gates.Started("busy"); }));
  EXPECT_EQ(0, manager.IsProcessing("busy")) << "a paused manager reports nothing";
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(pausableRan.load());

  manager.UnPauseJobs();
  EXPECT_EQ(1, manager.IsProcessing("busy"));
  EXPECT_EQ(0, manager.IsProcessing("Busy"));
  // Held jobs start when a worker next looks for work.
  manager.AddJob(new FunctionJob(nullptr), &callback, JobPriority::Low);
  ASSERT_TRUE(Eventually([&] { return pausableRan.load(); }));
  gates.ReleaseAll();
  ASSERT_TRUE(Eventually([&] { return callback.Count() == 3; }));
}

TEST(JobManagerTest, PlaybackWindowsHoldThePausableJobs)
{
  struct Case
  {
    bool videoOrPicture;
    int window;
    bool pause;
  };
  const Case cases[] = {{false, 10000, false}, {true, 10000, true},  {false, 12005, true},
                        {false, 12006, true},  {false, 12007, true}, {false, 12008, false}};
  for (const Case& c : cases)
    EXPECT_EQ(c.pause, CJobManager::ShouldPauseJobs(c.videoOrPicture, c.window)) << c.window;
}

TEST(JobManagerTest, CancelledJobsAreDeletedAndUnheard)
{
  CJobManager manager;
  std::atomic<int> destroyed{0};
  RecordingCallback callback;

  // Queued: deleted at once, never run.
  manager.PauseJobs();
  std::atomic<bool> queuedRan{false};
  const unsigned int queued = manager.AddJob(
      new FunctionJob([&](FunctionJob&) { return queuedRan = true; }, &destroyed), &callback,
      JobPriority::LowPausable);
  manager.CancelJob(queued);
  EXPECT_EQ(1, destroyed.load());
  manager.UnPauseJobs();

  // Running: ShouldCancel turns true, the callback hears no more.
  std::atomic<bool> sawCancel{false};
  const unsigned int running = manager.AddJob(new FunctionJob(
                                                  [&](FunctionJob& job) {
                                                    for (unsigned int i = 0; i < 200000; ++i)
                                                    {
                                                      if (job.ShouldCancel(i, 200000))
                                                        return sawCancel = true;
                                                      std::this_thread::sleep_for(1ms);
                                                    }
                                                    return false;
                                                  },
                                                  &destroyed),
                                              &callback);
  ASSERT_TRUE(Eventually([&] { return callback.progressCalls > 0; }));
  manager.CancelJob(running);
  manager.CancelJob(987654); // neither queued nor running
  ASSERT_TRUE(Eventually([&] { return destroyed == 2; }));
  EXPECT_TRUE(sawCancel.load());
  EXPECT_FALSE(queuedRan.load());
  EXPECT_EQ(0u, callback.Count());
}

// A job that waits on something of its own until its Cancel wakes it. The
// Cancel goes on touching the job after the wake, which the sanitizer sees
// if the manager freed the job meanwhile.
class WakeableJob : public CJob
{
public:
  WakeableJob(CEvent& started, std::atomic<int>& cancels, std::atomic<int>& destroyed)
      : m_started(started), m_cancels(cancels), m_destroyed(destroyed)
  {}
  ~WakeableJob() override { ++m_destroyed; }
  bool DoWork() override
  {
    m_started.Set();
    return m_wake.WaitMSec(120000);
  }
  void Cancel() override
  {
    m_wake.Set();
    std::this_thread::sleep_for(50ms);
    m_calls.fetch_add(1);
    ++m_cancels;
  }

private:
  CEvent m_wake{true, false};
  CEvent& m_started;
  std::atomic<int> m_calls{0};
  std::atomic<int>& m_cancels;
  std::atomic<int>& m_destroyed;
};

TEST(JobManagerTest, CancellingARunningJobAsksItToEnd)
{
  for (const bool all : {false, true})
  {
    SCOPED_TRACE(all ? "CancelJobs" : "CancelJob");
    CJobManager manager;
    CEvent started(true, false);
    std::atomic<int> cancels{0};
    std::atomic<int> destroyed{0};
    RecordingCallback callback;
    const unsigned int id = manager.AddJob(new WakeableJob(started, cancels, destroyed), &callback);
    ASSERT_TRUE(started.WaitMSec(20000));
    auto cancel = std::async(std::launch::async, [&] {
      if (all)
        manager.CancelJobs();
      else
        manager.CancelJob(id);
    });
    ASSERT_EQ(std::future_status::ready, cancel.wait_for(60s));
    ASSERT_TRUE(Eventually([&] { return destroyed == 1; }, 60s));
    EXPECT_EQ(1, cancels.load());
    EXPECT_EQ(0u, callback.Count());
  }
}

// What a job calls learns of its cancel through its thread, while the job
// works and while its completion is heard; other threads never hear of it.
TEST(JobManagerTest, TheCancelReachesWhatTheJobCallsOnItsThread)
{
  EXPECT_FALSE(CJob::CancelledOnThisThread());
  const auto waitForCancel = [](CEvent& started, std::atomic<bool>& before) {
    before = CJob::CancelledOnThisThread();
    started.Set();
    return Eventually([] { return CJob::CancelledOnThisThread(); }, 60s);
  };
  for (const bool inCompletion : {false, true})
  {
    for (const bool all : {false, true})
    {
      SCOPED_TRACE(std::string(inCompletion ? "its completion, " : "its work, ") +
                   (all ? "CancelJobs" : "CancelJob"));
      CJobManager manager;
      CEvent started(true, false);
      std::atomic<bool> before{true};
      std::atomic<bool> heard{false};
      std::atomic<int> destroyed{0};
      RecordingCallback callback;
      if (inCompletion)
        callback.onComplete = [&](unsigned int, bool, CJob*) {
          heard = waitForCancel(started, before);
        };
      const unsigned int id = manager.AddJob(new FunctionJob(
                                                 [&](FunctionJob&) {
                                                   if (!inCompletion)
                                                     heard = waitForCancel(started, before);
                                                   return true;
                                                 },
                                                 &destroyed),
                                             &callback);
      ASSERT_TRUE(started.WaitMSec(20000));
      EXPECT_FALSE(before.load());
      if (all)
        manager.CancelJobs();
      else
        manager.CancelJob(id);
      ASSERT_TRUE(Eventually([&] { return destroyed == 1; }, 60s));
      EXPECT_TRUE(heard.load());
      EXPECT_FALSE(CJob::CancelledOnThisThread());
    }
  }
}

// A thread that runs no job hears its own flag through a cancel scope, and
// only while the scope lives; other threads never hear of it.
TEST(JobManagerTest, ACancelScopeIsItsThreadsCancel)
{
  std::atomic<bool> abort{false};
  std::atomic<bool> elsewhere{false};
  {
    const CCancelScope scope(abort);
    EXPECT_FALSE(CJob::CancelledOnThisThread());
    abort = true;
    EXPECT_TRUE(CJob::CancelledOnThisThread());
    std::thread([&] { elsewhere = CJob::CancelledOnThisThread(); }).join();
    EXPECT_FALSE(elsewhere.load());
  }
  EXPECT_FALSE(CJob::CancelledOnThisThread());
}

// A wait of the file layer tells the scope's owner that it still waits, on
// the waiting thread, never from inside the owner's own answer, and not
// after the scope.
TEST(JobManagerTest, AWaitTellsItsScopeThatItStillWaits)
{
  std::atomic<bool> abort{false};
  int heard = 0;
  {
    const CCancelScope scope(abort, [&] {
      ++heard;
      CCancelScope::StillWaiting();
    });
    CCancelScope::StillWaiting();
    CCancelScope::StillWaiting();
    std::thread([] { CCancelScope::StillWaiting(); }).join();
  }
  CCancelScope::StillWaiting();
  EXPECT_EQ(2, heard);
}

TEST(JobManagerTest, ThrowingJobsAndCallbacksAreLoggedAndSurvived)
{
  testsupport::CLogCapture log;
  ASSERT_TRUE(log.IsOpen());

  {
    CJobManager manager;
    std::atomic<int> destroyed{0};
    RecordingCallback callback;
    manager.AddJob(new FunctionJob([](FunctionJob&) -> bool { throw std::runtime_error("x"); },
                                   &destroyed, "thrower"),
                   &callback);
    ASSERT_TRUE(Eventually([&] { return callback.Count() == 1; }));
    EXPECT_FALSE(callback.Completions()[0].success);

    RecordingCallback throwing;
    throwing.onComplete = [](unsigned int, bool, CJob*) { throw 42; };
    manager.AddJob(new FunctionJob(nullptr, &destroyed, "victim"), &throwing);
    ASSERT_TRUE(Eventually([&] { return destroyed == 2; }));

    manager.AddJob(new FunctionJob(nullptr, &destroyed), &callback);
    ASSERT_TRUE(Eventually([&] { return callback.Count() == 2; }));
    EXPECT_TRUE(callback.Completions()[1].success);
  }

  const std::string text = log.Text();
  EXPECT_NE(std::string::npos, text.find("CJobWorker::Process error processing job thrower"));
  EXPECT_NE(std::string::npos, text.find("CJobManager::OnJobComplete error processing job victim"));
}

// Another thread can use the manager while a callback runs, and an owner can
// wait for a running callback to be over.
TEST(JobManagerTest, CallbacksRunWithoutTheManagersLock)
{
  CJobManager manager;
  CEvent inCallback(true, false);
  CEvent mayReturn(true, false);
  RecordingCallback callback;
  callback.onComplete = [&](unsigned int, bool, CJob*) {
    inCallback.Set();
    mayReturn.WaitMSec(30000);
    // The owner may wait on its own thread without waiting for itself.
    manager.WaitForCallbacks(&callback);
  };
  RecordingCallback other;
  manager.AddJob(new FunctionJob(nullptr), &callback);
  ASSERT_TRUE(inCallback.WaitMSec(20000));

  auto use = std::async(std::launch::async, [&] {
    manager.AddJob(new FunctionJob(nullptr), &other);
    return manager.IsProcessing("test");
  });
  const bool usable = use.wait_for(20s) == std::future_status::ready;
  auto wait = std::async(std::launch::async, [&] { manager.WaitForCallbacks(&callback); });
  const bool waitedEarly = wait.wait_for(100ms) == std::future_status::ready;
  mayReturn.Set();
  EXPECT_TRUE(usable);
  EXPECT_FALSE(waitedEarly);
  EXPECT_EQ(std::future_status::ready, wait.wait_for(20s));
  use.get();
  ASSERT_TRUE(Eventually([&] { return other.Count() == 1 && callback.Count() == 1; }));
}

TEST(JobManagerTest, CancelJobsStopsForGoodOnceEveryWorkerHasEnded)
{
  CJobManager manager;
  Gates gates;
  std::atomic<int> destroyed{0};
  RecordingCallback callback;
  manager.PauseJobs();
  manager.AddJob(new FunctionJob(nullptr, &destroyed), &callback, JobPriority::LowPausable);
  manager.AddJob(gates.Make("running"), &callback);
  ASSERT_TRUE(Eventually([&] { return gates.Started("running"); }));

  auto stop = std::async(std::launch::async, [&] { manager.CancelJobs(); });
  EXPECT_EQ(std::future_status::timeout, stop.wait_for(100ms));
  EXPECT_TRUE(Eventually([&] { return destroyed == 1; })) << "queued jobs go at once";
  gates.Release("running");
  ASSERT_EQ(std::future_status::ready, stop.wait_for(20s));
  EXPECT_EQ(0u, Inspector::Workers(manager));
  EXPECT_EQ(0, Inspector::Alive(manager));
  EXPECT_EQ(0u, callback.Count()) << "the running job lost its callback";

  FunctionJob refused(nullptr);
  EXPECT_EQ(0u, manager.AddJob(&refused, &callback));
}

// Without a callback a job's progress reports go unheard and never stop it;
// a cancel does, through ShouldCancel and its thread.
TEST(JobManagerTest, AJobWithoutACallbackRunsUntilCancelled)
{
  for (const bool all : {false, true})
  {
    SCOPED_TRACE(all ? "CancelJobs" : "CancelJob");
    CJobManager manager;
    std::atomic<int> destroyed{0};
    std::atomic<int> reports{0};
    std::atomic<bool> cancelSeenByThread{false};
    const unsigned int id = manager.AddJob(new FunctionJob(
                                               [&](FunctionJob& job) {
                                                 while (!job.ShouldCancel(1, 2))
                                                 {
                                                   ++reports;
                                                   std::this_thread::sleep_for(1ms);
                                                 }
                                                 cancelSeenByThread = CJob::CancelledOnThisThread();
                                                 return true;
                                               },
                                               &destroyed),
                                           nullptr);
    ASSERT_NE(0u, id);
    ASSERT_TRUE(Eventually([&] { return reports >= 100; }));
    if (all)
      manager.CancelJobs();
    else
      manager.CancelJob(id);
    ASSERT_TRUE(Eventually([&] { return destroyed == 1; }, 60s));
    EXPECT_TRUE(cancelSeenByThread.load());
  }
}

TEST(JobManagerTest, JobOutsideAManagerIsNeverCancelled)
{
  FunctionJob job([](FunctionJob& self) { return !self.ShouldCancel(1, 2); });
  EXPECT_TRUE(job.DoWork());
}

} // namespace
