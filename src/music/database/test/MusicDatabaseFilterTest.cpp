// musicdb:// URL options turned into conditions on the library views, and
// those conditions run over a library the writers made.

#include "MusicDatabaseFixture.h"
#include "MusicLibrary.h"
#include "core/LocalizedStringServices.h"
#include "items/MusicDbUrl.h"
#include "items/SortUtils.h"
#include "paths/URL.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

class MusicDatabaseFilterTest : public musicdbtest::MusicDatabaseFixture
{
protected:
  // The where part GetFilter makes of the URL, after the caller's own.
  std::string Where(const std::string& path, const std::string& callers = std::string())
  {
    // FromString has to come before GetFilter, which refuses a URL object that was never given a
    // path, as InvalidUrlChangesNothing shows.
    CMusicDbUrl url;
    EXPECT_TRUE(url.FromString(path)) << path;
    CDatabase::Filter filter;
    // The caller's condition goes in before GetFilter runs, so the returned text also shows in
    // which order and with which brackets the two are joined. Without one, the result is the URL's
    // part alone.
    if (!callers.empty())
      filter.AppendWhere(callers);
    // No URL used here carries a sort option, so a sort request that comes back changed means an
    // option was misread.
    SortRequest sorting;
    EXPECT_TRUE(Db().GetFilter(url, filter, sorting)) << path;
    EXPECT_EQ(SortRequest(), sorting) << path;
    return filter.where;
  }
};

// An open fragment: it ends in "IN " and is valid only with AlbumArtists or another bracketed
// select right after it. The brackets around the whole OR are part of the expected texts below.
const std::string SongArtists = "(SELECT song_artist.idArtist FROM song_artist) OR "
                                "artistview.idArtist IN ";
const std::string AlbumArtists = "(SELECT album_artist.idArtist FROM album_artist)";
// Expected on album listings unless show_singles=true is given or the listing is narrowed to an
// artist, by id or by name.
const std::string AlbumsOnly = "albumview.strReleaseType = 'album'";

TEST_F(MusicDatabaseFilterTest, OptionsBecomeConditions)
{
  // The name is taken from the string table in use, so the expected text follows the loaded
  // language. The condition is absent when albumartistsonly is set, which is why the cases add it
  // one by one.
  const std::string notVarious = " and artistview.strArtist <> '" +
                                 GetServices<LocalizedStringServices>()->getLocalizedString(340) +
                                 "'";
  struct Case
  {
    // Option values are written encoded: "R%25" reaches the condition as the pattern 'R%'.
    const char* url;
    // A string and not a literal, since many cases are put together at run time. Empty means the
    // URL adds no condition at all.
    std::string where;
  };
  // The path depth picks the view: genres/3/ lists artists, genres/3/-1/ lists albums, and
  // albums/7/ lists songs. The -1 there adds no artist condition. Of several ids for artists one
  // wins: artistid=5 hides albumid=9, but artistid=0 lets it count. For albums and songs, two
  // conditions are each bracketed and joined by AND, while a single one stands bare. A quote in a
  // value is doubled, so O'Neil becomes 'O''Neil'.
  const Case cases[] = {
      {"musicdb://artists/", "(artistview.idArtist IN " + SongArtists + AlbumArtists +
                                 ") and artistview.strArtist != ''" + notVarious},
      {"musicdb://artists/?albumartistsonly=true",
       "(artistview.idArtist IN " + AlbumArtists + ") and artistview.strArtist != ''"},
      {"musicdb://artists/?artistid=5&albumid=9",
       "(artistview.idArtist IN (5)) and artistview.strArtist != ''" + notVarious},
      // Ids below 1 name nothing.
      {"musicdb://artists/?artistid=0&albumid=9",
       "(artistview.idArtist IN (SELECT album_artist.idArtist FROM album_artist WHERE "
       "album_artist.idAlbum = 9)) and artistview.strArtist != ''" +
           notVarious},
      {"musicdb://artists/?artistid=-1", "(artistview.idArtist IN " + SongArtists + AlbumArtists +
                                             ") and artistview.strArtist != ''" + notVarious},
      {"musicdb://artists/?songid=4",
       "(artistview.idArtist IN (SELECT song_artist.idArtist FROM song_artist WHERE "
       "song_artist.idSong = 4)) and artistview.strArtist != ''" +
           notVarious},
      {"musicdb://genres/3/",
       "(artistview.idArtist IN (SELECT song_artist.idArtist FROM song_artist JOIN song_genre ON "
       "song_artist.idSong = song_genre.idSong WHERE song_genre.idGenre = 3) OR idArtist IN "
       "(SELECT album_artist.idArtist FROM album_artist JOIN album_genre ON album_artist.idAlbum "
       "= album_genre.idAlbum WHERE album_genre.idGenre = 3)) and artistview.strArtist != ''" +
           notVarious},
      {"musicdb://genres/3/?albumartistsonly=1",
       "(artistview.idArtist IN (SELECT album_artist.idArtist FROM album_artist JOIN album_genre "
       "ON album_artist.idAlbum = album_genre.idAlbum WHERE album_genre.idGenre = 3)) and "
       "artistview.strArtist != ''"},
      {"musicdb://albums/", AlbumsOnly},
      {"musicdb://albums/?show_singles=true", ""},
      {"musicdb://albums/?show_singles=false", AlbumsOnly},
      {"musicdb://years/2001/", "(albumview.iYear = 2001) AND (" + AlbumsOnly + ")"},
      {"musicdb://albums/?compilation=true",
       "(albumview.bCompilation = 1) AND (" + AlbumsOnly + ")"},
      {"musicdb://albums/?genre=R%25",
       "(albumview.idAlbum IN (SELECT song.idAlbum FROM song JOIN song_genre ON song.idSong = "
       "song_genre.idSong JOIN genre ON genre.idGenre = song_genre.idGenre WHERE genre.strGenre "
       "like 'R%')) AND (" +
           AlbumsOnly + ")"},
      {"musicdb://genres/3/-1/",
       "(albumview.idAlbum IN (SELECT song.idAlbum FROM song JOIN song_genre ON song.idSong = "
       "song_genre.idSong WHERE song_genre.idGenre = 3)) AND (" +
           AlbumsOnly + ")"},
      {"musicdb://artists/8/",
       "(EXISTS (   SELECT 1   FROM song   JOIN song_artist ON song.idSong = "
       "song_artist.idSong   "
       "WHERE song.idAlbum = albumview.idAlbum  AND song_artist.idArtist = 8 ) OR EXISTS (   "
       "SELECT 1   FROM album_artist   WHERE album_artist.idAlbum = albumview.idAlbum   AND "
       "album_artist.idArtist = 8 ))"},
      {"musicdb://albums/?artist=O'Neil",
       "albumview.idAlbum IN (SELECT song.idAlbum FROM song JOIN song_artist ON song.idSong = "
       "song_artist.idSong JOIN artist ON artist.idArtist = song_artist.idArtist WHERE "
       "artist.strArtist like 'O''Neil') OR albumview.idAlbum IN (SELECT album_artist.idAlbum "
       "FROM album_artist JOIN artist ON artist.idArtist = album_artist.idArtist WHERE "
       "artist.strArtist like 'O''Neil')"},
      {"musicdb://singles/",
       "songview.idAlbum IN (SELECT idAlbum FROM album WHERE strReleaseType = 'single')"},
      {"musicdb://songs/?singles=false",
       "songview.idAlbum NOT IN (SELECT idAlbum FROM album WHERE strReleaseType = 'single')"},
      {"musicdb://songs/?year=1999&compilation=false",
       "(songview.iYear = 1999) AND (songview.bCompilation = 0)"},
      {"musicdb://albums/7/?album=B_ue",
       "(songview.idAlbum = 7) AND (songview.strAlbum like 'B_ue')"},
      {"musicdb://songs/?genreid=2&genre=Pop",
       "(songview.idSong IN (SELECT song_genre.idSong FROM song_genre WHERE song_genre.idGenre = "
       "2)) AND (songview.idSong IN (SELECT song_genre.idSong FROM song_genre JOIN genre ON "
       "genre.idGenre = song_genre.idGenre WHERE genre.strGenre like 'Pop'))"},
      {"musicdb://songs/?artistid=4",
       "songview.idSong IN (SELECT song_artist.idSong FROM song_artist WHERE "
       "song_artist.idArtist "
       "= 4) OR songview.idSong IN (SELECT song.idSong FROM song JOIN album_artist ON "
       "song.idAlbum=album_artist.idAlbum WHERE album_artist.idArtist = 4)"},
      {"musicdb://songs/?artist=Band",
       "songview.idSong IN (SELECT song_artist.idSong FROM song_artist JOIN artist ON "
       "artist.idArtist = song_artist.idArtist WHERE artist.strArtist like 'Band') OR "
       "songview.idSong IN (SELECT song.idSong FROM song JOIN album_artist ON "
       "song.idAlbum=album_artist.idAlbum JOIN artist ON artist.idArtist = album_artist.idArtist "
       "WHERE artist.strArtist like 'Band')"},
      {"musicdb://years/", ""},
      {"musicdb://top100/", ""},
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(c.where, Where(c.url)) << c.url;
  }
}

TEST_F(MusicDatabaseFilterTest, ConditionsFollowTheCallers)
{
  // Conditions nest to the left: the caller's part and the year form one bracketed pair, and that
  // pair is bracketed again before the compilation is added. The brackets keep a part that
  // contains OR from spilling into its neighbours.
  EXPECT_EQ("((songview.iYear > 0) AND (songview.iYear = 1999)) AND (songview.bCompilation = 1)",
            Where("musicdb://songs/?year=1999&compilation=1", "songview.iYear > 0"));
}

TEST_F(MusicDatabaseFilterTest, InvalidUrlChangesNothing)
{
  CMusicDbUrl url;
  CDatabase::Filter filter;
  // Not a usable condition, only a mark that shows whether the refused call touched the filter.
  filter.where = "x";
  SortRequest sorting;
  EXPECT_FALSE(Db().GetFilter(url, filter, sorting));
  EXPECT_EQ("x", filter.where);
}

TEST_F(MusicDatabaseFilterTest, ConditionsSelectFromTheLibrary)
{
  const musicdbtest::Library lib = musicdbtest::WriteLibrary(Db(), m_folder.Path("music/"));
  // Taken before the queries and compared at the end, to show that running the conditions left the
  // artists as they were.
  const std::string artists = Sql("SELECT count(*) FROM artist")[0][0];
  struct Case
  {
    std::string url;
    // Has to be the view the condition names its columns by; "songview.idAlbum" means nothing in a
    // select from albumview.
    const char* view;
    const char* count;
  };
  // The first three values hold a quote followed by a condition that is true for each row. They
  // must count 0, because the whole value is compared as a name; if the quote ended the text, rows
  // would match. Encoding keeps characters such as "=" from being read as part of the URL's own
  // syntax.
  const Case cases[] = {
      {"musicdb://albums/?artist=" + CURL::Encode("x') OR 1=1 --"), "albumview", "0"},
      {"musicdb://songs/?artist=" + CURL::Encode("x') OR 1=1 --"), "songview", "0"},
      {"musicdb://songs/?genre=" + CURL::Encode("x' OR '1'='1"), "songview", "0"},
      // Patterns keep their meaning.
      {"musicdb://songs/?album=B%25", "songview", "10"},
      {"musicdb://songs/?album=R_d", "songview", "3"},
      {"musicdb://albums/" + std::to_string(lib.blue) + "/", "songview", "10"},
      {"musicdb://artists/" + std::to_string(lib.singer) + "/", "albumview", "1"},
  };
  for (const Case& c : cases)
  {
    const std::string where = Where(c.url);
    // An empty condition would leave a bare WHERE and a statement that cannot run, so the case
    // stops here with the URL in the message.
    ASSERT_FALSE(where.empty()) << c.url;
    const auto rows = Sql(std::string("SELECT count(*) FROM ") + c.view + " WHERE " + where);
    // count(*) gives exactly one row. A failed statement gives none, and rows[0] below would then
    // be out of range.
    ASSERT_EQ(1u, rows.size()) << c.url;
    EXPECT_EQ(c.count, rows[0][0]) << c.url;
  }
  EXPECT_EQ(artists, Sql("SELECT count(*) FROM artist")[0][0]);
}

} // namespace
