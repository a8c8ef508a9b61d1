#pragma once

#include "core/ServiceStore.h"

#include <string>

// What the alarm clock needs of the event log, built above the jobs (an
// alarm's command goes to the GUI thread through the messenger). Called on
// the caller's or the alarm thread, outside the alarm clock's lock. Empty,
// the notification is dropped.
struct AlarmClockServices
{
  // Filled by: eventlog (WireEventLog).
  // Logs the notification for the profile; with toast also shows it for
  // 5000 ms with sound.
  CServiceSlot<void(int labelId, const std::string& description, bool toast)> notify;
};
