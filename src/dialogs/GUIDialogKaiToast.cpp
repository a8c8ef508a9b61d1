/*
 * Holds notifications in a process-wide queue and feeds them one at a time to a single modeless
 * dialog. QueueNotification only appends under the queue's lock and wakes the main loop.
 * ProcessToasts then lets DoWork take the front toast when it is due and fill the controls, and
 * opens the dialog if it is not running. m_timer is shared by both time limits: DoWork measures
 * from it when the next toast may replace the shown one, and FrameMove measures from it when the
 * dialog closes.
 */
#include "dialogs/GUIDialogKaiToast.h"

#include "core/CriticalSection.h"
#include "core/FrameClock.h"
#include "core/Log.h"
#include "core/MainLoopWake.h"
#include "core/SystemClock.h"
#include "gui/Animation.h"
#include "gui/GraphicContext.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"

#include <deque>

namespace
{

constexpr int ControlIcon = 400;
constexpr int ControlCaption = 401;
constexpr int ControlDescription = 402;

// Lives for the whole process: toasts may be queued before the GUI exists
// and after it went.
struct ToastQueue
{
  CCriticalSection lock;
  std::deque<CGUIDialogKaiToast::Notification> toasts;
};

ToastQueue& Queue()
{
  // The local static is initialised once even if two threads get here first together, and the
  // queue is never deleted, so no exit-time destructor can pull it away from a late caller.
  static ToastQueue* queue = new ToastQueue;
  return *queue;
}

} // namespace

CGUIDialogKaiToast::CGUIDialogKaiToast()
    : CGUIDialog(WindowDialogInfo, "DialogKaiToast.xml", DialogModalityType::NONMODAL)
{
  m_loadPolicy = LOAD_ON_GUI_INIT;
}

CGUIDialogKaiToast::~CGUIDialogKaiToast() = default;

std::string CGUIDialogKaiToast::DefaultIcon(int type)
{
  if (type == Warning)
    return "DefaultIconWarning.png";
  if (type == Error)
    return "DefaultIconError.png";
  return "DefaultIconInfo.png";
}

void CGUIDialogKaiToast::QueueNotification(const std::string& imageFile, int type,
                                           const std::string& caption,
                                           const std::string& description, unsigned int displayTime,
                                           bool withSound, unsigned int messageTime)
{
  Notification toast;
  toast.caption = caption;
  toast.description = description;
  toast.imagefile = imageFile;
  toast.eType = type;
  // Raises short times to the minimum: 500 becomes 1500, while 5000 stays. messageTime is taken as
  // given.
  toast.displayTime = displayTime > MinDisplayTime ? displayTime : MinDisplayTime;
  toast.messageTime = messageTime;
  toast.withSound = withSound;
  ToastQueue& queue = Queue();
  {
    CScopedLock lock(queue.lock);
    queue.toasts.push_back(std::move(toast));
  }
  // Queued from any thread; an idle GUI thread shows it at once.
  VrinThreads::CMainLoopWake::Wake();
}

void CGUIDialogKaiToast::QueueNotification(int type, const std::string& caption,
                                           const std::string& description, unsigned int displayTime,
                                           bool withSound, unsigned int messageTime)
{
  QueueNotification("", type, caption, description, displayTime, withSound, messageTime);
}

void CGUIDialogKaiToast::QueueNotification(const std::string& caption,
                                           const std::string& description)
{
  QueueNotification("", Default, caption, description);
}

// Takes at most one toast per call. If the dialog is already open, its texts are replaced in place
// and the timer starts again, so a row of toasts shares one opening.
bool CGUIDialogKaiToast::DoWork()
{
  const unsigned int now = CFrameClock::GetFrameTime();
  Notification toast;
  {
    // Copied out so that the GUI work below runs without the queue lock.
    ToastQueue& queue = Queue();
    CScopedLock lock(queue.lock);
    if (queue.toasts.empty())
      return false;
    // With m_timer at 10000 and a message time of 1000, a frame at 10400 is too early and asks for
    // a pass 601 ms later, the first moment at which the difference exceeds 1000. The unsigned
    // subtraction also stays right when the clock wraps.
    if (now - m_timer <= m_toastMessageTime)
    {
      // The next one shows when the last one's time is up.
      VrinThreads::CMainLoopWake::PassBy(VrinThreads::SystemClockMillis() + m_toastMessageTime -
                                         (now - m_timer) + 1);
      return false;
    }
    toast = queue.toasts.front();
    queue.toasts.pop_front();
  }
  m_toastDisplayTime = toast.displayTime;
  m_toastMessageTime = toast.messageTime;
  CLog::Log(LOGDEBUG, "CGUIDialogKaiToast: showing \"%s\" - \"%s\"", toast.caption.c_str(),
            toast.description.c_str());

  CScopedLock guiLock(CGraphicContext::GetInstance());
  // The window has to be loaded first, as the messages below go to its controls.
  if (!Initialize())
    return false;
  CGUIMessage caption(GuiMsgLabelSet, GetID(), ControlCaption);
  caption.SetLabel(toast.caption);
  OnMessage(caption);
  CGUIMessage description(GuiMsgLabelSet, GetID(), ControlDescription);
  description.SetLabel(toast.description);
  OnMessage(description);
  CGUIMessage icon(GuiMsgSetFilename, GetID(), ControlIcon);
  icon.SetLabel(toast.imagefile.empty() ? DefaultIcon(toast.eType) : toast.imagefile);
  OnMessage(icon);
  SetSound(toast.withSound);
  // Starts both limits for this toast, which matters when the dialog is already open and gets no
  // new GuiMsgWindowInit.
  m_timer = now;
  return true;
}

void CGUIDialogKaiToast::ProcessToasts()
{
  auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogKaiToast>(WindowDialogInfo);
  if (dialog == nullptr)
    return;
  CScopedLock lock(CGraphicContext::GetInstance());
  // A toast given to a dialog that is fading out would go with it: the next
  // one waits until the fade is over.
  if (dialog->IsDialogRunning() && dialog->IsAnimating(AnimTypeWindowClose))
  {
    // Has the queue looked at again about 20 ms from now; the toast stays in it meanwhile.
    VrinThreads::CMainLoopWake::PassBy(VrinThreads::SystemClockMillis() + 20);
    return;
  }
  // The order matters: DoWork puts the texts in before the dialog opens, and it has to run for an
  // open dialog too.
  if (dialog->DoWork() && !dialog->IsDialogRunning())
    dialog->Open();
}

bool CGUIDialogKaiToast::OnMessage(CGUIMessage& message)
{
  switch (message.GetMessage())
  {
    case GuiMsgWindowInit:
      CGUIDialog::OnMessage(message);
      m_timer = CFrameClock::GetFrameTime();
      return true;
    case GuiMsgWindowDeinit:
      CGUIDialog::OnMessage(message);
      return true;
    default:
      return CGUIDialog::OnMessage(message);
  }
}

void CGUIDialogKaiToast::FrameMove()
{
  const unsigned int now = CFrameClock::GetFrameTime();
  // The display time counts from the end of the opening.
  if (IsAnimating(AnimTypeWindowOpen))
    m_timer = now;
  // m_closing keeps Close from being called again on the frames of the fade-out.
  if (m_active && !m_closing && now - m_timer > m_toastDisplayTime)
    Close();
  CGUIDialog::FrameMove();
}
