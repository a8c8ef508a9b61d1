/*
 * Checks that compressed audio is cut into frames and wrapped into IEC 61937 bursts as ffmpeg's
 * spdif muxer does it. Encode runs the ffmpeg tool twice, once for the stream and once for the
 * muxed reference. Pack sends the stream through CAEStreamInfo and each frame on to
 * CAEBurstPacker, while Parse stops at the parser and keeps its reported parameters. Cases the
 * encoder is not asked for come from headers built or patched by hand, and the burst writers are
 * also called directly. Comparisons allow for frames that the parser or the muxer still holds at
 * the end.
 */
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
  // The function returns a value, so a failing tool can only be recorded here; callers assert that
  // frames or bursts came out.
  EXPECT_EQ(testsupport::RunTool(args), 0);
  EXPECT_EQ(
      testsupport::RunTool({"ffmpeg", "-v", "error", "-i", file, "-c", "copy", "-f", "spdif", ref}),
      0);
  // Both files are read into memory before the folder goes out of scope.
  return {ToBytes(testsupport::ReadFile(file)), ToBytes(testsupport::ReadFile(ref))};
}

// types runs parallel to frames, but bursts can be shorter: a format may gather several frames
// into one burst.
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
    // AddData returns how many bytes it took, which may be fewer than offered; the rest is offered
    // again in the next round. An empty frame means that none was completed.
    pos += info.AddData(stream.data() + pos, size, frame);
    if (frame.empty())
      continue;
    out.frames.push_back(frame);
    out.types.push_back(info.GetDataType());
    packer.PackFrame(info, frame.data(), static_cast<unsigned>(frame.size()));
    // The size stays 0 while the packer is still gathering frames. The burst is copied before it
    // is cleared, as the pointer leads into the packer.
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
  // Low byte first: the bytes 0x72 0xF8 read as 0xF872.
  return at[0] | at[1] << 8;
}

// Bursts of a muxed file, found by their preambles.
std::vector<size_t> Preambles(const Bytes& data)
{
  std::vector<size_t> at;
  // Bursts consist of 16-bit words, so only even offsets count, and a preamble needs all four of
  // its words, 8 bytes.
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
  // Must hold before the next two checks: the subtraction is unsigned, and std::equal reads as
  // many reference bytes as ours has.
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
  // A burst lasts as long as its frame, carried as 16-bit stereo: 1536 samples times 4 bytes give
  // 6144 for AC-3, 512 times 4 give 2048 for DTS.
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
    // Four times the 6144 bytes of AC-3, since E-AC-3 is carried at four times the sample rate.
    ASSERT_EQ(burst.size(), 24576u);
    const uint8_t* theirs = &enc.reference[ref[i]];
    // The distance between two reference preambles is the muxer's burst length; the last one has
    // no successor to measure against.
    if (i + 1 < ref.size())
    {
      EXPECT_EQ(ref[i + 1] - ref[i], burst.size());
    }
    // The fourth preamble word is the payload length, here in bytes, whereas AC-3 and DTS give it
    // in bits.
    const unsigned length = Word(&burst[6]);
    EXPECT_EQ(Word(&burst[4]), Word(theirs + 4));
    EXPECT_EQ(length, Word(theirs + 6));
    EXPECT_EQ(Word(&burst[4]), 21u);
    // Compares preamble and payload only, not the padding after them.
    EXPECT_TRUE(std::equal(burst.begin(), burst.begin() + 8 + length, theirs));
  }
}

TEST(BurstPackingTest, TrueHdGathersTwentyFourUnitsIntoOneMatFrame)
{
  const Encoded enc = Encode({"-c:a", "truehd", "-strict", "-2"}, "thd");
  const Packed packed = Pack(enc.stream, 16);
  ASSERT_FALSE(packed.bursts.empty());
  EXPECT_EQ(packed.types.front(), AE_STREAM_TRUEHD);
  // The division drops an unfinished group. At 48 kHz a unit holds 40 samples, so 24 units last 20
  // ms, which is 61440 bytes at 192 kHz with eight 16-bit channels.
  EXPECT_EQ(packed.bursts.size(), packed.frames.size() / 24);

  // The muxer holds back its last, unfinished MAT frame.
  const std::vector<size_t> ref = Preambles(enc.reference);
  // The reference may therefore be one burst short, and the loop covers only the bursts that both
  // sides have.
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
    // The length is in bytes and leaves 16 of the 61440: the 8-byte preamble and 8 more.
    EXPECT_EQ(Word(&burst[6]), 61424u);
    // Every unit lies in its slot, swapped like the rest of the payload.
    for (size_t unit = 0; unit < 24; ++unit)
    {
      // Units are numbered through the whole stream: unit 3 of the second burst is frame 27.
      const Bytes& frame = packed.frames[i * 24 + unit];
      // Slots lie 2560 bytes apart, and 24 of them make 61440. Unit 0 starts at 28 to clear the
      // preamble and the opening of the MAT frame, unit 12 at 30720 + 8.
      const size_t slot = unit == 0 ? 28 : unit == 12 ? 30728 : unit * 2560;
      // The spare byte and the rounding to an even size below keep an odd last byte out of the
      // comparison, as it has no partner to swap with.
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
    // The MAT frame begins directly after the 8-byte preamble, with its bytes swapped too.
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
    // With single bytes every header and every frame is split over many calls, so the parser has
    // to keep its state between them.
    const Packed bytewise = Pack(enc.stream, 1);
    ASSERT_FALSE(whole.frames.empty());
    // Fed whole, more frames may still wait in the parser at the end.
    ASSERT_LE(whole.frames.size(), bytewise.frames.size());
    EXPECT_TRUE(std::equal(whole.frames.begin(), whole.frames.end(), bytewise.frames.begin()));
    // The same leading frames lead to the same leading bursts, so these too are a prefix of the
    // bytewise result.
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
  // A frame always carries 1536 samples, so a lower rate makes it longer: 448000 * 1536 / 48000 is
  // 14336 bits or 1792 bytes, and at 32 kHz it is 2688.
  for (const Case c : {Case{48000, 1792}, Case{32000, 2688}})
  {
    SCOPED_TRACE(c.rate);
    testsupport::CLogCapture log;
    const Encoded enc = Encode({"-c:a", "ac3", "-b:a", "448k"}, "ac3", c.rate);
    CAEStreamInfo info;
    Bytes frame;
    size_t pos = 0;
    // Offers all remaining bytes each time and stops at the first frame.
    while (frame.empty() && pos < enc.stream.size())
      pos += info.AddData(enc.stream.data() + pos, static_cast<unsigned>(enc.stream.size() - pos),
                          frame);
    ASSERT_EQ(frame.size(), c.frameBytes);
    EXPECT_EQ(info.GetChannels(), 6u);
    EXPECT_EQ(info.GetSampleRate(), static_cast<unsigned>(c.rate));
    EXPECT_EQ(info.GetOutputRate(), static_cast<unsigned>(c.rate));
    // The burst travels as two-channel 16-bit audio, however many channels the stream has.
    EXPECT_EQ(info.GetOutputChannels(), 2u);
    EXPECT_TRUE(log.Has("AC3 stream detected (6 channels, " + std::to_string(c.rate) + "Hz)"));

    uint8_t burst[6144];
    ASSERT_EQ(WriteAc3Burst(frame.data(), static_cast<unsigned>(frame.size()), burst), 6144);
    // The length is in bits: 1792 bytes give 14336.
    EXPECT_EQ(Word(burst + 6), c.frameBytes * 8);
    EXPECT_TRUE(
        std::all_of(burst + 8 + c.frameBytes, burst + 6144, [](uint8_t b) { return b == 0; }));
  }
}

// Feeds everything and keeps the parser's state after the last frame.
struct Parsed
{
  std::vector<Bytes> frames;
  AEStreamType type = AE_STREAM_NONE;
  // rate and channels describe the audio itself, iecRate and iecChannels the link that carries it.
  // All stay 0 if no frame is found.
  unsigned rate = 0, iecRate = 0, iecChannels = 0, channels = 0, period = 0, perBurst = 0;
};

Parsed Parse(const Bytes& stream, bool coreOnly = false)
{
  CAEStreamInfo info;
  info.SetCoreOnly(coreOnly);
  Parsed out;
  Bytes frame;
  for (size_t pos = 0; pos < stream.size();)
  {
    // Works like Pack, with a fixed piece of 256 bytes and without the packer. The fields are
    // overwritten at each frame, so the last one counts.
    pos += info.AddData(stream.data() + pos,
                        static_cast<unsigned>(std::min<size_t>(256, stream.size() - pos)), frame);
    if (frame.empty())
      continue;
    out.frames.push_back(frame);
    out.type = info.GetDataType();
    out.rate = info.GetSampleRate();
    out.iecRate = info.GetOutputRate();
    out.iecChannels = info.GetOutputChannels();
    out.channels = info.GetChannels();
    out.period = info.GetDTSPeriodFrames();
    out.perBurst = info.GetFramesPerBurst();
  }
  return out;
}

// Splits a DTS core stream into its frames (all of one size from ffmpeg).
std::vector<Bytes> DtsFrames(const Bytes& stream)
{
  // The 14-bit field stores the size minus one: 2 bits of byte 5, all of byte 6 and the upper 4
  // bits of byte 7. With 0, 0x3F and 0xF0 it reads 0x3FF, a frame of 1024 bytes. The stream must
  // begin at a frame.
  const unsigned size = ((stream[5] & 3) << 12 | stream[6] << 4 | stream[7] >> 4) + 1;
  std::vector<Bytes> frames;
  // An incomplete frame at the end is left out.
  for (size_t pos = 0; pos + size <= stream.size(); pos += size)
    frames.emplace_back(stream.begin() + pos, stream.begin() + pos + size);
  return frames;
}

// A DTS-HD extension substream of the given size (16-bit size field).
Bytes Extension(unsigned size)
{
  Bytes ext(size, 0);
  // The field holds the size minus one, split 5, 8 and 3 bits over bytes 6 to 8. For 64 bytes it
  // is 63, stored as 0, 7 and 0xE0.
  const unsigned field = size - 1;
  ext[0] = 0x64;
  ext[1] = 0x58;
  ext[2] = 0x20;
  ext[3] = 0x25;
  ext[6] = (field >> 11) & 31;
  ext[7] = (field >> 3) & 0xFF;
  ext[8] = (field & 7) << 5;
  return ext;
}

Bytes WithExtensions(const std::vector<Bytes>& cores, const Bytes& ext)
{
  Bytes out;
  // Each core is followed by its own copy of the extension; an empty one simply joins the cores.
  for (const Bytes& core : cores)
  {
    out.insert(out.end(), core.begin(), core.end());
    out.insert(out.end(), ext.begin(), ext.end());
  }
  return out;
}

TEST(BurstPackingTest, DtsHdCarriesItsSubstreamHeaderOrOnlyTheCore)
{
  const Encoded enc = Encode({"-c:a", "dca", "-strict", "-2"}, "dts");
  const std::vector<Bytes> cores = DtsFrames(enc.stream);
  ASSERT_GT(cores.size(), 4u);
  const Bytes hd = WithExtensions(cores, Extension(64));
  const unsigned frameBytes = static_cast<unsigned>(cores[0].size()) + 64;

  const Parsed full = Parse(hd);
  ASSERT_FALSE(full.frames.empty());
  EXPECT_EQ(full.type, AE_STREAM_DTSHD);
  EXPECT_EQ(full.frames[0].size(), frameBytes);
  EXPECT_EQ(full.iecRate, 192000u);
  EXPECT_EQ(full.iecChannels, 8u);
  EXPECT_EQ(full.channels, 8u);
  // A core of 512 samples lasts 10.67 ms at 48 kHz. Eight channels at 192 kHz equal 768000 stereo
  // frames a second, so 8192 of them pass in that time.
  EXPECT_EQ(full.period, 8192u);

  const Packed packed = Pack(hd, 256);
  ASSERT_FALSE(packed.bursts.empty());
  const Bytes& burst = packed.bursts[0];
  ASSERT_EQ(burst.size(), 8192u * 4);
  // Type 17 with the period code in the upper byte: 8192 is 512 * 2^4, hence 4.
  EXPECT_EQ(Word(&burst[4]), 17u | 4u << 8);
  // The payload includes the 12-byte header checked below and is rounded so that payload plus 8 is
  // a multiple of 16. A frame of 1070 bytes would give 1082 + 8 = 1090, rounded to 1104, and a
  // length of 1096.
  EXPECT_EQ(Word(&burst[6]), ((frameBytes + 12 + 23) & 0xFFF0) - 8);
  const uint8_t header[12] = {0x00,
                              0x01,
                              0,
                              0,
                              0,
                              0,
                              0,
                              0,
                              0xFE,
                              0xFE,
                              static_cast<uint8_t>(frameBytes & 0xFF),
                              static_cast<uint8_t>(frameBytes >> 8)};
  // Ten fixed bytes, then the frame size with its low byte first: 1070 would be stored as 0x2E
  // 0x04. The core follows at once, its bytes swapped in pairs.
  EXPECT_TRUE(std::equal(header, header + 12, burst.begin() + 8));
  EXPECT_EQ(burst[8 + 12], cores[0][1]);
  EXPECT_EQ(burst[8 + 13], cores[0][0]);

  // In core-only mode the extension is stripped, so the frame equals the plain core and the link
  // falls back to 48 kHz stereo with 2048-byte bursts.
  const Parsed core = Parse(hd, true);
  ASSERT_FALSE(core.frames.empty());
  EXPECT_EQ(core.type, AE_STREAM_DTSHD_CORE);
  EXPECT_EQ(core.frames[0], cores[0]);
  EXPECT_EQ(core.iecRate, 48000u);
  EXPECT_EQ(core.iecChannels, 2u);
  const Packed coreBursts = Pack(hd, 256, true);
  ASSERT_FALSE(coreBursts.bursts.empty());
  EXPECT_EQ(coreBursts.bursts[0].size(), 2048u);
  EXPECT_EQ(Word(&coreBursts.bursts[0][4]), 11u);
}

TEST(BurstPackingTest, StreamParametersFromSyntheticHeaders)
{
  // E-AC-3 with one audio block per frame: six frames make a burst.
  Bytes eac3;
  // Thirteen frames give two bursts of six, and one more is left waiting in the packer.
  for (int i = 0; i < 13; ++i)
  {
    Bytes frame(512, 0);
    frame[0] = 0x0B;
    frame[1] = 0x77;
    frame[2] = 0x00;
    // The field stores words minus one: 0xFF stands for 256 words, 512 bytes.
    frame[3] = 0xFF; // 256 words
    frame[4] = 0x00; // 48 kHz, one block
    frame[5] = 16 << 3;
    eac3.insert(eac3.end(), frame.begin(), frame.end());
  }
  const Parsed e = Parse(eac3);
  EXPECT_EQ(e.type, AE_STREAM_EAC3);
  EXPECT_EQ(e.perBurst, 6u);
  EXPECT_EQ(e.iecRate, 4u * 48000);
  const Packed ep = Pack(eac3, 64);
  ASSERT_EQ(ep.frames.size(), 13u);
  ASSERT_EQ(ep.bursts.size(), 2u);
  EXPECT_EQ(Word(&ep.bursts[0][6]), 6u * 512);

  // 14-bit DTS: a 2048-byte core field is 2336 bytes of stream.
  Bytes dts14;
  for (int i = 0; i < 3; ++i)
  {
    // Each 16-bit word carries 14 bits of data: 2048 / 14 is 146 whole groups, and 146 * 16 bytes
    // make 2336.
    Bytes frame(2336, 0);
    const uint8_t header[] = {0x1F, 0xFF, 0xE8, 0x00, 0x07, 0xF0, 0x3C,
                              0x7F, 0x3C, 0x9D, 0x00, 0x00, 0x00};
    std::copy(std::begin(header), std::end(header), frame.begin());
    dts14.insert(dts14.end(), frame.begin(), frame.end());
  }
  const Parsed d = Parse(dts14);
  ASSERT_FALSE(d.frames.empty());
  EXPECT_EQ(d.frames[0].size(), 2336u);
  EXPECT_EQ(d.type, AE_STREAM_DTS_512);
  EXPECT_EQ(d.rate, 48000u);
  EXPECT_EQ(d.channels, 5u);
}

TEST(BurstPackingTest, TrueHdRateCodes)
{
  struct Case
  {
    int rate;
    unsigned iecRate;
  };
  // The link runs at four times the sample rate in both rate families, always with eight channels.
  for (const Case c : {Case{48000, 192000}, Case{44100, 176400}})
  {
    SCOPED_TRACE(c.rate);
    const Encoded enc = Encode({"-c:a", "truehd", "-strict", "-2"}, "thd", c.rate);
    const Parsed p = Parse(enc.stream);
    ASSERT_FALSE(p.frames.empty());
    EXPECT_EQ(p.type, AE_STREAM_TRUEHD);
    EXPECT_EQ(p.rate, static_cast<unsigned>(c.rate));
    EXPECT_EQ(p.iecRate, c.iecRate);
    EXPECT_EQ(p.iecChannels, 8u);
    EXPECT_EQ(p.channels, 6u);
  }
}

TEST(BurstPackingTest, BurstWriters)
{
  Bytes frame(2048);
  // Neighbouring bytes differ, so a missing or doubled swap shows up.
  for (size_t i = 0; i < frame.size(); ++i)
    frame[i] = static_cast<uint8_t>(i * 7 + 1);
  // Prefilled with 0xAA, so the zeros checked later must have been written as padding.
  Bytes out(65536, 0xAA);

  // A frame that fills its burst goes without preamble.
  ASSERT_EQ(WriteDtsBurst(frame.data(), 2048, out.data(), false, 2048, 11), 2048);
  EXPECT_EQ(out[0], frame[1]);
  EXPECT_EQ(out[1], frame[0]);
  EXPECT_EQ(out[2047], frame[2046]);

  // Little-endian data is copied as it is.
  ASSERT_EQ(WriteDtsBurst(frame.data(), 1000, out.data(), true, 2048, 11), 2048);
  // 1000 bytes are announced as 8000 bits, and the padding starts at 8 + 1000.
  EXPECT_EQ(Word(&out[4]), 11u);
  EXPECT_EQ(Word(&out[6]), 8000u);
  EXPECT_TRUE(std::equal(frame.begin(), frame.begin() + 1000, out.begin() + 8));
  EXPECT_TRUE(
      std::all_of(out.begin() + 1008, out.begin() + 2048, [](uint8_t b) { return b == 0; }));

  // 2045 bytes plus the 8-byte preamble exceed 2048, and only a frame of exactly 2048 may go
  // without one, so nothing is written and the result is 0.
  EXPECT_EQ(WriteDtsBurst(frame.data(), 2045, out.data(), false, 2048, 11), 0);
  // A period of 32768 is refused. One of 512 gives 512 * 4 = 2048 bytes and period code 0, leaving
  // the bare type 17.
  EXPECT_EQ(WriteDtsHdBurst(frame.data(), 100, out.data(), 32768), 0);
  ASSERT_EQ(WriteDtsHdBurst(frame.data(), 100, out.data(), 512), 2048);
  EXPECT_EQ(Word(&out[4]), 17u);
  // The writer adds no 12-byte header of its own: 100 + 8 is rounded up to 112, less 8 gives 104.
  EXPECT_EQ(Word(&out[6]), 112u - 8);
  // The burst has its full fixed size whatever the payload length.
  EXPECT_EQ(WriteTrueHdBurst(frame.data(), 0, out.data()), 61440);

  // An odd frame ends in a word whose low byte is 0; bsmod goes into Pc.
  Bytes ac3(101, 0);
  ac3[5] = 0x05;
  ac3[100] = 0x5A;
  ASSERT_EQ(WriteAc3Burst(ac3.data(), 101, out.data()), 6144);
  EXPECT_EQ(Word(&out[4]), 1u | 5u << 8);
  // Byte 100 of the frame pairs with a zero; swapped, the zero comes first at 8 + 100 and the data
  // byte lands at 109.
  EXPECT_EQ(out[108], 0x00);
  EXPECT_EQ(out[109], 0x5A);
}

TEST(BurstPackingTest, OversizedFramesAreDroppedOrLoseSync)
{
  testsupport::CLogCapture log;
  const Encoded enc = Encode({"-c:a", "dca", "-strict", "-2"}, "dts");
  const std::vector<Bytes> cores = DtsFrames(enc.stream);

  // User-defined channel arrangements count as two channels, logged once.
  std::vector<Bytes> odd = cores;
  for (Bytes& core : odd)
  {
    // Writes the 6-bit arrangement code 20 across two bytes, 5 into the low half of byte 7 and 0
    // into the top of byte 8. The upper half of byte 7 belongs to the frame size and must stay.
    core[7] = (core[7] & 0xF0) | (20 >> 2);
    core[8] = (core[8] & 0x3F) | ((20 & 3) << 6);
  }
  const Parsed p = Parse(WithExtensions(odd, {}));
  ASSERT_FALSE(p.frames.empty());
  // Two for the arrangement plus one for the low-frequency channel.
  EXPECT_EQ(p.channels, 3u);
  EXPECT_EQ(log.Count("user-defined channel arrangement"), 1u);

  // A substream claiming up to 2^20 bytes could never fit the buffer.
  Bytes huge = Extension(64);
  // This bit selects the wider size field, which then runs through bytes 6 to 9.
  huge[5] = 0x20;
  huge[6] = 0x01;
  huge[7] = 0xFF;
  huge[8] = 0xFF;
  huge[9] = 0xE0;
  const Parsed h = Parse(WithExtensions(cores, huge));
  for (const Bytes& frame : h.frames)
    EXPECT_LE(frame.size(), CAEStreamInfo::BufferBytes);
  // The extension is not accepted, so the stream must not be reported as DTS-HD.
  EXPECT_NE(h.type, AE_STREAM_DTSHD);

  // A 1024-sample core with an extension has a 16384-frame period: its
  // 65536-byte burst does not fit the packer.
  std::vector<Bytes> longCores = cores;
  for (Bytes& core : longCores)
  {
    // The block count spans the last bit of byte 4 and the top 6 bits of byte 5; 31 means 32
    // blocks of 32 samples, 1024. The low 2 bits of byte 5 are part of the frame size and are
    // kept.
    core[4] &= 0xFE;
    core[5] = static_cast<uint8_t>(31 << 2 | (core[5] & 3));
  }
  const Packed lp = Pack(WithExtensions(longCores, Extension(64)), 256);
  // Parsing is unaffected; it is the packer that turns these frames down.
  EXPECT_FALSE(lp.frames.empty());
  EXPECT_TRUE(lp.bursts.empty());
  EXPECT_TRUE(log.Has("does not fit a period of 16384 frames"));

  // A TrueHD unit beyond its slot is left out.
  const Encoded thd = Encode({"-c:a", "truehd", "-strict", "-2"}, "thd");
  CAEStreamInfo info;
  Bytes frame;
  for (size_t pos = 0; frame.empty() && pos < thd.stream.size();)
    pos += info.AddData(thd.stream.data() + pos, 64, frame);
  // The real frame serves only to put info into its TrueHD state; the units packed below are made
  // up.
  ASSERT_EQ(info.GetDataType(), AE_STREAM_TRUEHD);
  CAEBurstPacker packer;
  const Bytes big(3000, 0x33);
  // At 3000 bytes each unit exceeds its 2560-byte slot. Dropped units still count, so the 24th
  // completes the burst.
  for (int unit = 0; unit < 24; ++unit)
    packer.PackFrame(info, big.data(), static_cast<unsigned>(big.size()));
  ASSERT_EQ(packer.GetBurstSize(), 61440);
  EXPECT_TRUE(log.Has("TrueHD unit of 3000 bytes dropped"));
  // A position inside the slot of unit 0: it holds 0, not the 0x33 of the dropped data.
  EXPECT_EQ(packer.GetBurst()[28 + 100], 0);
}

} // namespace
