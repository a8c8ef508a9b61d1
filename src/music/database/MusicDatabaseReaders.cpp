// Songs, albums and artists read back by id with what hangs on them, the
// cue sheet of a song file and the ids linked to a record.
#include "core/Log.h"
#include "core/Variant.h"
#include "database/Dataset.h"
#include "items/FileItem.h"
#include "music/MusicInfoTag.h"
#include "music/database/MusicDatabase.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

#include <set>
#include <utility>

namespace
{

// Offsets of the views in the joined rows.
constexpr int SongCreditOffset = 23;
// Each offset adds up the widths before it. The album view has 19 columns, a credit 7 and a song
// 23, so songs start at 19 + 7 = 26, their credits at 26 + 23 = 49 and the info songs at 49 + 7 =
// 56. A column added to a view shifts those behind it.
constexpr int AlbumCreditOffset = 19;
constexpr int AlbumSongOffset = 26;
constexpr int AlbumSongCreditOffset = 49;
constexpr int AlbumInfoSongOffset = 56;

} // namespace

// Clears the song first, so a closed database or an unknown id leaves it empty. The rows repeat
// the song once for each artist: the first row fills the record, and all of them are searched for
// credits.
bool CMusicDatabase::GetSong(int idSong, CSong& song)
{
  song.Clear();
  try
  {
    if (!IsOpen())
      return false;
    const std::string sql = PrepareSQL(
        "SELECT songview.*,songartistview.* FROM songview  LEFT JOIN songartistview ON "
        "songview.idSong = songartistview.idSong AND songartistview.idSong = %i  WHERE "
        "songview.idSong = %i ORDER BY songartistview.iOrder",
        idSong, idSong);
    if (!m_dataset->Query(sql))
      return false;
    const dbiplus::ResultTable& result = m_dataset->GetResultSet();
    if (result.rows.empty())
    {
      m_dataset->Close();
      return false;
    }
    song = GetSongFromRow(*result.rows.front(), 0);
    std::set<int> artists;
    for (const auto& row : result.rows)
    {
      // The artist's id is the second column of a credit, here 24. An artist met again is skipped,
      // so the credits keep the order of iOrder with the first mention winning.
      const int idArtist = row->at(SongCreditOffset + 1).GetAsInt();
      if (artists.insert(idArtist).second)
        song.artistCredits.push_back(GetArtistCreditFromRow(*row, SongCreditOffset));
    }
    m_dataset->Close();
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s(%i) failed", "CMusicDatabase::GetSong", idSong);
  }
  return false;
}

// Reads the album and what hangs on it in one joined query. With songs, songview is an inner join,
// so an album that has none gives no rows and the result is false; without songs the same album is
// read.
bool CMusicDatabase::GetAlbum(int idAlbum, CAlbum& album, bool withSongs)
{
  try
  {
    if (idAlbum == -1 || !IsOpen())
      return false;
    std::string sql;
    if (withSongs)
      // The joined views carry the album's id themselves: the right side of
      // a LEFT JOIN is otherwise built whole for every album read.
      sql = PrepareSQL(
          "SELECT albumview.*,albumartistview.*,songview.*,songartistview.*,albuminfosong.*   "
          "FROM albumview   LEFT JOIN albumartistview ON albumview.idAlbum = "
          "albumartistview.idAlbum AND albumartistview.idAlbum = %i   JOIN songview ON "
          "albumview.idAlbum = songview.idAlbum   LEFT JOIN (SELECT songartistview.* FROM "
          "songartistview JOIN song ON song.idSong = songartistview.idSong WHERE song.idAlbum "
          "= %i) AS songartistview ON songview.idSong = songartistview.idSong   LEFT JOIN "
          "albuminfosong ON albumview.idAlbum = albuminfosong.idAlbumInfo   WHERE "
          "albumview.idAlbum = %i   ORDER BY albumartistview.iOrder, songview.iTrack, "
          "songartistview.iOrder",
          idAlbum, idAlbum, idAlbum);
    else
      sql = PrepareSQL("SELECT albumview.*,albumartistview.*   FROM albumview   LEFT JOIN "
                       "albumartistview ON albumview.idAlbum = albumartistview.idAlbum AND "
                       "albumartistview.idAlbum = %i   WHERE albumview.idAlbum = %i   ORDER BY "
                       "albumartistview.iOrder",
                       idAlbum, idAlbum);
    CLog::Log(LOGDEBUG, "%s", sql.c_str());
    if (!m_dataset->Query(sql))
      return false;
    const dbiplus::ResultTable& result = m_dataset->GetResultSet();
    if (result.rows.empty())
    {
      m_dataset->Close();
      return false;
    }

    // Up to here the caller's album is untouched; now it is replaced as a whole, image included,
    // and the loop fills its lists.
    album = GetAlbumFromRow(*result.rows.front(), true);
    std::set<int> artists;
    std::set<int> songs;
    std::set<std::pair<int, int>> songArtists;
    std::set<int> infoSongs;
    // The joins multiply: 2 album artists, 3 songs with one artist each and 4 info songs come as 2
    // * 3 * 4 = 24 rows. The sets let each part in once, giving 2 credits, 3 songs and 4 info
    // songs.
    for (const auto& entry : result.rows)
    {
      const dbiplus::Row& row = *entry;
      if (artists.insert(row.at(AlbumCreditOffset + 1).GetAsInt()).second)
        album.artistCredits.push_back(GetArtistCreditFromRow(row, AlbumCreditOffset));
      if (!withSongs)
        continue;

      // Must come before the song credits below, which look for the song in album.songs and would
      // find nothing for a song first seen in this row.
      if (songs.insert(row.at(AlbumSongOffset).GetAsInt()).second)
        album.songs.push_back(GetSongFromRow(row, AlbumSongOffset));

      // Keyed by song and artist together, as one artist may be credited on many songs and has to
      // reach each of them once.
      const std::pair<int, int> link(row.at(AlbumSongCreditOffset).GetAsInt(),
                                     row.at(AlbumSongCreditOffset + 1).GetAsInt());
      if (songArtists.insert(link).second)
      {
        const CArtistCredit credit = GetArtistCreditFromRow(row, AlbumSongCreditOffset);
        for (CSong& song : album.songs)
          if (song.idSong == link.first)
            song.artistCredits.push_back(credit);
      }

      // Info songs repeat with every song and artist of the album, so they are told apart by the
      // first column of their own part.
      if (infoSongs.insert(row.at(AlbumInfoSongOffset).GetAsInt()).second)
        album.infoSongs.push_back(GetAlbumInfoSongFromRow(row, AlbumInfoSongOffset));
    }
    m_dataset->Close();
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s(%i) failed", "CMusicDatabase::GetAlbum", idAlbum);
  }
  return false;
}

// Fills a local record and moves it out at the end, so the caller's artist keeps its old value on
// any failure. The discography is joined and read only with fetchAll.
bool CMusicDatabase::GetArtist(int idArtist, CArtist& artist, bool fetchAll)
{
  try
  {
    if (idArtist == -1 || !IsOpen())
      return false;
    const std::string sql =
        fetchAll ? PrepareSQL("SELECT * FROM artistview LEFT JOIN discography ON "
                              "artistview.idArtist = discography.idArtist WHERE "
                              "artistview.idArtist = %i",
                              idArtist)
                 : PrepareSQL("SELECT * FROM artistview WHERE artistview.idArtist = %i", idArtist);
    if (!m_dataset->Query(sql))
      return false;
    const dbiplus::ResultTable& result = m_dataset->GetResultSet();
    if (result.rows.empty())
    {
      m_dataset->Close();
      return false;
    }
    CArtist read = GetArtistFromRow(*result.rows.front(), fetchAll);
    if (fetchAll)
    {
      // The artist view takes columns 0 to 15 and the discography follows from 16. The rows differ
      // only in that part, so the artist comes from the first and the pairs from all.
      for (const auto& row : result.rows)
        read.discography.emplace_back(row->at(17).GetAsString(), row->at(18).GetAsString());
    }
    artist = std::move(read);
    m_dataset->Close();
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s(%i) failed", "CMusicDatabase::GetArtist", idArtist);
  }
  return false;
}

// Looks in m_cueSheetCache first and then in the cue table; a sheet read from the table is not
// added to the cache here. An empty string means no sheet, a closed database or a failed read
// alike.
std::string CMusicDatabase::LoadCuesheet(const std::string& fullPath)
{
  const auto cached = m_cueSheetCache.find(fullPath);
  if (cached != m_cueSheetCache.end())
    return cached->second;

  std::string sql;
  try
  {
    if (!IsOpen())
      return std::string();
    std::string folder;
    std::string fileName;
    PathUtils::Split(fullPath, folder, fileName);
    // The table keeps the folder as an id, so the path is split and its folder turned into one; -1
    // ends the search with no sheet.
    const int idPath = AddPath(folder);
    if (idPath == -1)
      return std::string();
    sql = PrepareSQL("select strCuesheet from cue where idPath=%i AND strFileName='%s'", idPath,
                     fileName.c_str());
    m_dataset->Query(sql);
    std::string text;
    // With no matching row the text stays empty. It is copied out before the dataset is closed.
    if (!m_dataset->IsEof())
      text = m_dataset->FieldValueByIndex(0).GetAsString();
    m_dataset->Close();
    return text;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "musicdatabase:unable to loadcue (%s)",
              CURL::GetRedacted(fullPath).c_str());
  }
  return std::string();
}

// Shared by the id lists below. The ids are appended, so what the vector already holds stays, and
// column must be a name the SELECT yields. The operation and id serve only the log line.
bool CMusicDatabase::ReadIds(const std::string& sql, const char* column, std::vector<int>& ids,
                             bool noRowsOk, const char* operation, int id)
{
  try
  {
    if (!IsOpen())
      return false;
    if (!m_dataset->Query(sql))
      return false;
    // Whether nothing found is a success is the caller's choice: the genre lists accept it, the
    // artist and album lists do not.
    if (m_dataset->IsEof())
    {
      m_dataset->Close();
      return noRowsOk;
    }
    while (!m_dataset->IsEof())
    {
      ids.push_back(m_dataset->FieldValueByName(column).GetAsInt());
      m_dataset->Next();
    }
    m_dataset->Close();
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s(%i) failed", operation, id);
  }
  return false;
}

// False covers an artist without albums as well as a failed read, so the two can not be told
// apart.
bool CMusicDatabase::GetAlbumsByArtist(int idArtist, std::vector<int>& albums)
{
  return ReadIds(PrepareSQL("select idAlbum from album_artist where idArtist=%i", idArtist),
                 "idAlbum", albums, false, "CMusicDatabase::GetAlbumsByArtist", idArtist);
}

bool CMusicDatabase::GetArtistsBySong(int idSong, std::vector<int>& artists)
{
  return ReadIds(PrepareSQL("select idArtist from song_artist where idSong=%i", idSong), "idArtist",
                 artists, false, "CMusicDatabase::GetArtistsBySong", idSong);
}

// An album without genres gives true and adds nothing. The ids come in their stored order, as
// iOrder sorts them.
bool CMusicDatabase::GetGenresByAlbum(int idAlbum, std::vector<int>& genres)
{
  return ReadIds(
      PrepareSQL("select idGenre from album_genre where idAlbum = %i ORDER BY iOrder ASC", idAlbum),
      "idGenre", genres, true, "CMusicDatabase::GetGenresByAlbum", idAlbum);
}

bool CMusicDatabase::GetGenresBySong(int idSong, std::vector<int>& genres)
{
  return ReadIds(
      PrepareSQL("select idGenre from song_genre where idSong = %i ORDER BY iOrder ASC", idSong),
      "idGenre", genres, true, "CMusicDatabase::GetGenresBySong", idSong);
}

// Reads the credit view by itself, so the credits start at column 0. They are copied out and the
// dataset closed before the item is touched, and an album without artists leaves the item as it
// was.
bool CMusicDatabase::GetArtistsByAlbum(int idAlbum, CFileItem& item)
{
  try
  {
    if (!IsOpen())
      return false;
    if (!m_dataset->Query(PrepareSQL(
            "SELECT * FROM albumartistview WHERE idAlbum = %i ORDER BY iOrder", idAlbum)))
      return false;
    const dbiplus::ResultTable& result = m_dataset->GetResultSet();
    if (result.rows.empty())
    {
      m_dataset->Close();
      return false;
    }
    VECARTISTCREDITS credits;
    for (const auto& row : result.rows)
      credits.push_back(GetArtistCreditFromRow(*row, 0));
    m_dataset->Close();

    // Ids and names run in step, one for each credit, but the MusicBrainz ids leave out empty
    // ones. Three artists, one of them without such an id, give 3 ids, 3 names and 2 MusicBrainz
    // ids, so that list can not be matched by index.
    CVariant ids(CVariant::VariantTypeArray);
    std::vector<std::string> names;
    std::vector<std::string> musicBrainzIds;
    for (const CArtistCredit& credit : credits)
    {
      ids.push_back(CVariant(static_cast<int64_t>(credit.GetArtistId())));
      names.push_back(credit.GetArtist());
      if (!credit.GetMusicBrainzArtistID().empty())
        musicBrainzIds.push_back(credit.GetMusicBrainzArtistID());
    }
    MUSIC_INFO::CMusicInfoTag& tag = *item.GetMusicInfoTag();
    tag.SetAlbumArtist(names, false);
    tag.SetMusicBrainzAlbumArtistID(musicBrainzIds);
    item.SetProperty("albumartistid", std::move(ids));
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s(%i) failed", "CMusicDatabase::GetArtistsByAlbum", idAlbum);
  }
  return false;
}
