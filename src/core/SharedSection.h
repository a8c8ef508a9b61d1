#pragma once

#include "core/Condition.h"
#include "core/CriticalSection.h"

// Many readers or one writer. A writer waits until the readers present have
// left; readers never wait for each other. A shared holder must not ask for
// the exclusive lock.
class CSharedCriticalSection : public VrinThreads::NonCopyable
{
public:
  void Lock();
  void Unlock() { m_section.Unlock(); }
  void LockShared();
  void UnlockShared();

  void lock() { Lock(); }
  void unlock() { Unlock(); }
  void lock_shared() { LockShared(); }
  void unlock_shared() { UnlockShared(); }

private:
  CCriticalSection m_section;
  CConditionVariable m_cond;
  unsigned m_sharedCount = 0;
};

class CScopedSharedLock
{
public:
  explicit CScopedSharedLock(CSharedCriticalSection& section) : m_section(&section)
  {
    m_section->LockShared();
  }
  ~CScopedSharedLock()
  {
    if (m_owned)
      m_section->UnlockShared();
  }
  CScopedSharedLock(const CScopedSharedLock&) = delete;
  CScopedSharedLock& operator=(const CScopedSharedLock&) = delete;

  void Leave()
  {
    if (!m_owned)
      return;
    m_section->UnlockShared();
    m_owned = false;
  }

private:
  CSharedCriticalSection* m_section;
  bool m_owned = true;
};

// Exclusive holder of a CSharedCriticalSection for a scope.
class CExclusiveLock
{
public:
  explicit CExclusiveLock(CSharedCriticalSection& section) : m_section(&section)
  {
    m_section->Lock();
  }
  ~CExclusiveLock() { m_section->Unlock(); }
  CExclusiveLock(const CExclusiveLock&) = delete;
  CExclusiveLock& operator=(const CExclusiveLock&) = delete;

private:
  CSharedCriticalSection* m_section;
};
