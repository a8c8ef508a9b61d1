#pragma once

#include "core/CriticalSection.h"
#include "core/ElapsedTimer.h"
#include "core/Thread.h"

#include <map>
#include <string>

// Named countdown timers that run a built-in command or tell the user when
// their time is up.
class CAlarmClock : public CThread
{
public:
  CAlarmClock();
  ~CAlarmClock() override;

  static CAlarmClock& GetInstance();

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
