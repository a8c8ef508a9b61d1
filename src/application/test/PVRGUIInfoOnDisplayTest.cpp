// The skins' live-TV labels in the built program on a display of its own:
// the shipped File TV back-end with a lineup, two recordings and two timers;
// the "pvr." labels read over JSON-RPC and the PVR page of System info.

#include "application/test/FileTvOnDisplay.h"
#include "testsupport/InternetCheck.h"
#include "testsupport/JsonRpcPort.h"

#include <ctime>

#include <gtest/gtest.h>

using namespace playbacktest;

namespace
{

class PVRGUIInfoOnDisplayTest : public CFileTvOnDisplayTest
{
protected:
  void SetUp() override { SetUpFileTv({"sqlite3", "python3"}); }
};

TEST_F(PVRGUIInfoOnDisplayTest, SystemInfoShowsTheBackEndsFigures)
{
  std::string lineup = "<lineup>";
  for (int i = 1; i <= 6; ++i)
    lineup += "<channel id=\"c" + std::to_string(i) + "\" name=\"Channel " + std::to_string(i) +
              "\" number=\"" + std::to_string(i) + "\"/>";
  lineup += "</lineup>";
  m_root.Write("tv/lineup.xml", lineup);
  m_root.Write("tv/guide.xml", "<tv/>");
  for (const char* name : {"news", "film"})
    m_root.Write(std::string("tv/recordings/") + name + ".xml",
                 std::string("<recording><title>") + name +
                     "</title><channel>Channel 1</channel><duration>600</duration></recording>");

  ASSERT_NO_FATAL_FAILURE(TurnOnLiveTv());
  m_port = testsupport::GiveJsonRpcAFreePort(UserData());
  const fs::path profile = UserData() / "addon_data/pvr.pemtar.filetv";
  // Two timers tomorrow: index, channel, start, end, type, state, title.
  const long tomorrow = static_cast<long>(std::time(nullptr)) + 86400;
  testsupport::WriteFile(profile / "timers.txt",
                         "1 1 " + std::to_string(tomorrow) + " " + std::to_string(tomorrow + 600) +
                             " 1 1 Morning\n2 2 " + std::to_string(tomorrow + 3600) + " " +
                             std::to_string(tomorrow + 4200) + " 1 1 Noon\n");
  testsupport::CheckInternetOnLoopback(UserData());
  fs::create_directories(UserData() / "keymaps");
  testsupport::WriteFile(UserData() / "keymaps/info.xml",
                         "<keymap><global><keyboard><f5>ActivateWindow(SystemInfo)</f5>"
                         "</keyboard></global></keymap>");
  const fs::path shots = "/tmp/shots-pvrguiinfo";
  fs::create_directories(shots);

  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(Launch(program));
  ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();

  // The labels come from the snapshot the "PVRGUIInfo" thread keeps.
  ASSERT_TRUE(
      testsupport::Eventually([&] { return Label("PVR.BackendName") == "Pemtar File TV"; }, 30s))
      << Log();
  EXPECT_EQ("6", Label("PVR.BackendChannels"));
  EXPECT_EQ("2", Label("PVR.BackendRecordings"));
  EXPECT_EQ("2", Label("PVR.BackendTimers"));
  EXPECT_EQ("0", Label("PVR.BackendDeletedRecordings"));
  EXPECT_EQ("1 of 1", Label("PVR.BackendNumber"));
  EXPECT_EQ("0.1.0", Label("PVR.BackendVersion"));
  EXPECT_EQ(m_root.Path("tv"), Label("PVR.BackendHost"));
  EXPECT_NE(std::string::npos, Label("PVR.BackendDiskSpace").find(" free of "));
  EXPECT_EQ("Morning", Label("PVR.NextRecordingTitle"));
  EXPECT_EQ("", Label("PVR.NowRecordingTitle"));

  // System info, its last page: the PVR figures.
  Key("F5");
  ASSERT_TRUE(LogShows("------ Window Init (SettingsSystemInfo.xml) ------", 1, 20s)) << Log();
  Key("Up");
  Key("Up");
  // The page's lines, as the screenshot shows them.
  ASSERT_TRUE(testsupport::Eventually(
      [&] { return Label("Control.GetLabel(4)") == "Back-end: Pemtar File TV"; }, 20s))
      << Label("Control.GetLabel(4)");
  EXPECT_EQ("Back-end number: 1 of 1", Label("Control.GetLabel(2)"));
  EXPECT_EQ("Channels: 6", Label("Control.GetLabel(8)"));
  EXPECT_EQ("Recordings: 2", Label("Control.GetLabel(9)"));
  EXPECT_EQ("Timers: 2", Label("Control.GetLabel(11)"));
  std::this_thread::sleep_for(1s);
  Capture(m_xvfb.Display(), shots / "systeminfo-pvr.png");
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
  EXPECT_EQ(std::string::npos, Log().find("Info pvr.")) << "no pvr. info waits";
}

} // namespace
