#pragma once

#include "gui/windows/lib/BackgroundInfoLoader.h"
#include "video/database/VideoDatabase.h"
#include "video/thumbs/VideoThumbLoader.h"
#include "windows/GUIMediaWindow.h"

#include <memory>
#include <set>
#include <string>

class CFileItemList;
class CGUIDialogProgress;

// The base of the video windows: a video database kept open while the window
// is shown, the select action of a click on a video, the resume question,
// playing and queueing through the video playlist, information look-ups,
// scans and content assignment of folders, and the library search flow.
// GUI thread.
class CGUIWindowVideoBase : public CGUIMediaWindow, public IBackgroundLoaderObserver
{
public:
  // Entry ids of the select-action and resume menus, and the values of
  // "zevozora.selectaction".
  enum SelectAction
  {
    SelectActionChoose = 0,
    SelectActionPlayOrResume = 1,
    SelectActionResume = 2,
    SelectActionInfo = 3,
    SelectActionMore = 4,
    SelectActionPlay = 5,
    SelectActionPlayPart = 6,
  };

  CGUIWindowVideoBase(int id, const char* xmlFile);
  ~CGUIWindowVideoBase() override;

  bool OnAction(const CAction& action) override;
  bool OnMessage(CGUIMessage& message) override;
  // The loader fills the items it was given a copy of; nothing to do here.
  void OnItemLoaded(CFileItem*) override {}

  // The resume point of an item: start offset in 1/75 s (clamped to int)
  // and part number; both 0 without one. Live TV leaves them untouched.
  static void GetResumeItemOffset(const CFileItem& item, int& startOffset, int& partNumber);
  // The text of the resume entry, "" when the item has no resume point.
  static std::string GetResumeText(const CFileItem& item);
  // Asks whether to resume; false when cancelled. Resuming sets the item's
  // start offset to -1.
  static bool AskResume(CFileItem& item);
  // Sorts found by label, puts prefix before each label, moves them to
  // results.
  static void AppendAndClearSearchItems(CFileItemList& found, const std::string& prefix,
                                        CFileItemList& results);
  static bool StackingAllowedFor(const CFileItemList& items);
  // Seconds as 1/75 s, clamped to the int range.
  static int SecondsToOffset(double seconds);

  // Makes the video playlist hold just this item and plays it.
  void PlayVideoItem(const CFileItem& item);

  static void OnScan(const std::string& path, bool scanAll);
  static void OnAssignContent(const std::string& path);
  static bool OnUnAssignContent(const std::string& path, int heading, int text);

protected:
  bool OnClick(int item) override;
  bool OnSelect(int item) override;
  void GetContextButtons(int item, CContextMenuButtons& buttons) override;
  bool OnContextButton(int item, int button) override;
  bool GetDirectory(const std::string& path, CFileItemList& items) override;
  bool Update(const std::string& path, bool updateFilterPath = true) override;
  void GetGroupedItems(CFileItemList& items) override;
  void OnListingReady(CFileItemList& items) override;
  bool CheckFilterAdvanced(CFileItemList& items) override;
  bool CanContainFilter(const std::string& path) const override;
  bool OnPlayMedia(int item) override;
  bool OnPlayAndQueueMedia(const std::shared_ptr<CFileItem>& item) override;
  void OnDeleteItem(int item) override;
  std::string GetStartFolder(const std::string& dir) override;

  virtual void OnItemInfo(const CFileItem& item, const std::shared_ptr<PathScraper>& scraper);
  virtual void QueueItem(int item);
  virtual bool OnDeleteItem(const std::shared_ptr<CFileItem>& item);
  virtual void DoSearch(const std::string&, CFileItemList&) {}
  virtual void PlayItem(int item);

  bool RunSelectAction(int item, int action);
  bool PlayOrResume(int item);
  bool ShowItemInfo(int item);
  bool ShowIMDB(const std::shared_ptr<PathScraper>& scraper, std::shared_ptr<CFileItem> item);
  // Appends the playable items of item to queued, going into folders and
  // playlists at most a few levels and never twice into the same one.
  void CollectQueueItems(const std::shared_ptr<CFileItem>& item, CFileItemList& queued);
  void LoadPlaylistFile(const std::string& path);
  bool ChooseStackPart(int item);
  bool GetScraperForItem(const CFileItem* item, std::shared_ptr<PathScraper>& scraper,
                         ScanSettings& settings);
  void OnSearch();
  void RevealFoundItem(const CFileItem& item);
  bool CanWriteLibrary() const;

  void StopThumbs();
  void StartThumbs(CFileItemList& items);

  CGUIDialogProgress* m_progressDialog = nullptr;
  CVideoDatabase m_database;
  bool m_stackingAllowed = true;
  // Art and information of the listing, on the loader's own thread.
  CVideoThumbLoader m_thumbLoader;

private:
  void CollectQueueItems(const std::shared_ptr<CFileItem>& item, CFileItemList& queued, int depth,
                         std::set<std::string>& visited);
};
