/*
 * Pairs each base value with a count of extra bits, so that one entry stands for a whole range of
 * values. The length pairs are written out, while the distance pairs are computed from a list that
 * says how many slots have each bit count.
 */
#pragma once

// The length and distance codes the 2.0 and 2.9 decoders share.

#include <array>
#include <cstdint>

namespace RarPort::tables
{

// The ranges join without gaps: entry 8 starts at 8 with 1 extra bit and covers 8 and 9, and the
// last ends at 224 + 31 = 255.
inline constexpr uint8_t LENGTH_BASE[28] = {0,  1,  2,  3,   4,   5,   6,   7,  8,  10,
                                            12, 14, 16, 20,  24,  28,  32,  40, 48, 56,
                                            64, 80, 96, 112, 128, 160, 192, 224};
inline constexpr uint8_t LENGTH_BITS[28] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,
                                            2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
inline constexpr uint8_t SHORT_BASE[8] = {0, 4, 8, 16, 32, 64, 128, 192};
inline constexpr uint8_t SHORT_BITS[8] = {2, 2, 3, 4, 5, 6, 6, 6};

struct DistanceSlots
{
  std::array<uint32_t, 60> base{};
  std::array<uint8_t, 60> bits{};
};

constexpr DistanceSlots BuildDistanceSlots()
{
  // The counts add up to 60, the size of both arrays, and have to stay so.
  constexpr int slotsPerBits[19] = {4, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 14, 0, 12};
  DistanceSlots slots;
  uint32_t base = 0;
  int slot = 0;
  for (int bits = 0; bits < 19; ++bits)
    for (int n = 0; n < slotsPerBits[bits]; ++n, ++slot)
    {
      slots.base[slot] = base;
      slots.bits[slot] = static_cast<uint8_t>(bits);
      // The next slot starts where this one ends: 0, 1, 2, 3, then 4 and 6 with 1 bit, then 8 and
      // 12 with 2.
      base += 1u << bits;
    }
  return slots;
}

// Built at compile time: every decompressor of every thread shares them.
inline constexpr DistanceSlots distanceSlots = BuildDistanceSlots();

} // namespace RarPort::tables
