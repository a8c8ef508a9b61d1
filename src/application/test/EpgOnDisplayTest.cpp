// The programme guide in the built program on a display of its own: File TV
// serves a guide.xml made around the current time, the guide's thread
// fetches it after the PVR manager starts, writes it to Epg11.db, and the
// program stops the thread on quitting; a start with the back-end disabled
// keeps what was stored.

#include "application/test/FileTvOnDisplay.h"

#include <gtest/gtest.h>

using namespace playbacktest;

namespace
{

std::string Sql(const fs::path& file, const std::string& sql)
{
  // Newline-ended, as the checks below are written.
  return testsupport::SqliteOutput(file.string(), sql) + "\n";
}

TEST_F(PlaybackOnDisplayTest, TheGuideIsFetchedStoredAndKept)
{
  if (!testsupport::HaveTool("sqlite3") || !testsupport::HaveTool("tv_to_text"))
    GTEST_SKIP() << "sqlite3 or xmltv-util is not installed";
  if (!fs::exists(fs::path(PEMTAR_ADDONS_DIR) / "pvr.pemtar.filetv"))
    GTEST_SKIP() << "the build has not assembled File TV";
  fs::create_directories(m_root / "tv");
  ASSERT_EQ(0,
            testsupport::RunTool({"/usr/bin/python3", PEMTAR_PVR_GUIDE_SCRIPT, m_root.Path("tv")}));
  ASSERT_NO_FATAL_FAILURE(EnableFileTv(m_root / "install/addons", UserData(),
                                       Command({"--test", m_root.Path("none.mkv")}),
                                       m_root.Path("tv")));
  ASSERT_NO_FATAL_FAILURE(SetLiveTv(UserData(), true));
  const fs::path addons = UserData() / "Database/Addons20.db";
  testsupport::WriteFile(UserData() / "advancedsettings.xml",
                         "<advancedsettings><epg><updatecheckinterval>5</updatecheckinterval>"
                         "</epg></advancedsettings>");
  const fs::path epg = UserData() / "Database/Epg11.db";
  const std::string count = "SELECT COUNT(*) FROM epgtags";

  {
    CRunning program(Command({"--debug"}, m_xvfb.Display()));
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(LogShows("EPG::CEpgContainer::Start - EPG thread started", 1, 60s)) << Log();
    ASSERT_TRUE(FindWindow());
    // 4 channels of 60 programmes, one of them inside another; written at
    // most once a minute.
    EXPECT_TRUE(testsupport::Eventually([&] { return Sql(epg, count) == "239\n"; }, 150s))
        << Sql(epg, count) << Log();
    EXPECT_EQ("4\n", Sql(epg, "SELECT COUNT(*) FROM epg"));
    EXPECT_EQ("A: It's late|Plot A: 10\nB: Café crème Ünïcode|Plot B: 11\n",
              Sql(epg, "SELECT sTitle, sPlot FROM epgtags WHERE sTitle IN ('A: It''s late', "
                       "'B: Café crème Ünïcode') ORDER BY sTitle"));
    fs::create_directories("/tmp/shots-epg");
    Capture(m_xvfb.Display(), "/tmp/shots-epg/running.png");
    Key("ctrl+q");
    EXPECT_EQ(0, program.Wait()) << Log();
  }
  EXPECT_EQ(std::string::npos, Log().find("cannot stop the update thread")) << Log();

  // Without the back-end the stored guide stays as it was.
  ASSERT_EQ(0,
            testsupport::RunTool({"sqlite3", addons.string(),
                                  "INSERT INTO disabled (addonID) VALUES ('pvr.pemtar.filetv')"}));
  {
    CRunning program(Command({"--debug"}, m_xvfb.Display()));
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
    std::this_thread::sleep_for(3s);
    Key("ctrl+q");
    EXPECT_EQ(0, program.Wait()) << Log();
  }
  EXPECT_EQ("239\n", Sql(epg, count));
}

// A channel the back-end no longer lists takes its guide with it: after a
// restart the update pass deletes the guide that lost its channel, its
// rows in Epg11.db too.
TEST_F(PlaybackOnDisplayTest, AChannelTakenOutOfTheLineupTakesItsGuideAlong)
{
  if (!testsupport::HaveTool("sqlite3"))
    GTEST_SKIP() << "sqlite3 is not installed";
  if (!fs::exists(fs::path(PEMTAR_ADDONS_DIR) / "pvr.pemtar.filetv"))
    GTEST_SKIP() << "the build has not assembled File TV";
  fs::create_directories(m_root / "tv");
  ASSERT_EQ(0,
            testsupport::RunTool({"/usr/bin/python3", PEMTAR_PVR_GUIDE_SCRIPT, m_root.Path("tv")}));
  ASSERT_NO_FATAL_FAILURE(EnableFileTv(m_root / "install/addons", UserData(),
                                       Command({"--test", m_root.Path("none.mkv")}),
                                       m_root.Path("tv")));
  ASSERT_NO_FATAL_FAILURE(SetLiveTv(UserData(), true));
  testsupport::WriteFile(UserData() / "advancedsettings.xml",
                         "<advancedsettings><epg><updatecheckinterval>5</updatecheckinterval>"
                         "</epg></advancedsettings>");
  const fs::path epg = UserData() / "Database/Epg11.db";
  const std::string charlie = "SELECT COUNT(*) FROM epgtags JOIN epg ON epgtags.idEpg = "
                              "epg.idEpg WHERE epg.sName = 'Charlie'";
  {
    CRunning program(Command({"--debug"}, m_xvfb.Display()));
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(FindWindow());
    EXPECT_TRUE(testsupport::Eventually(
        [&] { return Sql(epg, "SELECT COUNT(*) FROM epgtags") == "239\n"; }, 150s))
        << Log();
    EXPECT_NE("0\n", Sql(epg, charlie));
    EXPECT_TRUE(testsupport::Eventually(
        [&] {
          return Sql(epg, "SELECT COUNT(*) FROM lastepgscan JOIN epg ON lastepgscan.idEpg = "
                          "epg.idEpg WHERE epg.sName = 'Charlie'") == "1\n";
        },
        60s));
    Key("ctrl+q");
    EXPECT_EQ(0, program.Wait()) << Log();
  }

  // Charlie leaves the lineup; every row of its guide goes with it.
  std::string guideId = Sql(epg, "SELECT idEpg FROM epg WHERE sName = 'Charlie'");
  guideId = guideId.substr(0, guideId.find('\n'));
  ASSERT_FALSE(guideId.empty());
  std::string lineup = ReadFile(m_root / "tv/lineup.xml");
  const size_t at = lineup.find("<channel id=\"c.tv\"");
  ASSERT_NE(std::string::npos, at) << lineup;
  lineup.erase(at, lineup.find("/>", at) + 2 - at);
  testsupport::WriteFile(m_root / "tv/lineup.xml", lineup);
  CRunning program(Command({"--debug"}, m_xvfb.Display()));
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(LogShows("PVRManager - PVR::CPVRManager::Process - entering main loop", 1, 60s))
      << Log();
  EXPECT_TRUE(testsupport::Eventually([&] { return Sql(epg, charlie) == "0\n"; }, 60s))
      << Sql(epg, charlie) << Log();
  EXPECT_EQ("0\n", Sql(epg, "SELECT COUNT(*) FROM epg WHERE sName = 'Charlie'"));
  EXPECT_EQ("3\n", Sql(epg, "SELECT COUNT(*) FROM epg"));
  for (const char* table : {"epgtags", "lastepgscan"})
    EXPECT_EQ("0\n",
              Sql(epg, std::string("SELECT COUNT(*) FROM ") + table + " WHERE idEpg = " + guideId))
        << table;
  Key("ctrl+q");
  EXPECT_EQ(0, program.Wait()) << Log();
}

} // namespace
