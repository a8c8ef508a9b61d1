// Stream chains made by the DSP manager over the test add-on: set-up,
// processing period by period, master switches and release.
#include "audio/dsp/test/DSPManagerFixture.h"
#include "audio/streams/ActiveAEBufferPool.h"
#include "audio/streams/ActiveAEBufferPoolResample.h"

#include <cmath>

using ActiveAE::CActiveAEDSPProcess;
using ActiveAE::CActiveAEDSPProcessPtr;
using dsptest::CBuffers;
using dsptest::DSPManagerTest;
using dsptest::FloatFormat;
using dsptest::ModeInfo;

namespace
{

// Fixture for tests on a live chain: SetUp starts the manager with the test add-on and stores two
// master modes, a pre-process mode and an input resampler, all enabled. Tests that want plain
// levels call KeepOnlyMasters first; Chain makes a stream and notes its id, and TearDown destroys
// the ids still noted.
class DSPChainTest : public DSPManagerTest
{
protected:
  void SetUp() override
  {
    DSPManagerTest::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone, so without this check
    // the add-on would be started on a half-built fixture.
    if (HasFatalFailure())
      return;
    ASSERT_TRUE(StartWithAddon());
    StoreModes({ModeInfo(AE_DSP_MODE_TYPE_MASTER_PROCESS, 1, "Gain"),
                ModeInfo(AE_DSP_MODE_TYPE_MASTER_PROCESS, 2, "Swap"),
                ModeInfo(AE_DSP_MODE_TYPE_PRE_PROCESS, 10, "Delay"),
                ModeInfo(AE_DSP_MODE_TYPE_INPUT_RESAMPLE, 20, "Resample")});
  }

  // Without a pre-process or resample mode, unless asked.
  void KeepOnlyMasters()
  {
    ActiveAE::CActiveAEDSPDatabase db;
    ASSERT_TRUE(db.Open());
    const int addonId = Manager().FindAudioDSPAddonId(m_record);
    db.UpdateMode(AE_DSP_MODE_TYPE_PRE_PROCESS, false, addonId, 10, 0);
    db.UpdateMode(AE_DSP_MODE_TYPE_INPUT_RESAMPLE, false, addonId, 20, 0);
    db.Close();
    Manager().TriggerModeUpdate(false);
  }

  // EXPECT is used because an ASSERT cannot stand in a function that returns a value, so callers
  // check the pointer for null themselves. The id goes into m_ids, where back() is then the newest
  // stream.
  CActiveAEDSPProcessPtr Chain(const AEAudioFormat& in, const AEAudioFormat& out,
                               bool upmix = false)
  {
    int id = -1;
    CActiveAEDSPProcessPtr chain;
    EXPECT_TRUE(Manager().CreateDSPs(id, chain, in, out, upmix, 30, 0, 0, 0));
    m_ids.push_back(id);
    return chain;
  }

  // Chains go before the base class stops the manager. A test that destroys a chain itself has to
  // take its id out of m_ids, or it would be destroyed a second time here.
  void TearDown() override
  {
    for (int id : m_ids)
      Manager().DestroyDSPs(id);
    DSPManagerTest::TearDown();
  }

  // A ramp, different on every channel.
  static void Fill(CBuffers& buffers, unsigned channels, int frames)
  {
    // Samples are interleaved, so frame i starts at i * channels. In stereo, frame 0 holds 0.1 and
    // 0.2, and frame 97 holds 0.197 and 0.297. Values pass 1.0 in long buffers, which float
    // samples can carry.
    for (int i = 0; i < frames; ++i)
      for (unsigned c = 0; c < channels; ++c)
        buffers.In()[i * channels + c] = 0.001f * static_cast<float>(i) + 0.1f * (c + 1);
  }

  std::vector<int> m_ids;
};

} // namespace

TEST_F(DSPChainTest, MasterModeFromTheAudioSettingsProcessesTheStream)
{
  KeepOnlyMasters();
  // Gain halves the level: 0.1 and 0.2 become 0.05 and 0.1. Swap exchanges the channels at full
  // level: 0.2 on the left and 0.1 on the right.
  struct Case
  {
    int modeNumber;
    float left;
    float right;
  };
  // Input channel values: left 0.1, right 0.2 plus the ramp.
  for (const Case& c : {Case{1, 0.05f, 0.1f}, Case{2, 0.2f, 0.1f}})
  {
    SCOPED_TRACE(c.modeNumber);
    // ModeId turns the add-on's mode number into the database id that the settings hold. The
    // setting is stored first because the chain is expected to start with this mode active.
    SelectMaster(ModeId(AE_DSP_MODE_TYPE_MASTER_PROCESS, c.modeNumber));
    const AEAudioFormat format = FloatFormat(48000, AE_CH_LAYOUT_2_0, 1024);
    CActiveAEDSPProcessPtr chain = Chain(format, format);
    ASSERT_NE(nullptr, chain);
    EXPECT_EQ(AE_FMT_FLOAT, chain->OutputDataFormat());
    // The summary of the set-up; without a player the type stays unknown.
    for (const char* line : {"  ----  Input stream  ----", "  | Stream Type          : Unknown",
                             "  | Internal processing  : no", "  ----  Output format ----",
                             "  | Channel Layout       : FL,FR"})
      EXPECT_TRUE(m_log.Has(line)) << line;
    CBuffers buffers(format, format, 1024, 1024);
    Fill(buffers, 2, 1024);
    ASSERT_TRUE(chain->Process(buffers.InBuffer(), buffers.OutBuffer()));
    ASSERT_EQ(1024, buffers.OutFrames());
    // Both channels rise by 0.001 a frame, so the swap leaves the slope alone while the gain
    // halves it. With Gain, the left sample of frame 970 is 0.05 + 0.485 = 0.535.
    const float ramp = c.modeNumber == 1 ? 0.0005f : 0.001f;
    for (int i = 0; i < 1024; i += 97)
    {
      EXPECT_NEAR(c.left + ramp * i, buffers.Out()[2 * i], 1e-6) << i;
      EXPECT_NEAR(c.right + ramp * i, buffers.Out()[2 * i + 1], 1e-6) << i;
    }
    Manager().DestroyDSPs(m_ids.back());
    m_ids.pop_back();
  }
}

TEST_F(DSPChainTest, GuiInfosOfTheRunningChain)
{
  KeepOnlyMasters();
  SelectMaster(ModeId(AE_DSP_MODE_TYPE_MASTER_PROCESS, 1));
  const AEAudioFormat format = FloatFormat(48000, AE_CH_LAYOUT_2_0, 512);
  CActiveAEDSPProcessPtr chain = Chain(format, format);
  ASSERT_NE(nullptr, chain);
  EXPECT_EQ(m_ids.back(), Manager().GetActiveStreamId());
  EXPECT_TRUE(Manager().IsProcessing());
  // 1301 and 1302 are false because KeepOnlyMasters took the resample and pre-process modes away;
  // PreProcessDelayAndInputResampler expects both to be true.
  const std::vector<std::pair<int, bool>> bools = {{1300, true}, {1301, false}, {1302, false},
                                                   {1303, true}, {1304, false}, {1305, false},
                                                   {1306, true}, {1307, false}};
  for (const auto& [info, answer] : bools)
    EXPECT_EQ(answer, Manager().TranslateBoolInfo(info)) << info;
  std::string text;
  EXPECT_TRUE(Manager().TranslateCharInfo(1357, text));
  EXPECT_EQ("Gain", text);
  EXPECT_TRUE(Manager().TranslateCharInfo(1358, text));
  EXPECT_EQ(0u, text.find("mode 1 in "));
  EXPECT_TRUE(Manager().TranslateCharInfo(1359, text));
  EXPECT_EQ("own.png", text);
  // The string still holds own.png from the query before, so finding it empty shows that a refused
  // query clears its output.
  EXPECT_FALSE(Manager().TranslateCharInfo(1352, text));
  EXPECT_EQ("", text);
  // A stream playing: a mode reload restarts playback.
  Manager().TriggerModeUpdate(false);
  ASSERT_FALSE(s_playlist->messages.empty());
  EXPECT_EQ(MIVO::MESSAGING::AppMsgPlaylistPlayerRestart, s_playlist->messages.back().first);
}

TEST_F(DSPChainTest, RequestedMasterSwitchesAtTheNextPeriod)
{
  KeepOnlyMasters();
  SelectMaster(ModeId(AE_DSP_MODE_TYPE_MASTER_PROCESS, 1));
  const AEAudioFormat format = FloatFormat(48000, AE_CH_LAYOUT_2_0, 256);
  CActiveAEDSPProcessPtr chain = Chain(format, format);
  ASSERT_NE(nullptr, chain);
  CBuffers buffers(format, format, 256, 256);
  Fill(buffers, 2, 256);
  ASSERT_TRUE(chain->Process(buffers.InBuffer(), buffers.OutBuffer()));
  EXPECT_NEAR(0.05f, buffers.Out()[0], 1e-6);

  const int swap = ModeId(AE_DSP_MODE_TYPE_MASTER_PROCESS, 2);
  // The request does not touch the active mode; Process carries it out before handling the next
  // period, so that whole period already runs through the new mode. The same input gives 0.05 on
  // the left before and 0.2 after.
  EXPECT_TRUE(chain->RequestMasterMode(AE_DSP_ASTREAM_BASIC, swap));
  // Nothing switches before the period boundary.
  EXPECT_EQ("Gain", chain->ActiveMasterMode()->AddonModeName());
  ASSERT_TRUE(chain->Process(buffers.InBuffer(), buffers.OutBuffer()));
  EXPECT_EQ("Swap", chain->ActiveMasterMode()->AddonModeName());
  EXPECT_NEAR(0.2f, buffers.Out()[0], 1e-6);
  EXPECT_NEAR(0.1f, buffers.Out()[1], 1e-6);

  // The active mode again, without a stream-type switch: no reinit.
  m_log.TakeText();
  // The log was emptied just above, so a line from the real switch cannot be mistaken for a second
  // one.
  EXPECT_TRUE(chain->RequestMasterMode(AE_DSP_ASTREAM_BASIC, swap));
  ASSERT_TRUE(chain->Process(buffers.InBuffer(), buffers.OutBuffer()));
  EXPECT_FALSE(m_log.Has("mode change"));

  // Off, as a movie.
  EXPECT_TRUE(chain->MasterModeChange(0, AE_DSP_ASTREAM_MOVIE));
  EXPECT_EQ(AE_DSP_ASTREAM_MOVIE, chain->StreamType());
  EXPECT_TRUE(m_log.Has("ActiveAE DSP - Switching master mode off"));
  std::string info = "x";
  EXPECT_TRUE(chain->MasterModeInfoText(info));
  EXPECT_EQ("", info);
}

TEST_F(DSPChainTest, PreProcessDelayAndInputResampler)
{
  // The test add-on's resampler takes its output rate from this variable, so it is set before the
  // chain is created. KeepOnlyMasters is not called here, which leaves the delay and the resampler
  // enabled.
  dsptest::CScopedEnv rate("PEMTAR_TEST_DSP_RATE", "96000");
  Manager().TriggerModeUpdate(false);
  const AEAudioFormat format = FloatFormat(48000, AE_CH_LAYOUT_2_0, 1024);
  CActiveAEDSPProcessPtr chain = Chain(format, format);
  ASSERT_NE(nullptr, chain);
  EXPECT_TRUE(m_log.Has("  | - Test DSP with resampling from 48000 to 96000"));
  // The rate comes from the resample mode, not from the output format given to Chain, which says
  // 48000. The frame count follows it: 1024 * 96000 / 48000 = 2048.
  EXPECT_EQ(96000u, chain->OutputSampleRate());
  EXPECT_EQ(2048u, chain->OutputFrames());
  // The resampler's delay and the pre-process mode's one frame.
  EXPECT_NEAR(0.251f, chain->TotalDelay(), 1e-6);
  EXPECT_TRUE(Manager().TranslateBoolInfo(1301));
  EXPECT_TRUE(Manager().TranslateBoolInfo(1302));

  const AEAudioFormat out = FloatFormat(96000, AE_CH_LAYOUT_2_0, 2048);
  CBuffers buffers(format, out, 1024, 2048);
  Fill(buffers, 2, 1024);
  ASSERT_TRUE(chain->Process(buffers.InBuffer(), buffers.OutBuffer()));
  ASSERT_EQ(2048, buffers.OutFrames());
  // Each input frame twice, one frame late.
  EXPECT_NEAR(0.0f, buffers.Out()[0], 1e-6);
  // The resampler runs first and the delay works on its output. Left input 0.1, 0.101 becomes 0.1,
  // 0.1, 0.101, 0.101 and, one frame later, 0, 0.1, 0.1, 0.101. With the delay in front, two zero
  // frames would come out. Indexes step by two because the channels are interleaved.
  EXPECT_NEAR(0.1f, buffers.Out()[2], 1e-6);
  EXPECT_NEAR(0.1f, buffers.Out()[4], 1e-6);
  EXPECT_NEAR(0.101f, buffers.Out()[6], 1e-6);
}

TEST_F(DSPChainTest, AnUnsupportedResampleModeLeavesNoStreamOpen)
{
  // A mode number the add-on does not know.
  StoreModes({ModeInfo(AE_DSP_MODE_TYPE_INPUT_RESAMPLE, 21, "Unknown")});
  ActiveAE::CActiveAEDSPDatabase db;
  ASSERT_TRUE(db.Open());
  db.UpdateMode(AE_DSP_MODE_TYPE_INPUT_RESAMPLE, false, Manager().FindAudioDSPAddonId(m_record), 20,
                1);
  db.Close();
  Manager().TriggerModeUpdate(false);
  // The add-on's counters are running totals, so the test notes them first and compares
  // differences.
  const int creates = dsptest::AddonCount("pemtar_test_dsp_stream_creates");
  const int destroys = dsptest::AddonCount("pemtar_test_dsp_stream_destroys");
  const AEAudioFormat format = FloatFormat(48000, AE_CH_LAYOUT_2_0, 256);
  // A resample mode that cannot be used does not fail the chain. The returned pointer is dropped
  // at once, yet one stream stays open, since the manager keeps the chain until DestroyDSPs.
  ASSERT_NE(nullptr, Chain(format, format));
  EXPECT_FALSE(Manager().TranslateBoolInfo(1301));
  // The resampler's stream was closed at once; the chain keeps one.
  EXPECT_EQ(creates + 2, dsptest::AddonCount("pemtar_test_dsp_stream_creates"));
  EXPECT_EQ(destroys + 1, dsptest::AddonCount("pemtar_test_dsp_stream_destroys"));
}

TEST_F(DSPChainTest, ChannelMixerRules)
{
  KeepOnlyMasters();
  struct Case
  {
    AEStdChLayout in;
    AEStdChLayout out;
    bool upmix;
    int master;
    bool mixer;
  };
  const int gain = ModeId(AE_DSP_MODE_TYPE_MASTER_PROCESS, 1);
  // For mixing up, the flag alone is not enough: the second case sets it with master 0 and gets no
  // mixer, while the first also selects the built-in stereo upmix mode. Mixing down from 5.1 needs
  // the mixer when no master does the job.
  const std::vector<Case> cases = {
      {AE_CH_LAYOUT_2_0, AE_CH_LAYOUT_5_1, true, ActiveAE::CActiveAEDSPMode::ModeIdStereoUpmix,
       true},
      {AE_CH_LAYOUT_2_0, AE_CH_LAYOUT_5_1, true, 0, false},
      {AE_CH_LAYOUT_5_1, AE_CH_LAYOUT_2_0, false, 0, true},
      // The add-on's master reports two output channels: it mixes down itself.
      {AE_CH_LAYOUT_5_1, AE_CH_LAYOUT_2_0, false, gain, false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::to_string(c.in) + " " + std::to_string(c.out) + " " +
                 std::to_string(c.master));
    // A 5.1 stream's base type is multichannel.
    SelectMaster(c.master,
                 c.in == AE_CH_LAYOUT_5_1 ? AE_DSP_ABASE_MULTICHANNEL : AE_DSP_ABASE_STEREO);
    const AEAudioFormat in = FloatFormat(48000, c.in, 480);
    const AEAudioFormat out = FloatFormat(48000, c.out, 480);
    CActiveAEDSPProcessPtr chain = Chain(in, out, c.upmix);
    ASSERT_NE(nullptr, chain);
    EXPECT_EQ(c.mixer, chain->HasChannelMixer());
    CBuffers buffers(in, out, 480, 480);
    Fill(buffers, in.m_channelLayout.Count(), 480);
    if (c.mixer)
    {
      ASSERT_TRUE(chain->Process(buffers.InBuffer(), buffers.OutBuffer()));
      EXPECT_EQ(480, buffers.OutFrames());
    }
    Manager().DestroyDSPs(m_ids.back());
    m_ids.pop_back();
  }
}

TEST_F(DSPChainTest, PlanesGrowForALongPeriod)
{
  KeepOnlyMasters();
  const AEAudioFormat format = FloatFormat(48000, AE_CH_LAYOUT_2_0, 5000);
  CActiveAEDSPProcessPtr chain = Chain(format, format);
  ASSERT_NE(nullptr, chain);
  // The planes start at 4096 frames even though the format announces 5000; they grow inside
  // Process, to the size of the period.
  EXPECT_EQ(4096u, chain->PlaneCapacity());
  CBuffers buffers(format, format, 5000, 5000);
  Fill(buffers, 2, 5000);
  ASSERT_TRUE(chain->Process(buffers.InBuffer(), buffers.OutBuffer()));
  EXPECT_EQ(5000u, chain->PlaneCapacity());
  // The last frame lies beyond the first 4096 and so shows that the grown part is used. Its left
  // sample is 0.1 + 4.999 = 5.099, where neighbouring floats lie about 5e-7 apart, hence the wider
  // tolerance.
  EXPECT_NEAR(0.1f + 0.001f * 4999, buffers.Out()[2 * 4999], 1e-5);
}

TEST_F(DSPChainTest, EightChainsAtMostAndEveryStreamClosed)
{
  const AEAudioFormat format = FloatFormat(48000, AE_CH_LAYOUT_2_0, 256);
  for (int i = 0; i < 8; ++i)
    ASSERT_NE(nullptr, Chain(format, format));
  const int opened = dsptest::AddonCount("pemtar_test_dsp_stream_creates");
  EXPECT_GE(opened, 8);
  m_log.TakeText();
  int id = -1;
  CActiveAEDSPProcessPtr ninth;
  EXPECT_FALSE(Manager().CreateDSPs(id, ninth, format, format, false, 30, 0, 0, 0));
  EXPECT_EQ(nullptr, ninth);
  EXPECT_FALSE(m_log.Has("ActiveAE DSP"));

  for (int stream : m_ids)
    Manager().DestroyDSPs(stream);
  m_ids.clear();
  EXPECT_EQ(-1, Manager().GetActiveStreamId());
  // The total is compared with the count taken before the ninth attempt: had the refused chain
  // opened and closed a stream, the destroy count would be higher.
  EXPECT_EQ(opened, dsptest::AddonCount("pemtar_test_dsp_stream_destroys"));
}

TEST_F(DSPChainTest, AThrowingEntryDestroysTheAddon)
{
  KeepOnlyMasters();
  SelectMaster(ModeId(AE_DSP_MODE_TYPE_MASTER_PROCESS, 1));
  const AEAudioFormat format = FloatFormat(48000, AE_CH_LAYOUT_2_0, 256);
  CActiveAEDSPProcessPtr chain = Chain(format, format);
  ASSERT_NE(nullptr, chain);
  CBuffers buffers(format, format, 256, 256);
  Fill(buffers, 2, 256);
  ASSERT_TRUE(chain->Process(buffers.InBuffer(), buffers.OutBuffer()));
  {
    // The exception has to end as a false result of Process. The variable is gone again before the
    // last call, so that failure comes from the destroyed add-on and not from a second throw.
    dsptest::CScopedEnv thrower("PEMTAR_TEST_DSP_THROW", "MasterProcess");
    EXPECT_FALSE(chain->Process(buffers.InBuffer(), buffers.OutBuffer()));
  }
  EXPECT_FALSE(Manager().IsReadyAudioDSPAddon(m_record));
  // Every later period of the chain fails without calling the library.
  EXPECT_FALSE(chain->Process(buffers.InBuffer(), buffers.OutBuffer()));
}

TEST_F(DSPChainTest, TheResampleStageRunsTheChainThroughTheWiring)
{
  KeepOnlyMasters();
  SelectMaster(ModeId(AE_DSP_MODE_TYPE_MASTER_PROCESS, 1));
  const AEAudioFormat format = FloatFormat(48000, AE_CH_LAYOUT_2_0, 960);
  ActiveAE::CActiveAEBufferPool input(format);
  ASSERT_TRUE(input.Allocate(100));
  ActiveAE::CActiveAEBufferPoolResample stage(format, format, AE_QUALITY_MEDIUM);
  ASSERT_TRUE(stage.Configure(100, false, false, true, true));
  ASSERT_TRUE(stage.m_dspActive);
  EXPECT_EQ(1, Manager().GetDSPProcess(stage.m_dspStreamId) != nullptr);

  ActiveAE::AESampleBuffer* buffer = input.TakeFreeBuffer();
  ASSERT_NE(nullptr, buffer);
  auto* samples = reinterpret_cast<float*>(buffer->pkt->data[0]);
  for (int i = 0; i < 2 * 960; ++i)
    samples[i] = 0.5f;
  buffer->pkt->nbSamples = 960;
  stage.m_inputSamples.push_back(buffer);
  // Runs until the stage reports no more work; the limit of 20 keeps a stage that stays busy from
  // hanging the test.
  for (int i = 0; i < 20 && stage.ProcessBuffers(); ++i)
  {}
  int frames = 0;
  for (ActiveAE::AESampleBuffer* out : stage.m_outputSamples)
  {
    const auto* data = reinterpret_cast<const float*>(out->pkt->data[0]);
    for (int i = 0; i < 2 * out->pkt->nbSamples; ++i)
      EXPECT_NEAR(0.25f, data[i], 1e-6) << i;
    frames += out->pkt->nbSamples;
    out->Unref();
  }
  stage.m_outputSamples.clear();
  // Without this the test would also pass with no output at all, as the loop above would check
  // nothing.
  EXPECT_GT(frames, 0);
  // The chain's delay is reported apart from the audio the stage holds.
  EXPECT_GE(stage.ChainDelay(), 0.5f);
  // One period of 960 frames is 0.02 s, so 0.5 s here would mean that the chain's delay had been
  // added to the queue.
  EXPECT_LT(stage.QueuedSeconds(), 0.5f);
}
