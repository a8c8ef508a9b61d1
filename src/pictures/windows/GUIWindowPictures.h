#pragma once

#include "gui/windows/lib/BackgroundInfoLoader.h"
#include "pictures/PictureThumbLoader.h"
#include "windows/GUIMediaWindow.h"

class CGUIDialogProgress;

// Window 10002: the picture sources and folders, with thumbnails and the
// pictures' tags read in the background; starts slideshows of the listing,
// of folders and of comic archives, and turns playlists into slideshows.
class CGUIWindowPictures : public CGUIMediaWindow, public IBackgroundLoaderObserver
{
public:
  static constexpr int ControlSlideshow = 6;
  static constexpr int ControlRecursiveSlideshow = 7;
  static constexpr int ControlShuffle = 9;
  // Reading tags this long shows the progress dialog.
  static constexpr unsigned int ProgressDelayMs = 1500;

  CGUIWindowPictures();
  ~CGUIWindowPictures() override;

  bool OnMessage(CGUIMessage& message) override;
  void OnInitWindow() override;

  bool ShowPicture(int index, bool startSlideShow);
  void OnShowPictureRecursive(const std::string& path);
  void OnSlideShow(const std::string& path);
  void OnSlideShowRecursive(const std::string& path = "");
  void OnRegenerateThumbs();
  void OnItemLoaded(CFileItem* item) override;

protected:
  bool OnClick(int item) override;
  void GetContextButtons(int item, CContextMenuButtons& buttons) override;
  bool OnContextButton(int item, int button) override;
  void UpdateButtons() override;
  bool GetDirectory(const std::string& path, CFileItemList& items) override;
  bool Update(const std::string& path, bool updateFilterPath = true) override;
  void OnPrepareFileItems(CFileItemList& items) override;
  void LoadPlayList(const std::string& path) override;
  bool OnPlayMedia(int item) override;
  std::string GetStartFolder(const std::string& dir) override;
  virtual void OnItemInfo(int item);

private:
  // The listed item's own path, inside the listing's folder.
  bool IsInListing(const CFileItem& item) const;
  void StopThumbs();
  SortDescription CurrentSort() const;

  CPictureThumbLoader m_listingThumbLoader;
  bool m_returnsFromSlideshow = false;
  CGUIDialogProgress* m_progressDialog = nullptr;
};
