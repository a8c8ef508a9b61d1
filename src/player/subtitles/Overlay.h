#pragma once

#include <atomic>

namespace OVERLAY
{

// What the overlay renderer builds from an overlay record and leaves attached
// to it, so that a record shown for many frames is converted once. Records
// and renderer share it by reference count across the player and GUI threads.
class COverlay
{
public:
  COverlay() = default;
  COverlay(const COverlay&) = delete;
  COverlay& operator=(const COverlay&) = delete;
  virtual ~COverlay() = default;

  COverlay* Acquire()
  {
    m_refs.fetch_add(1, std::memory_order_relaxed);
    return this;
  }

  long Release()
  {
    const long count = m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0)
      delete this;
    return count;
  }

private:
  std::atomic<long> m_refs{1};
};

} // namespace OVERLAY
