#include "scripting/lib/AddonCallback.h"

#include "scripting/lib/LanguageHook.h"

namespace VRINAddon
{
namespace
{
// No script thread to wait for: the raising thread runs the call.
class CImmediateHandler : public CCallbackHandler
{
public:
  void QueueCallback(std::function<void()> call) override { RunIfAttached(call); }
};
} // namespace

void CCallbackHandler::RunIfAttached(const std::function<void()>& call)
{
  CScopedLock lock(m_lock);
  if (!m_detached && call)
    call();
}

void CCallbackHandler::Detach()
{
  CScopedLock lock(m_lock);
  m_detached = true;
}

bool CCallbackHandler::Detached() const
{
  CScopedLock lock(m_lock);
  return m_detached;
}

AddonCallback::AddonCallback() : m_hook(ThreadHook())
{
  if (m_hook)
    m_handler = m_hook->NewCallbackHandler();
  if (!m_handler)
    m_handler = std::make_shared<CImmediateHandler>();
}

AddonCallback::~AddonCallback()
{
  MarkDying();
}

void AddonCallback::DeliverCallback(std::function<void()> call)
{
  m_handler->QueueCallback(std::move(call));
}

void AddonCallback::MarkDying()
{
  // A call of this object may run on another script thread that needs the
  // interpreter lock to finish: let go of it while waiting.
  CBlockingCallGuard guard(m_hook);
  m_handler->Detach();
}

} // namespace VRINAddon
