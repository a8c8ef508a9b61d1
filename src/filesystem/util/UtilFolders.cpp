/*
 * Finds the program's folder, clears out temporary files, walks folder trees, hashes files, picks
 * drive icons, lists skin themes and converts between file-status layouts. The deletions all go
 * through DeleteFiles, which lists one folder and filters it by mask and name prefix. The database
 * and skin folders, the picture extensions and the disc state come from service tables looked up
 * on each call, so nothing is kept here between calls.
 */
#include "filesystem/util/DriveServices.h"
#include "filesystem/util/Util.h"

#include "core/ServiceStore.h"

#include "core/Environment.h"
#include "core/Log.h"
#include "core/MD5.h"
#include "core/TextUtils.h"
#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "filesystem/IDirectory.h"
#include "filesystem/protocols/SpecialPathServices.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "items/FileItemList.h"
#include "paths/PathServices.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>

namespace
{
// A value naming a parent folder is taken relative to the working folder and
// normalised; one that cannot be made absolute stays as it was.
std::string ExpandParentFolders(const std::string& path)
{
  // A plain text test, so a name like "a..b" takes the long way too, while a relative path without
  // ".." stays relative.
  if (path.find("..") == std::string::npos)
    return path;
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  if (ec)
    return path;
  // With the working folder "/opt/mivo", "../data" becomes "/opt/mivo/../data" and then
  // "/opt/data". The step is purely textual; symbolic links are not followed.
  return absolute.lexically_normal().string();
}

void RemoveTrailingSeparator(std::string& folder)
{
  // A lone "/" keeps its slash, as removing it would leave an empty path.
  if (folder.size() > 1)
    PathUtils::RemoveSlashAtEnd(folder);
}

// Deletes the files of a listing; folders and failed deletions are left alone.
void DeleteFiles(const std::string& folder, const std::string& mask, int flags,
                 const std::string& namePrefix = "")
{
  CFileItemList items;
  XFILE::CDirectory::GetDirectory(folder, items, mask, flags);
  // The listing is complete before the first deletion, so removing files does not disturb the
  // loop.
  for (const CFileItemPtr& item : items.GetList())
  {
    if (item->m_bIsFolder)
      continue;
    // Compared with the file name, not the whole path. The default empty prefix lets every name
    // through.
    if (!TextUtils::StartsWith(PathUtils::GetFileName(item->GetPath()), namePrefix))
      continue;
    XFILE::CFile::Delete(item->GetPath());
  }
}

// Serves both directions. Size and times are left to the callers, because their widths differ
// between the layouts.
template<typename To, typename From>
void CopyStatFields(To& to, const From& from)
{
  to.dev = from.dev;
  to.ino = from.ino;
  to.mode = from.mode;
  to.nlink = from.nlink;
  to.uid = from.uid;
  to.gid = from.gid;
  to.rdev = from.rdev;
}

int NarrowSize(long long size)
{
  // 2147483647 still fits and is kept; 2147483648 is logged and reported as 0. Negative sizes
  // within the range pass unchanged.
  if (size >= INT32_MIN && size <= INT32_MAX)
    return static_cast<int>(size);
  CLog::Log(LOGWARNING, "WARNING: File is larger than 32bit stat can handle, file size will be "
                        "reported as 0 bytes");
  return 0;
}
} // namespace

void CUtil::ResolveHomePath(std::string& path, const std::string& variableName)
{
  std::string programFolder = GetExecutablePath();
  const size_t slash = programFolder.rfind('/');
  // "/opt/mivo/app" is cut at index 9 to "/opt/mivo"; "/app" has its slash at index 0 and keeps
  // it, giving "/". An empty program path stays empty.
  if (slash != std::string::npos)
    programFolder.erase(slash == 0 ? 1 : slash);

  if (variableName.empty() || variableName == "MIVO_HOME")
  {
    // The special-path roots resolve the installation folder the same way.
    path = CSpecialPaths::GetDefaultRoots(programFolder, false).installation;
  }
  else
  {
    // Other variables are resolved here; an empty value falls back to the program's folder.
    path = ExpandParentFolders(CEnvironment::getenv(variableName));
    if (path.empty())
      path = programFolder;
  }
  RemoveTrailingSeparator(path);
}

std::string CUtil::GetExecutablePath()
{
  // On Linux this link points to the running program's file. The error code overload reports a
  // failed read without throwing.
  std::error_code ec;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : executable.string();
}

std::string CUtil::GetFrameworksFolder()
{
  return "";
}

void CUtil::DeleteDatabaseTempFiles()
{
  // An unset folder and an empty one both end here, before DeleteFiles could be given an empty
  // path.
  const std::string folder = ::GetServices<SpecialPathServices>()->getDatabaseFolder().value_or("");
  if (folder.empty())
    return;
  DeleteFiles(folder, ".tmp", XFILE::LIST_NO_FILE_FOLDERS);
}

void CUtil::DeleteTempFonts()
{
  const std::string folder = "special://temp/fonts/";
  if (!XFILE::CDirectory::Exists(folder, true))
    return;
  // The empty mask takes files of every type, and the listing is asked to bypass the directory
  // cache.
  DeleteFiles(folder, "", XFILE::LIST_NO_FILE_FOLDERS | XFILE::LIST_BYPASS_CACHE);
}

void CUtil::DeleteDirectoryCache(const std::string& prefix)
{
  // Both filters must match: the prefix "mdb-" takes "mdb-1.fi" but leaves "vdb-1.fi" alone.
  DeleteFiles("special://temp/", ".fi", XFILE::LIST_NO_FILE_FOLDERS, prefix);
}

void CUtil::DeleteMusicDatabaseDirectoryCache()
{
  DeleteDirectoryCache("mdb-");
  // The "sp-" files are dropped by the video variant below as well, so clearing either database's
  // cache clears them for both.
  DeleteDirectoryCache("sp-");
}

void CUtil::DeleteVideoDatabaseDirectoryCache()
{
  DeleteDirectoryCache("vdb-");
  DeleteDirectoryCache("sp-");
}

void CUtil::ListFilesRecursively(const std::string& path, CFileItemList& items,
                                 const std::string& mask, int flags)
{
  CFileItemList listing;
  XFILE::CDirectory::GetDirectory(path, listing, mask, flags);
  for (const CFileItemPtr& item : listing.GetList())
  {
    // Folders are descended into but not added themselves. The same items list is passed down, so
    // the results of all levels collect in it.
    if (item->m_bIsFolder)
      ListFilesRecursively(item->GetPath(), items, mask, flags);
    else
      items.Add(item);
  }
}

void CUtil::ListFoldersRecursively(const std::string& path, CFileItemList& items, int flags)
{
  CFileItemList listing;
  XFILE::CDirectory::GetDirectory(path, listing, "", flags);
  for (const CFileItemPtr& item : listing.GetList())
  {
    // Following the ".." entry would lead back up to the parent and repeat the walk.
    if (!item->m_bIsFolder || item->GetPath() == "..")
      continue;
    // Added before the descent, so a folder stands ahead of its own subfolders in the result.
    items.Add(item);
    ListFoldersRecursively(item->GetPath(), items, flags);
  }
}

std::string CUtil::FileMd5(const std::string& path)
{
  XFILE::CFile file;
  if (!file.Open(path))
    return "";

  // Fed in blocks of up to 1024 bytes, so the file is never held in memory whole. An empty file
  // ends the loop at the first read and gets the digest of no data.
  CMD5 md5;
  char buffer[1024];
  for (;;)
  {
    const ssize_t read = file.Read(buffer, sizeof(buffer));
    // A digest of part of the file would pass for the file's own.
    if (read < 0)
      return "";
    if (read == 0)
      break;
    md5.Append(buffer, static_cast<size_t>(read));
  }
  return md5.GetDigest();
}

bool CUtil::IsPicture(const std::string& path)
{
  // Two look-ups cost less than joining a copy of the settings' list with the
  // program's own for one.
  return PathUtils::HasExtension(path, ::GetServices<PathServices>()->getPictureExtensions()) ||
         PathUtils::HasExtension(path, ".tbn|.dds");
}

void CUtil::GetDriveIcon(const std::string& path, std::string& icon)
{
  const auto services = ::GetServices<DriveServices>();
  if (!services->hasCdInfo())
  {
    icon = "DefaultDVDEmpty.png";
    return;
  }
  if (PathUtils::IsDVD(path))
  {
    icon = "DefaultDVDFull.png";
    return;
  }
  if (PathUtils::IsISO9660(path))
  {
    // The first track is asked for only once the path is known to be an ISO 9660 one.
    const bool videoCD = services->isFirstTrackVideoCD();
    icon = videoCD ? "DefaultVCD.png" : "DefaultDVDRom.png";
    return;
  }
  if (PathUtils::IsCDDA(path))
    icon = "DefaultCDDA.png";
}

void CUtil::ListSkinThemes(std::vector<std::string>& names)
{
  const std::string skinFolder = ::GetServices<SpecialPathServices>()->getMediaDir().value_or("");
  if (!skinFolder.empty())
  {
    CFileItemList items;
    // Flags 0 leave out LIST_NO_FILE_FOLDERS, so a theme bundle may be listed as a folder; the
    // loop handles both forms.
    XFILE::CDirectory::GetDirectory(PathUtils::AddFileToFolder(skinFolder, "media"), items, "", 0);
    for (const CFileItemPtr& item : items.GetList())
    {
      if (item->m_bIsFolder)
      {
        // Only the root of a "tpk" URL counts, as a file name in it means a folder inside the
        // bundle. The host name holds the bundle's own path: one ending in "/Blue.tpk" adds
        // "Blue".
        const CURL url(item->GetPath());
        if (!url.IsProtocol("tpk") || !url.GetFileName().empty())
          continue;
        const std::string bundle = PathUtils::GetFileName(url.GetHostName());
        if (!TextUtils::EqualsNoCase(bundle, "Textures.tpk"))
          names.push_back(PathUtils::ReplaceExtension(bundle, ""));
        continue;
      }
      const std::string extension = PathUtils::GetExtension(item->GetPath());
      const std::string& label = item->GetLabel();
      // The Textures bundles are not offered as themes.
      if ((extension == ".xpr" && !TextUtils::EqualsNoCase(label, "Textures.xpr")) ||
          (extension == ".tpk" && !TextUtils::EqualsNoCase(label, "Textures.tpk")))
        names.push_back(PathUtils::ReplaceExtension(label, ""));
    }
  }
  // Names equal but for case compare as neither less, as std::sort requires, and both stay in the
  // list.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return TextUtils::CompareNoCase(a.c_str(), b.c_str()) < 0;
  });
}

void CUtil::WidenStat(Stat64& wide, const Stat32& narrow)
{
  CopyStatFields(wide, narrow);
  wide.size = narrow.size;
  wide.atime = narrow.atime;
  wide.mtime = narrow.mtime;
  wide.ctime = narrow.ctime;
}

void CUtil::NarrowStat(Stat32& narrow, const Stat64& wide)
{
  CopyStatFields(narrow, wide);
  narrow.size = NarrowSize(wide.size);
  narrow.atime = static_cast<int>(wide.atime);
  narrow.mtime = static_cast<int>(wide.mtime);
  narrow.ctime = static_cast<int>(wide.ctime);
}

void CUtil::NarrowStatSize(Stat64i32& narrow, const Stat64& wide)
{
  CopyStatFields(narrow, wide);
  narrow.size = NarrowSize(wide.size);
  // Times are 64 bits wide in both layouts, so only the size can be lost.
  narrow.atime = wide.atime;
  narrow.mtime = wide.mtime;
  narrow.ctime = wide.ctime;
}
