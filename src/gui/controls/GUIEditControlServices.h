#pragma once

#include "core/ServiceStore.h"

#include <string>

struct SystemTime;

// The input dialogs that an edit field opens on "select", and the password
// hash it hands out, all built above the controls. Called on the GUI thread
// under the GUI lock from CGUIEditControl::OnClick and GetLabel2. Nobody
// fills them yet: the keyboard entry points (CKeyboardDialogs) and the
// salted password hash come with the keyboard-entry issue, the numeric
// dialog with the common dialogs; the lead wires them in ServiceWiring.cpp.
// Each dialog answers true with the value when the user confirmed it;
// empty, a dialog is not there and answers false (cancelled).
struct GUIEditControlServices
{
  // On-screen keyboard (CKeyboardDialogs::ShowAndGetInput).
  CServiceSlot<bool(std::string& text, const std::string& heading, bool allowEmpty, bool hidden,
                    unsigned int autoCloseMs)>
      showKeyboardInput;
  // The keyboard's live mode around a search (2) or filter (1) dialog; 0
  // after it. Empty: nothing.
  CServiceSlot<void(int mode)> setKeyboardLiveMode;

  // Numeric dialog (CGUIDialogNumeric).
  CServiceSlot<bool(std::string& text, const std::string& heading, unsigned int autoCloseMs)>
      showNumericNumber;
  CServiceSlot<bool(std::string& text, const std::string& heading)> showNumericSeconds;
  CServiceSlot<bool(SystemTime& time, const std::string& heading)> showNumericTime;
  CServiceSlot<bool(SystemTime& date, const std::string& heading)> showNumericDate;
  CServiceSlot<bool(std::string& text, const std::string& heading)> showNumericIPAddress;
  CServiceSlot<bool(std::string& text)> showNumericNewPassword;

  // The stored form of a newly typed password (the salted slow hash of the
  // keyboard-entry issue). Empty: "", no stored form can be made.
  CServiceSlot<std::string(const std::string& password)> hashNewPassword;
};
