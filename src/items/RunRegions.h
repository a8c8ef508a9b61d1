#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

// Fixed-size runs of memory for the item blocks, cut from regions of 2 MB
// that are aligned to their size, so that a run finds its region by its
// address. A listing of ten thousand rows touches some 14 MB of records at
// once; fresh pages cost a fault each, so a region whose runs have all come
// back is unmapped only when more empty regions are left than are kept, and
// the next listing starts on pages already there. As many are kept as were
// ever in use at once, at least the kept number and at most the most kept:
// a library larger than the kept number lists again without a fault too.
class CRunRegions
{
public:
  static constexpr size_t RegionSize = size_t{2} << 20;
  static constexpr size_t RunSize = size_t{32} << 10;
  static constexpr size_t RunsPerRegion = RegionSize / RunSize;

  explicit CRunRegions(size_t keptEmpty, size_t mostKept = 0)
      : m_keptEmpty(keptEmpty), m_mostKept(mostKept)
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

  const size_t m_keptEmpty;
  const size_t m_mostKept;
  mutable std::mutex m_lock;
  std::vector<Region> m_regions;
  // The most regions mapped at once.
  size_t m_peak = 0;
};
