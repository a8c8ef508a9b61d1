#include "scripting/lib/ModuleVfs.h"

#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "filesystem/IDirectory.h"
#include "filesystem/LocalLinks.h"
#include "filesystem/util/Util.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "scripting/lib/LanguageHook.h"

namespace VRINAddon::vrinvfs
{
bool copy(const std::string& strSource, const std::string& strDestnation)
{
  CBlockingCallGuard guard;
  return XFILE::CFile::Copy(strSource, strDestnation);
}

bool deleteFile(const std::string& file)
{
  CBlockingCallGuard guard;
  return XFILE::CFile::Delete(file);
}

bool rename(const std::string& file, const std::string& newFile)
{
  CBlockingCallGuard guard;
  return XFILE::CFile::Rename(file, newFile);
}

bool exists(const std::string& path)
{
  CBlockingCallGuard guard;
  if (PathUtils::HasSlashAtEnd(path, true))
    return XFILE::CDirectory::Exists(path, false);
  return XFILE::CFile::Exists(path, false);
}

bool mkdir(const std::string& path)
{
  CBlockingCallGuard guard;
  return XFILE::CDirectory::Create(path);
}

bool mkdirs(const std::string& path)
{
  CBlockingCallGuard guard;
  return CUtil::CreateDirectoryExA(path);
}

bool rmdir(const std::string& path, bool force)
{
  CBlockingCallGuard guard;
  if (!force)
    return XFILE::CDirectory::Remove(path);
  // A link in the folder's place is no folder to empty.
  if (XFILE::IsLocalLink(path) || !XFILE::CDirectory::Exists(path, false))
    return false;
  return XFILE::RemoveTree(path);
}

std::pair<std::vector<std::string>, std::vector<std::string>> listdir(const std::string& path)
{
  std::pair<std::vector<std::string>, std::vector<std::string>> result;
  CFileItemList items;
  {
    CBlockingCallGuard guard;
    if (!XFILE::CDirectory::GetDirectory(path, items, "", XFILE::LIST_NO_FILE_FOLDERS, false))
      return result;
  }
  for (int i = 0; i < items.Size(); ++i)
  {
    std::string itemPath = items.Get(i)->GetPath();
    if (PathUtils::HasSlashAtEnd(itemPath))
    {
      PathUtils::RemoveSlashAtEnd(itemPath);
      std::string name = PathUtils::GetFileName(itemPath);
      if (name.empty())
        name = CURL(itemPath).GetHostName();
      result.first.push_back(std::move(name));
    }
    else
      result.second.push_back(PathUtils::GetFileName(itemPath));
  }
  return result;
}

} // namespace VRINAddon::vrinvfs
