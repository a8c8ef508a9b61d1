/*
 * Shows a message and waits until it is closed: the static calls fetch the shared dialog, fill in
 * its texts and open it, and a click on control 10 confirms and closes it. They return nothing,
 * and a window that is not found means the message is not shown.
 */
#include "dialogs/GUIDialogOK.h"

#include "core/Variant.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"

CGUIDialogOK::CGUIDialogOK() : CGUIDialogBoxBase(WindowDialogOk, "DialogOK.xml") {}

CGUIDialogOK::~CGUIDialogOK() = default;

bool CGUIDialogOK::OnMessage(CGUIMessage& message)
{
  if (message.GetMessage() == GuiMsgClicked && message.GetSenderId() == 10)
  {
    m_bConfirmed = true;
    Close();
    return true;
  }
  return CGUIDialogBoxBase::OnMessage(message);
}

int CGUIDialogOK::DefaultChoiceLabelId(int controlId) const
{
  // Control 10 is the only choice here that names a label; other ids give -1.
  return controlId == 10 ? 186 : -1;
}

void CGUIDialogOK::ShowAndGetInput(const CVariant& heading, const CVariant& text)
{
  auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogOK>(WindowDialogOk);
  if (dialog == nullptr)
    return;
  // The texts go in first, since Open() returns only after the dialog has closed.
  dialog->SetHeading(heading);
  dialog->SetText(text);
  dialog->Open();
}

void CGUIDialogOK::ShowAndGetInput(const CVariant& heading, const CVariant& line0,
                                   const CVariant& line1, const CVariant& line2)
{
  auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogOK>(WindowDialogOk);
  if (dialog == nullptr)
    return;
  dialog->SetHeading(heading);
  dialog->SetLine(0, line0);
  dialog->SetLine(1, line1);
  dialog->SetLine(2, line2);
  dialog->Open();
}
