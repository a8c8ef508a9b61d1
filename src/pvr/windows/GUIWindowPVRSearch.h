#pragma once

#include "items/FileItemList.h"
#include "pvr/epg/EpgSearchFilter.h"
#include "pvr/windows/GUIWindowPVRBase.h"

namespace PVR
{

// The guide search of one kind: the criteria edited in the search dialog or
// filled by find-similar, and the broadcasts found, under a search item
// that opens the dialog again. GUI thread.
class CGUIWindowPVRSearch : public CGUIWindowPVRBase
{
public:
  explicit CGUIWindowPVRSearch(bool radio);
  ~CGUIWindowPVRSearch() override;

  bool OnMessage(CGUIMessage& message) override;
  void OnWindowLoaded() override;
  // Find-similar (button 88): searches the quoted title of the item's
  // broadcast, channel's running broadcast, recording or timer.
  bool OnItemContextButton(const std::shared_ptr<CFileItem>& item, int button) override;

  void OpenSearchDialog();
  const EPG::EpgSearchFilter& SearchFilter() const { return m_searchFilter; }

  static constexpr const char* SearchItemPath = "pvr://guide/searchresults/search/";

protected:
  bool OnViewItemClicked(const std::shared_ptr<CFileItem>& item, int action) override;
  void GetContextButtons(int item, CContextMenuButtons& buttons) override;
  bool OnContextButton(int item, int button) override;
  void OnPrepareFileItems(CFileItemList& items) override;
  bool GetDirectory(const std::string& path, CFileItemList& items) override;
  std::string ListingPath() const override { return "pvr://guide/searchresults/"; }

private:
  // False when the user cancelled the search.
  bool Search(CFileItemList& items);

  EPG::EpgSearchFilter m_searchFilter;
  bool m_searchRequested = false;
  // The last listing, which a refresh without a new search shows again.
  CFileItemList m_listed;
};

} // namespace PVR
