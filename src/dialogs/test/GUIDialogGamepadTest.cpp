// The gamepad code dialog: button presses build the masked entry, start
// checks it against the stored form, and new codes leave only hashed.

#include "dialogs/GUIDialogGamepad.h"
#include "core/MD5.h"
#include "core/PasswordHash.h"
#include "core/TextUtils.h"
#include "dialogs/GUIDialogOK.h"
#include "dialogs/test/DialogTestFixture.h"
#include "input/lib/Key.h"

#include "testsupport/LogCapture.h"

#include <vector>

#include <gtest/gtest.h>

namespace
{

using dialogtest::DialogTest;

const char* const OkBody = R"(<defaultcontrol>10</defaultcontrol><controls>
    <control type="label" id="1"><width>400</width><height>40</height></control>
    <control type="label" id="2"><width>400</width><height>40</height></control>
    <control type="label" id="3"><width>400</width><height>40</height></control>
    <control type="label" id="4"><width>400</width><height>40</height></control>
    <control type="button" id="10"><width>200</width><height>40</height></control>
  </controls>)";

// A press: a button code, or with code 0 a plain action.
struct Press
{
  uint32_t button;
  int action;
};

const Press Up{270, ActionMoveUp};
const Press Down{271, ActionMoveDown};
const Press Left{0, ActionMoveLeft};
const Press Right{0, ActionMoveRight};
const Press A{256, ActionSelectItem};
const Press B{257, ActionNavBack};
const Press Start{274, ActionNone};
const Press Back{275, ActionNone};
const Press Number5{0, ActionNumber0 + 5};

// The sequence of the tests; A and B carry the actions their key map
// gives them, which the button code wins over.
const std::vector<Press> Sequence = {Up, Up, Down, Down, Left, Right, A, B};

class GamepadTest : public DialogTest
{
protected:
  void SetUp() override
  {
    DialogTest::SetUp();
    WriteWindow("DialogOK.xml", OkBody);
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.Add(m_gamepad = new CGUIDialogGamepad());
    manager.Add(m_ok = new CGUIDialogOK());
  }

  void Send(const Press& press)
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    if (press.button != 0)
      m_gamepad->OnAction(CAction(press.action, "", CKey(press.button, 0u)));
    else
      m_gamepad->OnAction(CAction(press.action));
  }

  // Each entry is pressed once the gamepad dialog shows; OK boxes are
  // recorded and closed.
  template<class Entry>
  auto Drive(Entry entry, std::vector<std::vector<Press>> entries)
  {
    size_t next = 0;
    m_frames.onFrame = [&, this](int) {
      if (m_ok->IsDialogRunning() && m_ok->HasProcessed())
      {
        boxes.push_back(Text(*m_ok, 1) + " " + Text(*m_ok, 2));
        Click(WindowDialogOk, 10);
        return;
      }
      if (next >= entries.size() || !m_gamepad->IsDialogRunning() || !m_gamepad->HasProcessed())
        return;
      const std::vector<Press>& presses = entries[next++];
      for (const Press& press : presses)
      {
        Send(press);
        if (press.button == Start.button || press.button == Back.button)
          break;
        masks.push_back(Text(*m_gamepad, 4));
      }
    };
    auto result = entry();
    m_frames.onFrame = nullptr;
    return result;
  }

  static std::vector<Press> Then(std::vector<Press> presses, const Press& last)
  {
    presses.push_back(last);
    return presses;
  }

  CGUIDialogGamepad* m_gamepad = nullptr;
  CGUIDialogOK* m_ok = nullptr;
  std::vector<std::string> boxes;
  std::vector<std::string> masks;
};

TEST_F(GamepadTest, VerifiesTheSequenceAgainstEachStoredForm)
{
  std::string lower = CMD5::GetMD5("UUDDLRAB");
  TextUtils::ToLower(lower);
  std::string upper = lower;
  TextUtils::ToUpper(upper);
  const std::string current = CPasswordHash::Create("UUDDLRAB");

  struct Case
  {
    std::string stored;
    std::vector<Press> presses;
    int answer;
    bool rewritten;
  };
  const std::vector<Case> cases = {
      {current, Then(Sequence, Start), 0, false},
      {lower, Then(Sequence, Start), 0, true},
      {upper, Then(Sequence, Start), 0, true},
      {current, Then({Up, Down}, Start), 1, false},
      {current, {Start}, 1, false},
      {"", {Start}, 1, false},
      {current, Then(Sequence, Back), -1, false},
      {"", {Back}, -1, false},
      // Number keys add nothing, so the entry stays the code.
      {current, Then(Then(Sequence, Number5), Start), 0, false},
  };
  for (const Case& c : cases)
  {
    std::string stored = c.stored;
    const int answer = Drive(
        [&] { return CGUIDialogGamepad::ShowAndVerifyPassword(stored, "Code"); }, {c.presses});
    EXPECT_EQ(c.answer, answer) << c.stored;
    if (c.rewritten)
    {
      EXPECT_FALSE(CPasswordHash::IsLegacyDigest(stored));
      EXPECT_TRUE(CPasswordHash::Verify(stored, "UUDDLRAB").matches);
    }
    else
      EXPECT_EQ(c.stored, stored);
  }
  EXPECT_TRUE(boxes.empty());
}

TEST_F(GamepadTest, EachPressShowsOneMoreMask)
{
  // One press a frame; line 2 shows it from the next frame on.
  const std::vector<Press> presses = {
      A, B, {258, ActionNone}, {259, ActionNone}, {260, ActionNone}, Back};
  size_t next = 0;
  m_frames.onFrame = [&](int) {
    if (!m_gamepad->IsDialogRunning() || !m_gamepad->HasProcessed() || next >= presses.size())
      return;
    if (next > 0)
      masks.push_back(Text(*m_gamepad, 4));
    Send(presses[next++]);
  };
  std::string stored = CPasswordHash::Create("X");
  EXPECT_EQ(-1, CGUIDialogGamepad::ShowAndVerifyPassword(stored, "Code"));
  m_frames.onFrame = nullptr;
  // The mask is the first character of string 12322 ("#12322" here).
  EXPECT_EQ((std::vector<std::string>{"#", "##", "###", "####", "#####"}), masks);
}

// The skin's OK button is hidden while a code is entered; the opening asks
// nothing of it, so a prompt leaves no error in the log.
TEST_F(GamepadTest, APromptLogsNoFocusError)
{
  WriteWindow("DialogOK.xml",
              std::string(OkBody).replace(0, 16, "<defaultcontrol always=\"true\">"));
  testsupport::CLogCapture log;
  ASSERT_TRUE(log.IsOpen());
  std::string stored = CPasswordHash::Create("U");
  EXPECT_EQ(0, Drive([&] { return CGUIDialogGamepad::ShowAndVerifyPassword(stored, "Code"); },
                     {{Up, Start}}));
  EXPECT_FALSE(log.Has("has been asked to focus")) << log.Text();
}

TEST_F(GamepadTest, NewSequenceIsEnteredTwiceAndHandedOutHashed)
{
  std::string hash = "old";
  ASSERT_TRUE(Drive([&] { return CGUIDialogGamepad::ShowAndVerifyNewPassword(hash); },
                    {Then(Sequence, Start), Then(Sequence, Start)}));
  EXPECT_TRUE(CPasswordHash::Verify(hash, "UUDDLRAB").matches);
  EXPECT_FALSE(CPasswordHash::IsLegacyDigest(hash));
  EXPECT_TRUE(boxes.empty());

  struct Case
  {
    std::vector<std::vector<Press>> entries;
    std::vector<std::string> boxes;
  };
  const std::vector<Case> cases = {
      {{Then(Sequence, Start), Then({Up}, Start)}, {"#12357 #12344"}},
      {{{Start}}, {"#12357 #12358"}},
      {{{Back}}, {}},
      {{Then(Sequence, Start), {Back}}, {"#12357 #12344"}},
  };
  for (const Case& c : cases)
  {
    boxes.clear();
    hash = "old";
    EXPECT_FALSE(
        Drive([&] { return CGUIDialogGamepad::ShowAndVerifyNewPassword(hash); }, c.entries));
    EXPECT_EQ("old", hash);
    EXPECT_EQ(c.boxes, boxes);
  }
}

} // namespace
