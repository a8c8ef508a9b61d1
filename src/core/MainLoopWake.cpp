#include "core/MainLoopWake.h"

#include "core/SystemClock.h"

#include <atomic>
#include <cstdint>
#include <fcntl.h>
#include <mutex>
#include <sys/eventfd.h>
#include <unistd.h>

namespace VrinThreads
{
namespace
{
// -1 until made, which happens before main: Wake never races the creation,
// and a signal handler that runs earlier finds no descriptor.
std::atomic<int> g_descriptor{-1};
const bool g_opened = [] {
  g_descriptor.store(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  return true;
}();

std::mutex g_deadlineLock;
bool g_hasDeadline = false;
unsigned int g_deadline = 0;

// Earlier on the wrapping 32-bit clock.
bool Before(unsigned int a, unsigned int b)
{
  return static_cast<int>(a - b) < 0;
}
} // namespace

void CMainLoopWake::Wake()
{
  const int descriptor = g_descriptor.load();
  if (descriptor < 0)
    return;
  const uint64_t one = 1;
  // A full counter already wakes the reader; nothing is lost.
  [[maybe_unused]] const ssize_t written = write(descriptor, &one, sizeof(one));
}

int CMainLoopWake::Descriptor()
{
  return g_descriptor.load();
}

void CMainLoopWake::Drain()
{
  const int descriptor = g_descriptor.load();
  if (descriptor < 0)
    return;
  uint64_t count = 0;
  [[maybe_unused]] const ssize_t got = read(descriptor, &count, sizeof(count));
}

void CMainLoopWake::PassBy(unsigned int systemMillis)
{
  const std::scoped_lock lock(g_deadlineLock);
  if (!g_hasDeadline || Before(systemMillis, g_deadline))
    g_deadline = systemMillis;
  g_hasDeadline = true;
}

unsigned int CMainLoopWake::TakeDeadline(unsigned int fallback)
{
  const std::scoped_lock lock(g_deadlineLock);
  const unsigned int deadline = g_hasDeadline && Before(g_deadline, fallback) ? g_deadline
                                                                              : fallback;
  g_hasDeadline = false;
  return deadline;
}
} // namespace VrinThreads
