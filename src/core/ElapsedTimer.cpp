/*
 * Measures from a start tick to the present one, or to the tick frozen by Stop, in nanoseconds or
 * frame-clock units that the scale chosen at construction turns into seconds.
 */
#include "core/ElapsedTimer.h"

#include "core/FrameClock.h"

#include <time.h>

CElapsedTimer::CElapsedTimer(bool useFrameTime)
    : m_timerScale(useFrameTime ? 0.001f : 1e-9f), m_useFrameTime(useFrameTime)
{}

int64_t CElapsedTimer::GetTicks() const
{
  if (m_useFrameTime)
    return CFrameClock::GetFrameTime();
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void CElapsedTimer::Start()
{
  m_startTick = GetTicks();
  m_isRunning = true;
}

void CElapsedTimer::Stop()
{
  // A second Stop must not move the frozen end.
  if (!m_isRunning)
    return;
  m_stopTick = GetTicks();
  m_isRunning = false;
}

void CElapsedTimer::Reset()
{
  // When stopped, start equals stop, so the difference is 0.
  m_startTick = m_isRunning ? GetTicks() : m_stopTick;
}

float CElapsedTimer::GetElapsedSeconds() const
{
  const int64_t end = m_isRunning ? GetTicks() : m_stopTick;
  return static_cast<float>(static_cast<double>(end - m_startTick) * m_timerScale);
}

float CElapsedTimer::GetElapsedMilliseconds() const
{
  return GetElapsedSeconds() * 1000.0f;
}
