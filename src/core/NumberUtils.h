#pragma once

namespace NumberUtils
{
// Nearest int, halves towards positive infinity (2.5 -> 3, -2.5 -> -2); saturates outside the int
// range.
int RoundInt(double x);
} // namespace NumberUtils
