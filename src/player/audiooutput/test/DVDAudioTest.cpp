#include "player/audiooutput/DVDAudio.h"
#include "audio/engine/IAE.h"
#include "audio/engine/IAEStream.h"
#include "audio/engine/test/EngineTestSupport.h"
#include "player/PlayerTime.h"
#include "player/audiooutput/DecodedAudioFrame.h"
#include "player/core/DVDClock.h"
#include "testsupport/LogCapture.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace
{

// Takes at most a given number of frames a call and reports fixed times.
class CStandInStream : public IAEStream
{
public:
  unsigned perCall = 1u << 30;
  double delay = 0.0;
  double cache = 0.0;
  float amplification = 1.0f;
  // Calls that are refused are recorded too, so an add that waits repeats the same offset here.
  std::vector<unsigned> offsets;
  // Calls that take nothing before the first that takes, as an engine that
  // has not started yet; and how much each frame taken adds to the delay.
  unsigned refused = 0;
  double delayPerFrame = 0.0;
  // Nothing taken before then, as an engine still opening its output.
  std::chrono::steady_clock::time_point opens{};

  unsigned int GetSpace() override { return 0; }
  void AbortAddData() override {}
  unsigned int AddData(const uint8_t* const*, unsigned int offset, unsigned int frames,
                       double) override
  {
    offsets.push_back(offset);
    if (std::chrono::steady_clock::now() < opens)
      return 0;
    if (refused > 0)
    {
      --refused;
      return 0;
    }
    const unsigned taken = std::min(frames, perCall);
    delay += taken * delayPerFrame;
    if (afterFirst && !offsets.empty())
      perCall = 0;
    return taken;
  }
  double GetDelay() override { return delay; }
  int64_t GetPlayingMs() override { return 0; }
  bool IsBuffering() override { return false; }
  double GetCacheTime() override { return cache; }
  double GetCacheTotal() override { return 1.0; }
  void Pause() override {}
  void Resume() override {}
  void Drain(bool) override {}
  bool IsDraining() override { return false; }
  bool IsDrained() override { return true; }
  void Flush() override {}
  float GetVolume() override { return 0.5f; }
  void SetVolume(float) override {}
  float GetReplayGainFactor() override { return 1.0f; }
  void SetReplayGainFactor(float) override {}
  float GetAmplification() override { return amplification; }
  void SetAmplification(float amplify) override { amplification = amplify; }
  void SetCodecInfo(int, int, int) override {}
  unsigned int GetFrameSize() const override { return 8; }
  unsigned int GetChannelCount() const override { return 2; }
  unsigned int GetSampleRate() const override { return 48000; }
  unsigned int GetEncodedSampleRate() const override { return 0; }
  AEDataFormat GetDataFormat() const override { return AE_FMT_FLOAT; }
  double GetResampleRatio() override { return 1.0; }
  bool SetResampleRatio(double) override { return true; }
  void RegisterAudioCallback(unsigned int) override {}
  void UnRegisterAudioCallback() override {}
  void SetFollowStream(IAEStream*) override {}
  void Discontinuity() override {}
  bool IsDspActive() override { return false; }

  // Takes perCall on the first call and nothing after.
  bool afterFirst = false;
};

// Makes stand-in streams and counts what it frees.
class CStandInEngine : public IAE
{
public:
  // The entries are not owned: one dangles once FreeStream has deleted it, so only the newest is
  // used, right after Create.
  std::vector<CStandInStream*> made;
  int freed = 0;
  unsigned lastOptions = 0;

  bool Initialize() override { return true; }
  bool Suspend() override { return true; }
  bool Resume() override { return true; }
  float GetVolume() override { return 1.0f; }
  void SetVolume(float) override {}
  void SetMute(bool) override {}
  bool IsMuted() override { return false; }
  void SetSoundMode(int) override {}
  IAEStream* MakeStream(AEDataFormat, unsigned int, unsigned int, const CAEChannelInfo&,
                        unsigned int options) override
  {
    lastOptions = options;
    made.push_back(new CStandInStream());
    return made.back();
  }
  IAEStream* FreeStream(IAEStream* stream) override
  {
    ++freed;
    delete stream;
    return nullptr;
  }
  IAESound* MakeSound(const std::string&) override { return nullptr; }
  void FreeSound(IAESound*) override {}
  void PeriodicMaintenance() override {}
  void EnumerateOutputDevices(AEDeviceLabels&, bool) override {}
};

// CDVDAudio takes its engine as a plain function pointer, which cannot carry a fixture, so the
// engine is reached through this global. Null plays an engine that is not running.
CStandInEngine* g_standIn = nullptr;
IAE* StandIn()
{
  return g_standIn;
}

DecodedAudioFrame Stereo(unsigned frames, double pts)
{
  static std::vector<float> samples;
  samples.assign(static_cast<size_t>(frames) * 2, 0.0f);
  DecodedAudioFrame f;
  f.data[0] = reinterpret_cast<uint8_t*>(samples.data());
  f.pts = pts;
  f.frameCount = frames;
  // Two channels of four-byte floats; at 48000 Hz that is 384000 bytes a second, so 4800 frames
  // last 0.1 s. The duration stays zero, which makes the audible pts after an add just the pts
  // less the delay.
  f.frameSize = 8;
  f.planes = 1;
  f.channelCount = 2;
  f.channelLayout = AE_CH_LAYOUT_2_0;
  f.dataFormat = AE_FMT_FLOAT;
  f.bitsPerSample = 32;
  f.sampleRate = 48000;
  return f;
}

class DVDAudioTest : public testsupport::LoadedSettingsTest
{
protected:
  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    g_standIn = &m_engine;
  }
  void TearDown() override
  {
    g_standIn = nullptr;
    LoadedSettingsTest::TearDown();
  }

  // The reference stays good until the audio object frees or replaces its stream. The codec id
  // only goes into Create's log line.
  CStandInStream& Open(CDVDAudio& audio)
  {
    EXPECT_TRUE(audio.Create(Stereo(1, 0), 86018, false));
    return *m_engine.made.back();
  }

  CStandInEngine m_engine;
  std::atomic<bool> m_stop{false};
  testsupport::CLogCapture m_log;
};

double Seconds(std::chrono::steady_clock::time_point since)
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

} // namespace

TEST_F(DVDAudioTest, WithoutAStreamThePtsLagsTheDefaultDelayAndNothingIsTaken)
{
  g_standIn = nullptr;
  CDVDAudio audio(m_stop, &StandIn);
  EXPECT_FALSE(audio.Create(Stereo(1, 0), 1, false));
  EXPECT_EQ(0, audio.AddPacketsRenderer(Stereo(480, 5 * TIME_BASE)));
  // AddPacketsRenderer sets the pts before it looks for a stream: 5 s less 0.3 s is 4.7 s. Nothing
  // is buffered without a stream, so no elapsed time is added and the comparison can be exact.
  EXPECT_DOUBLE_EQ(5 * TIME_BASE - 0.3 * TIME_BASE, audio.AudiblePts());
  EXPECT_EQ(0.0, audio.BufferedSeconds());
  EXPECT_EQ(1.0f, audio.VolumeFactor());
  EXPECT_FALSE(audio.MatchesFormat(Stereo(1, 0)));
}

TEST_F(DVDAudioTest, AFullStreamIsFedInStepsGivenUpOnStopOrAfterItsTimeOut)
{
  {
    CDVDAudio audio(m_stop, &StandIn);
    CStandInStream& s = Open(audio);
    s.perCall = 100;
    EXPECT_EQ(1000, audio.AddPacketsRenderer(Stereo(1000, 0)));
    EXPECT_EQ((std::vector<unsigned>{0, 100, 200, 300, 400, 500, 600, 700, 800, 900}), s.offsets);
    EXPECT_EQ(4u, m_engine.lastOptions);
  }
  {
    CDVDAudio audio(m_stop, &StandIn);
    CStandInStream& s = Open(audio);
    s.perCall = 100;
    s.afterFirst = true;
    // Set before the add, yet 100 frames go in: the flag is looked at only after the first offer
    // and a one millisecond sleep.
    m_stop = true;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(100, audio.AddPacketsRenderer(Stereo(1000, 0)));
    EXPECT_LT(Seconds(start), 0.2);
    m_stop = false;
  }
  {
    // A stream that plays, then stalls.
    CDVDAudio audio(m_stop, &StandIn);
    CStandInStream& s = Open(audio);
    s.perCall = 100;
    s.afterFirst = true;
    // This add ends the wait for the output to open; otherwise the next one would allow 5 s more
    // before giving up.
    EXPECT_EQ(100, audio.AddPacketsRenderer(Stereo(100, 0)));
    s.delay = 0.2;
    const auto start = std::chrono::steady_clock::now();
    // 0.2 s queued, 0.1 s of new frames, one second more.
    EXPECT_EQ(0, audio.AddPacketsRenderer(Stereo(4800, 0)));
    EXPECT_NEAR(1.3, Seconds(start), 0.15);
    EXPECT_EQ(1u, m_log.Count("CDVDAudio::AddPacketsRenderer - timeout adding data to renderer"));
  }
}

// The engine takes nothing of a new stream while it opens its output for
// it, which takes seconds where a sound server's idle sink has to wake; a
// long pause may let the output close. The first frame of either waits for
// the output rather than timing out and being lost.
TEST_F(DVDAudioTest, TheFirstFrameOfANewOrResumedStreamWaitsForTheOutputToOpen)
{
  CDVDAudio audio(m_stop, &StandIn);
  CStandInStream& s = Open(audio);
  for (const bool resumed : {false, true})
  {
    // The first round's adds ended the opening allowance; Resume brings it back.
    if (resumed)
    {
      audio.Pause();
      audio.Resume();
    }
    const auto start = std::chrono::steady_clock::now();
    // Two seconds is past the ordinary limit of 1.1 s (no delay, 0.1 s of frames, one second more)
    // and within the 6.1 s allowed while the output may be opening.
    s.opens = start + std::chrono::seconds(2);
    EXPECT_EQ(4800, audio.AddPacketsRenderer(Stereo(4800, 0))) << resumed;
    EXPECT_GE(Seconds(start), 2.0) << resumed;
    // Open, it plays on at once.
    EXPECT_EQ(4800, audio.AddPacketsRenderer(Stereo(4800, 0))) << resumed;
  }
  EXPECT_EQ(0u, m_log.Count("CDVDAudio::AddPacketsRenderer - timeout adding data to renderer"));
}

TEST_F(DVDAudioTest, AudiblePtsCountsNoMoreThanWasBuffered)
{
  CDVDAudio audio(m_stop, &StandIn);
  CStandInStream& s = Open(audio);
  s.delay = 0.1;
  s.cache = 0.05;
  audio.AddPacketsRenderer(Stereo(10, 2 * TIME_BASE));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // The pts starts at 2 s less 0.1 s of delay. The 0.2 s slept would carry it to 2.1 s, but the
  // 0.05 s buffered caps it at 1.95 s.
  const double pts = audio.AudiblePts();
  EXPECT_GE(pts, 1.9 * TIME_BASE);
  EXPECT_LE(pts, 1.9 * TIME_BASE + 0.05 * TIME_BASE);

  audio.Pause();
  EXPECT_EQ(0.0, audio.AudiblePts());
}

// An engine that takes a frame only after a while plays nothing meanwhile:
// the frame's start is audible once what was queued before it has played.
TEST_F(DVDAudioTest, AnAddThatWaitsCountsNothingAsPlayed)
{
  CDVDAudio audio(m_stop, &StandIn);
  CStandInStream& s = Open(audio);
  // More than the test lasts, so the cap on played time stays out of the result.
  s.cache = 1.0;
  s.delay = 0.05;
  s.delayPerFrame = 1.0 / 48000;
  // Each refusal is followed by a sleep of at least 1 ms, so the add waits 0.15 s or more.
  s.refused = 150;
  DecodedAudioFrame frame = Stereo(4800, 2 * TIME_BASE);
  frame.duration = 0.1 * TIME_BASE;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(4800, audio.AddPacketsRenderer(frame));
  EXPECT_GT(Seconds(start), 0.1);
  // The frame ends at 2.1 s, and 0.05 s plus its own 0.1 s are queued, so 1.95 s is audible.
  // Keeping the pts set before the wait would count the 0.15 s waited as played and give 2.1 s or
  // more.
  EXPECT_NEAR(1.95 * TIME_BASE, audio.AudiblePts(), 0.01 * TIME_BASE);
}

TEST_F(DVDAudioTest, FormatGainAndAFormatChangeFreeingTheOldStream)
{
  CDVDAudio audio(m_stop, &StandIn);
  CStandInStream& s = Open(audio);
  EXPECT_TRUE(audio.MatchesFormat(Stereo(7, 0)));
  DecodedAudioFrame other = Stereo(7, 0);
  const AEChannel frontCentre[] = {AE_CH_FL, AE_CH_FC, AE_CH_NULL};
  other.channelLayout = CAEChannelInfo(frontCentre);
  EXPECT_FALSE(audio.MatchesFormat(other)) << "same count, other layout";
  DecodedAudioFrame faster = Stereo(7, 0);
  faster.sampleRate = 96000;
  EXPECT_FALSE(audio.MatchesFormat(faster));

  // The factor is 10 to the power of millibels over 2000: 600 gives 10^0.3, about 2, and -2000
  // gives 0.1.
  audio.SetGainMillibels(600);
  EXPECT_NEAR(std::pow(10.0, 0.3), s.amplification, 1e-5);
  audio.SetGainMillibels(-2000);
  EXPECT_NEAR(0.1, s.amplification, 1e-6);
  EXPECT_EQ(0.5f, audio.VolumeFactor());

  // Create frees the stream behind s, so s must not be touched from here on. The forced resampling
  // bit joins the base option 4, which gives 5.
  EXPECT_TRUE(audio.Create(other, 86018, true));
  EXPECT_EQ(1, m_engine.freed) << "the old stream goes back to the engine";
  EXPECT_EQ(5u, m_engine.lastOptions);
  EXPECT_TRUE(audio.MatchesFormat(other));
  audio.Destroy();
  EXPECT_EQ(2, m_engine.freed);
}

namespace
{

class DVDAudioEngine : public enginetest::EngineTest
{};

} // namespace

TEST_F(DVDAudioEngine, FramesReachTheFileSinkThroughARealStream)
{
  Start("front.raw");
  std::atomic<bool> stop{false};
  const enginetest::Signal tone = enginetest::Sine(48000, 2, 1000, 0.5, 1.0);
  {
    CDVDAudio audio(stop);
    DecodedAudioFrame frame = Stereo(static_cast<unsigned>(tone.Frames()), 0);
    // The frame only points at the tone's samples, so the tone has to outlive the add. The cast is
    // there because the frame's planes are not const.
    frame.data[0] = reinterpret_cast<uint8_t*>(const_cast<float*>(tone.samples.data()));
    ASSERT_TRUE(audio.Create(frame, 86018, false));
    EXPECT_TRUE(audio.MatchesFormat(frame));
    EXPECT_EQ(static_cast<int32_t>(tone.Frames()), audio.AddPacketsRenderer(frame));
    EXPECT_GT(audio.BufferedSeconds(), 0.0);
    audio.Finish();
  }
  const enginetest::Signal out = Output();
  const size_t first = enginetest::FirstSound(out);
  ASSERT_LT(first + 24000, out.Frames());
  // Positions count from the first sound, so silence written ahead of the tone does not matter,
  // and starting 4800 frames in keeps clear of the onset.
  EXPECT_NEAR(0.5, enginetest::Level(out, 0, 1000, first + 4800, 9600), 0.05);
  EXPECT_NEAR(0.5, enginetest::Level(out, 1, 1000, first + 4800, 9600), 0.05);
}

// The wait for a stream to play out, given up once the stop flag is set:
// the sound left is not waited for; without the flag it all plays out.
TEST_F(DVDAudioEngine, TheStopFlagEndsTheWaitForTheSoundToPlayOut)
{
  Start("drained.raw");
  const enginetest::Signal tone = enginetest::Sine(48000, 2, 1000, 0.5, 1.0);
  for (const bool stopped : {true, false})
  {
    SCOPED_TRACE(stopped ? "stopped" : "left alone");
    std::atomic<bool> stop{false};
    CDVDAudio audio(stop);
    DecodedAudioFrame frame = Stereo(static_cast<unsigned>(tone.Frames()), 0);
    frame.data[0] = reinterpret_cast<uint8_t*>(const_cast<float*>(tone.samples.data()));
    ASSERT_TRUE(audio.Create(frame, 86018, false));
    ASSERT_EQ(static_cast<int32_t>(tone.Frames()), audio.AddPacketsRenderer(frame));
    ASSERT_GT(audio.BufferedSeconds(), 0.0);
    bool drained = false;
    std::thread drain([&] { drained = audio.FinishUnlessStopped(); });
    // It makes no difference whether the thread is already waiting: the flag is looked at on each
    // poll that finds sound left, the first included.
    stop = stopped;
    drain.join();
    EXPECT_EQ(drained, !stopped);
    if (stopped)
      EXPECT_GT(audio.BufferedSeconds(), 0.0) << "the stop waited for the sound";
    else
      EXPECT_EQ(audio.BufferedSeconds(), 0.0);
    audio.Flush();
  }
}
