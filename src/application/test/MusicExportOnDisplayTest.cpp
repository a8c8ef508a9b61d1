// The music library kept across versions and machines in the built program
// on a display: a library of an older version upgraded at start and listed,
// the scraped details exported to one file at a client's request or from the
// settings, and read back from the settings; the settings' clean-up, which
// asks first.

#include "application/test/JsonRpcClientRun.h"
#include "application/test/PlaybackOnDisplay.h"
#include "application/test/WebPasswordClient.h"
#include "database/Database.h"
#include "music/database/MusicDatabase.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/LoopbackListener.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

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
    return testsupport::SqliteOutput(Database(56), statement);
  }

  CVariant Call(const std::string& method, const std::string& params)
  {
    const CVariant replies = apptest::RunJsonRpcClient(
        "calls", m_port,
        {R"({"jsonrpc":"2.0","id":1,"method":")" + method + R"(","params":)" + params + "}"},
        m_root.Path("calls.json"));
    return apptest::Json(replies[0u].asString());
  }

  // An album of one song, written before the program starts.
  void AddAlbum(const std::string& name, const std::string& file)
  {
    CAdvancedSettings::GetInstance().Initialize();
    CMusicDatabase db;
    CDbConnectionSettings settings;
    settings.host = (UserData() / "Database").string();
    ASSERT_TRUE(db.Update(settings));
    CAlbum album;
    album.strAlbum = name;
    album.artistCredits = {CArtistCredit("Band", "", "")};
    CSong track;
    track.strFileName = file;
    track.strTitle = "One";
    track.artistCredits = album.artistCredits;
    album.songs = {track};
    ASSERT_TRUE(db.AddAlbum(album));
    db.Close();
  }

  // One scraped album of one song.
  void AddScrapedAlbum()
  {
    ASSERT_NO_FATAL_FAILURE(AddAlbum("Blue", m_root.Path("music/Band/Blue/one.flac")));
    ASSERT_EQ("", Sql("UPDATE album SET lastScraped='2020-01-01 00:00:00', strReview='Fine', "
                      "strMoods='Calm', iRating=4"));
  }

  // The program's own folder, the file browser's "Home folder".
  fs::path HomeFolder() const { return m_root / "home/.local/share/Mivo"; }

  std::string ExportedAlbum(const std::string& file) const
  {
    std::string album;
    testsupport::RunToolForOutput({"xmllint", "--xpath",
                                   "concat(/musicdb/album/title,'|',/musicdb/album/review,'|',"
                                   "/musicdb/album/mood,'|',/musicdb/album/rating)",
                                   file},
                                  album);
    return album.substr(0, album.find('\n'));
  }

  // Home, Settings, Music; the Menu key raises the level to the one that
  // shows the library's maintenance; then the library category's settings,
  // `downs` below the first, pressed.
  void PressMusicLibrarySetting(int downs)
  {
    ASSERT_TRUE(FindWindow());
    for (int i = 0; i < 8; ++i)
      Key("Down");
    Key("Return");
    ASSERT_TRUE(LogShows("------ Window Init (Settings.xml) ------", 1, 20s)) << Log();
    Key("Down");
    Key("Down");
    Key("Return");
    ASSERT_TRUE(LogShows("------ Window Init (SettingsCategory.xml) ------", 1, 20s)) << Log();
    Key("Menu");
    Key("Right");
    for (int i = 0; i < downs; ++i)
      Key("Down");
    Key("Return");
  }

  // The browser lists its sources by name: the mounts ("/...") first, then
  // the home folder and the four network roots.
  void EnterTheHomeFolder()
  {
    ASSERT_TRUE(LogShows("------ Window Init (FileBrowser.xml) ------")) << Log();
    std::this_thread::sleep_for(500ms);
    Key("End");
    for (int i = 0; i < 4; ++i)
      Key("Up");
    Key("Return");
    std::this_thread::sleep_for(1s);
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

// Into a folder of a music source: a client exports nowhere else.
TEST_F(MusicExportOnDisplayTest, AClientExportsTheScrapedLibraryToOneFile)
{
  ASSERT_NO_FATAL_FAILURE(AddScrapedAlbum());

  const std::string folder = m_root.Path("music/export");
  fs::create_directories(folder);
  testsupport::WriteFile(UserData() / "sources.xml",
                         "<sources><music><source><name>Music</name><path pathversion=\"1\">" +
                             m_root.Path("music") + "/</path></source></music></sources>");
  // A client that proved itself: the web server's password.
  const int web = testsupport::FreeLoopbackPort();
  ASSERT_NO_FATAL_FAILURE(SetUserSettings(UserData(), apptest::WebServerWithPassword(web)));
  CRunning program(Command({"--debug"}, m_xvfb.Display()));
  ASSERT_NO_FATAL_FAILURE(Start(program));
  ASSERT_TRUE(LogShows("WebServer: Started the webserver", 1, 60s)) << Log();
  const CVariant reply = apptest::CallWithPassword(
      web,
      R"({"jsonrpc":"2.0","id":1,"method":"AudioLibrary.Export","params":{"options":{"path":")" +
          folder + R"("}}})");
  EXPECT_EQ(reply["result"].asString(), "OK") << apptest::Compact(reply);

  const std::string file = folder + "/musicdb.xml";
  ASSERT_TRUE(testsupport::Eventually([&] { return fs::exists(file); }, 30s)) << Log();
  EXPECT_EQ(0, testsupport::RunTool({"xmllint", "--noout", file}));
  EXPECT_EQ(ExportedAlbum(file), "Blue|Fine|Calm|4");
  ASSERT_TRUE(FindWindow());
  Key("ctrl+q");
  EXPECT_EQ(0, program.Wait()) << Log();
}

// Export library asks one file or separate files ("One file" is the
// default), then the folder: the browser opens in the user's home folder,
// taken with its OK button; a toast says where the file went.
TEST_F(MusicExportOnDisplayTest, TheSettingsExportTheLibraryToOneFileInAChosenFolder)
{
  ASSERT_NO_FATAL_FAILURE(AddScrapedAlbum());
  CRunning program(Command({"--debug"}, m_xvfb.Display()));
  ASSERT_NO_FATAL_FAILURE(Start(program));

  ASSERT_NO_FATAL_FAILURE(PressMusicLibrarySetting(9));
  ASSERT_TRUE(LogShows("------ Window Init (DialogYesNo.xml) ------")) << Log();
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (FileBrowser.xml) ------")) << Log();
  std::this_thread::sleep_for(1s);
  Key("Right");
  Key("Return");
  EXPECT_TRUE(DescriptionReads("Exportedto~/musicdb.xml", 20s, ToastPlace::BelowSettings));

  const fs::path file = m_root / "home/musicdb.xml";
  ASSERT_TRUE(testsupport::Eventually([&] { return fs::exists(file); }, 30s)) << Log();
  EXPECT_EQ(0, testsupport::RunTool({"xmllint", "--noout", file.string()}));
  EXPECT_EQ(ExportedAlbum(file.string()), "Blue|Fine|Calm|4");
  Key("ctrl+q");
  EXPECT_EQ(0, program.Wait()) << Log();
}

// A library exported to one file (by a key of the user's own key map), its
// album's scraped details then lost, gets them back from Import library:
// the file chosen in the browser's home folder, its last item.
TEST_F(MusicExportOnDisplayTest, TheSettingsImportAnExportedFileBackIntoTheLibrary)
{
  ASSERT_NO_FATAL_FAILURE(AddScrapedAlbum());
  fs::create_directories(UserData() / "keymaps");
  testsupport::WriteFile(UserData() / "keymaps/export.xml",
                         "<keymap><global><keyboard><f5>ExportLibrary(music,false," +
                             HomeFolder().string() + ")</f5></keyboard></global></keymap>");
  CRunning program(Command({"--debug"}, m_xvfb.Display()));
  ASSERT_NO_FATAL_FAILURE(Start(program));
  ASSERT_TRUE(FindWindow());
  Key("F5");
  const fs::path file = HomeFolder() / "musicdb.xml";
  ASSERT_TRUE(testsupport::Eventually([&] { return fs::exists(file); }, 30s)) << Log();
  ASSERT_EQ(ExportedAlbum(file.string()), "Blue|Fine|Calm|4");

  ASSERT_EQ("", Sql("UPDATE album SET strReview='', strMoods='', iRating=0"));
  const std::string scraped = "SELECT strReview || '|' || strMoods || '|' || iRating FROM album";
  ASSERT_EQ(Sql(scraped), "||0");

  ASSERT_NO_FATAL_FAILURE(PressMusicLibrarySetting(10));
  ASSERT_NO_FATAL_FAILURE(EnterTheHomeFolder());
  Key("End");
  std::this_thread::sleep_for(500ms);
  Key("Return");
  EXPECT_TRUE(testsupport::Eventually([&] { return Sql(scraped) == "Fine|Calm|4"; }, 30s))
      << Sql(scraped) << Log();
  Key("ctrl+q");
  EXPECT_EQ(0, program.Wait()) << Log();
}

// Clean library asks first ("Yes" is the second button): "No" leaves the
// library as it is; "Yes" takes the song whose file is gone and keeps the
// one whose file is there.
TEST_F(MusicExportOnDisplayTest, TheSettingsCleanTheLibraryOnlyAfterYes)
{
  ASSERT_NO_FATAL_FAILURE(AddAlbum("Gone", m_root.Path("music/Band/Gone/one.flac")));
  const std::string kept = m_root.Path("music/Band/Kept/one.flac");
  fs::create_directories(m_root.Path("music/Band/Kept"));
  testsupport::WriteFile(kept, "");
  ASSERT_NO_FATAL_FAILURE(AddAlbum("Kept", kept));
  const std::string songs = "SELECT strPath || strFileName FROM song JOIN path USING (idPath)";
  ASSERT_EQ(Sql("SELECT count(*) FROM song"), "2");
  CRunning program(Command({"--debug"}, m_xvfb.Display()));
  ASSERT_NO_FATAL_FAILURE(Start(program));

  ASSERT_NO_FATAL_FAILURE(PressMusicLibrarySetting(8));
  ASSERT_TRUE(LogShows("------ Window Init (DialogYesNo.xml) ------", 1, 60s)) << Log();
  Key("Return");
  // The setting takes keys again once the question has gone.
  ASSERT_TRUE(LogShows("------ Window Deinit (DialogYesNo.xml) ------", 1, 60s)) << Log();
  std::this_thread::sleep_for(500ms);
  Key("Return");
  ASSERT_TRUE(LogShows("------ Window Init (DialogYesNo.xml) ------", 2, 60s)) << Log();
  EXPECT_EQ(CountOf(Log(), "Starting musicdatabase cleanup"), 0u) << Log();
  EXPECT_EQ(Sql("SELECT count(*) FROM song"), "2");
  Key("Right");
  Key("Return");
  ASSERT_TRUE(LogShows("CMusicDatabase::Cleanup: Cleaning musicdatabase done.", 1, 60s)) << Log();
  EXPECT_EQ(Sql(songs), kept);
  EXPECT_EQ(Sql("SELECT strAlbum FROM album"), "Kept");
  EXPECT_EQ(CountOf(Log(), "Starting musicdatabase cleanup"), 1u) << Log();
  Key("ctrl+q");
  EXPECT_EQ(0, program.Wait()) << Log();
}

} // namespace
