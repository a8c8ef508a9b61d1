/*
 * Exchanges the bytes of 16-bit values in blocks of eight, then singly: a count of 19 takes two
 * blocks and three single steps.
 */
#include "items/SwapBytes.h"

namespace
{
constexpr uint16_t Swapped(uint16_t value)
{
  // The shifts work in int, so the cast must drop the excess: 0x1234 becomes 0x123412, then
  // 0x3412.
  return static_cast<uint16_t>((value << 8) | (value >> 8));
}
} // namespace

uint16_t* SwapBytes16(uint16_t* target, const uint16_t* source, int count)
{
  int i = 0;
  for (; i + 8 <= count; i += 8)
  {
    target[i] = Swapped(source[i]);
    target[i + 1] = Swapped(source[i + 1]);
    target[i + 2] = Swapped(source[i + 2]);
    target[i + 3] = Swapped(source[i + 3]);
    target[i + 4] = Swapped(source[i + 4]);
    target[i + 5] = Swapped(source[i + 5]);
    target[i + 6] = Swapped(source[i + 6]);
    target[i + 7] = Swapped(source[i + 7]);
  }
  for (; i < count; ++i)
    target[i] = Swapped(source[i]);
  return target;
}
