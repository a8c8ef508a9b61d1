#pragma once

#include "core/ServiceStore.h"

#include <string>

class CURL;
class CVariant;

// What answering a listing's requirement needs from the GUI and the
// application. Called on the thread that repeats the listing (the GUI thread),
// with no lock held. Empty, every answer is "cancelled" and no message is
// shown.
struct DirectoryPromptServices
{
  // Filled by: gui/engine (WireGuiEngine).
  // The text keyboard: non-empty text under heading (a string or string
  // id); true when confirmed.
  CServiceSlot<bool(const CVariant& heading, std::string& input)> showKeyboard;
  // Filled by: application (WireApplication).
  // The password manager: asks for and keeps the credentials of url; true
  // when confirmed.
  CServiceSlot<bool(const CURL& url)> promptForAuthentication;
  // Filled by: dialogs (WireDialogs).
  // A heading and three lines (strings or string ids).
  CServiceSlot<void(const CVariant& heading, const CVariant& line1, const CVariant& line2,
                    const CVariant& line3)>
      showOK;
};
