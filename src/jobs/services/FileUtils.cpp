#include "jobs/services/FileUtils.h"

#include "commands/CallerRule.h"
#include "core/DateTime.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "filesystem/File.h"
#include "filesystem/protocols/StackDirectory.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/MediaSource.h"
#include "jobs/services/FileOperationJob.h"
#include "jobs/services/FileUtilsServices.h"
#include "paths/PathServices.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <sys/stat.h>
#include <vector>

namespace
{
// Libraries, playlists and skins that remote clients may always see. Not
// the add-ons' data: their settings files hold the passwords typed into
// them, and a client that asks for no password would read them.
constexpr const char* RemoteRoots[] = {
    "virtualpath://upnproot/",
    "musicdb://",
    "videodb://",
    "library://video",
    "library://music",
    "sources://video",
    "special://musicplaylists",
    "special://profile/playlists",
    "special://videoplaylists",
    "special://skin",
    "addons://sources",
    "upnp://",
    "plugin://",
};

bool IsInsideArchive(const CURL& url)
{
  return (url.IsProtocol("zip") || url.IsProtocol("rar") || url.IsProtocol("apk")) &&
         !url.GetFileName().empty();
}

// A ".." step, plain or URL-encoded, left after the canonical form would
// climb out of the root that a prefix test admitted.
bool ClimbsOut(const std::string& path)
{
  for (const std::string& text : {path, CURL::Decode(path)})
  {
    size_t from = 0;
    while (from <= text.size())
    {
      const size_t end = text.find_first_of("/\\", from);
      const size_t stop = end == std::string::npos ? text.size() : end;
      if (text.compare(from, stop - from, "..") == 0)
        return true;
      if (end == std::string::npos)
        break;
      from = end + 1;
    }
  }
  return false;
}
} // namespace

bool CFileUtils::DeleteItem(const std::shared_ptr<CFileItem>& item, bool force)
{
  if (!item || item->IsParentFolder())
    return false;

  if (!force)
  {
    if (IYesNoDialog* dialog = ::GetServices<FileUtilsServices>()->getYesNoDialog())
    {
      const auto strings = ::GetServices<LocalizedStringServices>();
      dialog->SetHeading(strings->getLocalizedString(122));
      dialog->SetLine(0, strings->getLocalizedString(125));
      dialog->SetLine(1, CURL(item->GetPath()).GetWithoutUserDetails());
      dialog->SetLine(2, "");
      dialog->Open();
      if (!dialog->IsConfirmed())
        return false;
    }
  }

  CFileItemList items;
  auto copy = std::make_shared<CFileItem>(*item);
  copy->Select(true);
  items.Add(copy);

  CFileOperationJob job(CFileOperationJob::Delete, items, "");
  return job.DoWork();
}

bool CFileUtils::DeleteItem(const std::string& path, bool force)
{
  const bool isFolder = !path.empty() && (path.back() == '/' || path.back() == '\\');
  auto item = std::make_shared<CFileItem>(path, isFolder);
  item->Select(true);
  return DeleteItem(item, force);
}

bool CFileUtils::IsSingleName(const std::string& name)
{
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\") == std::string::npos;
}

bool CFileUtils::RenameFile(const std::string& path)
{
  std::string oldPath = path;
  PathUtils::RemoveSlashAtEnd(oldPath);
  const std::string oldName = PathUtils::GetFileName(oldPath);
  const std::string folder = PathUtils::GetDirectory(oldPath);

  std::string newName = oldName;
  if (!::GetServices<FileUtilsServices>()->showKeyboardInput(
          newName, ::GetServices<LocalizedStringServices>()->getLocalizedString(16013), false))
    return false;
  if (!IsSingleName(newName))
  {
    CLog::Log(LOGWARNING, "FileUtils: refused the new name \"%s\" for %s", newName.c_str(),
              CURL::GetRedacted(oldPath).c_str());
    return false;
  }

  const std::string newPath = PathUtils::AddFileToFolder(folder, newName);
  CLog::Log(LOGINFO, "FileUtils: rename %s->%s\n", CURL::GetRedacted(oldPath).c_str(),
            CURL::GetRedacted(newPath).c_str());

  if (!PathUtils::IsMultiPath(oldPath))
    return XFILE::CFile::Rename(oldPath, newPath);

  // A multi-path folder is renamed in each of its members.
  std::vector<std::string> members;
  if (!::GetServices<PathServices>()->getMultiPaths(path, members))
    return false;
  bool renamed = false;
  for (const std::string& member : members)
  {
    std::string memberPath = member;
    PathUtils::RemoveSlashAtEnd(memberPath);
    const std::string newMember = PathUtils::AddFileToFolder(PathUtils::GetDirectory(memberPath),
                                                             newName);
    if (XFILE::CFile::Rename(member, newMember))
      renamed = true;
  }
  return renamed;
}

namespace
{
// The path as written lies in a source a client reaches. `roots` gets the
// source's paths, for the check of where it really lies.
bool InSharedSourceAsWritten(const std::string& realPath, std::vector<std::string>* roots)
{
  const auto files = ::GetServices<FileUtilsServices>();
  for (const char* type : CCallerRule::ClientSourceTypes)
  {
    CMediaSource source;
    if (files->getMatchingSource(type, realPath, source) &&
        CCallerRule::ClientReachesSource(source.allowSharing,
                                         source.hasLock == CMediaSource::LockStateLocked))
    {
      if (roots != nullptr)
      {
        roots->push_back(source.path);
        roots->insert(roots->end(), source.paths.begin(), source.paths.end());
      }
      return true;
    }
  }
  return false;
}

// The path as written lies where remote clients may go. `roots` gets the
// folders that admitted it (the playlists folder, the source's paths), for
// the check of where it really lies.
bool AllowedAsWritten(const std::string& realPath, std::vector<std::string>* roots)
{
  for (const char* root : RemoteRoots)
  {
    if (TextUtils::StartsWithNoCase(realPath, root))
      return true;
  }

  const auto files = ::GetServices<FileUtilsServices>();
  std::string playlists = files->getPlaylistsPath();
  PathUtils::RemoveSlashAtEnd(playlists);
  // The folder itself and what lies in it, not a sibling whose name merely
  // begins with the folder's.
  if (!playlists.empty() && TextUtils::StartsWithNoCase(realPath, playlists.c_str()) &&
      (realPath.size() == playlists.size() || realPath[playlists.size()] == '/' ||
       realPath[playlists.size()] == '\\'))
  {
    if (roots != nullptr)
      roots->push_back(playlists);
    return true;
  }
  return InSharedSourceAsWritten(realPath, roots);
}

// The local file a path names, without a final separator: an archive lies
// where its file does, a "file://" URL names its path. False for a path that
// is not local; special paths are the program's own places and stay as they
// are, but a source's root may be one (`translate`).
bool LocalForm(const std::string& path, bool translate, std::string& local)
{
  local = translate ? ::GetServices<PathServices>()->translatePath(path) : path;
  for (CURL url(local); (url.IsProtocol("zip") || url.IsProtocol("rar") || url.IsProtocol("apk")) &&
                        !url.GetHostName().empty();
       url = CURL(local))
    local = url.GetHostName();
  if (TextUtils::StartsWithNoCase(local, "file://"))
    local = "/" + CURL(local).GetFileName();
  if (local.empty() || local[0] != '/')
    return false;
  local = std::filesystem::path(local).lexically_normal().string();
  PathUtils::RemoveSlashAtEnd(local);
  if (local.empty())
    local = "/";
  return true;
}

// Where a local file really lies: its links resolved as far as it exists.
// Empty when that cannot be told.
std::string Resolved(const std::string& local)
{
  std::error_code error;
  std::string resolved = std::filesystem::weakly_canonical(local, error).string();
  if (error)
    return std::string();
  PathUtils::RemoveSlashAtEnd(resolved);
  return resolved.empty() ? "/" : resolved;
}

bool IsWithin(const std::string& path, const std::string& root)
{
  if (root.empty() || path.compare(0, root.size(), root) != 0)
    return false;
  return path.size() == root.size() || root.back() == '/' || path[root.size()] == '/';
}

// A real local path lies in the real folder of one of the roots (a root may
// itself be a link, or a special path).
bool WithinWhereARootLeads(const std::string& resolved, const std::vector<std::string>& roots)
{
  for (const std::string& root : roots)
  {
    std::string rootLocal;
    if (!LocalForm(root, true, rootLocal))
      continue;
    const std::string resolvedRoot = Resolved(rootLocal);
    if (!resolvedRoot.empty() && IsWithin(resolved, resolvedRoot))
      return true;
  }
  return false;
}

// A path admitted as written also really lies there: a link on the way
// (a folder or file linked from inside a shared source) leads nowhere else.
// `admits` is the rule that admitted it as written.
bool StaysWhereAdmitted(const std::string& realPath, const std::vector<std::string>& roots,
                        bool (*admits)(const std::string&, std::vector<std::string>*))
{
  std::string local;
  if (!LocalForm(realPath, false, local))
    return true;
  const std::string resolved = Resolved(local);
  if (resolved.empty())
    return false;
  if (resolved == local)
    return true;
  // Another place the same rule admits, or the admitting root's own place
  // (a source may itself be a link).
  return admits(resolved, nullptr) || WithinWhereARootLeads(resolved, roots);
}

// The path with the lexical real-path rules, and a file inside an archive
// as the archive itself: a member is as visible as the archive. The archive
// path is part of the URL, so every step is shorter and the loop ends.
std::string ArchiveFreeRealPath(const std::string& path)
{
  std::string realPath = PathUtils::GetRealPath(path);
  for (CURL url(realPath); IsInsideArchive(url); url = CURL(realPath))
    realPath = url.GetHostName();
  return realPath;
}

// The path admitted by the rule, as written and where it really lies.
bool AdmittedWhereItLies(const std::string& path,
                         bool (*admits)(const std::string&, std::vector<std::string>*))
{
  const std::string realPath = ArchiveFreeRealPath(path);
  if (ClimbsOut(realPath))
    return false;
  std::vector<std::string> roots;
  return admits(realPath, &roots) && StaysWhereAdmitted(realPath, roots, admits);
}
} // namespace

bool CFileUtils::RemoteAccessAllowed(const std::string& path)
{
  return AdmittedWhereItLies(path, &AllowedAsWritten);
}

bool CFileUtils::LeavesThroughLink(const std::string& path)
{
  const std::string realPath = ArchiveFreeRealPath(path);
  std::vector<std::string> roots;
  return !ClimbsOut(realPath) && AllowedAsWritten(realPath, &roots) &&
         !StaysWhereAdmitted(realPath, roots, &AllowedAsWritten);
}

bool CFileUtils::IsClientReadable(const std::string& path)
{
  // A ".." as the client wrote it is refused before any form is made of it.
  return !path.empty() && !ClimbsOut(path) && RemoteAccessAllowed(path);
}

bool CFileUtils::IsInSharedSource(const std::string& path)
{
  return !path.empty() && !ClimbsOut(path) && CURL::IsFullPath(path) &&
         AdmittedWhereItLies(path, &InSharedSourceAsWritten);
}

namespace
{
// The source of some kind that holds the path, as the sources' own test
// picks it (the longest match), is locked.
bool HeldByALockedSource(const std::string& path)
{
  const auto files = ::GetServices<FileUtilsServices>();
  for (const char* type : CCallerRule::ClientSourceTypes)
  {
    CMediaSource source;
    if (files->getMatchingSource(type, path, source) &&
        source.hasLock == CMediaSource::LockStateLocked)
      return true;
  }
  return false;
}
} // namespace

bool CFileUtils::IsInLockedSource(const std::string& path)
{
  const std::vector<std::string> lockedRoots =
      ::GetServices<FileUtilsServices>()->getLockedSourcePaths();
  if (lockedRoots.empty())
    return false;
  std::vector<std::string> parts;
  if (!PathUtils::IsStack(path) || !XFILE::CStackDirectory::GetPaths(path, parts))
    parts = {path};
  for (const std::string& part : parts)
  {
    const std::string realPath = ArchiveFreeRealPath(part);
    std::string local;
    if (!LocalForm(realPath, false, local))
    {
      if (ClimbsOut(realPath) || HeldByALockedSource(realPath))
        return true;
      continue;
    }
    const std::string resolved = Resolved(local);
    if (HeldByALockedSource(local) || (!resolved.empty() && HeldByALockedSource(resolved)))
      return true;
    // A locked source whose folder is a link holds what lies where it leads.
    if (WithinWhereARootLeads(resolved.empty() ? local : resolved, lockedRoots))
      return true;
  }
  return false;
}

CDateTime CFileUtils::GetModificationDate(const std::string& path, bool useLatestDate)
{
  if (path.empty())
  {
    CLog::Log(LOGDEBUG, "%s empty strFileNameAndPath variable", "CFileUtils::GetModificationDate");
    return CDateTime();
  }

  try
  {
    std::string file = path;
    if (PathUtils::IsStack(file))
      file = XFILE::CStackDirectory::GetFirstStackedFile(file);
    if (PathUtils::IsInArchive(file))
      file = CURL(file).GetHostName();

    struct stat buffer;
    if (XFILE::CFile::Stat(file, &buffer) != 0)
      return CDateTime();
    const time_t modified = buffer.st_mtime;
    const time_t changed = buffer.st_ctime;
    if (modified == 0 && changed == 0)
      return CDateTime();

    // The fine clock: file times can run ahead of the coarse one that
    // time() reads, which made a file changed this instant look future.
    timespec clock{};
    clock_gettime(CLOCK_REALTIME, &clock);
    const time_t now = clock.tv_sec;
    time_t chosen = 0;
    if (!useLatestDate)
    {
      chosen = modified == 0 || modified > now ? changed : modified;
    }
    else
    {
      chosen = std::max(modified, changed);
      if (chosen > now)
        chosen = std::min(modified, changed);
    }
    if (chosen > now)
      return CDateTime();

    tm local{};
    if (localtime_r(&chosen, &local) == nullptr)
      return CDateTime();
    CDateTime date;
    date = local;
    return date;
  }
  catch (...)
  {}
  CLog::Log(LOGERROR, "%s unable to extract modification date for file (%s)",
            "CFileUtils::GetModificationDate", CURL::GetRedacted(path).c_str());
  return CDateTime();
}
