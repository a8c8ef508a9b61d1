/*
 * Counts the display's vertical blanks and passes each count, with the host time, to the callback
 * given to Prepare. Prepare opens the blank source and registers for device events, RunLoop counts
 * on the calling thread until it is stopped or the display changes, and Teardown closes both.
 * Device events reach the loop through two atomic flags, and on device loss the render thread
 * blocks on m_lostEvent until the loop has let go.
 */
#include "player/core/VideoSyncD3D.h"

#include "core/Log.h"
#include "core/Thread.h"
#include "gui/GraphicContext.h"
#include "player/core/VideoReferenceClock.h"
#include "rendering/D3DResourceServices.h"
#include "rendering/RenderSystemDX.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace
{

int64_t Nearest(double value)
{
  return static_cast<int64_t>(2 * value + 0.5) >> 1;
}

void SleepMs(int64_t milliseconds)
{
  if (milliseconds > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace

CVideoSyncD3D::CVideoSyncD3D(CVideoReferenceClock& clock) : m_clock(clock) {}

CVideoSyncD3D::~CVideoSyncD3D()
{
  Unregister();
}

bool CVideoSyncD3D::Prepare(UpdateClock callback)
{
  CLog::Log(LOGDEBUG, "CVideoSyncD3D: Setting up Direct3d");
  if (!m_vblank.Open())
  {
    CLog::Log(LOGDEBUG, "CVideoSyncD3D: no display device reports vertical blanks");
    return false;
  }
  {
    CScopedLock gui(CGraphicContext::GetInstance());
    Register();
  }
  m_displayLost = false;
  m_displayReset = false;
  m_lostEvent.Reset();
  m_callback = std::move(callback);

  RaiseThreadPriority();
  return true;
}

bool CVideoSyncD3D::RaiseThreadPriority()
{
  CThread* thread = CThread::GetCurrentThread();
  if (thread != nullptr && thread->SetPriority(THREAD_PRIORITY_TIME_CRITICAL))
    return true;
  // Without the raise blanks are seen later, not missed: the clock makes up
  // for late ones. Told once, since every counting run asks again.
  static std::atomic<bool> told{false};
  if (!told.exchange(true))
    CLog::Log(LOGDEBUG, "CVideoSyncD3D: SetThreadPriority failed");
  return false;
}

void CVideoSyncD3D::RunLoop(const std::atomic<bool>& stop)
{
  const int64_t frequency = m_clock.Frequency();
  int64_t now = m_clock.HostCounter();
  // Set one second back, so that the rate is read again right after the first blank.
  m_lastCheckTicks = now - frequency;
  int64_t previousBlank = now;
  DisplayFps();

  while (!stop && !m_displayLost && !m_displayReset)
  {
    if (!m_vblank.WaitForVBlank())
      break;
    now = m_clock.HostCounter();
    // Blanks since the last wake: at 60 Hz a gap of 50 ms gives 0.05 * 60 = 3, so a late wake
    // still counts the ones it slept through.
    const int count = static_cast<int>(
        Nearest(static_cast<double>(now - previousBlank) / frequency * m_fps));
    m_callback(count, now);
    previousBlank = now;

    if (now - m_lastCheckTicks >= frequency)
    {
      m_lastCheckTicks = now;
      // Kept aside because DisplayFps overwrites m_fps; a changed rate ends the run.
      const float fps = m_fps;
      if (DisplayFps() != fps)
        break;
    }

    // A wait can return at once right after a blank.
    const int64_t fpsWhole = Nearest(m_fps);
    // About half a refresh: 8 ms at 60 Hz with 1000000000 ticks a second. A rate of 0 would divide
    // by zero.
    if (fpsWhole > 0)
      SleepMs(std::min<int64_t>((frequency / fpsWhole / 2) * 1000 / frequency, 100));
  }

  // Must come before the wait below: a render thread blocked in OnDestroyDevice cannot go on to
  // reset the device until this is set.
  m_lostEvent.Set();
  while (!stop && m_displayLost && !m_displayReset)
    SleepMs(10);
}

void CVideoSyncD3D::Teardown()
{
  CLog::Log(LOGDEBUG, "CVideoSyncD3D: Cleaning up Direct3d");
  {
    CScopedLock gui(CGraphicContext::GetInstance());
    m_lostEvent.Set();
    Unregister();
  }
  m_vblank.Close();
}

float CVideoSyncD3D::DisplayFps()
{
  float fps = 0.0f;
  bool interlaced = false;
  if (const CRenderSystemDX* renderSystem = GetServices<D3DResourceServices>()->getRenderSystem())
  {
    fps = renderSystem->GetRefreshRate();
    interlaced = renderSystem->IsInterlaced();
  }
  fps = NormalizedFps(fps);
  if (interlaced)
    fps *= 2;
  m_fps = fps;
  return m_fps;
}

void CVideoSyncD3D::OnDestroyDevice()
{
  if (m_displayLost.exchange(true))
    return;
  // Until the counting loop has left the device.
  m_lostEvent.Wait();
}
