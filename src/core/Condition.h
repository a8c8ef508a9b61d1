#pragma once

#include "core/CriticalSection.h"

#include <condition_variable>

// A condition variable that waits with a recursive CCriticalSection held any
// number of times: every level is given up while asleep and taken back after.
class CConditionVariable : public VrinThreads::NonCopyable
{
public:
  static constexpr unsigned Infinite = 0xFFFFFFFF;

  // True when woken, false when the time ran out. The caller holds `section`.
  bool Wait(CCriticalSection& section, unsigned milliseconds);
  void WaitInfinite(CCriticalSection& section);

  void NotifyAll() { m_cond.notify_all(); }
  void NotifyOne() { m_cond.notify_one(); }

private:
  struct RestoreLevels;
  std::condition_variable_any m_cond;
};
