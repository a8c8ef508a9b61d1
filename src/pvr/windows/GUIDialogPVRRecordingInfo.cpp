/*
 * Shows a copy of one recording's item, which SetRecording must fill before the dialog has
 * anything to present.
 */
#include "pvr/windows/GUIDialogPVRRecordingInfo.h"

#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "items/FileItem.h"
#include "pvr/windows/PVRGuideLinks.h"

namespace PVR
{
namespace
{
constexpr int ButtonOk = 7;
}

CGUIDialogPVRRecordingInfo::CGUIDialogPVRRecordingInfo()
    : CGUIDialog(WindowDialogPvrRecordingInfo, "DialogPVRInfo.xml"),
      m_item(std::make_shared<CFileItem>())
{}

CGUIDialogPVRRecordingInfo::~CGUIDialogPVRRecordingInfo() = default;

std::shared_ptr<CFileItem> CGUIDialogPVRRecordingInfo::GetCurrentListItem(int)
{
  return m_item;
}

// The shared item is overwritten in place, so a pointer handed out earlier by GetCurrentListItem
// sees the new recording as well.
void CGUIDialogPVRRecordingInfo::SetRecording(const CFileItem& item)
{
  *m_item = item;
  SetInfoProperties(*m_item);
}

void CGUIDialogPVRRecordingInfo::OnInitWindow()
{
  CGUIDialog::OnInitWindow();
  // The layout is the programme dialog's: its buttons do nothing here.
  for (int control : {4, 5, 6, 8})
    SendMessage(GuiMsgHidden, control);
}

bool CGUIDialogPVRRecordingInfo::OnMessage(CGUIMessage& message)
{
  // Clicks on other controls, like all other messages, go on to the base class.
  if (message.GetMessage() == GuiMsgClicked && message.GetSenderId() == ButtonOk)
  {
    Close();
    return true;
  }
  return CGUIDialog::OnMessage(message);
}

} // namespace PVR
