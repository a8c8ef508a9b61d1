// The video library on the test's own MariaDB server: the same statements,
// with the index prefix lengths the server keeps.
#include "ListingsReadAlike.h"
#include "database/test/MysqlFixture.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/SortUtils.h"
#include "testsupport/LogCapture.h"
#include "video/VideoWiring.h"
#include "video/database/VideoDatabase.h"
#include "video/database/VideoDatabaseWiring.h"
#include "video/test/FilledTags.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

class VideoDatabaseOnMysql : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(dbtest::MysqlServer().Running()) << dbtest::MysqlServer().ErrorLog();
    m_settings = dbtest::MysqlOn(dbtest::MysqlServer());
    m_settings.name = dbtest::TestDatabaseName();
    // The library's version is appended to the configured name, so the settings keep the bare name
    // while direct SQL needs the full one: a name of "x" gives schema "x100". A new schema version
    // has to change this suffix as well.
    m_schema = m_settings.name + "100";
    // Sent without a default schema, as it may not exist yet. Tables left by a run that ended
    // before its TearDown would otherwise be found by Update and upset the row counts.
    dbtest::MysqlServer().Query("DROP DATABASE IF EXISTS " + m_schema);
  }
  void TearDown() override
  {
    // GoogleTest calls TearDown even when an assertion in SetUp failed, so the server may not be
    // there to take the statement.
    if (dbtest::MysqlServer().Running())
      dbtest::MysqlServer().Query("DROP DATABASE IF EXISTS " + m_schema);
  }
  // Runs inside the test's schema, so table names need no prefix. The answer is raw text, with
  // tabs between columns and a newline after each row, which is why expected values look like
  // "28\n".
  std::string Query(const std::string& sql) { return dbtest::MysqlServer().Query(sql, m_schema); }

  CDbConnectionSettings m_settings;
  std::string m_schema;
};

TEST_F(VideoDatabaseOnMysql, CreatesTheSchemaAndFilesPaths)
{
  CVideoDatabase db;
  ASSERT_TRUE(db.Update(m_settings));

  const std::string where = " WHERE TABLE_SCHEMA='" + m_schema + "'";
  // information_schema.TABLES lists views too; the type filter keeps the six views out of the 28.
  EXPECT_EQ("28\n", Query("SELECT count(*) FROM information_schema.TABLES" + where +
                          " AND TABLE_TYPE='BASE TABLE'"));
  EXPECT_EQ("6\n", Query("SELECT count(*) FROM information_schema.VIEWS" + where));
  EXPECT_EQ("9\n", Query("SELECT count(*) FROM information_schema.TRIGGERS WHERE "
                         "TRIGGER_SCHEMA='" +
                         m_schema + "'"));
  // And the six unique keys the find-or-add steps stand on.
  EXPECT_EQ("58\n", Query("SELECT count(DISTINCT TABLE_NAME, INDEX_NAME) FROM "
                          "information_schema.STATISTICS" +
                          where + " AND INDEX_NAME != 'PRIMARY'"));
  // SUB_PART is the indexed prefix length, so ix_path covers the first 255 characters of strPath.
  // The ix_art condition picks out a single column of that index.
  EXPECT_EQ("ixMovieBasePath\tc23\t12\nix_art\tmedia_type\t20\nix_path\tstrPath\t255\n",
            Query("SELECT INDEX_NAME, COLUMN_NAME, SUB_PART FROM information_schema.STATISTICS" +
                  where +
                  " AND (INDEX_NAME IN ('ix_path', 'ixMovieBasePath') OR (INDEX_NAME='ix_art' AND "
                  "COLUMN_NAME='media_type')) ORDER BY INDEX_NAME"));
  EXPECT_EQ("100\n", Query("SELECT idVersion FROM version"));

  // Quotes, percent signs, a backslash and accented letters in one path: a slip in quoting or in
  // printf-style formatting would alter the stored text. The split falls after the last slash, so
  // "l'été.mkv" is the file name and the rest the folder. One backslash is stored; the client
  // prints it doubled.
  const std::string odd = "/media/it's 100% %s \\ Çà va/l'été.mkv";
  const int file = db.AddFile(odd);
  ASSERT_GE(file, 1);
  EXPECT_EQ(file, db.GetFileId(odd));
  EXPECT_EQ("/media/it's 100% %s \\\\ Çà va/\tl'été.mkv\n",
            Query("SELECT strPath, strFilename FROM files JOIN path USING (idPath)"));
  const int genre = db.AddToTable("genre", "genre_id", "name", "a_b");
  EXPECT_NE(genre, db.AddToTable("genre", "genre_id", "name", "axb"));
  // Actor names match whatever their case, so JANE_DOE finds the first row, but the underscore
  // counts as itself and "Jane Doe" gets a row of its own.
  const int actor = db.AddActor("Jane_Doe", "");
  EXPECT_EQ(actor, db.AddActor("JANE_DOE", ""));
  EXPECT_NE(actor, db.AddActor("Jane Doe", ""));
  const int show = db.AddTvShow();
  EXPECT_TRUE(db.AddTvShowPath(show, "/tv/Show/", ""));
  EXPECT_EQ(show, db.GetTvShowId("/tv/Show/"));

  // The scraper look-up's read of the row hands its hash on, as on SQLite.
  ASSERT_TRUE(db.SetPathHash("/media/films/", "a hash"));
  ScanSettings settings;
  bool direct = false;
  CVideoDatabase::OwnPathRow row;
  db.GetScraperForPath("/media/films/", settings, direct, row);
  EXPECT_TRUE(row.known && row.found);
  EXPECT_EQ("a hash", row.hash);
}

TEST_F(VideoDatabaseOnMysql, WritesItemsThatReadBackAndRemoves)
{
  CVideoDatabase db;
  ASSERT_TRUE(db.Update(m_settings));

  CVideoInfoTag movie = videotest::FilledTag();
  movie.m_strTitle = "It's";
  // A repeated and an empty genre make one link row between them, yet the list read back still
  // equals the one given, with all three entries.
  movie.m_genre = {"Drama", "Drama", ""};
  const int idMovie = db.SetDetailsForMovie("/films/film.mkv", movie, {{"thumb", "t.jpg"}});
  ASSERT_GT(idMovie, 0);
  CVideoInfoTag back;
  ASSERT_TRUE(db.GetMovieInfo("", back, idMovie));
  EXPECT_EQ("It's", back.m_strTitle);
  EXPECT_EQ(movie.m_genre, back.m_genre);
  EXPECT_EQ("1\n", Query("SELECT count(*) FROM genre_link"));
  EXPECT_EQ(movie.m_director, back.m_director);
  EXPECT_EQ(movie.m_strSet, back.m_strSet);
  // Fatal on purpose: the next line indexes the second cast entry of both lists.
  ASSERT_EQ(movie.GetCastEntries().size(), back.GetCastEntries().size());
  EXPECT_EQ(movie.GetCastEntries()[1].name, back.GetCastEntries()[1].name);
  EXPECT_EQ("8\n", Query("SELECT userrating FROM movie"));

  CVideoInfoTag show = videotest::FilledTag();
  // The show has to be stored before its episode, which is attached by the show's id.
  const int idShow = db.SetDetailsForTvShow({{"/tv/show/", "/tv/"}}, show, {}, {});
  ASSERT_GT(idShow, 0);
  CVideoInfoTag episode = videotest::FilledTag();
  episode.m_iFileId = -1;
  const int idEpisode = db.SetDetailsForEpisode("/tv/show/e.mkv", episode, {}, idShow);
  ASSERT_GT(idEpisode, 0);
  CVideoInfoTag episodeBack;
  ASSERT_TRUE(db.GetEpisodeInfo("", episodeBack, idEpisode));
  EXPECT_EQ(episode.m_strTitle, episodeBack.m_strTitle);
  EXPECT_EQ(episode.GetSeason(), episodeBack.GetSeason());
  EXPECT_EQ(episode.GetEpisode(), episodeBack.GetEpisode());
  EXPECT_EQ(episode.GetFirstAired().GetAsDBDate(), episodeBack.GetFirstAired().GetAsDBDate());

  CVideoInfoTag video = videotest::FilledTag();
  const int idVideo = db.SetDetailsForMusicVideo("/mv/v.mkv", video, {});
  ASSERT_GE(idVideo, 0);
  CVideoInfoTag videoBack;
  ASSERT_TRUE(db.GetMusicVideoInfo("", videoBack, idVideo));
  EXPECT_EQ(video.GetArtist(), videoBack.GetArtist());
  EXPECT_EQ(video.GetAlbum(), videoBack.GetAlbum());

  // Field 9 lands in column c09, and the quote in the value must survive the statement.
  EXPECT_TRUE(db.SetSingleValue(1, idMovie, 9, "tt'x"));
  EXPECT_EQ("tt'x\n", Query("SELECT c09 FROM movie"));
  // The episode must go with its show here, although deleting a bare tvshow row leaves episodes
  // behind; DeleteTvShow therefore has to remove them itself.
  db.DeleteTvShow(idShow);
  db.DeleteMovie(idMovie);
  EXPECT_EQ("0\t0\t0\n", Query("SELECT (SELECT count(*) FROM movie), (SELECT count(*) FROM "
                               "episode), (SELECT count(*) FROM tvshow)"));
  db.Close();
}

// The server's rows as the tool prints them: one id a line.
std::string IdLines(const CFileItemList& items)
{
  // Built in list order to match Query's output, so a comparison checks the order of the items as
  // well as which ones they are.
  std::string lines;
  for (int i = 0; i < items.Size(); ++i)
    lines += std::to_string(items.Get(i)->GetVideoInfoTag()->m_iDbId) + "\n";
  return lines;
}

// Another session holds the gap where the film's folder goes, then asks for
// the version row the writer's transaction holds while that waits for the
// gap: the server undoes the writer's transaction, and the writer stores
// the film again, whole and once.
TEST_F(VideoDatabaseOnMysql, ADeadlockedFilmIsStoredWholeOnTheNextAttempt)
{
  CVideoDatabase db;
  ASSERT_TRUE(db.Update(m_settings));
  dbtest::CDeadlockingSession other(m_schema);

  const std::string folder = "/films/Night Ferry/";
  CVideoInfoTag movie = videotest::FilledTag();
  movie.m_strTitle = "Night Ferry";
  testsupport::CLogCapture log;
  // The gap must be held before the film is written, or the writer would meet no lock. Join comes
  // before the counts, so the other session has finished by then.
  other.HoldTheGapOf(folder);
  const int id = db.SetDetailsForMovie(folder + "film.mkv", movie, {});
  other.Join();

  EXPECT_GT(id, 0);
  EXPECT_TRUE(log.Has("Deadlock found")) << log.Text();
  EXPECT_TRUE(log.Has("CVideoDatabase::SetDetailsForMovie - the server undid the transaction, "
                      "storing again"))
      << log.Text();
  EXPECT_EQ("1\n", Query("SELECT COUNT(*) FROM path WHERE strPath='" + folder + "'"));
  EXPECT_EQ("Night Ferry\t1\n", Query("SELECT c00, COUNT(*) FROM movie GROUP BY c00"));
  // Counts films whose file row or folder row is absent, as a half-stored attempt would leave
  // them.
  EXPECT_EQ("0\n", Query("SELECT COUNT(*) FROM movie WHERE idFile NOT IN (SELECT idFile FROM "
                         "files) OR idFile IN (SELECT idFile FROM files WHERE idPath NOT IN "
                         "(SELECT idPath FROM path))"));
  // Holds only while the filled tag's genres are distinct and not empty, since repeats share one
  // link.
  EXPECT_EQ(Query("SELECT COUNT(*) FROM genre_link"), std::to_string(movie.m_genre.size()) + "\n");
  db.Close();
}

TEST_F(VideoDatabaseOnMysql, ListsByUrlPagedAndSorted)
{
  WireVideo();
  WireVideoDatabase();
  CVideoDatabase db;
  ASSERT_TRUE(db.Update(m_settings));
  for (int i = 0; i < 30; ++i)
  {
    CVideoInfoTag movie;
    // Titles fall from Film 130 to Film 101 as ids rise, so insertion order can't pass for title
    // order. All have three digits, so text order equals number order. Even values of i give 15
    // dramas, Film 130 down to Film 102.
    movie.m_strTitle = "Film " + std::to_string(130 - i);
    if (i % 2 == 0)
      movie.m_genre = {"Drama"};
    ASSERT_GT(db.SetDetailsForMovie("/films/f" + std::to_string(i) + ".mkv", movie, {}), 0);
  }

  SortRequest paged;
  paged.limitStart = 10;
  // The end is exclusive: 10 to 20 means ten rows after the first ten, LIMIT 10,10, while "total"
  // still reports all 30.
  paged.limitEnd = 20;
  CFileItemList page;
  ASSERT_TRUE(db.GetMoviesByWhere("videodb://movies/titles/", CDatabase::Filter(), page, paged));
  EXPECT_EQ(30, page.GetProperty("total").asInteger());
  EXPECT_EQ(Query("SELECT idMovie FROM movie_view LIMIT 10,10"), IdLines(page));

  SortRequest byTitle(SortByTitle);
  byTitle.limitEnd = 5;
  CFileItemList sorted;
  ASSERT_TRUE(
      db.GetMoviesByWhere("videodb://movies/titles/", CDatabase::Filter(), sorted, byTitle));
  EXPECT_EQ(Query("SELECT idMovie FROM movie_view ORDER BY c00 LIMIT 5"), IdLines(sorted));

  // The answer ends in a newline, which is cut off wherever the id goes into a URL or a statement.
  const std::string drama = Query("SELECT genre_id FROM genre WHERE name='Drama'");
  CFileItemList genre;
  ASSERT_TRUE(
      db.GetMoviesByWhere("videodb://movies/genres/" + drama.substr(0, drama.size() - 1) + "/",
                          CDatabase::Filter(), genre, SortRequest()));
  EXPECT_EQ(15, genre.Size());

  // A sorted page within a filtered listing, read by its sort column first.
  SortRequest middle(SortByTitle, SortOrderDescending);
  // Skips seven dramas, Film 130 to Film 118, and returns five, Film 116 to Film 108. The total is
  // the genre's 15, neither the page's 5 nor the library's 30.
  middle.limitStart = 7;
  middle.limitEnd = 12;
  CFileItemList dramaPage;
  ASSERT_TRUE(
      db.GetMoviesByWhere("videodb://movies/genres/" + drama.substr(0, drama.size() - 1) + "/",
                          CDatabase::Filter(), dramaPage, middle));
  EXPECT_EQ(15, dramaPage.GetProperty("total").asInteger());
  // Link tables hold ids of several media kinds, so the join needs media_type as well as the id.
  EXPECT_EQ(Query("SELECT idMovie FROM movie_view JOIN genre_link ON media_id = idMovie AND "
                  "media_type = 'movie' WHERE genre_id = " +
                  drama.substr(0, drama.size() - 1) + " ORDER BY c00 DESC LIMIT 7,5"),
            IdLines(dramaPage));
  db.Close();
}

// The rows of a listing handed over as the client reads them, as on SQLite.
TEST_F(VideoDatabaseOnMysql, ListingsReadAlikeAsReadOrKept)
{
  WireVideo();
  WireVideoDatabase();
  CVideoDatabase db;
  ASSERT_TRUE(db.Update(m_settings));
  videodbtest::FillListingLibrary(db);
  videodbtest::ExpectListingsReadAlike(db);
  db.Close();
}

} // namespace
