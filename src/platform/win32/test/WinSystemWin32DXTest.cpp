/*
 * Drives the DX window system against a virtual X display and checks which size, refresh rate,
 * interlacing and windowed state the render system ends up with. The display runs for the whole
 * suite, while the window system and the render system wired to it are rebuilt for each test. The
 * order is fixed: wire the render system, call InitWindowSystem, take a record from the display
 * table, then create the window. The display table and the fake full screen setting are
 * process-wide, so the fixture clears the one and puts back the other.
 */
#include "platform/win32/WinSystemWin32DX.h"

#include "compat/window/Window.h"
#include "gui/lib/Resolution.h"
#include "settings/DisplaySettings.h"
#include "settings/Settings.h"
#include "testsupport/ScopedD3DRenderSystem.h"
#include "testsupport/XvfbVideo.h"

#include <cstdlib>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

namespace
{
bool NoEvents(WinEvent&)
{
  return false;
}

// Sets "videoscreen.fakefullscreen" where the settings hold it; false when
// they do not and the value asked for is not the one read without it.
bool SetFakeFullScreen(bool fake)
{
  CSettings& settings = CSettings::Get();
  settings.SetBool(CSettings::SETTING_VIDEOSCREEN_FAKEFULLSCREEN, fake);
  return settings.GetBool(CSettings::SETTING_VIDEOSCREEN_FAKEFULLSCREEN) == fake;
}

class WinSystemWin32DXTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    ASSERT_TRUE(s_video.Start());
    // Makes Mesa render in software; it has to be in the environment before a test creates a GL
    // context.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  }
  static void TearDownTestSuite()
  {
    s_video.Stop();
    unsetenv("LIBGL_ALWAYS_SOFTWARE");
  }
  void SetUp() override
  {
    CDisplaySettings::Get().Clear();
    m_system = std::make_unique<CWinSystemWin32DX>();
    m_wiredRenderSystem.emplace(*m_system);
    ASSERT_TRUE(m_system->InitWindowSystem());
  }
  void TearDown() override
  {
    // The wired render system was built on *m_system, so it goes first.
    m_wiredRenderSystem.reset();
    m_system.reset();
    CDisplaySettings::Get().Clear();
    SetFakeFullScreen(m_fakeFullScreen);
  }

  // Initialised when the fixture object is constructed, before SetUp and the test body, so it
  // holds the value from before the test changed it. TearDown writes it back.
  const bool m_fakeFullScreen = CSettings::Get().GetBool(
      CSettings::SETTING_VIDEOSCREEN_FAKEFULLSCREEN);

  static testsupport::CXvfbVideo s_video;
  std::unique_ptr<CWinSystemWin32DX> m_system;
  std::optional<testsupport::CScopedD3DRenderSystem> m_wiredRenderSystem;
};

testsupport::CXvfbVideo WinSystemWin32DXTest::s_video;
} // namespace

TEST_F(WinSystemWin32DXTest, WindowCreationHandsTheRenderSystemItsSetup)
{
  struct Case
  {
    bool fullScreen;
    bool fake;
    int width;
    int height;
    unsigned int flags;
  };
  // A window, an exclusive interlaced full screen and a fake full screen.
  const Case cases[] = {{false, false, 720, 480, 0},
                        {true, false, 1920, 1080, PresentFlagInterlaced},
                        {true, true, 1920, 1080, 0}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.fullScreen);
    SCOPED_TRACE(c.fake);
    if (!SetFakeFullScreen(c.fake))
      continue;
    // Local to each round and separate from the fixture's m_system. wired is declared after system
    // and is therefore destroyed before it, the same order as in TearDown.
    CWinSystemWin32DX system;
    testsupport::CScopedD3DRenderSystem wired(system);
    ASSERT_TRUE(system.InitWindowSystem());
    // The table record supplies the remaining fields; size, flags and rate are overwritten so that
    // the getters below can be traced to this record.
    CDisplayResolution res = CDisplaySettings::Get().GetResolutionInfo(c.fullScreen ? ResDesktop
                                                                                    : ResWindow);
    res.width = c.width;
    res.height = c.height;
    res.flags = c.flags;
    res.refreshRate = 50.0f;
    ASSERT_TRUE(system.CreateNewWindow("pemtar-dx", c.fullScreen, res, &NoEvents));
    EXPECT_TRUE(system.IsCreated());
    EXPECT_EQ(system.GetHwnd(), system.GetWindow());
    EXPECT_EQ(system.GetHwnd(), system.GetFocusWindow());
    EXPECT_EQ(static_cast<unsigned int>(c.width), system.GetBackBufferWidth());
    EXPECT_EQ(static_cast<unsigned int>(c.height), system.GetBackBufferHeight());
    EXPECT_EQ(c.fullScreen, system.IsFullScreenDevice());
    EXPECT_EQ(50.0f, system.GetRefreshRate());
    EXPECT_EQ(c.flags != 0, system.IsInterlaced());
    // Without the fake full screen, full screen is the exclusive display.
    EXPECT_EQ(!c.fullScreen || c.fake, system.IsWindowedDX());
    // Over the three cases the expected value is true, false, true.
    EXPECT_EQ(!c.fullScreen || c.fake, system.IsWindowedDisplay());
  }
}

TEST_F(WinSystemWin32DXTest, ResizeAndFullScreenReachTheRenderSystem)
{
  // The fake mode counts as windowed, so the IsWindowedDisplay check after going full screen needs
  // it off.
  ASSERT_TRUE(SetFakeFullScreen(false));
  CDisplayResolution res = CDisplaySettings::Get().GetResolutionInfo(ResWindow);
  res.width = 640;
  res.height = 360;
  ASSERT_TRUE(m_system->CreateNewWindow("pemtar-dx-resize", false, res, &NoEvents));
  // Comes after CreateNewWindow; a machine without a usable GLES skips the test instead of failing
  // it.
  if (!m_system->InitRenderSystem())
    GTEST_SKIP() << "no GLES on this display server";

  ASSERT_TRUE(m_system->ResizeWindow(800, 600, -1, -1));
  EXPECT_EQ(800u, m_system->GetBackBufferWidth());
  EXPECT_EQ(600u, m_system->GetBackBufferHeight());

  const CDisplayResolution desktop = CDisplaySettings::Get().GetResolutionInfo(ResDesktop);
  ASSERT_TRUE(m_system->SetFullScreen(true, desktop, false));
  EXPECT_FALSE(m_system->IsAlteringWindow());
  EXPECT_FALSE(m_system->IsWindowedDisplay());
  EXPECT_EQ(1920u, m_system->GetBackBufferWidth());
  EXPECT_TRUE(m_system->IsFullScreen());

  // res still says 640x360, so the expected width is 640 and not the 800 of the resize before full
  // screen.
  ASSERT_TRUE(m_system->SetFullScreen(false, res, false));
  EXPECT_TRUE(m_system->IsWindowedDisplay());
  EXPECT_EQ(640u, m_system->GetBackBufferWidth());
  compatwindow::Rect rect;
  // Asks the window itself as well, since the back buffer size could change without the window
  // following.
  ASSERT_TRUE(compatwindow::GetWindowRect(m_system->GetHwnd(), rect));
  EXPECT_EQ(640, rect.w);
  EXPECT_TRUE(m_system->DestroyRenderSystem());
}
