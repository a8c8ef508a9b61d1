#include "application/AddonLookup.h"
#include "application/ServiceWiring.h"
#include "audio/engine/test/EngineTestSupport.h"
#include "filesystem/protocols/ProtocolRegistration.h"
#include "gui/engine/GUIAudioManager.h"
#include "gui/engine/GUIWindowManagerServices.h"
#include "gui/lib/WindowIDs.h"
#include "input/lib/Action.h"
#include "settings/Settings.h"
#include "settings/lib/Setting.h"
#include "testsupport/AddonFixtures.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace enginetest;

constexpr const char* SoundSkin = "resource.uisounds.test";
// sox writes each tone at this level; the engine puts a mono sound on both
// front speakers 3 dB down.
constexpr double ToneLevel = 0.25;
const double OnFront = ToneLevel / std::sqrt(2.0);

// A sound skin add-on of its own, made for each test, the program's add-on
// lookup and resource:// wiring in front of it.
class GuiSoundsTest : public EngineTest
{
protected:
  static void SetUpTestSuite()
  {
    WireServices();
    XFILE::RegisterBuiltinProtocols();
  }

  void SetUp() override
  {
    EngineTest::SetUp();
    if (HasFatalFailure())
      return;
    m_skin = m_addons.Path(SoundSkin);
    std::filesystem::create_directories(m_skin + "/resources");
    std::ofstream(m_skin + "/addon.xml")
        << "<addon id=\"" << SoundSkin << "\" version=\"1.0.0\" name=\"Test sounds\">"
        << "<extension point=\"mivo.resource.uisounds\"/>" << testsupport::MetadataExtension()
        << "</addon>";
    Tone("select.wav", 1000);
    Tone("open.wav", 1500);
    Tone("shared.wav", 700);
    // Long enough that a cut is told from a whole play on a loaded machine.
    Tone("script.wav", 2000, 1.0);
    WriteSounds(R"(<sounds>
        <actions>
          <action><name>select</name><file>select.wav</file></action>
          <action><name>up</name><file>shared.wav</file></action>
          <action><name>down</name><file>shared.wav</file></action>
          <action><name>nosuchaction</name><file>open.wav</file></action>
        </actions>
        <windows>
          <window><name>yesnodialog</name><activate>open.wav</activate></window>
          <window><activate>open.wav</activate></window>
          <window><name>nosuchwindow</name><deactivate>select.wav</deactivate></window>
        </windows>
      </sounds>)");
    ADDON::SetAddonLookup(
        std::make_shared<ADDON::CAddonManagerLookup>(std::vector<std::string>{m_addons.Folder()}));
    CSettings& settings = CSettings::Get();
    settings.SetInt(CSettings::SETTING_AUDIOOUTPUT_GUISOUNDMODE, 2);
    ASSERT_TRUE(settings.SetString(CSettings::SETTING_LOOKANDFEEL_SOUNDSKIN, SoundSkin));
  }

  void TearDown() override
  {
    Sounds().UnloadSounds();
    ADDON::SetAddonLookup(nullptr);
    EngineTest::TearDown();
  }

  static CGUIAudioManager& Sounds() { return CGUIAudioManager::GetInstance(); }

  void Tone(const std::string& name, int frequency, double seconds = 0.3)
  {
    ASSERT_EQ(
        0, testsupport::RunTool({"sox", "-n", "-r", "48000", "-c", "1", "-e", "floating-point",
                                 "-b", "32", Path(name), "synth", std::to_string(seconds), "sine",
                                 std::to_string(frequency), "vol", std::to_string(ToneLevel)}));
  }
  void WriteSounds(const std::string& xml) { std::ofstream(Path("sounds.xml")) << xml; }
  std::string Path(const std::string& name) const { return m_skin + "/resources/" + name; }
  // The name the skin's entries know a file by.
  static std::string Resource(const std::string& name)
  {
    return std::string("resource://") + SoundSkin + "/" + name;
  }

  static void Wait(int millis) { std::this_thread::sleep_for(std::chrono::milliseconds(millis)); }

  // How long the frequency sounds on the left speaker, in 10 ms steps.
  static size_t Sounding(const Signal& out, double frequency)
  {
    size_t steps = 0;
    for (size_t from = 0; from + 960 <= out.Frames(); from += 480)
      steps += Level(out, 0, frequency, from, 960) > OnFront / 2 ? 1 : 0;
    return steps;
  }

  // Where the frequency sounds on the left speaker, in 10 ms steps.
  static std::vector<size_t> Onsets(const Signal& out, double frequency)
  {
    std::vector<size_t> onsets;
    bool on = false;
    for (size_t from = 0; from + 960 <= out.Frames(); from += 480)
    {
      const bool now = Level(out, 0, frequency, from, 960) > OnFront / 2;
      if (now && !on)
        onsets.push_back(from);
      on = now;
    }
    return onsets;
  }

  testsupport::CTempFolder m_addons{"pemtar-sound-skins"};
  std::string m_skin;
};

TEST_F(GuiSoundsTest, ActionWindowAndScriptSoundsReachTheSink)
{
  Start("gui.raw");
  ASSERT_TRUE(Sounds().LoadSoundSkin());
  ASSERT_TRUE(Sounds().IsEnabled());
  Wait(200);
  // The window manager's table, as the windows reach it.
  GetServices<GUIWindowManagerServices>()->playActionSound(CAction(ActionSelectItem));
  Wait(500);
  // The window base asks for its opening sound through the window manager's
  // table.
  GetServices<GUIWindowManagerServices>()->playWindowEventSound(WindowDialogYesNo, 0);
  GetServices<GUIWindowManagerServices>()->playWindowEventSound(WindowDialogYesNo, 1);
  Wait(500);
  Sounds().PlayScriptSound(Path("script.wav"));
  Wait(500);
  const Signal out = Output();

  const struct
  {
    double frequency;
    size_t plays;
  } expected[] = {{1000, 1}, {1500, 1}, {2000, 1}, {700, 0}};
  for (const auto& tone : expected)
    EXPECT_EQ(tone.plays, Onsets(out, tone.frequency).size()) << tone.frequency;
  const auto select = Onsets(out, 1000);
  const auto open = Onsets(out, 1500);
  const auto script = Onsets(out, 2000);
  ASSERT_FALSE(select.empty() || open.empty() || script.empty());
  EXPECT_LT(select[0], open[0]);
  EXPECT_LT(open[0], script[0]);

  // The sink holds the file's own samples, sample for sample.
  std::ifstream in(Path("select.wav"), std::ios::binary);
  std::vector<char> wav((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(wav.size(), 4800u * 4);
  std::vector<float> source((wav.size() - 4096) / 4);
  const size_t data = static_cast<size_t>(
      std::search(wav.begin(), wav.end(), std::begin("data"), std::end("data") - 1) - wav.begin() +
      8);
  std::memcpy(source.data(), wav.data() + data, std::min(source.size() * 4, wav.size() - data));
  const size_t start = FirstSound(out);
  double worst = 0.0;
  for (size_t i = 0; i < 4800; ++i)
    worst = std::max(
        worst, std::abs(out.samples[(start + i) * out.channels] - source[i + 1] / std::sqrt(2.0)));
  EXPECT_LT(worst, 2e-3);
}

TEST_F(GuiSoundsTest, SharedSoundsCountTheirUsersAndScriptsKeepTheirOwn)
{
  Start("shared.raw");
  ASSERT_TRUE(Sounds().LoadSoundSkin());
  EXPECT_EQ(2, Sounds().GetUseCount(Resource("shared.wav")));
  // The yes/no window; the nameless entry holds nothing; the unknown window
  // keeps its sound under the invalid id.
  EXPECT_EQ(1, Sounds().GetUseCount(Resource("open.wav")));
  EXPECT_EQ(2, Sounds().GetUseCount(Resource("select.wav")));

  // A script reloading a path the skin uses frees nothing the skin holds.
  Sounds().PlayScriptSound(Resource("shared.wav"), false);
  Sounds().PlayScriptSound(Resource("shared.wav"), false);
  EXPECT_EQ(2, Sounds().GetUseCount(Resource("shared.wav")));
  Wait(600);
  Sounds().PlayActionSound(CAction(ActionMoveUp));
  Wait(600);
  // Stopping cuts the script's sound short, not a playing action sound.
  Sounds().PlayActionSound(CAction(ActionMoveDown));
  Sounds().PlayScriptSound(Path("script.wav"));
  Wait(100);
  Sounds().StopSounds();
  Wait(500);

  Sounds().UnloadSounds();
  EXPECT_EQ(0, Sounds().GetUseCount(Resource("shared.wav")));
  const Signal out = Output();
  EXPECT_EQ(3u, Onsets(out, 700).size());
  // 300 ms tones sound for about 30 steps of 10 ms; the script's 1 s one,
  // cut after about 100 ms, for far fewer than its 100.
  EXPECT_GT(Sounding(out, 700), 3 * 25u);
  EXPECT_GT(Sounding(out, 2000), 0u);
  EXPECT_LT(Sounding(out, 2000), 50u);
}

TEST_F(GuiSoundsTest, AnEmptySettingOrOffTurnsSoundsOff)
{
  CSettings& settings = CSettings::Get();
  CSetting* setting = settings.GetSetting(CSettings::SETTING_LOOKANDFEEL_SOUNDSKIN);
  ASSERT_NE(nullptr, setting);
  // An old value "OFF" is read as no sound skin.
  ASSERT_TRUE(settings.SetString(CSettings::SETTING_LOOKANDFEEL_SOUNDSKIN, "OFF") ||
              static_cast<CSettingString*>(setting)->SetValue("OFF"));
  EXPECT_TRUE(Sounds().OnSettingUpdate(setting, nullptr, nullptr));
  EXPECT_EQ("", settings.GetString(CSettings::SETTING_LOOKANDFEEL_SOUNDSKIN));

  Start("off.raw");
  EXPECT_TRUE(Sounds().LoadSoundSkin());
  Sounds().Enable(true);
  EXPECT_FALSE(Sounds().IsEnabled());
  EXPECT_EQ(0, Sounds().GetUseCount(Resource("select.wav")));
  Sounds().PlayActionSound(CAction(ActionSelectItem));
  Sounds().PlayScriptSound(Path("script.wav"));
  Wait(400);
  const Signal out = Output();
  EXPECT_TRUE(Onsets(out, 1000).empty());
  EXPECT_TRUE(Onsets(out, 2000).empty());
}

TEST_F(GuiSoundsTest, AMalformedSoundsFileIsLoggedAndPlaysNothing)
{
  WriteSounds("<sounds><actions><action><name>select</name>");
  Start("broken.raw");
  EXPECT_FALSE(Sounds().LoadSoundSkin());
  EXPECT_TRUE(m_log.Has("resource://resource.uisounds.test/sounds.xml, Line "));
  EXPECT_EQ(0, Sounds().GetUseCount(Resource("select.wav")));

  WriteSounds("<noises/>");
  EXPECT_FALSE(Sounds().LoadSoundSkin());
  EXPECT_TRUE(m_log.Has("sounds.xml Doesn't contain <sounds>"));
  Sounds().PlayActionSound(CAction(ActionSelectItem));
  Wait(400);
  EXPECT_TRUE(Onsets(Output(), 1000).empty());
}

} // namespace

namespace
{

// The sound skin the program ships loads whole: every name in its
// sounds.xml is known and every file decodes.
TEST_F(GuiSoundsTest, TheShippedSoundSkinLoads)
{
  ADDON::SetAddonLookup(std::make_shared<ADDON::CAddonManagerLookup>(
      std::vector<std::string>{std::string(PEMTAR_ADDONS_DIR) + "/"}));
  CSetting* setting = CSettings::Get().GetSetting(CSettings::SETTING_LOOKANDFEEL_SOUNDSKIN);
  ASSERT_NE(nullptr, setting);
  setting->Reset();
  Start("shipped.raw");
  ASSERT_TRUE(Sounds().LoadSoundSkin());
  const std::string folder = "resource://resource.uisounds.pemtar/";
  EXPECT_EQ(4, Sounds().GetUseCount(folder + "cursor.wav"));
  EXPECT_EQ(2, Sounds().GetUseCount(folder + "back.wav"));
  EXPECT_EQ(1, Sounds().GetUseCount(folder + "click.wav"));
  EXPECT_EQ(3, Sounds().GetUseCount(folder + "open.wav"));
  EXPECT_EQ(3, Sounds().GetUseCount(folder + "close.wav"));
  EXPECT_FALSE(m_log.Has("ERROR"));
}

} // namespace
