#pragma once

#include "core/ServiceStore.h"

// What the GUI, Input, Application and VRIN handlers ask of the application
// object and the power system, which sit above the methods library. Unless a
// slot says otherwise it is called on the main thread (the handlers hop there
// through the messenger first), with no lock of the handlers held.
struct RemoteControlServices
{
  // Filled by: application (WireJsonRpcMethods).
  // Any thread: the volume level, 0.0 to 1.0. Empty: 0.
  CServiceSlot<float()> getVolume;
  // Filled by: application (WireJsonRpcMethods).
  // Any thread: the volume as a percentage, limited to 0..100 by the
  // application, stored and announced. Empty: nothing changes.
  CServiceSlot<void(float percent)> setVolume;
  // Filled by: application (WireJsonRpcMethods).
  // Any thread: the mute state. Empty: not muted.
  CServiceSlot<bool()> isMuted;
  // Filled by: application (WireJsonRpcMethods).
  // Full-screen video plays, or the visualisation or slideshow window is
  // active. Empty: false.
  CServiceSlot<bool()> isFullScreen;
  // Filled by: application (WireJsonRpcMethods).
  // Restarts the screensaver and idle timers and wakes the screensaver and
  // display power saving; true when something was woken. Empty: false.
  CServiceSlot<bool()> wakeScreensaver;
  // Filled by: application (WireJsonRpcMethods).
  // Restarts the idle stopwatch, as a key press does. Empty: nothing.
  CServiceSlot<void()> resetIdleTimer;
  // Filled by: application (WireJsonRpcMethods).
  // Any thread: what the power system says the machine can do. Empty: it
  // can do none of them.
  CServiceSlot<bool()> canShutdown;
  // Filled by: application (WireJsonRpcMethods).
  // Any thread, as canShutdown. Empty: false.
  CServiceSlot<bool()> canSuspend;
  // Filled by: application (WireJsonRpcMethods).
  // Any thread, as canShutdown. Empty: false.
  CServiceSlot<bool()> canHibernate;
  // Filled by: application (WireJsonRpcMethods).
  // Any thread, as canShutdown. Empty: false.
  CServiceSlot<bool()> canReboot;
};
