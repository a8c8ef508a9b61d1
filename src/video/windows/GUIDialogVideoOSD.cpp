/*
 * Decides when the two overlays on full-screen video close and what the on-screen display does
 * with input. The display's timer runs in the base dialog; FrameMove looks for signs of use on
 * each frame and starts the timer over while it finds one. Wheel events go to the application as
 * seek actions, and messages are acted on here around the base's own handling.
 */
#include "video/windows/GUIDialogVideoOSD.h"

#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "input/lib/Action.h"
#include "input/lib/PointerEventRecord.h"
#include "input/manager/InputManager.h"
#include "video/windows/VideoWindowsServices.h"

namespace
{

// Dialogs opened from the on-screen display: it stays up while they are.
constexpr int SubDialogs[] = {WindowDialogAudioOsdSettings, WindowDialogAudioDspOsdSettings,
                              WindowDialogVideoOsdSettings, WindowDialogVideoBookmarks,
                              WindowDialogPvrOsdChannels,   WindowDialogPvrOsdGuide,
                              WindowDialogOsdTeletext};

// A dialog that does not exist or is not running is left alone, so callers need no check of their
// own.
void CloseIfRunning(int id)
{
  auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialog>(id);
  if (dialog && dialog->IsDialogRunning())
    dialog->Close(true);
}

} // namespace

CGUIDialogVideoOSD::CGUIDialogVideoOSD()
    : CGUIDialog(WindowVideoOsd, "VideoOSD.xml", DialogModalityType::BLOCKING_MODAL)
{
  m_loadPolicy = KEEP_IN_MEMORY;
}

void CGUIDialogVideoOSD::RestartAutoClose()
{
  // A display opened without a timer stays without one.
  if (m_autoCloseArmed)
    SetAutoClose(m_autoCloseDelay);
}

bool CGUIDialogVideoOSD::OnAction(const CAction& action)
{
  if (action.GetID() == ActionShowOsd)
  {
    Close();
    return true;
  }
  // The base restarts the auto-close timer for everything but the pointer.
  return CGUIDialog::OnAction(action);
}

EventResult CGUIDialogVideoOSD::OnMouseEvent(const CPoint& point, const CPointerEventRecord& event)
{
  // The wheel does not reach the base class, even when the application leaves the seek unhandled.
  const auto services = GetServices<VideoWindowsServices>();
  if (event.m_id == ActionMouseWheelUp)
    return services->onApplicationAction(CAction(ActionAnalogSeekForward, 0.5f))
               ? EventResultHandled
               : EventResultUnhandled;
  if (event.m_id == ActionMouseWheelDown)
    return services->onApplicationAction(CAction(ActionAnalogSeekBack, 0.5f))
               ? EventResultHandled
               : EventResultUnhandled;
  return CGUIDialog::OnMouseEvent(point, event);
}

bool CGUIDialogVideoOSD::OnMessage(CGUIMessage& message)
{
  switch (message.GetMessage())
  {
    case GuiMsgVideoMenuStarted:
      // The break, unlike the returns below, still passes the message to the base.
      Close();
      break;
    case GuiMsgWindowDeinit:
      // The audio dialogs are closed before the base takes the display down, so they do not
      // outlast it.
      CloseIfRunning(WindowDialogAudioDspOsdSettings);
      CloseIfRunning(WindowDialogAudioOsdSettings);
      CGUIDialog::OnMessage(message);
      return true;
    case GuiMsgWindowInit:
      CGUIDialog::OnMessage(message);
      // Cleared after the base has handled the message, so a start time it may set does not
      // survive.
      m_autoCloseStart = 0;
      return true;
    default:
      break;
  }
  return CGUIDialog::OnMessage(message);
}

void CGUIDialogVideoOSD::FrameMove()
{
  if (m_autoCloseArmed)
  {
    bool busy = CInputManager::GetInstance().IsMouseActive();
    const CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
    for (int id : SubDialogs)
      busy = busy || windows.IsWindowActive(id);
    // Done before the base's frame step, so that step already sees the new time.
    if (busy)
      RestartAutoClose();
  }
  CGUIDialog::FrameMove();
}

CGUIDialogFullScreenInfo::CGUIDialogFullScreenInfo()
    : CGUIDialog(WindowDialogFullScreenInfo, "DialogFullScreenInfo.xml",
                 DialogModalityType::BLOCKING_MODAL)
{
  m_loadPolicy = KEEP_IN_MEMORY;
}

bool CGUIDialogFullScreenInfo::OnAction(const CAction& action)
{
  if (action.GetID() == ActionShowInfo)
  {
    Close();
    return true;
  }
  return CGUIDialog::OnAction(action);
}
