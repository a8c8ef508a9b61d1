#include "items/RunRegions.h"

#include <algorithm>
#include <bit>
#include <new>

#include <sys/mman.h>

namespace
{

constexpr uint64_t AllRuns = ~uint64_t{0};

// Twice the size is mapped so that an aligned region lies inside; the rest
// goes back at once.
char* MapRegion()
{
  const size_t size = CRunRegions::RegionSize;
  void* mapped = mmap(nullptr, 2 * size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1,
                      0);
  if (mapped == MAP_FAILED)
    return nullptr;
  char* start = static_cast<char*>(mapped);
  const uintptr_t address = reinterpret_cast<uintptr_t>(start);
  char* base = start + ((size - address % size) % size);
  if (base != start)
    munmap(start, static_cast<size_t>(base - start));
  char* end = start + 2 * size;
  if (base + size != end)
    munmap(base + size, static_cast<size_t>(end - (base + size)));
  // No huge-page advice: a fault in an advised region may wait for the
  // kernel to compact memory. Small pages are faulted once, as they are
  // used; the kept regions then serve the next listings without a fault.
  return base;
}

} // namespace

CRunRegions::~CRunRegions()
{
  for (const Region& region : m_regions)
    munmap(region.base, RegionSize);
}

void* CRunRegions::Take()
{
  std::lock_guard<std::mutex> lock(m_lock);
  Region* chosen = nullptr;
  // The fullest region first, so that the emptier ones can drain and go.
  for (Region& region : m_regions)
  {
    if (region.freeRuns != 0 &&
        (chosen == nullptr || std::popcount(region.freeRuns) < std::popcount(chosen->freeRuns)))
      chosen = &region;
  }
  if (chosen == nullptr)
  {
    char* base = MapRegion();
    if (base == nullptr)
      throw std::bad_alloc();
    try
    {
      m_regions.push_back(Region{base, AllRuns});
    }
    catch (...)
    {
      munmap(base, RegionSize);
      throw;
    }
    chosen = &m_regions.back();
    m_peak = std::max(m_peak, m_regions.size());
  }
  const int run = std::countr_zero(chosen->freeRuns);
  chosen->freeRuns &= ~(uint64_t{1} << run);
  return chosen->base + static_cast<size_t>(run) * RunSize;
}

void CRunRegions::Give(void* run) noexcept
{
  if (run == nullptr)
    return;
  char* const address = static_cast<char*>(run);
  char* const base = reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(address) &
                                             ~(RegionSize - 1));
  std::lock_guard<std::mutex> lock(m_lock);
  for (size_t i = 0; i < m_regions.size(); ++i)
  {
    Region& region = m_regions[i];
    if (region.base != base)
      continue;
    region.freeRuns |= uint64_t{1} << ((address - base) / RunSize);
    if (region.freeRuns != AllRuns)
      return;
    size_t empty = 0;
    for (const Region& other : m_regions)
      empty += other.freeRuns == AllRuns ? 1 : 0;
    if (empty > std::max(m_keptEmpty, std::min(m_peak, m_mostKept)))
    {
      munmap(region.base, RegionSize);
      m_regions.erase(m_regions.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return;
  }
}

size_t CRunRegions::Regions() const
{
  std::lock_guard<std::mutex> lock(m_lock);
  return m_regions.size();
}
