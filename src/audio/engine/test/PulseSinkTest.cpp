/*
 * Runs the PulseAudio sink against a private server, first through device queries, then by opening
 * the default device twice, and last by playing a sine and comparing it with a recording. The sink
 * thread is configured over its control port, while the data port carries buffer addresses out and
 * brings the same buffers back once used. A returned buffer frees a place in the pool, which is
 * what paces the feeding loop. Without a running server the cases are skipped.
 */
#include "audio/engine/AudioEngineWiring.h"
#include "audio/engine/EngineStats.h"
#include "audio/sinks/AESinkFactory.h"
#include "audio/sinks/ActiveAESink.h"
#include "audio/sinks/IAESink.h"
#include "audio/streams/AESampleBuffer.h"
#include "audio/streams/ActiveAEBufferPool.h"
#include "testsupport/LogCapture.h"
#include "testsupport/PulseServer.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

using namespace ActiveAE;

namespace
{

using Clock = std::chrono::steady_clock;

AEAudioFormat Stereo(AEDataFormat dataFormat, unsigned rate)
{
  AEAudioFormat format;
  format.m_dataFormat = dataFormat;
  format.m_sampleRate = rate;
  format.m_channelLayout = CAEChannelInfo(AE_CH_LAYOUT_2_0);
  return format;
}

class PulseSinkTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The skip also keeps the test body from running, so the bodies can count on a server.
    if (!m_server.IsRunning())
      GTEST_SKIP() << "no private PulseAudio server (tools/install-deps)";
    WireAudioEngine();
  }

  testsupport::CPulseServer m_server;
};

TEST_F(PulseSinkTest, DevicesAndQueriesOverTheServer)
{
  AESinkInfoList list;
  CAESinkFactory::EnumerateEx(list);
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list.front().m_sinkName, "PULSE");
  ASSERT_EQ(list.front().m_deviceInfoList.size(), 1u);
  const CAEDeviceInfo& device = list.front().m_deviceInfoList.front();
  EXPECT_EQ(device.m_deviceName, "pemtar_null");
  EXPECT_EQ(device.m_displayName, "Pemtar-Null");
  EXPECT_EQ(device.m_deviceType, AE_DEVTYPE_PCM);
  EXPECT_EQ(device.m_channels.ToText(), "FL,FR");
  ASSERT_FALSE(device.m_sampleRates.empty());
  EXPECT_EQ(device.m_sampleRates.front(), 48000u);

  CEvent event;
  CActiveAESink sink(&event);
  EXPECT_EQ(sink.GetDefaultDevice(false), "PULSE:pemtar_null");
  EXPECT_EQ(sink.GetDefaultDevice(true), "default");
  EXPECT_FALSE(sink.HasPassthroughDevice());
  EXPECT_EQ(sink.GetDeviceType("PULSE:pemtar_null"), AE_DEVTYPE_PCM);
  struct Case
  {
    const char* device;
    AEDataFormat format;
    int rate;
    bool supported;
  };
  // Each refused row differs from the first in one respect: the sample format, the rate, the
  // driver or the device name.
  const Case cases[] = {{"PULSE:pemtar_null", AE_FMT_FLOAT, 48000, true},
                        {"PULSE:pemtar_null", AE_FMT_FLOAT, 44100, true},
                        {"PULSE:pemtar_null", AE_FMT_S16NE, 48000, false},
                        {"PULSE:pemtar_null", AE_FMT_FLOAT, 8000, false},
                        {"ALSA:pemtar_null", AE_FMT_FLOAT, 48000, false},
                        {"PULSE:other", AE_FMT_FLOAT, 48000, false}};
  for (const Case& c : cases)
    EXPECT_EQ(sink.SupportsFormat(c.device, c.format, c.rate), c.supported) << c.device;
  sink.Dispose();

  // A raw request is refused, never turned into PCM.
  std::string passthrough = "PULSE:default";
  AEAudioFormat ac3 = Stereo(AE_FMT_AC3, 48000);
  EXPECT_EQ(CAESinkFactory::Create(passthrough, ac3), nullptr);
}

// The settings' first-run device, "DEFAULT", is the server's default sink:
// opened again over an open sink (the sink's driver prefixed), it is found
// rather than refused.
TEST_F(PulseSinkTest, TheDefaultDeviceOpensAgainWithoutAnError)
{
  CEvent event;
  CActiveAESink sink(&event);
  sink.Create();
  sink.EnumerateSinkList(true);
  CEngineStats stats;
  std::string device = "DEFAULT";
  testsupport::CLogCapture log;
  // The second round finds a sink already open, and at another rate, so it has to be opened again.
  for (unsigned rate : {44100u, 48000u})
  {
    // The message carries this struct as plain bytes with two pointers in it, so the stats and the
    // device string must stay alive while the sink works with them.
    SinkConfig config;
    config.format = Stereo(AE_FMT_FLOAT, rate);
    config.stats = &stats;
    config.device = &device;
    Actor::Message* answer = nullptr;
    ASSERT_TRUE(sink.m_controlPort.SendOutMessageSync(CSinkControlProtocol::CONFIGURE, &answer,
                                                      5000, &config, sizeof(config)));
    EXPECT_EQ(answer->signal, CSinkControlProtocol::ACC) << rate;
    answer->Release();
  }
  sink.Dispose();
  EXPECT_FALSE(log.Has("no sink DEFAULT")) << log.Text();

  // The name is matched without regard to case: "Default" with the driver in front must open as
  // well.
  std::string named = "PULSE:Default";
  AEAudioFormat format = Stereo(AE_FMT_FLOAT, 48000);
  std::unique_ptr<IAESink> opened(CAESinkFactory::Create(named, format));
  ASSERT_NE(opened, nullptr);
  opened->Deinitialize();
}

TEST_F(PulseSinkTest, TheSinkThreadPlaysASineInRealTime)
{
  CEvent event;
  CActiveAESink sink(&event);
  sink.Create();
  CEngineStats stats;
  std::string device = "PULSE:pemtar_null";

  testsupport::CLogCapture log;
  SinkConfig config;
  config.format = Stereo(AE_FMT_FLOAT, 48000);
  config.stats = &stats;
  config.device = &device;
  sink.EnumerateSinkList(true);
  Actor::Message* answer = nullptr;
  ASSERT_TRUE(sink.m_controlPort.SendOutMessageSync(CSinkControlProtocol::CONFIGURE, &answer, 5000,
                                                    &config, sizeof(config)));
  ASSERT_EQ(answer->signal, CSinkControlProtocol::ACC);
  SinkReply reply;
  // The reply lies in the message's own data, so it is copied out before Release().
  std::memcpy(&reply, answer->data, sizeof(reply));
  answer->Release();
  EXPECT_EQ(reply.format.m_dataFormat, AE_FMT_FLOAT);
  EXPECT_EQ(reply.format.m_sampleRate, 48000u);
  EXPECT_TRUE(log.Has("  Output Device : Pemtar-Null"));
  stats.Reset(48000);

  // 10 s of a sine a channel, in 1024-frame buffers, after 2 s of silence
  // in which the null sink settles from its idle block size.
  constexpr int rate = 48000;
  constexpr int lead = 2 * rate;
  constexpr int frames = 10 * rate;
  // Two floats a frame, all zero at first, so the lead is silent without being written. The
  // channels differ in pitch and loudness, so swapped channels would not match.
  std::vector<float> signal(2 * static_cast<size_t>(lead + frames));
  for (int i = 0; i < frames; ++i)
  {
    signal[2 * (lead + i)] = static_cast<float>(0.5 * std::sin(2 * M_PI * 440.0 * i / rate));
    signal[2 * (lead + i) + 1] = static_cast<float>(0.3 * std::sin(2 * M_PI * 660.0 * i / rate));
  }
  const float* sine = signal.data() + 2 * lead;
  AEAudioFormat poolFormat = reply.format;
  poolFormat.m_frames = 1024;
  CActiveAEBufferPool pool(poolFormat);
  ASSERT_TRUE(pool.Allocate(200));

  const std::string recording = m_server.Path("recording.raw");
  // Recording starts before the first buffer is sent, so the start of the sine cannot be missed.
  testsupport::CPulseRecorder recorder(recording);
  ASSERT_TRUE(recorder.Running());

  const int total = lead + frames;
  int next = 0;
  int inFlight = 0;
  int played = 0;
  Clock::time_point sineWritten;
  bool sineStarted = false;
  // Goes on after the last buffer is sent until all of them are back, since the pool must get its
  // buffers back before it is destroyed.
  while (next < total || inFlight > 0)
  {
    // Null when everything was sent or when no buffer is free. Either way the loop turns to
    // collecting returned ones.
    AESampleBuffer* buffer = next < total ? pool.TakeFreeBuffer() : nullptr;
    if (buffer)
    {
      // The 576000 frames make 562 full buffers and a last one of 512 frames.
      const int count = std::min(1024, total - next);
      // 8 bytes are one frame, two floats of 4 bytes.
      std::memcpy(buffer->pkt->data[0], signal.data() + 2 * next, count * 8);
      buffer->pkt->nbSamples = count;
      next += count;
      // Counted before the buffer is sent; otherwise the sink could report samples as written that
      // the stats do not know yet.
      stats.AddSamples(count, {});
      // The payload is the buffer's address.
      void* address = buffer;
      sink.m_dataPort.SendOutMessage(CSinkDataProtocol::SAMPLE, &address, sizeof(address));
      ++inFlight;
      continue;
    }
    Actor::Message* msg = nullptr;
    if (sink.m_dataPort.ReceiveInMessage(&msg))
    {
      if (msg->signal == CSinkDataProtocol::RETURNSAMPLE)
      {
        void* address = nullptr;
        std::memcpy(&address, msg->data, sizeof(address));
        auto* returned = static_cast<AESampleBuffer*>(address);
        played += returned->pkt->nbSamples;
        // The pace counts from the first buffer of the sine handed over.
        if (played > lead && !sineStarted)
        {
          sineWritten = Clock::now();
          sineStarted = true;
        }
        returned->Unref();
        --inFlight;
      }
      msg->Release();
      continue;
    }
    // Nothing to send and nothing returned: sleeps until the sink signals the event, or 20 ms at
    // most.
    event.WaitMSec(20);
  }
  ASSERT_TRUE(sink.m_dataPort.SendOutMessageSync(CSinkDataProtocol::DRAIN, &answer, 2000));
  answer->Release();
  const double seconds = std::chrono::duration<double>(Clock::now() - sineWritten).count();
  EXPECT_NEAR(seconds, 10.0, 0.2);
  // Gives the recorder time to take in the end of the sine before it is stopped.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  recorder.Stop();
  sink.Dispose();

  const std::string bytes = testsupport::ReadFile(recording);
  std::vector<float> heard(bytes.size() / sizeof(float));
  std::memcpy(heard.data(), bytes.data(), heard.size() * sizeof(float));
  const size_t sineSamples = 2 * static_cast<size_t>(frames);
  ASSERT_GT(heard.size(), sineSamples);

  // Where the sine starts in the recording: the first frame that matches
  // its first 256 frames.
  size_t lag = 0;
  bool found = false;
  // Steps by two floats to stay on the left channel. The bound keeps half the sine's length beyond
  // l, so the 512 floats compared below always lie inside the recording.
  for (size_t l = 0; l + sineSamples / 2 < heard.size() && !found; l += 2)
  {
    bool same = true;
    // One frame would not do, because the sine starts at zero and would match the silence before
    // it. The signal also repeats every 2400 frames, so the search runs from the front and stops
    // at the first match.
    for (size_t i = 0; i < 512 && same; ++i)
      same = std::fabs(heard[l + i] - sine[i]) <= 1e-4f;
    if (same)
    {
      lag = l;
      found = true;
    }
  }
  ASSERT_TRUE(found);
  float worst = 0.0f;
  const size_t common = std::min(sineSamples, heard.size() - lag);
  // The recording may break off a little early, but more than 950400 of the 960000 samples must be
  // there, so less than 0.1 s may be missing.
  EXPECT_GT(common, sineSamples * 99 / 100);
  // Compares sample by sample from the match onwards, so one dropped or repeated frame anywhere
  // would shift the rest and show up as a large difference.
  for (size_t i = 0; i < common; ++i)
    worst = std::max(worst, std::fabs(heard[lag + i] - sine[i]));
  EXPECT_LE(worst, 1e-4f);
}

} // namespace
