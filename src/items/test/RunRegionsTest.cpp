#include "items/RunRegions.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

namespace
{

constexpr size_t PerRegion = CRunRegions::RunsPerRegion;

uintptr_t RegionOf(void* run)
{
  return reinterpret_cast<uintptr_t>(run) & ~(CRunRegions::RegionSize - 1);
}

std::vector<void*> TakeRuns(CRunRegions& regions, size_t count)
{
  std::vector<void*> runs;
  for (size_t i = 0; i < count; ++i)
    runs.push_back(regions.Take());
  return runs;
}

} // namespace

TEST(RunRegionsTest, RunsTileAlignedRegionsWithoutOverlap)
{
  CRunRegions regions(1);
  std::vector<void*> runs = TakeRuns(regions, 2 * PerRegion + 1);
  EXPECT_EQ(3u, regions.Regions());

  std::set<uintptr_t> starts;
  std::set<uintptr_t> bases;
  for (void* run : runs)
  {
    const uintptr_t start = reinterpret_cast<uintptr_t>(run);
    EXPECT_EQ(0u, (start - RegionOf(run)) % CRunRegions::RunSize);
    starts.insert(start);
    bases.insert(RegionOf(run));
    // Every byte of a run is the caller's: its first and last bytes too.
    static_cast<unsigned char*>(run)[0] = 0xA5;
    static_cast<unsigned char*>(run)[CRunRegions::RunSize - 1] = 0x5A;
  }
  EXPECT_EQ(runs.size(), starts.size());
  EXPECT_EQ(3u, bases.size());
  for (void* run : runs)
  {
    EXPECT_EQ(0xA5, static_cast<unsigned char*>(run)[0]);
    EXPECT_EQ(0x5A, static_cast<unsigned char*>(run)[CRunRegions::RunSize - 1]);
    regions.Give(run);
  }
}

TEST(RunRegionsTest, EmptiedRegionsGoBeyondTheKeptNumberAndKeptOnesServeAgain)
{
  for (const size_t kept : {size_t{0}, size_t{1}, size_t{2}})
  {
    SCOPED_TRACE(kept);
    CRunRegions regions(kept);
    std::vector<void*> runs = TakeRuns(regions, 4 * PerRegion);
    ASSERT_EQ(4u, regions.Regions());

    // A region with one run still out stays, however many are empty.
    void* held = runs.front();
    for (void* run : runs)
    {
      if (run != held)
        regions.Give(run);
    }
    EXPECT_EQ(1 + std::min<size_t>(kept, 3), regions.Regions());

    // The next runs come from the held run's region before any other.
    std::vector<void*> again = TakeRuns(regions, PerRegion - 1);
    for (void* run : again)
      EXPECT_EQ(RegionOf(held), RegionOf(run));
    EXPECT_EQ(1 + std::min<size_t>(kept, 3), regions.Regions());

    for (void* run : again)
      regions.Give(run);
    regions.Give(held);
    EXPECT_EQ(std::min<size_t>(kept, 4), regions.Regions());
  }
}

// Emptied regions stay as many as were in use at once, between the kept
// number and the most kept, and the next use takes them before mapping any.
TEST(RunRegionsTest, EmptiedRegionsStayUpToThePeakOfTheirUse)
{
  struct Case
  {
    size_t kept;
    size_t most;
    size_t used;
    size_t stay;
  };
  const Case cases[] = {{1, 8, 3, 3}, {1, 3, 5, 3}, {4, 2, 3, 3}, {0, 0, 3, 0}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.kept << " " << c.most << " " << c.used);
    CRunRegions regions(c.kept, c.most);
    std::vector<void*> runs = TakeRuns(regions, c.used * PerRegion);
    std::set<uintptr_t> used;
    for (void* run : runs)
    {
      used.insert(RegionOf(run));
      regions.Give(run);
    }
    ASSERT_EQ(c.stay, regions.Regions());

    runs = TakeRuns(regions, c.stay * PerRegion);
    EXPECT_EQ(c.stay, regions.Regions()) << "no region mapped while kept ones are free";
    for (void* run : runs)
    {
      EXPECT_EQ(1u, used.count(RegionOf(run)));
      regions.Give(run);
    }
  }
}

TEST(RunRegionsTest, TheFullestRegionServesFirst)
{
  CRunRegions regions(4);
  std::vector<void*> runs = TakeRuns(regions, 2 * PerRegion);
  // The first region keeps one run out, the second all but one.
  const uintptr_t first = RegionOf(runs.front());
  for (size_t i = 1; i < PerRegion; ++i)
    regions.Give(runs[i]);
  regions.Give(runs.back());
  void* next = regions.Take();
  EXPECT_NE(first, RegionOf(next));
  EXPECT_EQ(RegionOf(runs.back()), RegionOf(next));
  regions.Give(next);
  regions.Give(runs.front());
  for (size_t i = PerRegion; i + 1 < runs.size(); ++i)
    regions.Give(runs[i]);
  EXPECT_EQ(2u, regions.Regions());
}

// A use that grows past half a region finds its next region made and
// faulted ahead of it: taken before any other is mapped, every page already
// there before the use writes it.
TEST(RunRegionsTest, AGrowingUseFindsItsNextRegionFaultedAhead)
{
  CRunRegions regions(8, 32, true);
  std::vector<void*> runs = TakeRuns(regions, PerRegion / 2 + 1);
  const uintptr_t first = RegionOf(runs.front());
  // The region ahead comes from another thread.
  while (regions.Regions() < 2)
    std::this_thread::yield();

  std::vector<void*> rest = TakeRuns(regions, PerRegion / 2 - 1);
  for (void* run : rest)
    EXPECT_EQ(first, RegionOf(run)) << "the region in use fills first";
  runs.insert(runs.end(), rest.begin(), rest.end());
  ASSERT_EQ(2u, regions.Regions());
  // From the region ahead: a region mapped by Take would have no page yet.
  void* next = regions.Take();
  runs.push_back(next);
  EXPECT_NE(first, RegionOf(next));

  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> resident(CRunRegions::RegionSize / page);
  ASSERT_EQ(0, mincore(reinterpret_cast<void*>(RegionOf(next)), CRunRegions::RegionSize,
                       resident.data()));
  EXPECT_TRUE(std::all_of(resident.begin(), resident.end(),
                          [](unsigned char pageIn) { return (pageIn & 1) != 0; }));

  for (void* run : runs)
    regions.Give(run);
}

TEST(RunRegionsTest, ThreadsTakingAndGivingNeverShareARun)
{
  for (const bool mapAhead : {false, true})
  {
    SCOPED_TRACE(mapAhead);
    CRunRegions regions(1, 0, mapAhead);
    constexpr int Threads = 4;
    std::atomic<int> overlaps{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
    {
      threads.emplace_back([&regions, &overlaps, t] {
        std::vector<void*> mine;
        for (int round = 0; round < 2000; ++round)
        {
          // Grow and shrink by turns, so regions fill, drain and go.
          if (mine.size() < 100 && (round / 150) % 2 == 0)
          {
            void* run = regions.Take();
            std::memset(run, t + 1, 64);
            mine.push_back(run);
          }
          else if (!mine.empty())
          {
            void* run = mine.back();
            mine.pop_back();
            for (int b = 0; b < 64; ++b)
            {
              if (static_cast<unsigned char*>(run)[b] != t + 1)
                ++overlaps;
            }
            regions.Give(run);
          }
        }
        for (void* run : mine)
          regions.Give(run);
      });
    }
    for (std::thread& thread : threads)
      thread.join();
    EXPECT_EQ(0, overlaps.load());
    EXPECT_LE(regions.Regions(), 1u);
  }
}
