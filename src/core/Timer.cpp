#include "core/Timer.h"

#include "core/MainLoopWake.h"
#include "core/SystemClock.h"

namespace
{
// Wrap-safe: true while `now` has not reached `end`.
bool Before(unsigned now, unsigned end)
{
  return static_cast<int>(end - now) > 0;
}
} // namespace

CTimer::CTimer(ITimerCallback* callback) : CThread("Timer"), m_callback(callback) {}

CTimer::~CTimer()
{
  if (!IsRunning())
    return;
  m_bStop = true;
  m_eventTimeout.Set();
  StopThread(true);
}

bool CTimer::IsRunning()
{
  CScopedLock lock(m_CriticalSection);
  return m_ThreadId != 0;
}

bool CTimer::Start(unsigned timeout, bool interval)
{
  if (!m_callback || timeout == 0 || IsRunning())
    return false;
  m_timeout = timeout;
  m_interval = interval;
  Create(false, 0);
  return true;
}

bool CTimer::Stop(bool wait)
{
  if (!IsRunning())
    return false;
  m_bStop = true;
  m_eventTimeout.Set();
  StopThread(wait);
  return true;
}

bool CTimer::Restart()
{
  if (!IsRunning())
    return false;
  Stop(true);
  return Start(m_timeout, m_interval);
}

void CTimer::RestartAsync(unsigned timeout)
{
  m_timeout = timeout;
  m_endTime = VrinThreads::SystemClockMillis() + timeout;
  m_eventTimeout.Set();
}

void CTimer::Process()
{
  while (!m_bStop)
  {
    const unsigned timeout = m_timeout;
    m_endTime = VrinThreads::SystemClockMillis() + timeout;
    if (m_eventTimeout.WaitMSec(timeout))
      continue; // stopped, or started over
    if (Before(VrinThreads::SystemClockMillis(), m_endTime))
      continue;

    m_callback->OnTimeout();
    // What the callback changed shows on the next pass of an idle main loop.
    VrinThreads::CMainLoopWake::Wake();

    if (m_interval)
      continue;
    if (!Before(VrinThreads::SystemClockMillis(), m_endTime))
      break;
  }
}
