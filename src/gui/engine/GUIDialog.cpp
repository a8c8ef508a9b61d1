/*
 * Opens a window on top of the active one, keeps it on the window manager's list while it is open,
 * and closes it again by condition, timer or back action. Open brings the call to the application
 * thread, where Open_Internal registers the dialog, sends the init message and, for a modal one,
 * drives frames itself until m_active is false. In each frame DoProcess first settles condition
 * and timer, then processes the window. The timer is armed by SetAutoClose and disarmed by the
 * deinit.
 */
#include "gui/engine/GUIDialog.h"

#include "application/lib/ApplicationMessenger.h"
#include "application/lib/MessengerServices.h"
#include "core/FrameClock.h"
#include "core/Log.h"
#include "core/MainLoopWake.h"
#include "core/SystemClock.h"
#include "gui/GraphicContext.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "input/lib/Action.h"

using namespace MIVO::MESSAGING;

CGUIDialog::CGUIDialog(int id, const std::string& xmlFile, DialogModalityType modality)
    : CGUIWindow(id, xmlFile), m_modality(modality)
{
  // Set again here because the base constructor has just run its own SetDefaults, which leaves
  // layer 0.
  m_layerOrder = 1;
}

CGUIDialog::~CGUIDialog() = default;

unsigned int CGUIDialog::FrameTime() const
{
  return CFrameClock::GetFrameTime();
}

void CGUIDialog::SetDefaults()
{
  CGUIWindow::SetDefaults();
  // A zorder tag still wins, since Load calls SetDefaults before it reads the tags.
  m_layerOrder = 1;
}

void CGUIDialog::OnWindowLoaded()
{
  CGUIWindow::OnWindowLoaded();
  if (m_children.empty())
    return;
  // Width-less labels are centred in the frame, the first control.
  const CGUIControl* frame = m_children.front();
  for (CGUIControl* child : m_children)
  {
    if (child == frame || child->GetControlType() != GuiControlLabel || child->GetWidth() != 0.0f)
      continue;
    const float offset = child->GetXPosition() - frame->GetXPosition();
    // Leaves the same margin on both sides: a frame at 100, 600 wide, with a label at 130 gives
    // offset 30 and width 540.
    child->SetWidth(frame->GetWidth() - 2.0f * offset);
  }
}

bool CGUIDialog::OnMessage(CGUIMessage& message)
{
  switch (message.GetMessage())
  {
    case GuiMsgWindowInit:
      CGUIWindow::OnMessage(message);
      m_autoCloseStarted = false;
      m_autoCloseStart = 0;
      return true;
    case GuiMsgWindowDeinit:
      CGUIWindow::OnMessage(message);
      return true;
    default:
      return CGUIWindow::OnMessage(message);
  }
}

void CGUIDialog::OnDeinitWindow(int nextWindowID)
{
  if (m_active)
  {
    // Must come before the base call, which clears m_active. The timer is disarmed too, so each
    // opening that wants one has to ask again.
    CGUIWindowManager::GetInstance().RemoveDialog(GetID());
    m_autoCloseArmed = false;
  }
  CGUIWindow::OnDeinitWindow(nextWindowID);
}

void CGUIDialog::UpdateDialogVisibility()
{
  if (m_visibleCondition)
  {
    if (m_visibleCondition->Get())
      Open();
    else
      Close();
  }

  if (!m_autoCloseArmed)
    return;
  const unsigned int now = FrameTime();
  if (!m_autoCloseStarted)
  {
    // The count starts only once a frame has been processed, so a slow load does not use up the
    // time.
    if (HasProcessed())
    {
      m_autoCloseStarted = true;
      m_autoCloseStart = now;
      // One more than the delay, because the test below is strict: with 3000 the dialog closes at
      // 3001 elapsed, not at 3000.
      VrinThreads::CMainLoopWake::PassBy(VrinThreads::SystemClockMillis() + m_autoCloseDelay + 1);
    }
    return;
  }
  // Elapsed time, so that a wrap of the 32-bit clock does not matter.
  const unsigned int elapsed = now - m_autoCloseStart;
  if (elapsed > m_autoCloseDelay && !m_closing)
  {
    m_closedByTimer = true;
    Close();
  }
  else if (!m_closing)
  {
    // An idle main loop comes back when the time is up.
    VrinThreads::CMainLoopWake::PassBy(VrinThreads::SystemClockMillis() + m_autoCloseDelay -
                                       elapsed + 1);
  }
}

void CGUIDialog::DoProcess(unsigned int currentTime, CDirtyRegionList& dirtyregions)
{
  // Comes first because it can open or close the dialog, and the test of m_active below must see
  // the result.
  UpdateDialogVisibility();
  if (!m_active)
  {
    // The screen below is drawn again once after the dialog closed.
    if (m_runningBefore)
      dirtyregions.push_back(CDirtyRegion(m_renderRegion));
    m_runningBefore = false;
    return;
  }
  CGUIWindow::DoProcess(currentTime, dirtyregions);
  m_runningBefore = m_active;
}

void CGUIDialog::Render()
{
  if (m_active)
    CGUIWindow::Render();
}

bool CGUIDialog::OnAction(const CAction& action)
{
  const int id = action.GetID();
  const bool pointer = id >= ActionMouseStart && id <= ActionMouseEnd;
  // Keys and remote actions restart the countdown; pointer actions leave it running.
  if (!pointer && m_autoCloseArmed && m_active)
  {
    m_autoCloseStarted = true;
    m_autoCloseStart = FrameTime();
  }
  return CGUIWindow::OnAction(action);
}

bool CGUIDialog::OnBackAction()
{
  Close();
  return true;
}

void CGUIDialog::SetAutoClose(unsigned int timeoutMs)
{
  m_autoCloseArmed = true;
  m_autoCloseDelay = timeoutMs;
  if (m_active)
  {
    m_autoCloseStarted = true;
    m_autoCloseStart = FrameTime();
  }
}

void CGUIDialog::Open(const std::string& param)
{
  if (GetServices<MessengerServices>()->isApplicationThread())
  {
    Open_Internal(param);
    return;
  }
  CScopedExit exit(CGraphicContext::GetInstance());
  CAppMessenger::Get().SendMsg(AppMsgGuiDialogOpen, -1, -1, this, param);
}

void CGUIDialog::Open_Internal(const std::string& param)
{
  Open_Internal(m_modality != DialogModalityType::NONMODAL, param);
}

void CGUIDialog::Open_Internal(bool bProcessRenderLoop, const std::string& param)
{
  CGraphicContext& context = CGraphicContext::GetInstance();
  CScopedLock lock(context);
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  if (!manager.Initialized())
    return;
  if (m_active && !m_closing)
    return;

  // A dialog still playing its close animation is taken back into use here. Both flags and the
  // registration precede the init message, so its handlers find the dialog open.
  m_closing = false;
  m_active = true;
  manager.RegisterDialog(this);

  CGUIMessage message(GuiMsgWindowInit, 0, 0);
  if (!param.empty())
    message.SetStringParam(param);
  OnMessage(message);

  if (!bProcessRenderLoop)
    return;
  // A dialog without its file would never close: the caller would wait for
  // ever.
  if (!m_isLoaded)
    Close(true);

  const auto messenger = GetServices<MessengerServices>();
  // Gives up the GUI lock for the wait, and takes it back before the outer lock is released, as it
  // is destroyed first.
  CScopedExit exit(context);
  while (m_active && !messenger->isStopping())
  {
    if (!messenger->isApplicationThread() || !manager.HasCallback())
    {
      CLog::Log(
          LOGWARNING,
          "CGUIDialog::Open_Internal: no frame driver on this thread, dialog %d does not wait",
          GetID());
      return;
    }
    manager.ProcessRenderLoop(false);
  }
}
