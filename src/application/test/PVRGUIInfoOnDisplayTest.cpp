// The skins' live-TV labels in the built program on a display of its own:
// the shipped File TV back-end with a lineup, two recordings and two timers;
// the "pvr." labels read over JSON-RPC and the PVR page of System info.

#include "application/test/JsonRpcClientRun.h"
#include "application/test/PlaybackOnDisplay.h"
#include "testsupport/JsonRpcPort.h"

#include <ctime>

#include <gtest/gtest.h>

using namespace playbacktest;

namespace
{

class PVRGUIInfoOnDisplayTest : public PlaybackOnDisplayTest
{
protected:
  std::string Label(int port, const std::string& info)
  {
    const CVariant replies = apptest::RunJsonRpcClient(
        "calls", port,
        {R"({"jsonrpc":"2.0","id":1,"method":"VRIN.GetInfoLabels","params":{"labels":[")" + info +
         "\"]}}"},
        m_root.Path("requests.json"));
    return apptest::Json(replies[0u].asString())["result"][info].asString();
  }
};

TEST_F(PVRGUIInfoOnDisplayTest, SystemInfoShowsTheBackEndsFigures)
{
  if (!testsupport::HaveTool("sqlite3") || !testsupport::HaveTool("python3"))
    GTEST_SKIP() << "sqlite3 or python3 is not installed";
  if (!fs::exists(fs::path(PEMTAR_ADDONS_DIR) / "pvr.pemtar.filetv"))
    GTEST_SKIP() << "the build has not assembled File TV";
  fs::create_directory_symlink(fs::path(PEMTAR_ADDONS_DIR) / "pvr.pemtar.filetv",
                               m_root / "install/addons/pvr.pemtar.filetv");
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

  ASSERT_EQ(0, testsupport::RunTool(Command({"--test", m_root.Path("none.mkv")}), "", "", true,
                                    std::chrono::seconds(60)));
  const int port = testsupport::GiveJsonRpcAFreePort(UserData());
  const fs::path addons = UserData() / "Database/Addons20.db";
  ASSERT_EQ(0, testsupport::RunTool({"sqlite3", addons.string(),
                                     "DELETE FROM disabled WHERE addonID='pvr.pemtar.filetv'"}));
  const fs::path profile = UserData() / "addon_data/pvr.pemtar.filetv";
  fs::create_directories(profile);
  testsupport::WriteFile(profile / "settings.xml", "<settings><setting id=\"source\" value=\"" +
                                                       m_root.Path("tv") + "\"/></settings>");
  // Two timers tomorrow: index, channel, start, end, type, state, title.
  const long tomorrow = static_cast<long>(std::time(nullptr)) + 86400;
  testsupport::WriteFile(profile / "timers.txt",
                         "1 1 " + std::to_string(tomorrow) + " " + std::to_string(tomorrow + 600) +
                             " 1 1 Morning\n2 2 " + std::to_string(tomorrow + 3600) + " " +
                             std::to_string(tomorrow + 4200) + " 1 1 Noon\n");
  std::string settings = ReadFile(UserData() / "guisettings.xml");
  const size_t at = settings.find("<enabled", settings.find("<pvrmanager>"));
  ASSERT_NE(std::string::npos, at) << settings;
  settings.replace(at, settings.find("</enabled>", at) + 10 - at, "<enabled>true</enabled>");
  testsupport::WriteFile(UserData() / "guisettings.xml", settings);
  fs::create_directories(UserData() / "keymaps");
  testsupport::WriteFile(UserData() / "keymaps/info.xml",
                         "<keymap><global><keyboard><f5>ActivateWindow(SystemInfo)</f5>"
                         "</keyboard></global></keymap>");
  const fs::path shots = "/tmp/shots-pvrguiinfo";
  fs::create_directories(shots);

  CRunning program(Command({"--debug"}, m_xvfb.Display()));
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(LogShows("PVRManager - PVR::CPVRManager::Process - entering main loop", 1, 60s))
      << Log();
  ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
  ASSERT_TRUE(FindWindow());

  // The labels come from the snapshot the "PVRGUIInfo" thread keeps.
  ASSERT_TRUE(testsupport::Eventually(
      [&] { return Label(port, "PVR.BackendName") == "Pemtar File TV"; }, 30s))
      << Log();
  EXPECT_EQ("6", Label(port, "PVR.BackendChannels"));
  EXPECT_EQ("2", Label(port, "PVR.BackendRecordings"));
  EXPECT_EQ("2", Label(port, "PVR.BackendTimers"));
  EXPECT_EQ("0", Label(port, "PVR.BackendDeletedRecordings"));
  EXPECT_EQ("1 of 1", Label(port, "PVR.BackendNumber"));
  EXPECT_EQ("0.1.0", Label(port, "PVR.BackendVersion"));
  EXPECT_EQ(m_root.Path("tv"), Label(port, "PVR.BackendHost"));
  EXPECT_NE(std::string::npos, Label(port, "PVR.BackendDiskSpace").find(" free of "));
  EXPECT_EQ("Morning", Label(port, "PVR.NextRecordingTitle"));
  EXPECT_EQ("", Label(port, "PVR.NowRecordingTitle"));

  // System info, its last page: the PVR figures.
  Key("F5");
  ASSERT_TRUE(LogShows("------ Window Init (SettingsSystemInfo.xml) ------", 1, 20s)) << Log();
  Key("Up");
  Key("Up");
  // The page's lines, as the screenshot shows them.
  ASSERT_TRUE(testsupport::Eventually(
      [&] { return Label(port, "Control.GetLabel(4)") == "Back-end: Pemtar File TV"; }, 20s))
      << Label(port, "Control.GetLabel(4)");
  EXPECT_EQ("Back-end number: 1 of 1", Label(port, "Control.GetLabel(2)"));
  EXPECT_EQ("Channels: 6", Label(port, "Control.GetLabel(8)"));
  EXPECT_EQ("Recordings: 2", Label(port, "Control.GetLabel(9)"));
  EXPECT_EQ("Timers: 2", Label(port, "Control.GetLabel(11)"));
  std::this_thread::sleep_for(1s);
  Capture(m_xvfb.Display(), shots / "systeminfo-pvr.png");
  Key("ctrl+q");
  EXPECT_EQ(0, program.Wait()) << Log();
  EXPECT_EQ(std::string::npos, Log().find("Info pvr.")) << "no pvr. info waits";
}

} // namespace
