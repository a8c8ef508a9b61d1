#include "filesystem/protocols/Win32SMBFile.h"

#include "core/Log.h"
#include "filesystem/protocols/Win32SMBDirectory.h"
#include "paths/URL.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace XFILE
{

namespace
{
constexpr size_t MaxTransfer = 0x7FFFFFFF;
constexpr uint16_t DosHidden = 0x02;
constexpr uint16_t DosDirectory = 0x10;

bool IsDotName(const CURL& url)
{
  const std::string name = url.GetFileNameWithoutPath();
  return !name.empty() && name[0] == '.';
}
} // namespace

CWin32SMBFile::CWin32SMBFile() = default;

CWin32SMBFile::~CWin32SMBFile()
{
  Close();
}

bool CWin32SMBFile::MayNeedLogin(int error)
{
  return error != EINVAL && CWin32SMBDirectory::MayNeedLogin(error);
}

bool CWin32SMBFile::ConnectAndAuthenticate(const CURL& url)
{
  CURL copy(url);
  CWin32SMBDirectory directory;
  return directory.ConnectAndAuthenticate(copy, false);
}

template<typename Operation>
int CWin32SMBFile::WithLoginRetry(const CURL& url, Operation operation)
{
  // Set before the call, so that a refusal without one leaves it.
  m_lastSMBFileErr = EINVAL;
  int error = operation();
  m_lastSMBFileErr = static_cast<uint32_t>(error);
  if (error == 0 || !MayNeedLogin(error) || !ConnectAndAuthenticate(url))
    return error;
  error = operation();
  m_lastSMBFileErr = static_cast<uint32_t>(error);
  return error;
}

bool CWin32SMBFile::TakeHandle(SMBFileHandle handle, bool allowWrite)
{
  // Folders open for reading too, but are not files.
  struct stat st;
  if (CSMBClient::Get().FileStat(handle, st, &m_cancelled) != 0 || S_ISDIR(st.st_mode))
  {
    m_lastSMBFileErr = EISDIR;
    CSMBClient::Get().CloseFile(handle);
    return false;
  }
  m_handle = handle;
  m_position = 0;
  m_allowWrite = allowWrite;
  return true;
}

bool CWin32SMBFile::Open(const CURL& url)
{
  if (m_handle)
  {
    CLog::LogFunction(LOGERROR, "XFILE::CWin32SMBFile::Open",
                      "Attempt to open file without closing opened file object first");
    return false;
  }
  SMBFileHandle handle;
  if (WithLoginRetry(url, [&] { return CSMBClient::Get().Open(url, O_RDONLY, handle); }) != 0)
    return false;
  return TakeHandle(handle, false);
}

bool CWin32SMBFile::OpenForWrite(const CURL& url, bool bOverWrite)
{
  if (m_handle)
    return false;
  // A new file first: only a file that was not there before gets hidden.
  SMBFileHandle handle;
  bool created = false;
  const int error = WithLoginRetry(url, [&] {
    int result = CSMBClient::Get().Open(url, O_RDWR | O_CREAT | O_EXCL, handle);
    created = result == 0;
    if (result == EEXIST)
      result = CSMBClient::Get().Open(url, O_RDWR | (bOverWrite ? O_TRUNC : 0), handle);
    return result;
  });
  if (error != 0 || !TakeHandle(handle, true))
    return false;
  uint16_t attributes = 0;
  if (created && IsDotName(url) && CSMBClient::Get().GetAttributes(url, attributes) == 0 &&
      (attributes & DosHidden) == 0)
    CSMBClient::Get().SetAttributes(url, attributes | DosHidden);
  return true;
}

ssize_t CWin32SMBFile::Read(void* lpBuf, size_t uiBufSize)
{
  if (!m_handle || (lpBuf == nullptr && uiBufSize != 0))
    return -1;
  if (uiBufSize == 0)
    return 0;
  const size_t size = uiBufSize > MaxTransfer ? MaxTransfer : uiBufSize;
  const ssize_t read = CSMBClient::Get().Read(m_handle, lpBuf, size, &m_cancelled);
  if (read < 0)
  {
    // A read its caller cancelled did not fail.
    CLog::LogFunction(read == -ECANCELED ? LOGDEBUG : LOGERROR, "XFILE::CWin32SMBFile::Read",
                      "Read failed: %s", std::strerror(static_cast<int>(-read)));
    return -1;
  }
  m_position += read;
  return read;
}

ssize_t CWin32SMBFile::Write(const void* lpBuf, size_t uiBufSize)
{
  if (!m_handle || (lpBuf == nullptr && uiBufSize != 0))
    return -1;
  if (!m_allowWrite)
  {
    CLog::LogFunction(LOGERROR, "XFILE::CWin32SMBFile::Write",
                      "Attempt to write file opened for reading");
    return -1;
  }
  if (uiBufSize == 0)
    return 0;
  const size_t size = uiBufSize > MaxTransfer ? MaxTransfer : uiBufSize;
  const ssize_t written = CSMBClient::Get().Write(m_handle, lpBuf, size, &m_cancelled);
  if (written < 0)
    return -1;
  m_position += written;
  return written;
}

int64_t CWin32SMBFile::Seek(int64_t iFilePosition, int iWhence)
{
  if (!m_handle)
    return -1;
  if (iWhence != SEEK_SET && iWhence != SEEK_CUR && iWhence != SEEK_END)
    return -1;
  const int64_t position = CSMBClient::Get().Seek(m_handle, iFilePosition, iWhence, &m_cancelled);
  if (position < 0)
    return -1;
  m_position = position;
  return position;
}

void CWin32SMBFile::Close()
{
  if (m_handle)
    CSMBClient::Get().CloseFile(m_handle);
  m_position = -1;
  m_allowWrite = false;
  m_lastSMBFileErr = 0;
  m_cancelled = false;
}

int CWin32SMBFile::IoControl(int request, void* /*param*/)
{
  switch (request)
  {
    case IoCancelRead:
      m_cancelled = true;
      return 0;
    case IoAllowRead:
      m_cancelled = false;
      return 0;
    default:
      return IFile::IoControl(request, nullptr);
  }
}

int64_t CWin32SMBFile::GetPosition()
{
  return m_handle ? m_position : -1;
}

int64_t CWin32SMBFile::GetLength()
{
  if (!m_handle)
    return -1;
  struct stat st;
  if (CSMBClient::Get().FileStat(m_handle, st, &m_cancelled) != 0)
    return -1;
  return static_cast<int64_t>(st.st_size);
}

int CWin32SMBFile::Truncate(int64_t toSize)
{
  if (!m_handle || toSize < 0)
    return -1;
  return CSMBClient::Get().Truncate(m_handle, toSize, &m_cancelled) == 0 ? 0 : -1;
}

int CWin32SMBFile::Stat(struct stat* statData)
{
  if (statData == nullptr || !m_handle)
    return -1;
  if (CSMBClient::Get().FileStat(m_handle, *statData, &m_cancelled) != 0)
    return -1;
  statData->st_dev = 0;
  statData->st_rdev = 0;
  return 0;
}

int CWin32SMBFile::Stat(const CURL& url, struct stat* statData)
{
  if (statData == nullptr)
    return -1;
  const int error = WithLoginRetry(url, [&] { return CSMBClient::Get().Stat(url, *statData); });
  if (error != 0)
  {
    errno = error;
    return -1;
  }
  statData->st_dev = 0;
  statData->st_rdev = 0;
  return 0;
}

bool CWin32SMBFile::Exists(const CURL& url)
{
  struct stat st;
  if (WithLoginRetry(url, [&] { return CSMBClient::Get().Stat(url, st); }) != 0)
    return false;
  return !S_ISDIR(st.st_mode);
}

bool CWin32SMBFile::Delete(const CURL& url)
{
  return WithLoginRetry(url, [&] { return CSMBClient::Get().Unlink(url); }) == 0;
}

bool CWin32SMBFile::Rename(const CURL& urlCurrentName, const CURL& urlNewName)
{
  m_lastSMBFileErr = EINVAL;
  int error = CSMBClient::Get().Rename(urlCurrentName, urlNewName);
  m_lastSMBFileErr = static_cast<uint32_t>(error);
  if (error == 0 || !MayNeedLogin(error))
    return error == 0;
  if (!ConnectAndAuthenticate(urlCurrentName) || !ConnectAndAuthenticate(urlNewName))
    return false;
  error = CSMBClient::Get().Rename(urlCurrentName, urlNewName);
  m_lastSMBFileErr = static_cast<uint32_t>(error);
  return error == 0;
}

bool CWin32SMBFile::SetHidden(const CURL& url, bool hidden)
{
  uint16_t attributes = 0;
  if (WithLoginRetry(url, [&] { return CSMBClient::Get().GetAttributes(url, attributes); }) != 0)
    return false;
  if ((attributes & DosDirectory) != 0)
    return false;
  if (((attributes & DosHidden) != 0) == hidden)
    return true;
  const uint16_t wanted = hidden ? static_cast<uint16_t>(attributes | DosHidden)
                                 : static_cast<uint16_t>(attributes & ~DosHidden);
  return CSMBClient::Get().SetAttributes(url, wanted) == 0;
}

} // namespace XFILE
