/*
 * Turns a back-end's recording record into a video item, keeps it up to date and passes user
 * actions back to the back-end. The constructor fills the fields but leaves the path empty; Update
 * copies another recording into this one and ends with BuildPath. Deleting, renaming and the
 * watched-state calls go the other way: ToRecord packs the current fields for the client, so a
 * field must change before the call that reports it. Play count and resume position come from the
 * back-end where it supports them, else from the video database, where the path is the key.
 */
#include "pvr/recordings/PVRRecording.h"

#include "core/Log.h"
#include "core/RegExp.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogOK.h"
#include "gui/LocalizeStrings.h"
#include "pvr/PVRManager.h"
#include "pvr/addons/PVRClients.h"
#include "pvr/addons/PVRListTarget.h"
#include "pvr/channels/PVRChannel.h"
#include "pvr/channels/PVRChannelGroupInternal.h"
#include "pvr/channels/PVRChannelGroupsContainer.h"
#include "pvr/epg/Epg.h"
#include "pvr/epg/EpgContainer.h"
#include "pvr/epg/EpgInfoTag.h"
#include "pvr/timers/PVRTimerInfoTag.h"
#include "settings/AdvancedSettings.h"
#include "video/database/VideoDatabase.h"

#include <algorithm>

namespace PVR
{

namespace
{

// Null when there is no manager, no client collection, no client of that id or one that is not
// ready; the capability checks take that as unsupported.
ClientRef ReadyClient(int clientId)
{
  CPVRManager* manager = CPVRManager::Existing();
  const auto clients = manager != nullptr ? manager->ClientsRef() : nullptr;
  ClientRef client;
  if (clients == nullptr || !clients->GetClient(clientId, client) || !client->IsReady())
    return nullptr;
  return client;
}

bool SupportsPlayCount(int clientId)
{
  const ClientRef client = ReadyClient(clientId);
  return client != nullptr && client->GetAddonCapabilities().bSupportsRecordingPlayCount;
}

bool SupportsLastPlayedPosition(int clientId)
{
  const ClientRef client = ReadyClient(clientId);
  return client != nullptr && client->GetAddonCapabilities().bSupportsLastPlayedPosition;
}

// A slash inside a name would read as a folder level in the path: 9/10 Review becomes 9 10 Review.
std::string NoSlashes(std::string text)
{
  std::replace(text.begin(), text.end(), '/', ' ');
  return text;
}

std::string DBDateTimeOrEmpty(const CDateTime& time)
{
  return time.IsValid() ? time.GetAsDBDateTime() : "";
}

} // namespace

CPVRRecording::CPVRRecording()
{
  Reset();
}

CPVRRecording::CPVRRecording(const PVR_RECORDING_INFO& recording, int clientId)
{
  Reset();
  m_strRecordingId = RecordText(recording.strRecordingId);
  m_strTitle = RecordText(recording.strTitle);
  SetShowTitleUntrimmed(RecordText(recording.strEpisodeName));
  SetSeason(recording.iSeriesNumber);
  SetEpisode(recording.iEpisodeNumber);
  m_iYear = recording.iYear;
  m_strStreamURL = RecordText(recording.strStreamURL);
  // Deleted recordings lose their folder, so a path that BuildPath composes puts them directly
  // under the deleted branch.
  m_strDirectory = recording.bIsDeleted ? "" : RecordText(recording.strDirectory);
  m_strPlotOutline = RecordText(recording.strPlotOutline);
  m_strPlot = RecordText(recording.strPlot);
  m_strChannel = RecordText(recording.strChannelName);
  m_strIconPath = RecordText(recording.strIconPath);
  m_strThumbnailPath = RecordText(recording.strThumbnailPath);
  m_strFanartPath = RecordText(recording.strFanartPath);
  // The clients hand records over in program time already.
  m_recordingTime = UtcFromUnix(recording.recordingTime);
  m_durationSeconds = std::max(0, recording.iDuration);
  m_iPriority = recording.iPriority;
  m_iLifetime = recording.iLifetime;
  m_genre = TextUtils::Split(EPG::CEpg::GenreToText(recording.iGenreType, recording.iGenreSubType),
                             CAdvancedSettings::GetInstance().videoItemSeparator);
  m_playCount = recording.iPlayCount;
  // A negative position is the back-end's "unknown", not a place to resume.
  if (recording.iLastPlayedPosition > 0)
  {
    EditResumePoint().timeInSeconds = recording.iLastPlayedPosition;
    EditResumePoint().totalTimeInSeconds = m_durationSeconds;
    EditResumePoint().type = CBookmark::RESUME;
  }
  m_bIsDeleted = recording.bIsDeleted;
  m_iEpgEventId = recording.iEpgEventId;
  m_iClientId = clientId;
}

void CPVRRecording::Reset()
{
  m_iClientId = 0;
  m_strRecordingId.clear();
  m_strChannel.clear();
  m_strDirectory.clear();
  m_strStreamURL.clear();
  m_strIconPath.clear();
  m_strThumbnailPath.clear();
  m_strFanartPath.clear();
  m_iPriority = -1;
  m_iLifetime = -1;
  m_bGotMetaData = false;
  m_bIsDeleted = false;
  m_iRecordingId = 0;
  m_iEpgEventId = 0;
  m_recordingTime = CDateTime();
  // The qualified name calls the base version; a plain Reset would call this method again without
  // end. Season and episode are set after it so that -1, which BuildPath leaves out, is what
  // remains.
  CVideoInfoTag::Reset();
  m_strFileNameAndPath.clear();
  SetSeason(-1);
  SetEpisode(-1);
}

void CPVRRecording::Update(const CPVRRecording& other)
{
  m_strRecordingId = other.m_strRecordingId;
  m_iClientId = other.m_iClientId;
  m_strTitle = other.m_strTitle;
  SetShowTitleUntrimmed(other.GetShowTitle());
  SetSeason(other.GetSeason());
  SetEpisode(other.GetEpisode());
  m_iYear = other.m_iYear;
  m_recordingTime = other.m_recordingTime;
  m_durationSeconds = other.m_durationSeconds;
  m_iPriority = other.m_iPriority;
  m_iLifetime = other.m_iLifetime;
  m_strDirectory = other.m_strDirectory;
  m_strPlot = other.m_strPlot;
  m_strPlotOutline = other.m_strPlotOutline;
  m_strStreamURL = other.m_strStreamURL;
  m_strChannel = other.m_strChannel;
  m_genre = other.m_genre;
  m_strIconPath = other.m_strIconPath;
  m_strThumbnailPath = other.m_strThumbnailPath;
  m_strFanartPath = other.m_strFanartPath;
  m_bIsDeleted = other.m_bIsDeleted;
  m_iEpgEventId = other.m_iEpgEventId;
  // The client id was copied above, so this asks the right client. Where the back-end keeps no
  // play count the local one stays, as a copy would overwrite what FetchWatchedState read from the
  // database.
  if (SupportsPlayCount(m_iClientId))
    m_playCount = other.m_playCount;
  if (SupportsLastPlayedPosition(m_iClientId))
  {
    EditResumePoint().timeInSeconds = other.GetResumePoint().timeInSeconds;
    EditResumePoint().totalTimeInSeconds = other.GetResumePoint().totalTimeInSeconds;
  }

  const std::string prefix = TextUtils::Format(
      "%s - ", CLocalizeStrings::GetApplicationStrings().Get(20364).c_str());
  if (TextUtils::StartsWithNoCase(m_strPlotOutline, prefix.c_str()))
  {
    CLog::Log(LOGDEBUG, "CPVRRecording::Update - PVR addon provides episode name in "
                        "strPlotOutline which is deprecated");
    // In this old form the outline holds the episode and the last part of the folder holds the
    // title: Shows/News gives News.
    const size_t slash = m_strDirectory.rfind('/');
    m_strTitle = slash == std::string::npos ? m_strDirectory : m_strDirectory.substr(slash + 1);
    std::string rest = m_strPlotOutline.substr(prefix.size());
    const size_t dash = rest.find('-');
    // The episode name starts two characters after the first dash, past the dash and a space: in
    // "3 - Pilot" the dash is at 2 and the name at 4.
    const size_t from = dash == std::string::npos ? 1 : dash + 2;
    // substr throws when its start lies beyond the end, as it would for "3 -" with start 4 and
    // length 3; such a text gives an empty name.
    SetShowTitleUntrimmed(from < rest.size() ? rest.substr(from) : "");
  }
  BuildPath();
}

// The result is also the key under which the video database finds play count and resume point, and
// TitleFromPath parses it, so a change of layout loses stored state and has to be matched there.
void CPVRRecording::BuildPath()
{
  if (!m_strStreamURL.empty())
  {
    m_strFileNameAndPath = m_strStreamURL;
    return;
  }
  const std::string directory = m_strDirectory.empty()
                                    ? ""
                                    : TextUtils::Format("%s/", m_strDirectory.c_str());
  std::string seasonEpisode;
  // Season 0 with episode 5 gives s00e05, but 0 with 0 counts as unset, and so does a negative
  // value in either.
  if (GetSeason() >= 0 && GetEpisode() >= 0 && (GetSeason() > 0 || GetEpisode() > 0))
    seasonEpisode = TextUtils::Format(" s%02de%02d", GetSeason(), GetEpisode());
  const std::string year = m_iYear > 0 ? TextUtils::Format(" (%i)", m_iYear) : "";
  const std::string episode = GetShowTitle().empty()
                                  ? ""
                                  : TextUtils::Format(" %s", NoSlashes(GetShowTitle()).c_str());
  const std::string channel = m_strChannel.empty()
                                  ? ""
                                  : TextUtils::Format(" (%s)", NoSlashes(m_strChannel).c_str());
  SystemTime time;
  m_recordingTime.GetAsSystemTime(time);
  const std::string stamp = TextUtils::Format("%04i%02i%02i_%02i%02i%02i", time.wYear, time.wMonth,
                                              time.wDay, time.wHour, time.wMinute, time.wSecond);
  // Folder Shows, title News/Late, season 1, episode 2, year 2020, episode name Pilot and channel
  // One give active/Shows/News Late s01e02 (2020) Pilot, TV (One), followed by the UTC time stamp.
  m_strFileNameAndPath = TextUtils::Format(
      "pvr://recordings/%s/%s%s%s%s%s, TV%s, %s.pvr", m_bIsDeleted ? "deleted" : "active",
      directory.c_str(), NoSlashes(m_strTitle).c_str(), seasonEpisode.c_str(), year.c_str(),
      episode.c_str(), channel.c_str(), stamp.c_str());
}

void CPVRRecording::Serialize(CVariant& value) const
{
  CVideoInfoTag::Serialize(value);
  // Has to follow the base Serialize, because it only overwrites members that are already there.
  HideIfParentalLocked(value);
  value["channel"] = m_strChannel;
  value["runtime"] = GetDurationSeconds();
  value["lifetime"] = m_iLifetime;
  value["streamurl"] = m_strStreamURL;
  value["directory"] = m_strDirectory;
  value["icon"] = m_strIconPath;
  value["starttime"] = DBDateTimeOrEmpty(m_recordingTime);
  CDateTimeSpan duration;
  duration.SetDateTimeSpan(0, 0, m_durationSeconds / 60, m_durationSeconds % 60);
  value["endtime"] = m_recordingTime.IsValid() ? (m_recordingTime + duration).GetAsDBDateTime()
                                               : "";
  value["recordingid"] = static_cast<unsigned int>(m_iRecordingId);
  value["deleted"] = m_bIsDeleted;
  value["epgevent"] = m_iEpgEventId;
  if (!value.isMember("art"))
    value["art"] = CVariant(CVariant::VariantTypeObject);
  if (!m_strThumbnailPath.empty())
    value["art"]["thumb"] = m_strThumbnailPath;
  if (!m_strFanartPath.empty())
    value["art"]["fanart"] = m_strFanartPath;
}

int CPVRRecording::GetDurationSeconds() const
{
  return m_durationSeconds;
}

CDateTime CPVRRecording::LocalRecordingTime() const
{
  return LocalFromUtc(m_recordingTime);
}

// The record mirrors the fields as they are now, including changes the back-end has not heard of
// yet; Rename and the watched-state setters rely on that.
PVR_RECORDING_INFO CPVRRecording::ToRecord() const
{
  PVR_RECORDING_INFO record{};
  SetRecordText(record.strRecordingId, m_strRecordingId);
  SetRecordText(record.strTitle, m_strTitle);
  SetRecordText(record.strEpisodeName, GetShowTitle());
  record.iSeriesNumber = GetSeason();
  record.iEpisodeNumber = GetEpisode();
  record.iYear = m_iYear;
  SetRecordText(record.strStreamURL, m_strStreamURL);
  SetRecordText(record.strDirectory, m_strDirectory);
  SetRecordText(record.strPlotOutline, m_strPlotOutline);
  SetRecordText(record.strPlot, m_strPlot);
  SetRecordText(record.strChannelName, m_strChannel);
  SetRecordText(record.strIconPath, m_strIconPath);
  SetRecordText(record.strThumbnailPath, m_strThumbnailPath);
  SetRecordText(record.strFanartPath, m_strFanartPath);
  record.recordingTime = static_cast<int32_t>(
      m_recordingTime.IsValid() ? UnixFromUtc(m_recordingTime) : 0);
  record.iDuration = m_durationSeconds;
  record.iPriority = m_iPriority;
  record.iLifetime = m_iLifetime;
  record.iPlayCount = m_playCount;
  record.iLastPlayedPosition = static_cast<int32_t>(GetResumePoint().timeInSeconds);
  record.bIsDeleted = m_bIsDeleted;
  record.iEpgEventId = m_iEpgEventId;
  return record;
}

// Server errors and refusals have texts of their own; every other code, among them the unknown
// result used when there is no client collection, gets the general one.
void CPVRRecording::ReportClientError(int error)
{
  const int text = error == PVR_RESULT_SERVER_ERROR ? 19111
                   : error == PVR_RESULT_REJECTED   ? 19068
                                                    : 19147;
  CGUIDialogOK::ShowAndGetInput(CVariant{19033}, CVariant{text});
}

bool CPVRRecording::Delete()
{
  CPVRManager* manager = CPVRManager::Existing();
  const auto clients = manager != nullptr ? manager->ClientsRef() : nullptr;
  const int error = clients != nullptr ? clients->DeleteRecording(m_iClientId, ToRecord())
                                       : PVR_RESULT_UNKNOWN;
  if (error != PVR_RESULT_OK)
  {
    ReportClientError(error);
    return false;
  }
  // The link goes only after success, so a refused deletion leaves the broadcast still pointing at
  // the recording. The deleted flag is not set here.
  ClearEpgLink();
  return true;
}

bool CPVRRecording::Undelete()
{
  CPVRManager* manager = CPVRManager::Existing();
  const auto clients = manager != nullptr ? manager->ClientsRef() : nullptr;
  const int error = clients != nullptr ? clients->UndeleteRecording(m_iClientId, ToRecord())
                                       : PVR_RESULT_UNKNOWN;
  if (error != PVR_RESULT_OK)
  {
    ReportClientError(error);
    return false;
  }
  return true;
}

bool CPVRRecording::Rename(const std::string& title)
{
  // Set before the call because ToRecord takes the title from the field.
  m_strTitle = TextUtils::Format("%s", title.c_str());
  CPVRManager* manager = CPVRManager::Existing();
  const auto clients = manager != nullptr ? manager->ClientsRef() : nullptr;
  const int error = clients != nullptr ? clients->RenameRecording(m_iClientId, ToRecord())
                                       : PVR_RESULT_UNKNOWN;
  if (error != PVR_RESULT_OK)
  {
    ReportClientError(error);
    return false;
  }
  return true;
}

bool CPVRRecording::SetPlayCount(int count)
{
  m_playCount = count;
  // A back-end without play counts is no failure: the value is kept in this object and nothing
  // needs sending.
  if (!SupportsPlayCount(m_iClientId))
    return true;
  const int error = ReadyClient(m_iClientId)->SetRecordingPlayCount(ToRecord(), count);
  if (error != PVR_RESULT_OK)
  {
    ReportClientError(error);
    return false;
  }
  return true;
}

bool CPVRRecording::SetLastPlayedPosition(int seconds)
{
  // Refused before anything changes. Zero is allowed and takes the position back to the start,
  // whereas the constructor makes no resume point from it.
  if (seconds < 0)
    return false;
  EditResumePoint().timeInSeconds = seconds;
  EditResumePoint().totalTimeInSeconds = GetDurationSeconds();
  if (!SupportsLastPlayedPosition(m_iClientId))
    return true;
  const int error = ReadyClient(m_iClientId)->SetRecordingLastPlayedPosition(ToRecord(), seconds);
  if (error != PVR_RESULT_OK)
  {
    ReportClientError(error);
    return false;
  }
  return true;
}

// A negative result means no position: -1 without a message when the client does not support the
// query, or the client's own negative value after an error dialog.
int CPVRRecording::GetLastPlayedPosition() const
{
  if (!SupportsLastPlayedPosition(m_iClientId))
    return -1;
  const int position = ReadyClient(m_iClientId)->GetRecordingLastPlayedPosition(ToRecord());
  if (position < 0)
    CGUIDialogOK::ShowAndGetInput(CVariant{19033}, CVariant{19111});
  return position;
}

std::vector<PVR_CUT_MARK> CPVRRecording::GetEdl() const
{
  const ClientRef client = ReadyClient(m_iClientId);
  if (client == nullptr || !client->GetAddonCapabilities().bSupportsRecordingEdl)
    return {};
  return client->GetRecordingEdl(ToRecord());
}

// Reads the database only for what the back-end does not keep. The path must have been built
// before, because both lookups use it.
void CPVRRecording::FetchWatchedState(CVideoDatabase& db)
{
  if (m_bGotMetaData)
    return;
  if (!SupportsPlayCount(m_iClientId))
  {
    const int fileId = db.GetFileId(m_strFileNameAndPath);
    m_playCount = fileId >= 0 ? std::max(0, db.GetPlayCount(fileId)) : 0;
  }
  if (!SupportsLastPlayedPosition(m_iClientId))
    db.GetResumeBookMark(m_strFileNameAndPath, EditResumePoint());
  // Set even when nothing was found, so an unwatched recording does not cause the lookups again;
  // Reset clears it.
  m_bGotMetaData = true;
}

std::shared_ptr<CPVRChannel> CPVRRecording::GetChannel() const
{
  // The broadcast leads to the exact channel, and an id of 0 means there is none to ask. A
  // broadcast that is not found, or has no channel, falls through to the search by name.
  if (m_iEpgEventId != 0)
  {
    const EPG::BroadcastRef broadcast = EPG::CEpgContainer::GetInstance().BroadcastById(
        m_iEpgEventId);
    if (broadcast != nullptr && broadcast->ChannelTag() != nullptr)
      return broadcast->ChannelTag();
  }
  // Without its broadcast, the back-end's channel of the name it gave.
  const CPVRManager* manager = CPVRManager::Existing();
  const auto groups = manager != nullptr ? manager->ChannelGroupsRef() : nullptr;
  if (groups == nullptr || m_strChannel.empty())
    return nullptr;
  // TV comes first, so it wins when a radio channel of the same back-end has the same name.
  for (const bool radio : {false, true})
  {
    const auto all = groups->AllChannelsGroup(radio);
    if (all == nullptr)
      continue;
    for (const auto& [key, member] : all->Members())
    {
      // The client id is compared too, because two back-ends can each have a channel of that name.
      if (member.channel != nullptr && member.channel->ClientID() == m_iClientId &&
          member.channel->ChannelName() == m_strChannel)
        return member.channel;
    }
  }
  return nullptr;
}

bool CPVRRecording::IsParentalLocked() const
{
  const CPVRManager* manager = CPVRManager::Existing();
  return manager != nullptr && manager->HasParentalLock(GetChannel());
}

// Members that are missing stay missing, so hiding adds no fields. Title and label get a localized
// text in their place, while the descriptive texts are emptied.
void CPVRRecording::HideIfParentalLocked(CVariant& value) const
{
  if (!IsParentalLocked())
    return;
  const std::string locked = CLocalizeStrings::GetApplicationStrings().Get(19266);
  for (const char* field : {"title", "label"})
    if (value.isMember(field))
      value[field] = locked;
  for (const char* field : {"plot", "plotoutline", "originaltitle", "episodename"})
    if (value.isMember(field))
      value[field] = "";
}

// Const because it changes the broadcast, not this object, which keeps its event id. When the
// broadcast is not found there is nothing to unlink.
void CPVRRecording::ClearEpgLink() const
{
  if (m_iEpgEventId == 0)
    return;
  if (const EPG::BroadcastRef broadcast = EPG::CEpgContainer::GetInstance().BroadcastById(
          m_iEpgEventId))
    broadcast->ClearRecording();
}

// Relies on BuildPath's layout. The second group runs from the last slash to the comma before TV,
// so the example path there gives News Late s01e02 (2020) Pilot, with season, year and episode
// name included. A path that does not match, for instance with a stamp year outside 1900 to 2099,
// gives an empty text.
std::string CPVRRecording::TitleFromPath(const std::string& path)
{
  CRegExp pattern(true);
  pattern.RegComp("pvr://recordings/(.*/)*(.*), TV( \\(.*\\))?, "
                  "(19[0-9][0-9]|20[0-9][0-9])[0-9][0-9][0-9][0-9]_[0-9][0-9][0-9][0-9][0-9][0-9]."
                  "pvr");
  return pattern.RegFind(path) >= 0 ? pattern.GetMatch(2) : "";
}

} // namespace PVR
