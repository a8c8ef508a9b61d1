/*
 * Gives the answers for operations a file protocol does not override, mostly plain failures, and a
 * line reader built on the subclass's own Seek, GetPosition and Read. ReadString reads a whole
 * bufferful and then seeks back to just behind the line, so it needs a file that can seek.
 */
#include "filesystem/IFile.h"

#include "paths/URL.h"

#include <cerrno>
#include <cstring>

namespace XFILE
{

CRedirectException::CRedirectException() = default;

CRedirectException::CRedirectException(std::unique_ptr<IFile> implementation,
                                       std::unique_ptr<CURL> url)
    : newImplementation(std::move(implementation)), newUrl(std::move(url))
{}

CRedirectException::CRedirectException(CRedirectException&& other) noexcept = default;
CRedirectException& CRedirectException::operator=(CRedirectException&& other) noexcept = default;
CRedirectException::~CRedirectException() = default;

bool IFile::OpenForWrite(const CURL& /*url*/, bool /*bOverWrite*/)
{
  return false;
}

int IFile::Stat(struct stat* buffer)
{
  if (buffer)
    *buffer = {};
  errno = ENOENT;
  return -1;
}

ssize_t IFile::Write(const void* /*lpBuf*/, size_t /*uiBufSize*/)
{
  return -1;
}

bool IFile::ReadString(char* szLine, int iLineLength)
{
  if (!szLine || iLineLength < 2)
    return false;
  // Refuses a file that cannot seek before any byte is consumed, as the surplus read below could
  // not be given back.
  if (Seek(0, SEEK_CUR) < 0)
    return false;

  const int64_t start = GetPosition();
  const ssize_t read = Read(szLine, static_cast<size_t>(iLineLength - 1));
  if (read <= 0)
    return false;

  szLine[read] = '\0';
  for (ssize_t i = 0; i < read; ++i)
  {
    const char c = szLine[i];
    if (c != '\n' && c != '\r')
      continue;
    // The line keeps its terminator; a complementary second one is skipped.
    const char follow = szLine[i + 1];
    szLine[i + 1] = '\0';
    const bool pair = (c == '\n' && follow == '\r') || (c == '\r' && follow == '\n');
    // With "ab\r\ncd" read from position 0, i is 2, the buffer keeps "ab\r" and the position
    // becomes 4.
    Seek(start + i + (pair && i + 1 < read ? 2 : 1), SEEK_SET);
    return true;
  }
  // No line end within the buffer: the piece is returned as it is, and the next call goes on
  // behind it.
  return true;
}

int IFile::Truncate(int64_t /*size*/)
{
  return -1;
}

bool IFile::Delete(const CURL& /*url*/)
{
  return false;
}

bool IFile::Rename(const CURL& /*url*/, const CURL& /*urlnew*/)
{
  return false;
}

bool IFile::SetHidden(const CURL& /*url*/, bool /*hidden*/)
{
  return false;
}

int IFile::IoControl(int /*request*/, void* /*param*/)
{
  return -1;
}

std::string IFile::GetContent()
{
  return "application/octet-stream";
}

std::string IFile::GetContentCharset()
{
  return "";
}

} // namespace XFILE
