#pragma once

#include <vector>

// Evens out the timestamps of telecined material: finds the shortest
// repeating pattern of differences between successive picture timestamps
// and moves each timestamp onto an even pace of the pattern's mean frame
// duration. Times in µs. The video stream player's thread only.
class CPullupCorrection
{
public:
  CPullupCorrection();

  void Add(double pts);
  void Flush();
  // Losses, changes and the extreme durations start again (a new stream).
  void ResetCounters();

  double GetCorrection() const { return m_correction; }
  int GetPatternLength() const { return m_patternLength; }
  double GetFrameDuration();
  double GetMinFrameDuration() const { return m_minFrameDuration; }
  double GetMaxFrameDuration() const { return m_maxFrameDuration; }
  bool HasFullBuffer() const { return m_ringFill == RingSize; }
  bool IsPatternUnstable() const { return m_patternLosses >= 3 && m_patternChanges >= 2; }
  int GetPatternLosses() const { return m_patternLosses; }
  int GetPatternChanges() const { return m_patternChanges; }

  static constexpr int RingSize = 120;

private:
  double DiffAt(int i) const;
  std::vector<double> FindPattern() const;
  bool MatchesStored(const std::vector<double>& pattern) const;

  double m_prevPts;
  double m_diffRing[RingSize] = {};
  int m_ringPos = 0;
  int m_ringFill = 0;
  std::vector<double> m_pattern;
  std::vector<double> m_lastPattern;
  int m_patternPos = 0;
  double m_correction = 0.0;
  double m_trackingPts;
  double m_frameDuration;
  double m_maxFrameDuration;
  double m_minFrameDuration;
  bool m_haveClosePattern = false;
  int m_patternLength = 0;
  int m_patternLosses = 0;
  int m_patternChanges = 0;
};
