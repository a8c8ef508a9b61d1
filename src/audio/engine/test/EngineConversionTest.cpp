/*
 * Checks the engine's format conversions on the file sink's recordings. For resampling and
 * down-mixing, Reference runs the same input through the ffmpeg tool as headerless float files,
 * and the two outputs are compared as a residual or as levels per tone. The up-mix is checked
 * against a fixed matrix instead. Recording and reference begin at different places, so each is
 * aligned by its own FirstSound.
 */
#include "audio/engine/test/EngineTestSupport.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

using namespace enginetest;

namespace
{

// Writes the interleaved floats as they lie in memory, without a header. On a little-endian
// machine that is the f32le format which Reference names to ffmpeg.
void WriteRaw(const std::string& path, const Signal& s)
{
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(s.samples.data()),
            static_cast<std::streamsize>(s.samples.size() * sizeof(float)));
}

// A raw file carries no format, so rate and channels come from the caller and must match what was
// written. The sample count is the file size divided by four.
Signal ReadRaw(const std::string& path, unsigned rate, unsigned channels)
{
  Signal s{rate, channels, {}};
  std::ifstream in(path, std::ios::binary);
  in.seekg(0, std::ios::end);
  s.samples.resize(static_cast<size_t>(in.tellg()) / sizeof(float));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(s.samples.data()),
          static_cast<std::streamsize>(s.samples.size() * sizeof(float)));
  return s;
}

// What the ffmpeg command line makes of the signal.
Signal Reference(const Signal& in, const std::string& layout,
                 const std::vector<std::string>& filter, unsigned outChannels)
{
  testsupport::CTempFolder folder("pemtar-engine-ref");
  const std::string input = folder.Path("in.raw");
  const std::string output = folder.Path("out.raw");
  WriteRaw(input, in);
  // ffmpeg applies options to the next file named after them. The format, rate and layout must
  // therefore stand before -i, where they describe the headerless input, and the filter after it,
  // where it acts on the output.
  std::vector<std::string> args = {
      "ffmpeg",     "-v",   "error", "-f", "f32le", "-ar", std::to_string(in.rate),
      "-ch_layout", layout, "-i",    input};
  args.insert(args.end(), filter.begin(), filter.end());
  args.insert(args.end(), {"-f", "f32le", output});
  EXPECT_EQ(testsupport::RunTool(args), 0);
  // The rate of 48000 holds for both callers: one filter resamples to it and the other input
  // already has it.
  return ReadRaw(output, 48000, outChannels);
}

// RMS of the difference over the steady part, at the best whole-frame lag.
double DifferenceDb(const Signal& out, const Signal& ref, unsigned channel)
{
  const size_t start = FirstSound(out);
  const size_t refStart = FirstSound(ref);
  const size_t count = 24000;
  double best = 1e9;
  // FirstSound can land a few frames apart in the two signals, and the comparison is very
  // sensitive to that: for a 997 Hz tone of level 0.5, one frame of shift alone leaves a residual
  // near -27 dB. The smallest residual among the 17 shifts counts. Starting at frame 4800 also
  // keeps the index from going below zero at lag -8.
  for (int lag = -8; lag <= 8; ++lag)
  {
    double sum = 0;
    for (size_t i = 4800; i < 4800 + count; ++i)
    {
      const double a = out.samples[(start + i + lag) * out.channels + channel];
      const double b = ref.samples[(refStart + i) * ref.channels + channel];
      sum += (a - b) * (a - b);
    }
    best = std::min(best, std::sqrt(sum / count));
  }
  return Db(best);
}

TEST_F(EngineTest, ResamplingMatchesFFmpeg)
{
  const Signal tone = Sine(44100, 2, 997, 0.5, 1.0);
  Start("resampled.raw");
  Play(Make(tone, CAEChannelInfo(AE_CH_LAYOUT_2_0)), tone);
  const Signal out = Output();
  // The limit of -80 dB means an RMS difference under 0.0001 of full scale.
  const Signal ref = Reference(tone, "stereo", {"-af", "aresample=48000"}, 2);
  for (unsigned channel : {0u, 1u})
    EXPECT_LT(DifferenceDb(out, ref, channel), -80.0) << channel;
}

TEST_F(EngineTest, DownmixMatchesFFmpeg)
{
  // A tone of its own on each channel.
  const double tones[] = {500, 700, 1100, 60, 1300, 1700};
  Signal surround{48000, 6, {}};
  surround.samples.assign(48000 * 6, 0.0f);
  for (size_t i = 0; i < 48000; ++i)
    for (unsigned c = 0; c < 6; ++c)
      surround.samples[i * 6 + c] = static_cast<float>(0.2 *
                                                       std::sin(2 * M_PI * tones[c] * i / 48000));

  // Keeping the original volume is the command line's plain down-mix; the
  // other way the mix is scaled to stay within full scale.
  struct Case
  {
    bool maintainVolume;
    std::vector<std::string> filter;
  };
  const Case cases[] = {
      {true, {"-ac", "2"}},
      {false, {"-af", "aresample=rematrix_maxval=1.0", "-ac", "2"}},
  };
  int run = 0;
  for (const Case& c : cases)
  {
    // Set before Start, so that the stream is converted under this case's setting.
    CSettings::Get().SetBool(CSettings::SETTING_AUDIOOUTPUT_MAINTAINORIGINALVOLUME,
                             c.maintainVolume);
    Start("downmixed" + std::to_string(run++) + ".raw");
    Play(Make(surround, CAEChannelInfo(AE_CH_LAYOUT_5_1)), surround);
    const Signal out = Output();
    const Signal ref = Reference(surround, "5.1", c.filter, 2);

    // Levels do not depend on phase, so whole-frame alignment is not needed here. The window of
    // 24000 frames holds whole periods of all six tones, 30 of them at 60 Hz, which keeps one tone
    // from leaking into another's level.
    const size_t start = FirstSound(out) + 4800;
    const size_t refStart = FirstSound(ref) + 4800;
    for (unsigned channel : {0u, 1u})
    {
      for (double f : tones)
      {
        const double want = Level(ref, channel, f, refStart, 24000);
        // Tones which the reference leaves out of this channel, such as the front right one on the
        // left, have no level to divide by.
        if (want < 1e-3)
          continue;
        EXPECT_NEAR(Db(Level(out, channel, f, start, 24000) / want), 0.0, 0.5)
            << "maintain " << c.maintainVolume << " channel " << channel << " tone " << f;
      }
    }
  }
}

TEST_F(EngineTest, StereoUpmixFollowsTheMatrix)
{
  CSettings& s = CSettings::Get();
  s.SetInt(CSettings::SETTING_AUDIOOUTPUT_CHANNELS, 8);
  s.SetBool(CSettings::SETTING_AUDIOOUTPUT_STEREOUPMIX, true);
  Signal stereo{48000, 2, {}};
  for (size_t i = 0; i < 48000; ++i)
  {
    // The left input carries 1000 Hz and the right one 3000 Hz, so the level at each frequency in
    // an output channel is that input's share of it.
    stereo.samples.push_back(static_cast<float>(0.25 * std::sin(2 * M_PI * 1000 * i / 48000)));
    stereo.samples.push_back(static_cast<float>(0.25 * std::sin(2 * M_PI * 3000 * i / 48000)));
  }
  Start("upmixed.raw");
  Play(Make(stereo, CAEChannelInfo(AE_CH_LAYOUT_2_0)), stereo);
  const Signal out = Output(6);
  const size_t start = FirstSound(out) + 4800;

  // FL FR FC LFE SL SR: left and right to their sides, the centre and LFE
  // half of each.
  const double left[] = {0.25, 0, 0.125, 0.125, 0.25, 0};
  const double right[] = {0, 0.25, 0.125, 0.125, 0, 0.25};
  for (unsigned c = 0; c < 6; ++c)
  {
    // A tolerance of 0.005 is 2 % of the input level, far less than the step between the shares 0,
    // 0.125 and 0.25.
    EXPECT_NEAR(Level(out, c, 1000, start, 24000), left[c], 0.005) << c;
    EXPECT_NEAR(Level(out, c, 3000, start, 24000), right[c], 0.005) << c;
  }
}

} // namespace
