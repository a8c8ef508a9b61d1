/*
 * Finds the error record a thread writes to and updates it. The fields are atomic because a bound
 * record can be written by two threads at once.
 */
#include "filesystem/protocols/lib/ErrorState.h"

namespace RarPort
{

namespace
{
thread_local ErrorState ownState;
thread_local ErrorState* boundState = nullptr;
} // namespace

ErrorState& ErrorState::Current()
{
  return boundState != nullptr ? *boundState : ownState;
}

void ErrorState::Record(int code)
{
  m_code.store(code);
  ++m_errorCount;
  ++m_userErrorCount;
}

void ErrorState::RecordIfNone(int code)
{
  // A failed exchange writes the code it found into its first argument, hence the local copy.
  int none = RAR_SUCCESS;
  m_code.compare_exchange_strong(none, code);
  ++m_errorCount;
  ++m_userErrorCount;
}

void ErrorState::RaiseTo(int code)
{
  int current = m_code.load();
  // A failed exchange reloads current, so a higher code set meanwhile ends the loop.
  while (current < code && !m_code.compare_exchange_weak(current, code))
  {}
  ++m_errorCount;
  ++m_userErrorCount;
}

void ErrorState::Reset()
{
  m_code.store(RAR_SUCCESS);
  m_errorCount.store(0);
  m_userErrorCount.store(0);
}

// Scopes can nest, but must end in reverse order on the thread that began them.
CScopedErrorState::CScopedErrorState(ErrorState& state) : m_previous(boundState)
{
  boundState = &state;
}

CScopedErrorState::~CScopedErrorState()
{
  boundState = m_previous;
}

} // namespace RarPort
