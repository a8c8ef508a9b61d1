// A slot call as callers make it, GetServices<T>()->slot(...), against the
// same work done with the plain library: a std::shared_ptr copied under a
// std::shared_mutex, then a std::function called.

#include "core/ServiceStore.h"

#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <thread>

#include <benchmark/benchmark.h>

namespace
{

struct BenchServices
{
  CServiceSlot<int(int value)> filled;
  CServiceSlot<int(int value)> empty{[](int value) { return value; }};
};

// Filled before the timed loop, as the program wires it. The program always
// runs worker threads, so a thread is started once first: without one, the
// C library lets std::shared_ptr count without atomics.
void Wire()
{
  static std::once_flag once;
  std::call_once(once, [] { std::thread([] {}).join(); });
  CServiceStore<BenchServices>::Update(
      [](BenchServices& table) { table.filled = [](int value) { return value + 1; }; });
}

void BM_FilledSlotCall(benchmark::State& state)
{
  Wire();
  int value = 0;
  for (auto _ : state)
  {
    value = GetServices<BenchServices>()->filled(value);
    benchmark::DoNotOptimize(value);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FilledSlotCall);
BENCHMARK(BM_FilledSlotCall)->Threads(4);

void BM_EmptySlotCall(benchmark::State& state)
{
  Wire();
  int value = 0;
  for (auto _ : state)
  {
    value = GetServices<BenchServices>()->empty(value) + 1;
    benchmark::DoNotOptimize(value);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EmptySlotCall);

// A caller that holds its snapshot: the slot's own cost.
void BM_HeldTableSlotCall(benchmark::State& state)
{
  Wire();
  const auto services = GetServices<BenchServices>();
  int value = 0;
  for (auto _ : state)
  {
    value = services->filled(value);
    benchmark::DoNotOptimize(value);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HeldTableSlotCall);

struct PlainTable
{
  std::function<int(int)> filled = [](int value) { return value + 1; };
};

std::shared_mutex s_plainLock;
std::shared_ptr<const PlainTable> s_plainTable = std::make_shared<const PlainTable>();

std::shared_ptr<const PlainTable> PlainGet()
{
  std::shared_lock lock(s_plainLock);
  return s_plainTable;
}

void BM_PlainSharedPtrFunctionCall(benchmark::State& state)
{
  int value = 0;
  for (auto _ : state)
  {
    value = PlainGet()->filled(value);
    benchmark::DoNotOptimize(value);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainSharedPtrFunctionCall);
BENCHMARK(BM_PlainSharedPtrFunctionCall)->Threads(4);

} // namespace
