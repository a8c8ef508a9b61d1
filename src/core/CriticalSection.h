#pragma once

#include <atomic>
#include <mutex>

class CConditionVariable;

namespace VrinThreads
{

class NonCopyable
{
protected:
  NonCopyable() = default;
  ~NonCopyable() = default;

public:
  NonCopyable(const NonCopyable&) = delete;
  NonCopyable& operator=(const NonCopyable&) = delete;
};

// A recursive mutex that counts how often its owner holds it, so that a
// thread can give up every level for a while (Exit) and take them all back
// (Restore). The count is only meaningful to the owning thread.
template<class Mutex>
class CountingLockable
{
public:
  void Lock()
  {
    m_mutex.lock();
    ++m_count;
  }
  void Unlock()
  {
    --m_count;
    m_mutex.unlock();
  }
  bool TryLock()
  {
    if (!m_mutex.try_lock())
      return false;
    ++m_count;
    return true;
  }

  // Releases every level above `leave` held by the calling thread and returns
  // how many were released; 0 when another thread or nobody holds it.
  unsigned Exit(unsigned leave = 0)
  {
    if (!m_mutex.try_lock())
      return 0;
    const unsigned held = m_count++;
    unsigned released = 0;
    if (held > leave)
    {
      released = held - leave;
      for (unsigned i = 0; i < released; ++i)
        Unlock();
    }
    Unlock();
    return released;
  }

  void Restore(unsigned count)
  {
    for (unsigned i = 0; i < count; ++i)
      Lock();
  }

  // BasicLockable, for std::unique_lock and friends.
  void lock() { Lock(); }
  void unlock() { Unlock(); }
  bool try_lock() { return TryLock(); }

protected:
  friend class ::CConditionVariable;
  Mutex m_mutex;
  unsigned m_count = 0;
};

} // namespace VrinThreads

class CCriticalSection : public VrinThreads::CountingLockable<std::recursive_mutex>,
                         public VrinThreads::NonCopyable
{
public:
  CCriticalSection() = default;
};

class CScopedLock
{
public:
  explicit CScopedLock(CCriticalSection& section) : m_section(&section) { m_section->Lock(); }
  ~CScopedLock()
  {
    if (m_owned)
      m_section->Unlock();
  }
  CScopedLock(const CScopedLock&) = delete;
  CScopedLock& operator=(const CScopedLock&) = delete;

  void Leave()
  {
    if (!m_owned)
      return;
    m_section->Unlock();
    m_owned = false;
  }

private:
  CCriticalSection* m_section;
  bool m_owned = true;
};

// Gives up every level of a section the calling thread holds and takes them
// all back at the end of the scope, so another thread can take it meanwhile.
class CScopedExit
{
public:
  explicit CScopedExit(CCriticalSection& section) : m_section(&section), m_count(section.Exit(0)) {}
  ~CScopedExit() { m_section->Restore(m_count); }
  CScopedExit(const CScopedExit&) = delete;
  CScopedExit& operator=(const CScopedExit&) = delete;

private:
  CCriticalSection* m_section;
  unsigned m_count;
};

// One locked compare-and-exchange; returns the value found at the address.
long AtomicCompareSwap(volatile long* address, long expected, long swap);

// Busy-waits on a lock word owned by the protected object; only for a few
// instructions.
class CSpinLock
{
public:
  explicit CSpinLock(volatile long& word) : m_word(&word)
  {
    while (AtomicCompareSwap(m_word, 0, 1) != 0)
    {}
  }
  ~CSpinLock() { __atomic_store_n(m_word, 0L, __ATOMIC_RELEASE); }
  CSpinLock(const CSpinLock&) = delete;
  CSpinLock& operator=(const CSpinLock&) = delete;

private:
  volatile long* m_word;
};
