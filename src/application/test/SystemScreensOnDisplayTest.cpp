// Screens of the built program as a user meets them, on a display of its
// own: system information's total uptime, kept across runs in the settings
// file; the dimming screensaver, which dims to the level set for it; Home's
// clock, which turns on the screen each minute.

#include "application/test/JsonRpcClientRun.h"
#include "application/test/PlaybackOnDisplay.h"
#include "application/test/SettledScreen.h"
#include "testsupport/JsonRpcPort.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

using namespace playbacktest;

namespace
{

class SystemScreensOnDisplayTest : public PlaybackOnDisplayTest
{
protected:
  void SetUp() override
  {
    PlaybackOnDisplayTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    // A first start writes the settings file the tests then edit.
    ASSERT_EQ(0, testsupport::RunTool(Command({"--test", m_root.Path("none.mkv")}), "", "", true,
                                      std::chrono::seconds(60)));
    m_port = testsupport::GiveJsonRpcAFreePort(UserData());
  }

  void Start()
  {
    ASSERT_NO_FATAL_FAILURE(StartOnHome(m_program));
    ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
  }

  void Quit()
  {
    Key("ctrl+q");
    ASSERT_EQ(0, m_program->Wait(60s)) << Log();
    m_program.reset();
  }

  std::string Label(const std::string& info)
  {
    return apptest::InfoLabels(m_port, {info}, m_root.Path("requests.json")).front();
  }

  int m_port = 0;
  std::optional<CRunning> m_program;
};

// The total of earlier runs, as the settings file holds it, is shown and
// stored again at the end of this run.
TEST_F(SystemScreensOnDisplayTest, TheTotalUptimeIsKeptAcrossRuns)
{
  std::string settings = ReadFile(UserData() / "guisettings.xml");
  const size_t general = settings.find("<general>");
  ASSERT_NE(std::string::npos, general) << settings;
  settings.insert(general + 9, "<systemtotaluptime>95</systemtotaluptime>");
  testsupport::WriteFile(UserData() / "guisettings.xml", settings);

  ASSERT_NO_FATAL_FAILURE(Start());
  // The texts come from a job: busy first.
  std::string total;
  EXPECT_TRUE(testsupport::Eventually(
      [&] {
        total = Label("System.TotalUptime");
        return total.find("hours") != std::string::npos;
      },
      20s))
      << total;
  EXPECT_EQ("1 hours, 35 minutes", total);
  // Home, Settings, System info beside the sections.
  for (int i = 0; i < 8; ++i)
    Key("Down");
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (Settings.xml) ------")) << Log();
  std::this_thread::sleep_for(1s);
  Key("Right");
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (SettingsSystemInfo.xml) ------")) << Log();
  std::this_thread::sleep_for(2s);
  Capture(m_xvfb.Display(), "/tmp/shots-systeminfo.png");
  ASSERT_NO_FATAL_FAILURE(Quit());
  EXPECT_NE(std::string::npos,
            ReadFile(UserData() / "guisettings.xml").find("<systemtotaluptime>95<"));
}

// Home's focused entry (Videos) in the skin's accent, dimmed by the
// screensaver after the shortest idle time to the level the user set: half
// of it is left.
TEST_F(SystemScreensOnDisplayTest, TheDimScreensaverDimsToItsLevel)
{
  // The shipped screensaver as an installation has it.
  fs::create_directory_symlink(fs::path(PEMTAR_ADDONS_DIR) / "screensaver.vrin.builtin.dim",
                               m_root / "install/addons/screensaver.vrin.builtin.dim");
  ASSERT_NO_FATAL_FAILURE(
      SetUserSettings(UserData(), {{"mode", "screensaver.vrin.builtin.dim"}, {"time", "1"}}));
  const fs::path own = UserData() / "addon_data/screensaver.vrin.builtin.dim";
  fs::create_directories(own);
  testsupport::WriteFile(own / "settings.xml",
                         "<settings><setting id=\"level\" value=\"50\"/></settings>");
  ASSERT_NO_FATAL_FAILURE(Start());
  const auto entry = [](const CScreen& screen) { return screen.At(0.2, 0.217); };
  ASSERT_TRUE(Shows([&](const CScreen& screen) { return entry(screen)[2] > 200; }, 20s)) << Log();
  const Rgb bright = entry(m_screen);
  Capture(m_xvfb.Display(), "/tmp/shots-dim-before.png");
  // One minute of no input, and the second the fade takes.
  EXPECT_TRUE(Shows([&](const CScreen& screen) { return entry(screen)[2] < bright[2] - 60; }, 90s))
      << Log();
  std::this_thread::sleep_for(2s);
  const Rgb dimmed = entry(Capture(m_xvfb.Display(), "/tmp/shots-dim-after.png"));
  for (int c = 0; c < 3; ++c)
    EXPECT_NEAR(bright[c] / 2.0, dimmed[c], 12.0) << "colour " << c << ": " << bright[c];
  ASSERT_NO_FATAL_FAILURE(Quit());
}

// An idle Home presents only the clock's region at the turn of the minute:
// the new time reaches the screen and nothing else there changes.
TEST_F(SystemScreensOnDisplayTest, TheClockTurnsOnTheScreenEachMinute)
{
  ASSERT_NO_FATAL_FAILURE(Start());
  const CScreen settled = SettledScreen(m_xvfb.Display(), m_root.Path("scratch.png"),
                                        m_root.Path("settled.png"));
  ASSERT_GT(settled.width, 0);
  const std::string before = Label("System.Time");
  // The clock's corner, as Difference leaves it out.
  const auto clockChanged = [&settled](const CScreen& screen) {
    if (screen.rgb.size() != settled.rgb.size())
      return false;
    for (int y = 0; y < screen.height * 18 / 100; ++y)
      for (int x = screen.width * 68 / 100; x < screen.width; ++x)
      {
        const size_t i = (static_cast<size_t>(y) * screen.width + x) * 3;
        for (size_t c = 0; c < 3; ++c)
          if (std::abs(static_cast<unsigned char>(screen.rgb[i + c]) -
                       static_cast<unsigned char>(settled.rgb[i + c])) > 48)
            return true;
      }
    return false;
  };
  ASSERT_TRUE(Shows(clockChanged, 90s)) << before << "\n" << Log();
  EXPECT_NE(before, Label("System.Time"));
  EXPECT_LT(Difference(m_screen, settled), 0.0005);
  ASSERT_NO_FATAL_FAILURE(Quit());
}

} // namespace
