#include "pvr/recordings/PVRRecordings.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "filesystem/Directory.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "pvr/PVRManager.h"
#include "pvr/addons/PVRClients.h"
#include "video/Bookmark.h"
#include "video/database/VideoDatabase.h"

#include <set>

namespace PVR
{

CPVRRecordings::CPVRRecordings() : m_database(std::make_unique<CVideoDatabase>())
{
  if (!m_database->Open())
    m_database.reset();
}

CPVRRecordings::~CPVRRecordings()
{
  Clear();
  if (m_database != nullptr)
    m_database->Close();
}

void CPVRRecordings::Update()
{
  {
    CScopedLock lock(m_critSection);
    if (m_bIsUpdating)
      return;
    m_bIsUpdating = true;
  }
  CLog::Log(LOGDEBUG, "CPVRRecordings - %s - updating recordings", "PVR::CPVRRecordings::Update");
  ReloadFromClients();
  {
    CScopedLock lock(m_critSection);
    m_bIsUpdating = false;
    SetChanged();
  }
  NotifyObservers(static_cast<ObservableMessage>(ObservableRecordingsRefilled));
}

void CPVRRecordings::ReloadFromClients()
{
  CScopedLock lock(m_critSection);
  Clear();
  CPVRManager* manager = CPVRManager::Existing();
  const auto clients = manager != nullptr ? manager->ClientsRef() : nullptr;
  if (clients == nullptr)
    return;
  clients->GetRecordings(*this, false);
  clients->GetRecordings(*this, true);
}

bool CPVRRecordings::TakeRecording(int clientId, const PVR_RECORDING_INFO& recording)
{
  AddOrUpdate(std::make_shared<CPVRRecording>(recording, clientId));
  return true;
}

void CPVRRecordings::AddOrUpdate(const RecordingRef& recording)
{
  CScopedLock lock(m_critSection);
  if (recording->IsDeleted())
    m_bDeletedRecordings = true;
  const RecordingKey key{recording->ClientId(), recording->RecordingId()};
  const auto found = m_recordings.find(key);
  if (found != m_recordings.end())
  {
    found->second->Update(*recording);
    return;
  }
  auto added = std::make_shared<CPVRRecording>();
  added->Update(*recording);
  added->SetCollectionId(++m_iLastId);
  m_recordings.emplace(key, added);
}

void CPVRRecordings::Clear()
{
  CScopedLock lock(m_critSection);
  m_recordings.clear();
  m_bDeletedRecordings = false;
}

bool CPVRRecordings::AnyDeletedRecordings() const
{
  CScopedLock lock(m_critSection);
  return m_bDeletedRecordings;
}

void CPVRRecordings::SetFolderGrouping(bool group)
{
  CScopedLock lock(m_critSection);
  m_bGroupItems = group;
}

int CPVRRecordings::Count() const
{
  CScopedLock lock(m_critSection);
  int count = 0;
  for (const auto& [key, recording] : m_recordings)
    if (!recording->IsDeleted())
      ++count;
  return count;
}

RecordingRef CPVRRecordings::FindRecording(int clientId, const std::string& recordingId) const
{
  CScopedLock lock(m_critSection);
  const auto found = m_recordings.find({clientId, recordingId});
  return found != m_recordings.end() ? found->second : nullptr;
}

std::shared_ptr<CFileItem> CPVRRecordings::ItemOf(const RecordingRef& recording)
{
  auto item = std::make_shared<CFileItem>(recording->m_strTitle);
  item->SetPath(recording->m_strFileNameAndPath);
  if (CVideoInfoTag* tag = item->GetVideoInfoTag())
    *tag = *recording;
  item->SetPVRRecordingInfoTag(recording);
  return item;
}

std::shared_ptr<CFileItem> CPVRRecordings::ItemById(int id) const
{
  CScopedLock lock(m_critSection);
  for (const auto& [key, recording] : m_recordings)
    if (recording->CollectionId() == id)
      return ItemOf(recording);
  return nullptr;
}

std::shared_ptr<CFileItem> CPVRRecordings::GetByPath(const std::string& path) const
{
  std::string file = CURL(path).GetFileName();
  PathUtils::RemoveSlashAtEnd(file);
  if (TextUtils::StartsWith(file, "recordings/"))
  {
    const bool deleted = TextUtils::StartsWith(file.substr(11), "deleted/");
    CScopedLock lock(m_critSection);
    for (const auto& [key, recording] : m_recordings)
      if (PathUtils::PathEquals(recording->m_strFileNameAndPath, path) &&
          recording->IsDeleted() == deleted)
        return ItemOf(recording);
  }
  return std::make_shared<CFileItem>();
}

void CPVRRecordings::FetchWatched(CPVRRecording& recording) const
{
  if (m_database != nullptr)
    recording.FetchWatchedState(*m_database);
}

void CPVRRecordings::ListActive(CFileItemList& items) const
{
  CScopedLock lock(m_critSection);
  for (const auto& [key, recording] : m_recordings)
  {
    if (recording->IsDeleted())
      continue;
    FetchWatched(*recording);
    auto item = ItemOf(recording);
    const CDateTime local = recording->LocalRecordingTime();
    item->SetLabel2(local.GetAsLocalizedDateTime(true, false));
    item->m_dateTime = local;
    item->SetOverlayImage(recording->m_playCount > 0 ? CGUIListItem::ICON_OVERLAY_WATCHED
                                                     : CGUIListItem::ICON_OVERLAY_UNWATCHED);
    items.Add(item);
  }
}

std::string CPVRRecordings::StripSlashes(const std::string& path)
{
  std::string stripped = path;
  while (!stripped.empty() && stripped.front() == '/')
    stripped.erase(0, 1);
  PathUtils::RemoveSlashAtEnd(stripped);
  return stripped;
}

bool CPVRRecordings::IsInFolder(const std::string& folder, const std::string& directory) const
{
  const std::string a = StripSlashes(folder);
  const std::string b = StripSlashes(directory);
  return m_bGroupItems ? TextUtils::EqualsNoCase(a, b) : TextUtils::StartsWithNoCase(b, a.c_str());
}

std::string CPVRRecordings::SubFolderOf(const std::string& directory, const std::string& base) const
{
  const std::string dir = StripSlashes(directory);
  std::string name;
  if (base.empty())
    name = dir.substr(0, dir.find('/'));
  else if (dir.size() > base.size() && TextUtils::StartsWith(dir, base + "/"))
  {
    const std::string rest = dir.substr(base.size() + 1);
    name = rest.substr(0, rest.find('/'));
  }
  return StripSlashes(name);
}

void CPVRRecordings::AddSubFolders(const std::string& folder, CFileItemList& items) const
{
  const std::string base = StripSlashes(folder);
  std::set<std::shared_ptr<CFileItem>> unwatched;
  for (const auto& [key, recording] : m_recordings)
  {
    if (recording->IsDeleted())
      continue;
    const std::string name = SubFolderOf(recording->Directory(), base);
    if (name.empty())
      continue;
    const std::string path = base.empty()
                                 ? TextUtils::Format("pvr://recordings/active/%s/", name.c_str())
                                 : TextUtils::Format("pvr://recordings/active/%s/%s/", base.c_str(),
                                                     name.c_str());
    FetchWatched(*recording);
    const CDateTime local = recording->LocalRecordingTime();
    std::shared_ptr<CFileItem> item = items.Get(path);
    if (item != nullptr)
    {
      if (item->m_dateTime < local)
        item->m_dateTime = local;
    }
    else
    {
      item = std::make_shared<CFileItem>(path, true);
      item->SetLabel(name);
      item->SetLabelPreformatted(true);
      item->m_dateTime = local;
      item->SetOverlayImage(CGUIListItem::ICON_OVERLAY_WATCHED);
      items.Add(item);
    }
    if (recording->m_playCount == 0)
      unwatched.insert(item);
  }
  for (const auto& item : unwatched)
    item->SetOverlayImage(CGUIListItem::ICON_OVERLAY_UNWATCHED);
}

bool CPVRRecordings::GetDirectory(const std::string& path, CFileItemList& items) const
{
  CScopedLock lock(m_critSection);
  std::string file = CURL(path).GetFileName();
  PathUtils::RemoveSlashAtEnd(file);
  if (!TextUtils::StartsWith(file, "recordings"))
    return false;
  file = file.substr(10);
  const bool deleted = TextUtils::StartsWith(file, "/deleted");
  const std::string folder = file.size() >= (deleted ? 8u : 7u) ? file.substr(deleted ? 8 : 7) : "";
  if (!deleted && m_bGroupItems)
    AddSubFolders(folder, items);
  for (const auto& [key, recording] : m_recordings)
  {
    if (!IsInFolder(folder, recording->Directory()) || recording->IsDeleted() != deleted)
      continue;
    FetchWatched(*recording);
    auto item = ItemOf(recording);
    const CDateTime local = recording->LocalRecordingTime();
    item->SetLabel2(local.GetAsLocalizedDateTime(true, false));
    item->m_dateTime = local;
    if (!recording->IconPath().empty())
    {
      item->SetIconImage(recording->IconPath());
      item->SetArt("icon", recording->IconPath());
    }
    if (!recording->ThumbnailPath().empty())
      item->SetArt("thumb", recording->ThumbnailPath());
    if (!recording->FanartPath().empty())
      item->SetArt("fanart", recording->FanartPath());
    item->SetArtFallback("thumb", "icon");
    item->SetOverlayImage(recording->m_playCount > 0 ? CGUIListItem::ICON_OVERLAY_WATCHED
                                                     : CGUIListItem::ICON_OVERLAY_UNWATCHED);
    items.Add(item);
  }
  return true;
}

bool CPVRRecordings::DeleteRecording(const CFileItem& item)
{
  const RecordingRef& recording = item.GetPVRRecordingInfoTag();
  if (recording == nullptr)
  {
    CLog::Log(LOGERROR, "CPVRRecordings - %s - cannot delete file: no valid recording tag",
              "PVR::CPVRRecordings::DeleteRecording");
    return false;
  }
  return recording->Delete();
}

bool CPVRRecordings::Undelete(const CFileItem& item)
{
  const RecordingRef& recording = item.GetPVRRecordingInfoTag();
  if (recording == nullptr || !recording->IsDeleted())
  {
    CLog::Log(LOGERROR, "CPVRRecordings - %s - cannot undelete file: no valid recording tag",
              "PVR::CPVRRecordings::Undelete");
    return false;
  }
  return recording->Undelete();
}

bool CPVRRecordings::RenameRecording(const CFileItem& item, const std::string& title)
{
  const RecordingRef& recording = item.GetPVRRecordingInfoTag();
  // An empty title would leave the back-end nothing to name the file by.
  if (recording == nullptr || recording->IsDeleted() || title.empty())
  {
    CLog::Log(LOGERROR, "CPVRRecordings - %s - cannot rename file: no valid recording tag",
              "PVR::CPVRRecordings::RenameRecording");
    return false;
  }
  return recording->Rename(title);
}

bool CPVRRecordings::DeleteFolder(const CFileItem& folder)
{
  CFileItemList items;
  XFILE::CDirectory::GetDirectory(folder.GetPath(), items, "", 0);
  bool all = true;
  for (int i = 0; i < items.Size(); ++i)
  {
    const auto item = items.Get(i);
    const bool done = item->m_bIsFolder ? DeleteFolder(*item) : DeleteRecording(*item);
    all = done && all;
  }
  return all;
}

bool CPVRRecordings::DeleteAllRecordingsFromTrash()
{
  CPVRManager* manager = CPVRManager::Existing();
  const auto clients = manager != nullptr ? manager->ClientsRef() : nullptr;
  return clients != nullptr && clients->DeleteAllRecordingsFromTrash() == PVR_RESULT_OK;
}

bool CPVRRecordings::SetRecordingsPlayCount(const std::shared_ptr<CFileItem>& item, int count)
{
  const char* function = "PVR::CPVRRecordings::SetRecordingsPlayCount";
  if (m_database == nullptr)
    return false;
  CLog::Log(LOGDEBUG, "CPVRRecordings - %s - item path %s", function, item->GetPath().c_str());
  CFileItemList items;
  if (item->m_bIsFolder)
    XFILE::CDirectory::GetDirectory(item->GetPath(), items, "", 0);
  else
    items.Add(item);
  CLog::Log(LOGDEBUG, "CPVRRecordings - %s - will set watched for %d items", function,
            items.Size());
  for (int i = 0; i < items.Size(); ++i)
  {
    CLog::Log(LOGDEBUG, "CPVRRecordings - %s - setting watched for item %d", function, i);
    const std::shared_ptr<CFileItem> entry = items.Get(i);
    if (entry->m_bIsFolder)
    {
      CLog::Log(LOGDEBUG, "CPVRRecordings - %s - path %s is a folder, will call recursively",
                function, entry->GetPath().c_str());
      if (entry->GetLabel() != "..")
        SetRecordingsPlayCount(entry, count);
      continue;
    }
    const RecordingRef& recording = entry->GetPVRRecordingInfoTag();
    if (recording == nullptr)
      continue;
    recording->SetPlayCount(count);
    if (count > 0)
    {
      const int fileId = m_database->GetFileId(*entry);
      if (fileId >= 0)
        m_database->ClearBookMarksOfFile(fileId, CBookmark::RESUME);
      recording->SetLastPlayedPosition(0);
    }
    m_database->SetPlayCount(*entry, count, CDateTime());
  }
  return true;
}

} // namespace PVR
