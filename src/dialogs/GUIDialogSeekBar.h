#pragma once

#include "gui/engine/GUIDialog.h"

// The seek bar over playback: the position and the time, or where a step
// seek will land. Closes itself at once when the player goes away.
class CGUIDialogSeekBar : public CGUIDialog
{
public:
  CGUIDialogSeekBar();
  bool OnMessage(CGUIMessage& message) override;
  void FrameMove() override;
};
