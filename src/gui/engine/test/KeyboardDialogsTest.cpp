/*
 * Runs the CKeyboardDialogs prompts against a scripted keyboard registered as window 10103, in
 * place of a person typing. A test queues scripts, usually through Type, and calls a prompt; this
 * ends in RunInput, which plays the next script and records how it was called. The test then
 * compares the returned text, the recorded headings and hidden flags, and the notifications heard
 * by two windows. Those notifications wait in the messenger until Deliver runs, so they are
 * checked only after it.
 */
#include "gui/engine/KeyboardDialogs.h"

#include "application/lib/ApplicationMessenger.h"
#include "core/Event.h"
#include "core/PasswordHash.h"
#include "core/Variant.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/LocalizeStrings.h"
#include "gui/engine/GUIDialog.h"
#include "gui/engine/GUIKeyboard.h"
#include "gui/engine/KeyboardDialogsServices.h"
#include "gui/engine/test/WindowTestFixture.h"
#include "gui/lib/GUIMessage.h"
#include "settings/Settings.h"

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <utility>

using windowtest::WindowTest;

namespace
{

// Types a script of texts into the dialog, then confirms, cancels or waits
// for the idle time-out.
class CStandInKeyboard : public CGUIDialog, public CGUIKeyboard
{
public:
  enum class End
  {
    Confirm,
    Cancel,
    WaitForTimeout
  };
  struct Script
  {
    // Each entry is the whole text after one change, not a single key: typing ab is written as a,
    // ab.
    std::vector<std::string> typed;
    End end = End::Confirm;
    // The wait before each entry, which gives an idle time-out the chance to strike between two
    // changes.
    unsigned int gapMs = 0;
    // Runs once the keyboard is up, as an add-on or a nested prompt would.
    std::function<void()> whileShown;
  };
  // The arguments of one RunInput call, together with what IsKeyboardShown said at that moment.
  struct Shown
  {
    std::string initial, heading;
    bool hidden;
    bool keyboardShown;
  };

  // 10103 is the id under which the prompts look for their keyboard; with that window removed they
  // fail without asking.
  CStandInKeyboard() : CGUIDialog(10103, "Plain.xml") {}
  // Has to happen here, while m_cancelled still exists: an idle time-out ends in Cancel, which
  // sets that event, and the members are destroyed right after this body.
  ~CStandInKeyboard() override { StopIdleTimer(true); }

  // Plays one script from start to end on the calling thread. The caller's typed text is written
  // only when the input is confirmed; a cancel or time-out returns false and leaves it alone.
  bool RunInput(OnKeyTypedCallback callback, const std::string& initial, std::string& typed,
                const std::string& heading, bool hiddenInput) override
  {
    shown.push_back({initial, heading, hiddenInput, CKeyboardDialogs::IsKeyboardShown()});
    // A cancel left over from the previous input would otherwise end this one at its first wait.
    m_cancelled.Reset();
    // Copied, because the queue entry is popped next and whileShown may queue more scripts. An
    // empty queue counts as a cancel, so a prompt that the test did not expect returns at once and
    // does not block.
    const Script script = scripts.empty() ? Script{{}, End::Cancel, 0, nullptr} : scripts.front();
    if (!scripts.empty())
      scripts.pop_front();
    // Runs after the script has left the queue, so a prompt opened from inside takes the next
    // script and not this one again.
    if (script.whileShown)
      script.whileShown();
    std::string text = initial;
    for (const std::string& next : script.typed)
    {
      // The wait returns true when the event was set during the gap, which means that the input
      // was cancelled or timed out.
      if (m_cancelled.WaitMSec(script.gapMs))
        return false;
      text = next;
      // Reported after every change with the full text. The filter and search notifications and
      // the restart of the idle time-out hang on this call.
      callback(this, text);
    }
    if (script.end == End::WaitForTimeout)
    {
      // The 10 seconds are only a limit for a time-out that never comes. timedOut becomes true
      // just when Cancel arrived before that.
      timedOut = m_cancelled.WaitMSec(10000);
      return false;
    }
    // Also catches a cancel that came after the last text, when no further wait would notice it.
    if (script.end == End::Cancel || m_cancelled.Signaled())
      return false;
    typed = text;
    return true;
  }
  void Cancel() override { m_cancelled.Set(); }
  int GetWindowId() const override { return GetID(); }
  // Only records the text and the close flag; the running script is not affected by pushed text.
  bool SetText(const std::string& text, bool close) override
  {
    pushed.emplace_back(text, close);
    return true;
  }

  std::deque<Script> scripts;
  std::vector<Shown> shown;
  std::vector<std::pair<std::string, bool>> pushed;
  bool timedOut = false;

private:
  // Set from another thread when the idle time-out strikes, since the input's own thread is then
  // blocked waiting on it.
  CEvent m_cancelled{true, false};
};

// Hears the filter and search notifications.
class CFilteredWindow : public CGUIWindow
{
public:
  using CGUIWindow::CGUIWindow;
  bool OnMessage(CGUIMessage& message) override
  {
    // The kind of notification is the first parameter of the broadcast, so the outer message id
    // alone is not enough to recognise it.
    if (message.GetMessage() == GuiMsgNotifyAll &&
        (message.GetParam1() == GuiMsgFilterItems || message.GetParam1() == GuiMsgSearchUpdate))
    {
      std::vector<std::string> params;
      for (std::size_t i = 0; i < message.GetNumStringParams(); ++i)
        params.push_back(message.GetStringParam(i));
      heard.push_back({message.GetParam1(), message.GetSenderId(), params});
    }
    // Passed on in either case, so that recording changes nothing in how the window behaves.
    return CGUIWindow::OnMessage(message);
  }
  struct Heard
  {
    int sub, sender;
    std::vector<std::string> params;
    // Lets the tests compare whole lists with one check, so an extra, missing or reordered
    // notification fails too.
    bool operator==(const Heard&) const = default;
  };
  std::vector<Heard> heard;
};

class KeyboardDialogsTest : public WindowTest
{
protected:
  // The order matters: folders and special paths come before the settings that are read through
  // them, and the strings, messenger and dialog services are in place before the first window is
  // activated.
  void SetUp() override
  {
    WindowTest::SetUp();
    namespace fs = std::filesystem;
    const std::string root = m_folder.Folder();
    for (const char* dir : {"vrin/system", "master", "profile", "home", "temp", "strings"})
      fs::create_directories(root + dir);
    // Links the real settings definitions into the temporary tree, so that Initialize finds them
    // below the special path set next.
    fs::create_directory_symlink(fs::path(PEMTAR_DATA_DIR) / "settings",
                                 root + "vrin/system/settings");
    CSpecialPaths::SetVrinPath(root + "vrin/");
    CSpecialPaths::SetMasterProfilePath(root + "master/");
    CSpecialPaths::SetProfilePath(root + "profile/");
    CSpecialPaths::SetHomePath(root + "home/");
    CSpecialPaths::SetTempPath(root + "temp/");
    CSettings::SetComponents({});
    ASSERT_TRUE(CSettings::Get().Initialize());
    CSettings::Get().SetLoaded();

    // Holds just the strings that the prompts show. The translations are empty, so the msgid text
    // is what the tests expect as heading, for example Search for 16017.
    std::ofstream(root + "strings/strings.po") << R"(msgid ""
msgstr ""

msgctxt "#12326"
msgid "Retries"
msgstr ""

msgctxt "#12340"
msgid "New password"
msgstr ""

msgctxt "#12341"
msgid "Enter again"
msgstr ""

msgctxt "#12343"
msgid "left"
msgstr ""

msgctxt "#12344"
msgid "Differ"
msgstr ""

msgctxt "#16017"
msgid "Search"
msgstr ""

msgctxt "#16028"
msgid "Filter"
msgstr ""
)";
    ASSERT_TRUE(
        CLocalizeStrings::GetApplicationStrings().LoadPoFile(root + "strings/strings.po", true));

    m_messenger.Update([](MIVO::MESSAGING::MessengerServices& table) {
      // A queued message can outlive the sender's own object, so the messenger needs a copy on the
      // heap.
      table.copyGuiMessage = [](const CGUIMessage& message) -> void* {
        return new CGUIMessage(message);
      };
    });
    // Without the manager as receiver, Deliver would have no way to bring the queued messages to
    // the windows.
    MIVO::MESSAGING::CAppMessenger::Get().RegisterReceiver(&m_manager);
    m_dialogs.Update([this](KeyboardDialogsServices& table) {
      // Notes the two string ids and returns, so a failed confirmation does not stop the test at a
      // message box.
      table.showOK = [this](const CVariant& heading, const CVariant& text) {
        m_okShown.emplace_back(heading.asInteger(), text.asInteger());
      };
    });

    m_manager.Initialize();
    WriteWindow("Plain.xml", R"(<controls><control type="image" id="1"/></controls>)");
    m_keyboard = new CStandInKeyboard();
    m_manager.Add(m_keyboard);
    m_active = new CFilteredWindow(10000, "Plain.xml");
    m_other = new CFilteredWindow(10001, "Plain.xml");
    m_manager.Add(m_active);
    m_manager.Add(m_other);
    // Makes 10000 the active window and leaves 10001 in the background, which the difference
    // between filter and search depends on.
    m_manager.ActivateWindow(10000);
  }

  void TearDown() override
  {
    MIVO::MESSAGING::CAppMessenger::Get().Cleanup();
    CLocalizeStrings::GetApplicationStrings().RemoveAll();
    WindowTest::TearDown();
    // A failed assertion in SetUp can end it before the settings are ready, and TearDown runs even
    // then.
    if (CSettings::Get().IsInitialized())
      CSettings::Get().Uninitialize();
  }

  // The GUI thread's share of the messenger's work.
  static void Deliver() { MIVO::MESSAGING::CAppMessenger::Get().ProcessWindowMessages(); }

  // Queues one script without gaps or hook. A prompt that asks twice needs two calls, in the order
  // of the questions.
  void Type(std::vector<std::string> typed,
            CStandInKeyboard::End end = CStandInKeyboard::End::Confirm)
  {
    m_keyboard->scripts.push_back({std::move(typed), end, 0, nullptr});
  }

  CGUIWindowManager& m_manager = CGUIWindowManager::GetInstance();
  CStandInKeyboard* m_keyboard = nullptr;
  CFilteredWindow* m_active = nullptr;
  CFilteredWindow* m_other = nullptr;
  testsupport::CScopedServices<KeyboardDialogsServices> m_dialogs;
  std::vector<std::pair<int64_t, int64_t>> m_okShown;
};

TEST_F(KeyboardDialogsTest, InputHeadingsEmptyTextAndTheActiveKeyboard)
{
  struct Case
  {
    CVariant heading;
    bool allowEmpty;
    std::vector<std::string> typed;
    CStandInKeyboard::End end;
    bool result;
    std::string text;
    std::string headingShown;
  };
  using End = CStandInKeyboard::End;
  // The text starts as start in each case. A signed 16017 is looked up as a string id, while 0,
  // the unsigned 16017 and a bool show no heading. Confirming an empty text that is not allowed
  // returns false, yet the text is already emptied; a cancel keeps start although something was
  // typed.
  const Case cases[] = {
      {CVariant("Name"), false, {"a", "ab"}, End::Confirm, true, "ab", "Name"},
      {CVariant(16017), false, {"x"}, End::Confirm, true, "x", "Search"},
      {CVariant(0), false, {"x"}, End::Confirm, true, "x", ""},
      {CVariant(16017u), false, {"x"}, End::Confirm, true, "x", ""},
      {CVariant(true), false, {"x"}, End::Confirm, true, "x", ""},
      {CVariant(""), false, {""}, End::Confirm, false, "", ""},
      {CVariant(""), true, {""}, End::Confirm, true, "", ""},
      {CVariant(""), true, {"typed"}, End::Cancel, false, "start", ""},
  };
  for (const Case& c : cases)
  {
    // Cleared for each case, so that the size of 1 below proves that the prompt asked exactly
    // once.
    m_keyboard->shown.clear();
    Type(c.typed, c.end);
    std::string text = "start";
    EXPECT_EQ(CKeyboardDialogs::ShowAndGetInput(text, c.heading, c.allowEmpty, false), c.result)
        << c.headingShown << " " << c.text;
    EXPECT_EQ(text, c.text);
    ASSERT_EQ(m_keyboard->shown.size(), 1u);
    EXPECT_EQ(m_keyboard->shown[0].initial, "start");
    EXPECT_EQ(m_keyboard->shown[0].heading, c.headingShown);
    EXPECT_TRUE(m_keyboard->shown[0].keyboardShown);
    EXPECT_FALSE(CKeyboardDialogs::IsKeyboardShown());
  }
  EXPECT_FALSE(CKeyboardDialogs::PassTextToActiveKeyboard("late", true)) << "no keyboard up";
  EXPECT_TRUE(m_keyboard->pushed.empty());

  std::string password;
  Type({"s3cret"});
  EXPECT_TRUE(CKeyboardDialogs::ShowAndGetPassword(password));
  EXPECT_EQ(password, "s3cret") << "the typed text, not a hash";
  EXPECT_TRUE(m_keyboard->shown.back().hidden);
  EXPECT_EQ(m_keyboard->shown.back().heading, "New password");

  // Without a window 10103 the input fails at once and keeps the text. Verification then reports
  // cancelled and not wrong, so a missing keyboard does not look like a bad password.
  m_manager.Remove(10103);
  std::string text = "kept";
  EXPECT_FALSE(CKeyboardDialogs::ShowAndGetInput(text, true));
  EXPECT_EQ(text, "kept");
  std::string stored = CPasswordHash::Create("1");
  EXPECT_EQ(CKeyboardDialogs::ShowAndVerifyPassword(stored, "h", 0),
            CKeyboardDialogs::PasswordCancelled);
  m_manager.Add(m_keyboard);
}

TEST_F(KeyboardDialogsTest, FilterAndSearchNotifyAfterEachChangeButNeverForHiddenInput)
{
  using Heard = CFilteredWindow::Heard;
  // Three changes give three notifications, the last one for the emptied text. That one carries no
  // string at all, not one empty string, as the expected list shows.
  Type({"a", "ab", ""});
  std::string text;
  EXPECT_TRUE(CKeyboardDialogs::ShowAndGetFilterText(text, false));
  // Until the queued messages are delivered, neither window has heard anything.
  Deliver();
  EXPECT_EQ(m_keyboard->shown.back().heading, "Filter");
  const std::vector<Heard> filtered = {{GuiMsgFilterItems, 10103, {"a"}},
                                       {GuiMsgFilterItems, 10103, {"ab"}},
                                       {GuiMsgFilterItems, 10103, {}}};
  EXPECT_EQ(m_active->heard, filtered);
  EXPECT_EQ(m_other->heard, filtered) << "a filter goes to every window";

  m_active->heard.clear();
  m_other->heard.clear();
  Type({"q"});
  EXPECT_TRUE(CKeyboardDialogs::ShowAndGetFilterText(text, true));
  Deliver();
  EXPECT_EQ(m_keyboard->shown.back().heading, "Search");
  EXPECT_EQ(m_active->heard, (std::vector<Heard>{{GuiMsgSearchUpdate, 10103, {"q"}}}));
  EXPECT_TRUE(m_other->heard.empty()) << "a search goes to the active window only";

  // A password asked while a filter keyboard is up, and plain input after
  // the filter: no notification.
  m_active->heard.clear();
  std::string password;
  m_keyboard->scripts.push_back(
      {{"f"}, CStandInKeyboard::End::Confirm, 0, [&] {
         // The outer script is already out of the queue here. Pushing to the front makes the
         // password prompt take this script even if others were waiting.
         m_keyboard->scripts.push_front({{"p", "pw"}, CStandInKeyboard::End::Confirm, 0, nullptr});
         EXPECT_TRUE(CKeyboardDialogs::ShowAndGetPassword(password));
         // The inner prompt has ended by now, so its end must bring back the outer keyboard's
         // state and not simply clear it.
         EXPECT_TRUE(CKeyboardDialogs::IsKeyboardShown()) << "the filter keyboard is still up";
       }});
  EXPECT_TRUE(CKeyboardDialogs::ShowAndGetFilterText(text, false));
  Deliver();
  EXPECT_EQ(password, "pw");
  // Neither p nor pw shows up. The f is typed only after the password prompt has closed, so its
  // notification also proves that the filter resumes.
  EXPECT_EQ(m_active->heard, (std::vector<Heard>{{GuiMsgFilterItems, 10103, {"f"}}}));
  Type({"plain"});
  EXPECT_TRUE(CKeyboardDialogs::ShowAndGetInput(text, false));
  Deliver();
  // Still the one notification from before: the filter mode ended with its own prompt and did not
  // carry over to plain input.
  EXPECT_EQ(m_active->heard.size(), 1u);
}

TEST_F(KeyboardDialogsTest, TypingKeepsTheKeyboardOpenAndIdlenessClosesIt)
{
  m_keyboard->scripts.push_back(
      {{"1", "12", "123", "1234"}, CStandInKeyboard::End::Confirm, 200, [this] {
         EXPECT_TRUE(CKeyboardDialogs::PassTextToActiveKeyboard("add-on", true));
       }});
  std::string text;
  EXPECT_TRUE(CKeyboardDialogs::ShowAndGetInput(text, CVariant("h"), false, false, 600))
      << "800 ms of typing, never 600 ms idle";
  EXPECT_EQ(text, "1234");
  EXPECT_EQ(m_keyboard->pushed, (std::vector<std::pair<std::string, bool>>{{"add-on", true}}));
  EXPECT_FALSE(m_keyboard->IsIdleTimerRunning()) << "the time-out ends with its input";

  // Nothing is typed, so the 100 ms limit passes and cancels the input. If it did not, the
  // keyboard would wait out its 10 seconds and timedOut would stay false.
  Type({}, CStandInKeyboard::End::WaitForTimeout);
  EXPECT_FALSE(CKeyboardDialogs::ShowAndGetInput(text, CVariant("h"), false, false, 100));
  EXPECT_TRUE(m_keyboard->timedOut);
}

TEST_F(KeyboardDialogsTest, NewPasswordsAreConfirmedAndStoredSalted)
{
  std::string hash = "unchanged";
  // The two entries differ, so the prompt returns false, leaves the stored value as it was and
  // shows message 12344 under heading 12341.
  Type({"1234"});
  Type({"1243"});
  EXPECT_FALSE(CKeyboardDialogs::ShowAndConfirmNewPassword(hash));
  EXPECT_EQ(hash, "unchanged");
  EXPECT_EQ(m_okShown, (std::vector<std::pair<int64_t, int64_t>>{{12341, 12344}}));
  EXPECT_EQ(m_keyboard->shown[0].heading, "New password");
  EXPECT_EQ(m_keyboard->shown[1].heading, "Enter again");
  EXPECT_TRUE(m_keyboard->shown[0].hidden && m_keyboard->shown[1].hidden);

  Type({"1234"});
  Type({"1234"});
  EXPECT_TRUE(CKeyboardDialogs::ShowAndConfirmNewPassword(hash));
  // The stored form is checked by verifying, not by comparing with a fixed string, because a
  // salted hash differs from one creation to the next.
  EXPECT_TRUE(CPasswordHash::Verify(hash, "1234").matches);
  EXPECT_EQ(hash.find("1234"), std::string::npos);

  // An empty password, when allowed, is also asked twice, and it is stored as an empty string and
  // not as the hash of one.
  Type({""});
  Type({""});
  EXPECT_TRUE(CKeyboardDialogs::ShowAndConfirmNewPassword(hash, CVariant("h"), true));
  EXPECT_EQ(hash, "") << "no password";
  // One script is enough: the prompt must fail, and a second question would find the queue empty
  // and be cancelled.
  Type({""});
  EXPECT_FALSE(CKeyboardDialogs::ShowAndConfirmNewPassword(hash, CVariant("h"), false));
}

TEST_F(KeyboardDialogsTest, VerifyingAgainstEveryStoredForm)
{
  using End = CStandInKeyboard::End;
  const std::string current = CPasswordHash::Create("1234");
  struct Case
  {
    std::string stored;
    std::string entry;
    End end;
    int result;
    bool rewritten;
  };
  // The 32-digit strings are one digest in upper and lower case, and both are accepted. A correct
  // entry replaces such a digest with the current form; a wrong entry leaves it, and a value
  // already in the current form is not rewritten.
  const Case cases[] = {
      {current, "1234", End::Confirm, CKeyboardDialogs::PasswordCorrect, false},
      {current, "9999", End::Confirm, CKeyboardDialogs::PasswordWrong, false},
      {current, "1234", End::Cancel, CKeyboardDialogs::PasswordCancelled, false},
      {"817DBB620833CA83C7E023DD08E9D302", "1234", End::Confirm, CKeyboardDialogs::PasswordCorrect,
       true},
      {"81aaec388138a8a2b5d0e79943c660c6", "1234", End::Confirm, CKeyboardDialogs::PasswordCorrect,
       true},
      {"81aaec388138a8a2b5d0e79943c660c6", "4321", End::Confirm, CKeyboardDialogs::PasswordWrong,
       false},
  };
  for (const Case& c : cases)
  {
    Type({c.entry}, c.end);
    // A copy, since the call may rewrite its argument and the original is needed for the
    // comparison.
    std::string stored = c.stored;
    EXPECT_EQ(CKeyboardDialogs::ShowAndVerifyPassword(stored, "Code", 0), c.result) << c.stored;
    EXPECT_EQ(stored != c.stored, c.rewritten) << c.stored;
    if (c.rewritten)
    {
      EXPECT_TRUE(CPasswordHash::Verify(stored, "1234").matches);
      EXPECT_FALSE(CPasswordHash::IsLegacyDigest(stored));
    }
    EXPECT_TRUE(m_keyboard->shown.back().hidden);
    EXPECT_EQ(m_keyboard->shown.back().heading, "Code");
  }

  // Nothing stored: nothing is asked and nothing is set.
  const std::size_t asked = m_keyboard->shown.size();
  std::string empty;
  EXPECT_EQ(CKeyboardDialogs::ShowAndVerifyPassword(empty, "Code", 0),
            CKeyboardDialogs::PasswordNotSet);
  EXPECT_EQ(empty, "");
  EXPECT_EQ(m_keyboard->shown.size(), asked);
}

TEST_F(KeyboardDialogsTest, RetriesShowTheAttemptsLeftInTheHeading)
{
  CSettings::Get().SetInt("masterlock.maxretries", 3);
  // The number left is the limit minus the retries used, 3 - 1 = 2 in the first row. The given
  // heading is shown only with no retries used; an empty heading is replaced even then, giving 3 -
  // 0 = 3.
  const struct
  {
    std::string heading;
    int retries;
    std::string shown;
  } cases[] = {{"Code", 1, "Retries - 2 left"},
               {"Code", 0, "Code"},
               {"", 0, "Retries - 3 left"},
               {"Code", 3, "Retries - 0 left"}};
  std::string stored = CPasswordHash::Create("1");
  for (const auto& c : cases)
  {
    Type({"1"});
    // The entry is right each time, as only the heading varies. In the last row it is accepted
    // with 0 attempts left, so this call does not enforce the limit itself; that is up to its
    // caller.
    EXPECT_EQ(CKeyboardDialogs::ShowAndVerifyPassword(stored, c.heading, c.retries),
              CKeyboardDialogs::PasswordCorrect);
    EXPECT_EQ(m_keyboard->shown.back().heading, c.shown);
  }
}
} // namespace
