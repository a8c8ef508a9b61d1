#include "addons/repository/RepositoryUpdateJob.h"

#include "addons/AddonDatabase.h"
#include "addons/AddonMgr.h"
#include "addons/repository/AddonEvents.h"
#include "addons/repository/AddonInstaller.h"
#include "core/DateTime.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogYesNo.h"
#include "pictures/lib/TextureDatabase.h"

#include <utility>

namespace ADDON
{

CRepositoryUpdateJob::CRepositoryUpdateJob(RepositoryPtr repository)
    : m_repository(std::move(repository))
{}

CRepositoryUpdateJob::FetchStatus
CRepositoryUpdateJob::FetchWhenChanged(const std::string& oldChecksum, std::string& checksum,
                                       VECADDONS& addons)
{
  SetText(TextUtils::Format(Localized(24093).c_str(), m_repository->Name().c_str()));
  const CRepository::DirList& dirs = m_repository->Dirs();
  const unsigned int total = static_cast<unsigned int>(dirs.size()) * 2;

  checksum.clear();
  for (size_t i = 0; i < dirs.size(); ++i)
  {
    if (ShouldCancel(static_cast<unsigned int>(i), total))
      return FetchError;
    if (dirs[i].checksum.empty())
      continue;
    const std::string part = CRepository::FetchFile(dirs[i].checksum);
    if (part.empty())
    {
      CLog::Log(LOGERROR, "CRepositoryUpdateJob[%s] failed read checksum for directory '%s'",
                m_repository->ID().c_str(), dirs[i].info.c_str());
      return FetchError;
    }
    checksum += part;
  }

  // Only the checksum files decide: the indexes themselves are not hashed.
  if (!oldChecksum.empty() && oldChecksum == checksum)
    return NotModified;

  for (size_t i = 0; i < dirs.size(); ++i)
  {
    if (ShouldCancel(static_cast<unsigned int>(dirs.size() + i), total))
      return FetchError;
    VECADDONS listed;
    if (!CRepository::Parse(dirs[i], listed))
    {
      CLog::Log(LOGERROR, "CRepositoryUpdateJob[%s] failed to read or parse directory '%s'",
                m_repository->ID().c_str(), dirs[i].info.c_str());
      return FetchError;
    }
    addons.insert(addons.end(), listed.begin(), listed.end());
  }
  SetProgress(static_cast<int>(total), static_cast<int>(total));
  return Fetched;
}

bool CRepositoryUpdateJob::DoWork()
{
  CLog::Log(LOGDEBUG, "CRepositoryUpdateJob[%s] checking for updates.", m_repository->ID().c_str());
  CAddonDatabase database;
  database.Open();
  std::string oldChecksum;
  if (database.GetRepoChecksum(m_repository->ID(), oldChecksum) == -1)
    oldChecksum.clear();

  std::string checksum;
  VECADDONS addons;
  const FetchStatus status = FetchWhenChanged(oldChecksum, checksum, addons);

  database.SetLastChecked(m_repository->ID(), m_repository->Version(),
                          CDateTime::GetCurrentDateTime().GetAsDBDateTime());
  MarkFinished();

  if (status == FetchError)
    return false;
  if (status == NotModified)
  {
    CLog::Log(LOGDEBUG, "CRepositoryUpdateJob[%s] checksum not changed.",
              m_repository->ID().c_str());
    return true;
  }

  // The stored records are read before the listing replaces them.
  VECADDONS stored;
  for (const AddonPtr& addon : addons)
  {
    AddonPtr old;
    if (database.GetAddon(addon->ID(), old) && old)
      stored.push_back(old);
  }
  InvalidateArt(addons, stored);

  database.AddRepository(m_repository->ID(), addons, checksum, m_repository->Version());
  database.Close();
  MarkBroken(addons);
  return true;
}

void CRepositoryUpdateJob::InvalidateArt(const VECADDONS& addons, const VECADDONS& stored)
{
  CTextureDatabase textures;
  if (!textures.Open())
    return;
  textures.StartStatementBatch();
  for (const AddonPtr& addon : addons)
  {
    for (const AddonPtr& old : stored)
    {
      if (old->ID() != addon->ID() || !(old->Version() < addon->Version()))
        continue;
      if (!addon->Icon().empty() || !addon->FanArt().empty())
        CLog::Log(LOGDEBUG, "CRepository: invalidating cached art for '%s'", addon->ID().c_str());
      if (!addon->Icon().empty())
        textures.InvalidateCachedTexture(addon->Icon());
      if (!addon->FanArt().empty())
        textures.InvalidateCachedTexture(addon->FanArt());
      break;
    }
  }
  textures.CommitStatementBatch();
  textures.Close();
}

void CRepositoryUpdateJob::MarkBroken(VECADDONS& addons)
{
  CAddonDatabase database;
  if (!database.Open())
    return;
  CAddonMgr& manager = CAddonMgr::GetInstance();
  database.StartStatementBatch();
  for (const AddonPtr& addon : addons)
  {
    AddonPtr installed;
    const bool isInstalled = manager.GetAddon(addon->ID(), installed, ADDON_UNKNOWN, true);
    if (isInstalled && addon->Version() < installed->Version())
      continue;
    if (addon->Version() < database.GetAddonVersion(addon->ID()).first)
      continue;

    std::string& broken = addon->Props().broken;
    if (broken.empty() && !CAddonInstaller::GetInstance().VerifyDependencies(addon, &database))
      broken = "DEPSNOTMET";

    if (isInstalled)
    {
      const bool wasBroken = !database.IsAddonBroken(addon->ID()).empty();
      if (!broken.empty() && !wasBroken)
      {
        // Asked on this worker: the job goes on once the user answered.
        bool cancelled = false;
        if (CGUIDialogYesNo::ShowAndGetInput(CVariant{addon->Name()},
                                             CVariant{broken == "DEPSNOTMET" ? 24104 : 24096},
                                             CVariant{24097}, CVariant{""}, cancelled))
          manager.DisableAddon(addon->ID());
        CLog::Log(LOGDEBUG, "CRepositoryUpdateJob[%s] addon '%s' marked broken. reason: \"%s\"",
                  m_repository->ID().c_str(), addon->ID().c_str(), broken.c_str());
        AddManagementEvent(addon, 24096, false);
      }
      else if (broken.empty() && wasBroken)
      {
        CLog::Log(LOGDEBUG, "CRepositoryUpdateJob[%s] addon '%s' unbroken",
                  m_repository->ID().c_str(), addon->ID().c_str());
      }
    }
    database.SetBrokenReason(addon->ID(), broken);
  }
  database.CommitStatementBatch();
}

} // namespace ADDON
