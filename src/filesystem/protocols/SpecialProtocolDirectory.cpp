#include "filesystem/protocols/SpecialProtocolDirectory.h"

#include "filesystem/Directory.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

namespace XFILE
{

CSpecialProtocolDirectory::CSpecialProtocolDirectory() = default;

CSpecialProtocolDirectory::~CSpecialProtocolDirectory() = default;

bool CSpecialProtocolDirectory::GetDirectory(const CURL& url, CFileItemList& items)
{
  const std::string specialBase = url.Get();
  const std::string realPath = TranslatePath(url);

  // Hidden items always come along: the caller's own flags decide on them when
  // its front object filters this listing.
  const int flags = (m_flags | LIST_KEEP_HIDDEN) & ~LIST_ALLOW_PROMPT;
  if (!CDirectory::GetDirectory(realPath, items, m_strFileMask, flags))
    return false;

  items.SetPath(specialBase);
  for (int i = 0; i < items.Size(); ++i)
  {
    const CFileItemPtr item = items[i];
    const std::string& path = item->GetPath();
    if (path.compare(0, realPath.size(), realPath) != 0)
      continue;
    item->SetPath(PathUtils::AddFileToFolder(specialBase, path.substr(realPath.size())));
  }
  // A fast look-up built by the inner listing still holds the real paths.
  if (items.GetFastLookup())
  {
    items.SetFastLookup(false);
    items.SetFastLookup(true);
  }
  return true;
}

std::string CSpecialProtocolDirectory::TranslatePath(const CURL& url)
{
  return CSpecialPaths::TranslatePathCore(url);
}

} // namespace XFILE
