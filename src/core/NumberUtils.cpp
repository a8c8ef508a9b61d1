#include "core/NumberUtils.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

int NumberUtils::RoundInt(double x)
{
  // Rounding 2x + 0.5 to even and halving gives halves-up without a branch on the sign.
  // The 64-bit intermediate keeps that exact over the whole int range.
  const double doubled = std::nearbyint(2.0 * x + 0.5);
  if (std::isnan(doubled))
    return 0;
  constexpr double limit = 0x1p62;
  const int64_t wide = static_cast<int64_t>(std::clamp(doubled, -limit, limit)) >> 1;
  return static_cast<int>(std::clamp<int64_t>(wide, INT_MIN, INT_MAX));
}
