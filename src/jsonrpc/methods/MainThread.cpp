/*
 * Hands a closure from a request's thread to the application thread and blocks until it has run
 * or, in the second form, until it has ended or sits in a modal loop. The return value tells the
 * caller whether the work ran at all.
 */
#include "jsonrpc/methods/MainThread.h"

#include "application/lib/AppMessage.h"
#include "application/lib/ApplicationMessenger.h"
#include "application/lib/MessengerServices.h"

#include <cassert>
#include <utility>

namespace JSONRPC
{

bool RunOnMainThread(const std::function<void()>& work)
{
  assert(!GetServices<MIVO::MESSAGING::MessengerServices>()->isApplicationThread() &&
         "a waiting handler must not run on the main thread");
  struct CCall
  {
    const std::function<void()>* work;
    bool ran = false;
  } call{&work};
  MIVO::MESSAGING::AppMessageCallback record;
  record.callback = [](void* data) {
    auto* request = static_cast<CCall*>(data);
    (*request->work)();
    // Set only after the work has returned, so a message that was never handled leaves false for
    // the caller.
    request->ran = true;
  };
  // The record and the call live on this stack frame, which works because the send waits for the
  // callback.
  record.userptr = &call;
  // A stopping application queues nothing and the send returns at once.
  MIVO::MESSAGING::CAppMessenger::Get().SendMsg(MIVO::MESSAGING::AppMsgCallback, -1, -1, &record);
  return call.ran;
}

StartOutcome StartOnMainThread(std::function<void()> work)
{
  assert(!GetServices<MIVO::MESSAGING::MessengerServices>()->isApplicationThread() &&
         "a waiting handler must not run on the main thread");
  using Outcome = MIVO::MESSAGING::CAppMessenger::RunOutcome;
  switch (MIVO::MESSAGING::CAppMessenger::Get().RunUntilModal(std::move(work)))
  {
    case Outcome::Ended:
      return StartOutcome::Ended;
    case Outcome::WaitsModal:
      return StartOutcome::WaitsForUser;
    case Outcome::NotRun:
      break;
  }
  return StartOutcome::NotRun;
}

} // namespace JSONRPC
