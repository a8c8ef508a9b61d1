/*
 * Checks that both coordinates start at zero and that Reset, called through a base reference,
 * reaches the derived override, which still zeroes them.
 */
#include "core/Vector.h"

#include <gtest/gtest.h>

namespace
{
struct Derived : CVector
{
  void Reset() override
  {
    CVector::Reset();
    resets++;
  }
  int resets = 0;
};
} // namespace

TEST(Vector, StartsAtZeroAndResetsThroughTheBase)
{
  Derived point;
  EXPECT_EQ(0.0f, point.x);
  EXPECT_EQ(0.0f, point.y);
  point.x = 3.5f;
  point.y = -2.0f;
  CVector& base = point;
  base.Reset();
  EXPECT_EQ(0.0f, point.x);
  EXPECT_EQ(0.0f, point.y);
  EXPECT_EQ(1, point.resets);
}
