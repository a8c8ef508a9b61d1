// The playback actions that adjust the playing video, offered through the
// application's action listeners over a scripted player: the steps and
// clamps of each setting, what reaches the player, the subtitle and audio
// stream cycles, the subtitle line and alignment, and the slider's texts.
#include "video/windows/PlayerController.h"
#include "application/Application.h"
#include "application/ApplicationPlayer.h"
#include "application/ApplicationPlayerServices.h"
#include "application/ApplicationServices.h"
#include "application/ServiceWiring.h"
#include "core/LocalizedStringServices.h"
#include "filesystem/protocols/ProtocolRegistration.h"
#include "gui/GraphicContext.h"
#include "gui/controls/GUISliderControl.h"
#include "input/lib/Action.h"
#include "player/video/BaseRenderer.h"
#include "settings/AdvancedSettings.h"
#include "settings/DisplaySettings.h"
#include "settings/MediaSettings.h"
#include "settings/Settings.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ScriptedPlayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

// A playing video with streams whose choice, delays and amplification the
// test reads back.
class CStreamsPlayer : public testsupport::CScriptedPlayer
{
public:
  using CScriptedPlayer::CScriptedPlayer;

  // The overrides go straight to the public fields below, so a test can put the player in a given
  // state first and later read back exactly what the controller sent to it.
  bool IsPassthrough() const override { return passthrough; }
  void SetAVDelay(float seconds) override { audioDelay = seconds; }
  void SetSubTitleDelay(float seconds) override { subtitleDelay = seconds; }
  void SetVolumeAmplification(int value) override { amplification = value; }
  int GetSubtitleCount() override { return subtitleCount; }
  int GetSubtitle() override { return subtitle; }
  void SetSubtitle(int index) override { subtitle = index; }
  bool GetSubtitleVisible() override { return subtitlesShown; }
  void SetSubtitleVisible(bool visible) override { subtitlesShown = visible; }
  int GetAudioStreamCount() override { return audioCount; }
  int GetAudioStream() override { return audioStream; }
  void SetAudioStream(int index) override { audioStream = index; }

  bool passthrough = false;
  float audioDelay = 0.0f;
  float subtitleDelay = 0.0f;
  int amplification = 0;
  int subtitleCount = 0;
  int subtitle = 0;
  bool subtitlesShown = true;
  int audioCount = 0;
  int audioStream = 0;
};

// Stands in for the callback that a player and CreatePlayer require. It overrides nothing, so
// whatever the interface does by default applies.
class CNoCallback : public IPlayerCallback
{};

// Fixture that starts each test from default video settings, delay limits of 10 seconds either way
// and a 1080-row screen with the subtitle line at 0. These live in process-wide objects, so
// without the reset one test's presses would carry over into the next.
class PlayerControllerTest : public testsupport::LoadedSettingsTest
{
protected:
  static void SetUpTestSuite()
  {
    // Has to run before the first fixture object is built, because the m_strings and m_players
    // members copy the wired service tables in their initialisers.
    WireServices();
    XFILE::RegisterBuiltinProtocols();
  }

  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    m_strings.Update([](LocalizedStringServices& table) {
      // Only the formats that the slider texts need are given. An id outside the map comes back as
      // its number, so 22006 would read "#22006" and an unexpected lookup shows up in a failed
      // comparison.
      table.getLocalizedString = [](uint32_t id) -> std::string {
        static const std::map<uint32_t, std::string> texts = {{14054, "%2.1f dB"},
                                                              {22003, "%2.3f s"},
                                                              {22004, "%2.3f s ahead"},
                                                              {22005, "%2.3f s behind"}};
        const auto found = texts.find(id);
        return found != texts.end() ? found->second : "#" + std::to_string(id);
      };
    });
    CMediaSettings::Get().SetCurrentVideoSettings(CVideoSettings());
    CAdvancedSettings::GetInstance().videoSubsDelayRange = 10.0f;
    CAdvancedSettings::GetInstance().videoAudioDelayRange = 10.0f;
    // The subtitle line lives in the record of the resolution in use.
    CDisplaySettings::Get().Clear();
    // The resolution is chosen before SetHeight, which writes to the record of whichever
    // resolution is current.
    CGraphicContext::GetInstance().SetVideoResolutionInternal(ResDesktop, true);
    SetHeight(1080);
    App();
    GetServices<ApplicationServices>()->registerActionListeners();
  }

  void TearDown() override
  {
    // The listeners go first, then the player, which was built with a reference to m_callback and
    // so is closed while that member still exists.
    GetServices<ApplicationServices>()->unregisterActionListeners();
    App().GetAppPlayer().ClosePlayer();
    LoadedSettingsTest::TearDown();
  }

  static CApplication& App() { return CApplication::GetInstance(); }

  // Replaces the whole record of the current resolution, not just its height. Leaving out the
  // second argument therefore puts the subtitle line back to 0.
  static void SetHeight(int height, int line = 0)
  {
    CDisplayResolution info(0.0f, 1920, height);
    info.subtitles = line;
    CDisplaySettings::Get().SetResolutionInfo(CGraphicContext::GetInstance().GetVideoResolution(),
                                              info);
  }
  static int Line() { return CGraphicContext::GetInstance().GetResInfo().subtitles; }

  // Makes the application play a scripted video, or audio alone when video is false. The replaced
  // factory ignores its arguments and hands out the very object returned here, so the test and the
  // application share one player. Its flags are set before CreatePlayer, so the application sees a
  // playing item from the start.
  std::shared_ptr<CStreamsPlayer> Play(bool video = true)
  {
    auto player = std::make_shared<CStreamsPlayer>(m_callback);
    player->playing = true;
    player->video = video;
    m_players.Update([player](ApplicationPlayerServices& table) {
      table.createPlayer = [player](int, IPlayerCallback&) { return player; };
    });
    App().GetAppPlayer().CreatePlayer(1, m_callback);
    return player;
  }

  // Takes the route of a real action through the application. The result tells whether anything
  // took it, while tests that call CPlayerController directly learn the controller's own answer.
  static bool Act(int id) { return App().OnAction(CAction(id)); }
  static CVideoSettings Current() { return CMediaSettings::Get().GetCurrentVideoSettings(); }

  // Starts as a copy of the wired table, so that SetUp can replace one function and leave the
  // other entries working.
  testsupport::CScopedServices<LocalizedStringServices> m_strings{
      LocalizedStringServices(*CServiceStore<LocalizedStringServices>::Get())};
  testsupport::CScopedServices<ApplicationPlayerServices> m_players{
      ApplicationPlayerServices(*CServiceStore<ApplicationPlayerServices>::Get())};
  CNoCallback m_callback;
};

// Each row gives a number of presses from default settings and the value they must end at. Three
// zoom steps of 0.01 take 1.0 to 1.03, while 60 steps down would reach 0.4 and stop at 0.5. Audio
// delay moves by 0.025, so 4 presses give 0.1 and 500 would give -12.5 but stop at -10.
TEST_F(PlayerControllerTest, StepsClampAndReachThePlayer)
{
  const auto player = Play();
  struct Case
  {
    int action;
    int presses;
    // A pointer to member lets one loop check a different setting in each row.
    float CVideoSettings::*field;
    float expected;
    // Zoom, pixel ratio and vertical shift change the picture's geometry and switch the view mode
    // to custom. Delays and amplification must leave it at normal.
    bool customView;
  };
  const Case cases[] = {
      {ActionZoomIn, 3, &CVideoSettings::zoomAmount, 1.03f, true},
      {ActionZoomOut, 60, &CVideoSettings::zoomAmount, 0.5f, true},
      {ActionIncreasePar, 150, &CVideoSettings::pixelRatio, 2.0f, true},
      {ActionDecreasePar, 2, &CVideoSettings::pixelRatio, 0.98f, true},
      {ActionVerticalShiftDown, 5, &CVideoSettings::verticalShift, 0.05f, true},
      {ActionVerticalShiftUp, 300, &CVideoSettings::verticalShift, -2.0f, true},
      {ActionSubtitleDelayPlus, 3, &CVideoSettings::subtitleDelay, 0.3f, false},
      {ActionSubtitleDelayMinus, 200, &CVideoSettings::subtitleDelay, -10.0f, false},
      {ActionAudioDelayPlus, 4, &CVideoSettings::audioDelay, 0.1f, false},
      {ActionAudioDelayMinus, 500, &CVideoSettings::audioDelay, -10.0f, false},
      {ActionVolAmpUp, 70, &CVideoSettings::volumeAmplification, 60.0f, false},
      {ActionVolAmpDown, 2, &CVideoSettings::volumeAmplification, 0.0f, false},
  };
  for (const Case& c : cases)
  {
    // Every row starts afresh, otherwise the 60 zoom-out presses would begin at 1.03. The player
    // is not reset and keeps the last value sent to it.
    CMediaSettings::Get().SetCurrentVideoSettings(CVideoSettings());
    for (int i = 0; i < c.presses; ++i)
      ASSERT_TRUE(Act(c.action)) << c.action;
    const CVideoSettings now = Current();
    // Repeated float steps such as 0.1 do not add up exactly, hence the tolerance.
    EXPECT_NEAR(now.*c.field, c.expected, 1e-4f) << c.action;
    EXPECT_EQ(now.viewMode, c.customView ? ViewModeCustom : ViewModeNormal) << c.action;
  }
  // What the player holds is left from the last row of each kind: subtitle delay at its lower
  // limit, audio delay at its lower limit, and amplification still 0 after two presses down.
  // Limits are stored exactly, so no tolerance is needed.
  EXPECT_EQ(player->subtitleDelay, -10.0f);
  EXPECT_EQ(player->audioDelay, -10.0f);
  EXPECT_EQ(player->amplification, 0);
  CMediaSettings::Get().SetCurrentVideoSettings(CVideoSettings());
  Act(ActionVolAmpUp);
  Act(ActionVolAmpUp);
  // The setting is in decibels and the player gets hundredths of one: two presses make 2.0, sent
  // as 200.
  EXPECT_EQ(player->amplification, 200);

  // At the limit the view still turns custom.
  CVideoSettings settings;
  settings.zoomAmount = 2.0f;
  CMediaSettings::Get().SetCurrentVideoSettings(settings);
  EXPECT_TRUE(Act(ActionZoomIn));
  EXPECT_EQ(Current().zoomAmount, 2.0f);
  EXPECT_EQ(Current().viewMode, ViewModeCustom);

  // The video is still playing here, so the refusal is due to the action itself, which is not one
  // of the controller's adjustments.
  EXPECT_FALSE(CPlayerController::GetInstance().OnAction(CAction(ActionShowInfo)));
}

// Covers three states in turn: no player at all, a player with audio only, and a video whose audio
// is passed through. The last refuses amplification only.
TEST_F(PlayerControllerTest, NothingIsTakenWithoutVideoOrWithPassThrough)
{
  for (const int action : {ActionZoomIn, ActionSubtitleDelayPlus, ActionVolAmpUp,
                           ActionNextSubtitle, ActionSubtitleAlign})
    EXPECT_FALSE(CPlayerController::GetInstance().OnAction(CAction(action))) << action;

  const auto audioOnly = Play(false);
  // With two subtitle streams on offer, the refusal of the next-subtitle action can only come from
  // the missing video, not from a lack of streams.
  audioOnly->subtitleCount = 2;
  for (const int action : {ActionZoomIn, ActionAudioDelayPlus, ActionNextSubtitle})
    EXPECT_FALSE(Act(action)) << action;
  // Compares the whole record, so a refused action must not have touched any setting, the view
  // mode included.
  EXPECT_EQ(Current(), CVideoSettings());
  App().GetAppPlayer().ClosePlayer();

  const auto player = Play();
  player->passthrough = true;
  EXPECT_FALSE(Act(ActionVolAmpUp));
  EXPECT_FALSE(Act(ActionVolAmpDown));
  EXPECT_EQ(Current().volumeAmplification, 0.0f);
  EXPECT_EQ(player->amplification, 0);
}

TEST_F(PlayerControllerTest, SubtitleAndAudioStreamsCycle)
{
  const auto player = Play();
  player->subtitleCount = 2;
  player->subtitle = 0;

  // The rows form one sequence, each starting from the state the previous one left, so their order
  // matters. With two streams, nextsubtitle goes 0, 1, hidden at 0, shown at 0, whereas
  // cyclesubtitle goes from 1 straight back to 0 without hiding.
  struct Step
  {
    int action;
    int stream;
    bool shown;
  };
  // nextsubtitle past the last stream hides them; the next press shows them
  // on the same stream; cyclesubtitle while hidden changes nothing.
  const Step steps[] = {
      {ActionNextSubtitle, 1, true},   {ActionNextSubtitle, 0, false},
      {ActionCycleSubtitle, 0, false}, {ActionNextSubtitle, 0, true},
      {ActionCycleSubtitle, 1, true},  {ActionCycleSubtitle, 0, true},
      {ActionShowSubtitles, 0, false}, {ActionShowSubtitles, 0, true},
  };
  for (const Step& s : steps)
  {
    // The action counts as taken even when it changes nothing, as with cyclesubtitle on hidden
    // subtitles.
    EXPECT_TRUE(Act(s.action));
    EXPECT_EQ(player->subtitle, s.stream) << s.action;
    EXPECT_EQ(player->subtitlesShown, s.shown) << s.action;
  }

  // Without any subtitle stream the toggle is still taken, but visibility stays as it was.
  player->subtitleCount = 0;
  EXPECT_TRUE(Act(ActionShowSubtitles));
  EXPECT_TRUE(player->subtitlesShown);

  // The audio choice wraps at the count: with three streams 1 goes to 2 and then to 0. With a
  // single stream the action is taken and the choice stays 0.
  player->audioCount = 3;
  player->audioStream = 1;
  EXPECT_TRUE(Act(ActionAudioNextLanguage));
  EXPECT_EQ(player->audioStream, 2);
  EXPECT_TRUE(Act(ActionAudioNextLanguage));
  EXPECT_EQ(player->audioStream, 0);
  player->audioCount = 1;
  EXPECT_TRUE(Act(ActionAudioNextLanguage));
  EXPECT_EQ(player->audioStream, 0);
}

// The direction of a shift depends on the alignment: for 2 and 3 up adds a row, for 0, 1 and 4 it
// is down that adds one. The result stays within 0 and height minus one, so at 1080 rows a line on
// 1079 cannot go further.
TEST_F(PlayerControllerTest, SubtitleLineFollowsTheAlignment)
{
  Play();
  struct Case
  {
    int align;
    int action;
    int start;
    int line;
  };
  const Case cases[] = {
      {2, ActionSubtitleShiftUp, 1079, 1079},   {2, ActionSubtitleShiftDown, 500, 499},
      {3, ActionSubtitleShiftUp, 500, 501},     {1, ActionSubtitleShiftUp, 0, 0},
      {4, ActionSubtitleShiftDown, 1079, 1079}, {0, ActionSubtitleShiftUp, 500, 499},
      {0, ActionSubtitleShiftDown, 500, 501},
  };
  for (const Case& c : cases)
  {
    ASSERT_TRUE(CSettings::Get().SetInt(CSettings::SETTING_SUBTITLES_ALIGN, c.align));
    SetHeight(1080, c.start);
    EXPECT_TRUE(Act(c.action));
    EXPECT_EQ(Line(), c.line) << c.align << " " << c.action << " " << c.start;
  }

  // A record without height keeps the line at 0 either way.
  SetHeight(0, 0);
  // With a height of 0 the last row would work out as -1, so both the shift and the change of
  // alignment have to stop at 0.
  CSettings::Get().SetInt(CSettings::SETTING_SUBTITLES_ALIGN, 2);
  EXPECT_TRUE(Act(ActionSubtitleShiftUp));
  EXPECT_EQ(Line(), 0);
  EXPECT_TRUE(Act(ActionSubtitleAlign));
  EXPECT_EQ(Line(), 0);

  // 4 wraps to 0 and the line goes to the bottom row.
  SetHeight(720, 100);
  CSettings::Get().SetInt(CSettings::SETTING_SUBTITLES_ALIGN, 4);
  EXPECT_TRUE(Act(ActionSubtitleAlign));
  EXPECT_EQ(CSettings::Get().GetInt(CSettings::SETTING_SUBTITLES_ALIGN), 0);
  // 720 rows number 0 to 719. The former line, 100, is dropped rather than carried over to the new
  // alignment.
  EXPECT_EQ(Line(), 719);
  EXPECT_TRUE(Act(ActionSubtitleAlign));
  EXPECT_EQ(CSettings::Get().GetInt(CSettings::SETTING_SUBTITLES_ALIGN), 1);
}

// A negative, NaN or infinite range is replaced by the default: 60 seconds for subtitles and 10
// for audio. Used as it stands, an infinite range would set no limit at all, and a NaN one would
// make every comparison with it false.
TEST_F(PlayerControllerTest, BadDelayRangesFallBackToTheDefaults)
{
  Play();
  for (const float range :
       {-5.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
  {
    CAdvancedSettings::GetInstance().videoSubsDelayRange = range;
    CAdvancedSettings::GetInstance().videoAudioDelayRange = range;
    CMediaSettings::Get().SetCurrentVideoSettings(CVideoSettings());
    // Enough presses to pass either default limit: 1000 steps of 0.1 would make 100 seconds, and
    // 1000 of 0.025 would make 25.
    for (int i = 0; i < 1000; ++i)
    {
      Act(ActionSubtitleDelayPlus);
      Act(ActionAudioDelayMinus);
    }
    EXPECT_NEAR(Current().subtitleDelay, 60.0f, 1e-3f) << range;
    EXPECT_NEAR(Current().audioDelay, -10.0f, 1e-3f) << range;
  }
}

TEST_F(PlayerControllerTest, SliderShowsTheValueAndAppliesOnlyItsOwnActions)
{
  const auto player = Play();
  CGUISliderControl slider(0, 1, 0, 0, 100, 20, {}, {}, {},
                           CGUISliderControl::SLIDER_CONTROL_TYPE_FLOAT);
  // The range spans every value set below, from -2.5 to 12.
  slider.SetFloatRange(-10.0f, 60.0f);
  CPlayerController& controller = CPlayerController::GetInstance();

  struct Case
  {
    int action;
    float value;
    // Zoom and subtitle line are shown with two decimals, the others through the localized
    // formats. A negative audio delay loses its sign and gets a word instead, so -0.25 reads
    // "0.250 s ahead". A delay as small as 0.01 counts as none and reads "0.000 s".
    std::string text;
  };
  const Case cases[] = {
      {ActionZoomIn, 1.25f, "1.25"},
      {ActionSubtitleShiftUp, 12.0f, "12.00"},
      {ActionVolAmpUp, 6.0f, "6.0 dB"},
      {ActionAudioDelayPlus, -0.25f, "0.250 s ahead"},
      {ActionSubtitleDelayMinus, 0.01f, "0.000 s"},
  };
  for (const Case& c : cases)
  {
    // Opening the slider makes its action the one the slider belongs to.
    ASSERT_TRUE(Act(c.action));
    slider.SetFloatValue(c.value);
    controller.OnSliderChange(nullptr, &slider);
    EXPECT_EQ(slider.GetDescription(), c.text) << c.action;
  }
  // Stepping actions leave the player to OnAction.
  const float delayBefore = player->audioDelay;
  EXPECT_EQ(Current().audioDelay, delayBefore);

  struct Applied
  {
    int action;
    float value;
  };
  // These actions, unlike the stepping ones, take their value from the slider. It goes into the
  // current settings and on to the player, with 12.0 decibels arriving there as 1200.
  for (const Applied& a : {Applied{ActionAudioDelay, 1.5f}, Applied{ActionSubtitleDelay, -2.5f},
                           Applied{ActionVolumeAmplification, 12.0f}})
  {
    ASSERT_TRUE(Act(a.action));
    slider.SetFloatValue(a.value);
    controller.OnSliderChange(nullptr, &slider);
  }
  EXPECT_EQ(player->audioDelay, 1.5f);
  EXPECT_EQ(player->subtitleDelay, -2.5f);
  EXPECT_EQ(player->amplification, 1200);
  EXPECT_EQ(Current().audioDelay, 1.5f);
  EXPECT_EQ(Current().subtitleDelay, -2.5f);
  EXPECT_EQ(Current().volumeAmplification, 12.0f);
}

} // namespace
