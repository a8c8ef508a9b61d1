// 100,000 TV remote keys through the adapter's key path (the translation
// table and the bounded queue that libcec's callback pushes into, taken as
// the input polling takes them), against a bare std::deque under one mutex
// doing the same push, lookup and pop (goal: at most 2 times the bare).

#include "core/Log.h"
#include "peripherals/CecKeys.h"

#include <chrono>
#include <cstdio>
#include <deque>
#include <mutex>

#include <benchmark/benchmark.h>

namespace
{

using Clock = std::chrono::steady_clock;
constexpr int Keys = 100000;
// Up, Right-Up, a number and a code outside the table, in turn.
constexpr int Codes[] = {0x01, 0x05, 0x23, 0x34};

double s_ratio = 0.0;

void BM_CecKeysAgainstDeque(benchmark::State& state)
{
  CLog::SetLogLevel(LOG_LEVEL_NONE);
  PERIPHERALS::CCecKeyQueue queue;
  queue.SetReady(true);
  std::deque<PERIPHERALS::CecKeyEvent> bare;
  std::mutex bareLock;
  Clock::duration adapterTime{};
  Clock::duration bareTime{};
  long taken = 0;
  for (auto _ : state)
  {
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < Keys; ++i)
    {
      queue.PushCecCode(Codes[i & 3], 0);
      while (int button = queue.GetButton())
      {
        taken += button;
        queue.ResetButton();
      }
    }
    const Clock::time_point middle = Clock::now();
    for (int i = 0; i < Keys; ++i)
    {
      int buttons[2] = {0, 0};
      const int count = PERIPHERALS::TranslateCecKeyCode(Codes[i & 3], buttons);
      {
        std::lock_guard lock(bareLock);
        for (int k = 0; k < count; ++k)
          bare.push_back({buttons[k], 0});
      }
      while (true)
      {
        std::lock_guard lock(bareLock);
        if (bare.empty())
          break;
        taken -= bare.front().button;
        bare.pop_front();
      }
    }
    const Clock::time_point end = Clock::now();
    adapterTime += middle - start;
    bareTime += end - middle;
    benchmark::DoNotOptimize(taken);
  }
  s_ratio = std::chrono::duration<double>(adapterTime).count() /
            std::chrono::duration<double>(bareTime).count();
  state.counters["ratio"] = s_ratio;
  state.counters["same_keys"] = taken == 0 ? 1 : 0;
}
BENCHMARK(BM_CecKeysAgainstDeque)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace
