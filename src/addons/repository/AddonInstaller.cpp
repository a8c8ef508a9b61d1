#include "addons/repository/AddonInstaller.h"

#include "addons/AddonDatabase.h"
#include "addons/AddonMgr.h"
#include "addons/repository/AddonEvents.h"
#include "addons/repository/AddonInstallJob.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "dialogs/GUIDialogYesNo.h"
#include "filesystem/Directory.h"
#include "filesystem/IDirectory.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/GUIPassword.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "jobs/JobManager.h"
#include "jobs/services/FileUtils.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "settings/AdvancedSettings.h"

#include <algorithm>

using namespace ADDON;

namespace
{

// "<id>-<version>.zip" at its last "-"; false without one.
bool SplitPackageName(std::string& id, std::string& version, const std::string& name)
{
  const size_t dash = name.rfind('-');
  if (dash == std::string::npos)
    return false;
  id = name.substr(0, dash);
  version = name.substr(dash + 1);
  version = version.size() >= 4 ? version.substr(0, version.size() - 4) : "";
  return true;
}

std::vector<CFileItemPtr> ItemsOf(const CFileItemList& list)
{
  std::vector<CFileItemPtr> items;
  for (int i = 0; i < list.Size(); ++i)
    items.push_back(list[i]);
  return items;
}

// Deletes candidates in order while the cache is above its bound.
void DeleteWhileAbove(std::vector<CFileItemPtr>& candidates, int64_t& total, int64_t limit,
                      CAddonDatabase& database)
{
  for (const CFileItemPtr& item : candidates)
  {
    if (total <= limit)
      break;
    total -= item->m_dwSize;
    database.RemovePackage(item->GetPath());
    CFileUtils::DeleteItem(item, true);
  }
}

} // namespace

CAddonInstaller& CAddonInstaller::GetInstance()
{
  static CAddonInstaller installer;
  return installer;
}

CAddonInstaller::~CAddonInstaller()
{
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_jobs.clear();
}

bool CAddonInstaller::InstallLatest(const std::string& addonId, bool background, bool modal)
{
  RepositoryPtr repository;
  if (!FindRepositoryFor(addonId, repository))
    return false;
  AddonPtr addon;
  std::string hash;
  if (!CAddonInstallJob::LookUpAddonAndHash(addonId, repository->ID(), addon, hash))
    return false;
  return ExecuteInstall(addon, repository, hash, background, modal);
}

bool CAddonInstaller::InstallWithPrompt(const std::string& addonId, AddonPtr& addon, bool prompt)
{
  if (!g_passwordManager.CheckMenuLock(WindowAddonBrowser))
    return false;

  AddonPtr installed;
  if (CAddonMgr::GetInstance().GetAddon(addonId, installed, ADDON_UNKNOWN, false))
    return false;

  AddonPtr offered;
  {
    CAddonDatabase database;
    if (!database.Open() || !database.GetAddon(addonId, offered) || !offered)
      return false;
  }

  if (prompt)
  {
    bool cancelled = false;
    if (!CGUIDialogYesNo::ShowAndGetInput(CVariant{24076}, CVariant{24100},
                                          CVariant{offered->Name()}, CVariant{24101}, cancelled))
      return false;
  }

  if (!InstallLatest(addonId, false, true))
    return false;
  return CAddonMgr::GetInstance().GetAddon(addonId, addon, ADDON_UNKNOWN, true);
}

void CAddonInstaller::InstallVersion(const std::string& addonId, const AddonVersion& version,
                                     const std::string& repositoryId)
{
  CLog::Log(LOGDEBUG, "CAddonInstaller: installing '%s' version '%s' from repository '%s'",
            addonId.c_str(), version.asString().c_str(), repositoryId.c_str());
  AddonPtr addon;
  {
    CAddonDatabase database;
    if (!database.Open() || !database.GetAddon(addonId, version, repositoryId, addon) || !addon)
      return;
  }
  AddonPtr repository;
  if (!CAddonMgr::GetInstance().GetAddon(repositoryId, repository, ADDON_REPOSITORY, true))
    return;
  const auto repo = std::dynamic_pointer_cast<CRepository>(repository);
  if (!repo)
    return;
  ExecuteInstall(addon, repo, repo->GetAddonHash(addon), true, false);
}

bool CAddonInstaller::InstallFromArchive(const std::string& path)
{
  if (!g_passwordManager.CheckMenuLock(WindowAddonBrowser))
    return false;

  const std::string redacted = CURL::GetRedacted(path);
  CLog::Log(LOGDEBUG, "CAddonInstaller: installing from zip '%s'", redacted.c_str());

  const CURL archive = PathUtils::CreateArchivePath("zip", CURL(path), "");
  CFileItemList items;
  AddonPtr addon;
  if (XFILE::CDirectory::GetDirectory(archive, items) && items.Size() == 1 && items[0]->m_bIsFolder)
  {
    const std::string folder = items[0]->GetPath();
    CVRINTinyXML document;
    std::string root;
    if (document.LoadFile(PathUtils::AddFileToFolder(folder, "addon.xml")) &&
        CAddonMgr::GetInstance().LoadAddonDescriptionFromMemory(document.RootElement(), addon) &&
        addon && CAddonInstallJob::CheckPackage(path, addon->ID(), root))
    {
      addon->Props().path = folder;
      addon->Props().icon = PathUtils::AddFileToFolder(folder, "icon.png");
      return ExecuteInstall(addon, nullptr, "", true, false);
    }
  }

  AddNotificationFailure(Localized(24045),
                         TextUtils::Format(Localized(24143).c_str(), redacted.c_str()), true, true,
                         "special://vrin/media/icon256x256.png");
  return false;
}

bool CAddonInstaller::ExecuteInstall(const AddonPtr& addon, const RepositoryPtr& repository,
                                     const std::string& hash, bool background, bool modal)
{
  if (!addon)
    return false;
  const std::string id = addon->ID();
  std::unique_lock<std::recursive_mutex> lock(m_lock);
  if (m_jobs.find(id) != m_jobs.end())
    return false;

  auto* job = new CAddonInstallJob(addon, repository, hash);
  if (background)
  {
    const unsigned int jobId = CJobManager::GetInstance().AddJob(job, this, JobPriority::Low);
    if (jobId == 0)
    {
      delete job;
      return false;
    }
    m_jobs[id] = InstallJobEntry{jobId, 0};
    return true;
  }

  m_jobs[id] = InstallJobEntry{0, 0};
  lock.unlock();
  const bool result = modal ? job->DoModal() : job->DoWork();
  delete job;
  lock.lock();
  m_jobs.erase(id);
  return result;
}

bool CAddonInstaller::VerifyDependencies(const AddonPtr& addon, CAddonDatabase* database)
{
  std::pair<std::string, std::string> failed;
  return VerifyDependencies(addon, failed, database);
}

bool CAddonInstaller::VerifyDependencies(const AddonPtr& addon,
                                         std::pair<std::string, std::string>& failed,
                                         CAddonDatabase* /*database*/)
{
  std::vector<std::string> seen;
  if (addon)
    seen.push_back(addon->ID());
  CAddonDatabase database;
  return VerifyDependencies(addon, seen, database, failed);
}

bool CAddonInstaller::VerifyDependencies(const AddonPtr& addon, std::vector<std::string>& seen,
                                         CAddonDatabase& database,
                                         std::pair<std::string, std::string>& failed)
{
  if (!addon)
    return true;
  if (!database.Open())
    return false;

  for (const auto& [id, requirement] : addon->GetDeps())
  {
    const AddonVersion& version = requirement.first;
    AddonPtr dependency;
    const bool installed = CAddonMgr::GetInstance().GetAddon(id, dependency, ADDON_UNKNOWN, true);
    if (!installed)
      dependency.reset();
    if ((installed && !dependency->MeetsVersion(version)) || (!installed && !requirement.second))
    {
      dependency.reset();
      if (!database.GetAddon(id, dependency) || !dependency || !dependency->MeetsVersion(version))
      {
        CLog::Log(LOGDEBUG, "CAddonInstallJob[%s]: requires %s version %s which is not available",
                  addon->ID().c_str(), id.c_str(), version.asString().c_str());
        database.Close();
        failed = {id, version.asString()};
        return false;
      }
    }
    if (dependency && std::find(seen.begin(), seen.end(), id) == seen.end())
    {
      seen.push_back(id);
      if (!VerifyDependencies(dependency, seen, database, failed))
      {
        database.Close();
        return false;
      }
    }
  }
  database.Close();
  return true;
}

void CAddonInstaller::UpdateOutdatedAddons(bool includeBlacklisted)
{
  CAddonMgr& manager = CAddonMgr::GetInstance();
  for (const AddonPtr& addon : manager.GetAvailableUpdates())
  {
    if (!includeBlacklisted && manager.IsBlacklisted(addon->ID()))
      continue;
    InstallLatest(addon->ID(), true, false);
  }
}

bool CAddonInstaller::FindRepositoryFor(const std::string& addonId, RepositoryPtr& repository)
{
  CAddonDatabase database;
  if (!database.Open())
    return false;
  const CAddonDatabase::VersionOffer offer = database.GetAddonVersion(addonId);
  if (offer.second.empty())
    return false;
  AddonPtr found;
  if (!CAddonMgr::GetInstance().GetAddon(offer.second, found, ADDON_REPOSITORY, true))
    return false;
  repository = std::dynamic_pointer_cast<CRepository>(found);
  return repository != nullptr;
}

bool CAddonInstaller::HasJobFor(const std::string& addonId) const
{
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return m_jobs.find(addonId) != m_jobs.end();
}

bool CAddonInstaller::HasAnyJobs() const
{
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return !m_jobs.empty();
}

bool CAddonInstaller::GetJobProgress(const std::string& addonId, unsigned int& progress) const
{
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  const auto entry = m_jobs.find(addonId);
  if (entry == m_jobs.end())
    return false;
  progress = entry->second.progress;
  return true;
}

bool CAddonInstaller::CancelInstall(const std::string& addonId)
{
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  const auto entry = m_jobs.find(addonId);
  if (entry == m_jobs.end())
    return false;
  if (entry->second.jobId != 0)
    CJobManager::GetInstance().CancelJob(entry->second.jobId);
  m_jobs.erase(entry);
  return true;
}

void CAddonInstaller::GetQueuedAddons(VECADDONS& addons) const
{
  std::vector<std::string> ids;
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (const auto& [id, entry] : m_jobs)
    {
      if (entry.jobId != 0)
        ids.push_back(id);
    }
  }
  CAddonDatabase database;
  if (!database.Open())
    return;
  for (const std::string& id : ids)
  {
    AddonPtr addon;
    if (database.GetAddon(id, addon) && addon)
      addons.push_back(addon);
  }
}

int64_t CAddonInstaller::PackageCacheLimit()
{
  return static_cast<int64_t>(CAdvancedSettings::GetInstance().packageFolderSize) * 1048576;
}

int64_t CAddonInstaller::ListPackages(std::map<std::string, CFileItemList*>& packages)
{
  CFileItemList items;
  XFILE::CDirectory::GetDirectory(CAddonInstallJob::PackageFolder, items, ".zip",
                                  XFILE::LIST_NO_FILE_FOLDERS | XFILE::LIST_BYPASS_CACHE);
  int64_t total = 0;
  for (int i = 0; i < items.Size(); ++i)
  {
    const CFileItemPtr& item = items[i];
    if (item->m_bIsFolder)
      continue;
    total += item->m_dwSize;
    std::string id;
    std::string version;
    SplitPackageName(id, version, item->GetLabel());
    CFileItemList*& list = packages[id];
    if (list == nullptr)
      list = new CFileItemList;
    list->Add(std::make_shared<CFileItem>(*item));
  }
  return total;
}

void CAddonInstaller::TrimPackageCache()
{
  std::map<std::string, CFileItemList*> packages;
  int64_t total = ListPackages(packages);
  const int64_t limit = PackageCacheLimit();
  if (total > limit)
  {
    CAddonDatabase database;
    database.Open();
    std::map<std::string, std::vector<CFileItemPtr>> sorted;
    std::vector<CFileItemPtr> candidates;
    for (const auto& [id, list] : packages)
    {
      std::vector<CFileItemPtr> items = ItemsOf(*list);
      std::sort(items.begin(), items.end(), [](const CFileItemPtr& a, const CFileItemPtr& b) {
        return a->GetLabel() > b->GetLabel();
      });
      for (size_t i = 2; i < items.size(); ++i)
        candidates.push_back(items[i]);
      sorted[id] = std::move(items);
    }
    std::stable_sort(
        candidates.begin(), candidates.end(),
        [](const CFileItemPtr& a, const CFileItemPtr& b) { return a->m_dwSize > b->m_dwSize; });
    DeleteWhileAbove(candidates, total, limit, database);

    if (total > limit)
    {
      candidates.clear();
      for (const auto& [id, items] : sorted)
      {
        if (items.size() > 1)
          candidates.push_back(items[1]);
      }
      std::stable_sort(candidates.begin(), candidates.end(),
                       [](const CFileItemPtr& a, const CFileItemPtr& b) {
                         return a->m_dateTime < b->m_dateTime;
                       });
      DeleteWhileAbove(candidates, total, limit, database);
    }
  }
  for (auto& [id, list] : packages)
    delete list;
}

void CAddonInstaller::OnJobComplete(unsigned int jobID, bool /*success*/, CJob* /*job*/)
{
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const auto entry = std::find_if(m_jobs.begin(), m_jobs.end(),
                                    [jobID](const auto& job) { return job.second.jobId == jobID; });
    if (entry != m_jobs.end())
      m_jobs.erase(entry);
  }
  TrimPackageCache();
  CGUIWindowManager::GetInstance().SendThreadMessage(
      CGUIMessage(GuiMsgNotifyAll, 0, 0, GuiMsgUpdate, 0), 0);
}

void CAddonInstaller::OnJobProgress(unsigned int jobID, unsigned int progress,
                                    unsigned int /*total*/, const CJob* /*job*/)
{
  CGUIMessage message(GuiMsgNotifyAll, 0, 0, GuiMsgUpdateItem, 0);
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const auto entry = std::find_if(m_jobs.begin(), m_jobs.end(),
                                    [jobID](const auto& job) { return job.second.jobId == jobID; });
    if (entry == m_jobs.end())
      return;
    entry->second.progress = progress;
    message.SetStringParam(entry->first);
  }
  CGUIWindowManager::GetInstance().SendThreadMessage(message, 0);
}
