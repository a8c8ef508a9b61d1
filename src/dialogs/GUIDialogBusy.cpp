#include "dialogs/GUIDialogBusy.h"

#include "application/lib/MessengerServices.h"
#include "core/Event.h"
#include "core/Thread.h"
#include "gui/controls/GUIProgressControl.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/WindowIDs.h"

namespace
{

constexpr int ControlProgress = 10;

// Owns what the runnable needs until it returns, however long the waiter
// stays.
class CWaitingThread : public CThread
{
public:
  CWaitingThread(std::shared_ptr<IRunnable> runnable, std::shared_ptr<CEvent> done)
      : CThread("waiting"), m_runnable(std::move(runnable)), m_done(std::move(done))
  {}

protected:
  void Process() override
  {
    m_runnable->Run();
    m_runnable.reset();
    m_done->Set();
  }

private:
  std::shared_ptr<IRunnable> m_runnable;
  std::shared_ptr<CEvent> m_done;
};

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

bool CGUIDialogBusy::WaitForEvent(CEvent& event, unsigned int displayTime, bool allowCancel)
{
  if (event.WaitMSec(displayTime))
    return true;
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  auto* dialog = manager.GetWindow<CGUIDialogBusy>(WindowDialogBusy);
  if (dialog == nullptr)
    return true;
  dialog->Open();

  bool cancelled = false;
  const auto messenger = GetServices<MIVO::MESSAGING::MessengerServices>();
  while (!event.WaitMSec(1))
  {
    // Frames are drawn here only on the GUI thread; they run the messenger
    // too, so a worker's question reaches the screen meanwhile.
    if (messenger->isApplicationThread())
      manager.ProcessRenderLoop(false);
    if (allowCancel && dialog->IsCanceled())
    {
      cancelled = true;
      break;
    }
    if (messenger->isStopping())
      break;
  }
  dialog->Close();
  return !cancelled;
}

bool CBusyWaiter::Wait(std::shared_ptr<IRunnable> runnable, unsigned int displayTime,
                       bool allowCancel)
{
  if (!runnable)
    return false;
  auto done = std::make_shared<CEvent>();
  auto* thread = new CWaitingThread(std::move(runnable), done);
  thread->Create(true);
  return CGUIDialogBusy::WaitForEvent(*done, displayTime, allowCancel);
}
