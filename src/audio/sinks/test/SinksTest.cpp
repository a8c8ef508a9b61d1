/*
 * Drives the sink factory and the null, file and ALSA sinks directly, without the sink thread. The
 * tests that play sound follow the order a sink expects: Initialize rewrites the requested format,
 * AddPackets takes frames, Drain or GetDelay shows what is still queued, and Deinitialize ends it.
 * Pacing is checked against the real clock, so those tests sleep and compare with tolerances. The
 * file sink cases depend on a global folder setting, and the ALSA cases look at process-wide
 * effects such as mapped libraries, stderr and the log.
 */
#include "audio/sinks/AESinkALSA.h"
#include "audio/sinks/AESinkFILE.h"
#include "audio/sinks/AESinkFactory.h"
#include "audio/sinks/AESinkNULL.h"
#include "audio/sinks/test/SinkTestSupport.h"
#include "compat/audio/Alsa.h"
#include "testsupport/LogCapture.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using sinktest::Format;

namespace
{

// A known driver name before the first colon is matched in any case, returned in capitals and cut
// from the device; later colons stay, as in hw:CARD=PCH,DEV=0. With an unknown prefix or none, the
// device string stays whole and the driver comes back empty.
TEST(SinkFactory, ParseDevice)
{
  struct Case
  {
    const char* in;
    const char* device;
    const char* driver;
  };
  const Case cases[] = {
      {"pulse:alsa_output.pci", "alsa_output.pci", "PULSE"},
      {"ALSA:hw:CARD=PCH,DEV=0", "hw:CARD=PCH,DEV=0", "ALSA"},
      {"File:out.wav", "out.wav", "FILE"},
      {"NULL:NULL", "NULL", "NULL"},
      {"OSS:a:b", "OSS:a:b", ""},
      {"WASAPI:{guid}", "WASAPI:{guid}", ""},
      {":default", ":default", ""},
      {"default", "default", ""},
  };
  for (const Case& c : cases)
  {
    std::string device = c.in;
    // Not empty beforehand, so the cases without a driver prove that the call clears it.
    std::string driver = "stale";
    CAESinkFactory::ParseDevice(device, driver);
    EXPECT_EQ(device, c.device) << c.in;
    EXPECT_EQ(driver, c.driver) << c.in;
  }
}

TEST(SinkFactory, CreateChecksWhatTheSinkReports)
{
  testsupport::CLogCapture log;
  std::string unknown = "OSS:a:b";
  AEAudioFormat format = Format(AE_FMT_S16NE, 48000, AE_CH_LAYOUT_2_0);
  EXPECT_EQ(CAESinkFactory::Create(unknown, format), nullptr);
  EXPECT_EQ(format.m_dataFormat, AE_FMT_S16NE);

  // The null sink's period is a quarter second of whole kHz: under 2 kHz
  // that is below 256 frames.
  std::string device = "null:NULL";
  AEAudioFormat slow = Format(AE_FMT_S16NE, 1000, AE_CH_LAYOUT_2_0);
  EXPECT_EQ(CAESinkFactory::Create(device, slow), nullptr);
  EXPECT_TRUE(log.Has("Sink NULL:NULL returned invalid buffer size: 250"));
  // The null sink turns S16 into float when it opens, so S16 here shows that a refused sink's
  // changes do not reach the caller's format.
  EXPECT_EQ(slow.m_dataFormat, AE_FMT_S16NE);

  device = "NULL:NULL";
  std::unique_ptr<IAESink> sink(CAESinkFactory::Create(device, format));
  ASSERT_NE(sink, nullptr);
  EXPECT_STREQ(sink->GetName(), "NULL");
  EXPECT_EQ(format.m_dataFormat, AE_FMT_FLOAT);
  // 48 kHz times 250 ms gives 12000 frames, well above the minimum of 256.
  EXPECT_EQ(format.m_frames, 12000u);
  sink->Deinitialize();
}

TEST(NullSink, FormatsAndPacing)
{
  struct Case
  {
    AEDataFormat requested;
    unsigned rate;
    AEDataFormat format;
    unsigned frames, frameSize;
  };
  // Only whole kHz count: 44100 Hz becomes 44 times 250, or 11000 frames. Two channels make 8
  // bytes a frame as float and 4 as S16, the format in which AC3 is carried.
  const Case cases[] = {{AE_FMT_S16NE, 48000, AE_FMT_FLOAT, 12000, 8},
                        {AE_FMT_FLOAT, 44100, AE_FMT_FLOAT, 11000, 8},
                        {AE_FMT_AC3, 48000, AE_FMT_S16NE, 12000, 4}};
  for (const Case& c : cases)
  {
    CAESinkNULL sink;
    AEAudioFormat format = Format(c.requested, c.rate, AE_CH_LAYOUT_2_0);
    std::string device = "NULL";
    ASSERT_TRUE(sink.Initialize(format, device));
    EXPECT_EQ(format.m_dataFormat, c.format);
    EXPECT_EQ(format.m_frames, c.frames);
    EXPECT_EQ(format.m_frameSize, c.frameSize);
    // Samples per period are frames times channels.
    EXPECT_EQ(format.m_frameSamples, c.frames * 2);
    sink.Deinitialize();
  }

  CAESinkNULL sink;
  AEAudioFormat format = Format(AE_FMT_FLOAT, 48000, AE_CH_LAYOUT_2_0);
  std::string device = "NULL";
  ASSERT_TRUE(sink.Initialize(format, device));
  // Half a second is two periods, 24000 frames at 48 kHz.
  EXPECT_NEAR(sink.GetCacheTotal(), 0.5, 1e-9);
  std::vector<uint8_t> data(30000 * 8);
  uint8_t* planes[1] = {data.data()};
  // More is offered than fits: the sink takes the 24000 frames it has room for and leaves the
  // other 6000 to the caller.
  EXPECT_EQ(sink.AddPackets(planes, 30000, 0), 24000u);
  // The thread takes a 65536-byte step and sleeps its 170 ms: room for at
  // most 8192 frames meanwhile.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const unsigned again = sink.AddPackets(planes, 30000, 0);
  EXPECT_LE(again, 8192u);
  AEDelayInfo delay;
  sink.GetDelay(delay);
  // With one step of 8192 frames gone and nothing refilled, 15808 frames or about 0.33 s would
  // remain, so 0.3 is a low floor.
  EXPECT_GT(delay.delay, 0.3);
  EXPECT_EQ(delay.maxCorrection, delay.delay);
  EXPECT_NE(delay.tick, 0);
  sink.Drain();
  sink.GetDelay(delay);
  // Exactly zero: after Drain neither queued frames nor the step in progress count any more.
  EXPECT_EQ(delay.delay, 0.0);

  // The step being played still counts in the delay: what was added less
  // the time since, not less a whole step at once. The thread has ended the
  // step it slept in and waits for data.
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  // Read before the write, so the measured time can only be longer than the time played, which
  // keeps the lower bound valid on a slow machine.
  const auto added = std::chrono::steady_clock::now();
  ASSERT_EQ(sink.AddPackets(planes, 24000, 0), 24000u);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  sink.GetDelay(delay);
  const double since =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - added).count();
  EXPECT_LE(delay.delay, 0.5);
  // After 50 ms about 0.45 s should be left. Taking off the whole 170 ms step at once would give
  // about 0.33 s and fail here; 5 ms are allowed for rounding and timing.
  EXPECT_GE(delay.delay, 0.5 - since - 0.005);
  sink.Deinitialize();
}

TEST(FileSink, WritesOnlyNewFilesInItsFolder)
{
  AEAudioFormat format = Format(AE_FMT_S16NE, 48000, AE_CH_LAYOUT_2_0);
  {
    // No folder configured: nothing is written anywhere.
    CAESinkFILE sink;
    std::string device = "out.raw";
    EXPECT_FALSE(sink.Initialize(format, device));
  }
  // From here on a folder is configured, so a refusal comes from the name itself.
  sinktest::CFileSinkFolder folder;
  for (const char* name : {"../escape.raw", "sub/out.raw", ".hidden", "", "a:b.raw", "|cat"})
  {
    CAESinkFILE sink;
    std::string device = name;
    EXPECT_FALSE(sink.Initialize(format, device)) << name;
  }
  // The first name pointed one level up, so the parent of the temporary folder is searched too.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(folder.Path("..")) / "escape.raw"));

  // This file was put there by the test and not by a sink: opening it must fail and leave its
  // content as it was.
  testsupport::WriteFile(folder.Path("taken.raw"), "keep");
  CAESinkFILE taken;
  std::string device = "taken.raw";
  EXPECT_FALSE(taken.Initialize(format, device));
  EXPECT_EQ(testsupport::ReadFile(folder.Path("taken.raw")), "keep");
}

// The engine opens its sink again at every change of format: each opening
// records to a file of its own, and none overwrites an earlier one.
TEST(FileSink, OpeningAgainKeepsTheEarlierRecording)
{
  sinktest::CFileSinkFolder folder;
  // 480 stereo frames, 960 samples or 1920 bytes.
  std::vector<int16_t> samples(2 * 480, 1234);
  uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(samples.data())};
  // The rates alternate so that each header can be matched to the opening that wrote it.
  const struct
  {
    unsigned rate;
    const char* file;
  } openings[] = {{44100, "out.wav"}, {48000, "out-1.wav"}, {44100, "out-2.wav"}};
  for (const auto& opening : openings)
  {
    CAESinkFILE sink;
    AEAudioFormat format = Format(AE_FMT_S16NE, opening.rate, AE_CH_LAYOUT_2_0);
    // Set anew for each opening, because Initialize takes the string by reference and may change
    // it.
    std::string device = "out.wav?free";
    ASSERT_TRUE(sink.Initialize(format, device)) << opening.file;
    EXPECT_EQ(sink.AddPackets(planes, 480, 0), 480u);
    sink.Deinitialize();
  }
  // Read only after the last opening, so that a later one overwriting an earlier file would show.
  for (const auto& opening : openings)
  {
    const std::string wav = testsupport::ReadFile(folder.Path(opening.file));
    ASSERT_EQ(wav.size(), 44u + samples.size() * 2) << opening.file;
    uint32_t rate = 0;
    // The sample rate sits at byte 24 of the WAV header; copying it out avoids an unaligned read.
    std::memcpy(&rate, wav.data() + 24, 4);
    EXPECT_EQ(rate, opening.rate) << opening.file;
  }
}

TEST(FileSink, WavAndRawFreeAndPaced)
{
  sinktest::CFileSinkFolder folder;
  std::vector<int16_t> samples(2 * 4800);
  // A changing pattern, which wraps into negative values past 32767, so that lost, repeated or
  // shifted frames show in the byte comparison.
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<int16_t>(i * 7);
  uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(samples.data())};

  {
    CAESinkFILE sink;
    AEAudioFormat format = Format(AE_FMT_S16NE, 48000, AE_CH_LAYOUT_2_0);
    std::string device = "out.wav?free";
    ASSERT_TRUE(sink.Initialize(format, device));
    EXPECT_GE(format.m_frames, 256u);
    EXPECT_EQ(format.m_frameSize, 4u);
    EXPECT_EQ(sink.AddPackets(planes, 4000, 0), 4000u);
    // The offset counts frames, not bytes: this call goes on where the first one stopped, and
    // together they write all 4800.
    EXPECT_EQ(sink.AddPackets(planes, 800, 4000), 800u);
    AEDelayInfo delay;
    sink.GetDelay(delay);
    // With ?free the sink does not pace itself, so nothing is ever reported as waiting.
    EXPECT_EQ(delay.delay, 0.0);
    sink.Deinitialize();
  }
  // Read after Deinitialize, when the header must hold the final data size: 19200 bytes behind 44
  // bytes of header.
  const std::string wav = testsupport::ReadFile(folder.Path("out.wav"));
  ASSERT_EQ(wav.size(), 44u + samples.size() * 2);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(std::memcmp(wav.data() + 44, samples.data(), samples.size() * 2), 0);
  uint32_t dataBytes = 0;
  std::memcpy(&dataBytes, wav.data() + 40, 4);
  EXPECT_EQ(dataBytes, samples.size() * 2);

  // Paced: 0.1 s of audio takes about 0.1 s less what the cache holds.
  CAESinkFILE sink;
  AEAudioFormat format = Format(AE_FMT_S16NE, 48000, AE_CH_LAYOUT_2_0);
  std::string device = "paced.raw";
  ASSERT_TRUE(sink.Initialize(format, device));
  const auto start = std::chrono::steady_clock::now();
  unsigned done = 0;
  // Sends 19200 frames, 0.4 s at 48 kHz, in pieces no larger than the period the sink asked for.
  // Each piece is the start of the same buffer, as only time and size matter here.
  while (done < 4800 * 4)
  {
    const unsigned chunk = std::min(format.m_frames, 4800 * 4 - done);
    ASSERT_EQ(sink.AddPackets(planes, chunk, 0), chunk);
    done += chunk;
  }
  // Waits for what is still cached; without it the measured time would fall short by that much.
  sink.Drain();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_NEAR(seconds, 0.4, 0.06);
  sink.Deinitialize();
  // A raw file has no header, so its size is just 19200 frames of 4 bytes.
  EXPECT_EQ(std::filesystem::file_size(folder.Path("paced.raw")), 4800u * 4 * 4);
}

// The listing opens every PCM the configuration names, loading its plugin;
// once it is done only PCMs still open may hold the configuration or a plugin.
TEST(AlsaSink, ListingLeavesNoPluginLoaded)
{
  // Stays open across both listings, to show that their cleanup does not pull the configuration
  // from under a PCM in use.
  compataudio::CAlsaPcm before;
  ASSERT_TRUE(before.Open("null"));
  AEDeviceList first;
  CAESinkALSA::EnumerateDevicesEx(first);
  // A second listing has to find the same devices in the same order, so the first one's cleanup
  // must not spoil the next load.
  AEDeviceList second;
  CAESinkALSA::EnumerateDevicesEx(second);
  ASSERT_EQ(first.size(), second.size());
  for (std::size_t i = 0; i < first.size(); ++i)
    EXPECT_EQ(first[i].m_deviceName, second[i].m_deviceName);

  // Linux lists here every library mapped into the process, so a plugin that was not unloaded
  // shows up by its file name.
  std::ifstream maps("/proc/self/maps");
  const std::string mapped{std::istreambuf_iterator<char>(maps), {}};
  EXPECT_EQ(mapped.find("libasound_module_pcm_"), std::string::npos)
      << "a plugin library stays mapped after the listing";

  unsigned period = 256;
  unsigned buffer = 1024;
  ASSERT_TRUE(before.Configure(compataudio::AlsaFormat::S16LE, 48000, 2, period, buffer));
  const std::vector<std::int16_t> silence(2 * 64);
  // Configuring and writing go through the PCM opened before the listings; 64 frames are 128
  // samples in stereo.
  EXPECT_EQ(before.Write(silence.data(), 64), 64);
  // A new PCM must open as well, after the listings have let go of what they loaded.
  compataudio::CAlsaPcm after;
  EXPECT_TRUE(after.Open("null"));
}

// ALSA's complaints go to the log as debug lines, never to the terminal, and
// the listing leaves out the plugins whose servers or devices are rarely
// there (JACK, OSS).
TEST(AlsaSink, MessagesGoToTheLogAndJackAndOssAreLeftOut)
{
  testsupport::CLogCapture log;
  ASSERT_TRUE(log.IsOpen());
  // Raised before the first ALSA call, since the messages are logged at debug level and would be
  // dropped otherwise.
  CLog::SetLogLevel(LOG_LEVEL_DEBUG);
  testing::internal::CaptureStderr();
  compataudio::CAlsaPcm missing;
  // A name that no configuration defines makes ALSA complain, which gives the log something to
  // catch.
  const bool opened = missing.Open("no_such_pcm");
  AEDeviceList devices;
  CAESinkALSA::EnumerateDevicesEx(devices);
  // Ends the capture, which covered both the failed opening and the whole listing.
  const std::string terminal = testing::internal::GetCapturedStderr();
  // Put back before the checks, so that the level does not carry over into later tests.
  CLog::SetLogLevel(LOG_LEVEL_NORMAL);

  EXPECT_FALSE(opened);
  EXPECT_EQ("", terminal);
  EXPECT_TRUE(log.Has("DEBUG: ALSA: ")) << log.Text();
  EXPECT_TRUE(log.Has("no_such_pcm")) << log.Text();
  for (const compataudio::AlsaDevice& device : compataudio::ListAlsaDevices())
    EXPECT_TRUE(device.name != "jack" && device.name != "oss") << device.name;
}

} // namespace
