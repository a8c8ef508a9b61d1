/*
 * Runs the window that shows the video queue and turns clicks, actions and context menu choices
 * into edits of the player's video playlist. The player holds the real queue; the list on screen
 * is a copy fetched again by a refresh, and the two are matched by position. An edit therefore
 * changes the player first and refreshes after, and row numbers taken before a refresh may no
 * longer fit. Moving an entry over a distance takes two menu visits, joined by the remembered
 * source row. While party mode is on, some edits are withheld and playing a row goes through its
 * manager.
 */
#include "video/windows/GUIWindowVideoPlaylist.h"

#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/Util.h"
#include "filesystem/Directory.h"
#include "filesystem/library/Favourites.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/engine/KeyboardDialogs.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/ContextMenuManager.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "player/selection/PlayerCoreFactory.h"
#include "playlists/PartyModeManager.h"
#include "playlists/PlayList.h"
#include "playlists/PlayListM3U.h"
#include "playlists/PlayListPlayer.h"
#include "settings/MediaSettings.h"
#include "settings/Settings.h"
#include "video/VideoInfoTag.h"
#include "video/windows/VideoWindowsServices.h"
#include "windows/MediaWindowServices.h"

namespace
{

// These ids have to match the control ids in the window's skin file, since clicks arrive with them
// and button states are sent to them.
constexpr int ControlViewAs = 2;
constexpr int ControlShuffle = 20;
constexpr int ControlSave = 21;
constexpr int ControlClear = 22;
constexpr int ControlPlay = 23;
constexpr int ControlNext = 24;
constexpr int ControlPrevious = 25;
constexpr int ControlRepeat = 26;

// The menu hands these ids back to OnContextButton. An id without a case there, such as the
// favourite one, goes on to the base class, so it has to agree with the id the base class expects.
constexpr int ButtonFavourite = 6;
constexpr int ButtonRemove = 3;
constexpr int ButtonMoveItem = 31;
constexpr int ButtonMoveHere = 32;
constexpr int ButtonCancelMove = 33;
constexpr int ButtonMoveUp = 34;
constexpr int ButtonMoveDown = 35;
constexpr int ButtonPlayWith = 41;
constexpr int ButtonCancelPartyMode = 55;
constexpr int ButtonEditPartyMode = 61;

constexpr const char* PartyModeVideoFile = "special://profile/PartyMode-Video.xsp";

std::string Localized(int id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(static_cast<uint32_t>(id));
}

PLAYLIST::CPlayListPlayer& Player()
{
  return PLAYLIST::CPlayListPlayer::GetInstance();
}

bool PartyModeOn()
{
  return CPartyModeManager::GetInstance().IsEnabled();
}

bool VideoPlaying()
{
  return GetServices<VideoWindowsServices>()->isPlayingVideo();
}

// The file a library item stands for, so that the players can be asked
// about it.
CFileItem PlayableCopy(const CFileItem& item)
{
  // Works on a copy so that the listed item keeps its library path. An item that is not from the
  // library, or has no video tag, comes back with its path unchanged.
  CFileItem copy(item);
  if (item.IsVideoDb() && item.HasVideoInfoTag())
    copy.SetPath(item.GetVideoInfoTag()->m_strFileNameAndPath);
  return copy;
}

} // namespace

CGUIWindowVideoPlaylist::CGUIWindowVideoPlaylist()
    : CGUIWindowVideoBase(WindowVideoPlaylist, "MyVideoPlaylist.xml")
{
  // The list shows the queue entry for entry: moves and deletes go by its
  // positions, so no entry may be hidden or opened as a folder.
  m_rootDir.SetFlags(XFILE::LIST_KEEP_HIDDEN | XFILE::LIST_NO_FILE_FOLDERS);
}

CGUIWindowVideoPlaylist::~CGUIWindowVideoPlaylist() = default;

// Both halves matter: the video playlist can be the current one while no video plays. Callers use
// this before trusting GetCurrentSong as the row that is playing.
bool CGUIWindowVideoPlaylist::PlayingThisPlaylist() const
{
  return Player().GetCurrentPlaylist() == PLAYLIST::PlaylistVideo && VideoPlaying();
}

// The fallback focus for an empty list. UpdateButtons disables the queue buttons then but leaves
// this one alone, so focus has somewhere to go.
void CGUIWindowVideoPlaylist::FocusViewAsButton()
{
  CGUIMessage focus(GuiMsgSetfocus, GetID(), ControlViewAs);
  OnMessage(focus);
}

bool CGUIWindowVideoPlaylist::OnMessage(CGUIMessage& message)
{
  // Cases that break still reach the base class at the end, so a click handled here is seen there
  // too. Only the window init case returns by itself, having called the base already.
  switch (message.GetMessage())
  {
    case GuiMsgWindowInit:
    {
      // Set before the base handles the message, so that its init already finds the playlist path
      // in the item list.
      m_vecItems->SetPath("playlistvideo://");
      if (!CGUIWindowVideoBase::OnMessage(message))
        return false;
      if (m_vecItems->Size() <= 0)
      {
        m_focusedControl = ControlViewAs;
        FocusViewAsButton();
      }
      const int current = Player().GetCurrentSong();
      if (PlayingThisPlaylist() && current >= 0 && current <= m_vecItems->Size())
        m_viewControl.SetSelectedItem(current);
      return true;
    }
    case GuiMsgWindowDeinit:
      // A pending move is dropped on leaving, because the remembered row may point at another
      // entry when the window opens again.
      m_moveSourceIndex = -1;
      break;
    case GuiMsgClicked:
    {
      const int sender = message.GetSenderId();
      if (sender == ControlShuffle)
      {
        // The click does nothing while party mode is on.
        if (!PartyModeOn())
          ToggleShuffle();
      }
      else if (sender == ControlSave)
        SavePlaylist();
      else if (sender == ControlClear)
        ClearPlaylist();
      else if (sender == ControlPlay)
      {
        // The play and skip commands work on the player's current playlist, so the video one is
        // selected before each of them.
        Player().SetCurrentPlaylist(PLAYLIST::PlaylistVideo);
        Player().Reset();
        Player().Play(m_viewControl.GetSelectedItem());
        UpdateButtons();
      }
      else if (sender == ControlNext)
      {
        Player().SetCurrentPlaylist(PLAYLIST::PlaylistVideo);
        Player().PlayNext(1, false);
      }
      else if (sender == ControlPrevious)
      {
        Player().SetCurrentPlaylist(PLAYLIST::PlaylistVideo);
        Player().PlayPrevious();
      }
      else if (sender == ControlRepeat)
        CycleRepeat();
      else if (m_viewControl.HasControl(sender))
      {
        const int action = message.GetParam1();
        if (action == ActionDeleteItem || action == ActionMouseMiddleClick)
          RemovePlaylistEntry(m_viewControl.GetSelectedItem());
      }
      break;
    }
    case GuiMsgPlaylistChanged:
    case GuiMsgPlaylistplayerRepeat:
      // 1022: a built-in command changed the shuffle state.
      UpdateButtons();
      Refresh(true);
      // Checked after the refresh, when the size is the new one: a list that has just become empty
      // cannot keep the focus.
      if (m_viewControl.HasControl(m_focusedControl) && m_vecItems->Size() <= 0)
      {
        m_focusedControl = ControlViewAs;
        FocusViewAsButton();
      }
      break;
    case GuiMsgPlaylistplayerRandom:
      // 1023: a built-in command changed the repeat mode.
      UpdateButtons();
      break;
    default:
      break;
  }
  return CGUIWindowVideoBase::OnMessage(message);
}

// Flips the player's own shuffle state instead of keeping one here, then stores it in the
// settings. The refresh is needed because the order of the rows may have changed.
void CGUIWindowVideoPlaylist::ToggleShuffle()
{
  PLAYLIST::CPlayListPlayer& player = Player();
  const bool shuffled = !player.IsShuffled(PLAYLIST::PlaylistVideo);
  if (shuffled && player.GetPlaylist(PLAYLIST::PlaylistVideo).size() > 0)
    CLog::Log(LOGDEBUG, "%s shuffling at pos:%i", "PLAYLIST::CPlayList::Shuffle", 0);
  // The player keeps the playing entry current and announces the change.
  player.SetShuffle(PLAYLIST::PlaylistVideo, shuffled, false);
  CMediaSettings::Get().SetVideoPlaylistShuffled(shuffled);
  CSettings::Get().Save();
  UpdateButtons();
  Refresh(false);
}

// Steps off, all, one and back to off. The setting keeps just whether the mode is "all", so "one"
// is stored the same way as "off".
void CGUIWindowVideoPlaylist::CycleRepeat()
{
  PLAYLIST::CPlayListPlayer& player = Player();
  PLAYLIST::RepeatState next = PLAYLIST::RepeatOff;
  switch (player.GetRepeat(PLAYLIST::PlaylistVideo))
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
  player.SetRepeat(PLAYLIST::PlaylistVideo, next, false);
  CMediaSettings::Get().SetVideoPlaylistRepeat(next == PLAYLIST::RepeatAll);
  CSettings::Get().Save();
  UpdateButtons();
}

bool CGUIWindowVideoPlaylist::OnAction(const CAction& action)
{
  // Recorded before any dispatch, because OnBackAction has no action parameter and reads it from
  // here.
  m_lastAction = action.GetID();
  switch (action.GetID())
  {
    case ActionShowPlaylist:
      CGUIWindowManager::GetInstance().PreviousWindow();
      return true;
    case ActionMoveItemUp:
    case ActionMoveItemDown:
    {
      int focused = m_focusedControl;
      // Falls back to asking the window when no control has been remembered.
      if (focused == 0)
        focused = GetFocusedControlID();
      if (m_viewControl.HasControl(focused))
      {
        const int index = m_viewControl.GetSelectedItem();
        if (index >= 0 && index < m_vecItems->Size())
          MovePlaylistEntry(index, action.GetID(), true);
      }
      // The move keys are consumed even when no row could be moved, so the base class does not act
      // on them.
      return true;
    }
    // Swallowed, as the queue has no folder above it.
    case ActionParentDir:
      return true;
    default:
      return CGUIWindowVideoBase::OnAction(action);
  }
}

bool CGUIWindowVideoPlaylist::OnBackAction()
{
  // "back" leaves the playlist: it has no parent folder to go up to.
  if (m_lastAction == ActionNavBack)
    return CGUIWindow::OnBackAction();
  return CGUIWindowVideoBase::OnBackAction();
}

bool CGUIWindowVideoPlaylist::Update(const std::string& path, bool updateFilterPath)
{
  if (!CGUIWindowVideoBase::Update(path, updateFilterPath))
    return false;
  // The media window leaves a ".." in an empty listing to get out of it; the
  // playlist has no parent, and an empty one shows empty.
  if (m_vecItems->Size() == 1 && m_vecItems->Get(0)->IsParentFolder())
  {
    // The view is given the emptied list again, and the buttons are recomputed because the size
    // went from 1 to 0, which disables them.
    m_vecItems->ClearItems();
    m_viewControl.SetItems(*m_vecItems);
    UpdateButtons();
  }
  return true;
}

void CGUIWindowVideoPlaylist::UpdateButtons()
{
  // Sends through this window's own OnMessage. The messages used here have no case there and pass
  // straight to the base class, so this does not loop back into UpdateButtons.
  const auto send = [this](int message, int control, const std::string* label = nullptr) {
    CGUIMessage msg(message, GetID(), control);
    if (label != nullptr)
      msg.SetLabel(*label);
    OnMessage(msg);
  };
  if (m_vecItems->Size() <= 0)
  {
    for (int control : {ControlClear, ControlSave, ControlShuffle, ControlPlay, ControlNext,
                        ControlPrevious, ControlRepeat})
      send(GuiMsgDisabled, control);
  }
  else
  {
    for (int control : {ControlClear, ControlSave, ControlPlay, ControlShuffle, ControlRepeat})
      send(GuiMsgEnabled, control);
    // Next and previous need a running video from this playlist, while the other buttons just need
    // entries.
    const int skip = PlayingThisPlaylist() ? GuiMsgEnabled : GuiMsgDisabled;
    send(skip, ControlNext);
    send(skip, ControlPrevious);
  }

  CGUIWindowVideoBase::UpdateButtons();

  // Deselecting first covers the shuffle-off case, so only the on state needs a second message.
  send(GuiMsgSetDeselected, ControlShuffle);
  if (Player().IsShuffled(PLAYLIST::PlaylistVideo))
    send(GuiMsgSetSelected, ControlShuffle);

  // Relies on the repeat labels having consecutive string ids in the order of the RepeatState
  // values; reordering either one shows the wrong label.
  const std::string repeat = Localized(595 + Player().GetRepeat(PLAYLIST::PlaylistVideo));
  send(GuiMsgLabelSet, ControlRepeat, &repeat);
}

bool CGUIWindowVideoPlaylist::OnPlayMedia(int index)
{
  if (index < 0 || index >= m_vecItems->Size())
    return false;
  if (PartyModeOn())
  {
    CPartyModeManager::GetInstance().Play(index);
    return true;
  }
  PLAYLIST::CPlayListPlayer& player = Player();
  player.SetCurrentPlaylist(PLAYLIST::PlaylistVideo);

  const CFileItemPtr listed = m_vecItems->Get(index);
  // Play gets an index and so works from the player's own entry, not from the listed item. The -1
  // offset and the resume point are therefore copied across first. The size check covers a list
  // that is longer than the playlist.
  if (listed->m_startOffset == -1)
  {
    const PLAYLIST::CPlayList& playlist = player.GetPlaylist(PLAYLIST::PlaylistVideo);
    if (index < playlist.size())
    {
      const CFileItemPtr entry = playlist[index];
      entry->m_startOffset = -1;
      if (entry->HasVideoInfoTag() && listed->HasVideoInfoTag())
        entry->GetVideoInfoTag()->EditResumePoint() = listed->GetVideoInfoTag()->GetResumePoint();
    }
  }
  player.Play(index);
  return true;
}

// Any action other than ActionMoveItemUp counts as down. If entry 2 is playing and moves down, the
// current song becomes 3; if entry 2 moves down past a playing entry 3, it becomes 2. The current
// index is read before the swap, as both cases compare against the old position.
bool CGUIWindowVideoPlaylist::MovePlaylistEntry(int index, int action, bool refresh)
{
  PLAYLIST::CPlayListPlayer& player = Player();
  const int target = action == ActionMoveItemUp ? index - 1 : index + 1;
  const int current = player.GetCurrentSong();
  const bool followsPlaying = PlayingThisPlaylist() && (index == current || target == current);
  if (index < 0 || !player.GetPlaylist(PLAYLIST::PlaylistVideo).Swap(index, target))
    return false;
  if (followsPlaying)
    player.SetCurrentSong(current == index ? target : index);
  if (refresh)
    Refresh(false);
  return true;
}

void CGUIWindowVideoPlaylist::MoveEntryOneStep(int index, int action)
{
  if (index >= 0 && index < m_vecItems->Size())
    MovePlaylistEntry(index, action, true);
}

// Moves by neighbour swaps, so the entries in between keep their order and the playing entry is
// followed at each step. From 1 to 3 it swaps 1 with 2, then 2 with 3. Equal positions make no
// swap, a failed swap ends the walk, and the list is refreshed once at the end instead of per
// step.
void CGUIWindowVideoPlaylist::MoveEntry(int from, int to)
{
  const int size = m_vecItems->Size();
  if (from < 0 || from >= size || to < 0 || to >= size)
    return;
  const int action = from < to ? ActionMoveItemDown : ActionMoveItemUp;
  const int step = from < to ? 1 : -1;
  for (int current = from; current != to; current += step)
    if (!MovePlaylistEntry(current, action, false))
      break;
  Refresh(false);
}

void CGUIWindowVideoPlaylist::RemovePlaylistEntry(int index)
{
  PLAYLIST::CPlayListPlayer& player = Player();
  // The entry being played is not removed; the context menu leaves out its remove button for the
  // same reason.
  if (PlayingThisPlaylist() && index == player.GetCurrentSong())
    return;
  if (index < 0 || index >= player.GetPlaylist(PLAYLIST::PlaylistVideo).size())
    return;
  player.Remove(PLAYLIST::PlaylistVideo, index);
  Refresh(false);
  // Selects the row above the removed one: removing row 3 selects row 2, and removing row 0
  // selects the new row 0.
  if (m_vecItems->Size() > 0)
    m_viewControl.SetSelectedItem(index > 0 ? index - 1 : 0);
  else
    FocusViewAsButton();
  // Party mode is told last, once the entry is gone from the playlist.
  if (PartyModeOn())
    CPartyModeManager::GetInstance().UpdateQueue();
}

void CGUIWindowVideoPlaylist::ClearPlaylist()
{
  // The view lets go of its items before the lists are emptied, and gets the empty list back
  // further down.
  m_viewControl.Clear();
  m_vecItems->Clear();
  m_unfilteredItems->Clear();
  PLAYLIST::CPlayListPlayer& player = Player();
  player.ClearPlaylist(PLAYLIST::PlaylistVideo);
  // The player is reset only if this playlist is its current one, so clearing the queue leaves
  // another playlist's playback alone. Party mode is switched off before that reset.
  if (player.GetCurrentPlaylist() == PLAYLIST::PlaylistVideo)
  {
    if (PartyModeOn())
      CPartyModeManager::GetInstance().Disable();
    player.Reset();
    player.SetCurrentPlaylist(PLAYLIST::PlaylistNone);
  }
  m_viewControl.SetItems(*m_vecItems);
  UpdateButtons();
  FocusViewAsButton();
}

void CGUIWindowVideoPlaylist::SavePlaylist()
{
  std::string name;
  // A cancelled dialog leaves everything untouched: no folder is created and no file written.
  if (!CKeyboardDialogs::ShowAndGetInput(name, CVariant(16012), false, false))
    return;
  const std::string root = CSettings::Get().GetString("system.playlistspath");
  const std::string folder = PathUtils::AddFileToFolder(root, "video");
  // The typed name must not reach outside the folder.
  const std::string file = CUtil::MakeLegalFileName(name, CUtil::LegalWin32Compat) + ".m3u";
  // The name "abc" ends up as abc.m3u in the "video" folder under the playlists path. Below, the
  // root is created before that folder, since it is the parent.
  const std::string path = PathUtils::AddFileToFolder(folder, file);

  // A fresh profile has no playlists folder yet.
  for (const std::string& dir : {root, folder})
    if (!XFILE::CDirectory::Exists(dir, false))
      XFILE::CDirectory::Create(dir);

  // Written from the listed items, so the file has the order shown on screen.
  PLAYLIST::CPlayListM3U playlist;
  for (int i = 0; i < m_vecItems->Size(); ++i)
    playlist.Add(m_vecItems->Get(i));
  // The path can be a network address with a login in it, so it is redacted before it is logged.
  CLog::Log(LOGDEBUG, "Saving video playlist: [%s]", CURL::GetRedacted(path).c_str());
  playlist.Save(path);
}

void CGUIWindowVideoPlaylist::GetContextButtons(int index, CContextMenuButtons& buttons)
{
  // The index may lie outside the list, for example when it is empty; the item is then null and
  // the entries that need one are skipped.
  const CFileItemPtr item = index >= 0 && index < m_vecItems->Size() ? m_vecItems->Get(index)
                                                                     : nullptr;
  const bool party = PartyModeOn();
  // -1 matches no real row, so when this playlist is not playing the comparisons below treat each
  // entry as not playing.
  const int playing = PlayingThisPlaylist() ? Player().GetCurrentSong() : -1;
  // The menu has two forms: the usual edits, or, while a move is pending, just the choice to drop
  // the entry here or cancel.
  if (m_moveSourceIndex < 0)
  {
    if (item)
    {
      // "Play with" is offered only when there is a real choice, that is, more than one player for
      // the file.
      PlayerIds players;
      CPlayerCoreFactory::GetInstance().GetPlayers(PlayableCopy(*item), players);
      if (players.size() > 1)
        buttons.Add(ButtonPlayWith, Localized(15213));
      buttons.Add(ButtonFavourite,
                  Localized(CFavourites::IsFavourite(item.get(), GetID()) ? 14077 : 14076));
    }
    // In party mode row 1 may not move up either, which keeps row 0 in its place.
    if (index > (party ? 1 : 0))
      buttons.Add(ButtonMoveUp, Localized(13332));
    if (index + 1 < m_vecItems->Size())
      buttons.Add(ButtonMoveDown, Localized(13333));
    if (!party || index != playing)
    {
      buttons.Add(ButtonMoveItem, Localized(13251));
      if (index != playing)
        buttons.Add(ButtonRemove, Localized(15015));
    }
  }
  else
  {
    // In party mode an entry can be dropped only below the playing one: with row 2 playing, rows 3
    // and on accept it. Otherwise any row but the source does.
    if (index != m_moveSourceIndex && (!party || index > playing))
      buttons.Add(ButtonMoveHere, Localized(13252));
    buttons.Add(ButtonCancelMove, Localized(13253));
  }
  if (party)
  {
    buttons.Add(ButtonEditPartyMode, Localized(21439));
    buttons.Add(ButtonCancelPartyMode, Localized(588));
  }
  if (item)
    CContextMenuManager::Get().AddVisibleItems(item, buttons);
}

bool CGUIWindowVideoPlaylist::OnContextButton(int index, int button)
{
  switch (button)
  {
    case ButtonPlayWith:
    {
      if (index < 0 || index >= m_vecItems->Size())
        return false;
      PlayerIds players;
      CPlayerCoreFactory::GetInstance().GetPlayers(PlayableCopy(*m_vecItems->Get(index)), players);
      const int chosen = CPlayerCoreFactory::GetInstance().SelectPlayerDialog(players);
      // Anything not above zero counts as no choice, and nothing is played.
      if (chosen > 0)
      {
        // The player has to be set before the click, because the click is what starts playback.
        GetServices<VideoWindowsServices>()->setForcedNextPlayer(chosen);
        OnClick(index);
      }
      return true;
    }
    case ButtonMoveUp:
      MoveEntryOneStep(index, ActionMoveItemUp);
      return true;
    case ButtonMoveDown:
      MoveEntryOneStep(index, ActionMoveItemDown);
      return true;
    case ButtonMoveItem:
      // Only remembers the row; the list changes when "move here" is chosen on another one.
      m_moveSourceIndex = index;
      return true;
    case ButtonRemove:
      RemovePlaylistEntry(index);
      return true;
    case ButtonMoveHere:
      if (m_moveSourceIndex >= 0)
        MoveEntry(m_moveSourceIndex, index);
      // Cleared even if MoveEntry refused the positions, so the menu returns to its usual form.
      m_moveSourceIndex = -1;
      return true;
    case ButtonCancelMove:
      m_moveSourceIndex = -1;
      return true;
    case ButtonEditPartyMode:
      // Party mode is switched off and on again after a successful edit so that it starts over
      // with the changed rules; a cancelled edit leaves it running as it was.
      if (GetServices<MediaWindowServices>()->editSmartPlaylist(PartyModeVideoFile, ""))
      {
        CPartyModeManager::GetInstance().Disable();
        CPartyModeManager::GetInstance().Enable(PartyModeContext::Video);
      }
      return true;
    case ButtonCancelPartyMode:
      CPartyModeManager::GetInstance().Disable();
      return true;
    default:
      return CGUIWindowVideoBase::OnContextButton(index, button);
  }
}
