#include "compat/window/EventWait.h"

#include "core/MainLoopWake.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <poll.h>

namespace compatwindow
{
namespace
{
// Without the session's connection to watch, or with joysticks that SDL
// reads only when pumped, the wait wakes this often to look for events.
constexpr int PolledWaitMs = 40;

int s_sessionDescriptor = -1;

bool JoysticksNeedPolling()
{
  return SDL_WasInit(SDL_INIT_JOYSTICK) != 0 && SDL_NumJoysticks() > 0;
}
} // namespace

void NoteSessionWindow(HWND window)
{
  if (s_sessionDescriptor >= 0 || window == nullptr)
    return;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE)
    return;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (info.subsystem == SDL_SYSWM_X11 && info.info.x11.display != nullptr)
    s_sessionDescriptor = ConnectionNumber(info.info.x11.display);
#endif
}

void ForgetSessionWindows()
{
  s_sessionDescriptor = -1;
}

bool WaitForEvents(int timeoutMs)
{
  const bool events = SDL_WasInit(SDL_INIT_EVENTS) != 0;
  if (events)
  {
    // What the session sent since the last pump is read now; the socket
    // below only tells of what comes after.
    SDL_PumpEvents();
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE)
      return true;
  }
  timeoutMs = std::max(timeoutMs, 0);
  pollfd fds[2];
  nfds_t count = 0;
  const int wake = VrinThreads::CMainLoopWake::Descriptor();
  if (wake >= 0)
    fds[count++] = pollfd{wake, POLLIN, 0};
  if (events && s_sessionDescriptor >= 0)
    fds[count++] = pollfd{s_sessionDescriptor, POLLIN, 0};
  if (events && (s_sessionDescriptor < 0 || JoysticksNeedPolling()))
    timeoutMs = std::min(timeoutMs, PolledWaitMs);
  if (wake < 0)
    timeoutMs = std::min(timeoutMs, PolledWaitMs);
  const int ready = poll(fds, count, timeoutMs);
  VrinThreads::CMainLoopWake::Drain();
  return ready > 0;
}
} // namespace compatwindow
