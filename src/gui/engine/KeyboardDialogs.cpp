/*
 * Runs the on-screen keyboard as a modal prompt and turns its result into a text, a filter, or a
 * new or verified password. The other prompts end up in the first ShowAndGetInput, which records
 * the keyboard in use and whether its input is hidden, and puts both back afterwards. While the
 * user types, OnKeyTyped reads that shared state together with the filter mode and decides whether
 * to send a notification. The state is atomic because it can be read while a prompt runs
 * elsewhere.
 */
#include "gui/engine/KeyboardDialogs.h"

#include "application/lib/ApplicationMessenger.h"
#include "core/PasswordHash.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "gui/LocalizeStrings.h"
#include "gui/engine/GUIKeyboard.h"
#include "gui/engine/GUIWindow.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/engine/KeyboardDialogsServices.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "settings/Settings.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace
{
// Null while no prompt is open; set and restored by ShowAndGetInput.
std::atomic<CGUIKeyboard*> activeKeyboard{nullptr};
// Set only while ShowAndGetFilterText runs, so ordinary prompts send no notification per key.
std::atomic<int> filterMode{FILTERING_NONE};
// A hidden input never becomes a filter or search notification.
std::atomic<bool> hiddenShown{false};

std::string Localized(uint32_t id)
{
  return CLocalizeStrings::GetApplicationStrings().Get(id);
}

// A string is used as it is and a non-zero integer is looked up as a string id. Id 0 and other
// variant types give no heading.
std::string HeadingText(const CVariant& heading)
{
  if (heading.isString())
    return heading.asString();
  if (heading.type() == CVariant::VariantTypeInteger && heading.asInteger() != 0)
    return Localized(static_cast<uint32_t>(heading.asInteger()));
  return {};
}

int MaxRetries()
{
  return CSettings::HasBeenInitialized() ? CSettings::Get().GetInt("masterlock.maxretries") : 0;
}
} // namespace

bool CKeyboardDialogs::ShowAndGetInput(std::string& text, const CVariant& heading, bool allowEmpty,
                                       bool hiddenInput, unsigned int autoCloseMs)
{
  const std::string headingText = HeadingText(heading);
  auto* keyboard = CGUIWindowManager::GetInstance().GetWindow<CGUIKeyboard>(WindowDialogKeyboard);
  // Leaves before the shared state is touched, so there is nothing to restore.
  if (keyboard == nullptr)
    return false;

  // A prompt opened from within another (a password asked while a filter
  // keyboard is up) gives the outer one back when it closes.
  CGUIKeyboard* const outerKeyboard = activeKeyboard.exchange(keyboard);
  // Set before the keyboard runs, so the first key already sees it. Example: a filter keyboard is
  // up with false and a password prompt opens with true; the filter mode is still on, but
  // OnKeyTyped sends nothing. On closing, false returns and the filter goes on.
  const bool outerHidden = hiddenShown.exchange(hiddenInput);
  // RunInput blocks until the keyboard closes, so the timer has to start before it. 0 means no
  // time-out.
  if (autoCloseMs != 0)
    keyboard->StartIdleTimer(autoCloseMs);
  // The text is both the initial content and the place for the result.
  bool confirmed = keyboard->RunInput(&CKeyboardDialogs::OnKeyTyped, text, text, headingText,
                                      hiddenInput);
  // A time-out left running would cancel the next input.
  keyboard->StopIdleTimer(true);
  hiddenShown = outerHidden;
  activeKeyboard = outerKeyboard;

  // Confirming an empty text is reported like a cancel when empty is not allowed.
  if (confirmed && !allowEmpty && text.empty())
    confirmed = false;
  return confirmed;
}

bool CKeyboardDialogs::ShowAndGetInput(std::string& text, bool allowEmpty, unsigned int autoCloseMs)
{
  return ShowAndGetInput(text, CVariant(""), allowEmpty, false, autoCloseMs);
}

bool CKeyboardDialogs::ShowAndGetPassword(std::string& password, unsigned int autoCloseMs)
{
  return ShowAndGetInput(password, CVariant(12340), false, true, autoCloseMs);
}

bool CKeyboardDialogs::ShowAndConfirmNewPassword(std::string& newHash, const CVariant& heading,
                                                 bool allowEmpty, unsigned int autoCloseMs)
{
  std::string first;
  // Cancelling either prompt returns before newHash is written.
  if (!ShowAndGetInput(first, heading, allowEmpty, true, autoCloseMs))
    return false;
  std::string second;
  if (!ShowAndGetInput(second, CVariant(12341), allowEmpty, true, autoCloseMs))
    return false;
  if (first != second)
  {
    GetServices<KeyboardDialogsServices>()->showOK(CVariant(12341), CVariant(12344));
    return false;
  }
  newHash = CPasswordHash::Create(first);
  // True when both are empty or both are filled. An empty stored form for a typed code would later
  // read as "no password set", so that case is reported as a failure.
  return newHash.empty() == first.empty();
}

bool CKeyboardDialogs::ShowAndConfirmNewPassword(std::string& newHash, unsigned int autoCloseMs)
{
  return ShowAndConfirmNewPassword(newHash, CVariant(Localized(12340)), false, autoCloseMs);
}

int CKeyboardDialogs::ShowAndVerifyPassword(std::string& storedHash, const std::string& heading,
                                            int retries, unsigned int autoCloseMs)
{
  // Accepting any entry here would set a code from inside a check; codes
  // are set only through ShowAndConfirmNewPassword.
  if (storedHash.empty())
    return PasswordNotSet;

  std::string headingText = heading;
  // After a wrong entry the caller's heading gives way to the attempts left: with a maximum of 3
  // and retries 1 it shows 2.
  if (retries > 0 || heading.empty())
    headingText = TextUtils::Format("%s - %i %s", Localized(12326).c_str(), MaxRetries() - retries,
                                    Localized(12343).c_str());

  std::string entry;
  // Empty entries are refused, so confirming nothing gives PasswordCancelled, not PasswordWrong.
  if (!ShowAndGetInput(entry, CVariant(headingText), false, true, autoCloseMs))
    return PasswordCancelled;

  const CPasswordHash::Verification verification = CPasswordHash::Verify(storedHash, entry);
  if (!verification.matches)
    return PasswordWrong;
  if (verification.rewrite)
  {
    std::string current = CPasswordHash::Create(entry);
    // If the new form cannot be made, the old one stays and the entry still counts as correct.
    if (!current.empty())
      storedHash = std::move(current);
  }
  return PasswordCorrect;
}

bool CKeyboardDialogs::ShowAndGetFilterText(std::string& text, bool searching,
                                            unsigned int autoCloseMs)
{
  filterMode = searching ? FILTERING_SEARCH : FILTERING_CURRENT;
  // Empty is allowed so that the user can clear a filter. The mode must stay set until this
  // returns, because the notifications are sent from inside it.
  const bool result = ShowAndGetInput(text, CVariant(searching ? 16017 : 16028), true, false,
                                      autoCloseMs);
  filterMode = FILTERING_NONE;
  return result;
}

bool CKeyboardDialogs::PassTextToActiveKeyboard(const std::string& text, bool closeKeyboard)
{
  // Copied once, so the test and the call use the same pointer even if the prompt closes in
  // between.
  CGUIKeyboard* keyboard = activeKeyboard;
  return keyboard != nullptr && keyboard->SetText(text, closeKeyboard);
}

bool CKeyboardDialogs::IsKeyboardShown()
{
  return activeKeyboard != nullptr;
}

void CKeyboardDialogs::OnKeyTyped(CGUIKeyboard* keyboard, const std::string& typedString)
{
  if (keyboard == nullptr)
    return;

  const int mode = filterMode;
  if (mode != FILTERING_NONE && !hiddenShown)
  {
    CGUIMessage message(GuiMsgNotifyAll, keyboard->GetWindowId(), 0,
                        mode == FILTERING_SEARCH ? GuiMsgSearchUpdate : GuiMsgFilterItems);
    std::vector<std::string> params;
    // An empty text sends an empty list, not a list holding one empty string.
    if (!typedString.empty())
      params.push_back(typedString);
    message.SetStringParams(params);
    // The messenger hands a message for no window to every window.
    const int window = mode == FILTERING_SEARCH ? CGUIWindowManager::GetInstance().GetActiveWindow()
                                                : WindowInvalid;
    MIVO::MESSAGING::CAppMessenger::Get().SendGUIMessage(message, window, false);
  }

  // Also reached for hidden and plain inputs, so the time-out counts from the last key.
  keyboard->RestartIdleTimer();
}
