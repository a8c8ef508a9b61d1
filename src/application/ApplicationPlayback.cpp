// Starting and stopping playback.

#include "application/Application.h"
#include "application/ApplicationPlayer.h"
#include "application/ApplicationServices.h"
#include "application/lib/ApplicationMessenger.h"
#include "commands/CallerRule.h"
#include "core/CriticalSection.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogCache.h"
#include "filesystem/Directory.h"
#include "filesystem/IDirectory.h"
#include "filesystem/protocols/PluginDirectory.h"
#include "filesystem/protocols/StackDirectory.h"
#include "filesystem/util/Util.h"
#include "gui/GraphicContext.h"
#include "gui/engine/GUIAudioManager.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/GUIPassword.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/MediaSource.h"
#include "jobs/services/FileUtils.h"
#include "jobs/services/FileUtilsServices.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "platform/win32/MediaManager.h"
#include "player/selection/PlayerCoreFactory.h"
#include "player/streams/demuxers/DVDDemux.h"
#include "player/streams/demuxers/DVDFactoryDemuxer.h"
#include "player/streams/inputs/DVDInputStream.h"
#include "player/streams/inputs/DVDInputStreamFactory.h"
#include "playlists/PartyModeManager.h"
#include "playlists/PlayList.h"
#include "playlists/PlayListPlayer.h"
#include "playlists/PlayRequester.h"
#include "playlists/PlaylistLoaderFactory.h"
#include "playlists/smart/SmartPlayList.h"
#include "pvr/PVRManager.h"
#include "settings/AdvancedSettings.h"
#include "settings/MediaSettings.h"

#include <memory>
#include <utility>

namespace
{

// PlayFile sets Starting before it opens a file and, when the open succeeds, reads m_ePlayState
// back to choose which OnPlayBack handler to run. A failed or cancelled open leaves None behind.
constexpr int PlayStateNone = 0;
constexpr int PlayStateStarting = 1;
constexpr int PlayStateStarted = 2;
constexpr int PlayStateStopped = 3;
constexpr int PlayStateEnded = 4;
// How long a Stop waits for the player's close on the main thread.
constexpr unsigned int StopWaitMs = 50;

bool IsStackPath(const std::string& path)
{
  return TextUtils::StartsWithNoCase(path, "stack://");
}

// A part's length as its demuxer reads it; false when it cannot be read.
bool FileDurationMs(const std::string& path, int64_t& durationMs)
{
  // No player stands behind this stream: it is opened only to measure the part.
  std::unique_ptr<CDVDInputStream> input(
      CDVDInputStreamFactory::CreateInputStream(nullptr, path, "", true));
  if (input == nullptr || !input->Open(path.c_str(), "", true))
    return false;
  // The demuxer reads through input's raw pointer. Declared after it, the demuxer is destroyed
  // first, so the stream outlives its reader.
  const std::unique_ptr<CDVDDemux> demuxer(CDVDFactoryDemuxer::CreateDemuxer(input.get(), true));
  if (demuxer == nullptr)
    return false;
  durationMs = demuxer->GetStreamLength();
  // A length of zero or less counts as unreadable, as PlayStack could not place the next part
  // after it.
  return durationMs > 0;
}

// A plug-in item becomes what its script resolves it to. One that resolves
// to itself again is refused: playing it would resolve without end.
bool ResolvePluginItem(const CFileItem& item, CFileItem& resolved)
{
  // Starts as a copy of the item, so a resolver that returns success without changing the path is
  // caught by the comparison below.
  resolved = item;
  if (!XFILE::CPluginDirectory::ResolveItem(item.GetPath(), resolved))
    return false;
  if (resolved.GetPath() == item.GetPath())
  {
    CLog::Log(LOGERROR, "CApplication: the plug-in resolved %s to itself",
              CURL::GetRedacted(item.GetPath()).c_str());
    return false;
  }
  return true;
}

} // namespace

// Gives the part being played when the current item is a stack, otherwise the item itself. The
// reference points into m_currentStack or m_itemCurrentFile, and PlayFile and PlayStack refill
// both, so use it at once and do not keep it across a new start.
const CFileItem& CApplication::CurrentPartItem() const
{
  if (IsStackPath(m_itemCurrentFile->GetPath()) && !m_currentStack->IsEmpty() &&
      m_currentStackPosition < m_currentStack->Size())
    return *m_currentStack->Get(m_currentStackPosition);
  return *m_itemCurrentFile;
}

// At the screen a film or song of a locked source (reached by a favourite,
// a playlist, a key map's PlayMedia) asks the source's code as its folder
// does; the source then stays open as it does after its folder asked.
bool CApplication::MayPlayNow(const CFileItem& item)
{
  // A client's request is settled by its own rule and returns here, so it never reaches the code
  // prompt further down.
  const std::string& path = item.GetPath();
  if (PLAYLIST::RequesterOf(item).IsClient())
    return PLAYLIST::RequesterMayPlay(item);
  if (!CFileUtils::IsInLockedSource(path))
    return true;
  // A stack is checked part by part, since its parts may lie in different sources. When the path
  // is no stack, or its parts cannot be listed, the path itself is the single entry.
  std::vector<std::string> parts;
  if (!PathUtils::IsStack(path) || !XFILE::CStackDirectory::GetPaths(path, parts))
    parts = {path};
  bool opened = false;
  for (const std::string& part : parts)
  {
    // One path can belong to sources of several types, so each type is tried and each locked match
    // must be opened. A single refusal ends the whole request.
    for (const char* type : CCallerRule::ClientSourceTypes)
    {
      CMediaSource source;
      if (!GetServices<FileUtilsServices>()->getMatchingSource(type, PathUtils::GetRealPath(part),
                                                               source) ||
          source.hasLock != CMediaSource::LockStateLocked)
        continue;
      CFileItem holder(source);
      if (!g_passwordManager.IsItemUnlocked(&holder, type))
        return false;
      opened = true;
    }
  }
  // Every holder opened (without the master lock each opens unasked).
  if (opened || !CFileUtils::IsInLockedSource(path))
    return true;
  // Reached when the path counts as locked but no locked source was found to ask for. With nothing
  // to unlock, the answer is no.
  CLog::Log(LOGWARNING, "not playing %s: it lies in a locked source",
            CURL::GetRedacted(path).c_str());
  return false;
}

// Sorts an item by kind, and the order matters: plug-ins are resolved first, then smart playlists
// and playlists are expanded into a queue, then live TV is handed on, and only what is left goes
// to PlayFile as a single file. True means that PlayFile reported 1, that a queue was started or
// that the PVR manager accepted the item.
bool CApplication::PlayMedia(const CFileItem& item, int playlist)
{
  // Several paths below return before OpenFile, which would clear these flags itself. Without this
  // a caller could read the cancel or failure of an earlier item as this one's.
  m_pPlayer->ForgetLastOpen();
  if (item.IsPlugin())
  {
    CFileItem resolved;
    // Goes through PlayMedia again because the script may resolve to a playlist, a stream or
    // another plug-in item.
    return ResolvePluginItem(item, resolved) && PlayMedia(resolved, playlist);
  }
  if (item.IsSmartPlayList())
  {
    CFileItemList items;
    CUtil::ListFilesRecursively(item.GetPath(), items, "", XFILE::LIST_NO_FILE_FOLDERS);
    // An empty result does not return here: the item falls through to the tests below.
    if (items.Size() > 0)
    {
      CSmartPlaylist smart;
      smart.Load(item.GetURL());
      PLAYLIST::CPlayList queued;
      queued.Add(items);
      // MayPlayNow reads the requester from the item it is given, so the queued entries need the
      // one of the list they came from.
      PLAYLIST::PassRequester(item, queued);
      // Artists list their songs too: they belong in the music queue.
      const std::string& type = smart.GetType();
      const int id = type == "songs" || type == "albums" || type == "artists" ? 0 : 1;
      return ProcessAndStartPlaylist(smart.GetName(), queued, id, 0);
    }
  }
  if (PLAYLIST::CPlaylistLoaderFactory::IsPlaylist(item) || item.IsInternetStream())
  {
    const bool progressOpen = CGUIWindowManager::GetInstance().IsWindowActive(WindowDialogProgress);
    // With a progress dialog already on screen the wait shows without delay; otherwise it appears
    // only when loading outlasts the default delay.
    auto wait = std::make_unique<CGUIDialogCache>(
        GetServices<LocalizedStringServices>()->getLocalizedString(10214), item.GetLabel(),
        progressOpen ? 0 : CGUIDialogCache::DefaultDelayMs);
    CFileItem copy(item);
    std::unique_ptr<PLAYLIST::CPlayList> list(PLAYLIST::CPlaylistLoaderFactory::Create(copy));
    const bool loaded = list != nullptr && list->Load(item.GetPath());
    wait->Close();
    // Nothing plays after a cancel, so the caller must not count it as playing.
    if (wait->IsCanceled())
    {
      // OpenFile, which otherwise records a cancel, is never reached on this path, so it is noted
      // by hand.
      m_pPlayer->NoteCancelledOpen();
      return false;
    }
    // The wait dialog is gone before playback starts, so it cannot lie over whatever PlayFile
    // shows.
    wait.reset();
    // With the type the server gave (or the note that it gave none): asked
    // again, a server that never answers would hold the start twice.
    if (!loaded)
      return PlayFile(copy) == 1;
    PLAYLIST::PassRequester(item, *list);
    if (playlist == -1)
    {
      CLog::Log(LOGWARNING,
                "CApplication::PlayMedia called to play a playlist %s but no idea which playlist "
                "to use, playing first item",
                item.GetPath().c_str());
      // Without a queue only the first entry plays. An empty list falls back to the item itself,
      // which PlayFile refuses with 0 if it is a playlist.
      if (list->size() > 0)
        return PlayFile(*(*list)[0]) == 1;
      return PlayFile(item) == 1;
    }
    int track = 0;
    if (item.HasProperty("playlist_starting_track"))
      track = static_cast<int>(item.GetProperty("playlist_starting_track").asInteger());
    return ProcessAndStartPlaylist(item.GetPath(), *list, playlist, track);
  }
  // Live TV finds the item's channel or recording and asks for the PIN.
  if (TextUtils::StartsWithNoCase(item.GetPath(), "pvr:"))
    return PVR::CPVRManager::GetInstance().PlayMedia(item);
  return PlayFile(item) == 1;
}

// Replaces the content of queue 0 (music) or 1 (video) and starts it at the given track. True says
// that the queue was started, not that the track opened, because the outcome of Play is not looked
// at here. An empty list or another id is refused before the old queue is touched.
bool CApplication::ProcessAndStartPlaylist(const std::string& name,
                                           const PLAYLIST::CPlayList& playlist, int playlistId,
                                           int track)
{
  CLog::Log(LOGDEBUG, "CApplication::ProcessAndStartPlaylist(%s, %i)", name.c_str(), playlistId);
  if (playlist.size() <= 0 || (playlistId != 0 && playlistId != 1))
    return false;
  PLAYLIST::CPlayListPlayer& queue = PLAYLIST::CPlayListPlayer::GetInstance();
  queue.ClearPlaylist(playlistId);
  m_strPlayListFile = name;
  queue.Add(playlistId, playlist);
  // Checked again after adding, because the queue may hold fewer entries than it was offered. The
  // old content is already gone by then.
  if (queue.GetPlaylist(playlistId).size() == 0)
    return false;
  // Reset and Play take no queue id, so the current queue has to be chosen before them.
  queue.SetCurrentPlaylist(playlistId);
  queue.Reset();
  queue.Play(track);
  return true;
}

// True from just before PlayFile closes the old player until its open has returned and the outcome
// is being handled.
bool CApplication::IsPlaybackStarting() const
{
  CScopedLock lock(*m_playStateMutex);
  return m_bPlaybackStarting;
}

// Returns 1 when the file plays, 0 when it does not, and -1 when the open was cancelled or
// overtaken by another operation. A false restart means a new item; true means the current item
// again or a part of the current stack. The item is taken by value because callers pass
// *m_itemCurrentFile or an entry of m_currentStack, which may change while this runs.
int CApplication::PlayFile(CFileItem item, bool restart)
{
  if (!MayPlayNow(item))
    return 0;
  const auto services = GetServices<ApplicationServices>();
  if (item.GetMimeType().empty())
    item.FillInMimeType();

  if (!restart)
  {
    // Must come first: the lines below replace the settings and the current item that belong to
    // the file being left.
    SaveFileState(true);
    CMediaSettings& media = CMediaSettings::Get();
    media.SetCurrentVideoSettings(media.GetDefaultVideoSettings());
    media.SetCurrentAudioSettings(media.GetDefaultAudioSettings());
    m_pPlayer->SetPlaySpeed(1, m_appVolume.IsMuted());
    // SetPlaySpeed returns early when nothing plays or the player cannot seek, so the field is set
    // here to make the new item start at normal speed in those cases too.
    m_pPlayer->m_playSpeed = 1;
    *m_itemCurrentFile = item;
    m_nextPlaylistItem = -1;
    m_currentStackPosition = 0;
    m_currentStack->Clear();
  }

  const std::string& stubs = CAdvancedSettings::GetInstance().discStubExtensions;
  if (!stubs.empty() && PathUtils::HasExtension(item.GetPath(), stubs))
  {
    // Nothing plays from a stub itself: without a drive or a disc it fails.
    if (!CMediaManager::GetInstance().HasOpticalDrive())
    {
      services->showOkDialog(435, 436);
      return 0;
    }
    return services->playDiscStub(item);
  }
  // Playlists are expanded by PlayMedia; one that arrives here is not opened as a file.
  if (PLAYLIST::CPlaylistLoaderFactory::IsPlaylist(item))
    return 0;
  if (item.IsPlugin())
  {
    CFileItem resolved;
    // Passing false makes the resolved item the current file, even when the plug-in item came in
    // as a restart.
    return ResolvePluginItem(item, resolved) ? PlayFile(resolved, false) : 0;
  }
  // PlayStack picks the part to play and calls back here with that part's own path and restart
  // set.
  if (IsStackPath(item.GetPath()))
    return PlayStack(item, restart);

  CPlayerStartOptions options;
  if (item.HasProperty("StartPercent"))
  {
    // The property may hold text or a number. For text "42.5" atof gives 42.5, and for text that
    // is no number 0.
    const CVariant percent = item.GetProperty("StartPercent");
    options.startpercent = percent.isString() ? std::atof(percent.asString().c_str())
                                              : percent.asDouble();
  }
  // Start offsets count 75 units to the second: 750 means 10 seconds. The special value -1 asks
  // for the resume point and is replaced below for videos.
  options.starttime = item.m_startOffset / 75.0;

  int core = 0;
  if (restart)
  {
    // For a stack started from a point other than its beginning, -1 marks the resume for the full
    // screen choice further down. The item being opened is a copy and keeps its own offset.
    if (IsStackPath(m_itemCurrentFile->GetPath()) && !m_currentStack->IsEmpty() &&
        m_itemCurrentFile->m_startOffset != 0)
      m_itemCurrentFile->m_startOffset = -1;
    // A restart stays with the player core in use unless another is forced. PlayStack sets that id
    // to 0, which leads to the default player for the part.
    core = m_forcedNextPlayer != 0 ? m_forcedNextPlayer : m_pPlayer->m_currentPlayerCoreId.load();
    if (core == 0)
      core = CPlayerCoreFactory::GetInstance().GetDefaultPlayer(item);
  }
  else
  {
    // Comes after the reset to defaults above, which would otherwise wipe the settings loaded for
    // this item.
    LoadVideoSettings(item);
    if (item.IsVideo() && item.m_startOffset == -1)
    {
      options.starttime = 0.0;
      double seconds = 0.0;
      std::string state;
      if (services->getResumeBookmark(item.GetPath(), seconds, state))
      {
        options.starttime = seconds;
        options.state = state;
      }
    }
    core = m_forcedNextPlayer != 0 ? m_forcedNextPlayer
                                   : CPlayerCoreFactory::GetInstance().GetDefaultPlayer(item);
  }

  const bool fullScreen = CAdvancedSettings::GetInstance().fullScreenOnMovieStart;
  PLAYLIST::CPlayListPlayer& queue = PLAYLIST::CPlayListPlayer::GetInstance();
  // Only the first file of a video queue may switch to full screen, so a user who left it is not
  // pulled back at each following item.
  if (item.IsVideo() && queue.GetCurrentPlaylist() == PLAYLIST::PlaylistVideo &&
      queue.GetPlaylist(PLAYLIST::PlaylistVideo).size() > 1)
    options.fullscreen = queue.HasPlayedFirstFile() ? false : fullScreen;
  else if (IsStackPath(m_itemCurrentFile->GetPath()) && !m_currentStack->IsEmpty())
  {
    // Later parts of a stack do not force full screen, except where the stack was resumed.
    // Resuming in the second part gives position 1 and offset -1, so the setting applies; the
    // offset then becomes 0, and the third part, at position 2, gets false.
    options.fullscreen = (m_currentStackPosition != 0 && m_itemCurrentFile->m_startOffset != -1)
                             ? false
                             : fullScreen;
    m_itemCurrentFile->m_startOffset = 0;
  }
  else
    options.fullscreen = fullScreen;

  {
    CScopedLock lock(*m_playStateMutex);
    m_bPlaybackStarting = true;
    // Messages still queued from the previous item would otherwise be taken for news of this one.
    // The 0 ends the list.
    static const int purged[] = {
        GuiMsgPlaybackStarted,       GuiMsgPlaybackEnded,         GuiMsgPlaybackStopped,
        GuiMsgPlaylistChanged,       GuiMsgPlaylistplayerStopped, GuiMsgPlaybackPaused,
        GuiMsgPlaylistplayerStarted, GuiMsgQueueNextItem,         0};
    const int removed = CGUIWindowManager::GetInstance().RemoveThreadMessageByMessageIds(purged);
    if (removed > 0)
      CLog::Log(LOGDEBUG, "CApplication::PlayFile: Ignored %d playback thread messages", removed);
  }

  m_pPlayer->ClosePlayerGapless(core);
  // Set after the close, so that whatever the old player did to the state while closing is
  // overwritten.
  m_ePlayState = PlayStateStarting;
  // Does nothing when the close above kept the player for gapless use.
  m_pPlayer->CreatePlayer(core, *this);

  int result = 0;
  if (!m_pPlayer->HasPlayer())
  {
    CLog::Log(LOGERROR, "Error creating player for item %s (File doesn't exist?)",
              item.GetPath().c_str());
  }
  else
  {
    // The player's threads and the GUI run while the file opens.
    CScopedExit unlock(CGraphicContext::GetInstance());
    result = m_pPlayer->OpenFile(item, options);
  }

  if (result == 1)
  {
    if (m_pPlayer->m_playSpeed != 1)
    {
      // SetPlaySpeed ignores a speed equal to the stored one. Storing 1 first makes it pass the
      // wanted speed on to the newly opened player.
      const int speed = m_pPlayer->m_playSpeed;
      m_pPlayer->m_playSpeed = 1;
      m_pPlayer->SetPlaySpeed(speed, m_appVolume.IsMuted());
    }
    if (m_pPlayer->ControlsVolume())
    {
      m_pPlayer->SetVolume(m_appVolume.GetVolumeRatio());
      m_pPlayer->SetMute(m_appVolume.IsMuted());
    }
    CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
    // A radio channel is heard, whatever its streams (some carry a picture,
    // and they may not be open yet): it gets its own full screen as a TV
    // channel gets the picture's, and never shows the picture before it.
    const PVR::CPVRManager* pvr = PVR::CPVRManager::Existing();
    const bool radio = item.HasPVRChannelInfoTag() && pvr != nullptr && pvr->IsPlayingRadio();
    if (radio)
    {
      // A radio channel leaves the video window even when full screen was not asked for, as there
      // is no picture to show in it.
      if (windows.GetActiveWindow() != WindowVisualisation &&
          (options.fullscreen || windows.GetActiveWindow() == WindowFullScreenVideo))
        windows.ActivateWindow(WindowVisualisation);
    }
    else if (m_pPlayer->IsPlayingAudio())
    {
      if (windows.GetActiveWindow() == WindowFullScreenVideo)
        windows.ActivateWindow(WindowVisualisation);
    }
    else if (m_pPlayer->IsPlayingVideo())
    {
      if (options.fullscreen && services->isRenderManagerConfigured() &&
          windows.GetActiveWindow() != WindowFullScreenVideo)
        SwitchToFullScreen(true);
    }
    else if (windows.GetActiveWindow() == WindowVisualisation ||
             windows.GetActiveWindow() == WindowFullScreenVideo)
      windows.PreviousWindow();
    CGUIAudioManager::GetInstance().Enable(false);
  }

  {
    // The flag falls and the state is read under one lock, so no thread that takes
    // m_playStateMutex can get in between the two.
    CScopedLock lock(*m_playStateMutex);
    m_bPlaybackStarting = false;
    // Takes the pending request and clears it in one go. After an open that did not succeed it is
    // dropped, so it cannot carry over to the next file.
    const bool askedNext = std::exchange(m_queueNextWhileStarting, false);
    if (result == 1)
    {
      CLog::Log(LOGDEBUG, "CApplication::PlayFile: OpenFile succeed, play state %d", m_ePlayState);
      switch (m_ePlayState)
      {
        case PlayStateStarted:
          OnPlayBackStarted();
          break;
        case PlayStateStopped:
          OnPlayBackStopped();
          break;
        case PlayStateEnded:
          OnPlayBackEnded();
          break;
        default:
          break;
      }
      // Without the answer a player that plays on to its end never ends.
      if (askedNext && m_ePlayState != PlayStateStopped && m_ePlayState != PlayStateEnded)
        OnQueueNextItem();
    }
    else if (result == 0)
    {
      // A stop is reported only when the queue has no further entry; with one left, the failure of
      // a single item is not announced as the end of playback.
      const int next = queue.GetNextSong();
      if (next < 0 || next >= queue.GetPlaylist(queue.GetCurrentPlaylist()).size())
        OnPlayBackStopped();
      m_ePlayState = PlayStateNone;
    }
    else if (m_pPlayer->LastOpenCancelled())
    {
      // The user gave up the wait: nothing plays, and a playlist goes no
      // further than the item given up.
      OnPlayBackStopped();
      m_ePlayState = PlayStateNone;
    }
  }
  // An open overtaken by another operation, -1 without a cancel, leaves m_ePlayState alone, as the
  // state now belongs to that other operation.
  return result;
}

// Lists the parts into m_currentStack, gives each its end time within the whole, and starts the
// part that holds the wanted position. m_endOffset counts whole seconds from the start of the
// stack, unlike m_startOffset with its 75 units to the second. Two parts of 60 and 50 minutes get
// 3600 and 6600.
int CApplication::PlayStack(const CFileItem& item, bool restart)
{
  if (!IsStackPath(item.GetPath()))
    return 0;
  const auto services = GetServices<ApplicationServices>();

  // Loaded for the stack as a whole, because the parts are played as restarts and PlayFile loads
  // no settings for those.
  LoadVideoSettings(item);
  std::vector<int> times;
  const bool haveTimes = services->getStackTimes(item.GetPath(), times);
  m_currentStack->Clear();
  if (!XFILE::CDirectory::GetDirectory(item.GetPath(), *m_currentStack) ||
      m_currentStack->IsEmpty())
    return 0;
  // Stored times are matched to parts by index, so a differing count makes them unusable and the
  // stack is not played.
  if (haveTimes && static_cast<int>(times.size()) != m_currentStack->Size())
  {
    CLog::Log(LOGWARNING, "CApplication::PlayStack: stored times do not match the stack %s",
              item.GetPath().c_str());
    return 0;
  }

  long total = 0;
  for (int i = 0; i < m_currentStack->Size(); ++i)
  {
    CFileItem& part = *m_currentStack->Get(i);
    if (haveTimes)
    {
      // Stored times are already running totals, as they are written from m_endOffset below.
      part.m_endOffset = times[static_cast<size_t>(i)];
      continue;
    }
    int64_t durationMs = 0;
    if (!FileDurationMs(part.GetPath(), durationMs))
    {
      // One unreadable part leaves the later end times unknown, so the half-timed list is dropped.
      m_currentStack->Clear();
      return 0;
    }
    // Each part is cut to whole seconds before it is added: 90500 ms counts as 90.
    total += static_cast<long>(durationMs / 1000);
    part.m_endOffset = static_cast<int>(total);
    times.push_back(part.m_endOffset);
  }

  double seconds = item.m_startOffset / 75.0;
  // Saved so that the next start need not open each part to measure it.
  if (!haveTimes && !times.empty())
    services->setStackTimes(item.GetPath(), times);
  if (item.m_startOffset == -1)
  {
    std::string state;
    if (!services->getResumeBookmark(item.GetPath(), seconds, state))
      seconds = 0.0;
  }

  *m_itemCurrentFile = item;
  m_currentStackPosition = 0;
  // Id 0 makes PlayFile choose the default player for the part. It also rules out the gapless
  // path, so an existing player is closed and created anew.
  m_pPlayer->m_currentPlayerCoreId = 0;

  if (seconds > 0)
  {
    for (int i = 0; i < m_currentStack->Size(); ++i)
    {
      // Finds the first part that ends after the wanted time. With ends of 3600 and 6600, an
      // offset of 300000 is 4000 seconds: the first part is passed over, and the second starts 400
      // seconds in, at offset 30000.
      if (m_currentStack->Get(i)->m_endOffset <= seconds)
        continue;
      // A copy, so the start offset does not stay on the list entry.
      CFileItem part(*m_currentStack->Get(i));
      const int start = i > 0 ? m_currentStack->Get(i - 1)->m_endOffset : 0;
      part.m_startOffset = static_cast<int>(seconds - start) * 75;
      m_currentStackPosition = i;
      // Passing false instead would clear m_currentStack and make this part the current file.
      return PlayFile(part, true);
    }
  }
  (void)restart;
  // Also the way out when the wanted time lies at or past the end of the last part.
  return PlayFile(*m_currentStack->Get(0), true);
}

// Falls back to the defaults when nothing is stored, so the settings of the previous file do not
// stay in force.
void CApplication::LoadVideoSettings(const CFileItem& item)
{
  if (!GetServices<ApplicationServices>()->loadVideoSettings(item))
    CMediaSettings::Get().SetCurrentVideoSettings(CMediaSettings::Get().GetDefaultVideoSettings());
}

void CApplication::StopPlaying()
{
  CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
  // Read before the close, since the active window may change while the player shuts down.
  const int window = windows.GetActiveWindow();
  if (!m_pPlayer->IsPlaying())
    return;
  // A close that takes longer (a stalled source's) ends on the player's
  // thread, which then says it stopped: the keys after Stop do not wait.
  m_pPlayer->CloseFileWithin(StopWaitMs);
  if ((window == WindowVisualisation || window == WindowFullScreenVideo) && !m_bStop)
    windows.PreviousWindow();
  if (CPartyModeManager::GetInstance().IsEnabled())
    CPartyModeManager::GetInstance().Disable();
}

// Reopens the current item where it stands, for instance to let another player core take over.
// Returns 0 when neither sound nor picture plays, otherwise what PlayFile returns.
int CApplication::Restart()
{
  if (!m_pPlayer->IsPlayingVideo() && !m_pPlayer->IsPlayingAudio())
    return 0;
  SaveFileState();
  // Time and player state are read before PlayFile, which closes the player that knows them. 12.5
  // seconds become offset 937, the fraction being cut off.
  const double time = GetTime();
  const std::string state = m_pPlayer->GetPlayerState();
  m_itemCurrentFile->m_startOffset = static_cast<int>(time * 75);
  const int result = PlayFile(*m_itemCurrentFile, true);
  if (result == 1)
    m_pPlayer->SetPlayerState(state);
  return result;
}

// Brings up the full screen window that fits what is playing. Returns false when a slideshow is
// up, nothing plays or that window is already active.
bool CApplication::SwitchToFullScreen(bool force)
{
  CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
  if (windows.IsWindowActive(WindowSlideshow))
    return false;
  int target = 0;
  if (m_pPlayer->IsPlayingVideo() && windows.GetActiveWindow() != WindowFullScreenVideo)
    target = WindowFullScreenVideo;
  if (m_pPlayer->IsPlayingAudio() && windows.GetActiveWindow() != WindowVisualisation)
    target = WindowVisualisation;
  if (target == 0)
    return false;
  if (force)
    windows.ForceActivateWindow(target);
  else
    windows.ActivateWindow(target);
  return true;
}

bool CApplication::IsPlayingFullScreenVideo() const
{
  return m_pPlayer->IsPlayingVideo() && CGraphicContext::GetInstance().IsFullScreenVideo();
}

bool CApplication::IsFullScreen() const
{
  const int window = CGUIWindowManager::GetInstance().GetActiveWindow();
  return IsPlayingFullScreenVideo() || window == WindowVisualisation || window == WindowSlideshow;
}
