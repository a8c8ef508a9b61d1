// The select dialog opened modally on the GUI thread, answered by the frame
// hook as a user would: entries chosen or marked in the list, the extra
// button, back.

#include "dialogs/GUIDialogSelect.h"
#include "core/TextUtils.h"
#include "dialogs/test/DialogTestFixture.h"
#include "items/FileItem.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using dialogtest::DialogTest;

// Fixture that holds a select dialog with rows 0 to 2 filled as Alpha, Beta and Gamma. A test
// prepares m_select, calls Run, then reads count, button and focused as they stood while the
// dialog was open, and the selection from the dialog after it closed.
class SelectTest : public DialogTest
{
protected:
  void SetUp() override
  {
    DialogTest::SetUp();
    const char* list = R"(<control type="list" id="%d"><width>400</width><height>300</height>
        <itemlayout width="400" height="30"><control type="label"><width>400</width><height>30</height>
          <label>$INFO[ListItem.Label]</label></control></itemlayout>
        <focusedlayout width="400" height="30"><control type="label"><width>400</width><height>30</height>
          <label>$INFO[ListItem.Label]</label></control></focusedlayout></control>)";
    WriteWindow("DialogSelect.xml",
                std::string(R"(<defaultcontrol>3</defaultcontrol><controls>
        <control type="label" id="1"><width>400</width><height>40</height></control>
        <control type="label" id="2"><width>400</width><height>40</height></control>)") +
                    TextUtils::Format(list, 3) + TextUtils::Format(list, 6) +
                    R"(<control type="button" id="5"><width>200</width><height>40</height></control>
      </controls>)");
    CGUIWindowManager::GetInstance().Add(m_select = new CGUIDialogSelect());
    m_select->Reset();
    for (const char* label : {"Alpha", "Beta", "Gamma"})
      m_select->Add(label);
  }

  // Opens the dialog modally; `user` runs on its second frame and must close
  // it.
  void Run(const std::function<void(CGUIDialogSelect&)>& user)
  {
    // Counts the frames of this opening alone, so a test may call Run several times and the second
    // frame is met each time.
    int frame = 0;
    m_frames.onFrame = [&](int) {
      if (++frame == 2)
      {
        // Read before `user` acts, since that call closes the dialog and its controls may no
        // longer show this state.
        count = Text(*m_select, 2);
        focused = m_select->GetFocusedControlID();
        button = m_select->GetControl(5)->IsVisible() ? Text(*m_select, 5) : "<hidden>";
        user(*m_select);
      }
      ASSERT_LT(frame, 50) << "the dialog did not close";
    };
    // Open returns only once the dialog has closed, so the hook has to be in place before it. The
    // hook refers to locals of this method and is therefore removed right after.
    m_select->Open();
    m_frames.onFrame = nullptr;
  }

  static void ChooseRow(CGUIDialogSelect& dialog, int row, int list = 3)
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    // The click message names the list but no row, so the row has to be selected first; otherwise
    // the click would apply to whichever row was current.
    dialog.SendMessage(GuiMsgItemSelect, list, row);
    CGUIMessage click(GuiMsgClicked, list, dialog.GetID(), ActionSelectItem);
    dialog.OnMessage(click);
  }

  CGUIDialogSelect* m_select = nullptr;
  // Texts of label 2 and button 5 on the second frame. "<hidden>" marks an invisible button, which
  // keeps it apart from a visible one with an empty label.
  std::string count, button;
  int focused = 0;
};

TEST_F(SelectTest, ASingleChoiceClearsEarlierMarksAndCloses)
{
  // Gamma is marked beforehand, so the result {1} shows that choosing Beta replaces the mark
  // instead of adding to it.
  m_select->SetSelected(2);
  Run([](CGUIDialogSelect& dialog) { ChooseRow(dialog, 1); });
  EXPECT_EQ("3 #127", count);
  EXPECT_EQ("<hidden>", button);
  EXPECT_EQ(3, focused);
  EXPECT_TRUE(m_select->IsConfirmed());
  EXPECT_FALSE(m_select->IsButtonPressed());
  EXPECT_EQ(std::vector<int>{1}, m_select->GetSelectedIndices());
  EXPECT_EQ("Beta", m_select->GetSelectedFileItem()->GetLabel());
  // The list is emptied on closing, yet the chosen item above is still readable. Another Run
  // therefore needs its entries added again.
  EXPECT_EQ(0, m_select->GetItemCount());
}

TEST_F(SelectTest, MultiSelectionEndsWithTheButtonAndRecordsMarksInListOrder)
{
  m_select->SetMultiSelection(true);
  // Marked in reverse; the result still reads in list order.
  m_select->SetSelected(2);
  m_select->SetSelected(0);
  // The marks start as {0, 2}, become {0, 1, 2} with row 1 and {0, 1} with row 2. Row clicks leave
  // a multi selection open, so the button has to end it.
  Run([](CGUIDialogSelect& dialog) {
    ChooseRow(dialog, 1);
    ChooseRow(dialog, 2); // unmarks Gamma
    Click(dialog.GetID(), 5);
  });
  EXPECT_EQ("#186", button);
  EXPECT_TRUE(m_select->IsConfirmed());
  EXPECT_TRUE(m_select->IsButtonPressed());
  EXPECT_EQ((std::vector<int>{0, 1}), m_select->GetSelectedIndices());
  EXPECT_EQ("Alpha", m_select->GetSelectedFileItem()->GetLabel());
}

TEST_F(SelectTest, BackReportsOnlyWhatWasMarkedBefore)
{
  struct Case
  {
    const char* name;
    bool multi;
    std::vector<int> preselected;
    int index;
    std::string item;
  };
  // With {2, 0} marked, the single index is 0: the first in list order, not the first marked.
  const Case cases[] = {
      {"nothing marked", false, {}, -1, ""},
      {"one preselected", false, {1}, 1, "Beta"},
      {"multi, marked out of order", true, {2, 0}, 0, "Alpha"},
  };
  for (const Case& c : cases)
  {
    // Entries, mode and marks are set anew for each case, because the dialog is shared and the
    // previous round emptied its list.
    m_select->Reset();
    for (const char* label : {"Alpha", "Beta", "Gamma"})
      m_select->Add(label);
    m_select->SetMultiSelection(c.multi);
    m_select->SetSelected(c.preselected);
    Run([](CGUIDialogSelect& dialog) { Act(dialog.GetID(), ActionPreviousMenu); });
    EXPECT_FALSE(m_select->IsConfirmed()) << c.name;
    EXPECT_EQ(c.index, m_select->GetSelectedIndex()) << c.name;
    // Even with nothing marked there is an item, with an empty label. The assertion guards the
    // dereference below.
    ASSERT_NE(nullptr, m_select->GetSelectedFileItem()) << c.name;
    EXPECT_EQ(c.item, m_select->GetSelectedFileItem()->GetLabel()) << c.name;
  }
}

TEST_F(SelectTest, WithoutEntriesTheExtraButtonTakesTheFocus)
{
  m_select->Reset();
  m_select->EnableButton(true, 222);
  Run([](CGUIDialogSelect& dialog) { Click(dialog.GetID(), 5); });
  EXPECT_EQ("0 #127", count);
  EXPECT_EQ("#222", button);
  // The window names list 3 as its default control, but an empty list leaves the focus to the
  // button.
  EXPECT_EQ(5, focused);
  EXPECT_TRUE(m_select->IsButtonPressed());
  EXPECT_FALSE(m_select->IsConfirmed());
  EXPECT_EQ(-1, m_select->GetSelectedIndex());
}

TEST_F(SelectTest, TheDetailedListShowsInPlaceOfTheSimpleOne)
{
  m_select->SetDetailedList(true);
  // Starts as true so that the check below fails if the hook never runs.
  bool simpleShown = true;
  Run([&](CGUIDialogSelect& dialog) {
    simpleShown = dialog.GetControl(3)->IsVisible();
    ChooseRow(dialog, 2, 6);
  });
  EXPECT_FALSE(simpleShown);
  EXPECT_EQ(6, focused);
  EXPECT_EQ("Gamma", m_select->GetSelectedFileItem()->GetLabel());
}

} // namespace
