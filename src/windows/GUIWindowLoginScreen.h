#pragma once

#include "gui/engine/GUIWindow.h"
#include "windows/GUIViewControl.h"

#include <memory>
#include <string>

class CFileItemList;

// Window 10029: the profiles as a list to log in from. Before a log-in only
// navigation and the power-down commands run.
class CGUIWindowLoginScreen : public CGUIWindow
{
public:
  CGUIWindowLoginScreen();
  ~CGUIWindowLoginScreen() override;

  bool OnAction(const CAction& action) override;
  bool OnMessage(CGUIMessage& message) override;
  void FrameMove() override;
  std::shared_ptr<CFileItem> GetCurrentListItem(int offset = 0) override;
  int GetViewContainerID() const override;

  // Whether a built-in command may run before a log-in: its name, or for
  // ActivateWindow the window it names, asks for a power-down. Parameters
  // are never searched, so a script path holding the word does not count.
  static bool IsShutdownCommand(const std::string& command);

protected:
  void OnWindowUnload() override;
  void OnWindowLoaded() override;
  void OnInitWindow() override;

  void UpdateProfiles();
  bool ShowProfileMenu(int index);

  CGUIViewControl m_viewControl;
  std::unique_ptr<CFileItemList> m_vecItems;
  int m_selectedItem = -1;
};
