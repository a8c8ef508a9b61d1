/*
 * Lists the bookmarks and chapters of the playing video in time order, and adds, deletes or jumps
 * to them. A change goes to the database first, then OnRefreshList reads everything again and
 * rebuilds the list. Missing chapter pictures are made by jobs: OnJobComplete posts a message with
 * the chapter number, and UpdateItem sets the picture of that one entry. The list is rebuilt under
 * m_refreshSection, while m_jobsSection guards the map from job to chapter; where both are held,
 * m_refreshSection is taken first.
 */
#include "video/windows/GUIDialogVideoBookmarks.h"

#include "application/lib/ApplicationMessenger.h"
#include "core/LocalizedFormat.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogKaiToast.h"
#include "dialogs/PlayerOsdServices.h"
#include "filesystem/File.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "filesystem/util/Util.h"
#include "gui/GraphicContext.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/ContextMenuManager.h"
#include "gui/windows/lib/ContextMenuServices.h"
#include "input/lib/Action.h"
#include "items/FileItemList.h"
#include "paths/PathUtils.h"
#include "pictures/lib/Picture.h"
#include "pictures/lib/TextureCache.h"
#include "player/video/RenderCapture.h"
#include "player/video/RenderManager.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"
#include "video/database/VideoDatabase.h"
#include "video/windows/VideoWindowsServices.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{

// These numbers must match the control ids in VideoOSDBookmarks.xml.
constexpr int ControlAddBookmark = 2;
constexpr int ControlClearBookmarks = 3;
constexpr int ControlAddEpisodeBookmark = 4;
constexpr int ControlList = 11;

std::string Localized(uint32_t id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(id);
}

std::string TimeText(double seconds)
{
  // The cast drops the fraction, so 59.9 seconds is shown as 59.
  return TextUtils::SecondsToTimeString(
      static_cast<long>(seconds), TimeFormat::Hours | TimeFormat::Minutes | TimeFormat::Seconds);
}

std::string ChapterUrl(const std::string& path, int chapter)
{
  char url[32];
  std::snprintf(url, sizeof(url), "/%i", chapter);
  return "chapter://" + path + url;
}

// The cached chapter picture, when it exists.
std::string CachedChapterThumb(const std::string& path, int chapter)
{
  const std::string cached = CTextureCache::GetCachedPath(
      CTextureCache::GetCacheFile(ChapterUrl(path, chapter)) + ".jpg");
  return !cached.empty() && XFILE::CFile::Exists(cached) ? cached : std::string();
}

// Every profile shares the master profile's thumbnails until profiles exist.
std::string BookmarksThumbFolder()
{
  return CSpecialPaths::TranslatePath("special://thumbnails/Video/Bookmarks/");
}

CFileItem CurrentItem()
{
  return GetServices<VideoWindowsServices>()->getCurrentItem();
}

// Does nothing unless the dialog is running, so a bookmark can also be added while it is closed.
// The message's first parameter is 0, which OnMessage takes as a full rebuild; 1 would mean a
// single chapter.
void RefreshOpenDialog()
{
  CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
  auto* dialog = windows.GetWindow<CGUIDialogVideoBookmarks>(WindowDialogVideoBookmarks);
  if (dialog == nullptr || !dialog->IsDialogRunning())
    return;
  CGUIMessage refresh(GuiMsgRefreshList, 0, WindowDialogVideoBookmarks, 0);
  windows.SendMessage(refresh, WindowDialogVideoBookmarks);
}

void NotifyAdded(uint32_t text)
{
  CGUIDialogKaiToast::QueueNotification(CGUIDialogKaiToast::Info, Localized(298), Localized(text),
                                        5000, true, 1000);
}

// The playing item is an episode of a file holding two or more.
bool PlaysMultiEpisodeFile(std::vector<CVideoInfoTag>* episodes = nullptr)
{
  const std::optional<CVideoInfoTag> tag =
      GetServices<VideoWindowsServices>()->getCurrentVideoTag();
  // Without a tag, or with a negative episode number, the item is no episode and the database is
  // not opened.
  if (!tag || tag->GetEpisode() < 0)
    return false;
  CVideoDatabase database;
  if (!database.Open())
    return false;
  std::vector<CVideoInfoTag> found;
  database.GetEpisodesByFile(CurrentItem().GetPath(), found);
  database.Close();
  // Counted before the move below, which leaves the vector's contents unspecified.
  const bool several = found.size() > 1;
  if (episodes != nullptr)
    *episodes = std::move(found);
  return several;
}

} // namespace

CGUIDialogVideoBookmarks::CGUIDialogVideoBookmarks()
    : CGUIDialog(WindowDialogVideoBookmarks, "VideoOSDBookmarks.xml",
                 DialogModalityType::BLOCKING_MODAL),
      CJobQueue(false, 1, JobPriority::Normal), m_vecItems(new CFileItemList)
{
  m_loadPolicy = LOAD_EVERY_TIME;
}

CGUIDialogVideoBookmarks::~CGUIDialogVideoBookmarks()
{
  // The base's cancel comes after this object's completion is gone.
  CancelJobs();
  delete m_vecItems;
}

bool CGUIDialogVideoBookmarks::OnAction(const CAction& action)
{
  if (action.GetID() == ActionMouseRightClick || action.GetID() == ActionContextMenu)
  {
    // Right click and the context menu key work on the selected entry, whichever control has the
    // focus.
    OnPopupMenu(m_viewControl.GetSelectedItem());
    return true;
  }
  return CGUIDialog::OnAction(action);
}

bool CGUIDialogVideoBookmarks::OnMessage(CGUIMessage& message)
{
  switch (message.GetMessage())
  {
    case GuiMsgWindowInit:
      // With nothing playing there is nothing to list, so the base is not given the message.
      if (!GetServices<PlayerOsdServices>()->isPlaying())
        return false;
      // The base handles the opening first; Update needs the window's controls to be there.
      CGUIDialog::OnMessage(message);
      Update();
      // The view had no entries to take the default focus when the window
      // opened; without this the first key only focused it.
      if (GetFocusedControlID() <= 0 && !m_vecItems->IsEmpty())
        m_viewControl.SetFocused();
      return true;
    case GuiMsgWindowDeinit:
      CUtil::DeleteVideoDatabaseDirectoryCache();
      // The view is emptied before the entries it was showing are released.
      m_viewControl.Clear();
      {
        CScopedLock lock(m_refreshSection);
        m_entryBookmarks.clear();
        m_vecItems->Clear();
      }
      break;
    case GuiMsgClicked:
    {
      const int sender = message.GetSenderId();
      // The add handlers' results are not looked at here: the list is rebuilt either way, also
      // after a cancelled episode menu.
      if (sender == ControlAddBookmark)
      {
        AddBookmark();
        Update();
      }
      else if (sender == ControlClearBookmarks)
        ClearBookmarks();
      else if (sender == ControlAddEpisodeBookmark)
      {
        AddEpisodeBookmark();
        Update();
      }
      else if (m_viewControl.HasControl(sender))
      {
        const int item = m_viewControl.GetSelectedItem();
        const int action = message.GetParam1();
        if (action == ActionDeleteItem)
          Delete(item);
        else if (action == ActionSelectItem || action == ActionMouseLeftClick)
          GotoBookmark(item);
      }
      return true;
    }
    case GuiMsgSetfocus:
      // Focus asked for a view control other than the current one is sent to the current one.
      if (m_viewControl.HasControl(message.GetControlId()) &&
          m_viewControl.GetCurrentControl() != message.GetControlId())
      {
        m_viewControl.SetFocused();
        return true;
      }
      break;
    case GuiMsgRefreshList:
      // Parameter 0 rebuilds the list, as RefreshOpenDialog asks; 1 updates the picture of the
      // chapter in the second parameter, as OnJobComplete asks.
      if (message.GetParam1() == 0)
        OnRefreshList();
      else if (message.GetParam1() == 1)
        UpdateItem(message.GetParam2());
      return true;
    default:
      break;
  }
  return CGUIDialog::OnMessage(message);
}

CGUIControl* CGUIDialogVideoBookmarks::GetFirstFocusableControl(int id)
{
  // The id of one view stands for the view in use now, so navigation does not end on another one.
  if (m_viewControl.HasControl(id))
    id = m_viewControl.GetCurrentControl();
  return CGUIDialog::GetFirstFocusableControl(id);
}

void CGUIDialogVideoBookmarks::OnWindowLoaded()
{
  CGUIDialog::OnWindowLoaded();
  m_viewControl.Reset();
  m_viewControl.SetParentWindow(GetID());
  const CGUIControl* list = GetControl(ControlList);
  if (list != nullptr && list->IsContainer())
    m_viewControl.AddView(list);
  // Job bookkeeping starts afresh with the window: the count of started jobs and the map belong
  // together and are reset together.
  m_jobsStarted = 0;
  {
    std::lock_guard<std::mutex> lock(m_jobsSection);
    m_mapJobsChapter.clear();
  }
  CScopedLock lock(m_refreshSection);
  m_entryBookmarks.clear();
  m_vecItems->Clear();
}

void CGUIDialogVideoBookmarks::OnWindowUnload()
{
  // Cancelled before the map and the entries are cleared, so that the queue's work is stopped
  // before its bookkeeping goes.
  CancelJobs();
  {
    std::lock_guard<std::mutex> lock(m_jobsSection);
    m_mapJobsChapter.clear();
  }
  {
    CScopedLock lock(m_refreshSection);
    // The keys are raw pointers to the items in m_vecItems, so both are emptied together under one
    // lock; a key left behind could match a later item at the same address.
    m_entryBookmarks.clear();
    m_vecItems->Clear();
  }
  m_viewControl.Reset();
  CGUIDialog::OnWindowUnload();
}

// Turns a finished job into a message rather than touching the list itself. m_jobsSection is
// released before the message is sent, so it is never held while the list's lock is wanted. A
// chapter of 0 means the job was not in the map, and nothing is sent.
void CGUIDialogVideoBookmarks::OnJobComplete(unsigned int jobID, bool success, CJob* job)
{
  if (success && IsActive())
  {
    int chapter = 0;
    {
      std::lock_guard<std::mutex> lock(m_jobsSection);
      const auto found = m_mapJobsChapter.find(job);
      if (found != m_mapJobsChapter.end())
      {
        chapter = found->second;
        m_mapJobsChapter.erase(found);
      }
    }
    if (chapter > 0)
    {
      CGUIMessage message(GuiMsgRefreshList, GetID(), 0, 1, chapter);
      MIVO::MESSAGING::CAppMessenger::Get().SendGUIMessage(message, WindowInvalid, false);
    }
  }
  // The queue gets its own completion call in every case, also for failed jobs and a dialog that
  // is no longer active.
  CJobQueue::OnJobComplete(jobID, success, job);
}

void CGUIDialogVideoBookmarks::Update()
{
  // The episode button is usable only when the playing file holds at least two episodes. The state
  // message falls through this class's OnMessage to the base, which applies it.
  const int enable = PlaysMultiEpisodeFile() ? GuiMsgEnabled : GuiMsgDisabled;
  CGUIMessage state(enable, GetID(), ControlAddEpisodeBookmark);
  OnMessage(state);
  {
    // The graphics lock is taken before m_refreshSection and held until the new list is in place,
    // so no other holder of it comes in between the emptying and the refilling.
    CScopedLock lock(CGraphicContext::GetInstance());
    m_viewControl.SetCurrentView(0x20000);
    m_viewControl.Clear();
    {
      CScopedLock refresh(m_refreshSection);
      m_entryBookmarks.clear();
      m_vecItems->Clear();
    }
    OnRefreshList();
  }
}

// Builds the list in three passes: stored bookmarks, then chapters, then a sort by time. Labels
// and the pointer map are made before the sort, so neither depends on an entry's final position.
void CGUIDialogVideoBookmarks::OnRefreshList()
{
  m_bookmarks.clear();
  m_filePath = GetBookmarkPath(CurrentItem());

  CVideoDatabase database;
  if (database.Open())
  {
    database.GetBookMarksForFile(m_filePath, m_bookmarks, CBookmark::STANDARD);
    database.GetBookMarksForFile(m_filePath, m_bookmarks, CBookmark::EPISODE, true);
    database.Close();
  }

  CScopedLock lock(m_refreshSection);
  m_entryBookmarks.clear();
  m_vecItems->Clear();

  std::vector<CFileItemPtr> entries;
  for (size_t i = 0; i < m_bookmarks.size(); ++i)
  {
    const CBookmark& bookmark = m_bookmarks[i];
    // Numbered in database order, not list order: the first one read is number 1 even if a later
    // one has an earlier time.
    auto item = std::make_shared<CFileItem>(
        CLocalizedFormat::Format(299, {static_cast<int64_t>(i + 1)}));
    if (bookmark.type == CBookmark::EPISODE)
      item->SetLabel2(TextUtils::Format(
          "%s %li %s %li", Localized(20373).c_str(), static_cast<long>(bookmark.season),
          Localized(20359).c_str(), static_cast<long>(bookmark.episode)));
    else
      item->SetLabel2(TimeText(bookmark.timeInSeconds));
    item->SetArt("thumb", bookmark.thumbNailImage);
    item->SetProperty("resumepoint", bookmark.timeInSeconds);
    item->SetProperty("playerstate", bookmark.playerState);
    item->SetProperty("isbookmark", "true");
    // After the sort, chapters stand between the bookmarks and a list position no longer gives an
    // index into m_bookmarks. The item's address does, and BookmarkOf looks it up.
    m_entryBookmarks[item.get()] = i;
    entries.push_back(std::move(item));
  }

  const auto video = GetServices<VideoWindowsServices>();
  const bool extract = CSettings::Get().GetBool(CSettings::SETTING_ZEVOZORA_EXTRACTCHAPTERTHUMBS);
  const int chapters = video->getChapterCount();
  for (int chapter = 1; chapter <= chapters; ++chapter)
  {
    const double start = video->getChapterPos(chapter);
    const std::string time = TimeText(start);
    std::string name = video->getChapterName(chapter);
    // A name that is missing, only a number such as "7", or starts with the chapter's own time
    // tells the viewer nothing new, so a numbered standard label replaces it.
    if (name.empty() || TextUtils::StartsWithNoCase(name, time.c_str()) ||
        TextUtils::IsInteger(name))
      name = CLocalizedFormat::Format(25010, {static_cast<int64_t>(chapter)});
    auto item = std::make_shared<CFileItem>(name);
    item->SetLabel2(time);
    const std::string thumb = CachedChapterThumb(m_filePath, chapter);
    if (!thumb.empty())
      item->SetArt("thumb", thumb);
    else if (chapter > m_jobsStarted && extract)
    {
      // The position is handed over in thousandths of a second: a chapter at 12.5 becomes 12500.
      CJob* job = video->createChapterThumbJob(m_filePath, ChapterUrl(m_filePath, chapter),
                                               static_cast<int64_t>(start * 1000));
      if (job != nullptr)
      {
        {
          std::lock_guard<std::mutex> jobs(m_jobsSection);
          // Entered before AddJob, because the job may finish on another thread before that call
          // returns and OnJobComplete must find its chapter. The mutex is not recursive, so it is
          // held for the map access only and not across AddJob.
          m_mapJobsChapter[job] = chapter;
        }
        // A refused job was deleted: forget it before anything can reuse
        // its address.
        if (!AddJob(job))
        {
          std::lock_guard<std::mutex> jobs(m_jobsSection);
          m_mapJobsChapter.erase(job);
        }
        m_jobsStarted++;
      }
    }
    // Chapters count from 1 and bookmarks never get this property, which is how GotoBookmark tells
    // the two apart.
    item->SetProperty("chapter", chapter);
    item->SetProperty("resumepoint", start);
    item->SetProperty("ischapter", "true");
    entries.push_back(std::move(item));
  }

  // A stable sort keeps entries with equal times in the order they were added, so a bookmark set
  // exactly at a chapter's start comes before that chapter.
  std::stable_sort(
      entries.begin(), entries.end(), [](const CFileItemPtr& a, const CFileItemPtr& b) {
        return a->GetProperty("resumepoint").asDouble() < b->GetProperty("resumepoint").asDouble();
      });

  const double now = GetServices<PlayerOsdServices>()->getTime();
  int selected = 0;
  for (size_t i = 0; i < entries.size(); ++i)
  {
    // The last entry at or before the playing time wins. With entries at 0, 300 and 900 and the
    // time at 500, index 1 is selected; if all lie ahead, it stays at 0.
    if (entries[i]->GetProperty("resumepoint").asDouble() <= now)
      selected = static_cast<int>(i);
    m_vecItems->Add(entries[i]);
  }
  m_viewControl.SetItems(*m_vecItems);
  m_viewControl.SetSelectedItem(selected);
}

// Sets one picture in place, so the selection and the other entries are left alone. A chapter that
// is no longer listed, or whose picture is not in the cache, changes nothing.
void CGUIDialogVideoBookmarks::UpdateItem(int chapter)
{
  CScopedLock lock(m_refreshSection);
  for (int i = 0; i < m_vecItems->Size(); ++i)
  {
    CFileItemPtr item = m_vecItems->Get(i);
    if (item->GetProperty("chapter").asInteger() != chapter)
      continue;
    const std::string thumb = CachedChapterThumb(m_filePath, chapter);
    if (!thumb.empty())
      item->SetArt("thumb", thumb);
    return;
  }
}

// Returns null for a position outside the list and for chapters, which have no entry in the map.
// The pointer leads into m_bookmarks, so it is valid only until the next OnRefreshList.
const CBookmark* CGUIDialogVideoBookmarks::BookmarkOf(int item) const
{
  if (item < 0 || item >= m_vecItems->Size())
    return nullptr;
  const auto found = m_entryBookmarks.find(m_vecItems->Get(item).get());
  return found != m_entryBookmarks.end() && found->second < m_bookmarks.size()
             ? &m_bookmarks[found->second]
             : nullptr;
}

void CGUIDialogVideoBookmarks::OnPopupMenu(int item)
{
  // Chapters yield no bookmark and so get no menu; they cannot be deleted.
  const CBookmark* bookmark = BookmarkOf(item);
  if (bookmark == nullptr)
    return;
  // Holding the entry by shared pointer keeps it alive while the menu is open, so its mark can be
  // taken off afterwards.
  CFileItemPtr entry = m_vecItems->Get(item);
  entry->Select(true);
  CContextMenuButtons buttons;
  buttons.Add(1, Localized(bookmark->type == CBookmark::EPISODE ? 20405 : 20404));
  const int choice = GetServices<ContextMenuServices>()->showAndGetChoice(buttons);
  entry->Select(false);
  if (choice == 1)
    Delete(item);
}

void CGUIDialogVideoBookmarks::Delete(int item)
{
  // The pointer's scope ends before Update, which empties the vector it points into.
  if (const CBookmark* bookmark = BookmarkOf(item))
  {
    CVideoDatabase database;
    if (database.Open())
    {
      database.ClearBookMarkOfFile(m_filePath, *bookmark, bookmark->type);
      database.Close();
    }
    CUtil::DeleteVideoDatabaseDirectoryCache();
  }
  Update();
}

void CGUIDialogVideoBookmarks::GotoBookmark(int item)
{
  if (item < 0 || item >= m_vecItems->Size() || !GetServices<PlayerOsdServices>()->hasPlayer())
    return;
  const CFileItemPtr entry = m_vecItems->Get(item);
  const auto video = GetServices<VideoWindowsServices>();
  const int chapter = static_cast<int>(entry->GetProperty("chapter").asInteger());
  // A chapter is reached by number. For a bookmark the stored player state is restored first, then
  // the time is sought.
  if (chapter > 0)
    video->seekChapter(chapter);
  else
  {
    video->setPlayerState(entry->GetProperty("playerstate").asString());
    video->seekTime(entry->GetProperty("resumepoint").asDouble());
  }
  Close();
}

void CGUIDialogVideoBookmarks::ClearBookmarks()
{
  CVideoDatabase database;
  if (database.Open())
  {
    const std::string path = GetBookmarkPath(CurrentItem());
    const int file = database.GetFileId(path);
    // A negative id means the file is not in the database, so there is nothing to clear. Otherwise
    // the resume point goes together with both kinds of bookmark, although the list does not show
    // it.
    if (file >= 0)
      for (int type : {CBookmark::STANDARD, CBookmark::RESUME, CBookmark::EPISODE})
        database.ClearBookMarksOfFile(file, type);
    database.Close();
  }
  Update();
}

// Chooses the path bookmarks are stored under: the item's original URL, unless that is empty or
// itself a video database path, in which case the item's own path is used. Reading, adding and
// clearing must all go through here, or they would look under different keys.
std::string CGUIDialogVideoBookmarks::GetBookmarkPath(const CFileItem& item)
{
  const std::string original = item.GetProperty("original_listitem_url").asString();
  if (!original.empty() && !PathUtils::IsVideoDb(original))
    return original;
  return item.GetPath();
}

// Fits the picture into a square with sides of half imageRes, keeping the aspect. With 720 and
// 16:9 the side is 360 and the result 360x202; with an aspect of 0.5 it is 180x360. An aspect that
// is zero, negative or not finite fails before the outputs are written. An extreme one, such as
// 1000, fails at the end because the height is cut to 0.
bool CGUIDialogVideoBookmarks::GetThumbnailSize(unsigned int imageRes, float aspect,
                                                unsigned int& width, unsigned int& height)
{
  if (!std::isfinite(aspect) || aspect <= 0.0f)
    return false;
  const unsigned int side = imageRes / 2;
  const float tall = static_cast<float>(side) / aspect;
  if (tall > static_cast<float>(side))
  {
    height = side;
    width = static_cast<unsigned int>(static_cast<float>(side) * aspect);
  }
  else
  {
    width = side;
    height = static_cast<unsigned int>(tall);
  }
  return width > 0 && height > 0;
}

// Stores the current position, with a picture if one can be had. A failed capture or write leaves
// the picture empty and the bookmark is still saved; false means only that the database did not
// open. A tag ties the bookmark to that episode, null makes it a standard one for the file.
bool CGUIDialogVideoBookmarks::AddBookmark(const CVideoInfoTag* tag)
{
  const auto player = GetServices<PlayerOsdServices>();
  const auto video = GetServices<VideoWindowsServices>();
  CBookmark bookmark;
  // Cut to whole seconds, so 125.7 is stored as 125. The picture's name ends in the same number,
  // so a second bookmark within that second writes to the same picture file.
  bookmark.timeInSeconds = static_cast<double>(static_cast<int64_t>(player->getTime()));
  bookmark.totalTimeInSeconds = static_cast<double>(static_cast<int64_t>(player->getTotalTime()));
  if (player->hasPlayer())
    bookmark.playerState = video->getPlayerState();
  bookmark.player = video->getPlayerName();

  const CFileItem item = CurrentItem();
  CVRINRenderManager& renderer = CVRINRenderManager::Get();
  unsigned int width = 0;
  unsigned int height = 0;
  const bool sized = GetThumbnailSize(CAdvancedSettings::GetInstance().imageRes,
                                      renderer.GetAspectRatio(), width, height);
  CRenderCapture* capture = sized ? renderer.AllocRenderCapture() : nullptr;
  if (capture != nullptr)
  {
    // The result is examined on the next line, so the capture is asked for at once instead of with
    // a later frame.
    renderer.Capture(capture, width, height, CAPTURE_FLAG_IMMEDIATELY);
    if (capture->GetUserState() == CAPTURE_STATE_DONE && capture->GetPixels() != nullptr)
    {
      // The texture cache names files by the same checksum of the
      // lower-cased text, after its subfolder letter.
      const std::string crc = CTextureCache::GetCacheFile(item.GetPath()).substr(2);
      const std::string name = TextUtils::Format("%s_%i.jpg", crc.c_str(),
                                                 static_cast<int>(bookmark.timeInSeconds));
      const std::string folder = BookmarksThumbFolder();
      CUtil::CreateDirectoryExA(folder);
      const std::string file = PathUtils::AddFileToFolder(folder, name);
      // Four bytes per pixel, without padding between the rows.
      if (CPicture::WriteSurface(capture->GetPixels(), capture->GetWidth(), capture->GetHeight(),
                                 capture->GetWidth() * 4, file))
        bookmark.thumbNailImage = file;
    }
    else
      CLog::Log(LOGERROR, "CGUIDialogVideoBookmarks: failed to create thumbnail");
    // Reached on success and on failure alike, so each allocated capture is given back.
    renderer.ReleaseRenderCapture(capture);
  }

  CVideoDatabase database;
  if (!database.Open())
    return false;
  if (tag != nullptr)
    database.AddBookMarkForEpisode(*tag, bookmark);
  else
    database.AddBookMarkToFile(GetBookmarkPath(item), bookmark, CBookmark::STANDARD);
  database.Close();
  return true;
}

bool CGUIDialogVideoBookmarks::AddEpisodeBookmark()
{
  CVideoDatabase database;
  if (!database.Open())
    return false;
  std::vector<CVideoInfoTag> episodes;
  database.GetEpisodesByFile(CurrentItem().GetPath(), episodes);
  // Closed before the menu waits for the user; AddBookmark opens a connection of its own.
  database.Close();
  if (episodes.empty())
    return false;
  CContextMenuButtons buttons;
  // The button number is the index into episodes, so a choice of 1 means the second one. A
  // negative choice picks nothing and ends without a bookmark.
  for (size_t i = 0; i < episodes.size(); ++i)
    buttons.Add(static_cast<unsigned int>(i),
                TextUtils::Format("%s %i, %s %i", Localized(20373).c_str(), episodes[i].GetSeason(),
                                  Localized(20359).c_str(), episodes[i].GetEpisode()));
  const int choice = GetServices<ContextMenuServices>()->showAndGetChoice(buttons);
  if (choice < 0 || static_cast<size_t>(choice) >= episodes.size())
    return false;
  return AddBookmark(&episodes[static_cast<size_t>(choice)]);
}

// Adds a bookmark without going through the dialog's buttons. The open list is refreshed and the
// toast shown only after AddBookmark has succeeded.
bool CGUIDialogVideoBookmarks::OnAddBookmark()
{
  if (!CurrentItem().IsVideo() || !AddBookmark())
    return false;
  RefreshOpenDialog();
  NotifyAdded(21362);
  return true;
}

bool CGUIDialogVideoBookmarks::OnAddEpisodeBookmark()
{
  // The same test that enables the dialog's button is made again here, since this path does not
  // pass through the button.
  if (!PlaysMultiEpisodeFile() || !AddEpisodeBookmark())
    return false;
  RefreshOpenDialog();
  NotifyAdded(21363);
  return true;
}
