#pragma once

#include "addons/Addon.h"
#include "jobs/services/FileOperationJob.h"

#include <string>

// Removes one installed add-on of special://home/addons/ with its favourites
// and what the manager and the database remember of it. On a job worker.
class CAddonUnInstallJob : public CFileOperationJob
{
public:
  explicit CAddonUnInstallJob(const ADDON::AddonPtr& addon);

  bool DoWork() override;

  // Whether the favourite (its path, or its command) names the add-on as a
  // whole: its plugin:// or script:// root, RunAddon or RunScript of its
  // id, or a file in its folder. Another id that only begins with this one
  // does not.
  static bool PointsInto(const std::string& favourite, const std::string& addonId,
                         const std::string& addonPath);

private:
  bool RemoveAddonFolder(const std::string& folder);
  void RemoveFavourites();

  ADDON::AddonPtr m_addon;
};
