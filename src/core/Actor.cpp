#include "core/Actor.h"

#include "core/Event.h"

#include <cstring>

namespace Actor
{

void Message::CopyPayload(const void* payload, int size)
{
  if (!payload)
    return;
  data = (size > static_cast<int>(sizeof(buffer))) ? new uint8_t[size] : buffer;
  if (size > 0)
    std::memcpy(data, payload, static_cast<size_t>(size));
}

void Message::FreePayload()
{
  if (data != buffer)
    delete[] data;
  data = nullptr;
}

bool Message::Reply(int sig, const void* payload, int size)
{
  if (!isSync)
  {
    if (isOut)
      return origin->SendInMessage(sig, payload, size);
    return origin->SendOutMessage(sig, payload, size);
  }

  {
    CScopedLock lock(origin->criticalSection);
    if (!isSyncTimeout)
    {
      Message* msg = origin->GetMessage();
      msg->signal = sig;
      msg->isOut = !isOut;
      msg->CopyPayload(payload, size);
      replyMessage = msg;
    }
  }
  if (event)
    event->Set();
  return true;
}

void Message::Release()
{
  Protocol* port = origin;
  CScopedLock lock(port->criticalSection);
  // Both parties of a synchronous exchange release it; the second one
  // returns it to the pool.
  if (isSync && !isSyncFini)
  {
    isSyncFini = true;
    return;
  }
  FreePayload();
  delete event;
  event = nullptr;
  port->ReturnMessage(this);
}

Protocol::Protocol(std::string name, CEvent* inEvent, CEvent* outEvent)
    : portName(std::move(name)), containerInEvent(inEvent), containerOutEvent(outEvent)
{}

Protocol::~Protocol()
{
  // Unlike Purge, deferred messages go too: nobody can receive them later.
  {
    CScopedLock lock(criticalSection);
    inDefered = false;
    outDefered = false;
  }
  Purge();
  while (!freeMessageQueue.empty())
  {
    delete freeMessageQueue.front();
    freeMessageQueue.pop();
  }
}

void Protocol::ReturnMessage(Message* msg)
{
  CScopedLock lock(criticalSection);
  freeMessageQueue.push(msg);
}

Message* Protocol::GetMessage()
{
  CScopedLock lock(criticalSection);
  Message* msg;
  if (!freeMessageQueue.empty())
  {
    msg = freeMessageQueue.front();
    freeMessageQueue.pop();
  }
  else
  {
    msg = new Message(this);
  }
  msg->isSync = false;
  msg->isSyncFini = false;
  msg->isSyncTimeout = false;
  msg->event = nullptr;
  msg->data = nullptr;
  msg->payloadSize = 0;
  msg->replyMessage = nullptr;
  msg->origin = this;
  return msg;
}

bool Protocol::SendOutMessage(int signal, const void* data, int size, Message* outMsg)
{
  Message* msg = outMsg ? outMsg : GetMessage();
  msg->signal = signal;
  msg->isOut = true;
  msg->CopyPayload(data, size);
  {
    CScopedLock lock(criticalSection);
    outMessages.push(msg);
  }
  if (containerOutEvent)
    containerOutEvent->Set();
  return true;
}

bool Protocol::SendInMessage(int signal, const void* data, int size)
{
  Message* msg = GetMessage();
  msg->signal = signal;
  msg->isOut = false;
  msg->CopyPayload(data, size);
  {
    CScopedLock lock(criticalSection);
    inMessages.push(msg);
  }
  if (containerInEvent)
    containerInEvent->Set();
  return true;
}

bool Protocol::SendOutMessageSync(int signal, Message** retMsg, int timeoutMs, const void* data,
                                  int size)
{
  return WaitForReply(PostOutMessageSync(signal, data, size), retMsg, timeoutMs);
}

Message* Protocol::PostOutMessageSync(int signal, const void* data, int size)
{
  Message* msg = GetMessage();
  msg->isOut = true;
  msg->isSync = true;
  msg->event = new CEvent(false, false);
  msg->event->Reset();
  SendOutMessage(signal, data, size, msg);
  return msg;
}

bool Protocol::WaitForReply(Message* msg, Message** retMsg, int timeoutMs)
{
  if (msg->event->WaitMSec(static_cast<unsigned>(timeoutMs)))
  {
    CScopedLock lock(criticalSection);
    *retMsg = msg->replyMessage;
  }
  else
  {
    // The actor may be replying right now: under the lock it has either made
    // the reply, which is then ours, or it sees the time-out and makes none.
    CScopedLock lock(criticalSection);
    *retMsg = msg->replyMessage;
    if (!*retMsg)
      msg->isSyncTimeout = true;
  }

  msg->Release();
  return *retMsg != nullptr;
}

bool Protocol::ReceiveOutMessage(Message** msg)
{
  CScopedLock lock(criticalSection);
  if (outMessages.empty() || outDefered)
    return false;
  *msg = outMessages.front();
  outMessages.pop();
  return true;
}

bool Protocol::ReceiveInMessage(Message** msg)
{
  CScopedLock lock(criticalSection);
  if (inMessages.empty() || inDefered)
    return false;
  *msg = inMessages.front();
  inMessages.pop();
  return true;
}

void Protocol::Purge()
{
  Message* msg;
  while (ReceiveInMessage(&msg))
    msg->Release();
  while (ReceiveOutMessage(&msg))
    msg->Release();
}

void Protocol::PurgeOut(int signal)
{
  CScopedLock lock(criticalSection);
  std::queue<Message*> kept;
  while (!outMessages.empty())
  {
    Message* msg = outMessages.front();
    outMessages.pop();
    if (msg->signal == signal)
      msg->Release();
    else
      kept.push(msg);
  }
  outMessages = std::move(kept);
}

bool Protocol::HasOutMessage(int signal)
{
  CScopedLock lock(criticalSection);
  std::queue<Message*> queued = outMessages;
  for (; !queued.empty(); queued.pop())
    if (queued.front()->signal == signal)
      return true;
  return false;
}

void Protocol::DeferOut(bool value)
{
  CScopedLock lock(criticalSection);
  outDefered = value;
}

void Protocol::DeferIn(bool value)
{
  CScopedLock lock(criticalSection);
  inDefered = value;
}

} // namespace Actor
