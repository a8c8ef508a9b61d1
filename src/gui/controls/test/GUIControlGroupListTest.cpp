#include "gui/controls/GUIControlGroupList.h"

#include "core/VRINTinyXML.h"
#include "gui/GraphicContext.h"
#include "gui/controls/GUIControlRegistration.h"
#include "gui/engine/GUIControlFactory.h"
#include "gui/lib/GUIMessage.h"
#include "input/lib/Action.h"
#include "input/lib/PointerEventRecord.h"
#include "testsupport/MessageWindow.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TestControl.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

// Remembers where the group list put it for the frame.
class CPlacedControl : public testsupport::CTestControl
{
public:
  CPlacedControl(int id, float x, float y, float width, float height, bool canFocus = true)
      : CTestControl(10000, id, x, y, width, height), m_canFocus(canFocus)
  {}
  // The list places a child by shifting the GUI matrix, while the child's own position can stay at
  // 0, 0. The translation, x in row 0 and y in row 1 of the last column, is therefore what shows
  // the real place.
  void Process(unsigned int currentTime, CDirtyRegionList& dirtyregions) override
  {
    const TransformMatrix& matrix = CGraphicContext::GetInstance().GetGUIMatrix();
    origin = CPoint(matrix.m[0][3], matrix.m[1][3]);
    CTestControl::Process(currentTime, dirtyregions);
  }
  // Either side can refuse: a child made with canFocus false stays unfocusable even while visible
  // and enabled.
  bool CanFocus() const override { return m_canFocus && CTestControl::CanFocus(); }

  CPoint origin;

private:
  bool m_canFocus;
};

class GUIControlGroupListTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The graphics context is shared by the whole process. Setting the scaling here keeps a matrix
    // left by an earlier test out of the recorded origins, which are compared in plain list units.
    CGraphicContext::GetInstance().SetScalingResolution(CDisplayResolution(), false);
    RegisterGUIControls();
  }
  void TearDown() override { CGUIControlFactory::UnregisterCreator(GuiControlGroupList); }

  // The elements land inside a control tag with id 40. The factory returns a base pointer, and
  // release() moves the ownership to the derived type without freeing the list.
  static std::unique_ptr<CGUIControlGroupList> Make(const std::string& elements)
  {
    // The search leaves the bracket open, so a width with attributes, such as one with min and
    // max, also counts and no second width is added.
    const std::string width = elements.find("<width") == std::string::npos ? "<width>200</width>"
                                                                           : "";
    const std::string xml = "<control type=\"grouplist\" id=\"40\">" + width + elements +
                            "</control>";
    CVRINTinyXML document;
    document.Parse(xml);
    CGUIControlFactory factory;
    std::unique_ptr<CGUIControl> control(
        factory.Create(10000, CRect(0, 0, 1920, 1080), document.RootElement()));
    EXPECT_NE(nullptr, control);
    EXPECT_EQ(GuiControlGroupList, control->GetControlType());
    return std::unique_ptr<CGUIControlGroupList>(
        static_cast<CGUIControlGroupList*>(control.release()));
  }

  // The list gets a raw pointer, and the tests keep theirs only to look at the child, never to
  // delete it. Position -1 appends.
  static CPlacedControl* Add(CGUIControlGroupList& list, int id, float height = 100,
                             bool canFocus = true, int position = -1)
  {
    auto* control = new CPlacedControl(id, 0, 0, 200, height, canFocus);
    list.AddControl(control, position);
    return control;
  }

  // The time is passed by reference, so it runs on from call to call within a test. Several frames
  // 1000 apart let a scroll that has begun reach its target before the offset is compared.
  static void Frames(CGUIControl& control, unsigned int& now, int count = 3)
  {
    for (int i = 0; i < count; ++i)
    {
      CDirtyRegionList dirty;
      now += 1000;
      control.DoProcess(now, dirty);
    }
  }

  static int Navigation(const CGUIControl* control, int action)
  {
    return control->GetNavigateAction(action).GetNavigation();
  }

  // Declared before the window, whose handler writes into it: members are destroyed in reverse
  // order, so the vector outlives the handler.
  std::vector<CGUIMessage> sent;
  // The lists' window, 10000.
  testsupport::CMessageWindow m_window{10000, [this](CGUIMessage& message) {
                                         sent.push_back(message);
                                         return true;
                                       }};
};

} // namespace

TEST_F(GUIControlGroupListTest, StacksVisibleChildrenWithTheGapAndAligns)
{
  // Three children of 100 in a height of 400 leave 100 free. Bottom moves them all down by 100 and
  // center by 50. Justify turns the free space into gaps of 100 / 3 with half a gap in front:
  // 16.67, then 16.67 + 100 + 33.33 = 150, then 283.33. With a gap of 10 the content is 320, so
  // bottom starts at 80.
  const struct
  {
    const char* align;
    float gap;
    float first;
    float second;
    float third;
  } cases[] = {
      {"<itemgap>0</itemgap>", 0, 0, 100, 200},
      {"<itemgap>0</itemgap><align>bottom</align>", 0, 100, 200, 300},
      {"<itemgap>0</itemgap><align>center</align>", 0, 50, 150, 250},
      {"<align>justify</align>", 100.0f / 3, 50.0f / 3, 150, 850.0f / 3},
      {"<itemgap>10</itemgap>", 10, 0, 110, 220},
      {"<itemgap>10</itemgap><align>bottom</align>", 10, 80, 190, 300},
  };
  for (const auto& c : cases)
  {
    auto list = Make(std::string("<height>400</height>") + c.align);
    CPlacedControl* children[] = {Add(*list, 1), Add(*list, 2), Add(*list, 3)};
    unsigned int now = 0;
    Frames(*list, now, 1);
    // The tolerance is for the thirds of the justified case, which a float cannot hold exactly.
    EXPECT_NEAR(c.first, children[0]->origin.y, 0.01) << c.align;
    EXPECT_NEAR(c.second, children[1]->origin.y, 0.01) << c.align;
    EXPECT_NEAR(c.third, children[2]->origin.y, 0.01) << c.align;
    EXPECT_NEAR(c.gap, list->GetItemGap(), 0.01) << c.align;
  }

  // Longer than the window, the alignment has no effect; a hidden child
  // takes no room.
  auto list = Make("<height>250</height><align>bottom</align><itemgap>0</itemgap>");
  CPlacedControl* first = Add(*list, 1);
  CPlacedControl* hidden = Add(*list, 2);
  // Of four children three count, so the total is 300 and the third moves up to 100, right behind
  // the first. The reported height stops at the configured 250.
  hidden->SetVisible(false);
  CPlacedControl* third = Add(*list, 3);
  Add(*list, 4);
  unsigned int now = 0;
  Frames(*list, now, 1);
  EXPECT_EQ(300.0f, list->GetTotalSize());
  EXPECT_EQ(0.0f, first->origin.y);
  EXPECT_EQ(100.0f, third->origin.y);
  EXPECT_EQ(250.0f, list->GetHeight());
}

TEST_F(GUIControlGroupListTest, ChildPositionsAndTheReportedSize)
{
  // By default adding a child resets its position to 0, 0. The reported height is that of the
  // content, 40, as long as it is below the configured 400.
  auto placed = Make("<height>400</height><itemgap>0</itemgap>");
  auto* child = new CPlacedControl(1, 50, 20, 200, 40);
  placed->AddControl(child);
  EXPECT_EQ(0.0f, child->GetXPosition());
  EXPECT_EQ(0.0f, child->GetYPosition());
  EXPECT_EQ(40.0f, placed->GetHeight());

  auto kept = Make(
      "<height>400</height><itemgap>0</itemgap><usecontrolcoords>true</usecontrolcoords>");
  // With its own coordinates kept, the child takes y 20 plus height 40, so 60 in all.
  child = new CPlacedControl(1, 50, 20, 200, 40);
  kept->AddControl(child);
  EXPECT_EQ(50.0f, child->GetXPosition());
  // Its own position adds to its room.
  EXPECT_EQ(60.0f, kept->GetTotalSize());

  // An automatic width follows the content between its limits: 80 while the list is empty, 120
  // with one child of that width. The height, across the direction of the list, stays as
  // configured.
  auto horizontal = Make("<height>50</height><orientation>horizontal</orientation>"
                         "<width min=\"80\" max=\"500\">auto</width><itemgap>0</itemgap>");
  EXPECT_EQ(80.0f, horizontal->GetWidth());
  horizontal->AddControl(new CPlacedControl(1, 0, 0, 120, 50));
  EXPECT_EQ(120.0f, horizontal->GetWidth());
  EXPECT_EQ(50.0f, horizontal->GetHeight());

  // With no children nothing may be divided by or indexed: sizes and offset are 0, neither scroll
  // condition holds, the count reads 0 and the focused place -1.
  auto empty = Make("<height>400</height>");
  CGUIControlGroupList& list = *empty;
  unsigned int now = 0;
  Frames(list, now, 1);
  EXPECT_EQ(0.0f, list.GetTotalSize());
  EXPECT_EQ(0.0f, list.GetScrollValue());
  EXPECT_EQ(0.0f, list.GetHeight());
  EXPECT_FALSE(list.GetCondition(371, 0));
  EXPECT_FALSE(list.GetCondition(372, 0));
  EXPECT_EQ("0", list.GetLabel(359));
  EXPECT_EQ("-1", list.GetLabel(364));
  EXPECT_EQ("", list.GetLabel(1));
  // The minimum applies without any child.
  auto minimum = Make("<height min=\"30\" max=\"400\">auto</height>");
  EXPECT_EQ(30.0f, minimum->GetHeight());
}

TEST_F(GUIControlGroupListTest, NavigationLinksWrapUnlessTheListLeadsOut)
{
  // The list has a target for left only, so up and down wrap at its ends and left leads to 7 from
  // the children that have no target of their own.
  auto wrapping = Make("<height>400</height><onleft>7</onleft>");
  CPlacedControl* controls[4];
  for (int id = 1; id <= 4; ++id)
  {
    auto* control = new CPlacedControl(id, 0, 0, 200, 50);
    // Set before the child is added, so this checks that the list's 7 does not replace a target
    // the child brought along.
    if (id == 2)
      control->SetNavigateAction(ActionMoveLeft, CSkinActionList(9));
    controls[id - 1] = control;
    // An index past the end, 99 here, appends like -1.
    wrapping->AddControl(control, id == 4 ? 99 : -1);
  }
  // In the first row child 1 goes up to the last child, 4, and down to 2; in the last row child 4
  // goes down to 1.
  const struct
  {
    int control;
    int up;
    int down;
    int left;
  } links[] = {{1, 4, 2, 7}, {2, 1, 3, 9}, {3, 2, 4, 7}, {4, 3, 1, 7}};
  for (const auto& link : links)
  {
    const CGUIControl* control = controls[link.control - 1];
    EXPECT_EQ(link.up, Navigation(control, ActionMoveUp)) << link.control;
    EXPECT_EQ(link.down, Navigation(control, ActionMoveDown)) << link.control;
    EXPECT_EQ(link.left, Navigation(control, ActionMoveLeft)) << link.control;
  }
  EXPECT_EQ(controls[3], wrapping->GetChildren().back());

  // Inserted between 1 and 2, and at the front.
  auto* middle = new CPlacedControl(5, 0, 0, 200, 50);
  // Inserting has to relink both neighbours as well as the new child: 1 now goes down to 5, and 2
  // goes up to 5.
  wrapping->AddControl(middle, 1);
  EXPECT_EQ(1, Navigation(middle, ActionMoveUp));
  EXPECT_EQ(2, Navigation(middle, ActionMoveDown));
  EXPECT_EQ(5, Navigation(controls[0], ActionMoveDown));
  EXPECT_EQ(5, Navigation(controls[1], ActionMoveUp));
  auto* front = new CPlacedControl(6, 0, 0, 200, 50);
  // A new first child takes over the wrapping, so the link down from the last child changes from 1
  // to 6.
  wrapping->AddControl(front, 0);
  EXPECT_EQ(4, Navigation(front, ActionMoveUp));
  EXPECT_EQ(1, Navigation(front, ActionMoveDown));
  EXPECT_EQ(6, Navigation(controls[3], ActionMoveDown));

  // Only up has a target, so the first child leaves the list upwards to 99, while down from the
  // last one still wraps to 1.
  auto leading = Make("<height>400</height><onup>99</onup>");
  for (int id = 1; id <= 4; ++id)
    controls[id - 1] = Add(*leading, id, 50);
  EXPECT_EQ(99, Navigation(controls[0], ActionMoveUp));
  EXPECT_EQ(1, Navigation(controls[3], ActionMoveDown));
  EXPECT_EQ(3, Navigation(controls[3], ActionMoveUp));
}

TEST_F(GUIControlGroupListTest, FocusScrollsIntoViewAndThePageControlCountsPixels)
{
  // Four children of 100 make 400 in a height of 300, so the offset runs from 0 to 100.
  auto owned = Make("<height>300</height><itemgap>0</itemgap><pagecontrol>60</pagecontrol>");
  CGUIControlGroupList& list = *owned;
  // The first child cannot take focus, which matters for the focus cases and for the counts at the
  // end.
  Add(list, 1, 100, false);
  Add(list, 2);
  CPlacedControl* third = Add(list, 3);
  Add(list, 4);
  unsigned int now = 0;
  Frames(list, now);
  EXPECT_TRUE(list.GetCondition(371, 0));
  EXPECT_FALSE(list.GetCondition(372, 0));

  // The rows build on each other. Child 3 covers 200 to 300 and is visible at offset 0; child 4
  // ends at 400 and needs 100; going back to 3 needs no scroll. Child 2 is visible at 100 too, yet
  // the list returns to 0: child 1 takes no focus, so this is how moving the focus brings it back
  // into view.
  const struct
  {
    int focused;
    float value;
  } focusCases[] = {{3, 0}, {4, 100}, {3, 100}, {2, 0}};
  for (const auto& c : focusCases)
  {
    CGUIMessage focused(GuiMsgFocused, 10000, c.focused);
    list.OnMessage(focused);
    Frames(list, now);
    EXPECT_EQ(c.value, list.GetScrollValue()) << c.focused;
  }

  // 120 is beyond the end: the scroll stops at 400 - 300.
  sent.clear();
  CGUIMessage page(GuiMsgPageChange, 60, 40, 120);
  EXPECT_TRUE(list.OnMessage(page));
  Frames(list, now);
  EXPECT_EQ(100.0f, list.GetScrollValue());
  EXPECT_FALSE(list.GetCondition(371, 0));
  EXPECT_TRUE(list.GetCondition(372, 0));
  // A fatal check, because the lines below index from the end of the vector.
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(GuiMsgLabelReset, sent[sent.size() - 2].GetMessage());
  EXPECT_EQ(60, sent[sent.size() - 2].GetControlId());
  // The page control is told pixels, not items: a page of 300, a total of 400, and then the offset
  // of 100.
  EXPECT_EQ(300, sent[sent.size() - 2].GetParam1());
  EXPECT_EQ(400, sent[sent.size() - 2].GetParam2());
  EXPECT_EQ(GuiMsgItemSelect, sent.back().GetMessage());
  EXPECT_EQ(100, sent.back().GetParam1());

  // Pans stop at both ends; the wheel scrolls a child at a time.
  EXPECT_EQ(EventResultHandled,
            list.OnMouseEvent(CPoint(), CPointerEventRecord(ActionGesturePan, 0, 0, 0, 500)));
  // Read without a frame in between: a pan moves the offset at once, whereas the wheel starts a
  // scroll that needs frames. A wheel event at the end it points to is left unhandled.
  EXPECT_EQ(0.0f, list.GetScrollValue());
  EXPECT_EQ(EventResultUnhandled, list.OnMouseEvent(CPoint(), CPointerEventRecord(104)));
  EXPECT_EQ(EventResultHandled, list.OnMouseEvent(CPoint(), CPointerEventRecord(105)));
  Frames(list, now);
  EXPECT_EQ(100.0f, list.GetScrollValue());
  EXPECT_EQ(EventResultUnhandled, list.OnMouseEvent(CPoint(), CPointerEventRecord(105)));
  EXPECT_EQ(EventResultHandled,
            list.OnMouseEvent(CPoint(), CPointerEventRecord(ActionGesturePan, 0, 0, 0, -500)));
  EXPECT_EQ(100.0f, list.GetScrollValue());

  // Of the focusable children, the second has focus; it is the second
  // wholly visible child at offset 100.
  EXPECT_EQ("3", list.GetLabel(359));
  third->SetFocus(true);
  Frames(list, now, 1);
  // The label counts from 1 and the position from 0, so child 3 reads as 2 here and as 1 below.
  EXPECT_EQ("2", list.GetLabel(364));
  EXPECT_EQ(1, list.GetFocusedPosition());
  EXPECT_TRUE(list.GetCondition(369, 1));
}
