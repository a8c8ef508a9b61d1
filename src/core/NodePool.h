#pragma once

#include <cstddef>
#include <new>
#include <type_traits>

// Blocks of one small size, carved from large slabs shared by the process,
// with a small cache per thread. Containers that allocate one node per entry
// spend most of their time in the general allocator otherwise, and freeing a
// large tree there hands its pages back to the kernel only to fault them in
// again for the next one. A block may be freed on any thread.
class CNodePool
{
public:
  static constexpr size_t BlockSize = 128;
  // Empty slabs kept for reuse; beyond this they go back to the system.
  static constexpr size_t MaxRetainedBytes = size_t{64} << 20;

  // Throws std::bad_alloc when no slab can be had.
  static void* Allocate();
  static void Free(void* block) noexcept;

  // Bytes of empty slabs currently kept.
  static size_t RetainedBytes();
};

// Single nodes that fit come from CNodePool; anything else from operator new.
template<class T>
class CNodePoolAllocator
{
public:
  using value_type = T;
  using is_always_equal = std::true_type;

  CNodePoolAllocator() noexcept = default;
  template<class U>
  CNodePoolAllocator(const CNodePoolAllocator<U>&) noexcept
  {}

  T* allocate(size_t n)
  {
    if (Pooled() && n == 1)
      return static_cast<T*>(CNodePool::Allocate());
    return static_cast<T*>(::operator new(n * sizeof(T)));
  }

  void deallocate(T* p, size_t n) noexcept
  {
    if (Pooled() && n == 1)
      CNodePool::Free(p);
    else
      ::operator delete(p);
  }

  template<class U>
  bool operator==(const CNodePoolAllocator<U>&) const noexcept
  {
    return true;
  }

private:
  static constexpr bool Pooled()
  {
    return sizeof(T) <= CNodePool::BlockSize && alignof(T) <= alignof(std::max_align_t);
  }
};
