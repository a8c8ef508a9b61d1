#include "items/RunRegions.h"

#include <algorithm>
#include <bit>
#include <new>

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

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

// Every page of a region faulted ahead of its use. A write a page rather
// than one call for the whole region: the call would hold the process's
// memory map for the region's time, and a thread of the use that maps
// memory then waits for it, longer when the machine is busy; a single
// page's fault holds only its own region.
void FaultRegion(char* base)
{
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  for (size_t offset = 0; offset < CRunRegions::RegionSize; offset += page)
    static_cast<volatile char*>(base)[offset] = 0;
}

} // namespace

CRunRegions::~CRunRegions()
{
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_stopping = true;
  }
  m_aheadWanted.notify_all();
  if (m_ahead.joinable())
    m_ahead.join();
  for (const Region& region : m_regions)
    munmap(region.base, RegionSize);
}

size_t CRunRegions::KeptEmpty() const
{
  return std::max(m_keptEmpty, std::min(m_peak, m_mostKept));
}

void CRunRegions::MapAhead()
{
  pthread_setname_np(pthread_self(), "ItemRegions");
  std::unique_lock<std::mutex> lock(m_lock);
  while (true)
  {
    m_aheadWanted.wait(lock, [this] { return m_wantAhead || m_stopping; });
    if (m_stopping)
      return;
    lock.unlock();
    char* base = MapRegion();
    if (base != nullptr)
      FaultRegion(base);
    lock.lock();
    m_wantAhead = false;
    if (base == nullptr)
      continue;
    size_t empty = 0;
    for (const Region& region : m_regions)
      empty += region.freeRuns == AllRuns ? 1 : 0;
    // The use may have ended while the region was made.
    bool kept = !m_stopping && empty < KeptEmpty();
    if (kept)
    {
      try
      {
        m_regions.push_back(Region{base, AllRuns});
        m_freeRuns += RunsPerRegion;
      }
      catch (...)
      {
        kept = false;
      }
    }
    if (!kept)
      munmap(base, RegionSize);
  }
}

void* CRunRegions::Take()
{
  std::lock_guard<std::mutex> lock(m_lock);
  Region* chosen = nullptr;
  size_t empty = 0;
  // The fullest region first, so that the emptier ones can drain and go.
  for (Region& region : m_regions)
  {
    empty += region.freeRuns == AllRuns ? 1 : 0;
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
    m_freeRuns += RunsPerRegion;
    ++empty;
  }
  if (chosen->freeRuns == AllRuns)
    m_peak = std::max(m_peak, m_regions.size() - empty + 1);
  const int run = std::countr_zero(chosen->freeRuns);
  chosen->freeRuns &= ~(uint64_t{1} << run);
  --m_freeRuns;
  // A use past half a region with less than a region left free is growing:
  // its next region is made a whole region ahead of it.
  if (m_mapAhead && !m_wantAhead && !m_stopping && m_freeRuns < RunsPerRegion &&
      m_regions.size() * RunsPerRegion - m_freeRuns > RunsPerRegion / 2)
  {
    m_wantAhead = true;
    try
    {
      if (!m_ahead.joinable())
        m_ahead = std::thread(&CRunRegions::MapAhead, this);
      m_aheadWanted.notify_one();
    }
    catch (...)
    {
      // No thread: the use faults its own pages.
      m_wantAhead = false;
    }
  }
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
    ++m_freeRuns;
    if (region.freeRuns != AllRuns)
      return;
    size_t empty = 0;
    for (const Region& other : m_regions)
      empty += other.freeRuns == AllRuns ? 1 : 0;
    if (empty > KeptEmpty())
    {
      munmap(region.base, RegionSize);
      m_regions.erase(m_regions.begin() + static_cast<std::ptrdiff_t>(i));
      m_freeRuns -= RunsPerRegion;
    }
    return;
  }
}

size_t CRunRegions::Regions() const
{
  std::lock_guard<std::mutex> lock(m_lock);
  return m_regions.size();
}
