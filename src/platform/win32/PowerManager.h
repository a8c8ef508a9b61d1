#pragma once

#include "platform/win32/IPowerSyscall.h"
#include "settings/lib/Setting.h"

#include <memory>
#include <string>

class CSetting;
class CSettingInt;

// What the power manager asks of subsystems built after it; the application
// fills it at start-up. An empty slot means the subsystem is not there yet and
// that step is skipped.
struct PowerManagerServices
{
  // Announcement bus: a System announcement from sender "vrin" with empty
  // data ("OnSleep", "OnWake", "OnLowBattery", "OnRestart").
  void (*announce)(const std::string& message) = nullptr;
  // Window manager: the busy dialog (10138), opened with an empty parameter
  // and closed (not forced, with sound, waiting) when it exists.
  void (*openBusyDialog)() = nullptr;
  void (*closeBusyDialog)() = nullptr;
  // Built-in commands: runs a command text ("LIRC.Stop", "LIRC.Start").
  void (*executeBuiltIn)(const std::string& command) = nullptr;
  // PVR manager: runs its wake-up command before sleeping.
  void (*pvrSetWakeupCommand)() = nullptr;
  // Application object.
  void (*saveFileState)(bool foreground) = nullptr;
  void (*stopPlaying)() = nullptr;
  void (*stopScreenSaverTimer)() = nullptr;
  void (*startScreenSaverTimer)() = nullptr;
  void (*stopIdleTimer)() = nullptr;
  void (*closeNetworkShares)() = nullptr;
  void (*resetScreenSaver)() = nullptr;
  void (*updateLibraries)() = nullptr;
  // Alarm clock: stops a running "shutdowntimer".
  void (*stopShutdownTimer)() = nullptr;
  // Audio engine, when one exists.
  void (*suspendAudioEngine)() = nullptr;
  void (*resumeAudioEngine)() = nullptr;
  // Window system: full-screen mode, and restoring and raising the window.
  bool (*isFullScreen)() = nullptr;
  void (*restoreAndRaiseWindow)() = nullptr;
  // Weather: marks the information due for refresh now.
  void (*refreshWeather)() = nullptr;
  // Toasts: (type, caption, description, display ms, with sound, message ms).
  void (*queueToast)(int type, const std::string& caption, const std::string& description,
                     unsigned displayTime, bool withSound, unsigned messageTime) = nullptr;
};

// Answers what the machine can do, carries out power requests through the
// platform's power syscall, and prepares the program for sleep and wake.
class CPowerManager : public IPowerEventsCallback
{
public:
  static CPowerManager& GetInstance();

  static void SetServices(const PowerManagerServices& services);
  static PowerManagerServices GetServices();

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
