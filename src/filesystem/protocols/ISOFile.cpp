/*
 * Reads files of a data disc through handles of the process-wide ISO 9660 reader. Open keeps a
 * handle for Read, Seek and the position calls until Close, whereas Exists and Stat use a
 * short-lived one of their own and leave an open file undisturbed. A handle of -1 means that the
 * entry could not be opened.
 */
#include "filesystem/protocols/ISOFile.h"

#include "filesystem/protocols/Iso9660.h"
#include "paths/URL.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace XFILE
{

namespace
{
// "docs/a.txt" becomes "\docs\a.txt", the form the reader looks up.
std::string DiscPath(const CURL& url)
{
  std::string path = "\\" + url.GetFileName();
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

// A saved iso9660:// path must open without a listing first, so every open
// loads the tree (or reads it again for another disc).
int OpenOnDisc(const CURL& url)
{
  // One lock spans both calls, so no other holder can load a different disc's tree between them.
  CScopedLock lock(g_iso9660DriveLock);
  g_iso9660Reader.ReadVolume();
  return g_iso9660Reader.OpenEntry(DiscPath(url));
}
} // namespace

CISOFile::~CISOFile()
{
  Close();
}

bool CISOFile::Open(const CURL& url)
{
  m_handle = OpenOnDisc(url);
  m_opened = m_handle != -1;
  return m_opened;
}

bool CISOFile::Exists(const CURL& url)
{
  const int handle = OpenOnDisc(url);
  if (handle == -1)
    return false;
  g_iso9660Reader.CloseEntry(handle);
  return true;
}

int CISOFile::Stat(const CURL& url, struct stat* buffer)
{
  const int handle = OpenOnDisc(url);
  if (handle == -1)
  {
    errno = ENOENT;
    return -1;
  }
  memset(buffer, 0, sizeof(*buffer));
  buffer->st_size = g_iso9660Reader.EntryLength(handle);
  buffer->st_mode = S_IFREG;
  g_iso9660Reader.CloseEntry(handle);
  return 0;
}

ssize_t CISOFile::Read(void* lpBuf, size_t uiBufSize)
{
  if (!m_opened)
    return -1;
  // The reader takes an int, so a larger request is cut to INT_MAX instead of turning negative.
  const int size = static_cast<int>(std::min<size_t>(uiBufSize, INT_MAX));
  return g_iso9660Reader.ReadFile(m_handle, static_cast<uint8_t*>(lpBuf), size);
}

int64_t CISOFile::Seek(int64_t iFilePosition, int iWhence)
{
  if (!m_opened)
    return -1;
  return g_iso9660Reader.SeekEntry(m_handle, iFilePosition, iWhence);
}

void CISOFile::Close()
{
  // Makes a second Close harmless, as when the destructor follows an explicit one.
  if (!m_opened)
    return;
  g_iso9660Reader.CloseEntry(m_handle);
  m_opened = false;
  m_handle = -1;
}

int64_t CISOFile::GetPosition()
{
  // A closed file reports -1 here, where CFileCDDA reports 0.
  return m_opened ? g_iso9660Reader.EntryPosition(m_handle) : -1;
}

int64_t CISOFile::GetLength()
{
  return m_opened ? g_iso9660Reader.EntryLength(m_handle) : -1;
}

} // namespace XFILE
