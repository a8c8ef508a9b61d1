#pragma once

#include <mutex>
#include <shared_mutex>

// A table of service functions that one thread may replace while others use
// it. Readers get a copy, so no service is called under the lock.
template<class Services>
class CServiceStore
{
public:
  void Set(const Services& services)
  {
    std::unique_lock lock(m_lock);
    m_services = services;
  }

  Services Get() const
  {
    std::shared_lock lock(m_lock);
    return m_services;
  }

private:
  mutable std::shared_mutex m_lock;
  Services m_services;
};
