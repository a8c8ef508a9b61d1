// The message boxes on real controls loaded from window files: the texts
// reach the heading, line and button controls, the yes/no answers come back
// to callers on other threads, through the messenger's request and while
// the GUI thread waits behind the busy dialog.

#include "core/Event.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogBusy.h"
#include "dialogs/GUIDialogOK.h"
#include "dialogs/GUIDialogYesNo.h"
#include "dialogs/test/DialogTestFixture.h"

#include <atomic>
#include <functional>
#include <future>
#include <thread>

#include <gtest/gtest.h>

namespace
{

using dialogtest::DialogTest;

const char* const LinesBody = R"(<defaultcontrol>10</defaultcontrol><controls>
    <control type="label" id="1"><width>400</width><height>40</height></control>
    <control type="label" id="2"><width>400</width><height>40</height></control>
    <control type="label" id="3"><width>400</width><height>40</height></control>
    <control type="label" id="4"><width>400</width><height>40</height></control>
    <control type="button" id="10"><width>200</width><height>40</height></control>
    <control type="button" id="11"><width>200</width><height>40</height></control>
  </controls>)";

const char* const TextboxBody = R"(<defaultcontrol>10</defaultcontrol><controls>
    <control type="label" id="1"><width>400</width><height>40</height></control>
    <control type="textbox" id="9"><width>400</width><height>200</height></control>
    <control type="button" id="10"><width>200</width><height>40</height></control>
    <control type="button" id="11"><width>200</width><height>40</height></control>
  </controls>)";

// Counts the label messages the dialog sends its own controls.
class CCountingOK : public CGUIDialogOK
{
public:
  bool OnMessage(CGUIMessage& message) override
  {
    if (message.GetMessage() == GuiMsgLabelSet)
      ++labelsSent;
    return CGUIDialogOK::OnMessage(message);
  }
  int labelsSent = 0;
};

class BoxTest : public DialogTest
{
protected:
  void SetUp() override
  {
    DialogTest::SetUp();
    WriteWindow("DialogOK.xml", LinesBody);
    WriteWindow("DialogYesNo.xml", TextboxBody);
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.Add(m_ok = new CCountingOK());
    manager.Add(m_yesNo = new CGUIDialogYesNo());
    manager.Add(new CGUIDialogBusy());
  }

  // Opened without its modal loop, so that the test looks at it between
  // frames.
  void OpenInPlace(CGUIDialogBoxBase& dialog)
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    dialog.Initialize();
    dialog.Open_Internal(false, "");
  }

  // A worker's question, answered by the frame hook once the dialog shows.
  template<class Ask>
  auto AskFromWorker(Ask ask, std::function<void(CGUIDialogYesNo&)> answer)
  {
    auto result = std::async(std::launch::async, ask);
    bool answered = false;
    m_frames.onFrame = [&](int) {
      if (!answered && m_yesNo->IsDialogRunning() && m_yesNo->HasProcessed())
      {
        answered = true;
        seenText = Text(*m_yesNo, 9);
        seenLabels = Text(*m_yesNo, 10) + "|" + Text(*m_yesNo, 11);
        answer(*m_yesNo);
      }
    };
    EXPECT_TRUE(RunUntil([&] {
      return result.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
    }));
    m_frames.onFrame = nullptr;
    return result.get();
  }

  CCountingOK* m_ok = nullptr;
  CGUIDialogYesNo* m_yesNo = nullptr;
  std::string seenText, seenLabels;
};

TEST_F(BoxTest, SettersReachTheControlsOnTheNextFrameAndOnlyWhenChanged)
{
  OpenInPlace(*m_ok);
  Frames(1);
  ASSERT_EQ("#186", Text(*m_ok, 10));

  struct Case
  {
    const char* name;
    std::function<void(CGUIDialogBoxBase&)> set;
    bool invalidates;
    std::vector<std::string> lines; // controls 2, 3, 4
  };
  const std::vector<Case> cases = {
      {"text stripped of outer newlines",
       [](auto& d) { d.SetText("\n\nfirst\nsecond\n"); },
       true,
       {"first", "second", ""}},
      {"same text again",
       [](auto& d) { d.SetText("first\nsecond"); },
       false,
       {"first", "second", ""}},
      {"choice 2 ignored", [](auto& d) { d.SetChoice(2, "x"); }, false, {"first", "second", ""}},
      {"choice -1 ignored", [](auto& d) { d.SetChoice(-1, "x"); }, false, {"first", "second", ""}},
      {"heading set", [](auto& d) { d.SetHeading("Title"); }, true, {"first", "second", ""}},
      {"same heading again",
       [](auto& d) { d.SetHeading(CVariant("Title")); },
       false,
       {"first", "second", ""}},
      {"line 1 of an empty body",
       [](auto& d) {
         d.SetText("");
         d.SetLine(1, "one");
       },
       true,
       {"one", "", ""}},
      {"then line 2", [](auto& d) { d.SetLine(2, "two"); }, true, {"one", "", "two"}},
      {"four lines: the last two share control 4",
       [](auto& d) { d.SetText("a\nb\nc\nd"); },
       true,
       {"a", "b", "c\nd"}},
      {"an integer id", [](auto& d) { d.SetText(CVariant(429)); }, true, {"#429", "", ""}},
      {"integer 0 is no text", [](auto& d) { d.SetText(CVariant(0)); }, true, {"", "", ""}},
  };
  for (const Case& c : cases)
  {
    c.set(*m_ok);
    EXPECT_EQ(c.invalidates, m_ok->IsInvalidated()) << c.name;
    Frames(1);
    EXPECT_FALSE(m_ok->IsInvalidated()) << c.name;
    EXPECT_EQ(c.lines, (std::vector<std::string>{Text(*m_ok, 2), Text(*m_ok, 3), Text(*m_ok, 4)}))
        << c.name;
  }
  EXPECT_EQ("Title", Text(*m_ok, 1));
}

TEST_F(BoxTest, ClosingEmptiesTheTextsAndReopeningShowsTheDefaults)
{
  OpenInPlace(*m_ok);
  m_ok->SetHeading("Heading");
  m_ok->SetText("Body");
  m_ok->SetChoice(0, "Fine");
  Frames(1);
  EXPECT_EQ("Fine", Text(*m_ok, 10));
  ASSERT_TRUE(Click(m_ok->GetID(), 10));
  EXPECT_TRUE(m_ok->IsConfirmed());
  EXPECT_FALSE(m_ok->IsDialogRunning());

  OpenInPlace(*m_ok);
  EXPECT_FALSE(m_ok->IsConfirmed());
  Frames(1);
  EXPECT_EQ("", Text(*m_ok, 1));
  EXPECT_EQ("", Text(*m_ok, 2));
  EXPECT_EQ("#186", Text(*m_ok, 10));
}

TEST_F(BoxTest, AClosedDialogSendsNoLabelsAndShowsTextsSetMeanwhileOnOpening)
{
  // Never opened yet: its controls are not even loaded.
  Frames(3);
  EXPECT_EQ(0, m_ok->labelsSent);

  OpenInPlace(*m_ok);
  Frames(1);
  const int shown = m_ok->labelsSent;
  EXPECT_GT(shown, 0);
  Frames(2);
  EXPECT_EQ(shown, m_ok->labelsSent) << "unchanged texts are not sent again";

  ASSERT_TRUE(Click(m_ok->GetID(), 10));
  ASSERT_FALSE(m_ok->IsDialogRunning());
  m_ok->SetHeading("Set while closed");
  Frames(3);
  EXPECT_EQ(shown, m_ok->labelsSent);
  EXPECT_EQ("", Text(*m_ok, 1));

  OpenInPlace(*m_ok);
  Frames(1);
  EXPECT_EQ("Set while closed", Text(*m_ok, 1));
}

TEST_F(BoxTest, YesNoFromAWorkerAnswersAsClickedOrCancelled)
{
  struct Case
  {
    const char* name;
    std::function<void(CGUIDialogYesNo&)> answer;
    bool yes, cancelled;
  };
  const Case cases[] = {
      {"yes", [](auto& d) { Click(d.GetID(), 11); }, true, false},
      {"no", [](auto& d) { Click(d.GetID(), 10); }, false, false},
      {"back", [](auto& d) { Act(d.GetID(), ActionNavBack); }, false, true},
  };
  for (const Case& c : cases)
  {
    bool cancelled = !c.cancelled;
    const bool yes = AskFromWorker(
        [&] {
          return CGUIDialogYesNo::ShowAndGetInput("Heading", "one", "two", "three", cancelled);
        },
        c.answer);
    EXPECT_EQ(c.yes, yes) << c.name;
    EXPECT_EQ(c.cancelled, cancelled) << c.name;
    EXPECT_EQ("one\ntwo\nthree", seenText) << c.name;
    EXPECT_EQ("#106|#107", seenLabels) << c.name;
  }
}

TEST_F(BoxTest, TheHeadingAndTextFormShowsEveryLineOfTheText)
{
  const bool yes = AskFromWorker(
      [] { return CGUIDialogYesNo::ShowAndGetInput(CVariant(13123), "first\nsecond\nthird"); },
      [](auto& d) { Click(d.GetID(), 11); });
  EXPECT_TRUE(yes);
  EXPECT_EQ("first\nsecond\nthird", seenText);
}

TEST_F(BoxTest, LabelsGivenAsIntegerZeroFallBackToTheDefaults)
{
  AskFromWorker(
      [] { return CGUIDialogYesNo::ShowAndGetInput("H", "", "", "", CVariant(0), CVariant(0)); },
      [](auto& d) { Click(d.GetID(), 10); });
  EXPECT_EQ("#106|#107", seenLabels);
}

TEST_F(BoxTest, TheMessengersRequestAnswersMinusOneZeroOrOne)
{
  using namespace MIVO::MESSAGING;
  struct Case
  {
    const char* name;
    std::function<void(CGUIDialogYesNo&)> answer;
    int result;
  };
  const Case cases[] = {
      {"yes", [](auto& d) { Click(d.GetID(), 11); }, 1},
      {"no", [](auto& d) { Click(d.GetID(), 10); }, 0},
      {"back", [](auto& d) { Act(d.GetID(), ActionNavBack); }, -1},
  };
  for (const Case& c : cases)
  {
    YesNoRequest request;
    request.heading = "Keep?";
    request.lines[0] = "the change";
    request.yesLabel = CVariant(); // null: the default
    const int result = AskFromWorker(
        [&] { return CAppMessenger::Get().SendMsg(AppMsgGuiDialogYesNo, -1, -1, &request); },
        c.answer);
    EXPECT_EQ(c.result, result) << c.name;
    EXPECT_EQ("#106|#107", seenLabels) << c.name;
    EXPECT_EQ("the change", seenText) << c.name;
  }

  // Without a record, the two integers are the heading and text ids.
  const int result = AskFromWorker(
      [] { return CAppMessenger::Get().SendMsg(AppMsgGuiDialogYesNo, 13123, 13111); },
      [](auto& d) { Click(d.GetID(), 11); });
  EXPECT_EQ(1, result);
  EXPECT_EQ("#13111", seenText);
}

TEST_F(BoxTest, AnAutoClosedQuestionIsNoAndNotCancelled)
{
  bool cancelled = true;
  unsigned int opened = 0;
  m_frames.onFrame = [&](int) {
    if (opened == 0 && m_yesNo->IsDialogRunning())
      opened = m_frames.now;
  };
  auto result = std::async(std::launch::async, [&] {
    return CGUIDialogYesNo::ShowAndGetInput("H", "text", cancelled, "", "", 300);
  });
  EXPECT_TRUE(RunUntil(
      [&] { return result.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }));
  EXPECT_FALSE(result.get());
  EXPECT_FALSE(cancelled);
  EXPECT_TRUE(m_yesNo->IsAutoClosed());
  EXPECT_GE(m_frames.now - opened, 300u);
}

TEST_F(BoxTest, AWorkersQuestionIsAnsweredWhileTheGuiThreadWaitsBehindTheBusyDialog)
{
  CEvent done;
  std::atomic<int> answer{-2};
  std::thread worker([&] {
    answer = CGUIDialogYesNo::ShowAndGetInput("Question", "asked during a wait") ? 1 : 0;
    done.Set();
  });
  m_frames.onFrame = [&](int) {
    if (m_yesNo->IsDialogRunning() && m_yesNo->HasProcessed())
      Click(m_yesNo->GetID(), 11);
  };
  EXPECT_TRUE(CGUIDialogBusy::WaitForEvent(done, 100, true));
  worker.join();
  EXPECT_EQ(1, answer);
}

} // namespace
