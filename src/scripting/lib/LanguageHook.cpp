/*
 * Keeps one language hook per thread and has guard objects call DelayedCallOpen and
 * DelayedCallClose around a wait, so that the two calls stay paired also when the wait throws.
 */
#include "scripting/lib/LanguageHook.h"

#include "core/Event.h"

namespace VRINAddon
{
namespace
{
thread_local CLanguageHook* t_hook = nullptr;
}

bool CLanguageHook::WaitOnEvent(CEvent& event, unsigned milliseconds)
{
  CBlockingCallGuard guard(this);
  return event.WaitMSec(milliseconds);
}

void SetThreadHook(CLanguageHook* hook)
{
  t_hook = hook;
}

CLanguageHook* ThreadHook()
{
  return t_hook;
}

CScopedThreadHook::CScopedThreadHook(CLanguageHook* hook) : m_previous(t_hook)
{
  t_hook = hook;
}

// Restores the hook found on entry, so nested scopes unwind to the outer one.
CScopedThreadHook::~CScopedThreadHook()
{
  t_hook = m_previous;
}

CBlockingCallGuard::CBlockingCallGuard() : m_hook(t_hook)
{
  if (m_hook)
    m_hook->DelayedCallOpen();
}

CBlockingCallGuard::CBlockingCallGuard(CLanguageHook* hook) : m_hook(hook)
{
  if (m_hook)
    m_hook->DelayedCallOpen();
}

CBlockingCallGuard::~CBlockingCallGuard()
{
  if (m_hook)
    m_hook->DelayedCallClose();
}

} // namespace VRINAddon
