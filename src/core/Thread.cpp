/*
 * Runs an object's work on a detached POSIX thread and offers Win32-style priorities, stop
 * requests and CPU usage on top. Create resets the per-run state and SpawnThread starts
 * staticThread, which waits at a gate until id and handle are stored, then calls Action for
 * startup, process and exit. Stopping is cooperative: StopThread sets a flag and an event, and
 * waiting relies on m_TermEvent because a detached thread cannot be joined. m_CriticalSection
 * guards the id, the handle and m_hasHandle, which says whether those two may be used.
 */
#include "core/Thread.h"

#include "core/Exception.h"
#include "core/LogImplementation.h"
#include "core/LogLevels.h"
#include "core/SystemClock.h"
#include "core/Win32Exception.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <locale.h>
#include <memory>
#include <mutex>
#include <optional>
#include <sched.h>
#include <sys/resource.h>
#include <thread>
#include <time.h>
#include <unistd.h>

// Read once: the logger may be unhooked while a thread ends.
#define THREAD_LOG(level, ...)                                                                     \
  do                                                                                               \
  {                                                                                                \
    if (VrinCommons::ILogger* logger_ = VrinThreads::threadLogger)                                 \
      logger_->Log(level, __VA_ARGS__);                                                            \
  } while (0)

namespace
{

thread_local CThread* currentThread = nullptr;

// The nice value that THREAD_PRIORITY_NORMAL stands for.
int BaseNice()
{
  // Taken from the process's main thread on first use and kept, so later changes to that thread's
  // nice value do not shift the scale.
  static const int base = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
  return base;
}

std::optional<int> NiceFor(int priority)
{
  int offset = 0;
  switch (priority)
  {
    case THREAD_PRIORITY_LOWEST:
      offset = 10;
      break;
    case THREAD_PRIORITY_BELOW_NORMAL:
      offset = 5;
      break;
    case THREAD_PRIORITY_NORMAL:
      offset = 0;
      break;
    case THREAD_PRIORITY_ABOVE_NORMAL:
      offset = -5;
      break;
    case THREAD_PRIORITY_HIGHEST:
      offset = -10;
      break;
    case THREAD_PRIORITY_TIME_CRITICAL:
      offset = -20;
      break;
    default:
      return std::nullopt;
  }
  // Clamped to the kernel's nice range: with a base of 15, THREAD_PRIORITY_LOWEST gives 25 and
  // becomes 19.
  return std::clamp(BaseNice() + offset, -20, 19);
}

// Works on one thread, since Linux takes a thread id for PRIO_PROCESS. Returns false for an
// unknown priority value or when the kernel refuses the change.
bool ApplyPriority(pid_t tid, int priority)
{
  sched_param param{};
  if (priority == THREAD_PRIORITY_IDLE)
    return sched_setscheduler(tid, SCHED_IDLE, &param) == 0;
  const std::optional<int> nice = NiceFor(priority);
  if (!nice)
    return false;
  // The nice value has no influence under SCHED_IDLE, so a thread leaving idle priority must
  // return to SCHED_OTHER first.
  if (sched_getscheduler(tid) == SCHED_IDLE && sched_setscheduler(tid, SCHED_OTHER, &param) != 0)
    return false;
  return setpriority(PRIO_PROCESS, static_cast<id_t>(tid), *nice) == 0;
}

// The priority value nearest to what the thread has now.
std::optional<int> ReadPriority(pid_t tid)
{
  const int policy = sched_getscheduler(tid);
  if (policy < 0)
    return std::nullopt;
  if (policy == SCHED_IDLE)
    return THREAD_PRIORITY_IDLE;
  // getpriority can return -1 as a real nice value; only errno, cleared beforehand, tells that
  // from a failure.
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
  if (nice == -1 && errno != 0)
    return std::nullopt;
  // The limits lie about halfway between the offsets NiceFor uses, so values clamped or set
  // elsewhere still map to a neighbour. An offset of 7 is nearer to 5 than to 10 and reads as
  // below normal.
  const int offset = nice - BaseNice();
  if (offset >= 8)
    return THREAD_PRIORITY_LOWEST;
  if (offset >= 3)
    return THREAD_PRIORITY_BELOW_NORMAL;
  if (offset > -3)
    return THREAD_PRIORITY_NORMAL;
  if (offset > -8)
    return THREAD_PRIORITY_ABOVE_NORMAL;
  if (offset > -15)
    return THREAD_PRIORITY_HIGHEST;
  return THREAD_PRIORITY_TIME_CRITICAL;
}

// The thread's own copy of the global locale, with "C" number formatting.
class ThreadLocale
{
public:
  ThreadLocale()
  {
    locale_t base = duplocale(LC_GLOBAL_LOCALE);
    if (!base)
      return;
    // On success newlocale takes over base, so only the result is freed later. On failure base is
    // still ours and must be freed here, and the thread stays on the global locale.
    m_locale = newlocale(LC_NUMERIC_MASK, "C", base);
    if (!m_locale)
    {
      freelocale(base);
      return;
    }
    uselocale(m_locale);
  }
  ~ThreadLocale()
  {
    if (!m_locale)
      return;
    // A locale must not be freed while the thread still uses it, so switch back first.
    uselocale(LC_GLOBAL_LOCALE);
    freelocale(m_locale);
  }
  ThreadLocale(const ThreadLocale&) = delete;
  ThreadLocale& operator=(const ThreadLocale&) = delete;

private:
  locale_t m_locale = nullptr;
};

} // namespace

// Holds a new thread back until its creator has stored id and handle, as a
// thread created suspended would be. Shared, so neither side outlives it.
struct CThread::StartGate
{
  CThread* thread = nullptr;
  std::mutex mutex;
  std::condition_variable cond;
  // Stays 0 until the new thread reports its kernel id; both waits test a field, so an early
  // notification or a spurious wakeup does no harm.
  pid_t tid = 0;
  bool resumed = false;
};

CThread::CThread(const char* threadName) : CThread(nullptr, threadName) {}

CThread::CThread(IRunnable* runnable, const char* threadName)
    : m_pRunnable(runnable), m_ThreadName(threadName ? threadName : "")
{}

CThread::~CThread()
{
  CThread::StopThread(true);
}

// A nonzero id means an earlier run has not ended, and that exits the whole process. After a
// finished run the id is 0 again and the object can be started anew.
void CThread::Create(bool autoDelete, unsigned stackSize)
{
  {
    CScopedLock lock(m_CriticalSection);
    if (m_ThreadId != 0)
    {
      THREAD_LOG(LOGERROR, "%s - fatal error creating thread- old thread id not null",
                 "CThread::Create");
      std::exit(1);
    }
  }
  // Milliseconds times 10000 gives units of 100 ns, the same unit GetAbsoluteUsage returns.
  m_iLastTime = static_cast<uint64_t>(VrinThreads::SystemClockMillis()) * 10000;
  m_iLastUsage = 0;
  m_fLastUsage = 0.0f;
  m_bAutoDelete = autoDelete;
  m_bStop = false;
  // Reset before the thread exists; later, this could wipe out a signal the new run has already
  // set.
  m_StopEvent.Reset();
  m_TermEvent.Reset();
  m_StartEvent.Reset();
  SpawnThread(stackSize);
}

void CThread::SpawnThread(unsigned stackSize)
{
  auto gate = std::make_shared<StartGate>();
  gate->thread = this;
  // pthread_create passes a single pointer, so the shared_ptr itself goes on the heap. The new
  // thread deletes it, or the error path below if no thread was started.
  auto* argument = new std::shared_ptr<StartGate>(gate);

  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  int error = 0;
  // Zero keeps the system's default size; sizes below PTHREAD_STACK_MIN would be rejected, so they
  // are raised to it.
  if (stackSize != 0)
    error = pthread_attr_setstacksize(&attr, std::max<size_t>(stackSize, PTHREAD_STACK_MIN));
  pthread_t handle{};
  if (error == 0)
    error = pthread_create(&handle, &attr, &CThread::staticThread, argument);
  pthread_attr_destroy(&attr);
  if (error != 0)
  {
    delete argument;
    THREAD_LOG(LOGERROR, "%s - fatal error %d creating thread", "CThread::SpawnThread", error);
    return;
  }

  pid_t tid = 0;
  {
    std::unique_lock lock(gate->mutex);
    gate->cond.wait(lock, [&] { return gate->tid != 0; });
    tid = gate->tid;
  }
  {
    CScopedLock lock(m_CriticalSection);
    // Stored before the gate opens. Otherwise a short-lived thread could clear these fields first
    // and leave a stale id behind.
    m_ThreadHandle = handle;
    m_hasHandle = true;
    m_ThreadId = static_cast<unsigned>(tid);
  }
  // An auto-delete object may be gone as soon as its thread runs.
  std::lock_guard lock(gate->mutex);
  // From here on no member may be touched; the gate stays valid through the local shared_ptr.
  gate->resumed = true;
  gate->cond.notify_all();
}

void* CThread::staticThread(void* data)
{
  CThread* thread = nullptr;
  {
    auto* argument = static_cast<std::shared_ptr<StartGate>*>(data);
    const std::shared_ptr<StartGate> gate = std::move(*argument);
    delete argument;
    std::unique_lock lock(gate->mutex);
    gate->tid = gettid();
    gate->cond.notify_all();
    gate->cond.wait(lock, [&] { return gate->resumed; });
    thread = gate->thread;
  }
  if (!thread)
  {
    THREAD_LOG(LOGERROR, "%s, sanity failed. thread is NULL.", "CThread::staticThread");
    return reinterpret_cast<void*>(1);
  }

  // The object may delete itself in Action.
  const std::string name = thread->m_ThreadName;
  // Kept for the final log lines, as m_ThreadId is cleared and the object may be gone by then.
  const unsigned long long id = static_cast<unsigned>(gettid());
  const bool autoDelete = thread->m_bAutoDelete;

  thread->SetThreadInfo();
  THREAD_LOG(LOGDEBUG, "Thread %s start, auto delete: %s", name.c_str(),
             autoDelete ? "true" : "false");
  currentThread = thread;
  thread->m_StartEvent.Set();

  thread->Action();

  {
    // The event is set under the lock, so a waiter in WaitForThreadExit cannot get past its second
    // lock, and perhaps destroy the object, before this block is done with it.
    CScopedLock lock(thread->m_CriticalSection);
    thread->m_ThreadId = 0;
    thread->m_TermEvent.Set();
    thread->m_hasHandle = false;
  }
  currentThread = nullptr;

  if (autoDelete)
  {
    THREAD_LOG(LOGDEBUG, "Thread %s %llu terminating (autodelete)", name.c_str(), id);
    // The destructor calls StopThread(true), which finds m_hasHandle false and so does not wait
    // for its own thread.
    delete thread;
  }
  else
  {
    THREAD_LOG(LOGDEBUG, "Thread %s %llu terminating", name.c_str(), id);
  }
  return nullptr;
}

void CThread::SetThreadInfo()
{
  // The kernel keeps 15 characters of a thread name.
  pthread_setname_np(pthread_self(), m_ThreadName.substr(0, 15).c_str());
  // Built on the first call in each thread and destroyed when that thread ends.
  static thread_local ThreadLocale locale;
  win32_exception::install_handler();
}

// Each stage has its own try block, so no exception leaves the thread function and a failing
// Process is still followed by OnExit. After a failed OnStartup an auto-delete thread skips the
// rest, while others carry on with Process.
void CThread::Action()
{
  try
  {
    OnStartup();
  }
  catch (const VrinCommons::UncheckedException& e)
  {
    e.LogThrowMessage("OnStartup");
    if (m_bAutoDelete)
      return;
  }
  catch (...)
  {
    THREAD_LOG(LOGERROR,
               "%s - thread %s, Unhandled exception caught in thread startup, aborting. auto "
               "delete: %d",
               "CThread::Action", m_ThreadName.c_str(), m_bAutoDelete);
    if (m_bAutoDelete)
      return;
  }

  try
  {
    Process();
  }
  catch (const VrinCommons::UncheckedException& e)
  {
    e.LogThrowMessage("Process");
  }
  catch (...)
  {
    THREAD_LOG(LOGERROR,
               "%s - thread %s, Unhandled exception caught in thread process, aborting. auto "
               "delete: %d",
               "CThread::Action", m_ThreadName.c_str(), m_bAutoDelete);
  }

  try
  {
    OnExit();
  }
  catch (const VrinCommons::UncheckedException& e)
  {
    e.LogThrowMessage("OnExit");
  }
  catch (...)
  {
    THREAD_LOG(LOGERROR,
               "%s - thread %s, Unhandled exception caught in thread OnExit, aborting. auto "
               "delete: %d",
               "CThread::Action", m_ThreadName.c_str(), m_bAutoDelete);
  }
}

void CThread::Process()
{
  if (m_pRunnable)
    m_pRunnable->Run();
}

void CThread::StopThread(bool wait)
{
  // The flag is set before the event, so a thread woken by the event already finds it set.
  m_bStop = true;
  m_StopEvent.Set();
  bool running = false;
  {
    CScopedLock lock(m_CriticalSection);
    running = m_hasHandle;
  }
  if (running && wait)
    WaitForThreadExit(CEvent::Infinite);
}

// Returns true at once when no thread is running; otherwise returns the result of waiting for
// m_TermEvent.
bool CThread::WaitForThreadExit(unsigned milliseconds)
{
  CScopedLock lock(m_CriticalSection);
  if (!m_hasHandle)
    return true;

  // A low-priority thread being waited for must not be starved.
  const auto tid = static_cast<pid_t>(m_ThreadId);
  const std::optional<int> threadPriority = ReadPriority(tid);
  const std::optional<int> callerPriority = ReadPriority(gettid());
  bool raised = false;
  if (threadPriority && callerPriority && *threadPriority < *callerPriority)
    raised = ApplyPriority(tid, *callerPriority);

  // The ending thread needs this lock to set m_TermEvent, so waiting while holding it would
  // deadlock.
  lock.Leave();
  const bool ended = milliseconds == CEvent::Infinite ? m_TermEvent.Wait()
                                                      : m_TermEvent.WaitMSec(milliseconds);
  CScopedLock relock(m_CriticalSection);
  // Once the thread has ended, the kernel may give its id to another thread, so the old priority
  // is restored only while m_hasHandle holds.
  if (raised && m_hasHandle)
    ApplyPriority(tid, *threadPriority);
  return ended;
}

bool CThread::SetPriority(int priority)
{
  CScopedLock lock(m_CriticalSection);
  if (!m_hasHandle)
    return false;
  return ApplyPriority(static_cast<pid_t>(m_ThreadId), priority);
}

void CThread::Sleep(unsigned milliseconds)
{
  // On the object's own thread a longer sleep waits for the stop event, so StopThread can cut it
  // short. Up to 10 ms, or on another thread, it is a plain sleep of the caller.
  if (milliseconds > 10 && GetCurrentThread() == this)
  {
    m_StopEvent.WaitMSec(milliseconds);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

int64_t CThread::GetAbsoluteUsage()
{
  CScopedLock lock(m_CriticalSection);
  if (!m_hasHandle)
    return 0;
  clockid_t clock{};
  // The handle is valid here: an ending thread must take this lock to clear m_hasHandle before it
  // exits.
  if (pthread_getcpuclockid(m_ThreadHandle, &clock) != 0)
    return 0;
  timespec used{};
  if (clock_gettime(clock, &used) != 0)
    return 0;
  // CPU time in units of 100 ns: 1.5 s gives 15000000.
  return static_cast<int64_t>(used.tv_sec) * 10000000 + used.tv_nsec / 100;
}

// Share of one CPU used since the last sample: 5000000 units (0.5 s) over 2000 ms is 5000000 /
// 20000000 = 0.25. While the stored usage is 0, a call only records a baseline and returns the
// previous result.
float CThread::GetRelativeUsage()
{
  const unsigned nowMillis = VrinThreads::SystemClockMillis();
  // In clock milliseconds, so that a sample period spanning the clock's wrap still counts.
  const unsigned elapsedMillis = nowMillis - static_cast<unsigned>(m_iLastTime / 10000);
  // Samples less than a second apart return the last result and leave the baseline alone. Unsigned
  // subtraction handles the wrap: from 4294967000 to 704 is 1000 ms.
  if (elapsedMillis < 1000)
    return m_fLastUsage;

  const int64_t usage = GetAbsoluteUsage();
  // A thread that has ended reads 0; that is no negative share.
  if (m_iLastUsage != 0 && m_iLastTime != 0)
    m_fLastUsage = usage < m_iLastUsage
                       ? 0.0f
                       : static_cast<float>(static_cast<double>(usage - m_iLastUsage) /
                                            (static_cast<double>(elapsedMillis) * 10000.0));
  m_iLastUsage = usage;
  m_iLastTime = static_cast<uint64_t>(nowMillis) * 10000;
  return m_fLastUsage;
}

CThread* CThread::GetCurrentThread()
{
  return currentThread;
}
