#include "filesystem/protocols/PVRDirectory.h"

#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "filesystem/protocols/PVRServices.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

#include <memory>

namespace XFILE
{

namespace
{

void AddRootFolder(CFileItemList& items, const std::string& path, uint32_t label)
{
  auto item = std::make_shared<CFileItem>(path, true);
  item->SetLabel(::GetServices<LocalizedStringServices>()->getLocalizedString(label));
  item->SetLabelPreformatted(true);
  items.Add(std::move(item));
}

} // namespace

CPVRDirectory::CPVRDirectory() = default;

CPVRDirectory::~CPVRDirectory() = default;

bool CPVRDirectory::GetDirectory(const CURL& url, CFileItemList& items)
{
  std::string base = url.Get();
  PathUtils::RemoveSlashAtEnd(base);
  std::string fileName = url.GetFileName();
  PathUtils::RemoveSlashAtEnd(fileName);
  CLog::Log(LOGDEBUG, "CPVRDirectory::GetDirectory(%s)", base.c_str());
  items.SetCacheToDisc(CFileItemList::CacheType::Never);

  const auto pvr = ::GetServices<PVRServices>();
  if (!pvr->isStarted())
    return false;

  if (fileName.empty())
  {
    AddRootFolder(items, base + "channels/", 19019);
    AddRootFolder(items, base + "recordings/active/", 19017);
    AddRootFolder(items, base + "recordings/deleted/", 19108);
    items.AddSortMethod(SortByLabel, 551, CItemLabelMasks("%L", "", "%L", ""));
    return true;
  }
  if (TextUtils::StartsWith(fileName, "recordings"))
    return pvr->getRecordingsDirectory(url.Get(), items);
  if (TextUtils::StartsWith(fileName, "channels"))
    return pvr->getChannelsDirectory(url.Get(), items);
  if (TextUtils::StartsWith(fileName, "timers"))
    return pvr->getTimersDirectory(url.Get(), items);
  return false;
}

bool CPVRDirectory::Exists(const CURL& url)
{
  return ::GetServices<PVRServices>()->isStarted() && url.IsProtocol("pvr") &&
         TextUtils::StartsWith(url.GetFileName(), "recordings");
}

bool CPVRDirectory::IsWritablePath(const std::string& path)
{
  return PathUtils::IsPVRRecording(path);
}

bool CPVRDirectory::HasRecordings()
{
  const auto pvr = ::GetServices<PVRServices>();
  return pvr->isStarted() && pvr->getRecordingsCount() > 0;
}

bool CPVRDirectory::HasDeletedRecordings()
{
  const auto pvr = ::GetServices<PVRServices>();
  return pvr->isStarted() && pvr->hasDeletedRecordings();
}

} // namespace XFILE
