#pragma once

#include "core/ServiceStore.h"

#include <string>

class Observer;

// The components above the platform layer that the window procedure talks
// to. Called on the main (GUI) thread from the window procedure, except
// registerPeripheralsObserver.
struct WinEventsServices
{
  // Filled by: application (WireApplication).
  // Application: its GUI rendering flag. Empty: rendering counts as on and
  // is never switched.
  CServiceSlot<bool()> getRenderGUI{[] { return true; }};
  // Filled by: application (WireApplication).
  CServiceSlot<void(bool render)> setRenderGUI;
  // Filled by: application (WireApplication).
  // Application: its focus flag. Empty: not recorded.
  CServiceSlot<void(bool focused)> setAppFocused;
  // Filled by: gui (WireGui).
  // Graphic context: the full-screen toggle (Alt+Enter).
  CServiceSlot<bool()> toggleFullScreen;
  // Filled by: gui/engine (WireGuiEngine).
  // Window manager: the whole screen needs drawing.
  CServiceSlot<void()> markDirty;
  // Filled by: input/manager (WireInputManager).
  // Input manager: enumerate the joysticks again, on activation and when a
  // controller is attached or detached.
  CServiceSlot<void()> initializeJoysticks;
  // Filled by: platform/win32 (WirePlatform).
  // The image path of the process owning the foreground window (what the
  // window manager names as active); "" when unknown.
  CServiceSlot<std::string()> getFocussedProcess;
  // Filled by: input/manager (WireInputManager).
  // Touch action handler: the supported-gesture bits of the control at a
  // client point (2/4 pan with inertia, 8/16 one-finger pan, 32 rotate,
  // 64 zoom, 128 swipe). Empty: 0, nothing known.
  CServiceSlot<int(float x, float y)> querySupportedGestures;
  // Filled by: peripherals (WirePeripherals).
  // Peripherals manager: registers the observer with it; on any thread, under
  // the peripherals lock. Empty: the registration stays to be done.
  CServiceSlot<void(Observer& observer)> registerPeripheralsObserver;
};
