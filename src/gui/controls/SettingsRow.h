#pragma once

#include "gui/controls/GUIButtonControl.h"
#include "gui/controls/GUILabel.h"
#include "gui/engine/GUIControl.h"

// What the settings rows (the slider row and the spin row) share: a button
// spanning the row that looks as the row does, and a value coloured so.

// The button takes the row's focus, pulse and disabled look each frame.
inline void FollowRow(CGUIButtonControl& button, const CGUIControl& row)
{
  button.SetFocus(row.HasFocus());
  button.SetPulseOnSelect(row.GetPulseOnSelect());
  button.SetEnabled(!row.IsDisabled());
}

inline CGUILabel::LabelColorState RowValueColor(const CGUIControl& row)
{
  if (row.IsDisabled())
    return CGUILabel::COLOR_DISABLED;
  return row.HasFocus() ? CGUILabel::COLOR_FOCUSED : CGUILabel::COLOR_TEXT;
}
