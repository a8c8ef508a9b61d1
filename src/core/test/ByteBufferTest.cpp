/*
 * Checks the rounding of doubles to int and the resizing of two heap buffers. The rounding table
 * covers ties, saturation and NaN, while the buffer tests walk one object through growing,
 * shrinking and emptying. After each step pointer and size must agree, also when an allocation has
 * failed.
 */
#include "core/AutoBuffer.h"
#include "core/NumberUtils.h"
#include "core/RawBuffer.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include <gtest/gtest.h>

TEST(NumberUtils, RoundIntRoundsHalvesUp)
{
  struct Case
  {
    double x;
    int rounded;
  };
  // Ties go towards positive infinity, so -2.5 gives -2 and not -3. Values outside int clamp to
  // the nearer limit, and NaN becomes 0.
  const Case cases[] = {
      {2.5, 3},
      {1.5, 2},
      {0.5, 1},
      {-0.5, 0},
      {-1.5, -1},
      {-2.5, -2},
      {1.3, 1},
      {1.7, 2},
      {-1.75, -2},
      {0.0, 0},
      {-0.25, 0},
      {-0.75, -1},
      {1073741823.5, 1073741824}, // beyond where 2x + 0.5 fits 32 bits
      {2147483647.0, INT_MAX},
      {-2147483648.0, INT_MIN},
      {1e10, INT_MAX},
      {-1e10, INT_MIN},
      {INFINITY, INT_MAX},
      {NAN, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.rounded, NumberUtils::RoundInt(c.x)) << c.x;
}

TEST(CAutoBuffer, ResizeKeepsContentsAndZeroEmpties)
{
  CAutoBuffer buffer(6);
  ASSERT_NE(nullptr, buffer.get());
  EXPECT_EQ(6u, buffer.size());
  // Six bytes include the terminator, so the grown buffer can be compared as a string. After
  // shrinking to 4 the terminator is gone, hence memcmp below.
  std::memcpy(buffer.get(), "vrin!", 6);

  buffer.Resize(1 << 16);
  EXPECT_EQ(65536u, buffer.size());
  EXPECT_STREQ("vrin!", buffer.get());
  buffer.Resize(4);
  EXPECT_EQ(4u, buffer.size());
  EXPECT_EQ(0, std::memcmp(buffer.get(), "vrin", 4));

  buffer.Resize(0);
  EXPECT_EQ(nullptr, buffer.get());
  EXPECT_EQ(0u, buffer.size());

  buffer.Allocate(32);
  EXPECT_EQ(32u, buffer.size());
  buffer.Allocate(0);
  EXPECT_EQ(nullptr, buffer.get());
  EXPECT_EQ(0u, buffer.size());

  buffer.Resize(3); // from empty
  EXPECT_EQ(3u, buffer.size());
  buffer.Clear();
  EXPECT_EQ(nullptr, buffer.get());
  EXPECT_EQ(0u, buffer.size());

  const CAutoBuffer none(0);
  EXPECT_EQ(nullptr, none.get());
}

TEST(CAutoBuffer, FailedAllocationThrowsAndKeepsAConsistentState)
{
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer aborts on impossible allocations instead of failing them";
#else
  CAutoBuffer buffer(4);
  std::memcpy(buffer.get(), "abc", 4);
  try
  {
    // A failed Resize must leave the old block and its size in place.
    buffer.Resize(SIZE_MAX);
    FAIL() << "no exception";
  }
  catch (const std::bad_alloc& e)
  {
    EXPECT_STREQ("bad allocation", e.what());
  }
  EXPECT_EQ(4u, buffer.size());
  EXPECT_STREQ("abc", buffer.get());

  // Allocate does not preserve contents: after its failure the buffer is empty, with a null
  // pointer and size 0.
  EXPECT_THROW(buffer.Allocate(SIZE_MAX), std::bad_alloc);
  EXPECT_EQ(nullptr, buffer.get());
  EXPECT_EQ(0u, buffer.size());
  EXPECT_THROW(CAutoBuffer huge(SIZE_MAX), std::bad_alloc);
#endif
}

TEST(CRawBuffer, ResizeReportsWhetherAnythingChanged)
{
  CRawBuffer buffer;
  EXPECT_EQ(nullptr, buffer.get());
  EXPECT_FALSE(buffer.Resize(0));

  ASSERT_TRUE(buffer.Resize(8));
  std::memcpy(buffer.get(), "texture", 8);
  ASSERT_TRUE(buffer.Resize(4096));
  EXPECT_STREQ("texture", buffer.get());

  // Releasing a block counts as a change; asking for 0 again does not.
  EXPECT_TRUE(buffer.Resize(0));
  EXPECT_EQ(nullptr, buffer.get());
  EXPECT_FALSE(buffer.Resize(0));
}
