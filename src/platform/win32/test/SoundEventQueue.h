// Sound device events a test hands to a monitor in place of udev's.
#pragma once

#include "platform/win32/SoundDeviceMonitor.h"

#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>

namespace soundtest
{

// Readable while an event waits, as udev's socket is.
class CSoundEventQueue
{
public:
  // Each Push writes one byte, which makes the read end readable for a poll. O_NONBLOCK keeps Pop
  // from hanging on an empty pipe and Push from hanging on a full one.
  CSoundEventQueue() { m_open = pipe2(m_fds, O_CLOEXEC | O_NONBLOCK) == 0; }
  ~CSoundEventQueue()
  {
    if (m_open)
    {
      close(m_fds[0]);
      close(m_fds[1]);
    }
  }
  CSoundEventQueue(const CSoundEventQueue&) = delete;
  CSoundEventQueue& operator=(const CSoundEventQueue&) = delete;

  bool IsOpen() const { return m_open; }
  int ReadFd() const { return m_fds[0]; }

  void Push(const std::string& action, const std::string& sysName, const std::string& sysPath,
            const std::string& subsystem = "sound")
  {
    std::lock_guard<std::mutex> lock(m_lock);
    // Follows the field order of SoundDeviceEvent; the subsystem comes last among the parameters
    // only so that it can have a default.
    m_events.push_back({action, subsystem, sysName, sysPath});
    (void)!write(m_fds[1], "e", 1);
  }

  bool Pop(SoundDeviceEvent& event)
  {
    // The byte is read before the lock is taken, so a Push in between can hand over its event and
    // leave its byte behind. The next Pop then reads that byte, may find no event and returns
    // false, which the caller must accept.
    char byte = 0;
    (void)!read(m_fds[0], &byte, 1);
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_events.empty())
      return false;
    event = m_events.front();
    m_events.pop_front();
    return true;
  }

private:
  int m_fds[2] = {-1, -1};
  bool m_open = false;
  std::mutex m_lock;
  std::deque<SoundDeviceEvent> m_events;
};

class CQueueSource : public ISoundEventSource
{
public:
  explicit CQueueSource(std::shared_ptr<CSoundEventQueue> queue) : m_queue(std::move(queue)) {}
  int GetFd() const override { return m_queue->ReadFd(); }
  bool Receive(SoundDeviceEvent& event) override { return m_queue->Pop(event); }

private:
  std::shared_ptr<CSoundEventQueue> m_queue;
};

// The threads of a process (this one by default) the system lists under the
// name.
inline int ThreadsNamed(const std::string& name, const std::string& process = "self")
{
  int count = 0;
  const std::string folder = "/proc/" + process + "/task/";
  if (DIR* tasks = opendir(folder.c_str()))
  {
    while (const dirent* entry = readdir(tasks))
    {
      if (entry->d_name[0] == '.')
        continue;
      // A thread may end after it was listed; the read then fails and it is not counted. Linux
      // keeps at most 15 characters of a thread name, so a longer one never matches.
      std::ifstream comm(folder + entry->d_name + "/comm");
      std::string text;
      if (std::getline(comm, text) && text == name)
        ++count;
    }
    closedir(tasks);
  }
  return count;
}

} // namespace soundtest
