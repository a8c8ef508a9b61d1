#pragma once

#include "pictures/ThumbLoader.h"
#include "windows/GUIMediaWindow.h"

class CGUIDialogProgress;

// Window 10001: program sources and the add-ons that provide executable
// content. Plays only discs itself; its items' art loads in the background
// while a listing is shown.
class CGUIWindowPrograms : public CGUIMediaWindow
{
public:
  CGUIWindowPrograms();
  ~CGUIWindowPrograms() override;

  bool OnMessage(CGUIMessage& message) override;

protected:
  void GetContextButtons(int item, CContextMenuButtons& buttons) override;
  bool OnContextButton(int item, int button) override;
  bool GetDirectory(const std::string& path, CFileItemList& items) override;
  bool Update(const std::string& path, bool updateFilterPath = true) override;
  bool OnPlayMedia(int item) override;
  std::string GetStartFolder(const std::string& dir) override;
  virtual void OnItemInfo(int item);

private:
  void StopThumbs();

  CGUIDialogProgress* m_dlgProgress = nullptr;
  // Runs over a copy of the listing's items, only while a listing is shown.
  CProgramThumbLoader m_thumbLoader;
};
