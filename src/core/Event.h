#pragma once

#include "core/Condition.h"
#include "core/CriticalSection.h"

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

class CEventGroup;

// A manual- or auto-reset event. Setting an auto-reset event releases every
// thread waiting at that moment; it clears itself when the last of them
// leaves its wait, or when one thread finds it set on entering a wait.
class CEvent : public VrinThreads::NonCopyable
{
public:
  static constexpr unsigned Infinite = 0xFFFFFFFF;

  explicit CEvent(bool manualReset = false, bool signalled = false);
  ~CEvent();

  void Set();
  void Reset();
  bool Wait();
  bool WaitMSec(unsigned milliseconds);
  bool Signaled();

private:
  friend class CEventGroup;
  friend class CEventInspector; // lets tests see how many threads wait
  void AddGroup(CEventGroup* group);
  void RemoveGroup(CEventGroup* group);

  bool m_manualReset;
  bool m_signalled;
  int m_numWaits = 0;
  // Sets so far (under m_mutex); each group keeps the count it was attached
  // at. A Set counted before that can reach the group late, after a waiter
  // took the event by its flag, and must not wake the group for it again.
  uint64_t m_sets = 0;
  CCriticalSection m_groupLock;
  std::vector<std::pair<CEventGroup*, uint64_t>>* m_groups = nullptr;
  CConditionVariable m_condVar;
  CCriticalSection m_mutex;
  // Set calls still touching this event after releasing its lock; a waiter
  // released by Set may destroy the event before Set has woken everybody.
  std::atomic<int> m_setting{0};
};

// Waits on several events at once; answers the event that ended the wait.
// Every event must outlive the group, and nobody may wait on a group while it
// is destroyed.
class CEventGroup : public VrinThreads::NonCopyable
{
public:
  // A null-terminated list of events.
  explicit CEventGroup(CEvent* first, ...);
  CEventGroup(std::initializer_list<CEvent*> events);
  ~CEventGroup();

  // The event that ended the wait, or null on time-out; 0xFFFFFFFF waits
  // without limit.
  CEvent* Wait(unsigned milliseconds = CEvent::Infinite);

private:
  friend class CEvent;
  void Attach();
  void Set(CEvent* child);

  std::vector<CEvent*> m_events;
  CEvent* m_signalled = nullptr;
  CConditionVariable m_condVar;
  CCriticalSection m_mutex;
  int m_numWaits = 0;
};
