// Library listings in locked mode: the master profile has a lock and the
// master user is not logged in, so items of locked video sources are left
// out of the listings, through the lock checks' own wiring.

#include "database/DatabaseManager.h"
#include "database/test/DatabaseTestSupport.h"
#include "database/test/MysqlFixture.h"
#include "gui/windows/lib/GUIPassword.h"
#include "gui/windows/lib/GUIPasswordServices.h"
#include "gui/windows/lib/WindowsLibWiring.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/SortUtils.h"
#include "settings/MediaSourceSettings.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"
#include "video/VideoInfoTag.h"
#include "video/VideoWiring.h"
#include "video/database/VideoDatabase.h"
#include "video/database/VideoDatabaseWiring.h"
#include "video/database/test/VideoLibraryFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

class VideoLibraryLockTest : public testsupport::LoadedSettingsTest
{
protected:
  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    if (HasFatalFailure())
      return;
    testsupport::WireVfs();
    WireVideo();
    WireVideoDatabase();
    WireWindowsLib();
    // The profiles are not below this library: the test keeps the master
    // profile's lock record.
    m_profiles.Update([this](GUIPasswordServices& table) {
      table.getProfile = [this](int index, ProfileLocks& locks, std::string& lastLogin) {
        locks = ProfileLocks();
        locks.lockMode = m_lockMode;
        lastLogin = "-";
        return index == 0;
      };
    });
    g_passwordManager.bMasterUser = false;
    Write("master/sources.xml",
          "<sources><video><source><name>Films</name><path>/films/</path><lockmode>1</lockmode>"
          "<lockcode>x</lockcode></source><source><name>Shows</name><path>/tv/</path></source>"
          "</video></sources>");
    ASSERT_TRUE(CMediaSourceSettings::Get().Load());
    g_passwordManager.LockSources(true);

    ASSERT_TRUE(m_folder.IsValid());
    CDatabaseManager::GetInstance().Initialize(false);
    ASSERT_TRUE(m_db.Open());
    std::string output;
    ASSERT_EQ(0, videodbtest::LoadLibrary(m_folder.Path("ZeVozora100.db"), output)) << output;
    // Ten movies lie in the open source.
    ASSERT_EQ("", dbtest::Sqlite3(m_folder.Path("ZeVozora100.db"),
                                  "UPDATE files SET idPath=2 WHERE idFile <= 10"));
  }
  void TearDown() override
  {
    m_db.Close();
    CDatabaseManager::GetInstance().Deinitialize();
    CMediaSourceSettings::Get().Clear();
    g_passwordManager.bMasterUser = false;
    LoadedSettingsTest::TearDown();
  }

  int m_lockMode = LockModeNumeric;
  testsupport::CScopedServices<GUIPasswordServices> m_profiles;
  testsupport::CTempFolder m_folder{"pemtar-videodb"};
  dbtest::CScopedDatabaseFolder m_databases{m_folder};
  CVideoDatabase m_db;
};

// A total counts what the listing shows: what is locked is not told apart
// by its number either.
TEST_F(VideoLibraryLockTest, LockedSourcesAreLeftOutOfListsAndTotals)
{
  struct Case
  {
    int lockMode;
    bool masterUser;
    int listed;
  };
  const Case cases[] = {
      {LockModeNumeric, false, 10},
      {LockModeNumeric, true, 200},
      {LockModeNone, false, 200},
  };
  for (const Case& c : cases)
  {
    m_lockMode = c.lockMode;
    g_passwordManager.bMasterUser = c.masterUser;
    CFileItemList items;
    ASSERT_TRUE(m_db.GetMoviesByWhere("videodb://movies/titles/", CDatabase::Filter(), items,
                                      SortRequest()));
    EXPECT_EQ(c.listed, items.Size()) << c.lockMode << c.masterUser;
    EXPECT_EQ(c.listed, items.GetProperty("total").asInteger()) << c.lockMode << c.masterUser;
    // A page of the open ones, and its total.
    CFileItemList page;
    SortRequest limits;
    limits.limitStart = 2;
    limits.limitEnd = 6;
    ASSERT_TRUE(
        m_db.GetMoviesByWhere("videodb://movies/titles/", CDatabase::Filter(), page, limits));
    EXPECT_EQ(4, page.Size()) << c.lockMode << c.masterUser;
    EXPECT_EQ(c.listed, page.GetProperty("total").asInteger()) << c.lockMode << c.masterUser;
  }
  m_lockMode = LockModeNumeric;
  g_passwordManager.bMasterUser = false;
  CFileItemList episodes;
  ASSERT_TRUE(m_db.GetEpisodesByWhere("videodb://tvshows/titles/", CDatabase::Filter(), episodes,
                                      false, SortRequest()));
  EXPECT_EQ(400, episodes.Size());
  // Music videos lie in no source, so none is open.
  EXPECT_EQ(-1, m_db.GetMatchingMusicVideo("Artist 2", "Album 1", "Clip 6"));
}

// Folder listings, seasons and searches in locked mode keep what lies in
// an open source.
TEST_F(VideoLibraryLockTest, FoldersSeasonsAndSearchesOfLockedSources)
{
  const std::string file = m_folder.Path("ZeVozora100.db");
  // A genre whose one movie is locked, actors of a show, a show moved
  // into the locked source.
  ASSERT_EQ("",
            dbtest::Sqlite3(file, "INSERT INTO genre VALUES (3, 'Noir');"
                                  "INSERT INTO genre_link VALUES (3, 20, 'movie');"
                                  "INSERT INTO actor_link (actor_id, media_id, media_type) "
                                  "VALUES (2, 1, 'tvshow');"
                                  "UPDATE path SET strPath = '/films/show2/' WHERE idPath = 4;"));

  CFileItemList genres;
  ASSERT_TRUE(m_db.GetNavCommon("videodb://movies/genres/", genres, "genre", 1));
  // Genres 1 and 2 have open movies and are listed once; genre 3 has none.
  ASSERT_EQ(2, genres.Size());
  EXPECT_EQ("videodb://movies/genres/1/", genres.Get(0)->GetPath());
  EXPECT_EQ("videodb://movies/genres/2/", genres.Get(1)->GetPath());
  CFileItemList count;
  ASSERT_TRUE(
      m_db.GetNavCommon("videodb://movies/genres/", count, "genre", 1, CDatabase::Filter(), true));
  EXPECT_EQ(3, count.Get(0)->GetProperty("total").asInteger());

  CFileItemList actors;
  ASSERT_TRUE(m_db.GetPeopleNav("videodb://tvshows/actors/", actors, "actor", 2));
  ASSERT_EQ(1, actors.Size());
  EXPECT_EQ(0, actors.Get(0)->GetVideoInfoTag()->m_playCount);

  CFileItemList open;
  ASSERT_TRUE(m_db.GetSeasonsNav("videodb://tvshows/titles/1/", open, -1, -1, -1, -1, 1, false));
  EXPECT_EQ(3, open.Size());
  CFileItemList locked;
  ASSERT_TRUE(m_db.GetSeasonsNav("videodb://tvshows/titles/2/", locked, -1, -1, -1, -1, 2, false));
  EXPECT_EQ(0, locked.Size());

  // One result per open movie of a genre.
  CFileItemList found;
  m_db.GetMovieGenresByName("", found);
  EXPECT_EQ(7, found.Size());
}

TEST_F(VideoLibraryLockTest, TheSameOnMariaDb)
{
  ASSERT_TRUE(dbtest::MysqlServer().Running()) << dbtest::MysqlServer().ErrorLog();
  CDbConnectionSettings settings = dbtest::MysqlOn(dbtest::MysqlServer());
  settings.name = dbtest::TestDatabaseName();
  const std::string schema = settings.name + "100";
  dbtest::MysqlServer().Query("DROP DATABASE IF EXISTS " + schema);
  {
    CVideoDatabase db;
    ASSERT_TRUE(db.Update(settings));
    for (int i = 0; i < 20; ++i)
    {
      CVideoInfoTag movie;
      movie.m_strTitle = "Film " + std::to_string(i);
      const std::string folder = i < 5 ? "/tv/extras/" : "/films/";
      ASSERT_GT(db.SetDetailsForMovie(folder + "f" + std::to_string(i) + ".mkv", movie, {}), 0);
    }
    CFileItemList items;
    ASSERT_TRUE(db.GetMoviesByWhere("videodb://movies/titles/", CDatabase::Filter(), items,
                                    SortRequest(SortByTitle)));
    EXPECT_EQ(5, items.Size());
    EXPECT_EQ(5, items.GetProperty("total").asInteger());
    db.Close();
  }
  dbtest::MysqlServer().Query("DROP DATABASE IF EXISTS " + schema);
}

} // namespace
