// Live TV in the built program on a display of its own: the shipped File TV
// back-end enabled through its "Addons" row, its source a folder of a
// guide and a lineup; the PVR manager starts with the program, a key lists
// its channel folders, and the PVR settings stop and start it.

#include "application/test/PlaybackOnDisplay.h"
#include "testsupport/JsonRpcPort.h"

#include <gtest/gtest.h>

using namespace playbacktest;

namespace
{

TEST_F(PlaybackOnDisplayTest, LiveTvStartsWithTheProgramAndFollowsItsSetting)
{
  if (!testsupport::HaveTool("sqlite3"))
    GTEST_SKIP() << "sqlite3 is not installed";
  if (!fs::exists(fs::path(PEMTAR_ADDONS_DIR) / "pvr.pemtar.filetv"))
    GTEST_SKIP() << "the build has not assembled File TV";
  fs::create_directory_symlink(fs::path(PEMTAR_ADDONS_DIR) / "pvr.pemtar.filetv",
                               m_root / "install/addons/pvr.pemtar.filetv");
  // Eight TV channels, two of them in a group, one with a guide name.
  std::string lineup = "<lineup>";
  for (int i = 1; i <= 8; ++i)
    lineup += "<channel id=\"c" + std::to_string(i) + "\" name=\"Channel " + std::to_string(i) +
              "\" number=\"" + std::to_string(10 + i) + "\">" +
              (i <= 2 ? "<group>News</group>" : "") + "</channel>";
  lineup += "</lineup>";
  m_root.Write("tv/lineup.xml", lineup);
  m_root.Write("tv/guide.xml", "<tv><channel id=\"c1\"><display-name>Channel 1</display-name>"
                               "</channel></tv>");

  // A first run makes the settings and the "Addons" store, where the shipped
  // back-end starts disabled.
  ASSERT_EQ(0, testsupport::RunTool(Command({"--test", m_root.Path("none.mkv")}), "", "", true,
                                    std::chrono::seconds(60)));
  const int port = testsupport::GiveJsonRpcAFreePort(UserData());
  const fs::path addons = UserData() / "Database/Addons20.db";
  ASSERT_EQ(0, testsupport::RunTool({"sqlite3", addons.string(),
                                     "DELETE FROM disabled WHERE addonID='pvr.pemtar.filetv'"}));
  fs::create_directories(UserData() / "addon_data/pvr.pemtar.filetv");
  fs::create_directories(UserData() / "keymaps");
  testsupport::WriteFile(UserData() / "addon_data/pvr.pemtar.filetv/settings.xml",
                         "<settings><setting id=\"source\" value=\"" + m_root.Path("tv") +
                             "\"/></settings>");
  std::string settings = ReadFile(UserData() / "guisettings.xml");
  const size_t at = settings.find("<enabled", settings.find("<pvrmanager>"));
  ASSERT_NE(std::string::npos, at) << settings;
  settings.replace(at, settings.find("</enabled>", at) + 10 - at, "<enabled>true</enabled>");
  testsupport::WriteFile(UserData() / "guisettings.xml", settings);
  testsupport::WriteFile(UserData() / "keymaps/tv.xml",
                         "<keymap><global><keyboard>"
                         "<f5>ActivateWindow(Videos,pvr://channels/tv/)</f5>"
                         "<f6>ActivateWindow(Videos,\"pvr://channels/tv/All channels/\")</f6>"
                         "<f7>ActivateWindow(PVRSettings)</f7>"
                         "</keyboard></global></keymap>");
  const fs::path shots = "/tmp/shots-pvrmanager";
  fs::create_directories(shots);
  const std::string entered = "PVRManager - PVR::CPVRManager::Process - entering main loop";

  {
    CRunning program(Command({"--debug"}, m_xvfb.Display()));
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(LogShows(entered, 1, 60s)) << Log();
    ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
    ASSERT_TRUE(FindWindow());
    ASSERT_TRUE(apptest::JsonRpcPortListening(port)) << Log();
    std::this_thread::sleep_for(1s);
    Key("F5");
    ASSERT_TRUE(LogShows("CGUIMediaWindow::GetDirectory (pvr://channels/tv/)", 1, 20s)) << Log();
    ASSERT_TRUE(ListTakesKeys(port)) << Log();
    Capture(m_xvfb.Display(), shots / "groups.png");
    Key("F6");
    ASSERT_TRUE(LogShows("CGUIMediaWindow::GetDirectory (pvr://channels/tv/All channels/)", 1, 20s))
        << Log();
    ASSERT_TRUE(ListTakesKeys(port)) << Log();
    Capture(m_xvfb.Display(), shots / "channels.png");
    EXPECT_EQ(std::string::npos, Log().find("CGUIMediaWindow::GetDirectory(pvr://")) << Log();

    // The channels the listing came from, with their numbers, as the lineup
    // has them, once the manager has stored them.
    std::string stored;
    std::string expected;
    for (int i = 1; i <= 8; ++i)
      expected += "Channel " + std::to_string(i) + "|" + std::to_string(i) + "\n";
    EXPECT_TRUE(testsupport::Eventually(
        [&] {
          stored.clear();
          testsupport::RunToolForOutput(
              {"sqlite3", (UserData() / "Database/TV29.db").string(),
               "SELECT c.sChannelName, m.iChannelNumber FROM channels c JOIN "
               "map_channelgroups_channels m ON m.idChannel = c.idChannel JOIN channelgroups g ON "
               "g.idGroup = m.idGroup WHERE g.iGroupType = 1 AND c.bIsRadio = 0 ORDER BY "
               "m.iChannelNumber"},
              stored, true);
          return stored == expected;
        },
        20s))
        << stored;

    // PVR settings: the switch is the first setting of the first category.
    Key("F7");
    ASSERT_TRUE(LogShows("------ Window Init (SettingsCategory.xml) ------", 1, 20s)) << Log();
    Key("Right");
    Key("Return");
    ASSERT_TRUE(LogShows("PVRManager - stopping", 1, 20s)) << Log();
    EXPECT_EQ(1u, CountOf(Log(), "PVRManager - stopping"));
    // Stopped, the folder lists nothing.
    Key("F6");
    ASSERT_TRUE(
        LogShows("CGUIMediaWindow::GetDirectory(pvr://channels/tv/All channels/) failed", 1, 20s))
        << Log();
    Key("F7");
    ASSERT_TRUE(LogShows("------ Window Init (SettingsCategory.xml) ------", 2, 20s)) << Log();
    Key("Right");
    // On, off at once while it loads, and on again: the stop runs on the
    // main thread while the manager thread may be waiting for it.
    Key("Return");
    Key("Return");
    Key("Return");
    ASSERT_TRUE(LogShows(entered, 2, 30s)) << Log();
    // The last word is a start.
    EXPECT_TRUE(testsupport::Eventually(
        [&] {
          const std::string log = Log();
          return log.rfind(entered) > log.rfind("PVRManager - stopping");
        },
        10s))
        << Log();
    Key("ctrl+q");
    EXPECT_EQ(0, program.Wait()) << Log();
  }

  // The next start loads the stored groups again. Its log takes the old
  // one's place only once it runs, so the old one goes first.
  fs::remove(m_root / "home/.local/share/Mivo/pemtar.log");
  {
    CRunning program(Command({"--debug"}, m_xvfb.Display()));
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(LogShows(entered, 1, 60s)) << Log();
    ASSERT_TRUE(FindWindow());
    Key("ctrl+q");
    EXPECT_EQ(0, program.Wait()) << Log();
  }
  EXPECT_EQ(std::string::npos, Log().find("failed to load PVR data")) << Log();
}

} // namespace
