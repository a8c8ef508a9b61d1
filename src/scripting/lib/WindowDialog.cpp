/*
 * Opens and closes a script's dialog by sending a request from the script's thread to the GUI
 * thread, where it arrives as an action with a reserved id. There the mixin's OnAction registers
 * or closes the GUI window, and leaves other actions to the plain window. The GUI window's active
 * flag, set on opening, is what tells whether the dialog is running.
 */
#include "scripting/lib/WindowDialog.h"

#include "application/lib/ApplicationMessenger.h"
#include "gui/GraphicContext.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "input/lib/Action.h"
#include "scripting/lib/LanguageHook.h"
#include "scripting/lib/WindowInterceptor.h"

using MIVO::MESSAGING::CAppMessenger;

namespace VRINAddon::vringui
{

void WindowDialogMixin::show()
{
  CBlockingCallGuard guard(m_window->Hook());
  CGUIWindow* window = nullptr;
  {
    // Held only to fetch the pointer: the GUI thread must be able to take the lock while this
    // thread waits in SendMsg.
    CScopedLock lock(CGraphicContext::GetInstance());
    window = m_window->GuiWindowOrThrow();
  }
  CAppMessenger::Get().SendMsg(MIVO::MESSAGING::AppMsgScriptDialog, ScriptDialogOpening, 0, window);
}

void WindowDialogMixin::close()
{
  // Cleared and signalled first, so the modal wait is told to end even if GuiWindowOrThrow throws
  // below.
  m_window->m_modal = false;
  m_window->SignalActionEvent();
  CBlockingCallGuard guard(m_window->Hook());
  CGUIWindow* window = nullptr;
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    window = m_window->GuiWindowOrThrow();
  }
  CAppMessenger::Get().SendMsg(MIVO::MESSAGING::AppMsgScriptDialog, ScriptDialogClosing, 0, window);
  m_window->m_previousWindowId = 0;
}

bool WindowDialogMixin::IsDialogRunning() const
{
  InterceptorBase* interceptor = m_window->m_interceptor;
  return interceptor && interceptor->IsGuiActive();
}

bool WindowDialogMixin::OnAction(const CAction& action)
{
  InterceptorBase* interceptor = m_window->m_interceptor;
  if (!interceptor)
    return false;
  switch (action.GetID())
  {
    case ScriptDialogOpening:
    {
      CGUIWindowManager::GetInstance().RegisterDialog(interceptor->GetGuiWindow());
      // Initialised before it is marked active, so IsDialogRunning is not true because of this
      // step until the init message has been handled.
      CGUIMessage init(GuiMsgWindowInit, 0, 0);
      m_window->OnMessage(init);
      interceptor->SetGuiActive(true);
      return true;
    }
    case ScriptDialogClosing:
      interceptor->GetGuiWindow()->Close(false, 0, true, true);
      return true;
    default:
      return false;
  }
}

WindowDialog::WindowDialog() : Window(SubclassTag{}), WindowDialogMixin(this)
{
  CBlockingCallGuard guard(Hook());
  // Held until the window is attached, so no other window can take the free id in between.
  CScopedLock lock(CGraphicContext::GetInstance());
  auto* interceptor = new Interceptor<CGUIWindow>("CGUIWindow", this, NextFreeWindowId());
  // The render order of the program's own dialogs: drawn over the windows.
  interceptor->SetGuiRenderOrder(1);
  AttachInterceptor(interceptor);
}

WindowDialog::~WindowDialog()
{
  // Here the dialog's own close still applies.
  MarkDying();
  TearDown();
}

bool WindowDialog::OnMessage(CGUIMessage& message)
{
  if (message.GetMessage() == GuiMsgClicked)
    return Window::OnMessage(message);
  BaseCallScope scope(m_interceptor);
  CGUIWindow* window = scope.GetGuiWindow();
  const bool handled = window && window->OnMessage(message);
  return message.GetMessage() == GuiMsgWindowInit || handled;
}

bool WindowDialog::OnAction(const CAction& action)
{
  // The two requests stop at the mixin; Window::OnAction does not see -4 or -3.
  return WindowDialogMixin::OnAction(action) || Window::OnAction(action);
}

void WindowDialog::OnDeinitWindow(int nextWindowId)
{
  CGUIWindowManager::GetInstance().RemoveDialog(m_windowId);
  Window::OnDeinitWindow(nextWindowId);
}

} // namespace VRINAddon::vringui
