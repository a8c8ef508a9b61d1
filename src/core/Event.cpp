/*
 * Implements an event flag and groups that wait for one of several events. Set raises the flag
 * under the event's mutex, wakes the direct waiters, then hands the event to the attached groups.
 * Locks nest in one order: an event's m_groupLock, then a group's mutex, then an event's mutex;
 * Set therefore releases its own mutex before taking m_groupLock.
 */
#include "core/Event.h"

#include "core/Deadline.h"

#include <algorithm>
#include <cstdarg>
#include <thread>

namespace
{

// A condition variable bound to the value whose becoming non-zero ends a wait.
// The caller holds the section; every level of it is given up while asleep.
template<class T>
class CFlagCondition
{
public:
  CFlagCondition(CConditionVariable& cond, T& watched) : m_cond(&cond), m_watched(&watched) {}

  bool Wait(CCriticalSection& section, unsigned milliseconds)
  {
    if (Done())
      return true;
    if (milliseconds == 0)
    {
      m_cond->Wait(section, 0);
      return Done();
    }
    // Fixed once, so early wake-ups don't lengthen the wait: woken after 30 of 100 ms without the
    // flag, it sleeps for the remaining 70.
    CDeadline deadline(milliseconds);
    unsigned left = milliseconds;
    for (;;)
    {
      m_cond->Wait(section, left);
      // Tested before the time left, so a flag raised just as the time runs out still counts.
      if (Done())
        return true;
      left = deadline.MillisLeft();
      if (left == 0)
        return false;
    }
  }

  void WaitInfinite(CCriticalSection& section)
  {
    while (!Done())
      m_cond->WaitInfinite(section);
  }

private:
  bool Done() const { return static_cast<bool>(*m_watched); }

  CConditionVariable* m_cond;
  T* m_watched;
};

} // namespace

CEvent::CEvent(bool manualReset, bool signalled)
    : m_manualReset(manualReset), m_signalled(signalled)
{}

CEvent::~CEvent()
{
  // A waiter may see the flag and destroy the event while Set is still notifying. This holds the
  // members until every such Set has made its final decrement.
  while (m_setting.load(std::memory_order_acquire) != 0)
    std::this_thread::yield();
  delete m_groups;
}

void CEvent::Set()
{
  uint64_t set = 0;
  {
    CScopedLock lock(m_mutex);
    m_signalled = true;
    set = ++m_sets;
    // Counted under the mutex, so whoever sees the flag raised by this call also sees the count.
    m_setting.fetch_add(1, std::memory_order_relaxed);
  }
  m_condVar.NotifyAll();
  {
    CScopedLock lock(m_groupLock);
    if (m_groups)
    {
      // A group attached after the flag went up finds the flag itself.
      for (const auto& [group, attachedAt] : *m_groups)
        if (attachedAt < set)
          group->Set(this);
    }
  }
  m_setting.fetch_sub(1, std::memory_order_release);
}

void CEvent::Reset()
{
  CScopedLock lock(m_mutex);
  m_signalled = false;
}

bool CEvent::Signaled()
{
  CScopedLock lock(m_mutex);
  return m_signalled;
}

bool CEvent::Wait()
{
  CScopedLock lock(m_mutex);
  ++m_numWaits;
  CFlagCondition<bool>(m_condVar, m_signalled).WaitInfinite(m_mutex);
  const bool result = m_signalled;
  // Only the last waiter to leave clears an auto-reset event, so with three threads waiting, one
  // Set can release all three.
  if (--m_numWaits == 0 && !m_manualReset)
    m_signalled = false;
  return result;
}

bool CEvent::WaitMSec(unsigned milliseconds)
{
  CScopedLock lock(m_mutex);
  ++m_numWaits;
  CFlagCondition<bool>(m_condVar, m_signalled).Wait(m_mutex, milliseconds);
  const bool result = m_signalled;
  if (--m_numWaits == 0 && !m_manualReset)
    m_signalled = false;
  return result;
}

void CEvent::AddGroup(CEventGroup* group)
{
  CScopedLock lock(m_groupLock);
  if (!m_groups)
    m_groups = new std::vector<std::pair<CEventGroup*, uint64_t>>();
  // Records how many Sets came before the attachment. With 4 recorded, a late delivery from the
  // fourth Set is skipped (4 < 4 is false), while the fifth is passed on.
  uint64_t sets = 0;
  {
    CScopedLock lock(m_mutex);
    sets = m_sets;
  }
  m_groups->emplace_back(group, sets);
}

void CEvent::RemoveGroup(CEventGroup* group)
{
  CScopedLock lock(m_groupLock);
  if (!m_groups)
    return;
  const auto it = std::find_if(m_groups->begin(), m_groups->end(),
                               [group](const auto& entry) { return entry.first == group; });
  if (it != m_groups->end())
    m_groups->erase(it);
  if (!m_groups->empty())
    return;
  delete m_groups;
  m_groups = nullptr;
}

// The arguments must end with a null CEvent*, which stops the loop.
CEventGroup::CEventGroup(CEvent* first, ...)
{
  va_list args;
  va_start(args, first);
  for (CEvent* event = first; event; event = va_arg(args, CEvent*))
    m_events.push_back(event);
  va_end(args);
  Attach();
}

CEventGroup::CEventGroup(std::initializer_list<CEvent*> events) : m_events(events)
{
  Attach();
}

void CEventGroup::Attach()
{
  for (CEvent* event : m_events)
    event->AddGroup(this);
}

CEventGroup::~CEventGroup()
{
  // The group holds plain pointers, so its events must outlive it.
  for (CEvent* event : m_events)
    event->RemoveGroup(this);
}

void CEventGroup::Set(CEvent* child)
{
  CScopedLock lock(m_mutex);
  m_signalled = child;
  m_condVar.NotifyAll();
}

CEvent* CEventGroup::Wait(unsigned milliseconds)
{
  CScopedLock lock(m_mutex);
  ++m_numWaits;

  m_signalled = nullptr;
  // Finds events raised before this wait; the earliest in the list wins. The group's mutex is held
  // from here until the sleep, so a Set arriving in between blocks in CEventGroup::Set and its
  // wake-up is not lost.
  for (CEvent* event : m_events)
  {
    if (event->Signaled())
    {
      m_signalled = event;
      break;
    }
  }

  if (!m_signalled)
  {
    CFlagCondition<CEvent*> condition(m_condVar, m_signalled);
    if (milliseconds == CEvent::Infinite)
      condition.WaitInfinite(m_mutex);
    else
      condition.Wait(m_mutex, milliseconds);
  }

  --m_numWaits;
  CEvent* const result = m_signalled;
  if (m_numWaits == 0 && result)
  {
    // The last group waiter takes the event as one of its own waiters would.
    CScopedLock eventLock(result->m_mutex);
    // Joins the event's own waiter count: if a thread is still inside that event's Wait, the count
    // does not drop to 0 and the flag is left for it.
    ++result->m_numWaits;
    CFlagCondition<bool>(result->m_condVar, result->m_signalled).Wait(result->m_mutex, 0);
    if (--result->m_numWaits == 0 && !result->m_manualReset)
      result->m_signalled = false;
    m_signalled = nullptr;
  }
  return result;
}
