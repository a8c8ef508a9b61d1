#include "filesystem/protocols/ResourceDirectory.h"

#include "filesystem/Directory.h"
#include "filesystem/protocols/ResourceFile.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

namespace XFILE
{

CResourceDirectory::CResourceDirectory() = default;

CResourceDirectory::~CResourceDirectory() = default;

bool CResourceDirectory::GetDirectory(const CURL& url, CFileItemList& items)
{
  const std::string resourceBase = url.Get();
  std::string realPath;
  if (!CResourceFile::TranslatePath(url, realPath))
    return false;

  if (!CDirectory::GetDirectory(realPath, items, m_strFileMask, m_flags | LIST_KEEP_HIDDEN))
    return false;

  items.SetPath(resourceBase);
  for (int i = 0; i < items.Size(); ++i)
  {
    const CFileItemPtr item = items[i];
    const std::string& path = item->GetPath();
    // An item that does not lie below the real folder keeps the path the inner listing gave it.
    if (path.compare(0, realPath.size(), realPath) != 0)
      continue;
    // With "/r/" as the real folder, "/r/a.png" leaves "a.png" to join to the URL.
    item->SetPath(PathUtils::AddFileToFolder(resourceBase, path.substr(realPath.size())));
  }
  // A fast look-up built by the inner listing still holds the real paths.
  if (items.GetFastLookup())
  {
    items.SetFastLookup(false);
    items.SetFastLookup(true);
  }
  return true;
}

std::string CResourceDirectory::TranslatePath(const CURL& url)
{
  std::string translated;
  if (!CResourceFile::TranslatePath(url, translated))
    return "";
  return translated;
}

} // namespace XFILE
