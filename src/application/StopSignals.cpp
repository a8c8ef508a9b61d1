#include "application/StopSignals.h"

#include <atomic>
#include <csignal>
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
}

void CStopSignals::Arm()
{
  s_armed.store(true);
}

bool CStopSignals::TakeRequest()
{
  return s_requested.exchange(false);
}
