/*
 * Keeps named countdowns in a map keyed by lower-case name and polls them from one thread, created
 * by the first Start. Start replaces an alarm of the same name, announces the new one and then
 * stores it. Explicit stops and expiry both go through StopAlarm, which decides under the lock
 * what happens to the entry and posts the command or notifies after releasing it. The map is
 * shared between callers and the alarm thread and is accessed under m_events.
 */
#include "jobs/services/AlarmClock.h"

#include "application/lib/ApplicationMessenger.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "jobs/LocalizedStrings.h"
#include "jobs/services/AlarmClockServices.h"

#include <cctype>
#include <cstdio>
#include <initializer_list>
#include <string_view>

namespace
{
std::string Lower(std::string text)
{
  TextUtils::ToLower(text);
  return text;
}

int LabelId(const std::string& name)
{
  return TextUtils::EqualsNoCase(name, "shutdowntimer") ? 20144 : 13208;
}
} // namespace

CAlarmClock::CAlarmClock() : CThread("AlarmClock") {}

CAlarmClock::~CAlarmClock()
{
  // Waits for the alarm thread before the map and the lock it uses are destroyed.
  StopThread(true);
}

CAlarmClock& CAlarmClock::GetInstance()
{
  static CAlarmClock instance;
  return instance;
}

void CAlarmClock::Start(const std::string& name, float seconds, const std::string& command,
                        bool silent, bool loop)
{
  const std::string key = Lower(name);
  // An alarm already running under this name ends first, with its own notification, or with its
  // command if it was due.
  Stop(key, false);

  AlarmEvent event;
  event.m_fSecs = static_cast<double>(seconds);
  event.m_strCommand = command;
  event.m_loop = loop;

  {
    CScopedLock lock(m_events);
    if (!m_bIsRunning)
    {
      StopThread(true);
      Create();
      m_bIsRunning = true;
    }
  }

  const int labelId = LabelId(name);
  // The duration is announced in whole minutes and seconds: 125.7 seconds gives 2 and 5.
  const int whole = static_cast<int>(event.m_fSecs);
  const std::string description = JOBS::FormatNumbers(
      ::GetServices<LocalizedStringServices>()->getLocalizedString(labelId + 2),
      {whole / 60, whole % 60});
  ::GetServices<AlarmClockServices>()->notify(labelId, description, !silent);

  // The watch starts after the notification, so time spent announcing does not shorten the
  // countdown.
  event.watch.Start();
  CScopedLock lock(m_events);
  m_event[key] = std::move(event);
  CLog::Log(LOGDEBUG, "started alarm with name: %s", key.c_str());
}

void CAlarmClock::Stop(const std::string& name, bool silent)
{
  StopAlarm(name, silent, false);
}

void CAlarmClock::StopAlarm(const std::string& name, bool silent, bool keepLooping)
{
  const std::string key = Lower(name);
  const int labelId = LabelId(name);
  std::string message;
  std::string command;
  {
    CScopedLock lock(m_events);
    auto it = m_event.find(key);
    if (it == m_event.end())
      return;

    AlarmEvent& event = it->second;
    const double elapsed = event.watch.GetElapsedSeconds();
    if (event.m_fSecs < elapsed)
      message = ::GetServices<LocalizedStringServices>()->getLocalizedString(13211);
    else
    {
      const int left = static_cast<int>(event.m_fSecs - elapsed);
      message = JOBS::FormatNumbers(
          ::GetServices<LocalizedStringServices>()->getLocalizedString(13212),
          {left / 60, left % 60});
    }

    if (!event.m_strCommand.empty() && event.m_fSecs <= elapsed)
    {
      // The command is copied out first, because erasing the entry destroys the event it belongs
      // to. A looping alarm restarts its watch in place and keeps its entry.
      command = event.m_strCommand;
      if (event.m_loop && keepLooping)
        event.watch.Start();
      else
        m_event.erase(it);
    }
    else
      m_event.erase(it);
  }

  // Outside the lock: a receiver may start or cancel alarms at once.
  const auto services = ::GetServices<AlarmClockServices>();
  if (!command.empty())
  {
    // The command runs on the GUI thread; the alarm does not wait for it.
    MIVO::MESSAGING::CAppMessenger::Get().PostMsg(MIVO::MESSAGING::AppMsgExecuteBuiltIn, -1, -1,
                                                  nullptr, command);
    return;
  }
  services->notify(labelId, message, !silent);
}

bool CAlarmClock::HasAlarm(const std::string& name)
{
  CScopedLock lock(m_events);
  return m_event.find(name) != m_event.end();
}

double CAlarmClock::GetRemaining(const std::string& name)
{
  CScopedLock lock(m_events);
  auto it = m_event.find(name);
  if (it == m_event.end())
    return 0;
  // Turns negative for an overdue alarm that the thread has not handled yet; 0 also stands for an
  // unknown name.
  return it->second.m_fSecs - it->second.watch.GetElapsedSeconds();
}

void CAlarmClock::Process()
{
  while (!m_bStop)
  {
    std::string last;
    bool started = false;
    while (!m_bStop)
    {
      std::string due;
      bool dueFirst = false;
      {
        CScopedLock lock(m_events);
        // The lock is released around StopAlarm, so the map may have changed and no iterator is
        // kept. The walk resumes at the first name after the last one looked at, even if that
        // entry is gone.
        auto it = started ? m_event.upper_bound(last) : m_event.begin();
        for (; it != m_event.end(); ++it)
        {
          const bool first = !started;
          started = true;
          last = it->first;
          if (it->second.watch.GetElapsedSeconds() >= it->second.m_fSecs)
          {
            due = it->first;
            dueFirst = first;
            break;
          }
        }
      }
      if (due.empty())
        break;
      StopAlarm(due, false, true);
      // When the first name in the map was due, the pass ends here and later names wait for the
      // next pass, after the pause.
      if (dueFirst)
        break;
    }
    Sleep(100);
  }
}
