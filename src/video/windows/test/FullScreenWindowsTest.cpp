// The full-screen video window and the dialogs over it, over a scripted
// player: actions, the time-code entry, the label rows and the OSD's life.
#include "dialogs/PlayerOsdServices.h"
#include "dialogs/test/DialogTestFixture.h"
#include "gui/info/GUIInfoManager.h"
#include "gui/lib/WindowIDs.h"
#include "input/lib/Action.h"
#include "player/video/RenderManager.h"
#include "settings/MediaSettings.h"
#include "video/windows/GUIDialogVideoOSD.h"
#include "video/windows/GUIWindowFullScreen.h"
#include "video/windows/VideoWindowsServices.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{

using dialogtest::DialogTest;

class FullScreenWindowsTest : public DialogTest
{
protected:
  void SetUp() override
  {
    DialogTest::SetUp();
    WriteWindow("VideoFullScreen.xml", R"(<controls>
        <control type="group">
          <control type="label" id="10"><width>800</width><height>40</height></control>
          <control type="label" id="11"><width>800</width><height>40</height></control>
          <control type="label" id="12"><width>800</width><height>40</height></control>
        </control>
      </controls>)");
    WriteWindow("VideoOSD.xml", "<controls/>");
    WriteWindow("DialogFullScreenInfo.xml", "<controls/>");
    WriteWindow("Home.xml", "<controls/>");
    for (int id : {WindowDialogAudioOsdSettings, WindowDialogVideoOsdSettings})
      WriteWindow("Sub" + std::to_string(id) + ".xml", "<controls/>");
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.Add(m_full = new CGUIWindowFullScreen());
    manager.Add(m_osd = new CGUIDialogVideoOSD());
    manager.Add(m_info = new CGUIDialogFullScreenInfo());
    manager.Add(new CGUIWindow(WindowHome, "Home.xml"));
    for (int id : {WindowDialogAudioOsdSettings, WindowDialogVideoOsdSettings})
      manager.Add(
          new CGUIDialog(id, "Sub" + std::to_string(id) + ".xml", DialogModalityType::NONMODAL));
    manager.DeInitialize();
    manager.Initialize();
    m_player.Update([this](PlayerOsdServices& s) {
      s.hasPlayer = [] { return true; };
      s.isPlaying = [] { return true; };
      s.getTime = [this] { return time; };
      s.getTotalTime = [this] { return total; };
    });
    m_video.Update([this](VideoWindowsServices& s) {
      s.isPlayingVideo = [this] { return playingVideo; };
      s.seekTime = [this](double seconds) { seeks.push_back(seconds); };
      s.getCurrentItem = [this] { return CFileItem(path, false); };
      s.onApplicationAction = [this](const CAction& action) {
        appActions.push_back(action.GetID());
        return true;
      };
    });
    CMediaSettings::Get().SetCurrentVideoSettings(CVideoSettings());
    manager.ActivateWindow(WindowFullScreenVideo);
    Frames(1);
  }

  void TearDown() override
  {
    CGUIInfoManager::GetInstance().SetShowTime(false);
    CMediaSettings::Get().SetCurrentVideoSettings(CVideoSettings());
    DialogTest::TearDown();
  }

  // Runs step in the frame that many frames from now (also inside the
  // frames a modal dialog runs while it is open).
  void AtFrame(int frames, std::function<void()> step)
  {
    m_steps.emplace_back(m_frames.count + frames, std::move(step));
    m_frames.onFrame = [this](int frame) {
      for (auto& [at, run] : m_steps)
        if (at == frame && run)
          std::exchange(run, nullptr)();
    };
  }

  void Type(const std::vector<int>& digits)
  {
    for (int digit : digits)
      EXPECT_TRUE(Act(WindowFullScreenVideo, ActionNumber0 + digit));
  }

  testsupport::CScopedServices<PlayerOsdServices> m_player;
  testsupport::CScopedServices<VideoWindowsServices> m_video;
  CGUIWindowFullScreen* m_full = nullptr;
  CGUIDialogVideoOSD* m_osd = nullptr;
  CGUIDialogFullScreenInfo* m_info = nullptr;
  double time = 10;
  double total = 120;
  bool playingVideo = true;
  std::string path = "/films/a.mkv";
  std::vector<double> seeks;
  std::vector<int> appActions;
  std::vector<std::pair<int, std::function<void()>>> m_steps;
};

TEST(FullScreenWindowsTableTest, IdsFilesAndLoadTypes)
{
  CGUIWindowFullScreen full;
  CGUIDialogVideoOSD osd;
  CGUIDialogFullScreenInfo info;
  EXPECT_EQ(12005, full.GetID());
  EXPECT_EQ(12901, osd.GetID());
  EXPECT_EQ(10142, info.GetID());
  for (const CGUIWindow* window : std::initializer_list<const CGUIWindow*>{&full, &osd, &info})
    EXPECT_EQ(CGUIWindow::KEEP_IN_MEMORY, window->GetLoadType());
  EXPECT_TRUE(osd.IsModalDialog());
  EXPECT_TRUE(info.IsModalDialog());
}

TEST_F(FullScreenWindowsTest, TypedTimesSeekAbsoluteOrRelativeAndAlwaysClear)
{
  const struct
  {
    std::vector<int> digits;
    int confirm;
    std::vector<double> seeks;
  } cases[] = {
      {{1, 3, 0}, ActionPlay, {90}},
      {{9, 0}, ActionPause, {90}},
      // Past the end: nothing seeks, the entry still clears.
      {{3, 0, 0}, ActionPlay, {}},
      {{3, 0}, ActionStepForward, {40}},
      {{5}, ActionStepBack, {5}},
      // Back past the start lands on the start.
      {{4, 5}, ActionBigStepBack, {0}},
      // Seven digits: the first is dropped, 0:01:30 is left.
      {{9, 0, 0, 0, 1, 3, 0}, ActionPlay, {90}},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.digits.size());
    seeks.clear();
    Type(c.digits);
    EXPECT_TRUE(m_full->IsTimeCodeShown());
    EXPECT_EQ(m_full->GetTimeCodeCount(), std::min<int>(6, static_cast<int>(c.digits.size())));
    EXPECT_TRUE(Act(WindowFullScreenVideo, c.confirm));
    EXPECT_EQ(seeks, c.seeks);
    EXPECT_EQ(m_full->GetTimeCodeCount(), 0);
    EXPECT_FALSE(m_full->IsTimeCodeShown());
  }
}

TEST_F(FullScreenWindowsTest, TheTimeCodeRowShowsTheTypedDigitsFromTheRight)
{
  Type({1, 3, 0});
  Frames(1);
  EXPECT_EQ(Text(*m_full, 10), "00:01:30/00:02:00 [00:00:10]");
  EXPECT_TRUE(m_full->GetControl(10)->IsVisible());
  EXPECT_FALSE(m_full->GetControl(11)->IsVisible());

  // Live TV takes its digits elsewhere.
  Act(WindowFullScreenVideo, ActionPlay);
  path = "pvr://channels/tv/1.pvr";
  EXPECT_FALSE(Act(WindowFullScreenVideo, ActionNumber0 + 4));
  EXPECT_EQ(m_full->GetTimeCodeCount(), 0);
}

TEST_F(FullScreenWindowsTest, AspectRatioShowsTheModeFirstThenCyclesIt)
{
  // The render manager's renderer keeps the mode.
  CVRINRenderManager::Get().PreInit();
  const auto mode = [] { return CMediaSettings::Get().GetCurrentVideoSettings().viewMode; };
  EXPECT_TRUE(Act(WindowFullScreenVideo, ActionAspectRatio));
  EXPECT_EQ(mode(), 0);
  EXPECT_TRUE(m_full->IsViewModeInfoShown());
  Frames(1);
  EXPECT_EQ(Text(*m_full, 10), "#629 : #630");
  for (int expected : {1, 2, 3, 4, 5, 6, 7, 0})
  {
    EXPECT_TRUE(Act(WindowFullScreenVideo, ActionAspectRatio));
    EXPECT_EQ(mode(), expected);
  }
  Frames(1);
  EXPECT_TRUE(m_full->GetControl(11)->IsVisible());
  CVRINRenderManager::Get().UnInit();
}

TEST_F(FullScreenWindowsTest, OtherActionsAndMessages)
{
  // "playlist" counts as handled with no window to open; "showtime"
  // toggles the info manager's flag.
  EXPECT_TRUE(Act(WindowFullScreenVideo, ActionShowPlaylist));
  EXPECT_TRUE(Act(WindowFullScreenVideo, ActionShowTime));
  EXPECT_TRUE(CGUIInfoManager::GetInstance().GetShowTime());
  EXPECT_TRUE(Act(WindowFullScreenVideo, ActionShowTime));
  EXPECT_FALSE(CGUIInfoManager::GetInstance().GetShowTime());

  // Focus messages of other windows are swallowed.
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    CGUIMessage focus(GuiMsgSetfocus, WindowHome, 10);
    EXPECT_TRUE(m_full->OnMessage(focus));
  }

  // The wheel seeks through the application, in the window and the OSD.
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    EXPECT_EQ(m_full->OnMouseEvent(CPoint(), CPointerEventRecord(ActionMouseWheelUp)),
              EventResultHandled);
    EXPECT_EQ(m_osd->OnMouseEvent(CPoint(), CPointerEventRecord(ActionMouseWheelDown)),
              EventResultHandled);
  }
  EXPECT_EQ(appActions, (std::vector<int>{ActionAnalogSeekForward, ActionAnalogSeekBack}));

  // "info" opens the information dialog, modal: it returns once "info"
  // closed it again.
  AtFrame(2, [] { Act(WindowDialogFullScreenInfo, ActionShowInfo); });
  EXPECT_TRUE(Act(WindowFullScreenVideo, ActionShowInfo));
  EXPECT_FALSE(m_info->IsDialogRunning());
}

TEST_F(FullScreenWindowsTest, ReturnedToWithoutVideoItGoesBack)
{
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  EXPECT_TRUE(CGraphicContext::GetInstance().IsFullScreenVideo());
  manager.ActivateWindow(WindowHome);
  Frames(1);
  EXPECT_FALSE(CGraphicContext::GetInstance().IsFullScreenVideo());
  playingVideo = false;
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    CGUIMessage init(GuiMsgWindowInit, 0, 0, WindowInvalid);
    EXPECT_TRUE(m_full->OnMessage(init));
  }
  EXPECT_FALSE(CGraphicContext::GetInstance().IsFullScreenVideo());
}

TEST_F(FullScreenWindowsTest, TheOsdStaysWhileItsDialogsAreOpenAndClosesThem)
{
  CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
  auto* audio = windows.GetWindow<CGUIDialog>(WindowDialogAudioOsdSettings);
  auto* video = windows.GetWindow<CGUIDialog>(WindowDialogVideoOsdSettings);
  // A trigger opens it for 3 s of frame time (20 ms a frame here); the
  // modal OSD returns to the caller once it closed.
  bool upWithItsDialog = false;
  AtFrame(2, [&] { audio->Open(); });
  AtFrame(300, [&] {
    upWithItsDialog = m_osd->IsDialogRunning();
    // Hiding the OSD closes the audio settings, not the video settings.
    video->Open();
    m_osd->Close(true);
  });
  EXPECT_TRUE(Act(WindowFullScreenVideo, ActionTriggerOsd));
  EXPECT_TRUE(upWithItsDialog) << "closed while its sub-dialog was open";
  EXPECT_FALSE(audio->IsDialogRunning());
  EXPECT_TRUE(video->IsDialogRunning());
  video->Close(true);
  Frames(2);

  // Without anything open it auto-closes after its time.
  const int start = m_frames.count;
  EXPECT_TRUE(Act(WindowFullScreenVideo, ActionTriggerOsd));
  EXPECT_GE(m_frames.count - start, 150);
  EXPECT_LE(m_frames.count - start, 170);

  // Opened by "osd" it stays until closed: here by a disc menu.
  AtFrame(3, [&] {
    CGUIMessage menu(GuiMsgVideoMenuStarted, 0, 0);
    m_osd->OnMessage(menu);
  });
  EXPECT_TRUE(Act(WindowFullScreenVideo, ActionShowOsd));
  EXPECT_FALSE(m_osd->IsDialogRunning());
}

} // namespace
