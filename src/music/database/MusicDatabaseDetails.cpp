// The record writers behind a client's edit of one artist, album or song:
// every statement of one edit runs in one transaction and is checked, so a
// failed edit leaves the stored record as it was.
#include "core/Log.h"
#include "core/TextUtils.h"
#include "database/Dataset.h"
#include "music/Song.h"
#include "music/database/MusicDatabase.h"
#include "settings/AdvancedSettings.h"

namespace
{

// Puts a list into the form of its single text column; WriteSongDetails also compares genre lists
// in this form.
std::string Joined(const std::vector<std::string>& items)
{
  return TextUtils::Join(items, CAdvancedSettings::GetInstance().musicItemSeparator);
}

} // namespace

// Opens the transaction that the statements of an edit run in. After true the caller has to end it
// with EndDetailsWrite; after false it must write nothing.
bool CMusicDatabase::BeginDetailsWrite()
{
  if (!IsOpen())
    return false;
  BeginTransaction();
  // A lock another connection kept (a running scan) leaves no transaction:
  // nothing may be written outside one.
  return m_connection->InTransaction();
}

// Takes the combined result of the edit's statements; a commit that fails is rolled back just like
// a failed statement. The word in "what" completes the method name in the log, so "Song" gives
// WriteSongDetails.
bool CMusicDatabase::EndDetailsWrite(bool written, const char* what, int id)
{
  if (written && CommitTransaction())
    return true;
  RollbackTransaction();
  CLog::Log(LOGERROR, "CMusicDatabase::Write%sDetails(%i) failed, nothing changed", what, id);
  return false;
}

// Replaces all genre links of one item: the old rows go, then each genre gets its id from AddGenre
// and its place in the list as iOrder, so Rock and Pop get 0 and 1. An empty list just removes the
// links. A failure part way leaves links missing until the caller rolls back, so call it only
// between BeginDetailsWrite and EndDetailsWrite.
bool CMusicDatabase::WriteGenreLinks(const char* table, const char* idColumn, int id,
                                     const std::vector<std::string>& genres)
{
  if (!ExecuteQuery(PrepareSQL("DELETE FROM %s WHERE %s = %i", table, idColumn, id)))
    return false;
  for (size_t i = 0; i < genres.size(); ++i)
  {
    const int idGenre = AddGenre(genres[i]);
    if (idGenre < 0 ||
        !ExecuteQuery(PrepareSQL("REPLACE INTO %s (idGenre, %s, iOrder) VALUES (%i, %i, %i)", table,
                                 idColumn, idGenre, id, static_cast<int>(i))))
      return false;
  }
  return true;
}

// Works like WriteGenreLinks, but for artists. The credits are not const because each one receives
// the id that AddArtist gives.
bool CMusicDatabase::WriteCredits(const char* table, const char* idColumn, int id,
                                  VECARTISTCREDITS& credits)
{
  if (!ExecuteQuery(PrepareSQL("DELETE FROM %s WHERE %s = %i", table, idColumn, id)))
    return false;
  for (size_t i = 0; i < credits.size(); ++i)
  {
    CArtistCredit& credit = credits[i];
    credit.SetArtistId(AddArtist(credit.GetArtist(), credit.GetMusicBrainzArtistID()));
    // Credits after the first are marked as featured: three credits get boolFeatured 0, 1, 1 and
    // iOrder 0, 1, 2.
    if (credit.GetArtistId() < 0 ||
        !ExecuteQuery(PrepareSQL("REPLACE INTO %s (idArtist, %s, strArtist, strJoinPhrase, "
                                 "boolFeatured, iOrder) VALUES (%i, %i, '%s', '%s', %i, %i)",
                                 table, idColumn, credit.GetArtistId(), id,
                                 credit.GetArtist().c_str(), credit.GetJoinPhrase().c_str(),
                                 i > 0 ? 1 : 0, static_cast<int>(i))))
      return false;
  }
  return true;
}

bool CMusicDatabase::WriteArtistDetails(const CArtist& artist)
{
  if (artist.idArtist <= 0 || !BeginDetailsWrite())
    return false;
  const bool written = ExecuteQuery(PrepareSQL(
      "UPDATE artist SET strArtist = '%s', strBorn = '%s', strFormed = '%s', strGenres = '%s', "
      "strMoods = '%s', strStyles = '%s', strInstruments = '%s', strBiography = '%s', "
      "strDied = '%s', strDisbanded = '%s', strYearsActive = '%s' WHERE idArtist = %i",
      artist.strArtist.c_str(), artist.strBorn.c_str(), artist.strFormed.c_str(),
      Joined(artist.genre).c_str(), Joined(artist.moods).c_str(), Joined(artist.styles).c_str(),
      Joined(artist.instruments).c_str(), artist.strBiography.c_str(), artist.strDied.c_str(),
      artist.strDisbanded.c_str(), Joined(artist.yearsActive).c_str(), artist.idArtist));
  if (!EndDetailsWrite(written, "Artist", artist.idArtist))
    return false;
  // Announced only after the commit, so that a listener who reads the artist again finds the new
  // values.
  AnnounceUpdate("artist", artist.idArtist);
  return true;
}

// Rewrites the album row and its genre links on each call, but credits only on request, and then
// also those of each song in the record. A song that is not in album.songs keeps its credits.
bool CMusicDatabase::WriteAlbumDetails(CAlbum& album, bool rewriteCredits)
{
  if (album.idAlbum <= 0 || !BeginDetailsWrite())
    return false;
  bool written = ExecuteQuery(PrepareSQL(
      "UPDATE album SET strAlbum = '%s', strArtists = '%s', strGenres = '%s', strMoods = '%s', "
      "strStyles = '%s', strThemes = '%s', strReview = '%s', strLabel = '%s', strType = '%s', "
      "iRating = %i, iYear = %i WHERE idAlbum = %i",
      album.strAlbum.c_str(), album.GetAlbumArtistString().c_str(), Joined(album.genre).c_str(),
      Joined(album.moods).c_str(), Joined(album.styles).c_str(), Joined(album.themes).c_str(),
      album.strReview.c_str(), album.strLabel.c_str(), album.strType.c_str(), album.iRating,
      album.iYear, album.idAlbum));
  // Once written is false, the short circuit skips the remaining writes and EndDetailsWrite undoes
  // the earlier ones.
  written = written && WriteGenreLinks("album_genre", "idAlbum", album.idAlbum, album.genre);
  if (rewriteCredits)
  {
    written = written &&
              WriteCredits("album_artist", "idAlbum", album.idAlbum, album.artistCredits);
    for (CSong& song : album.songs)
      written = written && WriteCredits("song_artist", "idSong", song.idSong, song.artistCredits);
  }
  if (!EndDetailsWrite(written, "Album", album.idAlbum))
    return false;
  AnnounceUpdate("album", album.idAlbum);
  return true;
}

int CMusicDatabase::WriteSongDetails(int idSong, const CSong& song)
{
  if (idSong <= 0 || !BeginDetailsWrite())
    return -1;
  // Only the columns whose value changed are written: the others keep what
  // they hold, NULL included, whatever form a record gives them.
  CSong stored;
  // Read inside the transaction, so that the comparison and the update work on the same state of
  // the row. If the read fails, the comparisons below still run, but written stays false and no
  // statement is executed.
  bool written = GetSong(idSong, stored);
  std::vector<std::string> changes;
  // A text that was emptied reaches %Q as a null pointer and is stored as NULL, not as an empty
  // string.
  const auto text = [&](const char* column, const std::string& before, const std::string& after) {
    if (before != after)
      changes.push_back(PrepareSQL("%s = %Q", column, after.empty() ? nullptr : after.c_str()));
  };
  const auto number = [&](const char* column, int before, int after) {
    if (before != after)
      changes.push_back(PrepareSQL("%s = %i", column, after));
  };
  text("strTitle", stored.strTitle, song.strTitle);
  text("strArtists", stored.GetArtistString(), song.GetArtistString());
  text("strGenres", Joined(stored.genre), Joined(song.genre));
  number("iYear", stored.iYear, song.iYear);
  if (stored.rating != song.rating)
    changes.push_back(PrepareSQL("rating = '%c'", song.rating));
  number("iTrack", stored.iTrack, song.iTrack);
  number("iDuration", stored.iDuration, song.iDuration);
  text("comment", stored.strComment, song.strComment);
  text("strMusicBrainzTrackID", stored.strMusicBrainzTrackID, song.strMusicBrainzTrackID);
  number("iTimesPlayed", stored.iTimesPlayed, song.iTimesPlayed);
  // An invalid date in the new record counts as no change, so a stored last-played time cannot be
  // cleared this way.
  if (song.lastPlayed.IsValid() &&
      (!stored.lastPlayed.IsValid() ||
       stored.lastPlayed.GetAsDBDateTime() != song.lastPlayed.GetAsDBDateTime()))
    changes.push_back(PrepareSQL("lastplayed = '%s'", song.lastPlayed.GetAsDBDateTime().c_str()));
  // A new title and year give UPDATE song SET strTitle = 'Fernando', iYear = 1976 WHERE idSong =
  // 7. Without changes no UPDATE runs, since an empty SET list is not valid SQL.
  if (written && !changes.empty())
    written = ExecuteQuery("UPDATE song SET " + TextUtils::Join(changes, ", ") +
                           PrepareSQL(" WHERE idSong = %i", idSong));
  if (written && stored.genre != song.genre)
    written = WriteGenreLinks("song_genre", "idSong", idSong, song.genre);
  if (!EndDetailsWrite(written, "Song", idSong))
    return -1;
  AnnounceUpdate("song", idSong);
  return idSong;
}
