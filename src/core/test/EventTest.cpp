#include "core/Event.h"
#include "core/Deadline.h"
#include "core/SystemClock.h"
#include "testsupport/Eventually.h"
#include "testsupport/Sanitizers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <iterator>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Reads what the waits keep private, so that a test can start only once its
// waiters really wait.
class CEventInspector
{
public:
  static int Waiters(CEvent& event)
  {
    CScopedLock lock(event.m_mutex);
    return event.m_numWaits;
  }
  static size_t Groups(CEvent& event)
  {
    CScopedLock lock(event.m_groupLock);
    return event.m_groups ? event.m_groups->size() : 0;
  }
  // Held, it stops a Set after the flag is up and before it wakes the groups.
  static CCriticalSection& GroupLock(CEvent& event) { return event.m_groupLock; }
};

namespace
{

using testsupport::Eventually;

long long MillisSince(Clock::time_point start)
{
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Puts the process clock `before` ms ahead of its wrap for the test's scope.
class ClockNearWrap
{
public:
  explicit ClockNearWrap(unsigned before)
  {
    VrinThreads::test::SetSystemClockOffset(0);
    VrinThreads::test::SetSystemClockOffset(0u - VrinThreads::SystemClockMillis() - before);
  }
  ~ClockNearWrap() { VrinThreads::test::SetSystemClockOffset(0); }
};
} // namespace

TEST(SystemClock, CountsMillisecondsAndWrapsAt32Bits)
{
  const unsigned before = VrinThreads::SystemClockMillis();
  std::this_thread::sleep_for(20ms);
  EXPECT_GE(VrinThreads::SystemClockMillis() - before, 19u);

  ClockNearWrap nearWrap(5);
  EXPECT_GT(VrinThreads::SystemClockMillis(), 0xFFFFFF00u);
  std::this_thread::sleep_for(20ms);
  EXPECT_LT(VrinThreads::SystemClockMillis(), 5000u);
}

TEST(Deadline, ZeroAndInfiniteAndFinite)
{
  struct Case
  {
    unsigned duration;
    bool past;
    unsigned minLeft, maxLeft;
  };
  const Case cases[] = {
      {0, true, 0, 0},
      {CDeadline::Infinite, false, CDeadline::Infinite, CDeadline::Infinite},
      {100000, false, 90000, 100000},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.duration);
    CDeadline deadline(c.duration);
    EXPECT_EQ(c.past, deadline.IsTimePast());
    EXPECT_GE(deadline.MillisLeft(), c.minLeft);
    EXPECT_LE(deadline.MillisLeft(), c.maxLeft);
  }
}

TEST(Deadline, CountsDownAcrossTheClockWrap)
{
  ClockNearWrap nearWrap(10);
  CDeadline longOne(100000);
  CDeadline shortOne;
  shortOne.Set(40);
  EXPECT_FALSE(shortOne.IsTimePast());
  EXPECT_GT(shortOne.MillisLeft(), 0u);

  std::this_thread::sleep_for(80ms);
  ASSERT_LT(VrinThreads::SystemClockMillis(), 0x80000000u) << "the clock should have wrapped";
  EXPECT_TRUE(shortOne.IsTimePast());
  EXPECT_EQ(0u, shortOne.MillisLeft());
  EXPECT_FALSE(longOne.IsTimePast());
  EXPECT_GT(longOne.MillisLeft(), 90000u);
  EXPECT_LE(longOne.MillisLeft(), 100000u - 80u);
}

TEST(Event, SetWithoutWaitersStaysUntilConsumedOrReset)
{
  struct Case
  {
    bool manualReset;
    bool secondWait;
  };
  for (const Case c : {Case{false, false}, Case{true, true}})
  {
    SCOPED_TRACE(c.manualReset ? "manual" : "auto");
    CEvent event(c.manualReset);
    event.Set();
    EXPECT_TRUE(event.Signaled());
    EXPECT_TRUE(event.WaitMSec(0));
    EXPECT_EQ(c.secondWait, event.WaitMSec(0));
    EXPECT_EQ(c.secondWait, event.Signaled());
    event.Reset();
    EXPECT_FALSE(event.WaitMSec(0));
  }
  CEvent initiallySet(false, true);
  EXPECT_TRUE(initiallySet.Wait());
  EXPECT_FALSE(initiallySet.WaitMSec(0));
}

TEST(Event, OneSetReleasesEveryWaiterOfAnAutoResetEvent)
{
  CEvent event;
  std::vector<std::future<bool>> waiters;
  for (int i = 0; i < 3; ++i)
    waiters.push_back(std::async(std::launch::async, [&] { return event.WaitMSec(10000); }));
  waiters.push_back(std::async(std::launch::async, [&] { return event.Wait(); }));
  ASSERT_TRUE(Eventually([&] { return CEventInspector::Waiters(event) == 4; }));

  event.Set();
  // Cleared when the last of them leaves, not when the first wakes.
  for (auto& waiter : waiters)
    EXPECT_TRUE(waiter.get());
  EXPECT_FALSE(event.Signaled());
  EXPECT_FALSE(event.WaitMSec(0));
}

TEST(Event, TimedWaitEndsOnSetOrAfterItsTime)
{
  CEvent event;
  auto start = Clock::now();
  EXPECT_FALSE(event.WaitMSec(0));
  EXPECT_LT(MillisSince(start), 2000);

  start = Clock::now();
  EXPECT_FALSE(event.WaitMSec(60));
  EXPECT_GE(MillisSince(start), 50);

  std::thread setter([&] {
    Eventually([&] { return CEventInspector::Waiters(event) == 1; });
    event.Set();
  });
  start = Clock::now();
  EXPECT_TRUE(event.WaitMSec(20000));
  EXPECT_LT(MillisSince(start), 5000);
  setter.join();
  EXPECT_FALSE(event.Signaled());
}

TEST(Event, TimedWaitAcrossTheClockWrapTakesItsTime)
{
  ClockNearWrap nearWrap(20);
  CEvent event;
  const auto start = Clock::now();
  EXPECT_FALSE(event.WaitMSec(100));
  EXPECT_GE(MillisSince(start), 80);
  EXPECT_LT(MillisSince(start), 5000);
}

TEST(Event, WaiterMayDestroyTheEventAsSoonAsItIsReleased)
{
  // Under AddressSanitizer every third event lives on the heap, where any
  // touch after its destruction is reported. The others live in storage of
  // the test's own, where a write after the destruction changes the zeros
  // laid over it: a build without sanitizers sees that too. (Zeros, so that
  // a lock Set still takes in there is a free one, not a hang.) The race is
  // rare: it takes many rounds to meet it.
  constexpr unsigned char Fill = 0;
  alignas(CEvent) unsigned char storage[sizeof(CEvent)];
  for (int i = 0; i < 3000; ++i)
  {
    const bool onHeap = testsupport::AddressSanitizer && i % 3 == 0;
    CEvent* event = onHeap ? new CEvent() : new (storage) CEvent();
    std::thread setter([event] { event->Set(); });
    while (!event->WaitMSec(1))
    {}
    if (onHeap)
    {
      delete event;
    }
    else
    {
      event->~CEvent();
      std::memset(storage, Fill, sizeof(storage));
    }
    setter.join();
    if (!onHeap)
    {
      ASSERT_TRUE(std::all_of(std::begin(storage), std::end(storage),
                              [](unsigned char byte) { return byte == Fill; }))
          << "Set wrote to the event after its destruction, round " << i;
    }
  }
}

TEST(EventGroup, ReturnsTheFirstSetEventInListOrder)
{
  struct Case
  {
    bool firstSet, secondSet;
    int expected; // index, -1 for none
  };
  const Case cases[] = {{false, true, 1}, {true, true, 0}, {true, false, 0}, {false, false, -1}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << c.firstSet << c.secondSet);
    CEvent first(true), second(true);
    if (c.firstSet)
      first.Set();
    if (c.secondSet)
      second.Set();
    CEvent* events[] = {&first, &second};
    CEventGroup group(&first, &second, nullptr);
    const auto start = Clock::now();
    CEvent* result = group.Wait(c.expected < 0 ? 30 : 10000);
    EXPECT_EQ(c.expected < 0 ? nullptr : events[c.expected], result);
    EXPECT_LT(MillisSince(start), 5000);
    // Manual-reset events stay set after the group took them.
    EXPECT_EQ(c.firstSet, first.Signaled());
    EXPECT_EQ(c.secondSet, second.Signaled());
  }
}

TEST(EventGroup, ConsumesAnAutoResetEventAndWakesOnSet)
{
  CEvent a, b;
  CEventGroup group{&a, &b};
  EXPECT_EQ(nullptr, group.Wait(0));

  b.Set();
  EXPECT_EQ(&b, group.Wait(0));
  EXPECT_FALSE(b.Signaled());
  EXPECT_EQ(nullptr, group.Wait(20));

  std::thread setter([&] {
    std::this_thread::sleep_for(20ms);
    a.Set();
  });
  const auto start = Clock::now();
  EXPECT_EQ(&a, group.Wait());
  EXPECT_LT(MillisSince(start), 5000);
  setter.join();
  EXPECT_FALSE(a.Signaled());
}

TEST(EventGroup, TimeOutConsumesNothingAndDetachingLeavesOtherGroups)
{
  CEvent shared;
  {
    CEventGroup kept{&shared};
    {
      CEventGroup gone{&shared};
      EXPECT_EQ(nullptr, gone.Wait(20));
    }
    // A group left behind would be set, and touched, after its end.
    EXPECT_EQ(1u, CEventInspector::Groups(shared));
    shared.Set();
    EXPECT_TRUE(shared.Signaled());
    EXPECT_EQ(&shared, kept.Wait(5000));
  }
  EXPECT_EQ(0u, CEventInspector::Groups(shared));
}

TEST(EventGroup, LateWakeOfASetAlreadyTakenDoesNotEndALaterGroupsWait)
{
  // A hand-over loop: the writer takes "emptied" by its flag while the
  // reader's Set is still on its way to the groups, then waits in a new
  // group for the next one. The late wake must not count as that one.
  CEvent emptied;
  std::unique_ptr<CEventGroup> next;
  std::future<CEvent*> woke;
  std::thread reader;
  {
    CScopedLock stall(CEventInspector::GroupLock(emptied));
    reader = std::thread([&] { emptied.Set(); });
    EXPECT_TRUE(Eventually([&] { return emptied.Signaled(); }));
    EXPECT_TRUE(emptied.WaitMSec(0));
    next = std::make_unique<CEventGroup>(std::initializer_list<CEvent*>{&emptied});
    woke = std::async(std::launch::async, [&] { return next->Wait(10000); });
    // Lets the waiter get into its wait before the late wake arrives.
    std::this_thread::sleep_for(20ms);
  }
  reader.join();
  EXPECT_EQ(std::future_status::timeout, woke.wait_for(50ms));

  emptied.Set();
  EXPECT_EQ(&emptied, woke.get());
  EXPECT_FALSE(emptied.Signaled());
}
