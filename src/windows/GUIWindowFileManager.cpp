/*
 * Runs a two-pane file browser in which items are opened, marked, copied, moved, renamed, deleted,
 * measured and put into new folders. User actions and window messages end in Update, which lists a
 * folder into m_vecItems, records the way back in m_history and m_parentPath, then sorts and binds
 * the list to its control. m_Directory holds where a pane stands: "?" means not chosen yet, an
 * empty path is the root listing of sources. File operations work on the marked items, so an
 * unmarked cursor item is marked for a moment before one starts. Copy, move and delete run as
 * queued background jobs, and OnJobComplete reports failures and asks for a refresh through the
 * messenger.
 */
#include "windows/GUIWindowFileManager.h"

#include "application/lib/ApplicationMessenger.h"
#include "core/LocalizedFormat.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "dialogs/GUIDialogContextMenu.h"
#include "dialogs/GUIDialogMediaSource.h"
#include "dialogs/GUIDialogOK.h"
#include "dialogs/GUIDialogProgress.h"
#include "dialogs/GUIDialogYesNo.h"
#include "filesystem/Directory.h"
#include "filesystem/FileDirectoryFactory.h"
#include "filesystem/IDirectory.h"
#include "filesystem/library/Favourites.h"
#include "filesystem/protocols/ScriptInvocationServices.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "filesystem/protocols/ZipManager.h"
#include "filesystem/util/Util.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/engine/KeyboardDialogs.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/ContextMenuManager.h"
#include "gui/windows/lib/GUIPassword.h"
#include "input/lib/Action.h"
#include "input/manager/InputManager.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/MediaSource.h"
#include "jobs/JobManager.h"
#include "jobs/services/FileOperationJob.h"
#include "jobs/services/FileUtils.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "platform/win32/MediaManager.h"
#include "player/selection/PlayerCoreFactory.h"
#include "playlists/PlayList.h"
#include "playlists/PlaylistLoaderFactory.h"
#include "playlists/PlaylistPlayerServices.h"
#include "settings/MediaSourceSettings.h"
#include "settings/Settings.h"
#include "windows/FileManagerServices.h"
#include "windows/GUIMediaWindow.h"
#include "windows/MediaWindowServices.h"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Pane 0 is the left list and pane 1 the right one. Controls come in neighbouring pairs, so base
// plus pane gives the id: 20 or 21 for lists, 12 or 13 for counts, 101 or 102 for paths.
// Renumbering one of a pair breaks that sum.
constexpr int ControlLeftList = 20;
constexpr int ControlRightList = 21;
constexpr int ControlCountLeft = 12;
constexpr int ControlPathLeft = 101;
constexpr int DriveTypeDvd = 2;
constexpr int DriveTypeRemote = 4;
constexpr int PvrStarted = 5;

// Ids that GetContextButtons puts into the menu and ShowContextMenu switches on. A result outside
// this set, such as a dismissed menu, lands in the default case and does nothing.
enum Button : int
{
  ButtonSelectAll = 1,
  ButtonFavourite = 2,
  ButtonPlayWith = 3,
  ButtonRename = 4,
  ButtonDelete = 5,
  ButtonCopy = 6,
  ButtonMove = 7,
  ButtonNewFolder = 8,
  ButtonFolderSize = 9,
  ButtonGoToRoot = 11,
  ButtonSwitchMedia = 12,
  ButtonCancelJobs = 13,
};

std::string Localized(int id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(static_cast<uint32_t>(id));
}

// A missing list becomes an empty one, so callers need no null check. The result is a copy: later
// changes to the settings reach m_rootDir only when SetSources runs again.
std::vector<CMediaSource> FileSources()
{
  const MediaSourceList* sources = CMediaSourceSettings::Get().GetSources("files");
  return sources != nullptr ? *sources : std::vector<CMediaSource>();
}

// Local folders ask the kernel; other protocols have no read-only state
// beyond what their writability says.
bool IsReadOnlyFolder(const CFileItem& folder)
{
  const std::string& path = folder.GetPath();
  // An empty path is the root listing, which has no folder behind it to write into.
  if (path.empty())
    return true;
  if (PathUtils::IsHD(path))
  {
    // The mode bits too: root may write anywhere, yet a folder nobody may
    // write is meant to stay as it is. A special:// folder is asked about
    // where it really lies.
    const std::string local = CSpecialPaths::TranslatePath(path);
    // A folder that cannot be examined counts as read-only, so nothing is offered that would write
    // there.
    struct stat info = {};
    if (stat(local.c_str(), &info) != 0)
      return true;
    // Mode 0555 & 0222 is 0, which is read-only even for root. Mode 0755 & 0222 leaves 0200, so
    // access() then decides for the current user.
    return (info.st_mode & 0222) == 0 || access(local.c_str(), W_OK) != 0;
  }
  return !CUtil::SupportsWriteFileOperations(path);
}

// The failure dialog of a finished job, carried to the GUI thread.
struct JobFailure
{
  // The callback record lives inside the object it points back to, so one allocation keeps both
  // valid until Show runs.
  MIVO::MESSAGING::AppMessageCallback call;
  int heading = 0;
  int line = 0;

  static void Show(void* self)
  {
    // Takes over the object posted by OnJobComplete and frees it once the dialog has closed.
    std::unique_ptr<JobFailure> failure(static_cast<JobFailure*>(self));
    CGUIDialogOK::ShowAndGetInput(CVariant(failure->heading), CVariant(failure->line),
                                  CVariant(16200), CVariant(0));
  }
};

} // namespace

CGUIWindowFileManager::CGUIWindowFileManager()
    : CGUIWindow(WindowFileManager, "FileManager.xml"), CJobQueue(false, 2, JobPriority::Low)
{
  SetLoadType(KEEP_IN_MEMORY);
  for (int pane = 0; pane < 2; ++pane)
  {
    // The window owns both lists and both folder items for its whole life. Later code empties or
    // changes them but does not replace them, so the pointer BindPane hands to a list control
    // stays good.
    m_vecItems[pane] = new CFileItemList;
    // "?": no folder chosen yet. Set as is: the folder constructor would
    // add a separator.
    m_Directory[pane] = new CFileItem();
    m_Directory[pane]->SetPath("?");
    m_Directory[pane]->m_bIsFolder = true;
  }
}

CGUIWindowFileManager::~CGUIWindowFileManager()
{
  // The jobs call back into this object; they stop before it goes.
  CancelJobs();
  for (int pane = 0; pane < 2; ++pane)
  {
    delete m_Directory[pane];
    delete m_vecItems[pane];
  }
}

void CGUIWindowFileManager::SetSources()
{
  m_rootDir.SetSources(FileSources());
}

// Gives 0 or 1 for the focused list (21 - 20 = 1) and -1 when focus is elsewhere. Callers that
// need some pane turn -1 into the left one.
int CGUIWindowFileManager::FocusedPane()
{
  const int focused = GetFocusedControlID();
  if (focused == ControlLeftList || focused == ControlRightList)
    return focused - ControlLeftList;
  return -1;
}

bool CGUIWindowFileManager::OnAction(const CAction& action)
{
  const int pane = FocusedPane();
  if (pane >= 0)
  {
    const int id = action.GetID();
    // With no item there is nothing to build a menu for, so the action ends here.
    if (id == ActionContextMenu && m_vecItems[pane]->IsEmpty())
      return true;
    if (id == ActionParentDir)
    {
      GoParent(pane);
      return true;
    }
    // Back climbs one folder at a time. At the root it is left to the base class, so the user can
    // get out of the window.
    if (id == ActionNavBack && !m_vecItems[pane]->IsVirtualDirectoryRoot() &&
        !m_Directory[pane]->IsVirtualDirectoryRoot())
    {
      GoParent(pane);
      return true;
    }
    if (id == ActionPlay)
    {
      // Play has a meaning of its own here just for a disc; for other items the action goes on to
      // the base class.
      const int cursor = GetCursor(pane);
      if (cursor >= 0 && m_vecItems[pane]->Get(cursor)->IsDVD())
        return GetServices<MediaWindowServices>()->playDisc(
            m_vecItems[pane]->Get(cursor)->GetPath());
    }
    if (id == ActionDeleteItem || id == ActionCopyItem || id == ActionMoveItem ||
        id == ActionRenameItem)
    {
      // Delete and rename change this pane and need it writable, while copy and move have checks
      // that look at the other pane as well. A refused action still counts as handled.
      const bool allowed = id == ActionCopyItem   ? CanCopy(pane)
                           : id == ActionMoveItem ? CanMove(pane)
                                                  : CanChangePane(pane);
      if (!allowed)
        return true;
      // With nothing marked, the cursor item gets a temporary mark so the marked-item methods can
      // work on it.
      int cursor = -1;
      const bool markedCursor = MarkCursorItem(pane, cursor);
      if (id == ActionDeleteItem)
        DeleteMarked(pane);
      else if (id == ActionCopyItem)
        CopyMarked(pane);
      else if (id == ActionMoveItem)
        MoveMarked(pane);
      else
        RenameMarked(pane);
      // The temporary mark comes off again. RenameMarked has rebuilt the listing by now and it may
      // be shorter, hence the new range check.
      if (markedCursor && cursor >= 0 && cursor < m_vecItems[pane]->Size())
        m_vecItems[pane]->Get(cursor)->Select(false);
      return true;
    }
  }
  return CGUIWindow::OnAction(action);
}

bool CGUIWindowFileManager::OnBackAction()
{
  CGUIWindowManager::GetInstance().PreviousWindow();
  return true;
}

bool CGUIWindowFileManager::OnMessage(CGUIMessage& message)
{
  switch (message.GetMessage())
  {
    case GuiMsgNotifyAll:
    {
      const int what = message.GetParam1();
      if (what == GuiMsgResetFolders)
      {
        // Back to "not chosen": the next opening sends the left pane to the default source and the
        // right pane to the root.
        for (CFileItem* folder : m_Directory)
        {
          folder->SetPath("?");
          folder->m_bIsFolder = true;
        }
        return true;
      }
      if (what == GuiMsgRemovedMedia || what == GuiMsgUpdateSources)
      {
        for (int pane = 0; pane < 2; ++pane)
        {
          if (m_Directory[pane]->IsVirtualDirectoryRoot())
          {
            // A hidden window can skip this, because OnInitWindow lists both panes again when it
            // opens.
            if (!IsActive())
              continue;
            // Listing the root picks a selection from the history, so the cursor position is read
            // first and put back afterwards.
            const int cursor = GetCursor(pane);
            Update(pane, "");
            CGUIMessage select(GuiMsgItemSelect, GetID(), ControlLeftList + pane, cursor);
            OnMessage(select);
          }
          else if (what == GuiMsgRemovedMedia && m_Directory[pane]->IsRemovable() &&
                   !m_rootDir.IsInSource(m_Directory[pane]->GetPath()))
          {
            // The folder went away with its medium, so the pane falls back to the root. A hidden
            // window just notes the path, and the listing follows when it opens.
            if (IsActive())
              Update(pane, "");
            else
              m_Directory[pane]->SetPath("");
          }
        }
        return true;
      }
      if (what == GuiMsgUpdate)
      {
        if (IsActive())
          RefreshBoth();
        return true;
      }
      break;
    }
    case GuiMsgGestureNotify:
    case GuiMsgUnfocusAll:
      return true;
    // The four sums rely on the playback messages having consecutive ids.
    case GuiMsgPlaylistChanged:
    case GuiMsgPlaybackStarted:
    case GuiMsgPlaybackStarted + 1:
    case GuiMsgPlaybackStarted + 2:
    case GuiMsgPlaybackStarted + 3:
    case GuiMsgPlaybackStarted + 4:
    case GuiMsgPlaylistplayerStopped:
    {
      // None of the notification branches above takes GuiMsgRefreshList, so this nested call
      // passes through to the base class. The playback message itself follows it there after the
      // break.
      CGUIMessage refresh(GuiMsgNotifyAll, GetID(), 0, GuiMsgRefreshList);
      OnMessage(refresh);
      break;
    }
    case GuiMsgWindowDeinit:
    {
      // The base class closes the window before the items go. The paths in m_Directory stay, which
      // is how the next opening finds the same folders.
      CGUIWindow::OnMessage(message);
      ClearPane(0);
      ClearPane(1);
      return true;
    }
    case GuiMsgWindowInit:
    {
      // Has to come before the base class handles the message, since the paths chosen here are the
      // ones OnInitWindow lists.
      OpenStartPath(message.GetStringParam(0));
      std::vector<std::string> params;
      for (size_t i = 0; i < message.GetNumStringParams(); ++i)
        params.push_back(message.GetStringParam(i));
      // The start path has been used up. It is blanked instead of removed so that the parameters
      // after it keep their positions.
      if (!params.empty())
        params[0].clear();
      message.SetStringParams(params);
      return CGUIWindow::OnMessage(message);
    }
    case GuiMsgClicked:
    {
      const int control = message.GetSenderId();
      if (control != ControlLeftList && control != ControlRightList)
        break;
      const int pane = control - ControlLeftList;
      const int cursor = GetCursor(pane);
      const int action = message.GetParam1();
      if (action == ActionSelectItem || action == ActionMouseDoubleClick)
        OnClick(pane, cursor);
      else if (action == ActionHighlightItem || action == ActionMouseLeftClick)
      {
        ToggleMark(pane, cursor);
        // Without a mouse the cursor steps on after a mark, from 4 to 5 for instance, so repeated
        // presses mark a run of items. A mouse click leaves it where the user pointed.
        if (!CInputManager::GetInstance().IsMouseActive())
          CGUIWindowManager::GetInstance().SendMessage(GuiMsgItemSelect, GetID(), control,
                                                       cursor + 1);
      }
      else if (action == ActionMouseRightClick || action == ActionContextMenu)
        ShowContextMenu(pane, cursor);
      break;
    }
    default:
      break;
  }
  return CGUIWindow::OnMessage(message);
}

// Chooses the left pane's folder: a requested path wins, then the default source if the pane is
// still at "?". Otherwise path stays empty, the block below is skipped and the folder from the
// last visit is kept.
void CGUIWindowFileManager::OpenStartPath(const std::string& requested)
{
  SetSources();
  std::string path = requested;
  if (!path.empty())
    CLog::Log(LOGINFO, "Attempting to quickpath to: %s", CURL::GetRedacted(path).c_str());
  else if (m_Directory[0]->GetPath() == "?")
  {
    path = CMediaSourceSettings::Get().GetDefaultSource("files");
    m_Directory[0]->SetPath(path);
    CLog::Log(LOGINFO, "Attempting to default to: %s", CURL::GetRedacted(path).c_str());
  }

  if (!path.empty())
  {
    if (TextUtils::EqualsNoCase(path, "$ROOT"))
    {
      m_Directory[0]->SetPath("");
      CLog::Log(LOGINFO, "  Success! Opening root listing.");
    }
    else
    {
      // Starting from the root means that a path matching no source leaves the pane there.
      m_Directory[0]->SetPath("");
      std::vector<CMediaSource> sources;
      m_rootDir.GetSources(sources);
      bool isSourceName = false;
      const int index = CUtil::GetMatchingSource(path, sources, isSourceName);
      if (index < 0)
      {
        CLog::Log(LOGERROR, "  Failed! Destination parameter (%s) does not match a valid share!",
                  CURL::GetRedacted(path).c_str());
      }
      else
      {
        std::string folder = path;
        // The request may be the name of a source instead of a path; the name is then exchanged
        // for the path that source stands for.
        if (isSourceName && index < static_cast<int>(sources.size()))
          folder = sources[index].path;
        PathUtils::RemoveSlashAtEnd(folder);
        // Set before Update on purpose to be aware of: old and new path are then equal inside it,
        // so a failure leads to the root and not back to an earlier folder.
        m_Directory[0]->SetPath(folder);
        CLog::Log(LOGINFO, "  Success! Opened destination path: %s",
                  CURL::GetRedacted(path).c_str());
        // The result is kept for OnInitWindow, which shows the error once the window has been
        // initialised.
        m_startPathOpened = Update(0, folder);
        if (!m_startPathOpened)
          m_failedStartPath = m_Directory[0]->GetPath();
      }
    }
  }

  if (m_Directory[1]->GetPath() == "?")
    m_Directory[1]->SetPath("");
}

// Lists both panes first, then lets the base class initialise, and shows errors last. A failed
// start path is reported in place of the left pane's own result, so the left pane raises one
// dialog at most.
void CGUIWindowFileManager::OnInitWindow()
{
  const bool left = Update(0, m_Directory[0]->GetPath());
  const bool right = Update(1, m_Directory[1]->GetPath());
  CGUIWindow::OnInitWindow();
  if (!m_startPathOpened)
  {
    // Reset at once, so that the same failure is not reported again at the next opening.
    m_startPathOpened = true;
    ReportShareError(CFileItem(m_failedStartPath, true));
    Update(0, "");
  }
  else if (!left)
    ReportShareError(*m_Directory[0]);
  if (!right)
    ReportShareError(*m_Directory[1]);
}

// Lists into the caller's items and leaves the pane's own list and path alone. Update uses it to
// find out whether the previous folder can still be opened.
bool CGUIWindowFileManager::ListDirectory(int, const std::string& path, CFileItemList& items)
{
  items.Clear();
  return m_rootDir.GetDirectory(CURL(path), items, false);
}

// Returns true only if the requested folder was listed. After false the pane is not at that
// folder: it stands at the previous one or has been sent to the root, so callers have just the
// error left to report.
bool CGUIWindowFileManager::Update(int pane, const std::string& newPath)
{
  // A copy: callers pass the pane's own parent path, which this changes.
  const std::string path = newPath;
  const int cursor = GetCursor(pane);
  std::string selected;
  // The item under the cursor is remembered for the folder being left. Entering "/media/tv/" from
  // "/media" stores "/media/tv", and the cursor finds it again on return. The parent entry is not
  // worth remembering.
  if (cursor >= 0 && !m_vecItems[pane]->Get(cursor)->IsParentFolder())
    selected = HistoryKey(*m_vecItems[pane]->Get(cursor));
  const std::string oldPath = m_Directory[pane]->GetPath();
  m_history[pane].SetSelectedItem(selected, oldPath);
  m_Directory[pane]->SetPath(path);

  // Items are read into a local list, so a failure leaves what the pane shows untouched.
  CFileItemList items;
  if (!m_rootDir.GetDirectory(CURL(path), items, true))
  {
    // If the old folder still opens, restoring its path is enough, since its items are still in
    // place. Otherwise the root is listed; that call has an empty path and so cannot recurse
    // further.
    CFileItemList check;
    if (path != oldPath && ListDirectory(pane, oldPath, check))
      m_Directory[pane]->SetPath(oldPath);
    else if (!path.empty())
      Update(pane, "");
    return false;
  }

  m_history[pane].SetSelectedItem(selected, oldPath);
  ClearPane(pane);
  m_vecItems[pane]->Append(items);
  m_vecItems[pane]->SetPath(items.GetPath());
  const std::string parent = PathUtils::GetParentPath(path);
  const bool isSource = m_rootDir.IsSource(path);
  const CSettings& settings = CSettings::Get();

  // An empty root gets the add entry even when the setting is off, as there would be nothing else
  // to add a first source with. Likewise an empty folder gets its ".." entry below regardless of
  // the setting.
  if (path.empty() && (m_vecItems[pane]->IsEmpty() ||
                       settings.GetBool(CSettings::SETTING_FILELISTS_SHOWADDSOURCEBUTTONS)))
  {
    // Set as is: the folder constructor's separator would make the path
    // "add/", which a click no longer knows and tries to list.
    auto add = std::make_shared<CFileItem>();
    add->SetPath("add");
    add->m_bIsFolder = true;
    add->SetLabel(Localized(1026));
    add->SetIconImage("DefaultAddSource.png");
    add->SetLabelPreformatted(true);
    add->m_specialSort = SortSpecialOnBottom;
    m_vecItems[pane]->Add(add);
  }
  else if (!path.empty() &&
           (items.IsEmpty() || settings.GetBool(CSettings::SETTING_FILELISTS_SHOWPARENTDIRITEMS)))
  {
    auto up = std::make_shared<CFileItem>("..");
    // Above a source lies the root listing and not the parent folder on disk, so going up does not
    // leave the configured sources.
    up->SetPath(isSource ? "" : parent);
    up->m_bIsFolder = true;
    up->m_bIsShareOrDrive = false;
    m_vecItems[pane]->AddFront(up, 0);
  }
  // Kept apart from the ".." entry, so GoParent works when that entry is hidden.
  m_parentPath[pane] = isSource ? "" : parent;

  if (path.empty())
  {
    auto profile = std::make_shared<CFileItem>("special://profile/", true);
    profile->SetLabel(Localized(20070));
    profile->SetArt("thumb", "DefaultFolder.png");
    profile->SetLabelPreformatted(true);
    m_vecItems[pane]->Add(profile);
  }

  for (int i = 0; i < m_vecItems[pane]->Size(); ++i)
  {
    const CFileItemPtr item = m_vecItems[pane]->Get(i);
    // A local .tbn file is an image in itself and serves as its own thumbnail.
    if (PathUtils::IsHD(item->GetPath()) && PathUtils::HasExtension(item->GetPath(), ".tbn"))
      item->SetArt("thumb", item->GetPath());
  }
  m_vecItems[pane]->FillInDefaultIcons();
  // Sorting has to precede the search below, because the index found there is a position in the
  // sorted list.
  SortPane(pane);
  UpdatePathLabels();

  const std::string& remembered = m_history[pane].GetSelectedItem(path);
  // With no remembered item in the listing, the first entry is selected.
  int select = 0;
  for (int i = 0; i < m_vecItems[pane]->Size(); ++i)
  {
    if (HistoryKey(*m_vecItems[pane]->Get(i)) == remembered)
    {
      select = i;
      break;
    }
  }
  BindPane(pane, select);
  return true;
}

// Fills in the size column before sorting by label. Folders of unknown size and the add entry show
// a blank there, not a zero.
void CGUIWindowFileManager::SortPane(int pane)
{
  CFileItemList& listing = *m_vecItems[pane];
  for (int i = 0; i < listing.Size(); ++i)
  {
    const CFileItemPtr item = listing.Get(i);
    if ((item->m_bIsFolder && item->m_dwSize == 0) || PathUtils::PathEquals(item->GetPath(), "add"))
    {
      if (!item->GetLabel2().empty())
        item->SetLabel2("");
    }
    else
      item->SetFileSizeLabel();

    if (!item->m_bIsShareOrDrive)
      continue;
    if (PathUtils::IsHD(item->GetPath()))
    {
      // The error_code form does not throw, so a drive that cannot be queried keeps its listed
      // label. On success m_dwSize holds the free space of the drive, not the size of its
      // contents.
      std::error_code error;
      const std::filesystem::space_info space = std::filesystem::space(item->GetPath(), error);
      if (!error)
      {
        item->m_dwSize = static_cast<int64_t>(space.available);
        item->SetLabel2(TextUtils::SizeToString(item->m_dwSize));
      }
    }
    // A disc's total size needs a size the disc information does not keep
    // yet; the item stays as listed.
  }
  listing.Sort(SortByLabel, SortOrderAscending);
}

void CGUIWindowFileManager::UpdatePathLabels()
{
  for (int pane = 0; pane < 2; ++pane)
  {
    const std::string& path = m_Directory[pane]->GetPath();
    CGUIMessage label(GuiMsgLabelSet, GetID(), ControlPathLeft + pane);
    // User name and password in an address are kept off the screen; an empty path gets the text
    // for the root.
    label.SetLabel(path.empty() ? Localized(20108) : CURL(path).GetWithoutUserDetails());
    OnMessage(label);
  }
  UpdateCountLabels();
}

// Counts leave out the ".." entry. With 5 items and two marked ones of 1000 and 500 bytes, the
// label starts "2/5" and ends with the text for 1500 bytes. A folder adds whatever its m_dwSize
// holds, so measuring it changes the sum at the next update.
void CGUIWindowFileManager::UpdateCountLabels()
{
  for (int pane = 0; pane < 2; ++pane)
  {
    int count = 0;
    int marked = 0;
    int64_t markedSize = 0;
    for (int i = 0; i < m_vecItems[pane]->Size(); ++i)
    {
      const CFileItemPtr item = m_vecItems[pane]->Get(i);
      if (item->IsParentFolder())
        continue;
      ++count;
      if (item->IsSelected())
      {
        ++marked;
        markedSize += item->m_dwSize;
      }
    }
    CGUIMessage label(GuiMsgLabelSet, GetID(), ControlCountLeft + pane);
    if (marked == 0)
      label.SetLabel(CLocalizedFormat::ItemCount(count));
    else
      label.SetLabel(TextUtils::Format("%i/%i %s (%s)", marked, count, Localized(127).c_str(),
                                       TextUtils::SizeToString(markedSize).c_str()));
    OnMessage(label);
  }
}

// Builds the text by which Update recognises an item after the folder has been listed anew. Both
// storing and searching must go through here, or the two sides would not match.
std::string CGUIWindowFileManager::HistoryKey(const CFileItem& item)
{
  std::string key;
  if (item.m_bIsShareOrDrive && item.m_iDriveType == DriveTypeDvd)
  {
    // The part in brackets is dropped, so "D: (Movie)" becomes "D: ()" and the drive is still
    // recognised after a change of disc.
    key = item.GetLabel();
    const size_t open = key.find('(');
    const size_t close = key.rfind(')');
    if (open != std::string::npos && close != std::string::npos && open < close)
      key.erase(open + 1, close - open - 1);
    return key;
  }
  if (item.m_bIsShareOrDrive)
    key = item.GetLabel() + item.GetPath();
  else
    key = item.GetPath();
  // The same folder can be written with or without a closing separator; both forms must give one
  // key.
  PathUtils::RemoveSlashAtEnd(key);
  return key;
}

void CGUIWindowFileManager::ClearPane(int pane)
{
  // The control is told to reset before the items it was bound to are cleared.
  CGUIWindowManager::GetInstance().SendMessage(GuiMsgLabelReset, GetID(), ControlLeftList + pane);
  m_vecItems[pane]->Clear();
}

// Hands the control a pointer to the pane's list, not a list of its own to keep, so later changes
// to the list go through ClearPane or another bind.
void CGUIWindowFileManager::BindPane(int pane, int cursor)
{
  CGUIMessage bind(GuiMsgLabelBind, GetID(), ControlLeftList + pane, cursor, 0, m_vecItems[pane]);
  CGUIWindowManager::GetInstance().SendMessage(bind);
}

// The list control answers by filling in the message's first parameter. The result is -1 for a bad
// pane number, an empty pane or an unanswered message, and callers have to expect it.
int CGUIWindowFileManager::GetCursor(int pane)
{
  if (pane < 0 || pane > 1 || m_vecItems[pane]->IsEmpty())
    return -1;
  CGUIMessage selected(GuiMsgItemSelected, GetID(), ControlLeftList + pane);
  if (!OnMessage(selected))
    return -1;
  return selected.GetParam1();
}

void CGUIWindowFileManager::GoParent(int pane)
{
  const CURL url(m_Directory[pane]->GetPath());
  // An empty file name inside a zip address is the top of the archive. Going up from there leaves
  // the archive, so the zip manager drops it; moving between folders inside does not.
  if (url.GetProtocol() == "zip" && url.GetFileName().empty())
    CZipManager::GetInstance().DropArchive(m_Directory[pane]->GetPath());
  Update(pane, m_parentPath[pane]);
}

void CGUIWindowFileManager::RefreshPane(int pane)
{
  // Read before Update, which rebuilds the list and sets a selection of its own.
  int cursor = GetCursor(pane);
  Update(pane, m_Directory[pane]->GetPath());
  while (cursor > m_vecItems[pane]->Size())
    --cursor;
  CGUIMessage select(GuiMsgItemSelect, GetID(), ControlLeftList + pane, cursor);
  OnMessage(select);
}

void CGUIWindowFileManager::RefreshBoth()
{
  // Both panes are listed again, but the cursor is restored by position just in the focused pane,
  // or in the left one if neither has focus.
  const int pane = std::max(FocusedPane(), 0);
  int cursor = GetCursor(pane);
  Update(0, m_Directory[0]->GetPath());
  Update(1, m_Directory[1]->GetPath());
  while (cursor > m_vecItems[pane]->Size())
    --cursor;
  CGUIMessage select(GuiMsgItemSelect, GetID(), ControlLeftList + pane, cursor);
  OnMessage(select);
}

void CGUIWindowFileManager::OnClick(int pane, int index)
{
  // Also turns away the -1 that GetCursor gives for an empty pane.
  if (pane < 0 || pane > 1 || index < 0 || index >= m_vecItems[pane]->Size())
    return;
  // Holding the shared pointer matters: Update clears the pane's list, yet the item is still
  // needed afterwards for the error report.
  CFileItemPtr item = m_vecItems[pane]->Get(index);

  // Path and label are both compared, so that a real entry whose path happens to be "add" is not
  // taken for the button.
  if (item->GetPath() == "add" && item->GetLabel() == Localized(1026))
  {
    if (CGUIDialogMediaSource::ShowAndAddMediaSource("files"))
    {
      SetSources();
      Update(0, m_Directory[0]->GetPath());
      Update(1, m_Directory[1]->GetPath());
    }
    return;
  }

  // Some files can be browsed like folders. If a handler can be created, the item is turned into a
  // folder and takes the folder route below.
  if (!item->m_bIsFolder && XFILE::CFileDirectoryFactory::IsFileFolder(*item, 255))
  {
    std::unique_ptr<XFILE::IFileDirectory> folder(
        XFILE::CFileDirectoryFactory::Create(item->GetURL(), item.get(), ""));
    if (folder != nullptr)
      item->m_bIsFolder = true;
  }

  if (item->m_bIsFolder)
  {
    if (item->m_bIsShareOrDrive)
    {
      // The lock comes before the check of disc or network, so a locked source is not probed. A
      // refusal refreshes both panes and opens nothing.
      if (!g_passwordManager.IsItemUnlocked(item.get(), "files"))
      {
        RefreshBoth();
        return;
      }
      if (!CheckDiscOrNetwork(item->GetPath(), item->m_iDriveType))
        return;
    }
    if (!Update(pane, item->GetPath()))
      ReportShareError(*item);
    return;
  }

  const std::string& path = item->GetPath();
  if (PathUtils::IsZIP(path) || item->IsCBZ() || PathUtils::IsRAR(path) || item->IsCBR())
  {
    // Comic archives follow their container: .cbz opens as zip and .cbr as rar. The archive is
    // then listed in the pane as a folder.
    const bool zip = PathUtils::IsZIP(path) || item->IsCBZ();
    const CURL archive = PathUtils::CreateArchivePath(zip ? "zip" : "rar", item->GetURL(), "");
    Update(pane, archive.Get());
    return;
  }
  StartItem(item);
}

// The first matching kind decides, with playlists tested ahead of audio and video so that their
// entries are loaded. An item of no known kind is ignored without a message.
void CGUIWindowFileManager::StartItem(const std::shared_ptr<CFileItem>& item)
{
  if (PLAYLIST::CPlaylistLoaderFactory::IsPlaylist(*item))
  {
    CFileItem file(item->GetPath(), false);
    std::unique_ptr<PLAYLIST::CPlayList> playlist(PLAYLIST::CPlaylistLoaderFactory::Create(file));
    if (playlist == nullptr)
      return;
    if (!playlist->Load(item->GetPath()))
    {
      CGUIDialogOK::ShowAndGetInput(CVariant(6), CVariant(477));
      return;
    }
    GetServices<FileManagerServices>()->startPlaylist(item->GetPath(), *playlist, 0);
    return;
  }
  if (item->IsAudio() || item->IsVideo())
  {
    GetServices<PlaylistPlayerServices>()->playFile(*item, false);
    return;
  }
  if (item->IsPythonScript())
  {
    GetServices<ScriptInvocationServices>()->executeAsync(item->GetPath(), nullptr, {});
    return;
  }
  if (item->IsPicture())
  {
    const auto playback = GetServices<PlaylistPlayerServices>();
    // A running video gives way to the picture, while music plays on.
    if (playback->isPlaying() && playback->hasVideo())
      playback->stopPlaying();
    GetServices<FileManagerServices>()->showPicture(*item);
  }
}

// Checks that a source can be reached before it is listed, and tells the user itself when it
// returns false. Drive types other than disc and remote pass unchecked.
bool CGUIWindowFileManager::CheckDiscOrNetwork(const std::string& path, int driveType)
{
  if (driveType == DriveTypeDvd)
  {
    CMediaManager& media = CMediaManager::GetInstance();
    // An open tray and an empty drive are treated alike: whatever is not a closed drive with a
    // medium counts as no disc.
    if (media.GetDriveStatus(path) != CMediaManager::DRIVE_CLOSED_MEDIA_PRESENT)
    {
      CGUIDialogOK::ShowAndGetInput(CVariant(218), CVariant(219));
      // The root is listed again and the cursor goes back to its old position, so the user can
      // retry after inserting a disc.
      const int pane = std::max(FocusedPane(), 0);
      const int cursor = GetCursor(pane);
      Update(pane, "");
      CGUIMessage select(GuiMsgItemSelect, GetID(), ControlLeftList + pane, cursor);
      OnMessage(select);
      return false;
    }
  }
  else if (driveType == DriveTypeRemote && !GetServices<MediaWindowServices>()->isNetworkUp())
  {
    CGUIDialogOK::ShowAndGetInput(CVariant(220), CVariant(221));
    return false;
  }
  return true;
}

void CGUIWindowFileManager::ReportShareError(const CFileItem& item)
{
  const CURL url(item.GetPath());
  int text = 15300;
  // An smb address without a host stands for the network as a whole, not for one server, and has
  // its own text. It is tested first because the remote test would otherwise be next to judge it.
  if (url.GetProtocol() == "smb" && url.GetHostName().empty())
    text = 15303;
  else if (item.m_iDriveType == DriveTypeRemote || PathUtils::IsRemote(item.GetPath()))
    text = 15301;
  CGUIDialogOK::ShowAndGetInput(CVariant(220), CVariant(text));
}

void CGUIWindowFileManager::ToggleMark(int pane, int index)
{
  if (pane < 0 || pane > 1 || index < 0 || index >= m_vecItems[pane]->Size())
    return;
  const CFileItemPtr item = m_vecItems[pane]->Get(index);
  // Sources and the ".." entry cannot be marked this way, which keeps them out of copy, move and
  // delete.
  if (!item->m_bIsShareOrDrive && !item->IsParentFolder())
    item->Select(!item->IsSelected());
  UpdateCountLabels();
}

// Leaves the count labels alone; the caller updates them. Unlike ToggleMark it does not pass over
// sources, but its menu entry is not offered in the root listing.
void CGUIWindowFileManager::MarkAll(int pane)
{
  for (int i = 0; i < m_vecItems[pane]->Size(); ++i)
  {
    const CFileItemPtr item = m_vecItems[pane]->Get(i);
    if (!item->IsParentFolder())
      item->Select(true);
  }
}

int CGUIWindowFileManager::CountMarked(int pane) const
{
  int marked = 0;
  for (int i = 0; i < m_vecItems[pane]->Size(); ++i)
    if (m_vecItems[pane]->Get(i)->IsSelected())
      ++marked;
  return marked;
}

// Marks the cursor item if nothing is marked yet. True obliges the caller to take the mark off
// later. The cursor argument is overwritten in either case, with -1 for an empty pane.
bool CGUIWindowFileManager::MarkCursorItem(int pane, int& cursor)
{
  cursor = GetCursor(pane);
  if (cursor < 0 || cursor >= m_vecItems[pane]->Size() || CountMarked(pane) > 0)
    return false;
  const CFileItemPtr item = m_vecItems[pane]->Get(cursor);
  if (item->IsParentFolder())
    return false;
  item->Select(true);
  return true;
}

// Needed for changes inside the pane's own folder. The root is a list of sources, not a folder,
// and so is refused.
bool CGUIWindowFileManager::CanChangePane(int pane) const
{
  const CFileItem& folder = *m_Directory[pane];
  if (folder.IsVirtualDirectoryRoot() || folder.IsParentFolder() || folder.m_bIsShareOrDrive)
    return false;
  return CUtil::SupportsWriteFileOperations(folder.GetPath());
}

bool CGUIWindowFileManager::CanCopy(int pane) const
{
  // 1 - pane is the opposite pane: 0 gives 1 and 1 gives 0. Copying writes there, so that folder
  // must be writable, while the source pane merely has to show a real folder.
  const CFileItem& other = *m_Directory[1 - pane];
  if (PathUtils::IsVideoDb(m_Directory[pane]->GetPath()) ||
      m_Directory[pane]->IsVirtualDirectoryRoot() || other.IsVirtualDirectoryRoot())
    return false;
  return !IsReadOnlyFolder(other);
}

bool CGUIWindowFileManager::CanMove(int) const
{
  if (!CanChangePane(0))
    return false;
  return !m_Directory[1]->IsVirtualDirectoryRoot() && !IsReadOnlyFolder(*m_Directory[1]);
}

// Asks for confirmation with the first two text ids, then queues the work. The last two ids travel
// with the job for the failure dialog. True means that the job was accepted, not that the files
// have been handled; that is known in OnJobComplete.
bool CGUIWindowFileManager::QueueJob(int pane, int kind, int heading, int text,
                                     const std::string& destination, int jobHeading, int jobLine)
{
  if (!CGUIDialogYesNo::ShowAndGetInput(CVariant(heading), CVariant(text)))
    return false;
  // The listing is handed over with its marks, so they must be set before this point.
  auto* job = new CFileOperationJob(static_cast<CFileOperationJob::FileOperationKind>(kind),
                                    *m_vecItems[pane], destination, true, jobHeading, jobLine);
  return AddJob(job);
}

bool CGUIWindowFileManager::CopyMarked(int pane)
{
  return QueueJob(pane, CFileOperationJob::Copy, 120, 123, m_Directory[1 - pane]->GetPath(), 16201,
                  16202);
}

bool CGUIWindowFileManager::MoveMarked(int pane)
{
  return QueueJob(pane, CFileOperationJob::Move, 121, 124, m_Directory[1 - pane]->GetPath(), 16203,
                  16204);
}

bool CGUIWindowFileManager::DeleteMarked(int pane)
{
  // A delete has no target, so the pane's own folder fills the destination argument.
  return QueueJob(pane, CFileOperationJob::Delete, 122, 125, m_Directory[pane]->GetPath(), 16205,
                  16206);
}

// Renames the first marked item in list order and leaves other marked ones as they are.
void CGUIWindowFileManager::RenameMarked(int pane)
{
  std::string path;
  for (int i = 0; i < m_vecItems[pane]->Size(); ++i)
  {
    if (m_vecItems[pane]->Get(i)->IsSelected())
    {
      path = m_vecItems[pane]->Get(i)->GetPath();
      break;
    }
  }
  CFileUtils::RenameFile(path);
  RefreshPane(pane);
}

void CGUIWindowFileManager::CreateFolder(int pane)
{
  std::string name;
  if (!CKeyboardDialogs::ShowAndGetInput(name, CVariant(16014), false, false))
    return;
  // The name is typed: it must stay one folder inside the pane's folder.
  if (!CFileUtils::IsSingleName(name))
  {
    CLog::Log(LOGWARNING, "file manager: refused the folder name \"%s\"", name.c_str());
    return;
  }
  // The separator is added before the name, so "/media" and "new" give "/media/new".
  std::string path = m_Directory[pane]->GetPath();
  PathUtils::AddSlashAtEnd(path);
  path += name;
  XFILE::CDirectory::Create(path);
  // The new folder is not in the list until it has been read again, so the refresh comes before
  // the search.
  RefreshPane(pane);

  for (int i = 0; i < m_vecItems[pane]->Size(); ++i)
  {
    std::string itemPath = m_vecItems[pane]->Get(i)->GetPath();
    // Listed folders may end in a separator, which the path built above does not have. If nothing
    // matches, the cursor stays where the refresh left it.
    PathUtils::RemoveSlashAtEnd(itemPath);
    if (itemPath == path)
    {
      CGUIMessage select(GuiMsgItemSelect, GetID(), ControlLeftList + pane, i);
      OnMessage(select);
      break;
    }
  }
}

// Starts each measurement with an empty record of visited folders, so two marked folders do not
// affect each other's result.
int64_t CGUIWindowFileManager::FolderSize(const std::string& path, CGUIDialogProgress* dialog)
{
  std::vector<std::string> visited;
  return FolderSize(path, dialog, 0, visited);
}

// Adds up file sizes through the subfolders. -1 means cancelled and has to be told apart from 0,
// which also stands for a folder already counted or nested too deep.
int64_t CGUIWindowFileManager::FolderSize(const std::string& path, CGUIDialogProgress* dialog,
                                          int depth, std::vector<std::string>& visited)
{
  if (dialog != nullptr)
  {
    dialog->Progress();
    dialog->SetLine(1, CVariant(CURL::GetRedacted(path)));
    if (dialog->IsCanceled())
      return -1;
  }
  // A link back up the tree would measure forever: each real folder once.
  if (depth > MaxFolderSizeDepth)
    return 0;
  // Links can be resolved for local folders alone. If "/a/b/link" leads to "/a", its real path is
  // already recorded and it adds 0. Elsewhere the depth limit is what ends a loop.
  if (PathUtils::IsHD(path))
  {
    std::error_code error;
    const std::string real = std::filesystem::canonical(path, error).string();
    // A path that cannot be resolved is measured all the same, just without being recorded.
    if (!error)
    {
      if (std::find(visited.begin(), visited.end(), real) != visited.end())
        return 0;
      visited.push_back(real);
    }
  }

  // A directory object of its own keeps the measurement away from m_rootDir, which the panes use.
  XFILE::CVirtualDirectory directory;
  directory.SetSources(FileSources());
  CFileItemList items;
  directory.GetDirectory(CURL(path), items, false);
  int64_t total = 0;
  for (int i = 0; i < items.Size(); ++i)
  {
    const CFileItemPtr item = items.Get(i);
    if (item->m_bIsFolder)
    {
      if (item->IsParentFolder())
        continue;
      const int64_t size = FolderSize(item->GetPath(), dialog, depth + 1, visited);
      // Cancelling is passed straight up. Added to the sum it would turn 500 into 499 and look
      // like a real size.
      if (size < 0)
        return -1;
      total += size;
    }
    else
      total += item->m_dwSize;
  }
  return total;
}

void CGUIWindowFileManager::ShowFolderSizes(int pane)
{
  auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogProgress>(
      WindowDialogProgress);
  // Without the dialog the folders are still measured, with no progress shown and no way to
  // cancel.
  if (dialog != nullptr)
  {
    dialog->SetHeading(CVariant(13394));
    for (unsigned int line = 0; line < 3; ++line)
      dialog->SetLine(line, CVariant(""));
    dialog->Open();
  }
  for (int i = 0; i < m_vecItems[pane]->Size(); ++i)
  {
    const CFileItemPtr item = m_vecItems[pane]->Get(i);
    if (!item->m_bIsFolder || !item->IsSelected())
      continue;
    const int64_t size = FolderSize(item->GetPath(), dialog);
    // A cancelled folder keeps its earlier size and label. The remaining ones ask the dialog again
    // and give up in the same way while it is still cancelled.
    if (size < 0)
      continue;
    // The size is stored in the listed item and lasts until Update replaces the listing.
    item->m_dwSize = size;
    // Zero gets its text directly, so a measured empty folder shows a size.
    if (size != 0)
      item->SetFileSizeLabel();
    else
      item->SetLabel2(TextUtils::SizeToString(0));
  }
  if (dialog != nullptr)
    dialog->Close();
}

// The ".." entry cannot be acted on itself, but with other items marked the menu opened on it
// serves those.
bool CGUIWindowFileManager::IsItemActedOn(int pane, const CFileItem& item) const
{
  return !item.IsParentFolder() || CountMarked(pane) > 0;
}

void CGUIWindowFileManager::GetContextButtons(int pane, const CFileItem& item,
                                              CContextMenuButtons& buttons) const
{
  const CSettings& settings = CSettings::Get();
  // The ".." entry cannot be marked, so it is taken off the total. With 5 entries including it and
  // 4 marked, 4 < 4 is false and "select all" is left out.
  const int showParent = settings.GetBool(CSettings::SETTING_FILELISTS_SHOWPARENTDIRITEMS) ? 1 : 0;
  if (CountMarked(pane) < m_vecItems[pane]->Size() - showParent)
    buttons.Add(ButtonSelectAll, Localized(188));
  if (!item.IsParentFolder())
    buttons.Add(ButtonFavourite,
                Localized(CFavourites::IsFavourite(&item, GetID()) ? 14077 : 14076));
  PlayerIds players;
  CPlayerCoreFactory::GetInstance().GetPlayers(item, players);
  // A choice of player makes sense from two upwards.
  if (players.size() > 1)
    buttons.Add(ButtonPlayWith, Localized(15213));
  if (CanChangePane(pane) && !item.IsParentFolder())
    buttons.Add(ButtonRename, Localized(118));
  if (CanChangePane(pane) && IsItemActedOn(pane, item))
    buttons.Add(ButtonDelete, Localized(117));
  if (CanCopy(pane) && IsItemActedOn(pane, item))
    buttons.Add(ButtonCopy, Localized(115));
  if (CanMove(pane) && IsItemActedOn(pane, item))
    buttons.Add(ButtonMove, Localized(116));
  if (CanChangePane(pane))
    buttons.Add(ButtonNewFolder, Localized(20309));
  if (item.m_bIsFolder && !item.IsParentFolder())
    buttons.Add(ButtonFolderSize, Localized(13393));
  buttons.Add(ButtonGoToRoot, Localized(20128));
  buttons.Add(ButtonSwitchMedia, Localized(523));
  if (CJobManager::GetInstance().IsProcessing("filemanager") > 0)
    buttons.Add(ButtonCancelJobs, Localized(167));
}

void CGUIWindowFileManager::ShowContextMenu(int pane, int index)
{
  if (pane < 0 || pane > 1)
    return;
  // Replaces index with the list's current cursor, so the range check has to follow it.
  const bool markedCursor = MarkCursorItem(pane, index);
  if (index < 0 || index >= m_vecItems[pane]->Size())
    return;
  const CFileItemPtr item = m_vecItems[pane]->Get(index);

  // In the root listing the entries are sources, which have a menu of their own.
  if (m_Directory[pane]->IsVirtualDirectoryRoot())
  {
    if (CGUIDialogContextMenu::SourcesMenu("files", item))
    {
      // The sources may have changed, so they are loaded before listing. The other pane needs a
      // refresh only if it shows the root too. Listing again also removes the temporary mark.
      SetSources();
      if (m_Directory[1 - pane]->IsVirtualDirectoryRoot())
        RefreshBoth();
      else
        RefreshPane(pane);
    }
    else
      item->Select(false);
    return;
  }

  CContextMenuButtons buttons;
  GetContextButtons(pane, *item, buttons);

  const int choice = CGUIDialogContextMenu::ShowAndGetChoice(buttons);
  switch (choice)
  {
    case ButtonSelectAll:
      MarkAll(pane);
      UpdateCountLabels();
      break;
    case ButtonFavourite:
      CGUIMediaWindow::ToggleFavourite(*item, GetID());
      break;
    case ButtonPlayWith:
    {
      // A dismissed player dialog gives no positive id, and then nothing is started. The chosen
      // player has to be set before StartItem, as it applies to the next playback.
      PlayerIds choices;
      CPlayerCoreFactory::GetInstance().GetPlayers(*item, choices);
      const int player = CPlayerCoreFactory::GetInstance().SelectPlayerDialog(choices);
      if (player > 0)
      {
        GetServices<FileManagerServices>()->setForcedNextPlayer(player);
        StartItem(item);
      }
      break;
    }
    case ButtonRename:
      RenameMarked(pane);
      break;
    case ButtonDelete:
      DeleteMarked(pane);
      break;
    case ButtonCopy:
      CopyMarked(pane);
      break;
    case ButtonMove:
      MoveMarked(pane);
      break;
    case ButtonNewFolder:
      CreateFolder(pane);
      break;
    case ButtonFolderSize:
      ShowFolderSizes(pane);
      break;
    case ButtonGoToRoot:
      Update(pane, "");
      break;
    case ButtonSwitchMedia:
      CGUIDialogContextMenu::SwitchMedia("files", m_vecItems[pane]->GetPath());
      break;
    case ButtonCancelJobs:
      CancelJobs();
      break;
    default:
      break;
  }
  // Marks just set by "select all" must survive, and after going to the root the index would point
  // into a different listing. Other choices, a dismissed menu included, give up the temporary
  // mark.
  const bool keepsMarks = choice == ButtonSelectAll || choice == ButtonFavourite ||
                          choice == ButtonGoToRoot || choice == ButtonSwitchMedia;
  if (markedCursor && !keepsMarks && index < m_vecItems[pane]->Size())
    m_vecItems[pane]->Get(index)->Select(false);
}

// Called for finished and failed jobs alike. The cast below relies on QueueJob being the place
// where jobs enter this queue, and it adds nothing but CFileOperationJob.
void CGUIWindowFileManager::OnJobComplete(unsigned int jobID, bool success, CJob* job)
{
  if (!success)
  {
    // A modal dialog on the worker would hold the worker and the queue's
    // next job: the GUI thread shows it, and nobody waits for it.
    const auto* operation = static_cast<const CFileOperationJob*>(job);
    auto* failure = new JobFailure;
    // The text ids are copied out, so the dialog does not depend on the job still existing when it
    // appears.
    failure->heading = operation->GetHeading();
    failure->line = operation->GetLine();
    failure->call.callback = &JobFailure::Show;
    failure->call.userptr = failure;
    MIVO::MESSAGING::CAppMessenger::Get().PostMsg(MIVO::MESSAGING::AppMsgCallback, -1, -1,
                                                  &failure->call);
  }
  // Sent after a failure too, since part of the files may have been handled. It goes through the
  // messenger instead of calling RefreshBoth on the worker. A window that is not active lists its
  // folders anew when opened.
  if (CGUIWindowManager::GetInstance().IsWindowActive(GetID()))
  {
    CGUIMessage update(GuiMsgNotifyAll, GetID(), 0, GuiMsgUpdate);
    MIVO::MESSAGING::CAppMessenger::Get().SendGUIMessage(update, GetID());
  }
  // Comes last, because the job is read above and belongs to the queue from here on.
  CJobQueue::OnJobComplete(jobID, success, job);
}
