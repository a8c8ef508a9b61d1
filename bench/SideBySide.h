// One iteration runs the plain side, then ours, on the same data; both
// must count the same rows, and the ratio of our time to the plain time is
// set as the named counter and returned.
#pragma once

#include <chrono>

#include <benchmark/benchmark.h>

namespace bench
{

template<typename Plain, typename Ours>
double TimeSideBySide(benchmark::State& state, Plain plain, Ours ours, const char* counter)
{
  using Clock = std::chrono::steady_clock;
  Clock::duration plainTime{};
  Clock::duration ourTime{};
  for (auto _ : state)
  {
    const Clock::time_point start = Clock::now();
    const long expected = plain();
    const Clock::time_point middle = Clock::now();
    const long counted = ours();
    const Clock::time_point stop = Clock::now();
    plainTime += middle - start;
    ourTime += stop - middle;
    if (expected != counted || expected == 0)
      state.SkipWithError("the two sides counted different rows");
  }
  const double ratio = std::chrono::duration<double>(ourTime).count() /
                       std::chrono::duration<double>(plainTime).count();
  state.counters[counter] = ratio;
  return ratio;
}

} // namespace bench
