/*
 * Builds the schema of the video library: first the tables, then the indices, triggers and views
 * over them. The SQL sits in constant arrays and strings, and the methods send it to m_dataset one
 * statement at a time, with PrepareSQL filling in column numbers and table names where a statement
 * has placeholders. CreateTables has to run before CreateAnalytics, because an index or trigger
 * needs its table. The generic columns c00 to c23 are known by number alone, so the numbers in the
 * tables, the indices and the view arguments have to change together.
 */
#include "core/Log.h"
#include "core/TextUtils.h"
#include "database/Dataset.h"
#include "settings/AdvancedSettings.h"
#include "video/database/VideoDatabase.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{

// One CREATE TABLE and the line to log before it runs. CreateTables walks arrays of these in
// order, so a new plain table is added by adding an entry to one of the arrays.
struct TableStatement
{
  // Null: no log line.
  const char* logLine;
  // Handed to Exec without formatting, so a percent sign would not be doubled here.
  const char* statement;
};

// The media tables are put together from these: a head, 24 generic text
// columns, a tail.
struct MediaTable
{
  // Ends right after a column definition with no comma, since each generic column brings its own
  // leading comma.
  const char* head;
  // Follows the last generic column, so it starts with a comma and closes the parenthesis.
  const char* tail;
  // Generic columns typed varchar(24) instead of text.
  std::vector<int> shortColumns;
};

// Joins head, columns and tail. For EpisodeTable the middle of the result reads "idFile
// integer,c00 text", later ",c12 varchar(24),c13 varchar(24)", and ends ",c23 text, idShow
// integer, userrating integer, idSeason integer)".
std::string MediaTableStatement(const MediaTable& table)
{
  std::string statement = table.head;
  // Runs from 0 to 23, so the last column is c23, the one ixMovieBasePath indexes. A lower bound
  // would leave that index without its column.
  for (int i = 0; i < 24; ++i)
  {
    // An empty list finds nothing, so all 24 columns become text, as they do for movies, shows and
    // music videos.
    const bool isShort = std::find(table.shortColumns.begin(), table.shortColumns.end(), i) !=
                         table.shortColumns.end();
    // Two digits with a leading zero: 5 gives c05. The views and indices use the same pattern,
    // which is what makes their names match.
    statement += TextUtils::Format(isShort ? ",c%02d varchar(24)" : ",c%02d text", i);
  }
  return statement + table.tail;
}

// A movie need not belong to a set: movie_view fetches the set with a LEFT JOIN on idSet.
const MediaTable MovieTable{"CREATE TABLE movie ( idMovie integer primary key, idFile integer",
                            ", idSet integer, userrating integer)",
                            {}};
// A show has no idFile. Its folders hang on tvshowlinkpath, and its files are reached through its
// episodes.
const MediaTable TvShowTable{
    "CREATE TABLE tvshow ( idShow integer primary key", ", userrating integer)", {}};
// Columns 12, 13 and 17 are the ones CreateAnalytics indexes by number without a prefix length.
// MySQL refuses such an index on a text column, so they have to be varchar. Keep this list and
// those index statements in step.
const MediaTable EpisodeTable{
    "CREATE TABLE episode ( idEpisode integer primary key, idFile integer",
    ", idShow integer, userrating integer, idSeason integer)",
    {12, 13, 17}};
const MediaTable MusicVideoTable{
    "CREATE TABLE musicvideo ( idMVideo integer primary key, idFile integer",
    ", userrating integer)",
    {}};

// None of the tables declares a foreign key, so what ties them together is the triggers and the
// joins alone. A link table names its target by media_id together with media_type, since the id by
// itself does not say which table it belongs to.
const TableStatement TablesBeforeMovie[] = {
    {"create bookmark table",
     "CREATE TABLE bookmark ( idBookmark integer primary key, idFile integer, timeInSeconds "
     "double, totalTimeInSeconds double, thumbNailImage text, player text, playerState text, "
     "type integer)\n"},
    {"create settings table",
     "CREATE TABLE settings ( idFile integer, Deinterlace bool,ViewMode integer,ZoomAmount float, "
     "PixelRatio float, VerticalShift float, AudioStream integer, SubtitleStream "
     "integer,SubtitleDelay float, SubtitlesOn bool, Brightness float, Contrast float, Gamma "
     "float,VolumeAmplification float, AudioDelay float, OutputToAllSpeakers bool, ResumeTime "
     "integer,Sharpness float, NoiseReduction float, NonLinStretch bool, PostProcess "
     "bool,ScalingMethod integer, DeinterlaceMode integer, StereoMode integer, StereoInvert "
     "bool)\n"},
    {"create stacktimes table", "CREATE TABLE stacktimes (idFile integer, times text)\n"},
    {"create genre table", "CREATE TABLE genre ( genre_id integer primary key, name TEXT)\n"},
    {nullptr, "CREATE TABLE genre_link (genre_id integer, media_id integer, media_type TEXT)"},
    {"create country table", "CREATE TABLE country ( country_id integer primary key, name TEXT)"},
    {nullptr, "CREATE TABLE country_link (country_id integer, media_id integer, media_type TEXT)"},
};

// Actors, directors and writers share the actor table: director_link and writer_link hold an
// actor_id too. A person who both acts and directs can thus be one actor row with links in two
// tables.
const TableStatement TablesBeforeTvShow[] = {
    {"create actor table",
     "CREATE TABLE actor ( actor_id INTEGER PRIMARY KEY, name TEXT, art_urls TEXT )"},
    {nullptr, "CREATE TABLE actor_link(actor_id INTEGER, media_id INTEGER, media_type TEXT, role "
              "TEXT, cast_order INTEGER)"},
    {nullptr, "CREATE TABLE director_link(actor_id INTEGER, media_id INTEGER, media_type TEXT)"},
    {nullptr, "CREATE TABLE writer_link(actor_id INTEGER, media_id INTEGER, media_type TEXT)"},
    {"create path table",
     "CREATE TABLE path ( idPath integer primary key, strPath text, strContent text, strScraper "
     "text, strHash text, scanRecursive integer, useFolderNames bool, strSettings text, noUpdate "
     "bool, exclude bool, dateAdded text, idParentPath integer)"},
    {"create files table",
     "CREATE TABLE files ( idFile integer primary key, idPath integer, strFilename text, "
     "playCount integer, lastPlayed text, dateAdded text)"},
};

// tvshowlinkpath and movielinktvshow hold bare pairs of ids with no key of their own. The unique
// indices on those pairs are what keeps a pair from being stored twice.
const TableStatement TablesBeforeMusicVideo[] = {
    {"create tvshowlinkpath table",
     "CREATE TABLE tvshowlinkpath (idShow integer, idPath integer)\n"},
    {"create movielinktvshow table",
     "CREATE TABLE movielinktvshow ( idMovie integer, IdShow integer)\n"},
    {"create studio table", "CREATE TABLE studio ( studio_id integer primary key, name TEXT)\n"},
    {nullptr, "CREATE TABLE studio_link (studio_id integer, media_id integer, media_type TEXT)"},
};

// The first log line says streaminfo, but the table it announces is streamdetails. A file may have
// several rows there, as its index on idFile is not unique.
const TableStatement TablesAfterMusicVideo[] = {
    {"create streaminfo table",
     "CREATE TABLE streamdetails (idFile integer, iStreamType integer, strVideoCodec text, "
     "fVideoAspect float, iVideoWidth integer, iVideoHeight integer, strAudioCodec text, "
     "iAudioChannels integer, strAudioLanguage text, strSubtitleLanguage text, iVideoDuration "
     "integer, strStereoMode text)"},
    {"create sets table",
     "CREATE TABLE sets ( idSet integer primary key, strSet text, strOverview text)"},
    {"create seasons table",
     "CREATE TABLE seasons ( idSeason integer primary key, idShow integer, season integer, name "
     "text)"},
    {"create art table", "CREATE TABLE art(art_id INTEGER PRIMARY KEY, media_id INTEGER, "
                         "media_type TEXT, type TEXT, url TEXT)"},
    {"create tag table", "CREATE TABLE tag (tag_id integer primary key, name TEXT)"},
    {nullptr, "CREATE TABLE tag_link (tag_id integer, media_id integer, media_type TEXT)"},
};

// The settings and stacktimes tables declare no key, so their unique indices here are what limits
// them to one row per file. The pair indices come in both column orders, so a lookup can start
// from either id. The episode pairs allow several episodes in one file: (10, 7) and (11, 7) can
// both exist for file 7.
const char* const Indices[] = {
    "CREATE INDEX ix_bookmark ON bookmark (idFile, type)",
    "CREATE UNIQUE INDEX ix_settings ON settings ( idFile )\n",
    "CREATE UNIQUE INDEX ix_stacktimes ON stacktimes ( idFile )\n",
    "CREATE INDEX ix_path ON path ( strPath(255) )",
    "CREATE INDEX ix_path2 ON path ( idParentPath )",
    "CREATE INDEX ix_files ON files ( idPath, strFilename(255) )",
    "CREATE UNIQUE INDEX ix_movie_file_1 ON movie (idFile, idMovie)",
    "CREATE UNIQUE INDEX ix_movie_file_2 ON movie (idMovie, idFile)",
    "CREATE UNIQUE INDEX ix_tvshowlinkpath_1 ON tvshowlinkpath ( idShow, idPath )\n",
    "CREATE UNIQUE INDEX ix_tvshowlinkpath_2 ON tvshowlinkpath ( idPath, idShow )\n",
    "CREATE UNIQUE INDEX ix_movielinktvshow_1 ON movielinktvshow ( idShow, idMovie)\n",
    "CREATE UNIQUE INDEX ix_movielinktvshow_2 ON movielinktvshow ( idMovie, idShow)\n",
    "CREATE UNIQUE INDEX ix_episode_file_1 on episode (idEpisode, idFile)",
    "CREATE UNIQUE INDEX id_episode_file_2 on episode (idFile, idEpisode)",
};

// The number after a text column is how many leading characters to index, which MySQL demands for
// text. The base path indices name c23, c14 and c19 directly, so moving that value to another
// generic column means changing its index here.
const char* const IndicesAfterEpisodeColumns[] = {
    "CREATE INDEX ix_episode_show1 on episode(idEpisode,idShow)",
    "CREATE INDEX ix_episode_show2 on episode(idShow,idEpisode)",
    "CREATE UNIQUE INDEX ix_musicvideo_file_1 on musicvideo (idMVideo, idFile)",
    "CREATE UNIQUE INDEX ix_musicvideo_file_2 on musicvideo (idFile, idMVideo)",
    "CREATE INDEX ixMovieBasePath ON movie ( c23(12) )",
    "CREATE INDEX ixMusicVideoBasePath ON musicvideo ( c14(12) )",
    "CREATE INDEX ixEpisodeBasePath ON episode ( c19(12) )",
    "CREATE INDEX ix_streamdetails ON streamdetails (idFile)",
    "CREATE INDEX ix_seasons ON seasons (idShow, season)",
    "CREATE INDEX ix_art ON art(media_id, media_type(20), type(20))",
};

// Remove the rows that hang on a deleted one. Ids are counted per table, so movie 5 and show 5 can
// both have rows in genre_link, and a delete there has to test media_type besides media_id. Some
// of these set off others: delete_tvshow removes rows of seasons, which fires delete_season for
// their art, and removing rows of tag_link fires delete_tag, which drops a tag once no link uses
// it. Genre, country, studio and actor rows stay when their last link goes.
const char* const Triggers[] = {
    "CREATE TRIGGER delete_movie AFTER DELETE ON movie FOR EACH ROW BEGIN DELETE FROM genre_link "
    "WHERE media_id=old.idMovie AND media_type='movie'; DELETE FROM actor_link WHERE "
    "media_id=old.idMovie AND media_type='movie'; DELETE FROM director_link WHERE "
    "media_id=old.idMovie AND media_type='movie'; DELETE FROM studio_link WHERE "
    "media_id=old.idMovie AND media_type='movie'; DELETE FROM country_link WHERE "
    "media_id=old.idMovie AND media_type='movie'; DELETE FROM writer_link WHERE "
    "media_id=old.idMovie AND media_type='movie'; DELETE FROM movielinktvshow WHERE "
    "idMovie=old.idMovie; DELETE FROM art WHERE media_id=old.idMovie AND media_type='movie'; "
    "DELETE FROM tag_link WHERE media_id=old.idMovie AND media_type='movie'; END",
    "CREATE TRIGGER delete_tvshow AFTER DELETE ON tvshow FOR EACH ROW BEGIN DELETE FROM actor_link "
    "WHERE media_id=old.idShow AND media_type='tvshow'; DELETE FROM director_link WHERE "
    "media_id=old.idShow AND media_type='tvshow'; DELETE FROM studio_link WHERE "
    "media_id=old.idShow AND media_type='tvshow'; DELETE FROM tvshowlinkpath WHERE "
    "idShow=old.idShow; DELETE FROM genre_link WHERE media_id=old.idShow AND "
    "media_type='tvshow'; DELETE FROM movielinktvshow WHERE idShow=old.idShow; DELETE FROM "
    "seasons WHERE idShow=old.idShow; DELETE FROM art WHERE media_id=old.idShow AND "
    "media_type='tvshow'; DELETE FROM tag_link WHERE media_id=old.idShow AND media_type='tvshow'; "
    "END",
    "CREATE TRIGGER delete_musicvideo AFTER DELETE ON musicvideo FOR EACH ROW BEGIN DELETE FROM "
    "actor_link WHERE media_id=old.idMVideo AND media_type='musicvideo'; DELETE FROM "
    "director_link WHERE media_id=old.idMVideo AND media_type='musicvideo'; DELETE FROM "
    "genre_link WHERE media_id=old.idMVideo AND media_type='musicvideo'; DELETE FROM studio_link "
    "WHERE media_id=old.idMVideo AND media_type='musicvideo'; DELETE FROM art WHERE "
    "media_id=old.idMVideo AND media_type='musicvideo'; DELETE FROM tag_link WHERE "
    "media_id=old.idMVideo AND media_type='musicvideo'; END",
    "CREATE TRIGGER delete_episode AFTER DELETE ON episode FOR EACH ROW BEGIN DELETE FROM "
    "actor_link WHERE media_id=old.idEpisode AND media_type='episode'; DELETE FROM director_link "
    "WHERE media_id=old.idEpisode AND media_type='episode'; DELETE FROM writer_link WHERE "
    "media_id=old.idEpisode AND media_type='episode'; DELETE FROM art WHERE "
    "media_id=old.idEpisode AND media_type='episode'; END",
    "CREATE TRIGGER delete_season AFTER DELETE ON seasons FOR EACH ROW BEGIN DELETE FROM art "
    "WHERE media_id=old.idSeason AND media_type='season'; END",
    "CREATE TRIGGER delete_set AFTER DELETE ON sets FOR EACH ROW BEGIN DELETE FROM art WHERE "
    "media_id=old.idSet AND media_type='set'; END",
    "CREATE TRIGGER delete_person AFTER DELETE ON actor FOR EACH ROW BEGIN DELETE FROM art WHERE "
    "media_id=old.actor_id AND media_type IN ('actor','artist','writer','director'); END",
    "CREATE TRIGGER delete_tag AFTER DELETE ON tag_link FOR EACH ROW BEGIN DELETE FROM tag WHERE "
    "tag_id=old.tag_id AND tag_id NOT IN (SELECT DISTINCT tag_id FROM tag_link); END",
    "CREATE TRIGGER delete_file AFTER DELETE ON files FOR EACH ROW BEGIN DELETE FROM bookmark "
    "WHERE idFile=old.idFile; DELETE FROM settings WHERE idFile=old.idFile; DELETE FROM "
    "stacktimes WHERE idFile=old.idFile; DELETE FROM streamdetails WHERE idFile=old.idFile; END",
};

// The inner joins mean that an episode shows up only if its file, path, show and season rows all
// exist. The bookmark is optional, hence the LEFT JOIN. Its type test has to stay in the ON
// clause: in a WHERE it would drop the episodes without a bookmark.
constexpr const char* EpisodeView =
    "CREATE VIEW episode_view AS SELECT   episode.*,  files.strFileName AS strFileName,  "
    "path.strPath AS strPath,  files.playCount AS playCount,  files.lastPlayed AS lastPlayed,  "
    "files.dateAdded AS dateAdded,  tvshow.c%02d AS strTitle,  tvshow.c%02d AS genre,  "
    "tvshow.c%02d AS studio,  tvshow.c%02d AS premiered,  tvshow.c%02d AS mpaa,  "
    "bookmark.timeInSeconds AS resumeTimeInSeconds,   bookmark.totalTimeInSeconds AS "
    "totalTimeInSeconds FROM episode  JOIN files ON    files.idFile=episode.idFile  JOIN tvshow "
    "ON    tvshow.idShow=episode.idShow  JOIN seasons ON    seasons.idSeason=episode.idSeason  "
    "JOIN path ON    files.idPath=path.idPath  LEFT JOIN bookmark ON    "
    "bookmark.idFile=episode.idFile AND bookmark.type=1";

// COUNT skips NULL, so watchedcount relies on playCount being NULL for an unwatched file; a 0
// would count as watched. Three episodes with c12 of 1, 1 and 2 and playCounts of 1, NULL and 2
// give totalCount 3, watchedcount 2 and totalSeasons 2. A show without episodes keeps its row
// through the LEFT JOINs, with NULL instead of 0 for the two totals.
constexpr const char* TvShowCountsView =
    "CREATE VIEW tvshowcounts AS SELECT       tvshow.idShow AS idShow,      "
    "MAX(files.lastPlayed) AS lastPlayed,      NULLIF(COUNT(episode.c12), 0) AS totalCount,      "
    "COUNT(files.playCount) AS watchedcount,      NULLIF(COUNT(DISTINCT(episode.c12)), 0) AS "
    "totalSeasons,       MAX(files.dateAdded) as dateAdded     FROM tvshow      LEFT JOIN "
    "episode ON        episode.idShow=tvshow.idShow      LEFT JOIN files ON        "
    "files.idFile=episode.idFile     GROUP BY tvshow.idShow";

// A show with two folders joins to two rows, and the GROUP BY folds them into one, whose strPath
// is that of one of the folders. The INNER JOIN loses no show, as tvshowcounts has a row for each.
constexpr const char* TvShowView =
    "CREATE VIEW tvshow_view AS SELECT   tvshow.*,  path.idParentPath AS idParentPath,  "
    "path.strPath AS strPath,  tvshowcounts.dateAdded AS dateAdded,  lastPlayed, totalCount, "
    "watchedcount, totalSeasons FROM tvshow  LEFT JOIN tvshowlinkpath ON    "
    "tvshowlinkpath.idShow=tvshow.idShow  LEFT JOIN path ON    path.idPath=tvshowlinkpath.idPath  "
    "INNER JOIN tvshowcounts ON    tvshow.idShow = tvshowcounts.idShow GROUP BY tvshow.idShow";

// Built on two other views. The inner joins leave out a season that has no episodes. As in
// tvshowcounts, playCount here is the number of files whose playCount is not NULL, not a sum of
// plays.
constexpr const char* SeasonView =
    "CREATE VIEW season_view AS SELECT   seasons.*,   tvshow_view.strPath AS strPath,  "
    "tvshow_view.c%02d AS showTitle,  tvshow_view.c%02d AS plot,  tvshow_view.c%02d AS "
    "premiered,  tvshow_view.c%02d AS genre,  tvshow_view.c%02d AS studio,  tvshow_view.c%02d AS "
    "mpaa,  count(DISTINCT episode_view.idEpisode) AS episodes,  count(files.playCount) AS "
    "playCount,  min(episode_view.c%02d) AS aired FROM seasons  JOIN tvshow_view ON    "
    "tvshow_view.idShow = seasons.idShow  JOIN episode_view ON    episode_view.idShow = "
    "seasons.idShow AND episode_view.c%02d = seasons.season  JOIN files ON    files.idFile = "
    "episode_view.idFile GROUP BY seasons.idSeason";

// Column names ignore case in SQLite and MySQL, so files.strFileName reads the column created as
// strFilename.
constexpr const char* MusicVideoView =
    "CREATE VIEW musicvideo_view AS SELECT  musicvideo.*,  files.strFileName as strFileName,  "
    "path.strPath as strPath,  files.playCount as playCount,  files.lastPlayed as lastPlayed,  "
    "files.dateAdded as dateAdded,   bookmark.timeInSeconds AS resumeTimeInSeconds,   "
    "bookmark.totalTimeInSeconds AS totalTimeInSeconds FROM musicvideo  JOIN files ON    "
    "files.idFile=musicvideo.idFile  JOIN path ON    path.idPath=files.idPath  LEFT JOIN "
    "bookmark ON    bookmark.idFile=musicvideo.idFile AND bookmark.type=1";

// Both the set and the bookmark are LEFT JOINs, so a movie without either is still listed, with
// NULL in those columns. A missing file or path row hides the movie.
constexpr const char* MovieView =
    "CREATE VIEW movie_view AS SELECT  movie.*,  sets.strSet AS strSet,  sets.strOverview AS "
    "strSetOverview,  files.strFileName AS strFileName,  path.strPath AS strPath,  "
    "files.playCount AS playCount,  files.lastPlayed AS lastPlayed,   files.dateAdded AS "
    "dateAdded,   bookmark.timeInSeconds AS resumeTimeInSeconds,   bookmark.totalTimeInSeconds "
    "AS totalTimeInSeconds FROM movie  LEFT JOIN sets ON    sets.idSet = movie.idSet  JOIN files "
    "ON    files.idFile=movie.idFile  JOIN path ON    path.idPath=files.idPath  LEFT JOIN "
    "bookmark ON    bookmark.idFile=movie.idFile AND bookmark.type=1";

} // namespace

// Adds only the video database settings to the base class's Open and passes its result on.
bool CVideoDatabase::Open()
{
  return CDatabase::Open(CAdvancedSettings::GetInstance().databaseVideo);
}

// Catches nothing, so an exception from one statement skips all the tables after it.
void CVideoDatabase::CreateTables()
{
  const auto run = [this](const TableStatement& table) {
    // Logged before the statement runs, so after a failure the last line names the table at fault,
    // or the lookup table that a silent link table follows.
    if (table.logLine != nullptr)
      CLog::Log(LOGINFO, "%s", table.logLine);
    m_dataset->Exec(table.statement);
  };
  // The media tables need their own path because their SQL is a temporary string, put together
  // just before it runs.
  const auto runMedia = [this](const char* logLine, const MediaTable& table) {
    CLog::Log(LOGINFO, "%s", logLine);
    m_dataset->Exec(MediaTableStatement(table));
  };

  for (const TableStatement& table : TablesBeforeMovie)
    run(table);
  runMedia("create movie table", MovieTable);
  for (const TableStatement& table : TablesBeforeTvShow)
    run(table);
  runMedia("create tvshow table", TvShowTable);
  runMedia("create episode table", EpisodeTable);
  for (const TableStatement& table : TablesBeforeMusicVideo)
    run(table);
  runMedia("create musicvideo table", MusicVideoTable);
  for (const TableStatement& table : TablesAfterMusicVideo)
    run(table);
}

// The statements carry no IF NOT EXISTS, so on a database that still has these indices the first
// one fails.
void CVideoDatabase::CreateAnalytics()
{
  CLog::Log(LOGINFO, "%s - creating indicies", "CVideoDatabase::CreateAnalytics");
  for (const char* index : Indices)
    m_dataset->Exec(index);
  // Gives "on episode (c12, c13)". With c12 in front it serves lookups by c12 alone or by both,
  // but not by c13 alone.
  m_dataset->Exec(
      PrepareSQL("CREATE INDEX ix_episode_season_episode on episode (c%02d, c%02d)", 12, 13));
  m_dataset->Exec(PrepareSQL("CREATE INDEX ix_episode_bookmark on episode (c%02d)", 17));
  for (const char* index : IndicesAfterEpisodeColumns)
    m_dataset->Exec(index);

  AddLookupIndices("tag");
  AddLookupIndices("actor");
  // Names are matched ignoring ASCII case; SQLite's NOCASE folds just that.
  if (m_sqlite)
    m_dataset->Exec("CREATE INDEX ix_actor_2 ON actor (name COLLATE NOCASE)");
  // Directors and writers have link tables but no lookup table of their own, so they get only the
  // link indices, keyed by actor_id.
  AddLinkIndices("director", "actor");
  AddLinkIndices("writer", "actor");
  AddLookupIndices("studio");
  AddLookupIndices("genre");
  AddLookupIndices("country");
  CreateKeyIndexes();

  CLog::Log(LOGINFO, "%s - creating triggers", "CVideoDatabase::CreateAnalytics");
  // Deletes in the link tables by media_id and media_type can use the link_2 indices made above,
  // which start with those two columns.
  for (const char* trigger : Triggers)
    m_dataset->Exec(trigger);

  CreateViews();
}

void CVideoDatabase::CreateKeyIndexes()
{
  // The keys the find-or-add steps add by, so that programs sharing the
  // library add each once. Text keys by their first 1000 letters, which
  // the server's index takes whole (3000 bytes in utf8), where 255 would
  // make long sibling paths one.
  CreateUniqueIndex("path", "ix_path_key", "strPath(1000)", "strPath");
  // The same file name may occur in two folders, so the folder is part of the key. The last
  // argument repeats the columns without their prefix lengths.
  CreateUniqueIndex("files", "ix_files_key", "idPath, strFilename(1000)", "idPath, strFilename");
  // One movie per file, and below it one music video per file. Episodes get no such key here, so
  // several of them can share a file.
  CreateUniqueIndex("movie", "ix_movie_key", "idFile", "idFile");
  CreateUniqueIndex("musicvideo", "ix_musicvideo_key", "idFile", "idFile");
  CreateUniqueIndex("sets", "ix_sets_key", "strSet(1000)", "strSet");
  // Season numbers repeat from show to show, so (4, 1) and (5, 1) are two different seasons.
  CreateUniqueIndex("seasons", "ix_seasons_key", "idShow, season", "idShow, season");
}

// Relies on a naming pattern: a table x with a name column, a link table x_link and a key x_id.
// For "genre" it makes ix_genre_1 on genre (name(255)) and then the three indices on genre_link.
// The unique index also refuses a second row of the same name.
void CVideoDatabase::AddLookupIndices(const char* table)
{
  m_dataset->Exec(PrepareSQL("CREATE UNIQUE INDEX ix_%s_1 ON %s (name(255))", table, table));
  AddLinkIndices(table, table);
}

// The key is a separate argument because a link table may point at another table's ids: "director"
// with "actor" gives ix_director_link_1 on director_link (actor_id, media_type(20), media_id).
void CVideoDatabase::AddLinkIndices(const char* table, const char* key)
{
  // Finds the titles of one person, genre or tag. Being unique, it also allows a link just once,
  // so an actor has one row per title even with two roles.
  m_dataset->Exec(
      PrepareSQL("CREATE UNIQUE INDEX ix_%s_link_1 ON %s_link (%s_id, media_type(20), media_id)",
                 table, table, key));
  // The same columns led by media_id, for finding the links of one title.
  m_dataset->Exec(
      PrepareSQL("CREATE UNIQUE INDEX ix_%s_link_2 ON %s_link (media_id, media_type(20), %s_id)",
                 table, table, key));
  // Not unique, since many links share a media type.
  m_dataset->Exec(
      PrepareSQL("CREATE INDEX ix_%s_link_3 ON %s_link (media_type(20))", table, table));
}

// The order matters: tvshow_view reads tvshowcounts, and season_view reads both tvshow_view and
// episode_view. MySQL refuses a view over one that does not exist yet.
void CVideoDatabase::CreateViews()
{
  CLog::Log(LOGINFO, "create episode_view");
  // The numbers are matched to the placeholders by position: strTitle c00, genre c08, studio c14,
  // premiered c05, mpaa c13. A placeholder added to the view needs its number at the same place
  // here.
  m_dataset->Exec(PrepareSQL(EpisodeView, 0, 8, 14, 5, 13));
  CLog::Log(LOGINFO, "create tvshowcounts");
  m_dataset->Exec(PrepareSQL(TvShowCountsView));
  CLog::Log(LOGINFO, "create tvshow_view");
  m_dataset->Exec(PrepareSQL(TvShowView));
  CLog::Log(LOGINFO, "create season_view");
  // The first six are show columns: showTitle c00, plot c01, premiered c05, genre c08, studio c14,
  // mpaa c13. The last two belong to the episode: c05 for aired, and c12 to match seasons.season.
  // The two 5s thus name columns of different tables.
  m_dataset->Exec(PrepareSQL(SeasonView, 0, 1, 5, 8, 14, 13, 5, 12));
  CLog::Log(LOGINFO, "create musicvideo_view");
  // This view and the next have no placeholders and skip PrepareSQL. Adding a %02d to either means
  // adding that call.
  m_dataset->Exec(MusicVideoView);
  CLog::Log(LOGINFO, "create movie_view");
  m_dataset->Exec(MovieView);
}
