#pragma once

#include "core/ServiceStore.h"

#include <string>

class CURL;
class CVariant;

// What answering a listing's requirement needs from the GUI and the
// application; nobody fills them yet. Called on the thread that repeats the
// listing (the GUI thread), with no lock held. Empty, every answer is
// "cancelled" and no message is shown.
struct DirectoryPromptServices
{
  // Nobody yet (the text keyboard will): empty input not allowed, not
  // hidden, no auto-close. heading is a string or a localized-string id.
  // True when confirmed, with the text in input.
  CServiceSlot<bool(const CVariant& heading, std::string& input)> showKeyboard;
  // Nobody yet (the password manager will): prompts for and remembers
  // credentials for url. True when confirmed.
  CServiceSlot<bool(const CURL& url)> promptForAuthentication;
  // Nobody yet (the OK dialog will): a heading and three lines (strings or
  // localized-string ids).
  CServiceSlot<void(const CVariant& heading, const CVariant& line1, const CVariant& line2,
                    const CVariant& line3)>
      showOK;
};
