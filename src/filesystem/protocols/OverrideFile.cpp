#include "filesystem/protocols/OverrideFile.h"

#include "paths/URL.h"

#include <cerrno>

namespace XFILE
{

COverrideFile::COverrideFile(bool writable) : m_writable(writable) {}

COverrideFile::~COverrideFile()
{
  Close();
}

bool COverrideFile::Open(const CURL& url)
{
  return m_file.Open(TranslatePath(url), 0);
}

bool COverrideFile::OpenForWrite(const CURL& url, bool bOverWrite)
{
  if (!m_writable)
    return false;
  return m_file.OpenForWrite(TranslatePath(url), bOverWrite);
}

bool COverrideFile::Exists(const CURL& url)
{
  return CFile::Exists(TranslatePath(url), true);
}

int COverrideFile::Stat(const CURL& url, struct stat* buffer)
{
  return CFile::Stat(TranslatePath(url), buffer);
}

int COverrideFile::Stat(struct stat* buffer)
{
  return m_file.Stat(buffer);
}

ssize_t COverrideFile::Read(void* lpBuf, size_t uiBufSize)
{
  return m_file.Read(lpBuf, uiBufSize);
}

ssize_t COverrideFile::Write(const void* lpBuf, size_t uiBufSize)
{
  if (!m_writable)
    return -1;
  return m_file.Write(lpBuf, uiBufSize);
}

int64_t COverrideFile::Seek(int64_t iFilePosition, int iWhence)
{
  return m_file.Seek(iFilePosition, iWhence);
}

void COverrideFile::Close()
{
  m_file.Close();
}

int64_t COverrideFile::GetPosition()
{
  return m_file.GetPosition();
}

int64_t COverrideFile::GetLength()
{
  return m_file.GetLength();
}

bool COverrideFile::Delete(const CURL& url)
{
  if (!m_writable)
    return false;
  return CFile::Delete(TranslatePath(url));
}

bool COverrideFile::Rename(const CURL& url, const CURL& urlnew)
{
  if (!m_writable)
    return false;
  return CFile::Rename(TranslatePath(url), TranslatePath(urlnew));
}

} // namespace XFILE
