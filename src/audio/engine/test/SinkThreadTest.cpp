#include "audio/engine/AudioEngineWiring.h"
#include "audio/engine/EngineStats.h"
#include "audio/sinks/ActiveAESink.h"
#include "audio/sinks/IAESink.h"
#include "audio/sinks/test/SinkTestSupport.h"
#include "audio/streams/AESampleBuffer.h"
#include "audio/streams/ActiveAEBufferPool.h"
#include "testsupport/LogCapture.h"

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <thread>
#include <vector>

using namespace ActiveAE;
using sinktest::Format;

namespace
{

using Clock = std::chrono::steady_clock;

// The engine's side of the two ports, as the engine thread drives them.
class SinkThreadTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    WireAudioEngine();
    m_sink.Create();
  }
  void TearDown() override { m_sink.Dispose(); }

  bool Configure(const AEAudioFormat& format, const std::string& device, SinkReply& reply)
  {
    m_device = device;
    SinkConfig config;
    config.format = format;
    config.stats = &m_stats;
    config.device = &m_device;
    Actor::Message* answer = nullptr;
    if (!m_sink.m_controlPort.SendOutMessageSync(CSinkControlProtocol::CONFIGURE, &answer, 5000,
                                                 &config, sizeof(config)))
      return false;
    const bool accepted = answer->signal == CSinkControlProtocol::ACC;
    if (accepted)
      std::memcpy(&reply, answer->data, sizeof(reply));
    answer->Release();
    return accepted;
  }

  bool Control(int signal, int timeoutMs = 2000)
  {
    Actor::Message* answer = nullptr;
    if (!m_sink.m_controlPort.SendOutMessageSync(signal, &answer, timeoutMs))
      return false;
    const bool accepted = answer->signal == CSinkControlProtocol::ACC;
    answer->Release();
    return accepted;
  }

  template<class T>
  void Post(int signal, T value)
  {
    m_sink.m_controlPort.SendOutMessage(signal, &value, sizeof(value));
  }

  void Send(AESampleBuffer* buffer)
  {
    m_stats.AddSamples(buffer->pkt->nbSamples, {});
    // The payload is the buffer's address.
    void* address = buffer;
    m_sink.m_dataPort.SendOutMessage(CSinkDataProtocol::SAMPLE, &address, sizeof(address));
  }

  // Buffers given back within the time.
  int Returned(int wanted, int timeoutMs = 5000)
  {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (m_returned < wanted && Clock::now() < end)
    {
      Actor::Message* msg = nullptr;
      if (m_sink.m_dataPort.ReceiveInMessage(&msg))
      {
        if (msg->signal == CSinkDataProtocol::RETURNSAMPLE)
        {
          void* address = nullptr;
          std::memcpy(&address, msg->data, sizeof(address));
          auto* buffer = static_cast<AESampleBuffer*>(address);
          buffer->Unref();
          ++m_returned;
        }
        msg->Release();
        continue;
      }
      m_inEvent.WaitMSec(10);
    }
    return m_returned;
  }

  bool WaitForState(int state, int timeoutMs)
  {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (m_sink.GetState() != state && Clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return m_sink.GetState() == state;
  }

  // Whether the thread comes to wait for its next message without end:
  // with nothing due, an idle program's sink never wakes by itself.
  bool SleepsUntilAsked(int timeoutMs = 2000)
  {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (m_sink.GetWaitTimeout() != CDeadline::Infinite && Clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return m_sink.GetWaitTimeout() == CDeadline::Infinite;
  }

  CEvent m_inEvent;
  CActiveAESink m_sink{&m_inEvent};
  CEngineStats m_stats;
  std::string m_device;
  int m_returned = 0;
};

// A pool of buffers in the sink's format with a counting pattern.
struct PatternPool
{
  PatternPool(const AEAudioFormat& format, int frames)
      : pool([&] {
          AEAudioFormat f = format;
          f.m_frames = static_cast<unsigned>(frames);
          return f;
        }())
  {
    pool.Allocate(0);
  }

  AESampleBuffer* Next(std::string& sent)
  {
    AESampleBuffer* buffer = pool.TakeFreeBuffer();
    AEPacket& packet = *buffer->pkt;
    packet.nbSamples = packet.maxNbSamples;
    const size_t bytes = static_cast<size_t>(packet.nbSamples) * packet.config.channels *
                         packet.bytesPerSample;
    for (size_t i = 0; i < bytes; ++i)
      packet.data[0][i] = static_cast<uint8_t>(counter++ * 7 + 3);
    sent.append(reinterpret_cast<const char*>(packet.data[0]), bytes);
    return buffer;
  }

  CActiveAEBufferPool pool;
  unsigned counter = 0;
};

TEST_F(SinkThreadTest, AFileReceivesExactlyTheBytesAfterThePrimedPeriod)
{
  sinktest::CFileSinkFolder folder;
  struct Case
  {
    AEDataFormat format;
    const char* name;
    int bytesPerFrame;
  };
  for (const Case& c : {Case{AE_FMT_S16NE, "s16.raw", 4}, Case{AE_FMT_S32NE, "s32.raw", 8},
                        Case{AE_FMT_FLOAT, "float.raw", 8}})
  {
    SCOPED_TRACE(c.name);
    SinkReply reply;
    // Paced as a device, so that the buffers queued back to back need no
    // silence between them.
    ASSERT_TRUE(
        Configure(Format(c.format, 48000, AE_CH_LAYOUT_2_0), std::string("FILE:") + c.name, reply));
    EXPECT_EQ(reply.format.m_dataFormat, c.format);
    EXPECT_EQ(m_sink.GetState(), CActiveAESink::IDLE);

    PatternPool pool(reply.format, 1000);
    std::string sent;
    m_returned = 0;
    for (int i = 0; i < 3; ++i)
      Send(pool.Next(sent));
    EXPECT_EQ(Returned(3), 3);
    EXPECT_TRUE(Control(CSinkControlProtocol::UNCONFIGURE));

    const std::string written = testsupport::ReadFile(folder.Path(c.name));
    const size_t primed = static_cast<size_t>(reply.format.m_frames) * c.bytesPerFrame;
    ASSERT_EQ(written.size(), primed + sent.size());
    EXPECT_EQ(written.substr(primed), sent);
    if (c.format == AE_FMT_FLOAT)
    {
      // Noise far below hearing, and never a NaN.
      const auto* silence = reinterpret_cast<const float*>(written.data());
      for (size_t i = 0; i < primed / 4; ++i)
        ASSERT_TRUE(std::isfinite(silence[i]) && std::fabs(silence[i]) < 1e-3f) << i;
    }
    if (c.format == AE_FMT_S16NE)
    {
      // The primed period is noise far below one step of 16 bits.
      const auto* silence = reinterpret_cast<const int16_t*>(written.data());
      for (size_t i = 0; i < primed / 2; ++i)
        ASSERT_LE(std::abs(silence[i]), 2) << i;
    }
    // Every frame written was reported played.
    EXPECT_FLOAT_EQ(m_stats.GetWaterLevel(), 0.0f);
  }
}

TEST_F(SinkThreadTest, FallsBackToTheNullSinkAndWithoutOneConsumesInRealTime)
{
  SinkReply reply;
  ASSERT_TRUE(Configure(Format(AE_FMT_S16NE, 44100, AE_CH_LAYOUT_2_0), "OSS:a:b", reply));
  EXPECT_EQ(reply.format.m_dataFormat, AE_FMT_FLOAT);
  EXPECT_EQ(reply.format.m_sampleRate, 44100u);
  EXPECT_NEAR(reply.cacheTotal, 0.5f, 0.01f);

  // Not even the null sink opens at 1 kHz.
  testsupport::CLogCapture log;
  EXPECT_FALSE(Configure(Format(AE_FMT_S16NE, 1000, AE_CH_LAYOUT_2_0), "NULL:NULL", reply));
  EXPECT_TRUE(log.Has("CActiveAESink::OpenSink - no sink was returned"));
  EXPECT_EQ(m_sink.GetState(), CActiveAESink::UNCONFIGURED);

  PatternPool pool(Format(AE_FMT_FLOAT, 48000, AE_CH_LAYOUT_2_0), 1024);
  std::string sent;
  const Clock::time_point start = Clock::now();
  Send(pool.Next(sent));
  Send(pool.Next(sent));
  ASSERT_EQ(Returned(2), 2);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  EXPECT_GE(ms, 42.0);
  EXPECT_LT(ms, 400.0);

  // DRAIN is answered and the state stays.
  Actor::Message* answer = nullptr;
  ASSERT_TRUE(m_sink.m_dataPort.SendOutMessageSync(CSinkDataProtocol::DRAIN, &answer, 2000));
  EXPECT_EQ(answer->signal, CSinkDataProtocol::ACC);
  answer->Release();
  EXPECT_EQ(m_sink.GetState(), CActiveAESink::UNCONFIGURED);
  EXPECT_TRUE(SleepsUntilAsked());
}

TEST_F(SinkThreadTest, SilenceDrainCloseAndReopen)
{
  SinkReply reply;
  ASSERT_TRUE(Configure(Format(AE_FMT_FLOAT, 48000, AE_CH_LAYOUT_2_0), "NULL:NULL", reply));
  PatternPool pool(reply.format, 2400);
  std::string sent;

  // Streaming keeps the device fed with silence between buffers.
  Post(CSinkControlProtocol::STREAMING, true);
  Send(pool.Next(sent));
  ASSERT_EQ(Returned(1), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const int state = m_sink.GetState();
  EXPECT_TRUE(state == CActiveAESink::SILENCE || state == CActiveAESink::PLAYING) << state;

  // Without streaming (no silence time set) the next time-out drains it.
  Post(CSinkControlProtocol::STREAMING, false);
  Send(pool.Next(sent));
  ASSERT_EQ(Returned(2), 2);
  EXPECT_TRUE(WaitForState(CActiveAESink::IDLE, 2000));

  // Without focus an idle device closes at once, and the next buffer
  // opens it again.
  Post(CSinkControlProtocol::APPFOCUSED, false);
  EXPECT_TRUE(WaitForState(CActiveAESink::SUSPENDED, 2000));
  EXPECT_TRUE(SleepsUntilAsked());
  Send(pool.Next(sent));
  ASSERT_EQ(Returned(3), 3);
  EXPECT_NE(m_sink.GetState(), CActiveAESink::SUSPENDED);
}

TEST_F(SinkThreadTest, SilenceToADeviceThatNeverBlocksRunsInRealTime)
{
  // A free-running file takes every write at once and reports no delay, as
  // ALSA's null device does on a machine without a sound card.
  sinktest::CFileSinkFolder folder;
  SinkReply reply;
  ASSERT_TRUE(
      Configure(Format(AE_FMT_S16NE, 48000, AE_CH_LAYOUT_2_0), "FILE:silence.raw?free", reply));
  PatternPool pool(reply.format, 480);
  std::string sent;
  Post(CSinkControlProtocol::STREAMING, true);
  const Clock::time_point start = Clock::now();
  Send(pool.Next(sent));
  ASSERT_EQ(Returned(1), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const auto bytes = std::filesystem::file_size(folder.Path("silence.raw"));
  const double written = static_cast<double>(bytes) / (48000.0 * 4);
  // Fed in a loop it would hold minutes of silence by now.
  EXPECT_GT(written, 0.5 * seconds);
  EXPECT_LT(written, seconds + 0.5);
}

TEST_F(SinkThreadTest, FlushReturnsEveryQueuedBuffer)
{
  SinkReply reply;
  ASSERT_TRUE(Configure(Format(AE_FMT_FLOAT, 48000, AE_CH_LAYOUT_2_0), "NULL:NULL", reply));
  PatternPool pool(reply.format, 12000);
  std::string sent;
  for (int i = 0; i < 5; ++i)
    Send(pool.Next(sent));
  EXPECT_TRUE(Control(CSinkControlProtocol::FLUSH, 5000));
  // Those written came back before the answer, the rest with it.
  EXPECT_EQ(Returned(5, 200), 5);
}

TEST_F(SinkThreadTest, AWriteErrorClosesTheSink)
{
  sinktest::CFileSinkFolder folder;
  SinkReply reply;
  ASSERT_TRUE(
      Configure(Format(AE_FMT_S16NE, 48000, AE_CH_LAYOUT_2_0), "FILE:full.raw?free", reply));

  // A file size limit makes the writes fail past 64 kB.
  struct rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit = saved;
  limit.rlim_cur = 65536;
  setrlimit(RLIMIT_FSIZE, &limit);

  testsupport::CLogCapture log;
  PatternPool pool(reply.format, 4800);
  std::string sent;
  int sentCount = 0;
  while (!log.Has("CActiveAESink::OutputSamples - sink returned error") && sentCount < 10)
  {
    Send(pool.Next(sent));
    ++sentCount;
    ASSERT_EQ(Returned(sentCount), sentCount);
  }
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  ASSERT_LT(sentCount, 10);
  EXPECT_TRUE(WaitForState(CActiveAESink::SUSPENDED, 2000));

  // The next buffer opens a sink again: not over the file written, so the
  // null sink.
  const auto size = std::filesystem::file_size(folder.Path("full.raw"));
  Send(pool.Next(sent));
  ASSERT_EQ(Returned(sentCount + 1), sentCount + 1);
  EXPECT_NE(m_sink.GetState(), CActiveAESink::SUSPENDED);
  EXPECT_EQ(std::filesystem::file_size(folder.Path("full.raw")), size);
}

} // namespace

namespace
{

// A device that takes what it is offered, after a number of refusals.
class RecordingSink : public IAESink
{
public:
  const char* GetName() override { return "RECORDING"; }
  bool Initialize(AEAudioFormat&, std::string&) override { return true; }
  void Deinitialize() override {}
  double GetCacheTotal() override { return 0.0; }
  unsigned int AddPackets(uint8_t** data, unsigned int frames, unsigned int offset) override
  {
    if (refusals > 0)
    {
      --refusals;
      return 0;
    }
    chunks.push_back(frames);
    offsets.push_back(offset);
    firstWord = reinterpret_cast<const uint16_t*>(data[0])[0];
    return frames;
  }
  void GetDelay(AEDelayInfo& status) override { status = AEDelayInfo(); }

  int refusals = 0;
  std::vector<unsigned> chunks;
  std::vector<unsigned> offsets;
  uint16_t firstWord = 0;
};

// The sink thread's writing, run on the test's thread against the
// recording device.
class WritingSink : public CActiveAESink
{
public:
  explicit WritingSink(CEvent* event) : CActiveAESink(event) {}

  RecordingSink* Open(AEDataFormat requested, AEDataFormat accepted, CEngineStats* stats)
  {
    auto* device = new RecordingSink;
    m_sink.reset(device);
    m_requestedFormat = Format(requested, 48000, AE_CH_LAYOUT_2_0);
    m_sinkFormat = Format(accepted, 48000, AE_CH_LAYOUT_2_0);
    m_sinkFormat.m_frames = 1024;
    m_swapState = 0;
    m_stats = stats;
    m_sinkLatency = 20;
    m_stateError = false;
    return device;
  }

  using CActiveAESink::m_stateError;
  using CActiveAESink::OutputSamples;
};

TEST(SinkOutput, ChunksRetriesTimestampsAndSwaps)
{
  WireAudioEngine();
  testsupport::CLogCapture log;
  CEvent event;
  WritingSink sink(&event);
  CEngineStats stats;
  stats.Reset(48000);

  AEAudioFormat poolFormat = Format(AE_FMT_S16NE, 48000, AE_CH_LAYOUT_2_0);
  poolFormat.m_frames = 3000;
  CActiveAEBufferPool pool(poolFormat);
  ASSERT_TRUE(pool.Allocate(0));
  AESampleBuffer* buffer = pool.TakeFreeBuffer();
  buffer->pkt->nbSamples = 3000;
  buffer->pkt->data[0][0] = 0x12;
  buffer->pkt->data[0][1] = 0x34;
  // 1024 frames after the offset at 48 kHz: 21 ms on from 100000, less the
  // 20 ms latency.
  buffer->timestamp = 100000;
  buffer->pkt_start_offset = 3000 - 1024;
  buffer->clockId = 0;

  stats.AddSamples(3000, {});
  RecordingSink* device = sink.Open(AE_FMT_S16NE, AE_FMT_S16NE, &stats);
  device->refusals = 4;
  sink.OutputSamples(buffer);
  EXPECT_FALSE(sink.m_stateError);
  EXPECT_EQ(device->chunks, (std::vector<unsigned>{1024, 1024, 952}));
  EXPECT_EQ(device->offsets, (std::vector<unsigned>{0, 1024, 2048}));
  EXPECT_EQ(stats.GetPlayingPts(), 100001);
  EXPECT_FLOAT_EQ(stats.GetWaterLevel(), 0.0f);
  EXPECT_EQ(device->firstWord, 0x3412);

  // A fifth refusal within one buffer fails it.
  device = sink.Open(AE_FMT_S16NE, AE_FMT_S16NE, &stats);
  device->refusals = 5;
  EXPECT_EQ(sink.OutputSamples(buffer), 0u);
  EXPECT_TRUE(sink.m_stateError);
  EXPECT_TRUE(log.Has("CActiveAESink::OutputSamples - failed"));

  // Pass-through on a big-endian word sink: every word swapped; on a
  // native one, as it is.
  struct Case
  {
    AEDataFormat accepted;
    uint16_t firstWord;
  };
  for (const Case& c : {Case{AE_FMT_S16BE, 0x1234}, Case{AE_FMT_S16NE, 0x3412}})
  {
    buffer->pkt->data[0][0] = 0x12;
    buffer->pkt->data[0][1] = 0x34;
    buffer->timestamp = 10;
    buffer->pkt_start_offset = 3000;
    device = sink.Open(AE_FMT_AC3, c.accepted, &stats);
    sink.OutputSamples(buffer);
    EXPECT_EQ(device->firstWord, c.firstWord) << FormatName(c.accepted);
    // 10 ms less 20 ms of latency is none.
    EXPECT_EQ(stats.GetPlayingPts(), 0);
  }
  buffer->Unref();
}

} // namespace
