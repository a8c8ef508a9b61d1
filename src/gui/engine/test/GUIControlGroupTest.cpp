/*
 * Checks the bookkeeping of CGUIControlGroup with small trees of test controls: lookup by id,
 * drawing order, focus, message and pointer routing, and render regions. The tests build a tree
 * from raw pointers, hand these to groups through AddControl, and keep the pointers to compare
 * with what the group later answers. CTestControl serves as the probe: it takes a preset mouse
 * result and logs renders and pointer positions. Several tests run as a sequence in which a step
 * starts from the state the previous one left, so inserting or reordering steps changes later
 * expectations.
 */
#include "gui/engine/GUIControlGroup.h"

#include "gui/GraphicContext.h"
#include "gui/lib/GUIMessage.h"
#include "input/lib/Action.h"
#include "input/lib/PointerEventRecord.h"
#include "testsupport/TestControl.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

using testsupport::CTestControl;

namespace
{

// The caller gets an owning raw pointer and normally gives it to a group with AddControl. A child
// taken out again with RemoveControl is the test's to delete.
CTestControl* Child(int id, float x = 0, float y = 0, float width = 10, float height = 10)
{
  return new CTestControl(1, id, x, y, width, height);
}

// The ids the lookup holds, in order.
std::vector<std::pair<int, const CGUIControl*>> Entries(const CGUIControlGroup& group)
{
  // Copying id and pointer together lets a later comparison notice a changed control under an
  // unchanged id, as well as a changed order.
  std::vector<std::pair<int, const CGUIControl*>> entries;
  for (const auto& [id, control] : group.GetLookup())
    entries.emplace_back(id, control);
  return entries;
}

class GUIControlGroupTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The graphic context is a singleton shared by the whole process, so the scaling is set again
    // before each test instead of being inherited from an earlier one.
    CGraphicContext::GetInstance().SetScalingResolution(CDisplayResolution(), false);
  }
};

TEST_F(GUIControlGroupTest, TheLookupFollowsTheTreeAtEveryDepth)
{
  CGUIControlGroup window(1, 0, 0, 0, 100, 100);
  auto* outer = new CGUIControlGroup(1, 20, 0, 0, 100, 100);
  auto* inner = new CGUIControlGroup(1, 30, 0, 0, 100, 100);
  auto* deep = Child(31);
  // The tree is built from the bottom up: inner already knows 31 when it joins outer, so
  // AddControl has to carry over the existing entries of a subtree and not just the id of the
  // control it is given.
  inner->AddControl(deep);
  outer->AddControl(inner);
  window.AddControl(outer);
  // Added once the subtree hangs in the window: every ancestor learns of it.
  auto* late = Child(32);
  inner->AddControl(late);
  auto* anonymous = Child(0);
  inner->AddControl(anonymous);

  for (const CGUIControlGroup* group :
       {static_cast<const CGUIControlGroup*>(&window), static_cast<const CGUIControlGroup*>(outer)})
  {
    EXPECT_EQ(group->GetControl(30), inner);
    EXPECT_EQ(group->GetControl(31), deep);
    EXPECT_EQ(group->GetControl(32), late);
    EXPECT_EQ(group->GetControl(0), nullptr) << "id 0 is never looked up";
  }
  EXPECT_EQ(window.GetControl(20), outer);
  // The four are 20, 30, 31 and 32. The control with id 0 is a child of inner but has no entry.
  EXPECT_EQ(window.GetLookup().size(), 4u);
  EXPECT_TRUE(window.HasID(32));
  EXPECT_FALSE(window.HasID(33));

  // A clone of the subtree has its own lookup and leaves the tree's alone.
  const auto before = Entries(window);
  {
    std::unique_ptr<CGUIControlGroup> copy(outer->Clone());
    // The copy holds 30, 31 and 32. A group does not list itself, so 20 is missing here although
    // it counts in the window's lookup.
    EXPECT_EQ(copy->GetLookup().size(), 3u);
    EXPECT_NE(copy->GetControl(31), deep);
    EXPECT_EQ(copy->GetControl(31)->GetParentControl()->GetID(), 30);
  }
  EXPECT_EQ(Entries(window), before);

  // Removal takes the subtree out of every ancestor; ownership comes back.
  EXPECT_FALSE(window.RemoveControl(nullptr));
  // The stranger shares id 31 with a control in the tree but was not added to it. Removal must
  // therefore go by the pointer, as a match by id would take out the wrong control.
  CTestControl stranger(1, 31, 0, 0, 1, 1);
  EXPECT_FALSE(window.RemoveControl(&stranger));
  EXPECT_EQ(Entries(window), before);
  ASSERT_TRUE(window.RemoveControl(inner));
  // Only 20 is left in the window, while the detached inner still finds its own children.
  EXPECT_EQ(window.GetLookup().size(), 1u);
  EXPECT_EQ(outer->GetLookup().size(), 0u);
  EXPECT_EQ(inner->GetControl(31), deep);
  // A control with id 0 can be removed even though no lookup lists it. Having left inner, it needs
  // a delete of its own.
  EXPECT_TRUE(inner->RemoveControl(anonymous));
  delete anonymous;
  delete inner;

  // Clearing a nested group takes its children out of the ancestors too.
  auto* grandchild = Child(41);
  outer->AddControl(grandchild);
  ASSERT_EQ(window.GetControl(41), grandchild);
  outer->ClearAll();
  EXPECT_EQ(window.GetControl(41), nullptr);
  EXPECT_EQ(window.GetLookup().size(), 1u);
}

TEST_F(GUIControlGroupTest, OrderAndTheVisibleNamesake)
{
  CGUIControlGroup group(1, 0, 0, 0, 100, 100);
  std::vector<int> drawn;
  const struct
  {
    int id;
    int position;
  } adds[] = {{1, -1}, {2, 10}, {3, 0}, {4, 1}, {5, -7}};
  // Position 0 inserts at the front, and a negative position or one past the end appends. The list
  // grows as 1; 1 2; 3 1 2; 3 4 1 2; 3 4 1 2 5.
  for (const auto& add : adds)
  {
    auto* child = Child(add.id);
    // The children share one log, so its content gives the drawing order across the whole group.
    child->renderLog = &drawn;
    group.AddControl(child, add.position);
  }
  CDirtyRegionList dirty;
  group.DoProcess(0, dirty);
  group.DoRender();
  EXPECT_EQ(drawn, (std::vector<int>{3, 4, 1, 2, 5}));

  // Two controls of one id: the visible one, else the first added.
  auto* first = Child(9);
  auto* second = Child(9);
  group.AddControl(first);
  group.AddControl(second);
  EXPECT_EQ(group.GetControl(9), first);
  first->SetVisible(false);
  EXPECT_EQ(group.GetControl(9), second);
  // With both hidden there is no visible candidate, and the answer falls back to the one added
  // first.
  second->SetVisible(false);
  EXPECT_EQ(group.GetControl(9), first);

  // The focused child is drawn after its later siblings.
  drawn.clear();
  group.SetRenderFocusedLast(true);
  // Child 4 moves from second place to last in the drawing while the others keep their order. Both
  // controls with id 9 are hidden by now and so do not show up in the log.
  static_cast<CGUIControl*>(group.GetControl(4))->SetFocus(true);
  group.DoProcess(10, dirty);
  group.DoRender();
  EXPECT_EQ(drawn, (std::vector<int>{3, 1, 2, 5, 4}));
}

TEST_F(GUIControlGroupTest, FocusComesBackToTheRememberedChild)
{
  CGUIControlGroup window(1, 0, 0, 0, 100, 100);
  auto* group = new CGUIControlGroup(1, 10, 0, 0, 100, 100);
  auto* a = Child(11);
  auto* b = Child(12);
  auto* c = Child(13);
  for (CGUIControl* child : {a, b, c})
    group->AddControl(child);
  window.AddControl(group);

  // As the window does: straight to the control, which reports upwards.
  CGUIMessage focusB(GuiMsgSetfocus, 1, 12);
  ASSERT_TRUE(b->OnMessage(focusB));
  EXPECT_TRUE(b->HasFocus());
  EXPECT_EQ(group->GetFocusedControlID(), 12);
  EXPECT_EQ(window.GetFocusedControlID(), 12);
  EXPECT_EQ(window.GetFocusedControl(), b);

  // Focus leaves for a control inside the group: the group stays focused.
  b->SetFocus(false);
  CGUIMessage inside(GuiMsgLostfocus, 12, 10, 13);
  EXPECT_TRUE(group->OnMessage(inside));
  c->SetFocus(true);
  EXPECT_TRUE(group->HasFocus());

  // A row gives the default control, whether it wins over the remembered child, the children to
  // disable and the one that should end up focused. Child 12 is remembered in all rows. The order
  // under test is remembered child, default control, then the first child that can take focus; a
  // default of 10, the group's own id, is passed over.
  const struct
  {
    const char* what;
    int defaultControl;
    bool always;
    std::vector<CGUIControl*> disabled;
    CGUIControl* want;
  } cases[] = {
      {"remembered", 13, false, {}, b},
      {"default always", 13, true, {}, c},
      {"remembered disabled: default", 13, false, {b}, c},
      {"default disabled too: first focusable", 13, false, {b, c}, a},
      {"default names the group itself", 10, false, {b}, a},
      {"nothing focusable", 0, false, {a, b, c}, nullptr},
  };
  for (const auto& cs : cases)
  {
    // The rows share the same three children, so focus and enabled state are reset before a row
    // disables its own selection.
    for (CGUIControl* child : {a, b, c})
    {
      child->SetFocus(false);
      child->SetEnabled(true);
    }
    for (CGUIControl* child : cs.disabled)
      child->SetEnabled(false);
    // The previous row may have focused another child, so 12 is stored as the remembered id again
    // before the focus request.
    CGUIMessage remember(GuiMsgItemSelect, 0, 10, 12);
    ASSERT_TRUE(group->OnMessage(remember));
    group->SetDefaultControl(cs.defaultControl, cs.always);

    CGUIMessage focus(GuiMsgSetfocus, 1, 10);
    // The request counts as handled only if some child took the focus, hence false for the row
    // that expects nullptr.
    EXPECT_EQ(group->OnMessage(focus), cs.want != nullptr) << cs.what;
    for (CGUIControl* child : {a, b, c})
      EXPECT_EQ(child->HasFocus(), child == cs.want) << cs.what << ", control " << child->GetID();
  }

  // The remembered id is what the window saves and reads back.
  CGUIMessage asked(GuiMsgItemSelected, 0, 10);
  // The last row focused nothing, so the 12 it stored beforehand is still remembered here.
  EXPECT_TRUE(group->OnMessage(asked));
  EXPECT_EQ(asked.GetParam1(), 12);
  std::vector<CControlState> states;
  window.SaveStates(states);
  ASSERT_EQ(states.size(), 2u) << "one a group";
  // The window's state comes first and the nested group's second, so index 1 belongs to group 10.
  EXPECT_EQ(states[1].m_id, 10);
  EXPECT_EQ(states[1].m_data, 12);
}

TEST_F(GUIControlGroupTest, MessagesFindTheirControl)
{
  CGUIControlGroup group(1, 10, 0, 0, 100, 100);
  auto* hidden = Child(5);
  auto* shown = Child(5);
  auto* other = Child(6);
  for (CGUIControl* child : {hidden, shown, other})
    group.AddControl(child);
  hidden->SetVisible(false);

  // A visible namesake gets it first; only that one.
  CGUIMessage disable(GuiMsgDisabled, 0, 5);
  EXPECT_TRUE(group.OnMessage(disable));
  EXPECT_TRUE(shown->IsDisabled());
  EXPECT_FALSE(hidden->IsDisabled());

  // Broadcast ids reach every child under its own id.
  for (CGUIControl* child : {hidden, shown, other})
    static_cast<CTestControl*>(child)->SetEnabled(true);
  CDirtyRegionList dirty;
  group.DoProcess(0, dirty);
  // The message is addressed to 0, which matches none of the ids 5, 5 and 6, yet all three
  // children receive it, the hidden one included.
  CGUIMessage invalidate(GuiMsgInvalidate, 0, 0);
  EXPECT_TRUE(group.OnMessage(invalidate));
  for (CGUIControl* child : {hidden, shown, other})
    EXPECT_TRUE(static_cast<CTestControl*>(child)->IsInvalidated());

  CGUIMessage nobody(GuiMsgDisabled, 0, 99);
  EXPECT_FALSE(group.OnMessage(nobody));
  EXPECT_FALSE(group.OnAction(CAction(3)));
}

TEST_F(GUIControlGroupTest, PointerEventsGoToTheTopmostChildFirst)
{
  CGUIControlGroup group(1, 10, 100, 50, 200, 200);
  // In group coordinates the first child covers 0 to 50 on both axes and the second 25 to 75, so
  // they overlap from 25 to 50. The later one lies on top.
  auto* below = Child(1, 0, 0, 50, 50);
  auto* above = Child(2, 25, 25, 50, 50);
  group.AddControl(below);
  group.AddControl(above);
  above->mouseResult = EventResultHandled;
  below->mouseResult = EventResultHandled;

  const CPointerEventRecord click(ActionMouseLeftClick);
  // (140, 90) on the screen is (40, 40) in the group: inside both.
  EXPECT_EQ(group.SendMouseEvent(CPoint(140, 90), click), EventResultHandled);
  EXPECT_EQ(above->mousePoints.size(), 1u);
  EXPECT_TRUE(below->mousePoints.empty());
  // The child sees the point relative to the group, not to itself; relative to its own corner at
  // (25, 25) it would be (15, 15).
  EXPECT_EQ(above->mousePoints[0], CPoint(40, 40));
  EXPECT_EQ(group.GetFocusedControlID(), 2) << "the pointer focused it";

  // This is (10, 10) in the group, inside the lower child only. The click also moves the focus to
  // it, which is why 1 is the answer further down.
  EXPECT_EQ(group.SendMouseEvent(CPoint(110, 60), click), EventResultHandled);
  EXPECT_EQ(below->mousePoints.size(), 1u);

  // Nobody takes it: the remembered focus goes.
  EXPECT_EQ(group.SendMouseEvent(CPoint(290, 240), click), EventResultUnhandled);
  EXPECT_EQ(group.GetFocusedControlID(), 1) << "no remembered id: the focused child answers";
  below->SetFocus(false);
  above->SetFocus(false);
  EXPECT_EQ(group.GetFocusedControlID(), 0);

  // A disabled group passes nothing on.
  group.SetEnabled(false);
  EXPECT_EQ(group.SendMouseEvent(CPoint(140, 90), click), EventResultUnhandled);
  EXPECT_EQ(above->mousePoints.size(), 1u);
}

TEST_F(GUIControlGroupTest, ProcessUnionsTheChildrenAtTheGroupsOrigin)
{
  CGUIControlGroup group(1, 10, 100, 50, 400, 400);
  auto* left = Child(1, 0, 0, 10, 10);
  auto* right = Child(2, 90, 40, 10, 10);
  group.AddControl(left);
  group.AddControl(right);
  CDirtyRegionList dirty;
  group.DoProcess(0, dirty);
  // The children end up at (100, 50, 110, 60) and (190, 90, 200, 100) on the screen. The region is
  // their union, not the group's declared 400 x 400.
  EXPECT_EQ(group.GetRenderRegion(), CRect(100, 50, 200, 100));
  EXPECT_EQ(left->GetRenderRegion(), CRect(100, 50, 110, 60));
  EXPECT_TRUE(group.HasProcessed());

  // A child hidden this frame still counts once, for the area it leaves.
  right->SetVisible(false);
  // The list is emptied before each pass so that it shows only what that pass reports.
  dirty.clear();
  group.DoProcess(10, dirty);
  EXPECT_EQ(group.GetRenderRegion(), CRect(100, 50, 200, 100));
  dirty.clear();
  group.DoProcess(20, dirty);
  EXPECT_EQ(group.GetRenderRegion(), CRect(100, 50, 110, 60));
  ASSERT_EQ(dirty.size(), 1u) << "the group shrank";
  // The reported area is the old, larger region, so the place the hidden child occupied is redrawn
  // too. The next pass finds nothing changed and reports nothing.
  EXPECT_EQ(CRect(dirty[0]), CRect(100, 50, 200, 100));
  dirty.clear();
  group.DoProcess(30, dirty);
  EXPECT_TRUE(dirty.empty());
}

} // namespace
