/*
 * Connects a script's window object to a GUI window, either a new one or an existing one reached
 * through a proxy. Messages and actions arrive on the GUI side, go on to the real window and are
 * queued as script callbacks. An event then wakes doModal, which runs those callbacks on the
 * script's thread. The object lock covers the control list and the interceptor pointer and is held
 * briefly; where the GUI lock is needed too, it is taken first. Teardown may have to leave the
 * deletion of the GUI window to its closing.
 */
#include "scripting/lib/Window.h"

#include "application/lib/ApplicationMessenger.h"
#include "application/lib/MessengerServices.h"
#include "core/Log.h"
#include "gui/GraphicContext.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "input/lib/Action.h"
#include "scripting/lib/Action.h"
#include "scripting/lib/Control.h"
#include "scripting/lib/GuiLockGuard.h"
#include "scripting/lib/LanguageHook.h"
#include "scripting/lib/WindowInterceptor.h"

#include <cstdarg>

using MIVO::MESSAGING::CAppMessenger;

namespace VRINAddon::vringui
{
namespace
{
CCriticalSection& GuiLock()
{
  return CGraphicContext::GetInstance();
}

// An unfilled slot counts as not stopping.
bool ApplicationStopping()
{
  const auto services = GetServices<MIVO::MESSAGING::MessengerServices>();
  return services->isStopping.IsFilled() && services->isStopping();
}

// A counted reference a queued callback keeps: the object cannot go while
// its call waits or runs.
template<class T>
std::shared_ptr<T> Keep(T* object)
{
  // This reference is the one the deleter gives back, so the count balances when the last copy of
  // the pointer goes.
  object->Acquire();
  return std::shared_ptr<T>(object, [](T* kept) { kept->Release(); });
}
} // namespace

WindowException::WindowException(const char* format, ...)
    : VrinCommons::Exception("WindowException")
{
  va_list args;
  va_start(args, format);
  SetMessage(format, args);
  va_end(args);
}

// An id of -1 creates a window owned by this object, with the action event enabled. Another id
// must name an existing window, or the constructor throws.
Window::Window(int existingWindowId) : m_pulseEnabled(false), m_proxiesExistingWindow(true)
{
  CGuiLockWithBlockingCall lock(Hook());
  if (existingWindowId == -1)
  {
    m_pulseEnabled = true;
    m_proxiesExistingWindow = false;
    AttachInterceptor(new Interceptor<CGUIWindow>("CGUIWindow", this, NextFreeWindowId()));
    return;
  }
  CGUIWindow* existing = CGUIWindowManager::GetInstance().GetWindow(existingWindowId);
  if (!existing)
    throw WindowException("Window id does not exist");
  m_proxy = std::make_unique<ProxyExistingWindowInterceptor>(existing);
  AttachInterceptor(m_proxy.get());
}

Window::Window(SubclassTag) {}

Window::~Window()
{
  MarkDying();
  TearDown();
  for (Control* control : m_controls)
    control->Release();
}

// The proxy flag must be set before this call: it decides whether the window is added to the
// manager, where an existing one already is.
void Window::AttachInterceptor(InterceptorBase* interceptor)
{
  m_interceptor = interceptor;
  CGUIWindow* window = interceptor->GetGuiWindow();
  m_windowId = window->GetID();
  if (!m_proxiesExistingWindow)
    CGUIWindowManager::GetInstance().Add(window);
}

void Window::DetachInterceptor()
{
  CScopedLock lock(m_objectLock);
  m_interceptor = nullptr;
}

int Window::NextFreeWindowId()
{
  const CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  // The last id of the range ends the handing out even when lower ones have
  // been freed since.
  if (manager.GetWindow(WindowPythonEnd))
    throw WindowException("maximum number of windows reached");
  // Takes the lowest free id: with the first two in use, the third is returned.
  int id = WindowPythonStart;
  while (id < WindowPythonEnd && manager.GetWindow(id))
    ++id;
  return id;
}

CGUIWindow* Window::GuiWindowOrThrow() const
{
  InterceptorBase* interceptor = nullptr;
  {
    CScopedLock lock(m_objectLock);
    interceptor = m_interceptor;
  }
  CGUIWindow* window = interceptor ? interceptor->GetGuiWindow() : nullptr;
  // A program window may have been deleted under the proxy.
  if (window && m_proxiesExistingWindow &&
      CGUIWindowManager::GetInstance().GetWindow(m_windowId) != window)
    window = nullptr;
  if (!window)
    throw WindowException("The window %d no longer exists", m_windowId);
  return window;
}

void Window::RememberPreviousWindow()
{
  // The active window is recorded only if it is not this one, so showing a window that is already
  // active keeps the place to return to.
  if (m_previousWindowId == m_windowId)
    return;
  const int active = CGUIWindowManager::GetInstance().GetActiveWindow();
  if (active != m_windowId)
    m_previousWindowId = active;
}

void Window::SignalActionEvent()
{
  if (m_pulseEnabled)
    m_actionEvent.Set();
}

bool Window::AwaitActionEvent(unsigned milliseconds)
{
  CLanguageHook* hook = Hook();
  const bool set = hook ? hook->WaitOnEvent(m_actionEvent, milliseconds)
                        : m_actionEvent.WaitMSec(milliseconds);
  // Resetting uses up the signal, so the next wait blocks until a new action. Signals set before
  // this point merge into one wake-up.
  if (set)
    m_actionEvent.Reset();
  return set;
}

bool Window::ShouldStopWaiting() const
{
  if (ApplicationStopping())
    return true;
  // The stop protocol's exit is only seen once Python code runs again.
  CLanguageHook* hook = Hook();
  return hook && hook->IsAbortRequested();
}

// ------------------------------------------------------- GUI thread side --

bool Window::OnMessage(CGUIMessage& message)
{
  // A click on a control that accepts it is queued for the script and ends here with true. Other
  // clicks go on to the real window like the remaining messages.
  if (message.GetMessage() == GuiMsgClicked)
  {
    Control* clicked = nullptr;
    {
      CScopedLock lock(m_objectLock);
      for (Control* control : m_controls)
        if (control->getId() == message.GetSenderId())
        {
          clicked = control;
          break;
        }
    }
    if (clicked && clicked->canAcceptMessages(message.GetParam1()))
    {
      auto window = Keep(this);
      auto control = Keep(clicked);
      DeliverCallback([window, control] { window->onControl(control.get()); });
      SignalActionEvent();
      return true;
    }
  }
  bool handled = false;
  {
    BaseCallScope scope(m_interceptor);
    CGUIWindow* window = scope.GetGuiWindow();
    handled = window && window->OnMessage(message);
  }
  // A window without controls marks nothing: the screen would keep showing
  // the window before it.
  if (message.GetMessage() == GuiMsgWindowInit)
    CGUIWindowManager::GetInstance().MarkDirty();
  return handled;
}

bool Window::OnAction(const CAction& action)
{
  bool handled = false;
  {
    BaseCallScope scope(m_interceptor);
    if (CGUIWindow* window = scope.GetGuiWindow())
      handled = window->OnAction(action);
  }
  const CGUIControl* focused = nullptr;
  {
    BaseCallScope scope(m_interceptor);
    if (CGUIWindow* window = scope.GetGuiWindow())
      focused = window->GetFocusedControl();
  }
  const int id = action.GetID();
  // Actions 100 to 109 reach the script only while a control has focus. Action 105 without focus
  // stops here, while 110 is delivered either way. The real window has handled the action already,
  // and its answer is returned in both cases.
  if (id >= 100 && id <= 109 && !focused)
    return handled;
  DeliverAction(new Action(action));
  SignalActionEvent();
  return handled;
}

void Window::DeliverAction(Action* action)
{
  auto window = Keep(this);
  auto kept = Keep(action);
  DeliverCallback([window, kept] { window->onAction(kept.get()); });
}

// The real window finishes closing before it is deleted. The flag is set by TearDown when the
// window was still active.
void Window::OnDeinitWindow(int nextWindowId)
{
  {
    BaseCallScope scope(m_interceptor);
    if (CGUIWindow* window = scope.GetGuiWindow())
      window->OnDeinitWindow(nextWindowId);
  }
  if (m_deleteAfterClose)
    CGUIWindowManager::GetInstance().Delete(m_windowId);
}

// ---------------------------------------------------------- script side --

void Window::onAction(Action* action)
{
  if (action && (action->id == ActionPreviousMenu || action->id == ActionNavBack))
    close();
}

void Window::show()
{
  CBlockingCallGuard guard(Hook());
  {
    CScopedLock lock(GuiLock());
    // Called for its check alone: a window that is gone throws before anything is recorded or
    // sent.
    GuiWindowOrThrow();
    RememberPreviousWindow();
  }
  // Sent after the GUI lock is let go, so this thread does not hold it while it waits for the
  // window to be activated.
  CAppMessenger::Get().SendMsg(MIVO::MESSAGING::AppMsgActivateWindow, m_windowId, 0);
}

void Window::close()
{
  // Cleared before the signal, so a doModal woken by it finds the flag false and leaves its loop.
  m_modal = false;
  if (!m_proxiesExistingWindow)
    SignalActionEvent();
  CBlockingCallGuard guard(Hook());
  CAppMessenger::Get().SendMsg(MIVO::MESSAGING::AppMsgActivateWindow, m_previousWindowId, 0);
  m_previousWindowId = 0;
}

void Window::doModal()
{
  if (m_proxiesExistingWindow)
    return;
  m_modal = true;
  int active = 0;
  {
    CBlockingCallGuard guard(Hook());
    active = CGUIWindowManager::GetInstance().GetActiveWindow();
  }
  if (active != m_windowId)
    show();
  CLanguageHook* hook = Hook();
  while (m_modal && !ShouldStopWaiting())
  {
    if (hook)
      hook->RunPendingCalls();
    bool signalled = false;
    do
    {
      // Waiting in slices of 100 ms lets a stop request be noticed without an action. Queued
      // callbacks run after each slice, and one of them may call close, which clears the flag and
      // sets the event.
      signalled = AwaitActionEvent(100);
      if (hook)
        hook->RunPendingCalls();
    } while (!signalled && !ShouldStopWaiting());
  }
}

void Window::TearDown()
{
  {
    // The flag lets the work run once, whether the script's release or the destructor comes first.
    // The object lock is dropped before the GUI lock is taken.
    CScopedLock lock(m_objectLock);
    if (m_tornDown)
      return;
    m_tornDown = true;
  }
  CGuiLockWithBlockingCall lock(Hook());
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  // An owned window that is still active gives way to the previous window, or to the home window
  // if that one no longer exists.
  if (!m_proxiesExistingWindow && manager.GetActiveWindow() == m_windowId && !ApplicationStopping())
    manager.ActivateWindow(manager.GetWindow(m_previousWindowId) ? m_previousWindowId : WindowHome);

  std::vector<Control*> controls;
  {
    CScopedLock objectLock(m_objectLock);
    // Swapping empties the shared list under the lock, and the controls are then detached and
    // released without holding it.
    controls.swap(m_controls);
  }
  // The GUI controls go with the GUI window: a control kept by the script
  // acts on nothing from now on.
  for (Control* control : controls)
  {
    control->iControlId = 0;
    control->iParentId = 0;
    control->pGUIControl = nullptr;
    control->Release();
  }

  InterceptorBase* interceptor = nullptr;
  {
    CScopedLock objectLock(m_objectLock);
    interceptor = m_interceptor;
  }
  if (m_proxiesExistingWindow || !interceptor)
    return;
  int id = 0;
  {
    BaseCallScope scope(interceptor);
    id = scope.GetGuiWindow()->GetID();
  }
  if (manager.IsWindowActive(id, false))
  {
    // Set before close, because the closing runs OnDeinitWindow, which reads the flag and does the
    // delete.
    m_deleteAfterClose = true;
    close();
  }
  else
    manager.Delete(id);
}

// Objects that are not windows are ignored.
void ReleaseWindowFromScript(AddonClass* object)
{
  if (auto* window = dynamic_cast<Window*>(object))
    window->TearDown();
}

} // namespace VRINAddon::vringui
