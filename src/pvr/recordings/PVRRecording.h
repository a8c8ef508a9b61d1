#pragma once

#include "core/DateTime.h"
#include "pvr/addons/lib/PVRClientInterface.h"
#include "video/VideoInfoTag.h"

#include <memory>
#include <string>
#include <vector>

class CVideoDatabase;

namespace PVR
{

class CPVRChannel;

// One recording a back-end holds: the video record plus the back-end's
// identity of it, its channel, times, art and flags. Shared by pointer; it
// has no lock, the recordings collection guards it, and its calls into the
// back-end (delete, restore, rename, watched state) run without that lock.
class CPVRRecording : public CVideoInfoTag
{
public:
  CPVRRecording();
  CPVRRecording(const PVR_RECORDING_INFO& recording, int clientId);

  void Reset();
  // Takes another recording's data and rebuilds the path.
  void Update(const CPVRRecording& other);
  void Serialize(CVariant& value) const override;

  int GetDurationSeconds() const;
  CDateTime LocalRecordingTime() const;

  bool Delete();
  bool Undelete();
  bool Rename(const std::string& title);
  bool SetPlayCount(int count);
  // A negative position is never kept as a resume point.
  bool SetLastPlayedPosition(int seconds);
  int GetLastPlayedPosition() const;
  std::vector<PVR_CUT_MARK> GetEdl() const;
  void FetchWatchedState(CVideoDatabase& db);
  // The channel recorded: its broadcast's, else the back-end's channel of
  // the recording's channel name; null when none is known.
  std::shared_ptr<CPVRChannel> GetChannel() const;
  // The channel's parental lock holds now: the recording asks its PIN.
  bool IsParentalLocked() const;
  // While it holds, a recording is named to a client as the locked
  // channel's broadcasts are: its title and label the lock's, no plot.
  void HideIfParentalLocked(CVariant& value) const;
  // The broadcast of the recording's guide event forgets its recording.
  void ClearEpgLink() const;

  // The title part of a recording's pvr:// path, "" when it is none.
  static std::string TitleFromPath(const std::string& path);
  // The back-end's record of this recording, in program time.
  PVR_RECORDING_INFO ToRecord() const;

  int ClientId() const { return m_iClientId; }
  const std::string& RecordingId() const { return m_strRecordingId; }
  const std::string& ChannelName() const { return m_strChannel; }
  const std::string& StreamURL() const { return m_strStreamURL; }
  const std::string& Directory() const { return m_strDirectory; }
  const std::string& IconPath() const { return m_strIconPath; }
  const std::string& ThumbnailPath() const { return m_strThumbnailPath; }
  const std::string& FanartPath() const { return m_strFanartPath; }
  int CollectionId() const { return m_iRecordingId; }
  void SetCollectionId(int id) { m_iRecordingId = id; }
  const CDateTime& RecordingTimeAsUTC() const { return m_recordingTime; }
  bool IsDeleted() const { return m_bIsDeleted; }
  unsigned int EpgEventId() const { return m_iEpgEventId; }
  int Priority() const { return m_iPriority; }
  int Lifetime() const { return m_iLifetime; }

private:
  void BuildPath();
  static void ReportClientError(int error);

  int m_iClientId = 0;
  std::string m_strRecordingId;
  std::string m_strChannel;
  int m_iPriority = -1;
  int m_iLifetime = -1;
  std::string m_strStreamURL;
  std::string m_strDirectory;
  std::string m_strIconPath;
  std::string m_strThumbnailPath;
  std::string m_strFanartPath;
  int m_iRecordingId = 0;
  CDateTime m_recordingTime;
  bool m_bGotMetaData = false;
  bool m_bIsDeleted = false;
  unsigned int m_iEpgEventId = 0;
  // The length in whole seconds.
  int m_durationSeconds = 0;
};

using RecordingRef = std::shared_ptr<CPVRRecording>;

} // namespace PVR
