#pragma once

#include "gui/engine/GUIDialog.h"

#include <memory>
#include <string>

class CFileItem;
class CFileItemList;

// The user's favourites (window 10134), run, reordered, removed, renamed
// and given thumbnails; every change is saved to the favourites file at once.
class CGUIDialogFavourites : public CGUIDialog
{
public:
  CGUIDialogFavourites();
  ~CGUIDialogFavourites() override;

  bool OnMessage(CGUIMessage& message) override;
  bool HasListItems() const override { return true; }
  std::shared_ptr<CFileItem> GetCurrentListItem(int offset = 0) override;

protected:
  void OnInitWindow() override;

  int GetSelectedItem() const;
  void OnClick(int item);
  void OnPopupMenu(int item);
  void OnMoveItem(int item, int amount);
  void OnDelete(int item);
  void OnRename(int item);
  void OnSetThumb(int item);
  void UpdateList();

private:
  bool InRange(int item) const;
  // False, logged, when the file could not be written.
  bool Save();

  std::unique_ptr<CFileItemList> m_favourites;
};
