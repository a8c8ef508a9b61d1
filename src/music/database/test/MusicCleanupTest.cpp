// The clean-up over a library stored through the writers, with song files
// made in a folder of the test's own and removed again, read back with the
// sqlite3 tool.

#include "commands/AnnouncementManager.h"
#include "core/Log.h"
#include "core/Variant.h"
#include "filesystem/File.h"
#include "filesystem/protocols/NfsConnection.h"
#include "music/database/MusicDatabaseServices.h"
#include "music/database/test/MusicDatabaseFixture.h"
#include "settings/MediaSourceSettings.h"
#include "testsupport/LogCapture.h"
#include "testsupport/NfsServer.h"
#include "testsupport/ScopedServices.h"

#include <filesystem>
#include <fstream>
#include <mutex>

namespace
{

using musicdbtest::Rows;

// Listener that keeps the clean-up messages in arrival order, so a test can compare the whole
// sequence at once. The lock covers both methods, which lets an announcement arrive on another
// thread than the one that takes the list.
class CCleanAnnouncements : public ANNOUNCEMENT::IAnnouncer
{
public:
  void Announce(ANNOUNCEMENT::AnnouncementFlag flag, const std::string& sender,
                const std::string& message, const CVariant&) override
  {
    // With a start position of 0, rfind can match only at the very beginning, so it gives 0 for a
    // message such as "OnCleanStarted" and npos otherwise; a non-zero result therefore means "not
    // a clean-up message".
    if (flag != ANNOUNCEMENT::AudioLibrary || sender != "vrin" || message.rfind("OnClean", 0))
      return;
    std::scoped_lock lock(m_lock);
    m_messages.push_back(message);
  }
  std::vector<std::string> Take()
  {
    // The exchange empties the list as it hands it over, so a second call reports only what came
    // in since the first. The loop over failing steps relies on this.
    std::scoped_lock lock(m_lock);
    return std::exchange(m_messages, {});
  }

private:
  std::mutex m_lock;
  std::vector<std::string> m_messages;
};

class MusicCleanupTest : public musicdbtest::MusicDatabaseFixture
{
protected:
  void SetUp() override
  {
    MusicDatabaseFixture::SetUp();
    ASSERT_TRUE(m_tree.IsValid());
    ANNOUNCEMENT::CAnnouncementManager::GetInstance().AddAnnouncer(&m_announcements);
    // The sources are process-wide and decide whether a missing file counts as gone or as
    // unreachable, so a source left by another test would change the results here.
    CMediaSourceSettings::Get().Clear();
  }
  void TearDown() override
  {
    CMediaSourceSettings::Get().Clear();
    // The manager was given the address of a member, so the listener has to be withdrawn before
    // the fixture is destroyed.
    ANNOUNCEMENT::CAnnouncementManager::GetInstance().RemoveAnnouncer(&m_announcements);
    MusicDatabaseFixture::TearDown();
  }

  // Plain concatenation, so a trailing slash survives: Tree("Deep/") stays in the folder form that
  // the path table is compared with. Nothing is created on disk.
  std::string Tree(const std::string& relative) const { return m_tree.Folder() + relative; }
  // Makes the parent folders first, because an ofstream does not create them. The temporary stream
  // closes at the end of its statement, so the file is complete when the path is returned.
  std::string Touch(const std::string& relative) const
  {
    const std::filesystem::path path = m_tree.Path(relative);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "x";
    return path.string();
  }
  // One album of songs by one artist; the files are made.
  int Album(const std::string& name, const std::string& artist,
            const std::vector<std::string>& files, const std::string& genre = "Rock",
            bool makeFiles = true)
  {
    CAlbum album;
    album.strAlbum = name;
    album.genre = {genre};
    album.artistCredits = {CArtistCredit(artist, "", "")};
    int track = 0;
    for (const std::string& file : files)
    {
      CSong song;
      song.strFileName = makeFiles ? Touch(file) : Tree(file);
      song.strTitle = file;
      song.iTrack = ++track;
      song.genre = {genre};
      song.artistCredits = {CArtistCredit(artist, "", "")};
      album.songs.push_back(song);
    }
    // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
    // function that returns an int.
    EXPECT_TRUE(Db().AddAlbum(album));
    return album.idAlbum;
  }

  testsupport::CTempFolder m_tree{"pemtar-musicclean"};
  CCleanAnnouncements m_announcements;
};

TEST_F(MusicCleanupTest, GoneFilesTakeTheirSongsAndWhatNothingElseHolds)
{
  // Loses b.mp3 but keeps a.mp3, so the album row has to survive, and with the same id.
  const int kept = Album("Kept", "Keeper", {"Deep/Inner/a.mp3", "Deep/Inner/b.mp3"});
  // Leaver and the genre Noise are used by this album alone; with c.mp3 gone, nothing holds the
  // album, the artist or the genre any more.
  Album("Gone", "Leaver", {"Leaf/c.mp3"}, "Noise");
  // Only an album artist, and a genre only an album has.
  CAlbum albumOnly;
  albumOnly.strAlbum = "Credits";
  albumOnly.genre = {"AlbumGenre"};
  // Sleeve is credited on the album but on no song, while the song below names Keeper. Sleeve thus
  // survives only if the clean-up also looks at album credits.
  albumOnly.artistCredits = {CArtistCredit("Sleeve", "", "")};
  CSong song;
  song.strFileName = Touch("Sleeve/s.mp3");
  song.strTitle = "s";
  song.artistCredits = {CArtistCredit("Keeper", "", "")};
  albumOnly.songs.push_back(song);
  ASSERT_TRUE(Db().AddAlbum(albumOnly));
  ASSERT_TRUE(Db().AddAlbumGenre(Db().AddGenre("AlbumGenre"), albumOnly.idAlbum, 0));
  // A folder holding no song of its own but one below it, with a name
  // whose bytes outnumber its characters.
  ASSERT_GE(Db().AddPath(Tree("Deep/")), 0);
  Album("Ærø", "Keeper", {"Ærø/Øst/x.mp3"});
  ASSERT_GE(Db().AddPath(Tree("Ærø/")), 0);
  ASSERT_GE(Db().AddPath(Tree("Ærø/Ø/")), 0);

  std::filesystem::remove(m_tree.Path("Deep/Inner/b.mp3"));
  std::filesystem::remove_all(m_tree.Path("Leaf"));

  // 317 is the result of the runs here that complete; a failed step gives a different number, as
  // the test of failing steps shows.
  EXPECT_EQ(Db().Cleanup(false), 317);

  EXPECT_EQ(Sql("SELECT strFileName FROM song ORDER BY strFileName"),
            (Rows{{"a.mp3"}, {"s.mp3"}, {"x.mp3"}}));
  EXPECT_EQ(Sql("SELECT strAlbum FROM album ORDER BY strAlbum"),
            (Rows{{"Credits"}, {"Kept"}, {"Ærø"}}));
  EXPECT_EQ(Sql("SELECT idAlbum FROM album WHERE strAlbum='Kept'"), (Rows{{std::to_string(kept)}}));
  EXPECT_EQ(Sql("SELECT strArtist FROM artist ORDER BY strArtist"), (Rows{{"Keeper"}, {"Sleeve"}}));
  EXPECT_EQ(Sql("SELECT strGenre FROM genre ORDER BY strGenre"), (Rows{{"AlbumGenre"}, {"Rock"}}));
  // The empty leaf and the prefix that only looks alike in bytes go; the
  // parents of song folders stay.
  const Rows paths = Sql("SELECT strPath FROM path ORDER BY strPath");
  // "Ærø/Ø/" is absent although "Ærø/Øst/" shares its start up to the slash. In UTF-8 "Ærø/Ø/" has
  // 6 characters but 9 bytes, so a prefix compared with the wrong unit of length would give
  // another answer.
  const Rows expected{{Tree("Deep/")},
                      {Tree("Deep/Inner/")},
                      {Tree("Sleeve/")},
                      {Tree("Ærø/")},
                      {Tree("Ærø/Øst/")}};
  EXPECT_EQ(paths, expected);
  EXPECT_EQ(m_announcements.Take(),
            (std::vector<std::string>{"OnCleanStarted", "OnCleanFinished"}));
}

TEST_F(MusicCleanupTest, SongsAreCheckedInPagesOfAThousandThatSkipNone)
{
  std::vector<std::string> files;
  for (int i = 0; i < 2500; ++i)
    files.push_back("Many/" + std::to_string(i) + ".mp3");
  // One transaction around the whole write, because committing many SQLite inserts piecemeal is
  // slow.
  Db().BeginTransaction();
  Album("Many", "Crowd", files);
  Db().CommitTransaction();
  // The names start at 0, so 7.mp3 is the eighth song written and falls in the first page.
  std::filesystem::remove(m_tree.Path("Many/7.mp3"));

  testsupport::CLogCapture log;
  CLog::SetLogLevel(LOG_LEVEL_DEBUG);
  EXPECT_EQ(Db().Cleanup(false), 317);
  // 2500 songs in pages of 1000 give 1 to 1000, 1001 to 2000 and 2001 to 2500, hence three lines.
  EXPECT_EQ(log.Count("Checking songs from song ID list: ("), 3u);
  EXPECT_TRUE(log.Has("Checking songs from song ID list: (1,2,3,"));
  // Song 7 going in the first page shifts nothing: 1001 is checked.
  EXPECT_TRUE(log.Has("Checking songs from song ID list: (1001,"));
  EXPECT_TRUE(log.Has("Checking songs from song ID list: (2001,"));
  EXPECT_TRUE(log.Has(",2500)"));
  EXPECT_EQ(Sql("SELECT count(*) FROM song"), (Rows{{"2499"}}));
  EXPECT_TRUE(log.Has("CMusicDatabase::Cleanup: Cleaning musicdatabase done. Operation took "));
}

TEST_F(MusicCleanupTest, AFailedStepRollsBackAndStillAnnouncesTheEnd)
{
  struct Case
  {
    const char* drop;
    int result;
  };
  // Each case drops a table that one step needs, so the clean-up fails at that step and returns
  // that step's number.
  for (const Case& c : {Case{"DROP TABLE song", 319}, Case{"DROP TABLE album_artist", 321},
                        Case{"DROP TABLE album_genre", 323}})
  {
    SCOPED_TRACE(c.drop);
    Album("A", "B", {"f/a.mp3", "f/b.mp3"});
    // Gives the song step a row to delete, without which the later count could not show a
    // rollback.
    std::filesystem::remove(m_tree.Path("f/b.mp3"));
    // The table is dropped from outside by the sqlite3 tool, so the fixture's own connection is
    // closed and marked as closed first.
    Db().Close();
    m_opened = false;
    EXPECT_EQ(Run(std::string(c.drop) + ";"), "");
    EXPECT_EQ(Db().Cleanup(false), c.result);
    EXPECT_EQ(m_announcements.Take(),
              (std::vector<std::string>{"OnCleanStarted", "OnCleanFinished"}));
    // The song step's deletion went back with the failed step.
    if (c.result != 319)
    {
      // Both rows are there again, including the one for the removed b.mp3. The first case is left
      // out because its song table no longer exists.
      EXPECT_EQ(Sql("SELECT count(*) FROM song"), (Rows{{"2"}}));
    }
    Db().Close();
    m_opened = false;
    // The damaged database file is thrown away and the manager started anew, so the next case
    // begins with all its tables.
    std::filesystem::remove(File());
    CDatabaseManager::GetInstance().Deinitialize();
    CDatabaseManager::GetInstance().Initialize(false);
  }
}

TEST_F(MusicCleanupTest, AProgressDialogFollowsTheSteps)
{
  std::vector<std::pair<int, int>> steps;
  int opened = 0;
  int closed = 0;
  // Declared after the counters that the callbacks capture by reference, and so destroyed before
  // them.
  testsupport::CScopedServices<MusicDatabaseServices> services;
  services.Update([&](MusicDatabaseServices& table) {
    table.openCleanupProgress = [&] {
      ++opened;
      return true;
    };
    table.stepCleanupProgress = [&](int line, int percentage) {
      steps.emplace_back(line, percentage);
    };
    table.closeCleanupProgress = [&] { ++closed; };
  });
  Album("A", "B", {"f/a.mp3"});
  EXPECT_EQ(Db().Cleanup(true), 317);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(closed, 1);
  // Compares the exact order as well as the values: the percentages climb from 20 to 100, and a
  // step skipped, repeated or moved would show.
  EXPECT_EQ(steps, (std::vector<std::pair<int, int>>{
                       {326, 20}, {324, 40}, {320, 60}, {322, 80}, {328, 90}, {331, 100}}));
  // Without progress the dialog is never touched.
  EXPECT_EQ(Db().Cleanup(false), 317);
  EXPECT_EQ(opened, 1);
}

TEST_F(MusicCleanupTest, ASourceThatCannotBeReachedKeepsItsSongs)
{
  Album("Away", "Far", {"Mount/Away/a.mp3", "Mount/Away/b.mp3"});
  Album("Home", "Near", {"Local/h.mp3"});
  CMediaSource mount;
  // The source covers Mount/ only. Local/ lies under no source, so its missing file is taken as
  // gone.
  mount.FromNameAndPaths("music", "Mount", {Tree("Mount/")});
  CMediaSourceSettings::Get().GetSources("music")->push_back(mount);

  // The whole source is gone: unreachable, not emptied.
  std::filesystem::remove_all(m_tree.Path("Mount"));
  std::filesystem::remove(m_tree.Path("Local/h.mp3"));
  testsupport::CLogCapture log;
  EXPECT_EQ(Db().Cleanup(false), 317);
  EXPECT_EQ(Sql("SELECT strFileName FROM song ORDER BY strFileName"), (Rows{{"a.mp3"}, {"b.mp3"}}));
  // Two songs are missing below the source but the line appears once: it is logged for the source,
  // not for each song.
  EXPECT_EQ(log.Count("source '" + Tree("Mount/") + "' cannot be reached - keeping its songs"), 1u);

  // Back, with one file removed: that one goes.
  Touch("Mount/Away/a.mp3");
  // Touch has made the Mount folder again, so the source can be reached and the missing b.mp3 now
  // counts as really removed.
  EXPECT_EQ(Db().Cleanup(false), 317);
  EXPECT_EQ(Sql("SELECT strFileName FROM song"), (Rows{{"a.mp3"}}));
}

TEST_F(MusicCleanupTest, SongsOnAServerThatIsDownAreKept)
{
  // Held by pointer so that the test can stop the server halfway through by resetting it.
  auto server = std::make_unique<testsupport::CNfsServer>(PEMTAR_SOURCE_DIR);
  if (!server->Running())
    GTEST_SKIP() << "no NFS server: " << server->ErrorLog();
  const std::filesystem::path folder = std::filesystem::path(server->ExportFolder()) / "Band";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "a.mp3") << "x";
  std::ofstream(folder / "b.mp3") << "x";
  const std::string url = server->Url(folder.string() + "/");
  // Built by hand because Album() makes its paths under the local tree, while these songs need NFS
  // addresses.
  CAlbum album;
  album.strAlbum = "Shared";
  album.artistCredits = {CArtistCredit("Band", "", "")};
  for (const char* name : {"a.mp3", "b.mp3"})
  {
    CSong song;
    song.strFileName = url + name;
    song.strTitle = name;
    song.artistCredits = album.artistCredits;
    album.songs.push_back(song);
  }
  ASSERT_TRUE(Db().AddAlbum(album));

  // Running, with one file removed: that song goes. Removed through the
  // server, whose attribute cache would otherwise still see it.
  ASSERT_TRUE(XFILE::CFile::Delete(url + "b.mp3"));
  EXPECT_EQ(Db().Cleanup(false), 317);
  EXPECT_EQ(Sql("SELECT strFileName FROM song"), (Rows{{"a.mp3"}}));

  // Stopped: nothing can be known gone, so nothing goes. The connection
  // into the server's private network goes first: its peer vanishes with
  // that network and would never answer.
  CNfsConnection::Get().CloseAll();
  server.reset();
  testsupport::CLogCapture log;
  EXPECT_EQ(Db().Cleanup(false), 317);
  EXPECT_EQ(Sql("SELECT strFileName FROM song"), (Rows{{"a.mp3"}}));
  EXPECT_EQ(log.Count("cannot be reached - keeping its songs"), 1u);
}

} // namespace
