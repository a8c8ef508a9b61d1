#pragma once

#include "core/CriticalSection.h"
#include "gui/engine/GUIDialog.h"
#include "gui/engine/GUIKeyboard.h"
#include "input/keyboard/KeyboardLayout.h"

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CGUIFont;
class IInputCodingTable;

// The on-screen keyboard (window 10103): 80 character keys labelled from the
// user's layouts, function keys, and for layouts with an input coding table
// the code being composed and a numbered list of candidate words. Reached
// through CKeyboardDialogs as a CGUIKeyboard.
class CGUIDialogKeyboardGeneric : public CGUIDialog, public CGUIKeyboard
{
public:
  CGUIDialogKeyboardGeneric();
  ~CGUIDialogKeyboardGeneric() override;

  bool OnMessage(CGUIMessage& message) override;
  bool OnAction(const CAction& action) override;

  // ---- CGUIKeyboard ----
  bool RunInput(OnKeyTypedCallback callback, const std::string& initial, std::string& typed,
                const std::string& heading, bool hiddenInput) override;
  void Cancel() override;
  int GetWindowId() const override { return GetID(); }
  // Outside text reaches the keyboard as GuiMsgSetText instead.
  bool SetText(const std::string&, bool) override { return false; }

  const std::string& GetText() const { return m_text; }
  bool IsConfirmed() const { return m_bIsConfirmed; }
  // Index of the layout shown, into the layouts the setting names.
  unsigned int GetCurrentLayout() const { return m_currentLayout; }

protected:
  void OnWindowLoaded() override;
  void OnInitWindow() override;
  void OnDeinitWindow(int nextWindowID) override;

private:
  void UpdateButtons();
  void OnClickButton(int buttonId);
  void SetEditText(const std::string& text);
  void Backspace();
  void MoveCursor(int direction);
  void OnIPAddress();
  void OnShift();
  void OnSymbols();
  void OnLayout();
  void OnOK();
  // False when the coding table did not take it.
  bool CodingCharacter(const std::string& ch);
  void InputText(const std::string& text);
  void ChangeWordList(int direction);
  void ShowWordList(int direction);
  void SetLabelOfControls(int controlId, const std::string& label);
  void SetControlVisible(int controlId, bool visible);
  float TextWidth(const std::wstring& text) const;

  std::atomic<bool> m_bIsConfirmed{false};
  int m_keyType = 1;
  bool m_bShift = false;
  bool m_hiddenInput = false;
  bool m_isKeyboardNavigationMode = false;
  int m_previouslyFocusedButton = 0;
  std::vector<CKeyboardLayout> m_layouts;
  unsigned int m_currentLayout = 0;
  std::string m_strHeading;
  std::string m_text;
  std::shared_ptr<IInputCodingTable> m_codingtable;
  // Started while the dialog is open, stopped when it closes.
  std::set<std::shared_ptr<IInputCodingTable>> m_startedTables;
  std::vector<std::wstring> m_words;
  std::string m_hzcode;
  int m_listPosition = 0;
  int m_listCount = 0;
  float m_listWidth = 600.0f;
  CGUIFont* m_listFont = nullptr;
  CCriticalSection m_listSection;
  OnKeyTypedCallback m_pCharCallback = nullptr;
};
