/*
 * Tests CThread and CTimer with real threads, clocks and scheduling. ProbeThread notes each phase
 * of a thread in a shared Record and then runs a callback set by the test, while CapturingLogger
 * keeps the log lines so that a test can wait for them. The timer tests count and time-stamp calls
 * through CountingCallback. Limits on times are loose on purpose: an upper bound far below the
 * requested wait shows that it was cut short, and a lower bound shows that it was not.
 */
#include "core/Thread.h"
#include "core/Exception.h"
#include "core/ILogger.h"
#include "core/LogImplementation.h"
#include "core/SystemClock.h"
#include "core/Timer.h"
#include "core/Win32Exception.h"
#include "testsupport/Eventually.h"
#include "testsupport/TempFolder.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace
{

using testsupport::Eventually;

long long MillisSince(Clock::time_point start)
{
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

bool StartsAndEnds(const std::string& text, const std::string& head, const std::string& tail)
{
  // The length check keeps head and tail from sharing characters: without it "abc" would pass for
  // head "ab" and tail "bc".
  return text.size() >= head.size() + tail.size() && text.starts_with(head) && text.ends_with(tail);
}

// Keeps every line; lives for the whole run, since a thread that ends logs
// after its owner stopped waiting for it.
class CapturingLogger : public VrinCommons::ILogger
{
public:
  void Write(int, const char* message) override
  {
    std::lock_guard lock(m_mutex);
    // Copies the message, because the caller's buffer need not outlive the call.
    m_lines.emplace_back(message);
    m_cond.notify_all();
  }

  // Waits up to five seconds for a line that match accepts. Lines logged before the call count too
  // and are not removed, so tests rely on thread names of their own. The match runs with the mutex
  // held and must not log.
  bool WaitFor(const std::function<bool(const std::string&)>& match)
  {
    std::unique_lock lock(m_mutex);
    return m_cond.wait_for(lock, 5s, [&] {
      for (const std::string& line : m_lines)
      {
        if (match(line))
          return true;
      }
      return false;
    });
  }
  bool WaitFor(const std::string& wanted)
  {
    return WaitFor([&](const std::string& line) { return line == wanted; });
  }

private:
  std::mutex m_mutex;
  std::condition_variable m_cond;
  std::vector<std::string> m_lines;
};

CapturingLogger& Logger()
{
  static auto* logger = new CapturingLogger(); // never destroyed, see above
  return *logger;
}

class ThreadTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // Both pointers are global; TearDown clears them again, since tests outside this fixture run
    // in the same process.
    VrinThreads::threadLogger = &Logger();
    VrinCommons::Exception::logger = &Logger();
  }
  void TearDown() override
  {
    VrinThreads::threadLogger = nullptr;
    VrinCommons::Exception::logger = nullptr;
  }
};

// What a probe thread did, shared with the test so that it outlives an
// auto-delete probe.
struct Record
{
  std::mutex mutex;
  std::string steps;
  bool destroyed = false;

  void Add(char step)
  {
    // The probe thread writes while the test reads, so access to the steps goes through the mutex.
    std::lock_guard lock(mutex);
    steps += step;
  }
  std::string Steps()
  {
    std::lock_guard lock(mutex);
    return steps;
  }
  bool Destroyed()
  {
    std::lock_guard lock(mutex);
    return destroyed;
  }
};

class ProbeThread : public CThread
{
public:
  explicit ProbeThread(const char* name,
                       std::shared_ptr<Record> record = std::make_shared<Record>())
      : CThread(name), record(std::move(record))
  {}
  ~ProbeThread() override
  {
    // The thread has to end here and not in the base destructor: until then it may call this
    // class's overrides and use the callbacks, which are gone once this destructor is done.
    StopThread(true);
    std::lock_guard lock(record->mutex);
    // Tells a test that an auto-delete probe is being destroyed, when its pointer may no longer be
    // used.
    record->destroyed = true;
  }

  std::function<void(ProbeThread&)> onStartup, process, onExit;
  std::shared_ptr<Record> record;

  unsigned ThreadId()
  {
    // The id changes when the thread starts and ends, so it is read under the object's own lock.
    CScopedLock lock(m_CriticalSection);
    return m_ThreadId;
  }
  bool Stopping() const { return m_bStop; }
  CEvent& StartEvent() { return m_StartEvent; }

protected:
  void OnStartup() override { Run('S', onStartup); }
  void Process() override { Run('P', process); }
  void OnExit() override { Run('E', onExit); }

private:
  void Run(char step, const std::function<void(ProbeThread&)>& hook)
  {
    // The step is noted before the hook runs, so a phase whose hook throws still leaves its
    // letter.
    record->Add(step);
    if (hook)
      hook(*this);
  }
};

// A Process that runs until a stop request.
void UntilStopped(ProbeThread& self)
{
  // A stop request ends the Sleep early, so the loop does not hold up StopThread for the full
  // second.
  while (!self.Stopping())
    self.Sleep(1000);
}

std::string CurrentThreadName()
{
  char name[32] = {};
  pthread_getname_np(pthread_self(), name, sizeof(name));
  return name;
}

} // namespace

TEST_F(ThreadTest, RunsHooksInOrderAndCanBeCreatedAgain)
{
  ProbeThread thread("AVeryLongThreadNameIndeed");
  // Filled in by the probe thread and read after WaitForThreadExit has returned, so it needs no
  // lock.
  struct Seen
  {
    bool startEventSet = false;
    bool isCurrent = false;
    unsigned storedId = 0;
    unsigned ownId = 0;
    std::string name;
  } seen;
  thread.onStartup = [&](ProbeThread& self) { seen.startEventSet = self.StartEvent().Signaled(); };
  thread.process = [&](ProbeThread& self) {
    seen.isCurrent = CThread::GetCurrentThread() == &self;
    seen.storedId = self.ThreadId();
    seen.ownId = static_cast<unsigned>(gettid());
    seen.name = CurrentThreadName();
  };

  EXPECT_TRUE(thread.WaitForThreadExit(0)); // no thread yet
  thread.Create(false, 512 * 1024);
  ASSERT_TRUE(thread.WaitForThreadExit(5000));
  EXPECT_EQ("SPE", thread.record->Steps());
  EXPECT_TRUE(seen.startEventSet);
  EXPECT_TRUE(seen.isCurrent);
  EXPECT_NE(0u, seen.ownId);
  EXPECT_EQ(seen.ownId, seen.storedId);
  // Linux keeps 15 characters of a thread name, which cuts the 25 given here; the log lines below
  // carry the full name.
  EXPECT_EQ("AVeryLongThread", seen.name);
  // The stored id is back at 0, which is what allows the second Create further down.
  EXPECT_EQ(0u, thread.ThreadId());
  EXPECT_EQ(nullptr, CThread::GetCurrentThread());
  EXPECT_TRUE(Logger().WaitFor("Thread AVeryLongThreadNameIndeed start, auto delete: false"));
  EXPECT_TRUE(Logger().WaitFor("Thread AVeryLongThreadNameIndeed " + std::to_string(seen.ownId) +
                               " terminating"));

  thread.Create();
  ASSERT_TRUE(thread.WaitForThreadExit(5000));
  // The record is not reset between the two runs, so the steps of the second follow those of the
  // first.
  EXPECT_EQ("SPESPE", thread.record->Steps());
}

TEST_F(ThreadTest, RunsTheRunnableGivenToTheConstructor)
{
  struct Runnable : IRunnable
  {
    std::atomic<int> runs{0};
    void Run() override { ++runs; }
  } runnable;
  CThread thread(&runnable, "Runner");
  thread.Create();
  ASSERT_TRUE(thread.WaitForThreadExit(5000));
  EXPECT_EQ(1, runnable.runs);

  // Without a runnable the thread has nothing to do, but it must still start and end normally.
  CThread idle(nullptr);
  idle.Create();
  EXPECT_TRUE(idle.WaitForThreadExit(5000));
}

TEST_F(ThreadTest, HookExceptionsAreLoggedAndNeverLeaveTheThread)
{
  enum Hook
  {
    Startup,
    Process,
    Exit
  };
  struct Case
  {
    Hook hook;
    bool unchecked;
    bool autoDelete;
    const char* steps;
    const char* line; // %s is the thread's name
  };
  const char* const unchecked = "EXCEPTION Thrown (UncheckedException) : boom 1";
  // A throw in startup ends an auto-delete thread at once, leaving "S"; a thread that is kept goes
  // on to Process and OnExit. A throw in one of the later phases leaves "SPE" either way. An
  // UncheckedException logs its own text, and any other exception logs a line that names the
  // phase.
  const Case cases[] = {
      {Startup, true, true, "S", unchecked},
      {Startup, true, false, "SPE", unchecked},
      {Startup, false, true, "S",
       "CThread::Action - thread %s, Unhandled exception caught in thread startup, aborting. auto "
       "delete: 1"},
      {Startup, false, false, "SPE",
       "CThread::Action - thread %s, Unhandled exception caught in thread startup, aborting. auto "
       "delete: 0"},
      {Process, false, false, "SPE",
       "CThread::Action - thread %s, Unhandled exception caught in thread process, aborting. auto "
       "delete: 0"},
      {Process, true, true, "SPE", unchecked},
      {Exit, false, true, "SPE",
       "CThread::Action - thread %s, Unhandled exception caught in thread OnExit, aborting. auto "
       "delete: 1"},
      {Exit, true, false, "SPE", unchecked},
  };
  static int index = 0; // names stay unique when the test is repeated
  for (const Case& c : cases)
  {
    const std::string name = "Thrower" + std::to_string(index++);
    SCOPED_TRACE(name);
    auto record = std::make_shared<Record>();
    auto* thread = new ProbeThread(name.c_str(), record);
    // Picks the callback of the phase under test by reference, so that the assignment below sets
    // the probe's member.
    auto& hook = c.hook == Startup   ? thread->onStartup
                 : c.hook == Process ? thread->process
                                     : thread->onExit;
    hook = [unchecked = c.unchecked](ProbeThread&) {
      if (unchecked)
        throw VrinCommons::UncheckedException("boom %d", 1);
      throw std::runtime_error("boom");
    };
    char line[256];
    // Lines without %s leave the name unused, which C allows for surplus arguments.
    std::snprintf(line, sizeof(line), c.line, name.c_str());

    // With auto delete the object may be gone as soon as the thread runs, so that branch uses the
    // log and the record and no longer touches the pointer.
    thread->Create(c.autoDelete);
    if (c.autoDelete)
    {
      // The thread id stands between name and ending and is not known here, so the two ends of the
      // line are compared.
      EXPECT_TRUE(Logger().WaitFor([&](const std::string& l) {
        return StartsAndEnds(l, "Thread " + name + " ", " terminating (autodelete)");
      }));
      EXPECT_TRUE(Eventually([&] { return record->Destroyed(); })); // deleted after that line
    }
    else
    {
      ASSERT_TRUE(thread->WaitForThreadExit(5000));
      delete thread;
    }
    EXPECT_TRUE(Logger().WaitFor(line));
    EXPECT_EQ(c.steps, record->Steps());
  }
}

namespace
{
// UBSan would report it before the processor faults.
__attribute__((noinline, no_sanitize("undefined"))) void DivideByZero()
{
  // The volatile variables keep the compiler from working out or dropping the division, so it
  // really happens at run time.
  int volatile dividend = 7;
  int volatile divisor = 0;
  int volatile quotient = dividend / divisor;
  (void)quotient;
}
} // namespace

TEST_F(ThreadTest, FaultInProcessIsTranslatedAndTheThreadStillExits)
{
  const testsupport::CTempFolder folder("pemtar-thread");
  ASSERT_TRUE(folder.IsValid());
  // The report folder is a global setting that points into a temporary folder, so it is cleared
  // again at the end of the test.
  win32_exception::set_report_folder(folder.Root().string());

  ProbeThread thread("Faulting");
  thread.process = [](ProbeThread&) { DivideByZero(); };
  thread.Create();
  ASSERT_TRUE(thread.WaitForThreadExit(20000));
  // The E shows that OnExit still runs after the fault in Process.
  EXPECT_EQ("SPE", thread.record->Steps());
  EXPECT_TRUE(Logger().WaitFor([](const std::string& line) {
    return line.starts_with("Unhandled exception in Process : Division by zero (code:0xc0000094)");
  }));

  win32_exception::set_report_folder("");
}

TEST_F(ThreadTest, StopEndsTheThreadsOwnSleepButNotShortOrForeignSleeps)
{
  ProbeThread thread("Sleeper");
  // The -1 marks a sleep that has not been measured, which the check for at least 0 below would
  // catch.
  std::atomic<long long> longSleep{-1}, shortSleep{-1}, afterStop{-1};
  thread.process = [&](ProbeThread& self) {
    auto start = Clock::now();
    self.Sleep(20000);
    longSleep = MillisSince(start);
    // The stop event is set now; it does not shorten sleeps of 10 ms and less.
    start = Clock::now();
    self.Sleep(5);
    shortSleep = MillisSince(start);
    start = Clock::now();
    // The stop event stays set, so this long sleep returns without waiting for another signal.
    self.Sleep(20000);
    afterStop = MillisSince(start);
  };
  thread.Create();
  // Stopping before the thread has started would leave no sleep to interrupt.
  ASSERT_TRUE(thread.StartEvent().WaitMSec(5000));
  const auto start = Clock::now();
  // The call waits for the thread to end, so the measured values below are final.
  thread.StopThread(true);
  EXPECT_LT(MillisSince(start), 5000);
  EXPECT_LT(longSleep, 5000);
  EXPECT_GE(longSleep, 0);
  EXPECT_GE(shortSleep, 5);
  EXPECT_LT(afterStop, 5000);

  // Another thread's sleep on the object is a plain sleep, stop event or not.
  const auto plain = Clock::now();
  // The caller is the test's thread, so the full 30 ms pass although the stop event is set.
  thread.Sleep(30);
  EXPECT_GE(MillisSince(plain), 30);
}

TEST_F(ThreadTest, WaitForThreadExitTimesOutWhileTheThreadRuns)
{
  ProbeThread thread("Waited");
  thread.process = UntilStopped;
  thread.Create();
  EXPECT_FALSE(thread.WaitForThreadExit(20));
  // This call just makes the request and does not wait; the next line does the waiting.
  thread.StopThread(false);
  EXPECT_TRUE(thread.WaitForThreadExit(5000));
  EXPECT_EQ("SPE", thread.record->Steps());
}

TEST_F(ThreadTest, SetPriorityMapsWindowsValues)
{
  ProbeThread thread("Priority");
  EXPECT_FALSE(thread.SetPriority(THREAD_PRIORITY_NORMAL)); // no thread
  thread.process = UntilStopped;
  thread.Create();
  // The id is read straight after Create, so Create must have stored it by the time it returns.
  const auto tid = static_cast<id_t>(thread.ThreadId());
  // The process may itself run at a nice value other than 0, so the expected values are added to
  // this one.
  const int base = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));

  // Only lowering is allowed without privileges, so the table goes down.
  struct Case
  {
    int priority;
    bool result;
    int nice; // relative to the process; ignored for idle and failures
    int policy;
  };
  // The order of the rows matters, because an unprivileged process may raise a nice value but not
  // lower it again. The 7 is no known priority: the call fails and the 10 from the row before
  // stays.
  const Case cases[] = {
      {THREAD_PRIORITY_NORMAL, true, 0, SCHED_OTHER},
      {THREAD_PRIORITY_BELOW_NORMAL, true, 5, SCHED_OTHER},
      {THREAD_PRIORITY_LOWEST, true, 10, SCHED_OTHER},
      {7, false, 10, SCHED_OTHER},
      {THREAD_PRIORITY_IDLE, true, 0, SCHED_IDLE},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.priority);
    EXPECT_EQ(c.result, thread.SetPriority(c.priority));
    EXPECT_EQ(c.policy, sched_getscheduler(static_cast<pid_t>(tid)));
    if (c.policy != SCHED_IDLE)
    {
      // Linux ends the range at 19, so a base of 12 with 10 added is expected as 19 and not 22.
      EXPECT_EQ(std::min(base + c.nice, 19), getpriority(PRIO_PROCESS, tid));
    }
  }

  // Waiting for it may lend it the waiter's priority, but gives it back.
  EXPECT_FALSE(thread.WaitForThreadExit(20));
  EXPECT_EQ(SCHED_IDLE, sched_getscheduler(static_cast<pid_t>(tid)));

  // Root may raise a priority again, which also has to take the thread out of the idle policy.
  if (geteuid() == 0)
  {
    EXPECT_TRUE(thread.SetPriority(THREAD_PRIORITY_ABOVE_NORMAL));
    EXPECT_EQ(SCHED_OTHER, sched_getscheduler(static_cast<pid_t>(tid)));
    EXPECT_EQ(std::max(base - 5, -20), getpriority(PRIO_PROCESS, tid));
  }
  thread.StopThread(true);
  EXPECT_FALSE(thread.SetPriority(THREAD_PRIORITY_NORMAL));
}

TEST_F(ThreadTest, UsageComesFromTheThreadsCpuClock)
{
  ProbeThread thread("Burner");
  EXPECT_EQ(0, thread.GetAbsoluteUsage());
  std::atomic<bool> burned{false};
  // Burns 30 ms of processor time by the thread's own clock, so time spent waiting for a processor
  // does not count. Then it stays alive, because the usage reads 0 once the thread has ended.
  thread.process = [&](ProbeThread& self) {
    timespec used{};
    do
    {
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    } while (used.tv_sec == 0 && used.tv_nsec < 30000000);
    burned = true;
    UntilStopped(self);
  };
  thread.Create();
  ASSERT_TRUE(Eventually([&] { return burned.load(); }));
  const int64_t usage = thread.GetAbsoluteUsage();
  EXPECT_GE(usage, 300000); // 30 ms in 100-ns units
  // The upper limit is 5 seconds in the same unit.
  EXPECT_LT(usage, 50000000);

  // Within one second of the start the previous sample comes back.
  const float first = thread.GetRelativeUsage();
  // Comparing floats for equality works here because the second call returns the stored sample and
  // computes nothing new.
  EXPECT_EQ(first, thread.GetRelativeUsage());
  EXPECT_GE(first, 0.0f);
  thread.StopThread(true);
  EXPECT_EQ(0, thread.GetAbsoluteUsage());
}

TEST_F(ThreadTest, CreateWhileRunningEndsTheProcess)
{
  // The threadsafe style runs the test binary anew for the child process, which avoids forking
  // while threads of earlier tests may still be alive.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // EXPECT_EXIT matches its pattern against the child's stderr, so the log has to go there.
  struct StderrLogger : VrinCommons::ILogger
  {
    void Write(int, const char* message) override { std::fprintf(stderr, "%s\n", message); }
  };
  EXPECT_EXIT(
      {
        static StderrLogger logger;
        VrinThreads::threadLogger = &logger;
        auto* thread = new ProbeThread("Twice");
        thread->process = UntilStopped;
        thread->Create();
        thread->Create();
      },
      ::testing::ExitedWithCode(1),
      "CThread::Create - fatal error creating thread- old thread id not null");
}

namespace
{
class CountingCallback : public ITimerCallback
{
public:
  // The hook is copied under the lock and called outside it, so it may call the timer or Count
  // without a deadlock. The count goes up before the hook runs, so a waiter may see the new count
  // while the hook is still busy.
  void OnTimeout() override
  {
    std::function<void(int)> hook;
    int count = 0;
    {
      std::lock_guard lock(m_mutex);
      count = ++m_count;
      m_times.push_back(Clock::now());
      hook = onCall;
    }
    if (hook)
      hook(count);
    m_cond.notify_all();
  }

  bool WaitForCount(int count)
  {
    std::unique_lock lock(m_mutex);
    return m_cond.wait_for(lock, 5s, [&] { return m_count >= count; });
  }
  int Count()
  {
    std::lock_guard lock(m_mutex);
    return m_count;
  }
  // Calls are numbered from 0, and asking for one that has not happened throws.
  Clock::time_point Time(int call)
  {
    std::lock_guard lock(m_mutex);
    return m_times.at(call);
  }

  std::function<void(int)> onCall; // set before the timer starts

private:
  std::mutex m_mutex;
  std::condition_variable m_cond;
  int m_count = 0;
  std::vector<Clock::time_point> m_times;
};
} // namespace

TEST(Timer, StartRefusesWithoutCallbackOrTimeOutOrWhileRunning)
{
  // Declared before the timers and so destroyed after them, which matters because one of them is
  // still running at the end of the test.
  CountingCallback callback;
  CTimer running(&callback);
  ASSERT_TRUE(running.Start(20000));

  CTimer withoutCallback(nullptr);
  CTimer idle(&callback);
  struct Case
  {
    CTimer* timer;
    unsigned timeout;
  };
  // The three refusals: no callback, a timeout of 0, and a timer that already runs.
  for (const Case& c : {Case{&withoutCallback, 100}, Case{&idle, 0}, Case{&running, 100}})
  {
    EXPECT_FALSE(c.timer->Start(c.timeout));
  }
  EXPECT_FALSE(withoutCallback.IsRunning());
  EXPECT_FALSE(idle.IsRunning());
  EXPECT_FALSE(idle.Stop());
  EXPECT_FALSE(idle.Restart());
  EXPECT_EQ(0, callback.Count());
}

TEST(Timer, OneShotFiresOnceAndEndsItsThread)
{
  CountingCallback callback;
  CTimer timer(&callback);
  const auto start = Clock::now();
  ASSERT_TRUE(timer.Start(50));
  EXPECT_TRUE(timer.IsRunning());
  ASSERT_TRUE(callback.WaitForCount(1));
  // The limit lies 10 ms below the timeout to allow for clocks of different resolution.
  EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(callback.Time(0) - start).count(),
            40);
  EXPECT_TRUE(timer.WaitForThreadExit(5000));
  EXPECT_FALSE(timer.IsRunning());
  EXPECT_EQ(1, callback.Count());
}

TEST(Timer, RestartAsyncFromTheCallbackFiresAgainLater)
{
  CountingCallback callback;
  CTimer timer(&callback);
  // Runs on the timer's own thread. The test for the first call keeps the timer from restarting
  // itself without end.
  callback.onCall = [&](int count) {
    if (count == 1)
      timer.RestartAsync(500);
  };
  ASSERT_TRUE(timer.Start(20));
  ASSERT_TRUE(callback.WaitForCount(2));
  EXPECT_GE(
      std::chrono::duration_cast<std::chrono::milliseconds>(callback.Time(1) - callback.Time(0))
          .count(),
      400);
  EXPECT_TRUE(timer.WaitForThreadExit(5000));
  EXPECT_EQ(2, callback.Count());
}

TEST(Timer, RestartAsyncFromAnotherThreadStartsTheWaitOver)
{
  CountingCallback callback;
  CTimer timer(&callback);
  ASSERT_TRUE(timer.Start(100));
  const auto restarted = Clock::now();
  timer.RestartAsync(600);
  ASSERT_TRUE(callback.WaitForCount(1));
  // Had the restart been ignored, the call would have come after about 100 ms, well under this
  // limit.
  EXPECT_GE(
      std::chrono::duration_cast<std::chrono::milliseconds>(callback.Time(0) - restarted).count(),
      500);
}

TEST(Timer, StopDuringTheWaitSkipsTheCallback)
{
  CountingCallback callback;
  CTimer timer(&callback);
  ASSERT_TRUE(timer.Start(20000));
  const auto start = Clock::now();
  // The wait of 20 seconds is cut short, and the timer has ended when the call returns; a second
  // Stop then finds nothing running and returns false.
  EXPECT_TRUE(timer.Stop(true));
  EXPECT_LT(MillisSince(start), 5000);
  EXPECT_FALSE(timer.IsRunning());
  EXPECT_FALSE(timer.Stop(true));
  EXPECT_EQ(0, callback.Count());
}

TEST(Timer, IntervalRepeatsUntilStoppedAndRestartKeepsTheMode)
{
  CountingCallback callback;
  {
    CTimer timer(&callback);
    ASSERT_TRUE(timer.Start(10, true));
    ASSERT_TRUE(callback.WaitForCount(3));
    EXPECT_TRUE(timer.Restart());
    EXPECT_TRUE(timer.IsRunning());
    const int before = callback.Count();
    // Two more calls after Restart show that the timer still repeats; a one-shot would have ended
    // after one.
    ASSERT_TRUE(callback.WaitForCount(before + 2));
    EXPECT_TRUE(timer.Stop(true));
    const int stopped = callback.Count();
    // Five intervals pass, enough for a timer that had not really stopped to raise the count.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(stopped, callback.Count());

    // The block ends with the timer still running, so its destructor has to stop it while the
    // callback outside the block still exists.
    ASSERT_TRUE(timer.Start(10, true));
    ASSERT_TRUE(callback.WaitForCount(stopped + 1));
  } // destroyed while running
}

TEST(Timer, FiresAcrossTheClockWrap)
{
  VrinThreads::test::SetSystemClockOffset(0);
  // Shifts the clock to 30 ms before it wraps to 0, so the 100 ms timer has to end about 70 ms
  // after the wrap. The offset is cleared first, because the reading used here must be the
  // unshifted one.
  VrinThreads::test::SetSystemClockOffset(0u - VrinThreads::SystemClockMillis() - 30);
  CountingCallback callback;
  CTimer timer(&callback);
  const auto start = Clock::now();
  ASSERT_TRUE(timer.Start(100));
  const bool fired = callback.WaitForCount(1);
  // Reset before the assertion, since a failing ASSERT_TRUE leaves the test at once and later
  // tests would run with a shifted clock.
  VrinThreads::test::SetSystemClockOffset(0);
  ASSERT_TRUE(fired);
  EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(callback.Time(0) - start).count(),
            80);
}
