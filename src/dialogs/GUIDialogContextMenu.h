#pragma once

#include "gui/engine/GUIDialog.h"
#include "gui/windows/lib/ContextMenuManager.h"

#include <memory>
#include <string>

class CFileItem;
class CMediaSource;

// The pop-up menu (window 10106): buttons copied at run time from the skin's
// template 1000 into the group list 996, placed over the focused control.
// It answers the chosen button id; callers act on it after it has closed.
// Also the handling of media-source items that every media window shares.
class CGUIDialogContextMenu : public CGUIDialog
{
public:
  // Source context button ids.
  enum SourceButton : int
  {
    ButtonPlayDisc = 9,
    ButtonResumeDisc = 10,
    ButtonEjectDisc = 14,
    ButtonEjectDrive = 15,
    ButtonAddSource = 16,
    ButtonEditSource = 17,
    ButtonRemoveSource = 18,
    ButtonSetDefault = 19,
    ButtonClearDefault = 20,
    ButtonSetThumb = 21,
    ButtonAddLock = 22,
    ButtonRemoveLock = 23,
    ButtonChangeLock = 24,
    ButtonResetLock = 25,
    ButtonReactivateLock = 26,
    ButtonAddonSettings = 69,
  };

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

  // type: "music", "video", "pictures", "programs" or "files". GUI thread.
  static bool SourcesMenu(const std::string& type, const std::shared_ptr<CFileItem>& item);
  static void GetContextButtons(const std::string& type, const std::shared_ptr<CFileItem>& item,
                                CContextMenuButtons& buttons);
  static bool OnContextButton(const std::string& type, const std::shared_ptr<CFileItem>& item,
                              int button);
  // The settings' own record, or null.
  static CMediaSource* GetShare(const std::string& type, const CFileItem* item);
  static std::string GetDefaultShareName(const std::string& type);
  static bool SetDefault(const std::string& type, const std::string& name);
  static void ClearDefault(const std::string& type);

  int GetClickedButton() const { return m_clickedButton; }

protected:
  void OnDeinitWindow(int nextWindowID) override;
  void OnWindowLoaded() override;
  void OnInitWindow() override;

  void SetupButtons();
  void PositionAtCurrentFocus();

private:
  static bool OnSetThumb(const std::string& type, const CFileItem& item, const CMediaSource& share);
  static void NotifySourcesChanged();

  CContextMenuButtons m_buttons;
  int m_clickedButton = -1;
  float m_skinX = 0.0f;
  float m_skinY = 0.0f;
  float m_backgroundSize = 0.0f;
};
