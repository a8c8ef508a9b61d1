/*
 * Collects a lock code one press at a time, shows it masked and compares it with a stored form
 * once the entry is finished. OnAction gathers characters in m_strUserInput, then Check or
 * CancelEntry sets the two result flags and closes the dialog. ShowAndVerifyInput runs one such
 * round, and the two other static functions build on it by reading the cancel flag or
 * m_strRewritten from the same dialog instance afterwards. This works because it wipes the entry
 * and the password when it ends but leaves those results in place until the next round.
 */
#include "dialogs/GUIDialogGamepad.h"

#include "core/LocalizedStringServices.h"
#include "core/PasswordHash.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogOK.h"
#include "gui/engine/GUIAudioManager.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "input/lib/Action.h"
#include "input/lib/HiddenEntry.h"

namespace
{

constexpr int ControlOk = 10;
constexpr unsigned int MaskLine = 2;

constexpr uint32_t ButtonStart = 274;
constexpr uint32_t ButtonBack = 275;

// The code character of a button, 0 for none.
char ButtonCharacter(uint32_t button)
{
  // These letters are what gets hashed, so changing one would make stored codes that contain it
  // impossible to enter.
  switch (button)
  {
    case 256:
      return 'A';
    case 257:
      return 'B';
    case 258:
      return 'X';
    case 259:
      return 'Y';
    case 260:
      return 'K';
    case 261:
      return 'W';
    case 262:
      return '(';
    case 263:
      return ')';
    case 270:
      return 'U';
    case 271:
      return 'D';
    case 272:
      return 'L';
    case 273:
      return 'R';
    default:
      return 0;
  }
}

// Fallback for input that has no button character. The directions give the same letters as the
// buttons above, so button 272 and ActionMoveLeft both add 'L' and a code can be entered either
// way.
char ActionCharacter(int id)
{
  switch (id)
  {
    case ActionMoveLeft:
      return 'L';
    case ActionMoveRight:
      return 'R';
    case ActionMoveUp:
      return 'U';
    case ActionMoveDown:
      return 'D';
    case ActionPlay:
      return 'P';
    default:
      return 0;
  }
}

CVariant TextOrId(const std::string& text)
{
  // "12330" becomes the number 12330 and is looked up as a string id; other text is shown as it
  // stands.
  if (TextUtils::IsNaturalNumber(text))
    return CVariant(static_cast<int>(std::strtol(text.c_str(), nullptr, 10)));
  return CVariant(text);
}

} // namespace

CGUIDialogGamepad::CGUIDialogGamepad() : CGUIDialogBoxBase(WindowDialogGamepad, "DialogOK.xml")
{
  m_loadPolicy = KEEP_IN_MEMORY;
}

CGUIDialogGamepad::~CGUIDialogGamepad() = default;

void CGUIDialogGamepad::OnInitWindow()
{
  CGUIMessage hide(GuiMsgHidden, GetID(), ControlOk);
  OnMessage(hide);
  // With the skin's only button hidden nothing here takes the focus; asking
  // the hidden button for it logged an error at every prompt.
  SetDefaultControl(0, true);
  CGUIDialogBoxBase::OnInitWindow();
}

bool CGUIDialogGamepad::OnAction(const CAction& action)
{
  const uint32_t button = action.GetButtonCode();
  const int id = action.GetID();
  char code = ButtonCharacter(button);
  // Start and back are kept out of the fallback, so that they still finish or cancel the entry
  // when they are mapped to a move or play action.
  if (code == 0 && button != ButtonStart && button != ButtonBack)
    code = ActionCharacter(id);
  if (code != 0)
  {
    m_strUserInput += code;
    // Rebuilt from the length of the entry, one mask character for each press: after three presses
    // the line shows three.
    SetLine(MaskLine, std::string(m_strUserInput.size(), m_cHideInputChar));
    return true;
  }
  if (button == ButtonBack || id == ActionPreviousMenu || id == ActionNavBack)
  {
    CancelEntry();
    return true;
  }
  if (button == ButtonStart || id == ActionSelectItem)
  {
    Check();
    return true;
  }
  // Number actions are swallowed: they add nothing to the code and do not reach the base dialog.
  if (id >= ActionNumber0 && id <= ActionNumber9)
    return true;
  return CGUIDialog::OnAction(action);
}

void CGUIDialogGamepad::CancelEntry()
{
  m_bConfirmed = false;
  m_bCanceled = true;
  m_strUserInput.clear();
  Close(false, 0, true, true);
}

// Finishes the entry with a verdict and closes the dialog whether or not it matched. A wrong entry
// is wiped at once when m_bUserInputCleanup is set; otherwise it stays, because ShowAndVerifyInput
// still has to hash it.
void CGUIDialogGamepad::Check()
{
  m_bConfirmed = false;
  m_bCanceled = false;
  m_strRewritten.clear();
  const CPasswordHash::Verification verification = CPasswordHash::Verify(m_strPassword,
                                                                         m_strUserInput);
  if (verification.matches)
  {
    m_bConfirmed = true;
    // The plain entry is wiped on the next line, so this is the moment to make a current stored
    // form from it.
    if (verification.rewrite)
      m_strRewritten = CPasswordHash::Create(m_strUserInput);
    m_strUserInput.clear();
  }
  else if (m_bUserInputCleanup)
    m_strUserInput.clear();
  else
    m_bUserInputCleanup = true;
  Close(false, 0, true, true);
}

bool CGUIDialogGamepad::OnMessage(CGUIMessage& message)
{
  switch (message.GetMessage())
  {
    case GuiMsgWindowInit:
    {
      m_bConfirmed = false;
      m_bCanceled = false;
      const std::string mask = GetServices<LocalizedStringServices>()->getLocalizedString(12322);
      // The mask is a single char, so only the first byte of the string counts; an empty string
      // leaves the present one.
      if (!mask.empty())
        m_cHideInputChar = mask[0];
      return CGUIDialogBoxBase::OnMessage(message);
    }
    case GuiMsgClicked:
      m_bConfirmed = false;
      m_bCanceled = false;
      return CGUIDialogBoxBase::OnMessage(message);
    default:
      return CGUIDialogBoxBase::OnMessage(message);
  }
}

bool CGUIDialogGamepad::ShowAndVerifyInput(std::string& value, const std::string& heading,
                                           const std::string& line0, const std::string& line1,
                                           const std::string& line2, bool getInput)
{
  auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogGamepad>(WindowDialogGamepad);
  if (dialog == nullptr)
    return false;

  dialog->m_strPassword = value;
  // With getInput a mismatched entry must outlive Check, as it is the new value being asked for.
  dialog->m_bUserInputCleanup = !getInput;
  dialog->m_strRewritten.clear();
  dialog->SetHeading(TextOrId(heading));
  dialog->SetLine(0, TextOrId(line0));
  dialog->SetLine(1, TextOrId(line1));
  dialog->SetLine(2, TextOrId(line2));

  // The presses of a lock code make no sound.
  CGUIAudioManager::GetInstance().Enable(false);
  {
    const CHiddenEntry hidden;
    dialog->Open();
  }
  CGUIAudioManager::GetInstance().Enable(true);

  const bool matched = dialog->IsConfirmed() && !dialog->IsCanceled();
  // A correct entry is gone already; value keeps the form it matched.
  if (getInput && !dialog->IsCanceled() && !matched)
    value = CPasswordHash::Create(dialog->m_strUserInput);
  dialog->m_strUserInput.clear();
  dialog->m_strPassword.clear();
  return matched;
}

int CGUIDialogGamepad::ShowAndVerifyPassword(std::string& stored, const std::string& heading)
{
  // A wrong entry overwrites the value passed in with its own hash, so a copy goes in and stored
  // survives a wrong code.
  std::string copy = stored;
  if (ShowAndVerifyInput(copy, heading, "12330", "12331", "", true))
  {
    auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogGamepad>(
        WindowDialogGamepad);
    if (dialog != nullptr && !dialog->m_strRewritten.empty())
      stored = dialog->m_strRewritten;
    return 0;
  }
  const auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogGamepad>(
      WindowDialogGamepad);
  return dialog == nullptr || dialog->IsCanceled() ? -1 : 1;
}

bool CGUIDialogGamepad::ShowAndVerifyNewPassword(std::string& newHash)
{
  std::string value;
  // An empty stored form matches nothing, so an empty sequence shows as an
  // empty value that was not cancelled.
  ShowAndVerifyInput(value, "12340", "12330", "12331", "", true);
  const auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogGamepad>(
      WindowDialogGamepad);
  if (dialog == nullptr || dialog->IsCanceled())
    return false;
  if (value.empty())
  {
    CGUIDialogOK::ShowAndGetInput(CVariant(12357), CVariant(12358));
    return false;
  }
  // The second round checks against the hash from the first. getInput is false, so a mismatch
  // leaves value alone, and newHash is written only when both entries agree.
  if (!ShowAndVerifyInput(value, "12341", "12330", "12331", "", false))
  {
    CGUIDialogOK::ShowAndGetInput(CVariant(12357), CVariant(12344));
    return false;
  }
  newHash = value;
  return true;
}
