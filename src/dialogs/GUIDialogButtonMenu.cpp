/*
 * Handles a button menu that closes on a click and, frame by frame, copies the focused button's
 * description into a label control.
 */
#include "dialogs/GUIDialogButtonMenu.h"

#include "gui/engine/GUIControl.h"
#include "gui/engine/GUIControlTypes.h"
#include "gui/lib/GUIMessage.h"

namespace
{

constexpr int ControlFocusedLabel = 3100;

} // namespace

CGUIDialogButtonMenu::CGUIDialogButtonMenu(int id, const std::string& xmlFile)
    : CGUIDialog(id, xmlFile, DialogModalityType::BLOCKING_MODAL)
{
  m_loadPolicy = KEEP_IN_MEMORY;
}

bool CGUIDialogButtonMenu::OnMessage(CGUIMessage& message)
{
  if (message.GetMessage() == GuiMsgClicked)
  {
    // The base handles the click before the menu closes, so the button's actions start while the
    // window is still open.
    CGUIDialog::OnMessage(message);
    Close(false, 0, true, true);
    return true;
  }
  return CGUIDialog::OnMessage(message);
}

void CGUIDialogButtonMenu::FrameMove()
{
  const CGUIControl* focused = GetFocusedControl();
  // With focus on another kind of control, the label keeps the last button's text.
  if (focused != nullptr && (focused->GetControlType() == GuiControlButton ||
                             focused->GetControlType() == GuiControlToggleButton))
  {
    CGUIMessage label(GuiMsgLabelSet, GetID(), ControlFocusedLabel);
    label.SetLabel(focused->GetDescription());
    OnMessage(label);
  }
  CGUIDialog::FrameMove();
}
