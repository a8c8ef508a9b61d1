#pragma once

// Receives the power events the platform reports, on the main thread.
class IPowerEventsCallback
{
public:
  virtual ~IPowerEventsCallback() = default;
  virtual void OnSleep() = 0;
  virtual void OnWake() = 0;
  virtual void OnLowBattery() = 0;
};

// The platform's power actions and their capabilities. The requests return
// whether the action was accepted, not whether it has happened.
class IPowerSyscall
{
public:
  // The values of "powermanagement.shutdownstate" and of power requests.
  enum PowerState
  {
    POWERSTATE_QUIT = 0,
    POWERSTATE_SHUTDOWN = 1,
    POWERSTATE_HIBERNATE = 2,
    POWERSTATE_SUSPEND = 3,
    POWERSTATE_REBOOT = 4,
    POWERSTATE_MINIMIZE = 5,
    POWERSTATE_NONE = 6,
  };

  virtual ~IPowerSyscall() = default;
  virtual bool Powerdown() = 0;
  virtual bool Suspend() = 0;
  virtual bool Hibernate() = 0;
  virtual bool Reboot() = 0;
  virtual bool CanPowerdown() = 0;
  virtual bool CanSuspend() = 0;
  virtual bool CanHibernate() = 0;
  virtual bool CanReboot() = 0;
  virtual int CountPossibleActions() = 0;
  // Percent; 0 when unknown.
  virtual int BatteryLevel() = 0;
  // Hands at most one pending event to the callback; true when it did.
  virtual bool DispatchPowerEvents(IPowerEventsCallback* callback) = 0;
};

class CAbstractPowerSyscall : public IPowerSyscall
{
public:
  int CountPossibleActions() override
  {
    return (CanPowerdown() ? 1 : 0) + (CanSuspend() ? 1 : 0) + (CanHibernate() ? 1 : 0) +
           (CanReboot() ? 1 : 0);
  }
};
