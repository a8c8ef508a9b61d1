#include "items/ItemAllocator.h"

#include "items/RunRegions.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define ITEM_BLOCKS_POISON(block, size) ASAN_POISON_MEMORY_REGION(block, size)
#define ITEM_BLOCKS_UNPOISON(block, size) ASAN_UNPOISON_MEMORY_REGION(block, size)
#else
#define ITEM_BLOCKS_POISON(block, size) ((void)(block), (void)(size))
#define ITEM_BLOCKS_UNPOISON(block, size) ((void)(block), (void)(size))
#endif

#if defined(__SANITIZE_ADDRESS__)
// The leak checker looks for records only in the heap, so under it runs
// come from there.
#define ITEM_BLOCKS_FROM_HEAP 1
#endif

namespace
{

using ItemBlocks::Alignment;
using ItemBlocks::RunSize;

// The run's count of blocks not freed yet, plus the owner's share while
// the owning thread still hands blocks out of it. Counting the handed-out
// blocks on the owner's side keeps the atomic out of Allocate.
constexpr uint32_t OwnerShare = 1U << 30;

struct alignas(Alignment) CRunHead
{
  std::atomic<uint32_t> live{OwnerShare};
};

// Each block follows the address of its run's head. A word a block costs
// less than runs aligned to their size, which the heap makes out of twice
// the memory.
constexpr size_t Link = sizeof(CRunHead*);

#if !defined(ITEM_BLOCKS_FROM_HEAP)
static_assert(RunSize == CRunRegions::RunSize);

// Never destroyed: records may be freed by the destructors of other statics.
// A listing of ten thousand films fills seven regions; keeping as many
// empty lets the next listing start on pages already there. A larger
// library keeps what it used, up to 64 MB. The first listing longer than a
// region finds the next one faulted ahead of it.
CRunRegions& Regions()
{
  static CRunRegions* const regions = new CRunRegions(8, 32, true);
  return *regions;
}
#endif

void* TakeRun()
{
#if defined(ITEM_BLOCKS_FROM_HEAP)
  void* memory = std::malloc(RunSize);
  if (memory == nullptr)
    throw std::bad_alloc();
  return memory;
#else
  return Regions().Take();
#endif
}

void GiveRun(void* run) noexcept
{
#if defined(ITEM_BLOCKS_FROM_HEAP)
  std::free(run);
#else
  Regions().Give(run);
#endif
}

CRunHead* HeadOf(void* block)
{
  CRunHead* head = nullptr;
  std::memcpy(&head, static_cast<char*>(block) - Link, Link);
  return head;
}

void Release(CRunHead* head, uint32_t count) noexcept
{
  if (head->live.fetch_sub(count, std::memory_order_acq_rel) != count)
    return;
  head->~CRunHead();
  ITEM_BLOCKS_UNPOISON(head, RunSize);
  GiveRun(head);
}

// Trivial, so that it needs no guard on every access, and still valid after
// the thread's exit hook ran (destructors of other thread-locals may make
// records): from then on each block gets a run of its own, given up at once.
struct CThreadRun
{
  CRunHead* head = nullptr;
  size_t used = 0;
  uint32_t handed = 0;
  bool exited = false;
};
thread_local CThreadRun t_run;

void Retire(CThreadRun& run) noexcept
{
  if (run.head == nullptr)
    return;
  CRunHead* head = run.head;
  run.head = nullptr;
  Release(head, OwnerShare - run.handed);
}

struct CThreadExit
{
  bool armed = false;
  ~CThreadExit()
  {
    Retire(t_run);
    t_run.exited = true;
  }
};
thread_local CThreadExit t_exit;

void StartRun(CThreadRun& run)
{
  Retire(run);
  void* memory = TakeRun();
  run.head = ::new (memory) CRunHead;
  run.used = sizeof(CRunHead);
  run.handed = 0;
  ITEM_BLOCKS_POISON(static_cast<char*>(memory) + run.used, RunSize - run.used);
  if (!run.exited && !t_exit.armed)
    t_exit.armed = true;
}

// A block's room in its run, its link included.
size_t Rounded(size_t size)
{
  return (Link + size + Alignment - 1) & ~(Alignment - 1);
}

} // namespace

void* ItemBlocks::Allocate(size_t size)
{
  const size_t rounded = Rounded(size);
  if (rounded > MaxBlock)
    return ::operator new(size);
  CThreadRun& run = t_run;
  if (run.head == nullptr || run.used + rounded > RunSize)
    StartRun(run);
  char* link = reinterpret_cast<char*>(run.head) + run.used;
  run.used += rounded;
  ++run.handed;
  ITEM_BLOCKS_UNPOISON(link, Link + size);
  std::memcpy(link, &run.head, Link);
  char* block = link + Link;
  if (run.exited)
    Retire(run);
  return block;
}

void ItemBlocks::Free(void* block, size_t size) noexcept
{
  if (block == nullptr)
    return;
  if (Rounded(size) > MaxBlock)
  {
    ::operator delete(block);
    return;
  }
  CRunHead* head = HeadOf(block);
  ITEM_BLOCKS_POISON(static_cast<char*>(block) - Link, Link + size);
  Release(head, 1);
}
