#pragma once

#include "core/CriticalSection.h"
#include "gui/GraphicContext.h"
#include "scripting/lib/LanguageHook.h"

namespace VRINAddon::vringui
{

// The GUI lock a control or window operation takes. The interpreter's lock
// goes first: a script thread never waits for the GUI lock while it keeps
// other scripts out.
class CGuiLockWithBlockingCall
{
public:
  explicit CGuiLockWithBlockingCall(CLanguageHook* hook)
      : m_guard(hook), m_lock(CGraphicContext::GetInstance())
  {}

private:
  CBlockingCallGuard m_guard;
  CScopedLock m_lock;
};

} // namespace VRINAddon::vringui
