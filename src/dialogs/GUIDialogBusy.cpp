#include "dialogs/GUIDialogBusy.h"

#include "application/lib/MessengerServices.h"
#include "core/Event.h"
#include "core/Thread.h"
#include "gui/controls/GUIProgressControl.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/WindowIDs.h"
#include "input/lib/Action.h"

namespace
{

constexpr int ControlProgress = 10;

// Runs the runnable, lets go of it, then tells the waiter.
class CWaitingThread : public CThread
{
public:
  explicit CWaitingThread(std::shared_ptr<IRunnable> runnable)
      : CThread("waiting"), m_runnable(std::move(runnable))
  {}
  ~CWaitingThread() override { StopThread(true); }

  CEvent& Done() { return m_done; }

protected:
  void Process() override
  {
    m_runnable->Run();
    m_runnable.reset();
    m_done.Set();
  }

private:
  std::shared_ptr<IRunnable> m_runnable;
  CEvent m_done;
};

bool OnGuiThread()
{
  return GetServices<MIVO::MESSAGING::MessengerServices>()->isApplicationThread();
}

} // namespace

CGUIDialogBusy::CGUIDialogBusy()
    : CGUIDialog(WindowDialogBusy, "DialogBusy.xml", DialogModalityType::INPUT_MODAL)
{
  m_loadPolicy = LOAD_ON_GUI_INIT;
}

CGUIDialogBusy::~CGUIDialogBusy() = default;

void CGUIDialogBusy::Open_Internal(bool, const std::string& param)
{
  m_bCanceled = false;
  m_bLastVisible = true;
  m_progress = 0.0f;
  // Opening never blocks: the waiter drives the frames.
  CGUIDialog::Open_Internal(false, param);
}

void CGUIDialogBusy::DoProcess(unsigned int currentTime, CDirtyRegionList& dirtyregions)
{
  const bool visible = CGUIWindowManager::GetInstance().GetTopMostModalDialogID(false) ==
                       WindowDialogBusy;
  if (!visible && m_bLastVisible)
    dirtyregions.push_back(CDirtyRegion(m_renderRegion));
  m_bLastVisible = visible;
  if (auto* bar = dynamic_cast<CGUIProgressControl*>(GetControl(ControlProgress)))
  {
    bar->SetPercentage(m_progress);
    bar->SetVisible(m_progress > 0.0f);
  }
  CGUIDialog::DoProcess(currentTime, dirtyregions);
}

void CGUIDialogBusy::Render()
{
  if (m_bLastVisible && m_active)
    CGUIDialog::Render();
}

bool CGUIDialogBusy::OnBackAction()
{
  m_bCanceled = true;
  return true;
}

bool CGUIDialogBusy::OnAction(const CAction& action)
{
  // What waits is on its way to play, often enough: Stop stops that too.
  if (action.GetID() == ActionStop)
    return OnBackAction();
  return CGUIDialog::OnAction(action);
}

bool CGUIDialogBusy::WaitForEvent(CEvent& event, unsigned int displayTime, bool allowCancel)
{
  if (event.WaitMSec(displayTime))
    return true;
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  // Without the dialog the wait goes on all the same, only unseen.
  auto* dialog = manager.GetWindow<CGUIDialogBusy>(WindowDialogBusy);
  if (dialog != nullptr)
    dialog->Open();

  const auto messenger = GetServices<MIVO::MESSAGING::MessengerServices>();
  bool set = false;
  while (!(set = event.WaitMSec(1)))
  {
    // Frames are drawn here only on the GUI thread; they run the messenger
    // too, so a worker's question reaches the screen meanwhile.
    if (messenger->isApplicationThread())
      manager.ProcessRenderLoop(false);
    if (dialog != nullptr && allowCancel && dialog->IsCanceled())
      break;
    // Stopping gives up the wait, but the work has not finished.
    if (messenger->isStopping())
      break;
  }
  if (dialog != nullptr)
    dialog->Close();
  return set;
}

bool CBusyWaiter::Wait(std::shared_ptr<IRunnable> runnable, unsigned int displayTime,
                       bool allowCancel)
{
  if (!runnable)
    return false;
  CWaitingThread thread(std::move(runnable));
  thread.Create(false);
  const bool finished = CGUIDialogBusy::WaitForEvent(thread.Done(), displayTime, allowCancel);
  // A cancel or a stop only ends the dialog: the runnable may still use the
  // caller's data. The GUI thread keeps the frames and the messenger going
  // meanwhile, as the runnable may be waiting for them.
  if (OnGuiThread())
    while (!thread.WaitForThreadExit(1))
      CGUIWindowManager::GetInstance().ProcessRenderLoop(false);
  return finished;
}
