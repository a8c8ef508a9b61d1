// The 1.5 and 2.0 decoders on bit streams written here from the formats'
// tables (no archive of these formats exists to test against), and the
// PPM block header's rules on streams of the 2.9 format.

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

std::string Decode(Decompressor& decompressor, ArchiveDataIO& io, const BitWriter& bits,
                   int version, int64_t size, bool solid)
{
  const std::vector<uint8_t> packed = bits.Bytes();
  std::vector<uint8_t> sink(static_cast<size_t>(size) + 512);
  io.SetUnpackFromMemory(packed.data(), static_cast<int>(packed.size()));
  io.SetUnpackToMemory(sink.data(), static_cast<int>(sink.size()));
  io.SetExpected(0, size, false);
  decompressor.destSize = size;
  decompressor.DoUnpack(version, solid);
  return std::string(reinterpret_cast<const char*>(sink.data()),
                     static_cast<size_t>(io.UnpackedWritten()));
}

std::string DecodeOne(const BitWriter& bits, int version, int64_t size)
{
  ArchiveDataIO io;
  Decompressor decompressor(io);
  EXPECT_TRUE(decompressor.Init());
  return Decode(decompressor, io, bits, version, size, false);
}

std::string Hex(const std::string& bytes)
{
  std::string out;
  for (unsigned char c : bytes)
  {
    char text[4];
    std::snprintf(text, sizeof(text), "%02x ", c);
    out += text;
  }
  return out;
}

const FlatCode MAIN20 = {[] {
                           std::vector<int> s = Range('a', 'p');
                           const std::vector<int> specials = Range(256, 297);
                           s.insert(s.end(), specials.begin(), specials.end());
                           return s;
                         }(),
                         6};
const FlatCode DIST20 = {Range(0, 47), 6};
const FlatCode REP20 = {Range(0, 27), 5};
const FlatCode AUDIO20 = {Range(0, 256), 9};

// The bit-length code: lengths 0..15 as 4-bit codes, no runs.
void PutBitLengths(BitWriter& out)
{
  for (int i = 0; i < 19; ++i)
    out.Put(i < 16 ? 4 : 0, 4);
}

void PutLzTables20(BitWriter& out)
{
  out.Put(0, 2); // LZ, previous lengths cleared
  PutBitLengths(out);
  std::vector<int> lengths(374, 0);
  for (int s : MAIN20.symbols)
    lengths[static_cast<size_t>(s)] = MAIN20.bits;
  for (int s : DIST20.symbols)
    lengths[static_cast<size_t>(298 + s)] = DIST20.bits;
  for (int s : REP20.symbols)
    lengths[static_cast<size_t>(346 + s)] = REP20.bits;
  for (int length : lengths)
    out.Put(static_cast<uint32_t>(length), 4);
}

void PutAudioTables20(BitWriter& out, int channels)
{
  out.Put(2, 2); // audio, previous lengths cleared
  out.Put(static_cast<uint32_t>(channels - 1), 2);
  PutBitLengths(out);
  for (int i = 0; i < 257 * channels; ++i)
    out.Put(static_cast<uint32_t>(AUDIO20.bits), 4);
}

} // namespace

TEST(RarOldDecoderTest, Decodes15FlagsLiteralsAndMatches)
{
  // Worked by hand from the initial adaptive tables: the first flag byte
  // is place 64 of the flag set (bits 11000000), literals take places 3
  // and 2 (bytes 3 and 2), then a short match at distance 2 and two
  // repeats of it; the next flag byte is place 255 (bits 00000001): a
  // repeat by its one bit, code 10 with the length number 0xFF, which
  // toggles the short-length boost, code 1 as four bits (the boosted
  // length), and a long match of length 11 at distance 11.
  BitWriter bits;
  bits.Put("10001011"); // flags: HF2 place 64
  bits.Put("00011"); // literal, HF1 place 3
  bits.Put("00010"); // literal, HF1 place 2
  bits.Put("0 00001"); // short code 0: distance place 1, so 2; length 2
  bits.Put("1100"); // code 9: repeat
  bits.Put("1100"); // code 9: repeat, now twice in a row
  bits.Put("1111111110"); // flags: HF2 place 255
  bits.Put("1"); // after two repeats one bit: repeat again
  bits.Put("0 1000 111111111111"); // no repeat; code 10, length number 0xFF
  bits.Put("1010 00001"); // code 1 in 4 bits: length 3, distance place 1 (1)
  bits.Put("1 0000 0001011"); // long: length number 0, place 0, distance 11
  const std::string expected = std::string("\x03\x02\x03\x02\x03\x02\x03\x02\x03\x02", 10) +
                               std::string("\x02\x02\x02") +
                               std::string("\x03\x02\x03\x02\x03\x02\x03\x02\x02\x02\x02", 11);
  EXPECT_EQ(Hex(DecodeOne(bits, 15, static_cast<int64_t>(expected.size()))), Hex(expected));
  // The member's size bounds what is written, also mid-match.
  EXPECT_EQ(Hex(DecodeOne(bits, 15, 12)), Hex(expected.substr(0, 12)));
}

TEST(RarOldDecoderTest, Decodes20Symbols)
{
  // Literals, the last match, old distances (one longer from 0x101 on),
  // short and long matches (longer from 0x2000 and 0x40000), a new table
  // set in the middle, and what the window holds before anything.
  BitWriter bits;
  PutLzTables20(bits);
  std::string expected;
  const auto literal = [&](char c) {
    MAIN20.Put(bits, static_cast<unsigned char>(c));
    expected.push_back(c);
  };
  const auto copy = [&](uint32_t length, uint32_t distance) {
    for (uint32_t i = 0; i < length; ++i)
    {
      const int64_t from = static_cast<int64_t>(expected.size()) - distance;
      expected.push_back(from >= 0 ? expected[static_cast<size_t>(from)] : '\0');
    }
  };
  for (char c : std::string("abcdefghijklmnop"))
    literal(c);
  MAIN20.Put(bits, 261 + 1); // short match: base 4 + 1 + 2 extra bits
  bits.Put(2, 2);
  copy(2, 7);
  MAIN20.Put(bits, 256); // the last match again
  copy(2, 7);
  MAIN20.Put(bits, 270 + 8); // long: length 8 + 3 + 1 extra bit
  bits.Put(1, 1);
  DIST20.Put(bits, 18); // slot 18: base 512, 8 extra bits
  bits.Put(100, 8);
  copy(12, 613); // zeros from before the member
  MAIN20.Put(bits, 270); // long: length 3; slot 26 (base 8192) is past 0x2000
  DIST20.Put(bits, 26);
  bits.Put(0, 12);
  copy(4, 8193);
  MAIN20.Put(bits, 270); // slot 36 (base 0x40000): two longer
  DIST20.Put(bits, 36);
  bits.Put(0, 16);
  copy(5, 0x40001);
  MAIN20.Put(bits, 257); // the last distance: one longer for each bound
  REP20.Put(bits, 0);
  copy(2 + 3, 0x40001);
  literal('a');
  MAIN20.Put(bits, 269); // new tables, the same codes
  PutLzTables20(bits);
  MAIN20.Put(bits, 259); // three distances back in the ring: 8193
  REP20.Put(bits, 1);
  copy(3 + 2, 8193);
  literal('b');
  EXPECT_EQ(Hex(DecodeOne(bits, 20, static_cast<int64_t>(expected.size()))), Hex(expected));
}

TEST(RarOldDecoderTest, Decodes20AudioChannelByChannel)
{
  // With all weights still 0 a channel's bytes are the running sum of its
  // negated deltas; four channels take the symbols in turn, and a table
  // set with two channels keeps the channel that is still in range.
  BitWriter bits;
  PutAudioTables20(bits, 4);
  int sums[4] = {};
  std::string expected;
  int channel = 0;
  int channels = 4;
  const auto delta = [&](int d) {
    AUDIO20.Put(bits, d);
    sums[channel] = (sums[channel] - d) & 0xFF;
    expected.push_back(static_cast<char>(sums[channel]));
    channel = (channel + 1) % channels;
  };
  for (int d : {1, 2, 3, 4, 5, 6})
    delta(d);
  ASSERT_EQ(channel, 2);
  AUDIO20.Put(bits, 256);
  PutAudioTables20(bits, 2);
  channels = 2;
  channel = 0; // 2 is out of range for two channels
  for (int d : {10, 20, 30})
    delta(d);
  ASSERT_EQ(channel, 1);
  AUDIO20.Put(bits, 256);
  PutAudioTables20(bits, 3);
  channels = 3; // 1 stays
  for (int d : {7, 8, 9})
    delta(d);
  EXPECT_EQ(Hex(DecodeOne(bits, 20, static_cast<int64_t>(expected.size()))), Hex(expected));
}

TEST(RarOldDecoderTest, KeepsThePpmBlockRulesOfTheHeader)
{
  struct Case
  {
    const char* label;
    std::vector<uint8_t> stream;
  };
  // Each header ends the member before a byte comes out: the model has no
  // memory yet, or order 1 stops it.
  const Case cases[] = {
      {"no restart before any model", {0x80, 0, 0, 0, 0, 0, 0}},
      {"order 1 frees the model", {0x80 | 0x20, 0x00, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases)
  {
    ArchiveDataIO io;
    Decompressor decompressor(io);
    ASSERT_TRUE(decompressor.Init());
    std::vector<uint8_t> packed = c.stream;
    packed.resize(packed.size() + 64, 0);
    std::vector<uint8_t> sink(64);
    io.SetUnpackFromMemory(packed.data(), static_cast<int>(packed.size()));
    io.SetUnpackToMemory(sink.data(), static_cast<int>(sink.size()));
    decompressor.destSize = 16;
    decompressor.DoUnpack(29, false);
    EXPECT_EQ(io.UnpackedWritten(), 0) << c.label;
  }

  // A model of 256 MiB for a lone member of 16 bytes is cut to what those
  // bytes can fill; a model a solid stream may go on with keeps its size.
  for (const bool alone : {true, false})
  {
    ArchiveDataIO io;
    Decompressor decompressor(io);
    ASSERT_TRUE(decompressor.Init());
    std::vector<uint8_t> packed = {0x80 | 0x20 | 5, 0xFF, 0, 0, 0, 0};
    packed.resize(packed.size() + 64, 0);
    std::vector<uint8_t> sink(64);
    io.SetUnpackFromMemory(packed.data(), static_cast<int>(packed.size()));
    io.SetUnpackToMemory(sink.data(), static_cast<int>(sink.size()));
    decompressor.destSize = 16;
    decompressor.memberEndsStream = alone;
    decompressor.DoUnpack(29, false);
    if (alone)
      EXPECT_LE(decompressor.PpmHeapSize(), size_t{3} << 20);
    else
      EXPECT_EQ(decompressor.PpmHeapSize(), size_t{256} << 20);
  }
}
