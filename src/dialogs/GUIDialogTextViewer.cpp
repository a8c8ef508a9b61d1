/*
 * Sends the stored heading and text to two controls when the window opens and again on an update
 * notice. The setters only store, so a text changed while the window is open waits for such a
 * notice.
 */
#include "dialogs/GUIDialogTextViewer.h"

#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"

namespace
{

constexpr int ControlHeading = 1;
constexpr int ControlText = 5;

} // namespace

CGUIDialogTextViewer::CGUIDialogTextViewer()
    : CGUIDialog(WindowDialogTextViewer, "DialogTextViewer.xml", DialogModalityType::BLOCKING_MODAL)
{
  m_loadPolicy = KEEP_IN_MEMORY;
}

bool CGUIDialogTextViewer::OnMessage(CGUIMessage& message)
{
  switch (message.GetMessage())
  {
    case GuiMsgWindowInit:
      // The base opens the window first, so the controls are ready for the labels.
      CGUIDialog::OnMessage(message);
      SetLabels();
      return true;
    case GuiMsgNotifyAll:
      if (message.GetParam1() == GuiMsgUpdate)
      {
        SetLabels();
        return true;
      }
      break;
    default:
      break;
  }
  return CGUIDialog::OnMessage(message);
}

void CGUIDialogTextViewer::SetLabels()
{
  CGUIMessage heading(GuiMsgLabelSet, GetID(), ControlHeading);
  heading.SetLabel(m_strHeading);
  OnMessage(heading);
  CGUIMessage text(GuiMsgLabelSet, GetID(), ControlText);
  text.SetLabel(m_strText);
  OnMessage(text);
}

void CGUIDialogTextViewer::OnDeinitWindow(int nextWindowID)
{
  CGUIDialog::OnDeinitWindow(nextWindowID);
  CGUIMessage reset(GuiMsgLabelReset, GetID(), ControlText);
  OnMessage(reset);
  // A label message without text blanks the heading control; the stored strings are untouched.
  CGUIMessage heading(GuiMsgLabelSet, GetID(), ControlHeading);
  OnMessage(heading);
}
