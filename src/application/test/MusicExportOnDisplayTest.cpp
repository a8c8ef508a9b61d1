// The music library kept across versions and machines in the built program
// on a display: a library of an older version upgraded at start and listed,
// and the scraped details exported to one file at a client's request.

#include "application/test/JsonRpcClientRun.h"
#include "application/test/PlaybackOnDisplay.h"
#include "database/Database.h"
#include "music/database/MusicDatabase.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/LoopbackListener.h"

#include <gtest/gtest.h>

#include <string>

using namespace playbacktest;

namespace
{

class MusicExportOnDisplayTest : public PlaybackOnDisplayTest
{
protected:
  void SetUp() override
  {
    PlaybackOnDisplayTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    for (const char* tool : {"sqlite3", "xmllint", "/usr/bin/python3"})
      if (!testsupport::HaveTool(tool))
        GTEST_SKIP() << tool << " is not installed";
    ASSERT_NO_FATAL_FAILURE(SoundToFile("sound.wav"));
    m_port = testsupport::FreeLoopbackPort();
    testsupport::WriteFile(UserData() / "advancedsettings.xml",
                           "<advancedsettings><audio><filesinkfolder>" + m_root.Path("sound") +
                               "</filesinkfolder></audio><jsonrpc><tcpport>" +
                               std::to_string(m_port) + "</tcpport></jsonrpc></advancedsettings>");
  }

  std::string Database(int version) const
  {
    return (UserData() / ("Database/ZeZovod" + std::to_string(version) + ".db")).string();
  }

  std::string Sql(const std::string& statement) const
  {
    std::string out;
    testsupport::RunToolForOutput({"sqlite3", "-cmd", ".timeout 5000", Database(56), statement},
                                  out, true);
    while (!out.empty() && out.back() == '\n')
      out.pop_back();
    return out;
  }

  CVariant Call(const std::string& method, const std::string& params)
  {
    const CVariant replies = apptest::RunJsonRpcClient(
        "calls", m_port,
        {R"({"jsonrpc":"2.0","id":1,"method":")" + method + R"(","params":)" + params + "}"},
        m_root.Path("calls.json"));
    return apptest::Json(replies[0u].asString());
  }

  void Start(CRunning& program)
  {
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(LogShows("------ Window Init (Home.xml) ------", 1, 60s)) << Log();
    ASSERT_TRUE(apptest::JsonRpcPortListening(m_port)) << Log();
  }

  int m_port = 0;
};

TEST_F(MusicExportOnDisplayTest, AVersion53LibraryIsUpgradedAtStartAndListed)
{
  fs::remove(Database(56));
  ASSERT_EQ(0, testsupport::RunTool({"/usr/bin/python3",
                                     std::string(PEMTAR_SOURCE_DIR) +
                                         "/src/music/database/test/data/make_old_library.py",
                                     Database(53), "53"}));
  CRunning program(Command({"--debug"}, m_xvfb.Display()));
  ASSERT_NO_FATAL_FAILURE(Start(program));
  EXPECT_TRUE(LogShows("Update to version 56 successful")) << Log();
  EXPECT_EQ(Sql("SELECT idVersion FROM version"), "56");
  EXPECT_EQ(Sql("SELECT strReleaseType FROM album ORDER BY idAlbum"), "album\nsingle\nsingle");

  const CVariant reply = Call("AudioLibrary.GetAlbums", R"({"properties":["title"]})");
  ASSERT_TRUE(reply.isMember("result")) << apptest::Compact(reply);
  std::string titles;
  for (auto it = reply["result"]["albums"].arrayBegin(); it != reply["result"]["albums"].arrayEnd();
       ++it)
    titles += (*it)["title"].asString() + ";";
  EXPECT_NE(titles.find("First;"), std::string::npos) << apptest::Compact(reply);
  EXPECT_TRUE(fs::exists(Database(53))) << "the old file stays for the old version";
  ASSERT_TRUE(FindWindow());
  Key("ctrl+q");
  EXPECT_EQ(0, program.Wait()) << Log();
}

TEST_F(MusicExportOnDisplayTest, AClientExportsTheScrapedLibraryToOneFile)
{
  {
    CAdvancedSettings::GetInstance().Initialize();
    CMusicDatabase db;
    CDbConnectionSettings settings;
    settings.host = (UserData() / "Database").string();
    ASSERT_TRUE(db.Update(settings));
    CAlbum album;
    album.strAlbum = "Blue";
    album.artistCredits = {CArtistCredit("Band", "", "")};
    CSong track;
    track.strFileName = m_root.Path("music/Band/Blue/one.flac");
    track.strTitle = "One";
    track.artistCredits = album.artistCredits;
    album.songs = {track};
    ASSERT_TRUE(db.AddAlbum(album));
    db.Close();
  }
  ASSERT_EQ("", Sql("UPDATE album SET lastScraped='2020-01-01 00:00:00', strReview='Fine', "
                    "strMoods='Calm', iRating=4"));

  const std::string folder = m_root.Path("export");
  fs::create_directories(folder);
  CRunning program(Command({"--debug"}, m_xvfb.Display()));
  ASSERT_NO_FATAL_FAILURE(Start(program));
  const CVariant reply = Call("AudioLibrary.Export", R"({"options":{"path":")" + folder + R"("}})");
  EXPECT_EQ(reply["result"].asString(), "OK") << apptest::Compact(reply);

  const std::string file = folder + "/musicdb.xml";
  ASSERT_TRUE(testsupport::Eventually([&] { return fs::exists(file); }, 30s)) << Log();
  EXPECT_EQ(0, testsupport::RunTool({"xmllint", "--noout", file}));
  std::string review;
  testsupport::RunToolForOutput({"xmllint", "--xpath",
                                 "concat(/musicdb/album/title,'|',/musicdb/album/review,'|',"
                                 "/musicdb/album/mood,'|',/musicdb/album/rating)",
                                 file},
                                review);
  EXPECT_EQ(review.substr(0, review.find('\n')), "Blue|Fine|Calm|4");
  ASSERT_TRUE(FindWindow());
  Key("ctrl+q");
  EXPECT_EQ(0, program.Wait()) << Log();
}

} // namespace
