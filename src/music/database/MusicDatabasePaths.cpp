// Songs and albums by file and folder, the folders of albums and artists,
// folder hashes, ids by name and names by id, ratings and album thumbs.
#include "core/Log.h"
#include "core/TextUtils.h"
#include "database/Dataset.h"
#include "filesystem/Directory.h"
#include "music/database/MusicDatabase.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "settings/AdvancedSettings.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

namespace
{

std::string Redacted(const std::string& path)
{
  return CURL::GetRedacted(path);
}

// A musicdb:// path names a song by the file part without extension. Only
// plain decimal digits that fit an id count; anything else is no song,
// never a number read half-way or wrapped.
int SongIdOfLibraryPath(const std::string& path)
{
  std::string name = PathUtils::GetFileName(path);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos)
    name.erase(dot);
  if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
    return -1;
  errno = 0;
  const long long id = std::strtoll(name.c_str(), nullptr, 10);
  if (errno == ERANGE || id > INT_MAX)
    return -1;
  return static_cast<int>(id);
}

bool IsLibraryPath(const std::string& path)
{
  return CURL(path).GetProtocol() == "musicdb";
}

void SplitWithSlash(const std::string& fullPath, std::string& folder, std::string& fileName)
{
  PathUtils::Split(fullPath, folder, fileName);
  if (!PathUtils::HasSlashAtEnd(folder))
    PathUtils::AddSlashAtEnd(folder);
}

std::string WithSlash(const std::string& folder)
{
  std::string result = folder;
  if (!PathUtils::HasSlashAtEnd(result))
    PathUtils::AddSlashAtEnd(result);
  return result;
}

// SUBSTR counts characters, not bytes, on both engines.
int Utf8Length(const std::string& text)
{
  int count = 0;
  for (const unsigned char c : text)
    if ((c & 0xC0) != 0x80)
      ++count;
  return count;
}

std::string Like(const std::string& text)
{
  return CDatabase::EscapeLike(text);
}

} // namespace

bool CMusicDatabase::GetSongByFilePath(const std::string& path, CSong& song, int startOffset)
{
  song.Clear();
  if (IsLibraryPath(path))
  {
    const int id = SongIdOfLibraryPath(path);
    return id >= 1 && GetSong(id, song);
  }
  if (!IsOpen())
    return false;

  std::string folder;
  std::string fileName;
  SplitWithSlash(path, folder, fileName);
  std::string sql = PrepareSQL(
      "select idSong from songview where strFileName='%s' and strPath='%s'", fileName.c_str(),
      folder.c_str());
  if (startOffset != 0)
    sql += PrepareSQL(" AND iStartOffset=%i", startOffset);
  const std::string value = GetSingleValue(sql);
  errno = 0;
  const long id = std::strtol(value.c_str(), nullptr, 10);
  if (errno == ERANGE || id < 1 || id > INT_MAX)
    return false;
  return GetSong(static_cast<int>(id), song);
}

int CMusicDatabase::GetSongIDFromPath(const std::string& path)
{
  if (IsLibraryPath(path))
    return SongIdOfLibraryPath(path);
  try
  {
    if (!IsOpen())
      return -1;
    std::string folder;
    std::string fileName;
    SplitWithSlash(path, folder, fileName);
    const std::string sql = PrepareSQL(
        "select idSong from song join path on song.idPath = path.idPath where "
        "song.strFileName='%s' and path.strPath='%s'",
        fileName.c_str(), folder.c_str());
    if (!m_dataset->Query(sql))
      return -1;
    if (m_dataset->GetRowCount() == 0)
    {
      m_dataset->Close();
      return -1;
    }
    const int id = m_dataset->FieldValueByName("idSong").GetAsInt();
    m_dataset->Close();
    return id;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s (%s) failed", "CMusicDatabase::GetSongIDFromPath",
              Redacted(path).c_str());
  }
  return -1;
}

int CMusicDatabase::GetAlbumIdByPath(const std::string& folder)
{
  try
  {
    if (!IsOpen())
      return -1;
    m_dataset->Query(PrepareSQL("select distinct idAlbum from song join path on song.idPath = "
                                "path.idPath where path.strPath='%s'",
                                folder.c_str()));
    if (m_dataset->IsEof())
      return -1;
    const int id = m_dataset->FieldValueByIndex(0).GetAsInt();
    m_dataset->Close();
    return id;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s(%s) failed", "CMusicDatabase::GetAlbumIdByPath",
              Redacted(folder).c_str());
  }
  return 0;
}

bool CMusicDatabase::GetSongsByPath(const std::string& folder, SongMap& songs)
{
  const std::string path = WithSlash(folder);
  songs.clear();
  try
  {
    if (!IsOpen())
      return false;
    if (!m_dataset->Query(PrepareSQL("select * from songview where strPath='%s'", path.c_str())))
      return false;
    if (m_dataset->GetRowCount() == 0)
    {
      m_dataset->Close();
      return false;
    }
    while (!m_dataset->IsEof())
    {
      CSong song = GetSongFromRow();
      const std::string file = song.strFileName;
      songs.emplace(file, std::move(song));
      m_dataset->Next();
    }
    m_dataset->Close();
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s(%s) failed", "CMusicDatabase::GetSongsByPath", Redacted(path).c_str());
  }
  return false;
}

bool CMusicDatabase::RemoveSongsFromPath(const std::string& folder, SongMap& songs, bool exact)
{
  const std::string path = WithSlash(folder);
  try
  {
    if (!IsOpen())
      return false;
    const std::string where = exact ? PrepareSQL(" where strPath='%s'", path.c_str())
                                    : PrepareSQL(" where SUBSTR(strPath,1,%i)='%s'",
                                                 Utf8Length(path), path.c_str());
    if (!m_dataset->Query("select * from songview" + where))
      return false;
    const int found = m_dataset->GetRowCount();
    if (found > 0)
    {
      std::vector<int> ids;
      std::vector<CSong> read;
      while (!m_dataset->IsEof())
      {
        read.push_back(GetSongFromRow());
        ids.push_back(read.back().idSong);
        m_dataset->Next();
      }
      m_dataset->Close();

      std::vector<std::string> idTexts;
      for (CSong& song : read)
      {
        song.strThumb = GetArtForItem(song.idSong, "song", "thumb");
        idTexts.push_back(PrepareSQL("%i", song.idSong));
        const std::string file = song.strFileName;
        songs.emplace(file, std::move(song));
      }
      for (const auto& entry : songs)
        AnnounceRemove("song", entry.second.idSong);
      m_dataset->Exec("delete from song where idSong in (" + TextUtils::Join(idTexts, ",") + ")");
    }
    // Only a folder no song names any more goes: another program may have
    // stored songs in it that this one did not read.
    m_dataset->Exec("delete from path" + where +
                    " and not exists (select 1 from song where song.idPath = path.idPath)");
    // The deleted folders' ids must not come back from the cache: songs
    // added later would hang off a path row that no longer exists.
    for (auto it = m_pathCache.begin(); it != m_pathCache.end();)
    {
      const bool gone = exact ? it->first == path : it->first.compare(0, path.size(), path) == 0;
      it = gone ? m_pathCache.erase(it) : std::next(it);
    }
    return found > 0;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s (%s) failed", "CMusicDatabase::RemoveSongsFromPath",
              Redacted(path).c_str());
  }
  return false;
}

bool CMusicDatabase::GetPaths(std::set<std::string>& paths)
{
  try
  {
    if (!IsOpen())
      return false;
    paths.clear();
    if (!m_dataset->Query("select strPath from path"))
      return false;
    while (!m_dataset->IsEof())
    {
      paths.insert(m_dataset->FieldValueByName("strPath").GetAsString());
      m_dataset->Next();
    }
    m_dataset->Close();
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed", "CMusicDatabase::GetPaths");
  }
  return false;
}

bool CMusicDatabase::GetAlbumPath(int idAlbum, std::string& path)
{
  try
  {
    if (m_connection == nullptr)
      return false;
    // A dataset of its own: callers walk the main one meanwhile.
    std::unique_ptr<dbiplus::Dataset> dataset = m_connection->CreateDataset();
    path.clear();
    if (!dataset->Query(PrepareSQL("select strPath from song join path on song.idPath = "
                                   "path.idPath where song.idAlbum=%ld",
                                   static_cast<long>(idAlbum))))
      return false;
    if (dataset->IsEof())
    {
      dataset->Close();
      return false;
    }
    path = dataset->FieldValueByName("strPath").GetAsString();
    dataset->Close();
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s(%i) failed", "CMusicDatabase::GetAlbumPath", idAlbum);
  }
  return false;
}

bool CMusicDatabase::GetArtistPath(int idArtist, std::string& path)
{
  try
  {
    if (m_connection == nullptr)
      return false;
    std::unique_ptr<dbiplus::Dataset> dataset = m_connection->CreateDataset();
    if (!dataset->Query(
            PrepareSQL("SELECT strPath  FROM album_artist  JOIN song     ON album_artist.idAlbum = "
                       "song.idAlbum  JOIN path    ON song.idPath = path.idPath WHERE "
                       "album_artist.idArtist = %i GROUP BY song.idPath",
                       idArtist)))
      return false;
    const int folders = dataset->GetRowCount();
    if (folders == 0)
    {
      dataset->Close();
      return false;
    }
    if (folders == 1)
      path = PathUtils::GetParentPath(dataset->FieldValueByIndex(0).GetAsString());
    else
    {
      path.clear();
      while (!dataset->IsEof())
      {
        const std::string folder = dataset->FieldValueByIndex(0).GetAsString();
        if (path.empty())
          path = folder;
        else
          PathUtils::GetCommonPath(path, folder);
        dataset->Next();
      }
    }
    dataset->Close();
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed", "CMusicDatabase::GetArtistPath");
  }
  return false;
}

bool CMusicDatabase::SetPathHash(const std::string& folder, const std::string& hash)
{
  try
  {
    if (!IsOpen())
      return false;
    if (hash.empty() && !XFILE::CDirectory::Exists(folder))
      return false;
    const int idPath = AddPath(folder);
    if (idPath < 0)
      return false;
    m_dataset->Exec(PrepareSQL("update path set strHash='%s' where idPath=%ld", hash.c_str(),
                               static_cast<long>(idPath)));
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s (%s, %s) failed", "CMusicDatabase::SetPathHash",
              Redacted(folder).c_str(), hash.c_str());
  }
  return false;
}

bool CMusicDatabase::GetPathHash(const std::string& folder, std::string& hash)
{
  try
  {
    if (!IsOpen())
      return false;
    m_dataset->Query(PrepareSQL("select strHash from path where strPath='%s'", folder.c_str()));
    if (m_dataset->GetRowCount() == 0)
      return false;
    hash = m_dataset->FieldValueByName("strHash").GetAsString();
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s (%s) failed", "CMusicDatabase::GetPathHash", Redacted(folder).c_str());
  }
  return false;
}

bool CMusicDatabase::GetPathHashes(const std::string& root,
                                   std::map<std::string, std::string>& hashes)
{
  try
  {
    if (!IsOpen())
      return false;
    // SUBSTR counts letters on both engines; a server may compare without
    // regard to case, so the rows are held to the root byte by byte here.
    const std::string sql =
        root.empty() ? std::string("select strPath, strHash from path order by idPath")
                     : PrepareSQL("select strPath, strHash from path where SUBSTR(strPath,1,%i)="
                                  "'%s' order by idPath",
                                  Utf8Length(root), root.c_str());
    if (!m_dataset->Query(sql))
      return false;
    for (; !m_dataset->IsEof(); m_dataset->Next())
    {
      std::string path = m_dataset->FieldValueByIndex(0).GetAsString();
      if (path.compare(0, root.size(), root) == 0)
        hashes.emplace(std::move(path), m_dataset->FieldValueByIndex(1).GetAsString());
    }
    m_dataset->Close();
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s (%s) failed", "CMusicDatabase::GetPathHashes", Redacted(root).c_str());
  }
  return false;
}

int CMusicDatabase::IdOfOnlyRow(const std::string& sql, const char* column)
{
  if (!m_dataset->Query(sql))
    return -1;
  if (m_dataset->GetRowCount() != 1)
  {
    m_dataset->Close();
    return -1;
  }
  return m_dataset->FieldValueByName(column).GetAsInt();
}

int CMusicDatabase::GetArtistByName(const std::string& name)
{
  try
  {
    if (!IsOpen())
      return -1;
    const int id = IdOfOnlyRow(
        PrepareSQL("select idArtist from artist where artist.strArtist like '%s' ESCAPE '!'",
                   Like(name).c_str()),
        "artist.idArtist");
    if (id != -1)
      m_dataset->Close();
    return id;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed", "CMusicDatabase::GetArtistByName");
  }
  return -1;
}

int CMusicDatabase::GetAlbumByName(const std::string& title, const std::string& artist)
{
  try
  {
    if (!IsOpen())
      return -1;
    const std::string sql =
        artist.empty()
            ? PrepareSQL("SELECT idAlbum FROM album WHERE album.strAlbum LIKE '%s' ESCAPE '!'",
                         Like(title).c_str())
            : PrepareSQL("SELECT album.idAlbum FROM album WHERE album.strAlbum LIKE '%s' ESCAPE "
                         "'!' AND album.strArtists LIKE '%s' ESCAPE '!'",
                         Like(title).c_str(), Like(artist).c_str());
    return IdOfOnlyRow(sql, "album.idAlbum");
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed", "CMusicDatabase::GetAlbumByName");
  }
  return -1;
}

int CMusicDatabase::GetAlbumByName(const std::string& title,
                                   const std::vector<std::string>& artists)
{
  return GetAlbumByName(
      title, TextUtils::Join(artists, CAdvancedSettings::GetInstance().musicItemSeparator));
}

int CMusicDatabase::GetGenreByName(const std::string& name)
{
  try
  {
    if (!IsOpen())
      return -1;
    return IdOfOnlyRow(
        PrepareSQL("select idGenre from genre where genre.strGenre like '%s' ESCAPE '!'",
                   Like(name).c_str()),
        "genre.idGenre");
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed", "CMusicDatabase::GetGenreByName");
  }
  return -1;
}

int CMusicDatabase::GetSongByArtistAndAlbumAndTitle(const std::string& artist,
                                                    const std::string& album,
                                                    const std::string& title)
{
  try
  {
    if (!IsOpen())
      return -1;
    if (!m_dataset->Query(PrepareSQL(
            "select idSong from songview where strArtists like '%s' ESCAPE '!' and strAlbum like "
            "'%s' ESCAPE '!' and strTitle like '%s' ESCAPE '!'",
            Like(artist).c_str(), Like(album).c_str(), Like(title).c_str())))
      return -1;
    if (m_dataset->GetRowCount() == 0)
    {
      m_dataset->Close();
      return -1;
    }
    const int id = m_dataset->FieldValueByIndex(0).GetAsInt();
    m_dataset->Close();
    return id;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s (%s,%s,%s) failed", "CMusicDatabase::GetSongByArtistAndAlbumAndTitle",
              artist.c_str(), album.c_str(), title.c_str());
  }
  return -1;
}

std::string CMusicDatabase::GetGenreNameById(int idGenre)
{
  return GetSingleValue("genre", "strGenre", PrepareSQL("idGenre=%i", idGenre));
}

std::string CMusicDatabase::GetArtistNameById(int idArtist)
{
  return GetSingleValue("artist", "strArtist", PrepareSQL("idArtist=%i", idArtist));
}

std::string CMusicDatabase::GetAlbumNameById(int idAlbum)
{
  return GetSingleValue("album", "strAlbum", PrepareSQL("idAlbum=%i", idAlbum));
}

bool CMusicDatabase::SetSongUserrating(const std::string& path, char rating)
{
  try
  {
    if (path.empty() || !IsOpen())
      return false;
    const int idSong = GetSongIDFromPath(path);
    if (idSong == -1)
      return false;
    // Quoted as text: a quote character must not end the literal.
    m_dataset->Exec(PrepareSQL("update song set rating='%s' where idSong = %i",
                               std::string(1, rating).c_str(), idSong));
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s (%s,%c) failed", "CMusicDatabase::SetSongUserrating",
              Redacted(path).c_str(), rating);
  }
  return false;
}

void CMusicDatabase::SetAlbumThumb(int idAlbum, const std::string& url)
{
  SetArtForItem(idAlbum, "album", "thumb", url);
  ExecuteQuery(PrepareSQL("UPDATE art SET url='-' WHERE media_type='song' AND type='thumb' AND "
                          "media_id IN (SELECT idSong FROM song WHERE idAlbum=%ld)",
                          static_cast<long>(idAlbum)));
}
