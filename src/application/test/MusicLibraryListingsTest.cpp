// Music listings by musicdb:// URL through the program's own wiring, on a
// library the music database's writers stored in the profile.
#include "application/SaveFileStateServices.h"
#include "application/ServiceWiring.h"
#include "database/DatabaseManager.h"
#include "database/test/DatabaseTestSupport.h"
#include "dialogs/library/LibraryDialogsServices.h"
#include "filesystem/Directory.h"
#include "items/DbUrl.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/MusicDbUrl.h"
#include "items/SortUtils.h"
#include "music/MusicInfoTag.h"
#include "music/database/MusicDatabase.h"
#include "music/database/MusicDatabaseServices.h"
#include "music/database/MusicDatabaseWiring.h"
#include "paths/URL.h"
#include "player/external/ExternalPlayerServices.h"
#include "playlists/PartyModeServices.h"
#include "playlists/smart/SmartPlaylistServices.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Runs song, genre and search listings, play counts and URL translation against one album of three
// songs, first through the database itself and then through the services other parts of the
// program call. SetUp stores the album through m_db, which stays open during the test because some
// tests query it directly. TearDown closes it before the database manager is shut down. Files get
// their names from the titles, so a test can rebuild a song's path from its title.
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
      // "Two" alone is Pop, so a Rock rule must give exactly "One" and "Three", and the genre list
      // two entries for three songs.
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
  // The filter argument is empty, so only the rules in the URL's xsp option can cut three songs
  // down to two. The JSON is encoded because its quotes, braces and commas have to travel inside a
  // URL option.
  ASSERT_TRUE(m_db.GetSongsByWhere("musicdb://songs/?xsp=" + CURL::Encode(RockByTitle),
                                   CDatabase::Filter(), items, SortRequest(SortByTitle)));
  // A fatal check, since the lines below take entries 0 and 1.
  ASSERT_EQ(2, items.Size());
  EXPECT_EQ("One", items.Get(0)->GetMusicInfoTag()->GetTitle());
  EXPECT_EQ("Three", items.Get(1)->GetMusicInfoTag()->GetTitle());

  // A filter of another type does not stay on the URL.
  CMusicDbUrl url;
  // FromString still succeeds when it drops the option: the rules are for albums and the URL lists
  // songs. The same rules stay on the albums URL below.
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
  // Ordered by idSong, so that the two dumps can be compared as plain text.
  const std::string before = dbtest::Sqlite3(db, "SELECT strTitle, iTimesPlayed, lastplayed "
                                                 "FROM song ORDER BY idSong");
  // Not in the library: no row changes.
  EXPECT_TRUE(save->markSongPlayed(CFileItem(m_folder.Path("music/elsewhere.flac"), false)));
  EXPECT_EQ(before, dbtest::Sqlite3(db, "SELECT strTitle, iTimesPlayed, lastplayed FROM song "
                                        "ORDER BY idSong"));

  const CFileItem two(m_folder.Path("music/Singer/Blue/Two.flac"), false);
  EXPECT_TRUE(save->markSongPlayed(two));
  EXPECT_TRUE(save->markSongPlayed(two));
  // The last column is 1 when lastplayed lies within 60 seconds of now, and 0 when it is null,
  // since a false IS NOT NULL makes the whole AND false. SQLite's strftime takes both times as
  // UTC, so a local time stored away from UTC would fail here.
  const auto rows = dbtest::Sqlite3Rows(
      db, "SELECT strTitle, iTimesPlayed, lastplayed IS NOT NULL AND "
          "abs(strftime('%s','now') - strftime('%s', lastplayed)) < 60 FROM song ORDER BY idSong");
  // Two calls for the same file count as two plays, and the other songs keep a count of 0 and no
  // time.
  EXPECT_EQ((std::vector<std::vector<std::string>>{
                {"One", "0", "0"}, {"Two", "2", "1"}, {"Three", "0", "0"}}),
            rows);
}

std::vector<std::string> Titles(const CFileItemList& items)
{
  std::vector<std::string> titles;
  for (int i = 0; i < items.Size(); ++i)
    titles.push_back(items.Get(i)->GetMusicInfoTag()->GetTitle());
  return titles;
}

// What waited for music listings now lists the library: smart playlists,
// party mode, the dialogs' values, external players and musicdb:// folders.
TEST_F(MusicLibraryListingsTest, TheProgramsCallersListTheLibrary)
{
  CFileItemList playlist;
  ASSERT_TRUE(GetServices<SmartPlaylistServices>()->getMusicItems(
      "musicdb://songs/?xsp=" + CURL::Encode(RockByTitle), SortRequest(SortByTitle), playlist));
  EXPECT_EQ((std::vector<std::string>{"One", "Three"}), Titles(playlist));

  const auto party = GetServices<PartyModeServices>();
  ASSERT_TRUE(party->openMusicLibrary());
  PartyModeServices::Ids ids;
  // An empty condition selects the whole library, hence three ids.
  EXPECT_EQ(3, party->getSongIds("", ids));
  EXPECT_EQ(3u, ids.size());
  EXPECT_TRUE(std::all_of(ids.begin(), ids.end(), [](const auto& id) { return id.first == 1; }));
  std::shared_ptr<CFileItem> random;
  int id = -1;
  // The condition fits a single song, which makes the random pick predictable. With no fitting
  // song the call returns false, as checked below.
  ASSERT_TRUE(party->getRandomSong("songview.strTitle = 'Two'", random, id));
  EXPECT_EQ(m_folder.Path("music/Singer/Blue/Two.flac"), random->GetPath());
  EXPECT_FALSE(party->getRandomSong("songview.strTitle = 'None'", random, id));
  CFileItemList partySongs;
  ASSERT_TRUE(party->getSongsByWhere("songview.strTitle <> 'Two'", partySongs));
  EXPECT_EQ(2, partySongs.Size());

  const auto dialogs = GetServices<LibraryDialogsServices>();
  LibraryListing genres;
  genres.kind = LibraryListing::Kind::Genres;
  genres.url = "musicdb://genres/";
  CFileItemList values;
  ASSERT_TRUE(dialogs->listMusicLibrary(genres, values));
  std::vector<std::string> labels;
  for (int i = 0; i < values.Size(); ++i)
    labels.push_back(values.Get(i)->GetLabel());
  // Sorted here so that the check does not depend on the order in which the genres are listed.
  std::sort(labels.begin(), labels.end());
  EXPECT_EQ((std::vector<std::string>{"Pop", "Rock"}), labels);
  const std::unique_ptr<CDbUrl> url = dialogs->createMusicDbUrl();
  ASSERT_NE(nullptr, url);
  EXPECT_TRUE(url->FromString("musicdb://albums/"));

  // The id is looked up instead of assumed. The URL names the song as that id plus an extension,
  // and translating it must lead back to the path the id came from.
  const int two = m_db.GetSongIDFromPath(m_folder.Path("music/Singer/Blue/Two.flac"));
  const auto external = GetServices<ExternalPlayerServices>();
  EXPECT_EQ(m_folder.Path("music/Singer/Blue/Two.flac"),
            external->translateMusicDbUrl("musicdb://songs/" + std::to_string(two) + ".flac"));
  EXPECT_EQ("/films/a.mkv", external->translateMusicDbUrl("/films/a.mkv"));

  CFileItemList songs;
  ASSERT_TRUE(XFILE::CDirectory::GetDirectory("musicdb://songs/", songs));
  EXPECT_EQ(3, songs.Size());
  CFileItemList found;
  ASSERT_TRUE(XFILE::CDirectory::GetDirectory("musicsearch://sing/", found));
  // "sing" is the start of "Singer" in another case. At least one hit is enough, so the check does
  // not depend on how many entries the search makes of it.
  EXPECT_LE(1, found.Size());
  // Only checks that the function is wired. It is not called, so no flag changes.
  EXPECT_TRUE(GetServices<MusicDatabaseServices>()->setLibraryFlag.IsFilled());
}

} // namespace
