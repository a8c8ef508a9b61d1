#pragma once

// The GUI side of a script window: a real GUI window class whose event
// operations go to the script window, and the base-call scope through which
// the script window reaches the GUI base class's own versions of them.
// Only the library's own sources include this header.

#include "gui/engine/GUIWindow.h"
#include "scripting/lib/Window.h"

#include <string>

namespace VRINAddon::vringui
{

class InterceptorBase;

// While one lives on a thread, the next replaced operation that thread
// calls on the interceptor runs the GUI base's version instead of going to
// the script window. Only that first call: a nested one (the base's
// OnAction calling OnBackAction) goes to the script window again.
class BaseCallScope
{
public:
  explicit BaseCallScope(InterceptorBase* interceptor);
  ~BaseCallScope();
  BaseCallScope(const BaseCallScope&) = delete;
  BaseCallScope& operator=(const BaseCallScope&) = delete;

  CGUIWindow* GetGuiWindow() const;

private:
  InterceptorBase* m_interceptor;
};

// Empties the calling thread's marker; whether a scope had set it.
bool TakeBaseCallMarker();

class InterceptorBase
{
public:
  InterceptorBase();
  virtual ~InterceptorBase();
  InterceptorBase(const InterceptorBase&) = delete;
  InterceptorBase& operator=(const InterceptorBase&) = delete;

  virtual CGUIWindow* GetGuiWindow() = 0;
  virtual void SetGuiRenderOrder(int /*order*/) {}
  virtual void SetGuiActive(bool /*active*/) {}
  virtual bool IsGuiActive() { return false; }

protected:
  // Takes a counted reference.
  void SetScriptWindow(Window* window);

  Window* m_scriptWindow = nullptr;
};

// A program window a script holds: nothing of it is intercepted.
class ProxyExistingWindowInterceptor : public InterceptorBase
{
public:
  explicit ProxyExistingWindowInterceptor(CGUIWindow* window) : m_window(window) {}
  CGUIWindow* GetGuiWindow() override { return m_window; }

private:
  CGUIWindow* m_window;
};

template<class P>
class Interceptor : public P, public InterceptorBase
{
public:
  Interceptor(const std::string& specialisedName, Window* window, int windowId,
              const std::string& xmlFile = "")
      : P(windowId, xmlFile.c_str()), m_className("Interceptor<" + specialisedName + ">")
  {
    SetScriptWindow(window);
    // Loaded once: a reload would drop the controls the script added.
    P::SetLoadType(CGUIWindow::LOAD_ON_GUI_INIT);
  }

  CGUIWindow* GetGuiWindow() override { return this; }
  void SetGuiRenderOrder(int order) override { P::SetRenderOrder(order); }
  void SetGuiActive(bool active) override { P::m_active = active; }
  bool IsGuiActive() override { return P::m_active; }
  const std::string& ClassName() const { return m_className; }

  bool OnMessage(CGUIMessage& message) override
  {
    if (TakeBaseCallMarker())
      return P::OnMessage(message);
    return m_scriptWindow != nullptr && m_scriptWindow->OnMessage(message);
  }
  bool OnAction(const CAction& action) override
  {
    if (TakeBaseCallMarker())
      return P::OnAction(action);
    return m_scriptWindow != nullptr && m_scriptWindow->OnAction(action);
  }
  bool OnBackAction() override
  {
    // The plain window's: a media window's back goes up its folders.
    if (TakeBaseCallMarker())
      return CGUIWindow::OnBackAction();
    return m_scriptWindow != nullptr && m_scriptWindow->OnBackAction();
  }
  void OnDeinitWindow(int nextWindowId) override
  {
    if (TakeBaseCallMarker())
      P::OnDeinitWindow(nextWindowId);
    else if (m_scriptWindow != nullptr)
      m_scriptWindow->OnDeinitWindow(nextWindowId);
  }
  bool IsDialog() const override { return m_scriptWindow != nullptr && m_scriptWindow->IsDialog(); }
  bool IsDialogRunning() const override
  {
    return m_scriptWindow != nullptr && m_scriptWindow->IsDialogRunning();
  }
  bool IsModalDialog() const override
  {
    return m_scriptWindow != nullptr && m_scriptWindow->IsModalDialog();
  }
  bool IsMediaWindow() const override
  {
    return m_scriptWindow != nullptr && m_scriptWindow->IsMediaWindow();
  }

private:
  std::string m_className;
};

} // namespace VRINAddon::vringui
