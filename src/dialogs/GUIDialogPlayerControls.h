#pragma once

#include "gui/engine/GUIDialog.h"

// The player's buttons; the skin gives them their actions.
class CGUIDialogPlayerControls : public CGUIDialog
{
public:
  CGUIDialogPlayerControls();
};
