/*
 * Runs a thread that sleeps in poll on up to three descriptors, the device source's monitor, an
 * inotify folder watch and an eventfd for stopping, and calls the given function when one of the
 * first two brings a change. WatchFolder has to come before Start, because the thread collects its
 * descriptors once as it begins. Stop wakes and joins the thread before the descriptors are
 * closed.
 */
#include "peripherals/HotPlugWatcher.h"

#include "platform/win32/UsbDevices.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <vector>

namespace PERIPHERALS
{

namespace
{
// Takes every pending event off the descriptor; true when there was one.
bool DrainFolderEvents(int fd)
{
  alignas(inotify_event) char buffer[4096];
  bool any = false;
  // The loop ends because the descriptor is non-blocking; a blocking one would hold the thread
  // here once the events are used up.
  while (read(fd, buffer, sizeof(buffer)) > 0)
    any = true;
  return any;
}
} // namespace

CHotPlugWatcher::~CHotPlugWatcher()
{
  Stop();
  if (m_folderFd >= 0)
    close(m_folderFd);
}

bool CHotPlugWatcher::WatchFolder(const std::string& folder)
{
  if (m_folderFd >= 0)
    return true;
  const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0)
    return false;
  if (inotify_add_watch(fd, folder.c_str(),
                        IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR) < 0)
  {
    close(fd);
    return false;
  }
  m_folderFd = fd;
  return true;
}

bool CHotPlugWatcher::Start(IUsbDeviceSource* source, std::function<void()> changed)
{
  if (m_thread.joinable())
    return true;
  if (source != nullptr && source->MonitorFd() < 0)
    source = nullptr;
  if (source == nullptr && m_folderFd < 0)
    return false;
  m_stop = false;
  m_stopFd = eventfd(0, EFD_CLOEXEC);
  m_thread = std::thread([this, source, changed = std::move(changed)] { Watch(source, changed); });
  pthread_setname_np(m_thread.native_handle(), "HotPlug");
  return true;
}

void CHotPlugWatcher::Watch(IUsbDeviceSource* source, const std::function<void()>& changed)
{
  std::vector<pollfd> ready;
  if (source != nullptr)
    ready.push_back({source->MonitorFd(), POLLIN, 0});
  if (m_folderFd >= 0)
    ready.push_back({m_folderFd, POLLIN, 0});
  // Without the stop's descriptor a short poll sees the stop.
  if (m_stopFd >= 0)
    ready.push_back({m_stopFd, POLLIN, 0});
  const int timeoutMs = m_stopFd >= 0 ? -1 : 200;
  while (!m_stop)
  {
    if (poll(ready.data(), ready.size(), timeoutMs) <= 0)
      continue;
    bool report = false;
    for (pollfd& entry : ready)
    {
      if ((entry.revents & POLLIN) == 0 || entry.fd == m_stopFd)
        continue;
      // The read stands left of ||, so it runs even when report is already true; otherwise unread
      // events would make poll return at once again. Changes from both sources in one round lead
      // to one call of changed.
      if (source != nullptr && entry.fd == source->MonitorFd())
        report = source->ReceiveChanges() || report;
      else
        report = DrainFolderEvents(entry.fd) || report;
    }
    if (report && !m_stop)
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
  // The function passed to Start must not call Stop, as a thread cannot join itself.
  if (m_thread.joinable())
    m_thread.join();
  if (m_stopFd >= 0)
  {
    close(m_stopFd);
    m_stopFd = -1;
  }
}

} // namespace PERIPHERALS
