/*
 * Lists a folder level of a ZIP archive by passing the member records of CZipManager, reduced to
 * name, size and method, to ListArchiveLevel.
 */
#include "filesystem/protocols/ZipDirectory.h"

#include "filesystem/protocols/ArchiveListing.h"
#include "filesystem/protocols/ZipManager.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

#include <vector>

namespace XFILE
{

bool CZipDirectory::GetDirectory(const CURL& urlOrig, CFileItemList& items)
{
  CURL url(urlOrig);
  if (!url.IsProtocol("zip"))
    url = PathUtils::CreateArchivePath("zip", urlOrig, "", "");

  std::vector<ZipMemberInfo> members;
  if (!CZipManager::GetInstance().GetZipList(url, members))
    return false;

  std::vector<ArchiveEntry> entries;
  entries.reserve(members.size());
  for (const ZipMemberInfo& member : members)
    entries.push_back({member.name, member.uncompressedSize, member.method});
  ListArchiveLevel(entries, url, items);
  return true;
}

bool CZipDirectory::ContainsFiles(const CURL& url)
{
  std::vector<ZipMemberInfo> members;
  if (!CZipManager::GetInstance().GetZipList(url, members))
    return false;
  return members.size() > 1;
}

int CZipDirectory::GetCacheType(const CURL& /*url*/) const
{
  return LISTING_CACHE_ALWAYS;
}

} // namespace XFILE
