#pragma once

#include "addons/Addon.h"
#include "addons/AddonVersion.h"
#include "core/DateTime.h"
#include "database/Database.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class CFileItem;
using CFileItemPtr = std::shared_ptr<CFileItem>;

// The "Addons" database: what each repository offers, each repository's
// last check, and the user's disabled, broken, blacklisted, system and
// package lists. Always a local SQLite file. No lock of its own: each
// thread opens its own object.
class CAddonDatabase : public CDatabase
{
public:
  // An offered version and the id of the repository that offers it.
  using VersionOffer = std::pair<ADDON::AddonVersion, std::string>;
  // When a repository was last checked, and its version then.
  using CheckState = std::pair<CDateTime, ADDON::AddonVersion>;

  CAddonDatabase() = default;
  ~CAddonDatabase() override = default;

  // Never the media databases' connection settings.
  bool Open() override;

  int GetMinSchemaVersion() const override { return 15; }
  int GetSchemaVersion() const override { return 20; }
  const char* GetBaseDBName() const override { return "Addons"; }

  // ---- records ----
  int AddAddon(const ADDON::AddonPtr& addon, int idRepo);
  int GetAddonId(const ADDON::AddonPtr& addon);
  bool GetAddon(int id, ADDON::AddonPtr& addon);
  // The newest version stored for the id.
  bool GetAddon(const std::string& addonID, ADDON::AddonPtr& addon);
  bool GetAddon(const std::string& addonID, const ADDON::AddonVersion& version,
                const std::string& repoId, ADDON::AddonPtr& addon);
  bool GetAddons(ADDON::VECADDONS& addons, ADDON::TYPE type = ADDON::ADDON_UNKNOWN);
  bool Search(const std::string& search, ADDON::VECADDONS& items);

  // ---- versions ----
  bool GetAvailableVersions(const std::string& addonId, std::vector<VersionOffer>& versionsInfo);
  VersionOffer GetAddonVersion(const std::string& id);

  // ---- repositories ----
  int AddRepository(const std::string& id, const ADDON::VECADDONS& addons,
                    const std::string& checksum, const ADDON::AddonVersion& version);
  void DeleteRepository(const std::string& id);
  void DeleteRepository(int id);
  int GetRepoChecksum(const std::string& id, std::string& checksum);
  CheckState LastChecked(const std::string& id);
  bool SetLastChecked(const std::string& id, const ADDON::AddonVersion& version,
                      const std::string& time);
  bool GetRepositoryContent(const std::string& id, ADDON::VECADDONS& addons);

  // ---- per-add-on lists ----
  bool DisableAddon(const std::string& addonID, bool disable = true);
  bool IsAddonDisabled(const std::string& addonID);
  bool GetDisabled(std::vector<std::string>& addons);
  bool SetBrokenReason(const std::string& addonID, const std::string& reason);
  std::string IsAddonBroken(const std::string& addonID);
  bool GetBlacklisted(std::vector<std::string>& addons);
  bool BlacklistAddon(const std::string& addonID);
  bool RemoveAddonFromBlacklist(const std::string& addonID);
  bool AddSystemAddon(const std::string& addonID);
  bool IsSystemAddonRegistered(const std::string& addonID);
  bool AddPackage(const std::string& addonID, const std::string& packageFileName,
                  const std::string& hash);
  bool GetPackageHash(const std::string& addonID, const std::string& packageFileName,
                      std::string& hash);
  bool RemovePackage(const std::string& packageFileName);

  // The add-on's fields as "Addon." properties of a list item.
  static void SetItemProperties(const ADDON::AddonPtr& addon, const CFileItemPtr& item);

protected:
  void CreateTables() override;
  void CreateAnalytics() override;
  void UpdateTables(int version) override;

private:
  bool HasMain() const { return m_connection != nullptr && m_dataset != nullptr; }
  // The per-row reader runs here, so that a walk over the main dataset keeps
  // its cursor.
  bool HasSecond() const { return m_connection != nullptr && m_insertDataset != nullptr; }
};
