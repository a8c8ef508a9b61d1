#pragma once

#include "platform/win32/IPowerSyscall.h"

// Stands in where the platform's power service cannot be reached: every
// action is offered and every request fails.
class CNullPowerSyscall : public CAbstractPowerSyscall
{
public:
  bool Powerdown() override { return false; }
  bool Suspend() override { return false; }
  bool Hibernate() override { return false; }
  bool Reboot() override { return false; }
  bool CanPowerdown() override { return true; }
  bool CanSuspend() override { return true; }
  bool CanHibernate() override { return true; }
  bool CanReboot() override { return true; }
  int BatteryLevel() override { return 0; }
  bool DispatchPowerEvents(IPowerEventsCallback* /*callback*/) override { return false; }
};
