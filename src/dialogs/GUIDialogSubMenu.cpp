/*
 * Gives a click to the base first, so the button's actions run before the menu closes, and reports
 * it as handled.
 */
#include "dialogs/GUIDialogSubMenu.h"

#include "gui/lib/GUIMessage.h"

CGUIDialogSubMenu::CGUIDialogSubMenu(int id, const std::string& xmlFile)
    : CGUIDialog(id, xmlFile, DialogModalityType::BLOCKING_MODAL)
{
  m_loadPolicy = LOAD_EVERY_TIME;
}

bool CGUIDialogSubMenu::OnMessage(CGUIMessage& message)
{
  if (message.GetMessage() == GuiMsgClicked)
  {
    CGUIDialog::OnMessage(message);
    Close(false, 0, true, true);
    return true;
  }
  return CGUIDialog::OnMessage(message);
}
