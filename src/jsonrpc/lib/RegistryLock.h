#pragma once

#include <condition_variable>
#include <mutex>

namespace JSONRPC
{

// Many checks or one filling at a time. A filling that waits holds off new
// checks, so a steady stream of requests cannot keep a profile switch out
// for ever. Not reentrant: a holder never asks again.
class CRegistryLock
{
public:
  void LockShared()
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_writing && m_writersWaiting == 0; });
    ++m_readers;
  }
  void UnlockShared()
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only a filling waits for the last check to end.
    if (--m_readers == 0 && m_writersWaiting > 0)
      m_changed.notify_all();
  }
  void Lock()
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    ++m_writersWaiting;
    m_changed.wait(lock, [this] { return !m_writing && m_readers == 0; });
    --m_writersWaiting;
    m_writing = true;
  }
  void Unlock()
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_writing = false;
    m_changed.notify_all();
  }

private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  unsigned m_readers = 0;
  unsigned m_writersWaiting = 0;
  bool m_writing = false;
};

class CSharedRegistryLock
{
public:
  explicit CSharedRegistryLock(CRegistryLock& lock) : m_lock(lock) { m_lock.LockShared(); }
  ~CSharedRegistryLock() { m_lock.UnlockShared(); }
  CSharedRegistryLock(const CSharedRegistryLock&) = delete;
  CSharedRegistryLock& operator=(const CSharedRegistryLock&) = delete;

private:
  CRegistryLock& m_lock;
};

class CExclusiveRegistryLock
{
public:
  explicit CExclusiveRegistryLock(CRegistryLock& lock) : m_lock(lock) { m_lock.Lock(); }
  ~CExclusiveRegistryLock() { m_lock.Unlock(); }
  CExclusiveRegistryLock(const CExclusiveRegistryLock&) = delete;
  CExclusiveRegistryLock& operator=(const CExclusiveRegistryLock&) = delete;

private:
  CRegistryLock& m_lock;
};

} // namespace JSONRPC
