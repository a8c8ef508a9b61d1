/*
 * Tests the shared memory budget for decoding pictures: Take hands out shares, and a share returns
 * its bytes when released or destroyed. The first test covers counting, moving and refusal. The
 * second uses threads to show in which order waiting requests are served.
 */
#include "rendering/DecodeBudget.h"

#include "testsupport/Eventually.h"
#include "testsupport/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace std::chrono_literals;

constexpr uint64_t MB = uint64_t{1} << 20;

TEST(DecodeBudgetTest, SharesBeyondTheWholeAreRefusedAndOthersComeBack)
{
  testsupport::CLogCapture log;
  {
    // A request for 0 bytes succeeds and adds nothing to the amount held.
    CDecodeBudget::CShare none = CDecodeBudget::Take(0, 1, 1);
    EXPECT_TRUE(none);
    CDecodeBudget::CShare most = CDecodeBudget::Take(CDecodeBudget::TotalBytes - MB, 100, 100);
    ASSERT_TRUE(most);
    EXPECT_EQ(CDecodeBudget::Held(), CDecodeBudget::TotalBytes - MB);
    // The bytes move with the share; counting them in both objects would double the amount or
    // return it twice.
    CDecodeBudget::CShare moved = std::move(most);
    EXPECT_EQ(moved.Bytes(), CDecodeBudget::TotalBytes - MB);
    EXPECT_EQ(CDecodeBudget::Held(), CDecodeBudget::TotalBytes - MB) << "held once";
  }
  EXPECT_EQ(CDecodeBudget::Held(), 0u);

  // One byte over the whole can never fit, so Take refuses at once instead of waiting. The message
  // rounds up, which gives total + 1 MB.
  CDecodeBudget::CShare huge = CDecodeBudget::Take(CDecodeBudget::TotalBytes + 1, 16384, 16384);
  EXPECT_FALSE(huge);
  EXPECT_EQ(CDecodeBudget::Held(), 0u);
  const uint64_t total = CDecodeBudget::TotalBytes >> 20;
  EXPECT_TRUE(log.Has("a 16384 x 16384 picture needs " + std::to_string(total + 1) +
                      " MB to decode, more than the " + std::to_string(total) + " MB"))
      << log.Text();
}

// A share that does not fit waits for the ones held, and a large one asked
// after it waits behind it though it would fit beside them; a small one
// passes.
TEST(DecodeBudgetTest, ASharePastTheRestWaitsAndKeepsItsTurn)
{
  CDecodeBudget::CShare first = CDecodeBudget::Take(CDecodeBudget::TotalBytes / 2, 1, 1);
  ASSERT_TRUE(first);
  std::vector<int> order;
  std::mutex orderLock;
  std::atomic<int> done{0};
  const auto taker = [&](uint64_t bytes, int name) {
    CDecodeBudget::CShare share = CDecodeBudget::Take(bytes, 1, 1);
    {
      const std::lock_guard<std::mutex> lock(orderLock);
      // Noted while the share is still held. The two requests together exceed the whole by 1 MB,
      // so the second cannot be granted until the first has been recorded, and the order is
      // reliable. A refusal would show as a negative number.
      order.push_back(share ? name : -name);
    }
    ++done;
  };
  std::thread big(taker, CDecodeBudget::TotalBytes / 2 + MB, 1);
  // The second thread starts after the first is known to be waiting; otherwise their turns would
  // be left to chance.
  ASSERT_TRUE(testsupport::Eventually([] { return CDecodeBudget::Waiting() == 1; }, 10s));
  std::thread half(taker, CDecodeBudget::TotalBytes / 2, 2);
  ASSERT_TRUE(testsupport::Eventually([] { return CDecodeBudget::Waiting() == 2; }, 10s));
  EXPECT_EQ(done.load(), 0) << "nothing passes while the first share is held";
  CDecodeBudget::CShare small = CDecodeBudget::Take(CDecodeBudget::SmallBytes, 1, 1);
  EXPECT_TRUE(small);
  // Returned by hand, as the object lives on and the last check expects nothing to be held.
  small.Release();

  first.Release();
  big.join();
  half.join();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_EQ(CDecodeBudget::Held(), 0u);
}

} // namespace
