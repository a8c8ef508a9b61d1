/*
 * Exercises the spin control in its integer, float, text and page forms, by direct moves, typed
 * digits, mouse events and list messages. Moves report through messages collected in m_sent: a
 * click for integer, text and float spins, a page-change notification for page spins. Displayed
 * text is read through Text, which runs a Step first because the label is filled during a pass.
 * The last test builds spins from XML, where the default direction differs from that of a spin
 * constructed in code.
 */
#include "gui/controls/GUISpinControl.h"
#include "core/VRINTinyXML.h"
#include "gui/controls/GUIControlRegistration.h"
#include "gui/controls/test/ValueControlTest.h"
#include "gui/engine/GUIControlFactory.h"
#include "input/lib/Action.h"
#include "input/lib/PointerEventRecord.h"

#include <memory>

#include <gtest/gtest.h>

namespace
{

CTextureInfo Arrow(const std::string& name)
{
  CTextureInfo info;
  info.filename = name;
  return info;
}

class GUISpinControlTest : public ValueControlTest
{
protected:
  // The range is set for all types. Arrows are 16 by 16, which places the pair at x 100 to 132.
  std::unique_ptr<CGUISpinControl> Spin(int type, int start = 0, int end = 100)
  {
    auto spin = std::make_unique<CGUISpinControl>(
        1, 9, 100, 10, 16, 16, Arrow("up"), Arrow("down"), Arrow("up-focus"), Arrow("down-focus"),
        Arrow("up-disabled"), Arrow("down-disabled"), Style(0, FONT_ALIGN_RIGHT), type);
    spin->SetRange(start, end);
    spin->AllocResources();
    return spin;
  }

  // Values are ten times the index, so a mix-up of value and index shows in the results.
  void Labels(CGUISpinControl& spin, int count)
  {
    for (int i = 0; i < count; ++i)
      spin.AddLabel("Entry " + std::to_string(i), 10 * i);
  }

  std::string Text(CGUISpinControl& spin)
  {
    Step(spin);
    return spin.GetLabelComponent().GetText();
  }

  // Each move of a table row: 'u' MoveUp, 'd' MoveDown, 'U' PageUp, 'D' PageDown.
  static void Move(CGUISpinControl& spin, char move)
  {
    switch (move)
    {
      case 'u':
        spin.MoveUp();
        break;
      case 'd':
        spin.MoveDown();
        break;
      case 'U':
        spin.PageUp();
        break;
      default:
        spin.PageDown();
        break;
    }
  }
};

TEST_F(GUISpinControlTest, IntegerAndTextMovesWrapOrStopAndReport)
{
  // In the integer range 0..100 single moves wrap, 100 to 0 and 0 to 100, while page moves stop at
  // the ends: 95 goes to 100 and 3 to 0. Single moves of a text spin wrap over its three labels in
  // the same way.
  const struct
  {
    int type, labels, from;
    char move;
    int expected;
  } cases[] = {
      {CGUISpinControl::SPIN_CONTROL_TYPE_INT, 0, 100, 'd', 0},
      {CGUISpinControl::SPIN_CONTROL_TYPE_INT, 0, 0, 'u', 100},
      {CGUISpinControl::SPIN_CONTROL_TYPE_INT, 0, 95, 'D', 100},
      {CGUISpinControl::SPIN_CONTROL_TYPE_INT, 0, 3, 'U', 0},
      // PageDown of a text spin moves only a whole ten.
      {CGUISpinControl::SPIN_CONTROL_TYPE_TEXT, 3, 1, 'D', 1},
      {CGUISpinControl::SPIN_CONTROL_TYPE_TEXT, 3, 2, 'd', 0},
      {CGUISpinControl::SPIN_CONTROL_TYPE_TEXT, 3, 0, 'u', 2},
  };
  for (const auto& c : cases)
  {
    m_sent.clear();
    auto spin = Spin(c.type);
    Labels(*spin, c.labels);
    spin->SetValue(c.type == CGUISpinControl::SPIN_CONTROL_TYPE_TEXT ? c.from * 10 : c.from);
    Move(*spin, c.move);
    const int index = c.type == CGUISpinControl::SPIN_CONTROL_TYPE_TEXT ? spin->GetValue() / 10
                                                                        : spin->GetValue();
    EXPECT_EQ(c.expected, index) << c.type << " " << c.from << c.move;
    // One report is sent per move even when the value stays the same, as with the page move of the
    // text spin.
    ASSERT_EQ(1u, m_sent.size()) << c.from << c.move;
    EXPECT_EQ(GuiMsgClicked, m_sent[0].message);
    EXPECT_EQ(9, m_sent[0].sender);
  }

  auto empty = Spin(CGUISpinControl::SPIN_CONTROL_TYPE_TEXT);
  // A text spin without labels shows its bare value between question marks, and its label is
  // empty.
  EXPECT_EQ("?0?", Text(*empty));
  EXPECT_EQ("", empty->GetLabel());
  auto text = Spin(CGUISpinControl::SPIN_CONTROL_TYPE_TEXT);
  Labels(*text, 3);
  text->SetValue(20);
  text->SetShowRange(true);
  EXPECT_EQ("(3/3) Entry 2", Text(*text));
  EXPECT_EQ("21/3", text->GetDescription());
}

TEST_F(GUISpinControlTest, AFloatSpinReachesItsEndThenWraps)
{
  auto spin = Spin(CGUISpinControl::SPIN_CONTROL_TYPE_FLOAT);
  spin->SetFloatRange(0.0f, 1.0f);
  spin->SetFloatInterval(0.1f);
  // Repeated 0.1f steps gather rounding errors. The tenth one still has to count as the end, or
  // CanMoveDown would stay true and the next move would not wrap.
  for (int step = 0; step < 10; ++step)
    spin->MoveDown();
  EXPECT_FLOAT_EQ(1.0f, spin->GetFloatValue());
  EXPECT_EQ("1.00", Text(*spin));
  EXPECT_FALSE(spin->CanMoveDown());
  // CanMoveDown is false at the end, yet MoveDown still acts and wraps to the start.
  spin->MoveDown();
  EXPECT_FLOAT_EQ(0.0f, spin->GetFloatValue());
  spin->MoveUp();
  EXPECT_FLOAT_EQ(1.0f, spin->GetFloatValue());
  for (int step = 0; step < 10; ++step)
    spin->MoveUp();
  EXPECT_FLOAT_EQ(0.0f, spin->GetFloatValue()) << "and back down to the start";
  // 10 moves down, one wrap each way and 10 moves up make 22 reports.
  EXPECT_EQ(22u, m_sent.size());
}

TEST_F(GUISpinControlTest, TypedDigitsBuildANumberInRange)
{
  // With an end of 500 the digits build 1, 12 and 123; 1234 is too large, so the entry starts
  // again with 4.
  const struct
  {
    int end;
    std::vector<int> digits, values;
  } cases[] = {
      {500, {1, 2, 3, 4}, {1, 12, 123, 4}},
      // 77 is out of range: the entry restarts with the 7 alone.
      {50, {7, 7}, {7, 7}},
      // 9 alone is still out of range: dropped.
      {5, {3, 9}, {3, 3}},
  };
  for (const auto& c : cases)
  {
    auto spin = Spin(CGUISpinControl::SPIN_CONTROL_TYPE_INT, 0, c.end);
    spin->SetFocus(true);
    std::vector<int> values;
    for (int digit : c.digits)
    {
      // Actions 58 to 67 stand for the digits 0 to 9.
      EXPECT_TRUE(spin->OnAction(CAction(58 + digit)));
      values.push_back(spin->GetValue());
    }
    EXPECT_EQ(c.values, values) << c.end;
  }
}

TEST_F(GUISpinControlTest, APageSpinShowsAndMovesThePageOfItsList)
{
  auto spin = Spin(CGUISpinControl::SPIN_CONTROL_TYPE_PAGE);
  // 25 items at 10 per page make three pages, and the last one starts at item 25 - 10 = 15. That
  // is why 15 already shows as page 3, although 15 / 10 would place it on the second.
  CGUIMessage range(GuiMsgLabelReset, 20, 9, 10, 25);
  EXPECT_TRUE(spin->OnMessage(range));
  const struct
  {
    int item;
    std::string text;
  } pages[] = {{0, "1/3"}, {10, "2/3"}, {15, "3/3"}, {20, "3/3"}};
  for (const auto& page : pages)
  {
    CGUIMessage at(GuiMsgItemSelect, 20, 9, page.item);
    spin->OnMessage(at);
    EXPECT_EQ(page.text, Text(*spin)) << page.item;
  }

  CGUIMessage at(GuiMsgItemSelect, 20, 9, 10);
  spin->OnMessage(at);
  // From 10 the next page would start at 20 and is clamped to 15. The second call changes nothing
  // but is still reported, hence two messages.
  spin->ChangePage(1);
  EXPECT_EQ(15, spin->GetCurrentItem()) << "clamped to the last page";
  spin->ChangePage(1);
  EXPECT_EQ(15, spin->GetCurrentItem());
  ASSERT_EQ(2u, m_sent.size());
  EXPECT_EQ(GuiMsgNotifyAll, m_sent[0].message);
  EXPECT_EQ(1, m_sent[0].sender);
  EXPECT_EQ(9, m_sent[0].control);
  EXPECT_EQ(GuiMsgPageChange, m_sent[0].param1);
  EXPECT_EQ(15, m_sent[0].param2);
  EXPECT_EQ(25, spin->GetMaximum());

  // A list that says it shows nothing per page still has one page.
  CGUIMessage none(GuiMsgLabelReset, 20, 9, 0, 25);
  spin->OnMessage(none);
  EXPECT_EQ("1/1", Text(*spin));
  spin->ChangePage(1);

  // A list that fits one page hides a spin that is not to show one page.
  CGUIMessage fits(GuiMsgLabelReset, 20, 9, 10, 10);
  // 10 items on a page of 10 make one page. The spin stays visible until showing a single page is
  // switched off, which takes effect at once, without a new message.
  spin->OnMessage(fits);
  EXPECT_TRUE(spin->IsVisible());
  spin->SetShowOnePage(false);
  EXPECT_FALSE(spin->IsVisible());
}

TEST_F(GUISpinControlTest, ArrowsFollowFocusAndClicks)
{
  auto spin = Spin(CGUISpinControl::SPIN_CONTROL_TYPE_INT);
  // Starts mid-range, so that a step either way changes the value without wrapping.
  spin->SetValue(50);
  // The down arrow at the control's place, the up arrow right of it.
  EXPECT_FLOAT_EQ(100, spin->GetTextureDown().GetXPosition());
  EXPECT_FLOAT_EQ(116, spin->GetTextureUp().GetXPosition());
  // x 120 falls on the up arrow, which covers 116 to 132, and x 104 on the down arrow.
  EXPECT_EQ(EventResultHandled,
            spin->OnMouseEvent(CPoint(120, 15), CPointerEventRecord(ActionMouseLeftClick)));
  EXPECT_EQ(49, spin->GetValue()) << "up is toward the start";
  EXPECT_EQ(EventResultHandled,
            spin->OnMouseEvent(CPoint(104, 15), CPointerEventRecord(ActionMouseWheelDown)));
  EXPECT_EQ(50, spin->GetValue());
  EXPECT_EQ(EventResultUnhandled,
            spin->OnMouseEvent(CPoint(300, 15), CPointerEventRecord(ActionMouseWheelDown)));

  spin->SetFocus(true);
  // On focus the down arrow is the chosen one, and just the chosen arrow gets the focus image. The
  // pair holds the up arrow first and the down arrow second.
  EXPECT_EQ("down-focus", spin->GetDrawnArrows().second->GetFileName());
  EXPECT_EQ("up", spin->GetDrawnArrows().first->GetFileName());
  EXPECT_TRUE(spin->OnAction(CAction(2)));
  EXPECT_EQ(CGUISpinControl::SPIN_BUTTON_UP, spin->GetSelectedButton());
  EXPECT_EQ("up-focus", spin->GetDrawnArrows().first->GetFileName());
  // A pointer resting on the label keeps the arrow the keys chose; one on
  // an arrow chooses it.
  spin->OnMouseOver(CPoint(90, 15));
  EXPECT_EQ(CGUISpinControl::SPIN_BUTTON_UP, spin->GetSelectedButton());
  spin->OnMouseOver(CPoint(104, 15));
  EXPECT_EQ(CGUISpinControl::SPIN_BUTTON_DOWN, spin->GetSelectedButton());
  spin->OnMouseOver(CPoint(120, 15));
  EXPECT_EQ(CGUISpinControl::SPIN_BUTTON_UP, spin->GetSelectedButton());
  spin->SetFocus(false);
  spin->SetEnabled(false);
  EXPECT_EQ("up-disabled", spin->GetDrawnArrows().first->GetFileName());
  EXPECT_EQ("down-disabled", spin->GetDrawnArrows().second->GetFileName());
}

TEST_F(GUISpinControlTest, ASkinSpinIsReversedUnlessItSaysOtherwise)
{
  // The factory can build a spincontrol only after its creator has been registered.
  RegisterGUIControls();
  // Action 2 chooses the up arrow and action 7 presses it. A reversed spin then goes from 5 to 6,
  // and one with reverse set to false goes to 4, the direction seen in the tests above that
  // construct the spin directly.
  const struct
  {
    const char* xml;
    int expected;
  } cases[] = {
      {"<control type=\"spincontrol\" id=\"9\"><subtype>int</subtype><range>0,10</range></control>",
       6},
      {"<control type=\"spincontrol\" id=\"9\"><subtype>int</subtype><range>0,10</range>"
       "<reverse>false</reverse></control>",
       4},
  };
  for (const auto& c : cases)
  {
    CVRINTinyXML document;
    document.Parse(c.xml);
    CGUIControlFactory factory;
    // Create returns a raw pointer that the caller owns. The cast below only borrows it, and a
    // null or other type ends the test at the ASSERT.
    std::unique_ptr<CGUIControl> control(
        factory.Create(1, CRect(0, 0, 1280, 720), document.RootElement()));
    auto* spin = dynamic_cast<CGUISpinControl*>(control.get());
    ASSERT_NE(nullptr, spin);
    EXPECT_EQ(GuiControlSpin, spin->GetControlType());
    spin->SetValue(5);
    spin->SetFocus(true);
    spin->OnAction(CAction(2));
    spin->OnAction(CAction(7));
    EXPECT_EQ(c.expected, spin->GetValue());
  }
}

} // namespace
