/*
 * Runs a clock that steps with the display's vertical blanks and falls back to the host counter
 * plus an offset. Process, on the clock's thread, makes a detector, whose reports reach
 * UpdateClock through OnBlank. Readers and waiters also call UpdateClock when a blank is overdue,
 * and the next report is reduced by what they counted. The tick state is shared under m_section,
 * and m_clockOffset carries the time across each switch between the two modes.
 */
#include "player/core/VideoReferenceClock.h"

#include "core/Log.h"
#include "gui/GraphicContext.h"
#include "player/core/VideoSync.h"
#include "player/core/VideoSyncD3D.h"
#include "settings/Settings.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <ctime>
#include <mutex>

namespace
{

int64_t Monotonic()
{
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

int64_t Nearest(double value)
{
  return static_cast<int64_t>(2 * value + 0.5) >> 1;
}

} // namespace

// The comparisons are exact: 23 becomes 24, but 23.976 passes unchanged. Replacing rates below 1
// also keeps zero out of the later divisions by the refresh rate.
float CVideoSync::NormalizedFps(float fps)
{
  if (fps < 1.0f)
    return 60.0f;
  if (fps == 23.0f)
    return 24.0f;
  if (fps == 29.0f)
    return 30.0f;
  if (fps == 59.0f)
    return 60.0f;
  return fps;
}

CVideoReferenceClock::CVideoReferenceClock()
    : CVideoReferenceClock(Monotonic, 1000000000, [](CVideoReferenceClock& clock) {
        return std::make_unique<CVideoSyncD3D>(clock);
      })
{}

CVideoReferenceClock::CVideoReferenceClock(Counter counter, int64_t frequency, SyncFactory factory)
    : CThread("RefClock"), m_counter(std::move(counter)), m_frequency(frequency),
      m_factory(std::move(factory))
{}

CVideoReferenceClock::~CVideoReferenceClock()
{
  // The thread uses the members, so it has to end before they are destroyed.
  StopThread(true);
}

namespace
{
std::atomic<CVideoReferenceClock*> g_processClock{nullptr};
}

CVideoReferenceClock& CVideoReferenceClock::Get()
{
  static CVideoReferenceClock clock;
  g_processClock = &clock;
  return clock;
}

CVideoReferenceClock* CVideoReferenceClock::GetCreated()
{
  return g_processClock;
}

void CVideoReferenceClock::Process()
{
  while (!m_bStop)
  {
    // Each round has its own detector. When RunLoop returns without a stop request, as after a
    // rate change, the next round reads the rate afresh; a failed Prepare ends the thread instead.
    std::unique_ptr<CVideoSync> sync = m_factory(*this);
    {
      CScopedLock lock(m_section);
      m_videoSync = sync.get();
    }
    const bool ok = sync->Prepare(
        [this](int numBlanks, int64_t time) { OnBlank(numBlanks, time); });
    const float fps = CVideoSync::NormalizedFps(sync->DisplayFps());

    {
      CScopedLock lock(m_section);
      m_refreshRate = fps;
      CLog::Log(LOGDEBUG, "CVideoReferenceClock: Detected refreshrate: %.3f hertz", m_refreshRate);
      const int64_t now = m_counter();
      // Starts from the time that host-counter readers were just getting, so the switch causes no
      // jump. Speed factor and fine adjustment fall back to 1.0 and must be set again.
      m_currentTicks = now + m_clockOffset;
      m_fraction = 0.0;
      m_lastIntTime = m_currentTicks;
      m_speedFactor = 1.0;
      m_fineAdjust = 1.0;
      m_missedVBlanks = 0;
      m_totalMissedVBlanks = 0;
      if (ok)
      {
        m_usingVBlank = true;
        m_vblankTime = now;
      }
    }

    if (ok)
      sync->RunLoop(m_bStop);
    else
      CLog::Log(LOGDEBUG,
                "CVideoReferenceClock: Setup failed, falling back to CurrentHostCounter()");

    {
      CScopedLock lock(m_section);
      // Loops in WaitForTicks test this flag and finish their wait on the host counter.
      m_usingVBlank = false;
      // The host counter goes on from the clock's time.
      m_clockOffset = m_currentTicks - m_counter();
    }

    sync->Teardown();
    {
      CScopedLock lock(m_section);
      // Withdrawn under the lock before the detector is destroyed, so RefreshRateChanged cannot
      // reach a dead object.
      m_videoSync = nullptr;
    }
    sync.reset();

    if (!ok)
      break;
  }
}

void CVideoReferenceClock::OnBlank(int numBlanks, int64_t time)
{
  {
    CScopedLock lock(m_section);
    m_vblankTime = time;
    UpdateClock(numBlanks, true);
  }
  m_vblankEvent.Set();
}

void CVideoReferenceClock::UpdateClock(int numBlanks, bool checkMissed)
{
  if (checkMissed)
  {
    if (numBlanks < m_missedVBlanks)
      CLog::Log(
          LOGDEBUG,
          "CVideoReferenceClock: detected %i vblanks, missed %i, refreshrate might have changed",
          numBlanks, m_missedVBlanks);
    // If readers already counted 1 blank and the detector reports 3, the clock advances by 2. A
    // report smaller than the count leaves nothing to add, and the clock does not go back.
    numBlanks -= m_missedVBlanks;
    m_missedVBlanks = 0;
  }
  else
  {
    m_missedVBlanks += numBlanks;
    m_totalMissedVBlanks += numBlanks;
    m_vblankTime += m_frequency * numBlanks / Nearest(m_refreshRate);
  }

  if (numBlanks <= 0)
    return;
  const double increment = m_fineAdjust * m_speedFactor / m_refreshRate *
                           static_cast<double>(m_frequency) * numBlanks;
  // The remainder is kept for later blanks. At 60 Hz and 1000000000 ticks a second a period is
  // 16666666.67 ticks: the first blank adds 16666666, the second 16666667, because the saved
  // fractions then exceed 1.
  const double whole = std::floor(increment);
  m_currentTicks += static_cast<int64_t>(whole + 0.5);
  m_fraction += increment - whole;
  const double carried = std::floor(m_fraction);
  m_currentTicks += static_cast<int64_t>(carried + 0.5);
  m_fraction -= carried;
}

int64_t CVideoReferenceClock::MissedDeadline() const
{
  // 1.3 periods after the last blank.
  return m_vblankTime + (m_frequency / Nearest(m_refreshRate)) * 13 / 10;
}

// Each counted blank moves m_vblankTime on by a period, which ends the loop. At 60 Hz, 40 ms after
// the last blank, the deadlines at 21.7 and 38.3 ms have passed and the next is at 55, so two are
// counted.
void CVideoReferenceClock::CountMissedBlanks(int64_t now)
{
  while (now >= MissedDeadline())
    UpdateClock(1, false);
}

int64_t CVideoReferenceClock::CurrentTicks(bool interpolated)
{
  CScopedLock lock(m_section);
  if (!m_usingVBlank)
    return m_counter() + m_clockOffset;

  const int64_t now = m_counter();
  CountMissedBlanks(now);
  if (!interpolated)
    return m_currentTicks;

  const double step = static_cast<double>(now - m_vblankTime) * m_speedFactor * m_fineAdjust;
  const double cap = m_fineAdjust * m_speedFactor / m_refreshRate *
                     static_cast<double>(m_frequency) * 2.0;
  const int64_t value = m_currentTicks + static_cast<int64_t>(std::min(step, cap));
  // Interpolated time must not run backwards, for instance after the speed factor is lowered, so
  // the last value is repeated until the new one passes it.
  if (value > m_lastIntTime)
    m_lastIntTime = value;
  return m_lastIntTime;
}

int64_t CVideoReferenceClock::WaitForTicks(int64_t target)
{
  std::unique_lock<CCriticalSection> lock(m_section);
  if (m_usingVBlank)
  {
    while (m_currentTicks < target && m_usingVBlank)
    {
      const int64_t now = m_counter();
      const int64_t sleep = (MissedDeadline() - now) * 1000 / m_frequency;
      const int64_t before = m_currentTicks;
      if (sleep > 0)
      {
        // Reset while the lock is still held: a blank that arrives between the unlock and the wait
        // sets the event again and is not lost.
        m_vblankEvent.Reset();
        lock.unlock();
        const bool signalled = m_vblankEvent.WaitMSec(static_cast<unsigned int>(sleep));
        lock.lock();
        // Counts a blank on timeout only if nobody else moved the clock meanwhile, so the wait
        // goes on without a detector report and one blank is not counted twice.
        if (!signalled && m_currentTicks == before && m_usingVBlank)
          UpdateClock(1, false);
      }
      else
      {
        UpdateClock(1, false);
      }
    }
    if (m_usingVBlank)
      return m_currentTicks;
  }

  const int64_t offset = m_clockOffset;
  lock.unlock();
  const int64_t sleep = (target - m_counter() - offset) * 1000 / m_frequency;
  if (sleep > 0)
    Sleep(static_cast<unsigned int>(sleep));
  return m_counter() + offset;
}

double CVideoReferenceClock::SpeedFactor()
{
  CScopedLock lock(m_section);
  return m_usingVBlank ? m_speedFactor : 1.0;
}

void CVideoReferenceClock::SetSpeedFactor(double factor)
{
  CScopedLock lock(m_section);
  if (!m_usingVBlank || factor == m_speedFactor)
    return;
  m_speedFactor = factor;
  CLog::Log(LOGDEBUG, "CVideoReferenceClock: Clock speed %f%%", m_speedFactor * 100);
}

double CVideoReferenceClock::RefreshRate(double* interval)
{
  CScopedLock lock(m_section);
  if (!m_usingVBlank)
    return -1.0;
  // At 50 Hz and speed 1.0 this is 0.02 seconds; when -1 is returned the caller's variable is left
  // untouched.
  if (interval != nullptr)
    *interval = m_speedFactor / m_refreshRate;
  return m_refreshRate;
}

void CVideoReferenceClock::RefreshRateChanged()
{
  CScopedLock lock(m_section);
  if (m_videoSync != nullptr)
    m_videoSync->NoteRefreshChange();
}

void CVideoReferenceClock::StartClock()
{
  CScopedExit guiUnlocked(CGraphicContext::GetInstance());
  if (!CSettings::Get().GetBool(CSettings::SETTING_VIDEOPLAYER_USEDISPLAYASCLOCK))
    return;
  if (!WaitForThreadExit(0))
    return;
  Create();
}

void CVideoReferenceClock::StopClock()
{
  // StopThread waits for a thread that itself takes the GUI lock, so keeping that lock here could
  // deadlock.
  CScopedExit guiUnlocked(CGraphicContext::GetInstance());
  StopThread(true);
}

void CVideoReferenceClock::SetFineAdjust(double fineAdjust)
{
  CScopedLock lock(m_section);
  m_fineAdjust = fineAdjust;
}

bool CVideoReferenceClock::UsingVBlank()
{
  CScopedLock lock(m_section);
  return m_usingVBlank;
}

int CVideoReferenceClock::TotalMissedVBlanks()
{
  CScopedLock lock(m_section);
  // Blanks counted without the detector since it last started; its later reports do not reduce the
  // total.
  return m_totalMissedVBlanks;
}
