#pragma once

#include "core/CriticalSection.h"
#include "core/Event.h"

#include <atomic>
#include <cstdint>
#include <pthread.h>
#include <string>

// Thread priorities, in the values callers know from Windows.
constexpr int THREAD_PRIORITY_IDLE = -15;
constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;

// Work handed to a CThread without subclassing it.
class IRunnable
{
public:
  virtual void Run() = 0;
  virtual ~IRunnable() = default;
};

// The base of every thread of the system. Stopping is cooperative: StopThread
// sets m_bStop and the stop event, which the thread's own loop must look at.
// A subclass must stop its thread in its own destructor (or be auto-delete):
// the base destructor runs after the subclass is gone.
class CThread : public VrinThreads::NonCopyable
{
public:
  explicit CThread(const char* threadName);
  CThread(IRunnable* runnable, const char* threadName);
  virtual ~CThread();

  // Starts the thread; a stack size of 0 takes the default. Calling it while
  // a thread runs ends the process.
  void Create(bool autoDelete = false, unsigned stackSize = 0);

  // With `wait`, must not be called from the thread itself.
  virtual void StopThread(bool wait = true);
  // True when the thread has ended (or there was none), false on time-out.
  bool WaitForThreadExit(unsigned milliseconds);

  bool SetPriority(int priority);
  // On the thread itself, above 10 ms, a wait that a stop request ends early.
  void Sleep(unsigned milliseconds);

  // Kernel plus user time of the thread, in 100-ns units; 0 without a thread.
  int64_t GetAbsoluteUsage();
  // The share of one processor used over the last sample period of at least
  // one second; calls within that period return the previous sample.
  float GetRelativeUsage();

  // The CThread running the calling thread; null on other threads.
  static CThread* GetCurrentThread();

protected:
  virtual void OnException() {}
  virtual void OnStartup() {}
  virtual void OnExit() {}
  virtual void Process();

  std::atomic<bool> m_bStop{false};
  unsigned m_ThreadId = 0; // guarded by m_CriticalSection
  bool m_bAutoDelete = false;
  CEvent m_StopEvent{true, true};
  CEvent m_TermEvent{true, false};
  CEvent m_StartEvent{true, false};
  CCriticalSection m_CriticalSection;

private:
  struct StartGate;

  void SpawnThread(unsigned stackSize);
  static void* staticThread(void* data);
  void SetThreadInfo();
  void Action();

  pthread_t m_ThreadHandle{};
  bool m_hasHandle = false;
  IRunnable* m_pRunnable = nullptr;
  int64_t m_iLastUsage = 0;
  uint64_t m_iLastTime = 0;
  float m_fLastUsage = 0.0f;
  std::string m_ThreadName;
};
