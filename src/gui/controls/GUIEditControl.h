#pragma once

#include "core/ElapsedTimer.h"
#include "gui/InfoLabelText.h"
#include "gui/SkinActionList.h"
#include "gui/controls/GUIButtonControl.h"

#include <string>

// The skin's "edit": a button whose first label is a caption and whose
// second label is the text being edited, typed with a keyboard, multi-tap
// digits, an input-method composition, or on "select" in the dialog of its
// input type.
class CGUIEditControl : public CGUIButtonControl
{
public:
  enum INPUT_TYPE
  {
    INPUT_TYPE_READONLY = -1,
    INPUT_TYPE_TEXT = 0,
    INPUT_TYPE_NUMBER,
    INPUT_TYPE_SECONDS,
    INPUT_TYPE_TIME,
    INPUT_TYPE_DATE,
    INPUT_TYPE_IPADDRESS,
    INPUT_TYPE_PASSWORD,
    INPUT_TYPE_PASSWORD_MD5,
    INPUT_TYPE_SEARCH,
    INPUT_TYPE_FILTER,
    INPUT_TYPE_PASSWORD_NUMBER_VERIFY_NEW
  };

  using StringValidation = bool (*)(const std::string& input, void* data);

  CGUIEditControl(int parentID, int controlID, float posX, float posY, float width, float height,
                  const CTextureInfo& textureFocus, const CTextureInfo& textureNoFocus,
                  const CTextStyle& labelInfo, const std::string& text);
  explicit CGUIEditControl(const CGUIButtonControl& button);
  CGUIEditControl(const CGUIEditControl& other) = default;
  ~CGUIEditControl() override;
  CGUIEditControl* Clone() const override { return new CGUIEditControl(*this); }

  bool OnAction(const CAction& action) override;
  bool OnMessage(CGUIMessage& message) override;
  void SetFocus(bool focus) override;
  std::string GetDescriptionByIndex(int index) const override;
  void SetLabel(const std::string& text) override;
  void SetLabel2(const std::string& text) override;
  std::string GetLabel2() const override;
  void OnClick() override;
  void ProcessText(unsigned int currentTime) override;
  void RenderText() override;
  CGUILabel::LabelColorState GetLabelState() override;

  virtual bool HasInvalidInput() const { return m_invalidInput; }
  virtual void SetInputValidation(StringValidation inputValidation, void* data = nullptr);
  virtual bool ValidateInput(const std::wstring& data) const;

  void SetHint(const CInfoLabelText& hint) { m_hintInfo = hint; }
  void SetInputType(INPUT_TYPE type, int heading);
  INPUT_TYPE GetInputType() const { return m_inputType; }
  void SetTextChangeActions(const CSkinActionList& actions) { m_textChangeActions = actions; }
  unsigned int GetCursorPosition() const { return m_cursorPos; }
  void SetCursorPosition(unsigned int position) { m_cursorPos = position; }
  float GetTextOffset() const { return m_textOffset; }
  const CRect& GetClipRect() const { return m_clipRect; }
  // The wide text drawn: stars for passwords, the composition inserted.
  std::wstring GetDisplayedText() const;

  // Multi-tap sequences end after this long without a press of their digit.
  static constexpr float SmsTimeoutMs = 1000.0f;

private:
  void DefaultConstructor();
  void UpdateText(bool sendUpdate = true);
  void UpdateValidity();
  bool ClearMD5();
  void RecalcLabelPosition();
  // The text with the cursor at its place, and after it a hint in a faint
  // colour.
  void SetCursorText(const std::wstring& text, const std::wstring& hint = std::wstring());
  void OnSMSCharacter(unsigned int key);
  void OnPasteClipboard();
  // False: the action is not the field's (navigation and select).
  bool OnTypingAction(const CAction& action);
  bool Backspace();
  bool MoveCursor(int step);
  bool DeleteAtCursor();
  void InsertAtCursor(const std::wstring& text);
  void SendClickedOnEnter();
  // Width of the first count characters of text, the cursor glyph after
  // them when withCursor.
  float MeasureWidth(const std::wstring& text, size_t count, bool withCursor) const;
  float AvailableWidth() const;

  std::wstring m_text2;
  CInfoLabelText m_hintInfo;
  float m_textOffset = 0.0f;
  float m_textWidth = 0.0f;
  CRect m_clipRect;
  unsigned int m_cursorPos = 0;
  // A number field just focused: what is typed first replaces its value,
  // as a numeric pad's entry does.
  bool m_replaceOnType = false;
  int m_cursorBlink = 0;
  int m_inputHeading = 0;
  INPUT_TYPE m_inputType = INPUT_TYPE_TEXT;
  bool m_isMD5 = false;
  CSkinActionList m_textChangeActions;
  bool m_invalidInput = false;
  StringValidation m_inputValidator = nullptr;
  void* m_inputValidatorData = nullptr;
  unsigned int m_smsKeyIndex = 0;
  unsigned int m_smsLastKey = 0;
  CElapsedTimer m_smsTimer{true};
  std::wstring m_edit;
  int m_editOffset = 0;
  int m_editLength = 0;
};
