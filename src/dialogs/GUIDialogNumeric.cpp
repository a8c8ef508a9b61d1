/*
 * Edits one value block by block and hands it back to static calls that wait for the dialog. Each
 * ShowAnd call that opens the dialog fetches the shared window through Prepare, loads the start
 * value with SetMode, waits in RunModal and only then reads the result. Button clicks and key
 * actions meet in the same handlers, such as OnNumber, OnNext and OnOK. m_block is the block being
 * edited, and m_dirty tells that it is half typed, so that the next digit may extend it instead of
 * replacing it. FrameMove rebuilds the shown text from these fields, so the handlers leave the
 * label alone.
 */
#include "dialogs/GUIDialogNumeric.h"

#include "commands/AnnouncementManager.h"
#include "core/LocalizedStringServices.h"
#include "core/PasswordHash.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogOK.h"
#include "gui/GraphicContext.h"
#include "gui/controls/GUILabelControl.h"
#include "gui/engine/GUIControlTypes.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "input/lib/Action.h"
#include "input/lib/HiddenEntry.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <optional>

namespace
{

constexpr int ControlHeading = 1;
constexpr int ControlInput = 4;
// The ten digit buttons must keep consecutive ids in digit order: OnMessage subtracts this id to
// get the digit, so control 17 enters 7.
constexpr int ControlDigitFirst = 10;
constexpr int ControlDigitLast = 19;
constexpr int ControlPrevious = 20;
constexpr int ControlDone = 21;
constexpr int ControlNext = 22;
constexpr int ControlBackspace = 23;

// Compared in OnAction with the low byte of a virtual-key action, not with the whole action id.
constexpr int KeyBackspace = 0x08;
constexpr int KeyReturn = 0x0D;
constexpr int KeyEscape = 0x1B;
constexpr int KeyEnter = 0x65;
constexpr int KeyLeft = 0x82;
constexpr int KeyRight = 0x83;

std::string Localized(uint32_t id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(id);
}

// Empty text also passes, since all_of holds for an empty range; SetMode then reads an empty time
// as a count of 0 seconds.
bool IsDigits(const std::string& text)
{
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Century years are leap years only when 400 divides them: 2000 is one, 1900 is not.
bool IsLeapYear(unsigned int year)
{
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// The type name that OnInitWindow announces to remote clients; a mode outside the enum is
// announced as a plain keyboard.
const char* ModeName(int mode)
{
  switch (mode)
  {
    case CGUIDialogNumeric::InputTime:
      return "time";
    case CGUIDialogNumeric::InputDate:
      return "date";
    case CGUIDialogNumeric::InputIpAddress:
      return "ip";
    case CGUIDialogNumeric::InputPassword:
      return "numericpassword";
    case CGUIDialogNumeric::InputNumber:
      return "number";
    case CGUIDialogNumeric::InputTimeSeconds:
      return "seconds";
    default:
      return "keyboard";
  }
}

} // namespace

CGUIDialogNumeric::CGUIDialogNumeric() : CGUIDialog(WindowDialogNumeric, "DialogNumeric.xml")
{
  m_loadPolicy = KEEP_IN_MEMORY;
}

CGUIDialogNumeric::~CGUIDialogNumeric() = default;

void CGUIDialogNumeric::OnInitWindow()
{
  CGUIDialog::OnInitWindow();
  // The request for focus on Done holds for one opening only. It is cleared below whether or not
  // it was set, so the next caller starts without it.
  if (m_focusDoneOnOpen)
    SendMessage(GuiMsgSetfocus, ControlDone);
  m_focusDoneOnOpen = false;

  CVariant data(CVariant::VariantTypeObject);
  data["type"] = ModeName(m_mode);
  // The title is read back from the heading control, so SetHeading has to run before the dialog
  // opens, as Prepare sees to.
  const CGUIControl* heading = GetControl(ControlHeading);
  data["title"] = heading != nullptr ? heading->GetDescription() : std::string();
  // Remote clients mirror the value; a code stays here.
  data["value"] = m_mode == InputPassword ? std::string() : GetOutput();
  ANNOUNCEMENT::CAnnouncementManager::GetInstance().Announce(ANNOUNCEMENT::Input, "vrin",
                                                             "OnInputRequested", data);
}

// Pairs with the OnInputRequested announcement of OnInitWindow, so that clients learn that the
// entry has ended, whether it was accepted or not.
void CGUIDialogNumeric::OnDeinitWindow(int nextWindowID)
{
  CGUIDialog::OnDeinitWindow(nextWindowID);
  ANNOUNCEMENT::CAnnouncementManager::GetInstance().Announce(ANNOUNCEMENT::Input, "vrin",
                                                             "OnInputFinished");
}

bool CGUIDialogNumeric::OnMessage(CGUIMessage& message)
{
  switch (message.GetMessage())
  {
    case GuiMsgWindowInit:
      // The window object is reused, so the outcome of the previous request is wiped before the
      // base class handles the opening. Otherwise RunModal could report an old confirmation.
      m_bConfirmed = false;
      m_bCanceled = false;
      m_dirty = false;
      m_closedByTimer = false;
      return CGUIDialog::OnMessage(message);

    case GuiMsgClicked:
    {
      m_bConfirmed = false;
      m_bCanceled = false;
      const int control = message.GetSenderId();
      if (control >= ControlDigitFirst && control <= ControlDigitLast)
        OnNumber(static_cast<unsigned int>(control - ControlDigitFirst));
      else if (control == ControlPrevious)
        OnPrevious();
      else if (control == ControlNext)
        OnNext();
      else if (control == ControlBackspace)
        OnBackSpace();
      else if (control == ControlDone)
        OnOK();
      else
        return CGUIDialog::OnMessage(message);
      return true;
    }

    // Text sent as a message replaces the whole value through SetMode in the current mode, which
    // also returns to the first block. A first parameter above 0 accepts it at once, as Done
    // would.
    case GuiMsgSetText:
      SetMode(m_mode, message.GetLabel());
      if (message.GetParam1() > 0)
        OnOK();
      return true;

    default:
      return CGUIDialog::OnMessage(message);
  }
}

bool CGUIDialogNumeric::OnAction(const CAction& action)
{
  const int id = action.GetID();
  if (id == ActionNextItem)
    OnNext();
  else if (id == ActionPrevItem)
    OnPrevious();
  else if (id == ActionBackspace)
    OnBackSpace();
  else if (id == ActionEnter)
    OnOK();
  else if (id >= ActionNumber0 && id <= ActionNumber9)
    OnTypedNumber(static_cast<unsigned int>(id - ActionNumber0));
  else if (id >= ActionVirtualKey && id < ActionTypedCharacter)
  {
    // Only the low byte tells the key. Keys not listed here still count as handled, because the
    // method returns true after this branch.
    switch (id & 0xFF)
    {
      case KeyRight:
        OnNext();
        break;
      case KeyLeft:
        OnPrevious();
        break;
      case KeyBackspace:
        OnBackSpace();
        break;
      case KeyReturn:
      case KeyEnter:
        OnOK();
        break;
      case KeyEscape:
        OnCancel();
        break;
      default:
        break;
    }
  }
  else if (id >= ActionTypedCharacter)
  {
    // The Unicode value is preferred; an action without one falls back to the low byte of its id.
    // The codes 8, 10, 13 and 27 below are the ASCII control characters for backspace, line feed,
    // carriage return and escape.
    const unsigned int ch = action.GetUnicode() != 0 ? action.GetUnicode() : (id & 0xFF);
    if (ch >= '0' && ch <= '9')
      OnTypedNumber(ch - '0');
    else if (ch == '.')
      OnNext();
    else if (ch == 8)
      OnBackSpace();
    else if (ch == 10 || ch == 13)
      OnOK();
    else if (ch == 27)
      OnCancel();
  }
  else
    return CGUIDialog::OnAction(action);
  return true;
}

// Going back counts as a cancel, so the static callers see a refusal.
bool CGUIDialogNumeric::OnBackAction()
{
  OnCancel();
  return true;
}

void CGUIDialogNumeric::OnOK()
{
  // The flags are settled before Close(), because RunModal reads them as soon as Open() returns.
  m_bConfirmed = true;
  m_bCanceled = false;
  Close();
}

void CGUIDialogNumeric::OnCancel()
{
  m_bConfirmed = false;
  m_bCanceled = true;
  Close();
}

// A digit typed (not its button pressed): the focus goes to Done, so that
// the key that selects finishes the entry rather than pressing the digit
// button left under the focus.
void CGUIDialogNumeric::OnTypedNumber(unsigned int digit)
{
  OnNumber(digit);
  SendMessage(GuiMsgSetfocus, ControlDone);
}

void CGUIDialogNumeric::OnNumber(unsigned int digit)
{
  // Each digit restarts the countdown of an armed auto-close, so the dialog does not close itself
  // between two digits of a slow entry.
  if (m_autoCloseArmed && m_active)
  {
    m_autoCloseStarted = true;
    m_autoCloseStart = FrameTime();
  }

  SystemTime& t = m_dateTime;
  switch (m_mode)
  {
    case InputTime:
      if (m_block == 0)
      {
        if (m_dirty)
        {
          // The second hour digit is added only if the hour stays below 24: 1 then 9 gives 19, and
          // 2 then 3 gives 23. After 2, a 5 would give 25, so it replaces the hour and 5 remains.
          // Either way the minutes come next.
          t.wHour = (t.wHour < 2 || digit < 4) ? static_cast<uint16_t>(t.wHour * 10 + digit)
                                               : static_cast<uint16_t>(digit);
          m_block = 1;
          m_dirty = false;
        }
        else
        {
          t.wHour = static_cast<uint16_t>(digit);
          // No hour starts with 3 to 9, so such a digit is a whole hour and moves on at once; 0, 1
          // and 2 wait for a second digit.
          if (digit > 2)
            m_block = 1;
          else
            m_dirty = true;
        }
      }
      else if (!m_dirty)
      {
        t.wMinute = static_cast<uint16_t>(digit);
        // A first digit of 6 or more cannot be the tens of a minute, so 7 is taken as minute 07
        // and the entry wraps to the hours. 4 waits, and a following 5 makes 45.
        if (digit < 6)
          m_dirty = true;
        else
          m_block = 0;
      }
      else
      {
        t.wMinute = static_cast<uint16_t>(t.wMinute * 10 + digit);
        m_block = 0;
        m_dirty = false;
      }
      break;

    case InputTimeSeconds:
      if (m_block == 0)
      {
        // Here the hours are a duration, not a time of day: two digits are taken without an upper
        // check, so 9 then 9 gives 99 hours.
        if (m_dirty)
        {
          t.wHour = static_cast<uint16_t>(t.wHour * 10 + digit);
          m_block = 1;
          m_dirty = false;
        }
        else
        {
          t.wHour = static_cast<uint16_t>(digit);
          m_dirty = true;
        }
      }
      else if (m_block == 1)
      {
        if (m_dirty)
        {
          t.wMinute = static_cast<uint16_t>(t.wMinute * 10 + digit);
          m_block = 2;
          m_dirty = false;
        }
        else
        {
          t.wMinute = static_cast<uint16_t>(digit);
          // Minutes work as in the time mode but lead on to the seconds; the seconds wrap back to
          // the hours.
          if (digit > 5)
            m_block = 2;
          else
            m_dirty = true;
        }
      }
      else if (!m_dirty)
      {
        t.wSecond = static_cast<uint16_t>(digit);
        if (digit < 6)
          m_dirty = true;
        else
          m_block = 0;
      }
      else
      {
        t.wSecond = static_cast<uint16_t>(t.wSecond * 10 + digit);
        m_block = 0;
        m_dirty = false;
      }
      break;

    case InputDate:
      if (m_block == 0)
      {
        // Past 2 the tens digit can only be 3, which allows 30 and 31. So 3 then 1 gives 31, while
        // 3 then 5 drops the 3 and leaves day 5.
        if (!m_dirty || (t.wDay > 2 && digit > 1))
          t.wDay = static_cast<uint16_t>(digit);
        else
          t.wDay = static_cast<uint16_t>(t.wDay * 10 + digit);
        // A day above 3 can take no further digit, so the entry moves to the month; 1, 2 and 3
        // wait.
        if (t.wDay > 3)
        {
          m_block = 1;
          m_dirty = false;
        }
        else
          m_dirty = true;
      }
      else if (m_block == 1)
      {
        // Only 10, 11 and 12 have two digits: 1 then 2 gives 12, while 1 then 5 starts anew as
        // month 5.
        if (!m_dirty || digit > 2)
          t.wMonth = static_cast<uint16_t>(digit);
        else
          t.wMonth = static_cast<uint16_t>(t.wMonth * 10 + digit);
        if (t.wMonth > 1)
        {
          // The year is still to be typed, so the day is checked against the month alone and 29
          // February is let through for now.
          VerifyDate(false);
          m_block = 2;
          m_dirty = false;
        }
        else
          m_dirty = true;
      }
      else
      {
        // The year grows digit by digit while it is below 1000: 2, 20, 202, 2024. The fourth digit
        // completes it.
        if (m_dirty && t.wYear < 1000)
          t.wYear = static_cast<uint16_t>(t.wYear * 10 + digit);
        else
          t.wYear = static_cast<uint16_t>(digit);
        if (t.wYear > 1000)
        {
          // With the year known, 29 February falls to 28 unless it is a leap year. The entry then
          // wraps to the day.
          VerifyDate(true);
          m_block = 0;
          m_dirty = false;
        }
        else
          m_dirty = true;
      }
      break;

    case InputIpAddress:
      HandleInputIP(digit);
      break;

    case InputPassword:
    case InputNumber:
      // The value the dialog opened with is replaced by the first digit,
      // not extended: "8080" and a typed "27080" make 27080.
      if (m_replaceNumber)
        m_number.clear();
      m_replaceNumber = false;
      m_number += static_cast<char>('0' + digit);
      break;

    default:
      break;
  }
}

// Puts a digit into the octet that m_block selects. The four octets form a ring, so finishing the
// last one leads back to the first.
void CGUIDialogNumeric::HandleInputIP(unsigned int digit)
{
  uint8_t& octet = m_ip[m_block];
  // Held below 256: a digit that would pass it starts the octet anew.
  if (m_dirty && octet * 10u + digit <= 255u)
    octet = static_cast<uint8_t>(octet * 10 + digit);
  else
    octet = static_cast<uint8_t>(digit);

  // Above 25 another digit would always pass 255, since 26 would become at least 260, so the octet
  // is complete. 1, 19, 192 moves on at 192, while 25 waits because 250 to 255 are possible. A
  // typed 0 that leaves the octet at 0 is complete as well.
  if (octet > 25 || (octet == 0 && digit == 0))
  {
    m_block = (m_block + 1) % 4;
    m_dirty = false;
  }
  else
    m_dirty = true;
}

// Pulls the day and month back to a date that exists instead of refusing the entry. With checkYear
// false, February keeps up to 29 days, because the year may not be final.
void CGUIDialogNumeric::VerifyDate(bool checkYear)
{
  SystemTime& t = m_dateTime;
  // Zeros are lifted to 1 first, so the month tests below see a real month.
  if (t.wDay == 0)
    t.wDay = 1;
  if (t.wMonth == 0)
    t.wMonth = 1;
  if (t.wDay == 31 && (t.wMonth == 4 || t.wMonth == 6 || t.wMonth == 9 || t.wMonth == 11))
    t.wDay = 30;
  // Day 31 in February becomes 29, then 28 if the year is checked and is not a leap year: 2023
  // gives 28, 2024 keeps 29.
  if (t.wMonth == 2 && t.wDay > 28)
  {
    t.wDay = 29;
    if (checkYear && !IsLeapYear(t.wYear))
      t.wDay = 28;
  }
}

void CGUIDialogNumeric::OnNext()
{
  // An address may not begin with 0, so the first octet cannot be left this way while it is 0.
  if (m_mode == InputIpAddress && m_block == 0 && m_ip[0] == 0)
    return;
  // Stepping forward stops at the last block rather than wrapping, unlike the advance after a
  // completed block. Number and code entries have m_lastblock 0 and stay where they are.
  if (m_block < m_lastblock)
    ++m_block;
  m_dirty = false;
  // Stepping on can leave a half-typed or zero day or month behind, so the date is corrected here
  // as well. The year counts once its block is reached.
  if (m_mode == InputDate)
    VerifyDate(m_block == 2);
}

void CGUIDialogNumeric::OnPrevious()
{
  // The block is entered afresh: the next digit replaces its value instead of extending it.
  m_dirty = false;
  if (m_block > 0)
    --m_block;
}

void CGUIDialogNumeric::OnBackSpace()
{
  // With nothing typed in this block yet, backspace only steps back and erases nothing. Numbers
  // and codes stay in block 0, so they pass on to the switch.
  if (!m_dirty && m_block > 0)
  {
    --m_block;
    return;
  }

  SystemTime& t = m_dateTime;
  // A zero value steps back a block instead.
  auto shrink = [this](uint16_t& value, unsigned int previousBlock) {
    // Integer division drops the last digit: minute 45 becomes 4, then 0, and the next backspace
    // returns to the block before.
    if (value != 0)
      value = static_cast<uint16_t>(value / 10);
    else
    {
      m_block = previousBlock;
      m_dirty = false;
    }
  };

  switch (m_mode)
  {
    case InputPassword:
    case InputNumber:
      // Once edited, the opening number counts as the user's own, so the next digit is appended:
      // 8080, a backspace and a 5 make 8085.
      m_replaceNumber = false;
      if (!m_number.empty())
        m_number.pop_back();
      break;

    case InputIpAddress:
      if (m_ip[m_block] != 0)
        m_ip[m_block] = static_cast<uint8_t>(m_ip[m_block] / 10);
      else if (m_block > 0)
      {
        --m_block;
        m_dirty = false;
      }
      break;

    case InputTime:
    case InputTimeSeconds:
      // The first block has none before it, so the hour just shrinks towards 0.
      if (m_block == 0)
        t.wHour = static_cast<uint16_t>(t.wHour / 10);
      else if (m_block == 1)
        shrink(t.wMinute, 0);
      else
        shrink(t.wSecond, 0);
      break;

    case InputDate:
      if (m_block == 0)
        t.wDay = static_cast<uint16_t>(t.wDay / 10);
      else if (m_block == 1)
        shrink(t.wMonth, 0);
      else
        shrink(t.wYear, 1);
      break;

    default:
      break;
  }
}

void CGUIDialogNumeric::FrameMove()
{
  // The skin may lack this control or give the id to another type, so the text is set only on a
  // real label.
  auto* label = dynamic_cast<CGUILabelControl*>(GetControl(ControlInput));
  if (label != nullptr && label->GetControlType() == GuiControlLabel)
  {
    unsigned int start = 0;
    unsigned int end = 0;
    label->SetLabel(GetDisplayText(start, end));
    label->SetHighlight(start, end);
  }
  CGUIDialog::FrameMove();
}

// Builds the text with blocks of fixed width, so the highlight follows from m_block alone. The end
// is exclusive, and numbers and codes highlight nothing.
std::string CGUIDialogNumeric::GetDisplayText(unsigned int& highlightStart,
                                              unsigned int& highlightEnd) const
{
  const SystemTime& t = m_dateTime;
  highlightStart = 0;
  highlightEnd = 0;
  switch (m_mode)
  {
    case InputTime:
      // Two characters and a separator make three per block: in 14:05 the minutes run from 3 to 5.
      highlightStart = 3 * m_block;
      highlightEnd = highlightStart + 2;
      return TextUtils::Format("%2d:%02d", t.wHour, t.wMinute);
    case InputTimeSeconds:
      highlightStart = 3 * m_block;
      highlightEnd = highlightStart + 2;
      return TextUtils::Format("%2d:%02d:%02d", t.wHour, t.wMinute, t.wSecond);
    case InputDate:
      highlightStart = 3 * m_block;
      // The year is four characters wide, so it runs from 6 to 10.
      highlightEnd = m_block == 2 ? 10 : highlightStart + 2;
      return TextUtils::Format("%2d/%2d/%4d", t.wDay, t.wMonth, t.wYear);
    case InputIpAddress:
      // Three characters and a dot make four per octet: the third octet runs from 8 to 11.
      highlightStart = 4 * m_block;
      highlightEnd = highlightStart + 3;
      return TextUtils::Format("%3d.%3d.%3d.%3d", m_ip[0], m_ip[1], m_ip[2], m_ip[3]);
    case InputPassword:
      return std::string(m_number.size(), '*');
    case InputNumber:
      return m_number;
    default:
      return {};
  }
}

// The value as handed to callers, without the padding spaces of GetDisplayText. In password mode
// this is the plain code, so callers have to keep it from being shown.
std::string CGUIDialogNumeric::GetOutput() const
{
  const SystemTime& t = m_dateTime;
  switch (m_mode)
  {
    case InputTime:
      return TextUtils::Format("%i:%02i", t.wHour, t.wMinute);
    case InputTimeSeconds:
      return TextUtils::Format("%i:%02i:%02i", t.wHour, t.wMinute, t.wSecond);
    case InputDate:
      return TextUtils::Format("%02i/%02i/%04i", t.wDay, t.wMonth, t.wYear);
    case InputIpAddress:
      return TextUtils::Format("%d.%d.%d.%d", m_ip[0], m_ip[1], m_ip[2], m_ip[3]);
    case InputPassword:
    case InputNumber:
      return m_number;
    default:
      return {};
  }
}

// Shared start of both SetMode forms. The dialog object outlives a request, so the editing state
// of the last one has to be reset here.
void CGUIDialogNumeric::SetModeCommon(int mode)
{
  m_mode = mode;
  m_block = 0;
  m_lastblock = 0;
  // A half-typed block of the value before would take the next digit.
  m_dirty = false;
  m_replaceNumber = false;
}

void CGUIDialogNumeric::SetMode(int mode, const SystemTime& initial)
{
  SetModeCommon(mode);
  // The other modes have no use for a time; for them only the mode and the editing state change.
  if (mode != InputTime && mode != InputTimeSeconds && mode != InputDate)
    return;
  m_dateTime = initial;
  m_lastblock = mode == InputTime ? 1 : 2;
}

void CGUIDialogNumeric::SetMode(int mode, const std::string& initial)
{
  SetModeCommon(mode);
  if (mode == InputTime || mode == InputTimeSeconds || mode == InputDate)
  {
    CDateTime dateTime;
    if (mode == InputDate)
    {
      std::string date = initial;
      // Slashes become dots so that a date in the form GetOutput writes reaches SetFromDBDate with
      // a single kind of separator.
      std::replace(date.begin(), date.end(), '/', '.');
      dateTime.SetFromDBDate(date);
    }
    else if (IsDigits(initial))
    {
      // strtoll holds an over-long count at its limit instead of throwing.
      const time_t seconds = static_cast<time_t>(std::strtoll(initial.c_str(), nullptr, 10));
      dateTime = CDateTime(seconds);
    }
    else
    {
      std::string text = initial;
      // Up to five characters are minutes and seconds here, not hours and minutes: 05:30 becomes
      // 00:05:30.
      if (mode == InputTimeSeconds && text.size() <= 5)
        text = "00:" + text;
      dateTime.SetFromDBTime(text);
    }
    SystemTime parsed;
    // The result is parsed into a local first, so text that is no valid date or time does not
    // overwrite m_dateTime.
    if (dateTime.IsValid() && dateTime.GetAsSystemTime(parsed))
    {
      m_dateTime = parsed;
      m_lastblock = mode == InputTime ? 1 : 2;
    }
  }
  else if (mode == InputIpAddress)
  {
    m_lastblock = 3;
    const std::vector<std::string> parts = TextUtils::Split(initial, '.');
    if (parts.size() != 4)
      return;
    for (size_t i = 0; i < 4; ++i)
    {
      if (parts[i].size() > 3)
        break;
      // A part above 255 is held at 255 rather than wrapped.
      m_ip[i] = static_cast<uint8_t>(std::min(std::max(std::atoi(parts[i].c_str()), 0), 255));
    }
  }
  else if (mode == InputNumber || mode == InputPassword)
  {
    m_number = initial;
    // Only a number given by the caller is replaced by the first digit; an opening code is
    // extended.
    m_replaceNumber = mode == InputNumber && !initial.empty();
  }
}

void CGUIDialogNumeric::SetHeading(const std::string& heading)
{
  // The heading is set before the window opens, so the controls are initialised first for the
  // label message to reach.
  Initialize();
  CGUIMessage message(GuiMsgLabelSet, GetID(), ControlHeading);
  message.SetLabel(heading);
  OnMessage(message);
}

// Returns null when the window is not found; each caller then gives up without opening anything.
CGUIDialogNumeric* CGUIDialogNumeric::Prepare(const std::string& heading)
{
  auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogNumeric>(WindowDialogNumeric);
  if (dialog != nullptr)
    dialog->SetHeading(heading);
  return dialog;
}

bool CGUIDialogNumeric::RunModal()
{
  // Declared outside the condition so that, in password mode, the object lives until this method
  // returns and thus spans the whole of Open().
  std::optional<CHiddenEntry> hidden;
  if (m_mode == InputPassword)
    hidden.emplace();
  Open();
  return m_bConfirmed && !m_bCanceled;
}

bool CGUIDialogNumeric::ShowAndGetTime(SystemTime& time, const std::string& heading)
{
  CGUIDialogNumeric* dialog = Prepare(heading);
  if (dialog == nullptr)
    return false;
  // The mode is set before opening, since OnInitWindow announces both mode and value. The caller's
  // time is written only after acceptance.
  dialog->SetMode(InputTime, time);
  if (!dialog->RunModal())
    return false;
  time = dialog->GetOutputTime();
  return true;
}

bool CGUIDialogNumeric::ShowAndGetDate(SystemTime& date, const std::string& heading)
{
  CGUIDialogNumeric* dialog = Prepare(heading);
  if (dialog == nullptr)
    return false;
  dialog->SetMode(InputDate, date);
  if (!dialog->RunModal())
    return false;
  date = dialog->GetOutputTime();
  return true;
}

bool CGUIDialogNumeric::ShowAndGetSeconds(std::string& timeString, const std::string& heading)
{
  CGUIDialogNumeric* dialog = Prepare(heading);
  if (dialog == nullptr)
    return false;
  const int seconds = std::max(TextUtils::TimeStringToSeconds(timeString), 0);
  SystemTime time;
  // The hour field is 16 bits wide; more hours than that are held at its top.
  time.wHour = static_cast<uint16_t>(std::min(seconds / 3600, 0xFFFF));
  // 3725 seconds split into 1 hour, 2 minutes and 5 seconds; the sum after the entry is the
  // reverse. A negative count was raised to 0 above.
  time.wMinute = static_cast<uint16_t>((seconds % 3600) / 60);
  time.wSecond = static_cast<uint16_t>(seconds % 60);
  dialog->SetMode(InputTimeSeconds, time);
  if (!dialog->RunModal())
    return false;
  const SystemTime result = dialog->GetOutputTime();
  timeString = TextUtils::SecondsToTimeString(static_cast<long>(result.wHour) * 3600 +
                                              result.wMinute * 60 + result.wSecond);
  return true;
}

bool CGUIDialogNumeric::ShowAndGetIPAddress(std::string& ipAddress, const std::string& heading)
{
  CGUIDialogNumeric* dialog = Prepare(heading);
  if (dialog == nullptr)
    return false;
  dialog->SetMode(InputIpAddress, ipAddress);
  if (!dialog->RunModal())
    return false;
  ipAddress = dialog->GetOutput();
  return true;
}

bool CGUIDialogNumeric::ShowAndGetNumber(std::string& number, const std::string& heading,
                                         unsigned int autoCloseMs, bool begunByTyping)
{
  CGUIDialogNumeric* dialog = Prepare(heading);
  if (dialog == nullptr)
    return false;
  dialog->SetMode(InputNumber, number);
  dialog->m_focusDoneOnOpen = begunByTyping;
  if (autoCloseMs != 0)
    dialog->SetAutoClose(autoCloseMs);
  const bool accepted = dialog->RunModal();
  // A timeout confirms nothing, so it is told apart from a cancel here and its digits are kept. A
  // cancel leaves number untouched.
  if (!accepted && !dialog->IsAutoClosed())
    return false;
  number = dialog->GetOutput();
  return true;
}

bool CGUIDialogNumeric::ShowAndVerifyInput(std::string& value, const std::string& heading,
                                           bool verify)
{
  CGUIDialogNumeric* dialog = Prepare(heading);
  if (dialog == nullptr)
  {
    value.clear();
    return false;
  }
  // When verifying, value holds the stored form and not a code, so the entry starts blank.
  dialog->SetMode(InputPassword, verify ? std::string() : value);
  const bool accepted = dialog->RunModal();
  // Copied out before m_number is cleared, and cleared before the first return, so a cancelled
  // code goes too.
  std::string code = dialog->GetOutput();
  // The code does not outlive the request.
  dialog->m_number.clear();
  if (!accepted)
  {
    value.clear();
    return false;
  }
  if (!verify)
  {
    value = CPasswordHash::Create(code);
    return true;
  }
  const CPasswordHash::Verification verification = CPasswordHash::Verify(value, code);
  if (verification.matches && verification.rewrite)
  {
    // An empty result from Create leaves the old stored form in place, so a correct code never
    // wipes it.
    std::string current = CPasswordHash::Create(code);
    if (!current.empty())
      value = std::move(current);
  }
  return verification.matches;
}

int CGUIDialogNumeric::ShowAndVerifyPassword(std::string& stored, const std::string& heading,
                                             int retries)
{
  std::string title = heading;
  // With retries left the title carries the count between two localized texts; at 0 or below the
  // plain heading is used.
  if (retries > 0)
    title = TextUtils::Format("%s. %s %i %s", heading.c_str(), Localized(12342).c_str(), retries,
                              Localized(12343).c_str());
  // Works on a copy because ShowAndVerifyInput empties its value on a cancel; stored changes only
  // after a match.
  std::string copy = stored;
  if (ShowAndVerifyInput(copy, title, true))
  {
    stored = std::move(copy);
    return 0;
  }
  // Told apart by the flags, since an empty stored form is wrong, not cancelled.
  const auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogNumeric>(
      WindowDialogNumeric);
  // The flags keep their state after the dialog closes. Confirmed without a match means a wrong
  // code, 1; a cancel or a window not found gives -1.
  return dialog != nullptr && dialog->IsConfirmed() && !dialog->IsCanceled() ? 1 : -1;
}

bool CGUIDialogNumeric::ShowAndVerifyNewPassword(std::string& newHash)
{
  std::string first;
  if (!ShowAndVerifyInput(first, Localized(12340), false))
  {
    CGUIDialogOK::ShowAndGetInput(CVariant(12357), CVariant(12358));
    return false;
  }
  // An empty stored form means that no code was set, so there is nothing to repeat and newHash
  // stays as it was.
  if (first.empty())
    return false;
  // The second entry is verified against the stored form of the first, so the two plain codes are
  // never compared directly. The copy keeps first intact if that entry is cancelled.
  std::string check = first;
  if (!ShowAndVerifyInput(check, Localized(12341), true))
  {
    CGUIDialogOK::ShowAndGetInput(CVariant(12357), CVariant(12344));
    return false;
  }
  newHash = first;
  return true;
}
