/*
 * Wraps one file of the virtual file system and works out the names of archive volumes.
 * OpenExisting and CreateNew pick the path, call CloseFile on a file still open and end in
 * Remember, which resets the read error and the cached length; reading, writing and seeking then
 * depend on m_open. The volume functions build on each other: AdvanceVolumeName first has
 * EnsureExtension find the dot, then looks for a number before it.
 */
#include "filesystem/protocols/lib/File.h"

#include "core/Log.h"
#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "filesystem/protocols/lib/ErrorState.h"
#include "filesystem/protocols/lib/RarNames.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

namespace RarPort
{

size_t FileNameStart(const std::string& name)
{
  for (size_t i = name.size(); i > 0; --i)
    if (IsPathSeparator(name[i - 1]))
      return i;
  return 0;
}

// The result is an index into the changed name: "set" becomes "set.rar" and gives 3. A dot in a
// folder name does not count, so "a.b/set" becomes "a.b/set.rar" and gives 7.
size_t EnsureExtension(std::string& name)
{
  const size_t start = FileNameStart(name);
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot < start)
  {
    name += ".rar";
    return name.size() - 4;
  }
  const std::string extension = name.substr(dot + 1);
  if (extension.empty() || CompareNoCase(extension, "exe") == 0 ||
      CompareNoCase(extension, "sfx") == 0)
    name.replace(dot + 1, std::string::npos, "rar");
  return dot;
}

static bool IsDigit(char c)
{
  // isdigit takes no negative values, which a plain char of a non-ASCII name can have.
  return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// Scans back from the dot: in "a1.part12.rar" it stops just behind the 2 and gives 9.
size_t VolumeNumberEnd(const std::string& name, size_t dot)
{
  const size_t start = FileNameStart(name);
  size_t end = dot;
  while (end > start && !IsDigit(name[end - 1]))
    --end;
  return end > start ? end : 0;
}

File::File() : m_file(std::make_unique<XFILE::CFile>()) {}

File::~File()
{
  m_file->Close();
}

bool File::Remember(const std::string& name, const std::wstring& wideName, const std::string& path)
{
  m_name = name;
  m_wideName = wideName;
  m_path = path;
  m_open = true;
  m_readFailed = false;
  // Makes the next Length() ask the file again instead of answering for the one before.
  m_length = -1;
  return true;
}

// Failure shows only in the result; unlike CreateNew, this adds nothing to the error record.
bool File::OpenExisting(const std::string& name, const std::wstring& wideName, bool update)
{
  const std::string path = wideName.empty() ? name : WideToUtf8(wideName);
  if (m_open)
    CloseFile();
  const bool opened = update ? m_file->OpenForWrite(path, false) : m_file->Open(path, 0);
  if (!opened)
    return false;
  m_newFile = false;
  return Remember(name, wideName, path);
}

bool File::CreateNew(const std::string& name, const std::wstring& wideName)
{
  const std::string path = wideName.empty() ? name : WideToUtf8(wideName);
  if (m_open)
    CloseFile();
  const std::string folder = PathUtils::GetDirectory(path);
  if (!folder.empty())
    CreateFolderWithParents(folder);
  if (!m_file->OpenForWrite(path, true))
  {
    ErrorState::Current().Record(RAR_CREATE_ERROR);
    return false;
  }
  m_newFile = true;
  m_skipClose = false;
  return Remember(name, wideName, path);
}

int File::ReadBytes(void* data, int size)
{
  auto* out = static_cast<uint8_t*>(data);
  int total = 0;
  // One Read may deliver less than asked, so the loop goes on until the file ends (0) or fails
  // (negative). Bytes read before a failure still count in the result.
  while (total < size && m_open)
  {
    const ssize_t got = m_file->Read(out + total, static_cast<size_t>(size - total));
    if (got < 0)
    {
      // Logged once per opened file, as Remember clears the flag.
      if (!m_readFailed)
        CLog::Log(LOGERROR, "RarPort: read error in %s", Redacted(m_path).c_str());
      m_readFailed = true;
      break;
    }
    if (got == 0)
      break;
    total += static_cast<int>(got);
  }
  return total;
}

uint8_t File::ReadByte()
{
  uint8_t byte = 0;
  return ReadBytes(&byte, 1) == 1 ? byte : 0;
}

bool File::Truncate(int64_t size)
{
  if (!m_open || m_file->Truncate(size) != 0)
    return false;
  // Keeps the cached length in step with the cut.
  m_length = size;
  return true;
}

bool File::WriteBytes(const void* data, int size)
{
  m_lastWrite = true;
  if (size <= 0)
    return true;
  const ssize_t written = m_open ? m_file->Write(data, static_cast<size_t>(size)) : -1;
  if (written == size)
    return true;
  // Logging and the disk space query can change errno; the caller gets the value the write left.
  const int savedErrno = errno;
  CLog::Log(LOGERROR, "RarPort: write error in %s (%lld bytes free)", Redacted(m_path).c_str(),
            static_cast<long long>(FreeDiskSpace(m_path)));
  ErrorState::Current().Record(RAR_FATAL_ERROR);
  errno = savedErrno;
  return false;
}

int64_t File::SeekTo(int64_t offset, int whence)
{
  if (!m_open)
    return -1;
  const int64_t length = Length();
  // Only absolute targets are held against the length; relative ones go straight to the file.
  if (whence == SEEK_SET && offset > length)
    return length;
  return m_file->Seek(offset, whence);
}

int64_t File::Position() const
{
  return m_open ? m_file->GetPosition() : -1;
}

int64_t File::Length()
{
  if (!m_open)
    return 0;
  // A file being written grows, so its length is asked anew each time.
  if (m_newFile)
    return m_file->GetLength();
  if (m_length < 0)
    m_length = m_file->GetLength();
  return m_length;
}

bool File::CloseFile()
{
  // With m_skipClose set the file and m_open stay as they are, yet the call still counts as a
  // close.
  if (m_open && !m_skipClose)
  {
    m_file->Close();
    m_open = false;
  }
  ++m_closeCount;
  return true;
}

void AdvanceVolumeName(std::string& name, bool oldNumbering)
{
  const size_t dot = EnsureExtension(name);
  if (!oldNumbering)
  {
    const size_t end = VolumeNumberEnd(name, dot);
    if (end != 0)
    {
      const size_t start = FileNameStart(name);
      // Adds 1 from the last digit leftwards: part19 becomes part20. When each digit was a 9, a 1
      // goes in front of the zeros, so part99 becomes part100.
      for (size_t k = end; k-- > start;)
      {
        if (name[k] != '9')
        {
          ++name[k];
          return;
        }
        name[k] = '0';
        if (k == start || !IsDigit(name[k - 1]))
        {
          name.insert(name.begin() + static_cast<std::ptrdiff_t>(k), '1');
          return;
        }
      }
      return;
    }
    // A name without a number can only go on in the old way.
  }
  const std::string extension = name.substr(dot + 1);
  if (extension.size() < 3)
  {
    name.replace(dot + 1, std::string::npos, "r00");
    return;
  }
  // First step of the old numbering: "rar" becomes "r00".
  if (!IsDigit(extension[1]))
  {
    name.replace(name.size() - 2, 2, "00");
    return;
  }
  // The carry may run into the letter: r09 becomes r10, and r99 becomes s00.
  for (size_t k = name.size(); k-- > dot + 1;)
  {
    if (name[k] != '9')
    {
      ++name[k];
      return;
    }
    name[k] = '0';
    if (k - 1 == dot)
    {
      name.back() = 'A';
      return;
    }
  }
}

std::string Redacted(const std::string& path)
{
  return CURL::GetRedacted(path);
}

int64_t FreeDiskSpace(const std::string& path)
{
  std::string folder = PathUtils::GetDirectory(path);
  // A bare file name lies in the current folder.
  if (folder.empty())
    folder.assign(1, '.');
  struct statvfs info = {};
  if (statvfs(folder.c_str(), &info) != 0)
    return 1457664;
  return static_cast<int64_t>(info.f_bavail) * static_cast<int64_t>(info.f_frsize);
}

void SetProcessPriority(int level)
{
  if (level >= 1 && level <= 15)
    CLog::Log(LOGDEBUG, "RarPort: process priority %d left to the system", level);
}

// Builds the path part by part: for "a/b" it tries "a/" and then "a/b/". The result of a single
// Create is not looked at; the last Exists decides.
bool CreateFolderWithParents(const std::string& path)
{
  if (path.empty())
    return false;
  if (XFILE::CDirectory::Exists(path, false))
    return true;
  std::string folder;
  size_t start = 0;
  if (IsPathSeparator(path[0]))
  {
    folder = std::string(1, PATH_SEPARATOR);
    start = 1;
  }
  while (start < path.size())
  {
    size_t end = start;
    while (end < path.size() && !IsPathSeparator(path[end]))
      ++end;
    if (end > start)
    {
      folder += path.substr(start, end - start);
      folder.push_back(PATH_SEPARATOR);
      if (!XFILE::CDirectory::Exists(folder, false))
        XFILE::CDirectory::Create(folder);
    }
    start = end + 1;
  }
  return XFILE::CDirectory::Exists(path, false);
}

bool FileFinder::Exists(const std::string& name, FoundFile* found)
{
  // Wildcards are refused before the file system is asked. Whenever the answer is false, found
  // stays untouched.
  if (name.find_first_of("*?") != std::string::npos)
    return false;
  struct stat info = {};
  if (XFILE::CFile::Stat(name, &info) != 0)
    return false;
  if (found != nullptr)
  {
    found->name = name;
    found->size = info.st_size;
    found->isFolder = (info.st_mode & S_IFDIR) != 0;
    found->modified.SetUnix(info.st_mtime);
  }
  return true;
}

} // namespace RarPort
