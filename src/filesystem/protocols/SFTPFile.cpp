/*
 * Reads one remote file through a handle that belongs to a shared session. Open takes the session
 * and then the handle, the reading calls need both, and Close gives the handle back before letting
 * the session go. Length and attributes are asked for by path, so they need the session and not
 * the handle. The calls that take a URL work on a session of their own and leave the open file
 * alone.
 */
#include "filesystem/protocols/SFTPFile.h"

#include "core/Log.h"
#include "filesystem/protocols/SFTPSession.h"
#include "paths/URL.h"

#include <cerrno>
#include <sys/stat.h>

namespace XFILE
{

namespace
{
// The most one Read asks for: a request of 3,000,000,000 bytes is cut to 2,147,483,647, and the
// caller sees a short read.
constexpr size_t MaxRead = 2147483647;
}

CSFTPFile::CSFTPFile() = default;

CSFTPFile::~CSFTPFile()
{
  Close();
  // Close returns early when there is no handle, so a session left by a failed Open is let go
  // here.
  m_session.reset();
}

bool CSFTPFile::Open(const CURL& url)
{
  m_session = CSFTPSessionManager::AcquireSession(url);
  if (!m_session)
  {
    CLog::Log(LOGERROR, "SFTPFile: Failed to allocate session");
    return false;
  }
  m_file = url.GetFileName();
  m_sftp_handle = m_session->OpenRemoteFile(m_file);
  return m_sftp_handle != nullptr;
}

void CSFTPFile::Close()
{
  if (!m_session || m_sftp_handle == nullptr)
    return;
  // The handle lives inside the session, so it is closed while m_session still keeps that session
  // alive.
  m_session->CloseRemoteFile(m_sftp_handle);
  m_sftp_handle = nullptr;
  m_session.reset();
}

ssize_t CSFTPFile::Read(void* lpBuf, size_t uiBufSize)
{
  if (uiBufSize > MaxRead)
    uiBufSize = MaxRead;
  if (!m_session || m_sftp_handle == nullptr)
  {
    CLog::Log(LOGERROR, "SFTPFile: Can't read without a filehandle");
    return -1;
  }
  const int64_t read = m_session->ReadRemoteFile(m_sftp_handle, lpBuf, uiBufSize);
  if (read < 0)
  {
    // An error is not the end of the file: a copy must not pass for whole.
    CLog::Log(LOGERROR, "SFTPFile: Failed to read %i", static_cast<int>(read));
    return -1;
  }
  return static_cast<ssize_t>(read);
}

int64_t CSFTPFile::Seek(int64_t iFilePosition, int iWhence)
{
  if (!m_session || m_sftp_handle == nullptr)
  {
    CLog::Log(LOGERROR, "SFTPFile: Can't seek without a filehandle");
    return -1;
  }
  int64_t target = 0;
  if (iWhence == SEEK_SET)
    target = iFilePosition;
  else if (iWhence == SEEK_CUR)
    target = GetPosition() + iFilePosition;
  else if (iWhence == SEEK_END)
  {
    // Measured from the end, the length comes from the server: with 1000 bytes, an offset of -100
    // gives 900.
    const int64_t length = GetLength();
    if (length < 0)
      return -1;
    target = length + iFilePosition;
  }
  // A place before the start is refused here, because the cast to unsigned below would turn it
  // into a huge offset.
  if (target < 0)
    return -1;
  if (m_session->SeekRemoteFile(m_sftp_handle, static_cast<uint64_t>(target)) != 0)
    return -1;
  return GetPosition();
}

int64_t CSFTPFile::GetPosition()
{
  if (!m_session || m_sftp_handle == nullptr)
  {
    CLog::Log(LOGERROR, "SFTPFile: Can't get position without a filehandle for '%s'",
              m_file.c_str());
    return 0;
  }
  return m_session->TellRemoteFile(m_sftp_handle);
}

int64_t CSFTPFile::GetLength()
{
  // Asks the server anew on each call, so a file that grows while it is open shows its new length.
  struct stat buffer;
  if (Stat(&buffer) != 0)
    return -1;
  return static_cast<int64_t>(buffer.st_size);
}

bool CSFTPFile::Exists(const CURL& url)
{
  const CSFTPSessionPtr session = CSFTPSessionManager::AcquireSession(url);
  if (!session)
  {
    CLog::Log(LOGERROR, "SFTPFile: Failed to create session to check exists for '%s'",
              url.GetFileName().c_str());
    return false;
  }
  uint32_t permissions = 0;
  return session->QueryPermissions(url.GetFileName(), permissions) && (permissions & S_IFREG) != 0;
}

int CSFTPFile::Stat(struct stat* buffer)
{
  if (!m_session)
  {
    CLog::Log(LOGERROR, "SFTPFile: Can't stat without a session for '%s'", m_file.c_str());
    return -1;
  }
  return m_session->Stat(m_file, buffer);
}

int CSFTPFile::Stat(const CURL& url, struct stat* buffer)
{
  const CSFTPSessionPtr session = CSFTPSessionManager::AcquireSession(url);
  if (!session)
  {
    CLog::Log(LOGERROR, "SFTPFile: Failed to create session to stat for '%s'",
              url.GetFileName().c_str());
    return -1;
  }
  return session->Stat(url.GetFileName(), buffer);
}

int CSFTPFile::IoControl(int request, void* /*param*/)
{
  return request == IoSeekPossible ? 1 : -1;
}

} // namespace XFILE
