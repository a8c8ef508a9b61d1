// Uncontended lock and unlock of CCriticalSection against a bare
// std::recursive_mutex: the cost of the counting wrapper.

#include "core/CriticalSection.h"

#include <chrono>
#include <mutex>

#include <benchmark/benchmark.h>

namespace
{

// Lock and unlock pairs between two clock reads. A single pair is so short that reading the clock
// around each one would distort its time; over 4096 pairs that cost all but vanishes.
constexpr int BATCH = 4096;

void BM_CCriticalSection(benchmark::State& state)
{
  CCriticalSection section;
  for (auto _ : state)
  {
    // The lock is released at the end of each pass, so one iteration is one full lock and unlock
    // pair.
    CScopedLock lock(section);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CCriticalSection);

void BM_RecursiveMutex(benchmark::State& state)
{
  std::recursive_mutex mutex;
  for (auto _ : state)
  {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RecursiveMutex);

// Both in one run, batch by batch, for the ratio.
void BM_CCriticalSectionAgainstMutex(benchmark::State& state)
{
  using Clock = std::chrono::steady_clock;
  CCriticalSection section;
  std::recursive_mutex mutex;
  Clock::duration sectionTime{};
  Clock::duration mutexTime{};
  for (auto _ : state)
  {
    // The middle reading ends one side and starts the other. Alternating the sides in every
    // iteration lets a drift in machine speed fall on both.
    const Clock::time_point start = Clock::now();
    for (int n = 0; n < BATCH; ++n)
    {
      CScopedLock lock(section);
      benchmark::ClobberMemory();
    }
    const Clock::time_point middle = Clock::now();
    for (int n = 0; n < BATCH; ++n)
    {
      std::lock_guard<std::recursive_mutex> lock(mutex);
      benchmark::ClobberMemory();
    }
    const Clock::time_point end = Clock::now();
    sectionTime += middle - start;
    mutexTime += end - middle;
  }

  // Pairs per side, not for both together: 10 iterations give 40960, the divisor for each side's
  // summed time.
  const double pairs = static_cast<double>(state.iterations()) * BATCH;
  const double sectionNs = std::chrono::duration<double, std::nano>(sectionTime).count() / pairs;
  const double mutexNs = std::chrono::duration<double, std::nano>(mutexTime).count() / pairs;
  state.counters["ccriticalsection_ns"] = sectionNs;
  state.counters["recursive_mutex_ns"] = mutexNs;
  // Above 1 the wrapper is slower: 30 ns against 20 ns gives 1.5.
  state.counters["ccriticalsection_over_mutex"] = sectionNs / mutexNs;
}
BENCHMARK(BM_CCriticalSectionAgainstMutex);

} // namespace
