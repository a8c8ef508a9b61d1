// A playing video adjusted by a real key under a private X server: the key
// mapped to "subtitledelayplus" reaches the player controller through the
// application's action listeners, which shows the slider dialog; the slider
// closes by itself a second later.

#include "application/Application.h"
#include "application/ApplicationBuiltins.h"
#include "application/ApplicationPlayer.h"
#include "application/ApplicationPlayerServices.h"
#include "application/ApplicationServices.h"
#include "application/ServiceWiring.h"
#include "application/lib/ApplicationMessenger.h"
#include "application/test/XvfbInputFixture.h"
#include "core/FrameClock.h"
#include "core/LocalizedStringServices.h"
#include "dialogs/GUIDialogSlider.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/GUIInfoManagerServices.h"
#include "gui/GraphicContext.h"
#include "gui/controls/GUIControlRegistration.h"
#include "gui/controls/GUISliderControl.h"
#include "gui/engine/test/WindowTestFixture.h"
#include "gui/info/GUIInfoManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "input/ButtonTranslator.h"
#include "input/manager/InputManager.h"
#include "input/manager/InputManagerServices.h"
#include "platform/win32/WinEventsWin32.h"
#include "platform/win32/WinSystemWin32.h"
#include "player/IPlayer.h"
#include "settings/AdvancedSettings.h"
#include "settings/DisplaySettings.h"
#include "settings/MediaSettings.h"
#include "testsupport/Eventually.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/XvfbVideo.h"

#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace
{

// Plays whatever it is given at the position the test sets.
class CScriptedPlayer : public IPlayer
{
public:
  bool OpenFile(const CFileItem&, const CPlayerStartOptions&) override { return true; }
  void CloseFile(bool) override {}
  bool IsPlaying() const override { return true; }
  void Pause() override {}
  bool IsPaused() const override { return false; }
  // Together with IsPlaying this makes the controller accept the key, since it refuses its
  // adjustments when no video is playing.
  bool HasVideo() const override { return true; }
  bool HasAudio() const override { return true; }
  bool CanSeek() override { return true; }
  void Seek(bool, bool, bool) override {}
  void SetSubTitleDelay(float seconds) override { subtitleDelay = seconds; }
  void GetAudioInfo(std::string&) override {}
  void GetVideoInfo(std::string&) override {}
  void GetGeneralInfo(std::string&) override {}
  // Atomic, so the test may read it whichever thread the player is called on.
  std::atomic<float> subtitleDelay{0.0f};
};

// Runs the whole path from key press to dialog, with the test driving the frames itself. The
// scripted player is shared with the application so that the delay sent to it can be checked.
class PlayerControllerXvfbTest : public xvfbinput::XvfbInputTest
{
protected:
  void SetUp() override
  {
    // Created first because SetUpInput receives it as the player to use.
    m_player = std::make_shared<CScriptedPlayer>();
    SetUpInput("<keymap><global><keyboard><s>subtitledelayplus</s></keyboard></global></keymap>",
               "pemtar-playback", true, m_player);
    // A fatal assertion inside SetUpInput returns from that function only, so the failure has to
    // be checked here before going on with a half-built fixture.
    if (HasFatalFailure())
      return;
    // Starting from a delay of zero makes the value after one press exactly one step.
    CMediaSettings::Get().SetCurrentVideoSettings(CVideoSettings());
    CAdvancedSettings::GetInstance().videoSubsDelayRange = 10.0f;
    GetServices<ApplicationServices>()->registerActionListeners();
  }

  void TearDown() override
  {
    GetServices<ApplicationServices>()->unregisterActionListeners();
    XvfbInputTest::TearDown();
  }

  // The slider's auto-close counts frame time.
  bool FramesUntil(const std::function<bool()>& done)
  {
    // The base call must be qualified, since this function hides the one it extends. The second
    // callback moves the frame clock to the fixture's current time on each frame; if that clock
    // stood still, the dialog would never reach its closing time.
    return XvfbInputTest::FramesUntil(
        done, [](unsigned int now) { CFrameClock::AdvanceFrameClock(false, true, 0.0f, now); });
  }

  std::shared_ptr<CScriptedPlayer> m_player;
};

TEST_F(PlayerControllerXvfbTest, SubtitleDelayKeyShowsASliderThatClosesBySecondLater)
{
  // Both window files are written before the windows that load them are added to the manager.
  WriteWindow("Video.xml", R"(<controls>
    <control type="label" id="1"><width>100</width><height>40</height></control>
  </controls>)");
  WriteWindow("DialogSlider.xml", R"(<controls>
    <control type="label" id="10"><left>100</left><top>100</top><width>600</width>
      <height>40</height></control>
    <control type="slider" id="11"><left>100</left><top>150</top><width>600</width>
      <height>20</height></control>
    <control type="label" id="12"><left>100</left><top>180</top><width>600</width>
      <height>40</height></control>
  </controls>)");
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  manager.Initialize();
  manager.Add(new CGUIWindow(10000, "Video.xml"));
  auto* slider = new CGUIDialogSlider();
  manager.Add(slider);
  manager.ActivateWindow(10000);
  // The key is sent only once the window is active, so that it meets a settled window rather than
  // one still opening.
  ASSERT_TRUE(FramesUntil([&] { return manager.GetActiveWindow() == 10000; }));

  ASSERT_TRUE(Keys({"s"}));
  ASSERT_TRUE(FramesUntil([&] { return slider->IsDialogRunning(); })) << m_log.Text();
  // The time of the first frame on which the dialog is seen running, from which its life is
  // measured below.
  const unsigned int shown = m_now;
  const CGUIControl* heading = slider->GetControl(10);
  ASSERT_NE(nullptr, heading);
  // Compared with the same string lookup that the program uses, not with fixed English text, so
  // the check does not depend on the language.
  EXPECT_EQ(GetServices<LocalizedStringServices>()->getLocalizedString(22006),
            heading->GetDescription());
  // One press is one step of 0.1 seconds, and it must reach both the player and the stored
  // settings.
  EXPECT_NEAR(m_player->subtitleDelay.load(), 0.1f, 1e-5f);
  EXPECT_NEAR(CMediaSettings::Get().GetCurrentVideoSettings().subtitleDelay, 0.1f, 1e-5f);

  ASSERT_TRUE(FramesUntil([&] { return !slider->IsDialogRunning(); }));
  // The dialog must stay for at least 1000 ms. The upper bound leaves 200 ms for the frame on
  // which the closing is noticed.
  EXPECT_GE(m_now - shown, 1000U);
  EXPECT_LE(m_now - shown, 1200U);
}

} // namespace
