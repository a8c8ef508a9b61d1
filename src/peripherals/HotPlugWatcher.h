#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

class IUsbDeviceSource;

namespace PERIPHERALS
{

// A thread asleep on udev's monitor of a device source, and on a folder of
// device nodes, until a USB device or a node comes or goes, which it
// reports: an idle program must not wake several times a second, nor once a
// minute, to look for one. With nothing to watch there is no thread.
class CHotPlugWatcher
{
public:
  CHotPlugWatcher() = default;
  ~CHotPlugWatcher();
  CHotPlugWatcher(const CHotPlugWatcher&) = delete;
  CHotPlugWatcher& operator=(const CHotPlugWatcher&) = delete;

  // Before Start: reports too every entry made, removed or renamed in
  // `folder`. False when the folder cannot be watched.
  bool WatchFolder(const std::string& folder);
  // The source, when given, outlives the watcher; `changed` runs on the
  // watcher's thread. False when there is nothing to watch: no source with
  // a monitor and no folder.
  bool Start(IUsbDeviceSource* source, std::function<void()> changed);
  // Ends the thread; nothing is reported after it returns.
  void Stop();
  bool Running() const { return m_thread.joinable(); }

private:
  void Watch(IUsbDeviceSource* source, const std::function<void()>& changed);

  std::thread m_thread;
  std::atomic<bool> m_stop{false};
  // Written by Stop to wake the watcher's poll.
  int m_stopFd = -1;
  // The inotify descriptor of the watched folder.
  int m_folderFd = -1;
};

} // namespace PERIPHERALS
