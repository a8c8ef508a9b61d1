#pragma once

#include <array>
#include <cstddef>
#include <vector>

// The process-wide GUI clock: everything drawn in one frame sees the same
// instant. Only the main thread advances it; any thread may read it.
class CFrameClock
{
public:
  // Milliseconds on the scale of the system millisecond clock; 0 at start.
  static unsigned int GetFrameTime();

  // Called by the main loop at the end of each render pass. `refreshRate` is
  // the display's refresh rate as the graphic context reports it.
  static void AdvanceFrameClock(bool flipped, bool vsync, float refreshRate);

  // The same with the system time given instead of read; the clock's own
  // tests drive it through this.
  static void AdvanceFrameClock(bool flipped, bool vsync, float refreshRate, unsigned int now);
};

// Predicts the frame time from irregular presentation times by finding the
// display's frame period among them.
class CFrameTimeSmoother
{
public:
  struct Bin
  {
    double centre;
    unsigned int count;
  };
  struct Ratio
  {
    unsigned long long numerator;
    unsigned long long denominator;
  };

  void AddPresentTime(unsigned int currentTime);
  unsigned int NextFrameTime(unsigned int currentTime);

  // The steps of an estimate, exposed for their own tests.
  static std::vector<Bin> BinIntervals(const std::vector<double>& values, double threshold,
                                       unsigned int minCount);
  static Ratio ApproximateRatio(double x);
  static std::vector<unsigned long long> GcdMultipliers(const std::vector<Bin>& bins);
  static std::vector<long long>
  IntegerMultiples(const std::vector<double>& differences, const std::vector<Bin>& bins,
                   const std::vector<unsigned long long>& multipliers);
  static double EstimatePeriod(const std::vector<double>& differences,
                               const std::vector<long long>& multiples);
  static double RoundHalfUp(double value);

private:
  // Keeps the last N values pushed, oldest first.
  template<size_t N>
  class History
  {
  public:
    void Push(double value)
    {
      m_values[(m_first + m_count) % N] = value;
      if (m_count < N)
        ++m_count;
      else
        m_first = (m_first + 1) % N;
    }
    void Clear() { m_first = m_count = 0; }
    size_t Size() const { return m_count; }
    bool Full() const { return m_count == N; }
    double operator[](size_t i) const { return m_values[(m_first + i) % N]; }
    double Newest() const { return (*this)[m_count - 1]; }
    std::vector<double> Values() const
    {
      std::vector<double> values(m_count);
      for (size_t i = 0; i < m_count; ++i)
        values[i] = (*this)[i];
      return values;
    }

  private:
    std::array<double, N> m_values{};
    size_t m_first = 0;
    size_t m_count = 0;
  };

  double EstimateFrameTime(unsigned int currentTime) const;

  History<10> m_diffs;
  History<100> m_periods;
  double m_period = 0;
  double m_lastFrameTime = 0;
  History<3> m_prevIn;
  History<3> m_prevOut;
};
