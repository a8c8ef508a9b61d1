/*
 * Lists picture folders and turns them into slideshows, thumbs, context menus and information
 * dialogs. Updating a path stops the thumb thread, lets the base class fetch and prepare the
 * items, and then starts a new thumb pass over them. Clicks, playback and menu buttons lead to a
 * few routines that fill the slideshow window and activate it. They set a flag that makes this
 * window select the last slide shown when it opens again. The thumb thread works on the listed
 * items and calls back into this object, so it is stopped before either goes away.
 */
#include "pictures/windows/GUIWindowPictures.h"

#include "commands/AnnouncementManager.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "dialogs/GUIDialogContextMenu.h"
#include "dialogs/GUIDialogOK.h"
#include "dialogs/GUIDialogProgress.h"
#include "filesystem/util/Util.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/ContextMenuManager.h"
#include "gui/windows/lib/GUIPassword.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/MediaSource.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "pictures/PictureInfoLoader.h"
#include "pictures/windows/GUIWindowSlideShow.h"
#include "pictures/windows/SlideshowInfo.h"
#include "playlists/PlayList.h"
#include "playlists/PlaylistLoaderFactory.h"
#include "playlists/PlaylistPlayerServices.h"
#include "settings/MediaSourceSettings.h"
#include "settings/Settings.h"
#include "windows/GUIViewState.h"
#include "windows/MediaWindowServices.h"

#include <chrono>
#include <memory>
#include <thread>

namespace
{

constexpr int ButtonInfo = 48;
constexpr int ButtonViewSlideshow = 27;
constexpr int ButtonRecursiveSlideshow = 28;
constexpr int ButtonRefreshThumbs = 29;
constexpr int ButtonDelete = 3;
constexpr int ButtonRename = 2;
constexpr int ButtonAddonSettings = 69;
constexpr int ButtonGoToRoot = 8;
constexpr int ButtonSwitchMedia = 30;
constexpr int DriveTypeDvd = 2;
const char* const AddonsImageSources = "addons://sources/image/";

std::string Localized(int id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(static_cast<uint32_t>(id));
}

// The result is null when no such window is registered, so callers test it before use.
CGUIWindowSlideShow* Slideshow()
{
  return CGUIWindowManager::GetInstance().GetWindow<CGUIWindowSlideShow>(WindowSlideshow);
}

void StopVideoPlayback()
{
  const auto player = GetServices<PlaylistPlayerServices>();
  // Stops playback that has video; music goes on under the slideshow.
  if (player->isPlaying() && player->hasVideo())
    player->stopPlaying();
}

// Such items open like folders, so they are kept out of what handles single pictures.
bool IsArchiveOrComic(const CFileItem& item)
{
  return PathUtils::IsZIP(item.GetPath()) || PathUtils::IsRAR(item.GetPath()) || item.IsCBZ() ||
         item.IsCBR();
}

} // namespace

CGUIWindowPictures::CGUIWindowPictures() : CGUIMediaWindow(WindowPictures, "MyPics.xml")
{
  // Makes the loader call OnItemLoaded on this window.
  m_listingThumbLoader.SetObserver(this);
}

CGUIWindowPictures::~CGUIWindowPictures()
{
  // The thread calls back into this object, so it has to end before the window's members are
  // destroyed.
  m_listingThumbLoader.StopThread();
}

void CGUIWindowPictures::StopThumbs()
{
  if (m_listingThumbLoader.IsLoading())
    m_listingThumbLoader.StopThread();
}

SortDescription CGUIWindowPictures::CurrentSort() const
{
  // Without a view state there is no sort yet, and the default description stands in.
  return m_guiState ? m_guiState->GetSortMethod() : SortDescription();
}

bool CGUIWindowPictures::OnMessage(CGUIMessage& message)
{
  switch (message.GetMessage())
  {
    case GuiMsgWindowInit:
      // A listing still at "?" that was given no start folder opens the default pictures source.
      if (m_vecItems->GetPath() == "?" && message.GetStringParam(0).empty())
      {
        std::vector<std::string> params;
        for (size_t i = 0; i < message.GetNumStringParams(); ++i)
          params.push_back(message.GetStringParam(i));
        // Element 0 is written below, so a message without parameters first gets an empty one.
        // Further parameters are kept: {"", "x"} becomes {default source, "x"}.
        if (params.empty())
          params.emplace_back();
        params[0] = CMediaSourceSettings::Get().GetDefaultSource("pictures");
        message.SetStringParams(params);
      }
      // Fetched before the base class handles the message, because OnPrepareFileItems uses it
      // while a listing loads.
      m_progressDialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogProgress>(
          WindowDialogProgress);
      break;
    case GuiMsgWindowDeinit:
      StopThumbs();
      break;
    case GuiMsgClicked:
    {
      const int sender = message.GetSenderId();
      if (sender == ControlSlideshow)
      {
        OnSlideShow(m_vecItems->GetPath());
        return true;
      }
      if (sender == ControlRecursiveSlideshow)
      {
        OnSlideShowRecursive(m_vecItems->GetPath());
        return true;
      }
      if (sender == ControlShuffle)
      {
        CSettings::Get().ToggleBool(CSettings::SETTING_SLIDESHOW_SHUFFLE);
        // Saved at once, and the button is then redrawn from the setting.
        CSettings::Get().Save();
        UpdateButtons();
        return true;
      }
      if (m_viewControl.HasControl(sender))
      {
        const int item = m_viewControl.GetSelectedItem();
        const int action = message.GetParam1();
        if (action == ActionDeleteItem)
        {
          // When deletion is switched off the message is reported as not handled. When it is on,
          // an item outside the listing is ignored but the message counts as handled.
          if (!CSettings::Get().GetBool(CSettings::SETTING_FILELISTS_ALLOWFILEDELETION))
            return false;
          if (item >= 0 && item < m_vecItems->Size() && IsInListing(*m_vecItems->Get(item)))
            OnDeleteItem(item);
          return true;
        }
        if (action == ActionPlay)
        {
          ShowPicture(item, true);
          return true;
        }
        if (action == ActionShowInfo)
        {
          OnItemInfo(item);
          return true;
        }
      }
      break;
    }
    default:
      break;
  }
  return CGUIMediaWindow::OnMessage(message);
}

void CGUIWindowPictures::OnInitWindow()
{
  CGUIMediaWindow::OnInitWindow();
  // The selection is changed just after a slideshow that this window started.
  if (!m_returnsFromSlideshow)
    return;
  if (CGUIWindowSlideShow* slideshow = Slideshow())
  {
    if (const auto slide = slideshow->CurrentSlide())
    {
      // A recursive slideshow may end on a picture from a subfolder, which has no entry here; the
      // selection then stays as it was.
      if (PathUtils::GetDirectory(slide->GetPath()) == m_vecItems->GetPath())
      {
        m_viewControl.SetSelectedItem(slide->GetPath());
        m_iSelectedItem = m_viewControl.GetSelectedItem();
      }
    }
  }
  // Cleared whether or not a slide was found, so that a later opening of the window does not move
  // the selection.
  m_returnsFromSlideshow = false;
}

void CGUIWindowPictures::UpdateButtons()
{
  CGUIMediaWindow::UpdateButtons();
  const bool shuffle = CSettings::Get().GetBool(CSettings::SETTING_SLIDESHOW_SHUFFLE);
  SendMessage(shuffle ? GuiMsgSetSelected : GuiMsgSetDeselected, ControlShuffle);

  int folders = m_vecItems->GetFolderCount();
  const int count = m_vecItems->Size();
  const bool addons = m_vecItems->GetPath() == AddonsImageSources;
  // Compared while the parent entry still counts as a folder, since it is in Size() too. An empty
  // listing gives 0 == 0 and disables the button.
  SendMessage(folders == count || addons ? GuiMsgDisabled : GuiMsgEnabled, ControlSlideshow);
  // The parent entry is no folder to descend into. With ".." and three pictures, folders goes from
  // 1 to 0 and recursion is disabled; with ".." and one subfolder it goes from 2 to 1 and
  // recursion stays enabled.
  if (m_guiState && !m_guiState->HideParentDirItems())
    folders--;
  const bool noRecursion = count == 0 || folders <= 0 || addons;
  SendMessage(noRecursion ? GuiMsgDisabled : GuiMsgEnabled, ControlRecursiveSlideshow);
}

void CGUIWindowPictures::OnPrepareFileItems(CFileItemList& items)
{
  CGUIMediaWindow::OnPrepareFileItems(items);

  // folder.jpg serves as the folder's thumb and is not listed as a picture. The index moves on
  // when nothing was removed, because after a removal the next item has slipped into place i.
  for (int i = 0; i < items.Size();)
  {
    if (TextUtils::EqualsNoCase(items.Get(i)->GetLabel(), "folder.jpg"))
      items.Remove(i);
    else
      ++i;
  }
  // With nothing but folders, or no items at all, there is no picture information to read.
  if (items.GetFolderCount() == items.Size())
    return;

  CPictureInfoLoader loader;
  loader.SetProgressCallback(m_progressDialog);
  loader.Load(items);

  // With another modal dialog open, the wait goes on without showing progress.
  const bool show = !CGUIWindowManager::GetInstance().HasModalDialog();
  const auto start = std::chrono::steady_clock::now();
  bool shown = false;
  // The wait ends when the loader is done or the user cancels. Without a progress dialog there is
  // no wait here.
  while (loader.IsLoading() && m_progressDialog != nullptr && !m_progressDialog->IsCanceled())
  {
    if (show)
    {
      const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now() - start);
      // The dialog opens once, after the delay has passed, so quick folders do not make it flash
      // up.
      if (!shown && elapsed.count() > ProgressDelayMs)
      {
        m_progressDialog->SetHeading(CVariant(189));
        m_progressDialog->SetLine(0, CVariant(505));
        m_progressDialog->SetLine(1, CVariant(std::string()));
        m_progressDialog->SetLine(2, CVariant(CURL::GetRedacted(items.GetPath())));
        m_progressDialog->Open();
        m_progressDialog->ShowProgressBar(true);
        shown = true;
      }
      if (shown)
        m_progressDialog->Progress();
    }
    // Gives up the processor between checks, so the loop does not spin at full load.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (shown)
    m_progressDialog->Close();
}

bool CGUIWindowPictures::Update(const std::string& path, bool updateFilterPath)
{
  // The base class replaces the items in m_vecItems, so the thread working on them must stop
  // first.
  StopThumbs();
  if (!CGUIMediaWindow::Update(path, updateFilterPath))
    return false;
  // Removes the previous folder's thumb before the new one is looked up.
  m_vecItems->SetArt("thumb", "");
  if (CSettings::Get().GetBool(CSettings::SETTING_PICTURES_GENERATETHUMBS))
    m_listingThumbLoader.Load(*m_vecItems);
  // The folder's own thumb is looked up with a separate loader on this thread, as the listing's
  // loader may already be busy. It uses a temporary item, whose art is then copied to the list.
  CPictureThumbLoader folderLoader;
  CFileItem folder(m_vecItems->GetPath(), true);
  folderLoader.LoadItemCached(&folder);
  m_vecItems->SetArt("thumb", folder.GetArt("thumb"));
  return true;
}

bool CGUIWindowPictures::GetDirectory(const std::string& path, CFileItemList& items)
{
  if (!CGUIMediaWindow::GetDirectory(path, items))
    return false;
  std::string label;
  // IsSource fills in the label when the path is a configured source. A label the listing already
  // has is kept.
  if (items.GetLabel().empty() &&
      m_rootDir.IsSource(items.GetPath(), CMediaSourceSettings::Get().GetSources("pictures"),
                         &label))
    items.SetLabel(label);
  return true;
}

bool CGUIWindowPictures::OnClick(int index)
{
  // A click outside the list counts as handled, so nothing further is tried with the index.
  if (index < 0 || index >= m_vecItems->Size())
    return true;
  const auto item = m_vecItems->Get(index);
  // A comic is not opened as a folder: its path is wrapped in a zip or rar URL with an empty inner
  // path, and its contents go into a slideshow.
  if (item->IsCBZ() || item->IsCBR())
  {
    const CURL archive = PathUtils::CreateArchivePath(item->IsCBZ() ? "zip" : "rar",
                                                      CURL(item->GetPath()), "");
    OnShowPictureRecursive(archive.Get());
    return true;
  }
  return CGUIMediaWindow::OnClick(index);
}

bool CGUIWindowPictures::OnPlayMedia(int index)
{
  // The range check keeps Get from being called with a bad index; such an index goes on to
  // ShowPicture, which refuses it.
  if (index >= 0 && index < m_vecItems->Size() && m_vecItems->Get(index)->IsVideo())
    return CGUIMediaWindow::OnPlayMedia(index);
  return ShowPicture(index, false);
}

bool CGUIWindowPictures::ShowPicture(int index, bool startSlideShow)
{
  if (index < 0 || index >= m_vecItems->Size())
    return false;
  const auto item = m_vecItems->Get(index);
  // Discs are tested before shares, because a disc drive can be marked as a share too and would
  // then be refused instead of played.
  if (PathUtils::IsDVD(item->GetPath()) || item->m_iDriveType == DriveTypeDvd)
    return GetServices<MediaWindowServices>()->playDisc(item->GetPath());
  if (item->m_bIsShareOrDrive)
    return false;

  CGUIWindowSlideShow* slideshow = Slideshow();
  if (slideshow == nullptr)
    return false;
  StopVideoPlayback();
  // Drops the slides of an earlier show, so that NumSlides below counts this listing's alone.
  slideshow->Reset();
  const bool showVideos = CSettings::Get().GetBool(CSettings::SETTING_PICTURES_SHOWVIDEOS);
  // The whole listing is added, not just the chosen item, so the user can page from it to its
  // neighbours. Videos join in while the setting is on.
  for (int i = 0; i < m_vecItems->Size(); ++i)
  {
    const auto entry = m_vecItems->Get(i);
    if (entry->m_bIsFolder || PathUtils::IsRAR(entry->GetPath()) ||
        PathUtils::IsZIP(entry->GetPath()))
      continue;
    if (entry->IsPicture() || (showVideos && entry->IsVideo()))
      slideshow->Add(entry.get());
  }
  if (slideshow->NumSlides() == 0)
    return false;
  // Selected by path, since skipped folders and archives make slide positions differ from list
  // positions. In a folder, a.jpg, b.jpg, list index 2 is the second slide, at index 1.
  slideshow->Select(item->GetPath());
  if (startSlideShow)
    slideshow->StartSlideShow();
  else
  {
    CVariant data(CVariant::VariantTypeObject);
    data["player"]["speed"] = 1;
    data["player"]["playerid"] = 2;
    ANNOUNCEMENT::CAnnouncementManager::GetInstance().Announce(ANNOUNCEMENT::Player, "vrin",
                                                               "OnPlay", data);
  }
  // Set after the checks that can still give up, and before the slideshow takes over from this
  // window.
  m_returnsFromSlideshow = true;
  CGUIWindowManager::GetInstance().ActivateWindow(WindowSlideshow);
  return true;
}

void CGUIWindowPictures::OnShowPictureRecursive(const std::string& path)
{
  CGUIWindowSlideShow* slideshow = Slideshow();
  if (slideshow == nullptr)
    return;
  StopVideoPlayback();
  // The listing's sort is handed over, so the slides come in the order the user sees.
  const SortDescription sort = CurrentSort();
  slideshow->AddFolder(path, true, sort.sortBy, sort.sortOrder, sort.sortAttributes);
  // An archive or folder without pictures leaves the user in this window.
  if (slideshow->NumSlides() == 0)
    return;
  m_returnsFromSlideshow = true;
  CGUIWindowManager::GetInstance().ActivateWindow(WindowSlideshow);
}

void CGUIWindowPictures::OnSlideShow(const std::string& path)
{
  CGUIWindowSlideShow* slideshow = Slideshow();
  if (slideshow == nullptr)
    return;
  m_returnsFromSlideshow = true;
  const SortDescription sort = CurrentSort();
  slideshow->StartFromFolder(path, false, false, false, "", true, sort.sortBy, sort.sortOrder,
                             sort.sortAttributes);
}

void CGUIWindowPictures::OnSlideShowRecursive(const std::string& path)
{
  CGUIWindowSlideShow* slideshow = Slideshow();
  if (slideshow == nullptr)
    return;
  m_returnsFromSlideshow = true;
  const SortDescription sort = CurrentSort();
  // An empty path stands for the folder now listed. The shuffle setting is read when the show
  // starts, so a toggle made before then counts.
  slideshow->StartFromFolder(path.empty() ? m_vecItems->GetPath() : path, true,
                             CSettings::Get().GetBool(CSettings::SETTING_SLIDESHOW_SHUFFLE), false,
                             "", true, sort.sortBy, sort.sortOrder, sort.sortAttributes);
}

void CGUIWindowPictures::OnRegenerateThumbs()
{
  // A running pass is left to finish; the request is dropped and not queued.
  if (m_listingThumbLoader.IsLoading())
    return;
  // Set anew for each request and before Load, because the flag holds for a single pass.
  m_listingThumbLoader.SetRegenerateThumbs(true);
  m_listingThumbLoader.Load(*m_vecItems);
}

void CGUIWindowPictures::OnItemLoaded(CFileItem* item)
{
  // Called by the loader for an item it has handled, which adds the folder or archive thumb to
  // that item.
  CPictureThumbLoader::MakeFolderThumb(item);
}

// Tells whether an item's path lies below the listed folder, by comparing text with case. The
// slash is added so that "/pics" accepts "/pics/a.jpg" but not "/pics2/a.jpg". The folder itself
// is refused, as the path has to be longer than the prefix. The root, whose path is empty, and
// paths containing ".." are refused as well.
bool CGUIWindowPictures::IsInListing(const CFileItem& item) const
{
  const std::string& path = item.GetPath();
  std::string folder = m_vecItems->GetPath();
  if (folder.empty() || path.find("..") != std::string::npos)
    return false;
  if (!PathUtils::HasSlashAtEnd(folder))
    folder += '/';
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0;
}

void CGUIWindowPictures::GetContextButtons(int index, CContextMenuButtons& buttons)
{
  // A call without a valid item leaves this null; the base class's buttons are then the ones
  // offered.
  const CFileItemPtr item = index >= 0 && index < m_vecItems->Size() ? m_vecItems->Get(index)
                                                                     : nullptr;
  // An add-on can set this property to keep the picture buttons off its items.
  if (item && !item->GetProperty("pluginreplacecontextitems").asBoolean())
  {
    // At the root the entries are sources, so they get the menu for managing sources instead of
    // file actions.
    if (m_vecItems->IsVirtualDirectoryRoot() || m_vecItems->GetPath() == "sources://pictures/")
      CGUIDialogContextMenu::GetContextButtons("pictures", item, buttons);
    else
    {
      const bool more = TextUtils::StartsWithNoCase(item->GetPath(), "addons://more/");
      if (!more)
      {
        if (!m_vecItems->IsPlugin() && (item->IsPlugin() || item->IsScript()))
          buttons.Add(ButtonInfo, Localized(24003));
        if (!item->m_bIsFolder && !IsArchiveOrComic(*item) && !item->IsScript())
        {
          buttons.Add(ButtonInfo, Localized(13406));
          buttons.Add(ButtonViewSlideshow, Localized(13422));
        }
        if (item->m_bIsFolder)
          buttons.Add(ButtonRecursiveSlideshow, Localized(13318));
        // Left out during a pass, when OnRegenerateThumbs would ignore the request.
        if (!m_listingThumbLoader.IsLoading())
          buttons.Add(ButtonRefreshThumbs, Localized(13315));
        // Shares and drives are entries of the source list and not files to delete or rename.
        if (CSettings::Get().GetBool(CSettings::SETTING_FILELISTS_ALLOWFILEDELETION) &&
            !item->m_bIsShareOrDrive)
        {
          buttons.Add(ButtonDelete, Localized(117));
          buttons.Add(ButtonRename, Localized(118));
        }
      }
      if (item->IsPlugin() || item->IsScript() || m_vecItems->IsPlugin())
        buttons.Add(ButtonAddonSettings, Localized(1045));
      else
      {
        buttons.Add(ButtonGoToRoot, Localized(20128));
        buttons.Add(ButtonSwitchMedia, Localized(523));
      }
    }
  }
  // Added after the window's own buttons, and add-on entries follow last, which sets the order of
  // the menu.
  CGUIMediaWindow::GetContextButtons(index, buttons);
  if (item)
    CContextMenuManager::Get().AddVisibleItems(item, buttons);
}

bool CGUIWindowPictures::OnContextButton(int index, int button)
{
  const CFileItemPtr item = index >= 0 && index < m_vecItems->Size() ? m_vecItems->Get(index)
                                                                     : nullptr;
  // The source menu's buttons are tried first. One that was handled may have changed the sources,
  // so the window goes back to the root and lists them again.
  if (CGUIDialogContextMenu::OnContextButton("pictures", item, button))
  {
    Update("");
    return true;
  }
  switch (button)
  {
    case ButtonRename:
    case ButtonDelete:
      // Only the listed item's own file, and only inside this listing.
      if (item && IsInListing(*item))
      {
        if (button == ButtonDelete)
          OnDeleteItem(index);
        else
          RenameListItem(index);
      }
      // The button counts as handled even when the item was refused, so the base class does not
      // act on it.
      return true;
    case ButtonGoToRoot:
      Update("");
      return true;
    case ButtonViewSlideshow:
      // A folder is shown from its own path. For a file the show is built from this listing,
      // starts at that item and runs by itself.
      if (item && item->m_bIsFolder)
        OnSlideShow(item->GetPath());
      else
        ShowPicture(index, true);
      return true;
    case ButtonRecursiveSlideshow:
      if (item)
        OnSlideShowRecursive(item->GetPath());
      return true;
    case ButtonRefreshThumbs:
      OnRegenerateThumbs();
      return true;
    case ButtonSwitchMedia:
      CGUIDialogContextMenu::SwitchMedia("pictures", m_vecItems->GetPath());
      return true;
    case ButtonInfo:
      OnItemInfo(index);
      return true;
    default:
      break;
  }
  return CGUIMediaWindow::OnContextButton(index, button);
}

void CGUIWindowPictures::OnItemInfo(int index)
{
  if (index < 0 || index >= m_vecItems->Size())
    return;
  const auto item = m_vecItems->Get(index);
  // An add-on inside an ordinary listing shows its add-on information. Entries of a plugin's own
  // listing are treated like other items.
  if (!m_vecItems->IsPlugin() && (item->IsPlugin() || item->IsScript()))
  {
    GetServices<MediaWindowServices>()->showAddonInfo(*item);
    return;
  }
  if (item->m_bIsFolder || IsArchiveOrComic(*item) || !item->IsPicture())
    return;
  CGUIWindow* dialog = CGUIWindowManager::GetInstance().GetWindow(WindowDialogPictureInfo);
  if (dialog == nullptr)
    return;
  // Its place among the pictures of the folder, as a slideshow of it
  // would count them.
  int position = 0;
  // Counts pictures alone. In a listing of folder, a.jpg, notes.txt, b.jpg, index 3 gives position
  // 2 of count 2.
  int count = 0;
  for (int i = 0; i < m_vecItems->Size(); ++i)
  {
    const auto& other = m_vecItems->Get(i);
    if (other->m_bIsFolder || !other->IsPicture())
      continue;
    ++count;
    if (i == index)
      position = count;
  }
  // Set before the dialog is activated, because it reads the current slide's labels as it opens.
  CSlideshowInfo::SetCurrentSlide(*item, position, count);
  CGUIWindowManager::GetInstance().ActivateWindow(WindowDialogPictureInfo, "");
}

void CGUIWindowPictures::LoadPlayList(const std::string& path)
{
  CLog::Log(LOGDEBUG,
            "CGUIWindowPictures::LoadPlayList()... converting playlist into slideshow: %s",
            CURL::GetRedacted(path).c_str());
  CFileItem item(path, false);
  // The playlist is owned here and freed on return; a null result means that no loader takes this
  // file.
  std::unique_ptr<PLAYLIST::CPlayList> playlist(PLAYLIST::CPlaylistLoaderFactory::Create(item));
  if (!playlist)
    return;
  if (!playlist->Load(path))
  {
    CGUIDialogOK::ShowAndGetInput(CVariant(6), CVariant(477));
    return;
  }
  CGUIWindowSlideShow* slideshow = Slideshow();
  // Checked before playback is stopped and the slides are dropped, so an empty playlist disturbs
  // nothing.
  if (playlist->size() <= 0 || slideshow == nullptr)
    return;
  StopVideoPlayback();
  slideshow->Reset();
  for (int i = 0; i < playlist->size(); ++i)
  {
    const auto entry = (*playlist)[i];
    // Other entries, such as music or archives, are passed over without a message.
    if (entry->IsPicture() && !IsArchiveOrComic(*entry))
      slideshow->Add(entry.get());
  }
  slideshow->StartSlideShow();
  // If no entry was a picture, the slideshow window is not opened.
  if (slideshow->NumSlides() > 0)
    CGUIWindowManager::GetInstance().ActivateWindow(WindowSlideshow);
}

std::string CGUIWindowPictures::GetStartFolder(const std::string& dir)
{
  // A lower-case copy is compared, so "Plugins" and "ADDONS" match too, while the name is passed
  // on below as it was given.
  std::string lower = dir;
  TextUtils::ToLower(lower);
  if (lower == "plugins" || lower == "addons")
    return AddonsImageSources;

  return GetSourceStartFolder(dir, "pictures");
}
