/*
 * Browses folders as lists and opens or plays what is clicked in them. A path goes through Update
 * to UpdateListing, which checks the lock of its source, has GetDirectory fill m_vecItems, copies
 * that to m_unfilteredItems and lets ApplyTextFilter derive, sort and show the visible list.
 * m_history holds the way back and the item last selected in a folder; GoParentFolder consumes it
 * and RebuildHistoryForPath makes it anew for a path opened directly. m_guiState carries the
 * sorting, view and playlist of the current listing and is replaced with it. A listing path of "?"
 * means nothing was loaded yet: Refresh and Update refuse it, and opening the window turns it into
 * the empty path, the root.
 */
#include "windows/GUIMediaWindow.h"

#include "application/lib/ApplicationMessenger.h"
#include "commands/Builtins.h"
#include "core/LocalizedFormat.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "dialogs/GUIDialogKaiToast.h"
#include "dialogs/GUIDialogOK.h"
#include "dialogs/GUIDialogProgress.h"
#include "filesystem/File.h"
#include "filesystem/FileDirectoryFactory.h"
#include "filesystem/IDirectory.h"
#include "filesystem/library/Favourites.h"
#include "filesystem/protocols/AddonServices.h"
#include "filesystem/protocols/MultiPathDirectory.h"
#include "filesystem/protocols/PluginDirectory.h"
#include "filesystem/util/Util.h"
#include "gui/engine/GUIControlTypes.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/engine/KeyboardDialogs.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/ContextMenuManager.h"
#include "gui/windows/lib/ContextMenuServices.h"
#include "gui/windows/lib/GUIPassword.h"
#include "gui/windows/lib/GUIPasswordServices.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/ItemLabelFormatter.h"
#include "items/MediaSource.h"
#include "jobs/services/FileUtils.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "platform/win32/MediaManager.h"
#include "playlists/PartyModeManager.h"
#include "playlists/PlayList.h"
#include "playlists/PlayListPlayer.h"
#include "playlists/PlaylistLoaderFactory.h"
#include "playlists/PlaylistPlayerServices.h"
#include "profiles/ProfilesManager.h"
#include "settings/AdvancedSettings.h"
#include "settings/MediaSourceSettings.h"
#include "settings/Settings.h"
#include "windows/GUIViewState.h"
#include "windows/MediaWindowServices.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <utility>

namespace
{

// Control ids shared with the window xml files. OnMessage picks its case by the sender's id, so a
// skin that numbers the sort button differently gets no sorting from it.
constexpr int ControlViewAs = 2;
constexpr int ControlSortBy = 3;
constexpr int ControlSortAsc = 4;
constexpr int ControlLabelFiles = 12;
constexpr int ControlFilter = 19;
constexpr int EditInputFilter = 9;
constexpr int ControlTypeButton = GuiControlButton;
constexpr int ControlTypeEdit = GuiControlEdit;
constexpr int DriveTypeOptical = 2;
constexpr int DriveTypeRemote = 4;
constexpr int PlaylistMusic = 0;
constexpr int PlaylistVideo = 1;
constexpr int ContentAudio = 1;
constexpr int ToastInfo = 1;
// In milliseconds. A listing has to take longer than this before GetDirectory considers keeping it
// on disc.
constexpr int SlowListingMs = 1000;

constexpr int ButtonFavourite = 6;
constexpr int ButtonAddSource = 16;
constexpr int ButtonMarkWatched = 56;
constexpr int ButtonMarkUnwatched = 57;
constexpr int ButtonAddonSettings = 69;
constexpr int ButtonBrowseIntoFile = 103;
// Property contextmenulabel(n) becomes button 110 + n, so n of 9 is 119, the last one. The ids
// from 120 on go to the context menu manager; the two ranges touch, so the first cannot grow.
constexpr int ButtonPluginFirst = 110;
constexpr int ButtonPluginLast = 119;
constexpr int ButtonContextAddonFirst = 120;

constexpr int AddonScript = 5;
constexpr size_t LoggedTextMax = 256;

// Outside text goes into the log cut short.
std::string Bounded(const std::string& text)
{
  // Text of 256 bytes passes whole; 300 bytes come out as the first 256 and three dots, 259 in
  // all.
  return text.size() <= LoggedTextMax ? text : text.substr(0, LoggedTextMax) + "...";
}

std::string Localized(int id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(static_cast<uint32_t>(id));
}

// Works on its own copy, so an item's path can be passed in without being changed.
std::string WithoutSlash(std::string path)
{
  PathUtils::RemoveSlashAtEnd(path);
  return path;
}

std::string WithSlash(std::string path)
{
  PathUtils::AddSlashAtEnd(path);
  return path;
}

// The add-on kinds of the add-on browser's folders: a word of letters,
// digits and dots, so the text pasted into the browser's command can add no
// parameter or command of its own.
bool IsAddonKind(const std::string& kind)
{
  // The loop below would let an empty word through, and the browser command would then end in a
  // bare dot, so it is refused on its own.
  if (kind.empty())
    return false;
  for (char c : kind)
  {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.';
    if (!ok)
      return false;
  }
  return true;
}

// Keypad digits of a remote's number keys.
std::string WordToDigits(const std::string& word)
{
  // One digit for each letter from a to z. The result has one character for each byte of the word,
  // so word starts stay where they were, and a byte that is neither letter nor digit becomes a
  // space. "Dark 7" gives "3275 7".
  static const char Digits[] = "22233344455566677778889999";
  std::string digits;
  digits.reserve(word.size());
  for (char c : word)
  {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
    if (c >= 'a' && c <= 'z')
      digits.push_back(Digits[c - 'a']);
    else if (c >= '0' && c <= '9')
      digits.push_back(c);
    else
      digits.push_back(' ');
  }
  return digits;
}

bool IsWordStart(const std::string& text, size_t at)
{
  if (at == 0)
    return true;
  // Unsigned, because a plain char may be negative and would then fail the test against 0x80.
  // Bytes from 0x80 on belong to UTF-8 letters and count as part of a word, so the text after an
  // accented letter does not start a new one.
  const unsigned char before = static_cast<unsigned char>(text[at - 1]);
  const bool alnum = (before >= 'a' && before <= 'z') || (before >= 'A' && before <= 'Z') ||
                     (before >= '0' && before <= '9') || before >= 0x80;
  return !alnum;
}

// Whether lowerWords (lower-cased) begins a word of text, ASCII case aside.
bool FindWords(const std::string& text, const std::string& lowerWords)
{
  if (lowerWords.empty())
    return true;
  std::string lower = text;
  TextUtils::ToLower(lower);
  // A hit inside a word does not end the search. In "the hero" the words "he" are first found at
  // 1, after a letter, and then at 4, after the space, which counts.
  for (size_t at = lower.find(lowerWords); at != std::string::npos;
       at = lower.find(lowerWords, at + 1))
  {
    if (IsWordStart(lower, at))
      return true;
  }
  return false;
}

// Several items can share one file as parts of it, so the path alone does not tell them apart; the
// start offset and the part number do.
bool IsSamePath(const CFileItem& a, const CFileItem& b)
{
  return a.GetPath() == b.GetPath() && a.m_startOffset == b.m_startOffset &&
         a.m_startPartNumber == b.m_startPartNumber;
}

// True when the current profile has both a lock mode and its files flag set; deleting and renaming
// then ask for the master lock first. A profile that cannot be read answers false.
bool CurrentProfileLocksFiles()
{
  const auto password = GetServices<GUIPasswordServices>();
  ProfileLocks locks;
  std::string lastLogin;
  if (!password->getProfile(password->getCurrentProfileIndex(), locks, lastLogin))
    return false;
  return locks.lockMode != 0 && locks.files;
}

// Profile 0 is the master. UnlockSourceOf and OnClick ask about the lock of a source just when
// this one has a lock mode; without it, source locks are passed over.
bool MasterProfileLocked()
{
  ProfileLocks locks;
  std::string lastLogin;
  return GetServices<GUIPasswordServices>()->getProfile(0, locks, lastLogin) && locks.lockMode != 0;
}

// The result points into the settings singleton, so the caller must not free it. Null means the
// window has no rules of this kind.
const std::vector<std::string>* ExcludeRules(int windowId)
{
  const CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();
  switch (windowId)
  {
    case WindowVideoLibrary:
      return &advanced.videoExcludeFromListingRegExps;
    case WindowMusicFiles:
    case WindowMusicLibrary:
      return &advanced.audioExcludeFromListingRegExps;
    case WindowPictures:
      return &advanced.pictureExcludeFromListingRegExps;
    default:
      return nullptr;
  }
}

// Options follow a '?' (or a '|'), and the slash removal of a history key
// only ever takes separators off its end.
bool HasOptionsOrSlashAtEnd(const std::string& path)
{
  // Two scans for one character each: a search for either looks each
  // character up in the pair with a call of its own.
  return path.find('?') != std::string::npos || path.find('|') != std::string::npos ||
         (!path.empty() && (path.back() == '/' || path.back() == '\\'));
}

// The history key of an item that is neither a share nor a part of a file,
// with neither options nor a slash at its end, is its path in lower case.
bool KeyIsLowerPath(const CFileItem& item)
{
  // These tests mirror the branches of GetHistoryKey. A new form of key added there must be
  // excluded here too, or UpdateListing compares the bare path and misses the item to select.
  return !item.m_bIsShareOrDrive &&
         !(item.m_endOffset > item.m_startOffset && item.m_startOffset != -1) &&
         !HasOptionsOrSlashAtEnd(item.GetPath());
}

// Folds the case of the first text alone, without making a copy. The second must already be in
// lower case: an upper-case letter in it matches nothing.
bool LowerEquals(const std::string& text, const std::string& lower)
{
  if (text.size() != lower.size())
    return false;
  for (size_t i = 0; i < text.size(); ++i)
  {
    const char c = text[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != lower[i])
      return false;
  }
  return true;
}

} // namespace

CGUIMediaWindow::CGUIMediaWindow(int id, const char* xmlFile)
    : CGUIWindow(id, xmlFile), m_vecItems(std::make_unique<CFileItemList>()),
      m_unfilteredItems(std::make_unique<CFileItemList>())
{
  SetLoadType(KEEP_IN_MEMORY);
  // Marks the listing as not loaded. The empty path cannot serve for that, as it stands for the
  // root.
  m_vecItems->SetPath("?");
  // Can come back null for a window without a view state, which is why later uses test m_guiState
  // first.
  m_guiState.reset(CGUIViewState::GetViewState(GetID(), *m_vecItems));
}

CGUIMediaWindow::~CGUIMediaWindow()
{
  // The view state refers to the listing.
  m_guiState.reset();
}

bool CGUIMediaWindow::LoadAdditionalTags(TiXmlElement* root)
{
  // Views registered by an earlier load are dropped, so loading the window again does not add to
  // them.
  m_viewControl.Reset();
  m_viewControl.SetParentWindow(GetID());
  const TiXmlElement* views = root != nullptr ? root->FirstChildElement("views") : nullptr;
  if (views != nullptr && views->FirstChild() != nullptr)
  {
    // The views element names container ids, such as "50, 51"; the spaces are trimmed and ids that
    // are no container are passed over. Without such a list, the containers numbered 50 to 59 are
    // taken.
    for (const std::string& part : TextUtils::Split(views->FirstChild()->ValueStr(), ","))
    {
      std::string number = part;
      const int id = std::atoi(TextUtils::Trim(number).c_str());
      const CGUIControl* control = GetControl(id);
      if (control != nullptr && control->IsContainer())
        m_viewControl.AddView(control);
    }
  }
  else
  {
    std::vector<CGUIControl*> containers;
    CollectContainers(containers);
    for (const CGUIControl* control : containers)
    {
      if (control->GetID() >= 50 && control->GetID() <= 59)
        m_viewControl.AddView(control);
    }
  }
  m_viewControl.SetViewControlID(ControlViewAs);
  return true;
}

void CGUIMediaWindow::OnWindowLoaded()
{
  SendMessage(GuiMsgSetType, ControlFilter, EditInputFilter, 0);
  CGUIWindow::OnWindowLoaded();
  // Gives m_rootDir its file mask and sources early. GetDirectory sets them up itself for the root
  // alone, so a window opened straight on a folder relies on an earlier call.
  SetupShares();
}

void CGUIMediaWindow::OnWindowUnload()
{
  CGUIWindow::OnWindowUnload();
  m_viewControl.Reset();
}

CGUIControl* CGUIMediaWindow::GetFirstFocusableControl(int id)
{
  // The views share one place on the screen and one of them is current, so a focus meant for any
  // of their ids is sent to that one.
  if (m_viewControl.HasControl(id))
    id = m_viewControl.GetCurrentControl();
  return CGUIWindow::GetFirstFocusableControl(id);
}

std::shared_ptr<CFileItem> CGUIMediaWindow::GetCurrentListItem(int offset)
{
  const int selected = m_viewControl.GetSelectedItem();
  const int size = m_vecItems->Size();
  if (selected < 0 || size == 0)
    return nullptr;
  // Counts on from the selected item and wraps at both ends. With five items, 4 selected and an
  // offset of 2 gives 1. With 0 selected and an offset of -1 the remainder is -1, since it keeps
  // the sign of the left side, and adding the size gives 4.
  int index = (selected + offset) % size;
  if (index < 0)
    index += size;
  return m_vecItems->Get(index);
}

void CGUIMediaWindow::OnInitWindow()
{
  // The window is not shown yet: no busy dialog over it.
  m_rootDir.SetAllowThreads(false);
  // Compared before Refresh, which can end at another path, for example at the root when the
  // folder is gone. The start directory then moves along to where the listing really ended, so the
  // back key still knows where to leave the window.
  const bool sameAsStart = PathUtils::PathEquals(m_vecItems->GetPath(), m_startDirectory, true);
  Refresh(false);
  if (sameAsStart)
  {
    m_startDirectory = m_vecItems->GetPath();
    RebuildHistoryForPath(m_startDirectory);
  }
  m_rootDir.SetAllowThreads(true);
  // Comes after Refresh, because UpdateListing makes a selection of its own from the history and
  // would undo this one.
  if (m_iSelectedItem >= 0)
    m_viewControl.SetSelectedItem(m_iSelectedItem);
  CGUIWindow::OnInitWindow();
}

bool CGUIMediaWindow::OnAction(const CAction& action)
{
  // OnBackAction is given no action, so it reads here whether the back key was what called it.
  m_lastActionId = action.GetID();
  if (action.GetID() == ActionParentDir)
  {
    GoParentFolder();
    return true;
  }
  if (action.GetID() == ActionContextMenu)
  {
    int focused = GetFocusedControlID();
    // With the focus in a view the action goes on to the base class, and the click message that
    // comes back opens the menu for the selected item. Elsewhere the menu is opened with -1, for
    // no item.
    if (!m_viewControl.HasControl(focused))
    {
      OnPopupMenu(-1);
      return true;
    }
  }
  // The focused control and the base class go first, so the filter keys below act just on what
  // they left unhandled.
  if (CGUIWindow::OnAction(action))
    return true;

  const int id = action.GetID();
  if (id == ActionFilter)
    return Filter(true);
  if (id == ActionFilterClear)
  {
    SendFilterMessage(0, "");
    return true;
  }
  if (id == ActionBackspace)
  {
    SendFilterMessage(2, "");
    return true;
  }
  if (id >= ActionFilterSms2 && id <= ActionFilterSms9)
  {
    SendFilterMessage(1, std::to_string(id - 149));
    return true;
  }
  return false;
}

// The modes are those OnNotify reads: 0 replaces the filter text, 1 appends to it and 2 takes its
// last character off. The message goes straight to this window, so the filter has been applied
// when the call returns.
void CGUIMediaWindow::SendFilterMessage(int mode, const std::string& text)
{
  CGUIMessage message(GuiMsgNotifyAll, GetID(), 0, GuiMsgFilterItems, mode);
  message.SetStringParam(text);
  OnMessage(message);
}

bool CGUIMediaWindow::OnBackAction()
{
  const CURL filterUrl(m_strFilterPath);
  if (m_lastActionId == ActionNavBack && !m_vecItems->IsVirtualDirectoryRoot())
  {
    // At the folder the window was opened on, back leaves the window and does not climb further.
    // An advanced filter still in the path is the exception: GoParentFolder gets to remove that
    // first.
    const bool atStart = PathUtils::PathEquals(m_vecItems->GetPath(), m_startDirectory, true);
    if (!atStart || (m_canFilterAdvanced && filterUrl.HasOption("filter")))
    {
      GoParentFolder();
      return true;
    }
  }
  return CGUIWindow::OnBackAction();
}

bool CGUIMediaWindow::OnMessage(CGUIMessage& message)
{
  switch (message.GetMessage())
  {
    case GuiMsgWindowDeinit:
    {
      // The selection and the focus are read before the base class handles the message and before
      // the lists are emptied, as both are gone after that. OnInitWindow restores the selection
      // from here.
      m_iSelectedItem = m_viewControl.GetSelectedItem();
      m_iLastControl = GetFocusedControlID();
      CGUIWindow::OnMessage(message);
      if (m_canFilterAdvanced)
      {
        m_canFilterAdvanced = false;
        m_filter.Reset();
      }
      m_strFilterPath.clear();
      ClearItemLists();
      return true;
    }
    case GuiMsgSetfocus:
      // A focus sent to a view that is not shown is turned towards the current one. A message for
      // the current view itself fails the second test and reaches the base class, which really
      // sets the focus.
      if (m_viewControl.HasControl(message.GetControlId()) &&
          m_viewControl.GetCurrentControl() != message.GetControlId())
      {
        m_viewControl.SetFocused();
        return true;
      }
      break;
    case GuiMsgClicked:
    {
      const int sender = message.GetSenderId();
      if (sender == ControlViewAs)
      {
        int viewMode = 0;
        const CGUIControl* control = GetControl(ControlViewAs);
        if (control == nullptr || control->GetControlType() == ControlTypeButton)
          viewMode = m_viewControl.GetNextViewMode(1);
        else
        {
          // The control writes its answer into the message itself, so the selected entry is read
          // back from the first parameter. A plain button has no entries to ask for, hence the
          // step to the next view above.
          CGUIMessage selected(GuiMsgItemSelected, GetID(), ControlViewAs);
          OnMessage(selected);
          viewMode = m_viewControl.GetViewModeNumber(selected.GetParam1());
        }
        if (m_guiState)
          m_guiState->SaveViewAsControl(viewMode);
        UpdateButtons();
        return true;
      }
      if (sender == ControlSortAsc)
      {
        if (m_guiState)
          m_guiState->SetNextSortOrder();
        ApplySortToView();
        return true;
      }
      if (sender == ControlSortBy)
      {
        if (m_guiState)
          m_guiState->SetNextSortMethod(1);
        ApplySortToView();
        return true;
      }
      if (sender == ControlFilter)
        return Filter(false);
      if (m_viewControl.HasControl(sender))
      {
        const int item = m_viewControl.GetSelectedItem();
        if (item < 0)
          break;
        const int action = message.GetParam1();
        if (action == ActionSelectItem || action == ActionMouseLeftClick)
        {
          OnSelect(item);
          // The click goes on to the base class after it was acted on; the context menu case below
          // ends here instead.
          break;
        }
        if (action == ActionContextMenu || action == ActionMouseRightClick)
        {
          OnPopupMenu(item);
          return true;
        }
      }
      break;
    }
    case GuiMsgNotifyAll:
    {
      bool handled = false;
      OnNotify(message, handled);
      if (handled)
        return true;
      break;
    }
    case GuiMsgPlaylistChanged:
    case GuiMsgPlaybackStarted:
    case GuiMsgPlaybackEnded:
    case GuiMsgPlaybackStopped:
    case GuiMsgPlaybackPaused:
    case GuiMsgPlaylistplayerStarted:
    case GuiMsgPlaylistplayerStopped:
    {
      CGUIMessage refresh(GuiMsgNotifyAll, GetID(), 0, GuiMsgRefreshList);
      OnMessage(refresh);
      break;
    }
    case GuiMsgChangeViewMode:
    {
      int viewMode = 0;
      // The first parameter names a view by its control id and wins over the second, which is a
      // number of steps. With both at zero the view mode becomes 0.
      if (message.GetParam1() != 0)
        viewMode = m_viewControl.GetViewModeByID(message.GetParam1());
      else if (message.GetParam2() != 0)
        viewMode = m_viewControl.GetNextViewMode(message.GetParam2());
      if (m_guiState)
        m_guiState->SaveViewAsControl(viewMode);
      UpdateButtons();
      return true;
    }
    case GuiMsgChangeSortMethod:
    {
      if (m_guiState)
      {
        const int method = message.GetParam1();
        // Just numbers in this range are turned into a sort method, since they arrive in a
        // message. A method of 0 with a second parameter means a step through the methods of the
        // current view state.
        if (method >= 1 && method <= 45)
        {
          m_guiState->SetSortMethod(static_cast<SortBy>(method));
          // Stores the view with its new sort.
          m_guiState->SaveViewAsControl(m_guiState->GetViewAsControl());
        }
        else if (method == 0 && message.GetParam2() != 0)
          m_guiState->SetNextSortMethod(message.GetParam2());
      }
      ApplySortToView();
      return true;
    }
    case GuiMsgToggleSortOrder:
      if (m_guiState)
        m_guiState->SetNextSortOrder();
      ApplySortToView();
      return true;
    case GuiMsgWindowInit:
    {
      if (m_vecItems->GetPath() == "?")
        m_vecItems->SetPath("");
      std::string dir = message.GetStringParam(0);
      const bool returning = TextUtils::EqualsNoCase(message.GetStringParam(1), "return");
      if (!dir.empty())
      {
        dir = GetStartFolder(dir);
        bool resetPath = true;
        // Coming back to a folder that lies on the way to the current one keeps the deeper
        // listing. After opening "a/" and browsing to "a/b/", another call with "a/" and "return"
        // stays in "a/b/". Otherwise dir replaces the listing path and the history is built anew
        // for it.
        if (returning && m_history.IsInHistory(dir))
          resetPath = false;
        else
          m_vecItems->SetPath(dir);

        // The wait comes before the history is rebuilt and the window lists the path. If the user
        // cancels it, the window opens on the root with a history to match, not on a folder it
        // cannot reach.
        if (PathUtils::IsRemote(m_vecItems->GetPath()) && !WaitForNetworkUp())
        {
          m_vecItems->SetPath("");
          RebuildHistoryForPath("");
        }
        else if (resetPath)
          RebuildHistoryForPath(m_vecItems->GetPath());
      }
      // With "return" the back key leaves the window once it is at dir. Without it the start is
      // the empty path, so back climbs through the parent folders to the root before it leaves.
      if (message.GetParam1() != WindowInvalid)
        m_startDirectory = returning ? dir : "";
      return CGUIWindow::OnMessage(message);
    }
    default:
      break;
  }
  return CGUIWindow::OnMessage(message);
}

void CGUIMediaWindow::OnNotify(CGUIMessage& message, bool& handled)
{
  const bool active = IsActive();
  const std::string& path = m_vecItems->GetPath();
  // The root is either the empty path or one of the sources lists. Both show the sources
  // themselves, so both have to be listed again when a medium or a source changes.
  const bool atRoot = path.empty() || TextUtils::StartsWith(path, "sources://");
  switch (message.GetParam1())
  {
    case GuiMsgRefreshThumbs:
      for (int i = 0; i < m_vecItems->Size(); ++i)
        m_vecItems->Get(i)->FreeMemory(true);
      return;
    case GuiMsgResetFolders:
      m_vecItems->SetPath("?");
      handled = true;
      return;
    case GuiMsgRemovedMedia:
      handled = true;
      if (atRoot && active)
      {
        // Refresh selects by the history; the old position is put back after it, so the cursor
        // stays where the user had it.
        const int selected = m_viewControl.GetSelectedItem();
        Refresh(false);
        m_viewControl.SetSelectedItem(selected);
      }
      else if (m_vecItems->IsRemovable() && !m_rootDir.IsInSource(path))
      {
        if (active)
          Update("");
        else
        {
          // A window that is not shown lists nothing now. Its path and history are set back, so
          // the next opening starts at the root and not on the removed medium.
          m_history.ClearPathHistory();
          m_vecItems->SetPath("");
        }
      }
      return;
    case GuiMsgUpdateSources:
      handled = true;
      if (atRoot && active)
      {
        const int selected = m_viewControl.GetSelectedItem();
        Refresh(true);
        m_viewControl.SetSelectedItem(selected);
      }
      return;
    case GuiMsgUpdate:
      if (!active)
        return;
      handled = true;
      if (message.GetNumStringParams() == 0)
      {
        Refresh(true);
        return;
      }
      {
        const std::string target = message.GetStringParam(0);
        if (message.GetParam2() != 0)
          RebuildHistoryForPath(target);
        // Update would otherwise take the listing from the disc cache and show the folder as it
        // was before the change.
        CFileItemList(target).RemoveDiscCache(GetID());
        Update(target);
      }
      return;
    case GuiMsgFilterItems:
    {
      if (!active)
        return;
      handled = true;
      std::string filter = GetProperty("filter").asString();
      // The text is built from the filter in force: with "ab" set, mode 1 and "3" give "ab3", and
      // mode 2 on that gives "ab" again. On an empty text mode 2 changes nothing. Mode 10 applies
      // the same text once more, and the others replace it.
      switch (message.GetParam2())
      {
        case 1:
          filter += message.GetStringParam(0);
          break;
        case 2:
          if (!filter.empty())
            filter.pop_back();
          break;
        case 10:
          break;
        default:
          filter = message.GetStringParam(0);
          break;
      }
      ApplyTextFilter(filter);
      return;
    }
    case GuiMsgUpdateItem:
    {
      std::shared_ptr<CFileItem> item = message.GetItem();
      if (!item)
        return;
      handled = true;
      // A shown window swaps the item in its list and sorts again just when the second parameter
      // is 1. A hidden one drops the cached listing of the item's folder instead, so that its next
      // opening reads the change.
      if (active)
      {
        if (m_vecItems->ReplaceItem(item) && message.GetParam2() == 1)
          ApplySortToView();
      }
      else
        CFileItemList(PathUtils::GetDirectory(item->GetPath())).RemoveDiscCache(GetID());
      return;
    }
    case GuiMsgUpdatePath:
      handled = true;
      // The changed path counts when it is the listed one or one of the folders joined in a listed
      // multipath. Other paths are marked handled without a new listing.
      if (active && (message.GetStringParam(0) == path ||
                     (PathUtils::IsMultiPath(path) &&
                      XFILE::CMultiPathDirectory::ContainsPath(path, message.GetStringParam(0)))))
        Refresh(false);
      return;
    default:
      return;
  }
}

void CGUIMediaWindow::UpdateButtons()
{
  if (m_guiState)
  {
    const SortDescription sorting = m_guiState->GetSortMethod();
    if (sorting.sortBy != SortByNone && m_guiState->GetSortOrder() == SortOrderNone)
      SendMessage(GuiMsgDisabled, ControlSortAsc);
    else
    {
      SendMessage(GuiMsgEnabled, ControlSortAsc);
      // The order button has two states, and selected stands for descending.
      SendMessage(m_guiState->GetSortOrder() == SortOrderDescending ? GuiMsgSetSelected
                                                                    : GuiMsgSetDeselected,
                  ControlSortAsc);
    }

    m_viewControl.SetCurrentView(m_guiState->GetViewAsControl());

    // With fewer than two sort methods there is nothing to switch between.
    SendMessage(m_guiState->GetSortMethodCount() < 2 ? GuiMsgDisabled : GuiMsgEnabled,
                ControlSortBy);

    const int label = m_guiState->GetSortMethodLabel();
    CGUIMessage sortLabel(GuiMsgLabelSet, GetID(), ControlSortBy);
    sortLabel.SetLabel(CLocalizedFormat::Format(550, {Localized(label > 0 ? label : 551)}));
    OnMessage(sortLabel);
  }

  CGUIMessage count(GuiMsgLabelSet, GetID(), ControlLabelFiles);
  // Counts the real entries: the parent folder item is left out of the object count, unlike in
  // Size().
  count.SetLabel(CLocalizedFormat::ItemCount(m_vecItems->GetObjectCount()));
  OnMessage(count);

  CGUIMessage filter(GuiMsgLabel2Set, GetID(), ControlFilter);
  filter.SetLabel(GetProperty("filter").asString());
  OnMessage(filter);
}

void CGUIMediaWindow::ClearItemLists()
{
  // The view is emptied first because it was given the items of m_vecItems, which the next line
  // drops.
  m_viewControl.Clear();
  m_vecItems->Clear();
  m_unfilteredItems->Clear();
}

// Where advanced filtering applies, m_filter alone decides and a text filter does not count.
// OnCacheFileItems uses the answer to keep a filtered listing out of the cache.
bool CGUIMediaWindow::IsFiltered()
{
  if (m_canFilterAdvanced)
    return !m_filter.IsEmpty();
  return !GetProperty("filter").asString().empty();
}

bool CGUIMediaWindow::IsSameStartFolder(const std::string& dir)
{
  return TextUtils::StartsWith(m_vecItems->GetPath(), GetStartFolder(dir));
}

std::string CGUIMediaWindow::GetStartFolder(const std::string& dir)
{
  std::string lower = dir;
  TextUtils::ToLower(lower);
  if (lower == "$root" || lower == "root")
    return "";
  return dir;
}

std::string CGUIMediaWindow::GetSourceStartFolder(const std::string& dir,
                                                  const std::string& lockType)
{
  SetupShares();
  std::vector<CMediaSource> sources;
  m_rootDir.GetSources(sources);
  bool isSourceName = false;
  const int index = CUtil::GetMatchingSource(dir, sources, isSourceName);
  // The class name in the call below is needed: it reaches this class's version even where a
  // derived window has its own. A derived version built on this method would otherwise call itself
  // without end.
  if (index < 0)
    return CGUIMediaWindow::GetStartFolder(dir);
  const CMediaSource& source = sources[index];
  // A locked source that is not unlocked gives the empty path, so the window starts at the root
  // and not inside it. When dir was the source's name and not a path, the source's path takes its
  // place.
  if (source.hasLock == CMediaSource::LockStateLocked)
  {
    CFileItem item(source);
    if (!g_passwordManager.IsItemUnlocked(&item, lockType))
      return "";
  }
  return isSourceName ? source.path : dir;
}

void CGUIMediaWindow::SetupShares()
{
  // The state is made for an empty list so that it describes the window and not the folder on
  // show. Without a state m_rootDir keeps the mask and sources it had.
  std::unique_ptr<CGUIViewState> state(CGUIViewState::GetViewState(GetID(), CFileItemList()));
  if (!state)
    return;
  m_rootDir.SetMask(state->GetExtensions());
  m_rootDir.SetSources(state->GetSources());
}

std::shared_ptr<CFileItem> CGUIMediaWindow::ParentFolderItem(const std::string& path) const
{
  auto item = std::make_shared<CFileItem>("..");
  item->SetPath(path);
  item->m_bIsFolder = true;
  item->m_bIsShareOrDrive = false;
  return item;
}

bool CGUIMediaWindow::GetDirectory(const std::string& path, CFileItemList& items)
{
  // UpdateListing adds the new path to the history as its last step. While a folder is being
  // entered, the top is therefore still the folder the user comes from, and that becomes the path
  // of the parent item below.
  const std::string parentPath = m_history.GetParentPath(false);
  CLog::Log(LOGDEBUG, "CGUIMediaWindow::GetDirectory (%s)", CURL::GetRedacted(path).c_str());
  CLog::Log(LOGDEBUG, "  ParentPath = [%s]", CURL::GetRedacted(parentPath).c_str());

  CFileItemList cached(path);
  // The root is not looked up in the cache, since its sources can change between two visits.
  if (!path.empty() && cached.Load(GetID()))
    items.Assign(cached);
  else
  {
    const auto start = std::chrono::steady_clock::now();
    if (path.empty())
      SetupShares();
    CFileItemList listed;
    // Lists into a separate object, so a failure leaves items as they were and UpdateListing can
    // still choose a fallback.
    if (!m_rootDir.GetDirectory(CURL(path), listed))
      return false;
    items.Assign(std::move(listed));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - start)
                          .count();
    // Both are needed: a slow listing and a list that allows caching. It is saved here, before the
    // parent item is added and the excluded files are removed, so those steps run the same on a
    // cached listing, with the history and rules of that moment. A listing of exactly 1000 ms is
    // not saved.
    if (took > SlowListingMs && items.CacheToDiscIfSlow())
      items.Save(GetID());
    // A listing that replaces the one before it takes that one off the history as well, so going
    // up does not lead back to it.
    if (items.GetReplaceListing())
      m_history.RemoveParentPath();
  }

  // The old state refers to this list; replace it only once the new exists.
  m_guiState.reset(CGUIViewState::GetViewState(GetID(), items));

  if (m_guiState && !m_guiState->HideParentDirItems() && !items.GetPath().empty())
    items.AddFront(ParentFolderItem(parentPath), 0);

  if (const std::vector<std::string>* rules = ExcludeRules(GetID()); rules && !rules->empty())
  {
    // Runs from the end, because removing an item moves those behind it down by one and a forward
    // loop would skip the next.
    for (int i = items.Size() - 1; i >= 0; --i)
    {
      if (CUtil::ExcludeFileOrFolder(items.Get(i)->GetPath(), *rules))
        items.Remove(i);
    }
  }

  // A new listing starts unfiltered. UpdateListing reads this property after the call and so
  // applies an empty text to the new folder, not what was typed in the last one.
  SetProperty("filter", "");
  m_canFilterAdvanced = false;
  m_filter.Reset();
  return true;
}

bool CGUIMediaWindow::Update(const std::string& path, bool updateFilterPath)
{
  return UpdateListing(path, updateFilterPath, 0);
}

// depth is 0 for the caller's path and 1 for a fallback, and a fallback that fails tries nothing
// further. One Update thus lists at most three times: the path, the folder before it and the root.
bool CGUIMediaWindow::UpdateListing(const std::string& path, bool updateFilterPath, int depth)
{
  if (path == "?")
    return false;

  // The selection of the folder being left is stored now, while m_vecItems still holds its items.
  // The parent item is not stored, so coming back does not put the cursor on it.
  const int selected = m_viewControl.GetSelectedItem();
  if (selected >= 0 && selected < m_vecItems->Size())
  {
    const CFileItemPtr item = m_vecItems->Get(selected);
    std::string key;
    GetHistoryKey(*item, key);
    if (!item->IsParentFolder())
      m_history.SetSelectedItem(key, m_vecItems->GetPath());
  }

  std::string directory = path;
  // The folder is listed without its filter option. The full path goes to UpdateFilterPath later,
  // which takes the filter out of it.
  if (CanContainFilter(directory) && CURL(directory).HasOption("filter"))
    directory = StripUrlOption(directory, "filter");

  // A copy, since GetDirectory overwrites the listing and its path.
  const std::string previous = m_vecItems->GetPath();
  // A refusal for another path than the current one changes nothing on the screen: the user stays
  // in the listing they clicked in.
  if (!UnlockSourceOf(directory))
  {
    // Opened on it (a favourite, a client, a refresh): the root instead.
    if (depth == 0 && path == previous)
      UpdateListing("", true, depth + 1);
    return false;
  }
  if (!GetDirectory(directory, *m_vecItems))
  {
    CLog::Log(LOGERROR, "CGUIMediaWindow::GetDirectory(%s) failed",
              CURL::GetRedacted(directory).c_str());
    // A root that fails too ends with an empty listing, never another try.
    if (directory.empty() || depth > 0)
    {
      if (directory.empty())
      {
        ClearItemLists();
        m_vecItems->SetPath("");
        m_history.ClearPathHistory();
        UpdateButtons();
      }
      return false;
    }
    // A refresh of the current folder that fails goes straight to the root; a new folder that
    // fails goes back to the one before it and just then to the root. The result is false even
    // when a fallback was listed, because the path asked for was not opened.
    if (path == previous)
      UpdateListing("", true, depth + 1);
    else if (!UpdateListing(m_history.RemoveParentPath(), true, depth + 1))
      UpdateListing("", true, depth + 1);
    return false;
  }

  if (m_vecItems->GetLabel().empty())
    m_vecItems->SetLabel(CUtil::GetTitleFromPath(m_vecItems->GetPath(), true));

  // Has to run before ApplyTextFilter, which reads m_strFilterPath for the advanced filter and for
  // the paths of the subfolders.
  UpdateFilterPath(path, *m_vecItems, updateFilterPath);

  if (path.empty())
    m_history.ClearPathHistory();

  int label = 0;
  if (path.empty())
  {
    if (GetID() == WindowPictures)
      label = 997;
    else if (GetID() == WindowMusicFiles)
      label = 998;
    else if (GetID() == WindowFileManager)
      label = 1026;
  }
  const std::string& listed = m_vecItems->GetPath();
  if (listed == "sources://video/")
    label = 999;
  else if (listed == "sources://music/")
    label = 998;
  else if (listed == "sources://pictures/")
    label = 997;
  else if (listed == "sources://files/")
    label = 1026;
  // An empty list gets the entry even where the view state switches such entries off, so there is
  // still something to choose.
  if (label != 0 &&
      (m_vecItems->Size() == 0 || !m_guiState || !m_guiState->DisableAddSourceButtons()))
  {
    auto add = std::make_shared<CFileItem>(Localized(label));
    // OnClick knows the entry by this path and opens the dialog for a new source. Its label is
    // marked as formatted so that FormatItemLabels leaves it alone, and the special sort keeps it
    // last in either order.
    add->SetPath("add");
    add->SetIconImage("DefaultAddSource.png");
    add->SetLabelPreformatted(true);
    add->m_bIsFolder = true;
    add->m_specialSort = SortSpecialOnBottom;
    m_vecItems->Add(add);
  }

  m_iLastControl = GetFocusedControlID();

  m_canFilterAdvanced = CheckFilterAdvanced(*m_vecItems);
  if (m_canFilterAdvanced)
    m_filter.SetType(m_vecItems->GetContent());

  OnPrepareFileItems(*m_vecItems);
  m_vecItems->FillInDefaultIcons();
  // Taken after the items were prepared and before they are filtered, grouped or sorted. Each
  // later text filter starts from this copy, so a change made to m_vecItems alone is lost with the
  // next one.
  m_unfilteredItems->Assign(*m_vecItems);
  OnCacheFileItems(*m_vecItems);

  // Needed with an empty text too: this call groups and sorts the items and hands them to the
  // view.
  ApplyTextFilter(GetProperty("filter").asString());
  UpdateButtons();

  // Looked up after the sorting, as that settles the positions. If the stored item is gone or none
  // was stored, the first item is selected.
  const std::string& wanted = m_history.GetSelectedItem(m_vecItems->GetPath());
  int select = 0;
  // Most keys are their item's path in lower case: compared in place, not made.
  std::string key;
  for (int i = 0, size = m_vecItems->Size(); i < size; ++i)
  {
    const CFileItemPtr item = m_vecItems->Get(i);
    bool found;
    if (KeyIsLowerPath(*item))
      found = LowerEquals(item->GetPath(), wanted);
    else
    {
      GetHistoryKey(*item, key);
      found = key == wanted;
    }
    if (found)
    {
      select = i;
      break;
    }
  }
  m_viewControl.SetSelectedItem(select);

  m_history.AddPath(m_vecItems->GetPath(), m_strFilterPath);
  return true;
}

bool CGUIMediaWindow::Refresh(bool clearCache)
{
  // A copy, because Update takes its path by reference and refills the list the path belongs to.
  const std::string path = m_vecItems->GetPath();
  if (path == "?")
    return false;
  if (clearCache)
    m_vecItems->RemoveDiscCache(GetID());
  // The false keeps the filter path as it is, so a refresh does not drop a filter the user has
  // set.
  return Update(path, false);
}

void CGUIMediaWindow::GoParentFolder()
{
  const std::string current = WithSlash(m_vecItems->GetPath());
  // The top of the history is usually the folder on show, which has to go before the parent can be
  // seen. With "", "a/" and "a/b/" stored and "a/b" listed, "a/b/" is dropped and "a/" remains.
  // The slashes are added so that both spellings compare equal, and an empty top, the root, ends
  // the loop.
  for (std::string top = m_history.GetParentPath(); !top.empty() && WithSlash(top) == current;
       top = m_history.GetParentPath())
    m_history.RemoveParentPath();

  // The first step up from a filtered folder just takes the filter off when the parent has none.
  // Refresh lists the same folder again and puts it back into the history.
  if (CURL(m_strFilterPath).HasOption("filter") &&
      !CURL(m_history.GetParentPath(true)).HasOption("filter"))
  {
    m_strFilterPath.clear();
    Refresh(false);
    return;
  }

  // Read before the next line removes the entry that holds it.
  m_strFilterPath = m_history.GetParentPath(true);
  const std::string previous = m_history.RemoveParentPath();
  if (!Update(previous, false))
    return;

  // The parent-folder item does not make a folder non-empty.
  const int shown = m_canFilterAdvanced && !m_filter.IsEmpty() ? m_unfilteredItems->GetObjectCount()
                                                               : m_vecItems->GetObjectCount();
  if (!m_vecItems->GetPath().empty() && shown == 0)
  {
    CGUIDialogKaiToast::QueueNotification(ToastInfo, Localized(2080), Localized(2081), 5000, true,
                                          1000);
    // Goes on up past a folder with nothing in it. This ends at the root at the latest, whose
    // empty path fails the test above.
    GoParentFolder();
  }
}

void CGUIMediaWindow::GetHistoryKey(const CFileItem& item, std::string& key) const
{
  // A share is known by its name and its path together, so two shares of one folder under
  // different names keep separate selections.
  if (item.m_bIsShareOrDrive)
  {
    if (item.m_iDriveType == DriveTypeOptical)
    {
      key = item.GetLabel();
      const size_t open = key.find('(');
      const size_t close = key.rfind(')');
      // The text in the brackets is cut because it can change with the disc while the drive stays
      // the same: "DVD (Title)" becomes "DVD ()".
      if (open != std::string::npos && close != std::string::npos && close > open)
        key.erase(open + 1, close - open - 1);
    }
    else
      key = item.GetLabel() + WithoutSlash(item.GetPath());
  }
  else if (item.m_endOffset > item.m_startOffset && item.m_startOffset != -1)
  {
    // Parts of one file share its path, so the offsets are put in front: 100 and 200 give "100200"
    // and then the path. Two ints take at most 22 characters, so the buffer is large enough.
    char offsets[32];
    std::snprintf(offsets, sizeof(offsets), "%i%i", item.m_startOffset, item.m_endOffset);
    key = offsets + item.GetPath();
  }
  else
    key = item.GetPath();

  // A key without options or a slash at its end needs no URL parsed.
  if (HasOptionsOrSlashAtEnd(key))
  {
    // The filter option is taken off so that a folder is found again whether it was filtered or
    // not.
    if (CanContainFilter(key))
      key = StripUrlOption(key, "filter");
    PathUtils::RemoveSlashAtEnd(key);
  }
  TextUtils::ToLower(key);
}

namespace
{
// The index of the source that holds path, -1 for none (the matcher also
// answers for paths it lets through whatever the sources). A source's top
// is held by it too, though the matcher reads it as the source's name.
int SourceHolding(const std::string& path, const std::vector<CMediaSource>& sources)
{
  bool isSourceName = false;
  const int index = CUtil::GetMatchingSource(path, sources, isSourceName);
  // The matcher can answer with an index that is not in the list, so both ends are checked before
  // it is used.
  if (index < 0 || static_cast<size_t>(index) >= sources.size())
    return -1;
  // A match by name counts just when the path is the top folder of the source or one of the
  // folders it joins. A plain name such as "Movies" is not held by the source called that.
  if (!isSourceName)
    return index;
  const CMediaSource& source = sources[index];
  const auto isTop = [&path](const std::string& top) {
    return PathUtils::PathEquals(top, path, true);
  };
  return isTop(source.path) || std::any_of(source.paths.begin(), source.paths.end(), isTop) ? index
                                                                                            : -1;
}
} // namespace

void CGUIMediaWindow::WindowSources(std::string& type, std::vector<CMediaSource>& sources) const
{
  // The window's own, not the last listing's: a window opening has none.
  const std::unique_ptr<CGUIViewState> state(CGUIViewState::GetViewState(GetID(), CFileItemList()));
  // Leaves the type and the sources as the caller passed them, which for both callers is empty, so
  // no source is found to hold the path.
  if (!state)
    return;
  type = state->GetSourceType();
  // A library window's root lists its nodes, not the sources of its kind.
  const MediaSourceList* settings = type.empty() ? nullptr
                                                 : CMediaSourceSettings::Get().GetSources(type);
  sources = settings != nullptr ? *settings : state->GetSources();
}

bool CGUIMediaWindow::UnlockSourceOf(const std::string& path)
{
  if (path.empty() || !MasterProfileLocked())
    return true;
  std::string type;
  std::vector<CMediaSource> sources;
  WindowSources(type, sources);
  const int index = type.empty() ? -1 : SourceHolding(path, sources);
  // A path is stopped here just when the source that holds it is in the locked state; a path
  // outside the sources goes ahead. False makes UpdateListing give up before it lists anything.
  if (index < 0 || sources[index].hasLock != CMediaSource::LockStateLocked)
    return true;
  CFileItem item(sources[index]);
  return g_passwordManager.IsItemUnlocked(&item, type);
}

// Makes the history a user would have who had walked down to dir. It climbs from dir and puts each
// folder in front of the last. With a source "/v/" and "/v/a/b/" opened, the order ends as the
// root, the sources list, "/v/", "/v/a/" and "/v/a/b/".
void CGUIMediaWindow::RebuildHistoryForPath(const std::string& dir)
{
  SetupShares();
  m_history.ClearPathHistory();
  if (dir.empty())
    return;

  std::string type;
  std::vector<CMediaSource> shares;
  WindowSources(type, shares);
  const int holder = SourceHolding(dir, shares);
  // The folders a source lists its contents from; the source's top is what
  // the sources' list shows.
  std::vector<std::string> tops;
  if (holder >= 0)
  {
    tops = shares[holder].paths;
    tops.push_back(shares[holder].path);
  }

  std::string path = WithoutSlash(dir);
  CFileItemList sources;
  m_rootDir.GetDirectory(CURL(""), sources);
  bool first = true;
  std::string parent;
  // If no source turns up on the way, the climb ends where a path has no parent, and the history
  // then starts at the highest folder reached.
  while (PathUtils::GetParentPath(path, parent))
  {
    // Tested before the folder is added, because the top is entered with the source's own path and
    // selected by the key of the source, as the sources list shows it.
    if (holder >= 0 && std::any_of(tops.begin(), tops.end(), [&path](const std::string& top) {
          return PathUtils::PathEquals(top, path, true);
        }))
    {
      const CFileItem source(shares[holder]);
      const std::string list = SourcesListPath();
      std::string key;
      GetHistoryKey(source, key);
      m_history.SetSelectedItem(key, list);
      m_history.AddPathFront(source.GetPath(), "");
      m_history.AddPathFront(list, "");
      // Where the sources list is itself the root, it was added just above and must not be there
      // twice.
      if (!list.empty())
        m_history.AddPathFront("", "");
      return;
    }
    // The second way to a source: an entry of the root listing that has this path. Its key is
    // stored for the root, so going up selects it there.
    for (int i = 0; i < sources.Size(); ++i)
    {
      const CFileItemPtr source = sources.Get(i);
      if (!PathUtils::PathEquals(source->GetPath(), path, true))
        continue;
      std::string key;
      GetHistoryKey(*source, key);
      m_history.SetSelectedItem(key, "");
      m_history.AddPathFront(WithSlash(path), "");
      m_history.AddPathFront("", "");
      return;
    }
    // The options of a video library path are not carried over to its parent, which would
    // otherwise be listed with the options of its child.
    if (PathUtils::IsVideoDb(path))
    {
      CURL parentUrl(parent);
      parentUrl.SetOptions("");
      parent = parentUrl.Get();
    }
    // The folder asked for keeps its own spelling, options included, while its parents get a slash
    // at the end.
    path = PathUtils::PathEquals(path, dir, true) ? dir : WithSlash(path);
    // The filter belongs to the folder that was opened, so it goes with the first entry alone.
    m_history.AddPathFront(path, first ? m_strFilterPath : "");
    m_history.SetSelectedItem(path, parent);
    first = false;
    path = WithoutSlash(parent);
  }
}

void CGUIMediaWindow::FormatItemLabels(CFileItemList& items, const CItemLabelMasks& labelMasks)
{
  const CItemLabelFormatter fileFormatter(labelMasks.m_strLabelFile, labelMasks.m_strLabel2File);
  const CItemLabelFormatter folderFormatter(labelMasks.m_strLabelFolder,
                                            labelMasks.m_strLabel2Folder);
  // The items as they are now, formatted without the list's lock held: one
  // lock for the listing rather than two an item.
  for (const CFileItemPtr& item : items.GetList())
  {
    if (!item->IsLabelPreformatted())
      (item->m_bIsFolder ? folderFormatter : fileFormatter).FormatLabels(*item);
  }
  // The labels have just changed, so a list marked as sorted by label may no longer be in order.
  // Without the mark the next Sort does its work again.
  if (items.GetSortDescription().sortBy == SortByLabel)
    items.ClearSortState();
}

void CGUIMediaWindow::FormatAndSort(CFileItemList& items)
{
  // Made for the list passed in, which need not be the one m_guiState describes.
  std::unique_ptr<CGUIViewState> state(CGUIViewState::GetViewState(GetID(), items));
  if (!state)
    return;
  CItemLabelMasks masks;
  state->GetSortMethodLabelMasks(masks);
  FormatItemLabels(items, masks);
  const SortDescription sorting = state->GetSortMethod();
  if (sorting.sortBy != SortByNone)
    items.Sort(sorting.sortBy, state->GetSortOrder(), sorting.sortAttributes);
}

void CGUIMediaWindow::SortItems(CFileItemList& items)
{
  std::unique_ptr<CGUIViewState> state(CGUIViewState::GetViewState(GetID(), items));
  if (!state)
    return;
  SortDescription sorting = state->GetSortMethod();
  sorting.sortOrder = state->GetSortOrder();
  // A smart playlist can bring an order of its own, which stands in for the "playlist" method. The
  // three methods shut out below cannot be used as such an order; with one of them the view
  // state's sorting stays.
  if (sorting.sortBy == SortByPlaylist && items.HasProperty("sort.order"))
  {
    const auto method = static_cast<SortBy>(items.GetProperty("sort.order").asInteger());
    if (method != SortByNone && method != SortByProgramCount && method != SortByPlaylist)
    {
      sorting.sortBy = method;
      sorting.sortOrder = items.GetProperty("sort.ascending").asBoolean() ? SortOrderAscending
                                                                          : SortOrderDescending;
      sorting.sortAttributes = CSettings::Get().GetBool(
                                   CSettings::SETTING_FILELISTS_IGNORETHEWHENSORTING)
                                   ? SortAttributeIgnoreArticle
                                   : SortAttributeNone;
      // The user's descending turns the playlist's own direction round. A playlist that sorts
      // ascending then comes out descending, and one that sorts descending comes out ascending.
      if (state->GetSortOrder() == SortOrderDescending)
        sorting.sortOrder = sorting.sortOrder == SortOrderAscending ? SortOrderDescending
                                                                    : SortOrderAscending;
    }
  }
  items.Sort(sorting);
}

void CGUIMediaWindow::OnPrepareFileItems(CFileItemList& items)
{
  const CSmartPlaylistFileItemListModifier modifier;
  if (modifier.CanModify(items))
    modifier.Modify(items);
}

void CGUIMediaWindow::OnCacheFileItems(CFileItemList& items)
{
  // A filtered listing stays out of the cache: loaded later, it would pass for the whole folder.
  if (items.CacheToDiscAlways() && !IsFiltered())
    items.Save(GetID());
}

void CGUIMediaWindow::ApplySortToView()
{
  // Kept by path and not by position, because sorting moves the items.
  const std::string selected = m_viewControl.GetSelectedItemPath();
  FormatAndSort(*m_vecItems);
  UpdateButtons();
  m_viewControl.SetItems(*m_vecItems);
  m_viewControl.SetSelectedItem(selected);

  // Goes on just when this folder is the one the running playlist was queued from. That playlist
  // is then built again, so its order follows the list on the screen.
  if (!m_guiState || !m_guiState->IsCurrentPlaylistDirectory(m_vecItems->GetPath()))
    return;

  PLAYLIST::CPlayListPlayer& player = PLAYLIST::CPlayListPlayer::GetInstance();
  const int playlist = m_guiState->GetPlaylist();
  std::unique_ptr<CFileItem> playing;
  const int current = player.GetCurrentSong();
  // The playing item is copied before ClearPlaylist drops it, and the indexes are checked as
  // nothing may be playing. The copy is what the loop below finds the song by.
  if (current >= 0 && playlist >= 0 && current < player.GetPlaylist(playlist).size())
    playing = std::make_unique<CFileItem>(*player.GetPlaylist(playlist)[current]);

  player.ClearPlaylist(playlist);
  player.Reset();
  for (int i = 0; i < m_vecItems->Size(); ++i)
  {
    const CFileItemPtr item = m_vecItems->Get(i);
    if (item->m_bIsFolder || PLAYLIST::CPlaylistLoaderFactory::IsPlaylist(*item) ||
        PathUtils::IsZIP(item->GetPath()) || PathUtils::IsRAR(item->GetPath()))
      continue;
    player.Add(playlist, item);
    // Makes the playing song current at its new place, so the next one is what follows it in the
    // new order. The offset is compared too, as parts of one file share the path.
    if (playing && item->GetPath() == playing->GetPath() &&
        item->m_startOffset == playing->m_startOffset)
      player.SetCurrentSong(player.GetPlaylist(playlist).size() - 1);
  }
}

bool CGUIMediaWindow::CanWriteLibraries()
{
  return CProfilesManager::GetInstance().GetCurrentProfile().canWriteDatabases() ||
         g_passwordManager.bMasterUser;
}

void CGUIMediaWindow::ToggleFavourite(const CFileItem& item, int windowId)
{
  // Asked before the change. Afterwards the answer would be the opposite and the message would
  // name the wrong action.
  const bool adding = !CFavourites::IsFavourite(&item, windowId);
  if (!CFavourites::AddOrRemove(&item, windowId))
  {
    CGUIDialogKaiToast::QueueNotification(CGUIDialogKaiToast::Error, Localized(1036),
                                          Localized(39942));
    return;
  }
  CGUIDialogKaiToast::QueueNotification(
      CGUIDialogKaiToast::Info, Localized(1036),
      TextUtils::Format(Localized(adding ? 39940 : 39941).c_str(), item.GetLabel().c_str()));
}

// Gives one key for the spellings of one local folder: "/a/../b" and "/b" both give "/b" where /a
// is a plain folder. The end of the path need not exist. Paths that do not begin with a slash,
// such as URLs, come back as they are, as does a path that cannot be resolved.
std::string CGUIMediaWindow::VisitKey(const std::string& path)
{
  if (path.empty() || path[0] != '/')
    return path;
  std::error_code error;
  const std::filesystem::path real = std::filesystem::weakly_canonical(path, error);
  return error ? path : real.string();
}

std::string CGUIMediaWindow::StripUrlOption(const std::string& path, const std::string& name)
{
  CURL url(path);
  // A path without the option is returned as it was given and not as the parsed URL would spell
  // it.
  if (!url.HasOption(name))
    return path;
  url.RemoveOption(name);
  return url.Get();
}

// Settles m_strFilterPath and loads m_filter for a new listing. The filter comes from the path
// that was opened or, if that has none, from the filter path kept so far, which is how a refresh
// keeps its filter.
void CGUIMediaWindow::UpdateFilterPath(const std::string& path, const CFileItemList& items,
                                       bool updateFilterPath)
{
  bool canFilter = CanContainFilter(path);
  std::string filter;
  if (canFilter)
  {
    const CURL url(path);
    if (url.HasOption("filter"))
      filter = url.GetOption("filter");
  }

  // The database path is preferred where the listing has one, since that is where the filter is
  // applied and it can differ from the path on show.
  if (updateFilterPath || m_strFilterPath.empty())
    m_strFilterPath = items.HasProperty("path.db") ? items.GetProperty("path.db").asString()
                                                   : items.GetPath();

  if (!canFilter && CanContainFilter(m_strFilterPath))
    canFilter = true;

  if (canFilter && filter.empty())
  {
    const CURL url(m_strFilterPath);
    if (url.HasOption("filter"))
      filter = url.GetOption("filter");
  }

  if (!canFilter || filter.empty())
    return;

  if (m_filter.LoadFromJson(filter))
  {
    CURL url(m_strFilterPath);
    url.SetOption("filter", filter);
    m_strFilterPath = url.Get();
    return;
  }
  CLog::Log(LOGWARNING, "CGUIMediaWindow::UpdateFilterPath(): unable to load existing filter (%s)",
            Bounded(filter).c_str());
  // A filter that cannot be read is dropped whole: the filter object is emptied and the path goes
  // back to the plain listing, so the two still agree.
  m_filter.Reset();
  m_strFilterPath = m_vecItems->GetPath();
}

// Derives the visible list from the unfiltered one, for a typed text and for a new listing alike.
// The order is fixed: filter, group, sort, adjust the folder paths, then hand the items to the
// view.
void CGUIMediaWindow::ApplyTextFilter(const std::string& filter)
{
  std::string selectedPath;
  bool selectedIsFolder = false;
  const int selected = m_viewControl.GetSelectedItem();
  if (selected >= 0 && selected < m_vecItems->Size())
  {
    selectedPath = m_vecItems->Get(selected)->GetPath();
    selectedIsFolder = m_vecItems->Get(selected)->m_bIsFolder;
  }

  m_viewControl.Clear();

  CFileItemList items;
  // The list's own data comes from m_vecItems and the items from the unfiltered copy. Starting
  // there each time is what brings items back when the text gets shorter, as from "ab" to "a".
  items.Copy(*m_vecItems, false);
  items.Append(*m_unfilteredItems);
  const bool filtered = GetFilteredItems(filter, items);

  m_vecItems->ClearItems();
  // The new items come in the unfiltered order, so the mark of the old sorting must not stay on
  // the list.
  m_vecItems->ClearSortState();
  m_vecItems->Append(items);

  if (filtered && m_canFilterAdvanced)
  {
    if (items.HasProperty("path.db"))
      m_strFilterPath = items.GetProperty("path.db").asString();
    else if (m_strFilterPath.empty())
      m_strFilterPath = items.GetPath();
  }

  GetGroupedItems(*m_vecItems);
  FormatAndSort(*m_vecItems);

  const CURL filterUrl(m_strFilterPath);
  const std::string option = filterUrl.HasOption("filter") ? filterUrl.GetOption("filter") : "";
  // Subfolders carry the filter in their path, so that it still holds when one is opened. With no
  // filter in force a leftover option is taken off again.
  const auto passOn = [&option](const std::string& path) {
    CURL url(path);
    if (!option.empty())
      url.SetOption("filter", option);
    else
      url.RemoveOption("filter");
    return url.Get();
  };
  // A URL's options follow a '?': a folder path without one is not parsed.
  const auto hasFilter = [](const std::string& path) {
    return path.find('?') != std::string::npos && CURL(path).HasOption("filter");
  };
  for (int i = 0; i < m_vecItems->Size(); ++i)
  {
    const CFileItemPtr item = m_vecItems->Get(i);
    if (item->m_bIsFolder && !item->IsParentFolder() && !item->GetPath().empty() &&
        (!option.empty() || hasFilter(item->GetPath())))
      item->SetPath(passOn(item->GetPath()));
  }

  SetProperty("filter", filter);

  // The loop may have rewritten the selected folder's path, so the stored one is changed the same
  // way; otherwise the selection below would not find it.
  if (filtered && m_canFilterAdvanced && selectedIsFolder)
    selectedPath = passOn(selectedPath);

  // With nothing left a parent item is added, so the user always has a row to select and a way
  // out.
  if (m_vecItems->Size() == 0)
    m_vecItems->AddFront(ParentFolderItem(m_history.GetParentPath(false)), 0);

  m_viewControl.SetItems(*m_vecItems);
  m_viewControl.SetSelectedItem(selectedPath);
  UpdateButtons();
  OnListingReady(*m_vecItems);
}

bool CGUIMediaWindow::GetFilteredItems(const std::string& filter, CFileItemList& items)
{
  // The advanced filter goes first and the text then narrows what it left, so an item has to pass
  // both.
  bool result = m_canFilterAdvanced ? GetAdvanceFilteredItems(items) : false;

  std::string text = filter;
  TextUtils::TrimLeft(text);
  TextUtils::ToLower(text);
  if (text.empty())
    return result;

  // A text of digits is read as typed on a number pad, so the labels are turned into digits too:
  // "327" finds "Dark", which reads "3275".
  const bool numeric = TextUtils::IsNaturalNumber(text);
  std::vector<CFileItemPtr> kept;
  for (int i = 0; i < items.Size(); ++i)
  {
    const CFileItemPtr item = items.Get(i);
    // The parent item stays whatever the text is, as it is a way out and not a result.
    if (item->IsParentFolder())
    {
      kept.push_back(item);
      continue;
    }
    const std::string match = numeric ? WordToDigits(item->GetLabel()) : item->GetLabel();
    if (FindWords(match, text))
      kept.push_back(item);
  }
  items.ClearItems();
  for (const CFileItemPtr& item : kept)
    items.Add(item);
  // False when the text left nothing but the parent item. ApplyTextFilter then leaves the filter
  // path alone.
  return items.GetObjectCount() > 0;
}

bool CGUIMediaWindow::GetAdvanceFilteredItems(CFileItemList& items)
{
  if (m_filter.IsEmpty() && !CURL(m_strFilterPath).HasOption("filter"))
    return false;

  // Without the filter's results nothing is known to drop: the listing stays.
  CFileItemList results;
  if (!GetServices<MediaWindowServices>()->advancedFilterItems(m_strFilterPath, m_filter, results))
    return false;

  const auto key = [](const std::string& path) {
    std::string stripped = StripUrlOption(path, "filter");
    TextUtils::ToLower(stripped);
    return stripped;
  };
  // Keyed by the path without filter option and case, since the two lists can differ in both. Of
  // two results with one key the first is kept.
  std::map<std::string, CFileItemPtr> lookup;
  for (int i = 0; i < results.Size(); ++i)
    lookup.emplace(key(results.Get(i)->GetPath()), results.Get(i));

  std::vector<CFileItemPtr> kept;
  for (int i = 0; i < items.Size(); ++i)
  {
    const CFileItemPtr item = items.Get(i);
    if (item->IsParentFolder())
    {
      kept.push_back(item);
      continue;
    }
    const auto found = lookup.find(key(item->GetPath()));
    if (found == lookup.end())
      continue;
    kept.push_back(item);
    // A result is used up by the first item it matches. What remains at the end are results the
    // listing does not have, and those are just logged.
    results.Remove(found->second.get());
    lookup.erase(found);
  }
  if (results.Size() > 0)
    CLog::Log(LOGWARNING, "CGUIMediaWindow::GetAdvanceFilteredItems(): %d unknown items",
              results.Size());

  items.ClearItems();
  for (const CFileItemPtr& item : kept)
    items.Add(item);
  // The list takes over the path of the results and their database path, from which
  // ApplyTextFilter sets m_strFilterPath.
  items.SetPath(results.GetPath());
  if (results.HasProperty("path.db"))
    items.SetProperty("path.db", results.GetProperty("path.db"));
  return true;
}

bool CGUIMediaWindow::Filter(bool advanced)
{
  if (m_canFilterAdvanced && advanced)
  {
    GetServices<MediaWindowServices>()->editMediaFilter(m_strFilterPath, m_filter);
    return true;
  }

  const CGUIControl* control = GetControl(ControlFilter);
  // An edit control in the skin already holds the text, so it is read from there and applied at
  // once, with no keyboard.
  if (control != nullptr && control->GetControlType() == ControlTypeEdit)
  {
    CGUIMessage text(GuiMsgItemSelected, GetID(), ControlFilter);
    OnMessage(text);
    ApplyTextFilter(text.GetLabel());
    return true;
  }

  // Without an edit control the call works as a switch: it asks for a text while none is set and
  // clears the one that is.
  if (GetProperty("filter").asString().empty())
  {
    std::string filter;
    CKeyboardDialogs::ShowAndGetFilterText(filter, false);
    SetProperty("filter", filter);
    return true;
  }
  ApplyTextFilter("");
  return true;
}

// Tells the user what is missing and returns false, so the caller stops before it tries a listing
// that would fail. Drive types other than the two below pass without a check.
bool CGUIMediaWindow::HaveDiscOrConnection(const std::string& path, int driveType)
{
  if (driveType == DriveTypeOptical)
  {
    if (!CMediaManager::GetInstance().HasCdInfo(path))
    {
      CGUIDialogOK::ShowAndGetInput(CVariant(218), CVariant(219));
      return false;
    }
  }
  else if (driveType == DriveTypeRemote)
  {
    if (!GetServices<MediaWindowServices>()->isNetworkUp())
    {
      CGUIDialogOK::ShowAndGetInput(CVariant(220), CVariant(221));
      return false;
    }
  }
  return true;
}

bool CGUIMediaWindow::WaitForNetworkUp() const
{
  const auto services = GetServices<MediaWindowServices>();
  if (services->isNetworkUp())
    return true;
  auto* progress = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogProgress>(
      WindowDialogProgress);
  // Without the dialog nobody could cancel the loop below, so the caller goes ahead and the
  // listing itself shows whether the path can be reached.
  if (progress == nullptr)
    return true;
  progress->SetHeading(CVariant(1040));
  // The path is shown without user name and password, which a network path can contain.
  progress->SetLine(1, CVariant(CURL(m_vecItems->GetPath()).GetWithoutUserDetails()));
  progress->ShowProgressBar(false);
  progress->Open();
  while (!services->isNetworkUp())
  {
    // Called on each round, as it keeps the dialog running and lets it notice the cancel button,
    // which with the network itself is what ends the loop.
    progress->Progress();
    if (progress->IsCanceled())
    {
      progress->Close();
      return false;
    }
  }
  progress->Close();
  return true;
}

void CGUIMediaWindow::ShowSourceErrorDialog(const CFileItem& item)
{
  const CURL url(item.GetPath());
  int text = 15300;
  // The case of a network root without a host comes first, because such a path is a remote one too
  // and has a text of its own.
  if (url.IsProtocol("smb") && url.GetHostName().empty())
    text = 15303;
  else if (item.m_iDriveType == DriveTypeRemote || PathUtils::IsRemote(item.GetPath()))
    text = 15301;
  CGUIDialogOK::ShowAndGetInput(CVariant(220), CVariant(text));
}

void CGUIMediaWindow::ShowLibraryNotOpen(int heading, int text, const std::string& reason)
{
  CLog::Log(LOGINFO, "CGUIMediaWindow: telling the user the library could not be opened");
  // Posted: the activation returns first, so a client that asked for the
  // window does not wait for the dialog.
  struct Message
  {
    MIVO::MESSAGING::AppMessageCallback record;
    int heading;
    std::string text;
  };
  // On the heap, because the message is handled after this method has returned. The callback takes
  // ownership and frees it, also when the dialog throws.
  auto* message = new Message{
      {}, heading, CLocalizedFormat::Format(static_cast<uint32_t>(text), {reason})};
  message->record.callback = [](void* data) {
    const std::unique_ptr<Message> own(static_cast<Message*>(data));
    CGUIDialogOK::ShowAndGetInput(CVariant(own->heading), CVariant(own->text));
  };
  message->record.userptr = message;
  MIVO::MESSAGING::CAppMessenger::Get().PostMsg(MIVO::MESSAGING::AppMsgCallback, -1, -1,
                                                &message->record);
}

bool CGUIMediaWindow::OnSelect(int item)
{
  return OnClick(item);
}

// True means the click was dealt with, even where nothing was opened. The order of the tests
// matters: special entries come first, then folders, then commands written as paths, and what is
// left is played.
bool CGUIMediaWindow::OnClick(int index)
{
  if (index < 0 || index >= m_vecItems->Size())
    return true;

  const CFileItemPtr item = m_vecItems->Get(index);
  if (item->IsParentFolder())
  {
    GoParentFolder();
    return true;
  }
  if (item->GetPath() == "add" || item->GetPath() == "sources://add/")
  {
    OnContextButton(index, ButtonAddSource);
    return true;
  }

  // A disc image is played on a click; the context entry browses into it.
  if (!item->m_bIsFolder && XFILE::CFileDirectoryFactory::IsFileFolder(
                                *item, XFILE::FileFolderAlways | XFILE::FileFolderOnClick))
  {
    // A file that can be opened as a folder is treated as one from here on and reaches the folder
    // branch below. The directory object is made just to find that out.
    std::unique_ptr<XFILE::IFileDirectory> directory(
        XFILE::CFileDirectoryFactory::Create(item->GetURL(), item.get(), ""));
    if (directory)
      item->m_bIsFolder = true;
  }

  if (item->IsScript())
  {
    const auto addon = GetServices<AddonServices>()->getAddon(item->GetURL().GetHostName(),
                                                              AddonScript, true);
    // A script whose add-on is not found is not finished here and goes on through the tests below.
    if (addon)
    {
      if (!GetServices<MediaWindowServices>()->toggleScript(addon->libPath, addon->id))
        CLog::Log(LOGERROR, "CGUIMediaWindow::OnClick: unable to run script %s", addon->id.c_str());
      return true;
    }
  }

  if (item->m_bIsFolder)
  {
    if (item->m_bIsShareOrDrive)
    {
      const std::string type = m_guiState ? m_guiState->GetSourceType() : "";
      // The lock is asked about before the drive is looked at, so a locked share causes no disc or
      // network message.
      if (MasterProfileLocked() && !type.empty() &&
          !g_passwordManager.IsItemUnlocked(item.get(), type))
        return true;
      if (!HaveDiscOrConnection(item->GetPath(), item->m_iDriveType))
        return true;
    }

    for (const char* name : {"PartyMode.xsp", "PartyMode-Video.xsp"})
    {
      if (item->GetPath() != CPartyModeManager::GetUserDataItem(name))
        continue;
      // A party mode file that exists is opened like other playlists. One that does not exist yet
      // opens the editor, and the listing is read again once that has made the file.
      if (XFILE::CFile::Exists(item->GetPath()))
        break;
      m_vecItems->RemoveDiscCache(GetID());
      if (GetServices<MediaWindowServices>()->editSmartPlaylist(item->GetPath(), ""))
        Refresh(false);
      return true;
    }

    // The folder is read anew on a click; otherwise GetDirectory could show an older listing from
    // the disc.
    CFileItemList(item->GetPath()).RemoveDiscCache(GetID());

    // The top entry of the history was stored before the filter was set. It is replaced by one
    // with the filter path, so that coming back up shows the filtered list again.
    if (m_canFilterAdvanced && !m_filter.IsEmpty() &&
        !PathUtils::PathEquals(m_strFilterPath, m_vecItems->GetPath()))
    {
      m_history.RemoveParentPath();
      m_history.AddPath(m_vecItems->GetPath(), m_strFilterPath);
    }

    // A copy, since Update replaces the listing the item belongs to and the error dialog needs its
    // path and drive type as they were at the click.
    const CFileItem copy(*item);
    if (!Update(copy.GetPath(), true) && copy.m_bIsShareOrDrive)
      ShowSourceErrorDialog(copy);
    return true;
  }

  // A plugin entry that is not marked as playable is run as a script and not handed to the player.
  if (item->IsPlugin() && !item->GetProperty("isplayable").asBoolean())
    return XFILE::CPluginDirectory::RunScriptWithParams(item->GetPath());

  m_iSelectedItem = m_viewControl.GetSelectedItem();

  if (item->GetPath() == "newplaylist://")
  {
    m_vecItems->RemoveDiscCache(GetID());
    CGUIWindowManager::GetInstance().ActivateWindow(WindowMusicPlaylistEditor, "newplaylist://");
    return true;
  }
  if (TextUtils::StartsWithNoCase(item->GetPath(), "newsmartplaylist://"))
  {
    m_vecItems->RemoveDiscCache(GetID());
    if (GetServices<MediaWindowServices>()->createSmartPlaylist(item->GetPath().substr(19)))
      Refresh(false);
    return true;
  }
  if (TextUtils::StartsWithNoCase(item->GetPath(), "addons://more/"))
  {
    const std::string kind = item->GetPath().substr(14);
    if (!IsAddonKind(kind))
    {
      CLog::Log(LOGWARNING, "CGUIMediaWindow::OnClick: refused add-on kind %s",
                Bounded(kind).c_str());
      return true;
    }
    CBuiltins::GetInstance().Execute("ActivateWindow(AddonBrowser,addons://all/vrin.addon." + kind +
                                     ",return)");
    return true;
  }

  bool autoplay = m_guiState && m_guiState->AutoPlayNextItem();
  if (m_vecItems->IsPlugin())
  {
    const auto addon = GetServices<AddonServices>()->getAddon(m_vecItems->GetURL().GetHostName(), 0,
                                                              true);
    // For an add-on that provides audio, the answer comes from the window's state for an empty
    // list, not from the state of the plugin listing.
    if (addon && addon->isPluginSource && addon->providedContents.count(ContentAudio) > 0)
    {
      std::unique_ptr<CGUIViewState> state(CGUIViewState::GetViewState(GetID(), CFileItemList()));
      autoplay = state && state->AutoPlayNextItem();
    }
  }

  // In party mode, and for an item that is a playlist itself, the rest of the folder is not queued
  // and the item is played alone.
  if (autoplay && !CPartyModeManager::GetInstance().IsEnabled() &&
      !PLAYLIST::CPlaylistLoaderFactory::IsPlaylist(*item))
    return OnPlayAndQueueMedia(item);
  return OnPlayMedia(index);
}

bool CGUIMediaWindow::OnPlayMedia(int index)
{
  PLAYLIST::CPlayListPlayer& player = PLAYLIST::CPlayListPlayer::GetInstance();
  // A single item plays outside the playlists, so the player's position and current playlist are
  // set back first; otherwise it could go on with an old list afterwards.
  player.Reset();
  player.SetCurrentPlaylist(PLAYLIST::PlaylistNone);

  if (index < 0 || index >= m_vecItems->Size())
    return false;
  const CFileItemPtr item = m_vecItems->Get(index);
  CLog::Log(LOGDEBUG, "%s %s", "CGUIMediaWindow::OnPlayMedia",
            CURL::GetRedacted(item->GetPath()).c_str());

  const auto playback = GetServices<PlaylistPlayerServices>();
  bool result = false;
  if (item->IsInternetStream() || PLAYLIST::CPlaylistLoaderFactory::IsPlaylist(*item))
  {
    playback->playMedia(*item, m_guiState ? m_guiState->GetPlaylist() : PLAYLIST::PlaylistNone);
    // The application's play call gives no answer; without it nothing plays.
    result = playback->playMedia.IsFilled();
  }
  else
    result = playback->playFile(*item, false) == 1;

  // An offset of -1 holds for one play. It has been handed over by now, and the item in the list
  // goes back to 0, so the next click starts from the beginning.
  if (item->m_startOffset == -1)
    item->m_startOffset = 0;
  return result;
}

bool CGUIMediaWindow::OnPlayAndQueueMedia(const std::shared_ptr<CFileItem>& item)
{
  const int playlist = m_guiState ? m_guiState->GetPlaylist() : PLAYLIST::PlaylistNone;
  if (playlist == PLAYLIST::PlaylistNone)
    return true;

  PLAYLIST::CPlayListPlayer& player = PLAYLIST::CPlayListPlayer::GetInstance();
  player.ClearPlaylist(playlist);
  player.Reset();

  // In a DVD folder just the main file is queued. Its name is kept as the listing spells it,
  // because the loop below compares exactly; if it is absent the name stays empty and the DVD
  // files are left out.
  std::string mainDVD;
  for (int i = 0; i < m_vecItems->Size(); ++i)
  {
    const std::string name = PathUtils::GetFileName(m_vecItems->Get(i)->GetPath());
    if (TextUtils::EqualsNoCase(name, "VIDEO_TS.IFO"))
    {
      mainDVD = name;
      break;
    }
  }

  int selectedIndex = 0;
  for (int i = 0; i < m_vecItems->Size(); ++i)
  {
    const CFileItemPtr entry = m_vecItems->Get(i);
    if (entry->m_bIsFolder)
      continue;
    const std::string& path = entry->GetPath();
    if (PLAYLIST::CPlaylistLoaderFactory::IsPlaylist(*entry) || PathUtils::IsZIP(path) ||
        PathUtils::IsRAR(path))
      continue;
    if (entry->IsDVDFile() && PathUtils::GetFileName(path) != mainDVD)
      continue;
    if (playlist == PlaylistMusic || playlist == PlaylistVideo)
    {
      PLAYLIST::CPlayList& list = player.GetPlaylist(playlist);
      const int before = list.size();
      list.Add(entry, -1, -1);
      // Mixes the new entry into the part from the old size on, so entries added before keep their
      // places.
      if (player.IsShuffled(playlist))
        player.ReShuffle(playlist, before);
    }
    // The clicked item is the last one added at this moment. If it was not queued at all, the
    // index stays 0 and play starts with the first entry.
    if (IsSamePath(*item, *entry))
      selectedIndex = player.GetPlaylist(playlist).size() - 1;
  }

  // Lets ApplySortToView recognise this folder later and put the playlist into a new order with
  // it.
  if (m_guiState)
    CGUIViewState::SetPlaylistDirectory(m_vecItems->GetPath());

  int start = selectedIndex;
  if (player.IsShuffled(playlist))
  {
    PLAYLIST::CPlayList& list = player.GetPlaylist(playlist);
    for (int i = 0; i < list.size(); ++i)
    {
      // After shuffling, the index no longer gives the position, but the entry still carries its
      // order of adding. If the third item was clicked, order 2 is looked for; found at position
      // 4, it changes places with position 0 and play starts there.
      if (list[i]->m_playlistOrder == selectedIndex)
      {
        list.Swap(0, i);
        break;
      }
    }
    start = 0;
  }

  player.SetCurrentPlaylist(playlist);
  player.Play(start);
  return true;
}

bool CGUIMediaWindow::OnPopupMenu(int index)
{
  CContextMenuButtons buttons;
  GetContextButtons(index, buttons);
  if (buttons.empty())
    return false;

  const bool inside = index >= 0 && index < m_vecItems->Size();
  // Marks the row for as long as the menu is open, so the user sees which item it is about.
  if (inside)
    m_vecItems->Get(index)->Select(true);
  const int choice = GetServices<ContextMenuServices>()->showAndGetChoice(buttons);
  if (inside)
    m_vecItems->Get(index)->Select(false);
  // A negative choice means the menu was closed without one.
  if (choice >= 0)
    return OnContextButton(index, choice);
  return false;
}

void CGUIMediaWindow::GetContextButtons(int index, CContextMenuButtons& buttons)
{
  const CFileItemPtr item = index >= 0 && index < m_vecItems->Size() ? m_vecItems->Get(index)
                                                                     : nullptr;
  // The parent item and the space outside the items have no menu. Clearing the list makes
  // OnPopupMenu return before it shows anything.
  if (!item || item->IsParentFolder())
  {
    buttons.clear();
    return;
  }

  for (int n = 0; n <= 9; ++n)
  {
    const CVariant label = item->GetProperty("contextmenulabel(" + std::to_string(n) + ")");
    const CVariant action = item->GetProperty("contextmenuaction(" + std::to_string(n) + ")");
    // The entries must be numbered without a gap and have both a label and an action: with 0, 1
    // and 3 set, two buttons are added, 110 and 111.
    if (label.empty() || action.empty())
      break;
    buttons.Add(ButtonPluginFirst + n, label.asString());
  }

  // A plugin can ask for its own entries alone, and then the general ones below are left out.
  if (item->GetProperty("pluginreplacecontextitems").asBoolean())
    return;

  const std::string& path = item->GetPath();
  const bool noFavourite =
      PathUtils::PathEquals(path, "add") || PathUtils::PathEquals(path, "newplaylist://") ||
      PathUtils::IsProtocol(path, "newsmartplaylist") || PathUtils::IsProtocol(path, "newtag") ||
      PathUtils::IsProtocol(path, "musicsearch") || TextUtils::StartsWith(path, "addons://more/") ||
      TextUtils::StartsWith(path, "pvr://guide/") || TextUtils::StartsWith(path, "pvr://timers/");
  if (!noFavourite)
    buttons.Add(ButtonFavourite,
                Localized(CFavourites::IsFavourite(item.get(), GetID()) ? 14077 : 14076));

  if (!item->m_bIsFolder && XFILE::CFileDirectoryFactory::IsFileFolder(*item, XFILE::FileFolderAll))
    buttons.Add(ButtonBrowseIntoFile, Localized(37015));
}

bool CGUIMediaWindow::OnContextButton(int index, int button)
{
  const CFileItemPtr item = index >= 0 && index < m_vecItems->Size() ? m_vecItems->Get(index)
                                                                     : nullptr;
  // These buttons use the item without a further test, and the menu can be opened with index -1,
  // so without an item they are turned away here.
  const bool needsItem = button == ButtonMarkWatched || button == ButtonMarkUnwatched ||
                         button == ButtonFavourite || button == ButtonBrowseIntoFile ||
                         (button >= ButtonPluginFirst && button <= ButtonPluginLast);
  if (needsItem && !item)
    return false;

  switch (button)
  {
    case ButtonMarkWatched:
    case ButtonMarkUnwatched:
      // The selection moves one down before the marking, so using the entry again and again walks
      // down the list. The item was fetched by its index above, so it is still the one the menu
      // was opened for.
      m_viewControl.SetSelectedItem(m_viewControl.GetSelectedItem() + 1);
      GetServices<MediaWindowServices>()->markAsWatched(*item, button == ButtonMarkWatched);
      return true;
    case ButtonFavourite:
      ToggleFavourite(*item, GetID());
      return true;
    case ButtonAddonSettings:
    {
      // On an item that is no add-on, the settings are those of the add-on whose folder is listed,
      // as the host part of either path is the add-on's id.
      const std::string path = item && (item->IsPlugin() || item->IsScript())
                                   ? item->GetPath()
                                   : m_vecItems->GetPath();
      const auto addon = GetServices<AddonServices>()->getAddon(CURL(path).GetHostName(), 0, true);
      if (addon && GetServices<MediaWindowServices>()->showAddonSettings(addon->id))
        Refresh(false);
      return true;
    }
    case ButtonBrowseIntoFile:
      // Lists the file's path like a folder, where a click would have played a disc image.
      Update(item->GetPath(), true);
      return true;
    default:
      break;
  }
  if (button >= ButtonPluginFirst && button <= ButtonPluginLast)
  {
    // Turns the button back into its property: 113 less 110 reads contextmenuaction(3).
    const std::string action = item->GetProperty("contextmenuaction(" +
                                                 std::to_string(button - ButtonPluginFirst) + ")")
                                   .asString();
    MIVO::MESSAGING::CAppMessenger::Get().SendMsg(MIVO::MESSAGING::AppMsgExecuteBuiltIn, -1, -1,
                                                  nullptr, action);
    return true;
  }
  // Ids from 120 on belong to context menu add-ons. A lower one not known here gives false, so the
  // caller can tell that nothing was done.
  if (button >= ButtonContextAddonFirst)
    return CContextMenuManager::Get().OnClick(static_cast<unsigned int>(button), item);
  return false;
}

void CGUIMediaWindow::OnDeleteItem(int index)
{
  if (index < 0 || index >= m_vecItems->Size())
    return;
  // A copy, because a playlist is listed as a folder but must be deleted as the single file it is,
  // and the flag of the item on show has to stay.
  auto item = std::make_shared<CFileItem>(*m_vecItems->Get(index));
  if (PLAYLIST::CPlaylistLoaderFactory::IsPlaylist(*item))
    item->m_bIsFolder = false;
  // The lock is asked for before the file is touched, and without it nothing is deleted.
  if (CurrentProfileLocksFiles() && !g_passwordManager.IsMasterLockUnlocked(true))
    return;
  if (!CFileUtils::DeleteItem(item))
    return;
  // The cache is cleared as well, as a cached listing would still show the deleted file. The
  // selection is set after the refresh and by position, so the cursor lands on the item that moved
  // up.
  Refresh(true);
  m_viewControl.SetSelectedItem(index);
}

void CGUIMediaWindow::RenameListItem(int index)
{
  if (index < 0 || index >= m_vecItems->Size())
    return;
  if (CurrentProfileLocksFiles() && !g_passwordManager.IsMasterLockUnlocked(true))
    return;
  // False means nothing was renamed, so the listing is still right and is not read again.
  if (!CFileUtils::RenameFile(m_vecItems->Get(index)->GetPath()))
    return;
  Refresh(true);
  m_viewControl.SetSelectedItem(index);
}
