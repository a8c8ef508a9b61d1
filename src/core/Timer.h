#pragma once

#include "core/Event.h"
#include "core/Thread.h"

#include <atomic>

class ITimerCallback
{
public:
  virtual ~ITimerCallback() = default;
  // Runs on the timer's thread; may call CTimer::RestartAsync.
  virtual void OnTimeout() = 0;
};

// Calls its callback after a time-out, once or repeatedly, on its own thread.
class CTimer : public CThread
{
public:
  explicit CTimer(ITimerCallback* callback);
  ~CTimer() override;

  bool Start(unsigned timeout, bool interval = false);
  bool Stop(bool wait = false);
  // Not from the callback: it waits for the timer's own thread.
  bool Restart();
  // Starts the running wait over with a new time-out; from any thread,
  // the callback included.
  void RestartAsync(unsigned timeout);

  bool IsRunning();

protected:
  void Process() override;

private:
  ITimerCallback* m_callback;
  std::atomic<unsigned> m_timeout{0};
  bool m_interval = false;
  std::atomic<unsigned> m_endTime{0};
  CEvent m_eventTimeout{false, false};
};
