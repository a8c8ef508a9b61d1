#pragma once

#include "core/CriticalSection.h"
#include "core/Observer.h"
#include "pvr/addons/PVRListTarget.h"
#include "pvr/recordings/PVRRecording.h"

#include <map>
#include <memory>
#include <string>
#include <utility>

class CFileItem;
class CFileItemList;
class CVideoDatabase;

namespace PVR
{

constexpr int ObservableRecordingsRefilled = 10;

// Every recording the back-ends report, active and deleted, keyed by
// (client id, back-end id), and the folder tree over them under
// pvr://recordings/active/ and pvr://recordings/deleted/. One recursive lock
// guards the map and the flags; the refill holds it across the back-end
// calls, whose entries come back on the same thread. Item operations call
// the back-end without it.
class CPVRRecordings : public Observable, public IPVRListTarget
{
public:
  using RecordingKey = std::pair<int, std::string>;

  CPVRRecordings();
  ~CPVRRecordings() override;

  // A second refill while one runs returns at once.
  void Update();
  void AddOrUpdate(const RecordingRef& recording);
  bool TakeRecording(int clientId, const PVR_RECORDING_INFO& recording) override;
  void Clear();
  bool AnyDeletedRecordings() const;
  void SetFolderGrouping(bool group);
  int Count() const;

  RecordingRef FindRecording(int clientId, const std::string& recordingId) const;
  std::shared_ptr<CFileItem> ItemById(int id) const;
  // An item without a recording when the path names none.
  std::shared_ptr<CFileItem> GetByPath(const std::string& path) const;
  void ListActive(CFileItemList& items) const;
  bool GetDirectory(const std::string& path, CFileItemList& items) const;

  bool DeleteRecording(const CFileItem& item);
  bool Undelete(const CFileItem& item);
  bool RenameRecording(const CFileItem& item, const std::string& title);
  bool DeleteFolder(const CFileItem& item);
  bool DeleteAllRecordingsFromTrash();
  bool SetRecordingsPlayCount(const std::shared_ptr<CFileItem>& item, int count);
  // Each active recording of a guide event becomes its broadcast's recording.
  void AttachBroadcasts();

  // An item for the recording: its path, title, video record and tag.
  static std::shared_ptr<CFileItem> ItemOf(const RecordingRef& recording);

private:
  void ReloadFromClients();
  // Under the lock: broadcasts linked to a recording of this collection
  // forget it.
  void DetachBroadcasts();
  static std::string StripSlashes(const std::string& path);
  std::string SubFolderOf(const std::string& directory, const std::string& base) const;
  bool IsInFolder(const std::string& folder, const std::string& directory) const;
  void FetchWatched(CPVRRecording& recording) const;

  mutable CCriticalSection m_critSection;
  bool m_bIsUpdating = false;
  std::map<RecordingKey, RecordingRef> m_recordings;
  int m_iLastId = 0;
  bool m_bGroupItems = true;
  std::unique_ptr<CVideoDatabase> m_database;
  bool m_bDeletedRecordings = false;
};

} // namespace PVR
