#pragma once

#include "core/CriticalSection.h"
#include "core/SharedSection.h"

#include <cstdint>

class CVideoReferenceClock;

// Who drives the clock; the player decides.
constexpr int CLOCK_FREE = 0; // no audio, no video
constexpr int CLOCK_BY_AUDIO = 1;
constexpr int CLOCK_BY_AUDIO_REFCLOCK = 2; // audio and video with a working reference clock
constexpr int CLOCK_BY_VIDEO = 3; // video only

// The player's playing time in µs, built on the ticks of the video reference
// clock: it runs at the playing speed, stands still while paused, jumps at a
// discontinuity and can be nudged by a drift correction. Any thread reads;
// the player thread and the stream players change it.
class CDVDClock
{
public:
  // On the process's reference clock.
  CDVDClock();
  // On the caller's. The class-wide frequency and offset come from the
  // reference clock of the first clock made in the process.
  explicit CDVDClock(CVideoReferenceClock& referenceClock);
  ~CDVDClock();
  CDVDClock(const CDVDClock&) = delete;
  CDVDClock& operator=(const CDVDClock&) = delete;

  // µs on the reference clock, near 0 at its first use.
  static double AbsoluteTime(bool interpolated = true);
  // Blocks until the absolute time; returns the time reached.
  static double WaitUntilAbsolute(double target);
  // The clock made last, or null once it is gone.
  static CDVDClock* ActiveClock();

  double PlayingTime(bool interpolated = true);
  // Also the absolute time of the same reading.
  double PlayingTime(double& absolute, bool interpolated = true);

  // 1000 normal, 0 pause, negative backwards.
  void SetSpeed(int speed);
  // The next read starts again at 0.
  void Reset();
  void Discontinuity(double clock, double absolute);
  // At a start the master's stream may come second: the other stream sets
  // the clock as its stand-in until then, never after it, however late its
  // thread gets to it. AwaitMaster opens such a start.
  void AwaitMaster();
  void MasterDiscontinuity(double clock, double absolute);
  // False when the master's stream set the clock since AwaitMaster.
  bool StandInDiscontinuity(double clock, double absolute);
  // Applies a discontinuity when the clock is off by more than limit µs
  // (small errors are left to the drift correction while one is set).
  bool Reconcile(double clock, double absolute, double limit, const char* log);

  void SetDriftCorrection(double fraction);
  double DriftCorrection();
  void SetMaxDriftCorrection(double percent);

  // The display refresh rate the frame rate is matched to (the reference
  // clock's speed is set so that frames fall on whole refresh periods), or
  // -1 when there is no frame rate or no counted refresh.
  int MatchFrameRate(double fps, double* interval = nullptr);

  int MasterMode();
  void SetMasterMode(int mode);

private:
  double PlayingTimeAt(int64_t now);
  void DiscontinuityLocked(double clock, double absolute);
  double AbsoluteAt(int64_t ticks) const;

  CVideoReferenceClock& m_referenceClock;
  CSharedCriticalSection m_section;
  int64_t m_usedFrequency;
  int64_t m_startTicks = 0;
  int64_t m_pauseTicks = 0; // 0: running
  double m_disc = 0.0;
  bool m_reset = true;
  bool m_masterSet = false;
  int m_masterMode = CLOCK_FREE;
  int64_t m_adjustTicks = 0;
  int64_t m_lastReadTicks;
  double m_driftCorrection = 0.0;
  double m_maxDriftCorrection = 0.0;
  CCriticalSection m_speedSection;
};
