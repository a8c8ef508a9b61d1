/*
 * Runs a settings manager from several threads and checks that changes crossing between two
 * settings do not deadlock and that readers get whole values. The thread bodies go through
 * Watchdog, which bounds the wait and leaves stuck threads running after a timeout. For that
 * reason the bodies hold the manager, the callback and the flags through shared pointers instead
 * of referring to locals of the test.
 */
#include "ManagerTestSupport.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using manager_test::Manager;

namespace
{

// Runs bodies on threads of their own and waits a bounded time for them. A
// body that never ends (a deadlock) fails the test instead of hanging it: its
// thread is left behind, so everything it uses must be owned by the body.
class Watchdog
{
public:
  // Has work to do only when Finish was not reached. Destroying a joinable std::thread would
  // terminate the process.
  ~Watchdog()
  {
    for (std::thread& thread : m_threads)
    {
      if (thread.joinable())
        thread.detach();
    }
  }

  void Start(std::function<void()> body)
  {
    // The thread gets its own reference to the state and no pointer to the Watchdog, which may be
    // gone before a stuck body ends.
    auto state = m_state;
    m_threads.emplace_back([state, body = std::move(body)] {
      body();
      std::lock_guard<std::mutex> lock(state->mutex);
      ++state->finished;
      state->condition.notify_all();
    });
  }

  // True when every body ended within the limit.
  bool Finish(std::chrono::seconds limit)
  {
    std::unique_lock<std::mutex> lock(m_state->mutex);
    const size_t count = m_threads.size();
    // The predicate also covers bodies that finished before this wait began.
    const bool done = m_state->condition.wait_for(
        lock, limit, [this, count] { return m_state->finished == count; });
    lock.unlock();
    for (std::thread& thread : m_threads)
    {
      if (done)
        thread.join();
      else
        thread.detach();
    }
    return done;
  }

private:
  struct State
  {
    std::mutex mutex;
    std::condition_variable condition;
    size_t finished = 0;
  };
  std::shared_ptr<State> m_state = std::make_shared<State>();
  std::vector<std::thread> m_threads;
};

const char* const CrossDefinitions = R"(<settings><section id="x"><category id="c"><group id="1">
  <setting id="x.a" type="integer"><level>4</level><default>1</default></setting>
  <setting id="x.b" type="integer"><level>4</level><default>1</default></setting>
  <setting id="x.text" type="string"><level>4</level><default>first value of the text</default>
  </setting>
  <setting id="x.flag" type="boolean"><level>4</level><default>false</default></setting>
</group></category></section></settings>)";

// A change of one setting sets the other one, from whichever thread changed
// it; multiples of 7 are refused, so reverts run in the middle of it all.
class Crossing : public ISettingCallback
{
public:
  explicit Crossing(CSettingsManager& manager) : m_manager(manager) {}

  // Zero and negative multiples such as -14 are refused too, as their remainder is 0. The type
  // test must come first, because the cast is valid only for integers.
  bool OnSettingChanging(const CSetting* setting) override
  {
    if (setting->GetType() != SettingTypeInteger)
      return true;
    return static_cast<const CSettingInt*>(setting)->GetValue() % 7 != 0;
  }

  void OnSettingChanged(const CSetting* setting) override
  {
    // Only the change a thread makes itself crosses over, not the echo.
    thread_local bool crossing = false;
    // The flag is per thread, so one thread's crossing does not suppress the other's. Setting x.a
    // to 5 sets x.b to 5, and the nested call for x.b returns here.
    if (crossing || setting->GetType() != SettingTypeInteger)
      return;
    crossing = true;
    const int value = static_cast<const CSettingInt*>(setting)->GetValue();
    m_manager.SetInt(setting->GetId() == "x.a" ? "x.b" : "x.a", value);
    crossing = false;
    ++changes;
  }

  std::atomic<int> changes{0};

private:
  CSettingsManager& m_manager;
};

// The manager is declared first because Crossing holds a reference to it.
struct Shared
{
  Manager m;
  std::unique_ptr<Crossing> crossing;
};

std::shared_ptr<Shared> MakeShared()
{
  auto shared = std::make_shared<Shared>();
  shared->crossing = std::make_unique<Crossing>(shared->m.manager);
  shared->m.manager.RegisterCallback(shared->crossing.get(), {"x.a", "x.b", "x.text"});
  EXPECT_TRUE(shared->m.Define({CrossDefinitions}));
  shared->m.LoadValues();
  return shared;
}

} // namespace

TEST(SettingsConcurrency, CallbacksThatChangeEachOthersSettingsFromTwoThreadsDoNotDeadlock)
{
  auto shared = MakeShared();
  constexpr int Rounds = 2000;
  Watchdog watchdog;
  watchdog.Start([shared] {
    for (int i = 1; i <= Rounds; ++i)
      shared->m.manager.SetInt("x.a", i);
  });
  watchdog.Start([shared] {
    for (int i = 1; i <= Rounds; ++i)
      shared->m.manager.SetInt("x.b", -i);
  });
  ASSERT_TRUE(watchdog.Finish(std::chrono::seconds(60)))
      << "two threads changing settings whose callbacks cross did not finish";

  EXPECT_GT(shared->crossing->changes.load(), 0);
  // Settled values are in reach of what either thread wrote.
  for (const char* id : {"x.a", "x.b"})
  {
    const int value = shared->m.manager.GetInt(id);
    // 0 is refused by the callback, and neither the default 1 nor a thread supplies it.
    EXPECT_TRUE(value >= -Rounds && value <= Rounds && value != 0) << id << " " << value;
  }
}

TEST(SettingsConcurrency, ReadersSeeWholeValuesWhileOneThreadWrites)
{
  auto shared = MakeShared();
  // The first text is the default in the definitions, so reads before the first write match as
  // well.
  const std::vector<std::string> texts = {
      "first value of the text", "a second, noticeably longer value of the same text", "third"};
  auto stop = std::make_shared<std::atomic<bool>>(false);
  auto torn = std::make_shared<std::atomic<int>>(0);
  auto reads = std::make_shared<std::atomic<long>>(0);

  Watchdog watchdog;
  for (int reader = 0; reader < 4; ++reader)
  {
    watchdog.Start([shared, texts, stop, torn, reads] {
      while (!stop->load())
      {
        // The id is defined as x.text; the lookup has to ignore case, or these reads would count
        // as torn.
        const std::string text = shared->m.manager.GetString("X.Text");
        bool known = false;
        for (const std::string& candidate : texts)
          known = known || candidate == text;
        if (!known)
          ++*torn;
        const int value = shared->m.manager.GetInt("x.a");
        if (value < 1 || value > 1000)
          ++*torn;
        shared->m.manager.GetBool("x.flag");
        ++*reads;
      }
    });
  }
  watchdog.Start([shared, texts, stop] {
    for (int i = 1; i <= 1000; ++i)
    {
      shared->m.manager.SetString("x.text", texts[static_cast<size_t>(i) % texts.size()]);
      shared->m.manager.SetInt("x.a", i);
      shared->m.manager.ToggleBool("x.flag");
    }
    // The readers end only on this flag. If the writer hangs they run on too, and Finish times
    // out.
    stop->store(true);
  });
  ASSERT_TRUE(watchdog.Finish(std::chrono::seconds(60)));

  EXPECT_EQ(torn->load(), 0);
  EXPECT_GT(reads->load(), 0);
  // 1000 leaves a remainder of 6 when divided by 7, so the last write is not refused. With 1001
  // rounds the last one would be, since 1001 is 7 times 143.
  EXPECT_EQ(shared->m.manager.GetInt("x.a"), 1000);
}
