/*
 * Tests interface sounds from loading through conversion to mixing. Files made by sox go through
 * MakeSound, and the tests look either at the decoded and converted packets or at the file sink's
 * recording. Loading is compared with ffmpeg's output, while playback is judged by the level of
 * the sound's own frequency, so that music or another channel does not disturb it. One test uses
 * the null sink instead and counts thread wake-ups. The engine works on its own threads, so the
 * waits between calls give it time to convert or play.
 */
#include "audio/engine/ActiveAESound.h"
#include "audio/engine/IAESound.h"
#include "audio/engine/test/EngineTestSupport.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

namespace
{

using namespace enginetest;

// A mono sound of level 0.25 is the centre: each front speaker gets it 3 dB
// down.
const double MonoOnFront = 0.25 / std::sqrt(2.0);

// Interface sounds through the engine's own MakeSound, on the file sink.
class EngineSoundTest : public EngineTest
{
protected:
  void SetUp() override
  {
    EngineTest::SetUp();
    testsupport::WireVfs();
  }

  // A sine made by sox: mono unless channels says otherwise.
  std::string MakeFile(const std::string& name, double seconds, int frequency, int channels = 1)
  {
    // sox picks the file type from the extension, so the same call makes WAV, Ogg and FLAC. The
    // sine is scaled to a level of 0.25, on which MonoOnFront is based.
    const std::string path = m_sounds.Path(name);
    EXPECT_EQ(testsupport::RunTool({"sox", "-n", "-r", "48000", "-c", std::to_string(channels),
                                    path, "synth", std::to_string(seconds), "sine",
                                    std::to_string(frequency), "vol", "0.25"}),
              0);
    return path;
  }

  // The cast is unchecked and relies on the engine's sounds being of this class. Tests check for
  // null before they use the result.
  static ActiveAE::CActiveAESound* Sound(IAESound* sound)
  {
    return static_cast<ActiveAE::CActiveAESound*>(sound);
  }

  // Highest level of the frequency on a channel over 50 ms windows.
  static double PeakLevel(const Signal& out, unsigned channel, double frequency)
  {
    // The place of the sound in the recording is not known, so windows of 2400 frames advance by
    // half their length. A sound of 75 ms or more then fills at least one window completely. A
    // recording shorter than a window gives 0.
    double best = 0;
    for (size_t from = 0; from + 2400 <= out.Frames(); from += 1200)
      best = std::max(best, Level(out, channel, frequency, from, 2400));
    return best;
  }

  static void Wait(int millis) { std::this_thread::sleep_for(std::chrono::milliseconds(millis)); }

  testsupport::CTempFolder m_sounds{"pemtar-sounds"};
};

// FLAC frames reach the decoder only through the format's parser.
TEST_F(EngineSoundTest, WavOggAndFlacDecodeWhole)
{
  Start("load.raw");
  for (const char* name : {"click.wav", "click.ogg", "click.flac"})
  {
    SCOPED_TRACE(name);
    IAESound* sound = Engine().MakeSound(MakeFile(name, 0.5, 1000));
    ASSERT_NE(sound, nullptr);
    const ActiveAE::AEPacket* decoded = Sound(sound)->GetDecoded();
    ASSERT_NE(decoded, nullptr);
    // A compressed file is far smaller than its samples: sized from the
    // duration, nothing is cut.
    EXPECT_NEAR(decoded->nbSamples, 24000, 1200);
    EXPECT_EQ(decoded->config.sampleRate, 48000);
    EXPECT_FALSE(sound->IsPlaying());
    Engine().FreeSound(sound);
  }
  Wait(200);
  EXPECT_EQ(Engine().MakeSound(m_sounds.Path("missing.wav")), nullptr);
  // The name says WAV but the content has no header, so loading must fail rather than yield noise.
  testsupport::WriteFile(m_sounds.Path("noise.wav"), std::string(4000, 'x'));
  EXPECT_EQ(Engine().MakeSound(m_sounds.Path("noise.wav")), nullptr);
}

// WAV is read without FFmpeg's demuxers and decoders, into the samples and
// layout their PCM decoders give (the ffmpeg tool's raw output of each file).
TEST_F(EngineSoundTest, WavReadsAsFFmpegDecodesItWithoutLoadingIt)
{
  // ctest runs each test alone: FFmpeg's demuxers are not loaded before.
  const auto formatLoaded = [] {
    // The memory map of the process lists the shared libraries it has loaded.
    return testsupport::ReadFile("/proc/self/maps").find("/libavformat.so") != std::string::npos;
  };
  // If other tests ran earlier in the same process the library may already be there, and then the
  // check after the loop would say nothing about this one.
  const bool loadedBefore = formatLoaded();
  Start("wav.raw");
  struct Case
  {
    const char* name;
    std::vector<std::string> encoding;
    int channels;
    const char* raw; // the decoded format, as the ffmpeg tool names it
    // The sample format number goes with the raw format beside it: 1 with s16le, 3 with f32le.
    // Both the 24-bit and the 32-bit file have 2, because 24-bit samples are widened to 32 bits.
    int fmt;
    uint64_t layout;
  };
  const Case cases[] = {
      {"u8.wav", {"-e", "unsigned-integer", "-b", "8"}, 1, "u8", 0, 0x4},
      {"s16.wav", {"-e", "signed-integer", "-b", "16"}, 2, "s16le", 1, 0x3},
      // sox writes the extensible header here, with a speaker mask.
      {"s24.wav", {"-e", "signed-integer", "-b", "24"}, 2, "s32le", 2, 0x3},
      {"s32.wav", {"-e", "signed-integer", "-b", "32"}, 6, "s32le", 2, 0x3f},
      {"f32.wav", {"-e", "floating-point", "-b", "32"}, 1, "f32le", 3, 0x4},
      {"f64.wav", {"-e", "floating-point", "-b", "64"}, 2, "f64le", 4, 0x3},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    const std::string path = m_sounds.Path(c.name);
    std::vector<std::string> sox = {"sox", "-n", "-r", "22050", "-c", std::to_string(c.channels)};
    sox.insert(sox.end(), c.encoding.begin(), c.encoding.end());
    sox.insert(sox.end(), {path, "synth", "0.3", "sine", "700", "vol", "0.5"});
    ASSERT_EQ(testsupport::RunTool(sox), 0);
    const std::string raw = m_sounds.Path(std::string(c.name) + ".raw");
    ASSERT_EQ(testsupport::RunTool({"ffmpeg", "-v", "error", "-y", "-i", path, "-f", c.raw, raw}),
              0);
    const std::string expected = testsupport::ReadFile(raw);

    IAESound* sound = Engine().MakeSound(path);
    ASSERT_NE(sound, nullptr);
    const ActiveAE::AEPacket* decoded = Sound(sound)->GetDecoded();
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->config.fmt, c.fmt);
    EXPECT_EQ(decoded->config.channels, c.channels);
    EXPECT_EQ(decoded->config.channelLayout, c.layout);
    EXPECT_EQ(decoded->config.sampleRate, 22050);
    // nbSamples counts per channel, so the size needs the channel count too: the 16-bit stereo
    // file has 0.3 s × 22050 = 6615 frames, or 26460 bytes.
    const size_t bytes = static_cast<size_t>(decoded->nbSamples) * decoded->bytesPerSample *
                         decoded->config.channels;
    ASSERT_EQ(bytes, expected.size());
    // The samples are interleaved, so the first plane holds all channels and a single comparison
    // covers them.
    EXPECT_EQ(std::memcmp(decoded->data[0], expected.data(), bytes), 0);
    Engine().FreeSound(sound);
  }
  if (!loadedBefore)
  {
    EXPECT_FALSE(formatLoaded());
  }

  // A chunk of odd length before the samples is padded; a file cut inside
  // its samples plays the whole frames it holds.
  const std::string whole = testsupport::ReadFile(m_sounds.Path("s16.wav"));
  const size_t data = whole.find("data");
  ASSERT_NE(data, std::string::npos);
  // Puts a LIST chunk of size 3 and its padding byte before the samples; the explicit length 12 is
  // needed because the literal contains zero bytes. The data chunk keeps its 8-byte header with
  // the old, larger size, but is followed by just 403 bytes: 100 frames of four bytes and three
  // bytes of another, which must be dropped.
  std::string odd = whole.substr(0, data) + std::string("LIST\x03\0\0\0abc\0", 12) +
                    whole.substr(data, 8 + 4 * 100 + 3);
  testsupport::WriteFile(m_sounds.Path("odd.wav"), odd);
  IAESound* sound = Engine().MakeSound(m_sounds.Path("odd.wav"));
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(Sound(sound)->GetDecoded()->nbSamples, 100);
  // The expected samples start 8 bytes after the chunk's name, past the name and the size field.
  EXPECT_EQ(std::memcmp(Sound(sound)->GetDecoded()->data[0], whole.data() + data + 8, 400), 0);
  Engine().FreeSound(sound);

  // Compressed WAV goes to FFmpeg.
  const std::string adpcm = m_sounds.Path("adpcm.wav");
  // Has to come after the check that FFmpeg's library is not loaded, since this file brings it in.
  ASSERT_EQ(testsupport::RunTool({"sox", "-n", "-r", "22050", "-c", "1", "-e", "ms-adpcm", adpcm,
                                  "synth", "0.3", "sine", "700"}),
            0);
  sound = Engine().MakeSound(adpcm);
  ASSERT_NE(sound, nullptr);
  // 0.3 s at 22050 Hz are 6615 samples. ADPCM is coded in blocks, so the decoded length may differ
  // somewhat.
  EXPECT_NEAR(Sound(sound)->GetDecoded()->nbSamples, 6615, 600);
  Engine().FreeSound(sound);
  Wait(200);
}

TEST_F(EngineSoundTest, FileCallbacksAndStoreCapacity)
{
  const std::string path = MakeFile("seek.wav", 0.1, 500);
  // Built without an engine, which is enough for the file callbacks and the packet store used
  // here.
  ActiveAE::CActiveAESound sound(path, nullptr);
  ASSERT_TRUE(sound.OpenFile());
  EXPECT_TRUE(sound.IsSeekable());
  uint8_t head[4] = {};
  ASSERT_EQ(ActiveAE::CActiveAESound::ReadCallback(&sound, head, 4), 4);
  // The size request answers the length without moving the position.
  EXPECT_EQ(ActiveAE::CActiveAESound::SeekCallback(&sound, 0, 0x10000), sound.GetFileSize());
  uint8_t next[4] = {};
  // Had the size request moved the position to the end, this read would not get its four bytes.
  ASSERT_EQ(ActiveAE::CActiveAESound::ReadCallback(&sound, next, 4), 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(head), 4), "RIFF");
  // The extra flag beside SEEK_SET must not keep the seek from being understood; the answer is the
  // new position, 0.
  EXPECT_EQ(ActiveAE::CActiveAESound::SeekCallback(&sound, 0, 0x20000 | SEEK_SET), 0);
  sound.CloseFile();

  ActiveAE::AESampleConfig config;
  config.fmt = 1; // interleaved signed 16-bit
  config.channels = 2;
  config.sampleRate = 48000;
  // Room for 100 frames. The buffer below holds 101, more than any of the calls reads.
  ASSERT_NE(sound.MakePacket(true, config, 100), nullptr);
  std::vector<uint8_t> samples(101 * 4, 7);
  uint8_t* planes[1] = {samples.data()};
  EXPECT_TRUE(sound.StoreSound(true, planes, 60, 0));
  // 60 + 41 is one frame too many. The call must store nothing, so the count stays at 60 and the
  // following 40 frames fit exactly.
  EXPECT_FALSE(sound.StoreSound(true, planes, 41, 0));
  EXPECT_EQ(sound.GetDecoded()->nbSamples, 60);
  EXPECT_TRUE(sound.StoreSound(true, planes, 40, 0));
  EXPECT_EQ(sound.GetDecoded()->nbSamples, 100);
}

TEST_F(EngineSoundTest, SetVolumeClamps)
{
  ActiveAE::CActiveAESound sound("x.wav", nullptr);
  // Values outside 0 to 1 are stored as the nearer bound, and those inside stay unchanged.
  const std::pair<float, float> cases[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.5f, 0.5f}};
  for (const auto& [in, stored] : cases)
  {
    sound.SetVolume(in);
    EXPECT_EQ(sound.GetVolume(), stored);
  }
}

TEST_F(EngineSoundTest, EachPlayMixesOneCopyAndStopEndsTheOlder)
{
  CSettings::Get().SetInt(CSettings::SETTING_AUDIOOUTPUT_GUISOUNDMODE, 2);
  Start("twice.raw");
  IAESound* sound = Engine().MakeSound(MakeFile("long.wav", 1.5, 1000));
  ASSERT_NE(sound, nullptr);
  Wait(200);
  sound->Play();
  sound->Play();
  Wait(500);
  // Ends one of the two copies about 500 ms in, near frame 24000. The other still has a second to
  // play, which the next wait covers.
  sound->Stop();
  Wait(1500);
  Engine().FreeSound(sound);
  const Signal out = Output();
  const size_t start = FirstSound(out);
  ASSERT_LT(start + 48000, out.Frames());
  // Both copies start together; after the stop one goes on to its end.
  EXPECT_NEAR(Level(out, 0, 1000, start + 2400, 4800), 2 * MonoOnFront, 0.03);
  // Frame 60000 lies after the stop and before the end of the 72000 frames, so one copy is heard,
  // at about 0.177 instead of 0.354.
  EXPECT_NEAR(Level(out, 0, 1000, start + 60000, 4800), MonoOnFront, 0.02);
  // Starts 100 ms after the sound's natural end, when the second copy must be silent too.
  EXPECT_LT(Level(out, 0, 1000, start + 72000 + 4800, 4800), 0.01);
}

// Keeping a device awake with silence after a sound needs a device: on the
// null sink the engine's threads go to sleep once the sound has played,
// though the setting keeps devices awake for a minute.
TEST_F(EngineSoundTest, OnTheNullSinkTheThreadsSleepOnceASoundHasPlayed)
{
  // Sums how often the engine's and the sinks' threads gave up the processor of their own accord.
  // A thread that stays blocked adds nothing, so a sum that hardly grows means that they sleep.
  const auto wakeups = [] {
    long total = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    {
      const std::string status = testsupport::ReadFile(task.path() / "status");
      const size_t name = status.find("Name:\t");
      const std::string thread = status.substr(name + 6, status.find('\n', name) - name - 6);
      // The leading line break keeps the search from matching the nonvoluntary count. The text is
      // 25 characters long, and one more skips the tab before the number.
      const size_t count = status.find("\nvoluntary_ctxt_switches:");
      if (thread == "ActiveAE" || thread == "AESink" || thread == "AESinkNull")
        total += std::stol(status.substr(count + 26));
    }
    return total;
  };
  CSettings& s = CSettings::Get();
  // The test proves something only while the setting asks for devices to be kept awake, so its
  // default is checked first.
  ASSERT_EQ(s.GetInt(CSettings::SETTING_AUDIOOUTPUT_STREAMSILENCE), 1);
  s.SetInt(CSettings::SETTING_AUDIOOUTPUT_GUISOUNDMODE, 2);
  ASSERT_TRUE(s.SetString(CSettings::SETTING_AUDIOOUTPUT_AUDIODEVICE, "NULL:NULL"));
  ASSERT_TRUE(CAEEngineAccess::LoadEngine());
  ASSERT_TRUE(CAEEngineAccess::StartEngine());
  IAESound* sound = Engine().MakeSound(MakeFile("short.wav", 0.2, 1000));
  ASSERT_NE(sound, nullptr);
  // Lets the engine settle, so that the work of starting up and loading is not counted as
  // playback.
  Wait(300);
  const long beforePlay = wakeups();
  sound->Play();
  Wait(1500);
  // It played, at once, through the null sink's own thread.
  const long played = wakeups();
  EXPECT_GT(played - beforePlay, 3);
  Wait(2000);
  // Two wake-ups are allowed over two seconds. A null sink that went on consuming its 250 ms
  // periods would wake about eight times.
  EXPECT_LE(wakeups() - played, 2);
  Engine().FreeSound(sound);
}

TEST_F(EngineSoundTest, SoundModeDecidesWhetherASoundPlays)
{
  struct Case
  {
    int mode;
    bool stream;
    bool heard;
  };
  // Mode 0 never plays a sound, mode 1 plays it while no stream is active, and mode 2 always does.
  const Case cases[] = {
      {0, false, false}, {1, false, true}, {1, true, false}, {2, false, true}, {2, true, true}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " stream " << c.stream);
    CSettings::Get().SetInt(CSettings::SETTING_AUDIOOUTPUT_GUISOUNDMODE, c.mode);
    Start("mode" + std::to_string(c.mode) + (c.stream ? "s" : "") + ".raw");
    IAESound* sound = Engine().MakeSound(MakeFile("beep.wav", 0.3, 1000));
    ASSERT_NE(sound, nullptr);
    const Signal music = Sine(48000, 2, 3000, 0.1, 1.5);
    IAEStream* stream = nullptr;
    if (c.stream)
    {
      stream = Make(music, CAEChannelInfo(AE_CH_LAYOUT_2_0));
      // Half a second is queued first, so that the stream is already active when the sound is
      // played.
      ASSERT_TRUE(Feed(stream, music, 0, 24000));
    }
    Wait(300);
    sound->Play();
    // Continues the music where the first part ended: 24000 stereo frames are 48000 values.
    if (stream)
      Play(stream, Signal{48000, 2, {music.samples.begin() + 48000, music.samples.end()}});
    Wait(800);
    Engine().FreeSound(sound);
    if (stream)
      Engine().FreeStream(stream);
    const Signal out = Output();
    // Measured at 1000 Hz, so the music at 3000 Hz does not count as the sound.
    const double level = PeakLevel(out, 0, 1000);
    if (c.heard)
      EXPECT_NEAR(level, MonoOnFront, 0.02);
    else
      EXPECT_LT(level, 0.01);
  }
}

TEST_F(EngineSoundTest, ChannelTargetedSoundPlaysOnlyThere)
{
  CSettings& s = CSettings::Get();
  s.SetInt(CSettings::SETTING_AUDIOOUTPUT_CHANNELS, AE_CH_LAYOUT_5_1);
  // In this mode an ordinary sound stays silent, as the mode test shows; one aimed at a channel
  // must be heard here all the same.
  s.SetInt(CSettings::SETTING_AUDIOOUTPUT_GUISOUNDMODE, 0);
  s.SetBool(CSettings::SETTING_AUDIOOUTPUT_DSPADDONSENABLED, true);
  Start("lfe.raw");
  IAESound* sound = Engine().MakeSound(MakeFile("lfe.wav", 0.5, 100));
  ASSERT_NE(sound, nullptr);
  // Set before Play, so that the copy that gets mixed already has its target.
  sound->SetChannel(AE_CH_LFE);
  Wait(200);
  sound->Play();
  Wait(900);
  Engine().FreeSound(sound);
  const Signal out = Output(6);
  // FL FR FC LFE BL BR
  for (unsigned ch = 0; ch < 6; ++ch)
  {
    SCOPED_TRACE(ch);
    const double level = PeakLevel(out, ch, 100);
    // Index 3 is the LFE in this order. The other five must stay near silence, which shows that
    // the sound is not spread over the speakers.
    if (ch == 3)
      EXPECT_GT(level, 0.1);
    else
      EXPECT_LT(level, 0.01);
  }
}

TEST_F(EngineSoundTest, ANewMixingFormatConvertsTheSoundAgain)
{
  CSettings::Get().SetInt(CSettings::SETTING_AUDIOOUTPUT_GUISOUNDMODE, 2);
  Start("reformat.raw");
  IAESound* sound = Engine().MakeSound(MakeFile("beep.wav", 0.3, 1000));
  ASSERT_NE(sound, nullptr);
  Wait(300);
  // Nothing has been played yet, so the engine has converted the sound to the stereo mix on its
  // own after loading.
  const ActiveAE::AEPacket* converted = Sound(sound)->GetConverted();
  ASSERT_NE(converted, nullptr);
  EXPECT_EQ(converted->config.channels, 2);

  CSettings::Get().SetInt(CSettings::SETTING_AUDIOOUTPUT_CHANNELS, AE_CH_LAYOUT_5_1);
  // Tells the engine about the change directly, so that it takes up the new layout while it is
  // running.
  Engine().OnSettingsChange(CSettings::SETTING_AUDIOOUTPUT_CHANNELS);
  Wait(500);
  sound->Play();
  Wait(500);
  // Fetched again because the conversion to six channels may have replaced the packet seen before.
  converted = Sound(sound)->GetConverted();
  ASSERT_NE(converted, nullptr);
  EXPECT_TRUE(Sound(sound)->IsConverted());
  EXPECT_EQ(converted->config.channels, 6);
  Engine().FreeSound(sound);
  Wait(100);
}

} // namespace
