#pragma once

#include <string>
#include <vector>

class CFileItemList;
class CGUIControl;
class IGUIContainer;

// Shows a window's items in one of the list containers its skin declares
// (the views), chosen by view mode: view type in the high 16 bits, control
// id in the low 16, 0 in either half for any. Owns no control: the views are
// the window's, reached through messages to the parent window. GUI thread.
class CGUIViewControl
{
public:
  CGUIViewControl() = default;
  virtual ~CGUIViewControl() = default;

  void Reset();
  void SetParentWindow(int window) { m_parentWindow = window; }
  void SetViewControlID(int control) { m_viewAsControl = control; }
  // Containers only; anything else is ignored.
  void AddView(const CGUIControl* control);

  void SetCurrentView(int viewMode, bool bRefresh = false);
  void SetItems(CFileItemList& items);
  void UpdateView();

  int GetSelectedItem() const;
  std::string GetSelectedItemPath() const;
  void SetSelectedItem(int item);
  void SetSelectedItem(const std::string& itemPath);
  void SetFocused();
  void Clear();

  bool HasControl(int controlID) const;
  int GetCurrentControl() const;
  int GetViewModeNumber(int number) const;
  int GetViewModeByID(int id) const;
  int GetNextViewMode(int direction = 1) const;

protected:
  int GetSelectedItem(const IGUIContainer* control) const;
  void UpdateContents(const IGUIContainer* control, int currentItem) const;
  void UpdateViewAsControl(const std::string& viewLabel);
  void UpdateViewVisibility();
  int GetView(int type, int id) const;

  std::vector<IGUIContainer*> m_allViews;
  std::vector<IGUIContainer*> m_visibleViews;
  CFileItemList* m_fileItems = nullptr;
  int m_viewAsControl = -1;
  int m_parentWindow = 9999;
  int m_currentView = -1;
};
