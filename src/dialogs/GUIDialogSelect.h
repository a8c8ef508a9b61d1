#pragma once

#include "dialogs/GUIDialogBoxBase.h"

#include <memory>
#include <string>
#include <vector>

class CFileItem;
class CFileItemList;

// The general list chooser (window 12000): entries in a simple (control 3)
// or detailed (control 6) list, one choice or several marked ones, and an
// optional extra button (control 5). Callers Reset, fill, open, then read
// the results, which survive the closing while the entries do not.
class CGUIDialogSelect : public CGUIDialogBoxBase
{
public:
  CGUIDialogSelect();
  ~CGUIDialogSelect() override;

  bool OnMessage(CGUIMessage& message) override;
  bool OnBackAction() override;
  CGUIControl* GetFirstFocusableControl(int id) override;

  void Reset();
  int Add(const std::string& strLabel);
  int Add(const CFileItem& item);
  void SetItems(const CFileItemList& items);
  void Sort(bool bSortOrder = true);
  void SetSelected(int iSelected);
  void SetSelected(const std::string& strSelectedLabel);
  void SetSelected(const std::vector<int>& selectedIndexes);
  void SetDetailedList(bool detailedList = true) { m_useDetails = detailedList; }
  void SetMultiSelection(bool multiSelection) { m_multiSelection = multiSelection; }
  void EnableButton(bool enable, int label);

  bool IsButtonPressed() const { return m_bButtonPressed; }
  int GetSelectedIndex() const;
  const std::vector<int>& GetSelectedIndices() const { return m_selectedIndices; }
  // Never null: an empty item when nothing was chosen.
  std::shared_ptr<CFileItem> GetSelectedFileItem() const;
  int GetItemCount() const;

protected:
  void OnInitWindow() override;
  void OnDeinitWindow(int nextWindowID) override;
  void OnWindowLoaded() override;
  void OnWindowUnload() override;

private:
  void SetupButton();
  void RecordSelection();
  bool IsViewControl(int id) const;
  int CurrentView() const { return m_currentView; }
  int ViewSelectedItem();

  std::unique_ptr<CFileItemList> m_vecList;
  std::vector<int> m_views;
  int m_currentView = 0;
  std::shared_ptr<CFileItem> m_selectedItem;
  std::vector<int> m_selectedIndices;
  bool m_useDetails = false;
  bool m_multiSelection = false;
  bool m_bButtonEnabled = false;
  int m_buttonLabel = -1;
  bool m_bButtonPressed = false;
};
