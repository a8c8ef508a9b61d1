#include "core/HeapPolicy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <malloc.h>

namespace
{

bool Sanitized()
{
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#endif
#endif
  return false;
}

// Whether a block of `bytes` gets a mapping of its own.
bool MappedOnItsOwn(std::size_t bytes)
{
  const std::size_t before = mallinfo2().hblkhd;
  // Volatile, so that the pair is not optimised away.
  void* volatile block = std::malloc(bytes);
  const bool mapped = mallinfo2().hblkhd >= before + bytes;
  std::free(block);
  return mapped;
}

} // namespace

// A big block freed once must not move later big blocks into the heap,
// where they would stay resident after they are freed.
TEST(HeapPolicyTest, BigBlocksStayMappedAfterABiggerOneWasFreed)
{
  if (Sanitized())
    GTEST_SKIP() << "the sanitizer's allocator replaces the heap";
  CHeapPolicy::Apply();
  EXPECT_TRUE(MappedOnItsOwn(8 * 1024 * 1024));
  EXPECT_TRUE(MappedOnItsOwn(4 * 1024 * 1024));
  EXPECT_TRUE(MappedOnItsOwn(2 * CHeapPolicy::LargeBlockBytes));
  EXPECT_FALSE(MappedOnItsOwn(CHeapPolicy::LargeBlockBytes / 4));
}
