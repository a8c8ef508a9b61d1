#include "filesystem/LocalLinks.h"

#include "core/Log.h"
#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "filesystem/IDirectory.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/PathServices.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace XFILE
{
namespace
{
// Deeper trees are left as they are rather than walked without end.
constexpr int MaxDepth = 256;

std::string WithoutFinalSlash(std::string path)
{
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  return path;
}

// Empties and removes the folder `name` of the open folder `parent`,
// opened only if it is a real folder there and not a link.
bool RemoveBeneath(int parent, const char* name, int depth)
{
  if (depth > MaxDepth)
    return false;
  const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0)
    return false;
  DIR* dir = fdopendir(fd);
  if (dir == nullptr)
  {
    close(fd);
    return false;
  }
  bool all = true;
  while (const dirent* entry = readdir(dir))
  {
    const std::string child = entry->d_name;
    if (child == "." || child == "..")
      continue;
    struct stat info
    {};
    if (fstatat(fd, child.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
      all = false;
    else if (S_ISDIR(info.st_mode))
      all = RemoveBeneath(fd, child.c_str(), depth + 1) && all;
    else
      all = unlinkat(fd, child.c_str(), 0) == 0 && all;
  }
  closedir(dir);
  return unlinkat(parent, name, AT_REMOVEDIR) == 0 && all;
}

bool RemoveLocalTree(const std::string& folder)
{
  struct stat info
  {};
  if (lstat(folder.c_str(), &info) != 0)
    return false;
  if (S_ISLNK(info.st_mode))
    return unlink(folder.c_str()) == 0;
  if (!S_ISDIR(info.st_mode))
    return false;
  const size_t slash = folder.rfind('/');
  const std::string parent = slash == 0 ? "/" : folder.substr(0, slash);
  const std::string name = folder.substr(slash + 1);
  const int parentFd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parentFd < 0)
    return false;
  const bool removed = RemoveBeneath(parentFd, name.c_str(), 0);
  close(parentFd);
  return removed;
}

bool RemoveListedTree(const std::string& folder, int depth)
{
  if (depth > MaxDepth)
    return false;
  CFileItemList items;
  if (!CDirectory::GetDirectory(folder, items, "", LIST_NO_FILE_FOLDERS | LIST_KEEP_HIDDEN, false))
    return false;
  bool all = true;
  for (int i = 0; i < items.Size(); ++i)
  {
    const auto& entry = items[i];
    all = (entry->m_bIsFolder ? RemoveListedTree(entry->GetPath(), depth + 1)
                              : CFile::Delete(entry->GetPath())) &&
          all;
  }
  return CDirectory::Remove(folder) && all;
}
} // namespace

std::string LocalPath(const std::string& path)
{
  CURL url = PathUtils::SubstitutePath(CURL(path));
  if (url.IsProtocol("special"))
  {
    const std::string real = ::GetServices<PathServices>()->translatePath(url.Get());
    if (real.empty())
      return "";
    url = CURL(real);
  }
  if (url.GetProtocol().empty())
    return url.GetFileName();
  if (url.IsProtocol("file") && (url.GetHostName().empty() || url.GetHostName() == "localhost"))
    return "/" + url.GetFileName();
  return "";
}

bool IsLocalLink(const std::string& path)
{
  const std::string local = WithoutFinalSlash(LocalPath(path));
  struct stat info
  {};
  return !local.empty() && lstat(local.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool RemoveTree(const std::string& folder)
{
  const std::string local = WithoutFinalSlash(LocalPath(folder));
  const bool removed = !local.empty() && local[0] == '/' ? RemoveLocalTree(local)
                                                         : RemoveListedTree(folder, 0);
  if (!removed)
    CLog::Log(LOGERROR, "XFILE::RemoveTree: %s was not removed whole",
              CURL::GetRedacted(folder).c_str());
  return removed;
}

} // namespace XFILE
