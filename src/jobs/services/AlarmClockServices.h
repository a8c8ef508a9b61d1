#pragma once

#include "core/ServiceStore.h"

#include <string>

// What the alarm clock needs of the application, built above the jobs. Called
// on the caller's or the alarm thread, outside the alarm clock's lock. Empty,
// what would go through them is dropped.
struct AlarmClockServices
{
  // Filled by: application/lib (WireApplicationLib).
  // The application messenger, message 0x40000017: runs the built-in command
  // on the GUI thread without waiting for it.
  CServiceSlot<void(const std::string& command)> executeBuiltIn;
  // Waits for: the event log.
  // Logs the notification for the profile; with toast also shows it for 5000 ms
  // with sound.
  CServiceSlot<void(int labelId, const std::string& description, bool toast)> notify;
};
