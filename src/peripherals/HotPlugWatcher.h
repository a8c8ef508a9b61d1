#pragma once

#include <atomic>
#include <functional>
#include <thread>

class IUsbDeviceSource;

namespace PERIPHERALS
{

// A thread asleep on udev's monitor of a device source until a USB device
// comes or goes, which it reports: an idle program must not wake several
// times a second to look for one. Without a monitor there is no thread.
class CHotPlugWatcher
{
public:
  CHotPlugWatcher() = default;
  ~CHotPlugWatcher() { Stop(); }
  CHotPlugWatcher(const CHotPlugWatcher&) = delete;
  CHotPlugWatcher& operator=(const CHotPlugWatcher&) = delete;

  // The source outlives the watcher; `changed` runs on the watcher's thread.
  // False when the source has no monitor.
  bool Start(IUsbDeviceSource& source, std::function<void()> changed);
  // Ends the thread; nothing is reported after it returns.
  void Stop();
  bool Running() const { return m_thread.joinable(); }

private:
  void Watch(IUsbDeviceSource& source, const std::function<void()>& changed);

  std::thread m_thread;
  std::atomic<bool> m_stop{false};
  // Written by Stop to wake the watcher's poll.
  int m_stopFd = -1;
};

} // namespace PERIPHERALS
