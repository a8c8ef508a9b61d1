#pragma once

#include "gui/engine/GUIDialog.h"

// The mute indicator: open while the sound is muted or the volume is at 0.
class CGUIDialogMuteBug : public CGUIDialog
{
public:
  CGUIDialogMuteBug();
  void UpdateDialogVisibility() override;
};
