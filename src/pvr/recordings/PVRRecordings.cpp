/*
 * Keeps the recordings reported by the back-ends in one map and turns them into items for
 * listings. Update empties the map and fills it anew: the clients hand each entry to
 * TakeRecording, and AddOrUpdate files it under client id and back-end id. Guide broadcasts are
 * unlinked from the old objects before the refill and linked to the new ones after it. The listing
 * methods walk the map under the lock, bring in the watched state from the video database and
 * build the items. Deleting, restoring, renaming and marking as watched start from an item and go
 * to the recording it carries.
 */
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
#include "pvr/epg/EpgContainer.h"
#include "pvr/epg/EpgInfoTag.h"
#include "pvr/timers/PVRTimerInfoTag.h"
#include "video/Bookmark.h"
#include "video/database/VideoDatabase.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace PVR
{

// A database that does not open is dropped, so a null m_database means there is no video database:
// FetchWatched then does nothing and SetRecordingsPlayCount returns false.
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

// The flag, not the lock, keeps two refills apart. It is tested and set in one locked step, so of
// two threads that arrive together one goes on and the other returns without waiting for the
// result.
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
  // Sent after the lock's scope has ended, so observers do not run under a lock this method holds.
  NotifyObservers(static_cast<ObservableMessage>(ObservableRecordingsRefilled));
}

void CPVRRecordings::ReloadFromClients()
{
  // Held for the whole refill: other threads wait here instead of seeing a half-filled map.
  CScopedLock lock(m_critSection);
  // The refill makes new objects: a broadcast keeps no recording that went.
  DetachBroadcasts();
  // Has to follow DetachBroadcasts, which finds the broadcasts through the map. Without a manager
  // or clients the collection is left empty.
  Clear();
  CPVRManager* manager = CPVRManager::Existing();
  const auto clients = manager != nullptr ? manager->ClientsRef() : nullptr;
  if (clients == nullptr)
    return;
  // Both calls deliver through TakeRecording on this thread, where AddOrUpdate takes the recursive
  // lock again.
  clients->GetRecordings(*this, false);
  clients->GetRecordings(*this, true);
  AttachBroadcasts();
}

void CPVRRecordings::AttachBroadcasts()
{
  CScopedLock lock(m_critSection);
  for (const auto& [key, recording] : m_recordings)
  {
    // A deleted recording is not linked, and an event id of 0 stands for no guide event.
    if (recording->IsDeleted() || recording->EpgEventId() == 0)
      continue;
    // The guide may not hold the event yet; the recording then stays unlinked until this method
    // runs again.
    if (const EPG::BroadcastRef broadcast = EPG::CEpgContainer::GetInstance().BroadcastById(
            recording->EpgEventId()))
      broadcast->SetRecording(recording);
  }
}

void CPVRRecordings::DetachBroadcasts()
{
  for (const auto& [key, recording] : m_recordings)
  {
    if (recording->EpgEventId() == 0)
      continue;
    const EPG::BroadcastRef broadcast = EPG::CEpgContainer::GetInstance().BroadcastById(
        recording->EpgEventId());
    // Compares pointers, so a broadcast that has been given another recording object in the
    // meantime keeps it.
    if (broadcast != nullptr && broadcast->Recording() == recording)
      broadcast->ClearRecording();
  }
}

bool CPVRRecordings::TakeRecording(int clientId, const PVR_RECORDING_INFO& recording)
{
  AddOrUpdate(std::make_shared<CPVRRecording>(recording, clientId));
  return true;
}

// The map holds an object of its own, filled through Update, so the caller's pointer is not
// stored. A key already present keeps its object, and items and broadcasts that point to it see
// the new data.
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
  // Clear does not reset the counter, so ids go on rising across refills. After ids 1 to 3 and a
  // refill the first recording gets 4, and a kept id of 2 finds nothing rather than some other
  // recording.
  added->SetCollectionId(++m_iLastId);
  m_recordings.emplace(key, added);
}

void CPVRRecordings::Clear()
{
  CScopedLock lock(m_critSection);
  m_recordings.clear();
  // AddOrUpdate only sets this flag; here is where it goes back to false.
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
  // Copies just the CVideoInfoTag part of the recording. It is a snapshot: later changes to the
  // recording show through the recording tag set below, not in this copy.
  if (CVideoInfoTag* tag = item->GetVideoInfoTag())
    *tag = *recording;
  item->SetPVRRecordingInfoTag(recording);
  return item;
}

std::shared_ptr<CFileItem> CPVRRecordings::ItemById(int id) const
{
  CScopedLock lock(m_critSection);
  // The map is keyed by back-end identity and not by this id, so the search walks it.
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
    // "recordings/" is 11 characters long, so "recordings/deleted/X" leaves "deleted/X". The flag
    // is compared along with the path, so a recording is found only in the tree that matches its
    // present state.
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
    // Comes before ItemOf, which copies the play count into the item.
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

namespace
{

// The path without its leading slashes and one trailing slash, as a view
// into it: the listings look at every recording and copy none.
std::string_view Stripped(std::string_view path)
{
  // "//Shows/Drama/" becomes "Shows/Drama", and "/" becomes empty. The result is valid only as
  // long as the string behind it lives.
  while (!path.empty() && path.front() == '/')
    path.remove_prefix(1);
  if (!path.empty() && path.back() == '/')
    path.remove_suffix(1);
  return path;
}

char Folded(char c)
{
  // Other bytes pass unchanged, so letters outside ASCII match only when their bytes are the same.
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// ASCII case only, from the end: folders of one tree share their front.
bool EqualsNoCase(std::string_view a, std::string_view b)
{
  if (a.size() != b.size())
    return false;
  for (size_t i = a.size(); i-- > 0;)
    if (a[i] != b[i] && Folded(a[i]) != Folded(b[i]))
      return false;
  return true;
}

// The first folder of directory below base ("" at the top), or "" when
// directory does not lie below base.
std::string_view SubFolderView(std::string_view directory, std::string_view base)
{
  // Only directory is stripped here; base has to come stripped. For "/Shows/Drama/Old/" and base
  // "Shows" the rest is "Drama/Old" and the result "Drama"; with an empty base the result is
  // "Shows".
  const std::string_view dir = Stripped(directory);
  std::string_view name;
  // Below a base, the test for '/' right after the common front keeps "Showtime" from counting as
  // a folder under "Show". A directory equal to base is not longer than it and gives an empty
  // name.
  if (base.empty())
    name = dir.substr(0, dir.find('/'));
  else if (dir.size() > base.size() && dir.compare(0, base.size(), base) == 0 &&
           dir[base.size()] == '/')
  {
    const std::string_view rest = dir.substr(base.size() + 1);
    name = rest.substr(0, rest.find('/'));
  }
  return Stripped(name);
}

} // namespace

std::string CPVRRecordings::StripSlashes(const std::string& path)
{
  return std::string(Stripped(path));
}

bool CPVRRecordings::IsInFolder(const std::string& folder, const std::string& directory) const
{
  const std::string_view a = Stripped(folder);
  const std::string_view b = Stripped(directory);
  // With grouping on, the directory has to be the folder itself, since deeper ones are reached
  // through their own folder items. With grouping off, a directory that begins with the folder is
  // enough, and an empty folder takes in every directory.
  return m_bGroupItems ? EqualsNoCase(a, b)
                       : b.size() >= a.size() && EqualsNoCase(b.substr(0, a.size()), a);
}

std::string CPVRRecordings::SubFolderOf(const std::string& directory, const std::string& base) const
{
  return std::string(SubFolderView(directory, base));
}

bool CPVRRecordings::GetDirectory(const std::string& path, CFileItemList& items) const
{
  CScopedLock lock(m_critSection);
  std::string file = CURL(path).GetFileName();
  PathUtils::RemoveSlashAtEnd(file);
  if (!TextUtils::StartsWith(file, "recordings"))
    return false;
  // "recordings" is 10 characters, "/active" 7 and "/deleted" 8. "recordings/active/Shows" leaves
  // "/active/Shows", which gives the folder "/Shows" and the base "Shows". A bare "recordings"
  // leaves nothing, fails the size test and lists the active top level.
  file = file.substr(10);
  const bool deleted = TextUtils::StartsWith(file, "/deleted");
  const std::string folder = file.size() >= (deleted ? 8u : 7u) ? file.substr(deleted ? 8 : 7) : "";
  const bool withFolders = !deleted && m_bGroupItems;
  const std::string base = StripSlashes(folder);

  // One walk over the recordings finds both the sub-folders and the
  // recordings in the folder: the folders come first, each once in the
  // order its first recording comes, with its newest start kept in UTC and
  // shown in local time.
  struct Folder
  {
    std::shared_ptr<CFileItem> item;
    CDateTime newest;
    bool unwatched = false;
  };
  std::vector<Folder> folders;
  // std::less<> lets find take the string_view, so a folder name already met costs no new string.
  std::map<std::string, size_t, std::less<>> byName;
  // Points at the map's own entries, which stay valid because the lock is held until the method
  // returns.
  std::vector<const RecordingRef*> listed;
  for (const auto& [key, recording] : m_recordings)
  {
    const bool isDeleted = recording->IsDeleted();
    if (withFolders && !isDeleted)
    {
      // A recording further down counts for the folder directly below base that leads to it, so
      // that folder's date and watched mark cover its whole subtree.
      const std::string_view name = SubFolderView(recording->Directory(), base);
      if (!name.empty())
      {
        FetchWatched(*recording);
        auto found = byName.find(name);
        if (found == byName.end())
        {
          const std::string label(name);
          const std::string folderPath = base.empty()
                                             ? TextUtils::Format("pvr://recordings/active/%s/",
                                                                 label.c_str())
                                             : TextUtils::Format("pvr://recordings/active/%s/%s/",
                                                                 base.c_str(), label.c_str());
          // The caller's list may already hold this folder; its item is then updated instead of
          // added a second time.
          std::shared_ptr<CFileItem> item = items.Get(folderPath);
          if (item == nullptr)
          {
            item = std::make_shared<CFileItem>(folderPath, true);
            item->SetLabel(label);
            item->SetLabelPreformatted(true);
            items.Add(item);
          }
          // Keeps an index and not a pointer, because folders may move its entries as it grows.
          found = byName.emplace(label, folders.size()).first;
          folders.push_back({item, recording->RecordingTimeAsUTC(), false});
        }
        Folder& entry = folders[found->second];
        if (entry.newest < recording->RecordingTimeAsUTC())
          entry.newest = recording->RecordingTimeAsUTC();
        // One recording that has not been played is enough to show the whole folder as unwatched.
        entry.unwatched = entry.unwatched || recording->m_playCount == 0;
      }
    }
    if (isDeleted == deleted && IsInFolder(folder, recording->Directory()))
      listed.push_back(&recording);
  }
  for (const Folder& entry : folders)
  {
    entry.item->m_dateTime = LocalFromUtc(entry.newest);
    entry.item->SetOverlayImage(entry.unwatched ? CGUIListItem::ICON_OVERLAY_UNWATCHED
                                                : CGUIListItem::ICON_OVERLAY_WATCHED);
  }

  // The folder items went into the list during the walk, so adding the recordings only now is what
  // puts the folders first.
  for (const RecordingRef* ref : listed)
  {
    const RecordingRef& recording = *ref;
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
  // The map is not touched here; the caller gets the recording's own result.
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
    // Worked out before it is joined with all, so one failure does not keep the remaining items
    // from being tried. A listing without items returns true.
    const bool done = item->m_bIsFolder ? DeleteFolder(*item) : DeleteRecording(*item);
    all = done && all;
  }
  return all;
}

bool CPVRRecordings::DeleteAllRecordingsFromTrash()
{
  CPVRManager* manager = CPVRManager::Existing();
  // Without a manager or clients there is nothing to ask, and the result is false.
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
  // A single item gets a list of its own, so files and folders share the loop below.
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
      // ".." leads to the parent: following it would mark recordings outside the chosen folder and
      // come back into this one without end.
      if (entry->GetLabel() != "..")
        SetRecordingsPlayCount(entry, count);
      continue;
    }
    const RecordingRef& recording = entry->GetPVRRecordingInfoTag();
    if (recording == nullptr)
      continue;
    recording->SetPlayCount(count);
    // A watched recording starts from the beginning next time, so its resume point goes from both
    // the video database and the recording. A negative file id skips the database part. A count of
    // 0 leaves the resume point alone.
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
