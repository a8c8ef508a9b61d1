#include "application/StopSignals.h"

#include "core/MainLoopWake.h"

#include <atomic>
#include <csignal>
#include <pthread.h>
#include <unistd.h>

namespace
{

std::atomic<bool> s_armed{false};
std::atomic<bool> s_requested{false};

static_assert(std::atomic<bool>::is_always_lock_free, "flags set in a signal handler");

void OnStopSignal(int)
{
  if (!s_armed.load())
    _exit(0);
  s_requested.store(true);
  // The main loop may be asleep with nothing to draw.
  VrinThreads::CMainLoopWake::Wake();
}

} // namespace

void CStopSignals::Install()
{
  struct sigaction action
  {};
  action.sa_handler = OnStopSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  // Installed before the window layer starts: it then leaves them to us.
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  // A signal that came while a parent had them blocked arrives now.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
}

// Before the other static objects are made, so that the window in which a
// signal still kills the process is only the loading of the program.
__attribute__((constructor(101))) static void InstallEarly()
{
  CStopSignals::Install();
}

void CStopSignals::Arm()
{
  s_armed.store(true);
}

bool CStopSignals::TakeRequest()
{
  return s_requested.exchange(false);
}
