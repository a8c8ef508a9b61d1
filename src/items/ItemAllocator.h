#pragma once

#include <cstddef>
#include <new>

// Blocks for the records a listing makes by the thousand and frees together
// (its items, their tags). The calling thread hands them out one after
// another from a run of its own, so a listing's records lie side by side
// and cost no search of the heap; a run goes back whole when
// the last of its blocks is freed, on whatever thread that happens. A kept
// record holds at most one run. Larger blocks come from the heap.
namespace ItemBlocks
{
constexpr size_t RunSize = 32768;
// Beyond this a block comes from the heap: a run should hold several.
constexpr size_t MaxBlock = RunSize / 8;
constexpr size_t Alignment = 8;

void* Allocate(size_t size);
// `size` as given to Allocate.
void Free(void* block, size_t size) noexcept;
} // namespace ItemBlocks

// For std::allocate_shared, which puts the record and its counts in one block.
template<typename T>
class CItemAllocator
{
public:
  static_assert(alignof(T) <= ItemBlocks::Alignment, "runs align blocks to 8 bytes");
  using value_type = T;

  CItemAllocator() noexcept = default;
  template<typename U>
  CItemAllocator(const CItemAllocator<U>&) noexcept
  {}

  T* allocate(size_t count) { return static_cast<T*>(ItemBlocks::Allocate(count * sizeof(T))); }
  void deallocate(T* block, size_t count) noexcept { ItemBlocks::Free(block, count * sizeof(T)); }

  template<typename U>
  bool operator==(const CItemAllocator<U>&) const noexcept
  {
    return true;
  }
};
