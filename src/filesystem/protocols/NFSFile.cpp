#include "filesystem/protocols/NFSFile.h"

#include "core/Log.h"
#include "filesystem/protocols/NfsConnection.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace XFILE
{

namespace
{
constexpr uint64_t MaxWriteChunk = 32768;
constexpr uint64_t MaxReadChunk = 1024 * 1024;
} // namespace

CNFSFile::CNFSFile()
{
  CNfsConnection::Get().AddActiveConnection();
}

CNFSFile::~CNFSFile()
{
  Close();
  CNfsConnection::Get().AddIdleConnection();
}

bool CNFSFile::IsValidFile(const std::string& fileName)
{
  if (fileName.find('/') == std::string::npos)
    return false;
  const auto endsWith = [&](const char* tail) {
    const size_t length = strlen(tail);
    return fileName.size() >= length &&
           fileName.compare(fileName.size() - length, length, tail) == 0;
  };
  return !endsWith("/.") && !endsWith("/..");
}

void CNFSFile::ForgetContext()
{
  m_pNfsContext = nullptr;
  m_contextKey.clear();
}

bool CNFSFile::Open(const CURL& url)
{
  Close();
  if (!IsValidFile(url.GetFileName()))
  {
    CLog::Log(LOGNOTICE, "NFS: Bad URL : '%s'", url.GetFileName().c_str());
    return false;
  }

  CNfsConnection& connection = CNfsConnection::Get();
  CScopedLock lock(connection);
  const CNfsCallCancel cancel(m_cancelled);
  std::string filename;
  if (!connection.Connect(url, filename))
    return false;
  m_pNfsContext = connection.GetNfsContext();
  m_contextKey = connection.ContextKey();
  m_readChunkSize = connection.GetMaxReadChunkSize();

  const int result = connection.Library().nfs_open(m_pNfsContext, filename, O_RDONLY,
                                                   &m_pFileHandle);
  if (result != 0)
  {
    CLog::Log(LOGINFO, "CNFSFile::Open: Unable to open file : '%s'  error : '%s'",
              url.GetFileName().c_str(), connection.Library().nfs_get_error(m_pNfsContext).c_str());
    m_pFileHandle = nullptr;
    ForgetContext();
    return false;
  }
  connection.HoldContext(m_pNfsContext);
  CLog::Log(LOGDEBUG, "CNFSFile::Open - opened %s", url.GetFileName().c_str());
  m_url = url;

  struct stat buffer;
  if (Stat(&buffer) != 0)
  {
    m_url.Reset();
    Close();
    return false;
  }
  m_fileSize = buffer.st_size;
  return true;
}

bool CNFSFile::OpenForWrite(const CURL& url, bool bOverWrite)
{
  if (!IsValidFile(url.GetFileName()))
    return false;
  Close();

  CNfsConnection& connection = CNfsConnection::Get();
  CScopedLock lock(connection);
  const CNfsCallCancel cancel(m_cancelled);
  std::string filename;
  if (!connection.Connect(url, filename))
    return false;
  m_pNfsContext = connection.GetNfsContext();
  m_contextKey = connection.ContextKey();
  m_readChunkSize = connection.GetMaxReadChunkSize();
  DllLibNfsInterface& nfs = connection.Library();

  if (bOverWrite)
  {
    CLog::Log(LOGWARNING, "FileNFS::OpenForWrite() called with overwriting enabled! - %s",
              filename.c_str());
    nfsfh* created = nullptr;
    if (nfs.nfs_creat(m_pNfsContext, filename, S_IRUSR | S_IWUSR, &created) == 0 &&
        created != nullptr)
      nfs.nfs_close(m_pNfsContext, created);
  }

  const int result = nfs.nfs_open(m_pNfsContext, filename, O_RDWR, &m_pFileHandle);
  if (result != 0 || m_pFileHandle == nullptr)
  {
    CLog::Log(LOGERROR, "CNFSFile::Open: Unable to open file : '%s' error : '%s'", filename.c_str(),
              nfs.nfs_get_error(m_pNfsContext).c_str());
    m_pFileHandle = nullptr;
    ForgetContext();
    return false;
  }
  connection.HoldContext(m_pNfsContext);
  m_url = url;

  if (bOverWrite)
  {
    // Creating an existing file keeps its bytes: a shorter new file must
    // not end in the old one's tail.
    if (nfs.nfs_ftruncate(m_pNfsContext, m_pFileHandle, 0) < 0)
    {
      CLog::Log(LOGERROR, "%s - Error( ftruncate: %lld, fsize: %lld, %s)",
                "XFILE::CNFSFile::OpenForWrite", 0LL, 0LL,
                nfs.nfs_get_error(m_pNfsContext).c_str());
      Close();
      return false;
    }
    m_fileSize = 0;
    return true;
  }

  struct stat buffer;
  if (Stat(&buffer) != 0)
  {
    m_url.Reset();
    Close();
    return false;
  }
  m_fileSize = buffer.st_size;
  return true;
}

bool CNFSFile::Exists(const CURL& url)
{
  return Stat(url, nullptr) == 0;
}

int CNFSFile::Stat(struct stat* buffer)
{
  return Stat(m_url, buffer);
}

int CNFSFile::Stat(const CURL& url, struct stat* buffer)
{
  CNfsConnection& connection = CNfsConnection::Get();
  CScopedLock lock(connection);
  std::string filename;
  if (!connection.Connect(url, filename))
    return -1;

  struct stat info = {};
  const int result = connection.Library().nfs_stat(connection.GetNfsContext(), filename, &info);
  if (result != 0)
  {
    if (buffer == nullptr)
      return result;
    CLog::Log(LOGERROR, "NFS: Failed to stat(%s) %s\n", url.GetFileName().c_str(),
              connection.Library().nfs_get_error(connection.GetNfsContext()).c_str());
    return -1;
  }
  if (buffer != nullptr)
    *buffer = info;
  return result;
}

ssize_t CNFSFile::Read(void* lpBuf, size_t uiBufSize)
{
  if (m_pFileHandle == nullptr || m_pNfsContext == nullptr)
    return -1;
  uiBufSize = std::min<size_t>(uiBufSize, INT_MAX);

  CNfsConnection& connection = CNfsConnection::Get();
  CScopedLock lock(connection);
  const CNfsCallCancel cancel(m_cancelled);
  const int numberOfBytesRead = connection.Library().nfs_read(m_pNfsContext, m_pFileHandle,
                                                              uiBufSize, lpBuf);
  std::string error;
  if (numberOfBytesRead < 0)
    error = connection.Library().nfs_get_error(m_pNfsContext);
  lock.Leave();

  connection.ArmKeepAlive(m_contextKey, m_pFileHandle);
  if (numberOfBytesRead < 0)
  {
    CLog::Log(LOGERROR, "%s - Error( %lld, %s )", "XFILE::CNFSFile::Read",
              static_cast<long long>(numberOfBytesRead), error.c_str());
    return -1;
  }
  return numberOfBytesRead;
}

ssize_t CNFSFile::Write(const void* lpBuf, size_t uiBufSize)
{
  if (m_pFileHandle == nullptr || m_pNfsContext == nullptr)
    return -1;

  CNfsConnection& connection = CNfsConnection::Get();
  CScopedLock lock(connection);
  const CNfsCallCancel cancel(m_cancelled);
  uint64_t chunkSize = std::min(connection.GetMaxWriteChunkSize(), MaxWriteChunk);
  if (chunkSize == 0)
    chunkSize = MaxWriteChunk;

  size_t written = 0;
  const char* data = static_cast<const char*>(lpBuf);
  while (written < uiBufSize)
  {
    const uint64_t count = std::min<uint64_t>(chunkSize, uiBufSize - written);
    const int result = connection.Library().nfs_write(m_pNfsContext, m_pFileHandle, count,
                                                      data + written);
    if (result <= 0)
    {
      CLog::Log(LOGERROR, "Failed to pwrite(%s) %s\n", m_url.GetFileName().c_str(),
                connection.Library().nfs_get_error(m_pNfsContext).c_str());
      return written > 0 ? static_cast<ssize_t>(written) : -1;
    }
    written += static_cast<size_t>(result);
  }
  return static_cast<ssize_t>(written);
}

int64_t CNFSFile::Seek(int64_t iFilePosition, int iWhence)
{
  if (m_pFileHandle == nullptr || m_pNfsContext == nullptr)
    return -1;

  CNfsConnection& connection = CNfsConnection::Get();
  CScopedLock lock(connection);
  const CNfsCallCancel cancel(m_cancelled);
  uint64_t offset = 0;
  const int result = connection.Library().nfs_lseek(m_pNfsContext, m_pFileHandle, iFilePosition,
                                                    iWhence, &offset);
  if (result < 0)
  {
    CLog::Log(LOGERROR, "%s - Error( seekpos: %lld, whence: %i, fsize: %lld, %s)",
              "XFILE::CNFSFile::Seek", static_cast<long long>(iFilePosition), iWhence,
              static_cast<long long>(m_fileSize),
              connection.Library().nfs_get_error(m_pNfsContext).c_str());
    return -1;
  }
  return static_cast<int64_t>(offset);
}

void CNFSFile::Close()
{
  CNfsConnection& connection = CNfsConnection::Get();
  CScopedLock lock(connection);
  if (m_pFileHandle != nullptr && m_pNfsContext != nullptr)
  {
    CLog::Log(LOGDEBUG, "CNFSFile::Close closing file %s", m_url.GetFileName().c_str());
    connection.DisarmKeepAlive(m_pFileHandle);
    const int result = connection.Library().nfs_close(m_pNfsContext, m_pFileHandle);
    if (result < 0)
      CLog::Log(LOGERROR, "Failed to close(%s) - %s\n", m_url.GetFileName().c_str(),
                connection.Library().nfs_get_error(m_pNfsContext).c_str());
    connection.ReleaseContext(m_pNfsContext);
  }
  m_fileSize = 0;
  m_readChunkSize = 0;
  m_pFileHandle = nullptr;
  ForgetContext();
  m_cancelled = false;
}

int64_t CNFSFile::GetPosition()
{
  if (m_pFileHandle == nullptr || m_pNfsContext == nullptr)
    return 0;
  CNfsConnection& connection = CNfsConnection::Get();
  CScopedLock lock(connection);
  const CNfsCallCancel cancel(m_cancelled);
  // The handle's own context: the connection may serve another export by now.
  uint64_t offset = 0;
  if (connection.Library().nfs_lseek(m_pNfsContext, m_pFileHandle, 0, SEEK_CUR, &offset) < 0)
    CLog::Log(LOGERROR, "NFS: Failed to lseek(%s)",
              connection.Library().nfs_get_error(m_pNfsContext).c_str());
  return static_cast<int64_t>(offset);
}

int CNFSFile::GetChunkSize()
{
  if (m_pFileHandle == nullptr || m_readChunkSize == 0)
    return 1;
  return static_cast<int>(std::min(m_readChunkSize, MaxReadChunk));
}

int64_t CNFSFile::GetLength()
{
  return m_pFileHandle != nullptr ? m_fileSize : 0;
}

int CNFSFile::Truncate(int64_t size)
{
  if (m_pFileHandle == nullptr || m_pNfsContext == nullptr)
    return -1;
  CNfsConnection& connection = CNfsConnection::Get();
  CScopedLock lock(connection);
  const CNfsCallCancel cancel(m_cancelled);
  const int result = connection.Library().nfs_ftruncate(m_pNfsContext, m_pFileHandle,
                                                        static_cast<uint64_t>(size));
  if (result < 0)
  {
    CLog::Log(LOGERROR, "%s - Error( ftruncate: %lld, fsize: %lld, %s)",
              "XFILE::CNFSFile::Truncate", static_cast<long long>(size),
              static_cast<long long>(m_fileSize),
              connection.Library().nfs_get_error(m_pNfsContext).c_str());
    return -1;
  }
  return result;
}

bool CNFSFile::Delete(const CURL& url)
{
  CNfsConnection& connection = CNfsConnection::Get();
  CScopedLock lock(connection);
  std::string filename;
  if (!connection.Connect(url, filename))
    return false;
  const int result = connection.Library().nfs_unlink(connection.GetNfsContext(), filename);
  if (result != 0)
  {
    CLog::Log(LOGERROR, "%s - Error( %s )", "XFILE::CNFSFile::Delete",
              connection.Library().nfs_get_error(connection.GetNfsContext()).c_str());
    return false;
  }
  return true;
}

bool CNFSFile::Rename(const CURL& url, const CURL& urlnew)
{
  CNfsConnection& connection = CNfsConnection::Get();
  CScopedLock lock(connection);
  std::string oldPath;
  if (!connection.Connect(url, oldPath))
    return false;
  const std::string oldExport = connection.GetConnectedExport();
  std::string newExport;
  std::string newPath;
  // A rename cannot leave its export: on another one the same path names
  // another place.
  if (urlnew.GetHostName() != url.GetHostName() ||
      !connection.SplitExportAndPath(urlnew, newExport, newPath) || newExport != oldExport)
  {
    CLog::Log(LOGERROR, "%s - Error( %s )", "XFILE::CNFSFile::Rename",
              "the new name is on another export");
    return false;
  }
  const int result = connection.Library().nfs_rename(connection.GetNfsContext(), oldPath, newPath);
  if (result != 0)
  {
    CLog::Log(LOGERROR, "%s - Error( %s )", "XFILE::CNFSFile::Rename",
              connection.Library().nfs_get_error(connection.GetNfsContext()).c_str());
    return false;
  }
  return true;
}

bool CNFSFile::SetHidden(const CURL& /*url*/, bool /*hidden*/)
{
  return false;
}

int CNFSFile::IoControl(int request, void* /*param*/)
{
  switch (request)
  {
    case IoSeekPossible:
      return 1;
    case IoCancelRead:
      m_cancelled = true;
      return 0;
    case IoAllowRead:
      m_cancelled = false;
      return 0;
    default:
      return -1;
  }
}

} // namespace XFILE
