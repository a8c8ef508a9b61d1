/*
 * Writes what a finished playback leaves behind: play count, resume point, settings and stream
 * details. DoWork takes a process-wide lock, lets TrackingPath choose the path to save under, and
 * offers UPnP items to their server before it turns to the local stores. Video state goes through
 * one database transaction, and windows hear of it only after the commit. The save changes the
 * job's own item and tag as it goes, so the getters give the final state only once DoWork has
 * returned.
 */
#include "application/SaveFileStateJob.h"

#include "application/SaveFileStateServices.h"
#include "commands/AnnouncementManager.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "filesystem/util/Util.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "items/FileItem.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "settings/MediaSettings.h"
#include "video/database/VideoDatabase.h"

#include <mutex>

namespace
{

constexpr const char* Where = "CSaveFileStateJob::DoWork";

// Saves run one at a time wherever they run (a worker or a foreground
// caller): two at once would race on a file's resume row.
std::mutex& SaveLock()
{
  // Built on first use, which the language makes thread-safe. The mutex is not recursive: code
  // reached from a save must not start another save on the same thread.
  static std::mutex lock;
  return lock;
}

std::string OriginalUrl(const CFileItem& item)
{
  if (!item.HasProperty("original_listitem_url"))
    return std::string();
  return item.GetProperty("original_listitem_url").asString();
}

// The player sets the cached-subtitle flag whenever it opens a stream; it is
// no choice of the user's, so it never makes the settings worth storing.
bool AreDefaults(CVideoSettings settings)
{
  // The settings come by value, so the flag can be cleared here without touching the job's copy.
  // Settings that differ from the defaults in subtitleCached alone compare equal and are not
  // stored.
  CVideoSettings defaults = CMediaSettings::Get().GetDefaultVideoSettings();
  settings.subtitleCached = false;
  defaults.subtitleCached = false;
  return settings == defaults;
}

} // namespace

CSaveFileStateJob::CSaveFileStateJob(const CFileItem& item, const CFileItem& updateItem,
                                     const CBookmark& bookmark, bool updatePlayCount,
                                     const CVideoSettings& videoSettings,
                                     const CAudioSettings& audioSettings,
                                     std::optional<CVideoInfoTag> tag,
                                     std::optional<CVideoInfoTag> updateTag)
    : m_item(std::make_unique<CFileItem>(item)),
      m_updateItem(std::make_unique<CFileItem>(updateItem)), m_bookmark(bookmark),
      m_updatePlayCount(updatePlayCount),
      m_videoSettings(std::make_unique<CVideoSettings>(videoSettings)),
      m_audioSettings(std::make_unique<CAudioSettings>(audioSettings)), m_tag(std::move(tag)),
      m_updateTag(std::move(updateTag))
{
  // Set whatever type the caller's bookmark had, since the same bookmark also goes to the UPnP and
  // recording services.
  m_bookmark.type = CBookmark::RESUME;
}

// Defined here because the header only forward-declares the types behind the unique_ptr members,
// and deleting them needs the full types.
CSaveFileStateJob::~CSaveFileStateJob() = default;

std::string CSaveFileStateJob::TrackingPath() const
{
  if (m_tag && TextUtils::StartsWith(m_tag->m_strFileNameAndPath, "removable://"))
    return m_tag->m_strFileNameAndPath;
  const std::string original = OriginalUrl(*m_item);
  if ((m_item->HasProperty("original_listitem_url") &&
       (PathUtils::IsPlugin(original) || PathUtils::IsUPnP(original))) ||
      PathUtils::IsBluray(m_item->GetPath()))
    return original;
  return m_item->GetPath();
}

bool CSaveFileStateJob::DoWork()
{
  const std::lock_guard<std::mutex> one(SaveLock());
  // An empty path ends the job before any store is touched.
  const std::string path = TrackingPath();
  if (path.empty())
    return true;
  // When the server takes the state, the job ends here and nothing is written locally. When it
  // does not, the item is saved like any other.
  if (PathUtils::IsUPnP(path) && GetServices<SaveFileStateServices>()->saveUpnpFileState(
                                     *m_item, m_bookmark, m_updatePlayCount))
    return true;
  // A tag beside the item counts as the item's own: a video, not audio.
  const bool tagged = m_tag.has_value();
  if (tagged || m_item->IsVideo())
    SaveVideoState(path);
  // SaveVideoState may have replaced m_item and filled m_tag by now, so this relies on the answer
  // taken before it ran.
  if (!tagged && m_item->IsAudio())
    SaveAudioState(path);
  const auto services = GetServices<SaveFileStateServices>();
  if (!services->isAudioDspProcessing.IsFilled())
    CLog::Log(LOGDEBUG, "%s - No audio DSP system keeps the settings of %s", Where,
              CURL::GetRedacted(path).c_str());
  else if (services->isAudioDspProcessing())
    SaveAudioDspState();
  return true;
}

void CSaveFileStateJob::SaveVideoState(const std::string& path)
{
  const std::string redacted = CURL::GetRedacted(path);
  CLog::Log(LOGDEBUG, "%s - Saving file state for video item %s", Where, redacted.c_str());
  CVideoDatabase db;
  if (!db.Open())
  {
    CLog::Log(LOGWARNING, "%s - Unable to open video database. Can not save file state!", Where);
    return;
  }
  const auto services = GetServices<SaveFileStateServices>();
  // One transaction: a save is all there or not at all.
  db.BeginTransaction();
  // Set by changes to play count, resume point or stream details. New settings or a refreshed
  // last-played time alone leave it false, and then no cache is dropped and no window is told.
  bool updateListing = false;
  const CVideoInfoTag* tag = m_tag ? &*m_tag : nullptr;
  // What the play state is counted under: the tracked file, unless the
  // library item names its file through its tag.
  CFileItem played(*m_item);
  if (!PathUtils::IsVideoDb(played.GetPath()))
    played.SetPath(path);

  // Live TV gets no play count and no resume point, but its settings and stream details are still
  // saved further down.
  if (!PathUtils::IsLiveTV(path))
  {
    if (m_updatePlayCount)
    {
      CLog::Log(LOGDEBUG, "%s - Marking video item %s as watched", Where, redacted.c_str());
      db.IncreasePlayCount(played, tag);
      if (m_tag)
        ++m_tag->m_playCount;
      if (m_item->HasPVRRecordingInfoTag())
        services->incrementRecordingPlayCount(*m_item);
      m_item->SetOverlayImage(CGUIListItem::ICON_OVERLAY_WATCHED);
      updateListing = true;
    }
    else
      db.RefreshLastPlayed(played, tag);

    // Without a tag there is nothing to compare with, so the point is written every time. With a
    // tag at 600 s, a bookmark at 600 s changes nothing, one at 754.5 s is stored, and one at 0
    // clears the stored point.
    if (!m_tag || m_tag->GetResumePoint().timeInSeconds != m_bookmark.timeInSeconds)
    {
      if (m_bookmark.timeInSeconds <= 0.0)
      {
        const int idFile = db.GetFileId(path);
        if (idFile >= 0)
          db.ClearBookMarksOfFile(idFile, CBookmark::RESUME);
      }
      else
        db.AddBookMarkToFile(path, m_bookmark, CBookmark::RESUME);
      // The tag follows the database, also when the point was cleared, so that GetVideoInfoTag
      // returns what was saved.
      if (m_tag)
        m_tag->EditResumePoint() = m_bookmark;
      if (m_item->HasPVRRecordingInfoTag())
        services->setRecordingResumePoint(*m_item, m_bookmark);
      if (m_tag && !m_updatePlayCount && PathUtils::IsVideoDb(m_item->GetPath()))
      {
        CVariant data(CVariant::VariantTypeObject);
        data["id"] = m_tag->m_iDbId;
        data["type"] = m_tag->m_type.Text();
        ANNOUNCEMENT::CAnnouncementManager::GetInstance().Announce(ANNOUNCEMENT::VideoLibrary,
                                                                   "vrin", "OnUpdate", data);
      }
      updateListing = true;
    }
  }

  if (!AreDefaults(*m_videoSettings))
    db.SetVideoSettings(path, *m_videoSettings);

  if (m_tag && m_tag->HasStreamDetails())
  {
    // The lookup works on a copy, so the details the player found stay in m_tag for the
    // comparison. They are written when the lookup fails or its result differs.
    CVideoInfoTag stored(*m_tag);
    if (!db.GetStreamDetails(stored) || !(stored.GetStreamDetails() == m_tag->GetStreamDetails()))
    {
      const int idFile = db.AddFile(path);
      if (idFile >= 0)
      {
        db.SetStreamDetailsForFileId(m_tag->GetStreamDetails(), idFile);
        updateListing = true;
      }
    }
  }

  // From here on m_item and m_tag describe the stack, while path and redacted still name the part
  // that was played. Everything about the part must be written before this point.
  if (m_item->HasProperty("stackFileItemToUpdate"))
  {
    *m_item = *m_updateItem;
    m_tag = m_updateTag ? *m_updateTag : CVideoInfoTag();
    if (m_tag->m_strFileNameAndPath.empty())
      m_tag->m_strFileNameAndPath = m_item->GetPath();
    // By path: a stack of disc images has no file row of its own, its
    // members hold the points.
    CBookmark resume;
    // Read before the commit on the same connection, so a point just written for a part is already
    // visible. When none is found, the tag keeps the resume point it came with.
    if (db.GetResumeBookMark(m_tag->m_strFileNameAndPath, resume))
      m_tag->EditResumePoint() = resume;
  }

  const bool saved = db.CommitTransaction();
  db.Close();
  if (!saved)
  {
    CLog::Log(LOGERROR, "%s - Unable to save file state for video item %s", Where,
              redacted.c_str());
    return;
  }
  if (!updateListing)
    return;
  // Cached listings go before the message is sent, so a window that reloads because of it does not
  // get the old ones.
  CUtil::DeleteDirectoryCache("vdb-");
  CUtil::DeleteDirectoryCache("sp-");
  // The message carries its own copy, so giving it the path the item was listed under leaves
  // m_item as it is.
  auto copy = std::make_shared<CFileItem>(*m_item);
  if (m_item->HasProperty("original_listitem_url"))
    copy->SetPath(OriginalUrl(*m_item));
  CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
  windows.SendThreadMessage(
      CGUIMessage(GuiMsgNotifyAll, windows.GetActiveWindow(), 0, GuiMsgUpdateItem, 1, copy));
}

// Audio items have only a play count to save, so a playback that does not count as a listen ends
// after the first log line. The path serves the log; the music library gets the item itself.
void CSaveFileStateJob::SaveAudioState(const std::string& path)
{
  const std::string redacted = CURL::GetRedacted(path);
  CLog::Log(LOGDEBUG, "%s - Saving file state for audio item %s", Where, redacted.c_str());
  if (!m_updatePlayCount)
    return;
  const auto services = GetServices<SaveFileStateServices>();
  // Checked apart from the call, so that a missing music library is a debug line and a database
  // that will not open is a warning.
  if (!services->markSongPlayed.IsFilled())
  {
    CLog::Log(LOGDEBUG, "%s - No music library keeps the play count of %s", Where,
              redacted.c_str());
    return;
  }
  if (!services->markSongPlayed(*m_item))
  {
    CLog::Log(LOGWARNING, "%s - Unable to open music database. Can not save file state!", Where);
    return;
  }
  CLog::Log(LOGDEBUG, "%s - Marking audio item %s as listened", Where, redacted.c_str());
}

// Runs after the video save as well, so for a stack part m_item may already be the stack.
void CSaveFileStateJob::SaveAudioDspState()
{
  CLog::Log(LOGDEBUG, "%s - Saving file state for dsp audio item %s", Where,
            CURL::GetRedacted(m_item->GetPath()).c_str());
  const bool defaults = *m_audioSettings == CMediaSettings::Get().GetDefaultAudioSettings();
  if (!GetServices<SaveFileStateServices>()->saveAudioDspSettings(*m_item, *m_audioSettings,
                                                                  defaults))
    CLog::Log(LOGWARNING, "%s - Unable to open dsp audio database. Can not save file state!",
              Where);
}
