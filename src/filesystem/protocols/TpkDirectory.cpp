/*
 * Lists a folder inside a texture bundle by taking all members from the shared reader cache and
 * letting ListArchiveLevel fill the items for the requested URL.
 */
#include "filesystem/protocols/TpkDirectory.h"

#include "filesystem/protocols/ArchiveListing.h"
#include "filesystem/protocols/BundleReaderCache.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "rendering/lib/TPKFReader.h"

#include <vector>

namespace XFILE
{

bool CTpkDirectory::GetDirectory(const CURL& urlOrig, CFileItemList& items)
{
  CURL url(urlOrig);
  // A plain bundle file is wrapped into a tpk URL with an empty inner path.
  if (!url.IsProtocol("tpk"))
    url = PathUtils::CreateArchivePath("tpk", urlOrig, "", "");

  CURL bundle(url);
  // The cache is asked for the bundle itself, so options and inner path are removed from this copy
  // only.
  bundle.SetOptions("");
  bundle.SetFileName("");
  std::vector<CTPKFFile> members;
  if (!CBundleReaderCache::GetInstance().ListMembers(bundle, members))
    return false;

  std::vector<ArchiveEntry> entries;
  entries.reserve(members.size());
  for (const CTPKFFile& member : members)
    entries.push_back({member.path, static_cast<int64_t>(member.GetUnpackedSize())});
  ListArchiveLevel(entries, url, items);
  return true;
}

bool CTpkDirectory::ContainsFiles(const CURL& url)
{
  return CBundleReaderCache::GetInstance().AcquireReader(url) != nullptr;
}

int CTpkDirectory::GetCacheType(const CURL& /*url*/) const
{
  return LISTING_CACHE_ALWAYS;
}

} // namespace XFILE
