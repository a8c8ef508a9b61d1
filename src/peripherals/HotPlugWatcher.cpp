#include "peripherals/HotPlugWatcher.h"

#include "platform/win32/UsbDevices.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace PERIPHERALS
{

bool CHotPlugWatcher::Start(IUsbDeviceSource& source, std::function<void()> changed)
{
  if (m_thread.joinable())
    return true;
  if (source.MonitorFd() < 0)
    return false;
  m_stop = false;
  m_stopFd = eventfd(0, EFD_CLOEXEC);
  m_thread = std::thread([this, &source, changed = std::move(changed)] { Watch(source, changed); });
  return true;
}

void CHotPlugWatcher::Watch(IUsbDeviceSource& source, const std::function<void()>& changed)
{
  // Without the stop's descriptor a short poll sees the stop.
  pollfd ready[2] = {{source.MonitorFd(), POLLIN, 0}, {m_stopFd, POLLIN, 0}};
  const int count = m_stopFd >= 0 ? 2 : 1;
  const int timeoutMs = m_stopFd >= 0 ? -1 : 200;
  while (!m_stop)
  {
    if (poll(ready, count, timeoutMs) > 0 && (ready[0].revents & POLLIN) &&
        source.ReceiveChanges() && !m_stop)
      changed();
  }
}

void CHotPlugWatcher::Stop()
{
  m_stop = true;
  if (m_stopFd >= 0)
  {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(m_stopFd, &one, sizeof(one));
  }
  if (m_thread.joinable())
    m_thread.join();
  if (m_stopFd >= 0)
  {
    close(m_stopFd);
    m_stopFd = -1;
  }
}

} // namespace PERIPHERALS
