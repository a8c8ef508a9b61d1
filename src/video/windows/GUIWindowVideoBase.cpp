/*
 * Turns clicks, keys and context-menu choices on a video listing into playing, resuming, queueing,
 * showing details, scanning, deleting and searching. OnMessage, OnSelect and OnContextButton take
 * a list index; the play choices mostly go through RunSelectAction or PlayOrResume, which leave
 * the start position in the listed item before OnClick plays it. The listing in m_vecItems is
 * shared with the thumbnail loader's thread, so the loader is stopped before the list is replaced
 * or regrouped and before playback begins, and started again afterwards. m_database is opened on
 * window init and closed on deinit, while ShowIMDB and the content-assignment methods open a
 * database object of their own. Listing passes through GetDirectory, which adds entries and stacks
 * parts, and GetGroupedItems, which folds movies into sets.
 */
#include "video/windows/GUIWindowVideoBase.h"

#include "core/LocalizedFormat.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "dialogs/GUIDialogOK.h"
#include "dialogs/GUIDialogProgress.h"
#include "dialogs/GUIDialogSelect.h"
#include "dialogs/GUIDialogYesNo.h"
#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "filesystem/protocols/StackDirectory.h"
#include "filesystem/util/Util.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/engine/KeyboardDialogs.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/ContextMenuManager.h"
#include "gui/windows/lib/ContextMenuServices.h"
#include "gui/windows/lib/GUIPassword.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "jobs/ProgressJobServices.h"
#include "jobs/services/FileUtils.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "player/selection/PlayerCoreFactory.h"
#include "playlists/PartyModeManager.h"
#include "playlists/PlayList.h"
#include "playlists/PlayListPlayer.h"
#include "playlists/PlaylistLoaderFactory.h"
#include "playlists/PlaylistPlayerServices.h"
#include "profiles/ProfilesManager.h"
#include "settings/AdvancedSettings.h"
#include "settings/MediaSettings.h"
#include "settings/Settings.h"
#include "video/VideoInfoTag.h"
#include "video/database/VideoDatabaseDirectory.h"
#include "video/database/VideoDbNode.h"
#include "video/jobs/VideoLibraryQueue.h"
#include "video/windows/VideoWindowsServices.h"
#include "windows/GUIViewState.h"
#include "windows/MediaWindowServices.h"

#include <cmath>
#include <filesystem>
#include <limits>

using namespace XFILE::VIDEODATABASEDIRECTORY;

namespace
{

// The text is taken by value, so the caller's string keeps its case while the lower-cased copy is
// compared.
std::string LowerCopy(std::string text)
{
  TextUtils::ToLower(text);
  return text;
}

// GetContextButtons adds these ids and OnContextButton switches on them, so two equal values would
// not compile. They are a separate set from the SelectAction values that RunSelectAction takes; do
// not pass one where the other is expected.
constexpr int ButtonPlayPart = 43;
constexpr int ButtonPlayItem = 40;
constexpr int ButtonQueueItem = 39;
constexpr int ButtonAddonInfo = 48;
constexpr int ButtonPlayWith = 41;
constexpr int ButtonPartyMode = 42;
constexpr int ButtonResume = 44;
constexpr int ButtonPlayAndQueue = 96;
constexpr int ButtonPlayOnly = 97;
constexpr int ButtonSmartPlaylist = 47;
constexpr int ButtonRename = 2;
constexpr int ButtonDelete = 3;
constexpr int ButtonPlayThis = 45;
constexpr int ButtonScan = 51;
constexpr int ButtonStopScan = 52;
constexpr int ButtonSetContent = 58;

// Compared with an item's m_iDriveType to keep the resume entry off the context menu of a DVD
// drive.
constexpr int DriveTypeDvd = 2;
// How deep queueing goes into folders and playlists.
constexpr int MaxQueueDepth = 16;

std::string Localized(int id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(static_cast<uint32_t>(id));
}

auto Video()
{
  return GetServices<VideoWindowsServices>();
}

bool IsLiveTV(const std::string& path)
{
  return PathUtils::IsLiveTV(path);
}

// The extension is compared with its dot and in lower case, so "Film.ISO" matches. Stacks of disc
// images are told apart from stacks of plain files this way: an image is started by its part
// number, a plain file by a time offset within the whole stack.
bool IsDiscImagePath(const std::string& path)
{
  const std::string ext = LowerCopy(PathUtils::GetExtension(path));
  return ext == ".img" || ext == ".iso" || ext == ".nrg";
}

bool IsArchive(const std::string& path)
{
  return PathUtils::IsRAR(path) || PathUtils::IsZIP(path);
}

// The item's file: its own path, or a library item's file from its tag.
std::string FilePath(const CFileItem& item)
{
  if (item.IsVideoDb() && item.HasVideoInfoTag())
    return item.GetVideoInfoTag()->m_strFileNameAndPath;
  return item.GetPath();
}

// Returns the first of the four index files that exists, or an empty string. CollectQueueItems
// relies on this to queue a folder with a disc structure as one item instead of walking into it.
std::string OpticalMediaPath(const CFileItem& folder)
{
  const std::string base = PathUtils::AddFileToFolder(folder.GetPath(), "");
  for (const char* candidate :
       {"VIDEO_TS.IFO", "VIDEO_TS/VIDEO_TS.IFO", "index.bdmv", "BDMV/index.bdmv"})
  {
    const std::string path = PathUtils::AddFileToFolder(base, candidate);
    if (XFILE::CFile::Exists(path))
      return path;
  }
  return std::string();
}

VideoNodeType ChildType(const std::string& path)
{
  return XFILE::CVideoDatabaseDirectory::GetDirectoryChildType(path);
}

} // namespace

CGUIWindowVideoBase::CGUIWindowVideoBase(int id, const char* xmlFile) : CGUIMediaWindow(id, xmlFile)
{
  m_thumbLoader.SetObserver(this);
}

CGUIWindowVideoBase::~CGUIWindowVideoBase()
{
  // The loader works on its own thread and has this window as its observer, so it has to stop
  // before the window's members are destroyed.
  StopThumbs();
}

// Offsets count 75 units to the second, with the fraction cut off: 90.5 s gives 6787.5 and so
// 6787. Values beyond the range of int are clamped, because casting such a double to int is
// undefined behaviour.
int CGUIWindowVideoBase::SecondsToOffset(double seconds)
{
  const double offset = std::trunc(seconds * 75.0);
  // This test fails for NaN alone. It must come before the range checks, since NaN passes neither
  // of them and would reach the cast.
  if (!(offset == offset))
    return 0;
  if (offset >= static_cast<double>(std::numeric_limits<int>::max()))
    return std::numeric_limits<int>::max();
  if (offset <= static_cast<double>(std::numeric_limits<int>::min()))
    return std::numeric_limits<int>::min();
  return static_cast<int>(offset);
}

void CGUIWindowVideoBase::StopThumbs()
{
  if (m_thumbLoader.IsLoading())
    m_thumbLoader.StopThread();
}

void CGUIWindowVideoBase::StartThumbs(CFileItemList& items)
{
  m_thumbLoader.Load(items);
}

bool CGUIWindowVideoBase::CanWriteLibrary() const
{
  return CGUIMediaWindow::CanWriteLibraries();
}

bool CGUIWindowVideoBase::OnAction(const CAction& action)
{
  // The scan key takes the same path as the context-menu entry, with the selected row as its
  // index.
  if (action.GetID() == ActionScanItem)
    return OnContextButton(m_viewControl.GetSelectedItem(), ButtonScan);
  if (action.GetID() == ActionShowPlaylist)
  {
    PLAYLIST::CPlayListPlayer& player = PLAYLIST::CPlayListPlayer::GetInstance();
    // With another playlist current and the video playlist empty there is nothing to show, so the
    // action falls through to the base class.
    if (player.GetCurrentPlaylist() == PLAYLIST::PlaylistVideo ||
        player.GetPlaylist(PLAYLIST::PlaylistVideo).size() > 0)
    {
      CGUIWindowManager::GetInstance().ActivateWindow(WindowVideoPlaylist);
      return true;
    }
  }
  return CGUIMediaWindow::OnAction(action);
}

// Cases that break out of the switch still reach the base class at the end. So on init the
// database is opened before the base class handles the message, which matters because GetDirectory
// looks up scrapers in it. Cases that return keep the message from the base class.
bool CGUIWindowVideoBase::OnMessage(CGUIMessage& message)
{
  switch (message.GetMessage())
  {
    case GuiMsgWindowInit:
      // The open is tried for whichever window is being initialised, but a failure is reported
      // just in the library window; the others carry on without a message.
      if (!m_database.Open() && GetID() == WindowVideoLibrary)
        ShowLibraryNotOpen(3, 307, m_database.FailureReason());
      m_progressDialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogProgress>(
          WindowDialogProgress);
      break;
    case GuiMsgWindowDeinit:
      StopThumbs();
      m_database.Close();
      break;
    case GuiMsgClicked:
    {
      const int sender = message.GetSenderId();
      if (sender == 6)
      {
        GetServices<MediaWindowServices>()->playDisc("");
        break;
      }
      if (!m_viewControl.HasControl(sender))
        break;
      const int index = m_viewControl.GetSelectedItem();
      const int action = message.GetParam1();
      if (action == ActionShowInfo)
        return ShowItemInfo(index);
      if (action == ActionQueueItem || action == ActionMouseMiddleClick)
      {
        QueueItem(index);
        return true;
      }
      if (action == ActionPlay)
      {
        const auto video = Video();
        const auto playback = GetServices<PlaylistPlayerServices>();
        // While a video is paused or running at a speed other than normal, the play key belongs to
        // that video. Returning false leaves the message unhandled instead of starting the
        // selected item.
        if (video->isPlayingVideo() && (playback->isPaused() || video->getPlaySpeed() != 1.0f))
          return false;
        return PlayOrResume(index);
      }
      if (action == ActionDeleteItem && CGUIMediaWindow::CanWriteLibraries())
      {
        // The library window gets past this test without the deletion setting, but this class's
        // OnDeleteItem checks the setting again before a file is removed. The video playlists
        // folder needs no setting in either place.
        if (GetID() == WindowVideoLibrary ||
            (GetID() == WindowVideoFiles &&
             CSettings::Get().GetBool("filelists.allowfiledeletion")) ||
            m_vecItems->GetPath() == "special://videoplaylists/")
        {
          OnDeleteItem(index);
          return true;
        }
        return false;
      }
      break;
    }
    case GuiMsgSearch:
      OnSearch();
      break;
    default:
      break;
  }
  return CGUIMediaWindow::OnMessage(message);
}

bool CGUIWindowVideoBase::OnClick(int item)
{
  return CGUIMediaWindow::OnClick(item);
}

// Plain files run the select action from the settings. Folders, and the entries that add, create
// or run something, go straight to OnClick, as there is no position in them to resume from.
bool CGUIWindowVideoBase::OnSelect(int index)
{
  if (index < 0 || index >= m_vecItems->Size())
    return false;
  const CFileItemPtr item = m_vecItems->Get(index);
  const std::string& path = item->GetPath();
  if (!item->m_bIsFolder && path != "add" && path != "addons://more/video" &&
      !TextUtils::StartsWith(path, "newsmartplaylist://") &&
      !TextUtils::StartsWith(path, "newplaylist://") && !TextUtils::StartsWith(path, "newtag://") &&
      !TextUtils::StartsWith(path, "script://"))
    return RunSelectAction(index, CSettings::Get().GetInt("zevozora.selectaction"));
  return OnClick(index);
}

// Leaves the start position in the listed item and then calls OnClick: 0 means from the beginning
// and -1 asks for the stored resume point. The chooser calls back into this method with the picked
// entry; since the menu has no entry for the chooser itself, that recursion ends.
bool CGUIWindowVideoBase::RunSelectAction(int index, int action)
{
  if (index < 0 || index >= m_vecItems->Size())
    return false;
  const CFileItemPtr item = m_vecItems->Get(index);
  // The item is shared with the list, so a -1 left by an earlier resume would otherwise still be
  // there when the user now asks to play from the beginning.
  item->m_startOffset = 0;
  switch (action)
  {
    case SelectActionChoose:
    {
      CContextMenuButtons choices;
      if (item->IsVideoDb() && item->HasVideoInfoTag())
      {
        const std::string& file = item->GetVideoInfoTag()->m_strFileNameAndPath;
        // Here a part can be picked just for library items whose file is a stack of disc images;
        // the context menu also offers it for stacks with known part times.
        if (PathUtils::IsStack(file) &&
            IsDiscImagePath(XFILE::CStackDirectory::GetFirstStackedFile(file)))
          choices.Add(SelectActionPlayPart, Localized(20324));
      }
      const std::string resume = GetResumeText(*item);
      if (!resume.empty())
        choices.Add(SelectActionResume, resume);
      // The play entry has one label when it stands alone and another when a resume entry sits
      // beside it.
      choices.Add(SelectActionPlay, Localized(resume.empty() ? 208 : 12021));
      choices.Add(SelectActionInfo, Localized(22081));
      choices.Add(SelectActionMore, Localized(22082));
      const int chosen = GetServices<ContextMenuServices>()->showAndGetChoice(choices);
      // Dismissing the menu counts as handled, so nothing is played and the caller does not try
      // another action.
      if (chosen < 0)
        return true;
      return RunSelectAction(index, chosen);
    }
    case SelectActionPlayOrResume:
      return PlayOrResume(index);
    case SelectActionResume:
      // The real offset is not worked out here; -1 is the same marker that AskResume sets.
      item->m_startOffset = -1;
      return OnClick(index);
    case SelectActionInfo:
      // ShowItemInfo returns false when it has nothing to show for the item, and the press then
      // acts as a normal click.
      return ShowItemInfo(index) || OnClick(index);
    case SelectActionMore:
      OnPopupMenu(index);
      return true;
    case SelectActionPlay:
      return OnClick(index);
    case SelectActionPlayPart:
      // ChooseStackPart has to run first, because it writes the start offset or part number that
      // the click then uses. If the user cancels, the click is skipped.
      return ChooseStackPart(index) && OnClick(index);
    default:
      return OnClick(index);
  }
}

// Asks between resuming and starting over when a resume point exists, and plays at once when there
// is none. Folders are played whole through PlayItem. Unlike RunSelectAction, a bad index returns
// true here and so counts as handled.
bool CGUIWindowVideoBase::PlayOrResume(int index)
{
  if (index < 0 || index >= m_vecItems->Size())
    return true;
  const CFileItemPtr item = m_vecItems->Get(index);
  if (item->m_bIsFolder)
  {
    PlayItem(index);
    return true;
  }
  const std::string resume = GetResumeText(*item);
  if (resume.empty())
    return RunSelectAction(index, SelectActionPlay);
  CContextMenuButtons choices;
  choices.Add(SelectActionResume, resume);
  choices.Add(SelectActionPlay, Localized(12021));
  const int chosen = GetServices<ContextMenuServices>()->showAndGetChoice(choices);
  if (chosen < 0)
    return true;
  return RunSelectAction(index, chosen);
}

// Finds the resume point in the item's tag or, failing that, in the database by file name. Offsets
// are in units of 1/75 second. For the first group of excluded paths both outputs are left
// untouched, so callers must set them beforehand, as GetResumeText does with zeros.
void CGUIWindowVideoBase::GetResumeItemOffset(const CFileItem& item, int& startOffset,
                                              int& partNumber)
{
  const std::string& path = item.GetPath();
  if (TextUtils::StartsWith(path, "sap://") ||
      (TextUtils::EndsWith(path, ".pvr") && !TextUtils::StartsWith(path, "pvr://recordings")))
    return;
  startOffset = 0;
  partNumber = 0;
  if (item.IsNFO() || PLAYLIST::CPlaylistLoaderFactory::IsPlaylist(item))
    return;

  // A total time above zero shows that the tag carries a resume point, and the database need not
  // be opened.
  if (item.HasVideoInfoTag() && item.GetVideoInfoTag()->GetResumePoint().totalTimeInSeconds > 0.0)
  {
    const CBookmark& resume = item.GetVideoInfoTag()->GetResumePoint();
    startOffset = SecondsToOffset(resume.timeInSeconds);
    partNumber = resume.part;
    return;
  }

  // Bookmarks are looked up by file. A library item's own path names its place in the library, so
  // the file has to come from the tag.
  std::string file = path;
  if ((item.IsVideoDb() || item.IsDVD()) && item.HasVideoInfoTag())
    file = item.GetVideoInfoTag()->m_strFileNameAndPath;
  CVideoDatabase db;
  // The outputs are already 0 at this point, so a database that will not open looks to the caller
  // like an item without a resume point.
  if (!db.Open())
  {
    CLog::Log(LOGERROR, "%s - Cannot open VideoDatabase",
              "CGUIWindowVideoBase::GetResumeItemOffset");
    return;
  }
  CBookmark bookmark;
  if (db.GetResumeBookMark(file, bookmark))
  {
    startOffset = SecondsToOffset(bookmark.timeInSeconds);
    partNumber = bookmark.part;
  }
  db.Close();
}

// An empty result means there is nothing to resume, and callers use it as that test as well as for
// the menu label. The offset goes back to whole seconds by integer division: 6787 / 75 gives 90. A
// part number above zero is added in brackets.
std::string CGUIWindowVideoBase::GetResumeText(const CFileItem& item)
{
  int startOffset = 0;
  int partNumber = 0;
  GetResumeItemOffset(item, startOffset, partNumber);
  if (startOffset <= 0)
    return std::string();
  std::string text = CLocalizedFormat::Format(
      12022,
      {TextUtils::SecondsToTimeString(static_cast<long>(startOffset / 75), TimeFormat::Automatic)});
  if (partNumber > 0)
    text += " (" + CLocalizedFormat::Format(23051, {static_cast<int64_t>(partNumber)}) + ")";
  return text;
}

// Returns false just when the user dismisses the menu; true tells the caller to go on. Picking
// resume sets -1 in the item, while starting over leaves the offset the item already had, so the
// caller should pass one whose offset is 0.
bool CGUIWindowVideoBase::AskResume(CFileItem& item)
{
  if (item.m_bIsFolder || IsLiveTV(item.GetPath()))
    return true;
  const std::string resume = GetResumeText(item);
  if (resume.empty())
    return true;
  CContextMenuButtons choices;
  choices.Add(1, resume);
  choices.Add(2, Localized(12021));
  const int chosen = GetServices<ContextMenuServices>()->showAndGetChoice(choices);
  if (chosen < 0)
    return false;
  if (chosen == 1)
    item.m_startOffset = -1;
  return true;
}

// Plays a single item. When video party mode is on, a copy joins the party queue and nothing else
// changes. Otherwise the player is reset, library and recording paths are resolved to real files
// on a copy, and PlayVideoItem starts it.
bool CGUIWindowVideoBase::OnPlayMedia(int index)
{
  if (index < 0 || index >= m_vecItems->Size())
    return false;
  const CFileItemPtr item = m_vecItems->Get(index);

  CPartyModeManager& party = CPartyModeManager::GetInstance();
  if (party.IsEnabled() && party.IsVideo())
  {
    CFileItemList queued;
    queued.Add(std::make_shared<CFileItem>(*item));
    party.AddUserSongs(queued, true);
    return true;
  }

  PLAYLIST::CPlayListPlayer& player = PLAYLIST::CPlayListPlayer::GetInstance();
  player.Reset();
  player.SetCurrentPlaylist(PLAYLIST::PlaylistNone);

  // Working on a copy lets the path be swapped for the real file while the listed item keeps its
  // library path. That library path travels along in the original_listitem_url property.
  CFileItem copy(*item);
  if (item->IsVideoDb() && item->HasVideoInfoTag())
  {
    copy.SetPath(item->GetVideoInfoTag()->m_strFileNameAndPath);
    copy.SetProperty("original_listitem_url", item->GetPath());
  }
  CLog::Log(LOGDEBUG, "%s %s", "CGUIWindowVideoBase::OnPlayMedia",
            CURL::GetRedacted(copy.GetPath()).c_str());

  if (TextUtils::StartsWith(copy.GetPath(), "pvr://recordings/active/"))
  {
    const auto video = Video();
    if (!video->isPvrStarted())
      return false;
    const std::string stream = video->getRecordingStreamFile(copy.GetPath());
    if (!stream.empty())
    {
      // The last forward slash is looked for first and a backslash only if there is none, so both
      // path styles work. Without a separator the folder cannot be split off and playback is
      // refused with a message.
      size_t separator = stream.rfind('/');
      if (separator == std::string::npos)
        separator = stream.rfind('\\');
      if (separator == std::string::npos)
      {
        CLog::Log(LOGERROR, "%s", "CGUIWindowTV: Can't open recording, no valid filename!");
        CGUIDialogOK::ShowAndGetInput(CVariant(19033), CVariant(19036));
        return false;
      }
      if (separator + 1 < stream.size() && stream[separator + 1] == '*')
      {
        CFileItemList parts;
        XFILE::CDirectory::GetDirectory(stream.substr(0, separator), parts);
        // Sorting must come before the indices are collected: the stack is built from positions in
        // this list, and their order is the order in which the parts play.
        parts.Sort(SortByFile, SortOrderAscending);
        const std::string extension = PathUtils::GetExtension(stream);
        std::vector<int> stack;
        for (int i = 0; i < parts.Size(); ++i)
          if (PathUtils::GetExtension(parts.Get(i)->GetPath()) == extension)
            stack.push_back(i);
        // If no file has the right extension, the copy keeps its recording path and is played as
        // it is.
        if (!stack.empty())
          copy.SetPath(XFILE::CStackDirectory::ConstructStackPath(parts, stack));
      }
      else
        copy.SetPath(stream);
    }
  }

  PlayVideoItem(copy);
  return true;
}

// Replaces the contents of the video playlist with a copy of this one item and plays position 0.
// Party mode is switched off when the player comes from a different playlist, before the video
// playlist becomes current.
void CGUIWindowVideoBase::PlayVideoItem(const CFileItem& item)
{
  PLAYLIST::CPlayListPlayer& player = PLAYLIST::CPlayListPlayer::GetInstance();
  player.Reset();
  if (player.GetCurrentPlaylist() != PLAYLIST::PlaylistVideo)
  {
    CPartyModeManager& party = CPartyModeManager::GetInstance();
    if (party.IsEnabled())
      party.Disable();
    player.SetCurrentPlaylist(PLAYLIST::PlaylistVideo);
    player.ClearPlayedFirstFile();
  }
  player.ClearPlaylist(PLAYLIST::PlaylistVideo);
  player.Add(PLAYLIST::PlaylistVideo, std::make_shared<CFileItem>(item));

  // The loader is stopped before playback starts. It is started again below if nothing with video
  // ended up playing; otherwise it stays stopped here.
  StopThumbs();
  player.Play(0);

  const auto playback = GetServices<PlaylistPlayerServices>();
  if (!playback->isPlaying() || !playback->hasVideo())
    StartThumbs(*m_vecItems);
}

// Shuffle is turned off before the base class queues the items, since it would break up the listed
// order. The music playlist keeps its shuffle while party mode is on. Without a view state the
// playlist counts as none and no shuffle is changed.
bool CGUIWindowVideoBase::OnPlayAndQueueMedia(const std::shared_ptr<CFileItem>& item)
{
  const int playlist = m_guiState ? m_guiState->GetPlaylist() : PLAYLIST::PlaylistNone;
  PLAYLIST::CPlayListPlayer& player = PLAYLIST::CPlayListPlayer::GetInstance();
  if ((playlist == PLAYLIST::PlaylistVideo ||
       (playlist == PLAYLIST::PlaylistMusic && !CPartyModeManager::GetInstance().IsEnabled())) &&
      player.IsShuffled(playlist))
    player.SetShuffle(playlist, false, false);
  return CGUIMediaWindow::OnPlayAndQueueMedia(std::make_shared<CFileItem>(*item));
}

// The result tells the caller whether the request was dealt with, not whether a dialog opened.
// RunSelectAction falls back to OnClick on false.
bool CGUIWindowVideoBase::ShowItemInfo(int index)
{
  if (index < 0 || index >= m_vecItems->Size())
    return false;
  const CFileItemPtr item = m_vecItems->Get(index);
  if (item->GetPath() == "add" || item->IsParentFolder() ||
      (PLAYLIST::CPlaylistLoaderFactory::IsPlaylist(*item) && !item->IsType(".strm")))
    return false;

  // An add-on listed outside a plugin's own listing gets the add-on dialog instead of video
  // details. The result reflects whether the service has that call filled in, not what the user
  // did in the dialog.
  if (!m_vecItems->IsPlugin() && (item->IsPlugin() || item->IsScript()))
  {
    const auto services = GetServices<MediaWindowServices>();
    services->showAddonInfo(*item);
    return services->showAddonInfo.IsFilled();
  }

  std::shared_ptr<PathScraper> scraper;
  if (!m_vecItems->IsPlugin() && !m_vecItems->IsRSS() && !IsLiveTV(m_vecItems->GetPath()))
  {
    // The scraper is looked up by folder. For a library item the folder on disk is taken from the
    // tag, because its own path lies inside the library.
    std::string folder = PathUtils::GetDirectory(item->GetPath());
    if (item->IsVideoDb() && item->HasVideoInfoTag() && !item->GetVideoInfoTag()->m_strPath.empty())
      folder = item->GetVideoInfoTag()->m_strPath;
    ScanSettings settings;
    bool foundDirectly = false;
    scraper = m_database.GetScraperForPath(folder, settings, foundDirectly);
    // Without a scraper nothing can be fetched, so going on makes sense just when the database
    // already holds details for the movie, show or episode.
    if (!scraper && !m_database.HasMovieInfo(item->GetPath()) &&
        !m_database.HasTvShowInfo(folder) && !m_database.HasEpisodeInfo(item->GetPath()))
      return false;
    // TV show content found directly on the folder, without parentNameRoot, ends here with no
    // dialog. Returning true keeps RunSelectAction from going on to OnClick.
    if (scraper && scraper->content == ScraperContentTvShows && foundDirectly &&
        !settings.parentNameRoot)
      return true;
  }

  OnItemInfo(*item, scraper);
  // OnItemInfo works on a copy, so this asks whether the listed item itself has a tag.
  return item->HasVideoInfoTag();
}

// Turns the listed item into one that ShowIMDB can look up, then refreshes the list if ShowIMDB
// reports a change. The work is done on a copy, so the swapped path, id and art do not show in the
// list.
void CGUIWindowVideoBase::OnItemInfo(const CFileItem& fileItem,
                                     const std::shared_ptr<PathScraper>& scraper)
{
  if (fileItem.IsParentFolder() || fileItem.m_bIsShareOrDrive || fileItem.GetPath() == "add" ||
      (PLAYLIST::CPlaylistLoaderFactory::IsPlaylist(fileItem) && !fileItem.IsType(".strm")))
    return;

  CFileItem item(fileItem);
  if (item.HasVideoInfoTag() && (item.IsVideoDb() || item.GetVideoInfoTag()->m_iDbId != -1))
  {
    CVideoInfoTag* tag = item.GetVideoInfoTag();
    // A season is shown through its show: the show's id replaces the season's, and the season's
    // art is cleared so that it does not appear with the show's details.
    if (tag->m_type == "season")
    {
      item.ClearArt();
      tag->m_iDbId = tag->GetShowId();
    }
    item.SetPath(tag->GetEffectivePath());
  }
  else if (item.m_bIsFolder && scraper && scraper->content != ScraperContentTvShows)
  {
    // Movie details belong to a file, not a folder, so the folder is searched for its first video
    // that is neither a playlist nor excluded from scans. With no such file the user gets a
    // message and the lookup ends.
    CFileItemList listing;
    XFILE::CDirectory::GetDirectory(item.GetPath(), listing,
                                    CAdvancedSettings::GetInstance().videoExtensions);
    // Stacking first makes a film split over several files count as one entry, so the path found
    // below covers the whole film.
    listing.Stack();
    bool found = false;
    for (int i = 0; i < listing.Size(); ++i)
    {
      const CFileItemPtr entry = listing.Get(i);
      if (entry->IsVideo() && !PLAYLIST::CPlaylistLoaderFactory::IsPlaylist(*entry) &&
          !CUtil::ExcludeFileOrFolder(
              entry->GetPath(), CAdvancedSettings::GetInstance().moviesExcludeFromScanRegExps))
      {
        // The copy now names a file, so its folder flag is cleared with it; ShowIMDB picks its
        // database lookup by that flag for TV shows.
        item.SetPath(entry->GetPath());
        item.m_bIsFolder = false;
        found = true;
        break;
      }
    }
    if (!found)
    {
      CGUIDialogOK::ShowAndGetInput(CVariant(13346), CVariant(20349));
      return;
    }
  }
  // The flag is read from the original item, because the copy's may just have been cleared above.
  if (fileItem.m_bIsFolder)
    item.SetProperty("set_folder_thumb", fileItem.GetPath());

  // Read before ShowIMDB opens its dialogs, so that it names the window the request came from.
  const int active = CGUIWindowManager::GetInstance().GetActiveWindow();
  if (ShowIMDB(scraper, std::make_shared<CFileItem>(item)) &&
      (active == WindowVideoFiles || active == WindowVideoLibrary))
  {
    // Refresh rebuilds the list, so the selected row is kept by its index and set again
    // afterwards.
    const int selected = m_viewControl.GetSelectedItem();
    Refresh(false);
    m_viewControl.SetSelectedItem(selected);
  }
}

// Works in two stages: it shows the details already stored, then, if there are none or the user
// asks for a refresh, fetches them through the library queue and shows the result, repeating while
// the user wants another refresh. The result tells the caller whether the list should be
// refreshed.
bool CGUIWindowVideoBase::ShowIMDB(const std::shared_ptr<PathScraper>& scraper,
                                   std::shared_ptr<CFileItem> item)
{
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  if (manager.GetWindow(WindowDialogProgress) == nullptr ||
      manager.GetWindow(WindowDialogSelect) == nullptr ||
      manager.GetWindow(WindowDialogVideoInfo) == nullptr)
    return false;

  CVideoInfoTag tag;
  bool hasInfo = false;
  if (scraper)
  {
    CVideoDatabase db;
    if (db.Open())
    {
      const int id = item->HasVideoInfoTag() ? item->GetVideoInfoTag()->m_iDbId : -1;
      switch (scraper->content)
      {
        case ScraperContentMovies:
          hasInfo = db.GetMovieInfo(item->GetPath(), tag, id);
          break;
        case ScraperContentTvShows:
          if (item->m_bIsFolder)
            hasInfo = db.GetTvShowInfo(item->GetPath(), tag, id);
          else
          {
            hasInfo = db.GetEpisodeInfo(item->GetPath(), tag, id);
            // An episode can be added just under a show that is already in the library. If its
            // parent folder belongs to no known show, the lookup stops here, before any fetch.
            if (!hasInfo && db.GetTvShowId(PathUtils::GetParentPath(item->GetPath())) < 0)
            {
              CLog::Log(LOGERROR, "%s: could not add episode [%s]. tvshow does not exist yet..",
                        "CGUIWindowVideoBase::ShowIMDB", item->GetPath().c_str());
              db.Close();
              return false;
            }
          }
          break;
        case ScraperContentMusicVideos:
          hasInfo = db.GetMusicVideoInfo(item->GetPath(), tag, -1);
          break;
        default:
          break;
      }
      db.Close();
    }
  }
  else if (item->HasVideoInfoTag())
  {
    // Without a scraper, the item's own tag is the only source of details.
    hasInfo = true;
    tag = *item->GetVideoInfoTag();
  }

  const auto video = Video();
  bool needsRefresh = false;
  bool refreshAll = false;
  if (hasInfo)
  {
    if (!scraper || scraper->content == ScraperContentNone)
      tag.m_strIMDBNumber = "xx" + tag.m_strIMDBNumber;
    if (CVideoInfoTag* own = item->GetVideoInfoTag())
      *own = tag;
    const VideoInfoResult result = video->showVideoInfo(item);
    // A changed rating ends the call at once with true, so the list picks up the new value.
    if (result.userRatingChanged)
      return true;
    if (!result.wantsRefresh)
      return result.thumbChanged;
    needsRefresh = true;
    refreshAll = result.refreshAll;
    // The dialog may hand back a different item, which then becomes the one to refresh. A library
    // path is turned into the tag's effective path, as OnItemInfo does for the item it passes in.
    if (result.item)
    {
      item = result.item;
      if (item->IsVideoDb() && item->HasVideoInfoTag())
        item->SetPath(item->GetVideoInfoTag()->GetEffectivePath());
    }
  }

  // From here on the library gets written. Because the right to do so is checked after the first
  // dialog, a user without it can still read stored details.
  if (!CGUIMediaWindow::CanWriteLibraries())
    return false;
  if (!scraper)
    return false;
  if (video->isVideoLibraryUpdating())
  {
    CGUIDialogOK::ShowAndGetInput(CVariant(13346), CVariant(14057));
    return false;
  }

  bool refreshed = false;
  // If the refresh fails on the first pass the result is false. On a later pass it is true,
  // because the earlier pass has already changed the library and the list must follow.
  while (true)
  {
    if (!CVideoLibraryQueue::GetInstance().RefreshModally(item, needsRefresh, refreshAll))
      return refreshed;
    refreshed = true;
    // Cached library listings still hold the old details, so they are dropped before the message
    // below makes this window reload its thumbnails.
    CUtil::DeleteVideoDatabaseDirectoryCache();
    CGUIMessage refresh(GuiMsgNotifyAll, GetID(), 0, GuiMsgRefreshThumbs);
    OnMessage(refresh);
    const VideoInfoResult result = video->showVideoInfo(item);
    item->SetArt("thumb", result.thumbnail);
    if (!result.wantsRefresh)
      return true;
    refreshAll = result.refreshAll;
  }
}

// ---- context menu, queueing, stacks, scans ----

void CGUIWindowVideoBase::GetContextButtons(int index, CContextMenuButtons& buttons)
{
  // An index outside the list gives a null item, and then just the base class's entries are added.
  const CFileItemPtr item = index >= 0 && index < m_vecItems->Size() ? m_vecItems->Get(index)
                                                                     : nullptr;
  if (item && !item->GetProperty("pluginreplacecontextitems").asBoolean() &&
      !item->IsParentFolder())
  {
    const std::string file = FilePath(*item);
    // The "add" entry, add-ons, scripts and live TV get no play-part, play or queue entries from
    // this block.
    const bool own = file != "add" && !item->IsPlugin() && !item->IsScript() &&
                     !item->IsAddonsPath() && !IsLiveTV(item->GetPath());
    const bool playlistsAsFolders = CAdvancedSettings::GetInstance().playlistAsFolders;
    const bool isPlaylist = PLAYLIST::CPlaylistLoaderFactory::IsPlaylist(*item);
    if (own)
    {
      if (PathUtils::IsStack(file))
      {
        std::vector<int> times;
        // These are the two cases that ChooseStackPart can turn into a start position: known part
        // times give an offset, and disc images are started by part number.
        if (m_database.GetStackTimes(file, times) ||
            IsDiscImagePath(XFILE::CStackDirectory::GetFirstStackedFile(file)))
          buttons.Add(ButtonPlayPart, Localized(20324));
      }
      if (item->m_bIsFolder || (isPlaylist && !playlistsAsFolders))
        buttons.Add(ButtonPlayItem, Localized(208));
      if (!m_vecItems->GetPath().empty() &&
          !TextUtils::StartsWithNoCase(item->GetPath(), "newsmartplaylist://") &&
          !TextUtils::StartsWithNoCase(item->GetPath(), "newtag://") &&
          !m_vecItems->IsSourcesPath())
        buttons.Add(ButtonQueueItem, Localized(13347));
    }
    if (!m_vecItems->IsPlugin() && (item->IsPlugin() || item->IsScript()))
      buttons.Add(ButtonAddonInfo, Localized(24003));
    if (!item->m_bIsFolder && (!isPlaylist || playlistsAsFolders))
    {
      PlayerIds players;
      // Players are asked about a copy that carries the real file, since a library path does not
      // show what kind of file it is.
      CFileItem probe(*item);
      if (item->IsVideoDb())
        probe.SetPath(file);
      CPlayerCoreFactory::GetInstance().GetPlayers(probe, players);
      // With a single player there is nothing to choose.
      if (players.size() > 1)
        buttons.Add(ButtonPlayWith, Localized(15213));
    }
    if (item->IsSmartPlayList())
      buttons.Add(ButtonPartyMode, Localized(15216));
    if (!item->IsDVD() && item->m_iDriveType != DriveTypeDvd)
    {
      const std::string resume = GetResumeText(*item);
      if (!resume.empty())
        buttons.Add(ButtonResume, resume);
    }
    // The last row has nothing after it to queue: with 5 items, index 4 fails 4 < 4.
    if (!item->m_bIsFolder && !item->IsScript() && m_vecItems->Size() > 1 &&
        index < m_vecItems->Size() - 1)
    {
      // The entry offers the opposite of the setting: playing one item when the next would follow
      // by itself, and playing on through the list when it would not.
      if (CSettings::Get().GetBool("videoplayer.autoplaynextitem"))
        buttons.Add(ButtonPlayOnly, Localized(13434));
      else
        buttons.Add(ButtonPlayAndQueue, Localized(13412));
    }
    if (item->IsSmartPlayList() || m_vecItems->IsSmartPlayList())
      buttons.Add(ButtonSmartPlaylist, Localized(586));
  }
  CGUIMediaWindow::GetContextButtons(index, buttons);
}

// The item is null for an index outside the list, so the cases that use it test it first; the
// others pass the index on to methods that check it themselves. Ids not handled here go to the
// base class.
bool CGUIWindowVideoBase::OnContextButton(int index, int button)
{
  const CFileItemPtr item = index >= 0 && index < m_vecItems->Size() ? m_vecItems->Get(index)
                                                                     : nullptr;
  switch (button)
  {
    case ButtonPlayPart:
      if (!ChooseStackPart(index))
        return false;
      // The qualified call goes straight to the base class's click, so no select action runs that
      // would reset the offset ChooseStackPart has just stored.
      CGUIMediaWindow::OnClick(index);
      return true;
    case ButtonPlayItem:
      PlayItem(index);
      return true;
    case ButtonQueueItem:
      QueueItem(index);
      return true;
    case ButtonAddonInfo:
      ShowItemInfo(index);
      return true;
    case ButtonPlayWith:
    {
      if (!item)
        return false;
      CFileItem probe(*item);
      if (item->IsVideoDb())
        probe.SetPath(FilePath(*item));
      PlayerIds players;
      CPlayerCoreFactory::GetInstance().GetPlayers(probe, players);
      const int chosen = CPlayerCoreFactory::GetInstance().SelectPlayerDialog(players);
      if (chosen <= 0)
        return true;
      // The player has to be set before playback starts, which happens inside RunSelectAction
      // below.
      Video()->setForcedNextPlayer(chosen);
      // The select action from the settings is used just when it plays something. Others, such as
      // showing details, become play-or-resume, so that choosing a player leads to playback.
      int action = CSettings::Get().GetInt("zevozora.selectaction");
      if (action != SelectActionPlayOrResume && action != SelectActionResume &&
          action != SelectActionPlay && action != SelectActionPlayPart)
        action = SelectActionPlayOrResume;
      return RunSelectAction(index, action);
    }
    case ButtonPartyMode:
      if (!item)
        return false;
      CPartyModeManager::GetInstance().EnablePlaylist(PartyModeContext::Video, item->GetPath());
      return true;
    case ButtonResume:
      return RunSelectAction(index, SelectActionResume);
    case ButtonPlayAndQueue:
      return item && OnPlayAndQueueMedia(item);
    case ButtonPlayOnly:
      return OnPlayMedia(index);
    case ButtonSmartPlaylist:
    {
      // Edits the playlist under the cursor if the item is one; otherwise it edits the playlist
      // whose contents are being listed, which also covers a null item.
      const std::string path = item && item->IsSmartPlayList() ? item->GetPath()
                                                               : m_vecItems->GetPath();
      if (GetServices<MediaWindowServices>()->editSmartPlaylist(path, "video"))
        Refresh(true);
      return true;
    }
    case ButtonRename:
      RenameListItem(index);
      return true;
    case ButtonDelete:
      OnDeleteItem(index);
      return true;
    case ButtonPlayThis:
      CGUIMediaWindow::OnClick(index);
      return true;
    case ButtonScan:
    {
      if (!item)
        return false;
      std::shared_ptr<PathScraper> scraper;
      ScanSettings settings;
      GetScraperForItem(item.get(), scraper, settings);
      std::string folder = item->GetPath();
      // A library entry can be scanned just when it is a folder and its tag names a path on disk,
      // because a scan works on real folders.
      if (item->IsVideoDb())
      {
        if (!item->m_bIsFolder || !item->HasVideoInfoTag() ||
            item->GetVideoInfoTag()->m_strPath.empty())
          return false;
        folder = item->GetVideoInfoTag()->m_strPath;
      }
      if (!scraper || scraper->content == ScraperContentNone)
        return false;
      // A folder is scanned as a whole, while for a single file the details are looked up through
      // OnItemInfo.
      if (item->m_bIsFolder)
        OnScan(folder, true);
      else
        OnItemInfo(*item, scraper);
      return true;
    }
    case ButtonStopScan:
      CVideoLibraryQueue::GetInstance().StopScans();
      return true;
    case ButtonSetContent:
    {
      if (!item)
        return false;
      std::string folder = item->GetPath();
      if (item->HasVideoInfoTag() && !item->GetVideoInfoTag()->m_strPath.empty())
        folder = item->GetVideoInfoTag()->m_strPath;
      OnAssignContent(folder);
      return true;
    }
    default:
      return CGUIMediaWindow::OnContextButton(index, button);
  }
}

// Adds the item, or what lies inside it, to the current playlist. If none is current, the
// preferred playlist is used, and failing that the video one. Archives and requests made in the
// playlist window itself do nothing.
void CGUIWindowVideoBase::QueueItem(int index)
{
  PLAYLIST::CPlayListPlayer& player = PLAYLIST::CPlayListPlayer::GetInstance();
  int playlist = player.GetCurrentPlaylist();
  if (playlist == PLAYLIST::PlaylistNone)
    playlist = Video()->getPreferredPlaylist();
  if (playlist == PLAYLIST::PlaylistNone)
    playlist = PLAYLIST::PlaylistVideo;

  if (index < 0 || index >= m_vecItems->Size() || GetID() == WindowVideoPlaylist)
    return;
  // The queue flag is forced on below, so a copy is used to keep that change out of the list.
  const auto item = std::make_shared<CFileItem>(*m_vecItems->Get(index));
  if (IsArchive(item->GetPath()))
    return;
  item->m_bCanQueue = true;
  CFileItemList queued;
  CollectQueueItems(item, queued);

  CPartyModeManager& party = CPartyModeManager::GetInstance();
  if (party.IsEnabled() && party.IsVideo())
  {
    // In video party mode the items go to the party queue, and neither the current playlist nor
    // the selection changes.
    party.AddUserSongs(queued, false);
    return;
  }
  player.Add(playlist, queued);
  player.SetCurrentPlaylist(playlist);
  // The selection moves down one row, so repeated queue presses walk through the list.
  m_viewControl.SetSelectedItem(index + 1);
}

// Starts a new walk at depth 0 with an empty visited set, so queueing the same folder twice works
// in separate calls.
void CGUIWindowVideoBase::CollectQueueItems(const std::shared_ptr<CFileItem>& item,
                                            CFileItemList& queued)
{
  std::set<std::string> visited;
  CollectQueueItems(item, queued, 0, visited);
}

// Appends what is playable under the item to queued: folders and playlists are expanded
// recursively, and single files are filtered at the end. The visited set covers the whole walk and
// not just the current branch, so a folder reached by two routes is queued once.
void CGUIWindowVideoBase::CollectQueueItems(const std::shared_ptr<CFileItem>& item,
                                            CFileItemList& queued, int depth,
                                            std::set<std::string>& visited)
{
  if (!item->m_bCanQueue || IsArchive(item->GetPath()) || item->IsParentFolder())
    return;

  if (item->m_bIsFolder)
  {
    // Checked before the folder is listed, so a disc is queued as its index file and its inner
    // files are not queued one by one.
    const std::string disc = OpticalMediaPath(*item);
    if (!disc.empty())
    {
      queued.Add(std::make_shared<CFileItem>(disc, false));
      return;
    }
    // A share that stays locked contributes nothing, but the rest of the walk goes on.
    if (item->m_bIsShareOrDrive && !g_passwordManager.IsItemUnlocked(item.get(), "video"))
      return;
    // A link back up the tree, or one too deep, ends here with what was found.
    if (depth >= MaxQueueDepth ||
        !visited.insert(CGUIMediaWindow::VisitKey(item->GetPath())).second)
      return;
    CFileItemList listing;
    GetDirectory(item->GetPath(), listing);
    // The queue takes on the order of the list, so sorting here makes the folder play in its
    // displayed order.
    FormatAndSort(listing);
    const int mode = CMediaSettings::Get().GetWatchedMode(listing.GetContent());
    for (int i = 0; i < listing.Size(); ++i)
    {
      const CFileItemPtr entry = listing.Get(i);
      if (entry->m_bIsFolder)
      {
        std::string path = entry->GetPath();
        // Separators are stripped first so that "Film/Sample/" is tested as "Film/Sample" and
        // skipped. The test looks at the end of the path, so a folder named "MySample" is skipped
        // as well.
        while (!path.empty() && (path.back() == '/' || path.back() == '\\'))
          path.pop_back();
        if (TextUtils::EndsWithNoCase(path, "sample"))
          continue;
      }
      else if (entry->HasVideoInfoTag())
      {
        // Follows the watched filter for this kind of content: mode 1 leaves out an item played
        // twice, and mode 2 leaves out one with a count of 0. Files without a tag have no count
        // and pass in either mode.
        const int plays = entry->GetVideoInfoTag()->m_playCount;
        if ((mode == 1 && plays > 0) || (mode == 2 && plays <= 0))
          continue;
      }
      // The queue flag is not forced on here, so a nested entry that may not be queued is dropped
      // at the top of the next call.
      CollectQueueItems(entry, queued, depth + 1, visited);
    }
    return;
  }

  if (PLAYLIST::CPlaylistLoaderFactory::IsPlaylist(*item))
  {
    // Playlists share the depth limit and visited set with folders, so one that names itself,
    // directly or through another, does not recurse without end.
    if (depth >= MaxQueueDepth ||
        !visited.insert(CGUIMediaWindow::VisitKey(item->GetPath())).second)
      return;
    std::unique_ptr<PLAYLIST::CPlayList> playlist(PLAYLIST::CPlaylistLoaderFactory::Create(*item));
    if (!playlist)
      return;
    if (!playlist->Load(item->GetPath()))
    {
      CGUIDialogOK::ShowAndGetInput(CVariant(6), CVariant(477));
      return;
    }
    const PLAYLIST::CPlayList copy(*playlist);
    for (int i = 0; i < copy.size(); ++i)
      CollectQueueItems(copy[i], queued, depth + 1, visited);
    return;
  }

  if (item->IsInternetStream())
    return;
  // A plugin entry marked as playable skips the file checks below and is queued as it stands.
  if (!(item->IsPlugin() && item->GetProperty("isplayable").asString() == "true"))
  {
    if (item->IsVideoDb())
    {
      if (item->HasVideoInfoTag())
      {
        // The queued item is built from the tag instead of the library path. A library item
        // without a tag has nothing to build from and is left out.
        auto fromTag = std::make_shared<CFileItem>();
        fromTag->SetFromVideoInfoTag(*item->GetVideoInfoTag());
        queued.Add(fromTag);
      }
      return;
    }
    if (item->IsNFO() || !item->IsVideo())
      return;
  }
  queued.Add(item);
}

// A folder replaces the video playlist with its collected contents and plays them, and a playlist
// file is loaded and started. Other items, plugin folders included, go to OnClick.
void CGUIWindowVideoBase::PlayItem(int index)
{
  if (index < 0 || index >= m_vecItems->Size())
    return;
  const CFileItemPtr item = m_vecItems->Get(index);
  if (item->m_bIsFolder && !item->IsPlugin())
  {
    const auto copy = std::make_shared<CFileItem>(*item);
    copy->m_bCanQueue = true;
    if (copy->IsParentFolder())
      return;
    CFileItemList queued;
    CollectQueueItems(copy, queued);
    PLAYLIST::CPlayListPlayer& player = PLAYLIST::CPlayListPlayer::GetInstance();
    // The old entries have to go before the new ones are added, and the playlist has to be current
    // before Play, which is given no position.
    player.ClearPlaylist(PLAYLIST::PlaylistVideo);
    player.Reset();
    player.Add(PLAYLIST::PlaylistVideo, queued);
    player.SetCurrentPlaylist(PLAYLIST::PlaylistVideo);
    player.Play();
    return;
  }
  if (PLAYLIST::CPlaylistLoaderFactory::IsPlaylist(*item))
  {
    LoadPlaylistFile(item->GetPath());
    return;
  }
  OnClick(index);
}

// Party mode is switched off before the file is loaded, so it stays off even if loading fails. A
// playlist that does not load brings up a message, while an unknown format returns silently.
void CGUIWindowVideoBase::LoadPlaylistFile(const std::string& path)
{
  CPartyModeManager& party = CPartyModeManager::GetInstance();
  if (party.IsEnabled())
    party.Disable();
  CFileItem file(path, false);
  std::unique_ptr<PLAYLIST::CPlayList> playlist(PLAYLIST::CPlaylistLoaderFactory::Create(file));
  if (!playlist)
    return;
  if (!playlist->Load(path))
  {
    CGUIDialogOK::ShowAndGetInput(CVariant(6), CVariant(477));
    return;
  }
  // The view state is pointed at the playlist just after the playlist has started, and is skipped
  // when there is none.
  if (Video()->processAndStartPlaylist(path, *playlist, PLAYLIST::PlaylistVideo) && m_guiState)
    m_guiState->SetPlaylistDirectory("playlistvideo://");
}

// Lets the user pick one part of a stack and writes the start position into the listed item, which
// the caller then plays. False means that nothing should be played: the item is not a stack, the
// dialog is missing, or the user cancelled.
bool CGUIWindowVideoBase::ChooseStackPart(int index)
{
  if (index < 0 || index >= m_vecItems->Size())
    return false;
  const CFileItemPtr item = m_vecItems->Get(index);
  const std::string path = FilePath(*item);
  if (!PathUtils::IsStack(path))
    return false;

  CFileItemList parts;
  XFILE::CDirectory::GetDirectory(path, parts);
  // Labels count from 1 while the list counts from 0, so the row at index 0 is shown as part 1.
  for (int i = 0; i < parts.Size(); ++i)
    parts.Get(i)->SetLabel(CLocalizedFormat::Format(23051, {static_cast<int64_t>(i + 1)}));

  auto* select = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogSelect>(WindowDialogSelect);
  if (select == nullptr)
    return false;
  select->Reset();
  select->SetHeading(CVariant(20324));
  CFileItemList copy;
  // The dialog gets a copy in the same order, so its selected index also fits parts.
  copy.Copy(parts);
  select->SetItems(copy);
  select->Open();
  if (!select->IsConfirmed())
    return false;
  const int part = select->GetSelectedIndex();
  if (part < 0 || part >= parts.Size())
    return true;

  // Each disc image has a resume point of its own, so it is looked up for the chosen part instead
  // of the whole stack.
  if (IsDiscImagePath(XFILE::CStackDirectory::GetFirstStackedFile(path)))
  {
    item->m_startOffset = 0;
    const std::string resume = GetResumeText(*parts.Get(part));
    if (!resume.empty())
    {
      CContextMenuButtons choices;
      choices.Add(SelectActionResume, resume);
      choices.Add(SelectActionPlay, Localized(12021));
      const int chosen = GetServices<ContextMenuServices>()->showAndGetChoice(choices);
      if (chosen < 0)
        return false;
      if (chosen == SelectActionResume)
        GetResumeItemOffset(*parts.Get(part), item->m_startOffset, item->m_startPartNumber);
    }
    // Part numbers count from 1: picking the third row gives part 2 and stores 3. This also
    // replaces any part number that GetResumeItemOffset has just written.
    item->m_startPartNumber = part + 1;
  }
  else if (part == 0)
    item->m_startOffset = 0;
  else
  {
    std::vector<int> times;
    // The times are used as end points counted from the start of the stack, so a part starts where
    // the one before it ends. With times 3600 and 7200, the second row has part 1, reads 3600 and
    // starts at 270000. If the times are unknown or too few, the offset stays as it was.
    if (m_database.GetStackTimes(path, times) && part - 1 < static_cast<int>(times.size()))
      item->m_startOffset = SecondsToOffset(times[static_cast<size_t>(part - 1)]);
  }
  return true;
}

// The result tells whether the content was found directly for the folder. A scraper may be filled
// in even when the result is false, so callers that need one should test the pointer, as the scan
// case in OnContextButton does.
bool CGUIWindowVideoBase::GetScraperForItem(const CFileItem* item,
                                            std::shared_ptr<PathScraper>& scraper,
                                            ScanSettings& settings)
{
  if (item == nullptr)
    return false;
  if (m_vecItems->IsPlugin() || m_vecItems->IsRSS() || IsLiveTV(m_vecItems->GetPath()))
  {
    // Cleared so that a scraper the caller passed in is not mistaken for a match in plugin, feed
    // or live TV listings.
    scraper.reset();
    return false;
  }
  std::string folder = item->GetPath();
  if (item->HasVideoInfoTag() && !item->GetVideoInfoTag()->m_strPath.empty())
    folder = item->GetVideoInfoTag()->m_strPath;
  bool foundDirectly = false;
  scraper = m_database.GetScraperForPath(folder, settings, foundDirectly);
  return foundDirectly;
}

void CGUIWindowVideoBase::OnScan(const std::string& path, bool scanAll)
{
  Video()->startVideoScan(path, scanAll);
}

// Lets the user choose what a folder contains. Old content is dealt with first, then the new
// settings are stored, and a scan starts last. Cancelling the dialog changes nothing.
void CGUIWindowVideoBase::OnAssignContent(const std::string& path)
{
  CVideoDatabase db;
  if (!db.Open())
    return;
  ScanSettings settings;
  const std::shared_ptr<PathScraper> oldScraper = db.GetScraperForPath(path, settings);
  std::shared_ptr<PathScraper> scraper = oldScraper;
  if (!Video()->showContentSettings(scraper, settings))
    return;

  bool scan = false;
  // Two scrapers count as the same when both add-on and content type agree, so the same add-on
  // with a different type is a change. No scraper gives an empty id.
  const auto id = [](const std::shared_ptr<PathScraper>& s) {
    return s ? s->addonId + "/" + std::to_string(s->content) : std::string();
  };
  // When the folder is excluded or loses its scraper, the user is asked about the content already
  // in the library. The answer does not stop the new settings from being stored below.
  if (settings.exclude || (!scraper && oldScraper))
    OnUnAssignContent(path, 20375, 20372);
  else if (scraper && id(scraper) != id(oldScraper))
  {
    // A folder that had no content holds nothing of the library's to
    // clear: it is scanned at once, without asking.
    if (oldScraper == nullptr || oldScraper->content == ScraperContentNone)
      scan = scraper->content != ScraperContentNone;
    else
      scan = OnUnAssignContent(path, 20442, 20443);
  }

  // Stored after OnUnAssignContent, which can write settings for the same path, so the choice made
  // in the dialog is the one that remains.
  db.SetScraperForPath(path, scraper, settings);
  db.Close();
  // The scan waits until the new settings are stored and the database is closed, as it depends on
  // them.
  if (scan)
    Video()->startVideoScan(path, true);
}

// There are three outcomes: yes removes the folder's content from the library and returns true, no
// marks the folder as excluded and returns false, and cancelling changes nothing and returns
// false.
bool CGUIWindowVideoBase::OnUnAssignContent(const std::string& path, int heading, int text)
{
  CVideoDatabase db;
  if (!db.Open())
    return false;
  bool cancelled = false;
  if (CGUIDialogYesNo::ShowAndGetInput(CVariant(heading), CVariant(text), cancelled, CVariant(""),
                                       CVariant(""), 0))
  {
    db.RemoveContentForPath(path, GetServices<ProgressJobServices>()->getProgressDialog());
    db.Close();
    // Cached library listings would still show the removed entries.
    CUtil::DeleteVideoDatabaseDirectoryCache();
    return true;
  }
  if (!cancelled)
  {
    ScanSettings settings;
    settings.exclude = true;
    db.SetScraperForPath(path, nullptr, settings);
  }
  db.Close();
  return false;
}

void CGUIWindowVideoBase::OnDeleteItem(int index)
{
  if (index < 0 || index >= m_vecItems->Size())
    return;
  OnDeleteItem(m_vecItems->Get(index));
  Refresh(true);
  // The same index is selected again; after a deletion, that row holds the item that followed the
  // deleted one.
  m_viewControl.SetSelectedItem(index);
}

bool CGUIWindowVideoBase::OnDeleteItem(const std::shared_ptr<CFileItem>& item)
{
  if (PathUtils::IsStack(item->GetPath()))
    item->m_bIsFolder = true;
  const CProfile& profile = CProfilesManager::GetInstance().GetCurrentProfile();
  // When the profile is locked and its locks cover files, the master lock must be open before
  // anything is deleted.
  if (profile.getLockMode() != 0 && profile.GetLocks().files &&
      !g_passwordManager.IsMasterLockUnlocked(true))
    return false;
  // Two things are needed: permission, from the setting or from being in the video playlists
  // folder, and a location that supports writing. Otherwise nothing is deleted and the result is
  // false.
  if ((CSettings::Get().GetBool("filelists.allowfiledeletion") ||
       m_vecItems->GetPath() == "special://videoplaylists/") &&
      CUtil::SupportsWriteFileOperations(item->GetPath()))
    return CFileUtils::DeleteItem(item, false);
  return false;
}

// ---- listing, grouping, start folders, search ----

bool CGUIWindowVideoBase::StackingAllowedFor(const CFileItemList& items)
{
  // Stacking suits plain folders of files. Plugin, add-on, feed, stream, library and playlist
  // listings have entries of their own kind and are left as they come.
  const CURL url(items.GetPath());
  return !(url.IsProtocol("plugin") || items.IsAddonsPath() || items.IsRSS() ||
           items.IsInternetStream() || items.IsVideoDb() || url.IsProtocol("playlistvideo"));
}

// Takes the base class's listing, adds the party-mode and new-smart-playlist entries in the video
// playlists folder, and then joins multi-part files. Stacking comes last because it depends on
// what was listed and on the folder's scraper.
bool CGUIWindowVideoBase::GetDirectory(const std::string& path, CFileItemList& items)
{
  const bool result = CGUIMediaWindow::GetDirectory(path, items);
  if (items.GetPath() == "special://videoplaylists/" && !items.Contains("newplaylist://"))
  {
    const std::string partyFile = CProfilesManager::GetInstance().GetUserDataItem(
        "PartyMode-Video.xsp");
    // A playlist file opened as a folder: its path keeps no trailing slash.
    auto party = std::make_shared<CFileItem>(partyFile, false);
    party->m_bIsFolder = true;
    party->SetLabel(Localized(16035));
    party->SetLabelPreformatted(true);
    items.Add(party);
    auto create = std::make_shared<CFileItem>("newsmartplaylist://video", false);
    create->SetLabel(Localized(21437));
    create->SetLabelPreformatted(true);
    items.Add(create);
  }
  m_stackingAllowed = StackingAllowedFor(items);
  // In a TV show folder, files whose names differ just in a number are usually separate episodes,
  // which stacking could join as parts of one video.
  if (const auto scraper = m_database.GetScraperForPath(path);
      scraper && scraper->content == ScraperContentTvShows)
    m_stackingAllowed = false;
  // Listing a stack path yields its parts, and stacking them again would join them straight back
  // together.
  if (m_stackingAllowed && !PathUtils::IsStack(items.GetPath()) &&
      CSettings::Get().GetBool("zevozora.stackvideos"))
    items.Stack();
  return result;
}

// The loader is stopped before the base class replaces the list it works on. If the update fails,
// it stays stopped.
bool CGUIWindowVideoBase::Update(const std::string& path, bool updateFilterPath)
{
  StopThumbs();
  if (!CGUIMediaWindow::Update(path, updateFilterPath))
    return false;
  // OnListingReady may already have started the loader during the update, and this check avoids a
  // second start.
  if (!m_thumbLoader.IsLoading())
    StartThumbs(*m_vecItems);
  return true;
}

void CGUIWindowVideoBase::GetGroupedItems(CFileItemList& items)
{
  const std::string group = items.GetProperty("group.by").asString();
  const bool mixed = items.GetProperty("group.mixed").asBoolean();
  if (!TextUtils::EqualsNoCase(group, "none"))
  {
    CDbNodeQuery query;
    XFILE::CVideoDatabaseDirectory::GetQueryParams(items.GetPath(), query);
    const VideoNodeType node = ChildType(m_strFilterPath);
    // Sets are formed just in the movie title listing and not inside a set, where setId is above
    // 0. Either the setting asks for them or the listing does, by grouping on "sets" with mixed
    // results allowed.
    if (items.GetContent() == "movies" && query.setId <= 0 && node == VideoNodeType::TitleMovies &&
        (CSettings::Get().GetBool("videolibrary.groupmoviesets") ||
         (TextUtils::EqualsNoCase(group, "sets") && mixed)))
    {
      CFileItemList grouped;
      // The result is built in a separate list, so when grouping fails the original items stay as
      // they were. The last argument is the setting turned round.
      if (Video()->groupMoviesIntoSets(
              m_strFilterPath, items, grouped,
              !CSettings::Get().GetBool("videolibrary.groupsingleitemsets")))
      {
        items.ClearItems();
        items.Append(grouped);
      }
    }
  }
  // The art is loaded again once the grouped items carry their labels: the
  // loader copies items on its own thread.
  StopThumbs();
}

// A load for the previous listing may still be running, so it is stopped before one for the new
// items begins.
void CGUIWindowVideoBase::OnListingReady(CFileItemList& items)
{
  StopThumbs();
  StartThumbs(items);
}

// The advanced filter needs a library listing or a library path, and content of one of four kinds;
// other kinds, such as a list of genres, do not get it.
bool CGUIWindowVideoBase::CheckFilterAdvanced(CFileItemList& items)
{
  const std::string content = LowerCopy(items.GetContent());
  return (items.IsVideoDb() || CanContainFilter(m_strFilterPath)) &&
         (content == "movies" || content == "tvshows" || content == "episodes" ||
          content == "musicvideos");
}

bool CGUIWindowVideoBase::CanContainFilter(const std::string& path) const
{
  return TextUtils::StartsWithNoCase(path, "videodb://");
}

// The short names are matched without regard to case, and names not known here go to the base
// class.
std::string CGUIWindowVideoBase::GetStartFolder(const std::string& dir)
{
  const std::string lower = LowerCopy(dir);
  if (lower == "$playlists" || lower == "playlists")
    return "special://videoplaylists/";
  if (lower == "plugins" || lower == "addons")
    return "addons://sources/video/";
  return CGUIMediaWindow::GetStartFolder(dir);
}

// Asks for a text, lets DoSearch fill the results, and opens the folder of the one the user picks.
// An empty result gives a message. The progress dialog is fetched on window init and may be null,
// so it is tested before use.
void CGUIWindowVideoBase::OnSearch()
{
  std::string text;
  if (!CKeyboardDialogs::ShowAndGetInput(text, CVariant(16017), false, false))
    return;
  // ASCII letters only: the C library's lower-casing breaks UTF-8 bytes.
  for (char& c : text)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');

  if (m_progressDialog != nullptr)
  {
    m_progressDialog->SetHeading(CVariant(194));
    m_progressDialog->SetLine(0, CVariant(text));
    m_progressDialog->SetLine(1, CVariant(""));
    m_progressDialog->SetLine(2, CVariant(""));
    m_progressDialog->Open();
    m_progressDialog->Progress();
  }
  CFileItemList results;
  DoSearch(text, results);
  // Closed before the next dialog, so the progress display does not stay open with the message or
  // the list of results.
  if (m_progressDialog != nullptr)
    m_progressDialog->Close();

  if (results.Size() == 0)
  {
    CGUIDialogOK::ShowAndGetInput(CVariant(194), CVariant(284));
    return;
  }
  auto* select = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogSelect>(WindowDialogSelect);
  if (select == nullptr)
    return;
  select->Reset();
  select->SetHeading(CVariant(283));
  // Labels are added in the order of the results, so the index chosen in the dialog is also the
  // index in results.
  for (int i = 0; i < results.Size(); ++i)
    select->Add(results.Get(i)->GetLabel());
  select->Open();
  const int chosen = select->GetSelectedIndex();
  if (chosen >= 0 && chosen < results.Size())
    RevealFoundItem(*results.Get(chosen));
}

// Opens the folder that holds the item, rebuilds the history for that place and selects the item's
// row. If no row matches, the selection is left as the update set it.
void CGUIWindowVideoBase::RevealFoundItem(const CFileItem& item)
{
  const bool flatten = CSettings::Get().GetBool("zevozora.flatten");
  if (item.m_bIsFolder)
  {
    const std::string parent = PathUtils::GetParentPath(item.GetPath());
    Update(parent, true);
    // With the flatten setting on, a library item gets an empty history path instead of its parent
    // folder.
    RebuildHistoryForPath(item.IsVideoDb() && flatten ? std::string() : parent);
    std::string target = item.GetPath();
    if (PathUtils::IsSmb(target) && !PathUtils::HasSlashAtEnd(target))
      target += "/";
    for (int i = 0; i < m_vecItems->Size(); ++i)
      if (m_vecItems->Get(i)->GetPath() == target)
      {
        m_viewControl.SetSelectedItem(i);
        break;
      }
  }
  else
  {
    const std::string dir = PathUtils::GetDirectory(item.GetPath());
    Update(dir, true);
    RebuildHistoryForPath(item.IsVideoDb() && flatten ? std::string() : dir);
    for (int i = 0; i < m_vecItems->Size(); ++i)
    {
      CURL url(m_vecItems->Get(i)->GetPath());
      // Library rows can carry options after the path, which the found item's path is compared
      // without.
      if (m_vecItems->Get(i)->IsVideoDb())
        url.SetOptions("");
      if (url.Get() == item.GetPath())
      {
        m_viewControl.SetSelectedItem(i);
        break;
      }
    }
  }
  m_viewControl.SetFocused();
}

// Moves one group of finds into the results, sorted within the group, and leaves found empty so it
// can be reused for the next group. An empty group adds nothing.
void CGUIWindowVideoBase::AppendAndClearSearchItems(CFileItemList& found, const std::string& prefix,
                                                    CFileItemList& results)
{
  if (found.Size() == 0)
    return;
  // Sorting comes before the prefix is added, because a prefix in front of "The" would hide the
  // article that the sort may be told to ignore.
  found.Sort(SortByLabel, SortOrderAscending,
             CSettings::Get().GetBool("filelists.ignorethewhensorting") ? SortAttributeIgnoreArticle
                                                                        : SortAttributeNone);
  for (int i = 0; i < found.Size(); ++i)
  {
    const CFileItemPtr item = found.Get(i);
    item->SetLabel(prefix + item->GetLabel());
    results.Add(item);
  }
  found.Clear();
}
