/*
 * Exercises the messenger, the delayed post and the yes/no helpers, with the test's own thread
 * playing the main thread. The fixture fills the service slots with lambdas over a few globals and
 * registers two recording receivers, one for application ids and one for window ids. A typical
 * test sends from a worker thread, drains the queues on the test thread until an atomic shows that
 * the worker is back, joins it, and then compares what the receiver recorded. The globals and
 * receivers outlive each test, so SetUp resets them.
 */
#include "application/lib/ApplicationMessenger.h"
#include "application/lib/DelayedMessage.h"
#include "application/lib/DialogHelper.h"
#include "application/lib/MessengerServices.h"
#include "core/CriticalSection.h"
#include "core/Event.h"
#include "gui/lib/GraphicContextLink.h"
#include "testsupport/Eventually.h"
#include "testsupport/ScopedServices.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

// Stands in for the GUI layer's message record; the messenger only copies it
// through its services.
class CGUIMessage
{
public:
  int messageId = 0;
};

using namespace MIVO::MESSAGING;

namespace
{

// Atomic because the service lambdas read it on whichever thread sends, not just on the test
// thread that sets it.
std::atomic<std::thread::id> g_mainThread;
std::atomic<bool> g_stopping{false};
// Handed to the messenger through GraphicContextLink, and also taken by tests and by DrainUntil,
// so both sides contend for the same lock.
CCriticalSection g_guiLock;
// Counts calls to discardPayload, whether or not the message had a payload to free.
std::atomic<int> g_discarded{0};

// A copy of the message's fields, so that a test can check them after the message itself is gone.
// The payload pointer is kept for comparison; what it points to may no longer exist.
struct Received
{
  uint32_t id;
  int param1;
  int param2;
  void* payload;
  std::string str;
  std::vector<std::string> list;
  std::thread::id thread;
};

// Receivers live as long as the messenger: they are never unregistered.
class RecordingTarget : public IMessageTarget
{
public:
  explicit RecordingTarget(int mask) : m_mask(mask) {}
  int GetMessageMask() override { return m_mask; }
  void OnApplicationMessage(AppMessage* msg) override
  {
    {
      // The lock covers the recording alone. The handler below runs outside it, so it may post,
      // send or call Count on this target without blocking on a mutex that is not recursive.
      std::lock_guard<std::mutex> lock(m_mutex);
      m_received.push_back({msg->dwMessage, msg->param1, msg->param2, msg->lpVoid, msg->strParam,
                            msg->params, std::this_thread::get_id()});
    }
    // A handler replaces the fixed answer completely: it has to call SetResult itself when its
    // sender checks the result.
    if (onMessage)
      onMessage(*msg);
    else
      msg->SetResult(answer);
  }
  std::vector<Received> Take()
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Takes the records and leaves the list empty in one step under the lock, so the next Count
    // starts from 0.
    return std::exchange(m_received, {});
  }
  size_t Count()
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received.size();
  }

  // Differs from -1, the messenger's own value for "no answer", so a result of 7 proves that the
  // receiver was reached.
  int answer = 7;
  std::function<void(AppMessage&)> onMessage;

private:
  int m_mask;
  std::mutex m_mutex;
  std::vector<Received> m_received;
};

RecordingTarget& AppTarget()
{
  static RecordingTarget target(static_cast<int>(AppMsgMaskApplication));
  return target;
}

RecordingTarget& WindowTarget()
{
  static RecordingTarget target(static_cast<int>(AppMsgMaskWindowManager));
  return target;
}

// Gives each test a messenger wired to the globals above. The messenger is a process-wide
// singleton, so the fixture has to leave its queues empty and its receivers without handlers.
class ApplicationMessengerTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // From here on, a send from the test thread is carried out at once, while one from any other
    // thread is queued until the test drains.
    g_mainThread = std::this_thread::get_id();
    g_stopping = false;
    g_discarded = 0;
    m_messenger.Update([](MessengerServices& services) {
      services.isApplicationThread = [] {
        return std::this_thread::get_id() == g_mainThread.load();
      };
      services.isStopping = [] { return g_stopping.load(); };
      // This heap copy is deleted exactly once: by the receiver's handler if the message is
      // delivered, or by discardPayload below if it is not.
      services.copyGuiMessage = [](const CGUIMessage& m) -> void* { return new CGUIMessage(m); };
      services.discardPayload = [](const AppMessage& m) {
        ++g_discarded;
        // Other ids carry pointers that belong to their sender, often to a local variable, so they
        // are counted but must not be deleted.
        if (m.dwMessage == AppMsgGuiMessage)
          delete static_cast<CGUIMessage*>(m.lpVoid);
      };
    });
    m_link.Update([](GraphicContextLink& link) {
      link.guiLock = []() -> CCriticalSection* { return &g_guiLock; };
    });

    for (RecordingTarget* target : {&AppTarget(), &WindowTarget()})
    {
      // The targets are static, so records, answer and handler from an earlier test would
      // otherwise show up in this one.
      target->Take();
      target->answer = 7;
      target->onMessage = nullptr;
      Messenger().RegisterReceiver(target);
    }
  }

  void TearDown() override
  {
    // Runs while the service members still exist, so GUI copies left in the queue are freed
    // through discardPayload.
    Messenger().Cleanup();
    // Handlers may hold references to locals of the test body, which has already ended by now.
    AppTarget().onMessage = nullptr;
    WindowTarget().onMessage = nullptr;
  }

  static CAppMessenger& Messenger() { return CAppMessenger::Get(); }

  // The main loop's part: drains until the condition holds.
  static bool DrainUntil(const std::function<bool()>& done)
  {
    return testsupport::Eventually([&] {
      // Held for one round and released before the next, so a worker that needs the GUI lock to
      // continue can get it between rounds.
      CScopedLock gui(g_guiLock);
      Messenger().ProcessWindowMessages();
      Messenger().ProcessMessages();
      return done();
    });
  }

  testsupport::CScopedServices<MessengerServices> m_messenger;
  testsupport::CScopedServices<GraphicContextLink> m_link;
};

TEST_F(ApplicationMessengerTest, OverloadsCarryTheFieldsTheyPromise)
{
  int object = 0;
  // Only the address is compared; nothing reads through it.
  void* const p = &object;
  struct Case
  {
    const char* name;
    std::function<int(CAppMessenger&)> call;
    // True for the send overloads. PostMsg returns nothing, so those lambdas return -1 themselves
    // and the message stays queued until the test drains.
    bool waits;
    int param1;
    int param2;
    void* payload;
    std::string str;
    std::vector<std::string> list;
  };
  // Apart from the two cases that pass an id alone, all of them pass 3, 4 and p, so a field that
  // is not carried shows up as -1 or null. Posting with "s", for instance, arrives as 3, -1, null
  // and "s".
  const std::vector<Case> cases = {
      {"send id",
       [](CAppMessenger& m) { return m.SendMsg(AppMsgQuit); },
       true,
       -1,
       -1,
       nullptr,
       "",
       {}},
      {"send four",
       [p](CAppMessenger& m) { return m.SendMsg(AppMsgQuit, 3, 4, p); },
       true,
       3,
       4,
       p,
       "",
       {}},
      {"send string drops params",
       [p](CAppMessenger& m) { return m.SendMsg(AppMsgQuit, 3, 4, p, "s"); },
       true,
       -1,
       -1,
       p,
       "s",
       {}},
      {"send six",
       [p](CAppMessenger& m) {
         return m.SendMsg(AppMsgQuit, 3, 4, p, "s", {"a", "b"});
       },
       true,
       3,
       4,
       p,
       "s",
       {"a", "b"}},
      {"post id",
       [](CAppMessenger& m) {
         m.PostMsg(AppMsgQuit);
         return -1;
       },
       false,
       -1,
       -1,
       nullptr,
       "",
       {}},
      {"post four",
       [p](CAppMessenger& m) {
         m.PostMsg(AppMsgQuit, 3, 4, p);
         return -1;
       },
       false,
       3,
       4,
       p,
       "",
       {}},
      {"post string drops param2 and payload",
       [p](CAppMessenger& m) {
         m.PostMsg(AppMsgQuit, 3, 4, p, "s");
         return -1;
       },
       false,
       3,
       -1,
       nullptr,
       "s",
       {}},
      {"post record",
       [p](CAppMessenger& m) {
         m.PostMsg(AppMessage(AppMsgQuit, 3, 4, p, "s", {"x"}));
         return -1;
       },
       false,
       3,
       4,
       p,
       "s",
       {"x"}},
  };

  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    const int result = c.call(Messenger());
    if (c.waits)
    {
      // Carried out at once on the main thread: nothing left queued.
      EXPECT_EQ(7, result);
      EXPECT_EQ(1u, AppTarget().Count());
    }
    else
    {
      EXPECT_EQ(-1, result);
      // Unlike a send, a post is queued even when it comes from the main thread.
      EXPECT_EQ(0u, AppTarget().Count());
      Messenger().ProcessMessages();
    }
    const std::vector<Received> got = AppTarget().Take();
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(AppMsgQuit, got[0].id);
    EXPECT_EQ(c.param1, got[0].param1);
    EXPECT_EQ(c.param2, got[0].param2);
    EXPECT_EQ(c.payload, got[0].payload);
    EXPECT_EQ(c.str, got[0].str);
    EXPECT_EQ(c.list, got[0].list);
  }
}

// Nothing drains the queues here, so a send that queued itself would have nobody to answer it. The
// 42 can only come from a direct call to the receiver.
TEST_F(ApplicationMessengerTest, MainThreadSendWhileHoldingGuiLockRunsAtOnce)
{
  CScopedLock gui(g_guiLock);
  CScopedLock again(g_guiLock);
  AppTarget().answer = 42;
  EXPECT_EQ(42, Messenger().SendMsg(AppMsgQuit, 1, 2));
  const auto got = AppTarget().Take();
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ(std::this_thread::get_id(), got[0].thread);
}

TEST_F(ApplicationMessengerTest, WorkerHoldingGuiLockTwiceGetsAnswerAndLockBack)
{
  // Derives the answer from the message, so 9 has to travel to the main thread and 10 back.
  AppTarget().onMessage = [](AppMessage& msg) { msg.SetResult(msg.param1 + 1); };
  std::atomic<int> result{0};
  std::atomic<unsigned> heldAfter{0};
  std::atomic<bool> done{false};
  std::thread worker([&] {
    CScopedLock gui(g_guiLock);
    CScopedLock again(g_guiLock);
    result = Messenger().SendMsg(AppMsgQuit, 9, -1);
    // Exit(0) gives up the lock and returns how many levels were held, 2 here. Restore takes them
    // again, because both scoped locks still have to release theirs.
    heldAfter = g_guiLock.Exit(0);
    g_guiLock.Restore(heldAfter);
    done = true;
  });
  // DrainUntil takes the GUI lock: it only gets it if the worker let go.
  EXPECT_TRUE(DrainUntil([&] { return done.load(); }));
  worker.join();
  EXPECT_EQ(10, result.load());
  EXPECT_EQ(2u, heldAfter.load());
  const auto got = AppTarget().Take();
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ(std::this_thread::get_id(), got[0].thread);
}

TEST_F(ApplicationMessengerTest, NoReceiverAnswersMinusOneAndFreesPayload)
{
  // The high 16 bits are 0x0200, which matches neither registered receiver.
  constexpr uint32_t unserved = 0x02000001;
  EXPECT_EQ(-1, Messenger().SendMsg(unserved));

  // Zero stands for "not back yet": the expected -1 is what ends the drain loop.
  std::atomic<int> result{0};
  std::thread worker([&] { result = Messenger().SendMsg(unserved, 1, 1); });
  EXPECT_TRUE(DrainUntil([&] { return result.load() != 0; }));
  worker.join();
  EXPECT_EQ(-1, result.load());
  // One call for the direct send and one for the queued send, both counted although their payloads
  // are null.
  EXPECT_EQ(2, g_discarded.load());
}

TEST_F(ApplicationMessengerTest, AfterStopOnlyMainThreadSendsAreCarriedOut)
{
  // Set before the worker starts, so both of its calls already see a stopping application.
  g_stopping = true;
  std::atomic<int> result{0};
  std::thread worker([&] {
    result = Messenger().SendMsg(AppMsgQuit, 1, 1);
    Messenger().PostMsg(AppMsgQuit);
  });
  worker.join(); // returns without anybody draining
  EXPECT_EQ(-1, result.load());
  // A post from the main thread is dropped as well: draining afterwards delivers nothing.
  Messenger().PostMsg(AppMsgQuit);
  Messenger().ProcessMessages();
  EXPECT_EQ(0u, AppTarget().Count());

  // A main-thread send needs no queue, so it still reaches its receiver during shutdown.
  EXPECT_EQ(7, Messenger().SendMsg(AppMsgSetAudioDspState, 0, -1));
  EXPECT_EQ(1u, AppTarget().Count());
}

// No queue is drained in this test, so Cleanup alone can end the worker's wait. It has to empty
// both queues: the worker's message is in the general one, the GUI message in the window one.
TEST_F(ApplicationMessengerTest, CleanupReleasesWaitingSenderWithMinusOne)
{
  std::atomic<int> result{0};
  CGUIMessage gui;
  std::thread worker([&] { result = Messenger().SendMsg(AppMsgQuit, 1, 1); });
  Messenger().SendGUIMessage(gui, 5, false);
  // Give the worker time to queue; Cleanup must release it whenever it lands.
  EXPECT_TRUE(testsupport::Eventually([&] {
    Messenger().Cleanup();
    return result.load() != 0;
  }));
  worker.join();
  EXPECT_EQ(-1, result.load());
  EXPECT_EQ(0u, AppTarget().Count());
  EXPECT_EQ(2, g_discarded.load()); // the worker's message and the GUI message copy
}

// A stop that begins while a sender asks whether the application stops:
// the stop's Cleanup comes after the message is queued, never between the
// question and the queueing, so the sender is released.
TEST_F(ApplicationMessengerTest, AStopDuringTheQuestionNeverStrandsTheSender)
{
  std::thread stopper;
  std::atomic<bool> asked{false};
  m_messenger.Update([&](MessengerServices& services) {
    services.isStopping = [&] {
      // Only the first question starts the stop, and it still answers false, so the sender goes on
      // to queue its message. The question is asked under the queue lock, which keeps the
      // stopper's Cleanup waiting until the message is in. Later questions read the real flag.
      if (!asked.exchange(true))
      {
        stopper = std::thread([] {
          g_stopping = true;
          Messenger().Cleanup();
        });
        // Time for the stop to run its Cleanup, were it not held off.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return false;
      }
      return g_stopping.load();
    };
  });
  std::atomic<int> result{0};
  std::thread worker([&] { result = Messenger().SendMsg(AppMsgQuit, 1, 1); });
  const bool released = testsupport::Eventually([&] { return result.load() != 0; },
                                                std::chrono::seconds(5));
  EXPECT_TRUE(released);
  if (!released)
    Messenger().Cleanup(); // frees the worker so that the test can end
  // The worker is joined first because the stopper thread is started from inside its send.
  worker.join();
  stopper.join();
  EXPECT_EQ(-1, result.load());
  EXPECT_EQ(0u, AppTarget().Count());
}

TEST_F(ApplicationMessengerTest, GuiMessagesGoFirstAndWindow9999MeansAll)
{
  // The receiver owns the payload of a delivered GUI message, so the handler deletes the copy.
  WindowTarget().onMessage = [](AppMessage& msg) {
    delete static_cast<CGUIMessage*>(msg.lpVoid);
    msg.SetResult(1);
  };
  // A receiver may post while the queue drains: carried out in the same pass.
  AppTarget().onMessage = [](AppMessage& msg) {
    // Only the message with param1 1 posts another, so the chain ends: the queue holds 1 and 2,
    // carrying out 1 appends 3, and the order becomes 1, 2, 3.
    if (msg.param1 == 1)
      CAppMessenger::Get().PostMsg(AppMsgQuit, 3, -1);
  };
  CGUIMessage gui;
  gui.messageId = 11;
  // The two kinds are posted alternately to show that each queue keeps its own order and that
  // draining the window queue leaves the general one alone.
  Messenger().PostMsg(AppMsgQuit, 1, -1);
  Messenger().SendGUIMessage(gui, 9999, false);
  Messenger().PostMsg(AppMsgQuit, 2, -1);
  Messenger().SendGUIMessage(gui, 4, false);

  Messenger().ProcessWindowMessages();
  const auto windows = WindowTarget().Take();
  ASSERT_EQ(2u, windows.size());
  EXPECT_EQ(AppMsgGuiMessage, windows[0].id);
  // Window 9999 arrives as 0, while an ordinary id such as 4 arrives unchanged.
  EXPECT_EQ(0, windows[0].param1);
  EXPECT_EQ(4, windows[1].param1);
  EXPECT_EQ(0u, AppTarget().Count());

  Messenger().ProcessMessages();
  const auto apps = AppTarget().Take();
  ASSERT_EQ(3u, apps.size());
  EXPECT_EQ(1, apps[0].param1);
  EXPECT_EQ(2, apps[1].param1);
  EXPECT_EQ(3, apps[2].param1);

  // Waiting from the main thread delivers at once.
  EXPECT_EQ(1, Messenger().SendGUIMessage(gui, 9999, true));
}

TEST_F(ApplicationMessengerTest, CallbackRunsOnMainThread)
{
  // Lives on the test's stack, as does the callback record. Both stay valid because the worker is
  // joined before the test ends.
  struct Data
  {
    std::thread::id ranOn;
    std::atomic<bool> ran{false};
  } data;
  AppMessageCallback record{[](void* p) {
                              auto* d = static_cast<Data*>(p);
                              d->ranOn = std::this_thread::get_id();
                              d->ran = true;
                            },
                            &data};
  std::atomic<int> result{0};
  std::thread worker([&] { result = Messenger().SendMsg(AppMsgCallback, -1, -1, &record); });
  // Any non-zero result means that the send has returned; the value itself is not checked.
  EXPECT_TRUE(DrainUntil([&] { return result.load() != 0; }));
  worker.join();
  EXPECT_TRUE(data.ran);
  EXPECT_EQ(std::this_thread::get_id(), data.ranOn);
}

// A run until modal answers when its work ends, or as soon as the work runs
// a modal loop of its own (the main thread drains the queues again inside
// it), while the work goes on; a stopping application runs nothing.
TEST_F(ApplicationMessengerTest, RunUntilModalAnswersWhenTheWorkWaitsForTheUser)
{
  using Outcome = CAppMessenger::RunOutcome;
  // Lies outside the enum, whose values start at 0, so a value of 0 or more means that the call
  // has returned.
  std::atomic<int> outcome{-1};
  std::thread quick([&] { outcome = static_cast<int>(Messenger().RunUntilModal([] {})); });
  EXPECT_TRUE(DrainUntil([&] { return outcome.load() >= 0; }));
  quick.join();
  EXPECT_EQ(static_cast<int>(Outcome::Ended), outcome.load());

  // The work's own loop: it drains until told to close, as a dialog does.
  const auto closed = std::make_shared<std::atomic<bool>>(false);
  const auto ended = std::make_shared<std::atomic<bool>>(false);
  // Without this reset, the Ended left by the first run would look like an early return of the
  // second.
  outcome = -1;
  std::thread modal([&] {
    outcome = static_cast<int>(Messenger().RunUntilModal([closed, ended] {
      while (!*closed)
      {
        // Runs on the main thread inside the outer ProcessMessages that is carrying out this work.
        // This nested drain marks the work as modal and releases its sender.
        Messenger().ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      *ended = true;
    }));
  });
  // Needs a thread of its own: the test thread is held inside the work by DrainUntil until closed
  // is set, and so cannot set it itself.
  std::thread closer([&] {
    // The sender is back while the work still loops: then the loop ends.
    EXPECT_TRUE(testsupport::Eventually([&] { return outcome.load() >= 0; }));
    EXPECT_FALSE(ended->load());
    *closed = true;
  });
  EXPECT_TRUE(DrainUntil([&] { return ended->load(); }));
  modal.join();
  closer.join();
  EXPECT_EQ(static_cast<int>(Outcome::WaitsModal), outcome.load());

  g_stopping = true;
  const auto ran = std::make_shared<std::atomic<bool>>(false);
  // Joined without draining, so the call has to return by itself. The outcome still holds
  // WaitsModal (2) from before, so NotRun (0) can only come from this call.
  std::thread stopping(
      [&] { outcome = static_cast<int>(Messenger().RunUntilModal([ran] { *ran = true; })); });
  stopping.join();
  EXPECT_EQ(static_cast<int>(Outcome::NotRun), outcome.load());
  EXPECT_FALSE(ran->load());
}

TEST_F(ApplicationMessengerTest, DelayedMessagePostsUnlessStopped)
{
  {
    // On the heap because Create(true) makes the thread delete itself; the pointer must not be
    // used once it has started.
    auto* delayed = new CDelayedMessage(AppMessage(AppMsgQuit, 5, 6, nullptr, "later"), 5);
    delayed->Create(true);
    EXPECT_TRUE(DrainUntil([] { return AppTarget().Count() == 1; }));
    const auto got = AppTarget().Take();
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(5, got[0].param1);
    EXPECT_EQ(6, got[0].param2);
    EXPECT_EQ("later", got[0].str);
  }
  {
    // On the stack, so it is started without self-deletion. Stopped after about 100 of its 500 ms,
    // it ends its wait early and returns before posting.
    CDelayedMessage delayed(AppMessage(AppMsgQuit), 500);
    delayed.Create();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    delayed.StopThread(true);
    Messenger().ProcessMessages();
    EXPECT_EQ(0u, AppTarget().Count());
  }
}

TEST_F(ApplicationMessengerTest, YesNoDialogMapsAnswers)
{
  struct Case
  {
    // What the dialog's receiver answers. Only 0 and 1 are choices; 5 checks that an unknown
    // number counts as cancelled, just like -1.
    int answer;
    HELPERS::DialogResponse expected;
  };
  const Case cases[] = {{-1, HELPERS::DialogResponse::CANCELLED},
                        {0, HELPERS::DialogResponse::NO},
                        {1, HELPERS::DialogResponse::YES},
                        {5, HELPERS::DialogResponse::CANCELLED}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.answer);
    // Filled inside the handler, since the options record is on the worker's stack and is gone
    // once the helper returns. The handler runs on the draining test thread, so plain variables
    // are enough.
    std::string heading;
    std::string noLabel;
    int textId = 0;
    uint32_t autoclose = 0;
    WindowTarget().onMessage = [&](AppMessage& msg) {
      ASSERT_EQ(AppMsgYesNoDialog, msg.dwMessage);
      EXPECT_EQ(-1, msg.param1);
      EXPECT_EQ(-1, msg.param2);
      const auto* options = static_cast<HELPERS::DialogYesNoMessage*>(msg.lpVoid);
      ASSERT_NE(nullptr, options);
      heading = options->heading.asString();
      noLabel = options->noLabel.asString();
      textId = static_cast<int>(options->text.asInteger());
      autoclose = options->autoclose;
      msg.SetResult(c.answer);
    };
    // Not a DialogResponse value (those are 0 to 2), so it marks a helper that has not returned
    // yet.
    std::atomic<int> response{-1};
    std::thread worker([&] {
      response = static_cast<int>(HELPERS::ShowYesNoDialogText(CVariant("Title"), CVariant(123),
                                                               CVariant("Nope"), CVariant(), 3000));
    });
    EXPECT_TRUE(DrainUntil([&] { return response.load() != -1; }));
    worker.join();
    EXPECT_EQ(static_cast<int>(c.expected), response.load());
    EXPECT_EQ("Title", heading);
    EXPECT_EQ("Nope", noLabel);
    EXPECT_EQ(123, textId);
    EXPECT_EQ(3000u, autoclose);
  }
  WindowTarget().Take();
}

} // namespace
