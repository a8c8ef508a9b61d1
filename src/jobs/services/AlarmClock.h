#pragma once

#include "core/CriticalSection.h"
#include "core/ElapsedTimer.h"
#include "core/Thread.h"

#include <map>
#include <string>

// What the alarm clock needs of the application, built above the jobs. Set
// once at start-up; an empty entry drops what would go through it.
struct AlarmClockServices
{
  // Application messenger, message 0x40000017: runs the built-in command on
  // the GUI thread without waiting for it.
  void (*executeBuiltIn)(const std::string& command) = nullptr;
  // Adds a notification (label string id, description) to the current
  // profile's event log; with toast also shows it for 5000 ms with sound.
  void (*notify)(int labelId, const std::string& description, bool toast) = nullptr;
};

// Named countdown timers that run a built-in command or tell the user when
// their time is up.
class CAlarmClock : public CThread
{
public:
  CAlarmClock();
  ~CAlarmClock() override;

  static CAlarmClock& GetInstance();
  static void SetServices(const AlarmClockServices& services);

  void Start(const std::string& name, float seconds, const std::string& command,
             bool silent = false, bool loop = false);
  // A due alarm runs its command; an explicit stop ends a looping alarm too.
  void Stop(const std::string& name, bool silent = false);
  // Names as stored: in lower case.
  bool HasAlarm(const std::string& name);
  double GetRemaining(const std::string& name);

protected:
  void Process() override;

private:
  // The alarm thread's expiry keeps a looping alarm running.
  void StopAlarm(const std::string& name, bool silent, bool keepLooping);

  struct AlarmEvent
  {
    CElapsedTimer watch;
    double m_fSecs = 0;
    std::string m_strCommand;
    bool m_loop = false;
  };

  std::map<std::string, AlarmEvent> m_event;
  CCriticalSection m_events;
  bool m_bIsRunning = false;
};
