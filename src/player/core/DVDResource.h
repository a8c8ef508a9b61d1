#pragma once

#include <atomic>

// Shared by reference count: a new object holds its creator's reference and
// deletes itself when the last one is released, on whichever thread that is.
template<typename T>
class IDVDResourceCounted
{
public:
  IDVDResourceCounted() = default;
  IDVDResourceCounted(const IDVDResourceCounted&) = delete;
  IDVDResourceCounted& operator=(const IDVDResourceCounted&) = delete;
  virtual ~IDVDResourceCounted() = default;

  virtual T* AddRef()
  {
    m_refs.fetch_add(1, std::memory_order_relaxed);
    return static_cast<T*>(this);
  }

  virtual int Release()
  {
    const int count = m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0)
      delete static_cast<T*>(this);
    return count;
  }

protected:
  std::atomic<int> m_refs{1};
};
