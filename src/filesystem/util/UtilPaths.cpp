/*
 * Makes playlist entries absolute, cleans path names, creates folder chains, decides whether a
 * path is writable and finds free numbered names. Cleaning and folder creation are limited to
 * local, SMB and NFS paths by IsLocalSmbOrNfs. Stacks and multi-paths are wrappers around other
 * paths, so MakeLegalPath and SupportsWriteFileOperations unwrap them and call themselves on what
 * is inside.
 */
#include "filesystem/util/Util.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "filesystem/IDirectory.h"
#include "filesystem/protocols/PVRDirectory.h"
#include "filesystem/protocols/StackDirectory.h"
#include "items/FileItemList.h"
#include "paths/PathServices.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

#include <string>
#include <vector>

namespace
{
bool IsLocalSmbOrNfs(const std::string& path)
{
  return PathUtils::IsHD(path) || PathUtils::IsSmb(path) || PathUtils::IsNfs(path);
}

// "" while the multi-path directory is not there.
std::string FirstMultiPath(const std::string& path)
{
  return ::GetServices<PathServices>()->getFirstMultiPath(path);
}

// Resolves every "<separator>..<separator>" against the part before it.
void ResolveParentSteps(std::string& name, const std::string& step)
{
  size_t position;
  while ((position = name.find(step)) != std::string::npos)
  {
    // For "/a/b/../c.mp3" the step is found at index 4: the parent of "/a/b/" is "/a/", the rest
    // is "c.mp3", and the name becomes "/a/c.mp3". The loop then looks for the next step from the
    // start.
    const std::string base = PathUtils::GetParentPath(name.substr(0, position + 1));
    std::string joined = PathUtils::AddFileToFolder(base, name.substr(position + step.size()));
    // A parent that is no shorter (a root, a wrapped path) would loop forever.
    if (joined.size() >= name.size())
      return;
    name = std::move(joined);
  }
}

// The template with every marker replaced by the number. The template is a
// path, never handed to printf as a format.
std::string FillNumber(const std::string& text, const char* marker, int width, int number)
{
  std::string result = text;
  // "%0*d" takes the width as an argument: width 3 and number 7 turn "shot%03d.png" into
  // "shot007.png".
  TextUtils::Replace(result, marker, TextUtils::Format("%0*d", width, number));
  return result;
}
} // namespace

void CUtil::QualifyFilename(const std::string& basePath, std::string& fileName)
{
  // An entry with a protocol is complete already, as is one with a drive letter or a leading
  // double backslash, tested next.
  if (!CURL(fileName).GetProtocol().empty())
    return;
  if (fileName.size() > 1 && (fileName[1] == ':' || TextUtils::StartsWith(fileName, "\\\\")))
    return;

  fileName = PathUtils::AddFileToFolder(basePath, fileName);
  // Single dots must go before the parent steps. "/a/./../b" first becomes "/a/../b" and then
  // "/b"; resolved the other way round, ".." would use up only the "." and leave "/a/b".
  TextUtils::Replace(fileName, "\\.\\", "\\");
  TextUtils::Replace(fileName, "/./", "/");
  ResolveParentSteps(fileName, "/../");
  ResolveParentSteps(fileName, "\\..\\");
}

std::string CUtil::MakeLegalPath(const std::string& path, int legalType)
{
  if (path.empty())
    return path;
  if (PathUtils::IsStack(path))
  {
    const std::string first = XFILE::CStackDirectory::GetFirstStackedFile(path);
    // The result is the cleaned path of the first file, not a stack. Without a first file the
    // stack comes back unchanged.
    return first.empty() ? path : MakeLegalPath(first, LegalWin32Compat);
  }
  if (PathUtils::IsMultiPath(path))
  {
    const std::string first = FirstMultiPath(path);
    return first.empty() ? path : MakeLegalPath(first, LegalWin32Compat);
  }
  if (!IsLocalSmbOrNfs(path))
    return path;

  // Noted before the split, since the rebuilt path gets no separator after its last part; it is
  // put back at the end.
  const bool trailingSlash = PathUtils::HasSlashAtEnd(path);
  const std::vector<std::string> parts = PathUtils::SplitPath(path);
  if (parts.empty())
    return path;

  const char separator = PathUtils::IsDOSPath(path) ? '\\' : '/';
  // The first part is copied uncleaned, and gets a separator only if it does not end in one.
  std::string result = parts.front();
  if (result.empty() || (result.back() != '/' && result.back() != '\\'))
    result += separator;
  for (size_t i = 1; i < parts.size(); ++i)
  {
    // Parts are cleaned one at a time, so the separators between them are never treated as part of
    // a name.
    result += MakeLegalFileName(parts[i], legalType);
    if (i + 1 < parts.size())
      result += separator;
  }
  if (trailingSlash)
    PathUtils::AddSlashAtEnd(result);
  return result;
}

bool CUtil::CreateDirectoryExA(const std::string& path)
{
  // Comes before the check of the path type, so an existing folder of any type gives true.
  if (XFILE::CDirectory::Exists(path))
    return true;

  if (!IsLocalSmbOrNfs(path))
  {
    // Logged in redacted form, because a URL can carry a user name and password.
    CLog::Log(LOGERROR, "%s called with an unsupported path: %s", "CUtil::CreateDirectoryExA",
              CURL::GetRedacted(path).c_str());
    return false;
  }

  const std::vector<std::string> parts = PathUtils::SplitPath(path);
  if (parts.empty())
    return false;

  std::string folder = parts.front();
  PathUtils::AddSlashAtEnd(folder);
  for (size_t i = 1; i < parts.size(); ++i)
  {
    folder = PathUtils::AddFileToFolder(folder, parts[i]);
    // Parents are created before their children. The results are ignored, as the upper folders
    // often exist already; the check after the loop decides.
    XFILE::CDirectory::Create(folder);
  }
  return XFILE::CDirectory::Exists(path);
}

bool CUtil::SupportsWriteFileOperations(const std::string& path)
{
  if (PathUtils::IsHD(path) || PathUtils::IsSmb(path))
    return true;
  if (TextUtils::StartsWithNoCase(path, "pvr://recording"))
    return XFILE::CPVRDirectory::IsWritablePath(path);
  if (PathUtils::IsNfs(path) || PathUtils::IsDAV(path))
    return true;
  if (PathUtils::IsStack(path))
  {
    const std::string first = XFILE::CStackDirectory::GetFirstStackedFile(path);
    // A stack answers for its first file. The comparison with the path itself prevents endless
    // recursion.
    return !first.empty() && first != path && SupportsWriteFileOperations(first);
  }
  if (PathUtils::IsMultiPath(path))
  {
    std::vector<std::string> paths;
    if (!::GetServices<PathServices>()->getMultiPaths(path, paths))
      return false;
    for (const std::string& member : paths)
    {
      // One writable member is enough. The multi-path itself is skipped, as asking about it again
      // would not end.
      if (member != path && SupportsWriteFileOperations(member))
        return true;
    }
  }
  return false;
}

std::string CUtil::GetNextFilename(const std::string& fileNameTemplate, int max)
{
  if (fileNameTemplate.find("%03d") == std::string::npos)
    return "";

  const std::string folder = PathUtils::GetDirectory(fileNameTemplate);
  const std::string extension = PathUtils::GetExtension(fileNameTemplate);
  CFileItemList items;
  // A folder that cannot be listed holds no known names, so number 000 is returned at once,
  // whatever max is.
  if (!XFILE::CDirectory::GetDirectory(folder, items, extension, XFILE::LIST_NO_FILE_FOLDERS))
    return FillNumber(fileNameTemplate, "%03d", 3, 0);

  // One listing serves all the look-ups, of which there can be max + 1. If 000 and 001 are taken,
  // the result carries 002.
  items.SetFastLookup(true);
  for (int i = 0; i <= max; ++i)
  {
    std::string name = FillNumber(fileNameTemplate, "%03d", 3, i);
    if (!items.Contains(name))
      return name;
  }
  return "";
}

std::string CUtil::GetNextFolderName(const std::string& folderNameTemplate)
{
  if (folderNameTemplate.find("%04d") == std::string::npos)
    return "";

  for (int i = 0; i <= 9999; ++i)
  {
    std::string name = FillNumber(folderNameTemplate, "%04d", 4, i);
    // Asks the file system for each number instead of listing the folder, and stops at the first
    // free one. The name is only found; nothing is created.
    if (!XFILE::CFile::Exists(name) && !XFILE::CDirectory::Exists(name))
      return name;
  }
  return "";
}
