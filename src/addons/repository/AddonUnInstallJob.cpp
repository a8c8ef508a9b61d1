#include "addons/repository/AddonUnInstallJob.h"

#include "addons/AddonDatabase.h"
#include "addons/AddonMgr.h"
#include "addons/repository/AddonEvents.h"
#include "addons/repository/AddonInstallJob.h"
#include "addons/repository/AddonInstaller.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "filesystem/Directory.h"
#include "filesystem/library/Favourites.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "items/FileItem.h"
#include "paths/PathUtils.h"

#include <vector>

using namespace ADDON;

namespace
{

// Whether needle occurs in text (letter case aside) followed by something
// that ends a name: the end, a separator, a quote or the end of arguments.
bool ContainsWhole(const std::string& text, const std::string& needle)
{
  if (needle.empty())
    return false;
  std::string haystack = text;
  std::string wanted = needle;
  TextUtils::ToLower(haystack);
  TextUtils::ToLower(wanted);
  for (size_t at = haystack.find(wanted); at != std::string::npos;
       at = haystack.find(wanted, at + 1))
  {
    const size_t end = at + wanted.size();
    if (end == haystack.size() ||
        std::string("/\\?\"'),& ").find(haystack[end]) != std::string::npos)
      return true;
  }
  return false;
}

// Whether the add-on's folder is one folder of special://home/addons/: the
// only place an uninstall deletes.
bool IsUserAddonFolder(const std::string& path)
{
  std::string home = CSpecialPaths::TranslatePath(CAddonInstallJob::AddonsFolder);
  std::string folder = CSpecialPaths::TranslatePath(path);
  PathUtils::RemoveSlashAtEnd(home);
  PathUtils::RemoveSlashAtEnd(folder);
  if (home.empty() || folder.size() <= home.size() + 1 ||
      folder.compare(0, home.size(), home) != 0 || folder[home.size()] != '/')
    return false;
  const std::string name = folder.substr(home.size() + 1);
  return name.find_first_of("/\\") == std::string::npos && name != "." && name != ".." &&
         name != "packages";
}

} // namespace

CAddonUnInstallJob::CAddonUnInstallJob(const AddonPtr& addon) : m_addon(addon) {}

bool CAddonUnInstallJob::PointsInto(const std::string& favourite, const std::string& addonId,
                                    const std::string& addonPath)
{
  if (addonId.empty())
    return false;
  std::vector<std::string> needles = {"plugin://" + addonId,  "script://" + addonId,
                                      "RunAddon(" + addonId,  "RunAddon(\"" + addonId,
                                      "RunScript(" + addonId, "RunScript(\"" + addonId};
  for (std::string folder :
       std::vector<std::string>{addonPath, CSpecialPaths::TranslatePath(addonPath)})
  {
    PathUtils::RemoveSlashAtEnd(folder);
    if (!folder.empty())
      needles.push_back(folder);
  }
  for (const std::string& needle : needles)
  {
    if (ContainsWhole(favourite, needle))
      return true;
  }
  return false;
}

bool CAddonUnInstallJob::DoWork()
{
  const std::string id = m_addon->ID();
  OnPreUnInstall(m_addon);

  RepositoryPtr repository;
  if (CAddonInstaller::GetInstance().FindRepositoryFor(id, repository) &&
      !repository->Props().libname.empty())
  {
    CFileItemList items;
    const std::string url = TextUtils::Format("plugin://%s/?action=uninstall&package=%s",
                                              repository->ID().c_str(), id.c_str());
    if (!XFILE::CDirectory::GetDirectory(url, items))
      return false;
  }
  else
  {
    // A shipped add-on, or one whose record names another place, is never
    // deleted from here.
    if (!IsUserAddonFolder(m_addon->Path()))
    {
      CLog::Log(LOGERROR, "CAddonUnInstallJob[%s]: could not delete addon data.", id.c_str());
      return false;
    }
    CAddonMgr::GetInstance().UnregisterAddon(id);
    if (!RemoveAddonFolder(m_addon->Path()))
    {
      CLog::Log(LOGERROR, "CAddonUnInstallJob[%s]: could not delete addon data.", id.c_str());
      return false;
    }
  }

  RemoveFavourites();

  CAddonDatabase database;
  const bool open = database.Open();
  AddonPtr record;
  if (!open || !database.GetAddon(id, record) || !record)
    record = m_addon;
  AddManagementEvent(record, 24144, false);

  CAddonMgr::GetInstance().OnPostUnInstall(id);
  if (open)
  {
    database.DisableAddon(id, false);
    database.RemoveAddonFromBlacklist(id);
    database.DeleteRepository(id);
  }
  m_addon->OnPostUnInstall();
  return true;
}

bool CAddonUnInstallJob::RemoveAddonFolder(const std::string& folder)
{
  CFileItemList items;
  auto item = std::make_shared<CFileItem>(folder, true);
  item->Select(true);
  items.Add(item);
  SetFileOperation(Delete, items, "");
  return CFileOperationJob::DoWork();
}

void CAddonUnInstallJob::RemoveFavourites()
{
  CFileItemList favourites;
  CFavourites::Load(favourites);
  CFileItemList kept;
  bool removed = false;
  for (int i = 0; i < favourites.Size(); ++i)
  {
    if (PointsInto(favourites[i]->GetPath(), m_addon->ID(), m_addon->Path()))
      removed = true;
    else
      kept.Add(favourites[i]);
  }
  if (removed)
    CFavourites::Save(kept);
}
