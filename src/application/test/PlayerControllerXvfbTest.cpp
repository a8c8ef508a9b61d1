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

constexpr int kWidth = 1280, kHeight = 720;

CInputManager* g_input = nullptr;

bool Forward(WinEvent& event)
{
  return g_input != nullptr && g_input->OnEvent(event);
}

// Plays whatever it is given at the position the test sets.
class CScriptedPlayer : public IPlayer
{
public:
  bool OpenFile(const CFileItem&, const CPlayerStartOptions&) override { return true; }
  void CloseFile(bool) override {}
  bool IsPlaying() const override { return true; }
  void Pause() override {}
  bool IsPaused() const override { return false; }
  bool HasVideo() const override { return true; }
  bool HasAudio() const override { return true; }
  bool CanSeek() override { return true; }
  void Seek(bool, bool, bool) override {}
  void SetSubTitleDelay(float seconds) override { subtitleDelay = seconds; }
  void GetAudioInfo(std::string&) override {}
  void GetVideoInfo(std::string&) override {}
  void GetGeneralInfo(std::string&) override {}
  std::atomic<float> subtitleDelay{0.0f};
};

class CNullCallback : public IPlayerCallback
{};

std::shared_ptr<CScriptedPlayer> g_player;

class PlayerControllerXvfbTest : public windowtest::WindowTest
{
protected:
  static void SetUpTestSuite()
  {
    WireServices();
    WindowTest::SetUpTestSuite();
    CGUIInfoManager::GetInstance();
    s_wiredInfo = GetServices<GUIInfoManagerServices>();
    CApplicationBuiltins::Register();
    ASSERT_TRUE(s_video.Start());
  }
  static void TearDownTestSuite()
  {
    s_video.Stop();
    s_wiredInfo.reset();
  }

  void SetUp() override
  {
    WindowTest::SetUp();
    RegisterGUIControls();
    // Player infos come from the application; conditions stay scripted.
    CServiceStore<GUIInfoManagerServices>::Update(
        [](GUIInfoManagerServices& table) { table.getInt = s_wiredInfo->getInt; });

    for (const char* folder : {"vrin/system/keymaps", "master", "profile"})
      std::filesystem::create_directories(m_keymaps.Root() / folder);
    CSpecialPaths::SetVrinPath(m_keymaps.Path("vrin") + "/");
    CSpecialPaths::SetMasterProfilePath(m_keymaps.Path("master") + "/");
    CSpecialPaths::SetProfilePath(m_keymaps.Path("profile") + "/");
    m_keymaps.Write(
        "vrin/system/keymaps/keyboard.xml",
        "<keymap><global><keyboard><s>subtitledelayplus</s></keyboard></global></keymap>");
    ASSERT_TRUE(CButtonTranslator::GetInstance().Load());

    InputManagerServices input;
    input.onAction = [](const CAction& action) {
      CScopedLock lock(CGraphicContext::GetInstance());
      return CApplication::GetInstance().OnAction(action);
    };
    m_inputServices.emplace(input);
    m_input = std::make_unique<CInputManager>();
    m_input->SetWindowSource([] { return 10000; });
    m_input->Mouse().SetResolution(kWidth, kHeight);
    m_input->Mouse().SetEnabled(true);
    g_input = m_input.get();

    CDisplaySettings::Get().Clear();
    m_system = std::make_unique<CWinSystemWin32>();
    ASSERT_TRUE(m_system->InitWindowSystem());
    CDisplayResolution mode(0.0f, kWidth, kHeight, "1280x720");
    mode.overscan = {0, 0, kWidth, kHeight};
    ASSERT_TRUE(m_system->CreateNewWindow("pemtar-playback", false, mode, &Forward));
    CDisplaySettings::Get().SetResolutionInfo(ResDesktop, mode);
    CGraphicContext::GetInstance().SetVideoResolutionInternal(ResDesktop, true);
    testsupport::RunToolForOutput({"xdotool", "search", "--sync", "--name", "^pemtar-playback$"},
                                  m_id);
    m_id = m_id.substr(0, m_id.find('\n'));
    ASSERT_FALSE(m_id.empty());
    ASSERT_EQ(0, testsupport::RunTool({"xdotool", "windowfocus", "--sync", m_id}));

    ApplicationPlayerServices players;
    players.createPlayer = [](int, IPlayerCallback&) -> std::shared_ptr<IPlayer> {
      return g_player;
    };
    m_playerServices.emplace(players);
    g_player = std::make_shared<CScriptedPlayer>();
    CApplication::GetInstance().GetAppPlayer().CreatePlayer(1, m_callback);
    CMediaSettings::Get().SetCurrentVideoSettings(CVideoSettings());
    CAdvancedSettings::GetInstance().videoSubsDelayRange = 10.0f;
    GetServices<ApplicationServices>()->registerActionListeners();
  }

  void TearDown() override
  {
    GetServices<ApplicationServices>()->unregisterActionListeners();
    CApplication::GetInstance().GetAppPlayer().ClosePlayer();
    g_player.reset();
    m_playerServices.reset();
    WindowTest::TearDown();
    m_system.reset();
    g_input = nullptr;
    m_input.reset();
    m_inputServices.reset();
    CButtonTranslator::GetInstance().Clear();
    CDisplaySettings::Get().Clear();
  }

  void Frame()
  {
    CWinEventsWin32::Get().PumpMessages();
    CScopedLock lock(CGraphicContext::GetInstance());
    MIVO::MESSAGING::CAppMessenger::Get().ProcessMessages();
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.DispatchThreadMessages();
    m_now += 16;
    // The slider's auto-close counts frame time.
    CFrameClock::AdvanceFrameClock(false, true, 0.0f, m_now);
    manager.Process(m_now);
    manager.FrameMove();
  }

  bool FramesUntil(const std::function<bool()>& done)
  {
    return testsupport::Eventually([&] {
      Frame();
      return done();
    });
  }

  bool Keys(const std::vector<std::string>& keys)
  {
    std::vector<std::string> args = {"xdotool", "key", "--delay", "60"};
    args.insert(args.end(), keys.begin(), keys.end());
    return testsupport::RunTool(args) == 0;
  }

  static testsupport::CXvfbVideo s_video;
  static CServiceSnapshot<GUIInfoManagerServices> s_wiredInfo;
  testsupport::CTempFolder m_keymaps{"pemtar-keymaps"};
  std::optional<testsupport::CScopedServices<InputManagerServices>> m_inputServices;
  std::optional<testsupport::CScopedServices<ApplicationPlayerServices>> m_playerServices;
  std::unique_ptr<CInputManager> m_input;
  std::unique_ptr<CWinSystemWin32> m_system;
  CNullCallback m_callback;
  std::string m_id;
  unsigned int m_now = 1000;
};

testsupport::CXvfbVideo PlayerControllerXvfbTest::s_video;
CServiceSnapshot<GUIInfoManagerServices> PlayerControllerXvfbTest::s_wiredInfo;

TEST_F(PlayerControllerXvfbTest, SubtitleDelayKeyShowsASliderThatClosesBySecondLater)
{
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
  ASSERT_TRUE(FramesUntil([&] { return manager.GetActiveWindow() == 10000; }));

  ASSERT_TRUE(Keys({"s"}));
  ASSERT_TRUE(FramesUntil([&] { return slider->IsDialogRunning(); })) << m_log.Text();
  const unsigned int shown = m_now;
  const CGUIControl* heading = slider->GetControl(10);
  ASSERT_NE(nullptr, heading);
  EXPECT_EQ(GetServices<LocalizedStringServices>()->getLocalizedString(22006),
            heading->GetDescription());
  EXPECT_NEAR(g_player->subtitleDelay.load(), 0.1f, 1e-5f);
  EXPECT_NEAR(CMediaSettings::Get().GetCurrentVideoSettings().subtitleDelay, 0.1f, 1e-5f);

  ASSERT_TRUE(FramesUntil([&] { return !slider->IsDialogRunning(); }));
  EXPECT_GE(m_now - shown, 1000U);
  EXPECT_LE(m_now - shown, 1200U);
}

} // namespace
