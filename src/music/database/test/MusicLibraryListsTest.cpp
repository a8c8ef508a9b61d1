// Artist and album listings by URL, the browsing levels, the fixed lists
// and the search over a library the writers made, read back against the
// same rows through the sqlite3 tool.

#include "MusicBrowseLibrary.h"
#include "core/Log.h"
#include "core/SystemClock.h"
#include "items/FileItemList.h"
#include "items/SortUtils.h"
#include "music/MusicInfoTag.h"
#include "music/database/MusicDatabaseServices.h"
#include "paths/URL.h"
#include "testsupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace
{

// Keeps the list's order, so a test that does not care about it sorts both sides.
std::vector<std::string> Labels(const CFileItemList& items)
{
  std::vector<std::string> labels;
  for (int i = 0; i < items.Size(); ++i)
    labels.push_back(items.Get(i)->GetLabel());
  return labels;
}

// Takes a copy, which leaves the caller's list as it was.
std::vector<std::string> Sorted(std::vector<std::string> values)
{
  std::sort(values.begin(), values.end());
  return values;
}

CDatabase::Filter Where(const std::string& where)
{
  CDatabase::Filter filter;
  filter.where = where;
  return filter;
}

// Each test starts from a newly written library, whose ids and files are in m_lib.
class MusicLibraryListsTest : public musicdbtest::MusicBrowseTest
{
protected:
  void SetUp() override
  {
    MusicBrowseTest::SetUp();
    // A fatal failure in the base class leaves only its own SetUp, so it is checked here before
    // anything is written to the database.
    if (HasFatalFailure())
      return;
    WriteLibrary();
  }

  std::vector<std::string> AlbumTitles(const VECALBUMS& albums)
  {
    std::vector<std::string> titles;
    for (const CAlbum& album : albums)
      titles.push_back(album.strAlbum);
    return titles;
  }
};

TEST_F(MusicLibraryListsTest, ArtistAndAlbumListingsByUrl)
{
  // A song condition joins the songs, and each artist is listed once.
  CFileItemList artists;
  // Both "Dancing Queen" and "Duet" match the pattern. The expected query uses DISTINCT, so an
  // artist listed twice would make the sorted lists differ.
  ASSERT_TRUE(m_db.GetArtistsByWhere("musicdb://artists/", Where("songview.strTitle LIKE 'D%'"),
                                     artists, SortRequest()));
  EXPECT_EQ(Sorted(Column("SELECT DISTINCT artist.strArtist FROM artist JOIN song_artist "
                          "USING (idArtist) JOIN song USING (idSong) WHERE song.strTitle LIKE "
                          "'D%'")),
            Sorted(Labels(artists)));
  // Options may follow the folder in an item's path, so only the part before the question mark is
  // compared.
  EXPECT_EQ("musicdb://artists/" + std::to_string(m_lib.abba) + "/",
            artists.Get(0)->GetPath().substr(0, artists.Get(0)->GetPath().find('?')));

  struct CountCase
  {
    const char* path;
    bool artists;
    std::string sql;
  };
  // An artist counts when credited on a song or an album, except for the various-artists name.
  // Albums without a further option mean those of type 'album'; show_singles adds the rest.
  const CountCase counts[] = {
      {"musicdb://artists/", true,
       "SELECT COUNT(*) FROM artist WHERE (idArtist IN (SELECT idArtist FROM song_artist) OR "
       "idArtist IN (SELECT idArtist FROM album_artist)) AND strArtist <> '#340'"},
      {"musicdb://albums/", false, "SELECT COUNT(*) FROM album WHERE strReleaseType = 'album'"},
      {"musicdb://albums/?show_singles=true", false, "SELECT COUNT(*) FROM album"},
  };
  for (const CountCase& c : counts)
  {
    CFileItemList items;
    // The last argument asks for the count alone, which comes as one item with the number in its
    // "total" property.
    ASSERT_TRUE(
        c.artists ? m_db.GetArtistsByWhere(c.path, CDatabase::Filter(), items, SortRequest(), true)
                  : m_db.GetAlbumsByWhere(c.path, CDatabase::Filter(), items, SortRequest(), true))
        << c.path;
    ASSERT_EQ(1, items.Size()) << c.path;
    EXPECT_EQ(std::stoll(Column(c.sql).at(0)), items.Get(0)->GetProperty("total").asInteger())
        << c.path;
  }

  // Album records carry every album-artist credit.
  VECALBUMS albums;
  int total = 0;
  ASSERT_TRUE(m_db.GetAlbumsByWhere("musicdb://albums/?compilation=true", CDatabase::Filter(),
                                    albums, total, SortRequest()));
  ASSERT_EQ(1u, albums.size());
  EXPECT_EQ(1, total);
  EXPECT_EQ("Hits", albums[0].strAlbum);
  ASSERT_EQ(1u, albums[0].artistCredits.size());
  EXPECT_EQ("#340", albums[0].artistCredits[0].GetArtist());

  CAlbum album;
  ASSERT_TRUE(m_db.GetAlbumFromSong(m_lib.songs["Money"], album));
  EXPECT_EQ("Arrival", album.strAlbum);
  // No song has this id, so there is no album to give.
  EXPECT_FALSE(m_db.GetAlbumFromSong(99999, album));
}

TEST_F(MusicLibraryListsTest, WindowsThatHoldNoRowsListNothing)
{
  testsupport::CLogCapture log;
  ASSERT_TRUE(log.IsOpen());
  // The log level is shared by the process, so it is kept here and put back at the end.
  const int level = CLog::GetLogLevel();
  // The statements reach the log only at debug level, and the LIMIT checks below read them there.
  CLog::SetLogLevel(LOG_LEVEL_DEBUG);
  // One window starts beyond any row, one ends before it starts and one starts below zero. Each
  // counts as a valid request for nothing, so the calls return true.
  for (const auto& [start, end] : std::vector<std::pair<int, int>>{{INT_MAX, -1}, {5, 2}, {-3, 2}})
  {
    SortRequest window;
    window.limitStart = start;
    window.limitEnd = end;
    CFileItemList artists;
    EXPECT_TRUE(m_db.GetArtistsByWhere("musicdb://artists/", CDatabase::Filter(), artists, window));
    EXPECT_EQ(0, artists.Size());
    CFileItemList albums;
    EXPECT_TRUE(m_db.GetAlbumsByWhere("musicdb://albums/", CDatabase::Filter(), albums, window));
    EXPECT_EQ(0, albums.Size());
  }
  EXPECT_FALSE(log.Has("LIMIT -")) << log.Text();
  // A window that holds rows is cut by SQL, and the total still counts all.
  SortRequest window;
  // Rows from index 1 up to but not including 2: the statement skips one row and takes 2 - 1 = 1,
  // hence "LIMIT 1,1".
  window.limitStart = 1;
  window.limitEnd = 2;
  CFileItemList albums;
  ASSERT_TRUE(m_db.GetAlbumsByWhere("musicdb://albums/", CDatabase::Filter(), albums, window));
  EXPECT_EQ(1, albums.Size());
  EXPECT_EQ(3, albums.GetProperty("total").asInteger());
  EXPECT_TRUE(log.Has("LIMIT 1,1")) << log.Text();
  CLog::SetLogLevel(level);
}

TEST_F(MusicLibraryListsTest, OptionTextsNeverBecomeSql)
{
  const auto before = Sql("SELECT * FROM album ORDER BY idAlbum");
  for (const char* option : {"artist", "genre"})
  {
    // The value closes a quoted text and adds a condition that holds for every row. Taken as SQL
    // it would list all albums; taken as a name it matches none. Encoding keeps it one option
    // value within the URL.
    const std::string path = std::string("musicdb://albums/?") + option + "=" +
                             CURL::Encode("x') OR 1=1 --");
    CFileItemList albums;
    m_db.GetAlbumsByWhere(path, CDatabase::Filter(), albums, SortRequest());
    EXPECT_EQ(0, albums.Size()) << path;
  }
  // Compares whole rows, so a change to any column would show.
  EXPECT_EQ(before, Sql("SELECT * FROM album ORDER BY idAlbum"));
}

TEST_F(MusicLibraryListsTest, BrowsingLevels)
{
  CFileItemList genres;
  ASSERT_TRUE(m_db.GetGenresNav("musicdb://genres/", genres, CDatabase::Filter()));
  EXPECT_EQ(Sorted(Column("SELECT strGenre FROM genre WHERE strGenre != ''")),
            Sorted(Labels(genres)));
  // A condition on artists joins down to them; each genre still once.
  CFileItemList abbaGenres;
  // Genres reach artists through their songs, so a genre with several ABBA songs yields several
  // joined rows that must end up as one item.
  ASSERT_TRUE(
      m_db.GetGenresNav("musicdb://genres/", abbaGenres, Where("artistview.strArtist = 'ABBA'")));
  EXPECT_EQ(Sorted(Column("SELECT DISTINCT genre.strGenre FROM genre JOIN song_genre USING "
                          "(idGenre) JOIN song_artist USING (idSong) JOIN artist USING (idArtist) "
                          "WHERE artist.strArtist = 'ABBA'")),
            Sorted(Labels(abbaGenres)));
  CFileItemList genreCount;
  ASSERT_TRUE(m_db.GetGenresNav("musicdb://genres/", genreCount, CDatabase::Filter(), true));
  ASSERT_EQ(1, genreCount.Size());
  EXPECT_EQ(2, genreCount.Get(0)->GetProperty("total").asInteger());

  CFileItemList years;
  ASSERT_TRUE(m_db.GetYearsNav("musicdb://years/", years, CDatabase::Filter()));
  EXPECT_EQ((std::vector<std::string>{"1976", "1999", "2005"}), Sorted(Labels(years)));
  // The label is the year itself and also forms the path to the next level.
  for (int i = 0; i < years.Size(); ++i)
    EXPECT_EQ("musicdb://years/" + years.Get(i)->GetLabel() + "/", years.Get(i)->GetPath());

  // No album has a type: the common listing says so with false.
  CFileItemList types;
  EXPECT_FALSE(m_db.GetAlbumTypesNav("musicdb://albums/", types, CDatabase::Filter()));
  EXPECT_EQ(0, types.Size());

  CFileItemList artistCount;
  ASSERT_TRUE(m_db.GetArtistsNav("musicdb://artists/", artistCount, true, -1, -1, -1,
                                 CDatabase::Filter(), SortRequest(), true));
  ASSERT_EQ(1, artistCount.Size());
  // Album artists only: the various-artists name counts as one of them.
  EXPECT_EQ(std::stoll(Column("SELECT COUNT(DISTINCT idArtist) FROM album_artist").at(0)),
            artistCount.Get(0)->GetProperty("total").asInteger());

  CFileItemList byYear;
  ASSERT_TRUE(m_db.GetAlbumsByYear("musicdb://years/2005/", byYear, 2005));
  ASSERT_EQ(1, byYear.Size()) << "singles belong to their year";
  CFileItemList songs;
  ASSERT_TRUE(m_db.GetSongsByYear("musicdb://years/1999/-1/", songs, 1999));
  // Goes by the year of the songs, where the check before it went by the year of the albums.
  EXPECT_EQ(Sorted(Column("SELECT strTitle FROM song WHERE iYear = 1999")), Sorted(Labels(songs)));
}

TEST_F(MusicLibraryListsTest, FixedLists)
{
  VECALBUMS albums;
  // Arrival has a song never played, so its play count is 0.
  ASSERT_TRUE(m_db.GetTop100Albums(albums));
  EXPECT_EQ((std::vector<std::string>{"Rock 'n' 100%_"}), AlbumTitles(albums));
  CFileItemList topAlbumSongs;
  ASSERT_TRUE(m_db.GetTop100AlbumSongs("", topAlbumSongs));
  const auto titles = Labels(topAlbumSongs);
  // An unplayed song is listed too: one increment brings Knowing to 1 in the play count test, so
  // it starts at 0.
  EXPECT_NE(titles.end(), std::find(titles.begin(), titles.end(), "Knowing"));
  // Without a base path the items are the songs' own files.
  for (int i = 0; i < topAlbumSongs.Size(); ++i)
    EXPECT_EQ(m_lib.files[topAlbumSongs.Get(i)->GetLabel()], topAlbumSongs.Get(i)->GetPath());
  CFileItemList none;
  // A base path that is no library URL makes the call fail instead of giving items with unusable
  // paths.
  EXPECT_FALSE(m_db.GetTop100AlbumSongs("nothing://", none));

  ASSERT_TRUE(m_db.GetRecentlyAddedAlbums(albums, 3));
  EXPECT_EQ((std::vector<std::string>{"Hits", "Rock 'n' 100%_", "Arrival"}), AlbumTitles(albums));
  // A limit of 0 gives every album that has a title, newest id first.
  ASSERT_TRUE(m_db.GetRecentlyAddedAlbums(albums, 0));
  EXPECT_EQ(Column("SELECT strAlbum FROM album WHERE strAlbum != '' ORDER BY idAlbum DESC"),
            AlbumTitles(albums));
  ASSERT_TRUE(m_db.GetRecentlyPlayedAlbums(albums));
  // Joining the songs gives one row per played song, so DISTINCT brings each album down to one
  // title.
  EXPECT_EQ(Sorted(Column("SELECT DISTINCT strAlbum FROM album JOIN song USING (idAlbum) WHERE "
                          "song.lastplayed IS NOT NULL")),
            Sorted(AlbumTitles(albums)));

  CFileItemList recentSongs;
  ASSERT_TRUE(m_db.GetRecentlyAddedAlbumSongs("musicdb://recentlyaddedalbums/-1/", recentSongs, 1));
  // The highest album id is the single; the duet of the compilation is
  // not in it, so each song is one item.
  EXPECT_EQ((std::vector<std::string>{"Lone"}), Labels(recentSongs));

  EXPECT_EQ(1, m_db.CountCompilationAlbums());
  EXPECT_EQ(1, m_db.CountSingles());
  EXPECT_EQ(std::stoi(Column("SELECT COUNT(*) FROM song WHERE iYear = 1999").at(0)),
            m_db.GetSongsCount(Where("songview.iYear = 1999")));
  // The pair put in beforehand has to disappear: this reader replaces the list instead of
  // appending to it.
  std::vector<std::pair<int, int>> ids{{7, 7}};
  EXPECT_EQ(2, m_db.GetSongIDs(Where("songview.idAlbum = " + std::to_string(m_lib.arrival) +
                                     " AND songview.iTimesPlayed > 0"),
                               ids));
  // Each pair is a 1 followed by the song's id. Arrival's unplayed song is left out by the
  // condition.
  EXPECT_EQ((std::vector<std::pair<int, int>>{{1, m_lib.songs["Dancing Queen"]},
                                              {1, m_lib.songs["Money"]}}),
            ids);
}

TEST_F(MusicLibraryListsTest, RandomSongsKeepTheFiltersOrder)
{
  // With an order given, the earliest year must come first on every call. Ten rounds make it
  // unlikely that a purely random choice passes by luck.
  CDatabase::Filter byYear;
  byYear.order = "songview.iYear";
  for (int i = 0; i < 10; ++i)
  {
    CFileItem item;
    int id = 0;
    ASSERT_TRUE(m_db.GetRandomSong(&item, id, byYear));
    EXPECT_EQ(1976, item.GetMusicInfoTag()->GetYear());
    EXPECT_EQ(m_lib.files[item.GetMusicInfoTag()->GetTitle()], item.GetPath());
  }
  CFileItem item;
  int id = 0;
  EXPECT_FALSE(m_db.GetRandomSong(&item, id, Where("songview.strTitle = 'none'")));
  // The id started at 0, so -1 shows that the call itself marks the failure.
  EXPECT_EQ(-1, id);
}

TEST_F(MusicLibraryListsTest, SearchFindsWordStartsWithinBounds)
{
  struct Case
  {
    const char* text;
    std::vector<std::string> labels;
  };
  // Two letters match only at the start of a name, so "ab" misses "The Abbas"; three letters also
  // match the start of a later word. The prefix in brackets marks artists and albums, while songs
  // have none.
  const Case cases[] = {
      {"ab", {"[#557] ABBA", "Abbey's Road"}},
      {"abb", {"[#557] ABBA", "[#557] The Abbas", "Abbey's Road"}},
      {"arr", {"[#558] Arrival"}},
      // The various-artists name is no artist to find.
      {"#34", {}},
      // Wildcards keep their meaning.
      {"%",
       {"[#557] ABBA", "[#557] The Abbas", "[#558] Arrival", "[#558] Rock 'n' 100%_", "[#558] Hits",
        "Dancing Queen", "Money", "Knowing", "Abbey's Road", "Stone", "Duet", "Solo", "Lone",
        "[#558] #1050"}},
  };
  for (const Case& c : cases)
  {
    CFileItemList items;
    // Finding nothing still counts as success, as for "#34".
    EXPECT_TRUE(m_db.Search(c.text, items));
    EXPECT_EQ(Sorted(c.labels), Sorted(Labels(items))) << c.text;
  }
  CFileItemList albums;
  ASSERT_TRUE(m_db.SearchAlbums("Arr", albums));
  ASSERT_EQ(1, albums.Size());
  EXPECT_EQ("B Arrival", albums.Get(0)->GetMusicInfoTag()->GetTitle());
  // The item opens the album itself, so it is a folder with the album's id in its path.
  EXPECT_EQ("musicdb://albums/" + std::to_string(m_lib.arrival) + "/", albums.Get(0)->GetPath());
  EXPECT_TRUE(albums.Get(0)->m_bIsFolder);

  const unsigned int started = VrinThreads::SystemClockMillis();
  CFileItemList longText;
  // A very long text with a quote in it must simply find nothing, and do so within two seconds.
  EXPECT_TRUE(m_db.Search(std::string(10000, 'a') + "' OR 1=1 --", longText));
  EXPECT_EQ(0, longText.Size());
  // Unsigned subtraction gives the right span even if the millisecond clock wraps around in
  // between.
  EXPECT_GT(2000u, VrinThreads::SystemClockMillis() - started);
}

TEST_F(MusicLibraryListsTest, PlayCountsAndTheLibraryFlag)
{
  const auto before = Sql("SELECT idSong, iTimesPlayed, lastplayed FROM song");
  // A file the library does not know must leave all counts and dates alone.
  m_db.IncrementPlayCount(CFileItem(m_folder.Path("music/none.mp3"), false));
  EXPECT_EQ(before, Sql("SELECT idSong, iTimesPlayed, lastplayed FROM song"));
  m_db.IncrementPlayCount(CFileItem(m_lib.files["Knowing"], false));
  EXPECT_EQ(Column("SELECT iTimesPlayed FROM song WHERE strTitle = 'Knowing'"),
            (std::vector<std::string>{"1"}));

  std::vector<std::pair<int, bool>> flags;
  // Starts from a copy of the services in place and swaps one callback, so the others keep
  // working. The flags list is declared first, as the callback refers to it.
  testsupport::CScopedServices<MusicDatabaseServices> services{
      MusicDatabaseServices(*CServiceStore<MusicDatabaseServices>::Get())};
  services.Update([&flags](MusicDatabaseServices& s) {
    s.setLibraryFlag = [&flags](int flag, bool value) { flags.emplace_back(flag, value); };
  });
  m_db.BeginTransaction();
  // The flag is set on commit, even for a transaction that changed nothing, and is true because
  // songs exist.
  ASSERT_TRUE(m_db.CommitTransaction());
  EXPECT_EQ((std::vector<std::pair<int, bool>>{{0, true}}), flags);
  m_db.BeginTransaction();
  m_db.ExecuteQuery("DELETE FROM song");
  // With the last song gone the commit reports false, which adds a second pair to the list.
  ASSERT_TRUE(m_db.CommitTransaction());
  EXPECT_EQ((std::vector<std::pair<int, bool>>{{0, true}, {0, false}}), flags);

  // The genre is still found after all songs were deleted, and the type's name is accepted in
  // upper case.
  EXPECT_EQ("Rock", m_db.GetItemNameById("GENRES", m_lib.rockGenre));
  // A year has no name of its own, so the number comes back as text.
  EXPECT_EQ("1999", m_db.GetItemNameById("years", 1999));
  // An unknown type gives an empty name here and a plain false from the listing below.
  EXPECT_EQ("", m_db.GetItemNameById("moods", 1));
  CFileItemList items;
  EXPECT_FALSE(
      m_db.ListItemsOfType("musicdb://songs/", "moods", items, CDatabase::Filter(), SortRequest()));
}

} // namespace
