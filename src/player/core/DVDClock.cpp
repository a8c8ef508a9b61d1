/*
 * Turns the ticks of a reference clock into two times: absolute time, counted from a base the
 * whole process shares, and the playing time of one clock, which can be paused, sped up, drift
 * corrected or set anew. The base is taken once, by the first clock made or the first AbsoluteTime
 * call. Playing time is worked out in PlayingTimeAt from a start tick, the time that belongs to it
 * and the ticks gained by drift correction, all guarded by the clock's own lock.
 */
#include "player/core/DVDClock.h"

#include "core/Log.h"
#include "player/PlayerTime.h"
#include "player/core/VideoReferenceClock.h"

#include <cmath>

namespace
{

// Taken from the first clock's reference clock, never changed after.
CCriticalSection g_classSection;
CVideoReferenceClock* g_systemClock = nullptr;
int64_t g_systemFrequency = 0;
int64_t g_systemOffset = 0;
CDVDClock* g_activeClock = nullptr;

int64_t Nearest(double value)
{
  return static_cast<int64_t>(2 * value + 0.5) >> 1;
}

} // namespace

CDVDClock::CDVDClock() : CDVDClock(CVideoReferenceClock::Get()) {}

CDVDClock::CDVDClock(CVideoReferenceClock& referenceClock) : m_referenceClock(referenceClock)
{
  CScopedLock lock(g_classSection);
  if (g_systemFrequency == 0)
  {
    g_systemClock = &referenceClock;
    g_systemFrequency = referenceClock.Frequency();
    g_systemOffset = referenceClock.CurrentTicks(true);
  }
  m_usedFrequency = g_systemFrequency;
  m_lastReadTicks = m_referenceClock.CurrentTicks(true);
  g_activeClock = this;
}

CDVDClock::~CDVDClock()
{
  CScopedLock lock(g_classSection);
  g_activeClock = nullptr;
}

double CDVDClock::AbsoluteTime(bool interpolated)
{
  CVideoReferenceClock* clock = nullptr;
  {
    CScopedLock lock(g_classSection);
    clock = g_systemClock != nullptr ? g_systemClock : &CVideoReferenceClock::Get();
    if (g_systemFrequency == 0)
    {
      g_systemClock = clock;
      g_systemFrequency = clock->Frequency();
      g_systemOffset = clock->CurrentTicks(true);
    }
  }
  // Read outside the lock: the base is set by now and stays as it is, so a slow clock read holds
  // nobody up.
  return static_cast<double>(clock->CurrentTicks(interpolated) - g_systemOffset) * TIME_BASE /
         static_cast<double>(g_systemFrequency);
}

double CDVDClock::WaitUntilAbsolute(double target)
{
  // Called for its side effect: it sets the base if no clock has yet, and without it the pointer
  // used below could be null.
  AbsoluteTime();
  const int64_t ticks = g_systemOffset +
                        static_cast<int64_t>(target * static_cast<double>(g_systemFrequency) /
                                             TIME_BASE);
  const int64_t reached = g_systemClock->WaitForTicks(ticks);
  return static_cast<double>(reached - g_systemOffset) * TIME_BASE /
         static_cast<double>(g_systemFrequency);
}

CDVDClock* CDVDClock::ActiveClock()
{
  CScopedLock lock(g_classSection);
  return g_activeClock;
}

double CDVDClock::AbsoluteAt(int64_t ticks) const
{
  return static_cast<double>(ticks - g_systemOffset) * TIME_BASE /
         static_cast<double>(g_systemFrequency);
}

double CDVDClock::PlayingTime(bool interpolated)
{
  // Exclusive: a read folds the drift correction into the adjust ticks, and
  // two readers at once must not lose a share of it.
  CExclusiveLock lock(m_section);
  return PlayingTimeAt(m_referenceClock.CurrentTicks(interpolated));
}

double CDVDClock::PlayingTime(double& absolute, bool interpolated)
{
  CExclusiveLock lock(m_section);
  const int64_t now = m_referenceClock.CurrentTicks(interpolated);
  absolute = AbsoluteAt(now);
  return PlayingTimeAt(now);
}

double CDVDClock::PlayingTimeAt(int64_t now)
{
  // The caller holds the exclusive lock, as this writes. With a correction of 0.001, 1000000 ticks
  // since the last read add 1000; moving the last read on keeps them from being counted twice.
  m_adjustTicks = static_cast<int64_t>(static_cast<double>(m_adjustTicks) +
                                       static_cast<double>(now - m_lastReadTicks) *
                                           m_driftCorrection);
  m_lastReadTicks = now;

  // A reset takes effect here, at the first read after it: time starts at zero from this reading
  // and at normal speed. A paused clock stays paused, at zero.
  if (m_reset)
  {
    m_usedFrequency = g_systemFrequency;
    m_startTicks = now;
    if (m_pauseTicks != 0)
      m_pauseTicks = now;
    m_adjustTicks = 0;
    m_disc = 0.0;
    m_driftCorrection = 0.0;
    m_reset = false;
  }

  const int64_t ticks = m_pauseTicks != 0 ? m_pauseTicks : now;
  return m_disc + static_cast<double>(ticks - m_startTicks + m_adjustTicks) * TIME_BASE /
                      static_cast<double>(m_usedFrequency);
}

// Speed 1000 is normal. The ticks counted as one second shrink as the speed grows: 2000 halves
// them, so time runs twice as fast.
void CDVDClock::SetSpeed(int speed)
{
  CExclusiveLock lock(m_section);
  if (speed == 0)
  {
    // A second pause keeps the first one's tick, so the time shown does not jump.
    if (m_pauseTicks == 0)
      m_pauseTicks = m_referenceClock.CurrentTicks(true);
    return;
  }

  // The time reached goes into disc and the clock starts over from now at
  // the new speed. Rescaling the start point instead rounds the time back a
  // little at every change (a run of changes walks it back), and the drift
  // ticks would change their worth with the speed.
  const int64_t newUsed = g_systemFrequency * 1000 / speed;
  if (m_reset)
  {
    // The first read starts the clock afresh anyway.
    m_pauseTicks = 0;
    m_usedFrequency = newUsed;
    return;
  }
  const int64_t now = m_referenceClock.CurrentTicks(true);
  // Has to come before the lines below: it needs the old frequency and, for a paused clock, the
  // pause tick, so that the time spent paused is left out.
  m_disc = PlayingTimeAt(now);
  m_pauseTicks = 0;
  m_startTicks = now;
  m_adjustTicks = 0;
  m_usedFrequency = newUsed;
}

void CDVDClock::Reset()
{
  CExclusiveLock lock(m_section);
  m_reset = true;
}

void CDVDClock::Discontinuity(double clock, double absolute)
{
  CExclusiveLock lock(m_section);
  DiscontinuityLocked(clock, absolute);
}

void CDVDClock::AwaitMaster()
{
  CExclusiveLock lock(m_section);
  m_masterSet = false;
}

void CDVDClock::MasterDiscontinuity(double clock, double absolute)
{
  CExclusiveLock lock(m_section);
  DiscontinuityLocked(clock, absolute);
  m_masterSet = true;
}

bool CDVDClock::StandInDiscontinuity(double clock, double absolute)
{
  CExclusiveLock lock(m_section);
  if (m_masterSet)
    return false;
  DiscontinuityLocked(clock, absolute);
  return true;
}

void CDVDClock::DiscontinuityLocked(double clock, double absolute)
{
  m_startTicks = g_systemOffset +
                 static_cast<int64_t>(absolute * static_cast<double>(g_systemFrequency) /
                                      TIME_BASE);
  // Moved along, so a paused clock reads exactly the given time until it resumes.
  if (m_pauseTicks != 0)
    m_pauseTicks = m_startTicks;
  m_disc = clock;
  m_reset = false;
  m_adjustTicks = 0;
  m_driftCorrection = 0.0;
}

bool CDVDClock::Reconcile(double clock, double absolute, double limit, const char* log)
{
  double expected = 0.0;
  double drift = 0.0;
  {
    CExclusiveLock lock(m_section);
    // What the clock would show at that absolute time at normal speed, without the drift ticks:
    // set to 5000000 at 1000000, it is expected to show 7000000 at 3000000.
    expected = m_disc + absolute -
               static_cast<double>(m_startTicks - g_systemOffset) * TIME_BASE /
                   static_cast<double>(g_systemFrequency);
    drift = m_driftCorrection;
  }
  const double error = clock - expected;
  // While a drift correction is at work, errors under 100000 are left to it, whatever the limit.
  if (drift != 0.0 && std::fabs(error) < 100000)
    return false;
  if (std::fabs(error) <= limit)
    return false;

  Discontinuity(clock, absolute);
  CLog::Log(LOGDEBUG, "CDVDClock::Discontinuity - %s - was:%f, should be:%f, error:%f", log,
            expected, clock, error);
  return true;
}

void CDVDClock::SetDriftCorrection(double fraction)
{
  CExclusiveLock lock(m_section);
  m_driftCorrection = fraction;
}

double CDVDClock::DriftCorrection()
{
  CScopedSharedLock lock(m_section);
  return m_driftCorrection;
}

void CDVDClock::SetMaxDriftCorrection(double percent)
{
  CScopedLock lock(m_speedSection);
  m_maxDriftCorrection = percent;
}

int CDVDClock::MatchFrameRate(double fps, double* interval)
{
  // A rate that rounds to no frame at all would make the speed infinite.
  if (fps == 0.0 || Nearest(fps) == 0)
    return -1;
  const double rate = m_referenceClock.RefreshRate(interval);
  if (rate <= 0)
    return -1;

  double speed = 0.0;
  {
    CScopedLock lock(m_speedSection);
    // As real numbers: 60 Hz over 24 fps is 2.5 refreshes a frame, not 2.
    double weight = static_cast<double>(Nearest(rate)) / static_cast<double>(Nearest(fps));
    if (m_maxDriftCorrection > 0.05)
    {
      // With a maximum of 5 percent, 50 Hz over 24 fps is 2.083, close enough to 2 to become 2. A
      // weight that rounds to 0, such as 24 Hz over 60 fps, gives an infinite ratio and stays as
      // it is.
      const double whole = static_cast<double>(Nearest(weight));
      const double ratio = weight / whole;
      if (ratio > 1.0 - m_maxDriftCorrection / 100 && ratio < 1.0 + m_maxDriftCorrection / 100)
        weight = whole;
    }
    speed = weight * fps;
  }
  // At 60 Hz and 23.976 fps the weight is 2.5 and the speed 59.94, so the factor is about 1.001.
  m_referenceClock.SetSpeedFactor(rate / speed);
  return static_cast<int>(rate);
}

int CDVDClock::MasterMode()
{
  CScopedSharedLock lock(m_section);
  return m_masterMode;
}

void CDVDClock::SetMasterMode(int mode)
{
  CExclusiveLock lock(m_section);
  // Leaving this mode puts the reference clock's speed factor back to 1, undoing one set by
  // MatchFrameRate.
  if (mode != m_masterMode && m_masterMode == CLOCK_BY_AUDIO_REFCLOCK)
    m_referenceClock.SetSpeedFactor(1.0);
  m_masterMode = mode;
}
