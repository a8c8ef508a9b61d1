#pragma once

// The yes/no questions the program asks through the messenger, answered in
// place of the window manager and counted. Receivers stay registered as
// long as the messenger, so one answerer serves a whole test binary: take
// it with Registered and set the answer each test wants.

#include "application/lib/AppMessage.h"
#include "application/lib/ApplicationMessenger.h"
#include "application/lib/IMessageTarget.h"
#include "application/lib/MessengerServices.h"
#include "testsupport/ScopedServices.h"

#include <atomic>
#include <thread>

namespace testsupport
{

class CYesNoAnswers : public MIVO::MESSAGING::IMessageTarget
{
public:
  // The dialog's results: 0 no, 1 yes, 2 cancelled.
  static constexpr int No = 0;
  static constexpr int Yes = 1;
  static constexpr int Cancelled = 2;

  static CYesNoAnswers& Registered()
  {
    static CYesNoAnswers answers;
    static const bool registered = [] {
      MIVO::MESSAGING::CAppMessenger::Get().RegisterReceiver(&answers);
      return true;
    }();
    (void)registered;
    return answers;
  }

  int GetMessageMask() override { return MIVO::MESSAGING::AppMsgMaskWindowManager; }
  void OnApplicationMessage(MIVO::MESSAGING::AppMessage* message) override
  {
    if (message->dwMessage != MIVO::MESSAGING::AppMsgYesNoDialog)
      return;
    ++asked;
    message->SetResult(answer);
  }

  std::atomic<int> answer{Cancelled};
  std::atomic<int> asked{0};
};

// For its scope the constructing thread counts as the main thread: a
// question asked on it is answered at once instead of waiting for a main
// loop the test does not run.
class CScopedMainThread
{
public:
  CScopedMainThread()
  {
    m_services.Update(
        [thread = std::this_thread::get_id()](MIVO::MESSAGING::MessengerServices& services) {
          services.isApplicationThread = [thread] { return std::this_thread::get_id() == thread; };
        });
  }

private:
  CScopedServices<MIVO::MESSAGING::MessengerServices> m_services{
      *CServiceStore<MIVO::MESSAGING::MessengerServices>::Get()};
};

} // namespace testsupport
