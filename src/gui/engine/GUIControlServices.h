#pragma once

#include "core/ServiceStore.h"

// What controls ask of the input manager above them. Called on the GUI
// thread under the GUI lock.
struct GUIControlServices
{
  // Filled by: input/manager (WireInputManager).
  // A pointer is over a control: the pointer state becomes focus unless a
  // drag is going on. Empty: nothing.
  CServiceSlot<void()> pointerOverControl;
};
