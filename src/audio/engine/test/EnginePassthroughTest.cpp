/*
 * Checks what reaches a digital device when the engine passes AC3 through, and when it encodes
 * multichannel PCM to AC3 itself. The fixture sets up an ALSA configuration whose iec958 device
 * writes to a file, so no hardware is needed. The first test packs AC3 frames into bursts,
 * compares them with ffmpeg's spdif output, and then expects the same bytes from the device. The
 * second has ffmpeg decode the device's file and compares the level of each channel. Both unload
 * the engine before they read the file.
 */
#include "audio/engine/test/EngineTestSupport.h"
#include "audio/streams/AEBurstPacker.h"
#include "audio/streams/AEStreamInfo.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <algorithm>
#include <cstring>

namespace
{

using namespace enginetest;
using Bytes = std::vector<uint8_t>;

Bytes ReadBytes(const std::string& path)
{
  const std::string text = testsupport::ReadFile(path);
  return Bytes(text.begin(), text.end());
}

// Looks for the sync words F872 and 4E1F that open an IEC 61937 burst, low byte first. It steps by
// two because the data is made of 16-bit samples. Without a match it returns the size of the data,
// which leaves no bytes for the bursts and fails the caller's size check.
size_t FirstPreamble(const Bytes& data)
{
  for (size_t i = 0; i + 4 <= data.size(); i += 2)
    if (data[i] == 0x72 && data[i + 1] == 0xF8 && data[i + 2] == 0x1F && data[i + 3] == 0x4E)
      return i;
  return data.size();
}

// Pass-through and transcoding on the file sink or an ALSA file PCM named
// "iec958" (a digital device, so the engine may pass through) as the
// pass-through device.
class EnginePassthroughTest : public EngineTest
{
protected:
  void SetUp() override
  {
    const std::string root = m_media.Root().string();
    // ALSA_CONFIG_PATH replaces the system's configuration, so the null device that serves as the
    // slave has to be defined here too. The four AES arguments have defaults, so the device opens
    // with or without channel status in its name. The file plugin writes the samples unchanged to
    // iec958.raw.
    const std::string config = "pcm.null { type null hint { show on description \"Null\" } }\n"
                               "pcm.iec958 { @args [ AES0 AES1 AES2 AES3 ]\n"
                               "  @args.AES0 { type integer default 4 }\n"
                               "  @args.AES1 { type integer default 0 }\n"
                               "  @args.AES2 { type integer default 0 }\n"
                               "  @args.AES3 { type integer default 0 }\n"
                               "  type file slave.pcm \"null\" format \"raw\"\n"
                               "  file \"" +
                               root +
                               "/iec958.raw\"\n"
                               "  hint { show on description \"Digital\" } }\n";
    const std::string path = m_media.Path("asoundrc");
    testsupport::WriteFile(path, config);
    if (const char* previous = std::getenv("ALSA_CONFIG_PATH"))
      m_previousAlsa = previous;
    // Set before the base class prepares the engine, so that ALSA finds this configuration when it
    // is first read.
    setenv("ALSA_CONFIG_PATH", path.c_str(), 1);
    EngineTest::SetUp();
    CSettings& s = CSettings::Get();
    s.SetBool(CSettings::SETTING_AUDIOOUTPUT_PASSTHROUGH, true);
    s.SetBool(CSettings::SETTING_AUDIOOUTPUT_AC3PASSTHROUGH, true);
  }

  void TearDown() override
  {
    // The base class finishes first, so the test's configuration stays in place until then. An
    // empty saved value stands for a variable that was not set.
    EngineTest::TearDown();
    if (m_previousAlsa.empty())
      unsetenv("ALSA_CONFIG_PATH");
    else
      setenv("ALSA_CONFIG_PATH", m_previousAlsa.c_str(), 1);
  }

  // Where each pass-through device writes.
  std::string Written(const std::string& device) const
  {
    return device == "ALSA:iec958" ? m_media.Path("iec958.raw") : m_folder.Path("out.spdif");
  }

  // Feeds 16-bit stereo frames of bursts; false when the engine stopped.
  static bool FeedBursts(IAEStream* stream, const Bytes& bursts)
  {
    // One frame is two 16-bit samples, four bytes. AddData may take fewer frames than offered, so
    // every round goes on from the count accepted so far. The time stamp follows from that count
    // in milliseconds: 24000 frames give 500.
    const size_t frames = bursts.size() / 4;
    size_t done = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (done < frames && std::chrono::steady_clock::now() < end)
    {
      const uint8_t* planes[1] = {bursts.data() + done * 4};
      done += stream->AddData(planes, 0, static_cast<unsigned>(frames - done),
                              static_cast<double>(done) * 1000.0 / 48000);
    }
    return done == frames;
  }

  testsupport::CTempFolder m_media{"pemtar-passthrough"};
  std::string m_previousAlsa;
};

TEST_F(EnginePassthroughTest, Ac3BurstsReachTheDeviceAsTheSpdifMuxerWritesThem)
{
  const std::string ac3 = m_media.Path("t.ac3");
  const std::string ref = m_media.Path("ref.spdif");
  ASSERT_EQ(testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                  "sine=f=440:d=1:r=48000", "-ac", "6", "-c:a", "ac3", ac3}),
            0);
  // Copies the encoded stream instead of encoding again, so the reference holds the same AC3
  // frames that the packer gets below.
  ASSERT_EQ(
      testsupport::RunTool({"ffmpeg", "-v", "error", "-i", ac3, "-c", "copy", "-f", "spdif", ref}),
      0);
  const Bytes stream = ReadBytes(ac3);
  CAEStreamInfo info;
  CAEBurstPacker packer;
  Bytes bursts;
  Bytes frame;
  for (size_t pos = 0; pos < stream.size();)
  {
    // The parser takes up to 512 bytes at a time and returns how many it used. The frame stays
    // empty until a whole one has been gathered, so many rounds yield nothing to pack.
    pos += info.AddData(stream.data() + pos,
                        static_cast<unsigned>(std::min<size_t>(512, stream.size() - pos)), frame);
    if (frame.empty())
      continue;
    packer.PackFrame(info, frame.data(), static_cast<unsigned>(frame.size()));
    // A packed frame need not complete a burst. A finished one is copied out and then cleared, so
    // that it is not appended again in a later round.
    if (packer.GetBurstSize())
    {
      bursts.insert(bursts.end(), packer.GetBurst(), packer.GetBurst() + packer.GetBurstSize());
      packer.ClearBurst();
    }
  }
  ASSERT_EQ(info.GetDataType(), AE_STREAM_AC3);
  ASSERT_FALSE(bursts.empty());

  const Bytes reference = ReadBytes(ref);
  // The reference may be longer than the packed data, so the comparison covers the length of the
  // bursts.
  ASSERT_GE(reference.size(), bursts.size());
  EXPECT_TRUE(std::equal(bursts.begin(), bursts.end(), reference.begin()));

  CSettings::Get().SetString(CSettings::SETTING_AUDIOOUTPUT_PASSTHROUGHDEVICE, "FILE:out.spdif");
  Start("pcm.raw");
  // Rates and channel map come from the parsed stream and are known only after the loop above.
  IAEStream* raw = Engine().MakeStream(AE_FMT_AC3, info.GetOutputRate(), info.GetSampleRate(),
                                       info.GetChannelMap());
  ASSERT_NE(raw, nullptr);
  ASSERT_TRUE(FeedBursts(raw, bursts));
  raw->Drain(true);
  // Leaves the sink time to write what was drained. Unloading the engine then closes the device
  // before its file is read.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  CAEEngineAccess::UnloadEngine();

  // The device gets the bursts after the silence it started with.
  const Bytes out = ReadBytes(Written("FILE:out.spdif"));
  const size_t first = FirstPreamble(out);
  // Whatever precedes the first burst must be digital silence; another byte there would mean that
  // PCM reached the device.
  ASSERT_TRUE(std::all_of(out.begin(), out.begin() + first, [](uint8_t b) { return b == 0; }));
  ASSERT_GE(out.size() - first, bursts.size());
  EXPECT_TRUE(std::equal(bursts.begin(), bursts.end(), out.begin() + first));
}

TEST_F(EnginePassthroughTest, MultichannelPcmIsTranscodedToAc3)
{
  // A fixed configuration never passes through.
  CSettings::Get().SetInt(CSettings::SETTING_AUDIOOUTPUT_CONFIG, 2);
  CSettings::Get().SetBool(CSettings::SETTING_AUDIOOUTPUT_AC3TRANSCODE, true);
  CSettings::Get().SetString(CSettings::SETTING_AUDIOOUTPUT_PASSTHROUGHDEVICE, "ALSA:iec958");
  // A tone of its own and a level of its own on each of FL FR FC LFE BL BR.
  const double frequencies[] = {500, 700, 900, 60, 1300, 1700};
  const double levels[] = {0.3, 0.2, 0.25, 0.3, 0.15, 0.1};
  Signal in{48000, 6, {}};
  // Two seconds, so that the second measured below still fits after the skipped start.
  const size_t frames = 48000 * 2;
  in.samples.assign(frames * 6, 0.0f);
  for (size_t i = 0; i < frames; ++i)
    for (unsigned c = 0; c < 6; ++c)
      in.samples[i * 6 + c] = static_cast<float>(levels[c] *
                                                 std::sin(2 * M_PI * frequencies[c] * i / 48000));

  Start("pcm.raw");
  // Without a stream the engine stays on the PCM device.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(m_log.Has("trying to open device FILE:pcm.raw"));
  EXPECT_FALSE(m_log.Has("trying to open device ALSA:iec958"));
  Play(Make(in, CAEChannelInfo(AE_CH_LAYOUT_5_1)), in);
  // Longer than the signal itself, so that the encoder's last bursts reach the file.
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  CAEEngineAccess::UnloadEngine();

  const std::string decoded = m_media.Path("decoded.raw");
  // ffmpeg's spdif reader finds the bursts in the raw file and decodes their AC3, which proves
  // that the output is valid as well as present.
  ASSERT_EQ(testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "spdif", "-i",
                                  Written("ALSA:iec958"), "-f", "f32le", decoded}),
            0);
  Signal out{48000, 6, {}};
  const std::string data = testsupport::ReadFile(decoded);
  out.samples.resize(data.size() / sizeof(float));
  std::memcpy(out.samples.data(), data.data(), out.samples.size() * sizeof(float));
  const size_t start = FirstSound(out) + 4800;
  ASSERT_GT(out.Frames(), start + 48000);
  for (unsigned c = 0; c < 6; ++c)
  {
    SCOPED_TRACE(c);
    // Each channel is measured at its own frequency and level, so two swapped channels would fail.
    // AC3 is lossy, hence the tolerance of 1 dB.
    EXPECT_NEAR(Db(Level(out, c, frequencies[c], start, 48000) / levels[c]), 0.0, 1.0);
  }
}

} // namespace
