/*
 * Creates the tables, indexes, triggers and views of the music library's database and tells
 * listeners about changed or removed items. The schema sits in constant arrays, which the create
 * methods run in array order; CreateTables has to run before CreateAnalytics. Change notices go
 * through Announce, which sends one at once or, when asked to keep them, holds it while a
 * transaction is open, as its changes may yet be undone. A rollback drops the held notices and the
 * cached ids together, since both may speak of rows that are gone.
 */
#include "music/database/MusicDatabase.h"

#include "commands/AnnouncementManager.h"
#include "core/Log.h"
#include "core/Variant.h"
#include "database/Dataset.h"
#include "music/database/MusicDatabaseServices.h"
#include "settings/AdvancedSettings.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

namespace
{

// Pairs a CREATE statement with the line logged just before it runs, so the last such line in the
// log names the statement that failed.
struct SchemaStatement
{
  const char* logLine;
  const char* statement;
};

// The literals break in mid-word and join without a space, so any space SQL needs must stand
// inside the quotes. Art rows are found by media_id together with media_type, because ids are
// unique only within their own table: album 7 and song 7 can both have art. Songs and albums carry
// their artists and genres as text besides the rows in the link tables, and songview and albumview
// return that text, not the links.
const SchemaStatement Tables[] = {
    {"create artist table",
     "CREATE TABLE artist ( idArtist integer primary key,  strArtist varchar(256), strMusicBra"
     "inzArtistID text,  strBorn text, strFormed text, strGenres text, strMoods text,  strStyl"
     "es text, strInstruments text, strBiography text,  strDied text, strDisbanded text, strYe"
     "arsActive text,  strImage text, strFanart text,  lastScraped varchar(20) default NULL)"},
    {"create album table",
     "CREATE TABLE album (idAlbum integer primary key,  strAlbum varchar(256), strMusicBrainzA"
     "lbumID text,  strArtists text, strGenres text,  iYear integer, idThumb integer,  bCompil"
     "ation integer not null default '0',  strMoods text, strStyles text, strThemes text,  str"
     "Review text, strImage text, strLabel text,  strType text,  iRating integer,  lastScraped"
     " varchar(20) default NULL,  strReleaseType text)"},
    {"create album_artist table",
     "CREATE TABLE album_artist (idArtist integer, idAlbum integer, strJoinPhrase text, boolFe"
     "atured integer, iOrder integer, strArtist text)"},
    {"create album_genre table",
     "CREATE TABLE album_genre (idGenre integer, idAlbum integer, iOrder integer)"},
    {"create genre table",
     "CREATE TABLE genre (idGenre integer primary key, strGenre varchar(256))"},
    {"create path table",
     "CREATE TABLE path (idPath integer primary key, strPath varchar(512), strHash text)"},
    {"create song table",
     "CREATE TABLE song (idSong integer primary key,  idAlbum integer, idPath integer,  strArt"
     "ists text, strGenres text, strTitle varchar(512),  iTrack integer, iDuration integer, iY"
     "ear integer,  dwFileNameCRC text,  strFileName text, strMusicBrainzTrackID text,  iTimes"
     "Played integer, iStartOffset integer, iEndOffset integer,  idThumb integer,  lastplayed "
     "varchar(20) default NULL,  rating char default '0', comment text, mood text, dateAdded t"
     "ext)"},
    {"create song_artist table",
     "CREATE TABLE song_artist (idArtist integer, idSong integer, strJoinPhrase text, boolFeat"
     "ured integer, iOrder integer, strArtist text)"},
    {"create song_genre table",
     "CREATE TABLE song_genre (idGenre integer, idSong integer, iOrder integer)"},
    {"create albuminfosong table",
     "CREATE TABLE albuminfosong (idAlbumInfoSong integer primary key, idAlbumInfo integer, iT"
     "rack integer, strTitle text, iDuration integer)"},
    {"create content table",
     "CREATE TABLE content (strPath text, strScraperPath text, strContent text, strSettings te"
     "xt)"},
    {"create discography table",
     "CREATE TABLE discography (idArtist integer, strAlbum text, strYear text)"},
    {"create art table",
     "CREATE TABLE art(art_id INTEGER PRIMARY KEY, media_id INTEGER, media_type TEXT, type TEX"
     "T, url TEXT)"},
    {"create cue table", "CREATE TABLE cue (idPath integer, strFileName text, strCuesheet text)"},
};

// The link tables are indexed in both directions, so a lookup can start from either side, and the
// unique pairs refuse the same artist or genre twice on one album or song. A unique index accepts
// many NULLs but only one empty string, so albums and artists without a MusicBrainz id have to
// store NULL. The same goes for the track ids within one album.
const char* const Indices[] = {
    "CREATE INDEX idxAlbum ON album(strAlbum(255))",
    "CREATE INDEX idxAlbum_1 ON album(bCompilation)",
    "CREATE UNIQUE INDEX idxAlbum_2 ON album(strMusicBrainzAlbumID(36))",
    "CREATE UNIQUE INDEX idxAlbumArtist_1 ON album_artist ( idAlbum, idArtist )",
    "CREATE UNIQUE INDEX idxAlbumArtist_2 ON album_artist ( idArtist, idAlbum )",
    "CREATE INDEX idxAlbumArtist_3 ON album_artist ( boolFeatured )",
    "CREATE UNIQUE INDEX idxAlbumGenre_1 ON album_genre ( idAlbum, idGenre )",
    "CREATE UNIQUE INDEX idxAlbumGenre_2 ON album_genre ( idGenre, idAlbum )",
    "CREATE INDEX idxGenre ON genre(strGenre(255))",
    "CREATE INDEX idxArtist ON artist(strArtist(255))",
    "CREATE UNIQUE INDEX idxArtist1 ON artist(strMusicBrainzArtistID(36))",
    "CREATE INDEX idxPath ON path(strPath(255))",
    "CREATE INDEX idxSong ON song(strTitle(255))",
    "CREATE INDEX idxSong1 ON song(iTimesPlayed)",
    "CREATE INDEX idxSong2 ON song(lastplayed)",
    "CREATE INDEX idxSong3 ON song(idAlbum)",
    "CREATE INDEX idxSong6 ON song( idPath, strFileName(255) )",
    "CREATE UNIQUE INDEX idxSong7 ON song( idAlbum, strMusicBrainzTrackID(36) )",
    "CREATE UNIQUE INDEX idxSongArtist_1 ON song_artist ( idSong, idArtist )",
    "CREATE UNIQUE INDEX idxSongArtist_2 ON song_artist ( idArtist, idSong )",
    "CREATE INDEX idxSongArtist_3 ON song_artist ( boolFeatured )",
    "CREATE UNIQUE INDEX idxSongGenre_1 ON song_genre ( idSong, idGenre )",
    "CREATE UNIQUE INDEX idxSongGenre_2 ON song_genre ( idGenre, idSong )",
    "CREATE INDEX idxAlbumInfoSong_1 ON albuminfosong ( idAlbumInfo )",
    "CREATE INDEX idxDiscography_1 ON discography ( idArtist )",
    "CREATE INDEX ix_art ON art(media_id, media_type(20), type(20))",
    "CREATE UNIQUE INDEX idxCue ON cue(idPath, strFileName(255))",
};

// Deletes cascade through these: removing album 5 removes its songs, and each song removed fires
// tgrDeleteSong, which clears that song's links and art. Nothing cascades the other way, so
// artists, genres and paths stay when their last song goes. In albuminfosong the album's id is
// held in idAlbumInfo.
const char* const Triggers[] = {
    "CREATE TRIGGER tgrDeleteAlbum AFTER delete ON album FOR EACH ROW BEGIN  DELETE FROM song"
    " WHERE song.idAlbum = old.idAlbum;  DELETE FROM album_artist WHERE album_artist.idAlbum "
    "= old.idAlbum;  DELETE FROM album_genre WHERE album_genre.idAlbum = old.idAlbum;  DELETE"
    " FROM albuminfosong WHERE albuminfosong.idAlbumInfo=old.idAlbum;  DELETE FROM art WHERE "
    "media_id=old.idAlbum AND media_type='album'; END",
    "CREATE TRIGGER tgrDeleteArtist AFTER delete ON artist FOR EACH ROW BEGIN  DELETE FROM al"
    "bum_artist WHERE album_artist.idArtist = old.idArtist;  DELETE FROM song_artist WHERE so"
    "ng_artist.idArtist = old.idArtist;  DELETE FROM discography WHERE discography.idArtist ="
    " old.idArtist;  DELETE FROM art WHERE media_id=old.idArtist AND media_type='artist'; END",
    "CREATE TRIGGER tgrDeleteSong AFTER delete ON song FOR EACH ROW BEGIN  DELETE FROM song_a"
    "rtist WHERE song_artist.idSong = old.idSong;  DELETE FROM song_genre WHERE song_genre.id"
    "Song = old.idSong;  DELETE FROM art WHERE media_id=old.idSong AND media_type='song'; END",
    "CREATE TRIGGER tgrDeletePath AFTER delete ON path FOR EACH ROW BEGIN  DELETE FROM cue WH"
    "ERE cue.idPath = old.idPath; END",
};

// Each view lists its columns, so a new table column stays out of it until added here. The
// songview joins are inner ones: a song whose album or path row is missing does not show up. An
// album's iTimesPlayed is that of its least played song, so songs played 3, 0 and 5 times give 0;
// with no songs it is NULL, as are the dates taken from songs.
const SchemaStatement Views[] = {
    {"create song view",
     "CREATE VIEW songview AS SELECT         song.idSong AS idSong,         song.strArtists AS"
     " strArtists,        song.strGenres AS strGenres,        strTitle,         iTrack, iDurat"
     "ion,         song.iYear AS iYear,         strFileName,         strMusicBrainzTrackID,   "
     "      iTimesPlayed, iStartOffset, iEndOffset,         lastplayed, rating, comment,      "
     "   song.idAlbum AS idAlbum,         strAlbum,         strPath,         album.bCompilatio"
     "n AS bCompilation,        album.strArtists AS strAlbumArtists,        album.strReleaseTy"
     "pe AS strAlbumReleaseType,        song.mood as mood,        song.dateAdded as dateAdded "
     "FROM song  JOIN album ON    song.idAlbum=album.idAlbum  JOIN path ON    song.idPath=path"
     ".idPath"},
    {"create album view",
     "CREATE VIEW albumview AS SELECT         album.idAlbum AS idAlbum,         strAlbum,     "
     "    strMusicBrainzAlbumID,         album.strArtists AS strArtists,         album.strGenr"
     "es AS strGenres,         album.iYear AS iYear,         album.strMoods AS strMoods,      "
     "   album.strStyles AS strStyles,         strThemes,         strReview,         strLabel,"
     "         strType,         album.strImage as strImage,         iRating,         bCompilat"
     "ion,         (SELECT MIN(song.iTimesPlayed) FROM song WHERE song.idAlbum = album.idAlbum"
     ") AS iTimesPlayed,         strReleaseType,         (SELECT MAX(song.dateAdded) FROM song"
     " WHERE song.idAlbum = album.idAlbum) AS dateAdded,         (SELECT MAX(song.lastplayed) "
     "FROM song WHERE song.idAlbum = album.idAlbum) AS lastplayed FROM album"},
    {"create artist view",
     "CREATE VIEW artistview AS SELECT  idArtist, strArtist,   strMusicBrainzArtistID,   strBo"
     "rn, strFormed, strGenres,  strMoods, strStyles, strInstruments,   strBiography, strDied,"
     " strDisbanded,   strYearsActive, strImage, strFanart,   (SELECT MAX(song.dateAdded) FROM"
     " song_artist INNER JOIN song ON song.idSong = song_artist.idSong   WHERE song_artist.idA"
     "rtist = artist.idArtist) AS dateAdded FROM artist"},
    {"create albumartist view",
     "CREATE VIEW albumartistview AS SELECT  album_artist.idAlbum AS idAlbum,   album_artist.i"
     "dArtist AS idArtist,   artist.strArtist AS strArtist,   artist.strMusicBrainzArtistID AS"
     " strMusicBrainzArtistID,   album_artist.boolFeatured AS boolFeatured,   album_artist.str"
     "JoinPhrase AS strJoinPhrase,   album_artist.iOrder AS iOrder FROM album_artist JOIN arti"
     "st ON      album_artist.idArtist = artist.idArtist"},
    {"create songartist view",
     "CREATE VIEW songartistview AS SELECT  song_artist.idSong AS idSong,   song_artist.idArti"
     "st AS idArtist,   artist.strArtist AS strArtist,   artist.strMusicBrainzArtistID AS strM"
     "usicBrainzArtistID,   song_artist.boolFeatured AS boolFeatured,   song_artist.strJoinPhr"
     "ase AS strJoinPhrase,   song_artist.iOrder AS iOrder FROM song_artist JOIN artist ON    "
     "  song_artist.idArtist = artist.idArtist"},
};

} // namespace

CMusicDatabase::~CMusicDatabase()
{
  ClearIdCaches();
}

bool CMusicDatabase::Open()
{
  // What a transaction of an earlier connection kept was never committed.
  m_keptAnnouncements.clear();
  return CDatabase::Open(CAdvancedSettings::GetInstance().databaseMusic);
}

// Both are needed, as the schema methods run their statements through m_dataset without testing
// it.
bool CMusicDatabase::IsOpen() const
{
  return m_connection != nullptr && m_dataset != nullptr;
}

void CMusicDatabase::ClearIdCaches()
{
  m_genreCache.clear();
  m_pathCache.clear();
  m_artistCache.clear();
}

void CMusicDatabase::RollbackTransaction()
{
  CDatabase::RollbackTransaction();
  // Ids cached during the transaction may belong to rows the rollback has just removed; reusing
  // one would link new songs to nothing.
  ClearIdCaches();
  m_keptAnnouncements.clear();
}

// Expects a database without these tables: no statement says IF NOT EXISTS, so a second run
// already fails at the artist table.
void CMusicDatabase::CreateTables()
{
  for (const SchemaStatement& table : Tables)
  {
    CLog::Log(LOGINFO, "%s", table.logLine);
    m_dataset->Exec(table.statement);
  }
}

// The statements name columns of the tables, which therefore have to exist by now. Those from the
// arrays are unconditional, so indexes, triggers and views of an earlier run must be dropped
// before another.
void CMusicDatabase::CreateAnalytics()
{
  CLog::Log(LOGINFO, "%s - creating indices", "CMusicDatabase::CreateAnalytics");
  for (const char* index : Indices)
    m_dataset->Exec(index);
  CreateKeyIndexes();

  CLog::Log(LOGINFO, "create triggers");
  for (const char* trigger : Triggers)
    m_dataset->Exec(trigger);

  CreateViews();
}

// The indexes on these two columns in Indices are not unique, so keeping out duplicate paths and
// genres rests on this method.
void CMusicDatabase::CreateKeyIndexes()
{
  // The keys AddPath and AddGenre add by, so that programs sharing the
  // library add each once. A folder path is keyed whole (varchar(512)): a
  // prefix would make deep sibling folders one.
  CreateUniqueIndex("path", "idxPath_1", "strPath", "strPath");
  CreateUniqueIndex("genre", "idxGenre_1", "strGenre", "strGenre");
}

// No view selects from another one, so their order in the array is free.
void CMusicDatabase::CreateViews()
{
  for (const SchemaStatement& view : Views)
  {
    CLog::Log(LOGINFO, "%s", view.logLine);
    m_dataset->Exec(view.statement);
  }
}

// The type is compared as text in Announce, so a song has to be called exactly "song" for the
// album rule there to apply.
void CMusicDatabase::AnnounceUpdate(const std::string& type, int id)
{
  Announce("OnUpdate", type, id);
}

void CMusicDatabase::AnnounceRemove(const std::string& type, int id)
{
  Announce("OnRemove", type, id);
}

// Turning keeping on affects only notices made inside a transaction; outside one they still go out
// at once.
void CMusicDatabase::KeepAnnouncements(bool keep)
{
  m_keepAnnouncements = keep;
  // With a transaction still open the held notices stay where they are, as a rollback may yet make
  // them untrue.
  if (!keep && !InTransaction())
    SendKeptAnnouncements();
}

// Without a connection this is false, so Announce then sends at once and holds nothing.
bool CMusicDatabase::InTransaction() const
{
  return m_connection != nullptr && m_connection->InTransaction();
}

// A notice ends in one of three ways: sent now, dropped as already covered, or held once. While an
// album is being announced, a held song update is dropped but a song's removal is still held,
// since the album's update does not tell of it.
void CMusicDatabase::Announce(const char* message, const std::string& type, int id)
{
  if (!m_keepAnnouncements || !InTransaction())
  {
    Send(message, type, id);
    return;
  }
  // The album's update tells of its songs.
  if (m_announcedAlbum >= 0 && type == "song" && std::string_view(message) == "OnUpdate")
    return;
  // An equal notice already waiting is not added again, so several updates of song 12 in one
  // transaction reach listeners as one. The rest keep the order in which they first came.
  const KeptAnnouncement kept{message, type, id};
  if (std::find(m_keptAnnouncements.begin(), m_keptAnnouncements.end(), kept) ==
      m_keptAnnouncements.end())
    m_keptAnnouncements.push_back(kept);
}

void CMusicDatabase::SendKeptAnnouncements()
{
  std::vector<KeptAnnouncement> kept;
  // The member list is emptied before the first send, so a listener that calls back into this
  // object cannot alter the vector being walked or have the same notices sent twice.
  kept.swap(m_keptAnnouncements);
  for (const KeptAnnouncement& announcement : kept)
    Send(announcement.message, announcement.type, announcement.id);
}

// Listeners get an object such as type "song" and id 12, not the item's details.
void CMusicDatabase::Send(const char* message, const std::string& type, int id)
{
  CVariant data(CVariant::VariantTypeObject);
  data["type"] = type;
  data["id"] = static_cast<int64_t>(id);
  // The scanner is asked at the moment of sending, not when a held notice was made. When it is
  // idle the key is absent rather than false, so receivers have to allow for its absence.
  if (GetServices<MusicDatabaseServices>()->isScannerRunning())
    data["transaction"] = true;
  ANNOUNCEMENT::CAnnouncementManager::GetInstance().Announce(ANNOUNCEMENT::AudioLibrary, "vrin",
                                                             message, data);
}
