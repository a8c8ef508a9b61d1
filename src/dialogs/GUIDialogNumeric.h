#pragma once

#include "core/DateTime.h"
#include "gui/engine/GUIDialog.h"

#include <cstdint>
#include <string>

// The remote-friendly entry of digit values (window 10109): times, dates,
// addresses, numbers and numeric codes, edited in blocks that advance by
// themselves as digits are typed. Codes leave here only in CPasswordHash's
// form.
class CGUIDialogNumeric : public CGUIDialog
{
public:
  enum InputMode : int
  {
    InputTime = 1,
    InputDate = 2,
    InputIpAddress = 3,
    InputPassword = 4,
    InputNumber = 5,
    InputTimeSeconds = 6
  };

  CGUIDialogNumeric();
  ~CGUIDialogNumeric() override;

  bool OnMessage(CGUIMessage& message) override;
  bool OnAction(const CAction& action) override;
  bool OnBackAction() override;
  void FrameMove() override;

  void SetMode(int mode, const std::string& initial);
  void SetMode(int mode, const SystemTime& initial);
  int GetMode() const { return m_mode; }
  std::string GetOutput() const;
  SystemTime GetOutputTime() const { return m_dateTime; }
  // What control 4 shows and the part of it highlighted.
  std::string GetDisplayText(unsigned int& highlightStart, unsigned int& highlightEnd) const;
  bool IsConfirmed() const { return m_bConfirmed; }
  bool IsCanceled() const { return m_bCanceled; }
  void SetHeading(const std::string& heading);

  // Any thread; each returns once the dialog closed, true when accepted.
  static bool ShowAndGetTime(SystemTime& time, const std::string& heading);
  static bool ShowAndGetDate(SystemTime& date, const std::string& heading);
  static bool ShowAndGetSeconds(std::string& timeString, const std::string& heading);
  static bool ShowAndGetIPAddress(std::string& ipAddress, const std::string& heading);
  // Also true, with the digits typed so far, when the dialog closed itself
  // after autoCloseMs without a digit. A number begun by a typed digit opens
  // with the focus on Done, as a digit typed in the dialog leaves it.
  static bool ShowAndGetNumber(std::string& number, const std::string& heading,
                               unsigned int autoCloseMs = 0, bool begunByTyping = false);
  // Not verifying: value becomes the stored form of the typed code ("" for
  // none). Verifying: whether the code matches the stored form in value;
  // a match against an older form leaves value as the current form. Not
  // accepted: value becomes "".
  static bool ShowAndVerifyInput(std::string& value, const std::string& heading, bool verify);
  // 0 correct, 1 wrong, -1 cancelled. A correct code against an older
  // stored form rewrites stored.
  static int ShowAndVerifyPassword(std::string& stored, const std::string& heading, int retries);
  // The stored form of a code typed twice alike.
  static bool ShowAndVerifyNewPassword(std::string& newHash);

protected:
  void OnInitWindow() override;
  void OnDeinitWindow(int nextWindowID) override;

private:
  void OnTypedNumber(unsigned int digit);
  void OnNumber(unsigned int digit);
  void OnNext();
  void OnPrevious();
  void OnBackSpace();
  void OnOK();
  void OnCancel();
  void HandleInputIP(unsigned int digit);
  void VerifyDate(bool checkYear);
  void SetModeCommon(int mode);
  // Opens modally; true when confirmed and not cancelled.
  static CGUIDialogNumeric* Prepare(const std::string& heading);
  bool RunModal();

  bool m_bConfirmed = false;
  bool m_bCanceled = false;
  int m_mode = InputPassword;
  SystemTime m_dateTime;
  uint8_t m_ip[4] = {0, 0, 0, 0};
  unsigned int m_block = 0;
  unsigned int m_lastblock = 0;
  bool m_dirty = false;
  std::string m_number;
  // The number is still the one given: a digit starts a new one.
  bool m_replaceNumber = false;
  bool m_focusDoneOnOpen = false;
};
