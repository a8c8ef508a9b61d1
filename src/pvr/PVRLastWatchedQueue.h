#pragma once

#include "jobs/JobQueue.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace PVR
{

// The stores of last-watched times, off the thread that opens and closes a
// channel: one at a time in the order they were made, so that the last time
// of a row is the one it keeps. Flush stores what still waits on the
// caller's thread; the owner calls it before the database closes.
class CPVRLastWatchedQueue : private CJobQueue
{
public:
  CPVRLastWatchedQueue();
  ~CPVRLastWatchedQueue() override;

  void Add(std::function<void()> store);
  void Flush();

  struct Pending
  {
    // Held while stores run, so that they never overlap or pass each other.
    std::mutex running;
    std::mutex lock;
    std::deque<std::function<void()>> stores;
    void RunAll();
  };

private:
  std::shared_ptr<Pending> m_pending;
};

} // namespace PVR
