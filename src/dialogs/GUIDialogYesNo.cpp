/*
 * Asks a yes or no question and returns the answer to the caller. The static functions look up the
 * shared dialog, fill it, open it and read the confirmed and cancelled flags; the shorter ones
 * forward to the two that do this work. The YesNoRequest form does the same on the object it is
 * called on. Control 10 is no and control 11 is yes.
 */
#include "dialogs/GUIDialogYesNo.h"

#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"

namespace
{

// Null and empty both mean that the caller gave no label.
bool IsEmpty(const CVariant& value)
{
  return value.isNull() || value.empty();
}

CGUIDialogYesNo* Dialog()
{
  return CGUIWindowManager::GetInstance().GetWindow<CGUIDialogYesNo>(WindowDialogYesNo);
}

// Both labels are written for each question, so those of an earlier one cannot remain on the
// shared dialog.
void SetLabels(CGUIDialogYesNo& dialog, const CVariant& noLabel, const CVariant& yesLabel)
{
  dialog.SetChoice(0, IsEmpty(noLabel) ? CVariant(106) : noLabel);
  dialog.SetChoice(1, IsEmpty(yesLabel) ? CVariant(107) : yesLabel);
}

} // namespace

CGUIDialogYesNo::CGUIDialogYesNo(int overrideId)
    : CGUIDialogBoxBase(overrideId == -1 ? WindowDialogYesNo : overrideId, "DialogYesNo.xml")
{}

CGUIDialogYesNo::~CGUIDialogYesNo() = default;

// A click sets only the confirmed flag; the cancelled flag stays as it was, which is why the
// callers clear it before opening.
bool CGUIDialogYesNo::OnMessage(CGUIMessage& message)
{
  if (message.GetMessage() == GuiMsgClicked &&
      (message.GetSenderId() == 10 || message.GetSenderId() == 11))
  {
    m_bConfirmed = message.GetSenderId() == 11;
    Close();
    return true;
  }
  return CGUIDialogBoxBase::OnMessage(message);
}

// Backing out counts as not confirmed too, so a caller that looks only at the bool result takes it
// for a no.
bool CGUIDialogYesNo::OnBackAction()
{
  m_bCanceled = true;
  m_bConfirmed = false;
  Close();
  return true;
}

int CGUIDialogYesNo::DefaultChoiceLabelId(int controlId) const
{
  if (controlId == 10)
    return 106;
  if (controlId == 11)
    return 107;
  return -1;
}

bool CGUIDialogYesNo::ShowAndGetInput(const CVariant& heading, const CVariant& text)
{
  // The whole text, not only its first line: callers pass several lines here.
  bool cancelled = false;
  return ShowAndGetInput(heading, text, cancelled, "", "", 0);
}

bool CGUIDialogYesNo::ShowAndGetInput(const CVariant& heading, const CVariant& line0,
                                      const CVariant& line1, const CVariant& line2, bool& bCanceled)
{
  return ShowAndGetInput(heading, line0, line1, line2, bCanceled, "", "", 0);
}

bool CGUIDialogYesNo::ShowAndGetInput(const CVariant& heading, const CVariant& line0,
                                      const CVariant& line1, const CVariant& line2,
                                      const CVariant& noLabel, const CVariant& yesLabel)
{
  // The cancelled state is dropped here: no and backing out both return false.
  bool cancelled = false;
  return ShowAndGetInput(heading, line0, line1, line2, cancelled, noLabel, yesLabel, 0);
}

bool CGUIDialogYesNo::ShowAndGetInput(const CVariant& heading, const CVariant& line0,
                                      const CVariant& line1, const CVariant& line2, bool& bCanceled,
                                      const CVariant& noLabel, const CVariant& yesLabel,
                                      unsigned int autoCloseTime)
{
  CGUIDialogYesNo* dialog = Dialog();
  // Without the dialog the answer is no and bCanceled keeps its old value, so callers should set
  // it beforehand.
  if (dialog == nullptr)
    return false;
  dialog->SetHeading(heading);
  dialog->SetLine(0, line0);
  dialog->SetLine(1, line1);
  dialog->SetLine(2, line2);
  if (autoCloseTime != 0)
    dialog->SetAutoClose(autoCloseTime);
  SetLabels(*dialog, noLabel, yesLabel);
  dialog->m_bCanceled = false;
  dialog->Open();
  // Both flags are read straight after Open, which relies on Open returning once the dialog has
  // closed.
  bCanceled = dialog->m_bCanceled;
  return dialog->IsConfirmed();
}

bool CGUIDialogYesNo::ShowAndGetInput(const CVariant& heading, const CVariant& text,
                                      bool& bCanceled, const CVariant& noLabel,
                                      const CVariant& yesLabel, unsigned int autoCloseTime)
{
  CGUIDialogYesNo* dialog = Dialog();
  if (dialog == nullptr)
    return false;
  dialog->SetHeading(heading);
  dialog->SetText(text);
  if (autoCloseTime != 0)
    dialog->SetAutoClose(autoCloseTime);
  dialog->m_bCanceled = false;
  SetLabels(*dialog, noLabel, yesLabel);
  dialog->Open();
  bCanceled = dialog->m_bCanceled;
  return dialog->IsConfirmed();
}

// Returns 1 for yes, 0 for no and -1 for backing out. A null heading, text or line is skipped, so
// the box keeps what it already holds there.
int CGUIDialogYesNo::ShowAndGetInput(const YesNoRequest& options)
{
  // The default labels go in first and are then replaced by those the request gives.
  SetChoice(0, 106);
  SetChoice(1, 107);
  if (!options.heading.isNull())
    SetHeading(options.heading);
  if (!options.text.isNull())
    SetText(options.text);
  if (!options.noLabel.isNull())
    SetChoice(0, options.noLabel);
  if (!options.yesLabel.isNull())
    SetChoice(1, options.yesLabel);
  if (options.autoclose != 0)
    SetAutoClose(options.autoclose);
  m_bCanceled = false;
  // The single lines are written after the text, so in a request with both they come last.
  for (unsigned int i = 0; i < 3; ++i)
  {
    if (!options.lines[i].isNull())
      SetLine(i, options.lines[i]);
  }
  Open();
  // Checked before the confirmed flag, since backing out clears that flag and would otherwise look
  // like a no.
  if (m_bCanceled)
    return -1;
  return IsConfirmed() ? 1 : 0;
}
