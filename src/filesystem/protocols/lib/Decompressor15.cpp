// The 1.5 format: adaptive tables instead of transmitted codes.

#include "filesystem/protocols/lib/ArchiveDataIO.h"
#include "filesystem/protocols/lib/Decompressor.h"

#include <algorithm>
#include <cstring>

namespace RarPort
{

namespace
{

// Decodes a member one step at a time: literal mode or one or two flag bits choose a literal, a
// long match or a short match, and the step writes to the window and lowers destSize.
// Variable-length numbers come from DecodeNum15, often with a table picked by running averages of
// earlier values, and many of them are places in sets that reorder themselves with use. Each step
// therefore depends on the ones before it, and a skipped or doubled update garbles the rest of the
// stream. A solid member keeps the averages and sets of the previous one; any other member resets
// them first. FlushProduced passes window bytes on before new ones overwrite them.
struct NumberTable
{
  int start;
  uint32_t limits[12];
  uint32_t positions[13];
};

// Indices into NUMBER_TABLES, so both must keep the same order.
enum
{
  L1,
  L2,
  HF0,
  HF1,
  HF2,
  HF3,
  HF4,
};

// Each row holds the shortest code length, the left-aligned upper limit of each length, and the
// first number of each length, indexed by the length itself. The closing 0xFFFF ends the search in
// DecodeNum15, so the zeros that fill up limits are not reached.
constexpr NumberTable NUMBER_TABLES[] = {
    {2,
     {0x8000, 0xA000, 0xC000, 0xD000, 0xE000, 0xEA00, 0xEE00, 0xF000, 0xF200, 0xF200, 0xFFFF},
     {0, 0, 0, 2, 3, 5, 7, 11, 16, 20, 24, 32, 32}},
    {3,
     {0xA000, 0xC000, 0xD000, 0xE000, 0xEA00, 0xEE00, 0xF000, 0xF200, 0xF240, 0xFFFF},
     {0, 0, 0, 0, 5, 7, 9, 13, 18, 22, 26, 34, 36}},
    {4,
     {0x8000, 0xC000, 0xE000, 0xF200, 0xF200, 0xF200, 0xF200, 0xF200, 0xFFFF},
     {0, 0, 0, 0, 0, 8, 16, 24, 33, 33, 33, 33, 33}},
    {5,
     {0x2000, 0xC000, 0xE000, 0xF000, 0xF200, 0xF200, 0xF7E0, 0xFFFF},
     {0, 0, 0, 0, 0, 0, 4, 44, 60, 76, 80, 80, 127}},
    {5,
     {0x1000, 0x2400, 0x8000, 0xC000, 0xFA00, 0xFFFF},
     {0, 0, 0, 0, 0, 0, 2, 7, 53, 117, 233, 0, 0}},
    {6, {0x0800, 0x2400, 0xEE00, 0xFE80, 0xFFFF}, {0, 0, 0, 0, 0, 0, 0, 2, 16, 218, 251, 0, 0}},
    {8, {0xFF00, 0xFFFF}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0}},
};

// Left-aligned 8-bit prefix codes for short matches, with their lengths. The entry with pattern
// 0xA0 (index 1 in A, 3 in B) does not use its listed length: ShortMatch15 takes 3 or 4 bits for
// it.
constexpr uint8_t SHORT_LEN_A[15] = {1, 3, 4, 4, 5, 6, 7, 8, 8, 4, 4, 5, 6, 6, 4};
constexpr uint8_t SHORT_PATTERN_A[15] = {0x00, 0xA0, 0xD0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE,
                                         0xFF, 0xC0, 0x80, 0x90, 0x98, 0x9C, 0xB0};
constexpr uint8_t SHORT_LEN_B[15] = {2, 3, 3, 3, 4, 4, 5, 6, 6, 4, 4, 5, 6, 6, 4};
constexpr uint8_t SHORT_PATTERN_B[15] = {0x00, 0x40, 0x60, 0xA0, 0xD0, 0xE0, 0xF0, 0xF8,
                                         0xFC, 0xC0, 0x80, 0x90, 0x98, 0x9C, 0xB0};

// Must exceed the longest match. That is 266 bytes: 255 from the length code, plus 3, plus 8 for a
// near distance.
constexpr uint32_t FLUSH_SLACK = 270;

// Sorts the set into eight groups of 32 by use count, 7 in front and 0 at the end, leaving the
// values in the high bytes alone. counts[c] becomes the first place of group c: 224 for count 0,
// 32 for count 6, 0 for count 7.
void Rebalance(uint16_t* set, uint32_t* counts)
{
  for (int i = 0; i < 256; ++i)
    set[i] = static_cast<uint16_t>((set[i] & 0xFF00) | (7 - i / 32));
  std::memset(counts, 0, 256 * sizeof(uint32_t));
  for (uint32_t i = 0; i < 7; ++i)
    counts[i] = (7 - i) * 32;
}

// The move-to-front step of the adaptive tables; returns the item taken.
template<typename Overflow>
uint16_t TakeAdaptive(uint16_t* set, uint32_t* counts, uint32_t place, Overflow overflow)
{
  while (true)
  {
    uint16_t item = set[place];
    // counts gives the front place of the item's group. Swapping the item there and raising its
    // count moves it to the end of the next group up. Right after a rebalance, the item at place
    // 40 has count 6, so it goes to place 32 with count 7, and group 6 then begins at 33.
    const uint32_t newPlace = counts[item & 0xFF]++ & 0xFF;
    item = static_cast<uint16_t>(item + 1);
    // The raised count is still in a local copy, so a carry into the value byte does not reach the
    // set. Rebalancing lowers the counts, and the loop reads the place again.
    if (overflow(item))
    {
      Rebalance(set, counts);
      continue;
    }
    set[place] = set[newPlace];
    set[newPlace] = item;
    return item;
  }
}

bool LowByteWrapped(uint16_t item)
{
  return (item & 0xFF) == 0;
}

// The literal set rebalances well before its counts could wrap.
bool LowByteAboveA1(uint16_t item)
{
  return (item & 0xFF) > 0xA1;
}

} // namespace

// Finds the code length by counting the limits at or below the bits, then adds the offset within
// that length to its first number. With HF0 and bits 0x9000, the limit 0x8000 is passed, so the
// code has 5 bits and gives (0x1000 >> 11) + 8 = 10.
uint32_t Decompressor::DecodeNum15(uint32_t bits, int table)
{
  const NumberTable& t = NUMBER_TABLES[table];
  // Clearing the low four bits keeps n below the final 0xFFFF limit, so the search below ends.
  const uint32_t n = bits & 0xFFF0;
  int b = t.start;
  int passed = 0;
  while (t.limits[passed] <= n)
  {
    ++b;
    ++passed;
  }
  SkipBits(b);
  return ((n - (passed > 0 ? t.limits[passed - 1] : 0)) >> (16 - b)) + t.positions[b];
}

void Decompressor::ResetState15(bool solid)
{
  if (!solid)
  {
    m_avgPlaceDistB = m_avgLen1 = m_avgLen2 = m_avgLen3 = 0;
    m_literalRun = 0;
    m_shortLenBoost = 0;
    m_avgPlaceByte = 0x3500;
    m_distLimit = 0x2001;
    m_literalWeight = m_matchWeight = 0x80;
  }
  // Flag bits, literal mode and the repeat count start afresh even in a solid stream; the averages
  // and weights above carry over.
  m_flagCount = 0;
  m_flagBits = 0;
  m_literalMode = false;
  m_repeatCount = 0;
  m_readTop = 0;
}

void Decompressor::InitAdaptiveTables15()
{
  for (int i = 0; i < 256; ++i)
  {
    // The high byte is the value, the low byte its use count. m_distSetA has no counts and holds
    // plain values.
    m_byteSet[i] = m_distSetB[i] = static_cast<uint16_t>(i << 8);
    m_distSetA[i] = static_cast<uint16_t>(i);
    m_distPlaceA[i] = static_cast<uint16_t>(i);
    m_flagSet[i] = static_cast<uint16_t>(((256 - i) & 0xFF) << 8);
  }
  std::memset(m_byteCounts, 0, sizeof(m_byteCounts));
  std::memset(m_distCountsB, 0, sizeof(m_distCountsB));
  std::memset(m_flagCounts, 0, sizeof(m_flagCounts));
  // Only this set starts out grouped. The others start with all counts 0, so their single group
  // begins at place 0.
  Rebalance(m_distSetB, m_distCountsB);
}

void Decompressor::FlushProduced()
{
  const auto write = [this](const uint8_t* data, uint32_t size) {
    // A last match may reach past the member; its end is not written.
    if (m_writtenSize < m_memberSize)
      m_io.WriteUnpacked(data,
                         static_cast<int>(std::min<int64_t>(size, m_memberSize - m_writtenSize)));
    // Counts the full size even when the write was clipped, so the total can run past the member's
    // size.
    m_writtenSize += size;
  };
  m_unpackPos &= WINDOW_MASK;
  // The unwritten bytes wrap round the end of the window and go out in two pieces.
  if (m_unpackPos < m_flushedPos)
  {
    write(m_window.get() + m_flushedPos, WINDOW_SIZE - m_flushedPos);
    write(m_window.get(), m_unpackPos);
  }
  else
  {
    write(m_window.get() + m_flushedPos, m_unpackPos - m_flushedPos);
  }
  m_flushedPos = m_unpackPos;
}

void Decompressor::CopyMatch15(uint32_t distance, uint32_t length)
{
  destSize -= length;
  uint8_t* window = m_window.get();
  uint32_t dest = m_unpackPos & WINDOW_MASK;
  uint32_t source = (dest - distance) & WINDOW_MASK;
  // Goes byte by byte because source and destination may overlap: distance 1 repeats the last byte
  // length times.
  for (uint32_t i = 0; i < length; ++i)
  {
    window[dest] = window[source];
    dest = (dest + 1) & WINDOW_MASK;
    source = (source + 1) & WINDOW_MASK;
  }
  m_unpackPos = dest;
}

void Decompressor::ReadFlags15()
{
  // The HF tables can yield 256, which the mask turns into place 0.
  const uint32_t place = DecodeNum15(PeekBits16(), HF2) & 0xFF;
  const uint16_t item = TakeAdaptive(m_flagSet, m_flagCounts, place, LowByteWrapped);
  m_flagBits = item >> 8;
}

int Decompressor::TakeFlagBit15()
{
  if (--m_flagCount < 0)
  {
    ReadFlags15();
    // Seven, not eight, because one bit of the new byte is taken right below.
    m_flagCount = 7;
  }
  const int bit = (m_flagBits >> 7) & 1;
  m_flagBits = (m_flagBits << 1) & 0xFF;
  return bit;
}

void Decompressor::DecodeV15(bool solid)
{
  ResetState(solid);
  ResetState15(solid);
  m_windowDirty = true;
  m_memberSize = destSize;
  ReadInput();
  if (!solid)
  {
    InitAdaptiveTables15();
    m_unpackPos = 0;
  }
  else
  {
    m_unpackPos = m_flushedPos;
  }
  // The loop runs while destSize is at least 0, so the count is kept one low: a member of 1 byte
  // enters with 0 and leaves with -1, and an empty one does not enter.
  --destSize;
  if (destSize >= 0)
  {
    ReadFlags15();
    m_flagCount = 8;
  }
  while (destSize >= 0)
  {
    // The quit event is looked at, not waited for: a wait per step would
    // cost a millisecond a symbol.
    if (m_io.QuitRequested() || m_io.stopRequested)
      return;
    m_unpackPos &= WINDOW_MASK;
    // Refilling while up to 30 bytes remain lets a whole step read its codes without checking for
    // the end.
    if (m_inPos > m_readTop - 30 && !ReadInput())
      break;
    // Writes out once the write position comes close behind unwritten bytes, which the next match
    // could overwrite. Equal positions mean that nothing is waiting.
    if (((m_flushedPos - m_unpackPos) & WINDOW_MASK) < FLUSH_SLACK && m_flushedPos != m_unpackPos)
      FlushProduced();
    if (m_literalMode)
    {
      HuffLiteral15();
      continue;
    }
    // A 1 bit means the kind that has been more common lately, 01 the other kind, and 00 a short
    // match. Equal weights count as favouring literals.
    if (TakeFlagBit15() != 0)
    {
      if (m_matchWeight > m_literalWeight)
        LongMatch15();
      else
        HuffLiteral15();
      continue;
    }
    if (TakeFlagBit15() != 0)
    {
      if (m_matchWeight > m_literalWeight)
        HuffLiteral15();
      else
        LongMatch15();
      continue;
    }
    ShortMatch15();
  }
  FlushProduced();
  FinishStream();
}

void Decompressor::ShortMatch15()
{
  m_literalRun = 0;
  uint32_t bits = PeekBits16();
  // After two repeat codes in a row, a single bit says whether to repeat again. On 0 the bits are
  // shifted to line up with the ordinary code that follows.
  if (m_repeatCount == 2)
  {
    SkipBits(1);
    if ((bits & 0x8000) != 0)
    {
      CopyMatch15(m_lastDistance, m_lastLength);
      return;
    }
    m_repeatCount = 0;
    bits = (bits << 1) & 0xFFFF;
  }
  bits >>= 8;
  const bool tableA = m_avgLen1 < 37;
  const uint8_t* lengths = tableA ? SHORT_LEN_A : SHORT_LEN_B;
  const uint8_t* patterns = tableA ? SHORT_PATTERN_A : SHORT_PATTERN_B;
  const int boosted = tableA ? 1 : 3;
  uint32_t code = 14;
  uint32_t codeLength = lengths[14];
  for (uint32_t c = 0; c < 15; ++c)
  {
    // At 3 bits, pattern 101 also covers 1011, the pattern of entry 14, and wins because it is
    // tested first. Entry 14 can only be reached while the boost makes it 4 bits.
    const uint32_t length = static_cast<int>(c) == boosted ? m_shortLenBoost + 3 : lengths[c];
    if (((bits ^ patterns[c]) & ~(0xFFu >> length) & 0xFF) == 0)
    {
      code = c;
      codeLength = length;
      break;
    }
  }
  SkipBits(static_cast<int>(codeLength));

  if (code >= 9)
  {
    if (code == 9)
    {
      ++m_repeatCount;
      CopyMatch15(m_lastDistance, m_lastLength);
      return;
    }
    m_repeatCount = 0;
    if (code == 14)
    {
      const uint32_t length = DecodeNum15(PeekBits16(), L2) + 5;
      // Fifteen raw bits with the top bit set give distances 0x8000 to 0xFFFF. They become the
      // last match but do not enter m_oldDistances.
      const uint32_t distance = (PeekBits16() >> 1) | 0x8000;
      SkipBits(15);
      m_lastLength = length;
      m_lastDistance = distance;
      CopyMatch15(distance, length);
      return;
    }
    // m_oldDistancePtr is the next slot to write, so code 10 takes the newest of the four
    // distances and code 13 the oldest.
    const uint32_t distance = m_oldDistances[(m_oldDistancePtr - (code - 9)) & 3];
    const uint32_t n = DecodeNum15(PeekBits16(), L1);
    // 255 is the largest number L1 gives. With code 10 it switches the boost and produces no
    // bytes.
    if (n == 0xFF && code == 10)
    {
      m_shortLenBoost ^= 1;
      return;
    }
    uint32_t length = n + 2;
    if (distance > 256)
      ++length;
    if (distance >= m_distLimit)
      ++length;
    m_oldDistances[m_oldDistancePtr++ & 3] = distance;
    m_lastDistance = distance;
    m_lastLength = length;
    CopyMatch15(distance, length);
    return;
  }

  m_repeatCount = 0;
  m_avgLen1 += code;
  // A decaying sum that settles at roughly sixteen times the average code; it selects the table
  // above.
  m_avgLen1 -= m_avgLen1 >> 4;
  const uint32_t place = DecodeNum15(PeekBits16(), HF2) & 0xFF;
  const uint16_t value = m_distSetA[place];
  // The value moves up just one place, and m_distPlaceA is kept as the inverse of m_distSetA.
  if (place > 0)
  {
    --m_distPlaceA[value & 0xFF];
    const uint16_t before = m_distSetA[place - 1];
    ++m_distPlaceA[before & 0xFF];
    m_distSetA[place] = before;
    m_distSetA[place - 1] = value;
  }
  const uint32_t length = code + 2;
  const uint32_t distance = value + 1u;
  m_oldDistances[m_oldDistancePtr++ & 3] = distance;
  m_lastDistance = distance;
  m_lastLength = length;
  CopyMatch15(distance, length);
}

void Decompressor::LongMatch15()
{
  m_literalRun = 0;
  m_matchWeight += 16;
  // On overflow this weight drops to 0x90 and the other is halved, so recent symbols count for
  // more.
  if (m_matchWeight > 0xFF)
  {
    m_matchWeight = 0x90;
    m_literalWeight >>= 1;
  }
  const uint32_t oldAvgLen2 = m_avgLen2;

  uint32_t n = 0;
  const uint32_t bits = PeekBits16();
  if (m_avgLen2 >= 122)
  {
    n = DecodeNum15(bits, L2);
  }
  else if (m_avgLen2 >= 64)
  {
    n = DecodeNum15(bits, L1);
  }
  else if (bits < 0x100)
  {
    n = bits;
    SkipBits(16);
  }
  else
  {
    while (((bits << n) & 0x8000) == 0)
      ++n;
    SkipBits(static_cast<int>(n) + 1);
  }
  m_avgLen2 += n;
  m_avgLen2 -= m_avgLen2 >> 5;

  const int table = m_avgPlaceDistB > 0x28FF ? HF2 : m_avgPlaceDistB > 0x6FF ? HF1 : HF0;
  const uint32_t place = DecodeNum15(PeekBits16(), table) & 0xFF;
  m_avgPlaceDistB += place;
  m_avgPlaceDistB -= m_avgPlaceDistB >> 8;
  const uint16_t item = TakeAdaptive(m_distSetB, m_distCountsB, place, LowByteWrapped);
  // The set supplies bits 7 to 14 and the stream the low seven: value 0x12 and raw bits 5 give
  // 0x905.
  const uint32_t distance = ((item & 0xFF00u) >> 1) | (PeekBits16() >> 9);
  SkipBits(7);

  const uint32_t oldAvgLen3 = m_avgLen3;
  if (n != 1 && n != 4)
  {
    if (n == 0 && distance <= m_distLimit)
      m_avgLen3 = (m_avgLen3 + 1) - ((m_avgLen3 + 1) >> 8);
    else if (m_avgLen3 > 0)
      --m_avgLen3;
  }
  uint32_t length = n + 3;
  if (distance >= m_distLimit)
    ++length;
  // Short matches already cover lengths 2 to 10 at distances up to 256, so a long match that near
  // starts at 11.
  if (distance <= 256)
    length += 8;
  // Takes effect from the next match on, and uses the averages from before this one was counted.
  m_distLimit = oldAvgLen3 > 0xB0 || (m_avgPlaceByte >= 0x2A00 && oldAvgLen2 < 0x40) ? 0x7F00
                                                                                     : 0x2001;
  m_oldDistances[m_oldDistancePtr++ & 3] = distance;
  m_lastDistance = distance;
  m_lastLength = length;
  CopyMatch15(distance, length);
}

void Decompressor::HuffLiteral15()
{
  const uint32_t bits = PeekBits16();
  const int table = m_avgPlaceByte > 0x75FF   ? HF4
                    : m_avgPlaceByte > 0x5DFF ? HF3
                    : m_avgPlaceByte > 0x35FF ? HF2
                    : m_avgPlaceByte > 0xDFF  ? HF1
                                              : HF0;
  int place = static_cast<int>(DecodeNum15(bits, table) & 0xFF);
  if (m_literalMode)
  {
    // Both the first code and the code for 256 arrive as 0 here, but only the latter has large
    // bits. It becomes 256, and after the decrement place 255; the true 0 becomes the escape.
    if (place == 0 && bits > 0xFFF)
      place = 0x100;
    if (--place == -1)
    {
      const uint32_t escape = PeekBits16();
      SkipBits(1);
      if ((escape & 0x8000) != 0)
      {
        m_literalRun = 0;
        m_literalMode = false;
        return;
      }
      const uint32_t length = (escape & 0x4000) != 0 ? 4 : 3;
      SkipBits(1);
      uint32_t distance = DecodeNum15(PeekBits16(), HF2) << 5;
      distance |= PeekBits16() >> 11;
      SkipBits(5);
      CopyMatch15(distance, length);
      return;
    }
  }
  else
  {
    // Literal mode starts only when the current flag byte is used up, since no flag bits are read
    // while it lasts.
    if (m_literalRun >= 16 && m_flagCount == 0)
      m_literalMode = true;
    ++m_literalRun;
  }
  m_avgPlaceByte += static_cast<uint32_t>(place);
  m_avgPlaceByte -= m_avgPlaceByte >> 8;
  m_literalWeight += 16;
  if (m_literalWeight > 0xFF)
  {
    m_literalWeight = 0x90;
    m_matchWeight >>= 1;
  }
  // Read before TakeAdaptive moves the item away from this place. The position is masked again at
  // the top of the main loop.
  m_window.get()[m_unpackPos++] = static_cast<uint8_t>(m_byteSet[place] >> 8);
  --destSize;
  TakeAdaptive(m_byteSet, m_byteCounts, static_cast<uint32_t>(place), LowByteAboveA1);
}

} // namespace RarPort
