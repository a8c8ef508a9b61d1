/*
 * Tests the descriptor that ends a wait in poll and the deadline requests kept for the next pass.
 * CMainLoopWake is used through static calls, so a wake or request left over from one step is seen
 * by the next.
 */
#include "core/MainLoopWake.h"

#include <chrono>
#include <poll.h>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using VrinThreads::CMainLoopWake;
using namespace std::chrono_literals;

namespace
{
// A timeout (0) and a poll error (-1) both count as not readable.
bool Readable(int timeoutMs)
{
  pollfd fd{CMainLoopWake::Descriptor(), POLLIN, 0};
  return poll(&fd, 1, timeoutMs) == 1;
}
} // namespace

TEST(MainLoopWakeTest, AWakeFromAnotherThreadEndsAWaitUntilDrained)
{
  ASSERT_GE(CMainLoopWake::Descriptor(), 0);
  // Clears a wake-up left from earlier, which would end the wait at once.
  CMainLoopWake::Drain();
  EXPECT_FALSE(Readable(0));

  const auto start = std::chrono::steady_clock::now();
  std::thread waker([] {
    std::this_thread::sleep_for(50ms);
    CMainLoopWake::Wake();
    CMainLoopWake::Wake();
  });
  // The wait may last 10 s but must end within 5 s, so a timeout cannot pass for a wake-up.
  EXPECT_TRUE(Readable(10000));
  waker.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);

  // Both wake-ups go with one drain; the next wait sleeps again.
  CMainLoopWake::Drain();
  EXPECT_FALSE(Readable(0));
}

TEST(MainLoopWakeTest, ThePassGetsItsEarliestRequestOnce)
{
  struct Case
  {
    const char* name;
    std::vector<unsigned int> requests;
    unsigned int fallback;
    unsigned int expected;
  };
  const Case cases[] = {
      {"none: the fallback", {}, 5000, 5000},
      {"the earliest of several", {3000, 1200, 2000}, 5000, 1200},
      {"a later one than the fallback", {9000}, 5000, 5000},
      // Across the 32-bit wrap 0x10 comes after 0xFFFFFFF0.
      {"across the wrap", {0x10u, 0xFFFFFFF0u}, 0x20u, 0xFFFFFFF0u},
      {"the fallback before the wrap", {0x10u}, 0xFFFFFFF0u, 0xFFFFFFF0u},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    for (unsigned int request : c.requests)
      CMainLoopWake::PassBy(request);
    // From 0xFFFFFFF0 to 0x10 is 0x20 steps forward, so the larger number is the earlier.
    EXPECT_EQ(c.expected, CMainLoopWake::TakeDeadline(c.fallback));
    EXPECT_EQ(c.fallback, CMainLoopWake::TakeDeadline(c.fallback)) << "taken once";
  }
}
