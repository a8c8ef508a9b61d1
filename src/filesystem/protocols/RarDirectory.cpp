#include "filesystem/protocols/RarDirectory.h"

#include "core/Log.h"
#include "filesystem/protocols/RarManager.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

namespace XFILE
{

bool CRarDirectory::GetDirectory(const CURL& urlOrig, CFileItemList& items)
{
  CURL url(urlOrig);
  if (!url.IsProtocol("rar"))
    url = PathUtils::CreateArchivePath("rar", urlOrig, "", "");

  const std::string& archive = url.GetHostName();
  const std::string options = url.GetOptions();
  std::string base = url.GetWithoutOptions();
  // The options are kept out of the base, since member names are appended to it; they go back on
  // at the end of the full path.
  PathUtils::AddSlashAtEnd(base);

  // Listed paths are relative to the folder the base ends in.
  CFileItemList listed;
  if (!CRarManager::GetInstance().ListMembers(listed, archive, true, url.GetFileName(),
                                              url.GetUserName()))
  {
    CLog::Log(LOGWARNING, "%s: rar lib returned no files in archive %s, likely corrupt",
              "XFILE::CRarDirectory::GetDirectory", CURL::GetRedacted(archive).c_str());
    return false;
  }
  for (int i = 0; i < listed.Size(); ++i)
  {
    const CFileItemPtr item = listed[i];
    if (item->IsParentFolder())
      continue;
    item->SetPath(PathUtils::AddFileToFolder(base, item->GetPath()) + options);
    item->m_iDriveType = 0;
    items.Add(item);
  }
  return true;
}

bool CRarDirectory::Create(const CURL& /*url*/)
{
  return false;
}

bool CRarDirectory::Exists(const CURL& url)
{
  CFileItemList items;
  return GetDirectory(url, items);
}

bool CRarDirectory::Remove(const CURL& /*url*/)
{
  return false;
}

int CRarDirectory::GetCacheType(const CURL& /*url*/) const
{
  return LISTING_CACHE_ALWAYS;
}

bool CRarDirectory::ContainsFiles(const CURL& url)
{
  // The archive file itself, or its rar:// root.
  const bool archiveUrl = url.IsProtocol("rar");
  const std::string archive = archiveUrl ? url.GetHostName() : url.Get();
  CFileItemList items;
  if (!CRarManager::GetInstance().ListMembers(items, archive, true, "",
                                              archiveUrl ? url.GetUserName() : ""))
    return false;
  return items.Size() > 1;
}

} // namespace XFILE
