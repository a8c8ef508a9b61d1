/*
 * Handles what the music windows share: their buttons and context menus, playing and queueing,
 * scanning, and preparing listings. Clicks and actions arrive in OnMessage, OnAction and
 * OnContextButton, which pass what they do not handle to CGUIMediaWindow. Playing and queueing
 * flatten folders and playlists through AddItemToPlayList, then give the songs to party mode if it
 * is on, or else to the playlist player. GetDirectory adds art, special entries and cue sheet
 * tracks to a listing, and OnPrepareFileItems then has tags read. The window opens m_musicdatabase
 * and finds the progress dialog on its init message, and closes the database on deinit.
 */
#include "music/windows/GUIWindowMusicBase.h"

#include "audio/dsp/ActiveAEDSP.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "dialogs/GUIDialogContextMenu.h"
#include "dialogs/GUIDialogOK.h"
#include "dialogs/GUIDialogProgress.h"
#include "dialogs/GUIDialogYesNo.h"
#include "filesystem/File.h"
#include "filesystem/util/Util.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/info/GUIInfoManager.h"
#include "gui/lib/GUIInfoLabels.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/ContextMenuManager.h"
#include "gui/windows/lib/GUIPassword.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/MediaSource.h"
#include "items/MusicDbUrlServices.h"
#include "music/MusicInfoTag.h"
#include "music/database/MusicDatabaseDirectory.h"
#include "music/windows/MusicWindowsServices.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "player/selection/PlayerCoreFactory.h"
#include "playlists/PartyModeManager.h"
#include "playlists/PlayList.h"
#include "playlists/PlayListPlayer.h"
#include "playlists/PlaylistLoaderFactory.h"
#include "playlists/PlaylistPlayerServices.h"
#include "profiles/ProfilesManager.h"
#include "settings/MediaSettings.h"
#include "settings/MediaSourceSettings.h"
#include "settings/Settings.h"
#include "windows/GUIViewState.h"
#include "windows/MediaWindowServices.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace
{

constexpr int ControlSwitchWindows = 5;
constexpr int ControlPlaylists = 7;
constexpr int ControlScan = 9;
constexpr int ControlRecord = 10;
constexpr int ControlRipCd = 11;

// Values added by GetContextButtons and GetNonContextButtons and switched on in OnContextButton. A
// value not handled there goes to the base class, so a new one must not collide with the base's
// buttons.
constexpr int ButtonGoToRoot = 8;
constexpr int ButtonQueue = 39;
constexpr int ButtonPlay = 40;
constexpr int ButtonPlayWith = 41;
constexpr int ButtonPartyMode = 42;
constexpr int ButtonEditPlaylist = 46;
constexpr int ButtonEditSmartPlaylist = 47;
constexpr int ButtonInfo = 48;
constexpr int ButtonScan = 51;
constexpr int ButtonStopScan = 52;
constexpr int ButtonSongInfo = 60;
constexpr int ButtonAudioDsp = 108;

constexpr int EditSmartPlaylistLabel = 586;
// A playlist of files is no smart playlist: its entry says which editor opens.
constexpr int EditPlaylistLabel = 39950;

// The players that can play the item; a library song by its file.
PlayerIds PlayersFor(const CFileItem& item)
{
  // A copy, because the path may be replaced below and the listing's own item has to keep its
  // library path. An empty result means no player can take the item, and the "play with" entry is
  // then left out.
  CFileItem playable(item);
  if (item.IsMusicDb() && item.HasMusicInfoTag() && !item.GetMusicInfoTag()->GetURL().empty())
    playable.SetPath(item.GetMusicInfoTag()->GetURL());
  PlayerIds players;
  CPlayerCoreFactory::GetInstance().GetPlayers(playable, players);
  return players;
}

// OnInitWindow offers a rescan only when the stored value equals this one; any other value leaves
// it with nothing to do.
constexpr int MusicNeedsRescan = 53;
// Bits combined into the last argument of startMusicScan: a rescan that also fetches information
// in the background is 4 | 1 | 2 = 7.
constexpr int ScanFlagFetchInfo = 1;
constexpr int ScanFlagBackground = 2;
constexpr int ScanFlagRescan = 4;
constexpr int DriveTypeOptical = 2;
// Tag reading that ends within 1.5 seconds shows no progress dialog, which would otherwise flash
// up for small folders.
constexpr int SlowTagsMs = 1500;
// How deep queueing goes into folders and playlists.
constexpr int MaxQueueDepth = 16;

// GetDirectory compares this text exactly, so the trailing slash matters there; IsPlaylistsFolder
// compares through PathEquals instead.
const char* const PlaylistsFolder = "special://musicplaylists/";

std::string Localized(int id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(static_cast<uint32_t>(id));
}

auto Music()
{
  return GetServices<MusicWindowsServices>();
}

bool Scanning()
{
  return Music()->isMusicScanning();
}

bool IsArchive(const std::string& path)
{
  return PathUtils::IsRAR(path) || PathUtils::IsZIP(path);
}

constexpr int SwitchFiles = 0;
constexpr int SwitchMusicVideos = 2;

// A listing of the music sources or of a folder in them, rather than of the
// library's nodes, its playlists or its root.
bool ListsFiles(const std::string& path)
{
  if (path.empty())
    return false;
  for (const char* library :
       {"musicdb://", "library://", "special://", "musicsearch://", "addons://", "plugin://"})
  {
    if (TextUtils::StartsWithNoCase(path, library))
      return false;
  }
  return true;
}

bool IsPlaylistsFolder(const std::string& path)
{
  return PathUtils::PathEquals(path, PlaylistsFolder);
}

// Video with sound does not count: recording is offered for pure audio only.
bool PlayingAudio()
{
  const auto playback = GetServices<PlaylistPlayerServices>();
  return playback->isPlaying() && !playback->hasVideo() && playback->hasAudio();
}

// Tells OnQueueItem where to queue when no playlist is current. Video is tested first, because a
// playing video usually has audio as well.
int PreferredPlaylist()
{
  const auto playback = GetServices<PlaylistPlayerServices>();
  if (!playback->isPlaying())
    return PLAYLIST::PlaylistNone;
  if (playback->hasVideo())
    return PLAYLIST::PlaylistVideo;
  return playback->hasAudio() ? PLAYLIST::PlaylistMusic : PLAYLIST::PlaylistNone;
}

} // namespace

CGUIWindowMusicBase::CGUIWindowMusicBase(int id, const char* xmlFile) : CGUIMediaWindow(id, xmlFile)
{
  // The loader reports to this window, which is why deinit stops a load that is still running.
  m_thumbLoader.SetObserver(this);
}

CGUIWindowMusicBase::~CGUIWindowMusicBase() = default;

// Cases that return have dealt with the message completely; those that break let the base class
// see it too.
bool CGUIWindowMusicBase::OnMessage(CGUIMessage& message)
{
  switch (message.GetMessage())
  {
    case GuiMsgWindowInit:
    {
      // The cast gives null if the dialog is missing, which OnRetrieveMusicInfo checks. It is set
      // before the base sees the message, so that it is ready for any listing loaded during init.
      m_dlgProgress = dynamic_cast<CGUIDialogProgress*>(
          CGUIWindowManager::GetInstance().GetWindow(WindowDialogProgress));
      // A database that fails to open is reported only in the library window. The others can still
      // show files, so they open without a word.
      if (!m_musicdatabase.Open() && GetID() == WindowMusicLibrary)
        ShowLibraryNotOpen(2, 306, m_musicdatabase.FailureReason());
      if (!CGUIMediaWindow::OnMessage(message))
        return false;
      // Music opens on the library or its files, never on the now-playing
      // list or the playlist editor, which have no way on to the library.
      CSettings& settings = CSettings::Get();
      // Settings are saved only if the start window really changes, which spares a save each time
      // the window opens.
      if ((GetID() == WindowMusicFiles || GetID() == WindowMusicLibrary) &&
          settings.GetInt(CSettings::SETTING_ZEZOVOD_STARTWINDOW) != GetID())
      {
        settings.SetInt(CSettings::SETTING_ZEZOVOD_STARTWINDOW, GetID());
        settings.Save();
      }
      return true;
    }
    case GuiMsgWindowDeinit:
      if (m_thumbLoader.IsLoading())
        m_thumbLoader.StopThread();
      // Pairs with the Open on init, after the thumbnail loader has been stopped.
      m_musicdatabase.Close();
      break;
    case GuiMsgNotifyAll:
      if (message.GetParam1() == GuiMsgRemovedMedia)
        CUtil::DeleteDirectoryCache("r-");
      else if (message.GetParam1() == GuiMsgRefreshThumbs)
        Refresh(false);
      break;
    case GuiMsgScanFinished:
      Refresh(false);
      break;
    case GuiMsgDirectoryScanned:
    {
      const std::string& scanned = message.GetStringParam(0);
      const std::string& current = m_vecItems->GetPath();
      // Only the folder on show or a direct child of it matters. With "/music/" shown, a scan of
      // "/music/a/" refreshes the list but one of "/music/a/b/" does not. Remote folders never
      // cause a refresh here.
      if (!PathUtils::IsRemote(scanned) &&
          (PathUtils::PathEquals(scanned, current) ||
           PathUtils::PathEquals(PathUtils::GetParentPath(scanned), current)))
        Refresh(false);
      break;
    }
    case GuiMsgClicked:
    {
      const int control = message.GetSenderId();
      if (control == ControlSwitchWindows)
      {
        // Asks the control which entry is selected; the answer comes back in the same message as
        // its first parameter. Calling CGUIWindow directly keeps the query out of this handler.
        CGUIMessage selected(GuiMsgItemSelected, GetID(), ControlSwitchWindows);
        CGUIWindow::OnMessage(selected);
        OnSwitchWindows(selected.GetParam1());
        return true;
      }
      if (control == ControlPlaylists)
      {
        // The playlists are what the user goes on with: the list takes the
        // focus from the button.
        if (IsPlaylistsFolder(m_vecItems->GetPath()) || Update(PlaylistsFolder, true))
          m_viewControl.SetFocused();
      }
      else if (control == ControlScan)
        OnScan(-1);
      else if (control == ControlRipCd)
      {
        // Asked again at the click, because the drive may have changed since UpdateButtons last
        // set the button.
        if (Music()->canRipCd())
          Music()->ripCd();
      }
      else if (control == ControlRecord)
      {
        if (PlayingAudio() && Music()->canRecord())
        {
          // The button toggles; UpdateButtons then gives it the label for the new state.
          Music()->record(!Music()->isRecording());
          UpdateButtons();
        }
      }
      else if (m_viewControl.HasControl(control))
      {
        // For the list, the message's first parameter is the action that caused the click. An
        // action not handled below, such as a plain selection, goes on to the base class.
        const int item = m_viewControl.GetSelectedItem();
        const int action = message.GetParam1();
        if (action == ActionShowInfo)
        {
          OnInfo(item);
          return true;
        }
        if (action == ActionQueueItem || action == ActionMouseMiddleClick)
        {
          OnQueueItem(item);
          return true;
        }
        if (action == ActionPlay)
        {
          const auto playback = GetServices<PlaylistPlayerServices>();
          // While audio is paused or runs at another speed, "play" is about that playback and not
          // about the selected item. Returning false leaves the action unhandled here.
          if (playback->isPlaying() && playback->hasAudio() &&
              (playback->isPaused() || Music()->getPlaySpeed() != 1.0f))
            return false;
          PlayItem(item);
          return true;
        }
        if (action == ActionDeleteItem)
        {
          // Playlists can be deleted from their folder in any case. Other files can be deleted
          // only in the files window and with the setting enabled.
          const bool inPlaylists = IsPlaylistsFolder(m_vecItems->GetPath());
          if (inPlaylists ||
              (GetID() == WindowMusicFiles &&
               CSettings::Get().GetBool(CSettings::SETTING_FILELISTS_ALLOWFILEDELETION)))
          {
            OnDeleteItem(item);
            return true;
          }
          return false;
        }
      }
      break;
    }
    default:
      break;
  }
  return CGUIMediaWindow::OnMessage(message);
}

// The entries name what they open: the music sources as files, the
// library, and the video library's music videos. Files and the library
// are both listings of the library window; the music videos open over it,
// so that Back comes to it again.
void CGUIWindowMusicBase::OnSwitchWindows(int entry)
{
  CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
  if (entry == SwitchMusicVideos)
  {
    windows.ActivateWindow(WindowVideoLibrary, std::vector<std::string>{"musicvideos", "return"});
    return;
  }
  const bool files = entry == SwitchFiles;
  if (files == ListsFiles(m_vecItems->GetPath()))
    return;
  const int target = files ? WindowMusicFiles : WindowMusicLibrary;
  CSettings::Get().SetInt(CSettings::SETTING_ZEZOVOD_STARTWINDOW, target);
  CSettings::Get().Save();
  const std::string start = files ? "sources://music/" : "";
  if (GetID() == WindowMusicLibrary)
  {
    // The library window shows both kinds itself, so it only loads another path; other music
    // windows are replaced by it below.
    Update(start, true);
    return;
  }
  windows.ReplaceWindow(WindowMusicLibrary, files ? "files" : "root");
  // Sent after the new window has taken over, so that the focus rests on the switch control the
  // user has just worked with.
  CGUIMessage focus(GuiMsgSetfocus, WindowMusicLibrary, ControlSwitchWindows);
  windows.SendMessage(focus);
}

bool CGUIWindowMusicBase::OnAction(const CAction& action)
{
  if (action.GetID() == ActionShowPlaylist)
  {
    PLAYLIST::CPlayListPlayer& player = PLAYLIST::CPlayListPlayer::GetInstance();
    // The playlist opens if it is current or has entries. Otherwise the action falls through to
    // the base class.
    if (player.GetCurrentPlaylist() == PLAYLIST::PlaylistMusic ||
        player.GetPlaylist(PLAYLIST::PlaylistMusic).size() > 0)
    {
      CGUIWindowManager::GetInstance().ActivateWindow(WindowMusicPlaylist);
      return true;
    }
  }
  if (action.GetID() == ActionScanItem)
  {
    const int item = m_viewControl.GetSelectedItem();
    if (item >= 0 && item < m_vecItems->Size() && m_vecItems->Get(item)->m_bIsFolder)
      OnScan(item);
    // The action counts as handled even if the selected item is no folder and nothing was scanned.
    return true;
  }
  return CGUIMediaWindow::OnAction(action);
}

bool CGUIWindowMusicBase::OnBackAction()
{
  // The temporary files are left alone while a scan is running.
  if (!Scanning())
    CUtil::DeleteDatabaseTempFiles();
  return CGUIMediaWindow::OnBackAction();
}

void CGUIWindowMusicBase::OnInitWindow()
{
  CGUIMediaWindow::OnInitWindow();
  CMediaSettings& media = CMediaSettings::Get();
  if (media.GetMusicNeedsUpdate() != MusicNeedsRescan)
    return;
  // With no music in the library, or a scan already running, the question is skipped but the
  // stored mark is still cleared below.
  if (CGUIInfoManager::GetInstance().GetBool(GUIINFO::LIBRARY_HAS_MUSIC) && !Scanning())
  {
    // Declining returns before the mark is cleared, so the question comes again the next time the
    // window opens.
    if (!CGUIDialogYesNo::ShowAndGetInput(CVariant(799), CVariant(800)))
      return;
    const CSettings& settings = CSettings::Get();
    int flags = ScanFlagRescan;
    if (settings.GetBool(CSettings::SETTING_MUSICLIBRARY_DOWNLOADINFO))
      flags |= ScanFlagFetchInfo;
    if (settings.GetBool(CSettings::SETTING_MUSICLIBRARY_BACKGROUNDUPDATE))
      flags |= ScanFlagBackground;
    Music()->startMusicScan("", true, flags);
  }
  // Reached once the rescan has been started or was not needed.
  media.SetMusicNeedsUpdate(0);
  CSettings::Get().Save();
}

void CGUIWindowMusicBase::UpdateButtons()
{
  // Builds one message for one control. It goes to CGUIWindow directly, past this class's own
  // OnMessage. The label is optional, and a null pointer leaves it out.
  const auto send = [this](int message, int control, int param1 = 0,
                           const std::string* label = nullptr) {
    CGUIMessage msg(message, GetID(), control, param1);
    if (label != nullptr)
      msg.SetLabel(*label);
    CGUIWindow::OnMessage(msg);
  };

  // The entries are rebuilt on each call, so the old ones have to go first or they would pile up.
  send(GuiMsgLabelReset, ControlSwitchWindows);
  // Each entry's value is its index: window 10501 + value.
  int entry = 0;
  // The order fixes the values: files 0, library 1, music videos 2. It has to agree with
  // SwitchFiles and SwitchMusicVideos, which OnSwitchWindows compares against.
  for (int label : {744, 14022, 20389})
  {
    const std::string text = Localized(label);
    send(GuiMsgLabelAdd, ControlSwitchWindows, entry++, &text);
  }
  // Only files or library can be the current entry, since music videos open in another window.
  send(GuiMsgItemSelect, ControlSwitchWindows, ListsFiles(m_vecItems->GetPath()) ? 0 : 1);

  send(Music()->canRipCd() ? GuiMsgEnabled : GuiMsgDisabled, ControlRipCd);

  const std::string& path = m_vecItems->GetPath();
  const bool root = m_vecItems->IsVirtualDirectoryRoot();
  // Neither the root nor a database listing is a folder on disc that could be scanned.
  send(root || PathUtils::IsMusicDb(path) ? GuiMsgDisabled : GuiMsgEnabled, ControlScan);
  // The same button starts and stops a scan, as DoScan does, so its label follows the scanner's
  // state.
  const std::string scanLabel = Localized(Scanning() ? 14056 : 102);
  send(GuiMsgLabelSet, ControlScan, 0, &scanLabel);

  // The second label appears only if recording is both possible and running. Once the audio stops,
  // the button falls back to the first label and is disabled.
  const bool recordable = PlayingAudio() && Music()->canRecord();
  const std::string recordLabel = Localized(recordable && Music()->isRecording() ? 265 : 264);
  send(recordable ? GuiMsgEnabled : GuiMsgDisabled, ControlRecord);
  send(GuiMsgLabelSet, ControlRecord, 0, &recordLabel);

  CGUIMediaWindow::UpdateButtons();
}

void CGUIWindowMusicBase::GetNonContextButtons(CContextMenuButtons& buttons)
{
  if (!m_vecItems->IsVirtualDirectoryRoot())
    buttons.Add(ButtonGoToRoot, 20128);
  // The pointer is null if the engine has not been created, so it is tested before the engine is
  // asked whether it is active.
  const ActiveAE::CActiveAEDSP* dsp = ActiveAE::CActiveAEDSP::Created();
  if (dsp != nullptr && dsp->IsActive())
    buttons.Add(ButtonAudioDsp, 15047);
}

void CGUIWindowMusicBase::GetContextButtons(int index, CContextMenuButtons& buttons)
{
  // An index outside the list gives a null item; the menu then holds only what the base class
  // adds.
  const CFileItemPtr item = index >= 0 && index < m_vecItems->Size() ? m_vecItems->Get(index)
                                                                     : nullptr;
  // Such a plugin supplies the whole menu itself, so not even the base's entries are added.
  if (item && item->GetProperty("pluginreplacecontextitems").asBoolean())
    return;
  if (item && !item->IsParentFolder())
  {
    const std::string& path = item->GetPath();
    const bool queueable = item->m_bCanQueue && !item->IsAddonsPath() && !item->IsScript();
    if (queueable)
    {
      buttons.Add(ButtonQueue, 13347);
      // Folders and playlists can be played as a whole. A single item is offered a choice of
      // player instead, and only if some player can take it.
      if (item->m_bIsFolder || PLAYLIST::CPlaylistLoaderFactory::IsPlaylist(*item))
        buttons.Add(ButtonPlay, 208);
      else if (!PlayersFor(*item).empty())
        buttons.Add(ButtonPlayWith, 15213);
      if (item->IsSmartPlayList())
        buttons.Add(ButtonPartyMode, 15216);
      // Smart playlists are tested first, so one never gets the entry for the plain playlist
      // editor. Songs inside a listed playlist get the entry too, and it then edits the playlist
      // on show.
      if (item->IsSmartPlayList() || m_vecItems->IsSmartPlayList())
        buttons.Add(ButtonEditSmartPlaylist, EditSmartPlaylistLabel);
      else if (PLAYLIST::CPlaylistLoaderFactory::IsPlaylist(*item) ||
               PLAYLIST::CPlaylistLoaderFactory::IsPlaylist(m_vecItems->GetPath()))
        buttons.Add(ButtonEditPlaylist, EditPlaylistLabel);
    }
    // While a scan runs, every entry but the parent folder offers to stop it. Otherwise a scan is
    // offered only for entries that can lie in a music folder, and only if the libraries may be
    // written.
    if (Scanning())
      buttons.Add(ButtonStopScan, 13353);
    else if (!PathUtils::IsMusicDb(m_vecItems->GetPath()) && !m_vecItems->IsInternetStream() &&
             path != "add" && !item->IsPlugin() && !item->IsMusicDb() && !item->IsLibraryFolder() &&
             !TextUtils::StartsWithNoCase(path, "addons://") &&
             CGUIMediaWindow::CanWriteLibraries())
      buttons.Add(ButtonScan, 13352);
  }
  CGUIMediaWindow::GetContextButtons(index, buttons);
}

bool CGUIWindowMusicBase::OnContextButton(int index, int button)
{
  const CFileItemPtr item = index >= 0 && index < m_vecItems->Size() ? m_vecItems->Get(index)
                                                                     : nullptr;
  // The shared source menu gets the button first. If it handles the button the sources may have
  // changed, so the listing is loaded anew.
  if (CGUIDialogContextMenu::OnContextButton("music", item, button))
  {
    // Has to run before Update: the index refers to the list as it was when the menu opened.
    if (button == CGUIDialogContextMenu::ButtonRemoveSource)
      OnRemoveSource(index);
    Update(m_vecItems->GetPath(), true);
    return true;
  }
  switch (button)
  {
    case ButtonGoToRoot:
      Update("", true);
      return true;
    case ButtonQueue:
      OnQueueItem(index);
      return true;
    case ButtonPlay:
      PlayItem(index);
      return true;
    case ButtonPlayWith:
    {
      if (!item)
        return true;
      const int chosen = CPlayerCoreFactory::GetInstance().SelectPlayerDialog(PlayersFor(*item));
      // Handed over before OnClick, which is what starts playback. If no player was chosen the
      // click is left out.
      Music()->setForcedNextPlayer(chosen);
      if (chosen > 0)
        OnClick(index);
      return true;
    }
    case ButtonPartyMode:
      if (item)
        CPartyModeManager::GetInstance().EnablePlaylist(PartyModeContext::Music, item->GetPath());
      return true;
    case ButtonEditPlaylist:
    {
      // The entry's own path if it is a playlist, else that of the listing, as when a song inside
      // an opened playlist was picked.
      const std::string path = item && PLAYLIST::CPlaylistLoaderFactory::IsPlaylist(*item)
                                   ? item->GetPath()
                                   : m_vecItems->GetPath();
      CGUIWindowManager::GetInstance().ActivateWindow(WindowMusicPlaylistEditor, path);
      // The editor may change what this listing shows, so its cached copy is dropped.
      m_vecItems->RemoveDiscCache(GetID());
      return true;
    }
    case ButtonEditSmartPlaylist:
    {
      const std::string path = item && item->IsSmartPlayList() ? item->GetPath()
                                                               : m_vecItems->GetPath();
      // Reloaded only if the editor reports a change.
      if (GetServices<MediaWindowServices>()->editSmartPlaylist(path, "music"))
        Refresh(true);
      return true;
    }
    case ButtonInfo:
    case ButtonSongInfo:
      // A window without its own video information leaves such items be:
      // OnInfo hands them back to this button.
      if (item && TextUtils::StartsWith(item->GetPath(), "videodb://"))
        CLog::Log(LOGINFO, "CGUIWindowMusicBase: no video information here for %s",
                  CURL::GetRedacted(item->GetPath()).c_str());
      else
        OnInfo(index);
      return true;
    case ButtonScan:
      OnScan(index);
      return true;
    case ButtonStopScan:
      Music()->stopMusicScan();
      return true;
    case ButtonAudioDsp:
      CGUIWindowManager::GetInstance().ActivateWindow(WindowDialogAudioDspOsdSettings);
      return true;
    default:
      break;
  }
  return CGUIMediaWindow::OnContextButton(index, button);
}

// The user's own party-mode playlist, else the master profile's.
std::string CGUIWindowMusicBase::PartyModeFile()
{
  CProfilesManager& profiles = CProfilesManager::GetInstance();
  const std::string own = profiles.GetUserDataItem("PartyMode.xsp");
  if (XFILE::CFile::Exists(own))
    return own;
  // Returned without a check that the file exists, so callers may get a path to nothing.
  return PathUtils::AddFileToFolder(profiles.GetMasterProfile().getDirectory(), "PartyMode.xsp");
}

bool CGUIWindowMusicBase::OnPlayMedia(int index)
{
  if (index < 0 || index >= m_vecItems->Size())
    return false;
  const CFileItemPtr item = m_vecItems->Get(index);

  // Party mode runs its own queue, so the song is added to that and the playlist stays as it is.
  // The flag is true here and in PlayList but false in OnQueueItem.
  CPartyModeManager& party = CPartyModeManager::GetInstance();
  if (party.IsEnabled())
  {
    CFileItemList queued;
    queued.Add(std::make_shared<CFileItem>(*item));
    party.AddUserSongs(queued, true);
    return true;
  }
  // The base class deals with playlists and streams; everything below is for single items.
  if (PLAYLIST::CPlaylistLoaderFactory::IsPlaylist(*item) || item->IsInternetStream())
    return CGUIMediaWindow::OnPlayMedia(index);

  // With this setting a click adds to the queue and does not replace it. The playlist editor is
  // exempt.
  if (CSettings::Get().GetBool(CSettings::SETTING_MUSICPLAYER_QUEUEBYDEFAULT) &&
      CGUIWindowManager::GetInstance().GetActiveWindow() != WindowMusicPlaylistEditor)
  {
    OnQueueItem(index);
    return true;
  }
  PLAYLIST::CPlayListPlayer& player = PLAYLIST::CPlayListPlayer::GetInstance();
  player.Reset();
  player.ClearPlaylist(PLAYLIST::PlaylistMusic);
  // Taken after clearing and before adding, it marks where the new entries begin; ReShuffle
  // receives it as the start of the part to shuffle.
  const int oldSize = player.GetPlaylist(PLAYLIST::PlaylistMusic).size();
  // The player gets a copy, so the listing's item and the queued one do not share state.
  player.Add(PLAYLIST::PlaylistMusic, std::make_shared<CFileItem>(*item));
  if (player.IsShuffled(PLAYLIST::PlaylistMusic))
    player.ReShuffle(PLAYLIST::PlaylistMusic, oldSize);
  player.SetCurrentPlaylist(PLAYLIST::PlaylistMusic);
  player.Play();
  return true;
}

// Replaces the music queue with the given songs and plays them, unless party mode is on, which
// takes them into its own queue.
void CGUIWindowMusicBase::PlayList(CFileItemList& items)
{
  CPartyModeManager& party = CPartyModeManager::GetInstance();
  if (party.IsEnabled())
  {
    party.AddUserSongs(items, true);
    return;
  }
  PLAYLIST::CPlayListPlayer& player = PLAYLIST::CPlayListPlayer::GetInstance();
  player.ClearPlaylist(PLAYLIST::PlaylistMusic);
  player.Reset();
  const int oldSize = player.GetPlaylist(PLAYLIST::PlaylistMusic).size();
  player.Add(PLAYLIST::PlaylistMusic, items);
  if (player.IsShuffled(PLAYLIST::PlaylistMusic))
    player.ReShuffle(PLAYLIST::PlaylistMusic, oldSize);
  player.SetCurrentPlaylist(PLAYLIST::PlaylistMusic);
  player.Play();
}

void CGUIWindowMusicBase::PlayItem(int index)
{
  if (index < 0 || index >= m_vecItems->Size())
    return;
  const CFileItemPtr item = m_vecItems->Get(index);

  // Discs come first, because they may also look like folders and would otherwise be expanded file
  // by file.
  if (PathUtils::IsDVD(item->GetPath()) || item->m_iDriveType == DriveTypeOptical)
  {
    GetServices<MediaWindowServices>()->playDisc(item->GetPath());
    return;
  }
  const bool playlist = PLAYLIST::CPlaylistLoaderFactory::IsPlaylist(*item);
  // In the library window a playlist is flattened like a folder; in other windows LoadPlayList
  // below loads it as a list. Plugin folders are left to OnClick.
  if ((item->m_bIsFolder && !item->IsPlugin()) || (GetID() == WindowMusicLibrary && playlist))
  {
    auto copy = std::make_shared<CFileItem>(*item);
    // AddItemToPlayList refuses items not marked as queueable. The mark is set on a copy, so the
    // listing keeps its own.
    copy->m_bCanQueue = true;
    CFileItemList queued;
    if (!copy->IsParentFolder())
      AddItemToPlayList(copy, queued);
    PlayList(queued);
    return;
  }
  if (playlist)
  {
    LoadPlayList(item->GetPath());
    return;
  }
  OnClick(index);
}

void CGUIWindowMusicBase::OnQueueItem(int index)
{
  PLAYLIST::CPlayListPlayer& player = PLAYLIST::CPlayListPlayer::GetInstance();
  // The target is the current playlist, else the one that suits what is playing, else the music
  // playlist.
  int target = player.GetCurrentPlaylist();
  if (target == PLAYLIST::PlaylistNone)
    target = PreferredPlaylist();
  if (target == PLAYLIST::PlaylistNone)
    target = PLAYLIST::PlaylistMusic;

  if (index < 0 || index >= m_vecItems->Size() || GetID() == WindowMusicPlaylist)
    return;

  // The size before adding is also the index of the first new entry. With 5 songs queued, new ones
  // start at 5, and Play begins there if nothing is playing.
  const int oldSize = player.GetPlaylist(target).size();
  auto item = std::make_shared<CFileItem>(*m_vecItems->Get(index));
  if (IsArchive(item->GetPath()))
    return;
  // Queueing an item directly overrides its mark.
  item->m_bCanQueue = true;

  CLog::Log(LOGDEBUG, "Adding file %s%s to music playlist",
            CURL::GetRedacted(item->GetPath()).c_str(), item->m_bIsFolder ? " (folder) " : "");
  CFileItemList queued;
  AddItemToPlayList(item, queued);
  // Moves on to the next row, so that repeated presses queue one row after another.
  m_viewControl.SetSelectedItem(index + 1);

  CPartyModeManager& party = CPartyModeManager::GetInstance();
  if (party.IsEnabled())
  {
    party.AddUserSongs(queued, false);
    return;
  }
  player.Add(target, queued);
  // Queueing never interrupts: playback starts only when nothing is playing.
  if (player.GetPlaylist(target).size() > 0 && !GetServices<PlaylistPlayerServices>()->isPlaying())
  {
    if (m_guiState)
      CGUIViewState::SetPlaylistDirectory("playlistmusic:/");
    player.Reset();
    player.SetCurrentPlaylist(target);
    player.Play(oldSize);
  }
}

void CGUIWindowMusicBase::AddItemToPlayList(const std::shared_ptr<CFileItem>& item,
                                            CFileItemList& queued)
{
  // Each call starts with a fresh set of visited containers, shared by the whole recursion. The
  // warning is written once at the end, however many branches were cut short.
  std::set<std::string> visited;
  bool truncated = false;
  AddItemToPlayList(item, queued, 0, visited, truncated);
  if (truncated)
    CLog::Log(LOGWARNING, "CGUIWindowMusicBase: queueing %s stopped at a loop or too deep a tree",
              CURL::GetRedacted(item->GetPath()).c_str());
}

void CGUIWindowMusicBase::AddItemToPlayList(const std::shared_ptr<CFileItem>& item,
                                            CFileItemList& queued, int depth,
                                            std::set<std::string>& visited, bool& truncated)
{
  // The entries for creating playlists are marked as not queueable in GetDirectory and so drop out
  // here when their folder is queued.
  if (!item->m_bCanQueue || IsArchive(item->GetPath()) || item->IsParentFolder())
    return;
  queued.SetFastLookup(true);

  const bool playlist = PLAYLIST::CPlaylistLoaderFactory::IsPlaylist(*item);
  // Only containers count towards the limit and the visited set. The item passed in has depth 0,
  // so containers at depths 0 to 15 are opened and one at 16 is not, while a song at depth 16 is
  // still added. Keys stay in the set for the whole call, so a container reached twice is expanded
  // once.
  const bool container = item->m_bIsFolder || playlist;
  if (container)
  {
    // A playlist naming itself or a folder reached again through a link
    // would expand for ever.
    if (depth >= MaxQueueDepth ||
        !visited.insert(CGUIMediaWindow::VisitKey(item->GetPath())).second)
    {
      truncated = true;
      return;
    }
  }

  if (item->IsMusicDb() && item->m_bIsFolder &&
      !XFILE::CMusicDatabaseDirectory::ListsSongs(item->GetPath()) &&
      !XFILE::CMusicDatabaseDirectory::IsAllEntry(item->GetPath()))
  {
    std::string path = item->GetPath();
    PathUtils::AddSlashAtEnd(path);
    auto all = std::make_shared<CFileItem>(path + "-1/", true);
    // The new item has to be marked, or the check at the top would refuse it.
    all->m_bCanQueue = true;
    AddItemToPlayList(all, queued, depth + 1, visited, truncated);
    return;
  }
  if (item->m_bIsFolder ||
      (playlist && CGUIWindowManager::GetInstance().GetActiveWindow() == WindowMusicLibrary))
  {
    // A locked source is left out, so queueing a parent folder does not bypass its lock.
    if (item->m_bIsShareOrDrive && !g_passwordManager.IsItemUnlocked(item.get(), "music"))
      return;
    CFileItemList items;
    GetDirectory(item->GetPath(), items);
    // Songs are queued in the order in which the window would show them, not in the order the
    // directory returns them.
    FormatAndSort(items);
    for (int i = 0; i < items.Size(); ++i)
      AddItemToPlayList(items[i], queued, depth + 1, visited, truncated);
    return;
  }
  if (playlist)
  {
    std::unique_ptr<PLAYLIST::CPlayList> list(
        PLAYLIST::CPlaylistLoaderFactory::Create(item->GetPath()));
    // A playlist that cannot be read is reported and skipped; entries already gathered stay in the
    // queue and its siblings are still processed.
    if (!list || !list->Load(item->GetPath()))
    {
      CGUIDialogOK::ShowAndGetInput(CVariant(6), CVariant(477));
      return;
    }
    for (int i = 0; i < list->size(); ++i)
      AddItemToPlayList((*list)[i], queued, depth + 1, visited, truncated);
    return;
  }
  // Streams and playable plugin items are added before the audio test, which their paths may not
  // pass. They also skip the duplicate check and the database lookup.
  if (item->IsInternetStream() ||
      (item->IsPlugin() && item->GetProperty("isplayable").asString() == "true"))
  {
    queued.Add(item);
    return;
  }
  if (item->IsNFO() || (!item->IsAudio() && !item->IsVideo()))
    return;
  for (int i = 0; i < queued.Size(); ++i)
  {
    const CFileItem& present = *queued[i];
    // The tracks of a cue sheet share one file and differ only in where they start, so the offset
    // has to be compared too. Two tracks of one file are both kept; the same track found twice is
    // added once.
    if (present.IsPath(item->GetPath()) && present.m_startOffset == item->m_startOffset)
      return;
  }
  // A copy takes the library's properties, so the caller's item stays unchanged. If the database
  // does not open, the song is queued without them.
  auto copy = std::make_shared<CFileItem>(*item);
  if (m_musicdatabase.Open())
  {
    m_musicdatabase.SetPropertiesForFileItem(*copy);
    m_musicdatabase.Close();
  }
  queued.Add(copy);
}

// Loads a playlist file and starts it as the music playlist. Party mode is switched off first,
// whereas PlayList adds its songs to a running party.
void CGUIWindowMusicBase::LoadPlayList(const std::string& path)
{
  CPartyModeManager& party = CPartyModeManager::GetInstance();
  if (party.IsEnabled())
    party.Disable();

  std::unique_ptr<PLAYLIST::CPlayList> list(PLAYLIST::CPlaylistLoaderFactory::Create(path));
  if (!list || !list->Load(path))
  {
    CGUIDialogOK::ShowAndGetInput(CVariant(6), CVariant(477));
    return;
  }
  if (!Music()->processAndStartPlaylist(path, *list, PLAYLIST::PlaylistMusic))
    return;
  if (m_guiState)
    CGUIViewState::SetPlaylistDirectory("playlistmusic:/");
  // The playlist window opens only if this window is still active and there is more than one entry
  // to see.
  if (IsActive() && list->size() > 1)
    CGUIWindowManager::GetInstance().ActivateWindow(WindowMusicPlaylist);
}

void CGUIWindowMusicBase::OnScan(int index)
{
  std::string path = m_vecItems->GetPath();
  // A folder at the index is scanned itself; a song, or an index outside the list, means the
  // folder on show.
  if (index >= 0 && index < m_vecItems->Size() && m_vecItems->Get(index)->m_bIsFolder)
    path = m_vecItems->Get(index)->GetPath();
  DoScan(path);
}

void CGUIWindowMusicBase::DoScan(const std::string& path)
{
  // Works as a toggle: a request during a scan stops that scan and starts none.
  if (Scanning())
  {
    Music()->stopMusicScan();
    return;
  }
  // Noted before the scan starts, so the focus can be put back afterwards if starting it moves the
  // focus. A negative last control means none is recorded, and the current one is asked for.
  const int focused = m_iLastControl >= 0 ? m_iLastControl : GetFocusedControlID();
  Music()->startMusicScan(path, true, 0);
  CGUIMessage focus(GuiMsgSetfocus, GetID(), focused);
  OnMessage(focus);
  // Has to follow the start of the scan, so that the button shows the label for stopping.
  UpdateButtons();
}

bool CGUIWindowMusicBase::OnRemoveSource(int index)
{
  // The index must refer to the list still on show. False means a bad index or a declined
  // question, and then nothing has been removed.
  if (index < 0 || index >= m_vecItems->Size())
    return false;
  if (!CGUIDialogYesNo::ShowAndGetInput(CVariant(522), CVariant(20340)))
    return false;
  CMusicDatabase database;
  if (database.Open())
  {
    CMusicDatabase::SongMap songs;
    database.RemoveSongsFromPath(m_vecItems->Get(index)->GetPath(), songs, false);
    // Genres are cleaned last, and only if albums and artists succeeded, since removing those can
    // leave further genres without use.
    if (database.CleanupAlbums() && database.CleanupArtists())
      database.CleanupGenres();
    database.Close();
  }
  // Stored answers such as LIBRARY_HAS_MUSIC may no longer hold once songs are gone.
  CGUIInfoManager::GetInstance().ResetLibraryBools();
  m_vecItems->RemoveDiscCache(GetID());
  return true;
}

void CGUIWindowMusicBase::OnAssignContent(const std::string& path)
{
  if (CGUIDialogYesNo::ShowAndGetInput(CVariant(20444), CVariant(20447)))
    Music()->startMusicScan(path, true, 0);
}

bool CGUIWindowMusicBase::GetDirectory(const std::string& path, CFileItemList& items)
{
  // Art left from an earlier folder must not carry over, because the steps below only add to it.
  items.ClearArt();
  if (!CGUIMediaWindow::GetDirectory(path, items))
    return false;

  // Search results are no place on disc to hold a thumbnail.
  if (!PathUtils::IsProtocol(items.GetPath(), "musicsearch"))
  {
    CMusicThumbLoader loader;
    loader.FindItemThumb(items, true);
  }

  MusicDbPathInfo info;
  // A failed parse resets the ids, so the art lookup below is not made with half-filled values.
  if (!GetServices<MusicDbUrlServices>()->parsePath(items.GetPath(), info))
    info = MusicDbPathInfo();
  CMusicDatabase database;
  // The ids are tested first, so the database is opened only for a listing that belongs to an
  // album or artist, and Close below always matches a successful Open.
  if ((info.albumId > 0 || info.artistId > 0) && database.Open())
  {
    std::map<std::string, std::string> art;
    if (info.albumId > 0)
    {
      if (database.GetArtistArtForItem(info.albumId, "album", art))
        items.AppendArt(art, "artist");
      // Without this the artist's images would still be in the map when the album's are appended.
      art.clear();
      if (database.GetArtForItem(info.albumId, "album", art))
        items.AppendArt(art, "album");
    }
    else if (database.GetArtForItem(info.artistId, "artist", art))
      items.AppendArt(art, "artist");
    database.Close();
  }

  // The check for an existing entry keeps these from being added a second time to a list that
  // already holds them.
  if (items.GetPath() == PlaylistsFolder && !items.Contains("newplaylist://"))
  {
    auto party = std::make_shared<CFileItem>(PartyModeFile(), true);
    party->SetLabel(Localized(16035));
    party->SetLabelPreformatted(true);
    items.Add(party);
    for (const auto& [newPath, label] :
         {std::pair<const char*, int>{"newplaylist://", 525}, {"newsmartplaylist://music", 21437}})
    {
      auto entry = std::make_shared<CFileItem>(newPath, false);
      entry->SetLabel(Localized(label));
      entry->SetLabelPreformatted(true);
      // Not queueable, so queueing the whole folder passes over them; the special sort keeps them
      // below the real playlists whatever the sorting.
      entry->m_bCanQueue = false;
      entry->m_specialSort = SortSpecialOnBottom;
      items.Add(entry);
    }
  }

  // Library listings hold no cue sheet files, nor does the play queue:
  // queueing a sheet queues its tracks.
  if (!items.IsMusicDb() && !PathUtils::IsProtocol(items.GetPath(), "playlistmusic"))
    items.ApplyCueSheets();

  // A listing without a name takes that of the source it is the root of. The first match wins, and
  // a folder below a source matches none.
  if (items.GetLabel().empty())
  {
    if (const MediaSourceList* sources = CMediaSourceSettings::Get().GetSources("music"))
    {
      for (const CMediaSource& source : *sources)
      {
        if (PathUtils::PathEquals(source.path, items.GetPath(), true))
        {
          items.SetLabel(source.name);
          break;
        }
      }
    }
  }
  return true;
}

void CGUIWindowMusicBase::OnPrepareFileItems(CFileItemList& items)
{
  CGUIMediaWindow::OnPrepareFileItems(items);
  // Library listings are left out, as their tags come from the database. RetrieveMusicInfo takes
  // no list and works on m_vecItems.
  if (!PathUtils::IsMusicDb(items.GetPath()))
    RetrieveMusicInfo();
}

void CGUIWindowMusicBase::RetrieveMusicInfo()
{
  const auto start = std::chrono::steady_clock::now();
  // Tags have to be read first, because an embedded cue sheet can be taken only from a loaded tag.
  OnRetrieveMusicInfo(*m_vecItems);

  // New tracks and the files they replace are gathered separately, so the list does not change
  // while the loop runs over it by index.
  CFileItemList tracks;
  std::vector<std::string> expanded;
  for (int i = 0; i < m_vecItems->Size(); ++i)
  {
    const CFileItemPtr item = m_vecItems->Get(i);
    if (item->m_bIsFolder || PLAYLIST::CPlaylistLoaderFactory::IsPlaylist(*item) ||
        TextUtils::StartsWithNoCase(item->GetMimeType(), "image/") || item->HasPictureInfoTag() ||
        !(item->HasMusicInfoTag() || item->HasVideoInfoTag() || !item->IsPicture()) ||
        item->IsType(".cdg|.lrc"))
      continue;
    if (item->HasMusicInfoTag() && item->GetMusicInfoTag()->Loaded())
      item->LoadEmbeddedCue();
    if (item->HasCueDocument() && item->LoadTracksFromCueDocument(tracks))
      expanded.push_back(item->GetPath());
  }
  // Each expanded file gives way to its tracks: an album in one file with 10 tracks loses one
  // entry and gains 10. The tracks are appended at the end, so their place in the listing is left
  // to later sorting.
  for (const std::string& path : expanded)
  {
    for (int i = 0; i < m_vecItems->Size(); ++i)
    {
      if (m_vecItems->Get(i)->GetPath() == path)
      {
        m_vecItems->Remove(i);
        break;
      }
    }
  }
  m_vecItems->Append(tracks);
  CLog::Log(LOGDEBUG, "RetrieveMusicInfo() took %u msec",
            static_cast<unsigned int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now() - start)
                                          .count()));
}

void CGUIWindowMusicBase::OnRetrieveMusicInfo(CFileItemList& items)
{
  bool onlyFolders = true;
  // Stops at the first entry that is no folder. An empty list counts as folders only, so nothing
  // is loaded for it.
  for (int i = 0; i < items.Size() && onlyFolders; ++i)
    onlyFolders = items[i]->m_bIsFolder;
  if (onlyFolders || PathUtils::IsMusicDb(items.GetPath()) ||
      (!CSettings::Get().GetBool(CSettings::SETTING_MUSICFILES_USETAGS) &&
       !PathUtils::IsCDDA(items.GetPath())))
    return;

  m_musicInfoLoader.SetProgressCallback(m_dlgProgress);
  const auto start = std::chrono::steady_clock::now();
  // The loader works in the background while the loop below waits, so tags are complete on return
  // and items must stay alive until then.
  m_musicInfoLoader.Load(items);

  // Decided once before waiting: if another modal dialog is open, the wait stays silent
  // throughout.
  const bool showProgress = !CGUIWindowManager::GetInstance().HasModalDialog();
  bool opened = false;
  while (m_musicInfoLoader.IsLoading())
  {
    if (showProgress)
    {
      if (!opened && m_dlgProgress != nullptr &&
          std::chrono::steady_clock::now() - start > std::chrono::milliseconds(SlowTagsMs))
      {
        m_dlgProgress->SetHeading(CVariant(189));
        m_dlgProgress->SetLine(0, CVariant(505));
        m_dlgProgress->SetLine(1, CVariant(""));
        m_dlgProgress->SetLine(2, CVariant(CURL::GetRedacted(items.GetPath())));
        m_dlgProgress->Open();
        m_dlgProgress->ShowProgressBar(true);
        opened = true;
      }
      // Called on each round so that the open dialog keeps being drawn while this method holds up
      // its caller.
      if (opened)
        m_dlgProgress->Progress();
    }
    // A short pause keeps the wait from taking a whole processor core.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (opened)
    m_dlgProgress->Close();
}

std::string CGUIWindowMusicBase::GetStartFolder(const std::string& dir)
{
  // Only the comparison ignores case; an unknown name goes to the base class in its original
  // spelling.
  std::string lower = dir;
  TextUtils::ToLower(lower);
  if (lower == "plugins" || lower == "addons")
    return "addons://sources/audio/";
  if (lower == "$playlists" || lower == "playlists")
    return PlaylistsFolder;
  return CGUIMediaWindow::GetStartFolder(dir);
}

bool CGUIWindowMusicBase::CanContainFilter(const std::string& path) const
{
  return TextUtils::StartsWithNoCase(path, "musicdb://");
}

bool CGUIWindowMusicBase::CheckFilterAdvanced(CFileItemList& items)
{
  const std::string& content = items.GetContent();
  // The advanced filter needs both a database listing, or a filter path that is one, and a content
  // of artists, albums or songs. A genre listing, for example, gets none.
  return (items.IsMusicDb() || CanContainFilter(m_strFilterPath)) &&
         (TextUtils::EqualsNoCase(content, "artists") ||
          TextUtils::EqualsNoCase(content, "albums") || TextUtils::EqualsNoCase(content, "songs"));
}
