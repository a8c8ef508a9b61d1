/*
 * Runs real jobs through a CJobQueue to check how it orders, limits, refuses and cancels them.
 * Each test puts a Board on its stack ahead of the queue; jobs write to it from worker threads
 * while the test thread polls it with Eventually. A gate keeps a job running, so that later
 * additions have to wait while the test looks at the queue. Outside the child process, a test ends
 * by waiting for the destroyed count, since a job that outlived the Board would write to a dead
 * stack frame.
 */
#include "jobs/JobQueue.h"
#include "core/Event.h"
#include "jobs/test/JobsTestUtils.h"
#include "testsupport/Eventually.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using testsupport::Eventually;

namespace
{

// What the jobs of one test share.
struct Board
{
  // Guards only the list of started keys; the two counters are atomic and are read without it.
  std::mutex mutex;
  std::vector<std::string> started;
  std::atomic<int> destroyed{0};
  std::atomic<int> completed{0};

  void Start(const std::string& key)
  {
    std::lock_guard lock(mutex);
    started.push_back(key);
  }
  // Hands out a copy, so a test can search or compare it while workers go on adding keys.
  std::vector<std::string> Started()
  {
    std::lock_guard lock(mutex);
    return started;
  }
  bool HasStarted(const std::string& key)
  {
    const std::vector<std::string> keys = Started();
    return std::find(keys.begin(), keys.end(), key) != keys.end();
  }
};

// Equal by key. Blocks until its gate opens or it is cancelled.
class KeyJob : public CJob
{
public:
  KeyJob(Board& board, std::string key, std::shared_ptr<CEvent> gate = nullptr)
      : m_board(board), m_key(std::move(key)), m_gate(std::move(gate))
  {}
  // Counts however the job ends: completed, refused, cancelled, or as a probe on a test's stack.
  ~KeyJob() override { ++m_board.destroyed; }
  bool DoWork() override
  {
    m_board.Start(m_key);
    if (!m_gate)
      return true;
    // At most 30000 waits of 1 ms each, so a gate that is never opened fails the job after about
    // half a minute instead of holding its worker for good. A cancel is noticed between two waits.
    for (int i = 0; i < 30000; ++i)
    {
      if (m_gate->WaitMSec(1) || ShouldCancel(0, 0))
        return true;
    }
    return false;
  }
  bool operator==(const CJob* job) const override
  {
    // Null or a job of another class gives a null cast and is not equal. The gate is not compared,
    // so an ungated "a" equals a gated one.
    const auto* other = dynamic_cast<const KeyJob*>(job);
    return other && other->m_key == m_key;
  }

private:
  Board& m_board;
  std::string m_key;
  std::shared_ptr<CEvent> m_gate;
};

class CountingQueue : public CJobQueue
{
public:
  CountingQueue(Board& board, bool lifo, unsigned int jobsAtOnce)
      : CJobQueue(lifo, jobsAtOnce, JobPriority::Low), m_board(board)
  {}
  // Cancels while this class is still whole: after this destructor a completion would no longer
  // reach the override below, nor find m_board.
  ~CountingQueue() override { CancelJobs(); }
  void OnJobComplete(unsigned int jobID, bool success, CJob* job) override
  {
    // Counted before the base class handles the completion, so a test that sees the new count may
    // still be ahead of the job's deletion.
    ++m_board.completed;
    CJobQueue::OnJobComplete(jobID, success, job);
  }

private:
  Board& m_board;
};

std::shared_ptr<CEvent> Gate()
{
  return std::make_shared<CEvent>(true, false);
}

TEST(JobQueueTest, EqualJobsWaitingOrRunningAreDropped)
{
  Board board;
  const auto gate = Gate();
  CountingQueue queue(board, false, 1);
  EXPECT_TRUE(queue.AddJob(new KeyJob(board, "a", gate)));
  ASSERT_TRUE(Eventually([&] { return board.HasStarted("a"); }));
  EXPECT_TRUE(queue.AddJob(new KeyJob(board, "b")));

  EXPECT_FALSE(queue.AddJob(new KeyJob(board, "a"))) << "running";
  EXPECT_FALSE(queue.AddJob(new KeyJob(board, "b"))) << "waiting";
  // AddJob has deleted both refused jobs by the time it returns, so this is read without polling.
  // The total of 4 at the end adds "a" and "b" themselves.
  EXPECT_EQ(2, board.destroyed.load());

  gate->Set();
  ASSERT_TRUE(Eventually([&] { return board.completed == 2; }));
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), board.Started());
  // The manager deletes a job after its completion: the board must outlive it.
  ASSERT_TRUE(Eventually([&] { return board.destroyed == 4; }));
}

// Jobs that never compare equal (the default) still free their slot when
// they end, so the next one starts.
TEST(JobQueueTest, JobsWithoutAnEqualityStillTakeTurns)
{
  // Defines no equality, so three alike are all accepted where three equal KeyJobs would not be.
  class PlainJob : public CJob
  {
  public:
    explicit PlainJob(Board& board) : m_board(board) {}
    ~PlainJob() override { ++m_board.destroyed; }
    bool DoWork() override
    {
      m_board.Start("plain");
      return true;
    }

  private:
    Board& m_board;
  };
  Board board;
  CountingQueue queue(board, false, 1);
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(queue.AddJob(new PlainJob(board)));
  ASSERT_TRUE(Eventually([&] { return board.completed == 3; })) << board.completed.load();
  ASSERT_TRUE(Eventually([&] { return board.destroyed == 3; }));
}

TEST(JobQueueTest, LifoServesTheNewestFirst)
{
  struct Case
  {
    bool lifo;
    std::vector<std::string> order;
  };
  // "a" holds the only slot while "b" and "c" queue up, so only those two can change places:
  // newest first gives a, c, b.
  const Case cases[] = {{true, {"a", "c", "b"}}, {false, {"a", "b", "c"}}};
  for (const Case& c : cases)
  {
    Board board;
    const auto gate = Gate();
    CountingQueue queue(board, c.lifo, 1);
    queue.AddJob(new KeyJob(board, "a", gate));
    ASSERT_TRUE(Eventually([&] { return board.HasStarted("a"); }));
    queue.AddJob(new KeyJob(board, "b"));
    queue.AddJob(new KeyJob(board, "c"));
    gate->Set();
    ASSERT_TRUE(Eventually([&] { return board.completed == 3; }));
    EXPECT_EQ(c.order, board.Started()) << "lifo " << c.lifo;
    ASSERT_TRUE(Eventually([&] { return board.destroyed == 3; }));
  }
}

TEST(JobQueueTest, JobsAtOnceBoundsTheJobsWithTheManager)
{
  Board board;
  const auto gateA = Gate();
  const auto gateB = Gate();
  CountingQueue queue(board, false, 2);
  queue.AddJob(new KeyJob(board, "a", gateA));
  queue.AddJob(new KeyJob(board, "b", gateB));
  queue.AddJob(new KeyJob(board, "c"));
  ASSERT_TRUE(Eventually([&] { return board.HasStarted("a") && board.HasStarted("b"); }));
  // That "c" stays put can only be checked by giving it time to start.
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(board.HasStarted("c"));

  // One freed slot is enough for "c", while "b" is still held by its own gate.
  gateA->Set();
  ASSERT_TRUE(Eventually([&] { return board.HasStarted("c"); }));
  gateB->Set();
  ASSERT_TRUE(Eventually([&] { return board.completed == 3; }));
  ASSERT_TRUE(Eventually([&] { return board.destroyed == 3; }));
}

TEST(JobQueueTest, CancellingFreesTheSlotWithoutStartingTheNext)
{
  Board board;
  const auto gate = Gate();
  CountingQueue queue(board, false, 1);
  queue.AddJob(new KeyJob(board, "a", gate));
  ASSERT_TRUE(Eventually([&] { return board.HasStarted("a"); }));
  queue.AddJob(new KeyJob(board, "b"));
  queue.AddJob(new KeyJob(board, "w"));

  // A probe only lends its key to the search and stays owned by the test. It counts on the board
  // too, but dies after the last check.
  const KeyJob probeWaiting(board, "w");
  queue.CancelJob(&probeWaiting);
  EXPECT_EQ(1, board.destroyed.load()) << "the waiting job and nothing else";

  const KeyJob probeRunning(board, "a");
  // The gate stays shut: the running job ends because its next ShouldCancel tells it to.
  queue.CancelJob(&probeRunning);
  ASSERT_TRUE(Eventually([&] { return board.destroyed == 2; })) << "the running job ends";
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(board.HasStarted("b"));
  EXPECT_EQ(0, board.completed.load()) << "a cancelled job is not reported";

  // The next addition moves the queue on, oldest first.
  queue.AddJob(new KeyJob(board, "d"));
  // Only "b" and "d" complete. With the cancelled "a" and "w" that makes the 4 destroyed jobs
  // awaited below.
  ASSERT_TRUE(Eventually([&] { return board.completed == 2; }));
  EXPECT_EQ((std::vector<std::string>{"a", "b", "d"}), board.Started());
  ASSERT_TRUE(Eventually([&] { return board.destroyed == 4; }));
}

TEST(JobQueueTest, DestructionCancelsWaitingAndRunningJobs)
{
  Board board;
  {
    CountingQueue queue(board, true, 1);
    // The test keeps no hold on this gate, so nothing can open it and only the cancel ends the job
    // early.
    queue.AddJob(new KeyJob(board, "a", Gate()));
    ASSERT_TRUE(Eventually([&] { return board.HasStarted("a"); }));
    queue.AddJob(new KeyJob(board, "b"));
    queue.AddJob(new KeyJob(board, "c"));
  }
  // "b" and "c" are gone when the queue's destructor returns, but "a" may still be on its way out:
  // at least 2 now, 3 in the end.
  EXPECT_GE(board.destroyed.load(), 2);
  ASSERT_TRUE(Eventually([&] { return board.destroyed == 3; }));
  EXPECT_EQ(0, board.completed.load());
  EXPECT_EQ((std::vector<std::string>{"a"}), board.Started());
}

// The manager stopping at exit frees a job it still held for a queue, while
// a running job adds another to the same queue: the queue has let the freed
// one go by then. Run in a child, as the stop is for good.
TEST(JobQueueTest, AJobTheStoppingManagerFreesLeavesItsQueue)
{
  // This style runs the test binary anew for the child, which so starts without the threads and
  // jobs of earlier tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The exit code tells where the child stopped: 2 if the three holding jobs never all ran, 3 if
  // the waiting job was not freed, 4 if a job of the queue was started after all. _Exit skips
  // destructors, so neither the queue nor the board is torn down after the stop.
  EXPECT_EXIT(
      {
        CJobManager& manager = CJobManager::GetInstance();
        // Low priority work beyond three running jobs waits with the manager.
        const auto hold = Gate();
        std::atomic<int> held{0};
        for (int i = 0; i < 3; ++i)
        {
          // Waits on hold alone and never asks whether it is cancelled, so it stays running
          // through the stop. That is why hold is set before the stopping thread is joined.
          manager.AddJob(new jobs_test::FunctionJob([&](jobs_test::FunctionJob&) {
                           ++held;
                           return hold->Wait();
                         }),
                         nullptr, JobPriority::Low);
        }
        if (!Eventually([&] { return held == 3; }))
          std::_Exit(2);
        Board board;
        CountingQueue queue(board, false, 1);
        queue.AddJob(new KeyJob(board, "waits"));
        std::thread stopping([&] { manager.CancelJobs(); });
        if (!Eventually([&] { return board.destroyed == 1; }))
          std::_Exit(3);
        queue.AddJob(new KeyJob(board, "later"));
        hold->Set();
        stopping.join();
        std::_Exit(board.Started().empty() ? 0 : 4);
      },
      ::testing::ExitedWithCode(0), "");
}

} // namespace
