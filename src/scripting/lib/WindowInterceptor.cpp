#include "scripting/lib/WindowInterceptor.h"

namespace VRINAddon::vringui
{
namespace
{
// Per thread, so a scope on a script thread never diverts a call the GUI
// thread makes.
thread_local BaseCallScope* t_baseCall = nullptr;
} // namespace

BaseCallScope::BaseCallScope(InterceptorBase* interceptor) : m_interceptor(interceptor)
{
  t_baseCall = this;
}

BaseCallScope::~BaseCallScope()
{
  t_baseCall = nullptr;
}

CGUIWindow* BaseCallScope::GetGuiWindow() const
{
  return m_interceptor ? m_interceptor->GetGuiWindow() : nullptr;
}

bool TakeBaseCallMarker()
{
  const bool set = t_baseCall != nullptr;
  t_baseCall = nullptr;
  return set;
}

InterceptorBase::InterceptorBase()
{
  t_baseCall = nullptr;
}

InterceptorBase::~InterceptorBase()
{
  if (Window* window = m_scriptWindow)
  {
    m_scriptWindow = nullptr;
    window->DetachInterceptor();
    window->Release();
  }
}

void InterceptorBase::SetScriptWindow(Window* window)
{
  if (window)
    window->Acquire();
  if (m_scriptWindow)
    m_scriptWindow->Release();
  m_scriptWindow = window;
}

} // namespace VRINAddon::vringui
