#pragma once

#include "core/ServiceStore.h"

#include <string>

// What the alarm clock needs of the application, built above the jobs;
// nobody fills them yet. Called on the caller's or the alarm thread, outside
// the alarm clock's lock. Empty, what would go through them is dropped.
struct AlarmClockServices
{
  // Nobody yet (the application messenger will, message 0x40000017): runs
  // the built-in command on the GUI thread without waiting for it.
  CServiceSlot<void(const std::string& command)> executeBuiltIn;
  // Nobody yet (the event log will): logs the notification for the profile;
  // with toast also shows it for 5000 ms with sound.
  CServiceSlot<void(int labelId, const std::string& description, bool toast)> notify;
};
