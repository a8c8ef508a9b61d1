#pragma once

#include "gui/engine/GUIDialog.h"
#include "gui/lib/WindowIDs.h"

#include <string>

// A menu of skin buttons: a click runs the button's actions and closes it.
class CGUIDialogSubMenu : public CGUIDialog
{
public:
  CGUIDialogSubMenu(int id = WindowDialogSubMenu, const std::string& xmlFile = "DialogSubMenu.xml");
  bool OnMessage(CGUIMessage& message) override;
};
