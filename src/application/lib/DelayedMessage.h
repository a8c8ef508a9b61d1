#pragma once

#include "application/lib/AppMessage.h"
#include "core/Thread.h"

namespace MIVO
{
namespace MESSAGING
{

// Posts a copy of a message after a delay, unless stopped first. Start it
// with Create(true): the thread deletes itself when it ends.
class CDelayedMessage : public CThread
{
public:
  CDelayedMessage(const AppMessage& message, unsigned delayMs);
  ~CDelayedMessage() override;

protected:
  void Process() override;

private:
  unsigned m_delay;
  AppMessage m_msg;
};

} // namespace MESSAGING
} // namespace MIVO
