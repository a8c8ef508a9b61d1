/*
 * Checks SwapBytes16 on a separate target, in place, and with counts of zero or less; the first
 * test also requires the target pointer as the return value.
 */
#include "items/SwapBytes.h"

#include <vector>

#include <gtest/gtest.h>

TEST(SwapBytesTest, SwapsEveryValueIntoTheTarget)
{
  const std::vector<uint16_t> source = {0x1234, 0x00FF, 0xABCD, 1, 2, 3, 4, 5, 0xFF00};
  std::vector<uint16_t> target(source.size(), 0);
  EXPECT_EQ(target.data(), SwapBytes16(target.data(), source.data(), 9));
  const std::vector<uint16_t> expected = {0x3412, 0xFF00, 0xCDAB, 0x0100, 0x0200,
                                          0x0300, 0x0400, 0x0500, 0x00FF};
  EXPECT_EQ(expected, target);
}

TEST(SwapBytesTest, InPlaceSwapsEachValueOnce)
{
  for (int count : {1, 7, 8, 9, 17})
  {
    std::vector<uint16_t> values(static_cast<size_t>(count));
    // For i = 0 this gives 0x0102, which must end as 0x0201; a value swapped twice would be 0x0102
    // again and fail the check below.
    for (int i = 0; i < count; ++i)
      values[static_cast<size_t>(i)] = static_cast<uint16_t>(0x0100 * (i + 1) + 0x02);
    SwapBytes16(values.data(), values.data(), count);
    for (int i = 0; i < count; ++i)
      EXPECT_EQ(static_cast<uint16_t>(0x0200 + (i + 1)), values[static_cast<size_t>(i)])
          << count << " " << i;
  }
}

TEST(SwapBytesTest, NonPositiveCountLeavesTheTarget)
{
  const uint16_t source[2] = {0x1234, 0x5678};
  uint16_t target[2] = {7, 7};
  SwapBytes16(target, source, 0);
  SwapBytes16(target, source, -3);
  EXPECT_EQ(7, target[0]);
  EXPECT_EQ(7, target[1]);
}
