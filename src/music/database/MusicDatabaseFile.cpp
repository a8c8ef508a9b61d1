/*
 * Serves a song addressed by its library id as the real file behind it: the id is looked up in the
 * music database, and the inner CFile does the reading. Open, Exists and Stat each resolve the URL
 * anew through ResolveSongPath and share the empty path as their sign of failure. Read, Seek,
 * GetPosition and GetLength go straight to m_file, so they depend on an earlier successful Open.
 */
#include "music/database/MusicDatabaseFile.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "music/Song.h"
#include "music/database/MusicDatabase.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace XFILE
{

namespace
{

std::string Lower(std::string text)
{
  TextUtils::ToLower(text);
  return text;
}

} // namespace

CMusicDatabaseFile::~CMusicDatabaseFile()
{
  Close();
}

std::string CMusicDatabaseFile::ResolveSongPath(const CURL& url)
{
  // The options a listing leaves on the path name no part of the file.
  std::string name = PathUtils::GetFileName(url.GetFileName());
  const std::string extension = PathUtils::GetExtension(name);
  PathUtils::RemoveExtension(name);
  if (extension.empty() || !TextUtils::IsNaturalNumber(name))
    return std::string();
  // strtol reports overflow only through errno and never clears it, so an ERANGE left by an
  // earlier call would reject a good id.
  errno = 0;
  const long id = std::strtol(name.c_str(), nullptr, 10);
  // Where long has 64 bits, 3000000000 parses without ERANGE; the INT_MAX test stops it before the
  // cast to int turns it into another id.
  if (errno == ERANGE || id > INT_MAX)
    return std::string();

  CMusicDatabase db;
  if (!db.Open())
    return std::string();
  CSong song;
  const bool found = db.GetSong(static_cast<int>(id), song);
  db.Close();
  if (!found)
    return std::string();
  // A library path would send us round again.
  if (CURL(song.strFileName).GetProtocol() == "musicdb")
    return std::string();
  // Case is ignored: 7.MP3 reaches a song stored as .mp3, while 7.flac does not.
  if (Lower(PathUtils::GetExtension(song.strFileName)) != Lower(extension))
    return std::string();
  return song.strFileName;
}

bool CMusicDatabaseFile::Open(const CURL& url)
{
  const std::string path = ResolveSongPath(url);
  if (path.empty())
    return false;
  CLog::Log(LOGDEBUG, "%s - %s is %s", "XFILE::CMusicDatabaseFile::Open", url.GetRedacted().c_str(),
            CURL::GetRedacted(path).c_str());
  return m_file.Open(path, 0);
}

bool CMusicDatabaseFile::Exists(const CURL& url)
{
  return !ResolveSongPath(url).empty();
}

int CMusicDatabaseFile::Stat(const CURL& url, struct stat* buffer)
{
  const std::string path = ResolveSongPath(url);
  if (path.empty())
    return -1;
  return CFile::Stat(path, buffer);
}

ssize_t CMusicDatabaseFile::Read(void* lpBuf, size_t uiBufSize)
{
  return m_file.Read(lpBuf, uiBufSize);
}

int64_t CMusicDatabaseFile::Seek(int64_t iFilePosition, int iWhence)
{
  return m_file.Seek(iFilePosition, iWhence);
}

void CMusicDatabaseFile::Close()
{
  m_file.Close();
}

int64_t CMusicDatabaseFile::GetPosition()
{
  return m_file.GetPosition();
}

int64_t CMusicDatabaseFile::GetLength()
{
  return m_file.GetLength();
}

} // namespace XFILE
