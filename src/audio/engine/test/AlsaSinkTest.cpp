/*
 * Runs the ALSA sink against PCMs defined in a temporary configuration, so no sound hardware is
 * needed. The tests follow the path from listing devices through negotiating a format to writing
 * samples, and read the capture files to see what arrived. Some open a sink directly through the
 * factory. Others drive CActiveAESink by messages: CONFIGURE first, then SAMPLE, then UNCONFIGURE
 * and Dispose. The last test replaces both audio servers' settings with ones that lead to no
 * device.
 */
#include "audio/engine/AudioEngineWiring.h"
#include "audio/engine/EngineStats.h"
#include "audio/sinks/AESinkFactory.h"
#include "audio/sinks/ActiveAESink.h"
#include "audio/sinks/IAESink.h"
#include "audio/streams/AESampleBuffer.h"
#include "audio/streams/ActiveAEBufferPool.h"
#include "testsupport/TempFolder.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

using namespace ActiveAE;

namespace
{

using Clock = std::chrono::steady_clock;

// Leaves the frame count and frame size unset, since the sink fills those in while it negotiates.
AEAudioFormat Format(AEDataFormat dataFormat, unsigned rate, AEStdChLayout layout)
{
  AEAudioFormat format;
  format.m_dataFormat = dataFormat;
  format.m_sampleRate = rate;
  format.m_channelLayout = CAEChannelInfo(layout);
  return format;
}

// A private ALSA configuration: file PCMs over the null PCM, one that takes
// 16 to 32 bits only, and an "iec958" whose file name shows the channel
// status it was opened with.
class AlsaSinkTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The absolute folder path is written into the configuration, so the capture files land in
    // this test's own folder and vanish with it.
    const std::string root = m_folder.Root().string();
    const std::string config =
        "pcm.null { type null hint { show on description \"Null\" } }\n"
        "pcm.capture_s16 { type file slave.pcm \"null\" file \"" +
        root +
        "/s16.raw\" format \"raw\" hint { show on description \"Capture S16\" } }\n"
        "pcm.capture_s32 { type file slave.pcm \"null\" file \"" +
        root +
        "/s32.raw\" format \"raw\" hint { show on description \"Capture S32\" } }\n"
        "pcm.restricted { type linear slave { pcm \"null\" format S16_LE } "
        "hint { show on description \"Integers only\" } }\n"
        "pcm.iec958 { @args [ AES0 AES1 AES2 AES3 ]\n"
        "  @args.AES0 { type integer default 4 }\n"
        "  @args.AES1 { type integer default 0 }\n"
        "  @args.AES2 { type integer default 0 }\n"
        "  @args.AES3 { type integer default 0 }\n"
        "  type file slave.pcm \"null\" format \"raw\"\n"
        "  file { @func concat strings [ \"" +
        root +
        "/iec958-\" $AES0 \"-\" $AES3 \".raw\" ] }\n"
        "  hint { show on description \"Digital\" } }\n";
    m_config = m_folder.Write("asoundrc", config);
    // getenv's pointer may go stale once setenv changes the variable, so the old value is copied
    // first.
    const char* previous = std::getenv("ALSA_CONFIG_PATH");
    if (previous)
      m_previous = previous;
    // Set before the engine is wired and before a device is listed, so that ALSA's first look at
    // its configuration already finds this one.
    setenv("ALSA_CONFIG_PATH", m_config.c_str(), 1);
    WireAudioEngine();
  }
  // The environment belongs to the whole process, so tests that run later would otherwise look for
  // a configuration in a deleted folder.
  void TearDown() override
  {
    if (m_previous.empty())
      unsetenv("ALSA_CONFIG_PATH");
    else
      setenv("ALSA_CONFIG_PATH", m_previous.c_str(), 1);
  }

  testsupport::CTempFolder m_folder{"pemtar-alsa"};
  std::string m_config;
  std::string m_previous;
};

TEST_F(AlsaSinkTest, DevicesFromTheNameHints)
{
  AESinkInfoList list;
  CAESinkFactory::EnumerateEx(list);
  ASSERT_FALSE(list.empty());
  // ALSA is expected as the last sink in the list, whatever other sinks were found before it.
  const AESinkInfo& alsa = list.back();
  EXPECT_EQ(alsa.m_sinkName, "ALSA");
  std::vector<std::string> names;
  for (const CAEDeviceInfo& device : alsa.m_deviceInfoList)
    names.push_back(device.m_deviceName);
  // Both the names and their order count: later checks pick devices by position, and the fallback
  // test relies on which one comes first.
  EXPECT_EQ(names, (std::vector<std::string>{"null", "capture_s16", "capture_s32", "restricted",
                                             "iec958"}));
  const CAEDeviceInfo& digital = alsa.m_deviceInfoList.back();
  EXPECT_EQ(digital.m_deviceType, AE_DEVTYPE_IEC958);
  EXPECT_EQ(digital.m_displayName, "Digital");
  EXPECT_NE(std::find(digital.m_dataFormats.begin(), digital.m_dataFormats.end(), AE_FMT_AC3),
            digital.m_dataFormats.end());
  // The fourth device, "restricted", goes through ALSA's linear plugin, which converts between
  // integer formats only, so float must not be listed.
  const CAEDeviceInfo& restricted = alsa.m_deviceInfoList[3];
  EXPECT_EQ(
      std::find(restricted.m_dataFormats.begin(), restricted.m_dataFormats.end(), AE_FMT_FLOAT),
      restricted.m_dataFormats.end());

  // Create is not called on this sink, so the queries are answered on the test's thread from the
  // devices found.
  CEvent event;
  CActiveAESink sink(&event);
  EXPECT_EQ(sink.GetDefaultDevice(true), "ALSA:iec958");
  EXPECT_TRUE(sink.HasPassthroughDevice());
  EXPECT_EQ(sink.GetDeviceType("ALSA:iec958"), AE_DEVTYPE_IEC958);
  EXPECT_EQ(sink.GetDeviceType("ALSA:capture_s16"), AE_DEVTYPE_PCM);
  EXPECT_TRUE(sink.SupportsFormat("ALSA:restricted", AE_FMT_S16NE, 48000));
  EXPECT_FALSE(sink.SupportsFormat("ALSA:restricted", AE_FMT_FLOAT, 48000));
  sink.Dispose();
}

TEST_F(AlsaSinkTest, NegotiatesAndOpensOnlyListedNames)
{
  struct Case
  {
    const char* device;
    AEDataFormat requested;
    bool opens;
    AEDataFormat accepted;
  };
  // The last three names are in no hint. "null:FOO=1" even begins with a listed one, so the name
  // has to match as a whole before ALSA gets to parse it.
  const Case cases[] = {
      // Float refused: the first integer row of the trial order.
      {"ALSA:restricted", AE_FMT_FLOAT, true, AE_FMT_S24NE4MSB},
      {"ALSA:restricted", AE_FMT_S16NE, true, AE_FMT_S16NE},
      {"ALSA:null", AE_FMT_FLOATP, true, AE_FMT_FLOAT},
      // Pass-through keeps its format, in 16-bit words.
      {"ALSA:null", AE_FMT_AC3, true, AE_FMT_AC3},
      {"ALSA:hw:0,0", AE_FMT_S16NE, false, AE_FMT_S16NE},
      {"ALSA:|cat > /tmp/x", AE_FMT_S16NE, false, AE_FMT_S16NE},
      {"ALSA:null:FOO=1", AE_FMT_S16NE, false, AE_FMT_S16NE},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.device);
    // Create gets its own copies for each row: it writes the format it settled on back into the
    // argument, and that is what the checks below read.
    std::string device = c.device;
    AEAudioFormat format = Format(c.requested, 48000, AE_CH_LAYOUT_2_0);
    std::unique_ptr<IAESink> sink(CAESinkFactory::Create(device, format));
    // One comparison covers both outcomes; a refused device must give a null sink, and there is
    // nothing more to check for it.
    ASSERT_EQ(sink != nullptr, c.opens);
    if (!sink)
      continue;
    EXPECT_EQ(format.m_dataFormat, c.accepted);
    EXPECT_EQ(format.m_sampleRate, 48000u);
    EXPECT_GE(format.m_frames, 256u);
    if (c.accepted == AE_FMT_AC3)
    {
      // Two channels of 16-bit words make 2 * 2 = 4 bytes, even though the data inside is AC3.
      EXPECT_EQ(format.m_frameSize, 4u);
    }
    sink->Deinitialize();
  }

  // Raw data on a digital output carries the non-audio bit and the rate.
  std::string device = "ALSA:iec958";
  AEAudioFormat format = Format(AE_FMT_AC3, 48000, AE_CH_LAYOUT_2_0);
  std::unique_ptr<IAESink> sink(CAESinkFactory::Create(device, format));
  ASSERT_NE(sink, nullptr);
  sink->Deinitialize();
  // The file name is built from the channel status used at opening: 6 is the default 4 plus the
  // non-audio bit 2, and the final 2 is the code for 48 kHz.
  EXPECT_TRUE(std::filesystem::exists(m_folder.Path("iec958-6-2.raw")));
}

TEST_F(AlsaSinkTest, AnUnknownDeviceFallsBackToTheFirstListed)
{
  CEvent event;
  CActiveAESink sink(&event);
  sink.EnumerateSinkList(true);
  sink.Create();
  CEngineStats stats;
  std::string device = "OSS:a:b";
  SinkConfig config;
  config.format = Format(AE_FMT_S16NE, 44100, AE_CH_LAYOUT_2_0);
  config.stats = &stats;
  config.device = &device;
  Actor::Message* answer = nullptr;
  // The configuration is sent as raw bytes with pointers to stats and device inside, so both have
  // to stay alive while the sink works. The call waits up to 5 seconds for the answer.
  ASSERT_TRUE(sink.m_controlPort.SendOutMessageSync(CSinkControlProtocol::CONFIGURE, &answer, 5000,
                                                    &config, sizeof(config)));
  ASSERT_EQ(answer->signal, CSinkControlProtocol::ACC);
  SinkReply reply;
  // The reply lives in the message, so it is copied out before Release.
  std::memcpy(&reply, answer->data, sizeof(reply));
  answer->Release();
  // The first listed device that keeps time: ALSA's discarding null PCM is
  // passed over for the capture file, which takes 16 bits at 44.1 kHz (the
  // engine's null sink would give float).
  EXPECT_EQ(reply.format.m_dataFormat, AE_FMT_S16NE);
  EXPECT_EQ(reply.format.m_sampleRate, 44100u);
  // Disposed before the scope ends: stats and device were declared after the sink and would be
  // destroyed before it.
  sink.Dispose();
  EXPECT_TRUE(std::filesystem::exists(m_folder.Path("s16.raw")));
}

TEST_F(AlsaSinkTest, AFilePcmReceivesExactlyTheBytesAfterThePrimedPeriod)
{
  struct Case
  {
    AEDataFormat format;
    const char* device;
    const char* file;
    int bytesPerFrame;
  };
  // Stereo frames take 2 * 2 = 4 bytes at 16 bits and 2 * 4 = 8 at 32 bits. Each device writes to
  // a file of its own, so the two runs do not mix.
  for (const Case& c : {Case{AE_FMT_S16NE, "ALSA:capture_s16", "s16.raw", 4},
                        Case{AE_FMT_S32NE, "ALSA:capture_s32", "s32.raw", 8}})
  {
    SCOPED_TRACE(c.device);
    CEvent event;
    CActiveAESink sink(&event);
    sink.Create();
    CEngineStats stats;
    std::string device = c.device;
    SinkConfig config;
    config.format = Format(c.format, 48000, AE_CH_LAYOUT_2_0);
    config.stats = &stats;
    config.device = &device;
    Actor::Message* answer = nullptr;
    ASSERT_TRUE(sink.m_controlPort.SendOutMessageSync(CSinkControlProtocol::CONFIGURE, &answer,
                                                      5000, &config, sizeof(config)));
    ASSERT_EQ(answer->signal, CSinkControlProtocol::ACC);
    SinkReply reply;
    std::memcpy(&reply, answer->data, sizeof(reply));
    answer->Release();
    EXPECT_EQ(reply.format.m_dataFormat, c.format);

    // One buffer of several periods, written period by period.
    AEAudioFormat poolFormat = reply.format;
    // The pool copies the negotiated format but makes room for 3000 frames, so the sink has to
    // split one buffer over several writes.
    poolFormat.m_frames = 3000;
    CActiveAEBufferPool pool(poolFormat);
    ASSERT_TRUE(pool.Allocate(0));
    AESampleBuffer* buffer = pool.TakeFreeBuffer();
    buffer->pkt->nbSamples = 3000;
    const size_t bytes = 3000u * c.bytesPerFrame;
    // Neighbouring bytes differ by 13 (5, 18, 31 and so on), so a lost, repeated or swapped byte
    // shows up in the comparison.
    for (size_t i = 0; i < bytes; ++i)
      buffer->pkt->data[0][i] = static_cast<uint8_t>(i * 13 + 5);
    // Copied before sending, because the buffer is in the sink's hands until it comes back.
    const std::string sent(reinterpret_cast<const char*>(buffer->pkt->data[0]), bytes);
    // Counted as the engine would count them on sending. The sink takes them off again as it
    // plays, which is why the water level must end at 0.
    stats.AddSamples(3000, {});
    // The payload is the buffer's address.
    void* address = buffer;
    sink.m_dataPort.SendOutMessage(CSinkDataProtocol::SAMPLE, &address, sizeof(address));

    const Clock::time_point end = Clock::now() + std::chrono::seconds(5);
    bool returned = false;
    // Polls with a deadline instead of blocking, so a buffer that never comes back fails the test
    // rather than hanging it. Other messages are released and passed over.
    while (!returned && Clock::now() < end)
    {
      Actor::Message* msg = nullptr;
      if (!sink.m_dataPort.ReceiveInMessage(&msg))
      {
        event.WaitMSec(10);
        continue;
      }
      returned = msg->signal == CSinkDataProtocol::RETURNSAMPLE;
      msg->Release();
    }
    ASSERT_TRUE(returned);
    // The device is closed before the file is read, so that nothing written is still held back in
    // a buffer.
    ASSERT_TRUE(
        sink.m_controlPort.SendOutMessageSync(CSinkControlProtocol::UNCONFIGURE, &answer, 2000));
    answer->Release();
    sink.Dispose();
    // Gives back the reference from TakeFreeBuffer while the pool still exists.
    buffer->Unref();

    const std::string written = testsupport::ReadFile(m_folder.Path(c.file));
    // The sink fills one period before the first samples. With a period of 1000 frames at 4 bytes,
    // the sent bytes would start at 4000 and the file would be 16000 long.
    const size_t primed = static_cast<size_t>(reply.format.m_frames) * c.bytesPerFrame;
    ASSERT_EQ(written.size(), primed + sent.size());
    EXPECT_EQ(written.substr(primed), sent);
    EXPECT_FLOAT_EQ(stats.GetWaterLevel(), 0.0f);
  }
}

} // namespace

namespace
{

// No device anywhere: a query answers at once on its caller's thread
// instead of waiting out the engine's retries.
TEST(SinkQueries, WithoutDevicesAnswerAtOnce)
{
  testsupport::CTempFolder folder("pemtar-nodevices");
  const std::string config = folder.Write("asoundrc", "");
  // Both old values are copied before either variable is changed, for the same reason as in the
  // fixture above.
  const char* alsa = std::getenv("ALSA_CONFIG_PATH");
  const std::string previousAlsa = alsa ? alsa : "";
  const char* pulse = std::getenv("PULSE_SERVER");
  const std::string previousPulse = pulse ? pulse : "";
  setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
  // Nothing listens at this socket path inside the temporary folder, so connecting to PulseAudio
  // fails at once.
  setenv("PULSE_SERVER", ("unix:" + folder.Path("none")).c_str(), 1);

  CEvent event;
  CActiveAESink sink(&event);
  // The clock covers all three queries together. Each has to give its fallback answer, and a
  // single wait for a retry would break the one-second limit.
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(sink.GetDefaultDevice(false), "default");
  EXPECT_EQ(sink.GetDeviceType("ALSA:hw:0"), AE_DEVTYPE_PCM);
  EXPECT_FALSE(sink.SupportsFormat("ALSA:hw:0", AE_FMT_S16NE, 48000));
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 1.0);

  if (previousAlsa.empty())
    unsetenv("ALSA_CONFIG_PATH");
  else
    setenv("ALSA_CONFIG_PATH", previousAlsa.c_str(), 1);
  if (previousPulse.empty())
    unsetenv("PULSE_SERVER");
  else
    setenv("PULSE_SERVER", previousPulse.c_str(), 1);
}

} // namespace
