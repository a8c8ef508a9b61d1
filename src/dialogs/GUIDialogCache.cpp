/*
 * Shows the progress dialog for a slow operation only once a delay has passed. The constructor
 * starts a thread that polls about every 10 ms, opens the dialog when due and keeps it moving,
 * while OnFileCallback feeds it percentages and reports a cancel. bSentCancel, once set, keeps the
 * thread from opening the dialog again.
 */
#include "dialogs/GUIDialogCache.h"

#include "application/lib/ApplicationMessenger.h"
#include "core/Log.h"
#include "dialogs/GUIDialogProgress.h"
#include "gui/GraphicContext.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/WindowIDs.h"

#include <algorithm>

CGUIDialogCache::CGUIDialogCache(const std::string& heading, const std::string& message,
                                 unsigned int delayMs)
    : CThread("GUIDialogCache"), m_strHeader(heading), m_strLinePrev(message)
{
  m_pDlg = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogProgress>(WindowDialogProgress);
  // Without the dialog no thread starts, which is why Process can use m_pDlg unchecked.
  if (m_pDlg == nullptr)
    return;
  if (m_pDlg->IsDialogRunning())
    OpenProgress();
  else
    m_endtime.Set(delayMs);
  Create(false);
}

CGUIDialogCache::~CGUIDialogCache()
{
  // The thread ends first, or it could reopen the dialog after the close below.
  StopThread(true);
  if (m_pDlg != nullptr && m_pDlg->IsDialogRunning())
    m_pDlg->Close(false, 0, true, true);
}

void CGUIDialogCache::OpenProgress()
{
  m_pDlg->SetHeading(m_strHeader.empty() ? CVariant(438) : CVariant(m_strHeader));
  m_pDlg->SetLine(2, m_strLinePrev);
  m_pDlg->Open();
  bSentCancel = false;
}

void CGUIDialogCache::Close(bool)
{
  bSentCancel = true;
  // Posted to the messenger, not closed directly here.
  if (m_pDlg != nullptr && m_pDlg->IsDialogRunning())
    MIVO::MESSAGING::CAppMessenger::Get().PostMsg(MIVO::MESSAGING::AppMsgGuiWindowClose, -1, 0,
                                                  static_cast<CGUIWindow*>(m_pDlg));
  m_bStop = true;
}

bool CGUIDialogCache::IsCanceled() const
{
  return m_pDlg != nullptr && m_pDlg->IsDialogRunning() && m_pDlg->IsCanceled();
}

bool CGUIDialogCache::OnFileCallback(void*, int ipercent, float)
{
  if (m_pDlg == nullptr)
    return true;
  m_pDlg->ShowProgressBar(true);
  // Out-of-range values are pinned, so 120 shows as 100.
  m_pDlg->SetPercentage(std::clamp(ipercent, 0, 100));
  return !IsCanceled();
}

void CGUIDialogCache::Process()
{
  while (!m_bStop)
  {
    try
    {
      // Held for one round only; the sleep lies outside this scope, leaving the graphics lock free
      // in between.
      CScopedLock lock(CGraphicContext::GetInstance());
      m_pDlg->Progress();
      if (!bSentCancel)
      {
        if (m_pDlg->IsCanceled())
          bSentCancel = true;
        else if (!m_pDlg->IsDialogRunning() && m_endtime.IsTimePast() &&
                 !CGUIWindowManager::GetInstance().IsWindowActive(WindowDialogYesNo))
          OpenProgress();
      }
    }
    catch (...)
    {
      CLog::Log(LOGERROR, "Exception in CGUIDialogCache::Process()");
    }
    Sleep(10);
  }
}
