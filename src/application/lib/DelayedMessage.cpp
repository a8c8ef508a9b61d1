#include "application/lib/DelayedMessage.h"

#include "application/lib/ApplicationMessenger.h"

namespace MIVO
{
namespace MESSAGING
{

CDelayedMessage::CDelayedMessage(const AppMessage& message, unsigned delayMs)
    : CThread("DelayedMessage"), m_delay(delayMs), m_msg(message)
{}

CDelayedMessage::~CDelayedMessage()
{
  StopThread(true);
}

void CDelayedMessage::Process()
{
  // On this thread and above 10 ms, Sleep is a wait that a stop request ends.
  Sleep(m_delay);
  if (m_bStop)
    return;
  CAppMessenger::Get().PostMsg(m_msg);
}

} // namespace MESSAGING
} // namespace MIVO
