#pragma once

#include <string>

class CGUIKeyboard;
class CVariant;

enum KeyboardFilterMode : int
{
  FILTERING_NONE = 0,
  FILTERING_CURRENT = 1,
  FILTERING_SEARCH = 2
};

// The one way to ask the user to type a text, a filter, a search term or a
// password: opens the on-screen keyboard (window 10103) modally and hands
// back the result. Stored passwords are in CPasswordHash's form; the typed
// text of a hidden input never leaves here but as that form (or, for
// ShowAndGetPassword, to its caller).
class CKeyboardDialogs
{
public:
  // ShowAndVerifyPassword's answers.
  static constexpr int PasswordCorrect = 0;
  static constexpr int PasswordWrong = 1;
  static constexpr int PasswordCancelled = -1;
  // Nothing is stored to verify against; nothing was asked.
  static constexpr int PasswordNotSet = 2;

  // heading: a string, or the id of a localized string (0: none). False
  // when cancelled, when there is no keyboard, or for an empty text unless
  // allowEmpty.
  static bool ShowAndGetInput(std::string& text, const CVariant& heading, bool allowEmpty,
                              bool hiddenInput, unsigned int autoCloseMs = 0);
  static bool ShowAndGetInput(std::string& text, bool allowEmpty, unsigned int autoCloseMs = 0);
  // The text as typed.
  static bool ShowAndGetPassword(std::string& password, unsigned int autoCloseMs = 0);
  // Asks twice; on two equal entries newHash is the stored form of the code
  // ("" for an empty one: no code). Two different entries say so in the OK
  // dialog and leave newHash as it was.
  static bool ShowAndConfirmNewPassword(std::string& newHash, const CVariant& heading,
                                        bool allowEmpty, unsigned int autoCloseMs = 0);
  static bool ShowAndConfirmNewPassword(std::string& newHash, unsigned int autoCloseMs = 0);
  // retries: wrong entries so far, shown as the attempts left. On a correct
  // entry against an older stored form, storedHash becomes the current form
  // for the caller to store.
  static int ShowAndVerifyPassword(std::string& storedHash, const std::string& heading, int retries,
                                   unsigned int autoCloseMs = 0);
  static bool ShowAndGetFilterText(std::string& text, bool searching, unsigned int autoCloseMs = 0);

  static bool PassTextToActiveKeyboard(const std::string& text, bool closeKeyboard = false);
  static bool IsKeyboardShown();

  // The keyboard's typed callback: the filter or search notification.
  static void OnKeyTyped(CGUIKeyboard* keyboard, const std::string& typedString);
};
