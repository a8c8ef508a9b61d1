/*
 * Evens out timestamps whose spacing repeats in a cycle. Add keeps the differences between
 * successive timestamps in a ring; once that is full, FindPattern looks for a cycle and
 * MatchesStored checks that it continues the stored one. When it does, m_correction becomes the
 * amount that brings the latest timestamp onto an evenly spaced line. Flush drops the history and
 * the cycle, but keeps the counters and the last lost pattern.
 */
#include "player/videoplayer/PullupCorrection.h"

#include "core/Log.h"
#include "player/PlayerTime.h"
#include "player/streams/codecs/DVDCodecUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace
{

constexpr double MaxDifference = 2500.0;

bool Equal(double a, double b)
{
  return std::fabs(a - b) < MaxDifference;
}

} // namespace

CPullupCorrection::CPullupCorrection()
{
  ResetCounters();
  Flush();
}

void CPullupCorrection::ResetCounters()
{
  m_patternLosses = 0;
  m_patternChanges = 0;
  m_maxFrameDuration = NOPTS_VALUE;
  m_minFrameDuration = NOPTS_VALUE;
}

void CPullupCorrection::Flush()
{
  m_ringPos = 0;
  m_ringFill = 0;
  m_prevPts = NOPTS_VALUE;
  m_pattern.clear();
  m_patternPos = 0;
  m_correction = 0.0;
  m_trackingPts = NOPTS_VALUE;
  m_frameDuration = NOPTS_VALUE;
  m_haveClosePattern = false;
  m_patternLength = 0;
}

// Counts back from the newest difference, which is 0. C++ remainders can be negative, hence the
// added RingSize: position 1 with i = 3 gives -2, then RingSize - 2.
double CPullupCorrection::DiffAt(int i) const
{
  return m_diffRing[((m_ringPos - i) % RingSize + RingSize) % RingSize];
}

void CPullupCorrection::Add(double pts)
{
  if (m_prevPts == NOPTS_VALUE)
  {
    m_prevPts = pts;
    return;
  }
  m_ringPos = (m_ringPos + 1) % RingSize;
  m_diffRing[m_ringPos] = pts - m_prevPts;
  m_prevPts = pts;
  if (m_ringFill < RingSize)
    ++m_ringFill;
  if (m_ringFill < RingSize)
    return;

  std::vector<double> pattern = FindPattern();
  if (!MatchesStored(pattern))
  {
    if (m_haveClosePattern)
    {
      ++m_patternLosses;
      // Saved before Flush clears it. Flush also empties the ring, which must fill again before
      // the next search.
      m_lastPattern = m_pattern;
      CLog::Log(LOGDEBUG, "CPullupCorrection: pattern lost on diff %f, number of losses %i",
                DiffAt(0), m_patternLosses);
      Flush();
    }
    m_pattern = pattern;
    return;
  }

  const int size = static_cast<int>(m_pattern.size());
  // A new difference moves the cycle on by one. m_pattern keeps its phase but takes over the fresh
  // averages.
  m_patternPos = (m_patternPos + 1) % size;
  for (int i = 0; i < size; ++i)
    m_pattern[i] = pattern[(m_patternPos + i) % pattern.size()];

  if (!m_haveClosePattern)
  {
    m_haveClosePattern = true;
    m_patternLength = size;
    // Before any loss m_lastPattern is empty and cannot match, so the first detection counts as a
    // change.
    if (!MatchesStored(m_lastPattern))
      ++m_patternChanges;
    std::string text;
    for (double element : pattern)
    {
      char number[32];
      std::snprintf(number, sizeof(number), "%.2f ", element);
      text += number;
    }
    while (!text.empty() && text.back() == ' ')
      text.pop_back();
    CLog::Log(LOGDEBUG, "CPullupCorrection: detected pattern of length %i: %s, frameduration: %f",
              static_cast<int>(pattern.size()), text.c_str(), GetFrameDuration());
  }

  // The last m_patternPos elements are the newest differences. If 33333 and 50000 alternate and
  // the frame duration is 41667, one step of 33333 gives 41667 - 33333 = 8334; at the cycle's
  // start the correction is 0.
  double sum = 0.0;
  for (int i = 0; i < m_patternPos; ++i)
    sum += m_pattern[size - 1 - i];
  const double frameDuration = GetFrameDuration();
  m_correction = m_patternPos * frameDuration - sum;

  if (m_trackingPts == NOPTS_VALUE)
  {
    m_trackingPts = pts + m_correction;
  }
  else
  {
    m_trackingPts += frameDuration;
    // Small deviations are tolerated. A larger gap closes by 0.5 percent per frame, so 4000 moves
    // the line by 20 and the output does not jump.
    if (std::fabs(m_trackingPts - (pts + m_correction)) > MaxDifference)
      m_trackingPts += (pts + m_correction - m_trackingPts) * 0.005;
    m_correction = m_trackingPts - pts;
  }
}

std::vector<double> CPullupCorrection::FindPattern() const
{
  std::vector<double> distinct;
  for (int i = 0; i < m_ringFill; ++i)
  {
    const double diff = DiffAt(i);
    if (std::none_of(distinct.begin(), distinct.end(),
                     [diff](double kept) { return Equal(kept, diff); }))
      distinct.push_back(diff);
  }
  std::vector<int> labels(static_cast<std::size_t>(m_ringFill));
  for (int i = 0; i < m_ringFill; ++i)
  {
    const double diff = DiffAt(i);
    for (std::size_t k = 0; k < distinct.size(); ++k)
    {
      if (Equal(distinct[k], diff))
      {
        labels[static_cast<std::size_t>(i)] = static_cast<int>(k);
        break;
      }
    }
  }

  // Labels 0 1 0 1 fail length 1 at i = 1 and pass length 2.
  const auto holds = [&](int length) {
    for (int i = length; i < m_ringFill; ++i)
    {
      if (labels[static_cast<std::size_t>(i)] != labels[static_cast<std::size_t>(i % length)])
        return false;
    }
    return true;
  };
  std::vector<int> lengths;
  // Tried first, so that a shorter cycle that also fits does not displace the stored one.
  if (!m_pattern.empty())
    lengths.push_back(static_cast<int>(m_pattern.size()));
  for (int length = 1; length <= m_ringFill / 2; ++length)
    lengths.push_back(length);

  for (int length : lengths)
  {
    if (length < 1 || length > m_ringFill / 2 || !holds(length))
      continue;
    std::vector<double> pattern(static_cast<std::size_t>(length), 0.0);
    // Averages over the whole cycles in the ring, at least two, to even out jitter.
    const int count = m_ringFill / length;
    for (int i = 0; i < length; ++i)
    {
      double sum = 0.0;
      for (int j = 0; j < count; ++j)
        sum += DiffAt(i + j * length);
      pattern[static_cast<std::size_t>(i)] = sum / count;
    }
    return pattern;
  }
  return {};
}

bool CPullupCorrection::MatchesStored(const std::vector<double>& pattern) const
{
  if (pattern.empty() || pattern.size() != m_pattern.size())
    return false;
  // A constant difference near zero or below is not accepted as frame spacing.
  if (pattern.size() == 1 && pattern[0] < MaxDifference)
    return false;
  const std::size_t size = pattern.size();
  for (std::size_t i = 0; i < size; ++i)
  {
    // Patterns run newest first, so each new difference shifts them by one: stored {A, B} must be
    // followed by {B, A}.
    if (!Equal(pattern[(static_cast<std::size_t>(m_patternPos) + 1 + i) % size], m_pattern[i]))
      return false;
  }
  return true;
}

double CPullupCorrection::GetFrameDuration()
{
  if (m_pattern.empty())
    return NOPTS_VALUE;
  const auto [smallest, largest] = std::minmax_element(m_pattern.begin(), m_pattern.end());
  const double average = std::accumulate(m_pattern.begin(), m_pattern.end(), 0.0) /
                         static_cast<double>(m_pattern.size());
  bool matched = false;
  const double minimum = CDVDCodecUtils::SnapFrameDuration(*smallest, &matched);
  // The extremes widen only on a matched duration, and they survive Flush.
  if (matched && (m_minFrameDuration == NOPTS_VALUE || m_minFrameDuration > minimum))
    m_minFrameDuration = minimum;
  const double maximum = CDVDCodecUtils::SnapFrameDuration(*largest, &matched);
  if (matched && (m_maxFrameDuration == NOPTS_VALUE || m_maxFrameDuration < maximum))
    m_maxFrameDuration = maximum;
  return CDVDCodecUtils::SnapFrameDuration(average);
}
