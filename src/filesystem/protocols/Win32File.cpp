#include "filesystem/protocols/Win32File.h"

#include "core/Log.h"
#include "paths/URL.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace XFILE
{

namespace
{
constexpr size_t MaxTransfer = 0x7FFFFFFF;

// Retries calls that a signal interrupted.
template<typename Call>
auto Retry(Call call)
{
  auto result = call();
  while (result < 0 && errno == EINTR)
    result = call();
  return result;
}

std::string NameOf(const std::string& path)
{
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Copies a regular file to a destination that must not exist yet, keeping
// its permission bits; a failed copy leaves no destination behind.
bool CopyAcrossFileSystems(const std::string& from, const std::string& to)
{
  const int source = Retry([&] { return open(from.c_str(), O_RDONLY | O_CLOEXEC); });
  if (source < 0)
    return false;
  struct stat st;
  if (fstat(source, &st) != 0 || !S_ISREG(st.st_mode))
  {
    close(source);
    return false;
  }
  const int target = Retry([&] {
    return open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
  });
  if (target < 0)
  {
    close(source);
    return false;
  }

  bool ok = true;
  std::vector<char> buffer(1 << 20);
  while (ok)
  {
    const ssize_t got = Retry([&] { return read(source, buffer.data(), buffer.size()); });
    if (got <= 0)
    {
      ok = got == 0;
      break;
    }
    for (ssize_t done = 0; done < got && ok;)
    {
      const ssize_t put = Retry([&] { return write(target, buffer.data() + done, got - done); });
      ok = put > 0;
      done += put > 0 ? put : 0;
    }
  }
  ok = fsync(target) == 0 && ok;
  ok = close(target) == 0 && ok;
  close(source);
  if (!ok)
    unlink(to.c_str());
  return ok;
}
// Nothing to fold: no empty, "." or ".." part (a stat of a plain path
// is then spared splitting it).
bool IsNormalPath(const std::string& path)
{
  size_t start = path[0] == '/' ? 1 : 0;
  if (start == path.size())
    return true;
  while (true)
  {
    size_t end = path.find('/', start);
    if (end == std::string::npos)
      end = path.size();
    const size_t length = end - start;
    if (length == 0 ||
        (path[start] == '.' && (length == 1 || (length == 2 && path[start + 1] == '.'))))
      return false;
    if (end == path.size())
      return true;
    start = end + 1;
  }
}
} // namespace

CWin32File::CWin32File() = default;

CWin32File::CWin32File(bool asSmbFile) : m_smbFile(asSmbFile) {}

CWin32File::~CWin32File()
{
  if (m_hFile >= 0)
    close(m_hFile);
}

std::string CWin32File::ToLocalPath(const CURL& url)
{
  std::string path;
  if (url.GetProtocol().empty())
    path = url.GetFileName();
  else if (url.IsProtocol("file") &&
           (url.GetHostName().empty() || url.GetHostName() == "localhost"))
    path = "/" + url.GetFileName();
  if (path.empty() || IsNormalPath(path))
    return path;
  // A folder's path: its slash is the only part to drop, with no split.
  if (path.size() > 1 && path.back() == '/')
  {
    path.pop_back();
    if (IsNormalPath(path))
      return path;
    path.push_back('/');
  }

  const bool absolute = path[0] == '/';
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size())
  {
    size_t end = path.find('/', start);
    if (end == std::string::npos)
      end = path.size();
    std::string part = path.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".")
      continue;
    if (part == "..")
    {
      if (!parts.empty() && parts.back() != "..")
        parts.pop_back();
      else if (!absolute)
        parts.push_back(part);
      continue;
    }
    parts.push_back(std::move(part));
  }

  std::string result = absolute ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i)
  {
    if (i > 0)
      result += '/';
    result += parts[i];
  }
  return result.empty() ? "." : result;
}

std::string CWin32File::PathOf(const CURL& url)
{
  // Set before the call, so that a refusal without one leaves it.
  if (m_smbFile)
    m_lastSMBFileErr = EINVAL;
  return ToLocalPath(url);
}

void CWin32File::RecordError(int error)
{
  if (m_smbFile)
    m_lastSMBFileErr = static_cast<uint32_t>(error);
}

bool CWin32File::Open(const CURL& url)
{
  if (m_hFile >= 0)
  {
    CLog::LogFunction(LOGERROR, "XFILE::CWin32File::Open",
                      "Attempt to open file without closing opened file object first");
    return false;
  }

  const std::string path = PathOf(url);
  if (path.empty())
    return false;

  const int fd = Retry([&] { return open(path.c_str(), O_RDONLY | O_CLOEXEC); });
  RecordError(fd < 0 ? errno : 0);
  if (fd < 0)
    return false;
  return TakeDescriptor(fd, path, false);
}

bool CWin32File::OpenForWrite(const CURL& url, bool bOverWrite)
{
  if (m_hFile >= 0)
    return false;

  const std::string path = PathOf(url);
  if (path.empty())
    return false;

  // Tries a new file first: only a new file was not there before. The loop
  // covers a file that appears or vanishes between the two attempts.
  int fd = -1;
  for (int attempt = 0; attempt < 4 && fd < 0; ++attempt)
  {
    fd = Retry([&] { return open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666); });
    if (fd >= 0 || errno != EEXIST)
      break;
    fd = Retry([&] { return open(path.c_str(), O_RDWR | O_CLOEXEC | (bOverWrite ? O_TRUNC : 0)); });
    if (fd >= 0 || errno != ENOENT)
      break;
  }
  RecordError(fd < 0 ? errno : 0);
  if (fd < 0)
    return false;
  return TakeDescriptor(fd, path, true);
}

bool CWin32File::TakeDescriptor(int fd, const std::string& path, bool allowWrite)
{
  // Folders open for reading on Linux, but are not files. (Opening one for
  // writing fails already.)
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))
  {
    RecordError(EISDIR);
    close(fd);
    return false;
  }

  m_hFile = fd;
  m_filepath = path;
  m_filePos = 0;
  m_allowWrite = allowWrite;
  return true;
}

ssize_t CWin32File::Read(void* lpBuf, size_t uiBufSize)
{
  if (m_hFile < 0)
    return -1;
  if (!lpBuf && uiBufSize != 0)
    return -1;

  // A pipe, FIFO or terminal has no positions: it is read in order.
  const auto readAt = [this](void* buffer, size_t count) {
    const ssize_t got = Retry([&] { return pread(m_hFile, buffer, count, m_filePos); });
    if (got >= 0 || errno != ESPIPE)
      return got;
    return Retry([&] { return ::read(m_hFile, buffer, count); });
  };

  if (uiBufSize == 0)
  {
    char scratch = 0;
    return readAt(&scratch, 0) < 0 ? -1 : 0;
  }

  const size_t size = uiBufSize > MaxTransfer ? MaxTransfer : uiBufSize;
  const ssize_t read = readAt(lpBuf, size);
  if (read < 0)
    return -1;
  m_filePos += read;
  return read;
}

ssize_t CWin32File::Write(const void* lpBuf, size_t uiBufSize)
{
  if (m_hFile < 0)
    return -1;
  if (!lpBuf && uiBufSize != 0)
    return -1;
  if (!m_allowWrite)
  {
    CLog::LogFunction(LOGERROR, "XFILE::CWin32File::Write",
                      "Attempt to write file opened for reading");
    return -1;
  }

  if (uiBufSize == 0)
  {
    const char scratch = 0;
    return Retry([&] { return pwrite(m_hFile, &scratch, 0, m_filePos); }) < 0 ? -1 : 0;
  }

  const size_t size = uiBufSize > MaxTransfer ? MaxTransfer : uiBufSize;
  const ssize_t written = Retry([&] { return pwrite(m_hFile, lpBuf, size, m_filePos); });
  if (written < 0)
    return -1;
  m_filePos += written;
  return written;
}

int64_t CWin32File::Seek(int64_t iFilePosition, int iWhence)
{
  if (m_hFile < 0)
    return -1;

  int64_t base = 0;
  if (iWhence == SEEK_CUR)
    base = m_filePos;
  else if (iWhence == SEEK_END)
    base = GetLength();
  else if (iWhence != SEEK_SET)
    return -1;
  if (base < 0)
    return -1;

  if ((iFilePosition > 0 && base > INT64_MAX - iFilePosition) || base + iFilePosition < 0)
    return -1;
  m_filePos = base + iFilePosition;
  return m_filePos;
}

void CWin32File::Close()
{
  if (m_hFile >= 0)
    close(m_hFile);
  m_hFile = -1;
  m_filePos = -1;
  m_allowWrite = false;
  m_lastSMBFileErr = 0;
  m_filepath.clear();
}

int64_t CWin32File::GetPosition()
{
  if (m_hFile < 0)
    return -1;
  return m_filePos;
}

int64_t CWin32File::GetLength()
{
  if (m_hFile < 0)
    return -1;
  struct stat st;
  if (fstat(m_hFile, &st) != 0)
    return -1;
  return static_cast<int64_t>(st.st_size);
}

void CWin32File::Flush()
{
  if (m_hFile < 0)
    return;
  if (!m_allowWrite)
  {
    CLog::LogFunction(LOGERROR, "XFILE::CWin32File::Flush",
                      "Attempt to flush file opened for reading");
    return;
  }
  fsync(m_hFile);
}

int CWin32File::Truncate(int64_t toSize)
{
  if (m_hFile < 0 || m_filePos < 0 || toSize < 0)
    return -1;
  return Retry([&] { return ftruncate(m_hFile, toSize); }) == 0 ? 0 : -1;
}

bool CWin32File::Exists(const CURL& url)
{
  const std::string path = PathOf(url);
  if (path.empty())
    return false;
  struct stat st;
  const int result = stat(path.c_str(), &st);
  RecordError(result == 0 ? 0 : errno);
  return result == 0 && !S_ISDIR(st.st_mode);
}

int CWin32File::Stat(const CURL& url, struct stat* statData)
{
  if (!statData)
    return -1;
  const std::string path = PathOf(url);
  if (path.empty())
  {
    errno = ENOENT;
    return -1;
  }
  const int result = stat(path.c_str(), statData);
  RecordError(result == 0 ? 0 : errno);
  return result == 0 ? 0 : -1;
}

int CWin32File::Stat(struct stat* statData)
{
  if (!statData || m_hFile < 0)
    return -1;
  return fstat(m_hFile, statData) == 0 ? 0 : -1;
}

bool CWin32File::Delete(const CURL& url)
{
  const std::string path = PathOf(url);
  if (path.empty())
    return false;
  const int result = unlink(path.c_str());
  RecordError(result == 0 ? 0 : errno);
  return result == 0;
}

bool CWin32File::Rename(const CURL& urlCurrentName, const CURL& urlNewName)
{
  const std::string from = PathOf(urlCurrentName);
  const std::string to = ToLocalPath(urlNewName);
  if (from.empty() || to.empty())
    return false;

  int result = renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
  if (result != 0 && errno == EINVAL)
  {
    // The file system cannot refuse a replacement itself.
    struct stat st;
    if (lstat(to.c_str(), &st) == 0)
    {
      errno = EEXIST;
      result = -1;
    }
    else
    {
      result = rename(from.c_str(), to.c_str());
    }
  }
  if (result != 0 && errno == EXDEV)
  {
    result = -1;
    if (CopyAcrossFileSystems(from, to))
    {
      // Never leave the file twice.
      if (unlink(from.c_str()) == 0)
        result = 0;
      else
        unlink(to.c_str());
    }
  }
  RecordError(result == 0 ? 0 : errno);
  return result == 0;
}

bool CWin32File::SetHidden(const CURL& url, bool hidden)
{
  const std::string path = PathOf(url);
  if (path.empty())
    return false;
  struct stat st;
  const int result = stat(path.c_str(), &st);
  RecordError(result == 0 ? 0 : errno);
  if (result != 0 || S_ISDIR(st.st_mode))
    return false;
  const std::string name = NameOf(path);
  return (!name.empty() && name[0] == '.') == hidden;
}

} // namespace XFILE
