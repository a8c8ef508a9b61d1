/*
 * One thread switches its own locale on and off, and each accepted call must return the mode that
 * held before it.
 */
#include "platform/win32/DelayLoadHook.h"

#include <gtest/gtest.h>

#include <locale.h>
#include <thread>

namespace
{

TEST(DelayLoadHookTest, ThreadsGetAndDropALocaleOfTheirOwn)
{
  // A new thread starts on the global locale, so the first query has a known answer.
  std::thread([] {
    EXPECT_EQ(ConfigThreadLocaleAll(THREAD_LOCALE_QUERY), THREAD_LOCALE_GLOBAL);
    EXPECT_EQ(ConfigThreadLocaleAll(THREAD_LOCALE_PER_THREAD), THREAD_LOCALE_GLOBAL);
    EXPECT_NE(uselocale(nullptr), LC_GLOBAL_LOCALE);
    EXPECT_EQ(ConfigThreadLocaleAll(THREAD_LOCALE_PER_THREAD), THREAD_LOCALE_PER_THREAD);
    EXPECT_EQ(ConfigThreadLocaleAll(-1), THREAD_LOCALE_PER_THREAD);
    // A refused mode changes nothing: the next call still reports per-thread.
    EXPECT_EQ(ConfigThreadLocaleAll(7), -1);
    EXPECT_EQ(ConfigThreadLocaleAll(THREAD_LOCALE_GLOBAL), THREAD_LOCALE_PER_THREAD);
    EXPECT_EQ(uselocale(nullptr), LC_GLOBAL_LOCALE);
    // Left on: the copy goes with the thread (the leak check sees it).
    EXPECT_EQ(ConfigThreadLocaleAll(THREAD_LOCALE_PER_THREAD), THREAD_LOCALE_GLOBAL);
  }).join();
  EXPECT_EQ(ConfigThreadLocaleAll(THREAD_LOCALE_QUERY), THREAD_LOCALE_GLOBAL)
      << "other threads keep theirs";
}

} // namespace
