/*
 * Keeps one process-wide implementation behind a mutex; Get returns a shared owner, so a caller
 * can finish with its object even after Register has replaced it.
 */
#include "core/IFileAccess.h"

#include <mutex>
#include <utility>

namespace
{

std::mutex& RegistryLock()
{
  // Built on first use, so it is ready even during static initialisation.
  static std::mutex lock;
  return lock;
}

std::shared_ptr<IFileAccess>& Registered()
{
  static std::shared_ptr<IFileAccess> access;
  return access;
}

} // namespace

void IFileAccess::Register(std::shared_ptr<IFileAccess> access)
{
  std::shared_ptr<IFileAccess> previous;
  {
    std::lock_guard<std::mutex> guard(RegistryLock());
    previous = std::exchange(Registered(), std::move(access));
  }
  // previous is released outside the lock: its destructor may do anything.
}

std::shared_ptr<IFileAccess> IFileAccess::Get()
{
  std::lock_guard<std::mutex> guard(RegistryLock());
  return Registered();
}
