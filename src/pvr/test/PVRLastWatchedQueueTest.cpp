#include "pvr/PVRLastWatchedQueue.h"
#include "jobs/Job.h"
#include "jobs/JobManager.h"
#include "testsupport/Eventually.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace
{

// Holds a job worker until released; the jobs share it, as they may still
// be leaving it when the test ends.
struct Gate
{
  std::mutex lock;
  std::condition_variable changed;
  int entered = 0;
  bool open = false;

  void Open()
  {
    {
      const std::lock_guard<std::mutex> guard(lock);
      open = true;
    }
    changed.notify_all();
  }
};

class CGateJob : public CJob
{
public:
  explicit CGateJob(std::shared_ptr<Gate> gate) : m_gate(std::move(gate)) {}
  bool DoWork() override
  {
    std::unique_lock<std::mutex> lock(m_gate->lock);
    ++m_gate->entered;
    m_gate->changed.notify_all();
    m_gate->changed.wait(lock, [this] { return m_gate->open; });
    return true;
  }

private:
  std::shared_ptr<Gate> m_gate;
};

struct Stored
{
  std::mutex lock;
  std::vector<int> values;

  std::vector<int> Get()
  {
    const std::lock_guard<std::mutex> guard(lock);
    return values;
  }
};

} // namespace

TEST(PVRLastWatchedQueueTest, StoresRunInOrderAndAFlushRunsTheWaitingOnesAtOnce)
{
  PVR::CPVRLastWatchedQueue queue;
  Stored stored;
  const auto store = [&stored](int value) {
    return [&stored, value] {
      const std::lock_guard<std::mutex> guard(stored.lock);
      stored.values.push_back(value);
    };
  };

  // Every job slot a store could take is held: the stores wait.
  const auto gate = std::make_shared<Gate>();
  const std::unique_ptr<Gate, void (*)(Gate*)> opened(gate.get(), [](Gate* g) { g->Open(); });
  const int held = static_cast<int>(JobPriority::Normal) + 2;
  for (int i = 0; i < held; ++i)
    CJobManager::GetInstance().AddJob(new CGateJob(gate), nullptr, JobPriority::High);
  {
    std::unique_lock<std::mutex> lock(gate->lock);
    ASSERT_TRUE(gate->changed.wait_for(lock, 20s, [&] { return gate->entered == held; }));
  }
  for (int value : {1, 2, 3})
    queue.Add(store(value));
  EXPECT_TRUE(stored.Get().empty()) << "not on the caller's thread";
  queue.Flush();
  EXPECT_EQ(std::vector<int>({1, 2, 3}), stored.Get());

  // The held jobs find nothing left; stores made meanwhile follow in order.
  gate->Open();
  std::vector<int> expected = {1, 2, 3};
  for (int value = 4; value <= 200; ++value)
  {
    queue.Add(store(value));
    expected.push_back(value);
  }
  EXPECT_TRUE(testsupport::Eventually([&] { return stored.Get().size() >= expected.size(); }, 30s));
  queue.Flush();
  EXPECT_EQ(expected, stored.Get());
}
