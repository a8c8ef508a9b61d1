// Live TV's upkeep in the built program as a user reaches it: Settings, PVR,
// "Clear the TV data" and "Clear the guide data" answered Yes, read back
// from the "TV" and "Epg" stores with sqlite3; and Home's power menu while
// File TV records, the login manager a stand-in on a private system bus.

#include "application/test/FileTvOnDisplay.h"
#include "database/test/SqliteTool.h"
#include "testsupport/FakeLoginManager.h"
#include "testsupport/JsonRpcPort.h"

#include <ctime>

#include <gtest/gtest.h>

using namespace playbacktest;

namespace
{

const fs::path Shots = "/tmp/shots-pvrmaintenance";

class PVRMaintenanceOnDisplayTest : public CFileTvOnDisplayTest
{
protected:
  void SetUp() override
  {
    SetUpFileTv({"sqlite3", "python3", "ffmpeg", "dbus-daemon"});
    if (IsSkipped() || HasFatalFailure())
      return;
    fs::create_directories(Shots);
    fs::create_directories(m_root.Path("tv/recordings"));
    ASSERT_EQ(0, MpegTsVideo(m_root.Path("tv/c1.ts"), 60));
    std::string lineup = "<lineup>";
    for (int i = 1; i <= 3; ++i)
      lineup += "<channel id=\"c" + std::to_string(i) + "\" name=\"Channel " + std::to_string(i) +
                "\" number=\"" + std::to_string(i) + "\" file=\"c1.ts\"/>";
    m_root.Write("tv/lineup.xml", lineup + "</lineup>");
    const std::time_t now = std::time(nullptr);
    m_root.Write("tv/guide.xml", "<tv><programme start=\"" + XmltvTime(now - 600) + "\" stop=\"" +
                                     XmltvTime(now + 3000) +
                                     "\" channel=\"c1\"><title>Morning Show</title></programme>"
                                     "</tv>");
    ASSERT_NO_FATAL_FAILURE(TurnOnLiveTv());
    m_port = testsupport::GiveJsonRpcAFreePort(UserData());
    fs::create_directories(UserData() / "keymaps");
    testsupport::WriteFile(UserData() / "keymaps/tv.xml",
                           "<keymap><global><keyboard><f7>ActivateWindow(PVRSettings)</f7>"
                           "</keyboard></global></keymap>");
    ASSERT_TRUE(m_bus.Start());
    m_logind.answers["CanPowerOff"] = "yes";
    ASSERT_TRUE(m_logind.Start(m_bus.Address()));
  }

  // Up with live TV on the test's system bus, so no power request can leave it.
  void Start(std::optional<CRunning>& program)
  {
    std::vector<std::string> command = Command({"--debug"}, m_xvfb.Display());
    command.insert(command.begin() + 2, "DBUS_SYSTEM_BUS_ADDRESS=" + m_bus.Address());
    program.emplace(command);
    ASSERT_TRUE(program->Started());
    ASSERT_TRUE(LogShows(Entered, 1, 90s)) << Log();
    ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
    ASSERT_TRUE(FindWindow());
    ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
  }

  std::string Sql(const std::string& store, const std::string& query)
  {
    return dbtest::Sqlite3((UserData() / "Database" / store).string(), query);
  }

  // Presses the key until the focused control's label is the text.
  bool StepTo(const std::string& key, const std::string& label)
  {
    for (int i = 0; i < 20; ++i)
    {
      if (Label("System.CurrentControl") == label)
        return true;
      Key(key);
      std::this_thread::sleep_for(200ms);
    }
    return false;
  }

  // The focused setting pressed and its question answered Yes.
  void PressAndAnswerYes()
  {
    const std::string asked = "------ Window Init (DialogYesNo.xml) ------";
    const size_t before = CountOf(Log(), asked);
    Key("Return");
    ASSERT_TRUE(LogShows(asked, before + 1, 20s)) << Log();
    ASSERT_TRUE(MoveTo(11, "Right"));
    Key("Return");
  }

  static constexpr const char* Entered =
      "PVRManager - PVR::CPVRManager::Process - entering main loop";
  testsupport::CPrivateSystemBus m_bus;
  testsupport::CFakeLoginManager m_logind;
};

TEST_F(PVRMaintenanceOnDisplayTest, ClearingTheDataEmptiesTheStoresAndLiveTvComesBack)
{
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(Start(program));
  const auto channels = [&] { return Sql("TV29.db", "SELECT COUNT(*) FROM channels") == "3\x1e"; };
  ASSERT_TRUE(testsupport::Eventually(channels, 60s)) << Log();
  // Marks of their own in both stores, which only a clearing removes: a
  // guide row and a channel's last-watched time.
  const auto mark = [&] {
    Sql("Epg11.db", "INSERT INTO epg (idEpg, sName, sScraperName) VALUES (9999, 'marker', 'x')");
    Sql("TV29.db", "UPDATE channels SET iLastWatched = 12345 WHERE sChannelName = 'Channel 2'");
  };
  const auto marked = [&](const std::string& store) {
    return store == "Epg11.db"
               ? Sql(store, "SELECT COUNT(*) FROM epg WHERE sName = 'marker'") == "1\x1e"
               : Sql(store, "SELECT COUNT(*) FROM channels WHERE iLastWatched = 12345") == "1\x1e";
  };
  mark();
  ASSERT_TRUE(marked("Epg11.db") && marked("TV29.db"));

  // Settings, PVR at the expert level: the general category's clearing.
  Key("F7");
  ASSERT_TRUE(LogShows("------ Window Init (SettingsCategory.xml) ------", 1, 20s)) << Log();
  Key("Menu");
  Key("Menu");
  Key("Right");
  ASSERT_TRUE(StepTo("Down", "Clear the TV data")) << Label("System.CurrentControl");
  ASSERT_NO_FATAL_FAILURE(PressAndAnswerYes());
  ASSERT_TRUE(LogShows("------ Window Init (DialogProgress.xml) ------", 1, 20s)) << Log();
  ASSERT_TRUE(LogShows(
      "PVRManager - PVR::CPVRManager::ResetDatabase - PVR and EPG database cleared", 1, 60s))
      << Log();
  ASSERT_TRUE(LogShows(Entered, 2, 90s)) << Log();
  EXPECT_FALSE(marked("Epg11.db"));
  EXPECT_FALSE(marked("TV29.db"));
  // The back-end's channels are loaded again.
  EXPECT_TRUE(testsupport::Eventually(channels, 60s));
  EXPECT_TRUE(LabelIs("PVR.BackendChannels", "3", 30s)) << Label("PVR.BackendChannels");

  EXPECT_EQ(1u, CountOf(Log(), "PVR and EPG database cleared"));

  // The guide's category: its clearing leaves channels and groups. The
  // channel's mark is made while the program is stopped: a running one
  // writes its channels back as it knows them whenever their guides change.
  Key("ctrl+q");
  ASSERT_EQ(0, program->Wait()) << Log();
  program.reset();
  Sql("TV29.db", "UPDATE channels SET iLastWatched = 12345 WHERE sChannelName = 'Channel 2'");
  const std::string stored = Sql("TV29.db", "SELECT idChannel, sChannelName FROM channels");
  ASSERT_NO_FATAL_FAILURE(Start(program));
  mark();
  ASSERT_TRUE(marked("Epg11.db") && marked("TV29.db"));
  // The settings keep the expert level the first visit chose.
  Key("F7");
  ASSERT_TRUE(LogShows("------ Window Init (SettingsCategory.xml) ------", 1, 20s)) << Log();
  ASSERT_TRUE(StepTo("Down", "Guide")) << Label("System.CurrentControl");
  Key("Right");
  ASSERT_TRUE(StepTo("Down", "Clear the guide data")) << Label("System.CurrentControl");
  ASSERT_NO_FATAL_FAILURE(PressAndAnswerYes());
  ASSERT_TRUE(
      LogShows("PVRManager - PVR::CPVRManager::ResetDatabase - EPG database cleared", 1, 60s))
      << Log();
  ASSERT_TRUE(LogShows(Entered, 2, 90s)) << Log();
  EXPECT_FALSE(marked("Epg11.db"));
  EXPECT_TRUE(marked("TV29.db"));
  EXPECT_EQ(stored, Sql("TV29.db", "SELECT idChannel, sChannelName FROM channels"));
  EXPECT_EQ(0u, CountOf(Log(), "PVR and EPG database cleared"));
  Key("ctrl+q");
  EXPECT_EQ(0, program->Wait()) << Log();
}

TEST_F(PVRMaintenanceOnDisplayTest, ShuttingDownOrQuittingAsksBeforeEndingARecording)
{
  // Recording on channel 1 since a minute ago: index, channel, start, end,
  // type, state, title.
  const long now = static_cast<long>(std::time(nullptr));
  testsupport::WriteFile(UserData() / "addon_data/pvr.pemtar.filetv/timers.txt",
                         "1 " + std::to_string(FileTvChannelUid("c1")) + " " +
                             std::to_string(now - 60) + " " + std::to_string(now + 3600) +
                             " 1 1 Evening News\n");
  std::optional<CRunning> program;
  ASSERT_NO_FATAL_FAILURE(Start(program));
  ASSERT_TRUE(testsupport::Eventually([&] { return Bool("PVR.IsRecording"); }, 60s)) << Log();

  // Home, its power item, "Shut down".
  ASSERT_TRUE(MoveTo(110, "Up"));
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (DialogButtonMenu.xml) ------", 1, 20s)) << Log();
  ASSERT_TRUE(MoveTo(4));
  EXPECT_EQ("Shut down", Label("System.CurrentControl"));
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (DialogYesNo.xml) ------", 1, 20s)) << Log();
  EXPECT_TRUE(LabelIs("Control.GetLabel(9)",
                      "\"Evening News\" on Channel 1 is being recorded. Power down anyway?"))
      << Label("Control.GetLabel(9)");
  EXPECT_EQ("Power down now?", Label("Control.GetLabel(1)"));
  EXPECT_EQ("Power down", Label("Control.GetLabel(11)"));
  std::this_thread::sleep_for(1s);
  Capture(m_xvfb.Display(), Shots / "power-asks.png");

  // No: the program and the recording go on, and nothing reached the login
  // manager.
  Key("Return");
  ASSERT_TRUE(testsupport::Eventually([&] { return !Bool("Window.IsActive(yesnodialog)"); }, 20s));
  std::this_thread::sleep_for(2s);
  EXPECT_TRUE(Bool("PVR.IsRecording"));
  EXPECT_TRUE(m_logind.Actions().empty());

  // Quitting ends the back-end's recording as well: the question, in the
  // words of quitting; no keeps the program, yes quits it.
  Key("ctrl+q");
  ASSERT_TRUE(LogShows("------ Window Init (DialogYesNo.xml) ------", 2, 20s)) << Log();
  EXPECT_TRUE(LabelIs("Control.GetLabel(9)",
                      "\"Evening News\" on Channel 1 is being recorded. Quit anyway?"))
      << Label("Control.GetLabel(9)");
  EXPECT_EQ("Quit now?", Label("Control.GetLabel(1)"));
  EXPECT_EQ("Quit", Label("Control.GetLabel(11)"));
  std::this_thread::sleep_for(1s);
  Capture(m_xvfb.Display(), Shots / "quit-asks.png");
  Key("Return");
  ASSERT_TRUE(testsupport::Eventually([&] { return !Bool("Window.IsActive(yesnodialog)"); }, 20s));
  EXPECT_FALSE(program->Wait(2s).has_value());
  EXPECT_TRUE(Bool("PVR.IsRecording"));
  Key("ctrl+q");
  ASSERT_TRUE(LogShows("------ Window Init (DialogYesNo.xml) ------", 3, 20s)) << Log();
  std::this_thread::sleep_for(1s);
  ASSERT_TRUE(MoveTo(11, "Right"));
  Key("Return");
  EXPECT_EQ(0, program->Wait()) << Log();
  EXPECT_TRUE(m_logind.Actions().empty());
}

} // namespace
