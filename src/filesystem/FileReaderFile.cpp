#include "filesystem/FileReaderFile.h"

#include "paths/URL.h"

namespace XFILE
{

namespace
{
// 13, as sizeof also counts the closing zero byte.
constexpr size_t PrefixLength = sizeof("filereader://") - 1;
}

CFileReaderFile::CFileReaderFile() = default;

CFileReaderFile::~CFileReaderFile()
{
  m_reader.Close();
}

std::string CFileReaderFile::InnerPath(const CURL& url)
{
  const std::string whole = url.Get();
  return whole.size() > PrefixLength ? whole.substr(PrefixLength) : std::string();
}

bool CFileReaderFile::Open(const CURL& url)
{
  return m_reader.Open(InnerPath(url), FILE_OPEN_CACHED);
}

bool CFileReaderFile::Exists(const CURL& url)
{
  return CFile::Exists(InnerPath(url), true);
}

int CFileReaderFile::Stat(const CURL& url, struct stat* buffer)
{
  return CFile::Stat(InnerPath(url), buffer);
}

ssize_t CFileReaderFile::Read(void* lpBuf, size_t uiBufSize)
{
  return m_reader.Read(lpBuf, uiBufSize);
}

int64_t CFileReaderFile::Seek(int64_t iFilePosition, int iWhence)
{
  return m_reader.Seek(iFilePosition, iWhence);
}

void CFileReaderFile::Close()
{
  m_reader.Close();
}

int64_t CFileReaderFile::GetPosition()
{
  return m_reader.GetPosition();
}

int64_t CFileReaderFile::GetLength()
{
  return m_reader.GetLength();
}

} // namespace XFILE
