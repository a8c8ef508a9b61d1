#pragma once

#include "core/Event.h"
#include "core/Thread.h"
#include "platform/win32/IPowerSyscall.h"

#include <atomic>
#include <memory>
#include <string>

struct sd_bus;
struct sd_bus_slot;

// Carries out power requests off the GUI thread, one at a time; a new request
// replaces one that is still waiting.
class CWin32PowerStateWorker : public CThread
{
public:
  // Performs a power state (1 to 4); its result is only logged by the action.
  using PowerAction = bool (*)(int state);

  explicit CWin32PowerStateWorker(PowerAction action);
  ~CWin32PowerStateWorker() override;

  bool QueryStateChange(int state);
  bool IsRunning() const { return m_running; }
  // After Create: until the thread takes requests (bounded, in case it
  // never starts).
  void WaitStarted() { m_started.WaitMSec(10000); }

protected:
  void OnStartup() override
  {
    m_running = true;
    m_started.Set();
  }
  void OnExit() override { m_running = false; }
  void Process() override;

private:
  PowerAction m_action;
  std::atomic<int> m_state{IPowerSyscall::POWERSTATE_NONE};
  std::atomic<bool> m_running{false};
  CEvent m_queryEvent{true, false};
  CEvent m_started{true, false};
};

// The power actions of this system, through the login manager (logind) on the
// system bus, and the suspend and resume events the window procedure notes.
class CWin32PowerSyscall : public CAbstractPowerSyscall
{
public:
  struct Capabilities
  {
    bool powerdown = true;
    bool suspend = true;
    bool hibernate = true;
    bool reboot = true;
  };

  // Null when the login manager cannot be reached (no system bus). The
  // syscall then also hears the manager's sleep and resume signals.
  static std::unique_ptr<CWin32PowerSyscall> Create();

  CWin32PowerSyscall(CWin32PowerStateWorker::PowerAction action, const Capabilities& capabilities,
                     std::string powerSupplyFolder = "/sys/class/power_supply");
  ~CWin32PowerSyscall() override;

  bool Powerdown() override;
  bool Suspend() override;
  bool Hibernate() override;
  bool Reboot() override;
  bool CanPowerdown() override { return m_capabilities.powerdown; }
  bool CanSuspend() override { return m_capabilities.suspend; }
  bool CanHibernate() override { return m_capabilities.hibernate; }
  bool CanReboot() override { return m_capabilities.reboot; }
  int BatteryLevel() override;
  bool DispatchPowerEvents(IPowerEventsCallback* callback) override;

  // Set when the machine is about to sleep or has woken (the login
  // manager's signal, or the window procedure); DispatchPowerEvents clears them. The audio engine
  // ignores device changes while a suspend is pending.
  static void SetOnSuspend();
  static void SetOnResume();
  static bool IsSuspending();

private:
  CWin32PowerStateWorker m_worker;
  Capabilities m_capabilities;
  std::string m_powerSupplyFolder;
  // Main thread only: the connection that receives the sleep signal.
  sd_bus* m_bus = nullptr;
  sd_bus_slot* m_sleepSignal = nullptr;
};
