#pragma once

#include "gui/engine/GUIDialog.h"
#include "gui/lib/WindowIDs.h"

#include <string>

// A menu of skin buttons whose label control names the focused button; a
// click runs the button's actions and closes it.
class CGUIDialogButtonMenu : public CGUIDialog
{
public:
  CGUIDialogButtonMenu(int id = WindowDialogShutdownMenu,
                       const std::string& xmlFile = "DialogButtonMenu.xml");
  bool OnMessage(CGUIMessage& message) override;
  void FrameMove() override;
};
