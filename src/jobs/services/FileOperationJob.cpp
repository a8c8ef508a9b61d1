/*
 * Copies, moves, replaces and deletes selected items in two phases. DoProcess and DoProcessFolder
 * call each other to walk the folders and append weighted steps to a flat list, and DoWork then
 * executes the list in order. Nothing on disk is changed while planning, so a plan that fails
 * leaves everything as it was. The weights turn finished steps and copy callbacks into one
 * percentage for the whole job. Links to folders and two names for one entry are checked
 * throughout, because treating them as ordinary folders would destroy data elsewhere.
 */
#include "jobs/services/FileOperationJob.h"

#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Util.h"
#include "filesystem/Directory.h"
#include "filesystem/FileDirectoryFactory.h"
#include "filesystem/IDirectory.h"
#include "filesystem/LocalLinks.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "jobs/ProgressJobServices.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace
{

bool IsLocalPath(const std::string& path)
{
  return !path.empty() && path[0] == '/';
}

// The device of the path, or of its nearest existing ancestor for a target that
// is only created later in the same job.
bool DeviceOf(std::string path, dev_t& device)
{
  // For "/mnt/a/new/sub" with only "/mnt/a" present, the loop tries the full path, then
  // "/mnt/a/new", then "/mnt/a", and reports the device of that last one.
  while (!path.empty())
  {
    struct stat buffer;
    if (::stat(path.c_str(), &buffer) == 0)
    {
      device = buffer.st_dev;
      return true;
    }
    while (path.size() > 1 && path.back() == '/')
      path.pop_back();
    const size_t slash = path.find_last_of('/');
    // The root and a name without a slash have no parent left to try.
    if (slash == std::string::npos || path == "/")
      return false;
    path.resize(slash == 0 ? 1 : slash);
  }
  return false;
}

// Two local names of one file or folder: copying onto it would first delete it,
// a move would delete it after the copy, and a replace would empty the source.
bool IsSameLocalEntry(const std::string& source, const std::string& target)
{
  // Device and inode numbers are comparable only for local files, so any other protocol on either
  // side means the entries are not treated as the same.
  for (const std::string* path : {&source, &target})
  {
    const CURL url(*path);
    if (!url.GetProtocol().empty() && !url.IsProtocol("special") && !url.IsProtocol("file"))
      return false;
  }
  struct stat a;
  struct stat b;
  if (XFILE::CFile::Stat(source, &a) != 0 || XFILE::CFile::Stat(target, &b) != 0)
    return false;
  // Inode 0 is taken as no identity; two entries that both report it must not match.
  return a.st_ino != 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
// A local link to a folder: listing it lists the folder it points to, so
// deleting or moving its contents would empty a folder outside the tree.
bool IsLocalFolderLink(const std::string& path)
{
  struct stat target;
  return XFILE::IsLocalLink(path) && XFILE::CFile::Stat(path, &target) == 0 &&
         S_ISDIR(target.st_mode);
}

// Copies over a file of the same name through a sibling first: the copy
// deletes what it writes to before it starts and again when it fails or is
// cancelled, which would lose the older file with the new one unfinished.
bool CopyKeepingTarget(const std::string& source, const std::string& target,
                       XFILE::IFileCallback* callback, void* context)
{
  // With nothing to preserve, the copy can write straight to its final name.
  if (!XFILE::CFile::Exists(target, false))
    return XFILE::CFile::Copy(source, target, callback, context);
  std::string partial;
  // Looks for a free sibling name: "a.txt.partial", then "a.txt.partial1" up to "a.txt.partial99".
  // If all 100 are taken, the copy fails before anything is written.
  for (int i = 0; i < 100 && partial.empty(); ++i)
  {
    const std::string candidate = target + ".partial" + (i > 0 ? std::to_string(i) : "");
    if (!XFILE::CFile::Exists(candidate, false))
      partial = candidate;
  }
  if (partial.empty() || !XFILE::CFile::Copy(source, partial, callback, context))
    return false;
  // The old file goes only once the new one is complete beside it. If it cannot be deleted, the
  // finished copy is discarded and the old file stays in place.
  if (!XFILE::CFile::Delete(target))
  {
    XFILE::CFile::Delete(partial);
    return false;
  }
  if (XFILE::CFile::Rename(partial, target))
    return true;
  // The old file is already gone at this point, so the partial file is the only copy at the
  // destination and is kept under its temporary name.
  CLog::Log(LOGERROR, "FileManager: the copy of %s was kept as %s",
            CURL::GetRedacted(source).c_str(), CURL::GetRedacted(partial).c_str());
  return false;
}
} // namespace

CFileOperationJob::CFileOperationJob(FileOperationKind kind, const CFileItemList& items,
                                     const std::string& destination, bool displayProgress,
                                     int heading, int line)
    : m_displayProgress(displayProgress), m_heading(heading), m_line(line)
{
  SetFileOperation(kind, items, destination);
}

// Takes over new copies of the items, so the job does not share item objects with the caller's
// list. The list's own path is kept as well, because DoProcess checks it for UPnP.
void CFileOperationJob::SetFileOperation(FileOperationKind kind, const CFileItemList& items,
                                         const std::string& destination)
{
  m_kind = kind;
  m_destination = destination;
  m_items.Clear();
  m_items.SetPath(items.GetPath());
  for (int i = 0; i < items.Size(); ++i)
    m_items.Add(std::make_shared<CFileItem>(*items.Get(i)));
}

bool CFileOperationJob::DoWork()
{
  // A lent dialog takes the place of a background bar. If no bar is available either, the job runs
  // without a display.
  if (m_displayProgress && GetProgressDialog() == nullptr)
  {
    if (IProgressBarHandle* bar = ::GetServices<ProgressJobServices>()->getProgressBar(
            GetActionString(m_kind)))
      SetProgressIndicators(bar, nullptr, GetUpdateProgress(), GetUpdateInformation());
  }

  FileOperationList operations;
  int64_t totalWeight = 0;
  bool success = DoProcess(m_kind, m_items, m_destination, operations, totalWeight);

  if (success && !operations.empty() && totalWeight > 0)
  {
    // Percent per unit of weight: a total of 200 gives 0.5, so a step of weight 50 advances the
    // progress by 25.
    const double weightUnit = 100.0 / static_cast<double>(totalWeight);
    double current = 0.0;
    for (CFileOperation& operation : operations)
    {
      // The first failed or cancelled step ends the job. Steps already carried out are not undone.
      if (!operation.ExecuteOperation(this, current, weightUnit))
      {
        success = false;
        break;
      }
    }
  }

  MarkFinished();
  return success;
}

// Plans one level of a listing and recurses through DoProcessFolder for folders. The order of the
// appended steps matters: a folder is created before its contents are written and removed after
// its contents are gone. A false result abandons the whole plan.
bool CFileOperationJob::DoProcess(FileOperationKind kind, const CFileItemList& items,
                                  const std::string& destination, FileOperationList& operations,
                                  int64_t& totalWeight)
{
  for (int i = 0; i < items.Size(); ++i)
  {
    const CFileItemPtr item = items.Get(i);
    if (!item || !item->IsSelected())
      continue;

    std::string path = item->GetPath();
    // With the trailing slash left on, a folder path would yield an empty file name.
    PathUtils::RemoveSlashAtEnd(path);
    std::string name = PathUtils::GetFileName(path);

    // UPnP paths are object ids; the label is the name the user sees.
    if (PathUtils::IsUPnP(items.GetPath()) || PathUtils::IsUPnP(item->GetPath()))
    {
      name = item->GetLabel();
      if (!item->m_bIsFolder && !PathUtils::HasExtension(name))
        name += PathUtils::GetExtension(item->GetPath());
      name = CUtil::MakeLegalFileName(name, CUtil::LegalWin32Compat);
    }

    // Deletions have no destination, so their target stays empty and the containment check below
    // is skipped.
    const std::string target = destination.empty() ? std::string()
                                                   : PathUtils::ChangeBasePath(
                                                         item->GetPath(), name, destination, true);
    // The name comes from a listing, which may be a remote server's or an
    // archive's: decoded, it must not lead out of the destination.
    if (!destination.empty() && !PathUtils::IsInsideFolder(target, destination))
    {
      CLog::Log(LOGERROR, "FileManager: %s would be written outside %s, not copied",
                CURL::GetRedacted(item->GetPath()).c_str(), CURL::GetRedacted(destination).c_str());
      return false;
    }

    if (!item->m_bIsFolder)
    {
      AddFileOperation(kind, item->GetPath(), target, operations, totalWeight);
      continue;
    }

    // A folder moved onto itself is in place already; taking it apart would
    // remove its empty folders, and the folder itself when nothing else is
    // in it.
    if (kind == Move && IsSameLocalEntry(item->GetPath(), target))
      continue;

    const bool deleting = kind == Delete || kind == DeleteFolder;
    if (IsLocalFolderLink(item->GetPath()))
    {
      // The link goes, never what it points to.
      // Without the slash, or the system would resolve the link.
      std::string linkTarget = target;
      PathUtils::RemoveSlashAtEnd(linkTarget);
      // Within one file system the link itself can be renamed, which leaves the folder it points
      // to untouched.
      if (deleting || (kind == Move && CanRename(path, linkTarget)))
      {
        AddFileOperation(deleting ? Delete : Move, path, linkTarget, operations, totalWeight);
        continue;
      }
      // A link that cannot be renamed becomes a real folder at the destination. Its contents are
      // planned as Copy, not Move, so the files in the linked folder survive, and only the link is
      // deleted at the end.
      if (kind == Move)
      {
        operations.emplace_back(CreateFolder, target, std::string(), 1);
        totalWeight += 1;
        if (!DoProcessFolder(Copy, item->GetPath(), target, operations, totalWeight))
          return false;
        AddFileOperation(Delete, path, std::string(), operations, totalWeight);
        continue;
      }
    }
    const bool replacingLink = kind == Replace && !IsSameLocalEntry(item->GetPath(), target) &&
                               IsLocalFolderLink(target);
    // The target link is removed before the new folder is created in its place; otherwise the
    // copies would be written into the folder it points to.
    if (replacingLink)
    {
      std::string linkPath = target;
      PathUtils::RemoveSlashAtEnd(linkPath);
      AddFileOperation(Delete, linkPath, std::string(), operations, totalWeight);
    }
    if (!deleting)
    {
      operations.emplace_back(CreateFolder, target, std::string(), 1);
      totalWeight += 1;
    }
    // Replacing a real folder first queues the deletion of its old contents; the folder itself
    // stays. This is skipped when source and target are the same folder, since the source would be
    // emptied.
    if (kind == Replace && !replacingLink && XFILE::CDirectory::Exists(target) &&
        !IsSameLocalEntry(item->GetPath(), target))
      DoProcessFolder(Delete, target, std::string(), operations, totalWeight);
    // Replace continues as Copy below this level, because the old contents of the target are
    // already queued for deletion.
    if (!DoProcessFolder(kind == Replace ? Copy : kind, item->GetPath(), target, operations,
                         totalWeight))
      return false;
    // A stack lists its parts; with them gone there is no folder to remove.
    if (deleting && !PathUtils::IsStack(item->GetPath()))
    {
      // Queued after the contents. For a move, DoProcessFolder appends the corresponding step
      // itself.
      operations.emplace_back(DeleteFolder, item->GetPath(), std::string(), 1);
      totalWeight += 1;
    }
  }
  return true;
}

bool CFileOperationJob::DoProcessFolder(FileOperationKind kind, const std::string& folderPath,
                                        const std::string& target, FileOperationList& operations,
                                        int64_t& totalWeight)
{
  // An archive or disc image shown as a folder is copied as what it is, not
  // taken apart.
  CFileItem folderItem(folderPath, false);
  const std::unique_ptr<XFILE::IFileDirectory> fileDirectory(
      XFILE::CFileDirectoryFactory::Create(folderItem.GetURL(), &folderItem, ""));
  if (fileDirectory)
    return true;

  CFileItemList listing;
  // Hidden entries are included, because a folder with leftovers in it could not be removed after
  // a move or deletion.
  bool success = XFILE::CDirectory::GetDirectory(
      folderPath, listing, "", XFILE::LIST_NO_FILE_FOLDERS | XFILE::LIST_KEEP_HIDDEN, false);
  if (success)
  {
    // DoProcess skips unselected items, and everything inside a chosen folder belongs to the
    // operation.
    for (int i = 0; i < listing.Size(); ++i)
      listing.Get(i)->Select(true);
    success = DoProcess(kind, listing, target, operations, totalWeight);
  }
  if (!success)
  {
    CLog::Log(LOGERROR, "FileManager: error while processing folder: %s",
              CURL::GetRedacted(folderPath).c_str());
    return false;
  }

  if (kind == Move)
  {
    // Comes after the steps for the contents, so the source folder is empty by the time it is
    // removed.
    operations.emplace_back(DeleteFolder, folderPath, std::string(), 1);
    totalWeight += 1;
  }
  return true;
}

void CFileOperationJob::AddFileOperation(FileOperationKind kind, const std::string& source,
                                         const std::string& target, FileOperationList& operations,
                                         int64_t& totalWeight)
{
  // Steps that transfer data weigh their size in bytes plus one, so an empty file still counts:
  // copying 999 bytes weighs 1000. Renames, deletions and files whose size cannot be read weigh 1.
  int64_t weight = 1;
  if (kind == Copy || kind == Replace || (kind == Move && !CanRename(source, target)))
  {
    struct stat buffer;
    if (XFILE::CFile::Stat(source, &buffer) == 0)
      weight = static_cast<int64_t>(buffer.st_size) + 1;
  }
  operations.emplace_back(kind, source, target, weight);
  totalWeight += weight;
}

// Decides both the weight of a move at planning time and how it is executed. A false answer leads
// to copying and deleting, so doubtful cases answer false.
bool CFileOperationJob::CanRename(const std::string& source, const std::string& target)
{
  // A drive letter names the drive.
  if (source.size() > 1 && source[1] == ':')
    return !target.empty() && source[0] == target[0];

  // Local paths are on one drive when they are on one file system.
  if (!IsLocalPath(source) || !IsLocalPath(target))
    return false;
  dev_t sourceDevice = 0;
  dev_t targetDevice = 0;
  // Both devices must be known; a failed lookup must not pass as a match of the two initial zeros.
  return DeviceOf(source, sourceDevice) && DeviceOf(target, targetDevice) &&
         sourceDevice == targetDevice;
}

// Two jobs are equal when kind, destination and items agree, with the items in the same order and
// with the same selection. Heading, line and display settings do not count.
bool CFileOperationJob::operator==(const CJob* job) const
{
  if (!job || std::strcmp(GetType(), job->GetType()) != 0)
    return false;
  const auto* other = dynamic_cast<const CFileOperationJob*>(job);
  if (!other)
    return false;
  if (m_kind != other->m_kind || m_destination != other->m_destination ||
      m_items.Size() != other->m_items.Size())
    return false;
  for (int i = 0; i < m_items.Size(); ++i)
  {
    const CFileItemPtr mine = m_items.Get(i);
    const CFileItemPtr theirs = other->m_items.Get(i);
    if (mine->GetPath() != theirs->GetPath() || mine->IsSelected() != theirs->IsSelected())
      return false;
  }
  return true;
}

std::string CFileOperationJob::GetActionString(int kind)
{
  const auto strings = ::GetServices<LocalizedStringServices>();
  switch (kind)
  {
    case Copy:
    case Replace:
      return strings->getLocalizedString(115);
    case Move:
      return strings->getLocalizedString(116);
    case Delete:
    case DeleteFolder:
      return strings->getLocalizedString(117);
    case CreateFolder:
      return strings->getLocalizedString(119);
    default:
      return "";
  }
}

CFileOperationJob::CFileOperation::CFileOperation(FileOperationKind kind, const std::string& source,
                                                  const std::string& target, int64_t weight)
    : m_kind(kind), m_source(source), m_target(target), m_weight(weight)
{}

// Carries out one planned step and advances current by its weight. Being cancelled beforehand
// returns false just like a failure, which is how DoWork learns to stop.
bool CFileOperationJob::CFileOperation::ExecuteOperation(CFileOperationJob* job, double& current,
                                                         double weightUnit)
{
  // Stored in the job because OnFileCallback shows the name again, with the speed, while the file
  // is being copied.
  job->m_currentFile = CURL(m_source).GetFileNameWithoutPath();
  job->m_currentOperation = GetActionString(m_kind);

  if (job->ShouldCancel(static_cast<unsigned int>(current), 100))
    return false;

  job->SetText(job->m_currentFile);

  // Lives on the stack for the duration of the copy and reaches OnFileCallback as its untyped
  // context pointer.
  CopyProgressContext context{job, current, weightUnit};
  bool success = false;
  switch (m_kind)
  {
    case Copy:
    case Replace:
      // A file copied onto itself is already in place and counts as done.
      success = IsSameLocalEntry(m_source, m_target) ||
                CopyKeepingTarget(m_source, m_target, this, &context);
      break;
    case Move:
      if (IsSameLocalEntry(m_source, m_target))
        success = true;
      else if (CanRename(m_source, m_target))
        success = XFILE::CFile::Rename(m_source, m_target);
      else
        success = CopyKeepingTarget(m_source, m_target, this, &context) &&
                  XFILE::CFile::Delete(m_source);
      break;
    case Delete:
      success = XFILE::CFile::Delete(m_source);
      break;
    case CreateFolder:
      success = XFILE::CDirectory::Create(m_source);
      break;
    case DeleteFolder:
      success = XFILE::CDirectory::Remove(m_source);
      break;
    default:
      CLog::Log(LOGERROR, "FileManager: unknown operation");
      break;
  }

  current += static_cast<double>(m_weight) * weightUnit;
  return success;
}

bool CFileOperationJob::CFileOperation::OnFileCallback(void* pContext, int ipercent, float avgSpeed)
{
  auto* context = static_cast<CopyProgressContext*>(pContext);
  CFileOperationJob* job = context->job;

  // Adds the finished share of this file to the progress before it: with 50 percent done, a unit
  // of 0.25 and a weight of 100, a file at 40 percent gives 50 + 10 = 60.
  const double percent = ipercent * context->weightUnit * static_cast<double>(m_weight) / 100.0 +
                         context->current;

  // Units are decimal: 2500000 shows as "2.5 MB/s" and 500000 as "500.0 KB/s".
  if (avgSpeed > 1000000.0f)
    job->m_avgSpeed = TextUtils::Format("%.1f MB/s", avgSpeed / 1000000.0);
  else
    job->m_avgSpeed = TextUtils::Format("%.1f KB/s", avgSpeed / 1000.0);

  job->SetText(TextUtils::Format("%s (%s)", job->m_currentFile.c_str(), job->m_avgSpeed.c_str()));

  // A false result asks the running copy to stop; the same call also updates the displayed
  // percentage.
  return !job->ShouldCancel(static_cast<unsigned int>(percent), 100);
}
