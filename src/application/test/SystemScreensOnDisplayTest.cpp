// Screens of the built program that report on the program itself, on a
// display of its own: system information's total uptime, kept across runs
// in the settings file.

#include "application/test/JsonRpcClientRun.h"
#include "application/test/PlaybackOnDisplay.h"
#include "testsupport/JsonRpcPort.h"

#include <gtest/gtest.h>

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
    m_program.emplace(Command({"--debug"}, m_xvfb.Display()));
    ASSERT_TRUE(m_program->Started());
    ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
    ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
    ASSERT_TRUE(FindWindow());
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

} // namespace
