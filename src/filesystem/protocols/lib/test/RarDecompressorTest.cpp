// The 2.9 LZ decoder on bit streams written here by a small encoder, for
// the paths real archives seldom take: repeats before any match, length
// steps at the distance bounds, the low-distance repeat, clipping to the
// member's size and solid members.

#include "filesystem/protocols/lib/ArchiveDataIO.h"
#include "filesystem/protocols/lib/Decompressor.h"
#include "filesystem/protocols/lib/test/RarBitWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using RarPort::ArchiveDataIO;
using RarPort::Decompressor;
using rartest::BitWriter;
using rartest::FlatCode;
using rartest::Range;

namespace
{

// Length codes and distance slots as the format defines them.
const int LENGTH_BASE[28] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  10,  12,  14,  16,  20,
                             24, 28, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224};
const int LENGTH_BITS[28] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,
                             2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
const int SHORT_BITS[8] = {2, 2, 3, 4, 5, 6, 6, 6};

struct Slot
{
  int slot;
  uint32_t base;
  int bits;
};

Slot SlotOf(uint32_t distanceMinusOne)
{
  const int perBits[19] = {4, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 14, 0, 12};
  uint32_t base = 0;
  int slot = 0;
  for (int bits = 0; bits < 19; ++bits)
    for (int n = 0; n < perBits[bits]; ++n, ++slot)
    {
      if (distanceMinusOne < base + (1u << bits))
        return {slot, base, bits};
      base += 1u << bits;
    }
  return {-1, 0, 0};
}

const FlatCode MAIN = {[] {
                         std::vector<int> s = Range('a', 'p');
                         const std::vector<int> specials = Range(256, 298);
                         s.insert(s.end(), specials.begin(), specials.end());
                         return s;
                       }(),
                       6};
const FlatCode DIST = {Range(0, 59), 6};
const FlatCode LOW = {Range(0, 16), 5};
const FlatCode REP = {Range(0, 27), 5};

// Writes a table set; the lengths are absolute (the previous ones cleared).
void PutTables(BitWriter& out)
{
  out.Align();
  out.Put(0, 2); // LZ block, previous lengths cleared
  for (int i = 0; i < 20; ++i)
    out.Put(i < 16 ? 4 : 0, 4); // bit-length code: 0..15 as 4-bit codes
  std::vector<int> lengths(404, 0);
  for (int s : MAIN.symbols)
    lengths[s] = MAIN.bits;
  for (int s : DIST.symbols)
    lengths[299 + s] = DIST.bits;
  for (int s : LOW.symbols)
    lengths[359 + s] = LOW.bits;
  for (int s : REP.symbols)
    lengths[376 + s] = REP.bits;
  for (int length : lengths)
    out.Put(static_cast<uint32_t>(length), 4);
}

// How a long match with a distance slot above 9 gives its low four bits.
enum class Low
{
  Symbol, // by their own symbol
  RepeatSymbol, // by symbol 16: the previous ones, fifteen more times after
  Repeated, // by an earlier symbol 16, no symbol at all
};

// The encoder and, beside it, what the decoder must produce.
class Stream
{
public:
  explicit Stream(bool tables = true, std::string* history = nullptr)
      : m_out(history != nullptr ? history : &m_own)
  {
    if (tables)
      PutTables(m_bits);
    m_start = m_out->size();
  }

  void Literal(char c)
  {
    MAIN.Put(m_bits, static_cast<unsigned char>(c));
    m_out->push_back(c);
  }
  void Repeat()
  {
    MAIN.Put(m_bits, 258);
    if (m_lastLength != 0)
      Copy(m_lastLength, m_lastDistance);
  }
  void OldDistance(int index, int k, uint32_t lengthExtra = 0)
  {
    MAIN.Put(m_bits, 259 + index);
    REP.Put(m_bits, k);
    m_bits.Put(lengthExtra, LENGTH_BITS[k]);
    const uint32_t distance = m_old[index];
    for (int i = index; i > 0; --i)
      m_old[i] = m_old[i - 1];
    m_old[0] = distance;
    Match(static_cast<uint32_t>(LENGTH_BASE[k] + 2) + lengthExtra, distance);
  }
  // Distance 1 + extra + the base of j: 0, 4, 8, 16 ...
  void Short(int j, uint32_t extra, uint32_t distance)
  {
    MAIN.Put(m_bits, 263 + j);
    m_bits.Put(extra, SHORT_BITS[j]);
    Push(distance);
    Match(2, distance);
  }
  void Long(int k, uint32_t distance, Low low = Low::Symbol, uint32_t lengthExtra = 0)
  {
    MAIN.Put(m_bits, 271 + k);
    m_bits.Put(lengthExtra, LENGTH_BITS[k]);
    const Slot slot = SlotOf(distance - 1);
    DIST.Put(m_bits, slot.slot);
    const uint32_t extra = distance - 1 - slot.base;
    if (slot.bits > 0 && slot.slot <= 9)
      m_bits.Put(extra, slot.bits);
    if (slot.bits > 0 && slot.slot > 9)
    {
      if (slot.bits > 4)
        m_bits.Put(extra >> 4, slot.bits - 4);
      if (low == Low::Symbol)
      {
        LOW.Put(m_bits, static_cast<int>(extra & 15));
        m_prevLow = extra & 15;
      }
      else
      {
        EXPECT_EQ(extra & 15, m_prevLow) << "a repeat gives the previous low bits";
        if (low == Low::RepeatSymbol)
          LOW.Put(m_bits, 16);
      }
    }
    uint32_t length = static_cast<uint32_t>(LENGTH_BASE[k] + 3) + lengthExtra;
    if (distance >= 0x2000)
      length += distance >= 0x40000 ? 2 : 1;
    Push(distance);
    Match(length, distance);
  }
  // Ends the member; newTables: the next member starts with a table set.
  void EndMember(bool newTables)
  {
    MAIN.Put(m_bits, 256);
    m_bits.Put(0, 1);
    m_bits.Put(newTables ? 1 : 0, 1);
  }

  std::vector<uint8_t> Bytes() const { return m_bits.Bytes(); }
  // This member's part of the expected output.
  std::string Expected() const { return m_out->substr(m_start); }

private:
  void Push(uint32_t distance)
  {
    for (int i = 3; i > 0; --i)
      m_old[i] = m_old[i - 1];
    m_old[0] = distance;
  }
  void Match(uint32_t length, uint32_t distance)
  {
    m_lastLength = length;
    m_lastDistance = distance;
    Copy(length, distance);
  }
  // A fresh window holds zeros; distance 0 copies a byte onto itself.
  void Copy(uint32_t length, uint32_t distance)
  {
    for (uint32_t i = 0; i < length; ++i)
    {
      const int64_t from = static_cast<int64_t>(m_out->size()) - distance;
      m_out->push_back(from >= 0 && distance != 0 ? (*m_out)[static_cast<size_t>(from)] : '\0');
    }
  }

  BitWriter m_bits;
  std::string m_own;
  std::string* m_out;
  size_t m_start = 0;
  uint32_t m_old[4] = {};
  uint32_t m_lastLength = 0;
  uint32_t m_lastDistance = 0;
  uint32_t m_prevLow = 0;
};

std::string Decode(Decompressor& decompressor, ArchiveDataIO& io, const Stream& stream,
                   int64_t destSize, bool solid)
{
  const std::vector<uint8_t> packed = stream.Bytes();
  std::vector<uint8_t> sink(static_cast<size_t>(destSize) + 16);
  io.SetUnpackFromMemory(packed.data(), static_cast<int>(packed.size()));
  io.SetUnpackToMemory(sink.data(), static_cast<int>(sink.size()));
  io.SetExpected(0, destSize, false);
  decompressor.destSize = destSize;
  decompressor.DoUnpack(29, solid);
  return std::string(reinterpret_cast<const char*>(sink.data()),
                     static_cast<size_t>(io.UnpackedWritten()));
}

std::string DecodeOne(const Stream& stream, int64_t destSize)
{
  ArchiveDataIO io;
  Decompressor decompressor(io);
  EXPECT_TRUE(decompressor.Init());
  return Decode(decompressor, io, stream, destSize, false);
}

} // namespace

TEST(RarDecompressorTest, DecodesEverySymbolKind)
{
  struct Case
  {
    const char* label;
    void (*write)(Stream&);
  };
  const Case cases[] = {
      {"literals",
       [](Stream& s) {
         for (char c : std::string("abcdef"))
           s.Literal(c);
       }},
      {"repeat before any match does nothing",
       [](Stream& s) {
         s.Repeat();
         s.Literal('a');
       }},
      {"old distance before any match copies zeros",
       [](Stream& s) {
         s.OldDistance(0, 3);
         s.Literal('b');
       }},
      {"short match",
       [](Stream& s) {
         s.Literal('a');
         s.Literal('b');
         s.Short(0, 1, 2);
         s.Short(1, 0, 5);
       }},
      {"long matches step up at the distance bounds",
       [](Stream& s) {
         s.Literal('c');
         for (uint32_t distance : {0x1FFFu, 0x2000u, 0x3FFFFu, 0x40000u})
           s.Long(0, distance);
       }},
      {"distances about the window's size",
       [](Stream& s) {
         for (char c : std::string("abcdefgh"))
           s.Literal(c);
         // The source lands just ahead of the destination, or on it.
         for (uint32_t distance : {0x3FFFFEu, 0x400000u, 0x3FFFFFu})
           s.Long(27, distance, Low::Symbol, 31);
       }},
      {"low distances and their repeat",
       [](Stream& s) {
         for (int i = 0; i < 200; ++i)
           s.Literal(static_cast<char>('a' + i % 16));
         s.Long(2, 33 + 5); // slot 10: the low four bits by symbol
         s.Long(2, 33 + 5, Low::RepeatSymbol);
         for (int i = 0; i < 15; ++i)
           s.Long(1, 33 + 5, Low::Repeated);
         s.Long(3, 33 + 7); // symbols again after fifteen
         s.Long(20, 100, Low::Symbol, 9);
         s.Long(27, 150, Low::Symbol, 31);
         s.Short(5, 17, 64 + 1 + 17);
       }},
      {"old distances and the last match",
       [](Stream& s) {
         for (char c : std::string("abcdefghijklmnop"))
           s.Literal(c);
         s.Short(0, 2, 3);
         s.Short(1, 3, 8);
         s.Repeat();
         s.OldDistance(1, 4);
         s.OldDistance(0, 9, 1);
         s.Repeat();
       }},
  };
  for (const Case& c : cases)
  {
    Stream stream;
    c.write(stream);
    stream.EndMember(false);
    const std::string expected = stream.Expected();
    EXPECT_EQ(DecodeOne(stream, static_cast<int64_t>(expected.size())), expected) << c.label;
  }
}

TEST(RarDecompressorTest, ProducesNoMoreThanTheMemberSize)
{
  Stream stream;
  for (char c : std::string("abcdefghijklmnop"))
    stream.Literal(c);
  stream.EndMember(false);
  EXPECT_EQ(DecodeOne(stream, 5), "abcde");
  // A stream shorter than the size gives what it has.
  EXPECT_EQ(DecodeOne(stream, 100), "abcdefghijklmnop");
}

TEST(RarDecompressorTest, ContinuesSolidMembers)
{
  for (const bool newTables : {false, true})
  {
    std::string history;
    Stream first(true, &history);
    for (char c : std::string("hello"))
      first.Literal(c);
    first.EndMember(newTables);
    // The second member copies from the first one's bytes in the window.
    Stream second(newTables, &history);
    second.Short(0, 2, 3);
    second.Literal('p');
    second.EndMember(false);

    ArchiveDataIO io;
    Decompressor decompressor(io);
    ASSERT_TRUE(decompressor.Init());
    EXPECT_EQ(Decode(decompressor, io, first, 5, false), "hello");
    EXPECT_EQ(Decode(decompressor, io, second, 3, true), second.Expected())
        << (newTables ? "tables announced" : "tables kept");
  }
}
