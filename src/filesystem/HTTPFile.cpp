/*
 * Sends one body as a POST: OpenForWrite only stores the URL, and the request runs inside Write.
 * Write clears the permission before it opens, so even after a failed request a new OpenForWrite
 * is needed.
 */
#include "filesystem/HTTPFile.h"

#include <cstring>
#include <string>

namespace XFILE
{

CHTTPFile::CHTTPFile() = default;

CHTTPFile::~CHTTPFile() = default;

bool CHTTPFile::OpenForWrite(const CURL& url, bool /*bOverWrite*/)
{
  m_writeUrl = url;
  m_canWrite = true;
  return true;
}

ssize_t CHTTPFile::Write(const void* lpBuf, size_t uiBufSize)
{
  if (!m_canWrite || !lpBuf)
    return -1;
  const std::string body(static_cast<const char*>(lpBuf), uiBufSize);
  if (body.find('\0') != std::string::npos)
    return -1;

  SetPostData(body);
  m_canWrite = false;
  SetRequestHeader("Content-Type", "application/json");
  if (!Open(m_writeUrl))
    return -1;
  return static_cast<ssize_t>(GetResponseCode());
}

} // namespace XFILE
