#include "filesystem/protocols/Win32Directory.h"

#include "core/CharsetConverter.h"
#include "core/DateTime.h"
#include "core/Log.h"
#include "core/Variant.h"
#include "filesystem/protocols/Win32File.h"
#include "items/FileItemList.h"
#include "paths/URL.h"

#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace XFILE
{

namespace
{

// The folder itself, as the local files name it (so that both agree on
// separators, "." and ".."), without a trailing separator.
std::string FolderName(const CURL& url)
{
  return CWin32File::ToLocalPath(url);
}

bool IsFolder(const std::string& name)
{
  struct stat st;
  return !name.empty() && stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The entry as the search saw it: through a symbolic link when it leads
// somewhere, else the link itself. False when the entry has gone meanwhile.
bool StatEntry(int folder, const char* name, struct stat& st)
{
  if (fstatat(folder, name, &st, 0) == 0)
    return true;
  return fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

CDateTime LocalTime(time_t time)
{
  struct tm local;
  if (localtime_r(&time, &local) == nullptr)
    return CDateTime(1970, 1, 1, 0, 0, 0);
  CDateTime result;
  result = local;
  return result;
}

class CFolderHandle
{
public:
  explicit CFolderHandle(const std::string& path) : m_dir(opendir(path.c_str())) {}
  ~CFolderHandle()
  {
    if (m_dir)
      closedir(m_dir);
  }
  CFolderHandle(const CFolderHandle&) = delete;
  CFolderHandle& operator=(const CFolderHandle&) = delete;

  DIR* Get() const { return m_dir; }

private:
  DIR* m_dir;
};

} // namespace

CWin32Directory::~CWin32Directory() = default;

bool CWin32Directory::GetDirectory(const CURL& url, CFileItemList& items)
{
  items.Clear();

  std::string base = url.Get();
  if (base.empty() || base.back() != '/')
    base += '/';

  const std::string folder = FolderName(url);
  if (folder.empty())
    return false;

  const CFolderHandle handle(folder);
  if (!handle.Get())
    return false;
  const int folderFd = dirfd(handle.Get());

  while (const dirent* entry = readdir(handle.Get()))
  {
    const std::string name = entry->d_name;
    if (name == "." || name == "..")
      continue;
    if (name.empty() || CUtf8Utils::CheckUtf8(name) == 0)
    {
      CLog::Log(LOGERROR, "%s: Can't convert wide string name to UTF-8 encoding",
                "XFILE::CWin32Directory::GetDirectory");
      continue;
    }

    struct stat st;
    if (!StatEntry(folderFd, entry->d_name, st))
      continue;

    const bool isFolder = S_ISDIR(st.st_mode);
    auto item = std::make_shared<CFileItem>(name);
    item->m_bIsFolder = isFolder;
    std::string path = base + name;
    if (isFolder)
      path += '/';
    item->SetPath(path);
    if (name[0] == '.')
      item->SetProperty("file:hidden", true);
    item->m_dateTime = LocalTime(st.st_mtime);
    if (!isFolder)
      item->m_dwSize = st.st_size;
    items.Add(std::move(item));
  }
  return true;
}

bool CWin32Directory::Create(const CURL& url)
{
  const std::string name = FolderName(url);
  if (name.empty())
    return false;

  // A leading '.' already hides the new folder here; no attribute to add.
  if (mkdir(name.c_str(), 0777) == 0)
    return true;
  if (errno == EEXIST)
    return Exists(url);
  return false;
}

bool CWin32Directory::Exists(const CURL& url)
{
  return IsFolder(FolderName(url));
}

bool CWin32Directory::Remove(const CURL& url)
{
  const std::string name = FolderName(url);
  if (name.empty())
    return false;
  if (rmdir(name.c_str()) == 0)
    return true;
  return !Exists(url);
}

} // namespace XFILE
