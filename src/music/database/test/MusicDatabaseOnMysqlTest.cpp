// The music library on the test's own MariaDB server: the same statements,
// with the index prefix lengths the server keeps, and texts that round-trip.
#include "MusicLibrary.h"
#include "database/test/MysqlFixture.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/MusicDbUrl.h"
#include "items/SortUtils.h"
#include "music/MusicInfoTag.h"
#include "music/MusicWiring.h"
#include "music/database/MusicDatabase.h"
#include "music/database/MusicDatabaseWiring.h"
#include "paths/URL.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

// Runs the music library against a real MariaDB server and compares what it stores and lists with
// what plain SQL on the same database returns. Each test starts from a dropped schema, lets Update
// create it anew, writes through the library object and then checks through Query, which goes
// round that object. Some tests fill the schema with the shared test library, others add only a
// few rows of their own. The expected listings are mostly computed by the server itself, so they
// follow the test library when it changes.
class MusicDatabaseOnMysql : public ::testing::Test
{
protected:
  void SetUp() override
  {
    CAdvancedSettings::GetInstance().Initialize();
    WireMusic();
    // A fatal failure here keeps the test body from running, but TearDown still runs, which is why
    // that one asks again whether the server is up.
    ASSERT_TRUE(dbtest::MysqlServer().Running()) << dbtest::MysqlServer().ErrorLog();
    m_settings = dbtest::MysqlOn(dbtest::MysqlServer());
    m_settings.name = dbtest::TestDatabaseName();
    // The library appends its schema version to the configured name, so Update gets the bare name
    // while direct queries need the full one. The number has to change together with the schema
    // version.
    m_schema = m_settings.name + "56";
    // A run that was cut off may have left the schema behind; Update would then find tables and
    // rows where the tests expect none.
    dbtest::MysqlServer().Query("DROP DATABASE IF EXISTS " + m_schema);
  }
  void TearDown() override
  {
    if (dbtest::MysqlServer().Running())
      dbtest::MysqlServer().Query("DROP DATABASE IF EXISTS " + m_schema);
  }
  // The answer is the client's plain text: tabs between columns and a newline after each row, so a
  // count of 15 is "15\n" and no rows is an empty text.
  std::string Query(const std::string& sql) { return dbtest::MysqlServer().Query(sql, m_schema); }

  CDbConnectionSettings m_settings;
  std::string m_schema;
};

TEST_F(MusicDatabaseOnMysql, CreatesTheSchemaAndStoresTextsExactly)
{
  CMusicDatabase db;
  // Update both creates the schema and leaves the object connected, so no Open follows, only the
  // Close at the end.
  ASSERT_TRUE(db.Update(m_settings));

  const std::string where = " WHERE TABLE_SCHEMA='" + m_schema + "'";
  // Fourteen library tables and the version table. The server lists views in TABLES too, so the
  // type has to be part of the condition.
  EXPECT_EQ("15\n", Query("SELECT count(*) FROM information_schema.TABLES" + where +
                          " AND TABLE_TYPE='BASE TABLE'"));
  EXPECT_EQ("5\n", Query("SELECT count(*) FROM information_schema.VIEWS" + where));
  EXPECT_EQ("4\n", Query("SELECT count(*) FROM information_schema.TRIGGERS WHERE "
                         "TRIGGER_SCHEMA='" +
                         m_schema + "'"));
  // The 27 indices and the unique keys of folders and genres.
  EXPECT_EQ("29\n", Query("SELECT count(DISTINCT TABLE_NAME, INDEX_NAME) FROM "
                          "information_schema.STATISTICS" +
                          where + " AND INDEX_NAME != 'PRIMARY'"));
  // SUB_PART is the number of leading characters the index keeps. The server takes a text column
  // into an index only with such a length; 36 covers a whole MusicBrainz id, while strAlbum is cut
  // at 255 of its 256 characters.
  EXPECT_EQ(
      "idxAlbum\tstrAlbum\t255\nidxAlbum_2\tstrMusicBrainzAlbumID\t36\nix_art\tmedia_type\t20\n",
      Query("SELECT INDEX_NAME, COLUMN_NAME, SUB_PART FROM information_schema.STATISTICS" + where +
            " AND (INDEX_NAME IN ('idxAlbum', 'idxAlbum_2') OR (INDEX_NAME='ix_art' AND "
            "COLUMN_NAME='media_type')) ORDER BY INDEX_NAME"));
  EXPECT_EQ("56\n", Query("SELECT idVersion FROM version"));

  // Quotes, backslashes, format directives and letters beyond ASCII.
  const std::string odd = "it's 100% %s \\ Çà va";
  CAlbum album;
  // The same text goes into names, genres, the title and the folder, so each way a value enters a
  // statement has to quote it properly.
  album.strAlbum = odd;
  album.artistCredits = {CArtistCredit(odd, "", "")};
  album.genre = {odd};
  CSong song;
  song.strTitle = odd;
  song.strFileName = "/music/" + odd + "/l'été.flac";
  song.genre = {odd};
  song.artistCredits = {CArtistCredit(odd, "", "")};
  album.songs = {song};
  ASSERT_TRUE(db.AddAlbum(album));
  // AddAlbum writes the new ids back into the album it was given; album.idAlbum is used further
  // down.
  ASSERT_GE(album.songs[0].idSong, 1);
  // The client prints a stored backslash as two, and the C++ literal doubles each again, so four
  // here stand for one in the table. The file name was split after its last slash: the folder
  // keeps the slash, and l'été.flac stands alone.
  EXPECT_EQ("it's 100% %s \\\\ Çà va\tit's 100% %s \\\\ Çà va\tit's 100% %s \\\\ Çà va\t/music/"
            "it's 100% %s \\\\ Çà va/\tl'été.flac\n",
            Query("SELECT strAlbum, strTitle, strArtists, strPath, strFileName FROM songview"));

  // Names match by the server's collation, but "%" and "_" only themselves.
  const int genre = db.AddGenre("a_b");
  // If "_" worked as a pattern, a_b would be found for axb and the same id would come back.
  EXPECT_NE(genre, db.AddGenre("axb"));
  // Differs only in case, which the server's collation ignores, so the existing id is returned and
  // no row is added.
  EXPECT_EQ(genre, db.AddGenre("A_B"));
  const int artist = db.AddArtist("AC_DC", "");
  EXPECT_NE(artist, db.AddArtist("AC/DC", ""));
  // The album is found again by texts that hold a quote, a percent sign and a backslash, so these
  // must be matched literally as well as stored literally.
  EXPECT_EQ(album.idAlbum, db.AddAlbum(odd, "", odd, "", 0, false, CAlbum::Album));
  db.Close();
}

// The same library as on SQLite, read back on the server; folder prefixes
// with letters beyond ASCII are cut by characters there too.
TEST_F(MusicDatabaseOnMysql, TheWrittenLibraryReadsBack)
{
  CMusicDatabase db;
  ASSERT_TRUE(db.Update(m_settings));
  const musicdbtest::Library lib = musicdbtest::WriteLibrary(db, "/music/");
  // The read-back comes first, while nothing but WriteLibrary has touched the library.
  musicdbtest::ExpectLibraryReadsBack(db, lib);
  musicdbtest::ExpectARemovalLeavesWhatOthersStored(db, lib);
  musicdbtest::ExpectFolderHashesBelowARoot(db, lib);

  // Müsik2 starts with the same letters as Müsik, so a removal by bare prefix would take this song
  // too. The prefix "/music/Müsik/" has 13 characters but 14 bytes in UTF-8, so a length counted
  // in bytes would compare one character too many.
  const int kept = db.AddSong(lib.red, "Kept", "", "/music/Müsik2/k.mp3", "", "", "", "Band",
                              {"Rock"}, 1, 1, 2000, 0, 0, 0, CDateTime(), '0');
  const int gone = db.AddSong(lib.red, "Gone", "", "/music/Müsik/Sub/g.mp3", "", "", "", "Band",
                              {"Rock"}, 1, 1, 2000, 0, 0, 0, CDateTime(), '0');
  // Both songs must really be there; otherwise the one song left below would prove nothing.
  ASSERT_GT(kept, 0);
  ASSERT_GT(gone, 0);
  CMusicDatabase::SongMap songs;
  // The folder is given without its closing slash, and the song to go lies one level deeper, in
  // Sub.
  ASSERT_TRUE(db.RemoveSongsFromPath("/music/Müsik", songs, false));
  EXPECT_EQ(1u, songs.size());
  EXPECT_EQ("Kept\n", Query("SELECT strTitle FROM song WHERE strTitle IN ('Kept','Gone')"));
  // The folder row of the removed song has to be gone as well. The pattern cannot match plain
  // "/music/", which has a c where the pattern wants a k.
  EXPECT_EQ("/music/Müsik2/\n", Query("SELECT strPath FROM path WHERE strPath LIKE '%sik%'"));

  // A rating is a single character, and the quote is the one that would end its own literal if it
  // were not escaped.
  ASSERT_TRUE(db.SetSongUserrating("/music/X/Red/duet.mp3", '\''));
  EXPECT_EQ("'\n", Query("SELECT rating FROM song WHERE idSong=" + std::to_string(lib.duet)));
  db.Close();
}

// Another client holds the gap where the album's folder goes, then waits
// for the library's write lock the writer holds: the server undoes the
// writer's lighter transaction. The album is stored again, whole, once the
// client is done; nothing of the undone attempt stays, and the log names
// the deadlock.
TEST_F(MusicDatabaseOnMysql, ADeadlockedAlbumIsStoredWholeOnTheNextAttempt)
{
  CMusicDatabase db;
  ASSERT_TRUE(db.Update(m_settings));
  // Works in the schema by its full name, so it can only be made after Update has created it.
  dbtest::CDeadlockingSession other(m_schema);

  const std::string folder = "/music/Night Ferry/";
  CAlbum album;
  album.strAlbum = "Night Ferry";
  album.artistCredits = {CArtistCredit("Harbour", "", "")};
  for (int track = 1; track <= 3; ++track)
    album.songs.push_back(musicdbtest::LibrarySong(folder + std::to_string(track) + ".mp3",
                                                   "Song " + std::to_string(track), track,
                                                   {CArtistCredit("Harbour", "", "")}));

  // Capturing has to start before AddAlbum, since the deadlock is reported while that call is
  // still running.
  testsupport::CLogCapture log;
  // Has to come before AddAlbum: the gap must already be held when the writer tries to insert the
  // folder.
  other.HoldTheGapOf(folder);
  // The caller sees only success; the failed first attempt is repeated inside the call.
  EXPECT_TRUE(db.AddAlbum(album));
  // The other session has to be finished before the tables are read.
  other.Join();

  EXPECT_TRUE(log.Has("Deadlock found")) << log.Text();
  EXPECT_EQ("1\n", Query("SELECT COUNT(*) FROM album WHERE strAlbum='Night Ferry'"));
  EXPECT_EQ("1\n", Query("SELECT COUNT(*) FROM path WHERE strPath='" + folder + "'"));
  // No other songs were written to this schema, so the whole table can be listed. A count of 2
  // would mean that rows of both attempts stayed.
  EXPECT_EQ("Song 1\t1\nSong 2\t1\nSong 3\t1\n",
            Query("SELECT strTitle, COUNT(*) FROM song GROUP BY strTitle ORDER BY strTitle"));
  // A song that still carried an id from the undone attempt would point to a folder or album row
  // that no longer exists.
  EXPECT_EQ("0\n", Query("SELECT COUNT(*) FROM song WHERE idPath NOT IN (SELECT idPath FROM "
                         "path) OR idAlbum NOT IN (SELECT idAlbum FROM album) OR idPath < 0 OR "
                         "idAlbum < 0"));
  EXPECT_EQ("0\n", Query("SELECT COUNT(*) FROM song_artist WHERE idSong NOT IN (SELECT idSong "
                         "FROM song) OR idArtist NOT IN (SELECT idArtist FROM artist)"));
  db.Close();
}

// Listings by musicdb:// URL on the server: quoted texts stay texts,
// patterns stay patterns, and a query window is the server's LIMIT.
TEST_F(MusicDatabaseOnMysql, SongListingsByUrl)
{
  WireMusicDatabase();
  CMusicDatabase db;
  ASSERT_TRUE(db.Update(m_settings));
  const musicdbtest::Library lib = musicdbtest::WriteLibrary(db, "/music/");
  // Compared again at the end, to show that the listings removed and added no song.
  const std::string songs = Query("SELECT count(*) FROM song");

  struct Case
  {
    std::string path;
    SortRequest sorting;
    // The select that gives the expected titles; empty means the listing must be empty.
    std::string sql;
  };
  SortRequest window;
  // limitEnd is a position and not a count: 10 to 20 has to become LIMIT 10,10, which is ten rows
  // after skipping ten.
  window.limitStart = 10;
  window.limitEnd = 20;
  // The window is cut in an inner select and sorted by title only afterwards. Sorting first would
  // pick ten other songs.
  const Case cases[] = {
      {"musicdb://songs/?artist=" + CURL::Encode("x') OR 1=1 --"), SortRequest(), ""},
      {"musicdb://songs/?album=B%25", SortRequest(),
       "SELECT strTitle FROM songview WHERE strAlbum LIKE 'B%' ORDER BY strTitle"},
      {"musicdb://albums/" + std::to_string(lib.red) + "/", SortRequest(),
       "SELECT strTitle FROM songview WHERE idAlbum=" + std::to_string(lib.red) +
           " ORDER BY strTitle"},
      {"musicdb://songs/", window,
       "SELECT strTitle FROM (SELECT strTitle FROM songview LIMIT 10,10) AS w ORDER BY strTitle"},
  };
  for (const Case& c : cases)
  {
    CFileItemList items;
    ASSERT_TRUE(db.GetSongsByWhere(c.path, CDatabase::Filter(), items, c.sorting)) << c.path;
    std::vector<std::string> titles;
    for (int i = 0; i < items.Size(); ++i)
      titles.push_back(items.Get(i)->GetMusicInfoTag()->GetTitle());
    // The order of the listing is not what is tested, so both sides are brought into title order
    // and the client's form of one title per line.
    std::sort(titles.begin(), titles.end());
    std::string listed;
    for (const std::string& title : titles)
      listed += title + "\n";
    EXPECT_EQ(c.sql.empty() ? std::string() : Query(c.sql), listed) << c.path;
  }

  CMusicDbUrl albums;
  ASSERT_TRUE(albums.FromString("musicdb://albums/?artist=" + CURL::Encode("x') OR 1=1 --")));
  CDatabase::Filter filter;
  SortRequest sorting;
  ASSERT_TRUE(db.GetFilter(albums, filter, sorting));
  // The condition is used as it stands in a statement of the test's own, so a quote that ended the
  // text too early would show as a count above 0.
  EXPECT_EQ("0\n", Query("SELECT count(*) FROM albumview WHERE " + filter.where));
  EXPECT_EQ(songs, Query("SELECT count(*) FROM song"));
  db.Close();
}

// The browsing levels, fixed lists, random songs and the search on the
// server, whose RAND(), CURRENT_TIMESTAMP and LIMIT forms differ.
TEST_F(MusicDatabaseOnMysql, BrowsingAndFixedListsOnTheServer)
{
  WireMusicDatabase();
  CMusicDatabase db;
  ASSERT_TRUE(db.Update(m_settings));
  const musicdbtest::Library lib = musicdbtest::WriteLibrary(db, "/music/");
  // Gives a list the shape of the client's output. The values are taken by copy, so the caller's
  // order stays as it was.
  const auto sorted = [](std::vector<std::string> values) {
    std::sort(values.begin(), values.end());
    std::string text;
    for (const std::string& value : values)
      text += value + "\n";
    return text;
  };
  const auto labels = [&sorted](const CFileItemList& items) {
    std::vector<std::string> values;
    for (int i = 0; i < items.Size(); ++i)
      values.push_back(items.Get(i)->GetLabel());
    return sorted(values);
  };

  // The condition names songs although artists are listed, so the library has to carry it over to
  // the artists of the matching songs. The expected select does that through song_artist.
  CDatabase::Filter bySong;
  bySong.where = "songview.strTitle LIKE 'Blue%'";
  CFileItemList artists;
  ASSERT_TRUE(db.GetArtistsByWhere("musicdb://artists/", bySong, artists, SortRequest()));
  EXPECT_EQ(Query("SELECT DISTINCT artist.strArtist FROM artist JOIN song_artist ON "
                  "song_artist.idArtist = artist.idArtist JOIN song ON song.idSong = "
                  "song_artist.idSong WHERE song.strTitle LIKE 'Blue%' ORDER BY 1"),
            labels(artists));

  CFileItemList genres;
  ASSERT_TRUE(db.GetGenresNav("musicdb://genres/", genres, CDatabase::Filter()));
  EXPECT_EQ(Query("SELECT strGenre FROM genre WHERE strGenre != '' ORDER BY 1"), labels(genres));
  CFileItemList years;
  ASSERT_TRUE(db.GetYearsNav("musicdb://years/", years, CDatabase::Filter()));
  EXPECT_EQ(Query("SELECT DISTINCT iYear FROM album WHERE iYear <> 0 ORDER BY 1"), labels(years));

  VECALBUMS albums;
  ASSERT_TRUE(db.GetRecentlyAddedAlbums(albums, 3));
  std::string recent;
  for (const CAlbum& album : albums)
    recent += album.strAlbum + "\n";
  // Newest first is part of the result, so this list is compared unsorted. The highest album ids
  // count as the most recent.
  EXPECT_EQ(Query("SELECT strAlbum FROM album WHERE strAlbum != '' ORDER BY idAlbum DESC LIMIT 3"),
            recent);

  CFileItemList top;
  // A library in which nothing was played still gives success, only with an empty list.
  ASSERT_TRUE(db.GetTop100("", top));
  EXPECT_EQ(0, top.Size());
  // One play is enough to enter the list. The song is found by its file path alone, and the later
  // check on lastplayed shows that no other song was marked.
  db.IncrementPlayCount(CFileItem("/music/X/Blue/3.flac", false));
  ASSERT_TRUE(db.GetTop100("musicdb://top100/songs/", top));
  ASSERT_EQ(1, top.Size());
  EXPECT_EQ("Blue 3", top.Get(0)->GetLabel());
  EXPECT_EQ("1\n", Query("SELECT count(*) FROM song WHERE lastplayed IS NOT NULL"));

  CFileItem song;
  // Starts at a value no stored song has, so a call that set no id would fail the search below.
  int id = -1;
  CDatabase::Filter blue;
  blue.where = "songview.idAlbum = " + std::to_string(lib.blue);
  ASSERT_TRUE(db.GetRandomSong(&song, id, blue));
  // Which song comes back is left to chance, so only its membership in the album can be checked.
  EXPECT_NE(lib.blueSongs.end(), std::find(lib.blueSongs.begin(), lib.blueSongs.end(), id));
  std::vector<std::pair<int, int>> ids;
  EXPECT_EQ(10, db.GetSongIDs(blue, ids));
  EXPECT_EQ(10, db.GetSongsCount(blue));

  CFileItemList found;
  ASSERT_TRUE(db.Search("Blu", found));
  std::vector<std::string> titles;
  for (int i = 0; i < found.Size(); ++i)
    titles.push_back(found.Get(i)->GetMusicInfoTag()->GetTitle());
  // The searched letters begin the second word of this title, so a search that compared only the
  // start of the title would miss it.
  EXPECT_NE(titles.end(), std::find(titles.begin(), titles.end(), "B Blue"));
  CFileItemList quoted;
  // Whether the search reports success does not matter here, only that the quote let nothing
  // through.
  db.Search("x' OR 1=1 --", quoted);
  EXPECT_EQ(0, quoted.Size());
  db.Close();
}

} // namespace
