#include "core/NodePool.h"
#include "core/Variant.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace
{

void Fill(void* block, uint32_t tag)
{
  for (size_t i = 0; i < CNodePool::BlockSize / sizeof(tag); ++i)
    std::memcpy(static_cast<char*>(block) + i * sizeof(tag), &tag, sizeof(tag));
}

bool Holds(const void* block, uint32_t tag)
{
  for (size_t i = 0; i < CNodePool::BlockSize / sizeof(tag); ++i)
  {
    uint32_t seen = 0;
    std::memcpy(&seen, static_cast<const char*>(block) + i * sizeof(tag), sizeof(seen));
    if (seen != tag)
      return false;
  }
  return true;
}

CVariant Record(int i)
{
  CVariant record;
  record["id"] = i;
  record["title"] = "A title long enough to need a block of its own: " + std::to_string(i);
  record["info"]["year"] = 1950 + i;
  record["art"].push_back("thumb");
  return record;
}

} // namespace

// More blocks than the pool keeps once empty: each comes out once, keeps what
// is written to it, and after all are freed only the bounded reserve stays.
TEST(NodePoolTest, BlocksAreDistinctAndTheEmptyReserveIsBounded)
{
  const size_t count = CNodePool::MaxRetainedBytes / CNodePool::BlockSize * 5 / 4;
  std::vector<void*> blocks(count);
  for (size_t i = 0; i < count; ++i)
  {
    blocks[i] = CNodePool::Allocate();
    Fill(blocks[i], static_cast<uint32_t>(i));
  }
  size_t intact = 0;
  for (size_t i = 0; i < count; ++i)
    intact += Holds(blocks[i], static_cast<uint32_t>(i)) ? 1 : 0;
  EXPECT_EQ(count, intact);

  for (void* block : blocks)
    CNodePool::Free(block);
  EXPECT_LE(CNodePool::RetainedBytes(), CNodePool::MaxRetainedBytes);
  EXPECT_GT(CNodePool::RetainedBytes(), 0u);
}

// Trees built on one thread and freed on another, by threads that end while
// their blocks are still in use elsewhere, including a value of the thread's
// own that outlives its cache.
TEST(NodePoolTest, TreesCrossThreadsThatEnd)
{
  constexpr int Threads = 4;
  constexpr int Records = 2000;
  std::vector<CVariant> built(Threads);
  std::vector<std::thread> workers;
  for (int t = 0; t < Threads; ++t)
  {
    workers.emplace_back([t, &built] {
      static thread_local CVariant own;
      for (int i = 0; i < Records; ++i)
        built[t].push_back(Record(t * Records + i));
      own["last"] = built[t][Records - 1u];
    });
  }
  for (std::thread& worker : workers)
    worker.join();

  for (int t = 0; t < Threads; ++t)
  {
    ASSERT_EQ(static_cast<unsigned>(Records), built[t].size());
    for (int i = 0; i < Records; i += 97)
      EXPECT_EQ(Record(t * Records + i), built[t][static_cast<unsigned>(i)]);
  }

  // Freed by other threads than those that built them, while the main thread
  // builds more.
  std::vector<std::thread> freers;
  for (int t = 0; t < Threads; ++t)
    freers.emplace_back([tree = std::move(built[t])]() mutable { tree.Cleanup(); });
  CVariant more;
  for (int i = 0; i < Records; ++i)
    more.push_back(Record(i));
  for (std::thread& freer : freers)
    freer.join();
  EXPECT_EQ(Record(Records - 1), more[Records - 1u]);
}

// What a thread's cache still holds goes back to the slabs when the thread
// ends: the slab its last blocks came from is then empty and kept.
TEST(NodePoolTest, AnEndingThreadGivesItsCacheBack)
{
  size_t whileCached = 0;
  std::thread worker([&whileCached] {
    std::vector<void*> blocks(3 * (size_t{1} << 20) / CNodePool::BlockSize);
    for (void*& block : blocks)
      block = CNodePool::Allocate();
    for (void* block : blocks)
      CNodePool::Free(block);
    whileCached = CNodePool::RetainedBytes();
  });
  worker.join();
  EXPECT_GT(CNodePool::RetainedBytes(), whileCached);
}
