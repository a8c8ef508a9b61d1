/*
 * Plays synthetic signals through the running engine and measures the sink's recording of them,
 * covering volume, limiting, fading, buffering, flushing, gapless hand-over and the end of a
 * recording. A test calls Start with a file name, makes one or two streams for a signal, feeds and
 * drains them, and reads the result back with Output. Where a recording is measured, positions
 * count from FirstSound, because the sink may write silence before the stream begins. Where two
 * streams must sound together, or a stream has to wait for a fade or a follower, it is made
 * paused.
 */
#include "audio/engine/test/EngineTestSupport.h"
#include "testsupport/Eventually.h"

#include <filesystem>

using namespace enginetest;

namespace
{

// Cuts the length to whole frames before doubling it for the two channels, so the interleaved data
// never ends in half a frame: 48000 Hz for 0.5 s gives 24000 frames and 48000 values.
Signal Constant(unsigned rate, float value, double seconds)
{
  Signal s{rate, 2, {}};
  s.samples.assign(static_cast<size_t>(rate * seconds) * 2, value);
  return s;
}

// Reads the first channel. A frame past the end counts as silence, so a recording that is too
// short fails the comparison instead of reading outside the vector.
float At(const Signal& s, size_t frame)
{
  return frame < s.Frames() ? s.samples[frame * s.channels] : 0.0f;
}

const CAEChannelInfo Stereo(AE_CH_LAYOUT_2_0);

TEST_F(EngineTest, GainsScaleTheStream)
{
  struct Case
  {
    const char* name;
    float replayGain;
    float volume;
    float engineVolume;
    // The two stream gains are plain factors: 0.5 is 20·log10(0.5) = -6.02 dB and 0.25 is -12.04
    // dB. The engine volume is not: 0.9 has to come out 6 dB down, where a plain factor would give
    // -0.9 dB.
    double wantDb;
  };
  const Case cases[] = {
      {"replay gain", 0.5f, 1.0f, 1.0f, -6.02},
      {"stream volume", 1.0f, 0.25f, 1.0f, -12.04},
      {"engine volume near full", 1.0f, 1.0f, 0.999f, 0.0},
      {"engine volume curve", 1.0f, 1.0f, 0.9f, -6.0},
  };
  const Signal tone = Sine(48000, 2, 1000, 0.5, 0.6);
  int run = 0;
  for (const Case& c : cases)
  {
    // A number in the name gives each case a recording of its own.
    Start("gain" + std::to_string(run++) + ".raw");
    Engine().SetVolume(c.engineVolume);
    IAEStream* stream = Make(tone, Stereo);
    ASSERT_NE(stream, nullptr);
    stream->SetReplayGainFactor(c.replayGain);
    stream->SetVolume(c.volume);
    Play(stream, tone);
    const Signal out = Output();
    // Skips the first 100 ms to measure the settled level. The window of 9600 frames holds 200
    // whole periods of 1000 Hz, and its end, 14400 frames in, lies well inside the 28800 frames of
    // the tone.
    const size_t from = FirstSound(out) + 4800;
    EXPECT_NEAR(Db(Level(out, 0, 1000, from, 9600) / 0.5), c.wantDb, 0.1) << c.name;
  }
}

TEST_F(EngineTest, AmplificationStaysUnderTheLimiter)
{
  Start("amplified.raw");
  // A peak of -3 dB is about 0.708. Doubled, it would reach 1.416, so the limiter has to act for
  // the peak to stay within 1.0. The lower bound of 0.9 shows that the amplification took place at
  // all.
  const Signal tone = Sine(48000, 2, 1000, std::pow(10.0, -3.0 / 20), 0.6);
  IAEStream* stream = Make(tone, Stereo);
  ASSERT_NE(stream, nullptr);
  stream->SetAmplification(2.0f);
  Play(stream, tone);
  const Signal out = Output();
  EXPECT_LE(Peak(out), 1.0);
  EXPECT_GT(Peak(out), 0.9) << "amplified up to the limit";
}

TEST_F(EngineTest, TwoFullScaleStreamsAreSoftClipped)
{
  Start("clipped.raw");
  const Signal full = Constant(48000, 1.0f, 0.5);
  IAEStream* a = Make(full, Stereo, AESTREAM_PAUSED);
  IAEStream* b = Make(full, Stereo, AESTREAM_PAUSED);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Both hold audio before they resume, so that the mix starts with both
  // even when the feeding thread is slow to run.
  ASSERT_TRUE(Feed(a, full, 0, 4800));
  ASSERT_TRUE(Feed(b, full, 0, 4800));
  // The second stream needs its own thread because both have to be fed during the same stretch of
  // playback. It goes on at frame 4800, after the part already queued.
  std::thread feedB([&] { Feed(b, full, 4800); });
  a->Resume();
  b->Resume();
  ASSERT_TRUE(Feed(a, full, 4800));
  feedB.join();
  a->Drain(true);
  b->Drain(true);
  const Signal out = Output();
  const size_t from = FirstSound(out) + 4800;
  // The two constant signals add up to 2.0. A hard clip would give exactly 1.0, while the soft
  // clip gives about 0.984, and the tolerance of 0.001 is narrow enough to tell them apart.
  EXPECT_NEAR(At(out, from), 62.0f / 63.0f, 1e-3);
  EXPECT_LE(Peak(out), 1.0);
}

TEST_F(EngineTest, FadeRaisesTheLevelByOneStepPerFrame)
{
  Start("fade.raw");
  const Signal level = Constant(48000, 0.5f, 1.5);
  IAEStream* stream = Make(level, Stereo, AESTREAM_PAUSED);
  ASSERT_NE(stream, nullptr);
  // Set while the stream is still paused, so that the ramp begins with the first frame that plays.
  // 1000 ms at 48000 Hz makes 48000 steps.
  stream->StartFade(0.0f, 1.0f, 1000);
  EXPECT_TRUE(stream->IsFadeRunning());
  std::thread feed([&] { Feed(stream, level); });
  stream->Resume();
  feed.join();
  stream->Drain(true);
  EXPECT_FALSE(stream->IsFadeRunning()) << "48000 frames later the fade is over";
  const Signal out = Output();
  // The ramp passes the sink's noise floor some 10 frames after it begins.
  const size_t start = FirstSound(out) - 10;
  // Halfway, at frame 24000, the gain is 0.5 and the sample 0.25. One step changes the sample by
  // about 0.00001, so the tolerance equals some 29 frames and covers the estimated start of the
  // ramp.
  for (size_t frame : {12000u, 24000u, 36000u})
    EXPECT_NEAR(At(out, start + frame), 0.5f * frame / 48000, 3e-4) << frame;
  // The signal lasts 72000 frames, so frame 60000 lies after the fade and before the end, at the
  // full level.
  EXPECT_NEAR(At(out, start + 60000), 0.5f, 1e-4);
}

TEST_F(EngineTest, PausedStartBuffersToHalfAndStreamQueriesFollowPlayback)
{
  Start("buffered.raw");
  const Signal tone = Sine(48000, 2, 1000, 0.5, 1.0);
  IAEStream* stream = Make(tone, Stereo, AESTREAM_PAUSED);
  ASSERT_NE(stream, nullptr);
  EXPECT_TRUE(stream->IsBuffering());
  size_t fed = 0;
  // The deadline ends the loop if buffering never completes; the check after it then fails instead
  // of the test hanging.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (stream->IsBuffering() && std::chrono::steady_clock::now() < end)
  {
    // No space means that the engine has not yet handed over another buffer, so the loop waits for
    // one rather than calling Feed.
    if (stream->GetSpace() == 0)
    {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    ASSERT_TRUE(Feed(stream, tone, fed, 480));
    fed += 480;
  }
  EXPECT_FALSE(stream->IsBuffering());
  EXPECT_GT(fed, 4800u) << "more than the first buffer";
  EXPECT_GT(stream->GetCacheTime(), 0.1);
  EXPECT_GE(stream->GetCacheTotal(), 0.4);

  stream->Resume();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const double delay = stream->GetDelay();
  EXPECT_GT(delay, 0.0);
  EXPECT_LT(delay, 1.0);

  // A flush drops what is queued and the engine lends the stream buffers
  // again at once, maybe before Flush returns: the space must count them,
  // or a client that adds only what fits stalls after a seek.
  for (int flush = 0; flush < 20; ++flush)
  {
    stream->Flush();
    ASSERT_TRUE(
        testsupport::Eventually([&] { return stream->GetSpace() > 0; }, std::chrono::seconds(5)))
        << "flush " << flush;
    // Queues 10 ms again, so that the next flush has something to drop.
    ASSERT_TRUE(Feed(stream, tone, 0, 480));
  }
  // After twenty flushes the stream must still take audio and play it to the end.
  ASSERT_TRUE(Feed(stream, tone, 0, 4800));
  stream->Drain(true);
  EXPECT_TRUE(stream->IsDrained());
  Engine().FreeStream(stream);
}

TEST_F(EngineTest, FollowStreamContinuesWithoutAGap)
{
  Start("gapless.raw");
  const double frequency = 441.0;
  const Signal whole = Sine(48000, 2, frequency, 0.5, 1.0);
  Signal first{48000, 2, {}};
  Signal second{48000, 2, {}};
  // The cut falls 123 frames past a multiple of 480 and about 221.63 periods into the sine, so the
  // seam lies in the middle of a wave, where a gap or a repeat shows.
  const size_t cut = 24000 + 123;
  first.samples.assign(whole.samples.begin(), whole.samples.begin() + cut * 2);
  second.samples.assign(whole.samples.begin() + cut * 2, whole.samples.end());

  IAEStream* a = Make(first, Stereo);
  IAEStream* b = Make(second, Stereo, AESTREAM_PAUSED);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // The second stream is made paused and the test never resumes it: its audio is heard because the
  // first one hands over to it at its end.
  a->SetFollowStream(b);
  std::thread feedB([&] { Feed(b, second); });
  ASSERT_TRUE(Feed(a, first));
  a->Drain(true);
  feedB.join();
  b->Drain(true);
  const Signal out = Output();

  // The sine starts with a zero sample, which FirstSound passes over, so the signal begins one
  // frame earlier.
  const size_t start = FirstSound(out) - 1;
  ASSERT_LT(start + whole.Frames(), out.Frames());
  // Near a zero crossing this sine moves by about 0.029 per frame, so a single lost or doubled
  // frame exceeds the limit of 0.0001 by far.
  double worst = 0;
  for (size_t i = 0; i < whole.Frames(); ++i)
    worst = std::max(worst,
                     std::fabs(static_cast<double>(At(out, start + i)) - whole.samples[i * 2]));
  EXPECT_LT(worst, 1e-4) << "the output is the whole sine, sample for sample";
}

// The end of a film: the player drains its stream, flushes it when its queue
// has run dry, and frees it; the engine then opens the sink again for the
// silence's own rate. Everything drained is in the film's recording (the
// second file: the first and third are the silence's), to its end.
TEST_F(EngineTest, ADrainedStreamIsRecordedWholeBeforeAFlushOrANewFormat)
{
  CSettings::Get().SetInt(CSettings::SETTING_AUDIOOUTPUT_CONFIG, 2);
  const Signal tone = Sine(48000, 2, 1000, 0.5, 1.0);
  for (const bool flush : {false, true})
  {
    const std::string name = flush ? "flushed" : "freed";
    Start(name + ".raw");
    IAEStream* stream = Make(tone, Stereo);
    Play(stream, tone);
    if (flush)
      stream->Flush();
    Engine().FreeStream(stream);
    // Points Output at the second recording. The sink's files are numbered from the second on:
    // name.raw, name-1.raw, name-2.raw.
    m_file = name + "-1.raw";
    const Signal out = Output();

    EXPECT_TRUE(std::filesystem::exists(m_folder.Path(name + "-2.raw")))
        << name << ": the silence opened the sink again at its own rate";
    // Walks back over the trailing silence, so that last is one past the final audible frame and
    // last - first is the length of the tone.
    size_t last = out.Frames();
    while (last > 0 && std::fabs(At(out, last - 1)) <= 1e-4f)
      --last;
    const size_t first = FirstSound(out);
    ASSERT_LT(first, last) << name;
    // The tone is near zero at both ends, where a few frames fall under the threshold; 48 frames
    // are one period of 1000 Hz.
    EXPECT_NEAR(static_cast<double>(last - first), static_cast<double>(tone.Frames()), 48.0)
        << name << ": frames of the tone in the recording";
  }
}

} // namespace
