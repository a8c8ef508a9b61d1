#pragma once

#include "addons/Addon.h"
#include "addons/repository/Repository.h"
#include "jobs/services/FileOperationJob.h"

#include <cstdint>
#include <string>

// Installs one add-on: checks its dependencies, fetches its package into
// special://home/addons/packages/ (or takes an unpacked folder), checks the
// package's hash and shape, installs missing dependencies, places the add-on
// in special://home/addons/<id>/ and has the manager load and enable it. On
// a job worker, or on the caller's thread (modal with the progress dialog).
class CAddonInstallJob : public CFileOperationJob
{
public:
  static constexpr const char* PackageFolder = "special://home/addons/packages/";
  static constexpr const char* AddonsFolder = "special://home/addons/";
  // A package is fetched whole before it is checked.
  static constexpr int64_t MaxPackageSize = int64_t{1} << 30;
  // What a package may unpack to, whatever its compressed size.
  static constexpr int64_t MaxUnpackedSize = int64_t{2} << 30;

  CAddonInstallJob(const ADDON::AddonPtr& addon, const ADDON::RepositoryPtr& repository,
                   const std::string& hash);

  bool DoWork() override;

  const ADDON::AddonPtr& GetAddon() const { return m_addon; }

  static bool LookUpAddonAndHash(const std::string& addonId, const std::string& repositoryId,
                                 ADDON::AddonPtr& addon, std::string& hash);

  // Whether the package may be unpacked into special://home/addons/<id>/:
  // its members all lie under the one root folder <id>/, none climbs out,
  // is absolute or a link, and together they fit the bound and the disk.
  // The package's own folder inside the archive in root on success.
  static bool CheckPackage(const std::string& package, const std::string& addonId,
                           std::string& root);

private:
  bool FetchPackage(const std::string& source, const std::string& folder);
  bool RunFileOperation(FileOperationKind kind, CFileItemList& items, const std::string& target,
                        bool useSameJob);
  bool InstallFrom(const std::string& source, const ADDON::RepositoryPtr& repository);
  bool RemoveAddonFolder(const std::string& folder);
  void ReportFailure(const std::string& addonId, const std::string& fileName,
                     const std::string& message = "");
  bool InstallDependency(const std::string& dependencyId);

  ADDON::AddonPtr m_addon;
  ADDON::RepositoryPtr m_repository;
  std::string m_hash;
  bool m_update = false;
};
