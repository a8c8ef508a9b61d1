#pragma once

#include "core/CriticalSection.h"
#include "gui/engine/GUIDialog.h"
#include "jobs/JobQueue.h"
#include "video/Bookmark.h"
#include "windows/GUIViewControl.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

class CFileItem;
class CFileItemList;
class CVideoInfoTag;

// Bookmarks and chapters of the playing video, by time: jump to one, add
// one with a picture of the current frame, add one for an episode of a
// multi-episode file, delete one or all. Chapter pictures come from
// extraction jobs run one at a time.
class CGUIDialogVideoBookmarks : public CGUIDialog, public CJobQueue
{
public:
  CGUIDialogVideoBookmarks();
  ~CGUIDialogVideoBookmarks() override;

  bool OnAction(const CAction& action) override;
  bool OnMessage(CGUIMessage& message) override;
  CGUIControl* GetFirstFocusableControl(int id) override;
  void OnJobComplete(unsigned int jobID, bool success, CJob* job) override;

  // A bookmark at the playing time; with a tag, for that episode.
  static bool AddBookmark(const CVideoInfoTag* tag = nullptr);
  static bool AddEpisodeBookmark();
  // Actions 96 and 95, open dialog or not.
  static bool OnAddBookmark();
  static bool OnAddEpisodeBookmark();

  // The picture's size for the "imageres" setting and the video's aspect
  // ratio; false when the ratio gives no sensible size.
  static bool GetThumbnailSize(unsigned int imageRes, float aspect, unsigned int& width,
                               unsigned int& height);
  // The playing file's bookmarks are stored under this path.
  static std::string GetBookmarkPath(const CFileItem& item);

  const CFileItemList& GetItems() const { return *m_vecItems; }
  int GetSelectedEntry() const { return m_viewControl.GetSelectedItem(); }

protected:
  void OnWindowUnload() override;
  void OnWindowLoaded() override;

  void Update();
  void OnRefreshList();
  void UpdateItem(int chapter);
  void OnPopupMenu(int item);
  void Delete(int item);
  void GotoBookmark(int item);
  void ClearBookmarks();

private:
  // The stored bookmark an entry shows; none for a chapter entry.
  const CBookmark* BookmarkOf(int item) const;

  CFileItemList* m_vecItems;
  CGUIViewControl m_viewControl;
  std::vector<CBookmark> m_bookmarks;
  // Entries point at m_bookmarks by index: the list is sorted and holds
  // chapters too.
  std::map<const CFileItem*, size_t> m_entryBookmarks;
  int m_jobsStarted = 0;
  std::string m_filePath;
  CCriticalSection m_refreshSection;
  // The completion arrives on a job worker while the GUI thread may fill or
  // empty the map.
  std::mutex m_jobsSection;
  std::map<const CJob*, int> m_mapJobsChapter;
};
