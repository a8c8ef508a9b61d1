/*
 * Writes the music library: rows for paths, genres, artists, albums and songs, the links between
 * them, and cue sheets. AddAlbum with a CAlbum is the way in for a whole album: it runs StoreAlbum
 * in a transaction, which stores the album row, its artists, then each song with genres, artists
 * and cue sheet. Row writers look for a stored row first. SQL errors are mostly caught and logged
 * where they occur, so callers go by the returned id or flag and by TransactionLost. Member caches
 * spare look-ups; the per-album ones hold only during StoreAlbum's song loop.
 */
#include "core/DateTime.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "database/Dataset.h"
#include "jobs/services/FileUtils.h"
#include "music/Song.h"
#include "music/database/MusicDatabase.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "settings/AdvancedSettings.h"

#include <memory>

namespace
{

// Lists are kept in one text column, joined with the separator from the advanced settings.
std::string Joined(const std::vector<std::string>& items)
{
  return TextUtils::Join(items, CAdvancedSettings::GetInstance().musicItemSeparator);
}

// ExecuteQuery of a statement whose '?' take the arguments.
bool ExecuteBound(dbiplus::Dataset* dataset, const std::string& statement,
                  dbiplus::SqlArguments arguments)
{
  // Without an open dataset the answer is false, the same as for a failed statement, so the link
  // writers need no check or try block of their own.
  if (dataset == nullptr)
    return false;
  try
  {
    dataset->ExecBound(statement, arguments);
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s - failed to execute query '%s'", "CMusicDatabase::ExecuteBound",
              statement.c_str());
  }
  return false;
}

} // namespace

// Gives the id of a folder, adding it when it is new, or -1 on failure. The slash is added first,
// so that "/music/a" and "/music/a/" share one row and one cache entry.
int CMusicDatabase::AddPath(const std::string& path)
{
  std::string folder = path;
  if (!PathUtils::HasSlashAtEnd(folder))
    PathUtils::AddSlashAtEnd(folder);

  std::string sql;
  try
  {
    if (!IsOpen())
      return -1;
    const auto cached = m_pathCache.find(folder);
    if (cached != m_pathCache.end())
      return cached->second;

    sql = folder;
    // Another program scanning the folder may add it meanwhile.
    const int id = FindOrAdd("select idPath from path where strPath=?", {folder},
                             "insert into path (idPath, strPath) values( NULL, ? )", {folder},
                             "idPath");
    // A failure is not cached, so the next song of the folder tries again.
    if (id < 0)
      return -1;
    m_pathCache[folder] = id;
    return id;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "musicdatabase:unable to addpath (%s)", sql.c_str());
  }
  return -1;
}

int CMusicDatabase::AddGenre(const std::string& name)
{
  // Spaces around the name do not make another genre. A name that is blank after trimming is
  // replaced by localized string 13205, so such songs still get a genre row.
  std::string genre = name;
  TextUtils::Trim(genre);
  if (genre.empty())
    genre = GetServices<LocalizedStringServices>()->getLocalizedString(13205);

  std::string sql;
  try
  {
    if (!IsOpen())
      return -1;
    // The cache goes by the exact text while the look-up below ignores the case of ASCII letters.
    // With "Rock" stored, "rock" misses the cache once, finds the same row, and is then cached
    // under its own spelling with the same id.
    const auto cached = m_genreCache.find(genre);
    if (cached != m_genreCache.end())
      return cached->second;

    sql = genre;
    // Escaping makes % and _ in a name match only themselves. The pattern serves the look-up
    // alone; the insert takes the plain name.
    const std::string pattern = CDatabase::EscapeLike(genre);
    const int id = FindOrAdd("select idGenre from genre where strGenre like ? ESCAPE '!'",
                             {pattern}, "insert into genre (idGenre, strGenre) values( NULL, ? )",
                             {genre}, "idGenre");
    if (id < 0)
      return -1;
    m_genreCache[genre] = id;
    return id;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "musicdatabase:unable to addgenre (%s)", sql.c_str());
  }
  return -1;
}

// With a MusicBrainz id there are three tries: the row that has the id, then a row of the same
// name without an id, which takes it over, then a new row. Without an id the name alone decides.
// Gives the artist's id, or -1 on failure.
int CMusicDatabase::AddArtist(const std::string& name, const std::string& musicBrainzArtistId)
{
  std::string sql;
  try
  {
    if (!IsOpen())
      return -1;

    if (!musicBrainzArtistId.empty())
    {
      // Rows may be renamed or take an id below: names looked up before
      // may now find another row.
      m_artistCache.clear();
      sql = PrepareSQL("SELECT * FROM artist WHERE strMusicBrainzArtistID = '%s'",
                       musicBrainzArtistId.c_str());
      m_dataset->Query(sql);
      if (m_dataset->GetRowCount() > 0)
      {
        // Both fields are read before Close, because the update below reuses the dataset.
        const int id = m_dataset->FieldValueByName("idArtist").GetAsInt();
        const std::string stored = m_dataset->FieldValueByName("strArtist").GetAsString();
        m_dataset->Close();
        // A row named after its own id got that name as a stand-in.
        if (stored == musicBrainzArtistId)
        {
          sql = PrepareSQL("UPDATE artist SET strArtist = '%s' WHERE idArtist = %i", name.c_str(),
                           id);
          m_dataset->Exec(sql);
          m_dataset->Close();
        }
        // Apart from that case the stored name stays, even when the caller spells it differently.
        return id;
      }
      m_dataset->Close();

      // The plus keeps SQLite off the MusicBrainz id's index (see AddAlbum).
      sql = PrepareSQL("SELECT * FROM artist WHERE strArtist LIKE '%s' ESCAPE '!' AND "
                       "+strMusicBrainzArtistID IS NULL",
                       CDatabase::EscapeLike(name).c_str());
      m_dataset->Query(sql);
      if (m_dataset->GetRowCount() > 0)
      {
        // The row is completed instead of a second one being added, so songs and albums already
        // linked to this artist keep their links. If "Foo" is stored as row 5 without an id,
        // adding "Foo" with an id gives 5 again.
        const int id = m_dataset->FieldValueByName("idArtist").GetAsInt();
        m_dataset->Close();
        sql = PrepareSQL(
            "UPDATE artist SET strArtist = '%s', strMusicBrainzArtistID = '%s' WHERE idArtist = %i",
            name.c_str(), musicBrainzArtistId.c_str(), id);
        m_dataset->Exec(sql);
        return id;
      }
      m_dataset->Close();

      // This text is only for the log entry on failure; the statement that runs is the bound one
      // below.
      sql = PrepareSQL("INSERT INTO artist (idArtist, strArtist, strMusicBrainzArtistID) VALUES( "
                       "NULL, '%s', '%s' )",
                       name.c_str(), musicBrainzArtistId.c_str());
      // The MusicBrainz id is a unique key: an artist another program added
      // meanwhile is the one found.
      bool added = false;
      return AddUnlessStored(
          "INSERT INTO artist (idArtist, strArtist, strMusicBrainzArtistID) VALUES( NULL, ?, ? )",
          {name, musicBrainzArtistId}, "idArtist",
          [&] {
            return FirstId("SELECT idArtist FROM artist WHERE strMusicBrainzArtistID = ?",
                           {musicBrainzArtistId});
          },
          added);
    }

    // A scan names the same artists for every song of a folder; the look-up
    // reads the whole table, as LIKE cannot use the name's index.
    const bool cache = m_holdCommits && m_connection->InTransaction();
    // Outside a held transaction the name is looked up each time and nothing is remembered.
    if (cache)
    {
      const auto cached = m_artistCache.find(name);
      if (cached != m_artistCache.end())
        return cached->second;
    }
    // The pattern as text: a bound LIKE pattern makes SQLite compile the
    // statement again for every value.
    sql = PrepareSQL("SELECT idArtist FROM artist WHERE strArtist LIKE '%s' ESCAPE '!'",
                     CDatabase::EscapeLike(name).c_str());
    m_dataset->Query(sql);
    int id = -1;
    // The match is not limited to rows without a MusicBrainz id, so a plain name also finds an
    // artist stored earlier with one.
    if (m_dataset->GetRowCount() > 0)
    {
      id = m_dataset->FieldValueByIndex(0).GetAsInt();
      m_dataset->Close();
    }
    else
    {
      // The id is stored as NULL, not as an empty text: a unique key accepts many NULLs but only
      // one empty text.
      m_dataset->Close();
      m_dataset->ExecBound("INSERT INTO artist (idArtist, strArtist, strMusicBrainzArtistID) "
                           "VALUES( NULL, ?, NULL )",
                           {name});
      id = static_cast<int>(m_dataset->GetInsertId());
    }
    if (cache)
      m_artistCache[name] = id;
    return id;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "musicdatabase:unable to addartist (%s)", sql.c_str());
  }
  return -1;
}

// Finds an album by its MusicBrainz id, or without one by artist and title among the albums that
// have none. A new row is returned at once. A found one is updated, marked as not scraped, and
// loses its artist and genre links, so the caller has to add those again, as StoreAlbum does.
// Gives -1 on failure.
int CMusicDatabase::AddAlbum(const std::string& title, const std::string& musicBrainzAlbumId,
                             const std::string& artist, const std::string& genre, int year,
                             bool compilation, CAlbum::ReleaseType releaseType)
{
  std::string sql;
  try
  {
    if (!IsOpen())
      return -1;

    const std::string type = CAlbum::ReleaseTypeToString(releaseType);
    const int isCompilation = compilation ? 1 : 0;
    // The patterns as text: bound LIKE patterns make SQLite compile the
    // statement again for every value. The plus keeps SQLite off the
    // MusicBrainz id's unique index, which it takes to give one row for
    // NULL: it holds every album without an id, and each would be read
    // through a look-up of its row, which costs more than reading the
    // table; the rows found and their order are the same.
    if (!musicBrainzAlbumId.empty())
      sql = PrepareSQL("SELECT idAlbum FROM album WHERE strMusicBrainzAlbumID = '%s'",
                       musicBrainzAlbumId.c_str());
    else
      sql = PrepareSQL("SELECT idAlbum FROM album WHERE strArtists LIKE '%s' ESCAPE '!' AND "
                       "strAlbum LIKE '%s' ESCAPE '!' AND +strMusicBrainzAlbumID IS NULL",
                       CDatabase::EscapeLike(artist).c_str(), CDatabase::EscapeLike(title).c_str());
    m_dataset->Query(sql);

    int id = -1;
    if (m_dataset->GetRowCount() == 0)
    {
      m_dataset->Close();
      // NULLIF stores an empty MusicBrainz id as NULL. As an empty text it would fall under the
      // unique key, and a second album without an id would be refused.
      const std::string insert = "insert into album (idAlbum, strAlbum, strMusicBrainzAlbumID, "
                                 "strArtists, strGenres, iYear, bCompilation, strReleaseType) "
                                 "values( NULL, ?, NULLIF(?, ''), ?, ?, ?, ?, ?)";
      if (musicBrainzAlbumId.empty())
      {
        m_dataset->ExecBound(insert,
                             {title, musicBrainzAlbumId, artist, genre, year, isCompilation, type});
        return static_cast<int>(m_dataset->GetInsertId());
      }
      // The MusicBrainz id is a unique key: an album another program added
      // meanwhile is found, and updated as a found one is.
      bool added = false;
      id = AddUnlessStored(
          insert, {title, musicBrainzAlbumId, artist, genre, year, isCompilation, type}, "idAlbum",
          [&] { return FirstId(sql); }, added);
      // A row just added already holds these values and has no links, so only one that was found
      // goes on to the update.
      if (added || id < 0)
        return id;
    }
    else
    {
      id = m_dataset->FieldValueByIndex(0).GetAsInt();
      m_dataset->Close();
    }
    // With a MusicBrainz id the stored title and artist may differ, so they are written too.
    // Without one the row was found by them, and they stay as stored: "the wall" finds "The Wall"
    // and leaves its spelling. Both forms clear lastScraped, after which IsAlbumScraped answers
    // false.
    if (!musicBrainzAlbumId.empty())
      sql = PrepareSQL("UPDATE album SET strAlbum = '%s', strArtists = '%s', strGenres = '%s', "
                       "iYear=%i, bCompilation=%i, strReleaseType = '%s', lastScraped = NULL "
                       "WHERE idAlbum=%i",
                       title.c_str(), artist.c_str(), genre.c_str(), year, isCompilation,
                       type.c_str(), id);
    else
      sql = PrepareSQL("UPDATE album SET strGenres = '%s', iYear=%i, bCompilation=%i, "
                       "strReleaseType = '%s', lastScraped = NULL WHERE idAlbum=%i",
                       genre.c_str(), year, isCompilation, type.c_str(), id);
    m_dataset->Exec(sql);
    // The links are removed because writing new ones only replaces rows. If an album had three
    // artists and now has one, the other two would stay linked.
    DeleteAlbumArtists(id);
    DeleteAlbumGenres(id);
    return id;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed with query (%s)", "CMusicDatabase::AddAlbum", sql.c_str());
  }
  return -1;
}

// Stores one song and gives its id, or -1 when the title is empty, the library is closed, the
// folder has no id or a statement fails. A song already in the album is updated instead of added
// twice. It is recognised by its MusicBrainz track id, or without one by file name, title and
// track number together. Artist links are left to the caller.
int CMusicDatabase::AddSong(int idAlbum, const std::string& title,
                            const std::string& musicBrainzTrackId, const std::string& fullPath,
                            const std::string& comment, const std::string& mood,
                            const std::string& thumb, const std::string& artist,
                            const std::vector<std::string>& genres, int track, int duration,
                            int year, int timesPlayed, int startOffset, int endOffset,
                            const CDateTime& lastPlayed, char rating)
{
  int id = -1;
  std::string sql;
  try
  {
    if (title.empty() || !IsOpen())
      return -1;

    std::string folder;
    std::string fileName;
    PathUtils::Split(fullPath, folder, fileName);
    const int idPath = AddPath(folder);
    // A song under no folder would never be listed or cleaned.
    if (idPath < 0)
      return -1;

    // Bound statements: a scan runs these for every file.
    const bool withTrackId = !musicBrainzTrackId.empty();
    sql = fullPath;
    // An album that held no songs when its record began to be stored holds
    // only those stored since: a song of another key is new.
    bool stored = true;
    if (idAlbum == m_albumWithoutSongs)
    {
      // The key repeats the conditions of the look-up below. The first character keeps the two
      // kinds apart, and the separators keep the fields apart: track 3, file "a.mp3" and title
      // "Intro" give "=3", a newline, "a.mp3", a zero byte and "Intro". If the conditions of the
      // look-up change, this has to change with them.
      const std::string key = withTrackId ? "#" + musicBrainzTrackId
                                          : "=" + std::to_string(track) + "\n" + fileName +
                                                std::string(1, '\0') + title;
      // A key seen for the first time goes straight to the insert. A repeated one means that the
      // song was stored a moment ago, so it takes the look-up to get its id and is updated.
      stored = !m_albumSongKeys.insert(key).second;
    }
    if (stored)
    {
      const bool found =
          withTrackId
              ? m_dataset->QueryBound(
                    "SELECT idSong FROM song WHERE idAlbum = ? AND strMusicBrainzTrackID = ?",
                    {idAlbum, musicBrainzTrackId})
              : m_dataset->QueryBound("SELECT idSong FROM song WHERE idAlbum=? AND strFileName=? "
                                      "AND strTitle=? AND iTrack=? AND strMusicBrainzTrackID IS "
                                      "NULL",
                                      {idAlbum, fileName, title, track});
      // A look-up that failed does not count as "no such song"; going on would add the song a
      // second time.
      if (!found)
        return -1;
      stored = m_dataset->GetRowCount() != 0;
    }

    if (!stored)
    {
      m_dataset->Close();
      // One statement for every song: an empty text stores NULL, and the
      // date added goes in with the row instead of an update after it.
      const std::string genreText = Joined(genres);
      const std::string played = lastPlayed.IsValid() ? lastPlayed.GetAsDBDateTime()
                                                      : std::string();
      // The rating is a single character such as '0', so it is bound as a text of length one and
      // not as a number.
      const std::string ratingText(1, rating);
      const std::string added = DateAddedText(fullPath);
      m_dataset->ExecBound(
          "INSERT INTO song (idSong,idAlbum,idPath,strArtists,strGenres,strTitle,iTrack,"
          "iDuration,iYear,strFileName,strMusicBrainzTrackID,iTimesPlayed,iStartOffset,"
          "iEndOffset,lastplayed,rating,comment,mood,dateAdded) values (NULL, ?, ?, ?, ?, ?, ?, "
          "?, ?, ?, NULLIF(?, ''), ?, ?, ?, NULLIF(?, ''), ?, ?, ?, NULLIF(?, ''))",
          {idAlbum, idPath, artist, genreText, title, track, duration, year, fileName,
           musicBrainzTrackId, timesPlayed, startOffset, endOffset, played, ratingText, comment,
           mood, added});
      id = static_cast<int>(m_dataset->GetInsertId());
    }
    else
    {
      id = m_dataset->FieldValueByIndex(0).GetAsInt();
      m_dataset->Close();
      if (id >= 0)
        UpdateSong(id, title, musicBrainzTrackId, fullPath, comment, mood, artist, genres, track,
                   duration, year, timesPlayed, startOffset, endOffset, lastPlayed, rating);
    }

    if (!thumb.empty())
      SetArtForItem(id, "song", "thumb", thumb);

    // The position in the list is stored as the order: {"Rock", "Pop"} gives Rock 0 and Pop 1. The
    // same links are written for the album, which in this way collects the genres of its songs.
    for (size_t i = 0; i < genres.size(); ++i)
    {
      const int idGenre = AddGenre(genres[i]);
      AddSongGenre(idGenre, id, static_cast<int>(i));
      AddAlbumGenre(idGenre, idAlbum, static_cast<int>(i));
    }

    AnnounceUpdate("song", id);
    return id;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "musicdatabase:unable to addsong (%s)", sql.c_str());
  }
  return -1;
}

// Rewrites the row of a song, so the caller has to pass every value and not just the changed ones.
// The result repeats idSong for any valid id, also when the folder could not be stored or the
// statement failed; it does not tell that the row was written. Genre and artist links stay as they
// are.
int CMusicDatabase::UpdateSong(int idSong, const std::string& title,
                               const std::string& musicBrainzTrackId, const std::string& fullPath,
                               const std::string& comment, const std::string& mood,
                               const std::string& artist, const std::vector<std::string>& genres,
                               int track, int duration, int year, int timesPlayed, int startOffset,
                               int endOffset, const CDateTime& lastPlayed, char rating)
{
  if (idSong < 0)
    return -1;

  std::string folder;
  std::string fileName;
  PathUtils::Split(fullPath, folder, fileName);
  const int idPath = AddPath(folder);
  if (idPath < 0)
    return idSong;

  std::string sql = PrepareSQL(
      "UPDATE song SET idPath = %i, strArtists = '%s', strGenres = '%s', strTitle = '%s', "
      "iTrack = %i, iDuration = %i, iYear = %i, strFileName = '%s'",
      idPath, artist.c_str(), Joined(genres).c_str(), title.c_str(), track, duration, year,
      fileName.c_str());
  // An empty id clears the stored one. NULL matters here, as AddSong finds songs without a track
  // id by IS NULL.
  if (!musicBrainzTrackId.empty())
    sql += PrepareSQL(", strMusicBrainzTrackID = '%s'", musicBrainzTrackId.c_str());
  else
    sql += ", strMusicBrainzTrackID = NULL";
  // The two forms differ only in lastplayed: an invalid date has to become a bare NULL, which
  // cannot be passed through the quoted placeholder.
  if (lastPlayed.IsValid())
    sql += PrepareSQL(", iTimesPlayed = %i, iStartOffset = %i, iEndOffset = %i, lastplayed = "
                      "'%s', rating = '%c', comment = '%s', mood = '%s'",
                      timesPlayed, startOffset, endOffset, lastPlayed.GetAsDBDateTime().c_str(),
                      rating, comment.c_str(), mood.c_str());
  else
    sql += PrepareSQL(", iTimesPlayed = %i, iStartOffset = %i, iEndOffset = %i, lastplayed = "
                      "NULL, rating = '%c', comment = '%s', mood = '%s'",
                      timesPlayed, startOffset, endOffset, rating, comment.c_str(), mood.c_str());
  sql += PrepareSQL(" WHERE idSong = %i", idSong);

  const bool stored = ExecuteQuery(sql);
  // The date added goes in with a statement of its own, which logs its failure itself and has no
  // effect on the announcement below.
  UpdateFileDateAdded(idSong, fullPath);
  if (stored)
    AnnounceUpdate("song", idSong);
  return idSong;
}

// Writes the album's own columns, including the ones a scraper fills, and sets lastScraped to now,
// so that IsAlbumScraped answers true afterwards. That is the opposite of AddAlbum, which clears
// it. Links to artists and genres are not touched. A valid id is returned whether or not the
// statement worked.
int CMusicDatabase::UpdateAlbum(int idAlbum, const std::string& title,
                                const std::string& musicBrainzAlbumId, const std::string& artist,
                                const std::string& genre, const std::string& moods,
                                const std::string& styles, const std::string& themes,
                                const std::string& review, const std::string& image,
                                const std::string& label, const std::string& type, int rating,
                                int year, bool compilation, CAlbum::ReleaseType releaseType)
{
  if (idAlbum < 0)
    return -1;

  std::string sql = PrepareSQL(
      "UPDATE album SET  strAlbum = '%s', strArtists = '%s', strGenres = '%s',  strMoods = "
      "'%s', strStyles = '%s', strThemes = '%s',  strReview = '%s', strImage = '%s', strLabel = "
      "'%s',  strType = '%s', iRating = %i, iYear = %i, bCompilation = %i, strReleaseType = "
      "'%s',  lastScraped = '%s'",
      title.c_str(), artist.c_str(), genre.c_str(), moods.c_str(), styles.c_str(), themes.c_str(),
      review.c_str(), image.c_str(), label.c_str(), type.c_str(), rating, year, compilation ? 1 : 0,
      CAlbum::ReleaseTypeToString(releaseType).c_str(),
      CDateTime::GetCurrentDateTime().GetAsDBDateTime().c_str());
  // Without an id the column is set to NULL, which the look-up by artist and title in AddAlbum
  // requires.
  if (!musicBrainzAlbumId.empty())
    sql += PrepareSQL(", strMusicBrainzAlbumID = '%s'", musicBrainzAlbumId.c_str());
  else
    sql += ", strMusicBrainzAlbumID = NULL";
  sql += PrepareSQL(" WHERE idAlbum = %i", idAlbum);

  if (ExecuteQuery(sql))
    AnnounceUpdate("album", idAlbum);
  return idAlbum;
}

// The counterpart of UpdateAlbum for an artist's columns: it also dates the row as scraped now and
// gives back the id for any id that is not negative.
int CMusicDatabase::UpdateArtist(int idArtist, const std::string& name,
                                 const std::string& musicBrainzArtistId, const std::string& born,
                                 const std::string& formed, const std::string& genres,
                                 const std::string& moods, const std::string& styles,
                                 const std::string& instruments, const std::string& biography,
                                 const std::string& died, const std::string& disbanded,
                                 const std::string& yearsActive, const std::string& image,
                                 const std::string& fanart)
{
  if (idArtist < 0)
    return -1;
  // The name may change here, so a cached name could lead to the wrong row afterwards.
  m_artistCache.clear();

  std::string sql = PrepareSQL(
      "UPDATE artist SET  strArtist = '%s',  strBorn = '%s', strFormed = '%s', strGenres = "
      "'%s',  strMoods = '%s', strStyles = '%s', strInstruments = '%s',  strBiography = '%s', "
      "strDied = '%s', strDisbanded = '%s',  strYearsActive = '%s', strImage = '%s', strFanart "
      "= '%s',  lastScraped = '%s'",
      name.c_str(), born.c_str(), formed.c_str(), genres.c_str(), moods.c_str(), styles.c_str(),
      instruments.c_str(), biography.c_str(), died.c_str(), disbanded.c_str(), yearsActive.c_str(),
      image.c_str(), fanart.c_str(), CDateTime::GetCurrentDateTime().GetAsDBDateTime().c_str());
  if (!musicBrainzArtistId.empty())
    sql += PrepareSQL(", strMusicBrainzArtistID = '%s'", musicBrainzArtistId.c_str());
  else
    sql += ", strMusicBrainzArtistID = NULL";
  sql += PrepareSQL(" WHERE idArtist = %i", idArtist);

  if (ExecuteQuery(sql))
    AnnounceUpdate("artist", idArtist);
  return idArtist;
}

// An id of -1 comes from an artist or song that could not be stored. There is nothing to link
// then, and this counts as success. The name is kept in the link as it was credited, so it can
// differ from the name in the artist's row.
bool CMusicDatabase::AddSongArtist(int idArtist, int idSong, bool featured, int order,
                                   const std::string& name, const std::string& joinPhrase)
{
  if (idArtist == -1 || idSong == -1)
    return true;
  return ExecuteBound(m_dataset.get(),
                      "replace into song_artist (idArtist, idSong, strArtist, "
                      "strJoinPhrase, boolFeatured, iOrder) values(?,?,?,?,?,?)",
                      {idArtist, idSong, name, joinPhrase, featured ? 1 : 0, order});
}

// Works as AddSongArtist does, for the album's credits. Its callers pass the position in the
// credit list as the order and mark every artist after the first as featured.
bool CMusicDatabase::AddAlbumArtist(int idArtist, int idAlbum, bool featured, int order,
                                    const std::string& name, const std::string& joinPhrase)
{
  if (idArtist == -1 || idAlbum == -1)
    return true;
  return ExecuteBound(m_dataset.get(),
                      "replace into album_artist (idArtist, idAlbum, strArtist, "
                      "strJoinPhrase, boolFeatured, iOrder) values(?,?,?,?,?,?)",
                      {idArtist, idAlbum, name, joinPhrase, featured ? 1 : 0, order});
}

// As with the artist links, an id of -1 is skipped without an error.
bool CMusicDatabase::AddSongGenre(int idGenre, int idSong, int order)
{
  if (idGenre == -1 || idSong == -1)
    return true;
  return ExecuteBound(m_dataset.get(),
                      "replace into song_genre (idGenre, idSong, iOrder) values(?,?,?)",
                      {idGenre, idSong, order});
}

bool CMusicDatabase::AddAlbumGenre(int idGenre, int idAlbum, int order)
{
  if (idGenre == -1 || idAlbum == -1)
    return true;
  // Every song of an album names its genres again: the link written for
  // an earlier song is there already.
  const bool tracked = idAlbum == m_albumOfGenres;
  if (tracked)
  {
    // Only the same genre at the same position is skipped. If the first song has {"Rock", "Pop"}
    // and the second has {"Pop"}, Pop comes with order 0 after 1 and is written again.
    const auto written = m_albumGenreOrders.find(idGenre);
    if (written != m_albumGenreOrders.end() && written->second == order)
      return true;
  }
  const bool stored = ExecuteBound(
      m_dataset.get(), "replace into album_genre (idGenre, idAlbum, iOrder) values(?,?,?)",
      {idGenre, idAlbum, order});
  // The map records only what the table is known to hold. After a failed write the genre is
  // forgotten, so the next song that names it tries again.
  if (tracked)
  {
    if (stored)
      m_albumGenreOrders[idGenre] = order;
    else
      m_albumGenreOrders.erase(idGenre);
  }
  return stored;
}

bool CMusicDatabase::DeleteSongArtists(int idSong)
{
  return ExecuteQuery(PrepareSQL("DELETE FROM song_artist WHERE idSong = %i", idSong));
}

bool CMusicDatabase::DeleteAlbumArtists(int idAlbum)
{
  return ExecuteQuery(PrepareSQL("DELETE FROM album_artist WHERE idAlbum = %i", idAlbum));
}

bool CMusicDatabase::DeleteAlbumGenres(int idAlbum)
{
  // The map has to be emptied with the table, or AddAlbumGenre would take the deleted links for
  // written and leave them out.
  if (idAlbum == m_albumOfGenres)
    m_albumGenreOrders.clear();
  return ExecuteQuery(PrepareSQL("DELETE FROM album_genre WHERE idAlbum = %i", idAlbum));
}

// Keeps one row for each album and track number, updating title and length when it exists. The
// column idAlbumInfo holds the album's id here.
bool CMusicDatabase::AddAlbumInfoSong(int idAlbum, const CSong& song)
{
  const std::string answer = GetSingleValue(
      PrepareSQL("SELECT idAlbumInfoSong FROM albuminfosong WHERE idAlbumInfo = %i and iTrack = %i",
                 idAlbum, song.iTrack));
  // An empty answer is read as 0, and row ids start at 1, so anything below 1 means that there is
  // no row yet.
  const int existing = static_cast<int>(strtol(answer.c_str(), nullptr, 10));
  if (existing < 1)
    return ExecuteQuery(PrepareSQL("INSERT INTO albuminfosong "
                                   "(idAlbumInfoSong,idAlbumInfo,iTrack,strTitle,iDuration) VALUES "
                                   "(NULL,%i,%i,'%s',%i)",
                                   idAlbum, song.iTrack, song.strTitle.c_str(), song.iDuration));
  return ExecuteQuery(PrepareSQL(
      "UPDATE albuminfosong SET strTitle = '%s', iDuration = %i WHERE idAlbumInfoSong = %i",
      song.strTitle.c_str(), song.iDuration, existing));
}

// Brings the cue table in line with one song: a sheet is inserted or updated, and an empty one
// removes the stored row. Failures are logged and not reported to the caller.
void CMusicDatabase::AddCuesheet(const std::string& fullPath, const std::string& cueSheet)
{
  std::string folder;
  std::string fileName;
  PathUtils::Split(fullPath, folder, fileName);
  const int idPath = AddPath(folder);
  if (idPath == -1)
    return;

  // The cache holds the sheet last known to be stored for a file, with an empty text for "no row".
  // The same sheet again needs no statement.
  const auto cached = m_cueSheetCache.find(fullPath);
  if (cached != m_cueSheetCache.end() && cached->second == cueSheet)
    return;

  std::string sql;
  try
  {
    if (!IsOpen())
      return;
    // Most songs have no cue sheet, and most folders none stored: one
    // look-up a folder while an album is stored, not one a song.
    if (m_albumOfGenres >= 0 && cueSheet.empty())
    {
      // The folder's entry tells whether it has any cue rows at all. If it has none, a song
      // without a sheet has nothing to delete, so twelve such songs in one folder cost a single
      // query. A song that does bring a sheet drops the entry below, because "none stored" would
      // no longer be true for the songs after it.
      auto folderCues = m_albumFolderCues.find(idPath);
      if (folderCues == m_albumFolderCues.end())
      {
        m_dataset->QueryBound("SELECT idPath FROM cue WHERE idPath=? LIMIT 1", {idPath});
        folderCues = m_albumFolderCues.emplace(idPath, m_dataset->GetRowCount() != 0).first;
        m_dataset->Close();
      }
      if (!folderCues->second)
      {
        m_cueSheetCache[fullPath] = cueSheet;
        return;
      }
    }
    else if (!cueSheet.empty())
      m_albumFolderCues.erase(idPath);
    sql = fullPath;
    m_dataset->QueryBound("SELECT idPath FROM cue WHERE idPath=? AND strFileName=?",
                          {idPath, fileName});
    if (m_dataset->GetRowCount() > 0)
    {
      // There is a row for this file, so an empty sheet means that the row is out of date and has
      // to go.
      if (cueSheet.empty())
        sql = PrepareSQL("DELETE FROM cue WHERE idPath=%i AND strFileName='%s'", idPath,
                         fileName.c_str());
      else
        sql = PrepareSQL("UPDATE cue SET strCuesheet='%s' WHERE idPath=%i AND strFileName='%s'",
                         cueSheet.c_str(), idPath, fileName.c_str());
    }
    else
    {
      // No row and no sheet already agree; this is only remembered, so the file is not looked up
      // again.
      if (cueSheet.empty())
      {
        m_dataset->Close();
        m_cueSheetCache[fullPath] = cueSheet;
        return;
      }
      sql = PrepareSQL("INSERT INTO cue (idPath, strFileName, strCuesheet) VALUES(%i, '%s', '%s')",
                       idPath, fileName.c_str(), cueSheet.c_str());
    }
    m_dataset->Close();
    m_dataset->Exec(sql);
    // Reached only when the statement did not raise, so a sheet that failed to be written is tried
    // again on the next call.
    m_cueSheetCache[fullPath] = cueSheet;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "musicdatabase:unable to addcue (%s)", sql.c_str());
  }
}

// Inserts without looking for an equal entry, so a list that is written again has to be cleared
// with DeleteDiscography first.
bool CMusicDatabase::AddDiscographyEntry(int idArtist, const std::string& album,
                                         const std::string& year)
{
  return ExecuteQuery(
      PrepareSQL("INSERT INTO discography (idArtist, strAlbum, strYear) values(%i, '%s', '%s')",
                 idArtist, album.c_str(), year.c_str()));
}

bool CMusicDatabase::DeleteDiscography(int idArtist)
{
  return ExecuteQuery(PrepareSQL("DELETE FROM discography WHERE idArtist = %i", idArtist));
}

// NULL in lastScraped is the mark for "not scraped" that IsAlbumScraped tests.
bool CMusicDatabase::ResetAlbumLastScraped(int idAlbum)
{
  return ExecuteQuery(
      PrepareSQL("UPDATE album SET lastScraped = NULL WHERE idAlbum = %i", idAlbum));
}

// Makes IsArtistScraped answer false for this artist until UpdateArtist dates the row again.
bool CMusicDatabase::ResetArtistLastScraped(int idArtist)
{
  return ExecuteQuery(
      PrepareSQL("UPDATE artist SET lastScraped = NULL WHERE idArtist = %i", idArtist));
}

// The query asks for the album only if it is not scraped, so an empty answer means scraped. An id
// that has no row gives an empty answer as well, and so counts as scraped.
bool CMusicDatabase::IsAlbumScraped(int idAlbum)
{
  return GetSingleValue(
             PrepareSQL("SELECT idAlbum FROM album WHERE idAlbum = %i AND lastScraped IS NULL",
                        idAlbum))
      .empty();
}

// Reversed in the same way as IsAlbumScraped: true when no unscraped row with this id comes back.
bool CMusicDatabase::IsArtistScraped(int idArtist)
{
  return GetSingleValue(
             PrepareSQL("SELECT idArtist FROM artist WHERE idArtist = %i AND lastScraped IS NULL",
                        idArtist))
      .empty();
}

// True is also the answer when the library is closed or the query fails. StoreAlbum then looks up
// each song before inserting it, which is slower but adds no song twice.
bool CMusicDatabase::HoldsSongs(int idAlbum)
{
  try
  {
    if (!IsOpen())
      return true;
    if (!m_dataset->QueryBound("SELECT idSong FROM song WHERE idAlbum=? LIMIT 1", {idAlbum}))
      return true;
    const bool holds = m_dataset->GetRowCount() != 0;
    m_dataset->Close();
    return holds;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s(%i) failed", "CMusicDatabase::HoldsSongs", idAlbum);
  }
  return true;
}

// Stores an album with all its songs, completely or not at all. Outside a held transaction it
// opens its own and starts over when that one is lost, up to TransactionAttempts times, with a
// wait between the tries.
bool CMusicDatabase::AddAlbum(CAlbum& album)
{
  // Within a held transaction its owner runs it again when it is lost.
  if (m_holdCommits && m_connection != nullptr && m_connection->InTransaction())
    return StoreAlbum(album);

  for (int attempt = 1;; ++attempt)
  {
    BeginTransaction();
    // The commit is tried only after StoreAlbum succeeded; a failure of either leads to the
    // rollback below.
    if (StoreAlbum(album) && CommitTransaction())
      return true;
    // Asked before the rollback, while the state still belongs to this attempt.
    const bool lost = TransactionLost();
    RollbackTransaction();
    // Only a lost transaction is worth another try; any other failure ends here with false.
    if (!lost)
      return false;
    if (attempt == TransactionAttempts)
    {
      CLog::Log(LOGERROR, "%s - album '%s' not stored after %i attempts: %s",
                "CMusicDatabase::AddAlbum", album.strAlbum.c_str(), attempt, LastError().c_str());
      return false;
    }
    WaitBeforeAttempt(attempt);
  }
}

// Does the work of AddAlbum inside a transaction that the caller opened and will commit or roll
// back. The ids of the album, its songs and all credited artists are written into the object
// passed in; a repeated attempt overwrites them. False means that the album row could not be
// stored or that the transaction was lost.
bool CMusicDatabase::StoreAlbum(CAlbum& album)
{
  album.idAlbum = AddAlbum(album.strAlbum, album.strMusicBrainzAlbumID,
                           album.GetAlbumArtistString(), album.GetGenreString(), album.iYear,
                           album.bCompilation, album.releaseType);
  if (album.idAlbum < 0)
  {
    // Songs stored under no album would never be listed and never cleaned;
    // the caller learns that nothing of the album was stored.
    if (!TransactionLost())
      CLog::Log(LOGERROR, "%s - album '%s' not stored, its %i songs skipped",
                "CMusicDatabase::AddAlbum", album.strAlbum.c_str(),
                static_cast<int>(album.songs.size()));
    return false;
  }

  // AddAlbum has removed the links of an album it found, so the full list is written here. The
  // first credit is the main artist, and those after it are marked as featured.
  for (size_t i = 0; i < album.artistCredits.size(); ++i)
  {
    CArtistCredit& credit = album.artistCredits[i];
    credit.SetArtistId(AddArtist(credit.GetArtist(), credit.GetMusicBrainzArtistID()));
    AddAlbumArtist(credit.GetArtistId(), album.idAlbum, i > 0, static_cast<int>(i),
                   credit.GetArtist(), credit.GetJoinPhrase());
  }

  // A new album, or one whose songs a rescan removed, needs no look-up of
  // each song before it is inserted; and its genre links are written once.
  m_albumWithoutSongs = album.songs.empty() || HoldsSongs(album.idAlbum) ? -1 : album.idAlbum;
  m_albumSongKeys.clear();
  m_albumOfGenres = album.idAlbum;
  m_albumGenreOrders.clear();
  m_albumFolderCues.clear();
  m_announcedAlbum = album.idAlbum;
  for (CSong& song : album.songs)
  {
    // What the server undid is not written again piecemeal.
    if (TransactionLost())
      break;
    song.idAlbum = album.idAlbum;
    song.idSong = AddSong(song.idAlbum, song.strTitle, song.strMusicBrainzTrackID, song.strFileName,
                          song.strComment, song.strMood, song.strThumb, song.GetArtistString(),
                          song.genre, song.iTrack, song.iDuration, song.iYear, song.iTimesPlayed,
                          song.iStartOffset, song.iEndOffset, song.lastPlayed, song.rating);
    // AddSong catches its own errors and may just give -1, so a transaction lost inside it is
    // noticed only by asking here.
    if (TransactionLost())
      break;
    for (size_t i = 0; i < song.artistCredits.size(); ++i)
    {
      CArtistCredit& credit = song.artistCredits[i];
      credit.SetArtistId(AddArtist(credit.GetArtist(), credit.GetMusicBrainzArtistID()));
      AddSongArtist(credit.GetArtistId(), song.idSong, i > 0, static_cast<int>(i),
                    credit.GetArtist(), credit.GetJoinPhrase());
    }
    AddCuesheet(song.strFileName, song.strCueSheet);
  }
  // Ends the shortcuts of the song loop. Left set, they would make a later AddSong, AddAlbumGenre
  // or AddCuesheet trust what was true only for this album. The loop is therefore left with break;
  // a return inside it would skip these lines.
  m_albumWithoutSongs = -1;
  m_albumSongKeys.clear();
  m_albumOfGenres = -1;
  m_albumGenreOrders.clear();
  m_albumFolderCues.clear();
  m_announcedAlbum = -1;
  if (TransactionLost())
    return false;
  if (m_keepAnnouncements)
    AnnounceUpdate("album", album.idAlbum);

  // These go to albuminfosong, apart from the songs above, which have files and rows in song.
  for (const CSong& info : album.infoSongs)
    AddAlbumInfoSong(album.idAlbum, info);

  for (const auto& [type, url] : album.art)
    SetArtForItem(album.idAlbum, "album", type, url);
  return !TransactionLost();
}

// Writes the album's columns, its info tracks and its art in one transaction. Only with override
// are the artist links and the songs replaced too; without it those stay as they are stored.
bool CMusicDatabase::UpdateAlbum(CAlbum& album, bool override)
{
  BeginTransaction();

  UpdateAlbum(album.idAlbum, album.strAlbum, album.strMusicBrainzAlbumID,
              album.GetAlbumArtistString(), album.GetGenreString(), Joined(album.moods),
              Joined(album.styles), Joined(album.themes), album.strReview, album.thumbURL.m_xml,
              album.strLabel, album.strType, album.iRating, album.iYear, album.bCompilation,
              album.releaseType);

  if (override)
  {
    // Deleted first and then written anew, so that an artist missing from the new credits does not
    // stay linked.
    DeleteAlbumArtists(album.idAlbum);
    for (size_t i = 0; i < album.artistCredits.size(); ++i)
    {
      CArtistCredit& credit = album.artistCredits[i];
      credit.SetArtistId(AddArtist(credit.GetArtist(), credit.GetMusicBrainzArtistID()));
      AddAlbumArtist(credit.GetArtistId(), album.idAlbum, i > 0, static_cast<int>(i),
                     credit.GetArtist(), credit.GetJoinPhrase());
    }

    for (CSong& song : album.songs)
    {
      // A song without an id has no row to update, and AddSongArtist skips an id of -1, so a song
      // that was never stored gets no links either.
      if (song.idSong >= 0)
        UpdateSong(song.idSong, song.strTitle, song.strMusicBrainzTrackID, song.strFileName,
                   song.strComment, song.strMood, song.GetArtistString(), song.genre, song.iTrack,
                   song.iDuration, song.iYear, song.iTimesPlayed, song.iStartOffset,
                   song.iEndOffset, song.lastPlayed, song.rating);
      DeleteSongArtists(song.idSong);
      for (size_t i = 0; i < song.artistCredits.size(); ++i)
      {
        CArtistCredit& credit = song.artistCredits[i];
        credit.SetArtistId(AddArtist(credit.GetArtist(), credit.GetMusicBrainzArtistID()));
        AddSongArtist(credit.GetArtistId(), song.idSong, i > 0, static_cast<int>(i),
                      credit.GetArtist(), credit.GetJoinPhrase());
      }
      AddCuesheet(song.strFileName, song.strCueSheet);
    }
  }

  for (const CSong& info : album.infoSongs)
    AddAlbumInfoSong(album.idAlbum, info);

  // An album that brings no art keeps what is stored.
  if (!album.art.empty())
    SetArtForItem(album.idAlbum, "album", album.art);

  CommitTransaction();
  return true;
}

// Passes the fields of a CSong on to the long form. Thumb, artist credits and cue sheet are not
// among them, so a caller that changed those has to write them separately.
int CMusicDatabase::UpdateSong(int idSong, const CSong& song)
{
  if (idSong < 0)
    return -1;
  return UpdateSong(idSong, song.strTitle, song.strMusicBrainzTrackID, song.strFileName,
                    song.strComment, song.strMood, song.GetArtistString(), song.genre, song.iTrack,
                    song.iDuration, song.iYear, song.iTimesPlayed, song.iStartOffset,
                    song.iEndOffset, song.lastPlayed, song.rating);
}

// Lists such as genres and moods become one text each before they are passed on; the discography
// has a table of its own.
bool CMusicDatabase::UpdateArtist(const CArtist& artist)
{
  UpdateArtist(artist.idArtist, artist.strArtist, artist.strMusicBrainzArtistID, artist.strBorn,
               artist.strFormed, Joined(artist.genre), Joined(artist.moods), Joined(artist.styles),
               Joined(artist.instruments), artist.strBiography, artist.strDied, artist.strDisbanded,
               Joined(artist.yearsActive), artist.thumbURL.m_xml, artist.fanart.m_xml);

  // The old entries go first, because AddDiscographyEntry does not check for equal ones and each
  // update would add the list once more.
  DeleteDiscography(artist.idArtist);
  for (const auto& [title, year] : artist.discography)
    AddDiscographyEntry(artist.idArtist, title, year);
  return true;
}

// Chooses the date added of a file. Rules 1 and 2 take a time from the file itself, 2 by passing
// true to GetModificationDate; any other rule, or a file that gives no valid time, takes the
// current time. An empty path gives an empty text, which the insert in AddSong stores as NULL.
std::string CMusicDatabase::DateAddedText(const std::string& fullPath)
{
  if (fullPath.empty())
    return std::string();
  CDateTime date;
  const int rule = CAdvancedSettings::GetInstance().musicLibraryDateAdded;
  if (rule == 1 || rule == 2)
    date = CFileUtils::GetModificationDate(fullPath, rule == 2);
  if (!date.IsValid())
    date = CDateTime::GetCurrentDateTime();
  // The songs of a folder mostly share their file's time: its text, which
  // costs twice the stat that read it, is made once for them.
  thread_local CDateTime lastDate;
  thread_local std::string lastText;
  // The empty text marks the first call on a thread. Both values are kept per thread, so scans on
  // several threads need no lock here.
  if (lastText.empty() || !(date == lastDate))
  {
    lastDate = date;
    lastText = date.GetAsDBDateTime();
  }
  return lastText;
}

// Sets the date for a song that already has a row; AddSong puts it straight into the insert for a
// new one. It does nothing without an id, a path or an open library.
void CMusicDatabase::UpdateFileDateAdded(int idSong, const std::string& fullPath)
{
  if (idSong < 0 || fullPath.empty() || !IsOpen())
    return;

  // Declared outside the try block so that the log entry can show it; it is empty there if working
  // out the date was what failed.
  std::string date;
  try
  {
    date = DateAddedText(fullPath);
    m_dataset->Exec(
        PrepareSQL("UPDATE song SET dateAdded='%s' WHERE idSong=%d", date.c_str(), idSong));
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s (%s, %s) failed", "CMusicDatabase::UpdateFileDateAdded",
              CURL::GetRedacted(fullPath).c_str(), date.c_str());
  }
}
