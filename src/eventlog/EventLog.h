#pragma once

#include "core/CriticalSection.h"
#include "eventlog/Event.h"

#include <map>
#include <string>
#include <vector>

class ISettingCallback;

// The events of one profile, kept in memory while the program runs. Any
// thread; the GUI hears of each new event through a message to the event
// log window.
class CEventLog
{
public:
  // The log of the current profile, made on first use.
  static CEventLog& GetInstance();
  // The "eventlog.show" callback: opens the event log window.
  static ISettingCallback& SettingCallback();

  // False for an event without identifier or with one already kept, and
  // while the log is off; information events only while notifications of
  // events are on.
  bool Add(const EventPtr& event);
  // Also queues the event as a toast for 5000 ms, kept or not.
  bool AddWithNotification(const EventPtr& event, bool withSound = true);

  // Oldest first.
  std::vector<EventPtr> Get() const;
  // Those of the level, and with includeHigher those above it too.
  std::vector<EventPtr> Get(EventLevel level, bool includeHigher) const;
  EventPtr Get(const std::string& identifier) const;

  static void ShowFullEventLog();

private:
  mutable CCriticalSection m_lock;
  std::vector<EventPtr> m_events;
  std::map<std::string, EventPtr> m_byIdentifier;
};
