#include "scripting/lib/ModuleVfs.h"

#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "filesystem/IDirectory.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "filesystem/util/Util.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "jobs/services/FileUtils.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "scripting/lib/LanguageHook.h"

#include <filesystem>
#include <system_error>

namespace VRINAddon::vrinvfs
{
namespace
{
// Empties and removes a local folder without following a link: links and
// files are unlinked through the file layer, real folders walked into.
bool RemoveLocalTree(const std::filesystem::path& folder)
{
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  if (error)
    return false;
  bool removed = true;
  for (const std::filesystem::directory_entry& entry : it)
  {
    const std::filesystem::file_status status = entry.symlink_status(error);
    if (!error && std::filesystem::is_directory(status))
      removed = RemoveLocalTree(entry.path()) && removed;
    else
      removed = XFILE::CFile::Delete(entry.path().string()) && removed;
  }
  return XFILE::CDirectory::Remove(folder.string()) && removed;
}

// The real folder of a local path (special:// resolved), "" for another
// protocol.
std::string LocalFolder(const std::string& path)
{
  std::string real = CSpecialPaths::TranslatePath(path);
  if (!CURL(real).GetProtocol().empty() || real.empty() || real[0] != '/')
    return "";
  PathUtils::RemoveSlashAtEnd(real);
  return real.empty() ? "/" : real;
}
} // namespace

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
  // The file utilities walk a folder through listings that follow links:
  // a local tree is taken apart here instead, links as links.
  const std::string local = LocalFolder(path);
  if (!local.empty())
  {
    std::error_code error;
    const auto status = std::filesystem::symlink_status(local, error);
    if (error || !std::filesystem::is_directory(status))
      return false;
    return RemoveLocalTree(local);
  }
  const bool isFolder = !path.empty() && (path.back() == '/' || path.back() == '\\');
  auto item = std::make_shared<CFileItem>(path, isFolder);
  item->Select(true);
  return CFileUtils::DeleteItem(item, true);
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
