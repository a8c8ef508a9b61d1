#include "core/NodePool.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <pthread.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define PEMTAR_POOL_ASAN 1
#else
#define PEMTAR_POOL_ASAN 0
#endif

namespace
{

constexpr size_t SlabSize = size_t{1} << 20;
// Blocks a thread cache takes or gives back at a time.
constexpr uint32_t Batch = 256;

struct Block
{
  Block* next;
};

struct Slab
{
  // Neighbours in the list of slabs with room, or the next empty slab.
  Slab* prev;
  Slab* next;
  // Blocks given back, then the never used tail from bump on.
  Block* free;
  char* bump;
  // Blocks out of the slab, those in thread caches included.
  uint32_t used;
};

constexpr size_t HeaderSize = (sizeof(Slab) + CNodePool::BlockSize - 1) / CNodePool::BlockSize *
                              CNodePool::BlockSize;
constexpr uint32_t Capacity = (SlabSize - HeaderSize) / CNodePool::BlockSize;

Slab* SlabOf(void* block)
{
  return reinterpret_cast<Slab*>(reinterpret_cast<uintptr_t>(block) & ~(SlabSize - 1));
}

// Under AddressSanitizer a free block stays addressable only in its link, so
// that a use after free is still reported.
void PoisonFree(Block* block)
{
#if PEMTAR_POOL_ASAN
  ASAN_POISON_MEMORY_REGION(reinterpret_cast<char*>(block) + sizeof(Block),
                            CNodePool::BlockSize - sizeof(Block));
#else
  (void)block;
#endif
}

void UnpoisonLink(Block* block)
{
#if PEMTAR_POOL_ASAN
  ASAN_UNPOISON_MEMORY_REGION(block, sizeof(Block));
#else
  (void)block;
#endif
}

void Unpoison(void* memory, size_t size)
{
#if PEMTAR_POOL_ASAN
  ASAN_UNPOISON_MEMORY_REGION(memory, size);
#else
  (void)memory;
  (void)size;
#endif
}

void PoisonTail(Slab* slab)
{
#if PEMTAR_POOL_ASAN
  ASAN_POISON_MEMORY_REGION(reinterpret_cast<char*>(slab) + HeaderSize, SlabSize - HeaderSize);
#else
  (void)slab;
#endif
}

// All slabs; only the thread caches are outside its lock. Never destroyed:
// values with static storage may free their blocks at any point of the exit.
struct Shared
{
  std::mutex mutex;
  Slab* room = nullptr;
  Slab* empty = nullptr;
  size_t emptyCount = 0;
};
static_assert(std::is_trivially_destructible_v<Shared>);
constinit Shared g_shared;

void LinkRoom(Slab* slab)
{
  slab->prev = nullptr;
  slab->next = g_shared.room;
  if (g_shared.room)
    g_shared.room->prev = slab;
  g_shared.room = slab;
}

void UnlinkRoom(Slab* slab)
{
  if (slab->prev)
    slab->prev->next = slab->next;
  else
    g_shared.room = slab->next;
  if (slab->next)
    slab->next->prev = slab->prev;
}

void ResetSlab(Slab* slab)
{
  slab->free = nullptr;
  slab->bump = reinterpret_cast<char*>(slab) + HeaderSize;
  slab->used = 0;
  PoisonTail(slab);
}

// Null when the system has no memory left.
Slab* SlabWithRoomLocked()
{
  if (g_shared.room)
    return g_shared.room;
  Slab* slab = g_shared.empty;
  if (slab)
  {
    g_shared.empty = slab->next;
    --g_shared.emptyCount;
  }
  else
  {
    slab = static_cast<Slab*>(std::aligned_alloc(SlabSize, SlabSize));
    if (!slab)
      return nullptr;
    ResetSlab(slab);
  }
  LinkRoom(slab);
  return slab;
}

// One block for a thread without a cache. Null when the system has no memory
// left.
Block* TakeLocked()
{
  Slab* slab = SlabWithRoomLocked();
  if (!slab)
    return nullptr;
  Block* block = slab->free;
  if (block)
  {
    UnpoisonLink(block);
    slab->free = block->next;
  }
  else
  {
    block = reinterpret_cast<Block*>(slab->bump);
    slab->bump += CNodePool::BlockSize;
  }
  if (++slab->used == Capacity)
    UnlinkRoom(slab);
  return block;
}

// Expects a poisoned block.
void GiveBackLocked(Block* block)
{
  Slab* slab = SlabOf(block);
  block->next = slab->free;
  slab->free = block;
  if (slab->used-- == Capacity)
    LinkRoom(slab);
  if (slab->used != 0)
    return;
  UnlinkRoom(slab);
  if ((g_shared.emptyCount + 1) * SlabSize <= CNodePool::MaxRetainedBytes)
  {
    ResetSlab(slab);
    slab->next = g_shared.empty;
    g_shared.empty = slab;
    ++g_shared.emptyCount;
    return;
  }
  Unpoison(slab, SlabSize);
  std::free(slab);
}

enum CacheState : uint8_t
{
  CacheUnused,
  CacheActive,
  // The thread is ending: blocks go straight to the slabs.
  CacheGone,
};

// Blocks given back on this thread, then a run of never used ones taken from
// a slab whole, so that fresh blocks are first touched by their user.
struct Cache
{
  Block* head;
  char* run;
  char* runEnd;
  uint32_t count;
  CacheState state;
};
// Initial-exec: the cache is on the path of every node, and the general model
// costs a call per access in position-independent code.
constinit thread_local Cache t_cache
    __attribute__((tls_model("initial-exec"))){nullptr, nullptr, nullptr, 0, CacheUnused};

// Fills an empty cache from one slab. False when the system has no memory left.
bool RefillLocked(Cache& cache)
{
  Slab* slab = SlabWithRoomLocked();
  if (!slab)
    return false;
  if (slab->free)
  {
    for (uint32_t i = 0; i < Batch && slab->free; ++i)
    {
      Block* block = slab->free;
      UnpoisonLink(block);
      slab->free = block->next;
      block->next = cache.head;
      cache.head = block;
      ++cache.count;
      ++slab->used;
    }
  }
  else
  {
    const char* end = reinterpret_cast<const char*>(slab) + SlabSize;
    const size_t blocks = std::min<size_t>(Batch, static_cast<size_t>(end - slab->bump) /
                                                      CNodePool::BlockSize);
    cache.run = slab->bump;
    cache.runEnd = slab->bump + blocks * CNodePool::BlockSize;
    slab->bump = cache.runEnd;
    slab->used += static_cast<uint32_t>(blocks);
  }
  if (slab->used == Capacity)
    UnlinkRoom(slab);
  return true;
}

// Gives back all but keep of the blocks given back to the cache, and with
// keep 0 its unused run as well.
void Trim(Cache& cache, uint32_t keep)
{
  Block* chain = cache.head;
  Block* last = nullptr;
  for (uint32_t i = 0; i < keep; ++i)
    last = last ? last->next : cache.head;
  if (last)
  {
    chain = last->next;
    last->next = nullptr;
  }
  else
    cache.head = nullptr;
  cache.count = keep;
  char* run = keep == 0 ? cache.run : nullptr;
  char* runEnd = keep == 0 ? cache.runEnd : nullptr;
  if (keep == 0)
    cache.run = cache.runEnd = nullptr;

  std::scoped_lock lock(g_shared.mutex);
  while (chain)
  {
    Block* next = chain->next;
    GiveBackLocked(chain);
    chain = next;
  }
  for (; run != runEnd; run += CNodePool::BlockSize)
  {
    Block* block = reinterpret_cast<Block*>(run);
    UnpoisonLink(block);
    GiveBackLocked(block);
  }
}

void GiveBackCache(void*)
{
  Trim(t_cache, 0);
  t_cache.state = CacheGone;
}

// Makes the cache give its blocks back when the thread ends. A key's
// destructor rather than a thread_local object's: registering one of those
// takes the loader's lock, which a library opening on another thread holds
// for long.
void Activate(Cache& cache)
{
  static const pthread_key_t key = [] {
    pthread_key_t created{};
    pthread_key_create(&created, GiveBackCache);
    return created;
  }();
  pthread_setspecific(key, &cache);
  cache.state = CacheActive;
}

#if PEMTAR_POOL_ASAN
[[noreturn]] void ReportDoubleFree(void* block)
{
  std::fprintf(stderr, "CNodePool: block %p freed twice\n", block);
  std::abort();
}
#endif

} // namespace

void* CNodePool::Allocate()
{
  Cache& cache = t_cache;
  Block* block = cache.head;
  if (block)
  {
    cache.head = block->next;
    --cache.count;
    Unpoison(block, BlockSize);
    return block;
  }
  if (cache.run != cache.runEnd)
  {
    void* fresh = cache.run;
    cache.run += BlockSize;
    Unpoison(fresh, BlockSize);
    return fresh;
  }
  if (cache.state == CacheUnused)
    Activate(cache);
  if (cache.state == CacheActive)
  {
    bool filled = false;
    {
      std::scoped_lock lock(g_shared.mutex);
      filled = RefillLocked(cache);
    }
    if (!filled)
      throw std::bad_alloc();
    return Allocate();
  }
  {
    std::scoped_lock lock(g_shared.mutex);
    block = TakeLocked();
  }
  if (!block)
    throw std::bad_alloc();
  Unpoison(block, BlockSize);
  return block;
}

void CNodePool::Free(void* memory) noexcept
{
  Block* block = static_cast<Block*>(memory);
#if PEMTAR_POOL_ASAN
  if (__asan_address_is_poisoned(reinterpret_cast<char*>(block) + sizeof(Block)))
    ReportDoubleFree(block);
#endif
  PoisonFree(block);
  Cache& cache = t_cache;
  if (cache.state == CacheUnused)
    Activate(cache);
  if (cache.state == CacheGone)
  {
    std::scoped_lock lock(g_shared.mutex);
    GiveBackLocked(block);
    return;
  }
  block->next = cache.head;
  cache.head = block;
  if (++cache.count >= 2 * Batch)
    Trim(cache, Batch);
}

size_t CNodePool::RetainedBytes()
{
  std::scoped_lock lock(g_shared.mutex);
  return g_shared.emptyCount * SlabSize;
}
