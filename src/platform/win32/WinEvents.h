#pragma once

#include "core/Observer.h"
#include "platform/win32/WinEvent.h"

// An event source of the window system.
class IWinEvents : public Observer
{
public:
  ~IWinEvents() override = default;

  void Notify(const Observable&, const ObservableMessage) override {}

  // Hands every waiting message to the window procedure; true.
  virtual bool PumpMessages() = 0;
  virtual bool HasPendingMessages() = 0;
  virtual void PushEvent(WinEvent&) {}
};
