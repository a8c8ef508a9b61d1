#pragma once

#include <functional>
#include <memory>
#include <string>

class CDPMSSupport;

// User inactivity: the screensaver after "screensaver.time" minutes, display
// power saving after "powermanagement.displaysoff" minutes and the idle
// shutdown after "powermanagement.shutdowntime" minutes; any input wakes
// them. Main thread only; the stopwatches are read elsewhere without locks.
class CApplicationPowerHandling
{
public:
  // clock: milliseconds, monotonic; tests hand their own.
  explicit CApplicationPowerHandling(std::function<unsigned int()> clock = {});
  ~CApplicationPowerHandling();
  CApplicationPowerHandling(const CApplicationPowerHandling&) = delete;
  CApplicationPowerHandling& operator=(const CApplicationPowerHandling&) = delete;

  static CApplicationPowerHandling& GetInstance();

  // The display's power-saving modes; the requirement of
  // "powermanagement.displaysoff" holds when there is one.
  void InitializeDPMS();
  // A display other than the X server's.
  void InitializeDPMS(std::unique_ptr<CDPMSSupport> support);
  bool HasDPMSModes() const;

  void ResetIdleTimer();
  void ResetScreenSaver();
  // Also stops a running "shutdowntimer" alarm, silently.
  void ResetShutdownTimers();
  // Around sleep: the screensaver and idle stopwatches stop and start again.
  void StopScreenSaverTimer() { m_screenSaverTimer.running = false; }
  void StartScreenSaverTimer() { Start(m_screenSaverTimer); }
  void StopIdleTimer() { m_idleTimer.running = false; }
  bool WakeUpScreenSaverAndDPMS(bool powerKeyPressed = false);
  void ActivateScreenSaver(bool forceType = false);
  bool ToggleDPMS(bool manual);
  // The slow pass's part.
  void ProcessSlow();
  void CheckScreenSaverAndDPMS();
  void CheckShutdown();
  // Milliseconds until the screensaver, display power saving or the idle
  // shutdown may be due, for an idle main loop that sleeps meanwhile; the
  // largest unsigned value when none of them is waiting.
  unsigned int MillisUntilDue() const;

  float GetDimScreenSaverLevel() const;
  int GlobalIdleTime();
  bool IsScreenSaverActive() const { return m_screensaverActive; }
  bool IsDPMSActive() const { return m_dpmsActive; }
  const std::string& ScreenSaverId() const { return m_screensaverId; }
  // 0 none done, 1 none needed, 2 running, -1 failed; the screensaver
  // window reports its check here.
  int m_iScreenSaveLock = 0;

private:
  struct Stopwatch
  {
    bool running = false;
    unsigned int start = 0;
  };

  bool WakeUpScreenSaver();
  unsigned int Now() const { return m_clock(); }
  void Start(Stopwatch& watch) const;
  float Seconds(const Stopwatch& watch) const;
  bool IsBuiltInOrEmpty() const;

  std::function<unsigned int()> m_clock;
  Stopwatch m_idleTimer;
  Stopwatch m_screenSaverTimer;
  Stopwatch m_shutdownTimer;
  bool m_screensaverActive = false;
  // Whether a screensaver object exists; an empty id stands for "no add-on".
  bool m_hasScreensaver = false;
  std::string m_screensaverId;
  std::string m_screensaverLevel;
  bool m_dpmsActive = false;
  bool m_dpmsManual = false;
  std::unique_ptr<CDPMSSupport> m_dpms;
};
