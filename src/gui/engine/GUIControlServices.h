#pragma once

#include "core/ServiceStore.h"

class CGUIControl;
class CGUIMessage;

// What controls ask of the parts of the GUI around them. Called on the GUI
// thread under the GUI lock.
struct GUIControlServices
{
  // Filled by: gui/engine (WireGuiEngine).
  // The window of that id handles the message when it is registered, else the
  // window manager routes it as usual; true when handled. Empty: false, nobody
  // handles it.
  CServiceSlot<bool(CGUIMessage& message, int windowID)> sendWindowMessage;
  // Filled by: input/manager (WireInputManager).
  // The input manager's mouse state: a pointer is over a control, the pointer
  // state becomes focus unless a drag is going on. Empty: nothing.
  CServiceSlot<void()> pointerOverControl;
  // Filled by: gui/engine (WireGuiEngine).
  // The control profiler: whether it is timing renders, and the
  // start and end of one control's drawing. Empty: not running.
  CServiceSlot<bool()> isProfilerRunning;
  // Filled by: gui/engine (WireGuiEngine).
  CServiceSlot<void(const CGUIControl* control)> profilerRenderStarted;
  // Filled by: gui/engine (WireGuiEngine).
  CServiceSlot<void(const CGUIControl* control)> profilerRenderEnded;
  // Filled by: gui/engine (WireGuiEngine).
  // The control profiler: a window has rendered, the profiled
  // frame ends. Empty: nothing.
  CServiceSlot<void()> profilerFinishFrame;
};
