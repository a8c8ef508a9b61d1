/*
 * Registers the dialog's list with the view control on load, clears it on unload, and redirects
 * focus meant for the list.
 */
#include "pvr/windows/GUIDialogPVRListOSD.h"

namespace PVR
{

CGUIDialogPVRListOSD::CGUIDialogPVRListOSD(int id, const std::string& xmlFile)
    : CGUIDialog(id, xmlFile)
{}

void CGUIDialogPVRListOSD::OnWindowLoaded()
{
  CGUIDialog::OnWindowLoaded();
  m_viewControl.Reset();
  m_viewControl.SetParentWindow(GetID());
  // If control 11 is missing or is no container, no view is added.
  const CGUIControl* list = GetControl(ControlList);
  if (list != nullptr && list->IsContainer())
    m_viewControl.AddView(list);
}

void CGUIDialogPVRListOSD::OnWindowUnload()
{
  CGUIDialog::OnWindowUnload();
  m_viewControl.Reset();
}

CGUIControl* CGUIDialogPVRListOSD::GetFirstFocusableControl(int id)
{
  if (m_viewControl.HasControl(id))
    id = m_viewControl.GetCurrentControl();
  return CGUIDialog::GetFirstFocusableControl(id);
}

} // namespace PVR
