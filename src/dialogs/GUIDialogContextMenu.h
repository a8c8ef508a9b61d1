#pragma once

#include "gui/engine/GUIDialog.h"
#include "gui/windows/lib/ContextMenuManager.h"

#include <string>

// The pop-up menu (window 10106): buttons copied at run time from the skin's
// template 1000 into the group list 996, placed over the focused control.
// It answers the chosen button id; callers act on it after it has closed.
class CGUIDialogContextMenu : public CGUIDialog
{
public:
  CGUIDialogContextMenu();
  ~CGUIDialogContextMenu() override;

  bool OnAction(const CAction& action) override;
  bool OnMessage(CGUIMessage& message) override;
  void SetPosition(float posX, float posY) override;
  float GetWidth() const override;
  float GetHeight() const override;

  // From any thread; -1 for an empty list, no menu window or no choice.
  static int ShowAndGetChoice(const CContextMenuButtons& choices);
  static void SwitchMedia(const std::string& type, const std::string& path);

  int GetClickedButton() const { return m_clickedButton; }

protected:
  void OnDeinitWindow(int nextWindowID) override;
  void OnWindowLoaded() override;
  void OnInitWindow() override;

  void SetupButtons();
  void PositionAtCurrentFocus();

private:
  CContextMenuButtons m_buttons;
  int m_clickedButton = -1;
  float m_skinX = 0.0f;
  float m_skinY = 0.0f;
  float m_backgroundSize = 0.0f;
};
