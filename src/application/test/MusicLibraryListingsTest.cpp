// Music listings by musicdb:// URL through the program's own wiring, on a
// library the music database's writers stored in the profile.
#include "application/SaveFileStateServices.h"
#include "application/ServiceWiring.h"
#include "database/DatabaseManager.h"
#include "database/test/DatabaseTestSupport.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/MusicDbUrl.h"
#include "items/SortUtils.h"
#include "music/MusicInfoTag.h"
#include "music/database/MusicDatabase.h"
#include "music/database/MusicDatabaseWiring.h"
#include "paths/URL.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

class MusicLibraryListingsTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { WireServices(); }
  void SetUp() override
  {
    ASSERT_TRUE(m_folder.IsValid());
    CAdvancedSettings::GetInstance().Initialize();
    // The scoped database folder installs a table of its own: the music
    // database's maker goes back into it.
    WireMusicDatabase();
    CDatabaseManager::GetInstance().Initialize(false);

    ASSERT_TRUE(m_db.Open());
    CAlbum album;
    album.strAlbum = "Blue";
    album.artistCredits = {CArtistCredit("Singer", "", "")};
    for (const char* title : {"One", "Two", "Three"})
    {
      CSong song;
      song.strFileName = m_folder.Path(std::string("music/Singer/Blue/") + title + ".flac");
      song.strTitle = title;
      song.genre = {std::string(title) == "Two" ? "Pop" : "Rock"};
      song.artistCredits = album.artistCredits;
      album.songs.push_back(song);
    }
    ASSERT_TRUE(m_db.AddAlbum(album));
  }
  void TearDown() override
  {
    m_db.Close();
    CDatabaseManager::GetInstance().Deinitialize();
  }

  testsupport::CTempFolder m_folder{"pemtar-musiclistings"};
  dbtest::CScopedDatabaseFolder m_databases{m_folder};
  CMusicDatabase m_db;
};

const std::string RockByTitle =
    R"({"type":"songs","rules":{"and":[{"field":"genre","operator":"is","value":"Rock"}]},)"
    R"("order":{"method":"title","direction":"ascending"}})";
const std::string RockAlbums =
    R"({"type":"albums","rules":{"and":[{"field":"genre","operator":"is","value":"Rock"}]}})";

TEST_F(MusicLibraryListingsTest, SmartPlaylistOptionsNarrowSongs)
{
  CFileItemList items;
  ASSERT_TRUE(m_db.GetSongsByWhere("musicdb://songs/?xsp=" + CURL::Encode(RockByTitle),
                                   CDatabase::Filter(), items, SortRequest(SortByTitle)));
  ASSERT_EQ(2, items.Size());
  EXPECT_EQ("One", items.Get(0)->GetMusicInfoTag()->GetTitle());
  EXPECT_EQ("Three", items.Get(1)->GetMusicInfoTag()->GetTitle());

  // A filter of another type does not stay on the URL.
  CMusicDbUrl url;
  ASSERT_TRUE(url.FromString("musicdb://songs/?filter=" + CURL::Encode(RockAlbums)));
  EXPECT_FALSE(url.HasOption("filter"));
  ASSERT_TRUE(url.FromString("musicdb://albums/?filter=" + CURL::Encode(RockAlbums)));
  EXPECT_TRUE(url.HasOption("filter"));
  EXPECT_EQ("albums", url.GetType());
}

TEST_F(MusicLibraryListingsTest, SongListenedToCountsOncePlayed)
{
  const auto save = GetServices<SaveFileStateServices>();
  ASSERT_TRUE(save->markSongPlayed.IsFilled());
  const std::string db = m_folder.Path("ZeZovod56.db");
  const std::string before = dbtest::Sqlite3(db, "SELECT strTitle, iTimesPlayed, lastplayed "
                                                 "FROM song ORDER BY idSong");
  // Not in the library: no row changes.
  EXPECT_TRUE(save->markSongPlayed(CFileItem(m_folder.Path("music/elsewhere.flac"), false)));
  EXPECT_EQ(before, dbtest::Sqlite3(db, "SELECT strTitle, iTimesPlayed, lastplayed FROM song "
                                        "ORDER BY idSong"));

  const CFileItem two(m_folder.Path("music/Singer/Blue/Two.flac"), false);
  EXPECT_TRUE(save->markSongPlayed(two));
  EXPECT_TRUE(save->markSongPlayed(two));
  const auto rows = dbtest::Sqlite3Rows(
      db, "SELECT strTitle, iTimesPlayed, lastplayed IS NOT NULL AND "
          "abs(strftime('%s','now') - strftime('%s', lastplayed)) < 60 FROM song ORDER BY idSong");
  EXPECT_EQ((std::vector<std::vector<std::string>>{
                {"One", "0", "0"}, {"Two", "2", "1"}, {"Three", "0", "0"}}),
            rows);
}

} // namespace
