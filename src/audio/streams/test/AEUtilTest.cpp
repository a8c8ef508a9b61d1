/*
 * Checks the sample arithmetic, the peak limiter and the mappings between engine and FFmpeg
 * numbers. The array operations run at every offset within a 16-byte group and at lengths around
 * multiples of four, so that grouped and single-sample handling must agree. The limiter is driven
 * frame by frame, because its gain depends on the frames before. The mapping tests go both ways
 * where the mapping can be reversed.
 */
#include "audio/streams/AEUtil.h"
#include "audio/streams/AEPeakLimiter.h"
#include "settings/AdvancedSettings.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

extern "C"
{
#include <libavutil/samplefmt.h>
}

namespace
{

// Every start alignment and the lengths around the groups of four: a
// sample's result must not depend on where it lies.
template<class Operation>
void ForEveryPosition(Operation operation)
{
  // The largest start, 3, plus the largest length, 61, reaches 64 floats and stays inside the
  // storage.
  alignas(16) float storage[64 + 8];
  for (unsigned start = 0; start < 4; ++start)
  {
    for (unsigned length : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 61u})
      operation(storage + start, length);
  }
}

TEST(AEUtil, ArrayOperationsGiveOneValueEverywhere)
{
  ForEveryPosition([](float* data, unsigned length) {
    // The source is read from its second element, so values are stored at i + 1 and the vector is
    // longer than the run.
    std::vector<float> source(length + 4);
    for (unsigned i = 0; i < length; ++i)
    {
      data[i] = 0.25f;
      source[i + 1] = 0.5f;
    }
    CAEUtil::ScaleSamples(data, length, 3.0f);
    for (unsigned i = 0; i < length; ++i)
      ASSERT_EQ(data[i], 0.75f) << length << " at " << i;
    // An unaligned source beside an aligned destination.
    CAEUtil::MixSamples(data, source.data() + 1, 0.5f, length);
    // 0.25 * 3 = 0.75, then 0.75 + 0.5 * 0.5 = 1.0. All of these are exact in binary, so equality
    // can be asked for.
    for (unsigned i = 0; i < length; ++i)
      ASSERT_EQ(data[i], 1.0f) << length << " at " << i;
  });

  struct Case
  {
    float in, out;
  };
  // The expected values follow x * (27 + x * x) / (27 + 9 * x * x): for 2 that is 2 * 31 / 63. The
  // curve reaches 1 at x = 3, and larger inputs stay there.
  const Case clips[] = {{0.5f, 0.5f * 27.25f / 29.25f},
                        {2.0f, 62.0f / 63.0f},
                        {3.0f, 1.0f},
                        {5.0f, 1.0f},
                        {-5.0f, -1.0f},
                        {-2.0f, -62.0f / 63.0f},
                        {0.0f, 0.0f}};
  for (const Case& c : clips)
  {
    ForEveryPosition([&c](float* data, unsigned length) {
      std::fill(data, data + length, c.in);
      CAEUtil::SoftClip(data, length);
      for (unsigned i = 0; i < length; ++i)
        ASSERT_NEAR(data[i], c.out, 1e-6f) << c.in << " at " << i << " of " << length;
      // The tolerance above allows a small error against the formula, but all positions must have
      // the identical value.
      for (unsigned i = 1; i < length; ++i)
        ASSERT_EQ(data[i], data[0]) << c.in;
    });
  }
  EXPECT_NEAR(CAEUtil::SoftClip(0.5f), 0.4658f, 1e-4f);
}

TEST(AEPeakLimiter, HoldsThenReleasesBackToTheAmplification)
{
  CAdvancedSettings& settings = CAdvancedSettings::GetInstance();
  settings.Initialize();
  // Fixed here because the frame counts below are derived from them.
  settings.limiterHold = 0.025f;
  settings.limiterRelease = 0.1f;

  CAEPeakLimiter limiter;
  limiter.SetAmplification(2.0f);
  limiter.SetSamplerate(48000);
  const float peak[2] = {0.8f, -0.3f};
  const float quiet[2] = {0.1f, 0.1f};
  const float* frame = peak;
  // 0.8 amplified by 2 would exceed 1, so the gain falls to 1 / 0.8 = 1.25.
  EXPECT_FLOAT_EQ(limiter.Run(&frame, 2, 0, false), 1.25f);

  // 0.025 s at 48 kHz: 1200 frames at the reduced gain (the peak frame
  // itself took the first).
  frame = quiet;
  // Starts at 1 for the peak frame; 1200 quiet frames follow at the same gain. The bound ends the
  // loop if the gain never moves.
  int held = 1;
  while (limiter.Run(&frame, 2, 0, false) == 1.25f && held < 10000)
    ++held;
  EXPECT_EQ(held, 1201);

  // Then the gain rises over about the release time and stops at 2.
  int released = 1;
  float gain = 0.0f;
  while ((gain = limiter.Run(&frame, 2, 0, false)) < 2.0f && released < 100000)
  {
    EXPECT_GT(gain, 1.25f);
    ++released;
  }
  EXPECT_FLOAT_EQ(gain, 2.0f);
  EXPECT_NEAR(released, 0.1 * 48000, 48);

  // Planar frames: the sample at the offset of each plane.
  CAEPeakLimiter planar;
  planar.SetAmplification(4.0f);
  const float left[3] = {0.0f, 0.0f, 0.1f};
  const float right[3] = {0.0f, 0.0f, -0.5f};
  const float* planes[2] = {left, right};
  // Offset 2 selects 0.1 and -0.5. The larger magnitude decides, whatever its sign: 1 / 0.5 = 2,
  // below the amplification of 4.
  EXPECT_FLOAT_EQ(planar.Run(planes, 2, 2, true), 2.0f);
}

TEST(AEUtil, FFmpegMapsBothWays)
{
  const CAEChannelInfo surround71(AE_CH_LAYOUT_7_1);
  // 0x3F covers the six 5.1 channels with the back pair; the side pair adds 0x200 and 0x400.
  EXPECT_EQ(CAEUtil::ToFFmpegChannelMask(surround71), 0x63Fu);
  EXPECT_EQ(CAEUtil::FromFFmpegChannelMask(0x3F).ToText(), "FL,FR,FC,LFE,BL,BR");
  EXPECT_EQ(CAEUtil::FromFFmpegChannelMask(0x8000).ToText(), "TBL");
  EXPECT_EQ(CAEUtil::FromFFmpegChannelMask(0x3FFFF).Count(), 18u);
  // Bits beyond the table are ignored, and channels without a bit have 0.
  EXPECT_EQ(CAEUtil::FromFFmpegChannelMask(0x40000 | 0x80000000ULL).Count(), 0u);
  for (AEChannel none : {AE_CH_RAW, AE_CH_BLOC, AE_CH_BROC, AE_CH_UNKNOWN1})
    EXPECT_EQ(CAEUtil::ToFFmpegChannel(none), 0u);
  // Takes each of the 18 known bits alone, up to 0x20000, through both directions.
  for (uint64_t bit = 1; bit < 0x40000; bit <<= 1)
  {
    const CAEChannelInfo one = CAEUtil::FromFFmpegChannelMask(bit);
    ASSERT_EQ(one.Count(), 1u);
    EXPECT_EQ(CAEUtil::ToFFmpegChannel(one[0]), bit);
  }

  struct Case
  {
    AEDataFormat format;
    AVSampleFormat expected;
  };
  // The 24-bit formats become S32, as FFmpeg has no 24-bit sample format. They therefore cannot be
  // recovered on the way back and are absent from the round trip below. Big-endian, encoded and
  // invalid formats fall back to float.
  const Case formats[] = {
      {AE_FMT_U8, AV_SAMPLE_FMT_U8},         {AE_FMT_S16NE, AV_SAMPLE_FMT_S16},
      {AE_FMT_S32NE, AV_SAMPLE_FMT_S32},     {AE_FMT_S24NE4, AV_SAMPLE_FMT_S32},
      {AE_FMT_S24NE4MSB, AV_SAMPLE_FMT_S32}, {AE_FMT_S24NE3, AV_SAMPLE_FMT_S32},
      {AE_FMT_FLOAT, AV_SAMPLE_FMT_FLT},     {AE_FMT_DOUBLE, AV_SAMPLE_FMT_DBL},
      {AE_FMT_U8P, AV_SAMPLE_FMT_U8P},       {AE_FMT_S16NEP, AV_SAMPLE_FMT_S16P},
      {AE_FMT_S24NE3P, AV_SAMPLE_FMT_S32P},  {AE_FMT_FLOATP, AV_SAMPLE_FMT_FLTP},
      {AE_FMT_DOUBLEP, AV_SAMPLE_FMT_DBLP},  {AE_FMT_S16BE, AV_SAMPLE_FMT_FLT},
      {AE_FMT_AC3, AV_SAMPLE_FMT_FLT},       {AE_FMT_INVALID, AV_SAMPLE_FMT_FLT},
  };
  for (const Case& c : formats)
    EXPECT_EQ(CAEUtil::ToFFmpegSampleFormat(c.format), c.expected) << FormatName(c.format);
  // Back from FFmpeg: the formats it has an engine format for, the rest invalid.
  for (AEDataFormat format :
       {AE_FMT_U8, AE_FMT_S16NE, AE_FMT_S32NE, AE_FMT_FLOAT, AE_FMT_DOUBLE, AE_FMT_U8P,
        AE_FMT_S16NEP, AE_FMT_S32NEP, AE_FMT_FLOATP, AE_FMT_DOUBLEP})
    EXPECT_EQ(CAEUtil::FromFFmpegSampleFormat(CAEUtil::ToFFmpegSampleFormat(format)), format)
        << FormatName(format);
  for (AVSampleFormat other : {AV_SAMPLE_FMT_NONE, AV_SAMPLE_FMT_S64, AV_SAMPLE_FMT_S64P})
    EXPECT_EQ(CAEUtil::FromFFmpegSampleFormat(other), AE_FMT_INVALID) << other;
}

} // namespace
