/*
 * Moves the pointer window to the mouse position and shows the one image that matches the mouse
 * state. UpdateDialogVisibility opens or closes it with mouse activity, while Process handles
 * idling, position and image on each pass.
 */
#include "windows/GUIWindowPointer.h"

#include "gui/lib/WindowIDs.h"
#include "input/manager/InputManager.h"
#include "input/manager/MouseStat.h"
#include "platform/win32/WinSystemWin32DX.h"

namespace
{

// One below the largest 32-bit int, so a single order remains above it.
constexpr int PointerOrder = 2147483646;

bool HasCursor()
{
  CWinSystemWin32DX* system = CWinSystemWin32DX::GetCreatedInstance();
  return system != nullptr && system->HasCursor();
}

} // namespace

CGUIWindowPointer::CGUIWindowPointer()
    : CGUIDialog(WindowPointer, "Pointer.xml", DialogModalityType::NONMODAL)
{
  m_loadPolicy = LOAD_ON_GUI_INIT;
  m_scaleToScreen = false;
  m_layerOrder = PointerOrder;
}

CGUIWindowPointer::~CGUIWindowPointer() = default;

void CGUIWindowPointer::SetPointer(int pointer)
{
  if (pointer == m_pointer)
    return;
  CGUIControl* shown = GetControl(pointer);
  // A state without an image leaves the present pointer showing.
  if (shown == nullptr)
    return;
  shown->SetVisible(true);
  if (m_pointer != 0)
    if (CGUIControl* previous = GetControl(m_pointer))
      previous->SetVisible(false);
  m_pointer = pointer;
}

void CGUIWindowPointer::UpdateDialogVisibility()
{
  if (!HasCursor())
    return;
  if (CInputManager::GetInstance().IsMouseActive())
    Open();
  else
    Close(false, 0, true, false);
}

void CGUIWindowPointer::OnWindowLoaded()
{
  // SetPointer hides only the image it showed last, so all of them must start hidden.
  for (CGUIControl* control : m_children)
    control->SetVisible(false);
  CGUIWindow::OnWindowLoaded();
  DynamicResourceAlloc(false);
  // Zero means no image is shown, so the next SetPointer does not take its image for one already
  // visible.
  m_pointer = 0;
  // The skin file cannot move the pointer down.
  m_layerOrder = PointerOrder;
}

void CGUIWindowPointer::Process(unsigned int currentTime, CDirtyRegionList& dirtyregions)
{
  CMouseStat& mouse = CInputManager::GetInstance().Mouse();
  if (mouse.IsActive() && mouse.Now() - mouse.GetLastActiveTime() > CInputManager::MouseIdleMs)
  {
    mouse.SetActive(false);
    mouse.SetLastActiveTime(mouse.Now());
    CMouseStat::ShowSystemCursor(false);
  }
  const bool active = mouse.IsActive() && mouse.IsEnabled();
  // Redraws are requested only when activity changes, not on every pass.
  if (active != m_mouseActive)
  {
    MarkDirtyRegion();
    m_mouseActive = active;
  }
  SetPosition(static_cast<float>(mouse.GetX()), static_cast<float>(mouse.GetY()));
  SetPointer(mouse.GetState());
  CGUIDialog::Process(currentTime, dirtyregions);
}
