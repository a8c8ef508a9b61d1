/*
 * Drives the window that shows the player's music queue, with list positions standing for queue
 * positions. Clicks, actions and context menu choices end in handlers that change the player's
 * playlist by index and then refresh the listing, so the shown items follow the queue and not the
 * other way round. Update fills the list and starts the tag loader, whose thread calls
 * OnItemLoaded to write labels into the same items. Code that changes or copies those items
 * therefore stops the loader first in most paths. While party mode runs, several controls and menu
 * entries are withheld.
 */
#include "music/windows/GUIWindowMusicPlaylist.h"

#include "core/LocalizedFormat.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Util.h"
#include "dialogs/GUIDialogYesNo.h"
#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "filesystem/library/Favourites.h"
#include "filesystem/util/Util.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/engine/KeyboardDialogs.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/ContextMenuManager.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/ItemLabelFormatter.h"
#include "music/MusicInfoTag.h"
#include "music/windows/MusicWindowsServices.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "player/selection/PlayerCoreFactory.h"
#include "playlists/PartyModeManager.h"
#include "playlists/PlayList.h"
#include "playlists/PlayListM3U.h"
#include "playlists/PlayListPlayer.h"
#include "playlists/PlaylistPlayerServices.h"
#include "profiles/ProfilesManager.h"
#include "settings/MediaSettings.h"
#include "settings/Settings.h"
#include "windows/GUIViewState.h"
#include "windows/MediaWindowServices.h"

#include <cstdio>

namespace
{

// These ids have to match the controls in the window's XML file; a button whose id differs would
// not reach its case in OnMessage.
constexpr int ControlViewAs = 2;
constexpr int ControlLabelCount = 12;
constexpr int ControlShuffle = 20;
constexpr int ControlSave = 21;
constexpr int ControlClear = 22;
constexpr int ControlPlay = 23;
constexpr int ControlNext = 24;
constexpr int ControlPrevious = 25;
constexpr int ControlRepeat = 26;

// Ids of the context menu entries, shared between GetContextButtons and OnContextButton. An id
// with a case in OnContextButton is normally consumed there, while the others go on to the base
// class.
constexpr int ButtonRemove = 3;
constexpr int ButtonFavourite = 6;
constexpr int ButtonMoveItem = 31;
constexpr int ButtonMoveHere = 32;
constexpr int ButtonCancelMove = 33;
constexpr int ButtonMoveUp = 34;
constexpr int ButtonMoveDown = 35;
constexpr int ButtonPlayWith = 41;
constexpr int ButtonCancelPartyMode = 55;
constexpr int ButtonSongInfo = 60;
constexpr int ButtonEditPartyMode = 61;

constexpr const char* PlaylistPath = "playlistmusic://";
constexpr const char* CacheFile = "special://temp/MusicPlaylist.fi";

std::string Localized(int id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(static_cast<uint32_t>(id));
}

PLAYLIST::CPlayListPlayer& Player()
{
  return PLAYLIST::CPlayListPlayer::GetInstance();
}

// Party mode manages the queue itself, so the handlers ask this before they offer or carry out an
// edit.
bool PartyModeOn()
{
  return CPartyModeManager::GetInstance().IsEnabled();
}

// A player that shows video does not count, even when it also has sound.
bool PlayingAudio()
{
  const auto playback = GetServices<PlaylistPlayerServices>();
  return playback->isPlaying() && !playback->hasVideo() && playback->hasAudio();
}

// The file a library item stands for, so that the players can be asked
// about it and the saved list points at it.
CFileItem PlayableCopy(const CFileItem& item)
{
  // Works on a copy so that the listed item keeps its library path.
  CFileItem copy(item);
  // A library item without a tag, or whose tag has no URL, keeps its musicdb path, as there is
  // nothing better to put in its place.
  if (item.IsMusicDb() && item.HasMusicInfoTag() && !item.GetMusicInfoTag()->GetURL().empty())
    copy.SetPath(item.GetMusicInfoTag()->GetURL());
  return copy;
}

} // namespace

CGUIWindowMusicPlayList::CGUIWindowMusicPlayList()
    : CGUIWindowMusicBase(WindowMusicPlaylist, "ZeZovodPlaylist.xml")
{
  // Makes the loader report to this window, which is how OnItemLoaded gets called.
  m_musicInfoLoader.SetObserver(this);
  // The list shows the queue entry for entry: moves and deletes go by its
  // positions, so no entry may be hidden or opened as a folder.
  m_rootDir.SetFlags(XFILE::LIST_KEEP_HIDDEN | XFILE::LIST_NO_FILE_FOLDERS);
}

CGUIWindowMusicPlayList::~CGUIWindowMusicPlayList() = default;

// Both halves are needed: the music playlist can stay the current one after playback has stopped,
// and audio can play from outside it. Callers use the result to decide whether the player's
// current song index refers to an entry of this list.
bool CGUIWindowMusicPlayList::PlayingThisPlaylist() const
{
  return Player().GetCurrentPlaylist() == PLAYLIST::PlaylistMusic && PlayingAudio();
}

// Used when the list has no entries left to hold the focus. The member is set along with the
// message because OnMessage and OnAction read m_focusedControl to tell whether the list is
// focused.
void CGUIWindowMusicPlayList::FocusViewAsButton()
{
  m_focusedControl = ControlViewAs;
  CGUIMessage focus(GuiMsgSetfocus, GetID(), ControlViewAs);
  OnMessage(focus);
}

// The loader writes labels into the items from its own thread, so it has to be halted before the
// items are replaced, reordered or copied. Calling this with no load running does nothing.
void CGUIWindowMusicPlayList::StopInfoLoader()
{
  if (m_musicInfoLoader.IsLoading())
    m_musicInfoLoader.StopThread();
}

bool CGUIWindowMusicPlayList::OnMessage(CGUIMessage& message)
{
  switch (message.GetMessage())
  {
    case GuiMsgWindowInit:
    {
      // The cache file and the path are set before the base class handles the message, so that its
      // setup already works with the queue.
      m_musicInfoLoader.UseCacheFile(CacheFile);
      m_vecItems->SetPath(PlaylistPath);
      if (!CGUIWindowMusicBase::OnMessage(message))
        return false;
      if (m_vecItems->Size() <= 0)
        FocusViewAsButton();
      // Opens the window on the playing song, but only while this playlist is the one being heard;
      // otherwise the selection stays as the base class left it.
      const int current = Player().GetCurrentSong();
      if (PlayingThisPlaylist() && current >= 0 && current <= m_vecItems->Size())
        m_viewControl.SetSelectedItem(current);
      return true;
    }
    case GuiMsgWindowDeinit:
      StopInfoLoader();
      // A pending move is a bare index into this listing and would point at some other entry after
      // the window is opened again.
      m_movingFrom = -1;
      break;
    case GuiMsgClicked:
    {
      const int sender = message.GetSenderId();
      switch (sender)
      {
        case ControlShuffle:
          // In party mode the click is consumed without effect, since the queue order then belongs
          // to the party mode manager.
          if (!PartyModeOn())
            ToggleShuffle();
          return true;
        case ControlSave:
          // The items are about to be copied into the file, and the loader thread must not change
          // their labels meanwhile.
          StopInfoLoader();
          SavePlayList();
          return true;
        case ControlClear:
          StopInfoLoader();
          ClearPlayList();
          return true;
        case ControlPlay:
          // Playback starts at the selected entry, not at the top. The playlist has to be made
          // current before Reset and Play, which take no playlist argument and work on the current
          // one.
          CGUIViewState::SetPlaylistDirectory(PlaylistPath);
          Player().SetCurrentPlaylist(PLAYLIST::PlaylistMusic);
          Player().Reset();
          Player().Play(m_viewControl.GetSelectedItem());
          UpdateButtons();
          return true;
        case ControlNext:
          // The skip also goes to the current playlist, so the music playlist is selected first.
          Player().SetCurrentPlaylist(PLAYLIST::PlaylistMusic);
          Player().PlayNext(1, false);
          return true;
        case ControlPrevious:
          Player().SetCurrentPlaylist(PLAYLIST::PlaylistMusic);
          Player().PlayPrevious();
          return true;
        case ControlRepeat:
          CycleRepeat();
          return true;
        default:
          break;
      }
      if (m_viewControl.HasControl(sender))
      {
        const int action = message.GetParam1();
        // Deletes the selected entry. Other actions on the list, such as a plain selection, leave
        // the switch and are handled by the base class.
        if (action == ActionDeleteItem || action == ActionMouseMiddleClick)
        {
          RemovePlayListItem(m_viewControl.GetSelectedItem());
          return true;
        }
      }
      break;
    }
    // The queue can change from outside this window, for example when party mode adds songs, so
    // the listing is fetched again here rather than only after the window's own edits.
    case GuiMsgPlaylistChanged:
    case GuiMsgPlaylistplayerRandom:
      UpdateButtons();
      Refresh(true);
      // If the focused list has just become empty, the focus moves to a control that can still
      // hold it.
      if (m_viewControl.HasControl(m_focusedControl) && m_vecItems->Size() <= 0)
        FocusViewAsButton();
      break;
    case GuiMsgPlaylistplayerRepeat:
      UpdateButtons();
      break;
    default:
      break;
  }
  return CGUIWindowMusicBase::OnMessage(message);
}

// The new state goes to the player, which reorders the queue, and to the media settings, so both
// must be changed together. The refresh then shows the order the player now has.
void CGUIWindowMusicPlayList::ToggleShuffle()
{
  PLAYLIST::CPlayListPlayer& player = Player();
  const bool shuffled = !player.IsShuffled(PLAYLIST::PlaylistMusic);
  player.SetShuffle(PLAYLIST::PlaylistMusic, shuffled, false);
  CMediaSettings::Get().SetMusicPlaylistShuffled(shuffled);
  CSettings::Get().Save();
  UpdateButtons();
  Refresh(false);
}

// Steps from off to all, from all to one, and from one back to off.
void CGUIWindowMusicPlayList::CycleRepeat()
{
  PLAYLIST::CPlayListPlayer& player = Player();
  PLAYLIST::RepeatState next = PLAYLIST::RepeatOff;
  switch (player.GetRepeat(PLAYLIST::PlaylistMusic))
  {
    case PLAYLIST::RepeatOff:
      next = PLAYLIST::RepeatAll;
      break;
    case PLAYLIST::RepeatAll:
      next = PLAYLIST::RepeatOne;
      break;
    default:
      next = PLAYLIST::RepeatOff;
      break;
  }
  player.SetRepeat(PLAYLIST::PlaylistMusic, next, false);
  // The stored setting is a plain yes or no for "repeat all": both off and one are saved as false.
  CMediaSettings::Get().SetMusicPlaylistRepeat(next == PLAYLIST::RepeatAll);
  CSettings::Get().Save();
  UpdateButtons();
}

bool CGUIWindowMusicPlayList::OnAction(const CAction& action)
{
  // Recorded before the base class sees the action, because OnBackAction has no parameter and
  // reads it from here.
  m_lastAction = action.GetID();
  switch (action.GetID())
  {
    // The action that opens the list also closes it, by returning to the window before.
    case ActionShowPlaylist:
      CGUIWindowManager::GetInstance().PreviousWindow();
      return true;
    // Consumed without effect, as the queue has no folder above it.
    case ActionParentDir:
      return true;
    case ActionMoveItemUp:
    case ActionMoveItemDown:
    {
      // A focused control of 0 means that none has been noted, so the window itself is asked. The
      // move is carried out only when the list holds the focus, but the action counts as handled
      // either way.
      int focused = m_focusedControl;
      if (focused == 0)
        focused = GetFocusedControlID();
      if (m_viewControl.HasControl(focused))
        MoveCurrentPlayListItem(m_viewControl.GetSelectedItem(), action.GetID());
      return true;
    }
    default:
      return CGUIWindowMusicBase::OnAction(action);
  }
}

bool CGUIWindowMusicPlayList::OnBackAction()
{
  // "back" leaves the list: it has no parent folder to go up to.
  if (m_lastAction == ActionNavBack)
    return CGUIWindow::OnBackAction();
  return CGUIWindowMusicBase::OnBackAction();
}

bool CGUIWindowMusicPlayList::Update(const std::string& path, bool updateFilterPath)
{
  // The loader may still be walking the items of the previous listing, which the base class is
  // about to replace.
  StopInfoLoader();
  if (!CGUIWindowMusicBase::Update(path, updateFilterPath))
    return false;
  // The media window leaves a ".." in an empty listing to get out of it;
  // the playlist has no parent, and an empty one shows empty.
  if (m_vecItems->Size() == 1 && m_vecItems->Get(0)->IsParentFolder())
  {
    // The view is given the emptied list again and the buttons are recomputed, because both were
    // set up while the ".." entry was still there.
    m_vecItems->ClearItems();
    m_viewControl.SetItems(*m_vecItems);
    UpdateButtons();
  }
  if (m_vecItems->GetContent().empty())
    m_vecItems->SetContent("songs");
  {
    // Settings may have changed since the last listing.
    std::lock_guard<std::mutex> lock(m_formatLock);
    // Must happen before the Load below, so that the first entry of the new run builds a formatter
    // from the current settings.
    m_formatter.reset();
  }
  m_musicInfoLoader.Load(*m_vecItems);
  return true;
}

// Runs on the loader's thread once per item. A loaded tag gives both labels through the masks; a
// tag that is not loaded but has a duration gives just the time; an item with neither gets a label
// from its path if it has none. An item that already has a label and no usable tag is left as it
// is.
void CGUIWindowMusicPlayList::OnItemLoaded(CFileItem* item)
{
  if (item->HasMusicInfoTag() && item->GetMusicInfoTag()->Loaded())
  {
    // The lock covers the use of the formatter as well as its creation, since Update may drop it
    // from the GUI thread.
    std::lock_guard<std::mutex> lock(m_formatLock);
    if (!m_formatter)
    {
      const CSettings& settings = CSettings::Get();
      // The now-playing format is optional; when it is empty the general track format is used.
      std::string mask = settings.GetString(CSettings::SETTING_MUSICFILES_NOWPLAYINGTRACKFORMAT);
      if (mask.empty())
        mask = settings.GetString(CSettings::SETTING_MUSICFILES_TRACKFORMAT);
      m_formatter = std::make_unique<CItemLabelFormatter>(mask, "%D");
    }
    m_formatter->FormatLabel(item);
    // Index 1 selects the second mask handed to the formatter, "%D".
    item->SetLabel2(m_formatter->GetContent(1, item));
  }
  else if (item->HasMusicInfoTag() && item->GetMusicInfoTag()->GetDuration() > 0)
    item->SetLabel2(TextUtils::SecondsToTimeString(item->GetMusicInfoTag()->GetDuration()));
  else if (item->GetLabel().empty())
  {
    char label[32];
    // Pads the position to two digits: order 7 gives "07. " and order 12 gives "12. ", followed by
    // the title taken from the path.
    std::snprintf(label, sizeof(label), "%.2i. ", item->m_playlistOrder);
    item->SetLabel(label + CUtil::GetTitleFromPath(item->GetPath()) + " ");
  }
}

void CGUIWindowMusicPlayList::UpdateButtons()
{
  CGUIWindowMusicBase::UpdateButtons();

  // Sends a message to one control through the window's own OnMessage, with a label only when one
  // is passed.
  const auto send = [this](int message, int control, const std::string* label = nullptr) {
    CGUIMessage msg(message, GetID(), control);
    if (label != nullptr)
      msg.SetLabel(*label);
    OnMessage(msg);
  };
  const bool party = PartyModeOn();
  // An empty list has nothing to act on, and in party mode the queue is not the user's to change,
  // so all seven buttons are disabled.
  if (m_vecItems->Size() <= 0 || party)
  {
    for (int control : {ControlShuffle, ControlSave, ControlClear, ControlRepeat, ControlPlay,
                        ControlNext, ControlPrevious})
      send(GuiMsgDisabled, control);
  }
  else
  {
    for (int control : {ControlShuffle, ControlSave, ControlClear, ControlRepeat, ControlPlay})
      send(GuiMsgEnabled, control);
    // Next and previous make sense only relative to a playing entry, so they depend on playback
    // while the other five depend on the list alone.
    const int skip = PlayingThisPlaylist() ? GuiMsgEnabled : GuiMsgDisabled;
    send(skip, ControlNext);
    send(skip, ControlPrevious);
  }

  // Cleared first and set again only if shuffle is on, so a state left from an earlier call cannot
  // remain.
  send(GuiMsgSetDeselected, ControlShuffle);
  if (!party && Player().IsShuffled(PLAYLIST::PlaylistMusic))
    send(GuiMsgSetSelected, ControlShuffle);

  // The repeat state is added to a base string id, so state 0 uses string 595, state 1 uses 596
  // and state 2 uses 597. Renumbering the states would change the texts.
  const std::string repeat = Localized(595 + Player().GetRepeat(PLAYLIST::PlaylistMusic));
  send(GuiMsgLabelSet, ControlRepeat, &repeat);

  // A leading ".." is not a song and is left out of the count.
  int count = m_vecItems->Size();
  if (count > 0 && m_vecItems->Get(0)->IsParentFolder())
    --count;
  const std::string items = CLocalizedFormat::ItemCount(count);
  send(GuiMsgLabelSet, ControlLabelCount, &items);
}

bool CGUIWindowMusicPlayList::OnPlayMedia(int index)
{
  if (index < 0 || index >= m_vecItems->Size())
    return false;
  // Party mode starts the entry itself, so the player's playlist is not selected here.
  if (PartyModeOn())
  {
    CPartyModeManager::GetInstance().Play(index);
    return true;
  }
  PLAYLIST::CPlayListPlayer& player = Player();
  const CGUIViewState* state = m_guiState.get();
  // Without a view state the music playlist is assumed.
  const int playlist = state != nullptr ? state->GetPlaylist() : PLAYLIST::PlaylistMusic;
  // This view state asks for no playlist: the player is reset and the file is played on its own,
  // so playback does not run on to the next entry of the queue.
  if (playlist == PLAYLIST::PlaylistNone)
  {
    player.Reset();
    player.SetCurrentPlaylist(PLAYLIST::PlaylistNone);
    GetServices<PlaylistPlayerServices>()->playFile(*m_vecItems->Get(index), false);
    return true;
  }
  if (state != nullptr)
  {
    std::string directory = m_vecItems->GetPath();
    PathUtils::RemoveSlashAtEnd(directory);
    CGUIViewState::SetPlaylistDirectory(directory);
  }
  player.SetCurrentPlaylist(playlist);
  player.Play(index);
  return true;
}

bool CGUIWindowMusicPlayList::MoveItem(int from, int action, bool refresh)
{
  PLAYLIST::CPlayListPlayer& player = Player();
  // Any action other than "move up" counts as a move down.
  const int to = action == ActionMoveItemUp ? from - 1 : from + 1;
  const int current = player.GetCurrentSong();
  // Worked out before the swap, while the index still says which of the two entries is playing.
  const bool fixCurrent = PlayingThisPlaylist() && (from == current || to == current);
  if (from < 0 || !player.GetPlaylist(PLAYLIST::PlaylistMusic).Swap(from, to))
    return false;
  if (fixCurrent)
  {
    // With song 4 playing, moving entry 4 up makes 3 the current index; moving entry 5 up pushes
    // the playing song down, so 5 becomes current.
    const int next = current == from ? to : from;
    if (next >= -1)
      player.SetCurrentSong(next);
  }
  if (refresh)
    Refresh(false);
  return true;
}

void CGUIWindowMusicPlayList::MoveCurrentPlayListItem(int index, int action)
{
  // The list may have changed under the window (party mode adds songs).
  if (index < 0 || index >= m_vecItems->Size() ||
      index >= Player().GetPlaylist(PLAYLIST::PlaylistMusic).size())
  {
    CLog::Log(LOGWARNING, "CGUIWindowMusicPlayList: move of entry %i ignored, the list has %i",
              index, m_vecItems->Size());
    return;
  }
  // Remembers whether labels were still being loaded, so that an interrupted run is started again
  // after the move and a finished one is not.
  const bool restart = m_musicInfoLoader.IsLoading();
  StopInfoLoader();
  MoveItem(index, action, true);
  if (restart)
    m_musicInfoLoader.Load(*m_vecItems);
}

void CGUIWindowMusicPlayList::MoveToPosition(int from, int to)
{
  // The shown list and the queue can differ in length for a moment; the smaller size keeps both
  // indexes valid in either.
  const int size = std::min(m_vecItems->Size(),
                            Player().GetPlaylist(PLAYLIST::PlaylistMusic).size());
  if (from < 0 || from >= size || to < 0 || to >= size)
  {
    CLog::Log(LOGWARNING, "CGUIWindowMusicPlayList: move from %i to %i ignored, the list has %i",
              from, to, size);
    return;
  }
  const bool restart = m_musicInfoLoader.IsLoading();
  StopInfoLoader();
  // Moves the entry by repeated swaps with its neighbour, so those in between keep their order and
  // MoveItem keeps the current song right at each step. From 2 to 5 it swaps 2 with 3, 3 with 4
  // and 4 with 5. The listing is refreshed once, after the last swap.
  const int action = from < to ? ActionMoveItemDown : ActionMoveItemUp;
  const int step = from < to ? 1 : -1;
  for (int current = from; current != to; current += step)
  {
    if (!MoveItem(current, action, false))
      break;
  }
  Refresh(false);
  if (restart)
    m_musicInfoLoader.Load(*m_vecItems);
}

void CGUIWindowMusicPlayList::RemovePlayListItem(int index)
{
  // The index is checked against the queue and not the shown list, because the queue is what the
  // entry is removed from.
  PLAYLIST::CPlayListPlayer& player = Player();
  if (index < 0 || index >= player.GetPlaylist(PLAYLIST::PlaylistMusic).size())
    return;
  // The playing entry is never removed.
  if (PlayingThisPlaylist() && index == player.GetCurrentSong())
    return;
  player.Remove(PLAYLIST::PlaylistMusic, index);
  // After the refresh the same index holds the entry that followed the removed one: removing entry
  // 3 selects the former entry 4.
  Refresh(false);
  if (m_vecItems->Size() > 0)
    m_viewControl.SetSelectedItem(index);
  else
    FocusViewAsButton();
  if (PartyModeOn())
    CPartyModeManager::GetInstance().UpdateQueue();
}

void CGUIWindowMusicPlayList::ClearPlayList()
{
  // The view is cleared before the lists it shows, including the unfiltered copy, so it does not
  // keep showing entries that are gone.
  m_viewControl.Clear();
  m_vecItems->Clear();
  m_unfilteredItems->Clear();
  PLAYLIST::CPlayListPlayer& player = Player();
  player.ClearPlaylist(PLAYLIST::PlaylistMusic);
  // Player and party mode are reset only when the music playlist is the current one; another
  // current playlist is left alone.
  if (player.GetCurrentPlaylist() == PLAYLIST::PlaylistMusic)
  {
    if (PartyModeOn())
      CPartyModeManager::GetInstance().Disable();
    player.Reset();
    player.SetCurrentPlaylist(PLAYLIST::PlaylistNone);
  }
  Refresh(false);
  FocusViewAsButton();
}

// The playlist editor saves through this function too, so both windows write to the same folder. A
// typed "Mix" becomes "Mix.m3u" in the "music" folder of the playlists path.
std::string CGUIWindowMusicPlayList::PlaylistFileFor(const std::string& name)
{
  const std::string folder = PathUtils::AddFileToFolder(
      CSettings::Get().GetString(CSettings::SETTING_SYSTEM_PLAYLISTSPATH), "music");
  // The typed name is one file name: no separator, never "." or "..".
  std::string file = CUtil::MakeLegalFileName(name, CUtil::LegalWin32Compat);
  // Dots only would leave a hidden ".m3u".
  if (file.empty())
    file.assign(name.size(), '_');
  return PathUtils::AddFileToFolder(folder, file + ".m3u");
}

void CGUIWindowMusicPlayList::SavePlayList()
{
  std::string name;
  // Cancelling the keyboard, or declining to overwrite below, ends the save before anything is
  // written.
  if (!CKeyboardDialogs::ShowAndGetInput(name, CVariant(16012), false, false))
    return;
  const std::string path = PlaylistFileFor(name);
  if (XFILE::CFile::Exists(path) &&
      !CGUIDialogYesNo::ShowAndGetInput(CVariant(16012), CVariant(39720)))
    return;

  // Notes the selected entry in the history under the list's path, so the refresh at the end can
  // return to it.
  const int selected = m_viewControl.GetSelectedItem();
  if (selected >= 0 && selected < m_vecItems->Size() &&
      !m_vecItems->Get(selected)->IsParentFolder())
    m_history.SetSelectedItem(m_vecItems->Get(selected)->GetPath(), m_vecItems->GetPath());

  // A fresh profile has no playlists folder yet.
  const std::string folder = PathUtils::GetDirectory(path);
  // The root is created before the folder, which lies inside it.
  const std::string root = CSettings::Get().GetString(CSettings::SETTING_SYSTEM_PLAYLISTSPATH);
  for (const std::string& dir : {root, folder})
  {
    if (!XFILE::CDirectory::Exists(dir, false))
      XFILE::CDirectory::Create(dir);
  }

  PLAYLIST::CPlayListM3U playlist;
  // Writes the entries as shown in the window. Library items are stored with their file path where
  // the tag has one, so the saved list does not depend on musicdb paths for them.
  for (int i = 0; i < m_vecItems->Size(); ++i)
  {
    const CFileItemPtr item = m_vecItems->Get(i);
    if (item->IsParentFolder())
      continue;
    playlist.Add(std::make_shared<CFileItem>(PlayableCopy(*item)));
  }
  CLog::Log(LOGDEBUG, "Saving music playlist: [%s]", CURL::GetRedacted(path).c_str());
  playlist.Save(path);
  Refresh(false);
}

// Offers one of two menus: the normal one, or, while a move is pending, just the choice to drop
// the entry here or cancel. An index outside the list gives no item, which leaves at most the
// party mode entries.
void CGUIWindowMusicPlayList::GetContextButtons(int index, CContextMenuButtons& buttons)
{
  const CFileItemPtr item = index >= 0 && index < m_vecItems->Size() ? m_vecItems->Get(index)
                                                                     : nullptr;
  const bool party = PartyModeOn();
  const int playing = PlayingThisPlaylist() ? Player().GetCurrentSong() : -1;
  if (item)
  {
    if (m_movingFrom < 0)
    {
      PlayerIds players;
      CPlayerCoreFactory::GetInstance().GetPlayers(PlayableCopy(*item), players);
      // A choice of player is offered only if there is more than one.
      if (players.size() > 1)
        buttons.Add(ButtonPlayWith, Localized(15213));
      buttons.Add(ButtonSongInfo, Localized(658));
      buttons.Add(ButtonFavourite,
                  Localized(CFavourites::IsFavourite(item.get(), GetID()) ? 14077 : 14076));
      // In party mode entry 1 cannot move up either, so the first place in the queue stays as it
      // is.
      if (index > (party ? 1 : 0))
        buttons.Add(ButtonMoveUp, Localized(13332));
      if (index + 1 < m_vecItems->Size())
        buttons.Add(ButtonMoveDown, Localized(13333));
      // The playing entry can be moved outside party mode but gets no "remove", in line with
      // RemovePlayListItem, which refuses it.
      if (!party || index != playing)
      {
        buttons.Add(ButtonMoveItem, Localized(13251));
        if (index != playing)
          buttons.Add(ButtonRemove, Localized(1210));
      }
    }
    else
    {
      // In party mode an entry may be dropped only below the playing one. With nothing playing
      // from this list the index is -1, so any other place is accepted.
      if (index != m_movingFrom && (!party || playing < index))
        buttons.Add(ButtonMoveHere, Localized(13252));
      buttons.Add(ButtonCancelMove, Localized(13253));
    }
  }
  if (party)
  {
    buttons.Add(ButtonEditPartyMode, Localized(21439));
    buttons.Add(ButtonCancelPartyMode, Localized(588));
  }
  if (item)
    CContextMenuManager::Get().AddVisibleItems(item, buttons);
}

bool CGUIWindowMusicPlayList::OnContextButton(int index, int button)
{
  const bool valid = index >= 0 && index < m_vecItems->Size();
  switch (button)
  {
    case ButtonRemove:
      RemovePlayListItem(index);
      return true;
    case ButtonMoveItem:
      // Changes nothing in the queue yet: the next context menu sees the pending index and offers
      // "move here" or "cancel".
      m_movingFrom = index;
      return true;
    case ButtonMoveHere:
      if (m_movingFrom >= 0)
        MoveToPosition(m_movingFrom, index);
      m_movingFrom = -1;
      return true;
    case ButtonCancelMove:
      m_movingFrom = -1;
      return true;
    case ButtonMoveUp:
      MoveCurrentPlayListItem(index, ActionMoveItemUp);
      return true;
    case ButtonMoveDown:
      MoveCurrentPlayListItem(index, ActionMoveItemDown);
      return true;
    case ButtonPlayWith:
    {
      if (!valid)
        break;
      PlayerIds players;
      CPlayerCoreFactory::GetInstance().GetPlayers(PlayableCopy(*m_vecItems->Get(index)), players);
      const int chosen = CPlayerCoreFactory::GetInstance().SelectPlayerDialog(players);
      // The forced player is set before the click, because the click is what starts playback. With
      // a choice of 0 or less nothing is started.
      GetServices<MusicWindowsServices>()->setForcedNextPlayer(chosen);
      if (chosen > 0)
        OnClick(index);
      return true;
    }
    case ButtonCancelPartyMode:
      CPartyModeManager::GetInstance().Disable();
      return true;
    case ButtonEditPartyMode:
      if (GetServices<MediaWindowServices>()->editSmartPlaylist(PartyModeFile(), ""))
      {
        // Party mode is switched off and on again so that it starts afresh from the edited file.
        CPartyModeManager::GetInstance().Disable();
        CPartyModeManager::GetInstance().Enable(PartyModeContext::Music);
      }
      return true;
    default:
      break;
  }
  return CGUIWindowMusicBase::OnContextButton(index, button);
}
