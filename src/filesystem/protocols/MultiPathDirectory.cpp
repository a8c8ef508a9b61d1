#include "filesystem/protocols/MultiPathDirectory.h"

#include "core/Deadline.h"
#include "core/Log.h"
#include "core/SystemClock.h"
#include "core/TextUtils.h"
#include "filesystem/Directory.h"
#include "filesystem/FileDirectoryFactory.h"
#include "filesystem/protocols/MultiPathDirectoryServices.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

namespace XFILE
{

namespace
{
constexpr size_t kProtocolLength = 12; // "multipath://"
constexpr unsigned kProgressDelayMs = 3000;

std::string Members(const std::string& path)
{
  return path.size() > kProtocolLength ? path.substr(kProtocolLength) : std::string();
}
} // namespace

CMultiPathDirectory::~CMultiPathDirectory() = default;

bool CMultiPathDirectory::GetPaths(const CURL& url, std::vector<std::string>& paths)
{
  return GetPaths(url.Get(), paths);
}

bool CMultiPathDirectory::GetPaths(const std::string& path, std::vector<std::string>& paths)
{
  paths.clear();
  std::string members = Members(path);
  while (!members.empty() && members.back() == '/')
    members.pop_back();
  if (members.empty())
    return false;
  // An empty member (two slashes in a row) names no folder: it is skipped,
  // not listed as the empty path.
  for (const std::string& piece : TextUtils::Split(members, '/'))
  {
    if (!piece.empty())
      paths.push_back(CURL::Decode(piece));
  }
  return !paths.empty();
}

std::string CMultiPathDirectory::GetFirstPath(const std::string& path)
{
  const std::string members = Members(path);
  size_t start = 0;
  while (start < members.size() && members[start] == '/')
    ++start;
  const size_t end = members.find('/', start);
  if (end == std::string::npos)
    return "";
  return CURL::Decode(members.substr(start, end - start));
}

bool CMultiPathDirectory::ContainsPath(const std::string& multipath, const std::string& path)
{
  std::string members = Members(multipath);
  PathUtils::RemoveSlashAtEnd(members);
  for (const std::string& piece : TextUtils::Split(members, '/'))
  {
    if (!piece.empty() && CURL::Decode(piece) == path)
      return true;
  }
  return false;
}

void CMultiPathDirectory::AppendMember(std::string& multipath, const std::string& path)
{
  PathUtils::AddSlashAtEnd(multipath);
  multipath += CURL::Encode(path) + "/";
}

std::string CMultiPathDirectory::BuildUrl(const std::vector<std::string>& paths)
{
  std::string url = "multipath://";
  for (const std::string& path : paths)
    AppendMember(url, path);
  return url;
}

std::string CMultiPathDirectory::BuildUrl(const std::set<std::string>& paths)
{
  std::string url = "multipath://";
  for (const std::string& path : paths)
    AppendMember(url, path);
  return url;
}

std::string CMultiPathDirectory::BuildUrl(const CFileItemList& items,
                                          const std::vector<int>& indices)
{
  std::string url = "multipath://";
  for (const int index : indices)
    AppendMember(url, items[index]->GetPath());
  return url;
}

bool CMultiPathDirectory::AnyPathSupportsWrite(const std::string& path)
{
  std::vector<std::string> paths;
  GetPaths(path, paths);
  const auto services = GetServices<MultiPathDirectoryServices>();
  for (const std::string& member : paths)
  {
    if (services->supportsWriteFileOperations(member))
      return true;
  }
  return false;
}

bool CMultiPathDirectory::GetDirectory(const CURL& url, CFileItemList& items)
{
  CLog::Log(LOGDEBUG, "CMultiPathDirectory::GetDirectory(%s)", url.GetRedacted().c_str());
  std::vector<std::string> paths;
  if (!GetPaths(url, paths))
    return false;

  const auto services = GetServices<MultiPathDirectoryServices>();
  const CDeadline progressTime(kProgressDelayMs);
  bool progressShown = false;
  bool progressTried = false;
  size_t failures = 0;
  for (const std::string& member : paths)
  {
    if (!progressTried && progressTime.IsTimePast())
    {
      progressTried = true;
      progressShown = services->openProgress(15310, 15311, static_cast<int>(paths.size() * 2));
    }
    if (progressShown)
    {
      services->setProgressLine(CURL(member).GetWithoutUserDetails());
      services->advanceProgress();
    }

    const std::string redacted = CURL::GetRedacted(member);
    CLog::Log(LOGDEBUG, "Getting Directory (%s)", redacted.c_str());
    CFileItemList memberItems;
    CDirectory::CListingHints hints;
    hints.mask = m_strFileMask;
    hints.flags = m_flags;
    if (CDirectory::GetDirectory(member, memberItems, hints))
    {
      items.Append(memberItems);
    }
    else
    {
      CLog::Log(LOGERROR, "Error Getting Directory (%s)", redacted.c_str());
      ++failures;
    }

    if (progressShown)
      services->advanceProgress();
  }
  if (progressShown)
    services->closeProgress();

  if (failures == paths.size())
    return false;
  MergeItems(items);
  return true;
}

void CMultiPathDirectory::MergeItems(CFileItemList& items)
{
  CLog::Log(LOGDEBUG, "CMultiPathDirectory::MergeItems, items = %i", items.Size());
  const unsigned start = VrinThreads::SystemClockMillis();
  if (items.Size() == 0)
    return;
  items.Sort(SortByLabel, SortOrderAscending, SortAttributeNone);
  if (!items[0]->m_bIsFolder)
    return;

  for (int i = 0; i + 1 < items.Size() && items[i]->m_bIsFolder; ++i)
  {
    std::vector<int> merge = {i};
    const CFileItemPtr first = items[i];
    CLog::Log(LOGDEBUG, "Testing path: [%03i] %s", i, first->GetPath().c_str());
    for (int j = i + 1; j < items.Size(); ++j)
    {
      const CFileItemPtr other = items[j];
      // The label sort ignores case, so "music" may stand between two
      // "Music": only the end of that run ends the search.
      if (!TextUtils::EqualsNoCase(other->GetLabel(), first->GetLabel()))
        break;
      if (other->GetLabel() != first->GetLabel())
        continue;
      // Only folders join a merged folder: a file of the same name would be
      // lost from the listing and named as a folder.
      if (!other->m_bIsFolder || CFileDirectoryFactory::IsFileFolder(*other, FileFolderAll))
        continue;
      merge.push_back(j);
      CLog::Log(LOGDEBUG, "  Adding path: [%03i] %s", j, other->GetPath().c_str());
    }
    if (merge.size() <= 1)
      continue;

    const std::string path = BuildUrl(items, merge);
    for (size_t k = merge.size() - 1; k > 0; --k)
      items.Remove(merge[k]);
    first->SetPath(path);
    CLog::Log(LOGDEBUG, "  New path: %s", path.c_str());
  }
  CLog::Log(LOGDEBUG, "CMultiPathDirectory::MergeItems, items = %i,  took %d ms", items.Size(),
            static_cast<int>(VrinThreads::SystemClockMillis() - start));
}

bool CMultiPathDirectory::Exists(const CURL& url)
{
  CLog::Log(LOGDEBUG, "Testing Existence (%s)", url.GetRedacted().c_str());
  std::vector<std::string> paths;
  if (!GetPaths(url, paths))
    return false;
  for (const std::string& member : paths)
  {
    CLog::Log(LOGDEBUG, "Testing Existence (%s)", CURL::GetRedacted(member).c_str());
    if (CDirectory::Exists(member, true))
      return true;
  }
  return false;
}

bool CMultiPathDirectory::Remove(const CURL& url)
{
  std::vector<std::string> paths;
  if (!GetPaths(url, paths))
    return false;
  bool removed = false;
  for (const std::string& member : paths)
    removed = CDirectory::Remove(member) || removed;
  return removed;
}

} // namespace XFILE
