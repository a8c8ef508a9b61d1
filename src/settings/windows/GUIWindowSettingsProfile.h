#pragma once

#include "gui/engine/GUIWindow.h"

#include <memory>

class CFileItemList;

// The list of profiles with an entry that adds one; a click edits, the
// context menu loads or deletes. Control 4 toggles the login screen,
// control 5 chooses the profile that logs in by itself.
class CGUIWindowSettingsProfile : public CGUIWindow
{
public:
  CGUIWindowSettingsProfile();
  ~CGUIWindowSettingsProfile() override;

  bool OnMessage(CGUIMessage& message) override;

  // -1 stands for no automatic login.
  static bool GetAutoLoginProfileChoice(int& index);

protected:
  void OnInitWindow() override;

  void LoadList();
  void ClearListItems();
  void SelectItem(int index, bool throughManager);
  void OnPopupMenu(int index);
  int GetSelectedItem();

  std::unique_ptr<CFileItemList> m_listItems;
};
