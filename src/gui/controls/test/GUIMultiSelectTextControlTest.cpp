/*
 * Checks how a text with ONCLICK mark-up is cut into plain and clickable pieces, how the selection
 * moves between them and what a click sends. Control builds the text and updates it once, after
 * which pieces and buttons can be read. Messages sent through the skin action service and those
 * sent to window 1 land in the same list, so a test sees them in the order they were sent.
 */
#include "gui/controls/GUIMultiSelectTextControl.h"

#include "gui/GUIInfoManagerServices.h"
#include "gui/SkinActionServices.h"
#include "gui/controls/test/LabelTestFont.h"
#include "gui/lib/GUIMessage.h"
#include "input/lib/Action.h"
#include "testsupport/LogCapture.h"
#include "testsupport/MessageWindow.h"
#include "testsupport/ScopedServices.h"

#include <gtest/gtest.h>

namespace
{

struct Sent
{
  int message, sender, control, param1;
  std::string command;
};

class GUIMultiSelectTextControlTest : public LabelFontTest
{
protected:
  void SetUp() override
  {
    LabelFontTest::SetUp();
    m_actions.Update([this](SkinActionServices& table) {
      table.sendMessage = [this](CGUIMessage& message, int) { return Record(message); };
    });
  }

  bool Record(const CGUIMessage& message)
  {
    m_sent.push_back({message.GetMessage(), message.GetSenderId(), message.GetControlId(),
                      message.GetParam1(), message.GetStringParam()});
    return true;
  }

  // The control has id 9 in window 1, and both numbers come back in the messages and navigation
  // targets below. Without UpdateInfo the text would not have been split yet.
  std::unique_ptr<CGUIMultiSelectTextControl> Control(const std::string& text)
  {
    CTextStyle style;
    style.font = m_font.get();
    style.offsetX = 5;
    auto control = std::make_unique<CGUIMultiSelectTextControl>(
        1, 9, 0, 0, 1000, 30, CTextureInfo(), CTextureInfo(), style, CInfoLabelText(text));
    control->UpdateInfo();
    return control;
  }

  // Writes each piece as its text, a bar and its action, with a star in front if it can be
  // clicked. A plain piece therefore ends in a bare bar.
  static std::vector<std::string> Texts(const CGUIMultiSelectTextControl& control)
  {
    std::vector<std::string> texts;
    for (const auto& item : control.GetItems())
      texts.push_back((item.m_selectable ? "*" : "") + item.m_text.GetText() + "|" +
                      item.m_clickAction);
    return texts;
  }

  std::vector<Sent> m_sent;
  testsupport::CLogCapture m_log;
  // The control's window, 1.
  testsupport::CMessageWindow m_window{1, [this](CGUIMessage& message) { return Record(message); }};
  testsupport::CScopedServices<SkinActionServices> m_actions;
  testsupport::CScopedServices<GUIInfoManagerServices> m_infos;
};

TEST_F(GUIMultiSelectTextControlTest, MarkupBecomesPiecesWithButtons)
{
  // The action may follow ONCLICK after an equals sign or a space, and the blanks behind Queue(b)
  // are dropped.
  auto control = Control("Play [ONCLICK=PlayMedia(a)]this[/ONCLICK] or "
                         "[ONCLICK Queue(b)  ]that[/ONCLICK]");
  EXPECT_EQ((std::vector<std::string>{"Play |", "*this|PlayMedia(a)", " or |", "*that|Queue(b)"}),
            Texts(*control));
  ASSERT_EQ(2u, control->GetButtons().size());
  const float play = Width(L"Play "), thisWidth = Width(L"this");
  // A button reaches 5, the style's offsetX, past its text on either side. It starts 5 before the
  // text and is 10 wider.
  EXPECT_FLOAT_EQ(play - 5, control->GetButtons()[0].GetXPosition());
  EXPECT_FLOAT_EQ(thisWidth + 10, control->GetButtons()[0].GetWidth());
  EXPECT_TRUE(control->CanFocus());

  auto adjacent = Control("[ONCLICK a]x[/ONCLICK][ONCLICK b]y[/ONCLICK]");
  EXPECT_EQ((std::vector<std::string>{"*x|a", "*y|b"}), Texts(*adjacent));

  auto plain = Control("no marks here");
  EXPECT_EQ((std::vector<std::string>{"no marks here|"}), Texts(*plain));
  EXPECT_TRUE(plain->GetButtons().empty());
  EXPECT_FALSE(plain->CanFocus());

  // Broken mark-up: logged, and cut where it breaks.
  auto broken = Control("ok [ONCLICK a]x[/ONCLICK] then [ONCLICK b]never closed");
  // The finished first link is kept. The unclosed second one is dropped together with its text, so
  // the pieces end at " then ".
  EXPECT_EQ((std::vector<std::string>{"ok |", "*x|a", " then |"}), Texts(*broken));
  EXPECT_NE(std::string::npos, m_log.Text().find("Invalid multiselect string"));
}

TEST_F(GUIMultiSelectTextControlTest, LeftAndRightMoveAndWrapOnlyOntoThemselves)
{
  auto control = Control("[ONCLICK a]one[/ONCLICK] [ONCLICK b]two[/ONCLICK]");
  control->SetFocus(true);
  EXPECT_TRUE(control->MoveRight());
  EXPECT_EQ(1u, control->GetSelectedItem());
  // MoveRight only reports that there is nowhere to go, and the selection stays. OnRight then
  // turns that refusal into a move message to the window.
  EXPECT_FALSE(control->MoveRight()) << "the last piece, no wrap target";
  EXPECT_TRUE(control->OnRight());
  EXPECT_EQ(1u, control->GetSelectedItem());
  ASSERT_EQ(1u, m_sent.size());
  EXPECT_EQ(GuiMsgMove, m_sent[0].message) << "focus leaves to the right";

  // The target 9 is the control's own id, so moving right from the last piece wraps to the first.
  // Left has no such target yet, and MoveLeft is refused until direction 1 is set as well.
  control->SetNavigateAction(2, CSkinActionList(9));
  EXPECT_TRUE(control->MoveRight());
  EXPECT_EQ(0u, control->GetSelectedItem());
  EXPECT_FALSE(control->MoveLeft());
  control->SetNavigateAction(1, CSkinActionList(9));
  EXPECT_TRUE(control->MoveLeft());
  EXPECT_EQ(1u, control->GetSelectedItem());
}

TEST_F(GUIMultiSelectTextControlTest, SelectRunsTheActionOrSendsTheIndex)
{
  auto control = Control("[ONCLICK PlayMedia(a)]one[/ONCLICK] [ONCLICK]two[/ONCLICK]");
  // The first piece is selected from the start, so this runs its action: the message goes out with
  // the control's id 9 as sender and the window's id 1 as target.
  EXPECT_TRUE(control->OnAction(CAction(7)));
  ASSERT_EQ(1u, m_sent.size());
  EXPECT_EQ(GuiMsgExecute, m_sent[0].message);
  EXPECT_EQ(9, m_sent[0].sender);
  EXPECT_EQ(1, m_sent[0].control);
  EXPECT_EQ("PlayMedia(a)", m_sent[0].command);

  control->MoveRight();
  EXPECT_TRUE(control->OnAction(CAction(7)));
  ASSERT_EQ(2u, m_sent.size());
  EXPECT_EQ(GuiMsgClicked, m_sent[1].message);
  // A piece without an action sends a click with its index instead. The index counts clickable
  // pieces from 0: "two" is 1, although the blank between the links is a piece of its own.
  EXPECT_EQ(1, m_sent[1].param1);
}

// A title is data: mark-up inside it is shown, never run.
TEST_F(GUIMultiSelectTextControlTest, MarkupInAnInfoValueIsShownAsText)
{
  // The title resolves to info 7, whose value looks like a link. Other names give 0 and an empty
  // label.
  m_infos.Update([](GUIInfoManagerServices& table) {
    table.translateSingleString = [](const std::string& text, bool&) {
      return text == "ListItem.Title" ? 7 : 0;
    };
    table.getLabel = [](int info, int, std::string*) -> std::string {
      return info == 7 ? "[ONCLICK RunScript(x)]t[/ONCLICK]" : "";
    };
  });
  auto control = Control("Title: $INFO[ListItem.Title] [ONCLICK Info]more[/ONCLICK]");
  // The link from the value stays as letters inside the plain piece, while the one written in the
  // control's own text becomes clickable. The click below therefore runs Info.
  EXPECT_EQ((std::vector<std::string>{"Title: [ONCLICK RunScript(x)]t[/ONCLICK] |", "*more|Info"}),
            Texts(*control));
  control->OnAction(CAction(7));
  ASSERT_EQ(1u, m_sent.size());
  EXPECT_EQ("Info", m_sent[0].command);

  auto only = Control("$INFO[ListItem.Title]");
  EXPECT_EQ((std::vector<std::string>{"[ONCLICK RunScript(x)]t[/ONCLICK]|"}), Texts(*only));
  EXPECT_FALSE(only->CanFocus());
  only->OnAction(CAction(7));
  // Looks through the messages of both controls, since the list is not cleared between them.
  for (const Sent& sent : m_sent)
    EXPECT_NE("RunScript(x)", sent.command);
}

} // namespace
