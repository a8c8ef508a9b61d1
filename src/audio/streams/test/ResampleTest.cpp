#include "audio/streams/AEUtil.h"
#include "audio/streams/ActiveAEResampleFFMPEG.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

extern "C"
{
#include <libavutil/samplefmt.h>
}

using ActiveAE::CActiveAEResampleFFMPEG;

namespace
{

// Interleaved float frames: a tone per channel and a little noise, so that
// the filters and matrices have something to get wrong.
std::vector<float> Signal(int channels, int frames, int rate)
{
  std::vector<float> samples(static_cast<size_t>(channels) * frames);
  uint32_t noise = 12345;
  for (int f = 0; f < frames; ++f)
  {
    for (int c = 0; c < channels; ++c)
    {
      noise = noise * 1664525u + 1013904223u;
      const double tone = std::sin(2 * M_PI * (220.0 * (c + 1)) * f / rate);
      samples[static_cast<size_t>(f) * channels + c] = static_cast<float>(
          0.4 * tone + 0.05 * (static_cast<double>(noise >> 8) / (1 << 24) - 0.5));
    }
  }
  return samples;
}

template<class T>
std::vector<T> Read(const std::string& path)
{
  const std::string bytes = testsupport::ReadFile(path);
  std::vector<T> values(bytes.size() / sizeof(T));
  std::memcpy(values.data(), bytes.data(), values.size() * sizeof(T));
  return values;
}

struct Run
{
  std::string input; // raw float input of the CLI
  std::vector<std::string> arguments;
};

class ResampleTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (!testsupport::HaveTool("ffmpeg"))
      GTEST_SKIP() << "ffmpeg is missing (tools/install-deps)";
  }

  // The ffmpeg CLI over the same libswresample: raw float in, raw out.
  std::string Cli(const std::vector<float>& input, int rate, const std::string& layout,
                  const std::vector<std::string>& output)
  {
    const std::string in = m_folder.Path("in.raw");
    testsupport::WriteFile(
        in, std::string(reinterpret_cast<const char*>(input.data()), input.size() * sizeof(float)));
    const std::string out = m_folder.Path("out.raw");
    std::vector<std::string> args = {
        "ffmpeg", "-hide_banner",       "-loglevel",  "error", "-y", "-f", "f32le",
        "-ar",    std::to_string(rate), "-ch_layout", layout,  "-i", in};
    args.insert(args.end(), output.begin(), output.end());
    args.push_back(out);
    EXPECT_EQ(testsupport::RunTool(args), 0);
    return out;
  }

  testsupport::CTempFolder m_folder{"pemtar-resample"};
};

// Feeds interleaved input in 1024-frame packets and drains the resampler;
// every output sample as bytes of bytesPerSample.
std::string Convert(CActiveAEResampleFFMPEG& resampler, const std::vector<float>& input,
                    int srcChannels, int dstChannels, int dstBytesPerSample, int dstRate,
                    int srcRate, double ratio = 1.0)
{
  std::string output;
  const int frames = static_cast<int>(input.size()) / srcChannels;
  const int capacity = resampler.OutputFramesFor(1024, dstRate, srcRate) + 64;
  std::vector<uint8_t> buffer(static_cast<size_t>(capacity) * dstChannels * 8);
  uint8_t* dst[1] = {buffer.data()};
  auto take = [&](int written) {
    output.append(reinterpret_cast<const char*>(buffer.data()),
                  static_cast<size_t>(written) * dstChannels * dstBytesPerSample);
  };
  for (int start = 0; start < frames; start += 1024)
  {
    const int count = std::min(1024, frames - start);
    uint8_t* src[1] = {
        reinterpret_cast<uint8_t*>(const_cast<float*>(input.data() + start * srcChannels))};
    const int written = resampler.Resample(dst, capacity, src, count, ratio);
    EXPECT_GE(written, 0);
    take(written);
  }
  for (int written; (written = resampler.Resample(dst, capacity, nullptr, 0, 1.0)) > 0;)
    take(written);
  return output;
}

std::vector<float> Floats(const std::string& bytes)
{
  std::vector<float> values(bytes.size() / sizeof(float));
  std::memcpy(values.data(), bytes.data(), values.size() * sizeof(float));
  return values;
}

void ExpectClose(const std::vector<float>& ours, const std::vector<float>& theirs, float tolerance)
{
  ASSERT_FALSE(theirs.empty());
  const size_t common = std::min(ours.size(), theirs.size());
  EXPECT_GT(common, theirs.size() * 9 / 10);
  size_t worst = 0;
  for (size_t i = 0; i < common; ++i)
  {
    if (std::fabs(ours[i] - theirs[i]) > std::fabs(ours[worst] - theirs[worst]))
      worst = i;
  }
  EXPECT_LE(std::fabs(ours[worst] - theirs[worst]), tolerance)
      << "sample " << worst << ": " << ours[worst] << " against " << theirs[worst];
}

TEST_F(ResampleTest, RateConversionAtEachPresetMatchesTheCli)
{
  const std::vector<float> input = Signal(2, 44100, 44100);
  struct Case
  {
    AEQuality quality;
    const char* filter;
  };
  const Case cases[] = {
      {AE_QUALITY_MEDIUM, "aresample=48000:cutoff=0.97:filter_size=32"},
      {AE_QUALITY_HIGH, "aresample=48000:cutoff=0.985:filter_size=64"},
      {AE_QUALITY_BEST, "aresample=48000:cutoff=1.0:filter_size=256"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.filter);
    CActiveAEResampleFFMPEG resampler;
    ASSERT_TRUE(resampler.Init(0x3, 2, 48000, AV_SAMPLE_FMT_FLT, 32, 0, 0x3, 2, 44100,
                               AV_SAMPLE_FMT_FLT, 32, 0, false, false, nullptr, c.quality, false));
    const std::vector<float> ours = Floats(Convert(resampler, input, 2, 2, 4, 48000, 44100));
    const std::string theirs = Cli(input, 44100, "stereo", {"-af", c.filter, "-f", "f32le"});
    ExpectClose(ours, Read<float>(theirs), 1e-6f);
  }
}

TEST_F(ResampleTest, DownmixWithAndWithoutNormalisationMatchesTheCli)
{
  const std::vector<float> input = Signal(6, 4800, 48000);
  for (bool normalize : {true, false})
  {
    SCOPED_TRACE(normalize);
    CActiveAEResampleFFMPEG resampler;
    ASSERT_TRUE(resampler.Init(0x3, 2, 48000, AV_SAMPLE_FMT_FLT, 32, 0, 0x3F, 6, 48000,
                               AV_SAMPLE_FMT_FLT, 32, 0, false, normalize, nullptr,
                               AE_QUALITY_MEDIUM, false));
    const std::vector<float> ours = Floats(Convert(resampler, input, 6, 2, 4, 48000, 48000));
    const std::string filter = std::string("aresample=rematrix_maxval=") + (normalize ? "1" : "0") +
                               ",aformat=channel_layouts=stereo";
    const std::string theirs = Cli(input, 48000, "5.1", {"-af", filter, "-f", "f32le"});
    ExpectClose(ours, Read<float>(theirs), 1e-6f);
  }
}

TEST_F(ResampleTest, IntegerOutputsMatchTheCli)
{
  std::vector<float> input = Signal(2, 4800, 48000);
  // Full scale and beyond, where rounding and clipping show.
  input[0] = 1.0f;
  input[1] = -1.0f;
  input[2] = 1.5f;
  const std::vector<uint8_t> s16 = Read<uint8_t>(
      Cli(input, 48000, "stereo", {"-f", "s16le", "-c:a", "pcm_s16le"}));
  const std::vector<uint8_t> s32 = Read<uint8_t>(
      Cli(input, 48000, "stereo", {"-f", "s32le", "-c:a", "pcm_s32le"}));
  const std::vector<uint8_t> s24 = Read<uint8_t>(
      Cli(input, 48000, "stereo", {"-f", "s24le", "-c:a", "pcm_s24le"}));
  ASSERT_EQ(s16.size(), input.size() * 2);
  ASSERT_EQ(s24.size(), input.size() * 3);

  struct Case
  {
    AEDataFormat format;
    int bytes; // as the buffer holds them after the post-pass
  };
  const Case cases[] = {{AE_FMT_S16NE, 2},
                        {AE_FMT_S32NE, 4},
                        {AE_FMT_S24NE4, 4},
                        {AE_FMT_S24NE4MSB, 4},
                        {AE_FMT_S24NE3, 3}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(FormatName(c.format));
    CActiveAEResampleFFMPEG resampler;
    ASSERT_TRUE(resampler.Init(0x3, 2, 48000, CAEUtil::ToFFmpegSampleFormat(c.format),
                               static_cast<int>(FormatUsedBits(c.format)),
                               FormatAlignShift(c.format), 0x3, 2, 48000, AV_SAMPLE_FMT_FLT, 32, 0,
                               false, false, nullptr, AE_QUALITY_MEDIUM, false));
    const std::string ours = Convert(resampler, input, 2, 2, c.bytes, 48000, 48000);
    ASSERT_EQ(ours.size(), input.size() * c.bytes);
    for (size_t i = 0; i < input.size(); ++i)
    {
      const auto* sample = reinterpret_cast<const uint8_t*>(ours.data()) + i * c.bytes;
      switch (c.format)
      {
        case AE_FMT_S16NE:
          ASSERT_EQ(std::memcmp(sample, &s16[i * 2], 2), 0) << i;
          break;
        case AE_FMT_S32NE:
        case AE_FMT_S24NE4MSB:
          // 24 used bits: the top three bytes as the 32-bit output has them.
          ASSERT_EQ(std::memcmp(sample + 1, &s32[i * 4 + 1], 3), 0) << i;
          break;
        case AE_FMT_S24NE4:
          ASSERT_EQ(std::memcmp(sample, &s24[i * 3], 3), 0) << i;
          ASSERT_EQ(sample[3], 0) << i;
          break;
        default:
          ASSERT_EQ(std::memcmp(sample, &s24[i * 3], 3), 0) << i;
          break;
      }
    }
  }
}

TEST(Resample, UpmixAndRemapMatrices)
{
  // Left 0.5, right -0.25 in every frame.
  std::vector<float> stereo(2 * 256);
  for (size_t i = 0; i < stereo.size(); i += 2)
  {
    stereo[i] = 0.5f;
    stereo[i + 1] = -0.25f;
  }
  struct Case
  {
    const char* name;
    uint64_t dstMask;
    int dstChannels;
    bool upmix;
    std::vector<AEChannel> remap;
    std::vector<float> frame;
  };
  const Case cases[] = {
      {"up-mix", 0x3F, 6, true, {}, {0.5f, -0.25f, 0.125f, 0.125f, 0.5f, -0.25f}},
      {"swresample's own", 0x3F, 6, false, {}, {0.5f, -0.25f, 0.0f, 0.0f, 0.0f, 0.0f}},
      {"remap", 0, 3, false, {AE_CH_FR, AE_CH_FL, AE_CH_FC}, {-0.25f, 0.5f, 0.0f}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    std::vector<AEChannel> remap = c.remap;
    remap.push_back(AE_CH_NULL);
    const CAEChannelInfo remapLayout(remap.data());
    CActiveAEResampleFFMPEG resampler;
    ASSERT_TRUE(resampler.Init(c.dstMask, c.dstChannels, 48000, AV_SAMPLE_FMT_FLT, 32, 0, 0x3, 2,
                               48000, AV_SAMPLE_FMT_FLT, 32, 0, c.upmix, false,
                               c.remap.empty() ? nullptr : &remapLayout, AE_QUALITY_MEDIUM, false));
    const std::vector<float> out = Floats(
        Convert(resampler, stereo, 2, c.dstChannels, 4, 48000, 48000));
    ASSERT_EQ(out.size(), 256u * c.dstChannels);
    for (size_t f = 0; f < 256; ++f)
    {
      for (int ch = 0; ch < c.dstChannels; ++ch)
        ASSERT_NEAR(out[f * c.dstChannels + ch], c.frame[ch], 1e-6f)
            << "frame " << f << " channel " << ch;
    }
  }
}

TEST(Resample, OnlyARatioOtherThanOneCompensates)
{
  const std::vector<float> input = Signal(2, 48000, 48000);
  auto run = [&input](double ratio) {
    CActiveAEResampleFFMPEG resampler;
    EXPECT_TRUE(resampler.Init(0x3, 2, 48000, AV_SAMPLE_FMT_FLT, 32, 0, 0x3, 2, 48000,
                               AV_SAMPLE_FMT_FLT, 32, 0, false, false, nullptr, AE_QUALITY_MEDIUM,
                               false));
    return Floats(Convert(resampler, input, 2, 2, 4, 48000, 48000, ratio));
  };
  // Equal rates at 1.0: a plain copy, not a sample more.
  EXPECT_EQ(run(1.0), input);
  // Any other ratio sets compensation, which runs the filter even where
  // the step rounds to no sample.
  EXPECT_NE(run(1.0001), input);
  // A sample more in about every thousand.
  const size_t longer = run(1.001).size() / 2;
  EXPECT_NEAR(static_cast<double>(longer), 48000 * 1.001, 48000 * 0.0002);
}

class UnloadedResampler : public CActiveAEResampleFFMPEG
{
public:
  UnloadedResampler() { m_loaded = false; }
};

TEST(Resample, SizesAndTheUnloadedCase)
{
  CActiveAEResampleFFMPEG resampler;
  ASSERT_TRUE(resampler.Init(0x3F, 6, 48000, AV_SAMPLE_FMT_S16, 16, 0, 0x3, 2, 44100,
                             AV_SAMPLE_FMT_FLTP, 32, 0, false, false, nullptr, AE_QUALITY_HIGH,
                             false));
  EXPECT_STREQ(resampler.Name(), "ActiveAEResampleFFMPEG");
  EXPECT_EQ(resampler.InputBytes(10), 80);
  EXPECT_EQ(resampler.OutputBytes(10), 120);
  EXPECT_EQ(resampler.OutputFramesFor(1024, 48000, 44100), 1115);
  EXPECT_EQ(resampler.BufferedOutputFrames(), 0);
  EXPECT_TRUE(resampler.NeedsInput(0));

  testsupport::CLogCapture log;
  UnloadedResampler unloaded;
  EXPECT_FALSE(unloaded.Init(0x3, 2, 48000, AV_SAMPLE_FMT_FLT, 32, 0, 0x3, 2, 48000,
                             AV_SAMPLE_FMT_FLT, 32, 0, false, false, nullptr, AE_QUALITY_HIGH,
                             false));
  EXPECT_FALSE(log.Has("CActiveAEResampleFFMPEG"));
}

} // namespace
