/*
 * Lets the user choose files, folders, images or media sources by walking a directory tree in a
 * dialog. The static entry points at the end build a dialog, fill in its fields, run it and copy
 * the answer out before it is destroyed. Update lists one folder into m_vecItems and ShowItems
 * hands that list to a view; FrameMove then keeps m_selectedPath in step with the highlighted
 * entry, and OnClick, OnOK or OnTypePath confirm it. An empty directory path stands for the top
 * list of drives and sources. Mask, sources and start path must be set before Run, because the
 * window's init message already uses them.
 */
#include "dialogs/GUIDialogFileBrowser.h"

#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "dialogs/DialogsServices.h"
#include "dialogs/GUIDialogContextMenu.h"
#include "dialogs/GUIDialogMediaSource.h"
#include "dialogs/GUIDialogOK.h"
#include "dialogs/GUIDialogYesNo.h"
#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "filesystem/util/Util.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/engine/KeyboardDialogs.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/GUIPassword.h"
#include "gui/windows/lib/GUIPasswordServices.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "platform/win32/MediaManager.h"
#include "settings/MediaSourceSettings.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <unistd.h>

namespace
{
// These ids must match the controls in FileBrowser.xml. The last two are alternative views of the
// same entries, and ShowItems shows one of them at a time.
constexpr int ControlHeading = 411;
constexpr int ControlPath = 412;
constexpr int ControlOk = 413;
constexpr int ControlCancel = 414;
constexpr int ControlNewFolder = 415;
constexpr int ControlFlip = 416;
constexpr int ControlTypePath = 417;
constexpr int ControlList = 450;
constexpr int ControlThumbs = 451;

// Made-up paths that mark special entries. OnClick catches the first two before they could be
// listed as folders; the two browse paths come back as a confirmed choice, and the entry points
// test for them once the first dialog is gone.
constexpr const char* NetLocation = "net://";
constexpr const char* AddSource = "source://";
constexpr const char* ImageBrowse = "image://Browse";
constexpr const char* FileBrowse = "file://Browse";

std::string Localized(int id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(static_cast<uint32_t>(id));
}

std::string WithoutSlash(std::string path)
{
  PathUtils::RemoveSlashAtEnd(path);
  return path;
}

// The top list has an empty path, so its highlighted entry is remembered under a word instead.
// Update must use this key both to store and to look up, or the selection would not be found
// again.
std::string HistoryKey(const std::string& folder)
{
  return folder.empty() ? "empty" : folder;
}

// Drops the user name and password from a URL, so that labels and share names made from it do not
// show them.
std::string Bare(const std::string& path)
{
  return CURL(path).GetWithoutUserDetails();
}

// The master lock allows adding network locations: none set, the master
// profile is current, or its code was entered.
bool MayAddNetworkLocation()
{
  const auto profiles = GetServices<GUIPasswordServices>();
  ProfileLocks master;
  std::string lastLogin;
  profiles->getProfile(0, master, lastLogin);
  return master.lockMode == 0 || profiles->getCurrentProfileIndex() == 0 ||
         g_passwordManager.bMasterUser;
}

// A fresh name in the folder: the probe never touches a user's own file.
std::string ProbeName()
{
  // The process id keeps two running instances apart and the counter keeps calls within one
  // process apart: process 812 gets names ending in 812-1, then 812-2. The counter is atomic, so
  // two threads cannot draw the same number.
  static std::atomic<unsigned int> counter{0};
  return TextUtils::Format(".pemtar-write-probe-%d-%u", static_cast<int>(getpid()), ++counter);
}

// Finds out by creating a real file and deleting it again. The first unused name decides the
// answer; if eight names in a row are taken, the folder counts as not writable.
bool CanWriteTo(const std::string& folder)
{
  for (int attempt = 0; attempt < 8; ++attempt)
  {
    const std::string probe = PathUtils::AddFileToFolder(folder, ProbeName());
    // A name already in use is skipped, since the steps below would write to that file and then
    // delete it.
    if (XFILE::CFile::Exists(probe, false))
      continue;
    XFILE::CFile file;
    if (!file.OpenForWrite(probe, false))
      return false;
    file.Close();
    XFILE::CFile::Delete(probe);
    return true;
  }
  return false;
}

// The folder flag sends a click on the entry into the folder branch of OnClick, where its made-up
// path is recognised.
std::shared_ptr<CFileItem> SpecialFolder(const std::string& path, int label)
{
  auto item = std::make_shared<CFileItem>(Localized(label));
  item->SetPath(path);
  item->m_bIsFolder = true;
  return item;
}
} // namespace

CGUIDialogFileBrowser::CGUIDialogFileBrowser()
    : CGUIDialog(WindowDialogFileBrowser, "FileBrowser.xml"),
      m_vecItems(std::make_unique<CFileItemList>()), m_Directory(std::make_unique<CFileItem>())
{
  // The path starts out empty, so a new dialog stands at the top list until Update moves it.
  m_Directory->m_bIsFolder = true;
  m_loadPolicy = KEEP_IN_MEMORY;
}

CGUIDialogFileBrowser::~CGUIDialogFileBrowser() = default;

// Derives the browsing mode from the mask: "/" gives 1, folders; "/w" gives 2, folders that must
// be writable; anything else gives 0, files.
void CGUIDialogFileBrowser::SetMask(const std::string& mask)
{
  if (mask == "/")
    m_browsingForFolders = 1;
  else if (mask == "/w")
    m_browsingForFolders = 2;
  else
    m_browsingForFolders = 0;
  // The "/w" form has a meaning in this class alone, so the directory gets plain "/" for it. Other
  // masks pass through unchanged.
  m_rootDir.SetMask(mask == "/w" ? "/" : mask);
}

void CGUIDialogFileBrowser::SetSources(const std::vector<CMediaSource>& sources)
{
  m_shares = sources;
  // An empty list falls back to the local drives so that there is somewhere to start. When sources
  // of a type are being managed, an empty list is a valid state and stays empty, so
  // m_addSourceType must be set before this call.
  if (m_shares.empty() && m_addSourceType.empty())
    CMediaManager::GetInstance().GetLocalDrives(m_shares);
  m_rootDir.SetSources(m_shares);
}

void CGUIDialogFileBrowser::SetHeading(const std::string& heading)
{
  m_heading = heading;
  // The entry points call this before the dialog is opened, so the window is initialized first and
  // the heading label is sent to it afterwards.
  Initialize();
  CGUIMessage message(GuiMsgLabelSet, GetID(), ControlHeading);
  message.SetLabel(heading);
  OnMessage(message);
}

// Relies on Open returning after the dialog has closed. The init message sets m_bConfirmed to
// false, so closing by cancel or back gives false here.
bool CGUIDialogFileBrowser::Run(CGUIDialogFileBrowser& browser)
{
  browser.Open();
  return browser.m_bConfirmed;
}

// Asks the shown view by message and reads the index from the reply's first parameter; -1 means
// that no view is in use. The base handler is called directly, and the cast is needed because it
// is not const.
int CGUIDialogFileBrowser::SelectedIndex() const
{
  if (m_currentView == 0)
    return -1;
  CGUIMessage message(GuiMsgItemSelected, GetID(), m_currentView);
  const_cast<CGUIDialogFileBrowser*>(this)->CGUIDialog::OnMessage(message);
  return message.GetParam1();
}

std::shared_ptr<CFileItem> CGUIDialogFileBrowser::GetCurrentListItem(int offset)
{
  const int size = m_vecItems->Size();
  const int index = SelectedIndex();
  if (size == 0 || index < 0)
    return std::make_shared<CFileItem>();
  // Wraps around at both ends. With 5 entries, index 4 and offset 1 give entry 0; index 0 and
  // offset -1 give (-1 + 5) % 5 = 4. The size is added because % keeps the sign of a negative
  // number.
  return m_vecItems->Get(((index + offset) % size + size) % size);
}

void CGUIDialogFileBrowser::ShowItems(int selected)
{
  // Thumbnails are wanted when more than a quarter of the entries are files: 3 files among 10
  // entries give 12 > 10 and thumbnails, 2 files give 8 and the plain list.
  int wanted = ControlList;
  if (m_browsingForImages && !m_vecItems->IsEmpty() &&
      m_vecItems->GetFileCount() * 4 > m_vecItems->Size())
    wanted = ControlThumbs;
  // If the window has no such view, the first one found at loading takes over; with no view at all
  // the id is 0, which SelectedIndex treats as no selection.
  if (std::find(m_views.begin(), m_views.end(), wanted) == m_views.end())
    wanted = m_views.empty() ? 0 : m_views.front();
  m_currentView = wanted;
  for (int view : m_views)
  {
    SendMessage(view == m_currentView ? GuiMsgVisible : GuiMsgHidden, view);
    // The hidden view is emptied as well, so that it does not keep entries of a folder already
    // left.
    if (view != m_currentView)
      SendMessage(GuiMsgLabelReset, view);
  }
  if (m_currentView == 0)
    return;
  CGUIMessage bind(GuiMsgLabelBind, GetID(), m_currentView, selected, 0, m_vecItems.get());
  CGUIDialog::OnMessage(bind);
  SendMessage(GuiMsgItemSelect, m_currentView, selected);
}

// Shows a folder, or the top list for an empty path. The order matters: remember the old
// highlight, list, filter, sort, append the special entries, then look up the highlight for the
// new folder.
void CGUIDialogFileBrowser::Update(const std::string& strDirectory)
{
  // This must run while m_vecItems and m_Directory still describe the folder being left. The ".."
  // entry is not remembered, so an earlier real entry stays on record.
  const int selected = SelectedIndex();
  if (selected >= 0 && selected < m_vecItems->Size())
  {
    const std::shared_ptr<CFileItem> item = m_vecItems->Get(selected);
    if (!item->IsParentFolder())
      m_history.SetSelectedItem(WithoutSlash(item->GetPath()), HistoryKey(m_Directory->GetPath()));
  }

  // In single list mode the caller has filled m_vecItems and strDirectory is not listed;
  // m_Directory keeps its empty path.
  if (!m_singleList)
  {
    CFileItemList items;
    if (!m_rootDir.GetDirectory(CURL(strDirectory), items, m_useFileDirectories))
    {
      CLog::Log(LOGERROR, "CGUIDialogFileBrowser::GetDirectory(%s) failed",
                CURL::GetRedacted(strDirectory).c_str());
      // Nothing has been replaced yet, so the old list is still intact. The step back is taken
      // only if it leads to a different path, otherwise the same failing folder would be tried
      // again without end.
      const std::string previous = m_history.RemoveParentPath();
      if (previous != strDirectory)
        Update(previous);
      return;
    }

    std::string parent;
    std::string sourceName;
    // The ".." of a source leads to the top list and not to its parent on disk: from a source at
    // /media/music it goes to the empty path, not to /media. Here parent stays empty, so
    // m_strParentPath agrees with the entry.
    if (m_rootDir.IsSource(strDirectory, &m_shares, &sourceName))
    {
      auto up = std::make_shared<CFileItem>("..");
      up->SetPath("");
      up->m_bIsFolder = true;
      items.AddFront(up, 0);
    }
    else if (PathUtils::GetParentPath(strDirectory, parent))
    {
      auto up = std::make_shared<CFileItem>("..");
      up->SetPath(parent);
      up->m_bIsFolder = true;
      items.AddFront(up, 0);
    }
    // The entries were collected in a local list, so the shown list, the directory and the parent
    // path change together and only after a successful listing.
    m_vecItems->Clear();
    m_vecItems->Append(items);
    m_Directory->SetPath(strDirectory);
    m_strParentPath = parent;
  }

  if (strDirectory.empty())
    m_history.ClearPathHistory();

  if (m_browsingForFolders != 0)
  {
    // Runs from the end so that a removal does not shift the entries still to be looked at.
    for (int i = m_vecItems->Size() - 1; i >= 0; --i)
    {
      if (!m_vecItems->Get(i)->m_bIsFolder)
        m_vecItems->Remove(i);
    }
  }

  // Sorting comes before the special entries are added, which keeps those at the end; OnAction
  // counts on the add-source entry being last. A list given by the caller keeps its order.
  if (!m_singleList)
    m_vecItems->Sort(SortByLabel, SortOrderAscending);

  if (m_Directory->GetPath().empty() && m_addNetworkShareEnabled && MayAddNetworkLocation())
    m_vecItems->Add(SpecialFolder(NetLocation, 1032));
  if (m_Directory->GetPath().empty() && !m_addSourceType.empty())
    m_vecItems->Add(SpecialFolder(AddSource, 21359));
  // The drives and sources of the top list come without icons; a picture
  // offered by its own thumb needs none.
  for (int i = 0; i < m_vecItems->Size(); ++i)
  {
    const std::shared_ptr<CFileItem> item = m_vecItems->Get(i);
    if (!item->HasArt("thumb"))
      item->FillInDefaultIcon();
  }

  // The path was stored without its trailing slash, hence the comparison that ignores it. If the
  // remembered entry is gone, the first entry is highlighted.
  const std::string& remembered = m_history.GetSelectedItem(HistoryKey(m_Directory->GetPath()));
  int select = 0;
  for (int i = 0; i < m_vecItems->Size(); ++i)
  {
    if (!remembered.empty() &&
        PathUtils::CompareWithoutSlashAtEnd(m_vecItems->Get(i)->GetPath(), remembered))
    {
      select = i;
      break;
    }
  }
  ShowItems(select);
  m_history.AddPath(m_Directory->GetPath(), "");
}

void CGUIDialogFileBrowser::FrameMove()
{
  // While no path has been typed, each frame renews m_selectedPath, so OnOK can take it as it
  // stands. Inside a folder in a folder mode the choice is the folder shown, not the highlighted
  // one: with /media open and films highlighted, it is /media.
  const int index = SelectedIndex();
  // A typed choice stays while the dialog closes.
  if (!m_pathTyped && index >= 0 && index < m_vecItems->Size())
  {
    const std::shared_ptr<CFileItem> item = m_vecItems->Get(index);
    if (m_browsingForFolders != 0 && !m_Directory->GetPath().empty())
      m_selectedPath = m_Directory->GetPath();
    else
      m_selectedPath = item->GetPath();

    CGUIMessage path(GuiMsgLabelSet, GetID(), ControlPath);
    // Only the label loses the user details; m_selectedPath keeps them, because the caller needs
    // the full path to open the place.
    path.SetLabel(m_selectedPath == NetLocation ? Localized(1032) : Bare(m_selectedPath));
    OnMessage(path);

    // A file request cannot be answered with a folder, and the image browse entry is meant to be
    // clicked. The last test is repeated in OnOK, which therefore does not depend on the button
    // state.
    const bool okDisabled = (m_browsingForFolders == 0 && item->m_bIsFolder) ||
                            item->GetPath() == ImageBrowse || ChoosesUnseenFolder();
    SendMessage(okDisabled ? GuiMsgDisabled : GuiMsgEnabled, ControlOk);
    SendMessage(m_browsingForFolders == 2 ? GuiMsgEnabled : GuiMsgDisabled, ControlNewFolder);
    SendMessage(m_flipEnabled ? GuiMsgEnabled : GuiMsgDisabled, ControlFlip);
  }
  CGUIDialog::FrameMove();
}

bool CGUIDialogFileBrowser::OnMessage(CGUIMessage& message)
{
  switch (message.GetMessage())
  {
    case GuiMsgWindowDeinit:
    {
      // The views are emptied before the list they were bound to is cleared. m_selectedPath,
      // m_markedPath and m_bFlip are left alone, because the entry points read them after the
      // dialog has closed.
      CGUIDialog::OnMessage(message);
      for (int view : m_views)
        SendMessage(GuiMsgLabelReset, view);
      m_vecItems->Clear();
      m_addNetworkShareEnabled = false;
      return true;
    }
    case GuiMsgWindowInit:
    {
      m_bConfirmed = false;
      m_bFlip = false;
      m_pathTyped = false;
      const std::string start = m_selectedPath;
      bool keep = false;
      // A trailing slash marks the start path as a folder, which may be one of the sources;
      // without it, the path may be a file or a folder. A start path found nowhere is dropped.
      if (!start.empty() && PathUtils::HasSlashAtEnd(start))
      {
        std::string name;
        keep = m_rootDir.IsSource(start, &m_shares, &name) || XFILE::CDirectory::Exists(start);
      }
      else if (!start.empty())
      {
        keep = XFILE::CFile::Exists(start) || XFILE::CDirectory::Exists(start);
      }
      if (!keep)
        m_selectedPath.clear();

      // When a file is asked for, the start path names that file and its folder is opened:
      // /pics/a.jpg opens pics with a.jpg highlighted below. A path ending in a slash, and any
      // path in a folder mode, is opened itself.
      std::string folder = m_selectedPath;
      if (m_browsingForFolders == 0 && !PathUtils::HasSlashAtEnd(folder))
        folder = PathUtils::GetParentPath(folder);
      // The folder is shown before the base opens the dialog, so that the
      // view has entries when the base gives it the focus.
      Update(folder);
      // Update has highlighted what the history remembered, so the start file is highlighted over
      // it. Without this, the next FrameMove would replace m_selectedPath with the path of some
      // other entry.
      if (!m_selectedPath.empty())
      {
        for (int i = 0; i < m_vecItems->Size(); ++i)
        {
          if (PathUtils::CompareWithoutSlashAtEnd(m_vecItems->Get(i)->GetPath(), m_selectedPath))
          {
            SendMessage(GuiMsgItemSelect, m_currentView, i);
            break;
          }
        }
      }
      CGUIDialog::OnMessage(message);
      return true;
    }
    case GuiMsgClicked:
    {
      const int sender = message.GetSenderId();
      if (sender == m_currentView && m_currentView != 0)
        return OnClick(sender, message.GetParam1());
      if (sender == ControlOk)
      {
        OnOK();
        return true;
      }
      if (sender == ControlCancel)
      {
        Close();
        return true;
      }
      if (sender == ControlNewFolder)
      {
        OnCreateFolder();
        return true;
      }
      if (sender == ControlFlip)
      {
        m_bFlip = !m_bFlip;
        return true;
      }
      if (sender == ControlTypePath)
      {
        OnTypePath();
        return true;
      }
      break;
    }
    case GuiMsgSetfocus:
    {
      // Focus aimed at the hidden view is passed on to the shown one. The message sent again
      // carries the shown view's id, so it falls through to the base class and does not loop.
      const int target = message.GetControlId();
      if (target != m_currentView && m_currentView != 0 &&
          std::find(m_views.begin(), m_views.end(), target) != m_views.end())
      {
        SendMessage(GuiMsgSetfocus, m_currentView);
        return true;
      }
      break;
    }
    case GuiMsgNotifyAll:
    {
      const int what = message.GetParam1();
      // A removed medium or changed sources alter the top list, so it is rebuilt if it is on
      // screen.
      if ((what == GuiMsgRemovedMedia || what == GuiMsgUpdateSources) && IsActive() &&
          m_Directory->GetPath().empty())
      {
        Refresh();
        return true;
      }
      // The folder shown was on a removable medium outside the sources, so the dialog returns to
      // the top. An inactive dialog just resets its state, without listing anything.
      if (what == GuiMsgRemovedMedia && !m_Directory->GetPath().empty() &&
          CFileItem(m_Directory->GetPath(), true).IsRemovable() &&
          !m_rootDir.IsInSource(m_Directory->GetPath()))
      {
        if (IsActive())
        {
          Update("");
        }
        else
        {
          m_history.ClearPathHistory();
          m_Directory->SetPath("");
        }
        return true;
      }
      if (what == GuiMsgUpdatePath && IsActive() && message.GetNumStringParams() > 0 &&
          message.GetStringParam() == m_Directory->GetPath())
      {
        Refresh();
        return true;
      }
      break;
    }
    default:
      break;
  }
  return CGUIDialog::OnMessage(message);
}

// Update picks the highlight by path; here the same position is highlighted again instead, even if
// the entries have moved. The index must be read before the list is rebuilt.
void CGUIDialogFileBrowser::Refresh()
{
  const int selected = SelectedIndex();
  Update(m_Directory->GetPath());
  if (selected >= 0)
    SendMessage(GuiMsgItemSelect, m_currentView, selected);
}

// Tests optical drives for a disc and remote entries for a network connection before they are
// entered, and tells the user what is missing. Entries of other kinds pass.
bool CGUIDialogFileBrowser::HaveDiscOrConnection(const CFileItem& item) const
{
  if (item.m_iDriveType == CMediaSource::DriveTypeOptical &&
      !CMediaManager::GetInstance().HasCdInfo(item.GetPath()))
  {
    CGUIDialogOK::ShowAndGetInput(CVariant(218), CVariant(219));
    return false;
  }
  if (item.m_iDriveType == CMediaSource::DriveTypeRemote &&
      !GetServices<DialogsServices>()->isNetworkConnected())
  {
    CGUIDialogOK::ShowAndGetInput(CVariant(220), CVariant(221));
    return false;
  }
  return true;
}

bool CGUIDialogFileBrowser::OnClick(int controlId, int actionId)
{
  (void)controlId;
  const int index = SelectedIndex();
  if (index < 0 || index >= m_vecItems->Size())
    return true;
  const std::shared_ptr<CFileItem> item = m_vecItems->Get(index);

  if (actionId == ActionHighlightItem)
  {
    // Marks or unmarks a file and moves the highlight down one row, so several files can be marked
    // in a row. Drives, shares and folders cannot be marked. OnOK collects the marks.
    if (m_multipleSelection && !item->m_bIsShareOrDrive && !item->m_bIsFolder)
    {
      item->Select(!item->IsSelected());
      SendMessage(GuiMsgItemSelect, m_currentView, index + 1);
    }
    return true;
  }
  if (actionId != ActionSelectItem && actionId != ActionMouseLeftClick)
    return false;

  if (item->m_bIsFolder)
  {
    // The special entries have to be caught before Update, which would try to list their made-up
    // paths.
    if (item->GetPath() == NetLocation)
    {
      OnAddNetworkLocation();
      return true;
    }
    if (item->GetPath() == AddSource)
    {
      OnAddMediaSource();
      return true;
    }
    // While sources of a type are being managed, a click on a folder entry edits that source
    // instead of entering it.
    if (!m_addSourceType.empty())
    {
      OnEditMediaSource(*item);
      return true;
    }
    if (!HaveDiscOrConnection(*item))
      return true;
    Update(item->GetPath());
    return true;
  }
  if (m_browsingForFolders == 0)
  {
    // Sets the path from the clicked entry itself, as the last FrameMove may have stored a
    // different one.
    m_selectedPath = item->GetPath();
    m_bConfirmed = true;
    Close();
  }
  return true;
}

bool CGUIDialogFileBrowser::ChoosesUnseenFolder() const
{
  // At the top the choice would be a drive or share never opened, such as
  // "/" taken with one key; a folder is chosen from inside it.
  return m_browsingForFolders != 0 && m_Directory->GetPath().empty();
}

void CGUIDialogFileBrowser::OnOK()
{
  if (ChoosesUnseenFolder())
    return;
  if (m_browsingForFolders == 2)
  {
    const int index = SelectedIndex();
    std::string test = m_selectedPath;
    if (index > 0 && index < m_vecItems->Size())
      test = m_vecItems->Get(index)->GetPath();
    // The test comes before the confirmation, so a refusal leaves the dialog open for another
    // choice.
    if (!CanWriteTo(test))
    {
      CGUIDialogOK::ShowAndGetInput(CVariant(257), CVariant(20072));
      return;
    }
    m_bConfirmed = true;
    Close();
    return;
  }
  // Marked files take precedence over the highlighted one. If none is marked, m_markedPath stays
  // empty and ShowAndGetFileList returns m_selectedPath instead.
  if (m_multipleSelection)
  {
    for (int i = 0; i < m_vecItems->Size(); ++i)
    {
      if (m_vecItems->Get(i)->IsSelected())
        m_markedPath.push_back(m_vecItems->Get(i)->GetPath());
    }
  }
  m_bConfirmed = true;
  Close();
}

// With /media shown, typing films gives /media/films, while /mnt or text containing "://" is used
// as typed. At the top list there is no folder to join a bare name to. A path that fits no case
// gives an error message and leaves the dialog open.
void CGUIDialogFileBrowser::OnTypePath()
{
  // The field starts empty, so what is typed replaces the folder shown (named
  // in the heading) rather than being added to its end.
  const std::string shown = m_Directory->GetPath();
  const std::string heading = shown.empty() ? Localized(1021) : Localized(1021) + ": " + shown;
  std::string path;
  if (!CKeyboardDialogs::ShowAndGetInput(path, CVariant(heading), false, false) || path.empty())
    return;
  // A name is taken inside the folder shown; a whole path or URL replaces it.
  if (!shown.empty() && path.front() != '/' && path.find("://") == std::string::npos)
    path = PathUtils::AddFileToFolder(shown, path);
  // A folder typed where a folder is asked for is the choice, as if walked
  // to; where a file is asked for, it is opened. A file typed is the choice.
  if (XFILE::CDirectory::Exists(path))
  {
    if (m_browsingForFolders == 0)
    {
      Update(path);
      return;
    }
    if (m_browsingForFolders == 2 && !CanWriteTo(path))
    {
      CGUIDialogOK::ShowAndGetInput(CVariant(257), CVariant(20072));
      return;
    }
    m_selectedPath = path;
    m_pathTyped = true;
    m_bConfirmed = true;
    Close();
    return;
  }
  if (m_browsingForFolders == 0 && XFILE::CFile::Exists(path))
  {
    m_selectedPath = path;
    m_pathTyped = true;
    m_bConfirmed = true;
    Close();
    return;
  }
  CGUIDialogOK::ShowAndGetInput(CVariant(257), CVariant(19713));
}

void CGUIDialogFileBrowser::OnCreateFolder()
{
  std::string name;
  if (!CKeyboardDialogs::ShowAndGetInput(name, CVariant(119), false, false))
    return;
  // A typed name is one folder inside the current one, never a path.
  const bool single = name != "." && name != ".." && name.find('/') == std::string::npos &&
                      name.find('\\') == std::string::npos;
  const std::string folder = PathUtils::AddFileToFolder(m_Directory->GetPath(), name);
  // The name test comes first, so for a name such as ".." or "a/b" Create is not called, and the
  // user gets the same message as for a failed creation.
  if (single && XFILE::CDirectory::Create(folder))
  {
    Refresh();
    return;
  }
  CGUIDialogOK::ShowAndGetInput(CVariant(20069), CVariant(20072));
}

void CGUIDialogFileBrowser::GoParentFolder()
{
  // Works on a copy because Update takes its argument by reference and assigns m_strParentPath
  // while still using it. A bare drive such as "C:" gets its slash, since without one Windows
  // takes it as the current directory on that drive.
  std::string parent = m_strParentPath;
  if (parent.size() == 2 && parent[1] == ':')
    PathUtils::AddSlashAtEnd(parent);
  Update(parent);
}

// Back goes up one folder at a time and closes the dialog, unconfirmed, at the top list.
bool CGUIDialogFileBrowser::OnBackAction()
{
  if (m_Directory->GetPath().empty())
  {
    Close();
    return true;
  }
  GoParentFolder();
  return true;
}

bool CGUIDialogFileBrowser::OnAction(const CAction& action)
{
  const int id = action.GetID();
  if (id == ActionParentDir)
  {
    GoParentFolder();
    return true;
  }
  if (id == ActionNavBack)
    return OnBackAction();
  if ((id == ActionContextMenu || id == ActionMouseRightClick) && m_Directory->GetPath().empty())
  {
    const int index = SelectedIndex();
    if (index < 0 || index >= m_vecItems->Size())
      return false;
    // The last entry is the add-source one and has nothing to edit or remove: of 4 entries,
    // indexes 0 to 2 get the menu.
    if (!m_addSourceType.empty() && index < m_vecItems->Size() - 1)
      return OnPopupMenu(index);
    // At the top list m_selectedPath is the path of the highlighted entry, so this asks whether
    // that entry is a saved network location. Shares flagged as ignored get no menu.
    if (m_addNetworkShareEnabled && CMediaManager::GetInstance().HasLocation(m_selectedPath))
    {
      const std::string& label = m_vecItems->Get(index)->GetLabel();
      const bool ignored = std::any_of(m_shares.begin(), m_shares.end(), [&](const auto& share) {
        return share.ignore && TextUtils::EqualsNoCase(share.name, label);
      });
      if (!ignored)
        return OnPopupMenu(index);
    }
    return false;
  }
  return CGUIDialog::OnAction(action);
}

// One menu serves two lists: media sources of a type, or saved network locations. Choice 1 edits
// and 2 removes in both; only the labels and the storage differ. Without a choice the action
// counts as unhandled.
bool CGUIDialogFileBrowser::OnPopupMenu(int index)
{
  const std::shared_ptr<CFileItem> item = m_vecItems->Get(index);
  const bool sources = !m_addSourceType.empty();
  CContextMenuButtons choices;
  choices.Add(1, sources ? 21364 : 20133);
  choices.Add(2, sources ? 21365 : 20134);
  const int choice = CGUIDialogContextMenu::ShowAndGetChoice(choices);
  if (choice == 1 && sources)
  {
    OnEditMediaSource(*item);
    return true;
  }
  if (choice == 1)
  {
    // The old path is kept because it is the key to both the saved location and the matching
    // share, while edited is changed by the address dialog.
    const std::string old = m_selectedPath;
    std::string edited = old;
    if (!GetServices<DialogsServices>()->showNetworkAddress(edited))
      return true;
    CMediaManager::GetInstance().SetLocationPath(old, edited);
    // The dialog's own copy of the share is changed too, so that the list is right without reading
    // the locations again. The name is made without user details; the path keeps them.
    for (CMediaSource& share : m_shares)
    {
      if (PathUtils::CompareWithoutSlashAtEnd(share.path, old))
      {
        share.name = WithoutSlash(Bare(edited));
        share.path = edited;
        share.paths = {edited};
        break;
      }
    }
    m_rootDir.SetSources(m_shares);
    m_rootDir.SetMask("/");
    m_browsingForFolders = 1;
    m_addNetworkShareEnabled = true;
    m_selectedPath = Bare(edited);
    Update(m_Directory->GetPath());
    SendMessage(GuiMsgItemSelect, m_currentView, index);
    return true;
  }
  if (choice == 2 && sources)
  {
    // The settings are the master copy here: the source is deleted there and the list read back.
    // If no list comes back, the shares shown stay as they were.
    CMediaSourceSettings::Get().DeleteSource(m_addSourceType, item->GetLabel(), item->GetPath());
    if (const MediaSourceList* list = CMediaSourceSettings::Get().GetSources(m_addSourceType))
      SetSources(*list);
    Update("");
    return true;
  }
  if (choice == 2)
  {
    // Copied because m_selectedPath is cleared below, once the location it names is gone.
    const std::string old = m_selectedPath;
    CMediaManager::GetInstance().RemoveLocation(old);
    const auto found = std::find_if(m_shares.begin(), m_shares.end(), [&](const auto& share) {
      return !share.ignore && PathUtils::CompareWithoutSlashAtEnd(share.path, old);
    });
    if (found != m_shares.end())
      m_shares.erase(found);
    // Goes to m_rootDir directly and not through SetSources, which would fill a list that has just
    // become empty with the local drives.
    m_rootDir.SetSources(m_shares);
    m_rootDir.SetMask("/");
    m_browsingForFolders = 1;
    m_addNetworkShareEnabled = true;
    m_selectedPath.clear();
    Update(m_Directory->GetPath());
    return true;
  }
  return false;
}

void CGUIDialogFileBrowser::OnAddNetworkLocation()
{
  std::string path;
  if (GetServices<DialogsServices>()->showNetworkAddress(path))
  {
    CFileItemList items;
    // Listing the address is a trial, with prompts allowed, and its entries are not used. If it
    // fails, the user may still add the location, for instance a server that is switched off at
    // the moment.
    const bool listed = XFILE::CDirectory::GetDirectory(path, items, "",
                                                        XFILE::LIST_ALLOW_PROMPT) ||
                        CGUIDialogYesNo::ShowAndGetInput(CVariant(1001), CVariant(1002));
    if (listed)
    {
      CMediaSource share;
      share.FromNameAndPaths(WithoutSlash(Bare(path)), {path});
      // The share is added twice: to this dialog's list for display now, and to the media manager,
      // from which ShowAndGetSource fetches the network locations for later dialogs.
      m_shares.push_back(share);
      CMediaManager::GetInstance().AddNetworkLocation(path);
    }
  }
  m_rootDir.SetSources(m_shares);
  Update(m_Directory->GetPath());
}

// The other dialog changes the settings, so the sources are read back from there before the top
// list is rebuilt. If the user cancels, nothing here changes.
void CGUIDialogFileBrowser::OnAddMediaSource()
{
  if (!CGUIDialogMediaSource::ShowAndAddMediaSource(m_addSourceType))
    return;
  if (const MediaSourceList* list = CMediaSourceSettings::Get().GetSources(m_addSourceType))
    SetSources(*list);
  Update("");
}

// The source to edit is found by type and label, so the entry's label must be the source's name.
void CGUIDialogFileBrowser::OnEditMediaSource(const CFileItem& item)
{
  if (!CGUIDialogMediaSource::ShowAndEditMediaSource(m_addSourceType, item.GetLabel()))
    return;
  if (const MediaSourceList* list = CMediaSourceSettings::Get().GetSources(m_addSourceType))
    SetSources(*list);
  Update("");
}

// Keeps those views that exist in the loaded window and are containers. The plain list is looked
// up first, which makes it the fallback in ShowItems when both exist. Until ShowItems runs,
// SelectedIndex gives -1.
void CGUIDialogFileBrowser::OnWindowLoaded()
{
  CGUIDialog::OnWindowLoaded();
  m_views.clear();
  m_currentView = 0;
  for (int id : {ControlList, ControlThumbs})
  {
    const CGUIControl* control = GetControl(id);
    if (control != nullptr && control->IsContainer())
      m_views.push_back(id);
  }
}

void CGUIDialogFileBrowser::OnWindowUnload()
{
  // The view ids are forgotten before the base class unloads the window, so that nothing is sent
  // to a view that is gone.
  m_views.clear();
  m_currentView = 0;
  CGUIDialog::OnWindowUnload();
}

// ---- Entry points: one dialog per request ----

namespace
{
// Owns a dialog for the length of one request, so early returns clean up too. Results must be
// copied out before it goes out of scope. Copying is disabled because two owners would delete the
// same dialog.
struct CRequest
{
  CRequest() : browser(new CGUIDialogFileBrowser())
  {
    CGUIWindowManager::GetInstance().AddUniqueInstance(browser);
  }
  ~CRequest()
  {
    // Removed from the window manager first, which would otherwise be left with a pointer to a
    // deleted dialog.
    CGUIWindowManager::GetInstance().Remove(browser->GetID());
    delete browser;
  }
  CRequest(const CRequest&) = delete;
  CRequest& operator=(const CRequest&) = delete;
  CGUIDialogFileBrowser* browser;
};
} // namespace

bool CGUIDialogFileBrowser::ShowAndGetFile(const std::vector<CMediaSource>& sources,
                                           const std::string& mask, const std::string& heading,
                                           std::string& path, bool useThumbs,
                                           bool useFileDirectories)
{
  CRequest request;
  CGUIDialogFileBrowser& browser = *request.browser;
  browser.m_browsingForImages = useThumbs;
  browser.m_useFileDirectories = useFileDirectories;
  browser.SetHeading(heading);
  browser.SetSources(sources);
  browser.SetMask(mask);
  // Here path serves as the start path, and it must be in place before Run because the init
  // message checks it. It is overwritten on confirmation and left as it was on cancel.
  browser.m_selectedPath = path;
  browser.m_addNetworkShareEnabled = false;
  if (!Run(browser))
    return false;
  path = browser.m_selectedPath;
  return true;
}

bool CGUIDialogFileBrowser::ShowAndGetFile(const std::string& directory, const std::string& mask,
                                           const std::string& heading, std::string& path,
                                           bool useThumbs, bool useFileDirectories, bool singleList)
{
  // The inner block destroys the first dialog before a second one may be opened below, so the
  // answer has to be kept outside it.
  bool confirmed = false;
  {
    CRequest request;
    CGUIDialogFileBrowser& browser = *request.browser;
    browser.m_browsingForImages = useThumbs;
    browser.m_useFileDirectories = useFileDirectories;
    browser.SetHeading(heading);
    if (!singleList)
    {
      // The directory becomes the one source, so ".." inside it leads to a top list holding just
      // that entry and not to its parent on disk.
      CMediaSource share;
      share.FromNameAndPaths("", {WithoutSlash(directory)});
      browser.SetSources({share});
    }
    else
    {
      // Fills the dialog's list directly and puts a browse entry at its end. With m_singleList
      // set, Update neither replaces nor sorts these entries.
      XFILE::CDirectory::GetDirectory(directory, *browser.m_vecItems, "", 0);
      auto browse = std::make_shared<CFileItem>(Localized(20153));
      browse->SetPath(FileBrowse);
      browse->SetIconImage("DefaultFolder.png");
      browser.m_vecItems->Add(browse);
      browser.m_singleList = true;
    }
    browser.SetMask(mask);
    // A start path without its slash would be taken for a file in its parent.
    browser.m_selectedPath = directory;
    if (!browser.m_selectedPath.empty())
      PathUtils::AddSlashAtEnd(browser.m_selectedPath);
    confirmed = Run(browser);
    if (confirmed)
      path = browser.m_selectedPath;
  }
  // The browse entry was chosen, so a second dialog starts over the local drives, with the same
  // mask, heading and flags.
  if (confirmed && path == FileBrowse)
  {
    std::vector<CMediaSource> drives;
    CMediaManager::GetInstance().GetLocalDrives(drives);
    return ShowAndGetFile(drives, mask, heading, path, useThumbs, useFileDirectories);
  }
  return confirmed;
}

bool CGUIDialogFileBrowser::ShowAndGetFileList(const std::vector<CMediaSource>& sources,
                                               const std::string& mask, const std::string& heading,
                                               std::vector<std::string>& paths, bool useThumbs,
                                               bool useFileDirectories)
{
  CRequest request;
  CGUIDialogFileBrowser& browser = *request.browser;
  browser.m_multipleSelection = true;
  browser.m_browsingForImages = useThumbs;
  browser.m_useFileDirectories = useFileDirectories;
  browser.SetHeading(heading);
  browser.SetSources(sources);
  browser.SetMask(mask);
  // Forces file mode whatever the mask was, since marking applies to files.
  browser.m_browsingForFolders = 0;
  if (!Run(browser))
    return false;
  // Either way the caller's list is replaced, not added to. A file confirmed by a plain click
  // gives a list of one.
  if (!browser.m_markedPath.empty())
    paths = browser.m_markedPath;
  else
    paths = {browser.m_selectedPath};
  return true;
}

bool CGUIDialogFileBrowser::ShowAndGetDirectory(const std::vector<CMediaSource>& sources,
                                                const std::string& heading, std::string& path,
                                                bool writeOnly)
{
  if (!writeOnly)
    return ShowAndGetFile(sources, "/", heading, path);
  std::vector<CMediaSource> writable;
  // Sources that cannot be written to are left out before the dialog opens. If none remains,
  // SetSources offers the local drives instead; the chosen folder is still tested in OnOK or
  // OnTypePath.
  std::copy_if(
      sources.begin(), sources.end(), std::back_inserter(writable),
      [](const CMediaSource& share) { return CUtil::SupportsWriteFileOperations(share.path); });
  return ShowAndGetFile(writable, "/w", heading, path);
}

bool CGUIDialogFileBrowser::ShowAndGetImage(const std::vector<CMediaSource>& sources,
                                            const std::string& heading, std::string& path)
{
  return ShowAndGetFile(sources, ImageMask, heading, path, true);
}

bool CGUIDialogFileBrowser::ShowAndGetImageList(const std::vector<CMediaSource>& sources,
                                                const std::string& heading,
                                                std::vector<std::string>& paths)
{
  return ShowAndGetFileList(sources, ImageMask, heading, paths, true);
}

bool CGUIDialogFileBrowser::ShowAndGetImage(const CFileItemList& items,
                                            const std::vector<CMediaSource>& sources,
                                            const std::string& heading, std::string& result,
                                            bool* flip, int label)
{
  bool confirmed = false;
  bool flipped = false;
  {
    CRequest request;
    CGUIDialogFileBrowser& browser = *request.browser;
    browser.m_browsingForImages = true;
    browser.m_singleList = true;
    browser.m_vecItems->Clear();
    browser.m_vecItems->Append(items);
    // The browse entry is not flagged as a folder, so a click on it confirms the dialog with its
    // made-up path, which is tested after the block.
    auto browse = std::make_shared<CFileItem>(Localized(20153));
    browse->SetPath(ImageBrowse);
    browse->SetIconImage("DefaultFolder.png");
    browser.m_vecItems->Add(browse);
    browser.SetHeading(heading);
    // The flip button works only if the caller has somewhere to receive the answer.
    browser.m_flipEnabled = flip != nullptr;
    confirmed = Run(browser);
    flipped = browser.m_bFlip;
    if (confirmed)
      result = browser.m_selectedPath;
  }
  if (confirmed && result == ImageBrowse)
  {
    // The browse entry names no place: the browsing starts at the sources
    // rather than asking the file system about "image://Browse".
    result.clear();
    return ShowAndGetImage(sources, Localized(label), result);
  }
  // Written only when a picture from the given list was confirmed; on cancel, or after browsing
  // the sources, the caller's value is left alone.
  if (confirmed && flip != nullptr)
    *flip = flipped;
  return confirmed;
}

// Has two uses. With a type, it manages that type's sources, passed in additionalShare; without
// one, it offers the local drives, any additional shares and, if allowed, the saved network
// locations.
bool CGUIDialogFileBrowser::ShowAndGetSource(std::string& path, bool allowNetworkShares,
                                             const std::vector<CMediaSource>* additionalShare,
                                             const std::string& type)
{
  CRequest request;
  CGUIDialogFileBrowser& browser = *request.browser;
  std::vector<CMediaSource> shares;
  if (!type.empty())
  {
    if (additionalShare != nullptr)
      shares = *additionalShare;
    // Must be set before SetSources below, which would otherwise replace an empty list with the
    // local drives.
    browser.m_addSourceType = type;
  }
  else
  {
    browser.SetHeading(Localized(1023));
    CMediaManager::GetInstance().GetLocalDrives(shares);
    if (additionalShare != nullptr)
      shares.insert(shares.end(), additionalShare->begin(), additionalShare->end());
    if (allowNetworkShares)
      CMediaManager::GetInstance().GetNetworkLocations(shares);
  }
  browser.SetSources(shares);
  browser.SetMask("/");
  browser.m_browsingForFolders = 1;
  browser.m_addNetworkShareEnabled = allowNetworkShares;
  // An empty start path opens the dialog at the top list, where the special entries for adding a
  // location or source appear.
  browser.m_selectedPath.clear();
  if (!Run(browser))
    return false;
  path = browser.m_selectedPath;
  return true;
}
