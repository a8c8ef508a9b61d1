/*
 * Edits a playlist file in a window with two sides: a browser over files and library, held in
 * m_vecItems, and the playlist being built, held in m_playlist. Queued items are copied from the
 * first to the second, given tags and labels, and shown by UpdatePlaylist, which binds the list to
 * its control again after a change. Edits stay in memory until OnSavePlaylist writes an M3U file.
 * Each side has its own thumb loader, and the focused control decides which side a context menu
 * belongs to.
 */
#include "music/windows/GUIWindowMusicPlaylistEditor.h"

#include "core/LocalizedFormat.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/Util.h"
#include "dialogs/GUIDialogFileBrowser.h"
#include "dialogs/GUIDialogYesNo.h"
#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "filesystem/util/Util.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/engine/KeyboardDialogs.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/ContextMenuManager.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/MediaSource.h"
#include "music/windows/GUIWindowMusicPlaylist.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "playlists/PlayListM3U.h"
#include "playlists/PlaylistFileDirectory.h"
#include "settings/Settings.h"
#include "windows/MediaWindowServices.h"

#include <vector>

namespace
{

// As with the queue window, these ids must agree with the window's XML file. Control 100 is the
// playlist side; the browser side belongs to the view control.
constexpr int ControlLoad = 6;
constexpr int ControlSave = 7;
constexpr int ControlClear = 8;
constexpr int ControlLabelFiles = 12;
constexpr int ControlPlaylist = 100;
constexpr int ControlLabelPlaylist = 101;

constexpr int ButtonDelete = 3;
constexpr int ButtonMoveUp = 34;
constexpr int ButtonMoveDown = 35;
constexpr int ButtonSave = 36;
constexpr int ButtonLoad = 37;
constexpr int ButtonClear = 38;
constexpr int ButtonQueue = 39;

constexpr int DriveTypeOptical = 2;

std::string Localized(int id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(static_cast<uint32_t>(id));
}

} // namespace

CGUIWindowMusicPlaylistEditor::CGUIWindowMusicPlaylistEditor()
    : CGUIWindowMusicBase(WindowMusicPlaylistEditor, "ZeZovodPlaylistEditor.xml"),
      m_playlist(std::make_unique<CFileItemList>())
{
  // Registers the window with the loader of the playlist side; the browser side uses m_thumbLoader
  // instead.
  m_playlistThumbLoader.SetObserver(this);
}

CGUIWindowMusicPlaylistEditor::~CGUIWindowMusicPlaylistEditor()
{
  // The thread works on the entries of m_playlist, so it has to end before the members are
  // destroyed.
  m_playlistThumbLoader.StopThread();
}

bool CGUIWindowMusicPlaylistEditor::OnMessage(CGUIMessage& message)
{
  switch (message.GetMessage())
  {
    case GuiMsgWindowInit:
    {
      // A path of "?" is replaced with the empty one, for which GetDirectory builds the root
      // listing.
      if (m_vecItems->GetPath() == "?")
        m_vecItems->SetPath("");
      CGUIWindowMusicBase::OnMessage(message);
      // An optional first parameter names the playlist to edit. It is loaded after the base class
      // has handled the init message, because loading sends messages to the window's controls.
      if (message.GetNumStringParams() > 0)
        LoadPlaylist(message.GetStringParam(0));
      return true;
    }
    case GuiMsgWindowDeinit:
      // Both loaders are stopped before the base class takes the window down and their items may
      // go away.
      if (m_thumbLoader.IsLoading())
        m_thumbLoader.StopThread();
      if (m_playlistThumbLoader.IsLoading())
        m_playlistThumbLoader.StopThread();
      CGUIWindowMusicBase::OnMessage(message);
      return true;
    case GuiMsgClicked:
    {
      const int control = message.GetSenderId();
      if (control == ControlLoad)
      {
        OnLoadPlaylist();
        return true;
      }
      if (control == ControlSave)
      {
        OnSavePlaylist();
        return true;
      }
      if (control == ControlClear)
      {
        ClearPlaylist();
        return true;
      }
      if (control == ControlPlaylist)
      {
        const int index = GetCurrentPlaylistItem();
        // On this side the queue action removes the entry, since it is already in the playlist.
        // The message counts as handled even for an action without a case, so it does not reach
        // the browser's handling.
        switch (message.GetParam1())
        {
          case ActionQueueItem:
          case ActionDeleteItem:
          case ActionMouseMiddleClick:
            DeleteItem(index);
            break;
          case ActionMouseRightClick:
          case ActionContextMenu:
            OnPlaylistContext();
            break;
          case ActionMoveItemUp:
            MoveItem(index, -1);
            break;
          case ActionMoveItemDown:
            MoveItem(index, 1);
            break;
          default:
            break;
        }
        return true;
      }
      break;
    }
    default:
      break;
  }
  return CGUIWindowMusicBase::OnMessage(message);
}

bool CGUIWindowMusicPlaylistEditor::OnAction(const CAction& action)
{
  // Kept for OnBackAction, which is not told which action led to it.
  m_lastAction = action.GetID();
  return CGUIWindowMusicBase::OnAction(action);
}

bool CGUIWindowMusicPlaylistEditor::OnBackAction()
{
  // "back" from the playlist side leaves the window; in the browser it goes
  // up a folder.
  if (m_lastAction == ActionNavBack && !m_viewControl.HasControl(GetFocusedControlID()))
    return CGUIWindow::OnBackAction();
  return CGUIWindowMusicBase::OnBackAction();
}

bool CGUIWindowMusicPlaylistEditor::GetDirectory(const std::string& path, CFileItemList& items)
{
  // The empty path is the root: it is built here from three fixed sources and does not ask the
  // base class.
  if (path.empty())
  {
    items.Clear();
    items.SetPath("");
    for (const auto& [source, label] : {std::pair<const char*, int>{"files://", 744},
                                        {"musicdb://", 14022},
                                        {"videodb://musicvideos/", 20389}})
    {
      auto item = std::make_shared<CFileItem>(source, true);
      item->SetLabel(Localized(label));
      // Marks the translated name as final, so that label formatting does not replace it with one
      // made from the path.
      item->SetLabelPreformatted(true);
      item->m_bIsShareOrDrive = true;
      items.Add(item);
    }
    return true;
  }
  if (!CGUIWindowMusicBase::GetDirectory(path, items))
    return false;
  items.ApplyCueSheets();
  return true;
}

void CGUIWindowMusicPlaylistEditor::OnPrepareFileItems(CFileItemList& items)
{
  CGUIWindowMusicBase::OnPrepareFileItems(items);
  RetrieveMusicInfo();
}

// Whatever folder is asked for, the browser starts at the root listing.
std::string CGUIWindowMusicPlaylistEditor::GetStartFolder(const std::string&)
{
  return "";
}

bool CGUIWindowMusicPlaylistEditor::Update(const std::string& path, bool updateFilterPath)
{
  // The loader must let go of the old items before the base class replaces them; it is started
  // again below on the new ones.
  if (m_thumbLoader.IsLoading())
    m_thumbLoader.StopThread();
  if (!CGUIWindowMusicBase::Update(path, updateFilterPath))
    return false;
  m_vecItems->SetContent("files");
  m_thumbLoader.Load(*m_vecItems);
  UpdatePlaylist();
  return true;
}

void CGUIWindowMusicPlaylistEditor::UpdateButtons()
{
  CGUIWindowMusicBase::UpdateButtons();
  // The parent entry is not counted: 13 items with ".." in front are shown as 12.
  int count = m_vecItems->Size();
  if (count > 0 && m_vecItems->Get(0)->IsParentFolder())
    --count;
  CGUIMessage label(GuiMsgLabelSet, GetID(), ControlLabelFiles);
  label.SetLabel(CLocalizedFormat::ItemCount(count));
  OnMessage(label);
}

// Has to be called after a change to m_playlist, as the control, the count label and the thumb
// loader all learn of the change from here.
void CGUIWindowMusicPlaylistEditor::UpdatePlaylist()
{
  if (m_playlistThumbLoader.IsLoading())
    m_playlistThumbLoader.StopThread();
  // Removes the highlight that OnPlaylistContext put on an entry, which would otherwise remain
  // after a menu command has moved it or changed the list.
  for (int i = 0; i < m_playlist->Size(); ++i)
    m_playlist->Get(i)->Select(false);

  // The message carries a plain pointer; the window keeps ownership, so m_playlist must outlive
  // the control's use of it.
  CGUIMessage bind(GuiMsgLabelBind, GetID(), ControlPlaylist, 0, 0, m_playlist.get());
  OnMessage(bind);
  CGUIMessage label(GuiMsgLabelSet, GetID(), ControlLabelPlaylist);
  label.SetLabel(std::to_string(m_playlist->Size()) + " " + Localized(134));
  OnMessage(label);
  m_playlistThumbLoader.Load(*m_playlist);
}

int CGUIWindowMusicPlaylistEditor::GetCurrentPlaylistItem()
{
  // The control answers in the message itself: its selected index comes back as the first
  // parameter.
  CGUIMessage selected(GuiMsgItemSelected, GetID(), ControlPlaylist);
  OnMessage(selected);
  const int index = selected.GetParam1();
  return index > m_playlist->Size() ? -1 : index;
}

void CGUIWindowMusicPlaylistEditor::DeleteItem(int index)
{
  if (index < 0)
    return;
  // Later entries move up by one, so selecting the same index again lands on the entry that
  // followed the removed one.
  m_playlist->Remove(index);
  UpdatePlaylist();
  CGUIMessage select(GuiMsgItemSelect, GetID(), ControlPlaylist, index);
  OnMessage(select);
}

void CGUIWindowMusicPlaylistEditor::MoveItem(int index, int direction)
{
  // A move past either end is ignored and does not wrap round: index 0 with direction -1 gives
  // target -1 and returns.
  const int target = index + direction;
  if (index < 0 || target < 0 || target >= m_playlist->Size())
    return;
  m_playlist->Swap(index, target);
  UpdatePlaylist();
  // The selection follows the moved entry, so repeated moves carry the same one along.
  CGUIMessage select(GuiMsgItemSelect, GetID(), ControlPlaylist, target);
  OnMessage(select);
}

void CGUIWindowMusicPlaylistEditor::OnPlaylistContext()
{
  const int index = GetCurrentPlaylistItem();
  const bool valid = index >= 0 && index < m_playlist->Size();
  // Highlights the entry the menu is about to act on.
  if (valid)
    m_playlist->Get(index)->Select(true);
  // The index -1 tells the menu code that no browser item is meant; its playlist commands ask for
  // the selected entry themselves. If the menu ends without a command, the highlight is taken off
  // here.
  if (!OnPopupMenu(-1) && valid)
    m_playlist->Get(index)->Select(false);
}

void CGUIWindowMusicPlaylistEditor::ClearPlaylist()
{
  // The count label keeps its text until the next change.
  CGUIMessage reset(GuiMsgLabelReset, GetID(), ControlPlaylist);
  // The control is emptied before the list it is bound to is cleared.
  OnMessage(reset);
  m_playlist->Clear();
}

void CGUIWindowMusicPlaylistEditor::AppendToPlaylist(CFileItemList& items)
{
  // Tags are read first because the track format builds the labels from them.
  OnRetrieveMusicInfo(items);
  FormatItemLabels(
      items, CItemLabelMasks(CSettings::Get().GetString(CSettings::SETTING_MUSICFILES_TRACKFORMAT),
                             "%D", "%L", ""));
  // The playlist takes over the same item objects, not copies, so the caller should not go on
  // changing them.
  for (int i = 0; i < items.Size(); ++i)
    m_playlist->Add(items.Get(i));
  UpdatePlaylist();
}

void CGUIWindowMusicPlaylistEditor::OnQueueItem(int index)
{
  if (index < 0 || index >= m_vecItems->Size())
    return;
  // Queues a copy, so that the work done on the playlist entry does not show up in the browser's
  // item.
  auto item = std::make_shared<CFileItem>(*m_vecItems->Get(index));
  // Collecting into a separate list means that tags and labels are worked out for the new entries
  // alone and not for the whole playlist again.
  CFileItemList queued;
  AddItemToPlayList(item, queued);
  AppendToPlaylist(queued);
}

void CGUIWindowMusicPlaylistEditor::PlayItem(int index)
{
  if (index < 0 || index >= m_vecItems->Size())
    return;
  const CFileItemPtr item = m_vecItems->Get(index);
  // A disc is recognised either by its path or by the drive type of its source.
  const bool disc = PathUtils::IsDVD(item->GetPath()) || item->m_iDriveType == DriveTypeOptical;
  if (disc)
  {
    // A disc goes straight to disc playback and skips the base class, also at the root.
    GetServices<MediaWindowServices>()->playDisc(item->GetPath());
    return;
  }
  // At the root only a disc can be started.
  if (m_vecItems->GetPath().empty())
    return;
  CGUIWindowMusicBase::PlayItem(index);
}

void CGUIWindowMusicPlaylistEditor::LoadPlaylist(const std::string& path)
{
  // A "newplaylist" path starts an empty list. Forgetting the loaded path leaves the save dialog
  // without a suggested name.
  if (PathUtils::IsProtocol(path, "newplaylist"))
  {
    ClearPlaylist();
    m_loadedPlaylist.clear();
    return;
  }
  XFILE::CPlaylistFileDirectory directory;
  CFileItemList items;
  // The file is read before the old list is cleared, so a playlist that cannot be read leaves the
  // current one as it was.
  if (!directory.GetDirectory(CURL(path), items))
    return;
  ClearPlaylist();
  AppendToPlaylist(items);
  // Kept so that OnSavePlaylist can suggest the file's name.
  m_loadedPlaylist = path;
  CLog::Log(LOGDEBUG, "Editing music playlist [%s]: %i entries", CURL::GetRedacted(path).c_str(),
            m_playlist->Size());
}

void CGUIWindowMusicPlaylistEditor::OnLoadPlaylist()
{
  std::vector<CMediaSource> sources;
  // Works on a local list of the sources. The playlists folder added below is for this dialog and
  // does not become a source of the window.
  m_rootDir.GetSources(sources);
  const std::string name = Localized(20011);
  const std::string folder = "special://musicplaylists/";
  bool present = false;
  // A source counts as the playlists folder only if both name and path match, which avoids listing
  // it twice.
  for (const CMediaSource& source : sources)
    present = present || (source.name == name && source.path == folder);
  if (!present)
  {
    CMediaSource playlists;
    playlists.name = name;
    playlists.path = folder;
    sources.push_back(playlists);
  }
  std::string chosen;
  // Cancelling the dialog leaves the list being edited untouched.
  if (CGUIDialogFileBrowser::ShowAndGetFile(sources, ".m3u|.pls|.b4s|.wpl", Localized(656), chosen,
                                            false, false))
    LoadPlaylist(chosen);
}

void CGUIWindowMusicPlaylistEditor::OnSavePlaylist()
{
  std::string name = PathUtils::GetFileName(m_loadedPlaylist);
  PathUtils::RemoveExtension(name);
  if (!CKeyboardDialogs::ShowAndGetInput(name, CVariant(16012), false, false))
    return;
  // The target is an M3U file in the music playlists folder, wherever the list was loaded from and
  // whatever its format: the "Mix.pls" above is saved as "Mix.m3u" and the loaded file is not
  // overwritten.
  const std::string path = CGUIWindowMusicPlayList::PlaylistFileFor(name);
  if (XFILE::CFile::Exists(path) &&
      !CGUIDialogYesNo::ShowAndGetInput(CVariant(16012), CVariant(39720)))
    return;
  const std::string folder = PathUtils::GetDirectory(path);
  const std::string root = CSettings::Get().GetString(CSettings::SETTING_SYSTEM_PLAYLISTSPATH);
  // Parent first, as the second folder is inside the first.
  for (const std::string& dir : {root, folder})
  {
    if (!XFILE::CDirectory::Exists(dir, false))
      XFILE::CDirectory::Create(dir);
  }
  PLAYLIST::CPlayListM3U playlist;
  playlist.Add(*m_playlist);
  CLog::Log(LOGDEBUG, "Saving music playlist: [%s]", CURL::GetRedacted(path).c_str());
  playlist.Save(path);
  m_loadedPlaylist = name;
}

void CGUIWindowMusicPlaylistEditor::GetContextButtons(int index, CContextMenuButtons& buttons)
{
  // On the playlist side the index passed in is ignored and the control's own selection is used,
  // because the index refers to the browser's items.
  if (GetFocusedControlID() == ControlPlaylist)
  {
    const int selected = GetCurrentPlaylistItem();
    // The first entry has no "move up"; below, the last has no "move down", matching the limits in
    // MoveItem.
    if (selected > 0)
      buttons.Add(ButtonMoveUp, Localized(13332));
    if (selected >= 0)
    {
      if (selected + 1 < m_playlist->Size())
        buttons.Add(ButtonMoveDown, Localized(13333));
      buttons.Add(ButtonDelete, Localized(1210));
    }
  }
  else if (index >= 0 && index < m_vecItems->Size() && !m_vecItems->Get(index)->IsParentFolder() &&
           !m_vecItems->GetPath().empty())
    buttons.Add(ButtonQueue, Localized(15019));
  // Save and clear apply to the whole playlist, so they are offered from either side as long as it
  // has entries.
  if (m_playlist->Size() > 0)
  {
    buttons.Add(ButtonSave, Localized(190));
    buttons.Add(ButtonClear, Localized(192));
  }
  buttons.Add(ButtonLoad, Localized(21385));
  if (index >= 0 && index < m_vecItems->Size())
    CContextMenuManager::Get().AddVisibleItems(m_vecItems->Get(index), buttons);
}

bool CGUIWindowMusicPlaylistEditor::OnContextButton(int index, int button)
{
  switch (button)
  {
    case ButtonDelete:
      // The selection is asked for again at this point, since the index argument belongs to the
      // browser and is -1 when the menu was opened from the playlist.
      DeleteItem(GetCurrentPlaylistItem());
      return true;
    case ButtonMoveUp:
      MoveItem(GetCurrentPlaylistItem(), -1);
      return true;
    case ButtonMoveDown:
      MoveItem(GetCurrentPlaylistItem(), 1);
      return true;
    case ButtonSave:
      OnSavePlaylist();
      return true;
    case ButtonLoad:
      OnLoadPlaylist();
      return true;
    case ButtonClear:
      ClearPlaylist();
      return true;
    default:
      // The queue entry offered in GetContextButtons has no case here and is passed on with the
      // index of the browser item.
      return CGUIWindowMusicBase::OnContextButton(index, button);
  }
}
