/*
 * Sets a closing time on construction and renews it on each volume action, while other actions go
 * to the base. Messages other than opening and closing are refused.
 */
#include "dialogs/GUIDialogVolumeBar.h"

#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "input/lib/Action.h"

namespace
{

constexpr unsigned int DisplayTimeMs = 1000;

} // namespace

CGUIDialogVolumeBar::CGUIDialogVolumeBar()
    : CGUIDialog(WindowDialogVolumeBar, "DialogVolumeBar.xml", DialogModalityType::NONMODAL)
{
  m_loadPolicy = LOAD_ON_GUI_INIT;
  SetAutoClose(DisplayTimeMs);
}

bool CGUIDialogVolumeBar::OnAction(const CAction& action)
{
  const int id = action.GetID();
  if (id == ActionVolumeUp || id == ActionVolumeDown || id == ActionVolumeSet)
  {
    // Counting starts afresh: a key pressed after 900 ms keeps the bar until 1900 ms.
    SetAutoClose(DisplayTimeMs);
    return true;
  }
  return CGUIDialog::OnAction(action);
}

bool CGUIDialogVolumeBar::OnMessage(CGUIMessage& message)
{
  if (message.GetMessage() == GuiMsgWindowInit || message.GetMessage() == GuiMsgWindowDeinit)
    return CGUIDialog::OnMessage(message);
  return false;
}
