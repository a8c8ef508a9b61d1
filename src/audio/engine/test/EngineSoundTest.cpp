#include "audio/engine/ActiveAESound.h"
#include "audio/engine/IAESound.h"
#include "audio/engine/test/EngineTestSupport.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

#include <chrono>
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
    const std::string path = m_sounds.Path(name);
    EXPECT_EQ(testsupport::RunTool({"sox", "-n", "-r", "48000", "-c", std::to_string(channels),
                                    path, "synth", std::to_string(seconds), "sine",
                                    std::to_string(frequency), "vol", "0.25"}),
              0);
    return path;
  }

  static ActiveAE::CActiveAESound* Sound(IAESound* sound)
  {
    return static_cast<ActiveAE::CActiveAESound*>(sound);
  }

  // Highest level of the frequency on a channel over 50 ms windows.
  static double PeakLevel(const Signal& out, unsigned channel, double frequency)
  {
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
  testsupport::WriteFile(m_sounds.Path("noise.wav"), std::string(4000, 'x'));
  EXPECT_EQ(Engine().MakeSound(m_sounds.Path("noise.wav")), nullptr);
}

TEST_F(EngineSoundTest, FileCallbacksAndStoreCapacity)
{
  const std::string path = MakeFile("seek.wav", 0.1, 500);
  ActiveAE::CActiveAESound sound(path, nullptr);
  ASSERT_TRUE(sound.OpenFile());
  EXPECT_TRUE(sound.IsSeekable());
  uint8_t head[4] = {};
  ASSERT_EQ(ActiveAE::CActiveAESound::ReadCallback(&sound, head, 4), 4);
  // The size request answers the length without moving the position.
  EXPECT_EQ(ActiveAE::CActiveAESound::SeekCallback(&sound, 0, 0x10000), sound.GetFileSize());
  uint8_t next[4] = {};
  ASSERT_EQ(ActiveAE::CActiveAESound::ReadCallback(&sound, next, 4), 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(head), 4), "RIFF");
  EXPECT_EQ(ActiveAE::CActiveAESound::SeekCallback(&sound, 0, 0x20000 | SEEK_SET), 0);
  sound.CloseFile();

  ActiveAE::AESampleConfig config;
  config.fmt = 1; // interleaved signed 16-bit
  config.channels = 2;
  config.sampleRate = 48000;
  ASSERT_NE(sound.MakePacket(true, config, 100), nullptr);
  std::vector<uint8_t> samples(101 * 4, 7);
  uint8_t* planes[1] = {samples.data()};
  EXPECT_TRUE(sound.StoreSound(true, planes, 60, 0));
  EXPECT_FALSE(sound.StoreSound(true, planes, 41, 0));
  EXPECT_EQ(sound.GetDecoded()->nbSamples, 60);
  EXPECT_TRUE(sound.StoreSound(true, planes, 40, 0));
  EXPECT_EQ(sound.GetDecoded()->nbSamples, 100);
}

TEST_F(EngineSoundTest, SetVolumeClamps)
{
  ActiveAE::CActiveAESound sound("x.wav", nullptr);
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
  sound->Stop();
  Wait(1500);
  Engine().FreeSound(sound);
  const Signal out = Output();
  const size_t start = FirstSound(out);
  ASSERT_LT(start + 48000, out.Frames());
  // Both copies start together; after the stop one goes on to its end.
  EXPECT_NEAR(Level(out, 0, 1000, start + 2400, 4800), 2 * MonoOnFront, 0.03);
  EXPECT_NEAR(Level(out, 0, 1000, start + 60000, 4800), MonoOnFront, 0.02);
  EXPECT_LT(Level(out, 0, 1000, start + 72000 + 4800, 4800), 0.01);
}

// Keeping a device awake with silence after a sound needs a device: on the
// null sink the engine's threads go to sleep once the sound has played,
// though the setting keeps devices awake for a minute.
TEST_F(EngineSoundTest, OnTheNullSinkTheThreadsSleepOnceASoundHasPlayed)
{
  const auto wakeups = [] {
    long total = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    {
      const std::string status = testsupport::ReadFile(task.path() / "status");
      const size_t name = status.find("Name:\t");
      const std::string thread = status.substr(name + 6, status.find('\n', name) - name - 6);
      const size_t count = status.find("\nvoluntary_ctxt_switches:");
      if (thread == "ActiveAE" || thread == "AESink" || thread == "AESinkNull")
        total += std::stol(status.substr(count + 26));
    }
    return total;
  };
  CSettings& s = CSettings::Get();
  ASSERT_EQ(s.GetInt(CSettings::SETTING_AUDIOOUTPUT_STREAMSILENCE), 1);
  s.SetInt(CSettings::SETTING_AUDIOOUTPUT_GUISOUNDMODE, 2);
  ASSERT_TRUE(s.SetString(CSettings::SETTING_AUDIOOUTPUT_AUDIODEVICE, "NULL:NULL"));
  ASSERT_TRUE(CAEEngineAccess::LoadEngine());
  ASSERT_TRUE(CAEEngineAccess::StartEngine());
  IAESound* sound = Engine().MakeSound(MakeFile("short.wav", 0.2, 1000));
  ASSERT_NE(sound, nullptr);
  Wait(300);
  const long beforePlay = wakeups();
  sound->Play();
  Wait(1500);
  // It played, at once, through the null sink's own thread.
  const long played = wakeups();
  EXPECT_GT(played - beforePlay, 3);
  Wait(2000);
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
      ASSERT_TRUE(Feed(stream, music, 0, 24000));
    }
    Wait(300);
    sound->Play();
    if (stream)
      Play(stream, Signal{48000, 2, {music.samples.begin() + 48000, music.samples.end()}});
    Wait(800);
    Engine().FreeSound(sound);
    if (stream)
      Engine().FreeStream(stream);
    const Signal out = Output();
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
  s.SetInt(CSettings::SETTING_AUDIOOUTPUT_GUISOUNDMODE, 0);
  s.SetBool(CSettings::SETTING_AUDIOOUTPUT_DSPADDONSENABLED, true);
  Start("lfe.raw");
  IAESound* sound = Engine().MakeSound(MakeFile("lfe.wav", 0.5, 100));
  ASSERT_NE(sound, nullptr);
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
  const ActiveAE::AEPacket* converted = Sound(sound)->GetConverted();
  ASSERT_NE(converted, nullptr);
  EXPECT_EQ(converted->config.channels, 2);

  CSettings::Get().SetInt(CSettings::SETTING_AUDIOOUTPUT_CHANNELS, AE_CH_LAYOUT_5_1);
  Engine().OnSettingsChange(CSettings::SETTING_AUDIOOUTPUT_CHANNELS);
  Wait(500);
  sound->Play();
  Wait(500);
  converted = Sound(sound)->GetConverted();
  ASSERT_NE(converted, nullptr);
  EXPECT_TRUE(Sound(sound)->IsConverted());
  EXPECT_EQ(converted->config.channels, 6);
  Engine().FreeSound(sound);
  Wait(100);
}

} // namespace
