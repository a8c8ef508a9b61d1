/*
 * Runs the on-screen keyboard: it edits one line of text with buttons, real keys, remote text and
 * input-method tables. RunInput sets up the shared dialog, opens it and reads the confirmed flag
 * and m_text once it has closed. A character from a button or key is offered to the layout's
 * coding table first and reaches the edit control only if the table does not take it. The edit
 * control owns the text while the dialog is open, and m_text follows it through the control's
 * click message. A candidate table collects a code in m_hzcode and answers later by message with
 * words for the list, while a conversion table rewrites the text at once.
 */
#include "dialogs/GUIDialogKeyboardGeneric.h"

#include "commands/AnnouncementManager.h"
#include "core/CharsetConverter.h"
#include "core/LocalizedStringServices.h"
#include "core/RegExp.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogNumeric.h"
#include "gui/GraphicContext.h"
#include "gui/controls/GUIEditControl.h"
#include "gui/controls/GUILabelControl.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "input/keyboard/InputCodingTable.h"
#include "input/keyboard/KeyboardLayoutManager.h"
#include "input/lib/Action.h"
#include "input/lib/HiddenEntry.h"
#include "rendering/gui/GUIFont.h"
#include "settings/Settings.h"

#include <optional>

namespace
{

constexpr int ControlBackspace = 8;
constexpr int ControlSpace = 32;
// Character keys use the ids 100 to 179, Rows times Columns of them, row by row.
constexpr int ControlCharFirst = 100;
constexpr int ControlDone = 300;
constexpr int ControlCancel = 301;
constexpr int ControlShift = 302;
constexpr int ControlCaps = 303;
constexpr int ControlSymbols = 304;
constexpr int ControlLeft = 305;
constexpr int ControlRight = 306;
constexpr int ControlIpAddress = 307;
constexpr int ControlClear = 308;
constexpr int ControlLayout = 309;
constexpr int ControlHeading = 311;
constexpr int ControlEdit = 312;
constexpr int ControlCode = 313;
constexpr int ControlList = 314;

constexpr int KeyTypeCapitals = 0;
constexpr int KeyTypeLower = 1;
constexpr int KeyTypeSymbols = 2;

constexpr unsigned int Rows = 4;
constexpr unsigned int Columns = 20;
// A candidate is picked with a single digit, 0 to 9, so a page cannot hold more than ten.
constexpr int MaxCandidatesShown = 10;
constexpr int VirtualKeyBackspace = ActionVirtualKey | 0x08;

std::string ToUtf8(const std::wstring& text)
{
  std::string utf8;
  CCharsetConverter::WideToUtf8(text, utf8);
  return utf8;
}

std::string CharToUtf8(uint32_t ch)
{
  // Actions without a character carry 0; the empty result makes CodingCharacter pass them on.
  if (ch == 0)
    return {};
  return CCharsetConverter::Utf32ToUtf8(std::u32string(1, static_cast<char32_t>(ch)));
}

// Drops the last character, not the last byte.
void PopCharacter(std::string& utf8)
{
  // Goes through UTF-32 because one character may take several bytes, and cutting a byte would
  // leave broken UTF-8.
  std::u32string text = CCharsetConverter::Utf8ToUtf32(utf8);
  if (text.empty())
  {
    utf8.clear();
    return;
  }
  text.pop_back();
  utf8 = CCharsetConverter::Utf32ToUtf8(text);
}

} // namespace

CGUIDialogKeyboardGeneric::CGUIDialogKeyboardGeneric()
    : CGUIDialog(WindowDialogKeyboard, "DialogKeyboard.xml")
{
  m_loadPolicy = KEEP_IN_MEMORY;
}

CGUIDialogKeyboardGeneric::~CGUIDialogKeyboardGeneric()
{
  // A time-out now would reach a dialog half gone.
  StopIdleTimer(true);
}

// Adds the two labels of the input-method display when the skin has none, just below the edit
// control and in its text style. For an edit control at x 50, y 100, 600 wide and 40 high, the
// code label sits at 50,140 and the list at 145,140 with a width of 505.
void CGUIDialogKeyboardGeneric::OnWindowLoaded()
{
  auto* edit = dynamic_cast<CGUIEditControl*>(GetControl(ControlEdit));
  if (edit != nullptr)
  {
    // The labels go into the edit control's own group, so that the coordinates taken from it mean
    // the same place for them.
    CGUIControlGroup* parent = edit->GetParentControl();
    if (parent == nullptr)
      parent = this;
    const CTextStyle style = edit->GetLabelComponent().GetStyle();
    const float x = edit->GetXPosition();
    const float y = edit->GetYPosition();
    const float w = edit->GetWidth();
    const float h = edit->GetHeight();
    if (GetControl(ControlCode) == nullptr)
    {
      auto* code = new CGUILabelControl(GetID(), ControlCode, x, y + h, 90, 30, style, false,
                                        false);
      parent->AddControl(code);
    }
    if (GetControl(ControlList) == nullptr)
    {
      CTextStyle listStyle = style;
      listStyle.align |= 4;
      auto* list = new CGUILabelControl(GetID(), ControlList, x + 95, y + h, w - 95, 30, listStyle,
                                        false, false);
      parent->AddControl(list);
    }
  }
  CGUIDialog::OnWindowLoaded();
}

void CGUIDialogKeyboardGeneric::OnInitWindow()
{
  CGUIDialog::OnInitWindow();

  m_bIsConfirmed = false;
  m_isKeyboardNavigationMode = false;
  m_currentLayout = 0;
  // Read again at each opening, so a changed setting counts from the next one. Names the manager
  // does not know are skipped, and with none left UpdateButtons falls back to a default layout.
  m_layouts.clear();
  if (CSettings::HasBeenInitialized())
  {
    const CKeyboardLayoutManager& manager = CKeyboardLayoutManager::GetInstance();
    for (const CVariant& name : CSettings::Get().GetList(CSettings::SETTING_LOCALE_KEYBOARDLAYOUTS))
    {
      CKeyboardLayout layout;
      if (manager.GetLayout(name.asString(), layout))
        m_layouts.push_back(layout);
    }
  }

  UpdateButtons();

  if (!m_strHeading.empty())
  {
    CGUIMessage label(GuiMsgLabelSet, GetID(), ControlHeading);
    label.SetLabel(m_strHeading);
    OnMessage(label);
    SetControlVisible(ControlHeading, true);
  }
  else
    SetControlVisible(ControlHeading, false);

  CGUIMessage type(GuiMsgSetType, GetID(), ControlEdit,
                   m_hiddenInput ? CGUIEditControl::INPUT_TYPE_PASSWORD
                                 : CGUIEditControl::INPUT_TYPE_TEXT);
  OnMessage(type);
  SetEditText(m_text);

  if (const auto* list = dynamic_cast<const CGUILabelControl*>(GetControl(ControlList)))
  {
    // Kept for ShowWordList, which measures words with this font to see how many fit into this
    // width.
    m_listFont = list->GetLabelComponent().GetStyle().font;
    m_listWidth = list->GetWidth();
  }
  // A code or candidates left from the last opening would otherwise be taken up again by the first
  // key.
  m_hzcode.clear();
  m_words.clear();
  SetLabelOfControls(ControlCode, "");
  SetLabelOfControls(ControlList, "");

  CVariant data(CVariant::VariantTypeObject);
  data["title"] = m_strHeading;
  data["type"] = m_hiddenInput ? "password" : "keyboard";
  // Remote clients mirror the value; a password stays here.
  data["value"] = m_hiddenInput ? std::string() : m_text;
  ANNOUNCEMENT::CAnnouncementManager::GetInstance().Announce(ANNOUNCEMENT::Input, "vrin",
                                                             "OnInputRequested", data);
}

void CGUIDialogKeyboardGeneric::OnDeinitWindow(int nextWindowID)
{
  // Each table started during this opening is stopped once. Emptying the set lets UpdateButtons
  // start them again next time.
  for (const std::shared_ptr<IInputCodingTable>& table : m_startedTables)
    table->Stop();
  m_startedTables.clear();
  CGUIDialog::OnDeinitWindow(nextWindowID);
  m_strHeading.clear();
  ANNOUNCEMENT::CAnnouncementManager::GetInstance().Announce(ANNOUNCEMENT::Input, "vrin",
                                                             "OnInputFinished");
}

// typed is written only on confirmation, so after a cancel the caller still has its old text.
bool CGUIDialogKeyboardGeneric::RunInput(OnKeyTypedCallback callback, const std::string& initial,
                                         std::string& typed, const std::string& heading,
                                         bool hiddenInput)
{
  auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogKeyboardGeneric>(
      WindowDialogKeyboard);
  if (dialog == nullptr)
    return false;

  dialog->m_pCharCallback = callback;
  dialog->Initialize();
  dialog->m_strHeading = heading;
  dialog->m_hiddenInput = hiddenInput;
  dialog->m_text = initial;
  {
    // Exists only for a hidden entry and ends with this block, so it covers just the time the
    // dialog is open.
    std::optional<CHiddenEntry> hidden;
    if (hiddenInput)
      hidden.emplace();
    dialog->Open();
    dialog->Close();
  }

  const bool confirmed = dialog->m_bIsConfirmed;
  if (confirmed)
    typed = dialog->m_text;
  // A typed password does not stay behind in the dialog.
  dialog->m_text.clear();
  // The callback belongs to this caller and must not be called in a later run.
  dialog->m_pCharCallback = nullptr;
  return confirmed;
}

void CGUIDialogKeyboardGeneric::Cancel()
{
  m_bIsConfirmed = false;
  // Posted, not waited for: the GUI thread may be waiting for this thread.
  Close(false, 0, true, false);
}

void CGUIDialogKeyboardGeneric::OnOK()
{
  // Set before closing, since RunInput reads it as soon as Open has returned. The cancel button
  // closes without it and leaves the false set in OnInitWindow.
  m_bIsConfirmed = true;
  Close();
}

bool CGUIDialogKeyboardGeneric::OnAction(const CAction& action)
{
  const int id = action.GetID();
  // Caught before the edit control sees it, because a pending code has to be shortened before any
  // text is.
  if (id == VirtualKeyBackspace)
  {
    Backspace();
    return true;
  }
  // Select confirms only in navigation mode; otherwise it has to press the focused button.
  if (id == ActionEnter || (m_isKeyboardNavigationMode && id == ActionSelectItem))
  {
    OnOK();
    return true;
  }
  if (id == ActionShift)
  {
    OnShift();
    return true;
  }
  if (id == ActionSymbols)
  {
    OnSymbols();
    return true;
  }
  // Outside navigation mode these keys walk over and press the buttons, so they must not reach the
  // edit control, which would be offered them below.
  if (!m_isKeyboardNavigationMode &&
      (id == ActionMoveLeft || id == ActionMoveRight || id == ActionSelectItem))
    return CGUIDialog::OnAction(action);

  // The coding table comes before the edit control; the other way round, the raw letters of a code
  // would land in the text.
  if (CodingCharacter(CharToUtf8(action.GetUnicode())))
    return true;
  if (CGUIControl* edit = GetControl(ControlEdit); edit != nullptr && edit->OnAction(action))
    return true;
  // The key with low byte 9 switches between the buttons and the edit control, provided the edit
  // control did not take it. The focused button is remembered so that switching back returns to
  // it.
  if (id >= ActionVirtualKey && id < ActionTypedCharacter && (id & 0xFF) == 9)
  {
    m_isKeyboardNavigationMode = !m_isKeyboardNavigationMode;
    if (m_isKeyboardNavigationMode)
    {
      m_previouslyFocusedButton = GetFocusedControlID();
      SendMessage(GuiMsgSetfocus, ControlEdit);
    }
    else
      SendMessage(GuiMsgSetfocus, m_previouslyFocusedButton);
    return true;
  }
  return CGUIDialog::OnAction(action);
}

bool CGUIDialogKeyboardGeneric::OnMessage(CGUIMessage& message)
{
  switch (message.GetMessage())
  {
    case GuiMsgClicked:
    {
      const int sender = message.GetSenderId();
      if (sender == ControlEdit)
      {
        // Asks the edit control for its text, which comes back in the message's label. The
        // callback sees it before m_text is updated.
        CGUIMessage read(GuiMsgItemSelected, GetID(), ControlEdit);
        OnMessage(read);
        if (m_pCharCallback != nullptr)
          m_pCharCallback(this, read.GetLabel());
        m_text = read.GetLabel();
        return true;
      }
      OnClickButton(sender);
      return CGUIDialog::OnMessage(message);
    }

    case GuiMsgSetText:
    case GuiMsgInputTextEdit:
    {
      if (CGUIControl* edit = GetControl(ControlEdit))
      {
        // Readdressed to the edit control, whatever control the sender named.
        CGUIMessage copy(message.GetMessage(), message.GetSenderId(), ControlEdit,
                         message.GetParam1(), message.GetParam2(), message.GetItem());
        copy.SetLabel(message.GetLabel());
        edit->OnMessage(copy);
      }
      // A set text with a positive first parameter also confirms the dialog; with 0 it only fills
      // the line, and so does GuiMsgInputTextEdit.
      if (message.GetMessage() == GuiMsgSetText && message.GetParam1() > 0)
        OnOK();
      return true;
    }

    case GuiMsgCodingtableLookupCompleted:
    {
      const std::string code = message.GetStringParam(0);
      // Answers come later than the keys. If "n" was asked for and the code is "ni" by now, the
      // answer for "n" is dropped.
      if (m_codingtable != nullptr && code == m_hzcode)
      {
        std::vector<std::wstring> words = m_codingtable->TakeCandidates(message.GetParam1());
        // Appended, not replaced, because later pages of the same code arrive the same way. The
        // list is redrawn from its present position, so it does not jump.
        m_words.insert(m_words.end(), words.begin(), words.end());
        ShowWordList(0);
      }
      return true;
    }

    default:
      return CGUIDialog::OnMessage(message);
  }
}

void CGUIDialogKeyboardGeneric::OnClickButton(int buttonId)
{
  switch (buttonId)
  {
    case ControlDone:
      OnOK();
      return;
    case ControlCancel:
      Close();
      return;
    case ControlShift:
      OnShift();
      return;
    case ControlCaps:
      // While symbols are shown the key type stays as it is.
      if (m_keyType == KeyTypeLower)
        m_keyType = KeyTypeCapitals;
      else if (m_keyType == KeyTypeCapitals)
        m_keyType = KeyTypeLower;
      UpdateButtons();
      return;
    case ControlSymbols:
      OnSymbols();
      return;
    case ControlLeft:
      MoveCursor(-1);
      return;
    case ControlRight:
      MoveCursor(1);
      return;
    case ControlIpAddress:
      OnIPAddress();
      return;
    case ControlClear:
      SetEditText("");
      return;
    case ControlLayout:
      OnLayout();
      return;
    case ControlBackspace:
      Backspace();
      return;
    case ControlSpace:
      InputText(" ");
      return;
    default:
      break;
  }
  // Ids from 500 up are not character keys. Below that, a button types its own label, so what
  // UpdateButtons wrote on it is what gets entered.
  if (buttonId >= 500)
    return;
  const CGUIControl* control = GetControl(buttonId);
  if (control == nullptr)
    return;
  const std::string label = control->GetDescription();
  if (!label.empty())
    InputText(label);
  // Shift holds for one key only, unlike caps, which stays until it is pressed again.
  if (m_bShift)
  {
    m_bShift = false;
    UpdateButtons();
  }
}

void CGUIDialogKeyboardGeneric::InputText(const std::string& text)
{
  if (CodingCharacter(text))
    return;
  CAction action(ActionInputText);
  action.SetText(text);
  if (CGUIControl* edit = GetControl(ControlEdit))
    edit->OnAction(action);
}

// Returns true when the table used up the character, in which case the caller must not enter it as
// well. Without a table, or with an empty character, it returns false.
bool CGUIDialogKeyboardGeneric::CodingCharacter(const std::string& ch)
{
  if (m_codingtable == nullptr || ch.empty())
    return false;
  if (m_codingtable->GetTableKind() == CandidateList)
  {
    // Tested before the digits, so a table whose codes contain digits gets them as code and not as
    // a choice from the list.
    if (m_codingtable->GetCodeChars().find(ch) != std::string::npos)
    {
      m_hzcode += ch;
      SetLabelOfControls(ControlCode, m_hzcode);
      ChangeWordList(0);
      return true;
    }
    if (ch[0] >= '0' && ch[0] <= '9')
    {
      const int digit = ch[0] - '0';
      // The digit counts from the first word shown: at position 10 with six words on the page, 3
      // picks word 13, while 7 would be 17 and lies beyond the page.
      const int index = m_listPosition + digit;
      // A digit beyond the shown list is swallowed.
      if (index < m_listPosition + m_listCount && index < static_cast<int>(m_words.size()))
      {
        const std::string word = ToUtf8(m_words[static_cast<size_t>(index)]);
        // With the code empty, the next backspace works on the text again.
        m_hzcode.clear();
        SetLabelOfControls(ControlCode, m_hzcode);
        CAction action(ActionInputText);
        action.SetText(word);
        if (CGUIControl* edit = GetControl(ControlEdit))
          edit->OnAction(action);
      }
      return true;
    }
    return false;
  }
  if (m_codingtable->GetTableKind() == Conversion && ch[0] != '\0')
  {
    m_hzcode += ch;
    // Composed anew from the whole code at each character. The result replaces the entire edit
    // text, so the table has to know what stood before the code; UpdateButtons and Backspace tell
    // it through SetPrecedingText.
    SetEditText(m_codingtable->ComposeText(m_hzcode));
    return true;
  }
  return false;
}

void CGUIDialogKeyboardGeneric::Backspace()
{
  if (m_codingtable != nullptr && !m_hzcode.empty())
  {
    // While a code is pending, only the code gets shorter. A candidate table then looks it up
    // again, and a conversion table composes the text from what remains.
    PopCharacter(m_hzcode);
    if (m_codingtable->GetTableKind() == CandidateList)
    {
      SetLabelOfControls(ControlCode, m_hzcode);
      ChangeWordList(0);
    }
    else
      SetEditText(m_codingtable->ComposeText(m_hzcode));
    return;
  }
  if (CGUIControl* edit = GetControl(ControlEdit))
    edit->OnAction(CAction(ActionBackspace));
  if (m_codingtable != nullptr && m_codingtable->GetTableKind() == Conversion)
    m_codingtable->SetPrecedingText(m_text);
}

void CGUIDialogKeyboardGeneric::MoveCursor(int direction)
{
  // While there are candidates, the cursor buttons turn the pages of the list instead of moving in
  // the text.
  if (m_codingtable != nullptr && !m_words.empty())
  {
    ChangeWordList(direction);
    return;
  }
  if (CGUIControl* edit = GetControl(ControlEdit))
    edit->OnAction(CAction(direction < 0 ? ActionCursorLeft : ActionCursorRight));
}

void CGUIDialogKeyboardGeneric::OnShift()
{
  m_bShift = !m_bShift;
  UpdateButtons();
}

void CGUIDialogKeyboardGeneric::OnSymbols()
{
  // Leaving the symbols leads to lower case, even if capitals were on before.
  m_keyType = m_keyType == KeyTypeSymbols ? KeyTypeLower : KeyTypeSymbols;
  UpdateButtons();
}

void CGUIDialogKeyboardGeneric::OnLayout()
{
  ++m_currentLayout;
  // Goes round: with three layouts, 2 is followed by 0. With an empty list the index stays 0.
  if (m_currentLayout >= m_layouts.size())
    m_currentLayout = 0;
  UpdateButtons();
}

void CGUIDialogKeyboardGeneric::OnIPAddress()
{
  std::string text = m_text;
  std::string address;
  // Without an address in the text, these values make the new one go to the end. With a match of 8
  // characters at position 5, the first 5 characters and everything from position 13 on are kept
  // around it.
  size_t start = text.size();
  size_t length = 0;
  CRegExp reg;
  reg.RegComp("[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+");
  const int found = reg.RegFind(text);
  if (found >= 0)
  {
    address = reg.GetMatch();
    start = static_cast<size_t>(found);
    length = address.size();
  }
  const std::string heading = GetServices<LocalizedStringServices>()->getLocalizedString(14068);
  if (CGUIDialogNumeric::ShowAndGetIPAddress(address, heading))
    SetEditText(text.substr(0, start) + address + text.substr(start + length));
}

void CGUIDialogKeyboardGeneric::SetEditText(const std::string& text)
{
  CGUIMessage message(GuiMsgSetText, GetID(), ControlEdit);
  message.SetLabel(text);
  // m_text is not set here when there is an edit control; OnMessage updates it when the control
  // reports. Without the control the text goes straight into m_text.
  if (CGUIControl* edit = GetControl(ControlEdit))
    edit->OnMessage(message);
  else
    m_text = text;
}

// Brings the whole keyboard in line with the shift state, key type and layout: toggles, coding
// table, input-method labels and key captions. It has to be called after a change to any of the
// three.
void CGUIDialogKeyboardGeneric::UpdateButtons()
{
  SendMessage(m_bShift ? GuiMsgSetSelected : GuiMsgSetDeselected, ControlShift);
  SendMessage(m_keyType == KeyTypeCapitals ? GuiMsgSetSelected : GuiMsgSetDeselected, ControlCaps);
  SendMessage(m_keyType == KeyTypeSymbols ? GuiMsgSetSelected : GuiMsgSetDeselected,
              ControlSymbols);

  if (m_currentLayout >= m_layouts.size())
    m_currentLayout = 0;
  const CKeyboardLayout layout = m_layouts.empty() ? CKeyboardLayout() : m_layouts[m_currentLayout];
  m_codingtable = layout.GetCodingTable();
  // insert reports true only for a table not yet in the set, so going round the layouts, or
  // pressing shift, does not start one twice.
  if (m_codingtable != nullptr && m_startedTables.insert(m_codingtable).second)
    m_codingtable->Start();

  if (m_codingtable != nullptr && m_codingtable->GetTableKind() == CandidateList)
  {
    SetControlVisible(ControlCode, true);
    SetControlVisible(ControlList, true);
  }
  else
  {
    if (m_codingtable != nullptr && m_codingtable->GetTableKind() == Conversion)
    {
      // The text composed so far becomes the fixed part and a new code begins. This happens at
      // each call, so a press of shift also ends the code in progress.
      m_codingtable->SetPrecedingText(m_text);
      m_hzcode.clear();
    }
    SetControlVisible(ControlCode, false);
    SetControlVisible(ControlList, false);
  }

  CGUIMessage name(GuiMsgLabelSet, GetID(), ControlLayout);
  name.SetLabel(layout.GetName());
  OnMessage(name);

  unsigned int modifiers = CKeyboardLayout::ModifierKeyNone;
  // Shift reverses caps: capitals alone or lower case with shift give upper case, and capitals
  // with shift give lower case. With symbols, shift selects the shifted symbol set through both
  // flags.
  if ((m_keyType == KeyTypeCapitals && !m_bShift) || (m_keyType == KeyTypeLower && m_bShift) ||
      (m_keyType == KeyTypeSymbols && m_bShift))
    modifiers |= CKeyboardLayout::ModifierKeyShift;
  if (m_keyType == KeyTypeSymbols)
    modifiers |= CKeyboardLayout::ModifierKeySymbol;

  for (unsigned int row = 0; row < Rows; ++row)
  {
    for (unsigned int column = 0; column < Columns; ++column)
    {
      // Row 2, column 5 gives 100 + 40 + 5 = 145.
      const int id = static_cast<int>(ControlCharFirst + row * Columns + column);
      const std::string key = layout.GetCharAt(row, column, modifiers);
      SetLabelOfControls(id, key);
      // Positions the layout leaves empty are hidden, so they cannot be pressed.
      SetControlVisible(id, !key.empty());
    }
  }
}

void CGUIDialogKeyboardGeneric::SetControlVisible(int controlId, bool visible)
{
  CGUIMessage message(visible ? GuiMsgVisible : GuiMsgHidden, GetID(), controlId);
  OnMessage(message);
}

void CGUIDialogKeyboardGeneric::SetLabelOfControls(int controlId, const std::string& label)
{
  CGUIMessage message(GuiMsgLabelSet, GetID(), controlId);
  message.SetLabel(label);
  // Goes to each direct child with this id and to each group, which may hold one deeper down. It
  // does not stop at the first that takes it, so controls sharing an id all get the label.
  for (CGUIControl* child : m_children)
  {
    if (child->GetID() == controlId || child->IsGroup())
      child->OnMessage(message);
  }
}

// 0 starts over for a changed code, a positive value turns to the next page and a negative one to
// the previous page.
void CGUIDialogKeyboardGeneric::ChangeWordList(int direction)
{
  if (m_codingtable == nullptr)
    return;
  if (direction == 0)
  {
    m_listPosition = 0;
    m_words.clear();
    m_codingtable->RequestCandidatePage(m_hzcode, true);
    // Draws the emptied list, so that words of the old code do not stay on screen until the answer
    // arrives.
    ShowWordList(0);
    return;
  }
  ShowWordList(direction);
  // Asks for more of the same code once the page reaches the last known word: with 20 words,
  // position 12 and 8 shown, 12 + 8 is 20. The answer is appended in OnMessage.
  if (direction > 0 && m_listPosition + m_listCount == static_cast<int>(m_words.size()))
    m_codingtable->RequestCandidatePage(m_hzcode, false);
}

float CGUIDialogKeyboardGeneric::TextWidth(const std::wstring& text) const
{
  // Without a font every width is 0, and MaxCandidatesShown alone limits the page.
  if (m_listFont == nullptr)
    return 0.0f;
  StyledText styled(text.begin(), text.end());
  return m_listFont->GetTextWidth(styled);
}

void CGUIDialogKeyboardGeneric::ShowWordList(int direction)
{
  CScopedLock lock(m_listSection);
  CGraphicContext::GetInstance().SetScalingResolution(GetSkinResolution(), true);
  // Room for both arrows is set aside even when they are not drawn, so a page cannot become too
  // wide once they are added.
  const float angles = TextWidth(L"<") + TextWidth(L">");
  const float space = TextWidth(L" ");
  const float numberWidth = TextWidth(L"1") + TextWidth(L".");
  const int count = static_cast<int>(m_words.size());
  float width = angles;
  std::wstring list;

  auto appendFrom = [&](int first) {
    int shown = 0;
    for (int i = 0; first + i < count; ++i)
    {
      const float word = TextWidth(m_words[static_cast<size_t>(first + i)]);
      // The first word is taken even if it is too wide; otherwise m_listCount would be 0 and
      // paging could not get past it. With a width of 300, arrows 20, number 15, space 5 and words
      // of 60, the width grows 20, 100, 180, 260; a fourth word would need 335, so three are
      // shown.
      if ((i > 0 && word + width + numberWidth > m_listWidth) || i >= MaxCandidatesShown)
        break;
      list += static_cast<wchar_t>(L'0' + i);
      list += L'.';
      list += m_words[static_cast<size_t>(first + i)];
      list += L' ';
      width += word + numberWidth + space;
      ++shown;
    }
    m_listCount = shown;
  };

  if (direction >= 0)
  {
    if (direction > 0)
      m_listPosition += m_listCount;
    // Paging past the end returns to the first word. An empty list also ends up at 0 here.
    if (m_listPosition > count - 1)
      m_listPosition = 0;
    appendFrom(m_listPosition);
  }
  else
  {
    // Already on the first page, so the label stays as it is.
    if (m_listPosition == 0)
      return;
    int counted = 0;
    // Measures backwards from the current page to find how many words fit before it: at position 7
    // with three fitting, the page starts at 4. The text is then built forwards, and may run past
    // the old position if the start of the list was reached.
    for (int i = 1; m_listPosition - i >= 0; ++i)
    {
      const float word = TextWidth(m_words[static_cast<size_t>(m_listPosition - i)]);
      if (i > 1 && word + width + numberWidth > m_listWidth)
        break;
      width += word + numberWidth + space;
      counted = i;
      if (i >= MaxCandidatesShown)
        break;
    }
    m_listPosition -= counted;
    // The backward pass used up the width, so the forward pass needs it fresh.
    width = angles;
    appendFrom(m_listPosition);
  }

  // Each word adds a space after itself; the last one goes before the arrows are set.
  while (!list.empty() && list.back() == L' ')
    list.pop_back();
  if (m_listPosition > 0)
    list.insert(list.begin(), L'<');
  // The arrows show where more words are: at position 10 with 6 of 20 words shown, both appear.
  if (m_listPosition + m_listCount < count)
    list.push_back(L'>');
  SetLabelOfControls(ControlList, ToUtf8(list));
}
