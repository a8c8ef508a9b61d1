#pragma once

#include "core/ServiceStore.h"

#include <string>

// What the power manager asks of subsystems built after it; an empty slot
// leaves its step out. Called where power requests and events are handled
// (the application's main loop).
struct PowerManagerServices
{
  // Announcement bus: a System announcement from sender "vrin" with empty
  // data ("OnSleep", "OnWake", "OnLowBattery", "OnRestart"). Nobody yet: the
  // announcement bus.
  CServiceSlot<void(const std::string& message)> announce;
  // Window manager: the busy dialog (10138), opened with an empty parameter
  // and closed (not forced, with sound, waiting) when it exists. Nobody yet:
  // the window manager.
  CServiceSlot<void()> openBusyDialog;
  CServiceSlot<void()> closeBusyDialog;
  // Built-in commands: runs a command text ("LIRC.Stop", "LIRC.Start").
  // Nobody yet: the built-in command registry.
  CServiceSlot<void(const std::string& command)> executeBuiltIn;
  // PVR manager: runs its wake-up command before sleeping. Nobody yet: the
  // PVR manager.
  CServiceSlot<void()> pvrSetWakeupCommand;
  // Application object: its steps around sleep and wake (the stopwatches
  // through its inactivity handling). Empty: the application is not there.
  CServiceSlot<void(bool foreground)> saveFileState;
  CServiceSlot<void()> stopPlaying;
  // Filled by: application (WireApplication).
  CServiceSlot<void()> stopScreenSaverTimer;
  // Filled by: application (WireApplication).
  CServiceSlot<void()> startScreenSaverTimer;
  // Filled by: application (WireApplication).
  CServiceSlot<void()> stopIdleTimer;
  // Filled by: application (WireApplication).
  CServiceSlot<void()> closeNetworkShares;
  // Filled by: application (WireApplication).
  CServiceSlot<void()> resetScreenSaver;
  CServiceSlot<void()> updateLibraries;
  // Filled by: application (WireApplication).
  // Application's inactivity handling: the idle shutdown counts from zero,
  // and a running "shutdowntimer" alarm stops silently.
  CServiceSlot<void()> stopShutdownTimer;
  // Audio engine, when one exists. Nobody yet: the audio engine.
  CServiceSlot<void()> suspendAudioEngine;
  CServiceSlot<void()> resumeAudioEngine;
  // Window system: full-screen mode (empty: false), and restoring and
  // raising the window. Nobody yet: the window system.
  CServiceSlot<bool()> isFullScreen;
  CServiceSlot<void()> restoreAndRaiseWindow;
  // Weather: marks the information due for refresh now. Nobody yet: the
  // weather manager.
  CServiceSlot<void()> refreshWeather;
  // Toasts: (type, caption, description, display ms, with sound, message
  // ms). Nobody yet: the toast dialog.
  CServiceSlot<void(int type, const std::string& caption, const std::string& description,
                    unsigned displayTime, bool withSound, unsigned messageTime)>
      queueToast;
};
