#pragma once

#include "core/ServiceStore.h"

#include <string>

struct SystemTime;

// The numeric input dialog that an edit field opens on "select" for its
// number, time, date, address and new-code types, built with the common
// dialogs above the controls. Called on the GUI thread under the GUI lock
// from CGUIEditControl::OnClick. Each answers true with the value when the
// user confirmed it; empty, the dialog is not there and answers false
// (cancelled).
struct GUIEditControlServices
{
  // Filled by: dialogs (WireDialogs).
  CServiceSlot<bool(std::string& text, const std::string& heading, unsigned int autoCloseMs)>
      showNumericNumber;
  // Filled by: dialogs (WireDialogs).
  CServiceSlot<bool(std::string& text, const std::string& heading)> showNumericSeconds;
  // Filled by: dialogs (WireDialogs).
  CServiceSlot<bool(SystemTime& time, const std::string& heading)> showNumericTime;
  // Filled by: dialogs (WireDialogs).
  CServiceSlot<bool(SystemTime& date, const std::string& heading)> showNumericDate;
  // Filled by: dialogs (WireDialogs).
  CServiceSlot<bool(std::string& text, const std::string& heading)> showNumericIPAddress;
  // Filled by: dialogs (WireDialogs).
  // Asks a new numeric code twice; the text given back becomes the value.
  CServiceSlot<bool(std::string& text)> showNumericNewPassword;
};
