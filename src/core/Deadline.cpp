/*
 * Keeps a start tick and a duration and compares the elapsed ticks with them on each query.
 * MillisLeft gives 0 exactly when IsTimePast gives true: after 30 of 100 ms, 70 remain.
 */
#include "core/Deadline.h"

#include "core/SystemClock.h"

void CDeadline::Set(unsigned milliseconds)
{
  m_start = VrinThreads::SystemClockMillis();
  m_duration = milliseconds;
}

unsigned CDeadline::MillisLeft() const
{
  if (m_duration == Infinite)
    return Infinite;
  if (m_duration == 0)
    return 0;
  // Unsigned difference, so a deadline spanning the clock's wrap still counts down.
  const unsigned elapsed = VrinThreads::SystemClockMillis() - m_start;
  return elapsed < m_duration ? m_duration - elapsed : 0;
}

bool CDeadline::IsTimePast() const
{
  if (m_duration == Infinite)
    return false;
  if (m_duration == 0)
    return true;
  return VrinThreads::SystemClockMillis() - m_start >= m_duration;
}
