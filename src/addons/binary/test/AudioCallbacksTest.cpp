// The audio DSP, audio engine and codec groups as a DSP add-on library
// reaches them: loaded through the program's own DSP library wiring, on the
// engine with a file sink, modes in the "ADSP" database of a fresh folder.
#include "addons/binary/AddonCallbacks.h"
#include "addons/binary/AddonCallbacksADSP.h"
#include "addons/binary/AddonCallbacksAudioEngine.h"
#include "addons/binary/AddonCallbacksCodec.h"
#include "addons/binary/BinaryAddonsWiring.h"
#include "addons/binary/test/BinaryAddonFixture.h"
#include "audio/dsp/ActiveAEDSPAddon.h"
#include "audio/dsp/ActiveAEDSPDatabase.h"
#include "audio/dsp/AudioDSPAddonServices.h"
#include "audio/dsp/AudioDSPWiring.h"
#include "audio/engine/IAESound.h"
#include "audio/engine/test/EngineTestSupport.h"
#include "core/TextUtils.h"
#include "database/DatabaseManager.h"
#include "database/test/DatabaseTestSupport.h"
#include "database/test/SqliteTool.h"
#include "testsupport/Eventually.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

extern "C"
{
#include <libavcodec/avcodec.h>
}

namespace
{

namespace fs = std::filesystem;
using namespace enginetest;

class CRecord : public ActiveAE::IAudioDSPAddonRecord
{
public:
  CRecord(std::string path, std::string profile)
      : m_path(std::move(path)), m_profile(std::move(profile))
  {}
  std::string ID() const override { return "adsp.tone"; }
  std::string Name() const override { return "Tone add-on"; }
  std::string Author() const override { return "Tester"; }
  std::string Path() const override { return m_path; }
  std::string Profile() const override { return m_profile; }
  std::string LibPath() const override { return m_path + "/tone.so"; }

private:
  std::string m_path, m_profile;
};

class AudioCallbacksTest : public EngineTest
{
protected:
  void SetUp() override
  {
    EngineTest::SetUp();
    if (HasFatalFailure())
      return;
    testsupport::WireVfs();
    WireAudioDSP();
    WireBinaryAddons();
    CDatabaseManager::GetInstance().Initialize(false);
    fs::create_directories(m_addonFolder);
    fs::create_directories(m_profileFolder);
    fs::copy_file(PEMTAR_TEST_AUDIO_ADDON, m_addonFolder / "tone.so");
    m_record = std::make_shared<CRecord>(m_addonFolder.string(), m_profileFolder.string());
  }

  void TearDown() override
  {
    unsetenv("PEMTAR_TEST_AUDIO_FORGET");
    m_addon.reset();
    CDatabaseManager::GetInstance().Deinitialize();
    EngineTest::TearDown();
  }

  // Creates the add-on through the wiring; false when it did not start.
  bool Create()
  {
    m_addon = std::make_unique<ActiveAE::CActiveAEDSPAddon>(m_record);
    return m_addon->Create(1) == 0 && m_addon->IsReady();
  }

  template<class T>
  T Export(const char* name)
  {
    void* handle = dlopen(m_record->LibPath().c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(handle, nullptr) << name;
    if (handle == nullptr)
      return nullptr;
    auto* found = reinterpret_cast<T>(dlsym(handle, name));
    dlclose(handle);
    return found;
  }

  AddonCB* Root() { return Export<AddonCB* (*)()>("test_audio_root")(); }
  CB_ADSPLib* DSP() { return Export<CB_ADSPLib* (*)()>("test_audio_dsp")(); }
  CB_AudioEngineLib* AudioEngine()
  {
    return static_cast<CB_AudioEngineLib*>(Root()->AudioEngineLib_RegisterMe(Root()->addonData));
  }

  std::string Sound(const std::string& name, double seconds, int frequency)
  {
    const std::string path = (m_addonFolder / name).string();
    EXPECT_EQ(0, testsupport::RunTool({"sox", "-n", "-r", "48000", "-c", "1", path, "synth",
                                       std::to_string(seconds), "sine", std::to_string(frequency),
                                       "vol", "0.5"}));
    return path;
  }

  testsupport::CTempFolder m_files{"pemtar-audiocallbacks"};
  dbtest::CScopedDatabaseFolder m_databases{m_files};
  fs::path m_addonFolder = fs::path(m_files.Folder()) / "addons/adsp.tone";
  fs::path m_profileFolder = fs::path(m_files.Folder()) / "addon_data/adsp.tone";
  testsupport::CScopedServices<AudioDSPAddonServices> m_savedLoader;
  std::shared_ptr<CRecord> m_record;
  std::unique_ptr<ActiveAE::CActiveAEDSPAddon> m_addon;
};

// The strongest frequency of a channel, searched in 5 Hz steps.
double PeakFrequency(const Signal& out, size_t from, size_t count)
{
  double best = 0, level = 0;
  for (double f = 100; f <= 4000; f += 5)
  {
    const double l = Level(out, 0, f, from, count);
    if (l > level)
    {
      level = l;
      best = f;
    }
  }
  return best;
}

TEST_F(AudioCallbacksTest, ModesAndMenuHooksTheAddonRegistersItself)
{
  Start("modes.raw");
  ASSERT_TRUE(Create()) << m_log.Text();
  // Hook 7 was added twice and removed once: its second copy stays.
  const std::vector<AEDSPMenuHook>& hooks = m_addon->GetMenuHooks();
  ASSERT_EQ(2u, hooks.size());
  EXPECT_EQ(7, hooks[0].hookId);
  EXPECT_EQ(1, hooks[0].flag);
  EXPECT_EQ(8, hooks[1].hookId);

  auto modeId = Export<int (*)(int)>("test_audio_mode_id");
  const int master = modeId(0);
  const int post = modeId(1);
  ASSERT_GT(master, 0);
  ASSERT_GT(post, 0);
  const std::string db = m_files.Path("ADSP.db");
  EXPECT_EQ((std::vector<std::vector<std::string>>{
                {std::to_string(master), "2", "Tone Master", "1", "1", "tone.png"},
                {std::to_string(post), "3", "Tone Post", "1", "2", "tone.png"}}),
            dbtest::Sqlite3Rows(db, "SELECT idMode, iType, sAddonModeName, iAddonId, "
                                    "iAddonModeNumber, sOwnIconPath FROM modes ORDER BY idMode"));
  EXPECT_NE(std::string::npos,
            m_log.Text().find("Audio DSP - ADDON::CAddonCallbacksADSP::ADSPRegisterMode - "
                              "successfull registered mode Tone Master of Tone add-on adsp-addon"));

  // The user moves the post mode and switches it on; registered again at the
  // next start, the modes keep their ids and the user's choice.
  {
    ActiveAE::CActiveAEDSPDatabase database;
    ASSERT_TRUE(database.Open());
    ASSERT_TRUE(database.UpdateMode(AE_DSP_MODE_TYPE_POST_PROCESS, true, 1, 2, 5));
  }
  m_addon->Destroy();
  ASSERT_TRUE(Create());
  // The library was loaded again, perhaps somewhere else.
  modeId = Export<int (*)(int)>("test_audio_mode_id");
  EXPECT_EQ(master, modeId(0));
  EXPECT_EQ(post, modeId(1));
  EXPECT_EQ((std::vector<std::vector<std::string>>{{"5", "1"}}),
            dbtest::Sqlite3Rows(db, "SELECT iPosition, bIsEnabled FROM modes WHERE idMode = " +
                                        std::to_string(post)));

  AEDSPModeInfo gone{};
  gone.modeId = post;
  gone.modeType = AE_DSP_MODE_TYPE_POST_PROCESS;
  gone.modeNumber = 2;
  DSP()->UnregisterMode(Root()->addonData, &gone);
  EXPECT_EQ((std::vector<std::vector<std::string>>{{std::to_string(master)}}),
            dbtest::Sqlite3Rows(db, "SELECT idMode FROM modes"));
}

// Every DSP entry called with the handle of an add-on of another kind (or no
// handle) logs its invalid-data line and answers its neutral value.
TEST_F(AudioCallbacksTest, DSPEntriesRefuseAnAddonOfAnotherKind)
{
  binarytest::CTestAddon screensaver(
      ADDON::AddonProps("screensaver.other", ADDON::ADDON_SCREENSAVER, "1.0.0", "1.0.0"));
  ADDON::CAddonCallbacks root(&screensaver);
  void* handle = root.GetCallbacks()->addonData;
  auto* dsp = static_cast<CB_ADSPLib*>(root.GetCallbacks()->ADSPLib_RegisterMe(handle));
  ASSERT_NE(dsp, nullptr);
  AEDSPMenuHook hook{1, 2, 3, 4, 0, {}};
  AEDSPModeInfo mode{};
  int dummy = 0;
  for (void* h : {handle, static_cast<void*>(nullptr)})
  {
    m_log.TakeText();
    dsp->AddMenuHook(h, &hook);
    dsp->RemoveMenuHook(h, &hook);
    dsp->RegisterMode(h, &mode);
    dsp->UnregisterMode(h, &mode);
    EXPECT_EQ(nullptr, dsp->SoundPlay_GetHandle(h, "tone.wav"));
    dsp->SoundPlay_ReleaseHandle(h, &dummy);
    dsp->SoundPlay_Play(h, &dummy);
    dsp->SoundPlay_Stop(h, &dummy);
    EXPECT_EQ(0, dsp->SoundPlay_IsPlaying(h, &dummy));
    dsp->SoundPlay_SetChannel(h, &dummy, 1);
    EXPECT_EQ(-1, dsp->SoundPlay_GetChannel(h, &dummy));
    dsp->SoundPlay_SetVolume(h, &dummy, 0.5f);
    EXPECT_EQ(0.0f, dsp->SoundPlay_GetVolume(h, &dummy));
    const std::string log = m_log.TakeText();
    const std::pair<const char*, const char*> lines[] = {
        {"ADSPAddMenuHook", "invalid handler data"},
        {"ADSPRemoveMenuHook", "invalid handler data"},
        {"ADSPRegisterMode", "invalid mode data"},
        {"ADSPUnregisterMode", "invalid mode data"},
        {"ADSPSoundPlay_GetHandle", "invalid sound play data"},
        {"ADSPSoundPlay_ReleaseHandle", "invalid sound play data"},
        {"ADSPSoundPlay_Play", "invalid sound play data"},
        {"ADSPSoundPlay_Stop", "invalid sound play data"},
        {"ADSPSoundPlay_IsPlaying", "invalid sound play data"},
        {"ADSPSoundPlay_SetChannel", "invalid sound play data"},
        {"ADSPSoundPlay_GetChannel", "invalid sound play data"},
        {"ADSPSoundPlay_SetVolume", "invalid sound play data"},
        {"ADSPSoundPlay_GetVolume", "invalid sound play data"}};
    for (const auto& [entry, text] : lines)
      EXPECT_NE(
          std::string::npos,
          log.find(std::string("Audio DSP - ADDON::CAddonCallbacksADSP::") + entry + " - " + text))
          << entry;
    EXPECT_EQ(h == nullptr ? 13u : 0u,
              testsupport::CountOf(log, "GetAudioDSPAddon - called with a null pointer"));
  }
  root.GetCallbacks()->ADSPLib_UnRegisterMe(handle);
}

TEST_F(AudioCallbacksTest, SoundsPlayFilesOfTheAddonsOwnFolders)
{
  CSettings::Get().SetInt(CSettings::SETTING_AUDIOOUTPUT_GUISOUNDMODE, 2);
  Sound("tone.wav", 0.6, 660);
  Start("sounds.raw");
  ASSERT_TRUE(Create()) << m_log.Text();
  CB_ADSPLib* dsp = DSP();
  void* h = Root()->addonData;

  // Outside its folders, or missing, a file gives no sound.
  const std::string outside = m_files.Path("outside.wav");
  fs::copy_file(m_addonFolder / "tone.wav", outside);
  for (const std::string& name :
       {outside, std::string("../../outside.wav"), std::string("special://home/tone.wav"),
        std::string("missing.wav"), std::string("")})
  {
    m_log.TakeText();
    EXPECT_EQ(nullptr, dsp->SoundPlay_GetHandle(h, name.c_str())) << name;
    EXPECT_NE(std::string::npos,
              m_log.TakeText().find("ADSPSoundPlay_GetHandle - failed to make sound play data"))
        << name;
  }

  void* sound = dsp->SoundPlay_GetHandle(h, "tone.wav");
  ASSERT_NE(nullptr, sound) << m_log.Text();
  // Plane 18 and beyond carry no channel.
  const std::pair<int, int> channels[] = {{0, 0}, {17, 17}, {18, -1}, {-1, -1}, {2, 2}};
  for (const auto& [set, got] : channels)
  {
    dsp->SoundPlay_SetChannel(h, sound, set);
    EXPECT_EQ(got, dsp->SoundPlay_GetChannel(h, sound)) << set;
  }
  dsp->SoundPlay_SetChannel(h, sound, 18);
  EXPECT_EQ(AE_CH_NULL, static_cast<IAESound*>(sound)->GetChannel());
  dsp->SoundPlay_SetVolume(h, sound, 0.5f);
  EXPECT_EQ(0.5f, dsp->SoundPlay_GetVolume(h, sound));
  dsp->SoundPlay_SetVolume(h, sound, 1.0f);
  dsp->SoundPlay_Play(h, sound);
  EXPECT_EQ(static_cast<IAESound*>(sound)->IsPlaying(), dsp->SoundPlay_IsPlaying(h, sound) != 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(800));

  // Released, the handle is the program's no more; a second one made is
  // freed with the add-on.
  dsp->SoundPlay_ReleaseHandle(h, sound);
  m_log.TakeText();
  dsp->SoundPlay_Play(h, sound);
  EXPECT_NE(std::string::npos,
            m_log.TakeText().find("ADSPSoundPlay_Play - invalid sound play data"));
  ASSERT_NE(nullptr, dsp->SoundPlay_GetHandle(h, "tone.wav"));
  m_addon->Destroy();

  const Signal out = Output();
  const size_t start = FirstSound(out);
  ASSERT_LT(start + 9600, out.Frames());
  EXPECT_NEAR(660, PeakFrequency(out, start + 2400, 9600), 5);
}

TEST_F(AudioCallbacksTest, AnAddonPlaysAToneOnAStreamOfItsOwn)
{
  Start("tone.raw");
  ASSERT_TRUE(Create()) << m_log.Text();
  auto tone = Export<long (*)(double, double, unsigned)>("test_audio_tone");
  EXPECT_EQ(88200, tone(440.0, 2.0, 44100));
  m_addon->Destroy();
  const Signal out = Output();
  const size_t start = FirstSound(out);
  // At the stream's own rate, resampled to the sink's: 2 s of 440 Hz.
  ASSERT_LT(start + 96000, out.Frames() + 2400);
  EXPECT_NEAR(440, PeakFrequency(out, start + 4800, 48000), 5);
  EXPECT_GT(Level(out, 0, 440, start + 4800, 48000), 0.3);
  const size_t after = start + 96000 + 4800;
  if (after + 4800 < out.Frames())
  {
    EXPECT_LT(Level(out, 0, 440, after, 4800), 0.01);
  }
}

TEST_F(AudioCallbacksTest, StreamEntriesAnswerAsTheStreamDoes)
{
  Start("entries.raw");
  ASSERT_TRUE(Create()) << m_log.Text();
  CB_AudioEngineLib* ae = AudioEngine();
  ASSERT_NE(nullptr, ae);
  void* h = Root()->addonData;

  AddonSinkFormat format{};
  ASSERT_TRUE(ae->GetCurrentSinkFormat(h, &format));
  AEAudioFormat engine;
  ASSERT_TRUE(Engine().GetCurrentSinkFormat(engine));
  EXPECT_EQ(engine.m_dataFormat, format.dataFormat);
  EXPECT_EQ(engine.m_sampleRate, format.sampleRate);
  EXPECT_EQ(engine.m_channelLayout.Count(), format.channelCount);
  for (unsigned i = 0; i < format.channelCount; ++i)
    EXPECT_EQ(engine.m_channelLayout[i], format.channels[i]);
  EXPECT_EQ(engine.m_frames, format.frames);
  EXPECT_EQ(engine.m_frameSize, format.frameSize);

  const int32_t layout[] = {AE_CH_FL, AE_CH_FR, AE_CH_NULL};
  void* stream = ae->MakeStream(AE_FMT_FLOAT, 32000, 0, layout, 0);
  ASSERT_NE(nullptr, stream);
  auto* own = static_cast<IAEStream*>(stream);
  EXPECT_EQ(2u, ae->AEStream_GetChannelCount(h, stream));
  EXPECT_EQ(32000u, ae->AEStream_GetSampleRate(h, stream));
  EXPECT_EQ(AE_FMT_FLOAT, ae->AEStream_GetDataFormat(h, stream));
  EXPECT_EQ(own->GetFrameSize(), ae->AEStream_GetFrameSize(h, stream));
  ae->AEStream_SetVolume(h, stream, 0.25f);
  EXPECT_EQ(0.25f, ae->AEStream_GetVolume(h, stream));
  ae->AEStream_SetAmplification(h, stream, 2.0f);
  EXPECT_EQ(own->GetAmplification(), ae->AEStream_GetAmplification(h, stream));
  EXPECT_TRUE(ae->AEStream_SetResampleRatio(h, stream, 1.0));
  EXPECT_EQ(own->GetResampleRatio(), ae->AEStream_GetResampleRatio(h, stream));
  std::vector<float> block(2 * 640, 0.1f);
  uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(block.data())};
  EXPECT_EQ(640u, ae->AEStream_AddData(h, stream, planes, 0, 640));
  ae->AEStream_Pause(h, stream);
  ae->AEStream_Resume(h, stream);
  ae->AEStream_Flush(h, stream);
  EXPECT_FALSE(ae->AEStream_IsDraining(h, stream));
  EXPECT_EQ(own->GetCacheTotal(), ae->AEStream_GetCacheTotal(h, stream));

  // No stream, or one the program did not hand out: logged, neutral.
  int bogus = 0;
  for (void* wrong : {static_cast<void*>(nullptr), static_cast<void*>(&bogus)})
  {
    m_log.TakeText();
    ae->AEStream_SetVolume(h, wrong, 0.5f);
    EXPECT_EQ(-1.0f, ae->AEStream_GetVolume(h, wrong));
    EXPECT_EQ(-1.0, ae->AEStream_GetDelay(h, wrong));
    EXPECT_EQ(0u, ae->AEStream_AddData(h, wrong, planes, 0, 640));
    EXPECT_EQ(-1, ae->AEStream_GetDataFormat(h, wrong));
    const std::string log = m_log.TakeText();
    for (const char* entry : {"SetVolume", "GetVolume", "GetDelay", "AddData", "GetDataFormat"})
      EXPECT_NE(std::string::npos,
                log.find(std::string("libMIVO_audioengine - ADDON::CAddonCallbacksAudioEngine::"
                                     "AEStream_") +
                         entry + " - invalid stream data"))
          << entry;
  }
  m_log.TakeText();
  EXPECT_EQ(nullptr, ae->MakeStream(AE_FMT_FLOAT, 48000, 0, nullptr, 0));
  EXPECT_FALSE(ae->GetCurrentSinkFormat(h, nullptr));
  const std::string log = m_log.TakeText();
  EXPECT_NE(std::string::npos, log.find("Invalid input! Channels is a NULL pointer!"));
  EXPECT_NE(std::string::npos, log.find("AudioEngine_GetCurrentSinkFormat - invalid input data!"));

  ae->FreeStream(stream);
  m_log.TakeText();
  EXPECT_EQ(0u, ae->AEStream_GetSpace(h, stream));
  ae->FreeStream(stream);
  EXPECT_EQ(2u, testsupport::CountOf(m_log.TakeText(), "invalid stream data"));
}

// A stream the add-on forgot goes with it: the handle is refused afterwards.
TEST_F(AudioCallbacksTest, AStreamTheAddonLeftOpenIsFreedWithIt)
{
  setenv("PEMTAR_TEST_AUDIO_FORGET", "1", 1);
  Start("forgotten.raw");
  ASSERT_TRUE(Create()) << m_log.Text();
  AddonCB* root = Root();
  auto* ae = static_cast<CB_AudioEngineLib*>(root->AudioEngineLib_RegisterMe(root->addonData));
  const int32_t layout[] = {AE_CH_FL, AE_CH_FR, AE_CH_NULL};
  void* stream = ae->MakeStream(AE_FMT_FLOAT, 48000, 0, layout, 0);
  ASSERT_NE(nullptr, stream);
  EXPECT_EQ(48000u, ae->AEStream_GetSampleRate(root->addonData, stream));
  m_addon->Destroy();
  const std::string log = m_log.TakeText();
  EXPECT_EQ(1u, testsupport::CountOf(log, "freeing a stream the add-on left open"));
  ADDON::CAddonCallbacksAudioEngine::AudioEngine_FreeStream(stream);
  EXPECT_NE(std::string::npos,
            m_log.TakeText().find("AudioEngine_FreeStream - invalid stream data"));
}

TEST_F(AudioCallbacksTest, CodecNamesAnswerFFmpegsDecoders)
{
  // Two first callers at once build the table once and answer alike.
  AddonCodec first{}, second{};
  std::thread a([&] { first = ADDON::CAddonCallbacksCodec::LookupCodecByName(nullptr, "ac3"); });
  std::thread b([&] { second = ADDON::CAddonCallbacksCodec::LookupCodecByName(nullptr, "AC3"); });
  a.join();
  b.join();
  EXPECT_EQ(1, first.codecType);
  EXPECT_EQ(static_cast<uint32_t>(AV_CODEC_ID_AC3), first.codecId);
  EXPECT_EQ(first.codecType, second.codecType);
  EXPECT_EQ(first.codecId, second.codecId);

  struct Case
  {
    const char* name;
    int32_t type;
    uint32_t id;
  };
  const Case cases[] = {{"teletext", 3, 94215},
                        {"TeleText", 3, 94215},
                        {"rds", 4, 0},
                        {"no-such-codec", -1, 0},
                        {"", -1, 0},
                        {nullptr, -1, 0}};
  for (const Case& c : cases)
  {
    const AddonCodec got = ADDON::CAddonCallbacksCodec::LookupCodecByName(nullptr, c.name);
    EXPECT_EQ(c.type, got.codecType) << (c.name ? c.name : "null");
    EXPECT_EQ(c.id, got.codecId) << (c.name ? c.name : "null");
  }

  // Every decoder ffmpeg lists answers its media type and its codec id.
  std::string listing;
  ASSERT_EQ(0, testsupport::RunToolForOutput({"ffmpeg", "-hide_banner", "-decoders"}, listing));
  std::istringstream lines(listing.substr(listing.find("------")));
  std::string line;
  std::getline(lines, line);
  int checked = 0;
  while (std::getline(lines, line))
  {
    std::istringstream fields(line);
    std::string flags, name;
    if (!(fields >> flags >> name) || flags.size() != 6)
      continue;
    const AVCodec* codec = avcodec_find_decoder_by_name(name.c_str());
    ASSERT_NE(nullptr, codec) << name;
    TextUtils::ToUpper(name);
    const AddonCodec got = ADDON::CAddonCallbacksCodec::LookupCodecByName(nullptr, name.c_str());
    const int32_t type = flags[0] == 'V' ? 0 : flags[0] == 'A' ? 1 : flags[0] == 'S' ? 3 : 2;
    EXPECT_EQ(type, got.codecType) << name;
    EXPECT_EQ(static_cast<uint32_t>(codec->id), got.codecId) << name;
    ++checked;
  }
  EXPECT_GT(checked, 100);
}

} // namespace
