/*
 * Passes a script's start, abort and end on to the handler, if there is one, and moves the state
 * upwards without a lock.
 */
#include "scripting/LanguageInvoker.h"

bool ILanguageInvoker::Execute(const std::string& script, const std::vector<std::string>& arguments)
{
  if (m_handler)
    m_handler->TrackScript(this);
  return ExecuteScript(script, arguments);
}

void ILanguageInvoker::PulseGlobalEvent()
{
  if (m_handler)
    m_handler->SignalGlobalEvent();
}

bool ILanguageInvoker::OnExecutionInitialized()
{
  // Without a handler the answer is false, while the other events are merely skipped.
  return m_handler && m_handler->PrepareForScript(this);
}

void ILanguageInvoker::OnAbortRequested()
{
  if (m_handler)
    m_handler->RelayAbortRequest(this);
}

void ILanguageInvoker::OnExecutionDone()
{
  if (m_handler)
    m_handler->MarkScriptDone(this);
}

void ILanguageInvoker::OnExecutionFailed()
{
  if (m_handler)
    m_handler->MarkScriptDone(this);
}

void ILanguageInvoker::OnExecutionFinalized()
{
  if (m_handler)
    m_handler->ReleaseScript(this);
}

void ILanguageInvoker::RaiseState(InvokerState state)
{
  InvokerState current = m_state.load();
  // A failed exchange reloads current, so the loop ends once the store succeeds or the state is
  // already as high: Stopping (3) never replaces Done (4).
  while (current < state && !m_state.compare_exchange_weak(current, state))
  {}
}
