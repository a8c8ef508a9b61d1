#include "core/SharedSection.h"

void CSharedCriticalSection::Lock()
{
  CScopedLock lock(m_section);
  while (m_sharedCount != 0)
    m_cond.WaitInfinite(m_section);
  // This extra level is what the caller holds once the scoped lock lets go.
  m_section.Lock();
}

void CSharedCriticalSection::LockShared()
{
  CScopedLock lock(m_section);
  ++m_sharedCount;
}

void CSharedCriticalSection::UnlockShared()
{
  CScopedLock lock(m_section);
  if (m_sharedCount > 0 && --m_sharedCount == 0)
    m_cond.NotifyAll();
}
