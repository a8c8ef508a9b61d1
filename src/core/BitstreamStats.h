#pragma once

#include <cstdint>

// The bit rate of a byte stream, measured over periods of at least two
// seconds. Belongs to one thread at a time.
class BitstreamStats
{
public:
  BitstreamStats();
  virtual ~BitstreamStats() = default;

  // Restarts the count and the period.
  void Begin();
  void AddBytes(unsigned int bytes);
  void UpdateRate();

  // Bits per second; the lowest is -1.0 until the first measurement.
  double CurrentRate() const { return m_dCurrentRate; }
  double PeakRate() const { return m_dMaxRate; }
  double LowestRate() const { return m_dMinRate; }

private:
  double m_dCurrentRate = 0.0;
  double m_dMaxRate = 0.0;
  double m_dMinRate = -1.0;
  unsigned int m_nBitCount = 0;
  unsigned int m_nEstimatedBitrate = 81920;
  int64_t m_tmStart = 0;
};

namespace test
{
// Adds `offset` ticks (nanoseconds) to every counter reading of the bit-rate
// statistics, so that tests can let seconds pass at once. 0 restores it.
void SetBitstreamCounterOffset(int64_t offset);
} // namespace test
