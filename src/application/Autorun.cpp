/*
 * Starts playback or ripping of a disc, either on its own when a drive reports one or on the
 * user's request. Reported paths go through a locked queue and an application message to
 * ExecuteAutorun, which decides whether the moment suits and then rips or calls PlayDisc. PlayDisc
 * hands the disc to RunDisc, a recursive walk that looks for known disc structures at the top,
 * then for loose videos, then songs, then subfolders. Videos start inside the walk, while songs
 * are merely queued and counted in addedToMusic, and PlayDisc starts them once the walk has ended
 * without a video.
 */
#include "application/Autorun.h"

#include "application/Application.h"
#include "application/ApplicationPlayer.h"
#include "application/ApplicationPowerHandling.h"
#include "application/AutorunServices.h"
#include "application/lib/AppMessage.h"
#include "application/lib/ApplicationMessenger.h"
#include "application/lib/DialogHelper.h"
#include "core/CriticalSection.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "filesystem/Directory.h"
#include "filesystem/DirectoryFactory.h"
#include "filesystem/File.h"
#include "filesystem/IDirectory.h"
#include "filesystem/protocols/StackDirectory.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/GUIPassword.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "platform/win32/DiscInfo.h"
#include "platform/win32/MediaManager.h"
#include "player/selection/PlayerCoreFactory.h"
#include "playlists/PlayList.h"
#include "playlists/PlayListPlayer.h"
#include "profiles/ProfilesManager.h"
#include "settings/Settings.h"
#include "video/VideoInfoTag.h"
#include "video/database/VideoDatabase.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

using namespace MIVO::MESSAGING;

namespace MEDIA_DETECT
{

// Carried by reference through one whole walk. The visited keys stop a folder from being entered
// twice, and folders counts entries over all branches, whereas the depth argument of RunDisc
// measures just the current branch.
struct CAutorun::Walk
{
  std::set<std::string> visited;
  int folders = 0;
};

namespace
{

// These values are what the audio CD setting holds, as offered by
// SettingOptionAudioCdActionsFiller, so changing one alters the meaning of settings already saved.
constexpr int AutoActionNone = 0;
constexpr int AutoActionPlay = 1;
constexpr int AutoActionRip = 2;

// Paths waiting for the main thread, in the order the drives reported them.
CCriticalSection g_pendingLock;
// Touched only while g_pendingLock is held.
std::deque<std::string> g_pending;

// Empties the whole queue in one go, so there may be more messages than work: if three paths are
// queued before the first message runs, that run takes all three and the other two find the queue
// empty and return.
void RunPending(void*)
{
  while (true)
  {
    // The path is taken out under the lock but handled after its release, so a drive can report
    // another disc while this one is being started.
    std::string path;
    {
      CScopedLock lock(g_pendingLock);
      if (g_pending.empty())
        return;
      path = std::move(g_pending.front());
      g_pending.pop_front();
    }
    CAutorun::ExecuteAutorun(path);
  }
}

PLAYLIST::CPlayListPlayer& Queue()
{
  return PLAYLIST::CPlayListPlayer::GetInstance();
}

int AutoAction()
{
  return CSettings::Get().GetInt(CSettings::SETTING_AUDIOCDS_AUTOACTION);
}

bool DvdAutorun()
{
  return CSettings::Get().GetBool(CSettings::SETTING_DVDS_AUTORUN);
}

// Read from the current profile at each call, so a switch of profile takes effect at the next one.
const CProfile::CLock& ProfileLocks()
{
  return CProfilesManager::GetInstance().GetCurrentProfile().GetLocks();
}

// The listing behind the busy dialog when on the GUI thread. As the
// protocol gives it: no archive turned into a folder, nothing hidden and
// nothing stale from the cache, since the disc may have changed.
bool List(const std::string& path, CFileItemList& items, const std::string& mask = "")
{
  XFILE::CDirectory::CListingHints hints;
  hints.mask = mask;
  hints.flags = XFILE::LIST_NO_FILE_FOLDERS | XFILE::LIST_KEEP_HIDDEN | XFILE::LIST_BYPASS_CACHE;
  return XFILE::CDirectory::GetDirectory(path, items, hints, true);
}

// Skipping these keeps the walk from climbing back to the folder it came from.
bool IsDotEntry(const CFileItem& item)
{
  return item.IsPath(".") || item.IsPath("..") || item.IsParentFolder();
}

// The closing slash has to go first, since the name is what follows the last one: "disc/VIDEO_TS/"
// gives VIDEO_TS.
std::string FolderName(const CFileItem& item)
{
  std::string path = item.GetPath();
  PathUtils::RemoveSlashAtEnd(path);
  return PathUtils::GetFileName(path);
}

// The item of a disc structure: labelled with the disc's label, keyed by the
// disc's id for its resume points.
std::shared_ptr<CFileItem> DiscItem(const std::string& path, bool startFromBeginning)
{
  CMediaManager& media = CMediaManager::GetInstance();
  auto item = std::make_shared<CFileItem>(path, false);
  item->SetLabel(media.GetDiskLabel());
  const std::string id = media.GetDiskUniqueId();
  if (CVideoInfoTag* tag = item->GetVideoInfoTag())
    tag->m_strFileNameAndPath = id;
  // The offset keeps its default when the disc has no id, because a resume point could not be
  // looked up without one.
  if (!startFromBeginning && !id.empty())
    item->m_startOffset = -1;
  return item;
}

// Replaces the video playlist with the items and starts at the first. Shuffle is switched off
// before adding so that the parts of a film stay in the order given. The result of true tells
// RunDisc's callers that the disc is dealt with and the walk must stop.
bool PlayVideoList(const CFileItemList& items)
{
  PLAYLIST::CPlayListPlayer& queue = Queue();
  queue.ClearPlaylist(PLAYLIST::PlaylistVideo);
  queue.SetShuffle(PLAYLIST::PlaylistVideo, false);
  queue.Add(PLAYLIST::PlaylistVideo, items);
  queue.SetCurrentPlaylist(PLAYLIST::PlaylistVideo);
  queue.Play(0);
  return true;
}

bool PlayVideoItem(const std::shared_ptr<CFileItem>& item)
{
  CFileItemList items;
  items.Add(item);
  return PlayVideoList(items);
}

// The larger files (at least the mean of those above 1 GB) in label order,
// then the smaller ones by size, largest first: the main feature of an HD
// DVD is split over its largest files.
void OrderEvoFiles(CFileItemList& files)
{
  files.Sort(SortByLabel, SortOrderAscending);
  // 64 bits are needed, as two files of 4 GB already exceed a 32-bit sum.
  int64_t sum = 0;
  int64_t large = 0;
  for (int i = 0; i < files.Size(); ++i)
  {
    if (files.Get(i)->m_dwSize > 1000000000)
    {
      sum += files.Get(i)->m_dwSize;
      ++large;
    }
  }
  // With files of 8, 6 and 0.2 GB the mean is 7 GB, taken over the first two. The 8 GB file comes
  // first, then 6 and 0.2 by size. Without a file above 1 GB the mean is 0, so every file passes
  // the first loop and plain label order remains.
  const int64_t average = large > 0 ? sum / large : 0;

  CFileItemList ordered;
  for (int i = 0; i < files.Size(); ++i)
  {
    if (files.Get(i)->m_dwSize >= average)
      ordered.Add(files.Get(i));
  }
  // Sorting the same list again is fine because the first group is already held in ordered. The
  // tests >= and < split the files so that each lands in exactly one group.
  files.Sort(SortBySize, SortOrderDescending);
  for (int i = 0; i < files.Size(); ++i)
  {
    if (files.Get(i)->m_dwSize < average)
      ordered.Add(files.Get(i));
  }
  files.Clear();
  files.Append(ordered);
}

// A folder's identity for the loop check: the real path of a local folder
// (so that a link back up is seen), else its path.
std::string FolderKey(const std::string& path)
{
  std::string key = path;
  PathUtils::RemoveSlashAtEnd(key);
  // Paths that don't begin with a slash, such as URLs, are compared as text. For the others a link
  // /media/disc/back to /media/disc yields the key /media/disc, which the walk has already
  // visited. The error_code form keeps a folder that can't be resolved from throwing, and its
  // plain path serves instead.
  if (!key.empty() && key[0] == '/')
  {
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(key, error);
    if (!error)
      return real.string();
  }
  return key;
}

} // namespace

void CAutorun::PostAutorun(const std::string& path)
{
  {
    CScopedLock lock(g_pendingLock);
    g_pending.push_back(path);
  }
  // The message carries the address of this object and is handled after the function may have
  // returned, so it must be static. The path is queued before the message is sent, so the run that
  // follows finds it.
  static AppMessageCallback run{&RunPending, nullptr};
  CAppMessenger::Get().PostMsg(AppMsgCallback, -1, -1, &run);
}

// Leaves without a trace when there is no application yet, something is playing, a modal dialog is
// open or the login screen is up. The screen saver is touched only after those checks and once
// disc information exists, so a disc that is passed over doesn't wake the screen.
void CAutorun::ExecuteAutorun(const std::string& path)
{
  CApplication* application = CApplication::GetCreatedInstance();
  if (application == nullptr)
    return;
  CApplicationPlayer& player = application->GetAppPlayer();
  if (player.IsPlaying() && (player.HasVideo() || player.HasAudio()))
    return;
  CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
  if (windows.HasModalDialog() || windows.GetActiveWindow() == WindowLoginScreen)
    return;

  const std::shared_ptr<CDiscInfo> info = CMediaManager::GetInstance().GetCdInfo(path);
  if (!info)
    return;

  CApplicationPowerHandling& power = CApplicationPowerHandling::GetInstance();
  power.ResetScreenSaver();
  power.WakeUpScreenSaverAndDPMS(false);

  // A music lock on the profile prevents ripping, and the disc then goes on to PlayDisc like any
  // other, where the settings and locks are applied again.
  if (AutoAction() == AutoActionRip && info->IsAudio(1) && !ProfileLocks().music)
  {
    GetServices<AutorunServices>()->ripAudioCd();
    return;
  }
  PlayDisc(path, false, false);
}

bool CAutorun::PlayDisc(const std::string& path, bool bypassSettings, bool startFromBeginning)
{
  // Either setting is enough to go on. RunDisc tells them apart later: videos need the DVD setting
  // and songs the play action, unless the settings are bypassed.
  if (!bypassSettings && AutoAction() != AutoActionPlay && !DvdAutorun())
    return false;

  PLAYLIST::CPlayListPlayer& queue = Queue();
  // Must be read before the walk, which appends songs behind those already queued. With 10 songs
  // in the playlist the first new one gets index 10, and playback starts there.
  const int firstAdded = queue.GetPlaylist(PLAYLIST::PlaylistMusic).size();
  int addedToMusic = 0;

  CMediaManager& media = CMediaManager::GetInstance();
  const std::shared_ptr<CDiscInfo> info = media.GetCdInfo(path);
  if (!info)
    return false;
  const std::string mediaPath = media.GetDiscMediaPath(path, *info);

  // Only to know that something can list the disc.
  if (std::unique_ptr<XFILE::IDirectory>(XFILE::CDirectoryFactory::Create(CURL(mediaPath))) ==
      nullptr)
    return false;

  Walk walk;
  const bool played = RunDisc(mediaPath, addedToMusic, true, bypassSettings, startFromBeginning,
                              walk, 0);
  // RunDisc chooses no loose video once a song is queued, so a walk started with a count of 0 ends
  // with either a video started or songs waiting here, not both.
  if (played || addedToMusic <= 0)
    return played;

  CGUIMessage changed(GuiMsgPlaylistChanged, 0, 0);
  CGUIWindowManager::GetInstance().SendMessage(changed);
  queue.SetCurrentPlaylist(PLAYLIST::PlaylistMusic);
  return queue.Play(firstAdded);
}

bool CAutorun::PlayDiscAskResume(const std::string& path)
{
  bool fromStart = true;
  if (CanResumePlayDVD(path))
  {
    using HELPERS::DialogResponse;
    // Only a YES starts from the beginning; any other response keeps the request to resume.
    fromStart = HELPERS::ShowYesNoDialogText(CVariant(341), CVariant(""), CVariant(13404),
                                             CVariant(12021)) == DialogResponse::YES;
  }
  return PlayDisc(path, true, fromStart);
}

// Looks up the same kind of id that DiscItem stores in the item's tag. No id or a database that
// won't open counts as nothing to resume, so the user isn't asked.
bool CAutorun::CanResumePlayDVD(const std::string& path)
{
  const std::string id = CMediaManager::GetInstance().GetDiskUniqueId(path);
  if (id.empty())
    return false;
  CVideoDatabase db;
  if (!db.Open())
    return false;
  CBookmark bookmark;
  const bool found = db.GetResumeBookMark(id, bookmark);
  db.Close();
  return found;
}

bool CAutorun::RunDisc(const std::string& path, int& addedToMusic, bool root, bool bypassSettings,
                       bool startFromBeginning)
{
  Walk walk;
  return RunDisc(path, addedToMusic, root, bypassSettings, startFromBeginning, walk, 0);
}

bool CAutorun::RunDisc(const std::string& path, int& addedToMusic, bool root, bool bypassSettings,
                       bool startFromBeginning, Walk& walk, int depth)
{
  // The limits are tested before the insert, so a folder refused by them isn't marked as visited.
  // False here means just that nothing was played, and the caller goes on with the next folder.
  if (depth > MaxFolderDepth || walk.folders >= MaxFolders ||
      !walk.visited.insert(FolderKey(path)).second)
    return false;
  // Counted before listing, so folders that can't be read use up the allowance too.
  ++walk.folders;

  CFileItemList listing;
  if (!List(path, listing))
    return false;
  // The label order sets the order of songs and subfolders, and also which disc structure is met
  // first. ADV_OBJ has to come up before HVDVD_TS, because the playlist found in the one is used
  // in the other.
  listing.Sort(SortByLabel, SortOrderAscending);

  const bool unlocked = g_passwordManager.IsMasterLockUnlocked(false);
  const CProfile::CLock& locks = ProfileLocks();
  const bool videoAllowed = unlocked || !locks.video;
  const bool musicAllowed = unlocked || !locks.music;
  const bool videoCondition = videoAllowed && (bypassSettings || DvdAutorun());

  if (root)
  {
    std::shared_ptr<CFileItem> hdFolder;
    std::string hdFile;
    for (int i = 0; i < listing.Size(); ++i)
    {
      const std::shared_ptr<CFileItem> folder = listing.Get(i);
      if (!folder->m_bIsFolder || IsDotEntry(*folder))
        continue;
      const std::string name = FolderName(*folder);

      if (TextUtils::EqualsNoCase(name, "VIDEO_TS") && videoCondition)
      {
        // Names may be case-sensitive, so the lower-case spelling is the fallback when the
        // upper-case file isn't found.
        std::string ifo = PathUtils::AddFileToFolder(folder->GetPath(), "VIDEO_TS.IFO");
        if (!XFILE::CFile::Exists(ifo))
          ifo = PathUtils::AddFileToFolder(folder->GetPath(), "video_ts.ifo");
        return PlayVideoItem(DiscItem(ifo, startFromBeginning));
      }
      if (TextUtils::EqualsNoCase(name, "BDMV") && videoCondition)
      {
        const std::string index = PathUtils::AddFileToFolder(folder->GetPath(), "index.bdmv");
        return PlayVideoItem(DiscItem(index, startFromBeginning));
      }

      // Only remembers a playlist and starts nothing, which is why videoCondition isn't tested
      // until the HVDVD_TS branch uses it. The descending sort picks the last name: of A0.xpl and
      // A1.xpl it takes A1.xpl.
      if (TextUtils::EqualsNoCase(name, "ADV_OBJ"))
      {
        CLog::Log(LOGINFO, "HD DVD: Checking for playlist.");
        CFileItemList playlists;
        if (List(folder->GetPath(), playlists, ".xpl") && !playlists.IsEmpty())
        {
          CLog::Log(LOGINFO, "HD DVD: Playlist found. Set filetypes to *.xpl for external player.");
          playlists.Sort(SortByLabel, SortOrderDescending);
          hdFolder = folder;
          hdFile = PathUtils::GetFileName(playlists.Get(0)->GetPath());
          CLog::Log(LOGINFO, "HD DVD: %s", playlists.Get(0)->GetPath().c_str());
        }
        continue;
      }

      if (TextUtils::EqualsNoCase(name, "HVDVD_TS") && videoCondition)
      {
        // An .ifo file is the second choice, looked for when ADV_OBJ gave no playlist. Here the
        // first name in ascending order is taken.
        if (hdFile.empty())
        {
          CLog::Log(LOGINFO, "HD DVD: Checking for ifo.");
          CFileItemList ifos;
          if (List(folder->GetPath(), ifos, "HV*.ifo") && !ifos.IsEmpty())
          {
            CLog::Log(LOGINFO, "HD DVD: IFO found. Set filename to HV* and filetypes to *.ifo for "
                               "external player.");
            ifos.Sort(SortByLabel, SortOrderAscending);
            hdFolder = folder;
            hdFile = PathUtils::GetFileName(ifos.Get(0)->GetPath());
            CLog::Log(LOGINFO, "HD DVD: %s", ifos.Get(0)->GetPath().c_str());
          }
        }

        CFileItemList evos;
        List(folder->GetPath(), evos, ".evo");
        if (!evos.IsEmpty())
          OrderEvoFiles(evos);

        if (!hdFile.empty())
        {
          const std::shared_ptr<CFileItem> item = DiscItem(
              PathUtils::AddFileToFolder(hdFolder->GetPath(), hdFile), startFromBeginning);
          // An external player is given the single playlist or .ifo file, whereas DVDPlayer gets
          // the ordered .evo files. An empty player name is treated as DVDPlayer, so it takes the
          // second way.
          CPlayerCoreFactory& players = CPlayerCoreFactory::GetInstance();
          std::string player = players.GetPlayerName(players.GetDefaultPlayer(*item));
          if (player.empty())
            player = "DVDPlayer";
          if (player != "DVDPlayer")
          {
            CLog::Log(LOGINFO, "HD DVD: External singlefile playback initiated: %s",
                      hdFile.c_str());
            CApplication::GetInstance().PlayFile(*item);
            return true;
          }
          CLog::Log(LOGINFO, "HD DVD: No external player found. Fallback to internal one.");
        }

        CLog::Log(LOGINFO, "HD DVD: Internal multifile playback initiated.");
        return PlayVideoList(evos);
      }

      const char* extension = nullptr;
      if (TextUtils::EqualsNoCase(name, "MPEGAV"))
        extension = ".dat";
      else if (TextUtils::EqualsNoCase(name, "MPEG2"))
        extension = ".mpg";
      // Unlike the structures above, a folder without matching tracks doesn't end the search; the
      // loop moves on to the next folder.
      if (extension != nullptr && videoCondition)
      {
        CFileItemList tracks;
        if (List(folder->GetPath(), tracks, extension) && !tracks.IsEmpty())
        {
          tracks.Sort(SortByLabel, SortOrderAscending);
          return PlayVideoList(tracks);
        }
      }
    }
  }

  // The lock is left out of this test, unlike in videoCondition, because a locked profile may
  // still get through below when the user asked for the disc.
  if (addedToMusic == 0 && (bypassSettings || DvdAutorun()))
  {
    CFileItemList candidates;
    // Stacking merges entries, so it works on a copy; the songs and subfolders further down still
    // need the full listing.
    candidates.Copy(listing);
    if (CSettings::Get().GetBool(CSettings::SETTING_ZEVOZORA_STACKVIDEOS))
      candidates.Stack();

    bool foundVideo = false;
    CFileItemList videos;
    for (int i = 0; i < candidates.Size(); ++i)
    {
      const std::shared_ptr<CFileItem> item = candidates.Get(i);
      if (item->m_bIsFolder || !item->IsVideo())
        continue;
      foundVideo = true;
      // A stack is opened up again so that each part becomes its own playlist entry. Two files
      // film-cd1 and film-cd2 stacked into one item end up as two entries in a row, at the place
      // of that item.
      if (PathUtils::IsStack(item->GetPath()))
      {
        CFileItemList parts;
        XFILE::CStackDirectory stack;
        stack.GetDirectory(item->GetURL(), parts);
        videos.Append(parts);
      }
      else
      {
        videos.Add(item);
      }
    }

    if (!videos.IsEmpty())
    {
      // An automatic start gives up without asking anything of the user. On request, the video
      // files window may play at once, and elsewhere the master lock must be open. Returning false
      // here also skips this folder's songs and subfolders.
      if (!videoAllowed)
      {
        if (!bypassSettings)
          return false;
        if (CGUIWindowManager::GetInstance().GetActiveWindow() != WindowVideoFiles &&
            !g_passwordManager.IsMasterLockUnlocked(true))
          return false;
      }
      PlayVideoList(videos);
    }
    if (foundVideo)
      return true;
  }

  // Songs are added without clearing the playlist, in contrast to PlayVideoList, and nothing is
  // started; the count tells the caller that there is something to play.
  if ((bypassSettings || AutoAction() == AutoActionPlay) && musicAllowed)
  {
    PLAYLIST::CPlayListPlayer& queue = Queue();
    for (int i = 0; i < listing.Size(); ++i)
    {
      const std::shared_ptr<CFileItem> item = listing.Get(i);
      if (item->m_bIsFolder || !item->IsAudio())
        continue;
      queue.Add(PLAYLIST::PlaylistMusic, item);
      ++addedToMusic;
    }
  }

  // Subfolders come after the folder's own files, depth first, and the first one to report true
  // ends the entire walk. They are entered with root false, so disc structures are recognised at
  // the top level alone.
  for (int i = 0; i < listing.Size(); ++i)
  {
    const std::shared_ptr<CFileItem> folder = listing.Get(i);
    if (!folder->m_bIsFolder || IsDotEntry(*folder))
      continue;
    if (RunDisc(folder->GetPath(), addedToMusic, false, bypassSettings, startFromBeginning, walk,
                depth + 1))
      return true;
  }
  return false;
}

// The number in each pair is what AutoAction later reads back, so the labels must stay matched to
// their constants.
void CAutorun::SettingOptionAudioCdActionsFiller(const CSetting*, IntegerSettingOptions& list, int&,
                                                 void*)
{
  const auto strings = GetServices<LocalizedStringServices>();
  list.emplace_back(strings->getLocalizedString(16018), AutoActionNone);
  list.emplace_back(strings->getLocalizedString(14098), AutoActionPlay);
  list.emplace_back(strings->getLocalizedString(14096), AutoActionRip);
}

} // namespace MEDIA_DETECT
