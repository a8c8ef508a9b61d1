// The play queue over a scripted player that opens nothing: 10,000 items
// added to the music queue, shuffled, un-shuffled and stepped through with
// PlayNext, against a bare vector of shared file items doing the same
// pushes, std::shuffle, sort by order and index steps, in the same run.
// Prints the time ratio (goal: <= 1.5).
// Run: build/test/bench/bench_PlayQueue

#include "core/ServiceStore.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "playlists/PlayListPlayer.h"
#include "playlists/PlaylistPlayerServices.h"
#include "testsupport/ScopedServices.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace
{

// Runs the same shared file items through CPlayListPlayer and through a plain vector, in turn, and
// compares the summed times. BM_PlayQueueAgainstVector first installs a playFile stub, then builds
// the items once, outside the timing. ThroughQueue must leave the player singleton empty, since
// the next iteration adds the items again.
constexpr int Items = 10000;

using Clock = std::chrono::steady_clock;

std::vector<std::shared_ptr<CFileItem>> MakeItems()
{
  std::vector<std::shared_ptr<CFileItem>> items;
  items.reserve(Items);
  for (int i = 0; i < Items; ++i)
  {
    // The remainder spreads the titles over 97 folders: item 100 gets "/music/album 3/100.mp3".
    // The files need not exist.
    auto item = std::make_shared<CFileItem>("Title " + std::to_string(i));
    item->SetPath("/music/album " + std::to_string(i % 97) + "/" + std::to_string(i) + ".mp3");
    items.push_back(std::move(item));
  }
  return items;
}

Clock::duration ThroughQueue(const std::vector<std::shared_ptr<CFileItem>>& items)
{
  using namespace PLAYLIST;
  CPlayListPlayer& player = CPlayListPlayer::GetInstance();
  const Clock::time_point start = Clock::now();
  player.SetCurrentPlaylist(PlaylistMusic);
  for (const auto& item : items)
    player.Add(PlaylistMusic, item);
  player.SetShuffle(PlaylistMusic, true);
  player.SetShuffle(PlaylistMusic, false);
  // Play(0) starts the first item and the loop asks for 9,999 steps more, matching the vector's
  // 10,000 index steps.
  player.Play(0);
  for (int i = 1; i < Items; ++i)
    player.PlayNext(1, true);
  // The clock stops before the clean-up. Without the clearing, the second iteration would work on
  // 20,000 entries.
  const Clock::duration spent = Clock::now() - start;
  player.ClearPlaylist(PlaylistMusic);
  player.Reset();
  return spent;
}

Clock::duration ThroughVector(const std::vector<std::shared_ptr<CFileItem>>& items)
{
  // The fixed seed gives the same shuffle in each call, and seeding happens before the clock
  // starts.
  std::mt19937 random(42);
  const Clock::time_point start = Clock::now();
  std::vector<std::shared_ptr<CFileItem>> queue;
  for (const auto& item : items)
  {
    // Overwrites whatever order the shared item carried before. The numbers 0 to 9,999 are
    // distinct, so the unstable std::sort still restores exactly the order of adding.
    item->m_playlistOrder = static_cast<int>(queue.size());
    queue.push_back(item);
  }
  std::shuffle(queue.begin(), queue.end(), random);
  std::sort(queue.begin(), queue.end(),
            [](const auto& a, const auto& b) { return a->m_playlistOrder < b->m_playlistOrder; });
  size_t played = 0;
  for (size_t i = 0; i < queue.size(); ++i)
    played += queue[i]->GetPath().size();
  benchmark::DoNotOptimize(played);
  // The time is taken before the vector is destroyed, so freeing it is left out here too.
  return Clock::now() - start;
}

void BM_PlayQueueAgainstVector(benchmark::State& state)
{
  testsupport::CScopedServices<PlaylistPlayerServices> services;
  services.Update(
      [](PlaylistPlayerServices& s) { s.playFile = [](const CFileItem&, bool) { return 1; }; });
  const auto items = MakeItems();
  Clock::duration queueTime{};
  Clock::duration vectorTime{};
  for (auto _ : state)
  {
    queueTime += ThroughQueue(items);
    vectorTime += ThroughVector(items);
  }
  const double queueMs = std::chrono::duration<double, std::milli>(queueTime).count();
  const double vectorMs = std::chrono::duration<double, std::milli>(vectorTime).count();
  // The counters show milliseconds per iteration, 30 ms over 3 iterations giving 10; the ratio can
  // use the totals because the divisor cancels out.
  state.counters["queue_ms"] = queueMs / static_cast<double>(state.iterations());
  state.counters["vector_ms"] = vectorMs / static_cast<double>(state.iterations());
  // Goal: at most 1.5.
  state.counters["queue_over_vector"] = queueMs / vectorMs;
}
BENCHMARK(BM_PlayQueueAgainstVector)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
