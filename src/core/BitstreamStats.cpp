/*
 * Counts bits as bytes are added and turns them into a rate once a period has lasted two seconds.
 * AddBytes reads the clock only when the count has reached 81920 bits, which spares small blocks a
 * clock call. Begin has to come first, or the period would start at clock reading 0.
 */
#include "core/BitstreamStats.h"

#include <atomic>
#include <ctime>

namespace
{
// The monotonic clock counts nanoseconds.
constexpr int64_t CounterFrequency = 1000000000;
std::atomic<int64_t> g_counterOffset{0};

int64_t CounterNow()
{
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * CounterFrequency + now.tv_nsec + g_counterOffset.load();
}
} // namespace

void test::SetBitstreamCounterOffset(int64_t offset)
{
  g_counterOffset.store(offset);
}

BitstreamStats::BitstreamStats() = default;

void BitstreamStats::Begin()
{
  m_nBitCount = 0;
  m_tmStart = CounterNow();
}

void BitstreamStats::AddBytes(unsigned int bytes)
{
  m_nBitCount += bytes * 8;
  if (m_nBitCount >= m_nEstimatedBitrate)
    UpdateRate();
}

void BitstreamStats::UpdateRate()
{
  const int64_t now = CounterNow();
  const double elapsed = static_cast<double>(now - m_tmStart) /
                         static_cast<double>(CounterFrequency);
  if (elapsed < 2.0)
    return;

  // 3000000 bits in 2.5 seconds give 1200000 bits per second.
  m_dCurrentRate = static_cast<double>(m_nBitCount) / elapsed;
  if (m_dCurrentRate > m_dMaxRate)
    m_dMaxRate = m_dCurrentRate;
  if (m_dMinRate == -1.0 || m_dCurrentRate < m_dMinRate)
    m_dMinRate = m_dCurrentRate;
  m_nBitCount = 0;
  m_tmStart = now;
}
