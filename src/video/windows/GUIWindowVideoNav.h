#pragma once

#include "video/windows/GUIWindowVideoBase.h"

#include <memory>
#include <string>

class CFileItemList;
class CVideoDatabase;

// Window 10025: the video library. Browses the library's videodb:// tree,
// the video sources and the video playlists; decorates each listing with
// the art and properties of its show, season or set, merges library
// information into file listings, filters by watched state and searches
// the library. GUI thread.
class CGUIWindowVideoNav : public CGUIWindowVideoBase
{
public:
  CGUIWindowVideoNav();
  ~CGUIWindowVideoNav() override;

  // Merges the library's information for the listing's folder into its
  // items; the database must be open.
  static void LoadVideoInfo(CFileItemList& items, CVideoDatabase& database,
                            bool allowReplaceLabels = true);

  bool OnAction(const CAction& action) override;
  bool OnMessage(CGUIMessage& message) override;

protected:
  bool OnClick(int item) override;
  void GetContextButtons(int item, CContextMenuButtons& buttons) override;
  bool OnContextButton(int item, int button) override;
  void OnItemInfo(const CFileItem& item, const std::shared_ptr<PathScraper>& scraper) override;
  bool OnDeleteItem(const std::shared_ptr<CFileItem>& item) override;
  using CGUIWindowVideoBase::OnDeleteItem;
  void PlayItem(int item) override;
  void UpdateButtons() override;
  bool GetDirectory(const std::string& path, CFileItemList& items) override;
  bool Update(const std::string& path, bool updateFilterPath = true) override;
  bool GetFilteredItems(const std::string& filter, CFileItemList& items) override;
  std::string GetStartFolder(const std::string& dir) override;
  std::string SourcesListPath() const override { return "sources://video/"; }
  void DoSearch(const std::string& text, CFileItemList& results) override;

  virtual int GetSettingSelectFirstUnwatchedItem();
  virtual int GetSettingIncludeAllSeasonsAndSpecials();
  virtual int GetFirstUnwatchedItemIndex(bool includeAllSeasons, bool includeSpecials);

private:
  bool ApplyWatchedFilter(CFileItemList& items);
  void AddShowAndSeasonInfo(CFileItemList& items, int node, int itemsSize, int firstIndex,
                            int flattenSetting);

  // Set while a flattened season listing lists its episodes, so that it
  // flattens once.
  bool m_flattening = false;
};
