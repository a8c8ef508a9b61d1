/*
 * Exercises the engine through CAEEngineAccess, the static entry points the settings use, with a
 * private PulseAudio server behind it. The engine goes through load, start and unload, and a start
 * can also be split into BeginStartEngine and FinishStartEngine. The tests look at the answers in
 * each of these states, at the option lists and visible rows, and at raw format support. The
 * engine is shared by the whole process, so the fixture unloads it after each test.
 */
#include "audio/engine/AEEngineAccess.h"
#include "audio/engine/AudioEngineWiring.h"
#include "settings/ApplicationSettingConditionsServices.h"
#include "settings/Settings.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/PulseServer.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace
{

// The engine as the settings see it, over the test's PulseAudio.
class EngineAccessTest : public testsupport::LoadedSettingsTest
{
protected:
  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    // A failed assertion in the base SetUp only leaves that function, so the failure has to be
    // checked here before going on.
    if (HasFatalFailure())
      return;
    // Skipping here still runs TearDown, so UnloadEngine has to cope with no engine being loaded.
    if (!m_server.IsRunning())
      GTEST_SKIP() << "no private PulseAudio server (tools/install-deps)";
    WireAudioEngine();
    // Names the device before a test loads the engine, so it starts on the private server's null
    // output and not on a device of the machine.
    ASSERT_TRUE(CSettings::Get().SetString(CSettings::SETTING_AUDIOOUTPUT_AUDIODEVICE,
                                           "PULSE:pemtar_null"));
  }
  void TearDown() override
  {
    // The engine goes first, while the settings it works with are still loaded.
    CAEEngineAccess::UnloadEngine();
    LoadedSettingsTest::TearDown();
  }

  // Keeps the stored values and drops the labels, so the checks do not depend on wording.
  static std::vector<int> Values(const IntegerSettingOptions& list)
  {
    std::vector<int> values;
    for (const auto& option : list)
      values.push_back(option.second);
    return values;
  }

  testsupport::CPulseServer m_server;
};

// Wiring alone loads nothing: the queries must still answer, with false or an empty list, and
// starting or suspending must fail instead of crashing.
TEST_F(EngineAccessTest, WithoutAnEngineEverythingAnswersEmpty)
{
  const auto conditions = GetServices<ApplicationSettingConditionsServices>();
  EXPECT_FALSE(conditions->hasAudioEngine());
  EXPECT_FALSE(conditions->audioEngineSupportsQualityLevel(30));
  EXPECT_FALSE(CAEEngineAccess::StartEngine());
  EXPECT_FALSE(CAEEngineAccess::SuspendEngine());
  EXPECT_FALSE(CAEEngineAccess::SupportsQualitySetting());
  IntegerSettingOptions levels;
  int current = 0;
  CAEEngineAccess::FillQualityLevelOptions(nullptr, levels, current, nullptr);
  EXPECT_TRUE(levels.empty());
}

TEST_F(EngineAccessTest, FillersAndConditionsOverTheDevices)
{
  ASSERT_TRUE(CAEEngineAccess::LoadEngine());
  // The second load is refused and leaves the first engine in place, since the start below has to
  // succeed.
  EXPECT_FALSE(CAEEngineAccess::LoadEngine()) << "one engine per process";
  ASSERT_TRUE(CAEEngineAccess::StartEngine());

  const auto conditions = GetServices<ApplicationSettingConditionsServices>();
  EXPECT_TRUE(conditions->hasAudioEngine());
  EXPECT_TRUE(conditions->audioEngineSupportsQualityLevel(50));
  EXPECT_FALSE(conditions->audioEngineSupportsQualityLevel(100));
  EXPECT_TRUE(CAEEngineAccess::SupportsQualitySetting()) << "has_ae_quality_levels";
  struct Visible
  {
    const char* key;
    bool visible;
  };
  // These answers hold for the settings as loaded. The sample rate and upmix rows change with the
  // configuration and channel settings, as a later test shows.
  const Visible keys[] = {
      {"audiooutput.channels", true},         {"audiooutput.samplerate", false},
      {"audiooutput.passthrough", false},     {"audiooutput.stereoupmix", false},
      {"audiooutput.dspaddonsenabled", true}, {"audiooutput.volumesteps", false}};
  for (const Visible& k : keys)
    EXPECT_EQ(conditions->audioEngineIsSettingVisible(k.key), k.visible) << k.key;

  IntegerSettingOptions levels;
  IntegerSettingOptions silence;
  int current = 0;
  CAEEngineAccess::FillQualityLevelOptions(nullptr, levels, current, nullptr);
  CAEEngineAccess::FillStreamSilenceOptions(nullptr, silence, current, nullptr);
  // Agrees with the conditions above: 50 is offered, 100 is not.
  EXPECT_EQ(Values(levels), (std::vector<int>{20, 30, 50}));
  EXPECT_EQ(Values(silence), (std::vector<int>{-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

  StringSettingOptions devices;
  StringSettingOptions passthrough;
  std::string value;
  CAEEngineAccess::FillAudioDeviceOptions(nullptr, devices, value, nullptr);
  CAEEngineAccess::FillPassthroughDeviceOptions(nullptr, passthrough, value, nullptr);
  // Searched for by value, because the machine may list other devices around it; the label must
  // contain the server's description.
  const auto pulse = std::find_if(devices.begin(), devices.end(), [](const auto& option) {
    return option.second == "PULSE:pemtar_null";
  });
  ASSERT_NE(pulse, devices.end());
  EXPECT_NE(pulse->first.find("Pemtar-Null"), std::string::npos);
  // PCM devices are not pass-through devices.
  EXPECT_EQ(passthrough, (StringSettingOptions{{"Error - no devices found", "error"}}));
}

// A stored device the list does not hold (the first-run "DEFAULT", a device
// gone) is shown and used as the first device; one the list holds stays,
// whatever its letter case.
TEST_F(EngineAccessTest, TheDeviceChoiceFallsBackToTheFirstDevice)
{
  ASSERT_TRUE(CAEEngineAccess::LoadEngine());
  ASSERT_TRUE(CAEEngineAccess::StartEngine());
  struct Case
  {
    bool passthrough;
    const char* stored;
    const char* shown;
  };
  // A null in the last column stands for the value of the first listed device, which is not known
  // beforehand. The third row differs from the listed name only in case and must come back exactly
  // as stored.
  const Case cases[] = {{false, "DEFAULT", nullptr},
                        {false, "PULSE:gone", nullptr},
                        {false, "pulse:PEMTAR_NULL", "pulse:PEMTAR_NULL"},
                        {true, "DEFAULT", ""}};
  for (const Case& c : cases)
  {
    StringSettingOptions list;
    // The filler gets the stored choice in this variable and may replace it with the one to show.
    std::string current = c.stored;
    if (c.passthrough)
      CAEEngineAccess::FillPassthroughDeviceOptions(nullptr, list, current, nullptr);
    else
      CAEEngineAccess::FillAudioDeviceOptions(nullptr, list, current, nullptr);
    ASSERT_FALSE(list.empty()) << c.stored;
    EXPECT_EQ(current, c.shown ? std::string(c.shown) : list.front().second) << c.stored;
  }
}

TEST_F(EngineAccessTest, TheStartIsAwaitedLaterAndOnlyOnce)
{
  ASSERT_TRUE(CAEEngineAccess::LoadEngine());
  // Returns without waiting for the start to finish, so GetEngine already has to give a usable
  // object here.
  ASSERT_TRUE(CAEEngineAccess::BeginStartEngine());
  IAE* engine = CAEEngineAccess::GetEngine();
  ASSERT_NE(engine, nullptr);
  // Told while the start runs: queued behind it.
  engine->SetVolume(0.5f);
  // Both calls must be accepted although the engine may not be ready yet, and must not upset the
  // start that is still going on.
  engine->SetMute(true);
  EXPECT_FALSE(CAEEngineAccess::BeginStartEngine()) << "one start at a time";
  ASSERT_TRUE(CAEEngineAccess::FinishStartEngine());
  // The first wait already took the result, so it has to be remembered; waiting for a second one
  // would hang.
  EXPECT_TRUE(CAEEngineAccess::FinishStartEngine()) << "asked again: the same answer";
  EXPECT_EQ(CAEEngineAccess::GetEngine(), engine);
  EXPECT_TRUE(CAEEngineAccess::SupportsQualitySetting());
}

// Stopped before anyone waited: the start is settled, nothing hangs or leaks.
TEST_F(EngineAccessTest, AStartNobodyAwaitedEndsWithTheEngine)
{
  ASSERT_TRUE(CAEEngineAccess::LoadEngine());
  ASSERT_TRUE(CAEEngineAccess::BeginStartEngine());
  // Unloading has to settle the pending start itself. Afterwards there is no engine, and a late
  // FinishStartEngine gets false instead of waiting for it.
  CAEEngineAccess::UnloadEngine();
  EXPECT_EQ(CAEEngineAccess::GetEngine(), nullptr);
  EXPECT_FALSE(CAEEngineAccess::FinishStartEngine());
}

// The rows of the audio settings as the shipped definitions show them: the
// engine decides on the device-bound ones, the rest are always there.
TEST_F(EngineAccessTest, TheAudioSettingsRowsShowAsTheEngineDecides)
{
  ASSERT_TRUE(CAEEngineAccess::LoadEngine());
  ASSERT_TRUE(CAEEngineAccess::StartEngine());
  CSettings& s = CSettings::Get();
  struct Row
  {
    int config;
    int channels;
    const char* key;
    bool visible;
  };
  // The pairs differ in one value at a time: the sample rate row appears when the configuration
  // goes from 2 to 1, and the upmix row when the channels go from 1 to 3. The remaining rows must
  // not react to these values, or are hidden for want of a device.
  const Row rows[] = {
      {2, 1, "audiooutput.channels", true},
      {2, 1, "audiooutput.samplerate", false},
      {1, 1, "audiooutput.samplerate", true},
      {2, 1, "audiooutput.stereoupmix", false},
      {2, 3, "audiooutput.stereoupmix", true},
      {2, 1, "audiooutput.dspaddonsenabled", true},
      {2, 1, "audiooutput.passthrough", false},
      {2, 1, "audiooutput.config", true},
      {1, 1, "audiooutput.config", true},
      {2, 1, "audiooutput.maintainoriginalvolume", true},
      {2, 1, "audiooutput.processquality", true},
      {2, 1, "audiooutput.streamsilence", true},
  };
  for (const Row& row : rows)
  {
    // Both settings are written for each row, so no row depends on what the one before it left
    // behind.
    ASSERT_TRUE(s.SetInt(CSettings::SETTING_AUDIOOUTPUT_CONFIG, row.config));
    ASSERT_TRUE(s.SetInt(CSettings::SETTING_AUDIOOUTPUT_CHANNELS, row.channels));
    const auto setting = s.GetSetting(row.key);
    ASSERT_NE(setting, nullptr) << row.key;
    EXPECT_EQ(setting->IsVisible(), row.visible)
        << row.key << " with config " << row.config << ", channels " << row.channels;
  }
}

TEST_F(EngineAccessTest, RawFormatsNeedTheirSettingsAndADevice)
{
  ASSERT_TRUE(CAEEngineAccess::LoadEngine());
  ASSERT_TRUE(CAEEngineAccess::StartEngine());
  CSettings& s = CSettings::Get();
  struct Case
  {
    bool passthrough;
    bool dtshd;
    AEDataFormat format;
  };
  // The first row has pass-through as a whole switched off, the second only the format's own
  // switch. The last two have both on, which leaves the device to decide.
  const Case cases[] = {{false, true, AE_FMT_AC3},
                        {true, false, AE_FMT_DTSHD},
                        {true, true, AE_FMT_DTSHD},
                        {true, true, AE_FMT_LPCM}};
  for (const Case& c : cases)
  {
    s.SetBool(CSettings::SETTING_AUDIOOUTPUT_PASSTHROUGH, c.passthrough);
    s.SetBool(CSettings::SETTING_AUDIOOUTPUT_DTSHDPASSTHROUGH, c.dtshd);
    // Nothing here passes raw audio through: every answer is false, the
    // last two from the device rather than the settings.
    EXPECT_FALSE(CAEEngineAccess::SupportsRawFormat(c.format, 48000)) << c.format;
  }
}

} // namespace
