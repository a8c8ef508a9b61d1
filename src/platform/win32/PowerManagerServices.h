#pragma once

#include "core/ServiceStore.h"

#include <string>

// What the power manager asks of subsystems built after it; an empty slot
// leaves its step out. Called where power requests and events are handled
// (the application's main loop).
struct PowerManagerServices
{
  // Filled by: dialogs (WireDialogs).
  // Window manager: the busy dialog (10138), opened with an empty parameter and
  // closed (not forced, with sound, waiting) when it exists.
  CServiceSlot<void()> openBusyDialog;
  // Filled by: dialogs (WireDialogs).
  CServiceSlot<void()> closeBusyDialog;
  // PVR manager: runs its wake-up command before sleeping. Power manager
  // thread, no lock held. Empty: nothing runs.
  // Filled by: pvr (WirePVR).
  CServiceSlot<void()> pvrSetWakeupCommand;
  // Filled by: application (WireApplication).
  // Application object: its steps around sleep and wake (the stopwatches
  // through its inactivity handling). Empty: the application is not there.
  CServiceSlot<void(bool foreground)> saveFileState;
  // Filled by: application (WireApplication).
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
  // Filled by: application (WireApplication).
  // The start-up scans that the settings ask for, after a wake.
  CServiceSlot<void()> updateLibraries;
  // Filled by: application (WireApplication).
  // Application's inactivity handling: the idle shutdown counts from zero,
  // and a running "shutdowntimer" alarm stops silently.
  CServiceSlot<void()> stopShutdownTimer;
  // Filled by: application (WireApplicationObject).
  // Audio engine, when one exists.
  CServiceSlot<void()> suspendAudioEngine;
  // Filled by: application (WireApplicationObject).
  CServiceSlot<void()> resumeAudioEngine;
  // Filled by: platform/win32 (WirePlatform).
  // Window system: restores and raises the window after a wake from full
  // screen; nothing before the window exists.
  CServiceSlot<void()> restoreAndRaiseWindow;
  // Filled by: application (WireWeather).
  // Weather: marks the information due for refresh now.
  CServiceSlot<void()> refreshWeather;
  // Filled by: dialogs (WireDialogs).
  // Toasts: (type, caption, description, display ms, with sound, message ms).
  CServiceSlot<void(int type, const std::string& caption, const std::string& description,
                    unsigned displayTime, bool withSound, unsigned messageTime)>
      queueToast;
};
