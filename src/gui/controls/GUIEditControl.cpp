/*
 * Keeps an editable line of text as a wide string plus a cursor index, and turns key presses,
 * multi-tap digits, pasted text and dialog results into changes of the two. Such edits end in
 * UpdateText, which ends a multi-tap sequence, revalidates, tells the parent window, runs the
 * skin's actions and marks the control for new layout. ProcessText then works out the clip
 * rectangle and scroll offset and fills the second label; RenderText draws with the rectangle left
 * there, so processing has to come first. For password types kept in stored form, m_isMD5 records
 * whether the text was set from outside, and the first edit drops such a value whole.
 */
#include "gui/controls/GUIEditControl.h"

#include "core/CharsetConverter.h"
#include "core/DateTime.h"
#include "core/PasswordHash.h"
#include "core/Variant.h"
#include "gui/GraphicContext.h"
#include "gui/LocalizeStrings.h"
#include "gui/controls/GUIEditControlServices.h"
#include "gui/engine/GUIControlTypes.h"
#include "gui/engine/KeyboardDialogs.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "input/lib/Action.h"
#include "platform/win32/WinSystemWin32.h"
#include "rendering/gui/GUIFont.h"

#include <algorithm>

namespace
{

// Compared with the low byte of a virtual-key action id, after OnTypingAction has masked the rest
// off.
constexpr int KeyHome = 0x88;
constexpr int KeyEnd = 0x89;
constexpr int KeyLeft = 0x82;
constexpr int KeyRight = 0x83;
constexpr int KeyDelete = 0x87;
constexpr int KeyBackspace = 0x08;
constexpr int KeyReturn = 0x0D;
constexpr int KeyEnter = 0x65;
constexpr int KeyEscape = 0x1B;

constexpr wchar_t CursorGlyph = L'|';

// Indexed by digit; repeated presses walk along the string. Key 2 gives a, b, c, 2, A, B, C and
// then a again.
const wchar_t* const SmsLetters[] = {L" !@#$%^&*()[]{}<>/\\|0",
                                     L".,;:'\"-+_=?`~1",
                                     L"abc2ABC",
                                     L"def3DEF",
                                     L"ghi4GHI",
                                     L"jkl5JKL",
                                     L"mno6MNO",
                                     L"pqrs7PQRS",
                                     L"tuv8TUV",
                                     L"wxyz9WXYZ"};

std::wstring ToWide(const std::string& text)
{
  std::wstring wide;
  CCharsetConverter::Utf8ToWide(text, wide, false);
  return wide;
}

std::string ToUtf8(const std::wstring& text)
{
  std::string utf8;
  CCharsetConverter::WideToUtf8(text, utf8);
  return utf8;
}

std::string Localized(int id)
{
  return CLocalizeStrings::GetApplicationStrings().Get(static_cast<uint32_t>(id));
}

// These types are drawn as stars.
bool IsPasswordType(int type)
{
  return type == CGUIEditControl::INPUT_TYPE_PASSWORD ||
         type == CGUIEditControl::INPUT_TYPE_PASSWORD_MD5 ||
         type == CGUIEditControl::INPUT_TYPE_PASSWORD_NUMBER_VERIFY_NEW;
}

// A value set from outside in one of these types can't be edited letter by letter. Plain
// INPUT_TYPE_PASSWORD is absent because its text stays editable.
bool IsStoredFormType(int type)
{
  return type == CGUIEditControl::INPUT_TYPE_PASSWORD_MD5 ||
         type == CGUIEditControl::INPUT_TYPE_PASSWORD_NUMBER_VERIFY_NEW;
}
} // namespace

CGUIEditControl::CGUIEditControl(int parentID, int controlID, float posX, float posY, float width,
                                 float height, const CTextureInfo& textureFocus,
                                 const CTextureInfo& textureNoFocus, const CTextStyle& labelInfo,
                                 const std::string& text)
    : CGUIButtonControl(parentID, controlID, posX, posY, width, height, textureFocus,
                        textureNoFocus, labelInfo)
{
  DefaultConstructor();
  CGUIButtonControl::SetLabel(text);
  SetInvalid();
}

CGUIEditControl::CGUIEditControl(const CGUIButtonControl& button) : CGUIButtonControl(button)
{
  DefaultConstructor();
  SetInvalid();
}

CGUIEditControl::~CGUIEditControl() = default;

// Shared by both constructors. It replaces the second label that the button part built, so it has
// to run after the base is constructed.
void CGUIEditControl::DefaultConstructor()
{
  ControlType = GuiControlEdit;
  m_textWidth = GetWidth();
  // The caption is left-aligned; the text is clipped, not truncated.
  m_label.GetStyle().align &= FONT_ALIGN_CENTER_Y;
  // The alignment has just changed, so the caption's rectangle has to be worked out again.
  m_label.UpdateRenderRect();
  CTextStyle style = m_label2.GetStyle();
  // ProcessText places the text itself, from the clip rectangle and m_textOffset; an offset in the
  // style would shift it a second time.
  style.offsetX = 0;
  m_label2 = CGUILabel(m_posX, m_posY, m_width, m_height, style, CGUILabel::OVER_FLOW_CLIP);
}

// Leaves the text and m_isMD5 alone. Set the type before a stored password: SetLabel2 derives the
// flag from the type at that moment, and without the flag GetLabel2 would hash the stored value
// again. A heading of 0 selects the default title in OnClick.
void CGUIEditControl::SetInputType(INPUT_TYPE type, int heading)
{
  m_inputType = type;
  m_inputHeading = heading;
}

bool CGUIEditControl::OnMessage(CGUIMessage& message)
{
  // Only messages for this field: a window-wide one must not turn every
  // password field into plain text or copy its text out.
  const bool mine = message.GetControlId() == GetID();
  switch (message.GetMessage())
  {
    case GuiMsgSetType:
      if (!mine)
        break;
      SetInputType(static_cast<INPUT_TYPE>(message.GetParam1()), message.GetParam2());
      return true;
    case GuiMsgItemSelected:
      if (!mine)
        break;
      // The answer travels back in the message itself, and for an MD5 field it is the stored form,
      // not the typed characters.
      message.SetLabel(GetLabel2());
      return true;
    case GuiMsgSetText:
      // A message without a positive control id goes to whichever field has the focus.
      if ((message.GetControlId() <= 0 && HasFocus()) || mine)
      {
        SetLabel2(message.GetLabel());
        // SetLabel2 doesn't notify the parent, so this call does, even if the text was the same.
        UpdateText();
      }
      break;
    case GuiMsgInputTextEdit:
      if (!HasFocus())
        break;
      // The composition stays apart from m_text2 until ActionInputText delivers the final text.
      // The parent is therefore not notified here.
      m_edit = ToWide(message.GetLabel());
      m_editOffset = message.GetParam1();
      m_editLength = message.GetParam2();
      UpdateText(false);
      return true;
    default:
      break;
  }
  return CGUIButtonControl::OnMessage(message);
}

bool CGUIEditControl::OnAction(const CAction& action)
{
  // SetCursorPosition accepts any number, and inserting or erasing past the end of the string
  // would throw.
  m_cursorPos = std::min<unsigned int>(m_cursorPos, static_cast<unsigned int>(m_text2.size()));
  if (m_inputType != INPUT_TYPE_READONLY && OnTypingAction(action))
    return true;
  if (action.GetID() == ActionSelectItem)
  {
    OnClick();
    return true;
  }
  // Goes straight to the base control, past the button's own handling, since select has been dealt
  // with above.
  return CGUIControl::OnAction(action);
}

// Returns true even at the start of the text, so the key is used up there. A stored password
// vanishes whole, and ClearMD5 has then already reset the cursor.
bool CGUIEditControl::Backspace()
{
  m_replaceOnType = false;
  if (m_cursorPos > 0)
  {
    if (!ClearMD5())
    {
      m_text2.erase(m_cursorPos - 1, 1);
      --m_cursorPos;
    }
    UpdateText();
  }
  return true;
}

// Returns false at either end of the text, so that OnAction passes the move on and it can serve as
// navigation.
bool CGUIEditControl::MoveCursor(int step)
{
  m_replaceOnType = false;
  if ((step < 0 && m_cursorPos == 0) || (step > 0 && m_cursorPos >= m_text2.size()))
    return false;
  m_cursorPos += step;
  UpdateText(false);
  return true;
}

// Returns false with nothing after the cursor; the caller decides whether the key still counts as
// handled.
bool CGUIEditControl::DeleteAtCursor()
{
  m_replaceOnType = false;
  if (m_cursorPos >= m_text2.size())
    return false;
  if (!ClearMD5())
    m_text2.erase(m_cursorPos, 1);
  UpdateText();
  return true;
}

bool CGUIEditControl::OnTypingAction(const CAction& action)
{
  const int id = action.GetID();
  switch (id)
  {
    case ActionBackspace:
      return Backspace();
    case ActionMoveLeft:
    case ActionCursorLeft:
      return MoveCursor(-1);
    case ActionMoveRight:
    case ActionCursorRight:
      return MoveCursor(1);
    case ActionPasteClipboard:
      ClearMD5();
      OnPasteClipboard();
      return true;
    case ActionInputText:
      // The final text takes the place of the composition; keeping both would show it twice.
      m_edit.clear();
      InsertAtCursor(ToWide(action.GetText()));
      UpdateText();
      return true;
    default:
      break;
  }

  if (id >= ActionVirtualKey && id < ActionTypedCharacter)
  {
    // Keys belong to the composition while there is one.
    if (!m_edit.empty())
      return false;
    // The range check above accepts the whole block of virtual keys; the low byte tells which key
    // it is.
    switch (id & 0xFF)
    {
      case KeyHome:
        m_replaceOnType = false;
        m_cursorPos = 0;
        UpdateText(false);
        return true;
      case KeyEnd:
        m_replaceOnType = false;
        m_cursorPos = static_cast<unsigned int>(m_text2.size());
        UpdateText(false);
        return true;
      case KeyLeft:
        return MoveCursor(-1);
      case KeyRight:
        return MoveCursor(1);
      case KeyDelete:
        return DeleteAtCursor();
      case KeyBackspace:
        return Backspace();
      case KeyReturn:
      case KeyEnter:
        SendClickedOnEnter();
        return true;
      case KeyEscape:
        return CGUIButtonControl::OnAction(action);
      default:
        return false;
    }
  }

  if (id >= ActionTypedCharacter)
  {
    const wchar_t ch = action.GetUnicode();
    // Lets through 8 to 13, 27 and everything from 32 up. The control codes among them get their
    // own cases below, so none is inserted as text.
    if (ch < 8 || (ch >= 14 && ch <= 26) || (ch >= 28 && ch <= 31))
      return false;
    switch (ch)
    {
      case 8:
        if (m_cursorPos == 0)
        {
          UpdateText();
          return true;
        }
        return Backspace();
      case 9:
      case 11:
      case 12:
        UpdateText();
        return true;
      case 10:
      case 13:
        SendClickedOnEnter();
        return true;
      case 27:
        return CGUIButtonControl::OnAction(action);
      case 127:
        if (!DeleteAtCursor())
          UpdateText();
        return true;
      default:
        // A new character can't extend a stored password, so the old value goes first.
        ClearMD5();
        m_edit.clear();
        InsertAtCursor(std::wstring(1, ch));
        UpdateText();
        return true;
    }
  }

  // Reached only by ids outside the two ranges above, which both return in every case.
  if (id >= ActionNumber0 && id <= ActionNumber9)
  {
    ClearMD5();
    m_edit.clear();
    OnSMSCharacter(static_cast<unsigned int>(id - ActionNumber0));
    return true;
  }
  return false;
}

// Changes the text and cursor but notifies nobody; callers follow it with UpdateText. In a number
// field that holds 42 and has just got the focus, typing 7 gives 7, and a following 5 gives 75,
// because the first insertion clears m_replaceOnType.
void CGUIEditControl::InsertAtCursor(const std::wstring& text)
{
  if (m_replaceOnType)
  {
    m_text2.clear();
    m_cursorPos = 0;
  }
  m_replaceOnType = false;
  m_text2.insert(m_cursorPos, text);
  m_cursorPos += static_cast<unsigned int>(text.size());
}

void CGUIEditControl::SendClickedOnEnter()
{
  // The first parameter is 1 here and 0 in UpdateText, which lets a window tell Enter from a
  // change of text.
  CGUIMessage message(GuiMsgClicked, GetID(), GetParentID(), 1, 0);
  SendWindowMessage(message);
}

// Pressing 2 twice within a second first inserts a, then erases it and inserts b. After a longer
// pause, or once another edit has stopped the timer, the same digit starts a new letter after the
// old one.
void CGUIEditControl::OnSMSCharacter(unsigned int key)
{
  if (m_smsTimer.IsRunning() && key == m_smsLastKey)
  {
    if (m_smsTimer.GetElapsedMilliseconds() > SmsTimeoutMs)
    {
      m_smsKeyIndex = 0;
    }
    else
    {
      ++m_smsKeyIndex;
      // The next letter of the key replaces the previous one.
      if (m_cursorPos > 0)
      {
        m_text2.erase(m_cursorPos - 1, 1);
        --m_cursorPos;
      }
    }
  }
  else
  {
    m_smsKeyIndex = 0;
    m_smsLastKey = key;
  }
  const std::wstring letters = SmsLetters[key % 10];
  // Wraps past the last letter: key 2 has seven, so index 7 becomes 0.
  m_smsKeyIndex %= letters.size();
  InsertAtCursor(std::wstring(1, letters[m_smsKeyIndex]));
  UpdateText();
  // Has to follow UpdateText, which stops the timer and would otherwise end the sequence after
  // each press.
  m_smsTimer.Start();
}

void CGUIEditControl::OnPasteClipboard()
{
  const std::wstring pasted = ToWide(CWinSystemWin32::GetClipboardText());
  if (pasted.empty())
    return;
  InsertAtCursor(pasted);
  UpdateText();
}

void CGUIEditControl::OnClick()
{
  // In the keyboard dialog the dialog itself is the editor.
  if (GetParentID() == WindowDialogKeyboard)
    return;

  // The dialogs work on this copy, so cancelling leaves the field's text as it was.
  std::string value = ToUtf8(m_text2);
  const std::string heading = Localized(m_inputHeading ? m_inputHeading : 16028);
  const auto dialogs = GetServices<GUIEditControlServices>();
  bool confirmed = false;
  switch (m_inputType)
  {
    case INPUT_TYPE_READONLY:
      return;
    case INPUT_TYPE_NUMBER:
      confirmed = dialogs->showNumericNumber(value, heading, 0);
      break;
    case INPUT_TYPE_SECONDS:
      confirmed = dialogs->showNumericSeconds(value, Localized(21420));
      break;
    case INPUT_TYPE_TIME:
    {
      // The date part is a placeholder, needed because the dialog takes a full system time.
      CDateTime time(2000, 1, 1, 0, 0, 0);
      time.SetFromDBTime(value);
      if (!time.IsValid())
        time = CDateTime(2000, 1, 1, 0, 0, 0);
      SystemTime chosen;
      time.GetAsSystemTime(chosen);
      confirmed = dialogs->showNumericTime(chosen, heading.empty() ? Localized(21420) : heading);
      if (confirmed)
        value = CDateTime(chosen).GetAsLocalizedTime("", false);
      break;
    }
    case INPUT_TYPE_DATE:
    {
      CDateTime date;
      date.SetFromDBDate(value);
      // The dialog starts no earlier than 1 January 2000: a value from 31 December 1999, or one
      // that can't be read, opens there. The field changes only if the user confirms.
      if (!date.IsValid() || date < CDateTime(2000, 1, 1, 0, 0, 0))
        date = CDateTime(2000, 1, 1, 0, 0, 0);
      SystemTime chosen;
      date.GetAsSystemTime(chosen);
      confirmed = dialogs->showNumericDate(chosen, heading.empty() ? Localized(21420) : heading);
      if (confirmed)
        value = CDateTime(chosen).GetAsDBDate();
      break;
    }
    case INPUT_TYPE_IPADDRESS:
      confirmed = dialogs->showNumericIPAddress(value, heading);
      break;
    case INPUT_TYPE_SEARCH:
    case INPUT_TYPE_FILTER:
      // The keyboard's live mode is set around the dialog, with the heading
      // of search (16017) or filter (16028).
      confirmed = CKeyboardDialogs::ShowAndGetFilterText(value, m_inputType == INPUT_TYPE_SEARCH);
      break;
    case INPUT_TYPE_PASSWORD_NUMBER_VERIFY_NEW:
      confirmed = dialogs->showNumericNewPassword(value);
      break;
    case INPUT_TYPE_PASSWORD_MD5:
      // The stored form is of no use as a starting text, so the user begins with an empty entry.
      value.clear();
      confirmed = CKeyboardDialogs::ShowAndGetInput(value, CVariant(heading), true, true);
      break;
    default:
      confirmed = CKeyboardDialogs::ShowAndGetInput(value, CVariant(heading), true,
                                                    m_inputType == INPUT_TYPE_PASSWORD);
      break;
  }
  // A cancelled dialog changes nothing and tells nobody.
  if (!confirmed)
    return;
  // For an MD5 field this also drops m_isMD5, so that GetLabel2 hashes the password just entered.
  ClearMD5();
  m_edit.clear();
  m_replaceOnType = false;
  m_text2 = ToWide(value);
  m_cursorPos = static_cast<unsigned int>(m_text2.size());
  UpdateText();
  // Handlers and skin actions run by UpdateText may have changed the text or cursor, so the cursor
  // is put at the end again.
  m_cursorPos = static_cast<unsigned int>(m_text2.size());
}

// With sendUpdate false the control is only laid out again, as for cursor moves and compositions,
// where the text itself hasn't changed.
void CGUIEditControl::UpdateText(bool sendUpdate)
{
  m_smsTimer.Stop();
  if (sendUpdate)
  {
    // Comes before the message, so that a handler asking HasInvalidInput gets the answer for the
    // new text.
    UpdateValidity();
    const int controlID = GetID();
    const int parentID = GetParentID();
    // A copy, so the actions that run are those set when the text changed, even if a handler of
    // the message replaces them.
    const CSkinActionList actions = m_textChangeActions;
    CGUIMessage message(GuiMsgClicked, controlID, parentID, 0, 0);
    SendWindowMessage(message);
    actions.ExecuteActions(controlID, parentID);
  }
  SetInvalid();
}

// Sends a message only when the state flips, with 1 for valid and 0 for invalid, so typing on
// within valid text stays quiet.
void CGUIEditControl::UpdateValidity()
{
  const bool invalid = !ValidateInput(m_text2);
  if (invalid == m_invalidInput)
    return;
  m_invalidInput = invalid;
  CGUIMessage message(GuiMsgValidityChanged, GetID(), GetID(), invalid ? 0 : 1, 0);
  SendWindowMessage(message);
  SetInvalid();
}

// Returns true when it dropped a stored value; Backspace and DeleteAtCursor then skip their own
// erase, which would run on an empty string.
bool CGUIEditControl::ClearMD5()
{
  if (!IsStoredFormType(m_inputType) || !m_isMD5)
    return false;
  m_text2.clear();
  m_cursorPos = 0;
  if (m_inputType == INPUT_TYPE_PASSWORD_MD5)
    m_isMD5 = false;
  return true;
}

void CGUIEditControl::SetInputValidation(StringValidation inputValidation, void* data)
{
  if (m_inputValidator == inputValidation)
    return;
  m_inputValidator = inputValidation;
  m_inputValidatorData = data;
  // The present text is judged at once by the new validator, without waiting for the next edit.
  UpdateValidity();
}

bool CGUIEditControl::ValidateInput(const std::wstring&) const
{
  // Without a validator any text is valid. Otherwise the validator gets what GetLabel2 returns,
  // which for an MD5 field is the stored form, and the control itself as data when none was given.
  if (m_inputValidator == nullptr)
    return true;
  return m_inputValidator(GetLabel2(), m_inputValidatorData ? m_inputValidatorData
                                                            : const_cast<CGUIEditControl*>(this));
}

// The order sets the priority: a focused field with invalid text shows the invalid colour, and a
// disabled one shows disabled whatever else holds. Caption and text both use the result.
CGUILabel::LabelColorState CGUIEditControl::GetLabelState()
{
  if (IsDisabled())
    return CGUILabel::COLOR_DISABLED;
  if (m_invalidInput)
    return CGUILabel::COLOR_INVALID;
  if (HasFocus())
    return CGUILabel::COLOR_FOCUSED;
  return CGUILabel::COLOR_TEXT;
}

void CGUIEditControl::SetFocus(bool focus)
{
  m_smsTimer.Stop();
  // Has to be compared before the base call changes the focus. Setting focus again on a focused
  // field doesn't rearm the replacement, so a number half typed is not lost.
  if (focus != HasFocus())
    m_replaceOnType = focus && m_inputType == INPUT_TYPE_NUMBER;
  CGUIControl::SetFocus(focus);
  SetInvalid();
}

std::string CGUIEditControl::GetDescriptionByIndex(int index) const
{
  if (index == 0)
    return GetDescription();
  if (index == 1)
    return GetLabel2();
  return {};
}

void CGUIEditControl::SetLabel(const std::string& text)
{
  CGUIButtonControl::SetLabel(text);
  SetInvalid();
}

// Text from outside is taken to be in stored form already for the types that have one. Setting the
// same text again keeps the cursor and m_isMD5 but still drops a composition.
void CGUIEditControl::SetLabel2(const std::string& text)
{
  m_edit.clear();
  const std::wstring wide = ToWide(text);
  if (wide == m_text2)
    return;
  m_isMD5 = IsStoredFormType(m_inputType);
  m_text2 = wide;
  m_cursorPos = static_cast<unsigned int>(m_text2.size());
  UpdateValidity();
  SetInvalid();
}

// A typed MD5 password is hashed on reading. If that hash is handed back through SetLabel2, the
// flag is set and it is returned unchanged from then on.
std::string CGUIEditControl::GetLabel2() const
{
  const std::string text = ToUtf8(m_text2);
  if (m_inputType != INPUT_TYPE_PASSWORD_MD5 || m_isMD5)
    return text;
  // Newly typed text leaves the field only in its stored form.
  return CPasswordHash::Create(text);
}

std::wstring CGUIEditControl::GetDisplayedText() const
{
  if (IsPasswordType(m_inputType))
  {
    // One star per character keeps cursor positions valid for both the real and the displayed
    // text.
    std::wstring stars(m_text2.size(), L'*');
    // The letter being multi-tapped shows until its sequence ends.
    if (m_smsTimer.IsRunning() && m_cursorPos > 0 && m_cursorPos <= m_text2.size())
      stars[m_cursorPos - 1] = m_text2[m_cursorPos - 1];
    return stars;
  }
  std::wstring text = m_text2;
  if (!m_edit.empty())
  {
    // The offset comes from a message, and inserting past the end would throw.
    const size_t at = std::clamp<int>(m_editOffset, 0, static_cast<int>(text.size()));
    text.insert(at, m_edit);
  }
  return text;
}

float CGUIEditControl::MeasureWidth(const std::wstring& text, size_t count, bool withCursor) const
{
  CGUIFont* font = m_label.GetStyle().font;
  if (font == nullptr)
    return 0.0f;
  StyledText styled;
  // Keeps 16 bits of each character, because the bits above hold a colour index in styled text.
  for (size_t i = 0; i < count && i < text.size(); ++i)
    styled.push_back(static_cast<StyledChar>(text[i] & 0xFFFF));
  if (withCursor)
    styled.push_back(CursorGlyph);
  return font->GetTextWidth(styled);
}

// A width given in the style wins. Otherwise the offset is taken off both sides: a 300 wide label
// with offset 10 leaves 280.
float CGUIEditControl::AvailableWidth() const
{
  const CTextStyle& style = m_label.GetStyle();
  if (style.width != 0)
    return style.width;
  return m_label.GetMaxRect().Width() - 2 * style.offsetX;
}

void CGUIEditControl::RecalcLabelPosition()
{
  m_cursorPos = std::min<unsigned int>(m_cursorPos, static_cast<unsigned int>(m_text2.size()));
  const std::wstring text = GetDisplayedText();
  // Includes the cursor glyph, so there is room for it after the last character.
  m_textWidth = MeasureWidth(text, text.size(), true);
  const float before = MeasureWidth(text, m_cursorPos, false);
  const float through = MeasureWidth(text, m_cursorPos, true);

  float available = AvailableWidth();
  // The caption and a gap of 5 come off the space; ProcessText moves the clip rectangle by the
  // same amount, and the two have to agree.
  if (m_label.GetRenderRect().Width() > 0)
    available -= m_label.GetRenderRect().Width() + 5;

  if (m_height == 0 && m_label.GetStyle().font != nullptr)
    m_height = m_label.GetStyle().font->GetLineHeight();

  // The offset is zero or negative and moves just enough to keep the cursor visible. With 100
  // available and a width of 150, a cursor at the end gives -50, and Home brings it back to 0. If
  // deleting at the end shrinks the width to 120, the text would stop at 70, so the offset becomes
  // -20 and the space is filled again.
  if (m_textWidth > available)
  {
    if (m_textOffset + through > available)
      m_textOffset = available - through;
    else if (m_textOffset + before < 0)
      m_textOffset = -before;
    else if (available > m_textOffset + m_textWidth)
      m_textOffset = available - m_textWidth;
  }
  else
  {
    m_textOffset = 0;
  }
}

void CGUIEditControl::ProcessText(unsigned int)
{
  // Ends a multi-tap sequence nobody continued; in a password field the visible letter then turns
  // into a star.
  if (m_smsTimer.IsRunning() && m_smsTimer.GetElapsedMilliseconds() > SmsTimeoutMs)
    UpdateText();

  bool changed = false;
  if (m_bInvalidated)
  {
    changed |= m_label.SetMaxRect(m_posX, m_posY, m_width, m_height);
    changed |= m_label.SetText(GetLabel());
    RecalcLabelPosition();
  }

  const float clipWidth = AvailableWidth();
  m_clipRect = CRect(m_label.GetRenderRect().x1, m_posY, m_label.GetRenderRect().x1 + clipWidth,
                     m_posY + m_height);

  const bool hasCaption = m_label.GetRenderRect().Width() > 0;
  if (hasCaption)
  {
    changed |= m_label.SetColor(GetLabelState());
    changed |= m_label.UpdateScroll();
    m_clipRect.x1 += m_label.GetRenderRect().Width() + 5;
  }

  CGraphicContext& context = CGraphicContext::GetInstance();
  if (context.SetClipRegion(m_clipRect.x1, m_clipRect.y1, m_clipRect.Width(), m_clipRect.Height()))
  {
    uint32_t align = m_label.GetStyle().align & FONT_ALIGN_CENTER_Y;
    // Text that fits may be aligned right or centred. Longer text keeps no horizontal alignment,
    // so that m_textOffset alone decides which part shows.
    if (m_label2.GetTextWidth() < m_clipRect.Width())
      align |= hasCaption ? FONT_ALIGN_RIGHT
                          : (m_label2.GetStyle().align & (FONT_ALIGN_RIGHT | FONT_ALIGN_CENTER_X));
    // The right edge stays put while the text scrolls: a clip from 100, 200 wide, with offset -50
    // gives a label from 50, 250 wide, still ending at 300.
    changed |= m_label2.SetMaxRect(m_clipRect.x1 + m_textOffset, m_posY,
                                   m_clipRect.Width() - m_textOffset, m_height);

    const std::wstring text = GetDisplayedText();
    const std::string hint = m_hintInfo.GetLabel(GetParentID());
    if (HasFocus() || !text.empty() || hint.empty())
    {
      // The keyboard dialog's field shows its cursor even without focus; a read-only field never
      // shows one.
      if ((!HasFocus() && GetParentID() != WindowDialogKeyboard) ||
          m_inputType == INPUT_TYPE_READONLY)
        changed |= m_label2.SetTextW(text);
      else
      {
        // An empty field keeps saying what it is for while it has the
        // focus: the hint, faint, after the cursor.
        const bool hinted = text.empty() && GetParentID() != WindowDialogKeyboard;
        SetCursorText(text, hinted ? ToWide(hint) : std::wstring());
        // The cursor blinks by counting passes, so the control has to be redrawn on each of them.
        changed = true;
      }
    }
    else
    {
      changed |= m_label2.SetText(hint);
    }

    if (m_label2.GetStyle().align != align)
    {
      m_label2.GetStyle().align = align;
      changed = true;
    }
    // Needs the final text, rectangle and alignment, so it follows the changes above.
    m_label2.UpdateRenderRect();
    changed |= m_label2.SetColor(GetLabelState());
    changed |= m_label2.UpdateScroll();
    context.RestoreClipRegion();
  }
  if (changed)
    MarkDirtyRegion();
}

void CGUIEditControl::SetCursorText(const std::wstring& text, const std::wstring& hint)
{
  const int cursor = static_cast<int>(m_cursorPos);
  const int composing = static_cast<int>(m_edit.size());
  const int convertedStart = cursor + m_editOffset;
  const int convertedEnd = convertedStart + m_editLength;

  // Each element holds the character in its low 16 bits and, above them, an index into the colour
  // table built at the end.
  StyledText styled;
  for (int i = 0; i < static_cast<int>(text.size()); ++i)
  {
    StyledChar colour = 0;
    if (m_editLength > 0 && i >= convertedStart && i < convertedEnd)
      colour = 2;
    else if (!m_edit.empty() && (i < cursor || i >= cursor + composing))
      colour = 1;
    styled.push_back((colour << 16) | (static_cast<StyledChar>(text[i]) & 0xFFFF));
  }
  // Advances once per call: the cursor shows for counts 0 to 32 and is hidden for 33 to 63. The
  // glyph stays in the text while hidden, so the letters after it don't shift.
  ++m_cursorBlink;
  const StyledChar cursorColour = (m_cursorBlink & 63) > 32 ? 3 : 0;
  // Inserted after the colouring loop, whose positions count characters of the text without the
  // cursor.
  const size_t at = std::min<size_t>(m_cursorPos, styled.size());
  styled.insert(styled.begin() + static_cast<std::ptrdiff_t>(at),
                (cursorColour << 16) | CursorGlyph);
  constexpr StyledChar hintColour = 4;
  for (const wchar_t c : hint)
    styled.push_back((hintColour << 16) | (static_cast<StyledChar>(c) & 0xFFFF));

  const CTextStyle& style = m_label.GetStyle();
  // The hint takes the focused colour, or the text colour when that is zero, and gets its own
  // alpha in the table below.
  const uint32_t shown = static_cast<uint32_t>(style.focusedColor)
                             ? static_cast<uint32_t>(style.focusedColor)
                             : static_cast<uint32_t>(style.textColor);
  // The order has to match the indices used above: 0 and 1 for text, 2 for the converted part, 3
  // for the hidden cursor with zero alpha, 4 for the hint.
  const ColorTable colours = {
      static_cast<uint32_t>(style.textColor), static_cast<uint32_t>(style.disabledColor),
      static_cast<uint32_t>(style.selectedColor) ? static_cast<uint32_t>(style.selectedColor)
                                                 : 0xFFFF0000u,
      0x00FFFFFFu, (shown & 0x00FFFFFFu) | 0xA0000000u};
  m_label2.SetStyledText(styled, colours);
}

void CGUIEditControl::RenderText()
{
  // The caption is drawn outside the clip region, which begins to its right.
  m_label.Render();
  CGraphicContext& context = CGraphicContext::GetInstance();
  if (context.SetClipRegion(m_clipRect.x1, m_clipRect.y1, m_clipRect.Width(), m_clipRect.Height()))
  {
    m_label2.Render();
    context.RestoreClipRegion();
  }
}
