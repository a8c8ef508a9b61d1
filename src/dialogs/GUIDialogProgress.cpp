/*
 * Shows the progress of work that its opener goes on doing, possibly on another thread. The
 * setters only store state: the two display flags under m_section, the percentage and the cancel
 * mark as atomics. Process then carries the flags and the percentage to the controls while frames
 * are drawn. Cancelling stops nothing by itself; it sets a mark that the worker has to poll.
 * Closing resets the state, so the mark must be read before the dialog closes.
 */
#include "dialogs/GUIDialogProgress.h"

#include "application/lib/MessengerServices.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "gui/GraphicContext.h"
#include "gui/controls/GUIProgressControl.h"
#include "gui/engine/GUIControlTypes.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"

#include <algorithm>

namespace
{
constexpr int ControlCancel = 10;
constexpr int ControlProgressBar = 20;

bool OnApplicationThread()
{
  return GetServices<MIVO::MESSAGING::MessengerServices>()->isApplicationThread();
}
} // namespace

CGUIDialogProgress::CGUIDialogProgress()
    : CGUIDialogBoxBase(WindowDialogProgress, "DialogProgress.xml")
{
  Reset();
}

CGUIDialogProgress::~CGUIDialogProgress() = default;

// Runs on construction and on closing but not in Open, so a SetCanCancel made before Open still
// holds when the dialog shows.
void CGUIDialogProgress::Reset()
{
  CScopedLock lock(m_section);
  m_iCurrent = 0;
  m_iMax = 0;
  m_percentage = 0;
  m_showProgress = false;
  m_bCanCancel = true;
  m_iCanceled = false;
  SetInvalid();
}

int CGUIDialogProgress::DefaultChoiceLabelId(int controlId) const
{
  return controlId == ControlCancel ? 222 : -1;
}

void CGUIDialogProgress::SetCanCancel(bool bCanCancel)
{
  CScopedLock lock(m_section);
  m_bCanCancel = bCanCancel;
  SetInvalid();
}

void CGUIDialogProgress::Open(const std::string& param)
{
  CLog::Log(LOGDEBUG, "DialogProgress::Open called %s", m_active ? "(already running)!" : "");
  {
    // The GUI lock is taken before m_section; code that needs both must keep this order or risk a
    // deadlock.
    CScopedLock guiLock(CGraphicContext::GetInstance());
    CScopedLock lock(m_section);
    // The bar starts hidden at each opening, so ShowProgressBar has to be called after Open to
    // have an effect.
    m_showProgress = false;
    SetInvalid();
  }
  Open_Internal(false, param);
  while (m_active && IsAnimating(AnimTypeWindowOpen))
  {
    Progress();
    // Frames are drawn only on the GUI thread; elsewhere it draws them.
    if (!HasProcessed() || !OnApplicationThread())
      break;
  }
}

void CGUIDialogProgress::Progress()
{
  if (m_active && OnApplicationThread())
    CGUIWindowManager::GetInstance().ProcessRenderLoop(false);
}

bool CGUIDialogProgress::OnMessage(CGUIMessage& message)
{
  switch (message.GetMessage())
  {
    case GuiMsgWindowDeinit:
      Reset();
      CGUIWindow::OnMessage(message);
      return true;
    case GuiMsgWindowInit:
      // The confirmed flag of the box is left alone here.
      CGUIDialog::OnMessage(message);
      return true;
    case GuiMsgClicked:
      if (message.GetSenderId() == ControlCancel)
      {
        // The heading gets its suffix once; a second click is still consumed but changes nothing.
        if (m_bCanCancel && !m_iCanceled)
        {
          const std::string cancelled = GetServices<LocalizedStringServices>()->getLocalizedString(
              16024);
          SetHeading(GetHeading() + " : " + cancelled);
          m_iCanceled = true;
        }
        return true;
      }
      break;
    default:
      break;
  }
  return CGUIDialog::OnMessage(message);
}

bool CGUIDialogProgress::OnBackAction()
{
  if (!m_bCanCancel)
    return false;
  // Only the mark is set: the dialog stays on screen until the opener notices and closes it.
  m_iCanceled = true;
  return true;
}

// Only while open: a closed dialog does no work each frame.
void CGUIDialogProgress::Process(unsigned int currentTime, CDirtyRegionList& dirtyregions)
{
  if (m_bInvalidated)
  {
    // The flags are copied out so that m_section is not held while the messages are handled.
    bool show, cancel;
    {
      CScopedLock lock(m_section);
      show = m_showProgress;
      cancel = m_bCanCancel;
    }
    SendMessage(show ? GuiMsgVisible : GuiMsgHidden, ControlProgressBar);
    SendMessage(cancel ? GuiMsgVisible : GuiMsgHidden, ControlCancel);
  }
  // The bar follows the percentage, which the worker stores without a lock.
  if (auto* bar = dynamic_cast<CGUIProgressControl*>(GetControl(ControlProgressBar)))
    bar->SetPercentage(static_cast<float>(m_percentage.load()));
  CGUIDialogBoxBase::Process(currentTime, dirtyregions);
}

void CGUIDialogProgress::SetPercentage(int iPercentage)
{
  m_percentage = std::clamp(iPercentage, 0, 100);
}

void CGUIDialogProgress::ShowProgressBar(bool bOnOff)
{
  CScopedLock lock(m_section);
  m_showProgress = bOnOff;
  SetInvalid();
}

void CGUIDialogProgress::SetProgressMaximum(int iMax)
{
  m_iMax = iMax;
  m_iCurrent = 0;
}

// Counts on and starts again from 0 once the maximum is passed. With a maximum of 8, 6 steps give
// 600 / 8 = 75 percent, 2 more give 100, and 1 more wraps to 0. A maximum of 0 leaves the
// percentage alone and avoids a division by zero.
void CGUIDialogProgress::AdvanceProgress(int nSteps)
{
  m_iCurrent += nSteps;
  if (m_iCurrent > m_iMax)
    m_iCurrent = 0;
  if (m_iMax > 0)
    SetPercentage(m_iCurrent * 100 / m_iMax);
}

bool CGUIDialogProgress::IsCanceled() const
{
  return m_iCanceled || GetServices<MIVO::MESSAGING::MessengerServices>()->isStopping();
}

// Unlike IsCanceled, this ignores a stopping program and is false once the dialog is closed.
bool CGUIDialogProgress::IsAborted() const
{
  return m_active && m_iCanceled;
}
