/*
 * Turns audio tracks into queued CCDDARipJob objects and reacts when they finish. RipTrack and
 * RipCD both look for tags first, let CreateAlbumDir make the folder from them, then name each
 * file with GetTrackName and queue its job. The legalType found for the folder travels on to the
 * file names, so both follow the same naming rules. OnJobComplete drops the rest of the batch
 * after a failure and, once nothing waits any more, may ask for a library scan of the output
 * folder.
 */
#include "music/cdrip/CDDARipper.h"

#include "addons/AddonMgr.h"
#include "addons/binary/kinds/AudioEncoder.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Util.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogOK.h"
#include "filesystem/Directory.h"
#include "filesystem/util/Util.h"
#include "gui/GraphicContext.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "music/MusicInfoTag.h"
#include "music/cdrip/CDDARipJob.h"
#include "music/cdrip/CdTrackTags.h"
#include "music/cdrip/RipNames.h"
#include "music/database/MusicDatabase.h"
#include "music/windows/MusicWindowsServices.h"
#include "paths/PathUtils.h"
#include "platform/win32/DiscInfo.h"
#include "platform/win32/MediaManager.h"
#include "settings/MediaSourceSettings.h"
#include "settings/Settings.h"

#include <set>

namespace MUSIC_CDRIP
{
namespace
{
std::string Format()
{
  return CSettings::Get().GetString(CSettings::SETTING_AUDIOCDS_TRACKPATHFORMAT);
}

// The folder lies in a music source whose files the library already holds.
bool InScannedMusicSource(const std::string& folder)
{
  MediaSourceList* sources = CMediaSourceSettings::Get().GetSources("music");
  bool isSourceName = false;
  // A negative index means that no music source contains the folder; the database is not even
  // opened then.
  if (sources == nullptr || CUtil::GetMatchingSource(folder, *sources, isSourceName) < 0)
    return false;
  CMusicDatabase database;
  if (!database.Open())
    return false;
  std::set<std::string> paths;
  const bool listed = database.GetPaths(paths);
  database.Close();
  if (!listed)
    return false;
  // Either path may be the parent. With the folder "D:/Music/Album/", the library path "D:/Music/"
  // matches the first test and "D:/Music/Album/CD1/" the second.
  for (const std::string& path : paths)
  {
    if (TextUtils::StartsWith(folder, path) || TextUtils::StartsWith(path, folder))
      return true;
  }
  return false;
}
} // namespace

CCDDARipper& CCDDARipper::GetInstance()
{
  static CCDDARipper ripper;
  return ripper;
}

CCDDARipper::CCDDARipper() : CJobQueue(false, 1, JobPriority::Low) {}

CCDDARipper::~CCDDARipper()
{
  CancelJobs();
}

bool CCDDARipper::CreateAlbumDir(const MUSIC_INFO::CMusicInfoTag& tag, std::string& folder,
                                 int& legalType)
{
  folder = CSettings::Get().GetString(CSettings::SETTING_AUDIOCDS_RECORDINGPATH);
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
    PathUtils::AddSlashAtEnd(folder);
  // An empty setting gets no slash and fails here, while "C:" has grown to three characters with
  // its slash and passes.
  if (folder.size() < 3)
  {
    CLog::Log(LOGERROR, "Error: CDDARipPath has not been set");
    CScopedLock lock(CGraphicContext::GetInstance());
    CGUIDialogOK::ShowAndGetInput(CVariant(257), CVariant(608));
    return false;
  }
  // Judged on the recording folder alone, before tag text is appended; the callers need the same
  // value for their file names.
  legalType = PathUtils::IsHD(folder) || PathUtils::IsSmb(folder) ? 1 : 0;

  // An empty album name puts the tracks straight into the recording folder.
  const std::string album = FormatAlbumFolderName(Format(), tag);
  if (!album.empty())
  {
    folder = PathUtils::AddFileToFolder(folder, album);
    PathUtils::AddSlashAtEnd(folder);
  }
  // Runs after the album part is added, because tag text can hold characters that a file system
  // refuses.
  folder = CUtil::MakeLegalPath(folder, legalType);
  if (!CUtil::CreateDirectoryExA(folder))
  {
    CLog::Log(LOGERROR, "Unable to create directory '%s'", folder.c_str());
    return false;
  }
  return true;
}

// Without a usable encoder add-on the extension stays empty and a name is still made. The result
// is not yet legal for the file system: both callers pass it through MakeLegalFileName.
std::string CCDDARipper::GetTrackName(const CFileItem& item)
{
  std::string extension;
  ADDON::AddonPtr addon;
  if (ADDON::CAddonMgr::GetInstance().GetAddon(
          CSettings::Get().GetString(CSettings::SETTING_AUDIOCDS_ENCODER), addon,
          ADDON::ADDON_AUDIOENCODER, false))
  {
    if (auto encoder = std::dynamic_pointer_cast<ADDON::CAudioEncoder>(addon))
      extension = encoder->Extension();
  }
  return FormatTrackFileName(Format(), item, TrackNumberOfPath(item.GetPath()), extension);
}

bool CCDDARipper::RipTrack(const CFileItem& item)
{
  if (!TextUtils::EndsWith(item.GetPath(), ".cdda"))
  {
    CLog::Log(LOGDEBUG, "cddaripper: file is not a cdda track");
    return false;
  }
  // The item is const, so a copy takes the tag loaded below.
  CFileItem track(item);
  MUSIC_INFO::CMusicInfoTag& tag = *track.GetMusicInfoTag();
  // The result is ignored on purpose: a track without disc information is still ripped, named from
  // whatever its tag holds.
  if (!tag.Loaded())
    LoadCdTrackTag(track.GetPath(), tag);
  std::string folder;
  int legalType = 0;
  if (!CreateAlbumDir(tag, folder, legalType))
    return false;
  const std::string file = PathUtils::AddFileToFolder(
      folder, CUtil::MakeLegalFileName(GetTrackName(track), legalType));
  AddJob(new CCDDARipJob(track.GetPath(), file, tag, false));
  return true;
}

bool CCDDARipper::RipCD()
{
  const auto info = CMediaManager::GetInstance().GetCdInfo();
  // The same test as HoldsAudioCd in CdRipWiring.cpp, so the rip command and the check offered to
  // the music windows agree.
  if (!info || !info->IsAudio(1))
  {
    CLog::Log(LOGDEBUG, "cddaripper: CD is not an audio cd");
    return false;
  }
  CFileItemList items;
  XFILE::CDirectory::GetDirectory("cdda://local/", items);
  for (int i = 0; i < items.Size(); ++i)
  {
    MUSIC_INFO::CMusicInfoTag& tag = *items[i]->GetMusicInfoTag();
    if (!LoadCdTrackTag(items[i]->GetPath(), tag))
      break; // no disc information from here on
  }
  if (items.IsEmpty())
    return false;

  // One folder serves the whole disc, made from the first item's tag; the check above guarantees
  // that there is a first item.
  std::string folder;
  int legalType = 0;
  if (!CreateAlbumDir(*items[0]->GetMusicInfoTag(), folder, legalType))
    return false;
  const bool ejectAfter = CSettings::Get().GetBool(CSettings::SETTING_AUDIOCDS_EJECTONRIP);
  for (int i = 0; i < items.Size(); ++i)
  {
    const CFileItemPtr& item = items[i];
    if (item->GetPath().find(".cdda") == std::string::npos)
      continue;
    const std::string file = PathUtils::AddFileToFolder(
        folder, CUtil::MakeLegalFileName(GetTrackName(*item), legalType));
    // Only the job of the last item may eject: with 12 items that is index 11. Ejecting earlier
    // would take the disc away from the jobs still waiting.
    AddJob(new CCDDARipJob(item->GetPath(), file, *item->GetMusicInfoTag(),
                           ejectAfter && i == items.Size() - 1));
  }
  return true;
}

void CCDDARipper::OnJobComplete(unsigned int jobID, bool success, CJob* job)
{
  if (!success)
  {
    // A failed track ends the batch; the tracks ripped so far stay.
    CancelJobs();
    return;
  }
  // Scanning only when the queue has run empty spares the library a scan after each track of a
  // disc.
  if (WaitingJobs() == 0)
  {
    // The output path is read from the job before the job is handed on to the base class.
    const std::string folder = PathUtils::GetDirectory(static_cast<CCDDARipJob*>(job)->GetOutput());
    if (InScannedMusicSource(folder))
      GetServices<MusicWindowsServices>()->startMusicScan(folder, false, 0);
  }
  CJobQueue::OnJobComplete(jobID, success, job);
}

} // namespace MUSIC_CDRIP
