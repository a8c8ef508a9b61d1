/*
 * Turns the monotonic clock into a 32-bit millisecond counter that starts at the first reading,
 * plus a shared atomic offset.
 */
#include "core/SystemClock.h"

#include <atomic>
#include <cstdint>
#include <time.h>

namespace VrinThreads
{

namespace
{
std::atomic<unsigned int> clockOffset{0};

uint64_t MonotonicMillis()
{
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}
} // namespace

unsigned int SystemClockMillis()
{
  const uint64_t now = MonotonicMillis();
  // Set by the first call only, which therefore reads 0 plus the offset.
  static const uint64_t base = now;
  const auto elapsed = static_cast<unsigned int>(now - base);
  return elapsed + clockOffset.load(std::memory_order_relaxed);
}

namespace test
{
void SetSystemClockOffset(unsigned int offset)
{
  clockOffset.store(offset, std::memory_order_relaxed);
}
} // namespace test

} // namespace VrinThreads
