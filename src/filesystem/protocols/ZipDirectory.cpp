#include "filesystem/protocols/ZipDirectory.h"

#include "core/CharsetConverter.h"
#include "core/TextUtils.h"
#include "filesystem/protocols/ZipFormat.h"
#include "filesystem/protocols/ZipManager.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

#include <memory>
#include <string>
#include <vector>

namespace XFILE
{

namespace
{

bool StartsWithParts(const std::vector<std::string>& parts, const std::vector<std::string>& prefix)
{
  if (parts.size() <= prefix.size())
    return false;
  for (size_t i = 0; i < prefix.size(); ++i)
  {
    if (parts[i] != prefix[i])
      return false;
  }
  return true;
}

} // namespace

bool CZipDirectory::GetDirectory(const CURL& urlOrig, CFileItemList& items)
{
  CURL url(urlOrig);
  if (!url.IsProtocol("zip"))
    url = PathUtils::CreateArchivePath("zip", urlOrig, "", "");

  std::vector<ZipMemberInfo> members;
  if (!CZipManager::GetInstance().GetZipList(url, members))
    return false;
  if (url.Get().empty() || members.empty())
    return true;

  const std::string innerPath = url.GetFileName();
  const std::string options = url.GetOptions();
  CURL baseUrl(url);
  baseUrl.SetOptions("");
  baseUrl.SetFileName("");
  std::string base = baseUrl.Get();
  PathUtils::AddSlashAtEnd(base);
  const std::vector<std::string> folder = TextUtils::Tokenize(innerPath, "/");

  const bool fastLookup = items.GetFastLookup();
  items.SetFastLookup(true);
  for (const ZipMemberInfo& member : members)
  {
    std::string name = member.name;
    TextUtils::Replace(name, '\\', '/');
    if (name == innerPath)
      continue;
    const std::vector<std::string> parts = TextUtils::Tokenize(name, "/");
    if (!StartsWithParts(parts, folder))
      continue;

    const std::string& child = parts[folder.size()];
    std::string entry = TextUtils::Join(folder, "/");
    entry = entry.empty() ? child : entry + "/" + child;
    // A separator after the child makes it a folder, recorded or implied.
    const bool isFolder = entry.size() < member.name.size() &&
                          ZipFormat::IsSeparator(member.name[entry.size()]);
    std::string path = PathUtils::AddFileToFolder(base, entry);
    if (isFolder)
    {
      PathUtils::AddSlashAtEnd(path);
      if (items.Contains(path + options))
        continue;
    }

    std::string label = child;
    CCharsetConverter::UnknownToUtf8(label);
    auto item = std::make_shared<CFileItem>(label);
    item->SetPath(path + options);
    item->m_bIsFolder = isFolder;
    if (isFolder)
      item->m_dwSize = 0;
    else
    {
      item->m_dwSize = member.uncompressedSize;
      item->m_idepth = member.method;
    }
    items.Add(item);
  }
  items.SetFastLookup(fastLookup);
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
