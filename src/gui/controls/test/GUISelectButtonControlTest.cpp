/*
 * Checks the select button's two states: closed, and the select mode in which arrows step through
 * the entries. One action opens the mode and commits it, another cancels back to the entry the
 * mode started from, and an idle time closes it by itself. Entries and the current index arrive as
 * messages, and the outcome is read from the messages in m_sent or, for the idle commit, from a
 * target added to the window manager. The timed tests count from m_now, the frame time taken when
 * the fixture is built.
 */
#include "gui/controls/GUISelectButtonControl.h"
#include "core/FrameClock.h"
#include "gui/GraphicContext.h"
#include "gui/controls/GUISpinControl.h"
#include "gui/controls/test/ValueControlTest.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/IMsgTargetCallback.h"
#include "input/lib/Action.h"
#include "input/lib/PointerEventRecord.h"

#include <memory>

#include <gtest/gtest.h>

namespace
{

class CClickCounter : public IMsgTargetCallback
{
public:
  bool OnMessage(CGUIMessage& message) override
  {
    // The comparison adds 1 for a click from control 8 and 0 for anything else.
    clicks += message.GetMessage() == GuiMsgClicked && message.GetSenderId() == 8;
    return false;
  }
  int clicks = 0;
};

class GUISelectButtonControlTest : public ValueControlTest
{
protected:
  // The entries go in as messages before AllocResources, and the control is returned with focus,
  // ready for actions.
  std::unique_ptr<CGUISelectButtonControl> Select(const std::vector<std::string>& items)
  {
    auto select = std::make_unique<CGUISelectButtonControl>(
        1, 8, 0, 0, 300, 40, CTextureInfo(), CTextureInfo(), Style(), CTextureInfo(),
        CTextureInfo(), CTextureInfo(), CTextureInfo(), CTextureInfo());
    for (const std::string& item : items)
    {
      CGUIMessage add(GuiMsgLabelAdd, 1, 8);
      add.SetLabel(item);
      select->OnMessage(add);
    }
    select->AllocResources();
    select->SetFocus(true);
    return select;
  }

  const unsigned int m_now = CFrameClock::GetFrameTime();
};

TEST_F(GUISelectButtonControlTest, ArrowsWrapBothWaysAndSelectCommits)
{
  auto select = Select({"Small", "Medium", "Large"});
  EXPECT_EQ(0, select->GetSelectedItem()) << "the first entry added is current";
  EXPECT_TRUE(select->OnAction(CAction(7)));
  ASSERT_TRUE(select->IsInSelectMode());
  EXPECT_TRUE(m_sent.empty()) << "opening says nothing";

  // From entry 0 action 1 wraps to 2 and then goes to 1; action 2 goes to 2, wraps to 0 and ends
  // at 1. The click that follows steps back to 0.
  const struct
  {
    int action, expected;
  } steps[] = {{1, 2}, {1, 1}, {2, 2}, {2, 0}, {2, 1}};
  for (const auto& step : steps)
  {
    EXPECT_TRUE(select->OnAction(CAction(step.action)));
    EXPECT_EQ(step.expected, select->GetSelectedItem());
  }
  // A click on the left arrow steps too.
  EXPECT_EQ(EventResultHandled,
            select->OnMouseEvent(CPoint(10, 20), CPointerEventRecord(ActionMouseLeftClick)));
  EXPECT_EQ(0, select->GetSelectedItem());
  select->SetClickActions(Actions("Never"));
  EXPECT_TRUE(select->OnAction(CAction(7)));
  EXPECT_FALSE(select->IsInSelectMode());
  // m_sent has not been cleared since the mode opened, so a count of one also shows that the steps
  // sent nothing.
  ASSERT_EQ(1u, m_sent.size()) << "the click actions do not run";
  EXPECT_EQ(GuiMsgClicked, m_sent[0].message);
  EXPECT_EQ(8, m_sent[0].sender);

  // Up cancels to the entry it started from and moves the focus on.
  m_sent.clear();
  // Sets entry 1 while the mode is closed. Opening remembers it, the step moves to 2, and the
  // cancel brings 1 back without a click message.
  CGUIMessage pick(GuiMsgItemSelect, 1, 8, 1);
  select->OnMessage(pick);
  select->OnAction(CAction(7));
  select->OnAction(CAction(2));
  EXPECT_EQ(2, select->GetSelectedItem());
  select->OnAction(CAction(3));
  EXPECT_FALSE(select->IsInSelectMode());
  EXPECT_EQ(1, select->GetSelectedItem());
  ASSERT_EQ(1u, m_sent.size());
  EXPECT_EQ(GuiMsgMove, m_sent[0].message);

  // With no entries the index is -1, and a step must leave it there instead of wrapping.
  auto empty = Select({});
  empty->OnAction(CAction(7));
  empty->OnAction(CAction(2));
  EXPECT_EQ(-1, empty->GetSelectedItem());
}

TEST_F(GUISelectButtonControlTest, AStepShowsTheEntryDisabledForTenPasses)
{
  auto select = Select({"Small", "Medium"});
  select->OnAction(CAction(7));
  select->OnAction(CAction(2));
  std::vector<int> states;
  // Passes 0 to 9 show the disabled colour, and pass 10, the eleventh, is back to the text colour.
  for (unsigned int pass = 0; pass < 11; ++pass)
  {
    Step(*select, m_now + pass);
    states.push_back(select->GetLabelComponent().GetColorState());
  }
  EXPECT_EQ("Medium", select->GetLabelComponent().GetText());
  EXPECT_EQ(std::vector<int>(10, CGUILabel::COLOR_DISABLED),
            std::vector<int>(states.begin(), states.begin() + 10));
  EXPECT_EQ(CGUILabel::COLOR_TEXT, states.back());
}

TEST_F(GUISelectButtonControlTest, TheWheelOutsideSelectModeMovesTheFocus)
{
  auto select = Select({"Small", "Medium"});
  EXPECT_EQ(EventResultHandled,
            select->OnMouseEvent(CPoint(150, 20), CPointerEventRecord(ActionMouseWheelDown)));
  EXPECT_EQ(0, select->GetSelectedItem());
  ASSERT_EQ(1u, m_sent.size());
  EXPECT_EQ(GuiMsgMove, m_sent[0].message);
  EXPECT_EQ(2, m_sent[0].param1) << "to the right";
}

TEST_F(GUISelectButtonControlTest, IdleSelectModeCommitsOnceThroughTheThreadQueue)
{
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  CClickCounter counter;
  manager.AddMsgTarget(&counter);
  auto select = Select({"Small", "Medium"});
  select->OnAction(CAction(7));
  // At exactly 1500 the mode is still open; it closes once more than 1500 has passed. The pass at
  // 3200 is another full idle time later and must not commit again.
  Step(*select, m_now + 1500);
  EXPECT_TRUE(select->IsInSelectMode());
  Step(*select, m_now + 1501);
  EXPECT_FALSE(select->IsInSelectMode());
  Step(*select, m_now + 3200);
  EXPECT_TRUE(m_sent.empty()) << "not sent at once";
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    // The second dispatch would deliver a repeated click, so a count of 1 covers both a lost and a
    // doubled message.
    manager.DispatchThreadMessages();
    manager.DispatchThreadMessages();
  }
  EXPECT_EQ(1, counter.clicks);
  // The manager is shared and was given a pointer to the local counter, so it is shut down while
  // counter still exists.
  manager.DeInitialize();
}

TEST_F(GUISelectButtonControlTest, AnIndexOutOfRangeIsKeptAndShowsNothing)
{
  auto select = Select({"Small", "Medium"});
  // Two entries make 0 and 1 the valid indexes. 5 is stored unchanged, and the query returns it
  // but leaves the label alone, as there is no entry to name.
  CGUIMessage pick(GuiMsgItemSelect, 1, 8, 5);
  EXPECT_TRUE(select->OnMessage(pick));
  CGUIMessage query(GuiMsgItemSelected, 1, 8);
  query.SetLabel("as it was");
  EXPECT_TRUE(select->OnMessage(query));
  EXPECT_EQ(5, query.GetParam1());
  EXPECT_EQ("as it was", query.GetLabel());

  SpinLabels labels = {{"One", 1}, {"Two", 2}, {"Three", 3}};
  CGUIMessage set(GuiMsgSetLabels, 1, 8, 2, 0, &labels);
  select->OnMessage(set);
  EXPECT_EQ(3u, select->GetItems().size());
  // The 2 in the message is taken as an index, which selects "Three"; looked up as a value it
  // would have given index 1.
  EXPECT_EQ(2, select->GetSelectedItem());
}

} // namespace
