#pragma once

#include "core/Timer.h"

#include <string>

// What the keyboard entry points need of an on-screen keyboard dialog. The
// dialog derives from its window class and from this; it owns the idle
// timer that cancels it when nothing is typed for a while.
class CGUIKeyboard : public ITimerCallback
{
public:
  // Called with the text so far after each change, on the GUI thread.
  using OnKeyTypedCallback = void (*)(CGUIKeyboard* keyboard, const std::string& typed);

  CGUIKeyboard() = default;
  // A dialog stops the idle timer in its own destructor (StopIdleTimer),
  // since a time-out then would reach an object half gone.
  ~CGUIKeyboard() override { m_idleTimer.Stop(true); }
  CGUIKeyboard(const CGUIKeyboard&) = delete;
  CGUIKeyboard& operator=(const CGUIKeyboard&) = delete;

  // On the idle timer's thread.
  void OnTimeout() override { Cancel(); }

  // Shows the keyboard modally with initial as the text; typed receives the
  // result. True when the user confirmed.
  virtual bool RunInput(OnKeyTypedCallback callback, const std::string& initial, std::string& typed,
                        const std::string& heading, bool hiddenInput) = 0;
  // Any thread, the idle timer's included; never waits for the GUI thread,
  // which may be waiting for the timer.
  virtual void Cancel() = 0;
  virtual int GetWindowId() const = 0;
  // Replaces the typed text, closing (confirmed) with close. False when the
  // keyboard does not take it.
  virtual bool SetText(const std::string& text, bool close) = 0;

  // Once, not repeating; false when it runs already.
  bool StartIdleTimer(unsigned int timeoutMs)
  {
    return !m_idleTimer.IsRunning() && m_idleTimer.Start(timeoutMs, false);
  }
  // The time-out starts over, when the timer runs. Not from the timer's
  // thread.
  void RestartIdleTimer()
  {
    if (m_idleTimer.IsRunning())
      m_idleTimer.Restart();
  }
  void StopIdleTimer(bool wait) { m_idleTimer.Stop(wait); }
  bool IsIdleTimerRunning() { return m_idleTimer.IsRunning(); }

private:
  CTimer m_idleTimer{this};
};
