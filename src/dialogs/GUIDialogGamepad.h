#pragma once

#include "dialogs/GUIDialogBoxBase.h"

#include <string>

// A lock code entered as a sequence of game-controller buttons (window
// 10110, on the OK dialog's skin). The entry is shown masked and leaves the
// dialog only in CPasswordHash's form.
class CGUIDialogGamepad : public CGUIDialogBoxBase
{
public:
  CGUIDialogGamepad();
  ~CGUIDialogGamepad() override;

  bool OnMessage(CGUIMessage& message) override;
  bool OnAction(const CAction& action) override;

  bool IsCanceled() const { return m_bCanceled; }

  // heading and lines: a natural number is a localized-string id. With
  // getInput, value becomes the stored form of what was entered ("" for an
  // empty entry) unless cancelled. True when the entry matched value.
  static bool ShowAndVerifyInput(std::string& value, const std::string& heading,
                                 const std::string& line0, const std::string& line1,
                                 const std::string& line2, bool getInput);
  // 0 correct, 1 wrong, -1 cancelled. A correct code against an older
  // stored form rewrites stored.
  static int ShowAndVerifyPassword(std::string& stored, const std::string& heading);
  // The stored form of a sequence entered twice alike.
  static bool ShowAndVerifyNewPassword(std::string& newHash);

protected:
  void OnInitWindow() override;

private:
  void Check();
  void CancelEntry();

  std::string m_strUserInput;
  std::string m_strPassword;
  bool m_bUserInputCleanup = true;
  bool m_bCanceled = false;
  // The current stored form of a correct entry against an older one.
  std::string m_strRewritten;
  char m_cHideInputChar = '*';
};
