/*
 * Checks the Win32 window system in three settings. The table tests call static CWinSystemBase
 * functions on hand-made records and need no display. The fixture tests run on a virtual X server,
 * where InitWindowSystem fills the display table and windows are then opened, moved and switched
 * to full screen. The last test uses a system that was never initialised. They share the
 * CDisplaySettings singleton, so it is cleared before records are put in and again when a fixture
 * test ends.
 */
#include "platform/win32/WinSystemWin32.h"

#include "compat/window/Window.h"
#include "core/Log.h"
#include "gui/lib/Resolution.h"
#include "settings/DisplaySettings.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/XvfbVideo.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>
#include <tuple>

#include <gtest/gtest.h>

namespace
{
// Lets UpdateDesktopResolution fill a default record, so the table tests work on records shaped by
// the function itself.
CDisplayResolution Mode(int screen, int width, int height, float rate, unsigned int flags = 0)
{
  CDisplayResolution res;
  CWinSystemBase::UpdateDesktopResolution(res, screen, width, height, rate, flags);
  return res;
}

bool NoEvents(WinEvent&)
{
  return false;
}

// Reads the server's modes independently of the code under test, as width, height and rate rounded
// to whole Hz. Just the first rate on a mode line is taken. A line "   1280x720_60   60.00" gives
// {1280, 720, 60}, because the second scan stops after the height and ignores the suffix.
std::set<std::tuple<int, int, int>> XrandrModes()
{
  std::string text;
  testsupport::RunToolForOutput({"xrandr", "--current"}, text, true);
  std::set<std::tuple<int, int, int>> modes;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line))
  {
    int w = 0;
    int h = 0;
    char name[64];
    float rate = 0;
    // rfind with position 0 is a prefix test: mode lines are indented by three spaces, the screen
    // and output lines are not. The width 63 leaves room for the terminator in name.
    if (line.rfind("   ", 0) == 0 && std::sscanf(line.c_str(), " %63s %f", name, &rate) == 2 &&
        std::sscanf(name, "%dx%d", &w, &h) == 2)
      modes.insert({w, h, static_cast<int>(std::lround(rate))});
  }
  return modes;
}
} // namespace

TEST(WinSystemWin32Table, DesktopRecordsAndModeTexts)
{
  struct Case
  {
    int screen;
    int width;
    int height;
    float rate;
    unsigned int flags;
    const char* text;
  };
  // The text shows a rate and " - Full Screen" for the rates above 1; 0.0 and 1.0 give neither.
  // Screen 0 gets no number, while screens 1 and 2 read #2 and #3. 23.976 is rounded to two
  // decimals, 23.98.
  const Case cases[] = {
      {1, 1920, 1080, 59.94f, 0x01, "1920x1080@ 59.94i #2 - Full Screen"},
      {0, 1280, 720, 60.0f, 0, "1280x720@ 60.00 - Full Screen"},
      {0, 1920, 1080, 0.0f, 0, "1920x1080"},
      {0, 1920, 1080, 23.976f, 0x10, "1920x1080@ 23.98tab - Full Screen"},
      {2, 1280, 720, 1.0f, 0x08, "1280x720sbs #3"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.text);
    const CDisplayResolution res = Mode(c.screen, c.width, c.height, c.rate, c.flags);
    EXPECT_EQ(c.text, res.mode);
    EXPECT_TRUE(res.fullScreen);
    EXPECT_EQ(c.screen, res.screen);
    EXPECT_EQ(c.width, res.screenWidth);
    EXPECT_EQ(c.height, res.screenHeight);
    // The cast cuts the fraction off: 1080 * 0.965 = 1042.2 gives 1042, and 720 * 0.965 = 694.8
    // gives 694.
    EXPECT_EQ(static_cast<int>(c.height * 0.965), res.subtitles);
    EXPECT_EQ((DisplayOverscan{0, 0, c.width, c.height}), res.overscan);
    EXPECT_EQ(c.rate, res.refreshRate);
  }

  CDisplaySettings::Get().Clear();
  CWinSystemBase::SetWindowResolution(1000, 600);
  const CDisplayResolution window = CDisplaySettings::Get().GetResolutionInfo(ResWindow);
  EXPECT_EQ(1000, window.screenWidth);
  EXPECT_EQ(579, window.subtitles);
  EXPECT_EQ((DisplayOverscan{0, 0, 1000, 600}), window.overscan);
}

// The trailing numbers are table indexes. The desktop record sits at 16, so added records start at
// 17; inserting one in the middle shifts the indexes expected below.
TEST(WinSystemWin32Table, ScreenModesRefreshRatesAndDefaultRate)
{
  CDisplaySettings& table = CDisplaySettings::Get();
  table.Clear();
  table.SetResolutionInfo(ResDesktop, Mode(0, 1920, 1080, 60.0f));
  table.AddResolutionInfo(Mode(1, 1680, 1050, 60.0f)); // 17
  table.AddResolutionInfo(Mode(0, 1280, 720, 50.0f)); // 18
  table.AddResolutionInfo(Mode(0, 1920, 1080, 24.0f)); // 19
  table.AddResolutionInfo(Mode(0, 1280, 720, 60.0f)); // 20
  table.AddResolutionInfo(Mode(0, 1920, 1080, 60.0f, 1)); // 21
  table.AddResolutionInfo(Mode(0, 1024, 768, 75.0f)); // 22
  table.AddResolutionInfo(Mode(0, 1280, 720, 50.0f)); // 23, a second 50 Hz record

  const std::vector<DisplayScreenMode> modes = CWinSystemBase::ScreenResolutions(0, 60.0f);
  // The desktop record 16 leads and is not merged with 19, which has the same size and flags. The
  // others follow by width, height and flags. 1280x720 exists as 18, 20 and 23, and the preferred
  // 60 Hz selects 20. Record 17 is absent because it belongs to screen 1.
  const std::vector<std::tuple<int, int, unsigned int, int>> expected = {{1920, 1080, 0, 16},
                                                                         {1024, 768, 0, 22},
                                                                         {1280, 720, 0, 20},
                                                                         {1920, 1080, 0, 19},
                                                                         {1920, 1080, 1, 21}};
  ASSERT_EQ(expected.size(), modes.size());
  for (size_t i = 0; i < modes.size(); ++i)
  {
    SCOPED_TRACE(i);
    EXPECT_EQ(expected[i], std::make_tuple(modes[i].screenWidth, modes[i].screenHeight,
                                           modes[i].flags, modes[i].index));
  }
  // Without a preferred rate the first record of each mode stays.
  EXPECT_EQ(18, CWinSystemBase::ScreenResolutions(0, 0.0f)[2].index);
  // Screen 1 has just record 17; the desktop record belongs to screen 0 and must not appear here.
  // Screen 5 has no records at all.
  EXPECT_EQ(1u, CWinSystemBase::ScreenResolutions(1, 0.0f).size());
  EXPECT_TRUE(CWinSystemBase::ScreenResolutions(5, 0.0f).empty());

  // Three records match but two rates come back: 23 repeats the 50 Hz of 18, and the earlier index
  // is kept.
  const std::vector<DisplayRefreshRate> rates = CWinSystemBase::RefreshRates(0, 1280, 720, 0);
  ASSERT_EQ(2u, rates.size());
  EXPECT_EQ(50.0f, rates[0].refreshRate);
  EXPECT_EQ(18, rates[0].index);
  EXPECT_EQ(60.0f, rates[1].refreshRate);
  EXPECT_EQ(20, rates[1].index);
  // The flags are part of the match, so the interlaced record 21 is found without 16 and 19.
  EXPECT_EQ(1u, CWinSystemBase::RefreshRates(0, 1920, 1080, 1).size());

  // The desktop record runs at 60 Hz, and that rate is in the list.
  EXPECT_EQ(20, CWinSystemBase::DefaultRefreshRate(0, rates).index);
  // Here 60 Hz is missing. The candidates are 36, 10 and 15 Hz away from it, and the nearest, 50,
  // is expected.
  const std::vector<DisplayRefreshRate> others = {{24.0f, 19}, {50.0f, 18}, {75.0f, 22}};
  EXPECT_EQ(18, CWinSystemBase::DefaultRefreshRate(0, others).index);
  table.Clear();
}

// One server serves the suite, with two modes added before the first InitWindowSystem so that
// enumeration can find them. Each test gets a cleared table and a fresh, initialised system, but
// no window: a test that needs one creates it.
class WinSystemWin32Test : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    ASSERT_TRUE(s_video.Start());
    // The rate is the pixel clock divided by the total line and frame lengths: 74.25 MHz / (1650 *
    // 750) = 60 Hz, and for the next mode 148.5 MHz / (2640 * 1125) = 50 Hz.
    testsupport::CXvfbVideo::AddMode("1280x720_60", {"74.25", "1280", "1390", "1430", "1650", "720",
                                                     "725", "730", "750", "+hsync", "+vsync"});
    testsupport::CXvfbVideo::AddMode("1920x1080_50",
                                     {"148.5", "1920", "2448", "2492", "2640", "1080", "1084",
                                      "1089", "1125", "+hsync", "+vsync"});
  }
  static void TearDownTestSuite() { s_video.Stop(); }
  void SetUp() override
  {
    CDisplaySettings::Get().Clear();
    m_system = std::make_unique<CWinSystemWin32>();
    ASSERT_TRUE(m_system->InitWindowSystem());
  }
  void TearDown() override
  {
    m_system.reset();
    CDisplaySettings::Get().Clear();
  }

  static testsupport::CXvfbVideo s_video;
  std::unique_ptr<CWinSystemWin32> m_system;
};

testsupport::CXvfbVideo WinSystemWin32Test::s_video;

TEST_F(WinSystemWin32Test, TableHoldsTheModesTheServerReports)
{
  // Fatal on failure, because the next line takes element 0 of the list.
  ASSERT_EQ(1, m_system->GetNumScreens());
  const MonitorDetails& monitor = m_system->GetMonitors()[0];
  EXPECT_EQ(1920, monitor.screenWidth);
  EXPECT_EQ(32, monitor.bitsPerPixel);
  EXPECT_EQ(1, monitor.monitor);
  EXPECT_EQ(0, monitor.screenNumber);

  const CDisplaySettings& table = CDisplaySettings::Get();
  EXPECT_EQ("Windowed", table.GetResolutionInfo(ResWindow).mode);
  EXPECT_FALSE(table.GetResolutionInfo(ResWindow).fullScreen);
  EXPECT_EQ(table.GetResolutionInfo(ResWindow).width,
            table.GetResolutionInfo(ResWindow).screenWidth);
  EXPECT_EQ("1920x1080", table.GetResolutionInfo(ResDesktop).mode);

  std::set<std::tuple<int, int, int>> listed;
  // Starts at ResDesktop to leave out the windowed record, which is no mode of the server. An
  // insert that finds its key already present reports a duplicate.
  for (size_t i = ResDesktop; i < table.ResolutionInfoSize(); ++i)
  {
    const CDisplayResolution res = table.GetResolutionInfo(static_cast<int>(i));
    EXPECT_EQ(0, res.screen);
    EXPECT_TRUE(listed
                    .insert({res.screenWidth, res.screenHeight,
                             static_cast<int>(std::lround(res.refreshRate))})
                    .second)
        << "twice: " << res.mode;
  }
  // Set equality catches a missing mode as well as an invented one.
  EXPECT_EQ(XrandrModes(), listed);
  // Names one of the modes added in SetUpTestSuite, so the test still fails if both sets lack it.
  EXPECT_EQ(1u, listed.count({1280, 720, 60}));

  // Enumerating again adds nothing.
  const size_t size = table.ResolutionInfoSize();
  m_system->UpdateResolutions();
  EXPECT_EQ(size, table.ResolutionInfoSize());
}

TEST_F(WinSystemWin32Test, WindowOpensWindowedAndFullScreenOnItsScreen)
{
  CDisplayResolution windowed = CDisplaySettings::Get().GetResolutionInfo(ResWindow);
  windowed.width = 720;
  windowed.height = 480;
  ASSERT_TRUE(m_system->CreateNewWindow("pemtar-window", false, windowed, &NoEvents));
  EXPECT_TRUE(m_system->IsCreated());
  // The same handle is queried after each change below, so switching and resizing must keep this
  // window rather than replace it.
  HWND window = m_system->GetHwnd();
  compatwindow::Rect rect;
  ASSERT_TRUE(compatwindow::GetWindowRect(window, rect));
  // Centred on the 1920x1080 screen: (1920 - 720) / 2 = 600 and (1080 - 480) / 2 = 300.
  EXPECT_EQ((compatwindow::Rect{600, 300, 720, 480}), rect);
  EXPECT_FALSE(compatwindow::IsWindowBorderless(window));

  const CDisplayResolution desktop = CDisplaySettings::Get().GetResolutionInfo(ResDesktop);
  ASSERT_TRUE(m_system->SetFullScreen(true, desktop, false));
  // The altering state must be over once SetFullScreen has returned.
  EXPECT_FALSE(m_system->IsAlteringWindow());
  ASSERT_TRUE(compatwindow::GetWindowRect(window, rect));
  EXPECT_EQ((compatwindow::Rect{0, 0, 1920, 1080}), rect);
  EXPECT_TRUE(compatwindow::IsWindowBorderless(window));
  EXPECT_TRUE(m_system->IsFullScreen());
  EXPECT_EQ(0, m_system->GetCurrentScreen());

  // Back to the window where it was.
  ASSERT_TRUE(m_system->SetFullScreen(false, windowed, false));
  ASSERT_TRUE(compatwindow::GetWindowRect(window, rect));
  EXPECT_EQ((compatwindow::Rect{600, 300, 720, 480}), rect);
  EXPECT_FALSE(compatwindow::IsWindowBorderless(window));

  ASSERT_TRUE(m_system->ResizeWindow(800, 500, 40, 30));
  ASSERT_TRUE(compatwindow::GetWindowRect(window, rect));
  EXPECT_EQ((compatwindow::Rect{40, 30, 800, 500}), rect);

  // A windowed position that lies on no screen is replaced by a centred one.
  ASSERT_TRUE(m_system->ResizeWindow(900, 500, 5000, 4000));
  ASSERT_TRUE(compatwindow::GetWindowRect(window, rect));
  // (1920 - 900) / 2 = 510 and (1080 - 500) / 2 = 290; the requested size is kept.
  EXPECT_EQ((compatwindow::Rect{510, 290, 900, 500}), rect);
}

TEST_F(WinSystemWin32Test, FullScreenWindowOpensOnTheChosenScreen)
{
  const CDisplayResolution desktop = CDisplaySettings::Get().GetResolutionInfo(ResDesktop);
  ASSERT_TRUE(m_system->CreateNewWindow("pemtar-full", true, desktop, &NoEvents));
  compatwindow::Rect rect;
  ASSERT_TRUE(compatwindow::GetWindowRect(m_system->GetHwnd(), rect));
  EXPECT_EQ((compatwindow::Rect{0, 0, 1920, 1080}), rect);
  EXPECT_TRUE(compatwindow::IsWindowBorderless(m_system->GetHwnd()));
  // Full screen at the desktop's own mode is expected to be of the Desktop kind.
  EXPECT_EQ(compatwindow::FullScreenKind::Desktop,
            compatwindow::GetWindowFullScreen(m_system->GetHwnd()));
  EXPECT_EQ(ResDesktop, m_system->DesktopResolution(0));
  // There is no screen 3, and the lookup falls back to the primary desktop record.
  EXPECT_EQ(ResDesktop, m_system->DesktopResolution(3));

  // The current mode again, unforced, changes nothing.
  EXPECT_TRUE(m_system->ChangeResolution(desktop, false));
  EXPECT_TRUE(m_system->RestoreDesktopResolution(0));
  EXPECT_TRUE(m_system->DestroyWindowSystem());
}

TEST_F(WinSystemWin32Test, MonitorLookupBlankingCursorAndClipboard)
{
  testsupport::CLogCapture log;
  // The level is global, so it is raised for the monitor lookup and set back after it.
  CLog::SetLogLevel(LOG_LEVEL_DEBUG);
  const MonitorDetails* fallback = m_system->GetMonitor(7);
  // Fatal, because the pointer is dereferenced next.
  ASSERT_NE(nullptr, fallback);
  EXPECT_EQ(0, fallback->screenNumber);
  EXPECT_TRUE(log.Has(
      "CWinSystemWin32::GetMonitor: no monitor found for screen 7, will use primary screen 0"));
  const CRect rect = m_system->ScreenRect(0);
  EXPECT_EQ(CRect(0, 0, 1920, 1080), rect);
  CLog::SetLogLevel(LOG_LEVEL_NORMAL);

  // One monitor: nothing to blank.
  EXPECT_TRUE(m_system->CreateBlankWindows());
  EXPECT_TRUE(m_system->GetBlankWindows().empty());
  EXPECT_FALSE(m_system->BlankNonActiveMonitors(true));

  // Hiding twice and showing once leaves the cursor visible (counter 0).
  m_system->ShowOSMouse(false);
  m_system->ShowOSMouse(false);
  m_system->ShowOSMouse(true);
  // ShowCursor returns the new counter, so 1 means it stood at 0. Had the two hides stacked, it
  // would have been at -1 and this call would return 0. The next call undoes the probe.
  EXPECT_EQ(1, compatwindow::ShowCursor(true));
  EXPECT_EQ(0, compatwindow::ShowCursor(false));

  // Letters outside ASCII would expose a lossy conversion on the way through the clipboard.
  ASSERT_TRUE(compatwindow::SetClipboardText("zwölf Äpfel"));
  EXPECT_EQ("zwölf Äpfel", CWinSystemWin32::GetClipboardText());
}

// InitWindowSystem is not called here, so the monitor list is empty and there is no primary screen
// to fall back on. Lookups then give null or an empty rectangle, and operations return false
// instead of crashing.
TEST(WinSystemWin32NoMonitor, InitFailsWithoutMonitorsAndLookupsFailSoftly)
{
  testsupport::CLogCapture log;
  CWinSystemWin32 system;
  EXPECT_EQ(nullptr, system.GetMonitor(0));
  EXPECT_TRUE(log.Has("CWinSystemWin32::GetMonitor: no monitor found for screen 0"));
  EXPECT_EQ(CRect(), system.ScreenRect(0));
  EXPECT_FALSE(system.ResizeInternal(true));
  EXPECT_FALSE(system.ChangeResolution(CDisplayResolution(), false));
  EXPECT_EQ(0, system.GetNumScreens());
  // Even without monitors the answer is a table index, not an error value.
  EXPECT_EQ(ResDesktop, system.DesktopResolution(0));
}
