/*
 * Takes one add-on from its repository entry to an enabled add-on on disk. DoWork settles where
 * the files come from: an unpacked folder, a package that is fetched and checked, or a repository
 * that installs through its own plugin. InstallFrom then brings in missing dependencies and places
 * the folder, after which DoWork has the manager scan again and enables the result. A failure is
 * told through ReportFailure, which also marks the job finished, so the code after it just returns
 * false.
 */
#include "addons/repository/AddonInstallJob.h"

#include "addons/AddonDatabase.h"
#include "addons/AddonMgr.h"
#include "addons/repository/AddonEvents.h"
#include "addons/repository/AddonInstaller.h"
#include "core/Log.h"
#include "core/MD5.h"
#include "core/TextUtils.h"
#include "dialogs/GUIDialogOK.h"
#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "filesystem/protocols/ZipManager.h"
#include "items/FileItem.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "settings/Settings.h"

#include <chrono>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace ADDON;

namespace
{

constexpr const char* MetadataAddon = "vrin.metadata";

// The high byte of versionMadeBy names the system that wrote the entry; for Unix the upper 16 bits
// of externalAttributes hold the file mode. A mode of 0120777 masked with 0170000 gives 0120000, a
// symbolic link, while 0100644 gives 0100000, a plain file. For other writers those bits need not
// be a mode, so the answer is false.
bool IsLink(const ZipMemberInfo& member)
{
  constexpr uint16_t unixWriter = 3;
  constexpr uint32_t typeMask = 0170000;
  constexpr uint32_t linkType = 0120000;
  return (member.versionMadeBy >> 8) == unixWriter &&
         ((member.externalAttributes >> 16) & typeMask) == linkType;
}

// What the file system of the folder still takes; -1 when it cannot say.
int64_t FreeSpace(const std::string& folder)
{
  std::error_code error;
  const auto space = std::filesystem::space(CSpecialPaths::TranslatePath(folder), error);
  return error ? -1 : static_cast<int64_t>(space.available);
}

// Reads in pieces of 64 KiB, so that a large package is not held in memory whole. An open or read
// error gives "", which cannot equal the non-empty hash that DoWork compares it with.
std::string FileMD5(const std::string& path)
{
  XFILE::CFile file;
  if (!file.Open(path))
    return "";
  CMD5 md5;
  std::vector<char> buffer(64 * 1024);
  ssize_t read = 0;
  while ((read = file.Read(buffer.data(), buffer.size())) > 0)
    md5.Append(buffer.data(), static_cast<size_t>(read));
  return read < 0 ? "" : md5.GetDigest();
}

int64_t FileSize(const std::string& path)
{
  struct stat info
  {};
  return XFILE::CFile::Stat(path, &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
}

void OneItem(CFileItemList& items, const std::string& path, bool folder)
{
  auto item = std::make_shared<CFileItem>(path, folder);
  item->Select(true);
  items.Add(item);
}

} // namespace

CAddonInstallJob::CAddonInstallJob(const AddonPtr& addon, const RepositoryPtr& repository,
                                   const std::string& hash)
    : m_addon(addon), m_repository(repository), m_hash(hash)
{
  // m_update has to be settled before anything is placed: after the install the add-on is found
  // whether it was new or not.
  AddonPtr installed;
  m_update = addon &&
             CAddonMgr::GetInstance().GetAddon(addon->ID(), installed, ADDON_UNKNOWN, false);
}

// The add-on comes from the database, since it need not be installed yet, and its hash from the
// repository. addon may already be filled when false comes back, for example if the repository is
// not found, so callers must go by the result.
bool CAddonInstallJob::LookUpAddonAndHash(const std::string& addonId,
                                          const std::string& repositoryId, AddonPtr& addon,
                                          std::string& hash)
{
  CAddonDatabase database;
  if (!database.Open())
    return false;
  if (!database.GetAddon(addonId, addon) || !addon)
    return false;
  AddonPtr repository;
  if (!CAddonMgr::GetInstance().GetAddon(repositoryId, repository, ADDON_REPOSITORY, true))
    return false;
  const auto repo = std::dynamic_pointer_cast<CRepository>(repository);
  if (!repo)
    return false;
  hash = repo->GetAddonHash(addon);
  return true;
}

bool CAddonInstallJob::CheckPackage(const std::string& package, const std::string& addonId,
                                    std::string& root)
{
  // The id becomes a folder name, so it has to be a single path component: skin/a climbs out of
  // nothing, yet is refused for its slash.
  if (addonId.empty() || !PathUtils::IsContainedRelativePath(addonId) ||
      addonId.find_first_of("/\\") != std::string::npos)
    return false;
  const CURL archive = PathUtils::CreateArchivePath("zip", CURL(package), "");
  // A package fetched again under the same name within a second keeps its
  // modification time: the index of the old one must not answer.
  CZipManager::GetInstance().DropArchive(archive.Get());
  std::vector<ZipMemberInfo> members;
  if (!CZipManager::GetInstance().GetZipList(archive, members) || members.empty())
    return false;

  // The slash belongs to the prefix: for the id skin.a, a member skin.ab/x would match the bare id
  // but fails here.
  const std::string prefix = addonId + "/";
  int64_t total = 0;
  for (const ZipMemberInfo& member : members)
  {
    std::string name = member.name;
    TextUtils::Replace(name, '\\', '/');
    if (name.empty() || !PathUtils::IsContainedRelativePath(name) ||
        name.compare(0, prefix.size(), prefix) != 0 || IsLink(member))
      return false;
    total += member.uncompressedSize;
  }
  // Both limits count unpacked bytes, as a small archive can grow greatly. With 1 GiB free, a
  // package of 1.5 GiB is within MaxUnpackedSize but refused for the disk; when free is -1 the
  // fixed bound alone counts.
  const int64_t free = FreeSpace(AddonsFolder);
  if (total > MaxUnpackedSize || (free >= 0 && total > free))
    return false;

  // The directory listing must agree with the member names: one entry, a folder, called exactly as
  // the id. root is written only after that.
  CFileItemList items;
  if (!XFILE::CDirectory::GetDirectory(archive, items) || items.Size() != 1 ||
      !items[0]->m_bIsFolder)
    return false;
  std::string folder = items[0]->GetPath();
  PathUtils::RemoveSlashAtEnd(folder);
  if (PathUtils::GetFileName(folder) != addonId)
    return false;
  root = items[0]->GetPath();
  return true;
}

bool CAddonInstallJob::DoWork()
{
  const std::string id = m_addon->ID();
  SetTitle(TextUtils::Format(Localized(24057).c_str(), m_addon->Name().c_str()));
  SetProgress(0);
  SetText(Localized(24058));

  // The installed add-on may be in use and refuse to be replaced now; it
  // then takes the update later itself, so this is no failure to report.
  AddonPtr current;
  if (CAddonMgr::GetInstance().GetAddon(id, current, ADDON_UNKNOWN, false) && current &&
      !current->CanInstall())
  {
    CLog::Log(LOGINFO, "CAddonInstallJob[%s]: in use, the update waits until it is free",
              id.c_str());
    // ReportFailure is not called on this path, so the job is marked finished here.
    MarkFinished();
    return false;
  }

  std::pair<std::string, std::string> failed;
  if (!CAddonInstaller::GetInstance().VerifyDependencies(m_addon, failed))
  {
    const std::string details = TextUtils::Format(Localized(24142).c_str(), failed.first.c_str(),
                                                  failed.second.c_str());
    CLog::Log(LOGERROR, "CAddonInstallJob[%s]: %s", id.c_str(), details.c_str());
    ReportFailure(id, id, details);
    return false;
  }

  std::string source;
  // A repository with a libname does its own installing: source then stays empty and m_repository
  // is kept for InstallFrom.
  if (!m_repository || m_repository->Props().libname.empty())
  {
    // The last path component serves both kinds of source: a path ending in skin.a-1.2.zip gives a
    // package of that name in PackageFolder, and one ending in skin.a/ gives skin.a once the slash
    // is off. The untouched path is read again below, as its final slash tells the two apart.
    std::string remote = m_addon->Path();
    PathUtils::RemoveSlashAtEnd(remote);
    const std::string packageName = PathUtils::GetFileName(remote);
    const std::string package = PathUtils::AddFileToFolder(PackageFolder, packageName);
    const std::string path = m_addon->Path();
    if (!path.empty() && (path.back() == '/' || path.back() == '\\'))
    {
      // An unpacked folder is placed under its own name, which must be the id.
      if (packageName != id)
      {
        CLog::Log(LOGERROR, "CAddonInstallJob[%s]: invalid package %s", id.c_str(),
                  CURL::GetRedacted(path).c_str());
        ReportFailure(id, packageName);
        return false;
      }
      source = path;
    }
    else
    {
      CAddonDatabase database;
      if (!database.Open())
      {
        CLog::Log(LOGERROR, "CAddonInstallJob[%s]: failed to open database", id.c_str());
        ReportFailure(id, id);
        return false;
      }

      // A package kept from before is dropped if its recorded hash is not the one expected now,
      // which makes the next test fetch it anew. With no record it stays, and the digest of the
      // file itself decides further down.
      if (!m_hash.empty() && XFILE::CFile::Exists(package, false))
      {
        std::string recorded;
        if (database.GetPackageHash(id, package, recorded) && recorded != m_hash)
        {
          database.RemovePackage(package);
          XFILE::CFile::Delete(package);
        }
      }

      if (!XFILE::CFile::Exists(package, false))
      {
        XFILE::CDirectory::Create(PackageFolder);
        // The size is measured again after the copy, because a server may announce no length or a
        // wrong one. What was written is deleted, or the next attempt would take it for a finished
        // package.
        if (!FetchPackage(path, PackageFolder) || FileSize(package) > MaxPackageSize)
        {
          XFILE::CFile::Delete(package);
          CLog::Log(LOGERROR, "CAddonInstallJob[%s]: failed to download %s", id.c_str(),
                    package.c_str());
          ReportFailure(id, packageName);
          return false;
        }
      }

      SetText(Localized(24077));
      // With an empty hash there is nothing to compare, and the package goes straight to
      // CheckPackage. The digest is recorded after it has matched, so a failed download leaves no
      // new record.
      if (!m_hash.empty())
      {
        const std::string digest = FileMD5(package);
        if (!TextUtils::EqualsNoCase(digest, m_hash))
        {
          XFILE::CFile::Delete(package);
          CLog::Log(LOGERROR, "CAddonInstallJob[%s]: MD5 mismatch after download %s", id.c_str(),
                    package.c_str());
          ReportFailure(id, packageName);
          return false;
        }
        database.AddPackage(id, package, digest);
      }

      std::string root;
      if (!CheckPackage(package, id, root))
      {
        // Record, file and archive index go together, so that a later attempt starts from a new
        // download.
        database.RemovePackage(package);
        XFILE::CFile::Delete(package);
        CZipManager::GetInstance().DropArchive(
            PathUtils::CreateArchivePath("zip", CURL(package), "").Get());
        CLog::Log(LOGERROR, "CAddonInstallJob[%s]: invalid package %s", id.c_str(),
                  package.c_str());
        ReportFailure(id, packageName);
        return false;
      }
      source = root;
    }
    // A null repository tells InstallFrom to copy source instead of calling the plugin.
    m_repository.reset();
  }

  OnPreInstall(m_addon);
  if (!InstallFrom(source, m_repository))
    return false;

  CAddonMgr& manager = CAddonMgr::GetInstance();
  // The manager gives up the entry it holds before it scans, so that the lookup below is for the
  // add-on just placed, not the old version.
  manager.UnregisterAddon(id);
  manager.FindAddons();
  AddonPtr installed;
  if (manager.GetAddon(id, installed, ADDON_UNKNOWN, false))
  {
    // The setting is about updates; an add-on the user installs always
    // says that it came.
    const bool notify = !IsModal() &&
                        (!m_update ||
                         CSettings::Get().GetBool(CSettings::SETTING_GENERAL_ADDONNOTIFICATIONS));
    AddManagementEvent(installed, m_update ? 24065 : 24064, notify);
  }
  OnPostInstall(m_addon, m_update, IsModal());
  manager.EnableAddon(id);
  MarkFinished();
  return true;
}

bool CAddonInstallJob::FetchPackage(const std::string& source, const std::string& folder)
{
  if (ShouldCancel(0, 1))
    return false;
  SetText(Localized(24078));
  CLog::Log(LOGDEBUG, "CAddonInstallJob[%s]: downloading %s", m_addon->ID().c_str(),
            CURL::GetRedacted(source).c_str());

  // What the server announces is checked before anything is written; the
  // copy's result is checked again by the caller.
  const int64_t free = FreeSpace(folder);
  {
    XFILE::CFile remote;
    // A source that cannot be opened here is not turned down yet: the copy below tries it and
    // gives the result.
    if (remote.Open(source))
    {
      const int64_t length = remote.GetLength();
      remote.Close();
      if (length > MaxPackageSize || (free >= 0 && length > free))
        return false;
    }
  }

  CFileItemList items;
  OneItem(items, source, false);
  return RunFileOperation(Replace, items, folder, true);
}

// With useSameJob the operation runs in this very job; otherwise a helper job does it and borrows
// the progress display for that time.
bool CAddonInstallJob::RunFileOperation(FileOperationKind kind, CFileItemList& items,
                                        const std::string& target, bool useSameJob)
{
  if (useSameJob)
  {
    SetFileOperation(kind, items, target);
    const bool autoClose = GetAutoClose();
    const bool information = GetUpdateInformation();
    SetAutoClose(false);
    SetUpdateInformation(false);
    // The qualified call is needed: a plain DoWork() is virtual and would start the whole install
    // again.
    const bool result = CFileOperationJob::DoWork();
    SetAutoClose(autoClose);
    SetUpdateInformation(information);
    return result;
  }

  CFileOperationJob job(kind, items, target);
  job.SetProgressIndicators(GetProgressBar(), GetProgressDialog(), GetUpdateProgress(), false);
  job.SetAutoClose(false);
  const bool result = job.DoWork();
  // The display stays this job's: the helper must not finish it on its way out.
  job.SetProgressIndicators(nullptr, nullptr);
  return result;
}

// Chooses among three ways: wait for a job already at work on the dependency, run a nested job on
// this thread if this one is modal, or leave it to the installer.
bool CAddonInstallJob::InstallDependency(const std::string& dependencyId)
{
  const std::string id = m_addon->ID();
  CAddonInstaller& installer = CAddonInstaller::GetInstance();
  if (installer.HasJobFor(dependencyId))
  {
    while (installer.HasJobFor(dependencyId))
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // That the other job has gone says nothing about how it ended, so the manager is asked.
    if (!CAddonMgr::GetInstance().IsAddonInstalled(dependencyId))
    {
      CLog::Log(LOGERROR, "CAddonInstallJob[%s]: failed to install dependency %s", id.c_str(),
                dependencyId.c_str());
      ReportFailure(id, id, Localized(24085));
      return false;
    }
    return true;
  }

  if (IsModal())
  {
    RepositoryPtr repository;
    AddonPtr dependency;
    std::string hash;
    if (!installer.FindRepositoryFor(dependencyId, repository) ||
        !LookUpAddonAndHash(dependencyId, repository->ID(), dependency, hash))
    {
      CLog::Log(LOGERROR, "CAddonInstallJob[%s]: failed to find dependency %s", id.c_str(),
                dependencyId.c_str());
      ReportFailure(id, id, Localized(24085));
      return false;
    }
    CAddonInstallJob job(dependency, repository, hash);
    job.SetProgressIndicators(GetProgressBar(), GetProgressDialog(), false, false);
    // The dialog is this job's: the dependency must not close it when it ends.
    job.SetAutoClose(false);
    // The nested job runs its own DoWork, so the dependencies of the dependency are installed the
    // same way before this returns.
    const bool installed = job.DoModal();
    job.SetProgressIndicators(nullptr, nullptr);
    if (!installed)
    {
      CLog::Log(LOGERROR, "CAddonInstallJob[%s]: failed to install dependency %s", id.c_str(),
                dependencyId.c_str());
      ReportFailure(id, id, Localized(24085));
      return false;
    }
    return true;
  }

  if (!installer.InstallLatest(dependencyId, false, false))
  {
    CLog::Log(LOGERROR, "CAddonInstallJob[%s]: failed to install dependency %s", id.c_str(),
              dependencyId.c_str());
    ReportFailure(id, id, Localized(24085));
    return false;
  }
  return true;
}

// Dependencies come before the add-on itself, so if one fails the add-on's own folder has not been
// touched. source matters only when repository is null.
bool CAddonInstallJob::InstallFrom(const std::string& source, const RepositoryPtr& repository)
{
  const std::string id = m_addon->ID();
  SetText(Localized(24079));
  const ADDONDEPS& deps = m_addon->GetDeps();
  const unsigned int total = static_cast<unsigned int>(deps.size());
  if (ShouldCancel(0, total))
    return false;

  unsigned int index = 0;
  for (const auto& [dependencyId, requirement] : deps)
  {
    if (dependencyId != MetadataAddon)
    {
      AddonPtr present;
      const bool found = CAddonMgr::GetInstance().GetAddon(dependencyId, present, ADDON_UNKNOWN,
                                                           false);
      // requirement holds the version asked for and whether the dependency is optional. A missing
      // optional one is passed over, but one that is present and too old goes to InstallDependency
      // even if it is optional.
      if ((found && !present->MeetsVersion(requirement.first)) || (!found && !requirement.second))
      {
        if (!InstallDependency(dependencyId))
          return false;
      }
    }
    if (ShouldCancel(index, total))
      return false;
    ++index;
  }

  SetText(Localized(24086));
  SetProgress(0);

  if (repository)
  {
    CFileItemList items;
    // Listing this path is what runs the plugin's install; the items that come back are not looked
    // at. For version 1.2.0 of skin.a the query reads action=install&package=skin.a&version=1.2.0.
    const std::string url = TextUtils::Format("plugin://%s/?action=install&package=%s&version=%s",
                                              repository->ID().c_str(), id.c_str(),
                                              m_addon->Version().asString().c_str());
    if (!XFILE::CDirectory::GetDirectory(url, items))
    {
      CLog::Log(LOGERROR, "CAddonInstallJob[%s]: installation of repository failed", id.c_str());
      ReportFailure(id, id);
      return false;
    }
  }
  else
  {
    std::string folderName = source;
    PathUtils::RemoveSlashAtEnd(folderName);
    folderName = PathUtils::GetFileName(folderName);
    const std::string folder = PathUtils::AddFileToFolder(AddonsFolder, folderName);
    CFileItemList items;
    OneItem(items, source, true);
    AddonPtr placed;
    // The folder is the id's (checked with the package); nothing else of
    // special://home/addons/ is ever replaced.
    const bool valid = !folderName.empty() && folderName == id;
    if (!valid || !RunFileOperation(Replace, items, AddonsFolder, false) ||
        !CAddonMgr::GetInstance().LoadAddonDescription(folder, placed))
    {
      // With a wrong name, folder could be that of another add-on, so it is left alone.
      if (valid)
        RemoveAddonFolder(folder);
      CLog::Log(LOGERROR, "CAddonInstallJob[%s]: could not read addon description of %s",
                folderName.c_str(), folder.c_str());
      ReportFailure(folderName, folderName);
      return false;
    }
  }

  SetProgress(100);
  return true;
}

bool CAddonInstallJob::RemoveAddonFolder(const std::string& folder)
{
  CFileItemList items;
  OneItem(items, folder, true);
  return RunFileOperation(Delete, items, "", false);
}

// The database decides the kind of entry: an add-on it knows gets a management failure under its
// own name, an unknown one a plain notification, whose text is built from fileName when there is
// no message.
void CAddonInstallJob::ReportFailure(const std::string& addonId, const std::string& fileName,
                                     const std::string& message)
{
  // A stop that was asked for (the user's, or the program's at quit) is no
  // failure to tell of.
  if (CancelledOnThisThread())
  {
    CLog::Log(LOGINFO, "CAddonInstallJob[%s]: stopped", addonId.c_str());
    MarkFinished();
    return;
  }
  AddonPtr record;
  {
    // The block closes the database before a dialog can keep this thread waiting.
    CAddonDatabase database;
    if (database.Open())
      database.GetAddon(addonId, record);
  }
  MarkFinished();

  const bool modal = IsModal();
  if (record)
  {
    std::string text = message;
    if (text.empty())
    {
      AddonPtr installed;
      text = Localized(CAddonMgr::GetInstance().GetAddon(addonId, installed) ? 113 : 114);
    }
    // A toast or a dialog, not both: a modal job passes false for notify and shows the dialog
    // itself.
    AddManagementFailure(record, text, !modal);
    if (modal)
      CGUIDialogOK::ShowAndGetInput(CVariant{m_addon->Name()}, CVariant{text});
    return;
  }

  const std::string description = message.empty() ? TextUtils::Format(Localized(24143).c_str(),
                                                                      fileName.c_str())
                                                  : message;
  AddNotificationFailure(Localized(24045), description, !modal, false);
  if (modal)
    CGUIDialogOK::ShowAndGetInput(CVariant{fileName}, CVariant{message});
}
