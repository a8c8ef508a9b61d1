// The schema a new video library is created with, and what its indices,
// triggers and views do.
#include "VideoDatabaseFixture.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/LogCapture.h"
#include "video/database/VideoDatabase.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{

using videodbtest::Rows;

// A media table: head, c00..c23 (text, or varchar(24) for the listed
// columns), tail.
std::string MediaTable(const std::string& head, const std::string& tail,
                       const std::vector<int>& shortColumns = {})
{
  // The head ends without a comma and the tail starts with one, because each generated column
  // brings its own leading comma. Index 12 gives ",c12 varchar(24)" when listed as short and ",c12
  // text" otherwise.
  std::string sql = head;
  for (int i = 0; i < 24; ++i)
  {
    // The longest piece, ",c00 varchar(24)", takes 16 characters and the terminator, well within
    // the buffer.
    char column[32];
    const bool isShort = std::find(shortColumns.begin(), shortColumns.end(), i) !=
                         shortColumns.end();
    snprintf(column, sizeof(column), isShort ? ",c%02d varchar(24)" : ",c%02d text", i);
    sql += column;
  }
  return sql + tail;
}

// The statements as executed; SQLite keeps each text up to its closing
// parenthesis, without the trailing newline.
const std::map<std::string, std::string>& ExpectedTables()
{
  // Built once and handed out by reference. The texts are compared character for character, so
  // spacing and letter case matter: "IdShow" in movielinktvshow must stay as it is. The version
  // table has no entry here, so the map holds 27 of the library's 28 tables.
  static const std::map<std::string, std::string> tables = {
      {"bookmark", "CREATE TABLE bookmark ( idBookmark integer primary key, idFile integer, "
                   "timeInSeconds double, totalTimeInSeconds double, thumbNailImage text, player "
                   "text, playerState text, type integer)\n"},
      {"settings",
       "CREATE TABLE settings ( idFile integer, Deinterlace bool,ViewMode integer,ZoomAmount "
       "float, PixelRatio float, VerticalShift float, AudioStream integer, SubtitleStream "
       "integer,SubtitleDelay float, SubtitlesOn bool, Brightness float, Contrast float, Gamma "
       "float,VolumeAmplification float, AudioDelay float, OutputToAllSpeakers bool, ResumeTime "
       "integer,Sharpness float, NoiseReduction float, NonLinStretch bool, PostProcess "
       "bool,ScalingMethod integer, DeinterlaceMode integer, StereoMode integer, StereoInvert "
       "bool)\n"},
      {"stacktimes", "CREATE TABLE stacktimes (idFile integer, times text)\n"},
      {"genre", "CREATE TABLE genre ( genre_id integer primary key, name TEXT)\n"},
      {"genre_link",
       "CREATE TABLE genre_link (genre_id integer, media_id integer, media_type TEXT)"},
      {"country", "CREATE TABLE country ( country_id integer primary key, name TEXT)"},
      {"country_link",
       "CREATE TABLE country_link (country_id integer, media_id integer, media_type TEXT)"},
      {"movie", MediaTable("CREATE TABLE movie ( idMovie integer primary key, idFile integer",
                           ", idSet integer, userrating integer)")},
      {"actor", "CREATE TABLE actor ( actor_id INTEGER PRIMARY KEY, name TEXT, art_urls TEXT )"},
      {"actor_link", "CREATE TABLE actor_link(actor_id INTEGER, media_id INTEGER, media_type "
                     "TEXT, role TEXT, cast_order INTEGER)"},
      {"director_link",
       "CREATE TABLE director_link(actor_id INTEGER, media_id INTEGER, media_type TEXT)"},
      {"writer_link",
       "CREATE TABLE writer_link(actor_id INTEGER, media_id INTEGER, media_type TEXT)"},
      {"path", "CREATE TABLE path ( idPath integer primary key, strPath text, strContent text, "
               "strScraper text, strHash text, scanRecursive integer, useFolderNames bool, "
               "strSettings text, noUpdate bool, exclude bool, dateAdded text, idParentPath "
               "integer)"},
      {"files", "CREATE TABLE files ( idFile integer primary key, idPath integer, strFilename "
                "text, playCount integer, lastPlayed text, dateAdded text)"},
      {"tvshow",
       MediaTable("CREATE TABLE tvshow ( idShow integer primary key", ", userrating integer)")},
      {"episode",
       MediaTable("CREATE TABLE episode ( idEpisode integer primary key, idFile integer",
                  ", idShow integer, userrating integer, idSeason integer)", {12, 13, 17})},
      {"tvshowlinkpath", "CREATE TABLE tvshowlinkpath (idShow integer, idPath integer)\n"},
      {"movielinktvshow", "CREATE TABLE movielinktvshow ( idMovie integer, IdShow integer)\n"},
      {"studio", "CREATE TABLE studio ( studio_id integer primary key, name TEXT)\n"},
      {"studio_link",
       "CREATE TABLE studio_link (studio_id integer, media_id integer, media_type TEXT)"},
      {"musicvideo",
       MediaTable("CREATE TABLE musicvideo ( idMVideo integer primary key, idFile integer",
                  ", userrating integer)")},
      {"streamdetails",
       "CREATE TABLE streamdetails (idFile integer, iStreamType integer, strVideoCodec text, "
       "fVideoAspect float, iVideoWidth integer, iVideoHeight integer, strAudioCodec text, "
       "iAudioChannels integer, strAudioLanguage text, strSubtitleLanguage text, iVideoDuration "
       "integer, strStereoMode text)"},
      {"sets", "CREATE TABLE sets ( idSet integer primary key, strSet text, strOverview text)"},
      {"seasons", "CREATE TABLE seasons ( idSeason integer primary key, idShow integer, season "
                  "integer, name text)"},
      {"art", "CREATE TABLE art(art_id INTEGER PRIMARY KEY, media_id INTEGER, media_type TEXT, "
              "type TEXT, url TEXT)"},
      {"tag", "CREATE TABLE tag (tag_id integer primary key, name TEXT)"},
      {"tag_link", "CREATE TABLE tag_link (tag_id integer, media_id integer, media_type TEXT)"},
  };
  return tables;
}

using VideoDatabaseSchemaTest = videodbtest::VideoDatabaseFixture;

TEST_F(VideoDatabaseSchemaTest, FreshLibraryHoldsTheCompleteSchema)
{
  // SQLite lists its own internal objects under names starting with sqlite_, and they are left out
  // of the counts. Adding a table, index, trigger or view to the schema means changing the
  // matching number here.
  EXPECT_EQ((Rows{{"index", "59"}, {"table", "28"}, {"trigger", "9"}, {"view", "6"}}),
            Sql("SELECT type,count(*) FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' GROUP "
                "BY type ORDER BY type"));
  EXPECT_EQ((Rows{{"100"}}), Sql("SELECT idVersion FROM version"));

  for (const auto& [name, statement] : ExpectedTables())
  {
    // A copy, since the map is constant and the trailing newline of some statements has to come
    // off before comparing.
    std::string sql = statement;
    if (!sql.empty() && sql.back() == '\n')
      sql.pop_back();
    // A table that doesn't exist returns no rows and fails here too, with its name in the message.
    EXPECT_EQ((Rows{{sql}}),
              Sql("SELECT sql FROM sqlite_master WHERE type='table' AND name='" + name + "'"))
        << name;
  }

  // The lookup names and the link pairs are unique; prefix lengths dropped
  // on SQLite.
  EXPECT_EQ((Rows{{"CREATE UNIQUE INDEX ix_genre_1 ON genre (name)"},
                  {"CREATE UNIQUE INDEX ix_genre_link_1 ON genre_link (genre_id, media_type, "
                   "media_id)"},
                  {"CREATE UNIQUE INDEX ix_genre_link_2 ON genre_link (media_id, media_type, "
                   "genre_id)"},
                  {"CREATE INDEX ix_genre_link_3 ON genre_link (media_type)"}}),
            Sql("SELECT sql FROM sqlite_master WHERE name LIKE 'ix_genre%' ORDER BY name"));
  EXPECT_EQ((Rows{{"CREATE INDEX ix_path ON path ( strPath )"}}),
            Sql("SELECT sql FROM sqlite_master WHERE name='ix_path'"));
  EXPECT_EQ((Rows{{"CREATE UNIQUE INDEX ix_director_link_1 ON director_link (actor_id, "
                   "media_type, media_id)"}}),
            Sql("SELECT sql FROM sqlite_master WHERE name='ix_director_link_1'"));
  // The pattern matches statements that end in "(name)", so it finds the indices on the name
  // column alone and skips the link tables' indices over several columns.
  EXPECT_EQ((Rows{{"ix_actor_1"}, {"ix_country_1"}, {"ix_genre_1"}, {"ix_studio_1"}, {"ix_tag_1"}}),
            Sql("SELECT name FROM sqlite_master WHERE type='index' AND sql LIKE '%(name)' ORDER "
                "BY name"));
  // The keys programs sharing the library add items by, each once.
  EXPECT_EQ((Rows{{"CREATE UNIQUE INDEX ix_files_key ON files (idPath, strFilename)"},
                  {"CREATE UNIQUE INDEX ix_movie_key ON movie (idFile)"},
                  {"CREATE UNIQUE INDEX ix_musicvideo_key ON musicvideo (idFile)"},
                  {"CREATE UNIQUE INDEX ix_path_key ON path (strPath)"},
                  {"CREATE UNIQUE INDEX ix_seasons_key ON seasons (idShow, season)"},
                  {"CREATE UNIQUE INDEX ix_sets_key ON sets (strSet)"}}),
            Sql("SELECT sql FROM sqlite_master WHERE name LIKE 'ix_%_key' ORDER BY name"));
}

// Everything here is plain SQL run by the sqlite3 tool, without CVideoDatabase, so each effect
// comes from the schema itself. The steps share one file and build on each other: ids used by an
// earlier step stay taken, and the counts cover whole tables.
TEST_F(VideoDatabaseSchemaTest, TriggersAndViewsKeepTheLibraryConsistent)
{
  // Unique names and links.
  EXPECT_EQ("", Run("INSERT INTO genre VALUES (1, 'Drama'); INSERT INTO genre_link VALUES (1, 7, "
                    "'movie')"));
  EXPECT_EQ("", Run("INSERT INTO genre VALUES (2, 'Drama')"));
  EXPECT_EQ("", Run("INSERT INTO genre_link VALUES (1, 7, 'movie')"));
  // The counts show that neither repeat was stored: one genre and one link remain, even though the
  // second Drama came with an id of its own.
  EXPECT_EQ((Rows{{"1", "1"}}), Sql("SELECT count(*), (SELECT count(*) FROM genre_link) FROM "
                                    "genre"));

  // The last link of a tag takes the tag with it.
  Run("INSERT INTO tag VALUES (1, 'Kept'), (2, 'Gone'); INSERT INTO tag_link VALUES (1, 1, "
      "'movie'), (1, 2, 'movie'), (2, 1, 'movie')");
  // Kept has two links and loses one, so it stays; Gone loses its only link and is deleted without
  // a statement naming the tag table.
  Run("DELETE FROM tag_link WHERE tag_id=1 AND media_id=1; DELETE FROM tag_link WHERE tag_id=2");
  EXPECT_EQ((Rows{{"Kept"}}), Sql("SELECT name FROM tag"));

  // A show: its seasons and their art go, its episodes stay.
  Run("INSERT INTO path (idPath, strPath) VALUES (1, '/tv/Show/');"
      "INSERT INTO files (idFile, idPath, strFilename, playCount) VALUES (1, 1, 'e1.mkv', 2), (2, "
      "1, 'e2.mkv', NULL);"
      "INSERT INTO tvshow (idShow, c00) VALUES (1, 'Show'), (2, 'Empty');"
      "INSERT INTO tvshowlinkpath VALUES (1, 1);"
      "INSERT INTO seasons VALUES (1, 1, 1, 'One');"
      "INSERT INTO art (media_id, media_type, type, url) VALUES (1, 'season', 'poster', 'p');"
      "INSERT INTO episode (idEpisode, idFile, idShow, c12, c13, idSeason) VALUES (1, 1, 1, '1', "
      "'1', 1), (2, 2, 1, '1', '2', NULL)");
  // Both episodes have a file, a folder and a show, but the second has no season, and that keeps
  // it out of the view.
  EXPECT_EQ((Rows{{"1"}}), Sql("SELECT idEpisode FROM episode_view"));
  // The first show counts both episodes, including the one without a season, and one as watched: a
  // playCount of 2 is still one watched episode. The second show has no episodes or seasons but is
  // listed all the same, with NULL totals and a watched count of 0.
  EXPECT_EQ((Rows{{"1", "2", "1", "1"}, {"2", "NULL", "0", "NULL"}}),
            Sql("SELECT idShow, totalCount, watchedcount, totalSeasons FROM tvshow_view ORDER BY "
                "idShow"));
  // Only the show row is deleted by name; triggers clear its season and the season's poster. Both
  // episode rows remain, so code that removes a show must delete its episodes separately.
  Run("DELETE FROM tvshow WHERE idShow=1");
  EXPECT_EQ((Rows{{"0", "0", "2"}}),
            Sql("SELECT (SELECT count(*) FROM seasons), (SELECT count(*) FROM art), (SELECT "
                "count(*) FROM episode)"));

  // A file row takes its per-file rows, and its movie drops out of the view.
  Run("INSERT INTO files (idFile, idPath, strFilename) VALUES (3, 1, 'm.mkv');"
      "INSERT INTO movie (idMovie, idFile, c00) VALUES (1, 3, 'Film');"
      "INSERT INTO bookmark (idFile, timeInSeconds, type) VALUES (3, 10, 1);"
      "INSERT INTO settings (idFile) VALUES (3); INSERT INTO stacktimes VALUES (3, '1,2');"
      "INSERT INTO streamdetails (idFile, iStreamType) VALUES (3, 0)");
  // The bookmark's 10 seconds reach the film through the view as its resume time; the column is a
  // double, so it prints as 10.0. The film's file uses folder row 1, which outlived the show.
  EXPECT_EQ((Rows{{"Film", "10.0"}}), Sql("SELECT c00, resumeTimeInSeconds FROM movie_view"));
  Run("DELETE FROM files WHERE idFile=3");
  // The last two numbers belong together: the view shows no film because its file is gone, while
  // the movie table still holds the row. Deleting a file row alone therefore leaves a movie row
  // that the view no longer lists.
  EXPECT_EQ((Rows{{"0", "0", "0", "0", "0", "1"}}),
            Sql("SELECT (SELECT count(*) FROM bookmark), (SELECT count(*) FROM settings), "
                "(SELECT count(*) FROM stacktimes), (SELECT count(*) FROM streamdetails), (SELECT "
                "count(*) FROM movie_view), (SELECT count(*) FROM movie)"));
}

TEST_F(VideoDatabaseSchemaTest, OpenUsesTheVideoDatabaseRecord)
{
  CVideoDatabase db;
  ASSERT_TRUE(db.Open());
  // A second open only counts; both closes are needed.
  ASSERT_TRUE(db.Open());
  // One of two opens is undone, so the connection is still there and AddPath can return a real id.
  db.Close();
  EXPECT_GE(db.AddPath("/media/"), 1);
  db.Close();
  // With the count back at zero the call reports failure by returning -1 and does not throw.
  EXPECT_EQ(-1, db.AddPath("/media/"));

  // The record's name, with the version appended, names the file.
  CAdvancedSettings& settings = CAdvancedSettings::GetInstance();
  // The settings object is shared by the whole process, so the record is copied here and put back
  // below; otherwise later tests would look for their library under the changed name.
  const CDbConnectionSettings saved = settings.databaseVideo;
  settings.databaseVideo.name = "MyVideos";
  // The manager has to run again after the rename, because it is what creates the library under
  // the new name; Open then finds it there.
  CDatabaseManager::GetInstance().Initialize(false);
  CVideoDatabase named;
  // Not fatal on purpose: an ASSERT would leave the test on failure and skip the line that
  // restores the settings.
  EXPECT_TRUE(named.Open());
  named.Close();
  settings.databaseVideo = saved;
  // File() still points at the default library, so this one is read by its own path: the name
  // MyVideos with version 100 gives MyVideos100.db.
  EXPECT_EQ((Rows{{"100"}}),
            dbtest::Sqlite3Rows(m_folder.Path("MyVideos100.db"), "SELECT idVersion FROM version"));
}

} // namespace
