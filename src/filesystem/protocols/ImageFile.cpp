/*
 * Serves an image by its cached local copy: Open turns the URL into a path through
 * ImageFileServices and opens that path in m_file, and the reads, seeks and position queries then
 * go straight to m_file. Exists and Stat work from the URL alone and need no earlier Open.
 */
#include "filesystem/protocols/ImageFile.h"

#include "filesystem/protocols/ImageFileServices.h"
#include "paths/URL.h"

namespace XFILE
{

CImageFile::CImageFile() = default;

CImageFile::~CImageFile()
{
  Close();
}

bool CImageFile::Open(const CURL& url)
{
  const std::string key = url.Get();
  const auto cache = GetServices<ImageFileServices>();
  std::string cached = cache->lookupCachedImage(key);
  // The lookup comes first because caching may wait for a running job. An empty path after both
  // steps means there is nothing to open, so m_file is left untouched.
  if (cached.empty())
    cached = cache->cacheImageNow(key);
  if (cached.empty())
    return false;
  return m_file.Open(cached, 0);
}

bool CImageFile::Exists(const CURL& url)
{
  const std::string cached = GetServices<ImageFileServices>()->lookupCachedImage(url.Get());
  if (!cached.empty())
    return CFile::Exists(cached, false);
  // Only uncached images of no type, or of the type "music", fall back to
  // the wrapped file.
  const std::string& type = url.GetUserName();
  if (!type.empty() && type != "music")
    return false;
  return CFile::Exists(url.GetHostName(), true);
}

int CImageFile::Stat(const CURL& url, struct stat* buffer)
{
  const std::string cached = GetServices<ImageFileServices>()->lookupCachedImage(url.Get());
  // An image not yet cached has no file to describe, so it fails here even when Exists finds the
  // wrapped file.
  if (cached.empty())
    return -1;
  return CFile::Stat(cached, buffer);
}

ssize_t CImageFile::Read(void* lpBuf, size_t uiBufSize)
{
  return m_file.Read(lpBuf, uiBufSize);
}

int64_t CImageFile::Seek(int64_t iFilePosition, int iWhence)
{
  return m_file.Seek(iFilePosition, iWhence);
}

void CImageFile::Close()
{
  m_file.Close();
}

int64_t CImageFile::GetPosition()
{
  return m_file.GetPosition();
}

int64_t CImageFile::GetLength()
{
  return m_file.GetLength();
}

} // namespace XFILE
