#include "filesystem/protocols/NFSDirectory.h"

#include "core/DateTime.h"
#include "core/Log.h"
#include "core/Variant.h"
#include "filesystem/protocols/NfsConnection.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/URL.h"

#include <cerrno>
#include <memory>
#include <strings.h>
#include <sys/stat.h>

namespace XFILE
{

namespace
{

constexpr uint32_t TypeFile = 1;
constexpr uint32_t TypeFolder = 2;
constexpr uint32_t TypeCharDevice = 4;
constexpr uint32_t TypeLink = 5;
constexpr uint32_t TypePipe = 7;

std::string WithSeparator(std::string path)
{
  if (path.empty() || path.back() != '/')
    path += '/';
  return path;
}

std::string WithoutSeparator(std::string path)
{
  while (!path.empty() && path.back() == '/')
    path.pop_back();
  return path;
}

// URL file names carry no leading separator.
std::string AsFileName(const std::string& path)
{
  const size_t start = path.find_first_not_of('/');
  return start == std::string::npos ? std::string() : path.substr(start);
}

bool IsSkipped(const std::string& name)
{
  return strcasecmp(name.c_str(), ".") == 0 || strcasecmp(name.c_str(), "..") == 0 ||
         strcasecmp(name.c_str(), "lost+found") == 0;
}

// The type of a stat record's mode, as the NFS version 3 types.
uint32_t TypeOfMode(uint32_t mode, uint32_t fallback)
{
  switch (mode & S_IFMT)
  {
    case S_IFCHR:
      return TypeCharDevice;
    case S_IFDIR:
      return TypeFolder;
    case S_IFIFO:
      return TypePipe;
    case S_IFREG:
      return TypeFile;
    case S_IFLNK:
      return TypeLink;
    default:
      return fallback;
  }
}

// Holds the context of a listing while the connection lock is given up.
class CHeldContext
{
public:
  CHeldContext(CNfsConnection& connection, nfs_context* context)
      : m_connection(connection), m_context(context)
  {
    m_connection.HoldContext(m_context);
  }
  ~CHeldContext() { m_connection.ReleaseContext(m_context); }
  CHeldContext(const CHeldContext&) = delete;
  CHeldContext& operator=(const CHeldContext&) = delete;

private:
  CNfsConnection& m_connection;
  nfs_context* m_context;
};

} // namespace

CNFSDirectory::CNFSDirectory()
{
  CNfsConnection::Get().AddActiveConnection();
}

CNFSDirectory::~CNFSDirectory()
{
  CNfsConnection::Get().AddIdleConnection();
}

bool CNFSDirectory::GetServerList(CFileItemList& items)
{
  CNfsConnection& connection = CNfsConnection::Get();
  if (!connection.HandleDyLoad())
    return false;
  bool found = false;
  for (const std::string& address : connection.Library().nfs_find_local_servers())
  {
    auto item = std::make_shared<CFileItem>(address);
    item->SetPath("nfs://" + address + "/");
    item->m_dateTime = CDateTime(1970, 1, 1, 0, 0, 0);
    item->m_bIsFolder = true;
    items.Add(item);
    found = true;
  }
  return found;
}

bool CNFSDirectory::ResolveSymlink(nfs_context* context, const std::string& exportPath,
                                   const std::string& dirName, NfsDirEntry& entry,
                                   CURL& resolvedUrl)
{
  CNfsConnection& connection = CNfsConnection::Get();
  CScopedLock lock(connection);
  DllLibNfsInterface& nfs = connection.Library();

  std::string fullPath = WithSeparator(dirName) + entry.name;
  resolvedUrl.Reset();
  resolvedUrl.SetPort(2049);
  resolvedUrl.SetProtocol("nfs");
  resolvedUrl.SetHostName(connection.GetResolvedHostName());

  char target[260] = {};
  if (nfs.nfs_readlink(context, fullPath, target, sizeof(target)) != 0)
  {
    CLog::Log(LOGERROR, "Failed to readlink(%s) %s\n", fullPath.c_str(),
              nfs.nfs_get_error(context).c_str());
    return false;
  }
  target[sizeof(target) - 1] = '\0';

  struct stat record = {};
  int result = 0;
  if (target[0] == '/')
  {
    resolvedUrl.SetFileName(AsFileName(target));
    result = connection.StatOutsideExport(resolvedUrl, &record);
  }
  else
  {
    fullPath = WithSeparator(dirName) + target;
    result = nfs.nfs_stat(context, fullPath, &record);
    // The folder path starts with "//" below the export.
    resolvedUrl.SetFileName(AsFileName(exportPath + fullPath.substr(1)));
  }
  if (result != 0)
  {
    CLog::Log(LOGERROR, "NFS: Failed to stat(%s) on link resolve %s\n", fullPath.c_str(),
              nfs.nfs_get_error(context).c_str());
    return false;
  }
  entry.inode = static_cast<uint64_t>(record.st_ino);
  entry.mode = static_cast<uint32_t>(record.st_mode);
  entry.size = static_cast<uint64_t>(record.st_size);
  entry.atime = record.st_atime;
  entry.mtime = record.st_mtime;
  entry.ctime = record.st_ctime;
  entry.type = TypeOfMode(entry.mode, entry.type);
  return true;
}

bool CNFSDirectory::GetDirectory(const CURL& url, CFileItemList& items)
{
  CNfsConnection& connection = CNfsConnection::Get();
  CScopedLock lock(connection);
  const std::string base = WithSeparator(url.Get());

  std::string dirName;
  if (!connection.Connect(url, dirName))
  {
    if (!url.GetFileName().empty())
      return false;
    if (url.GetHostName().empty())
      return GetServerList(items);

    bool found = false;
    for (const std::string& exportPath : connection.ListExports())
    {
      auto item = std::make_shared<CFileItem>(exportPath);
      item->SetPath(WithoutSeparator(base) + exportPath + "/");
      item->m_dateTime = CDateTime(1970, 1, 1, 0, 0, 0);
      item->m_bIsFolder = true;
      items.Add(item);
      found = true;
    }
    return found;
  }

  DllLibNfsInterface& nfs = connection.Library();
  nfs_context* context = connection.GetNfsContext();
  const std::string exportPath = connection.GetConnectedExport();
  nfsdir* dir = nullptr;
  if (nfs.nfs_opendir(context, dirName, &dir) != 0)
  {
    CLog::Log(LOGERROR, "Failed to open(%s) %s\n", dirName.c_str(),
              nfs.nfs_get_error(context).c_str());
    return false;
  }

  {
    const CHeldContext held(connection, context);
    lock.Leave();

    NfsDirEntry entry;
    while (nfs.nfs_readdir(context, dir, entry))
    {
      const std::string name = entry.name;
      if (IsSkipped(name))
        continue;
      std::string path = base + name;
      if (entry.type == TypeLink)
      {
        CURL resolved;
        if (!ResolveSymlink(context, exportPath, dirName, entry, resolved))
          continue;
        path = resolved.Get();
      }

      const int64_t seconds = entry.mtime != 0 ? entry.mtime : entry.ctime;
      auto item = std::make_shared<CFileItem>(name);
      item->m_dateTime = static_cast<time_t>(seconds);
      item->m_dwSize = static_cast<int64_t>(entry.size);
      if (entry.type == TypeFolder)
      {
        path = WithSeparator(path);
        item->m_bIsFolder = true;
      }
      if (name[0] == '.')
        item->SetProperty("file:hidden", true);
      item->SetPath(path);
      items.Add(item);
    }
  }

  CScopedLock closing(connection);
  nfs.nfs_closedir(context, dir);
  return true;
}

bool CNFSDirectory::Create(const CURL& url2)
{
  CNfsConnection& connection = CNfsConnection::Get();
  CScopedLock lock(connection);
  const CURL url(WithoutSeparator(url2.Get()));
  std::string folderName;
  if (!connection.Connect(url, folderName))
    return false;
  const int result = connection.Library().nfs_mkdir(connection.GetNfsContext(), folderName);
  if (result == 0 || result == -EEXIST)
    return true;
  CLog::Log(LOGERROR, "NFS: Failed to create(%s) %s\n", folderName.c_str(),
            connection.Library().nfs_get_error(connection.GetNfsContext()).c_str());
  return false;
}

bool CNFSDirectory::Remove(const CURL& url2)
{
  CNfsConnection& connection = CNfsConnection::Get();
  CScopedLock lock(connection);
  const CURL url(WithoutSeparator(url2.Get()));
  std::string folderName;
  if (!connection.Connect(url, folderName))
    return false;
  const int result = connection.Library().nfs_rmdir(connection.GetNfsContext(), folderName);
  if (result != 0 && result != -ENOENT)
  {
    CLog::Log(LOGERROR, "%s - Error( %s )", "XFILE::CNFSDirectory::Remove",
              connection.Library().nfs_get_error(connection.GetNfsContext()).c_str());
    return false;
  }
  return true;
}

bool CNFSDirectory::Exists(const CURL& url2)
{
  CNfsConnection& connection = CNfsConnection::Get();
  CScopedLock lock(connection);
  const CURL url(WithoutSeparator(url2.Get()));
  std::string folderName;
  if (!connection.Connect(url, folderName))
    return false;
  struct stat info = {};
  if (connection.Library().nfs_stat(connection.GetNfsContext(), folderName, &info) != 0)
    return false;
  return (info.st_mode & S_IFDIR) != 0;
}

} // namespace XFILE
