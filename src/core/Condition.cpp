#include "core/Condition.h"

#include <chrono>

// Restores the levels released before the sleep, also when the sleep throws.
struct CConditionVariable::RestoreLevels
{
  CCriticalSection& section;
  unsigned levels;
  ~RestoreLevels()
  {
    section.m_count = 1;
    section.Restore(levels);
  }
};

bool CConditionVariable::Wait(CCriticalSection& section, unsigned milliseconds)
{
  if (milliseconds == Infinite)
  {
    WaitInfinite(section);
    return true;
  }
  RestoreLevels restore{section, section.Exit(1)};
  section.m_count = 0; // the sleep releases the last level
  return m_cond.wait_for(section.m_mutex, std::chrono::milliseconds(milliseconds)) ==
         std::cv_status::no_timeout;
}

void CConditionVariable::WaitInfinite(CCriticalSection& section)
{
  RestoreLevels restore{section, section.Exit(1)};
  section.m_count = 0;
  m_cond.wait(section.m_mutex);
}
