#pragma once

#include "addons/Addon.h"
#include "addons/repository/Repository.h"
#include "jobs/Job.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class CAddonDatabase;
class CFileItemList;

// The one coordinator of add-on installs: every install goes through it, so
// one add-on is never installed twice at a time. Its table (add-on id to the
// job and its last progress) is guarded by its own lock, held only for table
// work and while a job is handed to the job manager. It is the completion
// callback of install and uninstall jobs; the callbacks come on job workers,
// everything else on the caller's thread.
class CAddonInstaller : public IJobCallback
{
public:
  static CAddonInstaller& GetInstance();
  ~CAddonInstaller() override;

  bool InstallLatest(const std::string& addonId, bool background = true, bool modal = false);
  // On the caller's thread with the progress dialog; addon holds the
  // installed, enabled add-on on success.
  bool InstallWithPrompt(const std::string& addonId, ADDON::AddonPtr& addon, bool prompt = true);
  void InstallVersion(const std::string& addonId, const ADDON::AddonVersion& version,
                      const std::string& repositoryId);
  bool InstallFromArchive(const std::string& path);
  bool ExecuteInstall(const ADDON::AddonPtr& addon, const ADDON::RepositoryPtr& repository,
                      const std::string& hash, bool background, bool modal);

  // Whether the whole dependency tree can be met; failed holds the first
  // dependency that cannot (id, version) on false.
  bool VerifyDependencies(const ADDON::AddonPtr& addon, CAddonDatabase* database = nullptr);
  bool VerifyDependencies(const ADDON::AddonPtr& addon, std::pair<std::string, std::string>& failed,
                          CAddonDatabase* database = nullptr);

  void UpdateOutdatedAddons(bool includeBlacklisted);
  bool FindRepositoryFor(const std::string& addonId, ADDON::RepositoryPtr& repository);

  bool HasJobFor(const std::string& addonId) const;
  bool HasAnyJobs() const;
  bool GetJobProgress(const std::string& addonId, unsigned int& progress) const;
  bool CancelInstall(const std::string& addonId);
  // Appends the offered records of the background installs.
  void GetQueuedAddons(ADDON::VECADDONS& addons) const;

  void TrimPackageCache();
  // Packages by add-on id (the caller owns the lists); the total size.
  int64_t ListPackages(std::map<std::string, CFileItemList*>& packages);
  // The cache's bound in bytes (the advanced setting "packagefoldersize").
  static int64_t PackageCacheLimit();

  void OnJobComplete(unsigned int jobID, bool success, CJob* job) override;
  void OnJobProgress(unsigned int jobID, unsigned int progress, unsigned int total,
                     const CJob* job) override;

private:
  struct InstallJobEntry
  {
    unsigned int jobId = 0;
    unsigned int progress = 0;
  };

  CAddonInstaller() = default;
  bool VerifyDependencies(const ADDON::AddonPtr& addon, std::vector<std::string>& seen,
                          CAddonDatabase& database, std::pair<std::string, std::string>& failed);

  mutable std::recursive_mutex m_lock;
  std::map<std::string, InstallJobEntry> m_jobs;
};
