#include "gui/controls/GUIEditControl.h"
#include "core/DateTime.h"
#include "core/DateTimeServices.h"
#include "core/FrameClock.h"
#include "core/PasswordHash.h"
#include "gui/SkinActionServices.h"
#include "gui/controls/GUIEditControlServices.h"
#include "gui/controls/test/LabelTestFont.h"
#include "gui/engine/GUIDialog.h"
#include "gui/engine/GUIKeyboard.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "input/lib/Action.h"
#include "testsupport/MessageWindow.h"
#include "testsupport/ScopedServices.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

// A typed character travels twice: its low byte in the action id and the whole of it as the
// unicode value. For 0x4F60 the id carries only 0x60, so the field has to take the text from the
// second argument.
CAction Char(wchar_t c)
{
  return CAction(ActionTypedCharacter | (c & 0xFF), static_cast<uint16_t>(c));
}
// The codes used below are 0x08 for backspace, 0x0D for Return, 0x82 for left, 0x87 for delete,
// 0x88 for home and 0x89 for end.
CAction Key(int code)
{
  return CAction(ActionVirtualKey | code);
}
// The digit actions lie in a row from 58: digit 0 is 58, digit 2 is 60 and digit 9 is 67.
CAction Digit(int d)
{
  return CAction(58 + d);
}

// One logged message, comparable as a whole, so that a test can check a complete sequence with a
// single comparison.
struct Sent
{
  int message, sender, control, param1;
  bool operator==(const Sent&) const = default;
};

// The on-screen keyboard's stand-in: records what it was asked and answers
// with its text, confirmed or not.
class CStandInKeyboard : public CGUIDialog, public CGUIKeyboard
{
public:
  CStandInKeyboard() : CGUIDialog(10103, "") {}
  // Stops the idle timer before the base classes are torn down.
  ~CStandInKeyboard() override { StopIdleTimer(true); }
  bool RunInput(OnKeyTypedCallback, const std::string& initial, std::string& typed,
                const std::string&, bool hiddenInput) override
  {
    ++asked;
    given = initial;
    hidden = hiddenInput;
    // The answer is written even when the input is not confirmed. A field that took the text
    // without looking at the result would then show it.
    typed = answer;
    return confirm;
  }
  void Cancel() override {}
  int GetWindowId() const override { return 10103; }
  bool SetText(const std::string&, bool) override { return false; }

  int asked = 0;
  std::string given;
  bool hidden = false;
  std::string answer = "typed";
  bool confirm = true;
};

// Registers the stand-in as window 10103 for a scope.
class CScopedKeyboard
{
public:
  // The member initialiser at the end of the class has already made the keyboard when this body
  // runs.
  CScopedKeyboard() { CGUIWindowManager::GetInstance().Add(keyboard); }
  ~CScopedKeyboard()
  {
    // Taken out of the manager before it is deleted, or the manager would be left with a dangling
    // pointer.
    CGUIWindowManager::GetInstance().Remove(10103);
    delete keyboard;
  }
  // The scope owns the keyboard, and a copy would delete it a second time.
  CScopedKeyboard(const CScopedKeyboard&) = delete;
  CScopedKeyboard& operator=(const CScopedKeyboard&) = delete;
  CStandInKeyboard* keyboard = new CStandInKeyboard;
};

class GUIEditControlTest : public LabelFontTest
{
protected:
  void SetUp() override
  {
    LabelFontTest::SetUp();
    // Commands of the field end up in a list instead of being run.
    m_actions.Update([this](SkinActionServices& table) {
      table.sendMessage = [this](CGUIMessage& message, int) {
        m_commands.push_back(message.GetStringParam());
        return true;
      };
    });
    // The GUI clock only moves forward, across tests too.
    m_clock = CFrameClock::GetFrameTime() + 1000;
    CFrameClock::AdvanceFrameClock(false, true, 0.0f, m_clock);
  }

  // Returns a field with id 5 that is focused and has been processed once, so its layout is there
  // from the start. A test that counts messages clears the log after this call.
  std::unique_ptr<CGUIEditControl> Edit(const std::string& caption = "", float width = 300,
                                        int parent = 1)
  {
    CTextStyle style;
    style.font = m_font.get();
    auto edit = std::make_unique<CGUIEditControl>(parent, 5, 0, 0, width, 40, CTextureInfo(),
                                                  CTextureInfo(), style, caption);
    edit->SetFocus(true);
    Step(*edit);
    return edit;
  }

  // Processes at the current time without moving it: several calls in a row are several passes at
  // the same moment.
  void Step(CGUIControl& control)
  {
    CDirtyRegionList dirty;
    control.DoProcess(m_clock, dirty);
  }

  // Moves the GUI clock (the multi-tap stopwatch reads it) on.
  void Wait(unsigned int ms)
  {
    // Both clocks move together, so the time passed to the next process pass agrees with the one
    // the stopwatch reads.
    m_clock += ms;
    CFrameClock::AdvanceFrameClock(false, true, 0.0f, m_clock);
  }

  // This is the value the field hands out, which for the password types differs from the text it
  // displays.
  static std::string Text(const CGUIEditControl& edit) { return edit.GetLabel2(); }
  // A change of text is a click message with parameter 0. Return sends the same message with 1 and
  // is not counted.
  size_t Updates() const
  {
    size_t count = 0;
    for (const Sent& sent : m_sent)
      count += sent.message == GuiMsgClicked && sent.param1 == 0;
    return count;
  }

  // The log and the command list stand before the window and the service scope that write into
  // them, so they are destroyed after those.
  std::vector<Sent> m_sent;
  std::vector<std::string> m_commands;
  unsigned int m_clock = 0;
  // The edits' window, 1.
  testsupport::CMessageWindow m_window{
      1, [this](CGUIMessage& message) {
        // The third value is fixed at 1, the window's id, so expected entries read as message, 5,
        // 1, parameter.
        m_sent.push_back({message.GetMessage(), message.GetSenderId(), 1, message.GetParam1()});
        return true;
      }};
  testsupport::CScopedServices<SkinActionServices> m_actions;
};

TEST_F(GUIEditControlTest, TypingEditsAtTheCursor)
{
  // In "insert anywhere", a and c give "ac" with the cursor at 2, left moves it to 1, and b goes
  // in between: "abc", cursor 2. The cursor move sends nothing, so there are three updates for
  // four actions.
  const struct
  {
    const char* name;
    std::vector<CAction> actions;
    std::string text;
    unsigned int cursor;
    // Not the same as the number of changes. At the start of the text the backspace action sends
    // no update, while the backspace character does, although neither removes anything.
    size_t updates;
    // Control characters without a meaning for the field are refused, so that somebody else may
    // use them.
    bool handled = true;
  } cases[] = {
      {"characters", {Char('a'), Char('b'), Char('c')}, "abc", 3, 3},
      {"insert anywhere", {Char('a'), Char('c'), Key(0x82), Char('b')}, "abc", 2, 3},
      {"home and end", {Char('b'), Key(0x88), Char('a'), Key(0x89), Char('c')}, "abc", 3, 3},
      {"cursor actions",
       {Char('a'), Char('c'), CAction(ActionCursorLeft), Char('b'), CAction(ActionCursorRight)},
       "abc",
       3,
       3},
      {"backspace action", {Char('a'), Char('b'), CAction(ActionBackspace)}, "a", 1, 3},
      {"backspace key", {Char('a'), Char('b'), Key(0x08)}, "a", 1, 3},
      {"backspace at the start", {Char('a'), Key(0x88), CAction(ActionBackspace)}, "a", 0, 1},
      {"backspace character at the start still tells", {Char('a'), Key(0x88), Char(8)}, "a", 0, 2},
      {"delete key", {Char('a'), Char('b'), Key(0x88), Key(0x87)}, "b", 0, 3},
      {"delete character at the end", {Char('a'), Char(127)}, "a", 1, 2},
      {"tab inserts nothing", {Char('a'), Char(9)}, "a", 1, 2},
      {"text input",
       {Char('x'), Key(0x88),
        [] {
          CAction input(244);
          // Four characters in six bytes of UTF-8. The cursor ends at 4, so it counts characters
          // and not bytes, and the whole string makes a single update.
          input.SetText("\xC3\xA9t\xC3\xA9 ");
          return input;
        }()},
       "\xC3\xA9t\xC3\xA9 x",
       4,
       2},
      {"unicode character", {Char(L'\x4F60')}, "\xE4\xBD\xA0", 1, 1},
      {"control characters pass", {Char(1), Char(20)}, "", 0, 0, false},
  };
  for (const auto& c : cases)
  {
    auto edit = Edit();
    m_sent.clear();
    for (const CAction& action : c.actions)
      EXPECT_EQ(c.handled, edit->OnAction(action)) << c.name;
    EXPECT_EQ(c.text, Text(*edit)) << c.name;
    EXPECT_EQ(c.cursor, edit->GetCursorPosition()) << c.name;
    EXPECT_EQ(c.updates, Updates()) << c.name;
  }
}

// A number field just focused takes what is typed in place of its value;
// once the cursor moves or a character goes, typing edits the value.
TEST_F(GUIEditControlTest, ANumberFieldTypedIntoAfterFocusStartsAfresh)
{
  // Backspace first turns 8080 into 808, and the 1 is then appended. Home first puts the 1 in
  // front. Without either, the 2 replaces the whole value and the 7 is appended to it.
  const struct
  {
    const char* name;
    std::vector<CAction> actions;
    std::string text;
  } cases[] = {
      {"typed", {Char('2'), Char('7')}, "27"},
      {"backspace first", {Key(0x08), Char('1')}, "8081"},
      {"cursor moved first", {Key(0x88), Char('1')}, "18080"},
  };
  for (const auto& c : cases)
  {
    auto edit = Edit();
    // The fixture hands out a focused field, but the fresh start depends on gaining the focus. So
    // the focus is taken away, type and value are set, and the focus is given back.
    edit->SetFocus(false);
    edit->SetInputType(CGUIEditControl::INPUT_TYPE_NUMBER, 0);
    edit->SetLabel2("8080");
    edit->SetFocus(true);
    for (const CAction& action : c.actions)
      edit->OnAction(action);
    EXPECT_EQ(c.text, Text(*edit)) << c.name;
  }
  // A text field keeps its value and types on at the cursor.
  auto text = Edit();
  text->SetFocus(false);
  text->SetLabel2("ab");
  text->SetFocus(true);
  text->OnAction(Char('c'));
  EXPECT_EQ("abc", Text(*text));
}

// Covers the moves inside the text and past its edges, the two forms of Return, and the keys while
// a composition is open.
TEST_F(GUIEditControlTest, NavigationLeavesAtTheEdgesAndReturnTells)
{
  // At an edge the move is the control base's: the focus may leave.
  auto edit = Edit();
  edit->SetNavigateAction(ActionMoveLeft, CSkinActionList(8));
  edit->SetNavigateAction(ActionMoveRight, CSkinActionList(9));
  edit->OnAction(Char('a'));
  m_sent.clear();
  // The text is "a" with the cursor at 1. The first left only moves to 0 and sends nothing; the
  // second finds the edge and is passed on. Right goes the same way, so four moves make two
  // messages.
  EXPECT_TRUE(edit->OnAction(CAction(ActionMoveLeft)));
  EXPECT_EQ(0u, edit->GetCursorPosition());
  EXPECT_TRUE(m_sent.empty()) << "moved inside the text";
  EXPECT_TRUE(edit->OnAction(CAction(ActionMoveLeft)));
  EXPECT_TRUE(edit->OnAction(CAction(ActionMoveRight)));
  EXPECT_EQ(1u, edit->GetCursorPosition());
  EXPECT_TRUE(edit->OnAction(CAction(ActionMoveRight)));
  std::vector<int> targets;
  for (const Sent& sent : m_sent)
    targets.push_back(sent.message);
  EXPECT_EQ(2u, targets.size()) << "the two moves past the edges went to the base";

  m_sent.clear();
  // Return may arrive as a key or as character 13, and each sends the click with parameter 1.
  EXPECT_TRUE(edit->OnAction(Key(0x0D)));
  EXPECT_TRUE(edit->OnAction(Char(13)));
  EXPECT_EQ((std::vector<Sent>{{GuiMsgClicked, 5, 1, 1}, {GuiMsgClicked, 5, 1, 1}}), m_sent);

  // With a composition the keys are not the field's.
  CGUIMessage compose(GuiMsgInputTextEdit, 0, 5, 0, 0);
  compose.SetLabel("x");
  EXPECT_TRUE(edit->OnMessage(compose));
  // While a composition is open its keys belong to the input method: home is refused and the
  // cursor stays at 1.
  EXPECT_FALSE(edit->OnAction(Key(0x88)));
  EXPECT_EQ(1u, edit->GetCursorPosition());
}

TEST_F(GUIEditControlTest, ReadOnlyIgnoresTypingAndSelect)
{
  auto edit = Edit();
  edit->SetLabel2("fixed");
  edit->SetInputType(CGUIEditControl::INPUT_TYPE_READONLY, 0);
  // The keyboard is there on purpose. That it is never asked then shows that the field declined,
  // not that there was nothing to open.
  CScopedKeyboard keyboard;
  m_sent.clear();
  for (const CAction& action :
       {Char('a'), CAction(ActionBackspace), Key(0x87), Digit(2), CAction(ActionPasteClipboard)})
    EXPECT_FALSE(edit->OnAction(action));
  // Select counts as handled although nothing opens, unlike the editing actions above, which are
  // refused.
  EXPECT_TRUE(edit->OnAction(CAction(ActionSelectItem)));
  EXPECT_EQ(0, keyboard.keyboard->asked);
  EXPECT_EQ("fixed", Text(*edit));
  EXPECT_TRUE(m_sent.empty());
}

TEST_F(GUIEditControlTest, MultiTapDigits)
{
  // Each further press within the pause replaces the letter. Digit 2 runs through a, b, c, 2, A,
  // B, C and starts again, so the third press gives c, the fourth 2, the seventh C and the eighth
  // a. Another digit, or 1001 ms of waiting, settles the letter, and the next press adds a new
  // one.
  const struct
  {
    const char* name;
    // digit, then milliseconds waited before it
    std::vector<std::pair<int, unsigned>> presses;
    std::string text;
  } cases[] = {
      {"three presses", {{2, 0}, {2, 100}, {2, 100}}, "c"},
      {"four", {{2, 0}, {2, 100}, {2, 100}, {2, 100}}, "2"},
      {"seven", {{2, 0}, {2, 1}, {2, 1}, {2, 1}, {2, 1}, {2, 1}, {2, 1}}, "C"},
      {"eight", {{2, 0}, {2, 1}, {2, 1}, {2, 1}, {2, 1}, {2, 1}, {2, 1}, {2, 1}}, "a"},
      {"another digit", {{2, 0}, {3, 100}}, "ad"},
      {"a pause", {{2, 0}, {2, 1001}}, "aa"},
      {"zero", {{0, 0}, {0, 10}}, "!"},
      {"one", {{1, 0}, {1, 10}, {1, 10}, {1, 10}, {1, 10}, {1, 10}}, "\""},
      {"nine", {{9, 0}, {9, 10}, {9, 10}, {9, 10}, {9, 10}}, "9"},
  };
  for (const auto& c : cases)
  {
    auto edit = Edit();
    for (const auto& [digit, wait] : c.presses)
    {
      // The wait comes before its press, so the first entry of each row waits 0.
      Wait(wait);
      EXPECT_TRUE(edit->OnAction(Digit(digit)));
    }
    EXPECT_EQ(c.text, Text(*edit)) << c.name;
  }

  // The process pass ends a sequence after the pause.
  auto edit = Edit();
  edit->OnAction(Digit(2));
  // Just over the pause. The pass that follows ends the sequence by itself and sends one update,
  // so the next 2 adds an a instead of turning the first into b.
  Wait(1001);
  m_sent.clear();
  Step(*edit);
  EXPECT_EQ(1u, Updates());
  edit->OnAction(Digit(2));
  EXPECT_EQ("aa", Text(*edit));
}

TEST_F(GUIEditControlTest, PasswordsShowStarsButTheTappedLetter)
{
  auto edit = Edit();
  edit->SetInputType(CGUIEditControl::INPUT_TYPE_PASSWORD, 0);
  // A typed character turns into a star at once. A tapped one stays readable while it can still
  // change, so the second press of 2 shows b until the pause is over.
  edit->OnAction(Char('x'));
  edit->OnAction(Digit(2));
  edit->OnAction(Digit(2));
  EXPECT_EQ(L"*b", edit->GetDisplayedText());
  Wait(1001);
  Step(*edit);
  EXPECT_EQ(L"**", edit->GetDisplayedText());
  // The stars are only for display; the value stays as typed.
  EXPECT_EQ("xb", Text(*edit));
}

TEST_F(GUIEditControlTest, StoredPasswordFormsAndNewText)
{
  auto edit = Edit();
  edit->SetInputType(CGUIEditControl::INPUT_TYPE_PASSWORD_MD5, 0);
  const std::string stored = "900150983CD24FB0D6963F7D28E17F72";
  // A stored value is handed out unchanged as long as nobody types. Hashing it once more would
  // make it useless for checking a password.
  edit->SetLabel2(stored);
  EXPECT_EQ(stored, Text(*edit)) << "a stored value keeps verifying";
  EXPECT_EQ(stored, edit->GetDescriptionByIndex(1));
  // The first key drops the stored value, so the new password is "abc" and not the old text with
  // letters added.
  for (wchar_t c : {L'a', L'b', L'c'})
    edit->OnAction(Char(c));
  // Typed text leaves the field hashed, and in the newer form instead of the legacy digest. The
  // hash is therefore checked with Verify and not compared with a fixed string.
  const std::string handedOut = Text(*edit);
  EXPECT_FALSE(CPasswordHash::IsLegacyDigest(handedOut)) << handedOut;
  EXPECT_TRUE(CPasswordHash::Verify(handedOut, "abc").matches)
      << "typing starts from an empty field";
  EXPECT_EQ(L"***", edit->GetDisplayedText());

  auto pin = Edit();
  // For the numeric form the value counts as a stored one even after typing, so 9 followed by 8
  // leaves "8" and not "98".
  pin->SetInputType(CGUIEditControl::INPUT_TYPE_PASSWORD_NUMBER_VERIFY_NEW, 0);
  pin->SetLabel2("1234");
  pin->OnAction(Char('9'));
  EXPECT_EQ("9", Text(*pin));
  pin->OnAction(Char('8'));
  EXPECT_EQ("8", Text(*pin)) << "the numeric form stays a stored value: each key starts anew";
}

TEST_F(GUIEditControlTest, MessagesActOnlyForTheirField)
{
  auto edit = Edit();
  edit->SetInputType(CGUIEditControl::INPUT_TYPE_PASSWORD, 0);
  edit->SetLabel2("secret");

  // A message without a control id must not change the type, or one sent to all would turn a
  // password field into a plain one and show its text. An id of another field is refused as well.
  CGUIMessage typeForAll(GuiMsgSetType, 0, 0, CGUIEditControl::INPUT_TYPE_TEXT, 0);
  EXPECT_FALSE(edit->OnMessage(typeForAll));
  EXPECT_EQ(CGUIEditControl::INPUT_TYPE_PASSWORD, edit->GetInputType());
  CGUIMessage typeForOther(GuiMsgSetType, 0, 9, CGUIEditControl::INPUT_TYPE_TEXT, 0);
  EXPECT_FALSE(edit->OnMessage(typeForOther));
  CGUIMessage typeForMe(GuiMsgSetType, 0, 5, CGUIEditControl::INPUT_TYPE_NUMBER, 123);
  EXPECT_TRUE(edit->OnMessage(typeForMe));
  EXPECT_EQ(CGUIEditControl::INPUT_TYPE_NUMBER, edit->GetInputType());

  CGUIMessage askAll(GuiMsgItemSelected, 0, 0);
  // The value is filled in only for a request that names the field, so a question to all does not
  // bring out a password.
  edit->OnMessage(askAll);
  EXPECT_EQ("", askAll.GetLabel());
  CGUIMessage askMe(GuiMsgItemSelected, 0, 5);
  EXPECT_TRUE(edit->OnMessage(askMe));
  EXPECT_EQ("secret", askMe.GetLabel());

  // Text for id 0 reaches the focused field, and only that one.
  m_sent.clear();
  CGUIMessage text(GuiMsgSetText, 0, 0);
  text.SetLabel("new");
  edit->OnMessage(text);
  EXPECT_EQ("new", Text(*edit));
  EXPECT_EQ(1u, Updates());
  // The same message with a new label is sent again without focus, and the field keeps "new". A
  // message naming id 5 needs no focus.
  edit->SetFocus(false);
  text.SetLabel("other");
  edit->OnMessage(text);
  EXPECT_EQ("new", Text(*edit));
  CGUIMessage textForMe(GuiMsgSetText, 0, 5);
  textForMe.SetLabel("mine");
  edit->OnMessage(textForMe);
  EXPECT_EQ("mine", Text(*edit));

  CGUIMessage compose(GuiMsgInputTextEdit, 0, 5, 0, 0);
  compose.SetLabel("x");
  EXPECT_FALSE(edit->OnMessage(compose)) << "a composition only for the focused field";
}

// Returns true for text that is accepted, which takes three characters or more: "ab" fails and
// "abc" passes.
bool ShortIsInvalid(const std::string& text, void*)
{
  return text.size() >= 3;
}

TEST_F(GUIEditControlTest, TheValidatorMarksTheFieldAndTellsTheWindow)
{
  auto edit = Edit();
  m_sent.clear();
  // The validator runs as soon as it is set, so the empty field is invalid before anything is
  // typed.
  edit->SetInputValidation(&ShortIsInvalid);
  EXPECT_TRUE(edit->HasInvalidInput());
  EXPECT_EQ(CGUILabel::COLOR_INVALID, edit->GetLabelState());
  edit->OnAction(Char('a'));
  edit->OnAction(Char('b'));
  edit->OnAction(Char('c'));
  EXPECT_FALSE(edit->HasInvalidInput());
  EXPECT_EQ(CGUILabel::COLOR_FOCUSED, edit->GetLabelState());
  std::vector<Sent> validity;
  for (const Sent& sent : m_sent)
    if (sent.message == GuiMsgValidityChanged)
      validity.push_back(sent);
  // Only a change is told: 0 when the validator is set and 1 at the third letter. The first two
  // letters leave the field invalid and send nothing.
  EXPECT_EQ((std::vector<Sent>{{GuiMsgValidityChanged, 5, 1, 0}, {GuiMsgValidityChanged, 5, 1, 1}}),
            validity);
}

TEST_F(GUIEditControlTest, SelectOpensTheDialogOfTheType)
{
  // What the last dialog was given, in one form for the numeric dialogs and the keyboard, so that
  // all rows are checked alike.
  struct Asked
  {
    std::string dialog;
    std::string value;
    bool hidden = false;
  } asked;
  bool confirm = true;
  CScopedKeyboard keyboard;
  GUIEditControlServices dialogs;
  // Notes the text before overwriting it. The answer is written even when the dialog is cancelled,
  // so the cancelled runs show that the field throws it away.
  auto numeric = [&](const char* name, std::string& text, const char* answer) {
    asked = {name, text, false};
    text = answer;
    return confirm;
  };
  dialogs.showNumericNumber = [&](std::string& text, const std::string&, unsigned) {
    return numeric("number", text, "42");
  };
  dialogs.showNumericSeconds = [&](std::string& text, const std::string&) {
    return numeric("seconds", text, "90");
  };
  // Only the year is changed, so the result also shows whether the field gave the right month and
  // day: 2010-05-06 comes back as 2024-05-06.
  dialogs.showNumericDate = [&](SystemTime& date, const std::string&) {
    asked = {"date", CDateTime(date).GetAsDBDate(), false};
    date.wYear = 2024;
    return confirm;
  };
  dialogs.showNumericIPAddress = [&](std::string& text, const std::string&) {
    return numeric("ip", text, "10.0.0.1");
  };
  dialogs.showNumericNewPassword = [&](std::string& text) {
    return numeric("newpin", text, "1234");
  };
  // The callbacks refer to local variables, so the scope is declared after those and ends before
  // them.
  testsupport::CScopedServices<GUIEditControlServices> scope(dialogs);

  using T = CGUIEditControl;
  // A stored password is not given to the keyboard, which starts empty. An empty date and one from
  // 1999 both reach the dialog as 2000-01-01. A null result marks the row whose value is a hash
  // and cannot be listed here.
  const struct
  {
    T::INPUT_TYPE type;
    const char* start;
    const char* dialog;
    const char* value; // what the dialog was given
    bool hidden;
    const char* result;
  } cases[] = {
      {T::INPUT_TYPE_TEXT, "old", "keyboard", "old", false, "typed"},
      {T::INPUT_TYPE_PASSWORD, "old", "keyboard", "old", true, "typed"},
      {T::INPUT_TYPE_PASSWORD_MD5, "stored", "keyboard", "", true, nullptr},
      {T::INPUT_TYPE_SEARCH, "old", "keyboard", "old", false, "typed"},
      {T::INPUT_TYPE_FILTER, "old", "keyboard", "old", false, "typed"},
      {T::INPUT_TYPE_NUMBER, "7", "number", "7", false, "42"},
      {T::INPUT_TYPE_SECONDS, "7", "seconds", "7", false, "90"},
      {T::INPUT_TYPE_DATE, "", "date", "2000-01-01", false, "2024-01-01"},
      {T::INPUT_TYPE_DATE, "1999-05-05", "date", "2000-01-01", false, "2024-01-01"},
      {T::INPUT_TYPE_DATE, "2010-05-06", "date", "2010-05-06", false, "2024-05-06"},
      {T::INPUT_TYPE_IPADDRESS, "1.2.3.4", "ip", "1.2.3.4", false, "10.0.0.1"},
      {T::INPUT_TYPE_PASSWORD_NUMBER_VERIFY_NEW, "", "newpin", "", false, "1234"},
  };
  for (const auto& c : cases)
  {
    for (const bool confirmed : {true, false})
    {
      confirm = confirmed;
      keyboard.keyboard->confirm = confirmed;
      // The counter is reset for each run, since it decides below whether the keyboard was the
      // dialog that opened.
      keyboard.keyboard->asked = 0;
      asked = {};
      auto edit = Edit();
      edit->SetInputType(c.type, 0);
      edit->SetLabel2(c.start);
      // Read back from the field, because what it hands out is what a cancelled dialog has to
      // leave alone.
      const std::string before = edit->GetLabel2();
      m_sent.clear();
      EXPECT_TRUE(edit->OnAction(CAction(ActionSelectItem)));
      if (keyboard.keyboard->asked != 0)
        asked = {"keyboard", keyboard.keyboard->given, keyboard.keyboard->hidden};
      EXPECT_EQ(c.dialog, asked.dialog) << c.type;
      EXPECT_EQ(c.value, asked.value) << c.type;
      EXPECT_EQ(c.hidden, asked.hidden) << c.type;
      if (!confirmed)
      {
        EXPECT_TRUE(m_sent.empty()) << c.type << " cancelled";
        EXPECT_EQ(before, edit->GetLabel2()) << c.type << " cancelled";
        continue;
      }
      // One confirmed dialog makes one update, however long the new text is.
      EXPECT_EQ(1u, Updates()) << c.type;
      if (c.result != nullptr)
      {
        EXPECT_EQ(c.result, edit->GetLabel2()) << c.type;
      }
      else
      {
        // The hash is checked against the keyboard's answer, "typed".
        EXPECT_TRUE(CPasswordHash::Verify(edit->GetLabel2(), "typed").matches);
      }
    }
  }
}

TEST_F(GUIEditControlTest, TimeFieldsShowTheChosenTimeWithoutSeconds)
{
  DateTimeServices regional;
  // The regional format has seconds on purpose, so that "10:05" shows the field leaves them out.
  regional.getTimeFormat = [] { return std::string("HH:mm:ss"); };
  testsupport::CScopedServices<DateTimeServices> format(regional);
  std::vector<std::string> given;
  GUIEditControlServices dialogs;
  dialogs.showNumericTime = [&](SystemTime& time, const std::string&) {
    // Written without leading zeros, so the text that is no time, which reaches the dialog as
    // midnight, appears as "0:0". The 56 seconds of the other start value are not recorded.
    given.push_back(std::to_string(time.wHour) + ":" + std::to_string(time.wMinute));
    time.wHour = 10;
    time.wMinute = 5;
    return true;
  };
  testsupport::CScopedServices<GUIEditControlServices> scope(dialogs);
  for (const char* start : {"12:34:56", "not a time"})
  {
    auto edit = Edit();
    edit->SetInputType(CGUIEditControl::INPUT_TYPE_TIME, 0);
    edit->SetLabel2(start);
    EXPECT_TRUE(edit->OnAction(CAction(ActionSelectItem)));
    EXPECT_EQ("10:05", edit->GetLabel2()) << start;
  }
  EXPECT_EQ((std::vector<std::string>{"12:34", "0:0"}), given);
}

TEST_F(GUIEditControlTest, SelectChangesNothingWithoutADialog)
{
  // No keyboard window, no numeric dialog, or the keyboard dialog itself.
  for (const auto type : {CGUIEditControl::INPUT_TYPE_TEXT, CGUIEditControl::INPUT_TYPE_NUMBER})
  {
    auto edit = Edit();
    edit->SetInputType(type, 0);
    edit->SetLabel2("kept");
    m_sent.clear();
    // Select still counts as handled. The value stays and no update is sent, as there was no
    // answer to take.
    EXPECT_TRUE(edit->OnAction(CAction(ActionSelectItem)));
    EXPECT_EQ("kept", edit->GetLabel2());
    EXPECT_TRUE(m_sent.empty());
  }
  CScopedKeyboard keyboard;
  // The field's parent is the keyboard window itself, and Select there must not open the keyboard
  // from inside it.
  auto inKeyboard = Edit("", 300, 10103);
  EXPECT_TRUE(inKeyboard->OnAction(CAction(ActionSelectItem)));
  EXPECT_EQ(0, keyboard.keyboard->asked);
}

TEST_F(GUIEditControlTest, LongTextScrollsToKeepTheCursorInside)
{
  // At a width of 100 the text cannot fit, so the field has to scroll.
  auto edit = Edit("", 100);
  for (wchar_t c : std::wstring(L"the quick brown fox jumps"))
    edit->OnAction(Char(c));
  Step(*edit);
  const float clip = edit->GetClipRect().Width();
  // The cursor is drawn as a bar and takes room at the end of the text, so it is measured along
  // with it. If the clip were 90 wide and this width 250, the offset would be -160.
  const float through = Width(L"the quick brown fox jumps|");
  EXPECT_LT(edit->GetTextOffset(), 0.0f);
  EXPECT_FLOAT_EQ(clip, edit->GetTextOffset() + through) << "the cursor sticks to the right edge";

  // With the cursor at the start, the offset has to go back to exactly 0, or the first letters
  // would stay cut off.
  edit->OnAction(Key(0x88));
  Step(*edit);
  EXPECT_FLOAT_EQ(0.0f, edit->GetTextOffset()) << "home brings the start back";

  edit->OnAction(Key(0x89));
  Step(*edit);
  EXPECT_FLOAT_EQ(clip, edit->GetTextOffset() + through);
}

TEST_F(GUIEditControlTest, ShortTextBesideACaptionIsRightAligned)
{
  auto edit = Edit("Name", 300);
  edit->SetLabel2("ab");
  edit->SetFocus(false);
  Step(*edit);
  const CRect& clip = edit->GetClipRect();
  // The text area begins after the caption and a space of 5.
  EXPECT_FLOAT_EQ(Width(L"Name") + 5, clip.x1);
  EXPECT_TRUE(edit->GetLabel2Component().GetStyle().align & FONT_ALIGN_RIGHT);
  EXPECT_FLOAT_EQ(clip.x2, edit->GetLabel2Component().GetRenderRect().x2);

  auto bare = Edit("", 300);
  bare->SetLabel2("ab");
  Step(*bare);
  // Without a caption the same short text is not right aligned.
  EXPECT_FALSE(bare->GetLabel2Component().GetStyle().align & FONT_ALIGN_RIGHT);
}

} // namespace

namespace
{

// Adds drawing to the fixture above: a field with a different colour for each state, so that the
// colour of a quad tells which state it was drawn in.
class GUIEditControlDrawTest : public GUIEditControlTest
{
protected:
  // Normal text is green, focused blue and disabled grey. Unlike the fixture's other helper it
  // does not process the field, so the first call of Colours makes the first pass.
  std::unique_ptr<CGUIEditControl> Coloured()
  {
    CTextStyle style;
    style.font = m_font.get();
    style.textColor = CInfoColor(0xFF00FF00);
    style.focusedColor = CInfoColor(0xFF0000FF);
    style.disabledColor = CInfoColor(0xFF808080);
    auto edit = std::make_unique<CGUIEditControl>(1, 5, 0, 0, 300, 40, CTextureInfo(),
                                                  CTextureInfo(), style, "");
    edit->SetFocus(true);
    return edit;
  }

  // One call is one process pass followed by one render, and gives the colours of the quads in the
  // order they were drawn.
  std::vector<std::uint32_t> Colours(CGUIEditControl& edit)
  {
    Step(edit);
    return QuadColours(Drawn([&edit] { edit.Render(); }));
  }
};

TEST_F(GUIEditControlDrawTest, TheCompositionIsColouredAroundTheCursor)
{
  auto edit = Coloured();
  edit->SetLabel2("ab");
  // Home moves the cursor in front of "ab", so the composition goes in there and the text reads
  // "xyab".
  edit->OnAction(Key(0x88));
  // The last two parameters mark the converted part: from 0, one character long, so x is red and y
  // keeps the focused blue. The cursor is drawn first, and a and b take the disabled grey.
  CGUIMessage compose(GuiMsgInputTextEdit, 0, 5, 0, 1);
  compose.SetLabel("xy");
  ASSERT_TRUE(edit->OnMessage(compose));
  EXPECT_EQ(L"xyab", edit->GetDisplayedText());
  // The cursor, the converted part in red, the rest of the composition in
  // the state's colour, the text around it dimmed.
  EXPECT_EQ(
      (std::vector<std::uint32_t>{0xFF0000FF, 0xFFFF0000, 0xFF0000FF, 0xFF808080, 0xFF808080}),
      Colours(*edit));
}

TEST_F(GUIEditControlDrawTest, TheCursorBlinks)
{
  auto edit = Coloured();
  edit->SetLabel2("a");
  std::vector<bool> shown;
  // The clock stands still in this loop, so the blinking follows the number of passes and not the
  // time.
  for (int pass = 1; pass <= 64; ++pass)
  {
    const auto colours = Colours(*edit);
    // The letter and the cursor make two quads even while the cursor is hidden, because it is then
    // drawn fully transparent. Its alpha, the top byte, is what tells the two states apart.
    ASSERT_EQ(2u, colours.size());
    shown.push_back((colours[1] >> 24) != 0);
  }
  // Passes 1 to 32 and 64 show it, 33 to 63 hide it.
  for (int pass = 1; pass <= 64; ++pass)
    EXPECT_EQ(pass <= 32 || pass == 64, shown[pass - 1]) << pass;

  // Without focus the cursor's quad is left out altogether, not just made transparent.
  edit->SetFocus(false);
  const auto unfocused = Colours(*edit);
  EXPECT_EQ(1u, unfocused.size()) << "no cursor without focus";
}

} // namespace
