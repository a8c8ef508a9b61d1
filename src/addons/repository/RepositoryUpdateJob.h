#pragma once

#include "addons/Addon.h"
#include "addons/repository/Repository.h"
#include "jobs/ProgressJob.h"

#include <string>

namespace ADDON
{

// Refreshes one repository: its checksum files decide whether the indexes
// are read again; a new listing invalidates cached art of add-ons whose
// version rose and records which installed add-ons are broken.
class CRepositoryUpdateJob : public CProgressJob
{
public:
  enum FetchStatus
  {
    Fetched = 0,
    NotModified = 1,
    FetchError = 2,
  };

  explicit CRepositoryUpdateJob(RepositoryPtr repository);

  bool DoWork() override;
  FetchStatus FetchWhenChanged(const std::string& oldChecksum, std::string& checksum,
                               VECADDONS& addons);

  const RepositoryPtr& GetAddon() const { return m_repository; }

private:
  void InvalidateArt(const VECADDONS& addons, const VECADDONS& stored);
  void MarkBroken(VECADDONS& addons);

  RepositoryPtr m_repository;
};

} // namespace ADDON
