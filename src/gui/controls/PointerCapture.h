#pragma once

#include "gui/engine/GUIControl.h"
#include "gui/lib/GUIMessage.h"

// A control dragged by its nib keeps every pointer event until the drag ends,
// so the nib follows a pointer that leaves the control's rectangle.
inline void CapturePointer(const CGUIControl& control)
{
  CGUIMessage capture(GuiMsgExclusiveMouse, control.GetID(), control.GetParentID());
  control.SendWindowMessage(capture);
}

inline void ReleasePointer(const CGUIControl& control)
{
  CGUIMessage release(GuiMsgExclusiveMouse, 0, control.GetParentID());
  control.SendWindowMessage(release);
}
