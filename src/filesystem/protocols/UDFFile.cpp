/*
 * Reads one entry of a UDF image by forwarding to a reader held for the object's lifetime and to
 * the entry handle that Open obtains. Read, Seek, GetPosition and GetLength need that handle and
 * give -1 without it. The handle carries position and size, so closing drops it but keeps the
 * reader.
 */
#include "filesystem/protocols/UDFFile.h"

#include "filesystem/protocols/udf25.h"
#include "paths/URL.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace XFILE
{

CUDFFile::CUDFFile() : m_reader(std::make_unique<udf25>()) {}

CUDFFile::~CUDFFile()
{
  Close();
}

bool CUDFFile::Open(const CURL& url)
{
  // An empty file name means the image's root, which has no data to read and is refused.
  if (!m_reader->file_open(url.GetHostName()) || url.GetFileName().empty())
    return false;
  m_handle = m_reader->OpenEntry(url.GetFileName());
  m_open = m_handle != nullptr;
  return m_open;
}

bool CUDFFile::Exists(const CURL& url)
{
  udf25 reader;
  if (!reader.file_open(url.GetHostName()))
    return false;
  uint64_t size = 0;
  return reader.LookupPath(url.GetFileName(), size) != nullptr;
}

int CUDFFile::Stat(const CURL& url, struct stat* buffer)
{
  udf25 reader;
  if (!reader.file_open(url.GetHostName()))
    return -1;
  std::memset(buffer, 0, sizeof(*buffer));
  if (url.GetFileName().empty())
  {
    buffer->st_mode = S_IFDIR;
    return 0;
  }
  const std::unique_ptr<UDFOpenFile> handle = reader.OpenEntry(url.GetFileName());
  if (!handle)
  {
    // Set only when the image opened but the entry was not found; an image that fails to open
    // returns -1 above without this value.
    errno = ENOENT;
    return -1;
  }
  buffer->st_size = static_cast<off_t>(handle->size);
  buffer->st_mode = S_IFREG;
  return 0;
}

ssize_t CUDFFile::Read(void* lpBuf, size_t uiBufSize)
{
  if (!m_open || !m_handle)
    return -1;
  // One call asks for at most INT_MAX bytes, so a larger request can come back short and the
  // caller has to read on.
  return m_reader->ReadFile(*m_handle, static_cast<uint8_t*>(lpBuf),
                            std::min<size_t>(uiBufSize, INT_MAX));
}

int64_t CUDFFile::Seek(int64_t iFilePosition, int iWhence)
{
  if (!m_open || !m_handle)
    return -1;
  return m_reader->SeekEntry(*m_handle, iFilePosition, iWhence);
}

void CUDFFile::Close()
{
  if (!m_open)
    return;
  m_handle.reset();
  m_open = false;
}

int64_t CUDFFile::GetPosition()
{
  if (!m_open || !m_handle)
    return -1;
  return static_cast<int64_t>(m_handle->position);
}

int64_t CUDFFile::GetLength()
{
  if (!m_open || !m_handle)
    return -1;
  return static_cast<int64_t>(m_handle->size);
}

} // namespace XFILE
