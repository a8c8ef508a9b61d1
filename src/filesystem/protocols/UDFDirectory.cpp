/*
 * Turns a folder of a UDF image into file items. The URL's host name gives the image and its file
 * name the folder; a local reader opens the image, then walks the entries, and each folder or file
 * found is added under the listed URL. Existence is decided by running the same listing and
 * dropping its items.
 */
#include "filesystem/protocols/UDFDirectory.h"

#include "filesystem/protocols/udf25.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

#include <memory>

namespace XFILE
{

bool CUDFDirectory::GetDirectory(const CURL& urlOrig, CFileItemList& items)
{
  CURL url(urlOrig);
  if (!url.IsProtocol("udf"))
  {
    url.Reset();
    url.SetProtocol("udf");
    // The whole original URL becomes the host name and the file name stays empty, so a plain image
    // path lists the image's root.
    url.SetHostName(urlOrig.Get());
  }

  std::string root = url.Get();
  PathUtils::AddSlashAtEnd(root);
  std::string inner = url.GetFileName();
  PathUtils::AddSlashAtEnd(inner);

  udf25 reader;
  if (!reader.file_open(url.GetHostName()))
    return false;
  std::unique_ptr<UDFListingState> listing = reader.BeginListing(inner);
  if (!listing)
    return false;

  while (reader.NextListingEntry(*listing))
  {
    const std::string& name = listing->name;
    // Kind 3 becomes a folder and kind 5 a file; an entry of another kind gives no item.
    if (listing->kind == 3)
    {
      if (name == "." || name == "..")
        continue;
      auto item = std::make_shared<CFileItem>(name);
      item->SetPath(root + name + "/");
      item->m_bIsFolder = true;
      items.Add(item);
    }
    else if (listing->kind == 5)
    {
      auto item = std::make_shared<CFileItem>(name);
      item->SetPath(root + name);
      item->m_bIsFolder = false;
      item->m_dwSize = static_cast<int64_t>(listing->size);
      items.Add(item);
    }
  }
  return true;
}

bool CUDFDirectory::Exists(const CURL& url)
{
  CFileItemList items;
  return GetDirectory(url, items);
}

bool CUDFDirectory::ContainsFiles(const CURL& /*url*/)
{
  return true;
}

} // namespace XFILE
