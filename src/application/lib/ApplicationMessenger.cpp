/*
 * Carries requests from any thread to the main thread and brings the answers back. SendMsg puts a
 * message into one of two queues and wakes the main loop, which drains them through
 * ProcessWindowMessages and ProcessMessages; ProcessMessage then finds the receiver registered for
 * the message's group. A sender that waits sleeps on an event it shares with the message and reads
 * the shared result afterwards. m_critSection guards the queues and the receiver map, and is
 * released while a message is carried out.
 */
#include "application/lib/ApplicationMessenger.h"

#include "application/lib/MessengerServices.h"
#include "core/CriticalSection.h"
#include "core/Event.h"
#include "core/MainLoopWake.h"
#include "gui/lib/GraphicContextLink.h"
#include "gui/lib/WindowIDs.h"

#include <utility>

namespace MIVO
{
namespace MESSAGING
{

namespace
{

bool IsApplicationThread()
{
  return GetServices<MessengerServices>()->isApplicationThread();
}

bool IsStopping()
{
  return GetServices<MessengerServices>()->isStopping();
}

// The upper 16 bits name the receiver's group, the lower 16 the message within it: 0x00020005
// gives 0x00020000.
int MaskOf(uint32_t messageId)
{
  return static_cast<int>(messageId & 0xFFFF0000u);
}

} // namespace

CAppMessenger& CAppMessenger::Get()
{
  static CAppMessenger messenger;
  return messenger;
}

CAppMessenger::CAppMessenger() : m_critSection(std::make_unique<CCriticalSection>()) {}

CAppMessenger::~CAppMessenger()
{
  Cleanup();
}

// How a payload is freed depends on the message id, so the service that knows the ids does it.
void CAppMessenger::Discard(const AppMessage& message)
{
  GetServices<MessengerServices>()->discardPayload(message);
}

void CAppMessenger::Cleanup()
{
  std::deque<AppMessage*> discarded;
  {
    CScopedLock lock(*m_critSection);
    discarded.swap(m_vecMessages);
    discarded.insert(discarded.end(), m_vecWindowMessages.begin(), m_vecWindowMessages.end());
    m_vecWindowMessages.clear();
  }

  // The payloads are freed and the senders released outside the lock: both
  // may come back into the messenger.
  for (AppMessage* message : discarded)
  {
    Discard(*message);
    // Copied first because deleting the message drops its reference. The released sender finds the
    // -1 that SendMsg stored, as no receiver has answered.
    const std::shared_ptr<CEvent> event = message->waitEvent;
    delete message;
    if (event)
      event->Set();
  }
}

int CAppMessenger::SendMsg(AppMessage&& message, bool wait)
{
  if (wait)
  {
    // -1 stands unless the receiver writes an answer.
    message.result = std::make_shared<int>(-1);
    // The main thread must never wait for itself.
    if (IsApplicationThread())
    {
      // Carried out at once on the sender's own stack, ahead of anything still queued.
      ProcessMessage(&message);
      return *message.result;
    }
    message.waitEvent = std::make_shared<CEvent>(true, false);
  }

  // Both are copied before the move below. Once queued, the message may be carried out and deleted
  // before this thread begins to wait.
  const std::shared_ptr<CEvent> waitEvent = message.waitEvent;
  const std::shared_ptr<int> result = message.result;
  {
    // Asked under the queue lock: the stop raises its flag before its
    // Cleanup takes the lock, so nothing is queued behind the Cleanup for a
    // sender to wait on forever.
    CScopedLock lock(*m_critSection);
    if (IsStopping())
    {
      // Freeing the payload may come back into the messenger, so the lock is opened for it. The
      // sender returns without waiting.
      CScopedExit unlocked(*m_critSection);
      Discard(message);
      return -1;
    }
    // The queue owns the message from here; Drain or Cleanup deletes it.
    auto* queued = new AppMessage(std::move(message));
    if (queued->dwMessage == AppMsgGuiMessage)
      m_vecWindowMessages.push_back(queued);
    else
      m_vecMessages.push_back(queued);
  }
  // The main loop may be asleep with nothing to draw.
  VrinThreads::CMainLoopWake::Wake();

  if (!wait)
    return -1;

  // The main thread needs the GUI lock to carry the message out.
  if (CCriticalSection* guiLock = GetServices<GraphicContextLink>()->guiLock())
  {
    CScopedExit exit(*guiLock);
    waitEvent->Wait();
  }
  else
  {
    waitEvent->Wait();
  }
  return *result;
}

int CAppMessenger::SendMsg(uint32_t messageId)
{
  return SendMsg(AppMessage(messageId), true);
}

int CAppMessenger::SendMsg(uint32_t messageId, int param1, int param2, void* payload)
{
  return SendMsg(AppMessage(messageId, param1, param2, payload), true);
}

int CAppMessenger::SendMsg(uint32_t messageId, int /*param1*/, int /*param2*/, void* payload,
                           std::string strParam)
{
  return SendMsg(AppMessage(messageId, -1, -1, payload, std::move(strParam)), true);
}

int CAppMessenger::SendMsg(uint32_t messageId, int param1, int param2, void* payload,
                           std::string strParam, std::vector<std::string> params)
{
  return SendMsg(
      AppMessage(messageId, param1, param2, payload, std::move(strParam), std::move(params)), true);
}

// Tells three endings apart: the work ended, it still runs inside a modal loop, or it was
// discarded without running.
CAppMessenger::RunOutcome CAppMessenger::RunUntilModal(std::function<void()> work)
{
  // Shared flags, not locals: in the modal case this method returns while the message and its work
  // are still in use on the main thread.
  const auto ran = std::make_shared<std::atomic<bool>>(false);
  const auto modal = std::make_shared<std::atomic<bool>>(false);
  AppMessage message(AppMsgCallback);
  message.work = [work = std::move(work), ran] {
    *ran = true;
    work();
  };
  message.releasedWhenModal = modal;
  SendMsg(std::move(message), true);
  // Asked first, because work that waits in a modal loop has set ran as well.
  if (*modal)
    return RunOutcome::WaitsModal;
  return *ran ? RunOutcome::Ended : RunOutcome::NotRun;
}

void CAppMessenger::PostMsg(uint32_t messageId)
{
  SendMsg(AppMessage(messageId), false);
}

void CAppMessenger::PostMsg(uint32_t messageId, int param1, int param2, void* payload)
{
  SendMsg(AppMessage(messageId, param1, param2, payload), false);
}

void CAppMessenger::PostMsg(uint32_t messageId, int param1, int /*param2*/, void* /*payload*/,
                            std::string strParam)
{
  SendMsg(AppMessage(messageId, param1, -1, nullptr, std::move(strParam)), false);
}

void CAppMessenger::PostMsg(const AppMessage& message)
{
  SendMsg(AppMessage(message), false);
}

int CAppMessenger::SendGUIMessage(const CGUIMessage& message, int windowId, bool waitResult)
{
  // A copy is queued because a sender that does not wait may destroy its message before the main
  // thread gets to it.
  void* copy = GetServices<MessengerServices>()->copyGuiMessage(message);
  if (!copy)
    return -1;

  if (windowId == WindowInvalid)
    windowId = 0;
  AppMessage appMessage(AppMsgGuiMessage, windowId, -1, copy);
  return SendMsg(std::move(appMessage), waitResult);
}

void CAppMessenger::RegisterReceiver(IMessageTarget* target)
{
  if (!target)
    return;
  CScopedLock lock(*m_critSection);
  // One receiver per mask: a later one replaces the earlier. Only the pointer is kept, so the
  // receiver must live as long as messages can reach it.
  m_mapTargets[target->GetMessageMask()] = target;
}

void CAppMessenger::ProcessWindowMessages()
{
  Drain(m_vecWindowMessages);
}

void CAppMessenger::ProcessMessages()
{
  Drain(m_vecMessages);
}

void CAppMessenger::ReleaseModalSenders()
{
  for (AppMessage* running : m_running)
  {
    // exchange lets only the first nested drain signal the sender, however often the modal loop
    // drains. Messages without the flag keep their senders waiting until they are done.
    if (running->releasedWhenModal && !running->releasedWhenModal->exchange(true) &&
        running->waitEvent)
      running->waitEvent->Set();
  }
}

void CAppMessenger::Drain(std::deque<AppMessage*>& queue)
{
  // Drained while a message is still being carried out: that message waits
  // in a modal loop.
  ReleaseModalSenders();
  std::unique_lock<CCriticalSection> lock(*m_critSection);
  while (!queue.empty())
  {
    AppMessage* message = queue.front();
    // Taken out before it is carried out, so a nested Drain begins with the next message and none
    // runs twice. Messages added to this queue meanwhile are handled by the same loop.
    queue.pop_front();
    const std::shared_ptr<CEvent> event = message->waitEvent;
    lock.unlock();

    // Used as a stack, since drains nest: if a message opens a dialog whose loop drains again,
    // ReleaseModalSenders finds that message here.
    m_running.push_back(message);
    ProcessMessage(message);
    m_running.pop_back();
    // Signalled only after the receiver has written its answer.
    if (event)
      event->Set();
    delete message;

    lock.lock();
  }
}

void CAppMessenger::ProcessMessage(AppMessage* message)
{
  if (!message)
    return;

  if (message->dwMessage == AppMsgCallback)
  {
    // Work owned by the message comes before the payload record, which is used only when there is
    // none.
    if (message->work)
    {
      message->work();
      return;
    }
    const auto* record = static_cast<const AppMessageCallback*>(message->lpVoid);
    if (record && record->callback)
      record->callback(record->userptr);
    return;
  }

  IMessageTarget* target = nullptr;
  {
    CScopedLock lock(*m_critSection);
    const auto it = m_mapTargets.find(MaskOf(message->dwMessage));
    if (it != m_mapTargets.end())
      target = it->second;
  }
  if (!target)
  {
    // With no receiver to take the payload over it is freed here; a waiting sender gets -1.
    Discard(*message);
    return;
  }

  // The receiver may send or post in turn.
  CScopedExit exit(*m_critSection);
  target->OnApplicationMessage(message);
}

} // namespace MESSAGING
} // namespace MIVO
