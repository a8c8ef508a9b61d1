#pragma once

#include "core/ServiceStore.h"

#include <cstdint>

class CAction;

// What the input manager asks of the application and of input sources that
// are built above it or not built yet. All called on the main (GUI) thread,
// from the window procedure's dispatch or the frame step, without the
// input manager holding any lock.
struct InputManagerServices
{
  // Filled by: application (WireApplication).
  // Application: its action handler (the window manager, windows and the
  // focused control); true when something took the action. Empty: nobody
  // takes it.
  CServiceSlot<bool(const CAction& action)> onAction;
  // Filled by: application (WireApplication).
  // Application: whether its window has the input focus. Empty: it has.
  CServiceSlot<bool()> hasInputFocus{[] { return true; }};
  // Filled by: application (WireApplication).
  // Application: restarts its idle stopwatch and its screensaver timer.
  // Empty: nothing.
  CServiceSlot<void()> resetIdleTimer;
  // Filled by: application (WireApplication).
  CServiceSlot<void()> resetScreenSaverTimer;
  // Filled by: application (WireApplication).
  // Application: wakes the screensaver and DPMS; a power command may only
  // take the screen back. True when something was woken. Empty: nothing
  // sleeps, false.
  CServiceSlot<bool(bool powerCommand)> wakeUpScreenSaverAndDPMS;
  // Waits for: the peripherals manager.
  // Peripherals: the number of iMON remotes present, which keep the joystick
  // off. Empty: 0.
  CServiceSlot<int()> imonRemoteCount;
  // Waits for: the peripherals manager.
  // Peripherals: a pending CEC button press, as button code and hold time;
  // false when none. Empty: none.
  CServiceSlot<bool(uint32_t& buttonCode, uint32_t& holdTime)> takePeripheralButton;
};
