#pragma once

#include <atomic>
#include <functional>

// While it lives, CJob::CancelledOnThisThread() on the thread that made it
// also answers whether the flag is set: a thread of its own that is no job
// (the player's) has the waits of the file layer it calls end at its abort,
// as a cancelled job's do. One scope a thread at a time; the flag outlives
// the scope.
class CCancelScope
{
public:
  // waiting, when given, runs on this thread whenever StillWaiting is
  // called on it: the owner learns that it waits for a server, from inside
  // the call that waits.
  explicit CCancelScope(const std::atomic<bool>& cancelled, std::function<void()> waiting = {});
  ~CCancelScope();
  CCancelScope(const CCancelScope&) = delete;
  CCancelScope& operator=(const CCancelScope&) = delete;

  // Called by the file layer's waits for a server (a cache's data, an
  // answer), now and then while they last, on the waiting thread: runs the
  // waiting of the thread's scope, if any. Never nested: what waiting
  // itself calls does not call it again.
  static void StillWaiting();

private:
  const std::atomic<bool>* m_previousFlag;
  std::function<void()> m_waiting;
  CCancelScope* m_previous;
};
