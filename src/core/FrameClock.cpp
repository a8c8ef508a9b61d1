/*
 * Moves one process-wide millisecond time forward, frame by frame. With vsync it adds whole frame
 * durations until it reaches the system clock. Without, a smoother sorts recent present intervals
 * into bins, relates the bins to a common period, fits that period by least squares and averages
 * the fits to predict the next frame. A new present is fed in before the prediction is asked for,
 * so that it counts. Only the stored time is atomic; the smoother has no lock, so one thread must
 * do all the advancing.
 */
#include "core/FrameClock.h"

#include "core/SystemClock.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace
{
std::atomic<unsigned int> g_frameTime{0};
CFrameTimeSmoother g_frameTimeSmoother;

constexpr double binThreshold = 0.15;
constexpr unsigned int binMinCount = 2;
constexpr double periodJump = 0.10;
constexpr int maxRatioTerms = 6;
constexpr double frameTimeWrap = 4294967295.0;
} // namespace

unsigned int CFrameClock::GetFrameTime()
{
  return g_frameTime.load(std::memory_order_relaxed);
}

void CFrameClock::AdvanceFrameClock(bool flipped, bool vsync, float refreshRate)
{
  AdvanceFrameClock(flipped, vsync, refreshRate, VrinThreads::SystemClockMillis());
}

void CFrameClock::AdvanceFrameClock(bool flipped, bool vsync, float refreshRate, unsigned int now)
{
  if (!vsync)
  {
    if (flipped)
      g_frameTimeSmoother.AddPresentTime(now);
    g_frameTime.store(g_frameTimeSmoother.NextFrameTime(now), std::memory_order_relaxed);
    return;
  }

  const unsigned int start = g_frameTime.load(std::memory_order_relaxed);
  // A rate the context cannot report gives no frame duration to step by, and
  // a step of 0 would never reach now: follow the system clock instead.
  const double duration = (refreshRate > 0) ? std::floor(1000.0 / refreshRate) : 0.0;
  // A rate above 1000 Hz floors to 0 and also ends here; the upper bound keeps the cast below
  // within unsigned range.
  if (!(duration >= 1.0 && duration < 4294967296.0))
  {
    if (start < now)
      g_frameTime.store(now, std::memory_order_relaxed);
    return;
  }

  const unsigned int step = static_cast<unsigned int>(duration);
  unsigned int frameTime = start;
  // Ends on the first step at or past now: at 60 Hz the step is 16, so 1000 with now at 1040
  // becomes 1048. A time already at or ahead of now stays.
  while (frameTime < now)
  {
    frameTime += step;
    // A sum below start has wrapped round; without the break the loop would climb towards now all
    // over again.
    if (frameTime < start)
      break;
  }
  g_frameTime.store(frameTime, std::memory_order_relaxed);
}

double CFrameTimeSmoother::RoundHalfUp(double value)
{
  return std::floor(value + 0.5);
}

std::vector<CFrameTimeSmoother::Bin>
CFrameTimeSmoother::BinIntervals(const std::vector<double>& values, double threshold,
                                 unsigned int minCount)
{
  std::vector<Bin> bins;
  // The first bin that fits takes the value and its centre becomes the running mean. With a
  // threshold of 0.15, 16 opens a bin, 17 moves it to 16.5, and 33 opens another.
  for (double value : values)
  {
    const auto fits = [&](const Bin& bin) {
      return std::fabs(value - bin.centre) < threshold * bin.centre;
    };
    const auto bin = std::find_if(bins.begin(), bins.end(), fits);
    if (bin == bins.end())
    {
      bins.push_back({value, 1});
      continue;
    }
    bin->centre = (bin->centre * bin->count + value) / (bin->count + 1);
    ++bin->count;
  }
  // Drops stray intervals, and centres near zero that later steps would divide by.
  std::erase_if(bins,
                [minCount](const Bin& bin) { return bin.count < minCount || bin.centre < 0.05; });
  return bins;
}

CFrameTimeSmoother::Ratio CFrameTimeSmoother::ApproximateRatio(double x)
{
  // Convergents of the continued fraction; kept in doubles until the end so
  // that a large first term cannot overflow.
  double p = 1, q = 0;
  double pBefore = 0, qBefore = 1;
  for (int term = 0; term < maxRatioTerms; ++term)
  {
    const double a = std::floor(x);
    if (x - a >= 1)
      break;
    const double pNext = a * p + pBefore;
    const double qNext = a * q + qBefore;
    // Keeps the ratio simple by stopping once both terms exceed 2: 1.34 gives 1/1, then 3/2, and
    // 4/3 is refused, so the answer is 3/2.
    if (std::min(pNext, qNext) > 2)
      break;
    pBefore = p;
    qBefore = q;
    p = pNext;
    q = qNext;
    if (x == a)
      break;
    x = 1 / (x - a);
  }
  return {static_cast<unsigned long long>(p), static_cast<unsigned long long>(q)};
}

// Finds how many common periods each bin spans. Centres 20 and 30 give ratios 1/1 and 3/2, hence
// multipliers 2 and 3 of a period of 10. Ratios to the smallest centre are at least 1, so
// denominators are 1 or 2 and the division is exact.
std::vector<unsigned long long> CFrameTimeSmoother::GcdMultipliers(const std::vector<Bin>& bins)
{
  if (bins.empty())
    return {};
  const auto smallest = std::min_element(
      bins.begin(), bins.end(), [](const Bin& l, const Bin& r) { return l.centre < r.centre; });

  std::vector<Ratio> ratios;
  unsigned long long largestDenominator = 1;
  for (auto bin = bins.begin(); bin != bins.end(); ++bin)
  {
    const Ratio ratio = (bin == smallest) ? Ratio{1, 1}
                                          : ApproximateRatio(bin->centre / smallest->centre);
    largestDenominator = std::max(largestDenominator, ratio.denominator);
    ratios.push_back(ratio);
  }

  std::vector<unsigned long long> multipliers;
  for (const Ratio& ratio : ratios)
    multipliers.push_back(ratio.numerator * largestDenominator / ratio.denominator);
  return multipliers;
}

std::vector<long long>
CFrameTimeSmoother::IntegerMultiples(const std::vector<double>& differences,
                                     const std::vector<Bin>& bins,
                                     const std::vector<unsigned long long>& multipliers)
{
  std::vector<long long> multiples;
  for (double difference : differences)
  {
    size_t best = 0;
    double bestError = 0;
    for (size_t i = 0; i < bins.size(); ++i)
    {
      // The error is the distance to the nearest whole multiple of the centre. For 31, bin 20 is
      // off by 9 and bin 30 by 1, so bin 30 wins, and its multiplier 3 makes 31 three periods.
      const double error = difference - bins[i].centre * RoundHalfUp(difference / bins[i].centre);
      if (i == 0 || error * error < bestError)
      {
        best = i;
        bestError = error * error;
      }
    }
    const double periods = RoundHalfUp(difference / bins[best].centre);
    multiples.push_back(static_cast<long long>(periods) *
                        static_cast<long long>(multipliers[best]));
  }
  return multiples;
}

// Least-squares fit of difference = n * period, in which longer intervals weigh more: 20 and 31
// with multiples 2 and 3 give 133 / 13, about 10.23.
double CFrameTimeSmoother::EstimatePeriod(const std::vector<double>& differences,
                                          const std::vector<long long>& multiples)
{
  double sumProducts = 0;
  double sumSquares = 0;
  for (size_t i = 0; i < differences.size(); ++i)
  {
    const double n = static_cast<double>(multiples[i]);
    sumProducts += n * differences[i];
    sumSquares += n * n;
  }
  return sumProducts / sumSquares;
}

void CFrameTimeSmoother::AddPresentTime(unsigned int currentTime)
{
  const double time = currentTime;
  const double interval = m_prevIn.Size() ? time - m_prevIn.Newest() : time;
  if (interval != 0)
    m_diffs.Push(interval);

  const std::vector<double> differences = m_diffs.Values();
  const std::vector<Bin> bins = BinIntervals(differences, binThreshold, binMinCount);
  if (!bins.empty() && m_diffs.Full())
  {
    const std::vector<unsigned long long> multipliers = GcdMultipliers(bins);
    const std::vector<long long> multiples = IntegerMultiples(differences, bins, multipliers);
    const double estimate = EstimatePeriod(differences, multiples);

    // An estimate over a tenth away from the average starts the average afresh, so a changed rate
    // is not blended with old estimates.
    if (std::fabs(estimate - m_period) > periodJump * m_period)
    {
      m_periods.Clear();
      m_period = 0;
    }
    const double count = static_cast<double>(m_periods.Size());
    if (!m_periods.Full())
      m_period = (m_period * count + estimate) / (count + 1);
    else
      m_period += (estimate - m_periods[0]) / count;
    // Pushed only after the average is updated, because a full history overwrites the oldest
    // estimate, which the update has to subtract.
    m_periods.Push(estimate);
  }

  // Estimated before the histories grow, so the new time is not compared with itself; both are
  // pushed together to keep their indexes paired.
  const double frameTime = EstimateFrameTime(currentTime);
  m_prevIn.Push(time);
  m_prevOut.Push(frameTime);
}

double CFrameTimeSmoother::EstimateFrameTime(unsigned int currentTime) const
{
  const double time = currentTime;
  if (m_period == 0 || m_prevIn.Size() == 0)
    return time;

  std::vector<double> candidates;
  // Each past present predicts this one by adding whole periods to its smoothed time. The median
  // keeps one late present from shifting the result, which still lies at least a period after the
  // newest output.
  for (size_t i = 0; i < m_prevIn.Size(); ++i)
    candidates.push_back(m_prevOut[i] + m_period * RoundHalfUp((time - m_prevIn[i]) / m_period));
  std::sort(candidates.begin(), candidates.end());
  const double median = candidates[(candidates.size() - 1) / 2];
  return std::max(median, m_prevOut.Newest() + m_period);
}

unsigned int CFrameTimeSmoother::NextFrameTime(unsigned int currentTime)
{
  // Until a period is known, the system time passes through unsmoothed.
  if (m_period == 0)
    return currentTime;

  double frameTime = std::max(EstimateFrameTime(currentTime), m_lastFrameTime + m_period);
  // Brought back into unsigned range before the cast, which is undefined for larger values.
  if (frameTime >= frameTimeWrap)
    frameTime = std::fmod(frameTime, frameTimeWrap);
  m_lastFrameTime = frameTime;
  return static_cast<unsigned int>(std::floor(frameTime + 0.5));
}
