/*
 * Drives the application's main loop. Create resets the flags and initializes; Run then repeats
 * Process, FrameMove and Render until m_bStop is set, and cleans up at the end unless that has
 * already been done. The derived class supplies the three steps, and the atomic flags are what the
 * loop and the other code share.
 */
#include "application/VNApplicationEx.h"

#include "core/Exception.h"
#include "core/Log.h"
#include "core/SystemClock.h"

#include <chrono>
#include <thread>

namespace
{

// Runs one step of a pass; an exception is logged with the step's name and
// ends the loop.
template<typename Step>
void Guarded(const char* stepName, Step&& step)
{
  try
  {
    step();
  }
  catch (const VrinCommons::UncheckedException& e)
  {
    e.LogThrowMessage(stepName);
    throw;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "exception in %s", stepName);
    throw;
  }
}

} // namespace

bool CVNApplicationEx::Create()
{
  m_bStop = false;
  m_cleanedUp = false;
  m_AppFocused = true;
  m_ExitCode = 0;
  if (!Initialize())
  {
    CLog::Log(LOGERROR, "VNAppEx: Call to Initialize() failed!");
    return false;
  }
  return true;
}

int CVNApplicationEx::Run()
{
  CLog::Log(LOGNOTICE, "Running the application...");
  unsigned int passStart = 0;

  while (!m_bStop)
  {
    Guarded("CApplication::Process()", [&] {
      // Taken before Process, so the idle wait below counts the time of the whole pass.
      passStart = VrinThreads::SystemClockMillis();
      Process();
    });

    Guarded("CApplication::FrameMove()", [&] {
      // Process may have set the stop flag, so the flag is asked again before each later step.
      if (!m_bStop)
        FrameMove(true, m_renderGUI);
    });

    Guarded("CApplication::Render()", [&] {
      if (m_renderGUI)
      {
        if (!m_bStop)
          Render();
        return;
      }
      // Unsigned subtraction stays right when the millisecond counter wraps. A pass that took 4 ms
      // sleeps 11 more to reach 15.
      const unsigned int elapsed = VrinThreads::SystemClockMillis() - passStart;
      if (elapsed < MinimumIdlePassMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(MinimumIdlePassMs - elapsed));
    });
  }

  // The stop request cleans up as it stops; once is enough.
  if (!m_cleanedUp)
  {
    CLog::Log(LOGNOTICE, "destroy");
    Cleanup();
  }
  CLog::Log(LOGNOTICE, "application stopped...");
  return m_ExitCode;
}
