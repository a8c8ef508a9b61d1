#pragma once

#include "platform/win32/IPowerSyscall.h"
#include "settings/lib/Setting.h"

#include <memory>
#include <string>

class CSetting;
class CSettingInt;

// Answers what the machine can do, carries out power requests through the
// platform's power syscall, and prepares the program for sleep and wake.
class CPowerManager : public IPowerEventsCallback
{
public:
  static CPowerManager& GetInstance();

  CPowerManager();
  // Takes a ready instance (null: none until Initialize).
  explicit CPowerManager(std::unique_ptr<IPowerSyscall> instance);
  ~CPowerManager() override;
  CPowerManager(const CPowerManager&) = delete;
  CPowerManager& operator=(const CPowerManager&) = delete;

  // The platform's syscall, or the null one where it cannot be reached.
  void Initialize();
  // Before the user's values are read: fits the default of
  // "powermanagement.shutdownstate" to what the machine can do.
  void AdjustShutdownDefault();
  void AdjustShutdownDefault(CSettingInt& setting);

  bool Powerdown();
  bool Reboot();
  bool Suspend();
  bool Hibernate();

  bool CanPowerdown();
  bool CanSuspend();
  bool CanHibernate();
  bool CanReboot();
  int BatteryLevel();

  // Main thread, once a frame.
  void ProcessPowerEvents();

  // "shutdownstates"; `data` may name the power manager, else the instance.
  static void SettingOptionsShutdownStatesFiller(const CSetting* setting,
                                                 IntegerSettingOptions& list, int& current,
                                                 void* data);

  void OnSleep() override;
  void OnWake() override;
  void OnLowBattery() override;

private:
  std::unique_ptr<IPowerSyscall> m_instance;
};
