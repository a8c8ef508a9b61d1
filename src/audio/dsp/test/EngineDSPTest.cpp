// Streams through the audio engine on a file sink, with the DSP system on:
// the engine's resample stage reaches the manager through the program's
// wiring.
#include "audio/dsp/test/DSPManagerFixture.h"
#include "audio/engine/AEEngineAccess.h"
#include "audio/engine/AudioEngineWiring.h"
#include "audio/engine/IAE.h"
#include "audio/engine/IAEStream.h"
#include "audio/engine/test/EngineTestSupport.h"
#include "audio/sinks/test/SinkTestSupport.h"

#include <chrono>
#include <fstream>
#include <iostream>
#include <thread>

using dsptest::DSPManagerTest;
using dsptest::ModeInfo;
using enginetest::Signal;

namespace
{

class EngineDSPTest : public DSPManagerTest
{
protected:
  void SetUp() override
  {
    DSPManagerTest::SetUp();
    if (HasFatalFailure())
      return;
    WireAudioEngine();
    CSettings& s = CSettings::Get();
    s.SetInt(CSettings::SETTING_AUDIOOUTPUT_CONFIG, 1);
    s.SetInt(CSettings::SETTING_AUDIOOUTPUT_SAMPLERATE, 48000);
    s.SetInt(CSettings::SETTING_AUDIOOUTPUT_CHANNELS, 1);
    ASSERT_TRUE(StartWithAddon());
    StoreModes({ModeInfo(AE_DSP_MODE_TYPE_MASTER_PROCESS, 1, "Gain"),
                ModeInfo(AE_DSP_MODE_TYPE_MASTER_PROCESS, 2, "Swap"),
                ModeInfo(AE_DSP_MODE_TYPE_PRE_PROCESS, 10, "Delay")});
  }

  void TearDown() override
  {
    CAEEngineAccess::UnloadEngine();
    if (HasFailure())
    {
      const std::string text = m_log.Text();
      std::cerr << text.substr(text.size() > 20000 ? text.size() - 20000 : 0);
    }
    DSPManagerTest::TearDown();
  }

  void Start(const std::string& name, bool dsp)
  {
    m_file = name;
    CSettings::Get().SetBool(CSettings::SETTING_AUDIOOUTPUT_DSPADDONSENABLED, dsp);
    ASSERT_TRUE(
        CSettings::Get().SetString(CSettings::SETTING_AUDIOOUTPUT_AUDIODEVICE, "FILE:" + name));
    ASSERT_TRUE(CAEEngineAccess::LoadEngine());
    ASSERT_TRUE(CAEEngineAccess::StartEngine());
  }

  static IAEStream* Make(const Signal& s, unsigned options = 0)
  {
    return CAEEngineAccess::GetEngine()->MakeStream(AE_FMT_FLOAT, s.rate, 0,
                                                    CAEChannelInfo(AE_CH_LAYOUT_2_0), options);
  }

  static bool Feed(IAEStream* stream, const Signal& s, size_t frames = 0)
  {
    if (!frames)
      frames = s.Frames();
    size_t done = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (done < frames && std::chrono::steady_clock::now() < end)
    {
      const uint8_t* planes[1] = {
          reinterpret_cast<const uint8_t*>(s.samples.data() + done * s.channels)};
      done += stream->AddData(planes, 0, static_cast<unsigned>(frames - done),
                              static_cast<double>(done) * 1000.0 / s.rate);
    }
    return done == frames;
  }

  Signal Output()
  {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    CAEEngineAccess::UnloadEngine();
    Signal out{48000, 2, {}};
    std::ifstream in(m_sinkFolder.Path(m_file), std::ios::binary);
    in.seekg(0, std::ios::end);
    const auto bytes = static_cast<size_t>(in.tellg());
    in.seekg(0);
    out.samples.resize(bytes / sizeof(float));
    in.read(reinterpret_cast<char*>(out.samples.data()),
            static_cast<std::streamsize>(out.samples.size() * sizeof(float)));
    return out;
  }

  void DisablePreProcess()
  {
    ActiveAE::CActiveAEDSPDatabase db;
    ASSERT_TRUE(db.Open());
    db.UpdateMode(AE_DSP_MODE_TYPE_PRE_PROCESS, false, Manager().FindAudioDSPAddonId(m_record), 10,
                  0);
    db.Close();
    Manager().TriggerModeUpdate(false);
  }

  sinktest::CFileSinkFolder m_sinkFolder;
  std::string m_file;
};

} // namespace

// The master's half second of delay is no audio waiting: the stream is fed
// and plays on, and its delay counts the chain's.
TEST_F(EngineDSPTest, MasterModesShapeTheStream)
{
  DisablePreProcess();
  // A sine on the left channel only, so a swap shows.
  const Signal input = enginetest::Sine(48000, 2, 1000, 0.25, 1.0, {0});
  struct Case
  {
    int modeNumber;
    double left;
    double right;
  };
  for (const Case& c : {Case{1, 0.125, 0.0}, Case{2, 0.0, 0.25}})
  {
    SCOPED_TRACE(c.modeNumber);
    SelectMaster(ModeId(AE_DSP_MODE_TYPE_MASTER_PROCESS, c.modeNumber));
    Start("dsp-" + std::to_string(c.modeNumber) + ".raw", true);
    IAEStream* stream = Make(input);
    ASSERT_NE(nullptr, stream);
    ASSERT_TRUE(Feed(stream, input));
    EXPECT_GT(stream->GetDelay(), 0.5);
    stream->Drain(true);
    const Signal out = Output();
    // Both start with silence before the first sample that sounds.
    const size_t start = enginetest::FirstSound(out) - enginetest::FirstSound(input);
    ASSERT_LT(start + 24000, out.Frames());
    // Sample by sample against the input, from the first sound on.
    double worst = 0;
    for (size_t i = 0; i < 24000; ++i)
    {
      const double left = out.samples[(start + i) * 2];
      const double right = out.samples[(start + i) * 2 + 1];
      const double in = input.samples[i * 2];
      worst = std::max(worst, std::fabs(left - in * (c.left / 0.25)));
      worst = std::max(worst, std::fabs(right - in * (c.right / 0.25)));
    }
    EXPECT_LT(worst, 1e-6);
  }
}

TEST_F(EngineDSPTest, TheChainsDelayShowsInTheStreamsDelay)
{
  // The pre-process mode (1 ms) and the gain master (500 ms).
  SelectMaster(ModeId(AE_DSP_MODE_TYPE_MASTER_PROCESS, 1));
  const Signal input = enginetest::Sine(48000, 2, 1000, 0.25, 0.2);
  double delays[2] = {0, 0};
  for (bool dsp : {false, true})
  {
    Start(dsp ? "delay-dsp.raw" : "delay.raw", dsp);
    IAEStream* stream = Make(input, AESTREAM_PAUSED);
    ASSERT_NE(nullptr, stream);
    ASSERT_TRUE(Feed(stream, input, 4800));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    delays[dsp] = stream->GetDelay();
    CAEEngineAccess::GetEngine()->FreeStream(stream);
    CAEEngineAccess::UnloadEngine();
  }
  // The two engines' own buffering differs by a few periods on a loaded
  // machine (up to 60 ms seen); the chain's half second stands out of it.
  EXPECT_NEAR(0.501, delays[1] - delays[0], 0.1);
}

TEST_F(EngineDSPTest, TheNinthStreamPlaysWithoutAChain)
{
  DisablePreProcess();
  const Signal input = enginetest::Sine(48000, 2, 1000, 0.25, 0.2);
  Start("nine.raw", true);
  std::vector<IAEStream*> streams;
  for (int i = 0; i < 9; ++i)
  {
    streams.push_back(Make(input, AESTREAM_PAUSED));
    ASSERT_NE(nullptr, streams.back());
    ASSERT_TRUE(Feed(streams.back(), input, 480));
  }
  ASSERT_TRUE(testsupport::Eventually([] { return Manager().IsProcessing(); }));
  EXPECT_TRUE(testsupport::Eventually([] { return Manager().GetDSPProcess(7) != nullptr; }));
  EXPECT_FALSE(m_log.Has("can't find active processing class"));
  EXPECT_FALSE(m_log.Has("Creation of processing class failed"));
  for (IAEStream* stream : streams)
    CAEEngineAccess::GetEngine()->FreeStream(stream);
  CAEEngineAccess::UnloadEngine();
  EXPECT_TRUE(testsupport::Eventually([] { return !Manager().IsProcessing(); }));
  // Every add-on stream opened was closed.
  EXPECT_EQ(dsptest::AddonCount("pemtar_test_dsp_stream_creates"),
            dsptest::AddonCount("pemtar_test_dsp_stream_destroys"));
}

TEST_F(EngineDSPTest, AThrowingAddonLeavesTheEngineRunning)
{
  DisablePreProcess();
  SelectMaster(ModeId(AE_DSP_MODE_TYPE_MASTER_PROCESS, 1));
  const Signal input = enginetest::Sine(48000, 2, 1000, 0.25, 0.5);
  Start("throw.raw", true);
  IAEStream* first = Make(input, AESTREAM_PAUSED);
  IAEStream* second = Make(input, AESTREAM_PAUSED);
  ASSERT_NE(nullptr, first);
  ASSERT_NE(nullptr, second);
  dsptest::CScopedEnv thrower("PEMTAR_TEST_DSP_THROW", "MasterProcess");
  // The periods of the chains fail and are dropped once the add-on is gone;
  // the engine goes on taking both streams' data. The second stream fills
  // its buffers while paused, so the engine hands it more only as what it
  // holds is counted away.
  std::thread feeder([&] { EXPECT_TRUE(Feed(second, input)); });
  EXPECT_TRUE(Feed(first, input, 4800));
  EXPECT_TRUE(testsupport::Eventually([&] { return !second->IsBuffering(); }));
  first->Resume();
  second->Resume();
  EXPECT_TRUE(Feed(first, input));
  feeder.join();
  // The manager's one-second pass may make the add-on again meanwhile: what
  // shows is that the failure destroyed it.
  const std::string text = m_log.Text();
  const size_t thrown = text.find(
      "while trying to call 'ActiveAE::CActiveAEDSPAddon::MasterProcess'");
  ASSERT_NE(std::string::npos, thrown);
  EXPECT_NE(std::string::npos, text.find("destroying audio dsp add-on 'Test DSP'", thrown));
  CAEEngineAccess::GetEngine()->FreeStream(first);
  CAEEngineAccess::GetEngine()->FreeStream(second);
}
