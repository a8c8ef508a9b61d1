// The steps that bring a library of an older schema to the current one.
// They run inside the database layer's transaction on a copy of the old
// file: a failing statement raises, the layer rolls back and drops the
// copy, and the old file stays as the older version left it.
#include "core/DateTime.h"
#include "core/Log.h"
#include "database/Dataset.h"
#include "music/database/MusicDatabase.h"
#include "paths/LegacyPathTranslation.h"
#include "settings/MediaSettings.h"
#include "settings/Settings.h"

#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr const char* kUpdateName = "CMusicDatabase::UpdateTables";

// Adds the MusicBrainz id columns and rebuilds song through a second table: create, copy, drop,
// rename. The copy names its columns on both sides, so the two lists must stay in the same order.
// The last statement empties the track ids the copy has just carried over.
const char* const AddMusicBrainzIds[] = {
    "ALTER TABLE artist ADD strMusicBrainzArtistID text\n",
    "ALTER TABLE album ADD strMusicBrainzAlbumID text\n",
    "CREATE TABLE song_new ( idSong integer primary key, idAlbum integer, idPath integer, "
    "strArtists text, strGenres text, strTitle varchar(512), iTrack integer, iDuration integer, "
    "iYear integer, dwFileNameCRC text, strFileName text, strMusicBrainzTrackID text, "
    "iTimesPlayed integer, iStartOffset integer, iEndOffset integer, idThumb integer, lastplayed "
    "varchar(20) default NULL, rating char default '0', comment text)",
    "INSERT INTO song_new ( idSong, idAlbum, idPath, strArtists, strTitle, iTrack, iDuration, "
    "iYear, dwFileNameCRC, strFileName, strMusicBrainzTrackID, iTimesPlayed, iStartOffset, "
    "iEndOffset, idThumb, lastplayed, rating, comment) SELECT idSong, idAlbum, idPath, "
    "strArtists, strTitle, iTrack, iDuration, iYear, dwFileNameCRC, strFileName, "
    "strMusicBrainzTrackID, iTimesPlayed, iStartOffset, iEndOffset, idThumb, lastplayed, rating, "
    "comment FROM song",
    "DROP TABLE song",
    "ALTER TABLE song_new RENAME TO song",
    "UPDATE song SET strMusicBrainzTrackID = NULL",
};

// Rows already stored get NULL here; LastJoinPhrases later sets the phrase of the last artist to
// an empty text.
const char* const AddJoinPhrases[] = {
    "ALTER TABLE album_artist ADD strJoinPhrase text\n",
    "ALTER TABLE song_artist ADD strJoinPhrase text\n",
};

// Merges albuminfo into album. The LEFT JOIN keeps albums that have no info row, with NULL in the
// info columns. The last statement turns the key of albuminfosong from an info id into an album
// id: if info row 7 belongs to album 3, its tracks go from idAlbumInfo 7 to 3. AddAlbumInfoSong
// relies on this, as it passes an album id for that column.
const char* const FoldAlbumInfoBefore[] = {
    "CREATE TABLE album_new (idAlbum integer primary key,  strAlbum varchar(256), "
    "strMusicBrainzAlbumID text,  strArtists text, strGenres text,  iYear integer, idThumb "
    "integer,  bCompilation integer not null default '0',  strMoods text, strStyles text, "
    "strThemes text,  strReview text, strImage text, strLabel text,  strType text,  iRating "
    "integer,  lastScraped varchar(20) default NULL,  dateAdded varchar (20) default NULL)",
    "INSERT INTO album_new (idAlbum,  strAlbum, strMusicBrainzAlbumID,  strArtists, strGenres,  "
    "iYear, idThumb,  bCompilation,  strMoods, strStyles, strThemes,  strReview, strImage, "
    "strLabel,  strType,  iRating)  SELECT  album.idAlbum,  strAlbum, strMusicBrainzAlbumID,  "
    "strArtists, strGenres,  album.iYear, idThumb,  bCompilation,  strMoods, strStyles, "
    "strThemes,  strReview, strImage, strLabel,  strType, iRating  FROM album LEFT JOIN "
    "albuminfo ON album.idAlbum = albuminfo.idAlbum",
    "UPDATE albuminfosong SET idAlbumInfo = (SELECT idAlbum FROM albuminfo WHERE "
    "albuminfo.idAlbumInfo = albuminfosong.idAlbumInfo)",
};
// Kept apart from the statements before it because UpdateTables still reads albuminfo in between,
// to date the albums that had been scraped.
const char* const FoldAlbumInfoAfter[] = {
    "DROP TABLE album",
    "DROP TABLE albuminfo",
    "ALTER TABLE album_new RENAME TO album",
};

// The same merge for artists: every artist is copied, and one without an artistinfo row gets NULL
// in the info columns.
const char* const FoldArtistInfoBefore[] = {
    "CREATE TABLE artist_new ( idArtist integer primary key,  strArtist varchar(256), "
    "strMusicBrainzArtistID text,  strBorn text, strFormed text, strGenres text, strMoods text,  "
    "strStyles text, strInstruments text, strBiography text,  strDied text, strDisbanded text, "
    "strYearsActive text,  strImage text, strFanart text,  lastScraped varchar(20) default NULL, "
    " dateAdded varchar (20) default NULL)",
    "INSERT INTO artist_new (idArtist, strArtist, strMusicBrainzArtistID,  strBorn, strFormed, "
    "strGenres, strMoods,  strStyles , strInstruments , strBiography ,  strDied, strDisbanded, "
    "strYearsActive,  strImage, strFanart)  SELECT  artist.idArtist,  strArtist, "
    "strMusicBrainzArtistID,  strBorn, strFormed, strGenres, strMoods,  strStyles, "
    "strInstruments, strBiography,  strDied, strDisbanded, strYearsActive,  strImage, strFanart  "
    "FROM artist  LEFT JOIN artistinfo ON artist.idArtist = artistinfo.idArtist",
};
// Runs only after UpdateTables has read from artistinfo which artists had been scraped.
const char* const FoldArtistInfoAfter[] = {
    "DROP TABLE artist",
    "DROP TABLE artistinfo",
    "ALTER TABLE artist_new RENAME TO artist",
};

// Empties the join phrase after the last artist of each song and album, as nothing follows it.
// Song and position are packed into one number: song 12 with artists at 0, 1 and 2 gives 1200,
// 1201 and 1202, and only 1202 is the maximum. This tells songs apart while iOrder stays below
// 100. The extra inner select is for servers that refuse to update a table read directly in a
// subquery.
const char* const LastJoinPhrases[] = {
    "UPDATE song_artist SET strJoinPhrase = '' WHERE 100*idSong+iOrder IN (SELECT id FROM "
    "(SELECT 100*idSong+max(iOrder) AS id FROM song_artist GROUP BY idSong) AS sub)",
    "UPDATE album_artist SET strJoinPhrase = '' WHERE 100*idAlbum+iOrder IN (SELECT id FROM "
    "(SELECT 100*idAlbum+max(iOrder) AS id FROM album_artist GROUP BY idAlbum) AS sub)",
};

// Only the values are emptied; the columns stay in both tables.
const char* const ClearThumbs[] = {
    "UPDATE song SET dwFileNameCRC=NULL, idThumb=NULL",
    "UPDATE album SET idThumb=NULL",
};

// Rebuilds artist and album without dateAdded, again by create, copy, drop and rename. The copies
// read lastScraped, which the steps for 39 and 40 add, and strReleaseType, which the step for 50
// adds, so this list cannot run before those.
const char* const DropDateAdded[] = {
    "CREATE TABLE artist_new ( idArtist integer primary key,  strArtist varchar(256), "
    "strMusicBrainzArtistID text,  strBorn text, strFormed text, strGenres text, strMoods text,  "
    "strStyles text, strInstruments text, strBiography text,  strDied text, strDisbanded text, "
    "strYearsActive text,  strImage text, strFanart text,  lastScraped varchar(20) default NULL)",
    "INSERT INTO artist_new (idArtist, strArtist, strMusicBrainzArtistID,  strBorn, strFormed, "
    "strGenres, strMoods,  strStyles , strInstruments , strBiography ,  strDied, strDisbanded, "
    "strYearsActive,  strImage, strFanart, lastScraped)  SELECT  idArtist,  strArtist, "
    "strMusicBrainzArtistID,  strBorn, strFormed, strGenres, strMoods,  strStyles, "
    "strInstruments, strBiography,  strDied, strDisbanded, strYearsActive,  strImage, strFanart, "
    "lastScraped  FROM artist",
    "DROP TABLE artist",
    "ALTER TABLE artist_new RENAME TO artist",
    "CREATE TABLE album_new (idAlbum integer primary key,  strAlbum varchar(256), "
    "strMusicBrainzAlbumID text,  strArtists text, strGenres text,  iYear integer, idThumb "
    "integer,  bCompilation integer not null default '0',  strMoods text, strStyles text, "
    "strThemes text,  strReview text, strImage text, strLabel text,  strType text,  iRating "
    "integer,  lastScraped varchar(20) default NULL,  strReleaseType text)",
    "INSERT INTO album_new (idAlbum,  strAlbum, strMusicBrainzAlbumID,  strArtists, strGenres,  "
    "iYear, idThumb,  bCompilation,  strMoods, strStyles, strThemes,  strReview, strImage, "
    "strLabel,  strType, iRating, lastScraped,  strReleaseType)  SELECT  album.idAlbum,  "
    "strAlbum, strMusicBrainzAlbumID,  strArtists, strGenres,  iYear, idThumb,  bCompilation,  "
    "strMoods, strStyles, strThemes,  strReview, strImage, strLabel,  strType, iRating, "
    "lastScraped,  strReleaseType FROM album",
    "DROP TABLE album",
    "ALTER TABLE album_new RENAME TO album",
};

// The array length is deduced, so a statement can be added to a list without changing a count. The
// order of a list is the order of execution, and a statement that raises stops the rest.
template<size_t N>
void ExecAll(dbiplus::Dataset& dataset, const char* const (&statements)[N])
{
  for (const char* statement : statements)
    dataset.Exec(statement);
}

// A long upgrade shows in the log as it goes, so it is not taken for a hang.
void LogStep(int threshold)
{
  CLog::Log(LOGINFO, "%s - step for versions below %i", kUpdateName, threshold);
}

// Kept in the settings so that the next start rescans the tags the step
// could not fill; saved at once, before the upgrade commits.
void MarkMusicNeedsUpdate(int version)
{
  CMediaSettings::Get().SetMusicNeedsUpdate(version);
  CSettings::Get().Save();
}

} // namespace

// The steps are separate tests, not alternatives: a library at version 48 skips everything up to
// the step for 48 and then runs those for 49, 50, 51, 53, 54 and 55. They must stay in rising
// order, because later steps use tables and columns that earlier ones make. A new step belongs at
// the end with a higher number.
void CMusicDatabase::UpdateTables(int fromVersion)
{
  CLog::Log(LOGINFO, "%s - updating tables", kUpdateName);
  dbiplus::Dataset& dataset = *m_dataset;

  if (fromVersion < 34)
  {
    LogStep(34);
    ExecAll(dataset, AddMusicBrainzIds);
  }
  if (fromVersion < 35)
  {
    LogStep(35);
    ExecAll(dataset, AddJoinPhrases);
    MarkMusicNeedsUpdate(35);
  }
  if (fromVersion < 36)
  {
    LogStep(36);
    // All paths are read before the first update, as the updates run on the same dataset and would
    // disturb the result being walked.
    std::vector<std::string> paths;
    dataset.Query("SELECT strPath FROM content");
    for (; !dataset.IsEof(); dataset.Next())
      paths.push_back(dataset.FieldValueByName("strPath").GetAsString());
    dataset.Close();
    for (const std::string& path : paths)
    {
      const std::string translated = CLegacyPathTranslation::TranslateMusicDbPath(path);
      dataset.Exec(PrepareSQL("UPDATE content SET strPath='%s' WHERE strPath='%s'",
                              translated.c_str(), path.c_str()));
    }
  }
  if (fromVersion < 39)
  {
    LogStep(39);
    ExecAll(dataset, FoldAlbumInfoBefore);
    // Only albums that had an info row are dated. The others keep NULL in lastScraped, which
    // IsAlbumScraped takes as not scraped. This has to run between the two lists: album_new must
    // exist and albuminfo must not be dropped yet.
    dataset.Exec(PrepareSQL(
        "UPDATE album_new SET lastScraped='%s' WHERE idAlbum IN (SELECT idAlbum FROM albuminfo)",
        CDateTime::GetCurrentDateTime().GetAsDBDateTime().c_str()));
    ExecAll(dataset, FoldAlbumInfoAfter);
  }
  if (fromVersion < 40)
  {
    LogStep(40);
    ExecAll(dataset, FoldArtistInfoBefore);
    // As for albums: artists with an info row count as scraped from now on, the rest keep NULL and
    // are seen as unscraped by IsArtistScraped.
    dataset.Exec(
        PrepareSQL("UPDATE artist_new SET lastScraped='%s' WHERE idArtist IN (SELECT idArtist FROM "
                   "artistinfo)",
                   CDateTime::GetCurrentDateTime().GetAsDBDateTime().c_str()));
    ExecAll(dataset, FoldArtistInfoAfter);
  }
  if (fromVersion < 42)
  {
    LogStep(42);
    dataset.Exec("ALTER TABLE album_artist ADD strArtist text\n");
    dataset.Exec("ALTER TABLE song_artist ADD strArtist text\n");
    // The artists are still being read from the first dataset while the links are written, so the
    // updates need one of their own.
    std::unique_ptr<dbiplus::Dataset> second = m_connection->CreateDataset();
    // Raising here makes the whole upgrade fail; going on would leave the new strArtist columns
    // unfilled.
    if (second == nullptr)
      throw dbiplus::DbErrors("no second dataset for the upgrade");
    dataset.Query("select idArtist,strArtist from artist");
    for (; !dataset.IsEof(); dataset.Next())
    {
      const std::string name = dataset.FieldValueByName("strArtist").GetAsString();
      const int id = dataset.FieldValueByName("idArtist").GetAsInt();
      second->Exec(
          PrepareSQL("UPDATE song_artist SET strArtist='%s' where idArtist=%i", name.c_str(), id));
      second->Exec(
          PrepareSQL("UPDATE album_artist SET strArtist='%s' where idArtist=%i", name.c_str(), id));
    }
    dataset.Close();
    ExecAll(dataset, LastJoinPhrases);
  }
  if (fromVersion < 48)
  {
    LogStep(48);
    ExecAll(dataset, ClearThumbs);
  }
  if (fromVersion < 49)
  {
    LogStep(49);
    // AddCuesheet finds a row in this table by folder id and file name together.
    dataset.Exec("CREATE TABLE cue (idPath integer, strFileName text, strCuesheet text)");
  }
  if (fromVersion < 50)
  {
    LogStep(50);
    dataset.Exec("ALTER TABLE album ADD strReleaseType text\n");
    // Types the existing albums by whether they have a title: titled ones become albums, the rest
    // singles. NULL needs its own test in both statements, because comparing NULL with '' is never
    // true in SQL.
    dataset.Exec(PrepareSQL(
        "UPDATE album SET strReleaseType = '%s' WHERE strAlbum IS NOT NULL AND strAlbum <> ''",
        CAlbum::ReleaseTypeToString(CAlbum::Album).c_str()));
    dataset.Exec(
        PrepareSQL("UPDATE album SET strReleaseType = '%s' WHERE strAlbum IS NULL OR strAlbum = ''",
                   CAlbum::ReleaseTypeToString(CAlbum::Single).c_str()));
  }
  if (fromVersion < 51)
  {
    LogStep(51);
    dataset.Exec("ALTER TABLE song ADD mood text\n");
  }
  if (fromVersion < 53)
  {
    LogStep(53);
    // Songs already stored have no date until the rescan that is marked next.
    dataset.Exec("ALTER TABLE song ADD dateAdded text");
    MarkMusicNeedsUpdate(53);
  }
  if (fromVersion < 54)
  {
    LogStep(54);
    ExecAll(dataset, DropDateAdded);
  }
  if (fromVersion < 55)
  {
    LogStep(55);
    dataset.Exec("DROP TABLE karaokedata");
  }
}
