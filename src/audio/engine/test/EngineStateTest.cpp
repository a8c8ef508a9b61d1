/*
 * Drives a real engine object through start, suspend, device change, stream and volume calls and
 * checks its state, its log and a few opened-up fields. State() is answered by the engine thread
 * in queue order, so a call followed by State() has taken effect before a field is read. The last
 * two cases never start that thread and call the protected format and stream methods directly,
 * without such a round trip. The fixture chooses the device before the engine starts and destroys
 * the engine before the settings go.
 */
#include "audio/engine/ActiveAE.h"
#include "audio/engine/ActiveAEStream.h"
#include "audio/engine/AudioEngineWiring.h"
#include "audio/sinks/test/SinkTestSupport.h"
#include "settings/Settings.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/LogCapture.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <iostream>
#include <thread>

using namespace ActiveAE;

namespace
{

using Clock = std::chrono::steady_clock;

// The engine with its thread's state open to the test. Fields are read
// after a synchronous GETSTATE, which the engine thread answers only once
// everything queued before it was handled.
class CTestEngine : public CActiveAE
{
public:
  // Stops the engine while the derived object is still whole, before the members and the base
  // class are torn down.
  ~CTestEngine() override { Shutdown(); }

  // Starts the thread without sending INIT, so the state before configuration can be observed.
  void StartThreadOnly() { Create(); }
  Actor::Protocol& SinkControl() { return m_sink.m_controlPort; }

  // Returns -1 when no answer comes within 2 s, which matches no expected state and so fails the
  // comparison. On success the reply belongs to the caller, so the number is copied out before
  // Release().
  int State()
  {
    Actor::Message* reply = nullptr;
    if (!m_controlPort.SendOutMessageSync(CActiveAEControlProtocol::GETSTATE, &reply, 2000))
      return -1;
    int32_t state = -1;
    std::memcpy(&state, reply->data, sizeof(state));
    reply->Release();
    return state;
  }

  using CActiveAE::ApplySettings;
  using CActiveAE::CreateStream;
  using CActiveAE::GetInputFormat;
  using CActiveAE::m_drainPending;
  using CActiveAE::m_drainTimer;
  using CActiveAE::m_keepConfigMs;
  using CActiveAE::m_mode;
  using CActiveAE::m_settings;
  using CActiveAE::m_streams;
  using CActiveAE::m_volumeScaled;
};

class EngineStateTest : public testsupport::LoadedSettingsTest
{
protected:
  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    // An ASSERT that fails in the base SetUp leaves only that function, so the failure has to be
    // checked here before going on.
    if (HasFatalFailure())
      return;
    WireAudioEngine();
    UseDevice("NULL:NULL");
  }
  void TearDown() override
  {
    // The engine goes first: its last log lines are then in the capture, and the settings are
    // still loaded while it shuts down.
    m_engine.reset();
    if (HasFailure())
      std::cerr << m_log.Text().substr(0, 20000);
    LoadedSettingsTest::TearDown();
  }

  static void UseDevice(const std::string& device)
  {
    ASSERT_TRUE(CSettings::Get().SetString(CSettings::SETTING_AUDIOOUTPUT_AUDIODEVICE, device));
  }

  static int64_t MillisSince(Clock::time_point start)
  {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  }

  // Declared before the engine, so the capture is already there when the engine is constructed and
  // outlives it.
  testsupport::CLogCapture m_log;
  std::unique_ptr<CTestEngine> m_engine = std::make_unique<CTestEngine>();
};

TEST_F(EngineStateTest, StateIsAnsweredBeforeInitAndRejectedRequestsFailAtOnce)
{
  m_engine->StartThreadOnly();
  EXPECT_EQ(m_engine->State(), CActiveAE::ENGINE_UNCONFIGURED);

  ASSERT_TRUE(m_engine->Resume()) << "INIT configures an unconfigured engine";
  EXPECT_EQ(m_engine->State(), CActiveAE::ENGINE_IDLE);

  // INIT again without a suspend: refused, and told so at once.
  const Clock::time_point start = Clock::now();
  EXPECT_FALSE(m_engine->Resume());
  EXPECT_LT(MillisSince(start), 1000);
  // The text carries the signal and the state as numbers, so renumbering either enum changes the
  // line to look for.
  EXPECT_TRUE(m_log.Has("signal: 0 from port: OutputControlPort not handled for state: 6"));
}

TEST_F(EngineStateTest, InitWithoutASinkAnswersThenRetriesAndRefusesStreamsAtOnce)
{
  // A sink thread that never answers: every configuration times out.
  m_engine->SinkControl().DeferOut(true);
  ASSERT_TRUE(m_engine->Initialize()) << "INIT is answered even when no sink opened";
  EXPECT_EQ(m_engine->State(), CActiveAE::ENGINE_ERROR);
  EXPECT_TRUE(m_log.Has("ActiveAE::CActiveAE::InitSink - failed to init"));

  const Clock::time_point start = Clock::now();
  EXPECT_EQ(m_engine->MakeStream(AE_FMT_FLOAT, 48000, 0, CAEChannelInfo(AE_CH_LAYOUT_2_0)),
            nullptr);
  EXPECT_LT(MillisSince(start), 1000) << "refused at once, not after 10 s";

  // Once the sink answers, a retry configures.
  m_engine->SinkControl().DeferOut(false);
  // The retry comes from the engine itself, so the state is polled. The loop may end by timeout as
  // well, and the check after it decides which it was.
  const Clock::time_point end = Clock::now() + std::chrono::seconds(8);
  while (m_engine->State() != CActiveAE::ENGINE_IDLE && Clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(m_engine->State(), CActiveAE::ENGINE_IDLE);
}

TEST_F(EngineStateTest, VolumeIsClampedAndFollowsTheLevelCurve)
{
  ASSERT_TRUE(m_engine->Initialize());
  struct Case
  {
    float volume;
    float stored;
    float scaled;
  };
  // Between the ends the curve is 60 dB times (volume - 1): 0.5 gives -30 dB, or 10^(-30/20) =
  // 0.0316228, and 0.9 gives -6 dB, or 0.501187. Both ends leave the curve: 0 is full silence, not
  // the 0.001 of -60 dB, and 0.999 already counts as 1.0. Volumes outside 0 to 1 are clamped
  // before they are stored.
  const Case cases[] = {
      {0.0f, 0.0f, 0.0f}, {0.999f, 0.999f, 1.0f}, {0.5f, 0.5f, 0.0316228f},
      {1.5f, 1.0f, 1.0f}, {-0.2f, 0.0f, 0.0f},    {0.9f, 0.9f, 0.501187f},
  };
  for (const Case& c : cases)
  {
    m_engine->SetVolume(c.volume);
    EXPECT_FLOAT_EQ(m_engine->GetVolume(), c.stored) << c.volume;
    // The stored volume can be read back at once, but the scaled one is read only after this round
    // trip to the engine thread.
    m_engine->State();
    EXPECT_NEAR(m_engine->m_volumeScaled, c.scaled, 1e-5) << c.volume;
  }
  // The 0.9 expected here is what the last row of the table left behind, so reordering the rows
  // changes it.
  m_engine->SetVolume(std::nanf(""));
  EXPECT_FLOAT_EQ(m_engine->GetVolume(), 0.9f) << "NaN is refused";
  m_engine->SetMute(true);
  EXPECT_TRUE(m_engine->IsMuted());
}

TEST_F(EngineStateTest, DeviceChangeBurstReconfiguresOnceAndANewSinkRetiresTheStages)
{
  ASSERT_TRUE(m_engine->Initialize());
  IAEStream* stream = m_engine->MakeStream(AE_FMT_FLOAT, 44100, 0, CAEChannelInfo(AE_CH_LAYOUT_2_0),
                                           AESTREAM_PAUSED);
  ASSERT_NE(stream, nullptr);
  // Waits until the engine has dealt with the new stream, since the pointers below are read from
  // this thread.
  m_engine->State();
  auto* engineStream = static_cast<CActiveAEStream*>(stream);
  // Both pointers are kept for comparison only. The stage may be gone after the device change and
  // must not be dereferenced.
  const CActiveAEBufferPoolResample* stage = engineStream->processingBuffers;
  const CActiveAEBufferPool* input = engineStream->m_inputBuffers.get();
  ASSERT_NE(stage, nullptr);
  // Start-up and the new stream may have opened sinks already, so the check below counts from
  // here.
  const size_t opened = m_log.Count("OpenSink - initialize sink");

  // Holding the port back lets the three requests pile up, so the engine meets them together.
  // Without it the engine could handle the first before the second was sent, and reconfigure more
  // than once.
  m_engine->m_controlPort.DeferOut(true);
  for (int i = 0; i < 3; ++i)
    m_engine->DeviceChange();
  m_engine->m_controlPort.DeferOut(false);
  EXPECT_EQ(m_engine->State(), CActiveAE::ENGINE_PLAYING);

  EXPECT_EQ(m_log.Count("OpenSink - initialize sink"), opened + 1);
  EXPECT_EQ(m_log.Count("CActiveAE - device change event"), 1u);
  EXPECT_NE(engineStream->processingBuffers, stage) << "a new sink gets new stages";
  EXPECT_EQ(engineStream->m_inputBuffers.get(), input) << "the input pool stays";
  m_engine->FreeStream(stream);
}

TEST_F(EngineStateTest, SuspendClosesTheSinkUntilResume)
{
  ASSERT_TRUE(m_engine->Initialize());
  ASSERT_TRUE(m_engine->Suspend());
  EXPECT_EQ(m_engine->State(), CActiveAE::ENGINE_SUSPENDED);
  EXPECT_TRUE(m_engine->IsSuspended());

  const Clock::time_point start = Clock::now();
  EXPECT_EQ(m_engine->MakeStream(AE_FMT_FLOAT, 48000, 0, CAEChannelInfo(AE_CH_LAYOUT_2_0)),
            nullptr);
  EXPECT_LT(MillisSince(start), 100);

  // The State() that follows is queued behind this request, so its answer shows that the request
  // was handled and changed nothing.
  m_engine->DeviceChange();
  EXPECT_EQ(m_engine->State(), CActiveAE::ENGINE_SUSPENDED) << "ignored while suspended";

  ASSERT_TRUE(m_engine->Resume());
  EXPECT_FALSE(m_engine->IsSuspended());
  // Just leaving the suspended state is required; which state comes next is left open.
  EXPECT_NE(m_engine->State(), CActiveAE::ENGINE_SUSPENDED);
}

TEST_F(EngineStateTest, DisplayLossOnAnAnalogueDeviceChangesNothing)
{
  ASSERT_TRUE(m_engine->Initialize());
  const int before = m_engine->State();
  m_engine->OnLostDevice();
  EXPECT_EQ(m_engine->State(), before);
  EXPECT_FALSE(m_engine->IsSuspended());
  // A call that had merely waited until its timeout would also leave the state as it was, so the
  // log tells the two apart.
  EXPECT_FALSE(m_log.Has("OnLostDevice - timed out"));
}

TEST_F(EngineStateTest, KeepConfigHoldsTheOutputAfterTheLastStream)
{
  ASSERT_TRUE(m_engine->Initialize());
  IAEStream* stream = m_engine->MakeStream(AE_FMT_FLOAT, 48000, 0,
                                           CAEChannelInfo(AE_CH_LAYOUT_2_0));
  ASSERT_NE(stream, nullptr);
  m_engine->KeepConfiguration(3000);
  m_engine->State();
  EXPECT_EQ(m_engine->m_keepConfigMs, 3000u);
  m_engine->FreeStream(stream);
  // The data port waits behind the control port: let FREESTREAM through.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  m_engine->State();
  EXPECT_TRUE(m_engine->m_drainPending);
  // After the 200 ms sleep about 2800 of the 3000 ms should be left, so a slow machine has some
  // 800 ms to spare.
  EXPECT_GT(m_engine->m_drainTimer.MillisLeft(), 2000u);
}

// The format the sink is asked for, for one input and the settings.
TEST_F(EngineStateTest, OutputFormatRules)
{
  using L = CAEChannelInfo;
  // AE_CH_NULL ends each list. The two 5.1 lists differ only in using the side or the back pair,
  // which the cases below tell apart.
  const AEChannel l71[] = {AE_CH_FL, AE_CH_FR, AE_CH_FC, AE_CH_LFE, AE_CH_BL,
                           AE_CH_BR, AE_CH_SL, AE_CH_SR, AE_CH_NULL};
  const AEChannel l51side[] = {AE_CH_FL, AE_CH_FR, AE_CH_FC,  AE_CH_LFE,
                               AE_CH_SL, AE_CH_SR, AE_CH_NULL};
  const AEChannel l51back[] = {AE_CH_FL, AE_CH_FR, AE_CH_FC,  AE_CH_LFE,
                               AE_CH_BL, AE_CH_BR, AE_CH_NULL};
  const AEChannel mono[] = {AE_CH_FC, AE_CH_NULL};
  struct Case
  {
    const char* name;
    AEDataFormat format;
    unsigned rate;
    L layout;
    int config;
    int channels;
    bool upmix;
    AEDataFormat wantFormat;
    unsigned wantRate;
    L wantLayout;
    int wantMode;
  };
  // Rows one and three feed in the same 44100 Hz stereo. Config 1 moves it to the 48000 Hz of the
  // settings and to 5.1, while config 2 keeps rate and layout unless upmix is on. A 7.1 source
  // ends in 5.1 with the back pair, a 5.1 side source keeps its side pair, and AC3 passes through
  // untouched as raw.
  const Case cases[] = {
      {"fixed", AE_FMT_S16NE, 44100, L(AE_CH_LAYOUT_2_0), 1, 8, false, AE_FMT_FLOAT, 48000,
       L(l51side), MODE_PCM},
      {"upmix to the side layout", AE_FMT_FLOAT, 44100, L(AE_CH_LAYOUT_2_0), 2, 8, true,
       AE_FMT_FLOAT, 44100, L(l51side), MODE_PCM},
      {"stereo without upmix", AE_FMT_S16NE, 44100, L(AE_CH_LAYOUT_2_0), 2, 8, false, AE_FMT_FLOAT,
       44100, L(AE_CH_LAYOUT_2_0), MODE_PCM},
      {"7.1 to 5.1", AE_FMT_FLOAT, 48000, L(l71), 2, 8, false, AE_FMT_FLOAT, 48000, L(l51back),
       MODE_PCM},
      {"5.1 side stays", AE_FMT_FLOAT, 48000, L(l51side), 2, 8, false, AE_FMT_FLOAT, 48000,
       L(l51side), MODE_PCM},
      {"planar stays planar", AE_FMT_S16NEP, 48000, L(AE_CH_LAYOUT_2_0), 2, 1, false, AE_FMT_FLOATP,
       48000, L(AE_CH_LAYOUT_2_0), MODE_PCM},
      {"mono", AE_FMT_FLOAT, 22050, L(mono), 2, 1, false, AE_FMT_FLOAT, 22050, L(AE_CH_LAYOUT_2_0),
       MODE_PCM},
      {"raw unchanged", AE_FMT_AC3, 48000, L(AE_CH_LAYOUT_2_0), 2, 8, false, AE_FMT_AC3, 48000,
       L(AE_CH_LAYOUT_2_0), MODE_RAW},
  };
  for (const Case& c : cases)
  {
    EngineSettings settings;
    settings.config = c.config;
    settings.channels = c.channels;
    settings.stereoupmix = c.upmix;
    settings.samplerate = 48000;
    settings.ac3passthrough = true;
    AEAudioFormat format;
    format.m_dataFormat = c.format;
    format.m_sampleRate = c.rate;
    format.m_channelLayout = c.layout;
    // No expected mode is -1, so a call that left the mode unset would be noticed.
    int mode = -1;
    m_engine->ApplySettings(format, settings, &mode);
    EXPECT_EQ(format.m_dataFormat, c.wantFormat) << c.name;
    EXPECT_EQ(format.m_sampleRate, c.wantRate) << c.name;
    EXPECT_EQ(format.m_channelLayout.ToText(), c.wantLayout.ToText()) << c.name;
    EXPECT_EQ(mode, c.wantMode) << c.name;
  }

  // With no stream created, the engine falls back to this default input format.
  const AEAudioFormat none = m_engine->GetInputFormat();
  EXPECT_EQ(none.m_dataFormat, AE_FMT_FLOAT);
  EXPECT_EQ(none.m_sampleRate, 44100u);
  EXPECT_EQ(none.m_channelLayout.ToText(), L(AE_CH_LAYOUT_2_0).ToText());
}

TEST_F(EngineStateTest, MultichannelPcmIsTranscodedAndRawStreamsPlayAlone)
{
  EngineSettings settings;
  settings.channels = 1;
  settings.passthrough = true;
  settings.ac3passthrough = true;
  settings.ac3transcode = true;
  settings.config = 2;
  MsgStreamNew pcm;
  pcm.format.m_dataFormat = AE_FMT_FLOAT;
  pcm.format.m_sampleRate = 48000;
  pcm.format.m_channelLayout = CAEChannelInfo(AE_CH_LAYOUT_5_1);
  ASSERT_NE(m_engine->CreateStream(pcm), nullptr);

  // ApplySettings rewrites the format in place, so it works on a copy and the stream's own format
  // stays 5.1 float.
  AEAudioFormat format = pcm.format;
  int mode = -1;
  m_engine->ApplySettings(format, settings, &mode);
  EXPECT_EQ(mode, MODE_TRANSCODE);
  EXPECT_EQ(format.m_dataFormat, AE_FMT_AC3);
  EXPECT_EQ(format.m_sampleRate, 48000u);

  MsgStreamNew raw;
  raw.format.m_dataFormat = AE_FMT_AC3;
  raw.format.m_sampleRate = 48000;
  raw.format.m_channelLayout = CAEChannelInfo(AE_CH_LAYOUT_2_0);
  EXPECT_EQ(m_engine->CreateStream(raw), nullptr) << "raw refused beside a live stream";
}

} // namespace
