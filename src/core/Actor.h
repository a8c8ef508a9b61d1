#pragma once

#include "core/CriticalSection.h"

#include <cstdint>
#include <queue>
#include <string>

class CEvent;

namespace Actor
{

class Protocol;

// A message of a port, taken from the port's pool and returned to it by
// Release. Whoever receives a message, and the sender who gets a reply from
// SendOutMessageSync, releases it exactly once.
class Message
{
  friend class Protocol;

public:
  Message(const Message&) = delete;
  Message& operator=(const Message&) = delete;

  // Answers in the opposite direction. For a synchronous message the answer
  // becomes the sender's reply, unless the sender has already given up.
  bool Reply(int sig, const void* data = nullptr, int size = 0);
  void Release();

  int signal = 0;
  bool isSync = false;
  bool isSyncFini = false;
  bool isOut = false;
  bool isSyncTimeout = false;
  // Stays 0: receivers know the payload's size from the signal.
  int payloadSize = 0;
  uint8_t buffer[32];
  // Null without payload; points into `buffer` for payloads of up to 32
  // bytes, else to an array the message owns.
  uint8_t* data = nullptr;
  Message* replyMessage = nullptr;
  Protocol* origin = nullptr;
  CEvent* event = nullptr;

private:
  explicit Message(Protocol* port) : origin(port) {}
  ~Message() = default;

  void CopyPayload(const void* payload, int size);
  void FreePayload();
};

// A two-way port between an actor thread and the code driving it: "out"
// messages go to the actor, "in" messages come back. Each direction is a
// FIFO whose event (owned by the caller, often shared between the ports of
// one actor) is set whenever a message is queued.
class Protocol
{
  friend class Message;

public:
  Protocol(std::string name, CEvent* inEvent, CEvent* outEvent);
  Protocol(const Protocol&) = delete;
  Protocol& operator=(const Protocol&) = delete;
  virtual ~Protocol();

  Message* GetMessage();
  bool SendOutMessage(int signal, const void* data = nullptr, int size = 0,
                      Message* outMsg = nullptr);
  bool SendInMessage(int signal, const void* data = nullptr, int size = 0);
  // Waits up to `timeoutMs` for the actor's reply. A reply that comes later
  // is never made, so nothing is lost or leaked when the wait gives up.
  bool SendOutMessageSync(int signal, Message** retMsg, int timeoutMs, const void* data = nullptr,
                          int size = 0);
  // SendOutMessageSync in two halves, so that the sender can work while the
  // actor answers: the message is queued at once, and WaitForReply (called
  // exactly once with what PostOutMessageSync returned) waits as above.
  Message* PostOutMessageSync(int signal, const void* data = nullptr, int size = 0);
  bool WaitForReply(Message* msg, Message** retMsg, int timeoutMs);
  bool ReceiveOutMessage(Message** msg);
  bool ReceiveInMessage(Message** msg);
  // Releases every queued message of a direction that is not deferred.
  void Purge();
  // Releases the queued out messages of one signal, deferred or not.
  void PurgeOut(int signal);
  // Whether an out message of the signal is queued, deferred or not.
  bool HasOutMessage(int signal);
  void DeferOut(bool value);
  void DeferIn(bool value);

  std::string portName;

protected:
  CEvent* containerInEvent;
  CEvent* containerOutEvent;
  CCriticalSection criticalSection;
  std::queue<Message*> outMessages;
  std::queue<Message*> inMessages;
  std::queue<Message*> freeMessageQueue;
  bool inDefered = false;
  bool outDefered = false;

private:
  void ReturnMessage(Message* msg);
};

} // namespace Actor
