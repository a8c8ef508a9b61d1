#pragma once

#include "core/ServiceStore.h"

class CGUIControl;
class CGUIMessage;

// What controls ask of the parts of the GUI around them that are not built
// yet. Called on the GUI thread under the GUI lock.
struct GUIControlServices
{
  // Nobody yet: the window manager. The window of that id handles the
  // message when it is registered, else the window manager routes it as
  // usual; true when handled. Empty: false, nobody handles it.
  CServiceSlot<bool(CGUIMessage& message, int windowID)> sendWindowMessage;
  // Nobody yet: the input manager's mouse state. A pointer is over a
  // control: the pointer state becomes focus unless a drag is going on.
  // Empty: nothing.
  CServiceSlot<void()> pointerOverControl;
  // The control profiler: whether it is timing renders, and the
  // start and end of one control's drawing. Empty: not running.
  CServiceSlot<bool()> isProfilerRunning;
  CServiceSlot<void(const CGUIControl* control)> profilerRenderStarted;
  CServiceSlot<void(const CGUIControl* control)> profilerRenderEnded;
  // The control profiler: a window has rendered, the profiled
  // frame ends. Empty: nothing.
  CServiceSlot<void()> profilerFinishFrame;
};
