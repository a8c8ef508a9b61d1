#pragma once

#include "gui/engine/GUIDialog.h"

// The volume level while the volume keys are pressed: it takes the volume
// actions and closes 1000 ms after the last one. Its controls follow the
// GUI info.
class CGUIDialogVolumeBar : public CGUIDialog
{
public:
  CGUIDialogVolumeBar();
  bool OnAction(const CAction& action) override;
  bool OnMessage(CGUIMessage& message) override;
};
