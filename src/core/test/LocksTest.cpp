/*
 * Exercises the recursive critical section, the condition variable that waits on it, the shared
 * section and the spin lock. Ownership is probed from a second thread, since the owner can take a
 * recursive section again at will. Exit and Restore work as a pair: Exit returns the number of
 * levels it gave up, and that number goes back into Restore.
 */
#include "core/Condition.h"
#include "core/CriticalSection.h"
#include "core/SharedSection.h"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace
{
// Takes the section and frees it at once on the same new thread, so the probe leaves no level
// behind.
bool TakenByOtherThread(CCriticalSection& section)
{
  return std::async(std::launch::async,
                    [&] {
                      if (!section.TryLock())
                        return false;
                      section.Unlock();
                      return true;
                    })
      .get();
}
} // namespace

TEST(CriticalSection, ExitReleasesLevelsAboveLeaveAndRestoreTakesThemBack)
{
  CCriticalSection cs;
  cs.Lock();
  cs.Lock();
  cs.Lock();
  // Three levels held, one to keep: 3 - 1 = 2 are released, and Restore(2) brings the count back
  // to 3.
  EXPECT_EQ(2u, cs.Exit(1));
  EXPECT_FALSE(TakenByOtherThread(cs)); // still held once
  cs.Restore(2);
  EXPECT_EQ(3u, cs.Exit(0));
  EXPECT_TRUE(TakenByOtherThread(cs));
  cs.Restore(3);
  cs.Unlock();
  cs.Unlock();
  cs.Unlock();
  EXPECT_TRUE(TakenByOtherThread(cs));
}

TEST(CriticalSection, ExitOnSectionHeldElsewhereOrByNobodyReturnsZero)
{
  CCriticalSection cs;
  EXPECT_EQ(0u, cs.Exit(0));
  // held tells this thread that the owner has the lock; done lets the owner go, so the lock is
  // surely taken during Exit.
  std::promise<void> held, done;
  std::thread owner([&] {
    CScopedLock lock(cs);
    held.set_value();
    done.get_future().wait();
  });
  held.get_future().wait();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(0u, cs.Exit(0));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  done.set_value();
  owner.join();
}

TEST(CriticalSection, ScopedExitLetsOtherThreadsInAndRestoresEveryLevel)
{
  CCriticalSection cs;
  CScopedLock a(cs);
  CScopedLock b(cs);
  {
    CScopedExit exit(cs);
    EXPECT_TRUE(TakenByOtherThread(cs));
  }
  EXPECT_FALSE(TakenByOtherThread(cs));
  EXPECT_EQ(2u, cs.Exit(0));
  // The destructors of a and b each unlock one level, so both must be held again by then.
  cs.Restore(2);
}

TEST(CriticalSection, ScopedLockLeaveThenDestructorUnlocksOnce)
{
  CCriticalSection cs;
  cs.Lock(); // held by us once more than the scoped lock
  {
    CScopedLock lock(cs);
    lock.Leave();
  }
  // A second unlock by the destructor would have released the outer level too.
  EXPECT_FALSE(TakenByOtherThread(cs));
  EXPECT_EQ(1u, cs.Exit(0));
  EXPECT_TRUE(TakenByOtherThread(cs));
}

TEST(ConditionVariable, WaitReleasesEveryLevelAndReturnsHoldingThemAll)
{
  CCriticalSection cs;
  CConditionVariable cond;
  std::atomic<bool> sawFree{false};
  CScopedLock l1(cs), l2(cs), l3(cs);
  std::thread other([&] {
    CScopedLock lock(cs); // only possible while the waiter sleeps
    sawFree = true;
    cond.NotifyAll();
  });
  // Waits again after a timeout or an early wake-up; the flag can be set only once all three
  // levels are released.
  while (!sawFree)
    cond.Wait(cs, 1000);
  other.join();
  EXPECT_FALSE(TakenByOtherThread(cs));
  EXPECT_EQ(3u, cs.Exit(0));
  cs.Restore(3);
  EXPECT_FALSE(cond.Wait(cs, 10)); // a timed-out wait reports false
  EXPECT_EQ(3u, cs.Exit(0));
  cs.Restore(3);
}

TEST(SharedCriticalSection, WriterWaitsForEveryReader)
{
  CSharedCriticalSection section;
  section.LockShared();
  section.LockShared();
  std::atomic<bool> locked{false};
  std::thread writer([&] {
    section.Lock();
    locked = true;
    section.Unlock();
  });
  // The sleep gives the writer time to get in wrongly; a slow writer cannot make the check fail.
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(locked);
  section.UnlockShared();
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(locked);
  section.UnlockShared();
  writer.join();
  EXPECT_TRUE(locked);
}

TEST(SpinLock, GuardsAWord)
{
  volatile long word = 0;
  int counter = 0;
  auto work = [&] {
    for (int i = 0; i < 10000; ++i)
    {
      CSpinLock lock(word);
      ++counter;
    }
  };
  std::thread t1(work), t2(work);
  t1.join();
  t2.join();
  EXPECT_EQ(20000, counter);
  EXPECT_EQ(0, word);
  // The swap returns the value it found: 0 the first time, when it stores 1, and 1 the second.
  EXPECT_EQ(0, AtomicCompareSwap(&word, 0, 1));
  EXPECT_EQ(1, AtomicCompareSwap(&word, 0, 1));
}
