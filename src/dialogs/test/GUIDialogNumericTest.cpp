// The numeric dialog on real controls: digits move through the blocks of
// each mode as typed, the date rules agree with python3's calendar, and the
// entry points hand back values and stored code forms.

#include "dialogs/GUIDialogNumeric.h"
#include "commands/AnnouncementManager.h"
#include "core/MD5.h"
#include "core/PasswordHash.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogOK.h"
#include "dialogs/test/DialogTestFixture.h"

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using dialogtest::DialogTest;

// The tests drive the numeric dialog by actions rather than by clicks on digit buttons, so the
// body needs only a few labels and buttons to load with, and the focus starts on 21.
const char* const NumericBody = R"(<defaultcontrol>21</defaultcontrol><controls>
    <control type="label" id="1"><width>400</width><height>40</height></control>
    <control type="label" id="4"><width>400</width><height>40</height></control>
    <control type="button" id="20"><width>100</width><height>40</height></control>
    <control type="button" id="21"><width>100</width><height>40</height></control>
    <control type="button" id="22"><width>100</width><height>40</height></control>
    <control type="button" id="23"><width>100</width><height>40</height></control>
  </controls>)";

// Labels 1 and 2 are read back as what the box said, and button 10 is the one the new-code test
// clicks to close it.
const char* const OkBody = R"(<defaultcontrol>10</defaultcontrol><controls>
    <control type="label" id="1"><width>400</width><height>40</height></control>
    <control type="label" id="2"><width>400</width><height>40</height></control>
    <control type="label" id="3"><width>400</width><height>40</height></control>
    <control type="label" id="4"><width>400</width><height>40</height></control>
    <control type="button" id="10"><width>200</width><height>40</height></control>
  </controls>)";

// What the input bus carried, in order.
class CInputListener : public ANNOUNCEMENT::IAnnouncer
{
public:
  // Registration hands the manager a raw pointer to this object, so the destructor must take it
  // back. A listener can therefore live on a test's stack and hears only what is sent while it
  // exists.
  CInputListener() { ANNOUNCEMENT::CAnnouncementManager::GetInstance().AddAnnouncer(this); }
  ~CInputListener() override
  {
    ANNOUNCEMENT::CAnnouncementManager::GetInstance().RemoveAnnouncer(this);
  }
  void Announce(ANNOUNCEMENT::AnnouncementFlag flag, const std::string& sender,
                const std::string& message, const CVariant& data) override
  {
    // Other announcements are dropped, so a test can compare the whole list of messages exactly.
    if (flag != ANNOUNCEMENT::Input || sender != "vrin")
      return;
    messages.push_back(message);
    // The parameter hides the member of the same name, hence this->. Both vectors grow together,
    // so data[i] always belongs to messages[i].
    this->data.push_back(data);
  }
  std::vector<std::string> messages;
  std::vector<CVariant> data;
};

class NumericTest : public DialogTest
{
protected:
  void SetUp() override
  {
    DialogTest::SetUp();
    // The window files are written before the dialogs are added, so they are in place whenever a
    // dialog comes to load its controls.
    WriteWindow("DialogNumeric.xml", NumericBody);
    WriteWindow("DialogOK.xml", OkBody);
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    // The pointer is kept for the tests to query the dialog; the fixture itself never deletes it.
    manager.Add(m_numeric = new CGUIDialogNumeric());
    manager.Add(m_ok = new CGUIDialogOK());
  }

  // Opens the dialog and returns at once, where the static entry points wait for an answer. A test
  // can then set modes, type and read the output on the one open dialog.
  void OpenInPlace()
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    m_numeric->Initialize();
    m_numeric->Open_Internal(false, "");
  }

  // '>' next, '<' previous, 'b' backspace, digits as number actions.
  void Type(const std::string& keys)
  {
    // A digit becomes an offset from the action for 0, so '7' sends ActionNumber0 + 7. Any other
    // character would be turned into an unrelated action, so keys may hold only digits and the
    // three marks.
    for (char key : keys)
    {
      if (key == '>')
        Act(WindowDialogNumeric, ActionNextItem);
      else if (key == '<')
        Act(WindowDialogNumeric, ActionPrevItem);
      else if (key == 'b')
        Act(WindowDialogNumeric, ActionBackspace);
      else
        Act(WindowDialogNumeric, ActionNumber0 + (key - '0'));
    }
  }

  // Joins the text and its highlighted range so that one comparison checks both. The end is
  // exclusive: in " 5:00|3-5" the highlight covers positions 3 and 4, the minutes.
  std::string Display()
  {
    unsigned int start = 0;
    unsigned int end = 0;
    const std::string text = m_numeric->GetDisplayText(start, end);
    return text + "|" + std::to_string(start) + "-" + std::to_string(end);
  }

  // Runs an entry point with keys typed once the dialog shows; "ok" ends
  // with done, "" leaves the closing to the dialog, anything else cancels.
  template<class Entry>
  auto Drive(Entry entry, const std::string& keys, const std::string& end = "ok")
  {
    bool typed = false;
    // The entry point does not return until the dialog has closed, so the keys have to come from
    // inside its frames. The hook runs on every frame and waits until the dialog is both open and
    // processed once.
    m_frames.onFrame = [&, this](int) {
      if (typed || !m_numeric->IsDialogRunning() || !m_numeric->HasProcessed())
        return;
      // Set before typing, so that a frame drawn while a key is handled could not type the keys a
      // second time.
      typed = true;
      Type(keys);
      if (end == "ok")
        Act(WindowDialogNumeric, ActionEnter);
      else if (!end.empty())
        Act(WindowDialogNumeric, ActionPreviousMenu);
    };
    auto result = entry();
    // The hook refers to locals of this call and must be gone before they are.
    m_frames.onFrame = nullptr;
    return result;
  }

  CGUIDialogNumeric* m_numeric = nullptr;
  CGUIDialogOK* m_ok = nullptr;
};

// Runs each row on the same open dialog: SetMode loads the start text, the keys are typed, and
// then both the displayed text and the output are compared, since they differ in padding.
TEST_F(NumericTest, DigitsFillTheBlocksOfEachMode)
{
  // One typing session: what the dialog starts from, what is typed and what must come of it.
  struct Case
  {
    int mode;
    const char* start;
    const char* keys;
    const char* display; // text|highlight
    const char* output;
  };
  const std::vector<Case> cases = {
      // Time: a first hour digit above 2 completes the hour; 2 then 5 is 5.
      {CGUIDialogNumeric::InputTime, "0", "25", " 5:00|3-5", "5:00"},
      {CGUIDialogNumeric::InputTime, "0", "7", " 7:00|3-5", "7:00"},
      {CGUIDialogNumeric::InputTime, "0", "23", "23:00|3-5", "23:00"},
      {CGUIDialogNumeric::InputTime, "0", "126", "12:06|0-2", "12:06"},
      {CGUIDialogNumeric::InputTime, "0", "129", "12:09|0-2", "12:09"},
      {CGUIDialogNumeric::InputTime, "0", "0830", " 8:30|0-2", "8:30"},
      {CGUIDialogNumeric::InputTime, "0", "08305", " 5:30|3-5", "5:30"},
      {CGUIDialogNumeric::InputTime, "0", "12>b", "12:00|0-2", "12:00"},
      // Time with seconds from a start text of minutes and seconds.
      {CGUIDialogNumeric::InputTimeSeconds, "05:30", "", " 0:05:30|0-2", "0:05:30"},
      {CGUIDialogNumeric::InputTimeSeconds, "05:30", ">>4", " 0:05:04|6-8", "0:05:04"},
      {CGUIDialogNumeric::InputTimeSeconds, "05:30", ">>4b", " 0:05:00|6-8", "0:05:00"},
      {CGUIDialogNumeric::InputTimeSeconds, "05:30", "1277", "12:07:07|0-2", "12:07:07"},
      // Date: day 3 then 5 is day 5; month 1 then 3 is month 3.
      {CGUIDialogNumeric::InputDate, "01/01/2000", "35", " 5/ 1/2000|3-5", "05/01/2000"},
      {CGUIDialogNumeric::InputDate, "01/01/2000", "0513", " 5/ 3/2000|6-10", "05/03/2000"},
      {CGUIDialogNumeric::InputDate, "01/01/2000", "314", "30/ 4/2000|6-10", "30/04/2000"},
      {CGUIDialogNumeric::InputDate, "01/01/2000", ">>", " 1/ 1/2000|6-10", "01/01/2000"},
      // IP address: an octet never passes 255.
      {CGUIDialogNumeric::InputIpAddress, "0.0.0.0", "255", "255.  0.  0.  0|4-7", "255.0.0.0"},
      {CGUIDialogNumeric::InputIpAddress, "0.0.0.0", "256", "  6.  0.  0.  0|0-3", "6.0.0.0"},
      {CGUIDialogNumeric::InputIpAddress, "0.0.0.0", "0", "  0.  0.  0.  0|4-7", "0.0.0.0"},
      {CGUIDialogNumeric::InputIpAddress, "0.0.0.0", ">", "  0.  0.  0.  0|0-3", "0.0.0.0"},
      {CGUIDialogNumeric::InputIpAddress, "0.0.0.0", "1>2>3>4", "  1.  2.  3.  4|12-15", "1.2.3.4"},
      {CGUIDialogNumeric::InputIpAddress, "10.0.0.1", "b", "  1.  0.  0.  1|0-3", "1.0.0.1"},
      // A start text that does not parse keeps the octets before.
      {CGUIDialogNumeric::InputIpAddress, "1.2.3", "", "  1.  0.  0.  1|0-3", "1.0.0.1"},
      {CGUIDialogNumeric::InputIpAddress, "300.2.3.4", "", "255.  2.  3.  4|0-3", "255.2.3.4"},
      // Codes are shown masked; numbers as typed, whatever their length.
      {CGUIDialogNumeric::InputPassword, "", "1234", "****|0-0", "1234"},
      {CGUIDialogNumeric::InputNumber, "", "99999999999999999999b", "9999999999999999999|0-0",
       "9999999999999999999"},
  };
  OpenInPlace();
  for (const Case& c : cases)
  {
    // Starts the row afresh in its own mode. The mode, start text and keys are printed on failure
    // because the loop gives no other hint of which row it was.
    m_numeric->SetMode(c.mode, c.start);
    Type(c.keys);
    EXPECT_EQ(c.display, Display()) << c.mode << " " << c.start << " " << c.keys;
    EXPECT_EQ(c.output, m_numeric->GetOutput()) << c.mode << " " << c.start << " " << c.keys;
  }
}

// Days 29-31 typed into every month of common and leap years, against
// python3's calendar.
TEST_F(NumericTest, CompletedDatesAgreeWithTheCalendar)
{
  // Prints a line of year, month and length for each month. 1900 and 2000 are both century years,
  // but only 2000 is a leap year, so the 400-year rule is tested as well as the 4-year one. The
  // script is passed to the shell in single quotes and must not contain one itself.
  const char* const script = "import calendar\n"
                             "for y in (1900, 2000, 2023, 2024):\n"
                             "  for m in range(1, 13):\n"
                             "    print(y, m, calendar.monthrange(y, m)[1])\n";
  // The deleter is pclose, so the pipe is closed also when an assertion leaves the test early.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(
      popen(("/usr/bin/python3 -c '" + std::string(script) + "'").c_str(), "r"), pclose);
  ASSERT_NE(nullptr, pipe);
  int year = 0;
  int month = 0;
  int length = 0;
  int checked = 0;
  OpenInPlace();
  // Reading stops at the first line that does not give three numbers, which includes the end of
  // the output.
  while (fscanf(pipe.get(), "%d %d %d", &year, &month, &length) == 3)
  {
    for (int day : {29, 30, 31})
    {
      // Each date is typed over the same start, so a day or month cut down for one date cannot
      // leak into the next.
      m_numeric->SetMode(CGUIDialogNumeric::InputDate, "01/01/2000");
      // Month 1 waits for a second digit; "next" completes it.
      Type(TextUtils::Format("%02d%02d%s%04d", day, month, month == 1 ? ">" : "", year));
      // Read as soon as the last year digit is typed, without confirming: the date must already be
      // a real one at this point.
      const SystemTime t = m_numeric->GetOutputTime();
      // For 31/2/2023 python gives a length of 28, so the day must be min(31, 28) = 28; for
      // 31/2/2024 it must be 29, and for 30/4 it stays 30.
      EXPECT_EQ(std::min(day, length), t.wDay) << day << "/" << month << "/" << year;
      EXPECT_EQ(month, t.wMonth);
      EXPECT_EQ(year, t.wYear);
      ++checked;
    }
  }
  // popen succeeds as long as the shell starts, even if python3 does not. The loop would then have
  // no turns, and without this check the test would pass with nothing compared.
  EXPECT_GT(checked, 0);
}

TEST_F(NumericTest, EntryPointsHandBackTheEnteredValues)
{
  // 23:59 shares neither part with 08:30, so both hour and minute must have been written back.
  SystemTime time;
  time.wHour = 23;
  time.wMinute = 59;
  EXPECT_TRUE(Drive([&] { return CGUIDialogNumeric::ShowAndGetTime(time, "Time"); }, "0830"));
  EXPECT_EQ(8, time.wHour);
  EXPECT_EQ(30, time.wMinute);

  // The start year matters: February 1999 has 28 days. The typed 29 must survive the month being
  // entered and be judged only with the year 2000 in place.
  SystemTime date;
  date.wDay = 1;
  date.wMonth = 1;
  date.wYear = 1999;
  EXPECT_TRUE(Drive([&] { return CGUIDialogNumeric::ShowAndGetDate(date, "Date"); }, "29022000"));
  EXPECT_EQ(29, date.wDay);
  EXPECT_EQ(2, date.wMonth);
  EXPECT_EQ(2000, date.wYear);

  // The two moves pass the hours and minutes, and 45 replaces the seconds. The value comes back as
  // minutes and seconds, without the hour block the dialog shows.
  std::string seconds = "05:30";
  EXPECT_TRUE(
      Drive([&] { return CGUIDialogNumeric::ShowAndGetSeconds(seconds, "Seconds"); }, ">>45"));
  EXPECT_EQ("05:45", seconds);

  // 10 could still become 100 to 109, so it takes a '>' to leave the octet. A 0 completes its
  // octet by itself, so "002" fills the remaining three.
  std::string address = "192.168.1.1";
  EXPECT_TRUE(
      Drive([&] { return CGUIDialogNumeric::ShowAndGetIPAddress(address, "IP"); }, "10>002"));
  EXPECT_EQ("10.0.0.2", address);

  // A number given to the dialog is replaced by what is typed, not
  // extended; a backspace first edits the number given.
  for (const auto& [keys, entered] :
       {std::pair{"27080", "27080"}, std::pair{"b1", "8081"}, std::pair{"", "8080"}})
  {
    // Each turn needs a fresh 8080, as the call overwrites it. "b1" cuts it to 808 and appends the
    // 1, giving 8081; with no keys, confirming hands back the number given.
    std::string port = "8080";
    EXPECT_TRUE(Drive([&] { return CGUIDialogNumeric::ShowAndGetNumber(port, "Port"); }, keys));
    EXPECT_EQ(entered, port) << keys;
  }

  // Cancel leaves each value as it was.
  std::string number = "42";
  // The 7 has already changed what the dialog shows by the time it is cancelled, so this proves
  // that the caller's value is written only on confirmation.
  EXPECT_FALSE(Drive([&] { return CGUIDialogNumeric::ShowAndGetNumber(number, "N"); }, "7", "x"));
  EXPECT_EQ("42", number);
  EXPECT_FALSE(
      Drive([&] { return CGUIDialogNumeric::ShowAndGetIPAddress(address, "IP"); }, "1", "x"));
  EXPECT_EQ("10.0.0.2", address);
}

TEST_F(NumericTest, AutoCloseReturnsTheDigitsAndRestartsWithEachDigit)
{
  // Frames are 20 ms apart; a digit every 15 frames (300 ms) keeps a 400 ms
  // dialog open until the typing stops.
  int lastDigitFrame = 0;
  // Counts the digits sent and also picks the next one: 4, 5 and 6 for counts 0, 1 and 2.
  int digits = 0;
  m_frames.onFrame = [&](int frame) {
    if (!m_numeric->IsDialogRunning())
      return;
    // A lastDigitFrame of 0 means that no digit was sent yet, so the first goes out as soon as the
    // dialog runs. The third follows 600 ms after the first, so a timer that ran on from the
    // opening would close the dialog before it.
    if (digits < 3 && (lastDigitFrame == 0 || frame - lastDigitFrame >= 15))
    {
      Act(WindowDialogNumeric, ActionNumber0 + 4 + digits);
      lastDigitFrame = frame;
      ++digits;
    }
  };
  std::string number;
  // No enter is ever sent here: the timeout itself must end the dialog and count as a confirmed
  // answer.
  EXPECT_TRUE(CGUIDialogNumeric::ShowAndGetNumber(number, "Channel", 400));
  m_frames.onFrame = nullptr;
  EXPECT_EQ("456", number);
  EXPECT_EQ(3, digits);
}

TEST_F(NumericTest, CodesVerifyAgainstStoredFormsOnly)
{
  const std::string current = CPasswordHash::Create("1234");
  // The digest is forced into both letter cases, so the rows do not depend on the case in which
  // GetMD5 writes its hex digits.
  std::string lower = CMD5::GetMD5("1234");
  TextUtils::ToLower(lower);
  std::string upper = lower;
  TextUtils::ToUpper(upper);

  struct Case
  {
    std::string stored;
    const char* keys;
    const char* end;
    // 0 when the code matches, 1 when it is wrong and -1 when the dialog was cancelled.
    int answer;
    // True for a matching code whose stored form was an old digest: the call then replaces it with
    // the current form.
    bool rewritten;
  };
  const std::vector<Case> cases = {
      {current, "1234", "ok", 0, false}, {lower, "1234", "ok", 0, true},
      {upper, "1234", "ok", 0, true},    {current, "4321", "ok", 1, false},
      {lower, "", "ok", 1, false},       {"", "", "ok", 1, false},
      {current, "12", "x", -1, false},
  };
  for (const Case& c : cases)
  {
    // A copy goes in because the call may rewrite it; the row's own text is needed afterwards to
    // tell whether it did.
    std::string stored = c.stored;
    const int answer = Drive(
        [&] { return CGUIDialogNumeric::ShowAndVerifyPassword(stored, "Code", 0); }, c.keys, c.end);
    EXPECT_EQ(c.answer, answer) << c.stored << " " << c.keys;
    if (c.rewritten)
    {
      // The new form is judged by its kind and by verifying the code against it, not by comparing
      // it with a fixed text.
      EXPECT_FALSE(CPasswordHash::IsLegacyDigest(stored));
      EXPECT_TRUE(CPasswordHash::Verify(stored, "1234").matches);
    }
    else
      EXPECT_EQ(c.stored, stored);
  }
}

TEST_F(NumericTest, NewCodeIsAskedTwiceAndHandedOutHashed)
{
  // The OK dialog closes as soon as it shows; its text is what it said.
  std::vector<std::string> boxes;
  // Runs the new-code entry point and serves both dialogs it can bring up. The entries are typed
  // one per showing of the numeric dialog, and any OK box is noted in boxes and dismissed. Returns
  // the entry point's answer.
  auto answer = [&](const std::vector<std::string>& entries, std::string& hash) {
    size_t next = 0;
    m_frames.onFrame = [&](int) {
      // The OK box comes first, because the entry point cannot go on until it is dismissed. Its
      // labels are read before the click that closes it.
      if (m_ok->IsDialogRunning() && m_ok->HasProcessed())
      {
        boxes.push_back(Text(*m_ok, 1) + " " + Text(*m_ok, 2));
        Click(WindowDialogOk, 10);
        return;
      }
      // Once the entries run out the hook only watches for an OK box, so a numeric dialog asked
      // for more often than expected would stay unanswered.
      if (next >= entries.size() || !m_numeric->IsDialogRunning() || !m_numeric->HasProcessed())
        return;
      // The index moves on before the entry is used, so no entry is given to two dialogs.
      const std::string& entry = entries[next++];
      if (entry == "cancel")
      {
        Act(WindowDialogNumeric, ActionPreviousMenu);
        return;
      }
      Type(entry);
      Act(WindowDialogNumeric, ActionEnter);
    };
    const bool result = CGUIDialogNumeric::ShowAndVerifyNewPassword(hash);
    m_frames.onFrame = nullptr;
    return result;
  };

  // The placeholder shows whether the call wrote to hash: it must be replaced on success and left
  // alone on failure.
  std::string hash = "old";
  ASSERT_TRUE(answer({"2468", "2468"}, hash));
  EXPECT_TRUE(CPasswordHash::Verify(hash, "2468").matches);
  EXPECT_TRUE(boxes.empty());

  hash = "old";
  // Two different codes are refused with exactly one box, whose labels 1 and 2 are compared joined
  // by a blank.
  EXPECT_FALSE(answer({"2468", "1357"}, hash));
  EXPECT_EQ("old", hash);
  EXPECT_EQ(std::vector<std::string>{"#12357 #12344"}, boxes);

  // boxes is shared by the calls of answer, so the text of the last refusal has to go before the
  // next check.
  boxes.clear();
  EXPECT_FALSE(answer({""}, hash));
  EXPECT_TRUE(boxes.empty()) << "an empty code answers false without a box";
  EXPECT_EQ("old", hash);
}

TEST_F(NumericTest, AnnouncesInputWithoutRevealingCodes)
{
  // Must exist before the first dialog opens, or that dialog's request would be missed.
  CInputListener listener;
  std::string number = "17";
  Drive([&] { return CGUIDialogNumeric::ShowAndGetNumber(number, "Channel"); }, "", "ok");
  std::string stored;
  Drive([&] { return CGUIDialogNumeric::ShowAndVerifyInput(stored, "Code", false); }, "55");

  // Each dialog announces a request and then a finish, so two dialogs give four messages. This is
  // an ASSERT because the lines below index data by position.
  ASSERT_EQ((std::vector<std::string>{"OnInputRequested", "OnInputFinished", "OnInputRequested",
                                      "OnInputFinished"}),
            listener.messages);
  EXPECT_EQ("number", listener.data[0]["type"].asString());
  EXPECT_EQ("Channel", listener.data[0]["title"].asString());
  EXPECT_EQ("17", listener.data[0]["value"].asString());
  EXPECT_TRUE(listener.data[1].isNull());
  EXPECT_EQ("numericpassword", listener.data[2]["type"].asString());
  EXPECT_EQ("", listener.data[2]["value"].asString());
  // The code handed back verifies as a stored form, although its digits never went out on the bus.
  EXPECT_TRUE(CPasswordHash::Verify(stored, "55").matches);
}

TEST_F(NumericTest, SetTextMessageSetsTheValueAndConfirmsWhenAsked)
{
  OpenInPlace();
  m_numeric->SetMode(CGUIDialogNumeric::InputNumber, "");
  // The fourth argument of the message decides whether setting the text also confirms. 0 goes
  // first, so the unconfirmed state is checked before anything has confirmed the dialog.
  for (int confirm : {0, 1})
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    CGUIMessage message(GuiMsgSetText, 0, 0, confirm);
    message.SetLabel(confirm ? "88" : "77");
    m_numeric->OnMessage(message);
    EXPECT_EQ(confirm ? "88" : "77", m_numeric->GetOutput());
    EXPECT_EQ(confirm == 1, m_numeric->IsConfirmed());
  }
}

} // namespace
