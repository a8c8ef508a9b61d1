#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// Fixed-size runs of memory for the item blocks, cut from regions of 2 MB
// that are aligned to their size, so that a run finds its region by its
// address. A listing of ten thousand rows touches some 14 MB of records at
// once; fresh pages cost a fault each, so a region whose runs have all come
// back is unmapped only when more empty regions are left than are kept, and
// the next listing starts on pages already there. As many are kept as were
// ever in use at once, at least the kept number and at most the most kept:
// a library larger than the kept number lists again without a fault too.
//
// A use that grows past what is mapped (the process's first long listing)
// would fault each page of each new region as it writes it. With `mapAhead`,
// once more than half a region's runs are out and less than a region's are
// free, a thread of its own maps and faults one empty region ahead of the
// use, so that the use finds its pages there; the thread starts at the
// first such use and sleeps in between. The region ahead counts as an empty
// one and stays within the kept number.
class CRunRegions
{
public:
  static constexpr size_t RegionSize = size_t{2} << 20;
  static constexpr size_t RunSize = size_t{32} << 10;
  static constexpr size_t RunsPerRegion = RegionSize / RunSize;

  explicit CRunRegions(size_t keptEmpty, size_t mostKept = 0, bool mapAhead = false)
      : m_keptEmpty(keptEmpty), m_mostKept(mostKept), m_mapAhead(mapAhead)
  {}
  ~CRunRegions();
  CRunRegions(const CRunRegions&) = delete;
  CRunRegions& operator=(const CRunRegions&) = delete;

  // A run of RunSize bytes; throws std::bad_alloc when no region can be mapped.
  void* Take();
  // `run` as returned by Take.
  void Give(void* run) noexcept;

  // Regions mapped now.
  size_t Regions() const;

private:
  static_assert(RunsPerRegion == 64, "a region's free runs are one 64-bit mask");

  struct Region
  {
    char* base = nullptr;
    uint64_t freeRuns = 0;
  };

  // The most empty regions kept; m_lock held.
  size_t KeptEmpty() const;
  // The map-ahead thread.
  void MapAhead();

  const size_t m_keptEmpty;
  const size_t m_mostKept;
  const bool m_mapAhead;
  mutable std::mutex m_lock;
  std::vector<Region> m_regions;
  // The most regions in use (with a run out) at once.
  size_t m_peak = 0;
  // Free runs in all regions.
  size_t m_freeRuns = 0;
  std::condition_variable m_aheadWanted;
  // Asked for, until the region ahead is made.
  bool m_wantAhead = false;
  bool m_stopping = false;
  std::thread m_ahead;
};
