// The screen calibration window over real movers at 1920 x 1080: the
// limits it gives them, what it reads back, the resolution it works on,
// the reset, and the calibration it leaves in guisettings.xml; and the
// test pattern window's cycle.

#include "application/GUIWindowSettingsScreenCalibration.h"
#include "application/TestPatternWindow.h"
#include "dialogs/GUIDialogYesNo.h"
#include "dialogs/test/DialogTestFixture.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/GraphicContext.h"
#include "gui/GraphicContextServices.h"
#include "gui/controls/GUIMoverControl.h"
#include "gui/lib/WindowIDs.h"
#include "settings/DisplaySettings.h"
#include "settings/Settings.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace
{

namespace fs = std::filesystem;

const char* const CalibrationFile = R"(<controls>
  <control type="label" id="2"><width>1000</width><height>40</height></control>
  <control type="label" id="3"><width>1000</width><height>40</height></control>
  <control type="mover" id="8"><width>100</width><height>100</height></control>
  <control type="mover" id="9"><width>100</width><height>100</height></control>
  <control type="mover" id="10"><width>400</width><height>40</height></control>
  <control type="resize" id="11"><width>200</width><height>200</height></control>
  <control type="label" id="20"><width>400</width><height>40</height></control>
</controls>)";

class ScreenCalibrationTest : public dialogtest::DialogTest
{
protected:
  void SetUp() override
  {
    DialogTest::SetUp();
    fs::create_directories(m_root.Root() / "vrin" / "system");
    fs::create_directories(m_root.Root() / "profile");
    fs::create_directory_symlink(fs::path(PEMTAR_DATA_DIR) / "settings",
                                 m_root.Root() / "vrin" / "system" / "settings");
    CSpecialPaths::SetVrinPath((m_root.Root() / "vrin").string() + "/");
    CSpecialPaths::SetMasterProfilePath((m_root.Root() / "profile").string() + "/");
    CSpecialPaths::SetProfilePath((m_root.Root() / "profile").string() + "/");
    SettingsComponents components;
    CDisplaySettings::AddToComponents(components);
    CSettings::SetComponents(components);
    ASSERT_TRUE(CSettings::Get().Initialize());
    CSettings::Get().SetLoaded();

    CDisplaySettings::Get().Clear();
    for (const ResolutionIndex index : {ResWindow, ResDesktop})
    {
      CDisplayResolution mode(0.0f, 1920, 1080, index == ResDesktop ? "1920x1080" : "window");
      mode.overscan = {0, 0, 1920, 1080};
      mode.screenWidth = 1920;
      mode.screenHeight = 1080;
      mode.subtitles = 1040;
      CDisplaySettings::Get().SetResolutionInfo(index, mode);
    }
    CGraphicContext::GetInstance().SetVideoResolutionInternal(ResDesktop, true);

    WriteWindow("SettingsScreenCalibration.xml", CalibrationFile);
    WriteWindow("DialogYesNo.xml", R"(<controls>
      <control type="label" id="1"><width>400</width><height>40</height></control>
      <control type="button" id="10"><width>100</width><height>40</height></control>
      <control type="button" id="11"><width>100</width><height>40</height></control></controls>)");
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.Add(new CGUIDialogYesNo());
    manager.Add(m_window = new CGUIWindowSettingsScreenCalibration());
  }

  void TearDown() override
  {
    DialogTest::TearDown();
    if (CSettings::Get().IsInitialized())
      CSettings::Get().Uninitialize();
    CSettings::SetComponents({});
    CDisplaySettings::Get().Clear();
  }

  void Open()
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    CGUIWindowManager::GetInstance().ActivateWindow(WindowScreenCalibration);
  }

  void Close()
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    CGUIMessage deinit(GuiMsgWindowDeinit, 0, 0);
    m_window->OnMessage(deinit);
  }

  bool Act(int action) { return DialogTest::Act(WindowScreenCalibration, action); }

  CGUIMoverControl& Mover(int id)
  {
    return *dynamic_cast<CGUIMoverControl*>(m_window->GetControl(id));
  }

  // Steps the mover with arrow keys until it stops.
  std::pair<int, int> PushTo(int id, int horizontal, int vertical)
  {
    CGUIMoverControl& mover = Mover(id);
    for (int i = 0; i < 3000; ++i)
    {
      const std::pair<int, int> before{mover.GetXLocation(), mover.GetYLocation()};
      mover.OnAction(CAction(horizontal));
      mover.OnAction(CAction(vertical));
      if (before == std::pair{mover.GetXLocation(), mover.GetYLocation()})
        break;
    }
    return {mover.GetXLocation(), mover.GetYLocation()};
  }

  testsupport::CTempFolder m_root{"pemtar-calibration"};
  CGUIWindowSettingsScreenCalibration* m_window = nullptr;
};

TEST_F(ScreenCalibrationTest, TheMoversKeepToAQuarterOfTheScreenAroundTheirCorners)
{
  Open();
  EXPECT_EQ(8, m_window->GetCurrentControl());
  EXPECT_EQ(ResDesktop, m_window->GetCurrentResolution());
  EXPECT_EQ((std::pair{-480, -270}), PushTo(8, ActionMoveLeft, ActionMoveUp));
  EXPECT_EQ((std::pair{480, 270}), PushTo(8, ActionMoveRight, ActionMoveDown));
  Act(ActionNextCalibration);
  EXPECT_EQ((std::pair{1440, 810}), PushTo(9, ActionMoveLeft, ActionMoveUp));
  EXPECT_EQ((std::pair{2400, 1350}), PushTo(9, ActionMoveRight, ActionMoveDown));
}

TEST_F(ScreenCalibrationTest, TheValuesReachTheResolutionAndTheStatusEachFrame)
{
  Open();
  Mover(8).OnAction(CAction(ActionMoveRight));
  Frames(1);
  const int left = CGraphicContext::GetInstance().GetResInfo(ResDesktop).overscan.left;
  EXPECT_GT(left, 0);
  EXPECT_EQ("1920x1080@0.00 - #244 | #272 (" + std::to_string(left) + ",0)", Text(*m_window, 2));
  EXPECT_EQ("#276", Text(*m_window, 3));

  // The bottom-right status shows the distances from the edges.
  Act(ActionNextCalibration);
  Mover(9).OnAction(CAction(ActionMoveLeft));
  Mover(9).OnAction(CAction(ActionMoveUp));
  Frames(1);
  EXPECT_EQ(9, m_window->GetCurrentControl());
  const DisplayOverscan overscan = CGraphicContext::GetInstance().GetResInfo(ResDesktop).overscan;
  ASSERT_LT(overscan.right, 1920);
  EXPECT_NE(std::string::npos, Text(*m_window, 2)
                                   .find("#273 (" + std::to_string(1920 - overscan.right) + "," +
                                         std::to_string(1080 - overscan.bottom) + ")"))
      << Text(*m_window, 2);

  for (int expected : {10, 11, 8})
  {
    Act(ActionNextCalibration);
    EXPECT_EQ(expected, m_window->GetFocusedControlID());
  }
}

TEST_F(ScreenCalibrationTest, NextResolutionWrapsAndAPlayingVideoOffersOnlyItsOwn)
{
  Open();
  EXPECT_EQ(ResDesktop, m_window->GetCurrentResolution());
  Act(ActionNextResolution);
  EXPECT_EQ(ResWindow, m_window->GetCurrentResolution()) << "after the last entry the first";
  Act(ActionNextResolution);
  EXPECT_EQ(ResDesktop, m_window->GetCurrentResolution());
  Close();

  testsupport::CScopedServices<GraphicContextServices> video(
      *CServiceStore<GraphicContextServices>::Get());
  video.Update([](GraphicContextServices& table) {
    table.isPlayingVideo = [] { return true; };
    table.videoRendererResolution = [] { return ResDesktop; };
  });
  Open();
  EXPECT_TRUE(m_window->GetControl(20)->IsVisible());
  Act(ActionNextResolution);
  EXPECT_EQ(ResDesktop, m_window->GetCurrentResolution()) << "one entry stays";
}

TEST_F(ScreenCalibrationTest, AConfirmedResetRestoresTheDefaultsAndClosingSavesTheCalibration)
{
  Open();
  PushTo(8, ActionMoveRight, ActionMoveDown);
  Frames(1);
  ASSERT_EQ(480, CGraphicContext::GetInstance().GetResInfo(ResDesktop).overscan.left);

  for (const bool yes : {false, true})
  {
    m_frames.onFrame = [yes](int) {
      CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
      if (!manager.IsWindowActive(WindowDialogYesNo))
        return;
      CScopedLock lock(CGraphicContext::GetInstance());
      CGUIMessage click(GuiMsgClicked, yes ? 11 : 10, WindowDialogYesNo);
      manager.GetWindow(WindowDialogYesNo)->OnMessage(click);
    };
    Act(ActionResetCalibration);
    m_frames.onFrame = nullptr;
    EXPECT_EQ(yes ? 0 : 480, Mover(8).GetXLocation()) << yes;
  }
  EXPECT_EQ(0, CGraphicContext::GetInstance().GetResInfo(ResDesktop).overscan.left);

  // Three steps right, then the window closes and the settings are written.
  for (int i = 0; i < 3; ++i)
    Mover(8).OnAction(CAction(ActionMoveRight));
  Frames(1);
  const int left = CGraphicContext::GetInstance().GetResInfo(ResDesktop).overscan.left;
  ASSERT_GT(left, 0);
  Close();
  std::string saved;
  ASSERT_EQ(0, testsupport::RunToolForOutput(
                   {"xmllint", "--xpath",
                    "string(//resolutions/resolution[description='1920x1080']/overscan/left)",
                    (m_root.Root() / "profile" / "guisettings.xml").string()},
                   saved))
      << m_log.Text();
  EXPECT_EQ(std::to_string(left) + "\n", saved) << "the steps pressed";
}

TEST_F(ScreenCalibrationTest, TheTestPatternCyclesBothWaysAndStartsOverOnOpening)
{
  auto* pattern = new CTestPatternWindow();
  CGUIWindowManager::GetInstance().Add(pattern);
  const std::pair<int, int> steps[] = {
      {ActionMoveLeft, 4}, {ActionMoveUp, 3}, {ActionMoveRight, 4}, {ActionMoveDown, 0}};
  for (const auto& [action, expected] : steps)
  {
    EXPECT_TRUE(pattern->OnAction(CAction(action)));
    EXPECT_EQ(expected, pattern->GetPattern()) << action;
  }
  pattern->OnAction(CAction(ActionMoveRight));
  CGUIMessage init(GuiMsgWindowInit, 0, 0);
  pattern->OnMessage(init);
  EXPECT_EQ(0, pattern->GetPattern());
}

} // namespace
