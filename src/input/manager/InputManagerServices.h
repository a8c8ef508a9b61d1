#pragma once

#include "core/ServiceStore.h"

#include <cstdint>
#include <string>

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
  // Filled by: application (WireApplicationPeripherals).
  // Peripherals: the number of iMON remotes present, which keep the joystick
  // off. Empty: 0.
  CServiceSlot<int()> imonRemoteCount;
  // Filled by: application (WireApplicationPeripherals).
  // Peripherals: a pending CEC button press, as button code and hold time;
  // false when none. Empty: none.
  CServiceSlot<bool(uint32_t& buttonCode, uint32_t& holdTime)> takePeripheralButton;

  // Filled by: network/eventserver (WireNetworkEventServer).
  // Event server: it listens and a remote is connected. Empty: false.
  CServiceSlot<bool()> hasEventClients{[] { return false; }};
  // Filled by: network/eventserver (WireNetworkEventServer).
  // Event server: carries out one queued action or built-in command of a
  // remote; true when there was one. Empty: false.
  CServiceSlot<bool()> runEventAction{[] { return false; }};
  // Filled by: network/eventserver (WireNetworkEventServer).
  // Event server: the next button of a remote as a code, with the joystick
  // map name, the axis flag and the amount; 0 when none. Empty: 0.
  CServiceSlot<uint32_t(std::string& joystickName, bool& isAxis, float& amount)> takeEventButton{
      [](std::string&, bool&, float&) { return 0U; }};
  // Filled by: network/eventserver (WireNetworkEventServer).
  // Event server: a new pointer position in screen pixels. Empty: false.
  CServiceSlot<bool(float& x, float& y)> takeEventPointer{[](float&, float&) { return false; }};
};
