// The schema a new music library is created with, how it is opened, and what
// its indices, triggers and views do.
#include "MusicDatabaseFixture.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/LogCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{

using musicdbtest::Rows;

// Pins the schema of a new SQLite music library and how its file is created, opened and refused.
// The expected statements stand in one table as SQLite stores them, and the first test compares
// them with sqlite_master. The others follow the creation log, the column positions of the views,
// the opening by configured name and version, a failed upgrade, and the rows that triggers and
// unique indices remove or reject. The fixture has already created a library when a test body
// starts, so tests about creation shut the manager down and delete the file first. Most results
// are read with the separate sqlite3 tool and come back as text.
struct SchemaRow
{
  // One of the kinds sqlite_master knows: table, index, trigger or view. It is the first sort key
  // in the comparison.
  const char* type;
  const char* name;
  // Compared character by character, including double blanks inside the statement. The literals
  // are split at a fixed width, often inside a word, and the compiler joins them again; a changed
  // blank in a creating statement is enough to fail the test.
  const char* sql;
};

// The statements as executed, key lengths of the indices removed as SQLite
// takes them.
const SchemaRow Expected[] = {
    {"table", "artist",
     "CREATE TABLE artist ( idArtist integer primary key,  strArtist varchar(256), strMusi"
     "cBrainzArtistID text,  strBorn text, strFormed text, strGenres text, strMoods text, "
     " strStyles text, strInstruments text, strBiography text,  strDied text, strDisbanded"
     " text, strYearsActive text,  strImage text, strFanart text,  lastScraped varchar(20)"
     " default NULL)"},
    {"table", "album",
     "CREATE TABLE album (idAlbum integer primary key,  strAlbum varchar(256), strMusicBra"
     "inzAlbumID text,  strArtists text, strGenres text,  iYear integer, idThumb integer, "
     " bCompilation integer not null default '0',  strMoods text, strStyles text, strTheme"
     "s text,  strReview text, strImage text, strLabel text,  strType text,  iRating integ"
     "er,  lastScraped varchar(20) default NULL,  strReleaseType text)"},
    {"table", "album_artist",
     "CREATE TABLE album_artist (idArtist integer, idAlbum integer, strJoinPhrase text, bo"
     "olFeatured integer, iOrder integer, strArtist text)"},
    {"table", "album_genre",
     "CREATE TABLE album_genre (idGenre integer, idAlbum integer, iOrder integer)"},
    {"table", "genre", "CREATE TABLE genre (idGenre integer primary key, strGenre varchar(256))"},
    {"table", "path",
     "CREATE TABLE path (idPath integer primary key, strPath varchar(512), strHash text)"},
    {"table", "song",
     "CREATE TABLE song (idSong integer primary key,  idAlbum integer, idPath integer,  st"
     "rArtists text, strGenres text, strTitle varchar(512),  iTrack integer, iDuration int"
     "eger, iYear integer,  dwFileNameCRC text,  strFileName text, strMusicBrainzTrackID t"
     "ext,  iTimesPlayed integer, iStartOffset integer, iEndOffset integer,  idThumb integ"
     "er,  lastplayed varchar(20) default NULL,  rating char default '0', comment text, mo"
     "od text, dateAdded text)"},
    {"table", "song_artist",
     "CREATE TABLE song_artist (idArtist integer, idSong integer, strJoinPhrase text, bool"
     "Featured integer, iOrder integer, strArtist text)"},
    {"table", "song_genre",
     "CREATE TABLE song_genre (idGenre integer, idSong integer, iOrder integer)"},
    {"table", "albuminfosong",
     "CREATE TABLE albuminfosong (idAlbumInfoSong integer primary key, idAlbumInfo integer"
     ", iTrack integer, strTitle text, iDuration integer)"},
    {"table", "content",
     "CREATE TABLE content (strPath text, strScraperPath text, strContent text, strSetting"
     "s text)"},
    {"table", "discography",
     "CREATE TABLE discography (idArtist integer, strAlbum text, strYear text)"},
    {"table", "art",
     "CREATE TABLE art(art_id INTEGER PRIMARY KEY, media_id INTEGER, media_type TEXT, type"
     " TEXT, url TEXT)"},
    {"table", "cue", "CREATE TABLE cue (idPath integer, strFileName text, strCuesheet text)"},
    {"index", "idxAlbum", "CREATE INDEX idxAlbum ON album(strAlbum)"},
    {"index", "idxAlbum_1", "CREATE INDEX idxAlbum_1 ON album(bCompilation)"},
    {"index", "idxAlbum_2", "CREATE UNIQUE INDEX idxAlbum_2 ON album(strMusicBrainzAlbumID)"},
    {"index", "idxAlbumArtist_1",
     "CREATE UNIQUE INDEX idxAlbumArtist_1 ON album_artist ( idAlbum, idArtist )"},
    {"index", "idxAlbumArtist_2",
     "CREATE UNIQUE INDEX idxAlbumArtist_2 ON album_artist ( idArtist, idAlbum )"},
    {"index", "idxAlbumArtist_3", "CREATE INDEX idxAlbumArtist_3 ON album_artist ( boolFeatured )"},
    {"index", "idxAlbumGenre_1",
     "CREATE UNIQUE INDEX idxAlbumGenre_1 ON album_genre ( idAlbum, idGenre )"},
    {"index", "idxAlbumGenre_2",
     "CREATE UNIQUE INDEX idxAlbumGenre_2 ON album_genre ( idGenre, idAlbum )"},
    {"index", "idxGenre", "CREATE INDEX idxGenre ON genre(strGenre)"},
    // The keys programs sharing the library add folders and genres by.
    {"index", "idxGenre_1", "CREATE UNIQUE INDEX idxGenre_1 ON genre (strGenre)"},
    {"index", "idxArtist", "CREATE INDEX idxArtist ON artist(strArtist)"},
    {"index", "idxArtist1", "CREATE UNIQUE INDEX idxArtist1 ON artist(strMusicBrainzArtistID)"},
    {"index", "idxPath", "CREATE INDEX idxPath ON path(strPath)"},
    {"index", "idxPath_1", "CREATE UNIQUE INDEX idxPath_1 ON path (strPath)"},
    {"index", "idxSong", "CREATE INDEX idxSong ON song(strTitle)"},
    {"index", "idxSong1", "CREATE INDEX idxSong1 ON song(iTimesPlayed)"},
    {"index", "idxSong2", "CREATE INDEX idxSong2 ON song(lastplayed)"},
    {"index", "idxSong3", "CREATE INDEX idxSong3 ON song(idAlbum)"},
    {"index", "idxSong6", "CREATE INDEX idxSong6 ON song( idPath, strFileName )"},
    {"index", "idxSong7", "CREATE UNIQUE INDEX idxSong7 ON song( idAlbum, strMusicBrainzTrackID )"},
    {"index", "idxSongArtist_1",
     "CREATE UNIQUE INDEX idxSongArtist_1 ON song_artist ( idSong, idArtist )"},
    {"index", "idxSongArtist_2",
     "CREATE UNIQUE INDEX idxSongArtist_2 ON song_artist ( idArtist, idSong )"},
    {"index", "idxSongArtist_3", "CREATE INDEX idxSongArtist_3 ON song_artist ( boolFeatured )"},
    {"index", "idxSongGenre_1",
     "CREATE UNIQUE INDEX idxSongGenre_1 ON song_genre ( idSong, idGenre )"},
    {"index", "idxSongGenre_2",
     "CREATE UNIQUE INDEX idxSongGenre_2 ON song_genre ( idGenre, idSong )"},
    {"index", "idxAlbumInfoSong_1",
     "CREATE INDEX idxAlbumInfoSong_1 ON albuminfosong ( idAlbumInfo )"},
    {"index", "idxDiscography_1", "CREATE INDEX idxDiscography_1 ON discography ( idArtist )"},
    {"index", "ix_art", "CREATE INDEX ix_art ON art(media_id, media_type, type)"},
    {"index", "idxCue", "CREATE UNIQUE INDEX idxCue ON cue(idPath, strFileName)"},
    {"trigger", "tgrDeleteAlbum",
     "CREATE TRIGGER tgrDeleteAlbum AFTER delete ON album FOR EACH ROW BEGIN  DELETE FROM "
     "song WHERE song.idAlbum = old.idAlbum;  DELETE FROM album_artist WHERE album_artist."
     "idAlbum = old.idAlbum;  DELETE FROM album_genre WHERE album_genre.idAlbum = old.idAl"
     "bum;  DELETE FROM albuminfosong WHERE albuminfosong.idAlbumInfo=old.idAlbum;  DELETE"
     " FROM art WHERE media_id=old.idAlbum AND media_type='album'; END"},
    {"trigger", "tgrDeleteArtist",
     "CREATE TRIGGER tgrDeleteArtist AFTER delete ON artist FOR EACH ROW BEGIN  DELETE FRO"
     "M album_artist WHERE album_artist.idArtist = old.idArtist;  DELETE FROM song_artist "
     "WHERE song_artist.idArtist = old.idArtist;  DELETE FROM discography WHERE discograph"
     "y.idArtist = old.idArtist;  DELETE FROM art WHERE media_id=old.idArtist AND media_ty"
     "pe='artist'; END"},
    {"trigger", "tgrDeleteSong",
     "CREATE TRIGGER tgrDeleteSong AFTER delete ON song FOR EACH ROW BEGIN  DELETE FROM so"
     "ng_artist WHERE song_artist.idSong = old.idSong;  DELETE FROM song_genre WHERE song_"
     "genre.idSong = old.idSong;  DELETE FROM art WHERE media_id=old.idSong AND media_type"
     "='song'; END"},
    {"trigger", "tgrDeletePath",
     "CREATE TRIGGER tgrDeletePath AFTER delete ON path FOR EACH ROW BEGIN  DELETE FROM cu"
     "e WHERE cue.idPath = old.idPath; END"},
    {"view", "songview",
     "CREATE VIEW songview AS SELECT         song.idSong AS idSong,         song.strArtist"
     "s AS strArtists,        song.strGenres AS strGenres,        strTitle,         iTrack"
     ", iDuration,         song.iYear AS iYear,         strFileName,         strMusicBrain"
     "zTrackID,         iTimesPlayed, iStartOffset, iEndOffset,         lastplayed, rating"
     ", comment,         song.idAlbum AS idAlbum,         strAlbum,         strPath,      "
     "   album.bCompilation AS bCompilation,        album.strArtists AS strAlbumArtists,  "
     "      album.strReleaseType AS strAlbumReleaseType,        song.mood as mood,        "
     "song.dateAdded as dateAdded FROM song  JOIN album ON    song.idAlbum=album.idAlbum  "
     "JOIN path ON    song.idPath=path.idPath"},
    {"view", "albumview",
     "CREATE VIEW albumview AS SELECT         album.idAlbum AS idAlbum,         strAlbum, "
     "        strMusicBrainzAlbumID,         album.strArtists AS strArtists,         album"
     ".strGenres AS strGenres,         album.iYear AS iYear,         album.strMoods AS str"
     "Moods,         album.strStyles AS strStyles,         strThemes,         strReview,  "
     "       strLabel,         strType,         album.strImage as strImage,         iRatin"
     "g,         bCompilation,         (SELECT MIN(song.iTimesPlayed) FROM song WHERE song"
     ".idAlbum = album.idAlbum) AS iTimesPlayed,         strReleaseType,         (SELECT M"
     "AX(song.dateAdded) FROM song WHERE song.idAlbum = album.idAlbum) AS dateAdded,      "
     "   (SELECT MAX(song.lastplayed) FROM song WHERE song.idAlbum = album.idAlbum) AS las"
     "tplayed FROM album"},
    {"view", "artistview",
     "CREATE VIEW artistview AS SELECT  idArtist, strArtist,   strMusicBrainzArtistID,   s"
     "trBorn, strFormed, strGenres,  strMoods, strStyles, strInstruments,   strBiography, "
     "strDied, strDisbanded,   strYearsActive, strImage, strFanart,   (SELECT MAX(song.dat"
     "eAdded) FROM song_artist INNER JOIN song ON song.idSong = song_artist.idSong   WHERE"
     " song_artist.idArtist = artist.idArtist) AS dateAdded FROM artist"},
    {"view", "albumartistview",
     "CREATE VIEW albumartistview AS SELECT  album_artist.idAlbum AS idAlbum,   album_arti"
     "st.idArtist AS idArtist,   artist.strArtist AS strArtist,   artist.strMusicBrainzArt"
     "istID AS strMusicBrainzArtistID,   album_artist.boolFeatured AS boolFeatured,   albu"
     "m_artist.strJoinPhrase AS strJoinPhrase,   album_artist.iOrder AS iOrder FROM album_"
     "artist JOIN artist ON      album_artist.idArtist = artist.idArtist"},
    {"view", "songartistview",
     "CREATE VIEW songartistview AS SELECT  song_artist.idSong AS idSong,   song_artist.id"
     "Artist AS idArtist,   artist.strArtist AS strArtist,   artist.strMusicBrainzArtistID"
     " AS strMusicBrainzArtistID,   song_artist.boolFeatured AS boolFeatured,   song_artis"
     "t.strJoinPhrase AS strJoinPhrase,   song_artist.iOrder AS iOrder FROM song_artist JO"
     "IN artist ON      song_artist.idArtist = artist.idArtist"},
};

class MusicDatabaseSchemaTest : public musicdbtest::MusicDatabaseFixture
{};

// A change to any table, index, trigger or view has to be repeated in Expected. An object that is
// missing there fails the test just like one that is missing in the library.
TEST_F(MusicDatabaseSchemaTest, ANewLibraryHasExactlyTheStatedSchema)
{
  Rows expected;
  for (const SchemaRow& row : Expected)
    expected.push_back({row.type, row.name, row.sql});
  // Puts the rows in the order of the select below, by type and then by name, so entries can be
  // added to Expected in any order. Both sides compare plain bytes, which makes the two orders
  // agree.
  std::sort(expected.begin(), expected.end());
  // The version table is not listed in Expected. It is put in front on both sides, after sorting,
  // so that it does not disturb the sorted part.
  expected.insert(expected.begin(), {"table", "version",
                                     "CREATE TABLE version (idVersion integer, iCompressCount "
                                     "integer)"});
  Rows stored = Sql("SELECT type, name, sql FROM sqlite_master WHERE name <> 'version' ORDER BY "
                    "type, name");
  // at(0) throws if there is no version table, so the test fails at this point instead of reading
  // a row that does not exist.
  stored.insert(stored.begin(),
                Sql("SELECT type, name, sql FROM sqlite_master WHERE name = 'version'").at(0));
  EXPECT_EQ(expected, stored);
  // Each comparison in ORDER BY gives 0 or 1, and 1 sorts last. Views are therefore moved to the
  // end, triggers before them and indices before those, which leaves the tables first. The 15
  // tables are the 14 listed ones and the version table.
  EXPECT_EQ((Rows{{"table", "15"}, {"index", "29"}, {"trigger", "4"}, {"view", "5"}}),
            Sql("SELECT type, count(*) FROM sqlite_master GROUP BY type ORDER BY type='view', "
                "type='trigger', type='index', type='table' DESC"));
  // The same number stands at the end of the file name. It changes with each new schema version,
  // here and in the fixture's File().
  EXPECT_EQ((Rows{{"56"}}), Sql("SELECT idVersion FROM version"));
  // SQLite checks the columns a view names only when it is used, so a select is needed to show
  // that the view works. The new library has no songs.
  EXPECT_EQ((Rows{{"0"}}), Sql("SELECT count(*) FROM songview"));
}

TEST_F(MusicDatabaseSchemaTest, CreationLogsEachStepBeforeIt)
{
  // SetUp has already created the library. It has to be closed and its file deleted, or the second
  // Initialize would find it complete and log no steps.
  CDatabaseManager::GetInstance().Deinitialize();
  // remove returns false for a file that is not there, so this also confirms that the first start
  // made the file under the expected name.
  ASSERT_TRUE(std::filesystem::remove(File()));
  // Opened only now, so that the steps of the creation in SetUp are not mistaken for those of the
  // second one.
  testsupport::CLogCapture log;
  ASSERT_TRUE(log.IsOpen());
  CDatabaseManager::GetInstance().Initialize(false);
  const std::string text = log.Text();

  // Each search starts where the previous line was found. A step that was logged too early is then
  // not found at all, which makes this a check of the order as well as of the presence.
  size_t position = 0;
  for (const char* line : {"create artist table",
                           "create album table",
                           "create album_artist table",
                           "create album_genre table",
                           "create genre table",
                           "create path table",
                           "create song table",
                           "create song_artist table",
                           "create song_genre table",
                           "create albuminfosong table",
                           "create content table",
                           "create discography table",
                           "create art table",
                           "create cue table",
                           "CMusicDatabase::CreateAnalytics - creating indices",
                           "create triggers",
                           "create song view",
                           "create album view",
                           "create artist view",
                           "create albumartist view",
                           "create songartist view"})
  {
    const size_t found = text.find(std::string("INFO: ") + line, position);
    // Has to stop the test: the position of a line that was not found would make the searches
    // after it meaningless. The whole log is printed to show what came instead.
    ASSERT_NE(std::string::npos, found) << line << "\n" << text;
    position = found;
  }
  // The log alone would not prove that a library was written, so the file itself is looked for
  // too.
  EXPECT_TRUE(std::filesystem::exists(File()));
}

// Guards code that reads view columns by number. A column put in the middle moves all those after
// it: between strTitle and iTrack in songview, for example, iTrack would go from 4 to 5.
TEST_F(MusicDatabaseSchemaTest, ViewColumnsStandWhereReadersLookForThem)
{
  const struct
  {
    const char* view;
    // The place in this list is the expected column number, counted from 0.
    std::vector<std::string> columns;
  } views[] = {
      {"songview", {"idSong",       "strArtists",      "strGenres",
                    "strTitle",     "iTrack",          "iDuration",
                    "iYear",        "strFileName",     "strMusicBrainzTrackID",
                    "iTimesPlayed", "iStartOffset",    "iEndOffset",
                    "lastplayed",   "rating",          "comment",
                    "idAlbum",      "strAlbum",        "strPath",
                    "bCompilation", "strAlbumArtists", "strAlbumReleaseType",
                    "mood",         "dateAdded"}},
      {"albumview",
       {"idAlbum", "strAlbum", "strMusicBrainzAlbumID", "strArtists", "strGenres", "iYear",
        "strMoods", "strStyles", "strThemes", "strReview", "strLabel", "strType", "strImage",
        "iRating", "bCompilation", "iTimesPlayed", "strReleaseType", "dateAdded", "lastplayed"}},
      {"artistview",
       {"idArtist", "strArtist", "strMusicBrainzArtistID", "strBorn", "strFormed", "strGenres",
        "strMoods", "strStyles", "strInstruments", "strBiography", "strDied", "strDisbanded",
        "strYearsActive", "strImage", "strFanart", "dateAdded"}},
      {"albumartistview",
       {"idAlbum", "idArtist", "strArtist", "strMusicBrainzArtistID", "boolFeatured",
        "strJoinPhrase", "iOrder"}},
      {"songartistview",
       {"idSong", "idArtist", "strArtist", "strMusicBrainzArtistID", "boolFeatured",
        "strJoinPhrase", "iOrder"}},
  };
  for (const auto& view : views)
  {
    Rows expected;
    // The tool returns numbers as text, so the index is turned into text as well. For songview the
    // first pair is "0", "idSong" and the last is "22", "dateAdded".
    for (size_t i = 0; i < view.columns.size(); ++i)
      expected.push_back({std::to_string(i), view.columns[i]});
    EXPECT_EQ(expected,
              Sql(std::string("SELECT cid, name FROM pragma_table_info('") + view.view + "')"))
        << view.view;
  }
}

TEST_F(MusicDatabaseSchemaTest, OpenUsesTheMusicDatabaseRecord)
{
  // An object of its own, because the fixture's Db() opens its object on first use and would hide
  // how the opens are counted.
  CMusicDatabase db;
  ASSERT_TRUE(db.Open());
  // A second open only counts; both closes are needed.
  ASSERT_TRUE(db.Open());
  db.Close();
  // After one of the two closes the connection must still work, so the version can be read from
  // the library.
  EXPECT_EQ(56, db.GetDBVersion());
  db.Close();
  // With the second close the connection is gone, and the version is then given as 0.
  EXPECT_EQ(0, db.GetDBVersion());

  // The record's name, with the version appended, names the file.
  CAdvancedSettings& settings = CAdvancedSettings::GetInstance();
  // The settings object is shared by the whole process, so the old record is kept and put back for
  // the tests that follow.
  const CDbConnectionSettings saved = settings.databaseMusic;
  settings.databaseMusic.name = "MyMusic";
  // Opening does not create a library. The manager has to run again under the new name before the
  // object below can find one.
  CDatabaseManager::GetInstance().Initialize(false);
  CMusicDatabase named;
  // EXPECT and not ASSERT: a fatal failure would leave the function before the saved settings are
  // put back.
  EXPECT_TRUE(named.Open());
  named.Close();
  settings.databaseMusic = saved;
  // "MyMusic" and version 56 give MyMusic56.db. Reading it with the tool shows that the object did
  // not simply open the library from SetUp.
  EXPECT_EQ((Rows{{"56"}}),
            dbtest::Sqlite3Rows(m_folder.Path("MyMusic56.db"), "SELECT idVersion FROM version"));
}

// An older library whose tables the upgrade cannot convert stays as it was
// and no half-converted copy is left to be opened.
TEST_F(MusicDatabaseSchemaTest, AnOlderLibraryIsRefusedNotHalfUpgraded)
{
  // The manager lets go of the library made in SetUp, so that its file can be deleted and the
  // start repeated with only an old one present.
  CDatabaseManager::GetInstance().Deinitialize();
  // With the current file still in place, the manager would find version 56 and never look for an
  // older one to upgrade.
  ASSERT_TRUE(std::filesystem::remove(File()));
  // The version is part of the file name, so the manager can recognise this as an earlier library
  // of the same base name.
  const std::string old = m_folder.Path("ZeZovod40.db");
  // Only the version table and a song table with two columns, far less than the upgrade needs, so
  // it has to fail on the way. The tool prints nothing on success, which makes the empty text the
  // check that the old library was written.
  ASSERT_EQ("", dbtest::Sqlite3(old, "CREATE TABLE version (idVersion integer, iCompressCount "
                                     "integer); INSERT INTO version VALUES (40, 0); CREATE TABLE "
                                     "song (idSong integer primary key, strTitle text); INSERT "
                                     "INTO song VALUES (1, 'Kept')"));
  testsupport::CLogCapture log;
  CDatabaseManager::GetInstance().Initialize(false);
  // The messages name the new database, ZeZovod56, because the conversion works on a copy under
  // that name and not on the old file.
  EXPECT_TRUE(log.Has("Exception updating database ZeZovod56 from version 40 to 56")) << log.Text();
  EXPECT_TRUE(log.Has("Error updating database ZeZovod56 from version 40 to 56")) << log.Text();
  // Each of the two tables holds one row, so selecting from both without a condition gives exactly
  // one: the old version next to the old song.
  EXPECT_EQ((Rows{{"40", "Kept"}}),
            dbtest::Sqlite3Rows(old, "SELECT idVersion, strTitle FROM version, song"));
  CMusicDatabase db;
  // The object looks for version 56 only. It must neither fall back to the old file nor find the
  // remains of the failed copy.
  EXPECT_FALSE(db.Open());
}

// What the indices and triggers do to rows written by the tool.
TEST_F(MusicDatabaseSchemaTest, TriggersAndUniqueIdsKeepTheLinksConsistent)
{
  // Album 1 holds songs 1 and 2 in folder 1, and album 2 holds song 3 in folder 2. Songs 1 and 3
  // both have an artist link, a genre link and art, so deleting album 1 must remove one of each
  // and leave the other. The genre links name a genre without a row of its own, which the schema
  // allows, since the tables declare no foreign keys.
  Run("INSERT INTO path VALUES (1, '/music/a/', NULL), (2, '/music/b/', NULL);"
      "INSERT INTO album (idAlbum, strAlbum) VALUES (1, 'One'), (2, 'Two');"
      "INSERT INTO artist (idArtist, strArtist) VALUES (1, 'Band');"
      "INSERT INTO song (idSong, idAlbum, idPath, strTitle) VALUES (1, 1, 1, 's1'), (2, 1, 1, "
      "'s2'), (3, 2, 2, 's3');"
      "INSERT INTO song_artist VALUES (1, 1, '', 0, 0, 'Band'), (1, 3, '', 0, 0, 'Band');"
      "INSERT INTO song_genre VALUES (1, 1, 0), (1, 3, 0);"
      "INSERT INTO album_artist VALUES (1, 1, '', 0, 0, 'Band');"
      "INSERT INTO album_genre VALUES (1, 1, 0);"
      "INSERT INTO albuminfosong VALUES (1, 1, 1, 'info', 60);"
      "INSERT INTO art (media_id, media_type, type, url) VALUES (1, 'album', 'thumb', 'a'), (1, "
      "'song', 'thumb', 's'), (3, 'song', 'thumb', 't');"
      "INSERT INTO cue VALUES (2, 's3.flac', 'FILE');");
  // Makes sure the rows went in before anything is deleted. Run's output is not checked above, and
  // the view shows a song only if both its album and its folder exist.
  ASSERT_EQ((Rows{{"1"}, {"2"}, {"3"}}), Sql("SELECT idSong FROM songview ORDER BY idSong"));

  // An album takes its songs, their links and art, its own links and art.
  Run("DELETE FROM album WHERE idAlbum=1");
  // Song 3 is left with its artist link, genre link and art, and all that hung on album 1 is 0.
  // The links of song 1 go in two steps: the album's trigger deletes the songs, and that fires the
  // song's own trigger. Of three art rows, those of album 1 and song 1 are gone.
  EXPECT_EQ((Rows{{"3", "1", "1", "0", "0", "0", "1"}}),
            Sql("SELECT (SELECT group_concat(idSong) FROM song), (SELECT count(*) FROM "
                "song_artist), (SELECT count(*) FROM song_genre), (SELECT count(*) FROM "
                "album_artist), (SELECT count(*) FROM album_genre), (SELECT count(*) FROM "
                "albuminfosong), (SELECT count(*) FROM art)"));

  // A folder takes its cue sheets; its songs stay but leave the view.
  Run("DELETE FROM path WHERE idPath=2");
  // The path trigger deletes only cue rows, so song 3 stays in its table. The view joins path and
  // needs a match there, so the song no longer appears.
  EXPECT_EQ((Rows{{"0", "1", "0"}}),
            Sql("SELECT (SELECT count(*) FROM cue), (SELECT count(*) FROM song), (SELECT "
                "count(*) FROM songview)"));

  // One album per non-NULL MusicBrainz id; any number without one.
  EXPECT_EQ("", Run("INSERT INTO album (strAlbum, strMusicBrainzAlbumID) VALUES ('a', 'm1'), "
                    "('b', NULL), ('c', NULL)"));
  // The unique index rejects this row. The tool's message is not compared, only the result: album
  // a is still the one row with m1.
  Run("INSERT INTO album (strAlbum, strMusicBrainzAlbumID) VALUES ('d', 'm1')");
  EXPECT_EQ((Rows{{"1"}}), Sql("SELECT count(*) FROM album WHERE strMusicBrainzAlbumID='m1'"));
}

} // namespace
