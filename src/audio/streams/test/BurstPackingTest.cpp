#include "audio/streams/AEBurstPacker.h"
#include "audio/streams/AEStreamInfo.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<uint8_t>;

Bytes ToBytes(const std::string& text)
{
  return Bytes(text.begin(), text.end());
}

// A stream encoded by ffmpeg from a 5.1 sine, and what its spdif muxer makes
// of it.
struct Encoded
{
  Bytes stream;
  Bytes reference;
};

Encoded Encode(const std::vector<std::string>& codec, const std::string& ext, int rate = 48000)
{
  testsupport::CTempFolder folder("pemtar-spdif");
  const std::string file = folder.Path("t." + ext);
  const std::string ref = folder.Path("ref.spdif");
  std::vector<std::string> args = {
      "ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=f=440:d=0.6:r=" + std::to_string(rate),
      "-ac",    "6"};
  args.insert(args.end(), codec.begin(), codec.end());
  args.push_back(file);
  EXPECT_EQ(testsupport::RunTool(args), 0);
  EXPECT_EQ(
      testsupport::RunTool({"ffmpeg", "-v", "error", "-i", file, "-c", "copy", "-f", "spdif", ref}),
      0);
  return {ToBytes(testsupport::ReadFile(file)), ToBytes(testsupport::ReadFile(ref))};
}

struct Packed
{
  std::vector<Bytes> frames;
  std::vector<Bytes> bursts;
  std::vector<AEStreamType> types;
};

// Feeds the stream in pieces of chunk bytes as a pass-through decoder does;
// the parser hands out one frame per call, so small pieces leave little in it
// at the end.
Packed Pack(const Bytes& stream, size_t chunk, bool coreOnly = false)
{
  CAEStreamInfo info;
  info.SetCoreOnly(coreOnly);
  CAEBurstPacker packer;
  Packed out;
  Bytes frame;
  for (size_t pos = 0; pos < stream.size();)
  {
    const unsigned size = static_cast<unsigned>(std::min(chunk, stream.size() - pos));
    pos += info.AddData(stream.data() + pos, size, frame);
    if (frame.empty())
      continue;
    out.frames.push_back(frame);
    out.types.push_back(info.GetDataType());
    packer.PackFrame(info, frame.data(), static_cast<unsigned>(frame.size()));
    if (packer.GetBurstSize())
    {
      out.bursts.emplace_back(packer.GetBurst(), packer.GetBurst() + packer.GetBurstSize());
      packer.ClearBurst();
    }
  }
  return out;
}

Bytes Join(const std::vector<Bytes>& parts)
{
  Bytes all;
  for (const Bytes& part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

unsigned Word(const uint8_t* at)
{
  return at[0] | at[1] << 8;
}

// Bursts of a muxed file, found by their preambles.
std::vector<size_t> Preambles(const Bytes& data)
{
  std::vector<size_t> at;
  for (size_t i = 0; i + 8 <= data.size(); i += 2)
    if (Word(&data[i]) == 0xF872 && Word(&data[i + 2]) == 0x4E1F)
      at.push_back(i);
  return at;
}

// The last frame of a stream stays in the parser until more bytes show
// where it ends, so the output may lack the reference's last bursts.
void ExpectPrefixOf(const Bytes& ours, const Bytes& reference, size_t burstBytes)
{
  ASSERT_FALSE(ours.empty());
  ASSERT_LE(ours.size(), reference.size());
  EXPECT_LE(reference.size() - ours.size(), 2 * burstBytes);
  EXPECT_TRUE(std::equal(ours.begin(), ours.end(), reference.begin()));
}

TEST(BurstPackingTest, Ac3AndDtsMatchTheSpdifMuxerByteForByte)
{
  struct Case
  {
    std::vector<std::string> codec;
    std::string ext;
    AEStreamType type;
    size_t burst;
  };
  const Case cases[] = {
      {{"-c:a", "ac3"}, "ac3", AE_STREAM_AC3, 6144},
      {{"-c:a", "dca", "-strict", "-2"}, "dts", AE_STREAM_DTS_512, 2048},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.ext);
    const Encoded enc = Encode(c.codec, c.ext);
    const Packed packed = Pack(enc.stream, 16);
    ASSERT_FALSE(packed.types.empty());
    EXPECT_EQ(packed.types.front(), c.type);
    for (const Bytes& burst : packed.bursts)
      EXPECT_EQ(burst.size(), c.burst);
    ExpectPrefixOf(Join(packed.bursts), enc.reference, c.burst);
  }
}

TEST(BurstPackingTest, Eac3BurstsMatchTheSpdifMuxer)
{
  const Encoded enc = Encode({"-c:a", "eac3"}, "eac3");
  const Packed packed = Pack(enc.stream, 16);
  ASSERT_FALSE(packed.bursts.empty());
  const std::vector<size_t> ref = Preambles(enc.reference);
  ASSERT_GE(ref.size(), packed.bursts.size());
  for (size_t i = 0; i < packed.bursts.size(); ++i)
  {
    const Bytes& burst = packed.bursts[i];
    ASSERT_EQ(burst.size(), 24576u);
    const uint8_t* theirs = &enc.reference[ref[i]];
    if (i + 1 < ref.size())
    {
      EXPECT_EQ(ref[i + 1] - ref[i], burst.size());
    }
    const unsigned length = Word(&burst[6]);
    EXPECT_EQ(Word(&burst[4]), Word(theirs + 4));
    EXPECT_EQ(length, Word(theirs + 6));
    EXPECT_EQ(Word(&burst[4]), 21u);
    EXPECT_TRUE(std::equal(burst.begin(), burst.begin() + 8 + length, theirs));
  }
}

TEST(BurstPackingTest, TrueHdGathersTwentyFourUnitsIntoOneMatFrame)
{
  const Encoded enc = Encode({"-c:a", "truehd", "-strict", "-2"}, "thd");
  const Packed packed = Pack(enc.stream, 16);
  ASSERT_FALSE(packed.bursts.empty());
  EXPECT_EQ(packed.types.front(), AE_STREAM_TRUEHD);
  EXPECT_EQ(packed.bursts.size(), packed.frames.size() / 24);

  // The muxer holds back its last, unfinished MAT frame.
  const std::vector<size_t> ref = Preambles(enc.reference);
  ASSERT_GE(ref.size() + 1, packed.bursts.size());
  for (size_t i = 0; i < std::min(ref.size(), packed.bursts.size()); ++i)
  {
    const Bytes& burst = packed.bursts[i];
    ASSERT_EQ(burst.size(), 61440u);
    if (i + 1 < ref.size())
    {
      EXPECT_EQ(ref[i + 1] - ref[i], burst.size());
    }
    EXPECT_EQ(Word(&burst[4]), Word(&enc.reference[ref[i] + 4]));
    EXPECT_EQ(Word(&burst[6]), Word(&enc.reference[ref[i] + 6]));
    EXPECT_EQ(Word(&burst[4]), 22u);
    EXPECT_EQ(Word(&burst[6]), 61424u);
    // Every unit lies in its slot, swapped like the rest of the payload.
    for (size_t unit = 0; unit < 24; ++unit)
    {
      const Bytes& frame = packed.frames[i * 24 + unit];
      const size_t slot = unit == 0 ? 28 : unit == 12 ? 30728 : unit * 2560;
      Bytes swapped(frame.size() + 1, 0);
      for (size_t b = 0; b + 1 < frame.size(); b += 2)
      {
        swapped[b] = frame[b + 1];
        swapped[b + 1] = frame[b];
      }
      EXPECT_TRUE(std::equal(swapped.begin(), swapped.begin() + (frame.size() & ~size_t{1}),
                             burst.begin() + slot))
          << "unit " << unit;
    }
    EXPECT_EQ(burst[8], 0x9E);
    EXPECT_EQ(burst[9], 0x07);
  }
}

TEST(BurstPackingTest, OneByteAtATimeGivesTheSameBursts)
{
  const std::pair<std::vector<std::string>, std::string> codecs[] = {
      {{"-c:a", "ac3"}, "ac3"},
      {{"-c:a", "eac3"}, "eac3"},
      {{"-c:a", "dca", "-strict", "-2"}, "dts"},
      {{"-c:a", "truehd", "-strict", "-2"}, "thd"},
  };
  for (const auto& [codec, ext] : codecs)
  {
    SCOPED_TRACE(ext);
    const Encoded enc = Encode(codec, ext);
    const Packed whole = Pack(enc.stream, 1024);
    const Packed bytewise = Pack(enc.stream, 1);
    ASSERT_FALSE(whole.frames.empty());
    // Fed whole, more frames may still wait in the parser at the end.
    ASSERT_LE(whole.frames.size(), bytewise.frames.size());
    EXPECT_TRUE(std::equal(whole.frames.begin(), whole.frames.end(), bytewise.frames.begin()));
    EXPECT_TRUE(std::equal(whole.bursts.begin(), whole.bursts.end(), bytewise.bursts.begin()));
  }
}

TEST(BurstPackingTest, Ac3FrameSizesAndChannelsFromTheHeader)
{
  struct Case
  {
    int rate;
    size_t frameBytes;
  };
  for (const Case c : {Case{48000, 1792}, Case{32000, 2688}})
  {
    SCOPED_TRACE(c.rate);
    testsupport::CLogCapture log;
    const Encoded enc = Encode({"-c:a", "ac3", "-b:a", "448k"}, "ac3", c.rate);
    CAEStreamInfo info;
    Bytes frame;
    size_t pos = 0;
    while (frame.empty() && pos < enc.stream.size())
      pos += info.AddData(enc.stream.data() + pos, static_cast<unsigned>(enc.stream.size() - pos),
                          frame);
    ASSERT_EQ(frame.size(), c.frameBytes);
    EXPECT_EQ(info.GetChannels(), 6u);
    EXPECT_EQ(info.GetSampleRate(), static_cast<unsigned>(c.rate));
    EXPECT_EQ(info.GetOutputRate(), static_cast<unsigned>(c.rate));
    EXPECT_EQ(info.GetOutputChannels(), 2u);
    EXPECT_TRUE(log.Has("AC3 stream detected (6 channels, " + std::to_string(c.rate) + "Hz)"));

    uint8_t burst[6144];
    ASSERT_EQ(WriteAc3Burst(frame.data(), static_cast<unsigned>(frame.size()), burst), 6144);
    EXPECT_EQ(Word(burst + 6), c.frameBytes * 8);
    EXPECT_TRUE(
        std::all_of(burst + 8 + c.frameBytes, burst + 6144, [](uint8_t b) { return b == 0; }));
  }
}

} // namespace
