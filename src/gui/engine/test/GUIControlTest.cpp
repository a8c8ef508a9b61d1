/*
 * Drives single controls through visibility, focus, navigation, messages, hit testing, dirty
 * regions and rendering, and checks the state they end in. Tests step time by hand: the fixture's
 * frame helper reads the visible condition and then processes at a time the test picks, so the
 * numbers passed in are the clock. Conditions come from a scripted info manager and are set by
 * name before the frame that should see them. Messages sent to window 7 are collected in a list,
 * which is why the navigation test builds its control with parent 7. The graphic context is one
 * shared instance, so the rendering test pops what it pushed before it ends.
 */
#include "gui/engine/GUIControl.h"

#include "core/VRINTinyXML.h"
#include "gui/GUIInfoManagerServices.h"
#include "gui/GraphicContext.h"
#include "gui/GraphicContextServices.h"
#include "gui/SkinActionServices.h"
#include "gui/engine/GUIControlGroup.h"
#include "gui/lib/GUIMessage.h"
#include "input/lib/Action.h"
#include "input/lib/PointerEventRecord.h"
#include "rendering/RenderSystemBase.h"
#include "testsupport/LogCapture.h"
#include "testsupport/MessageWindow.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ScriptedInfoManager.h"
#include "testsupport/TestControl.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using testsupport::CTestControl;

namespace
{

// One skin animation element.
CAnimation Animation(const std::string& xml, const CRect& rect = CRect(0, 0, 100, 100))
{
  CVRINTinyXML document;
  document.Parse(xml);
  CAnimation animation;
  // A fatal assertion cannot be used in a function that returns a value, so a bad element is
  // reported with its text and the test runs on.
  EXPECT_TRUE(animation.Create(document.RootElement(), rect, 0)) << xml;
  return animation;
}

// Messages the controls sent their window.
struct SentMessage
{
  int message;
  int sender;
  int control;
  // For a move message this is the id of the action that caused it.
  int param1;
  // The handler below fills in 7 as a constant, since its window is the one being listened to.
  int window;
};

class GUIControlTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The context outlives a test, so scaling left by an earlier one would otherwise still apply
    // to the rectangles here.
    CGraphicContext::GetInstance().SetScalingResolution(CDisplayResolution(), false);
  }

  // One frame as a window drives it.
  CDirtyRegionList Frame(CGUIControl& control, unsigned int time)
  {
    // A new list per call, so the result holds the regions of this frame alone. The condition is
    // read before processing, which lets a changed condition take effect in the same call.
    CDirtyRegionList dirty;
    control.UpdateVisibility(nullptr);
    control.DoProcess(time, dirty);
    return dirty;
  }

  testsupport::CScriptedInfoManager m_info;
  // Declared before m_window: members are destroyed in reverse order, so the window whose handler
  // writes here goes first.
  std::vector<SentMessage> m_sent;
  // The window of the controls whose parent is 7.
  testsupport::CMessageWindow m_window{7, [this](CGUIMessage& message) {
                                         m_sent.push_back(
                                             {message.GetMessage(), message.GetSenderId(),
                                              message.GetControlId(), message.GetParam1(), 7});
                                         // Reports the message as handled.
                                         return true;
                                       }};
};

TEST_F(GUIControlTest, AnimationStatesDriveTheVisibilityState)
{
  using V = CGUIControl::GUIVISIBLE;
  // Each row forces a start state, applies one animation state and names the state that must
  // follow. A finished animation may hand the decision back to the visible condition: WindowOpen,
  // normal, applied with a false condition takes Visible to Hidden. A visible animation that has
  // run backwards to its end hides the control even though the condition is true. A delayed hidden
  // animation still counts as Visible, because the control has not begun to go.
  const struct
  {
    AnimationType type;
    AnimationProcess process;
    AnimationState state;
    // What the visible condition evaluates to during the row.
    bool skinCondition;
    // Hidden or Visible; the setup step below can produce no other start state.
    V before;
    V after;
  } cases[] = {
      {AnimTypeWindowOpen, AnimProcessNormal, AnimStateDelayed, true, V::Hidden, V::Delayed},
      {AnimTypeWindowOpen, AnimProcessNormal, AnimStateInProcess, true, V::Hidden, V::Visible},
      {AnimTypeWindowOpen, AnimProcessNormal, AnimStateApplied, false, V::Visible, V::Hidden},
      {AnimTypeWindowOpen, AnimProcessReverse, AnimStateApplied, false, V::Visible, V::Visible},
      {AnimTypeVisible, AnimProcessNormal, AnimStateDelayed, true, V::Hidden, V::Delayed},
      {AnimTypeVisible, AnimProcessNormal, AnimStateInProcess, true, V::Hidden, V::Visible},
      {AnimTypeVisible, AnimProcessNormal, AnimStateApplied, false, V::Visible, V::Hidden},
      {AnimTypeVisible, AnimProcessReverse, AnimStateApplied, true, V::Visible, V::Hidden},
      {AnimTypeVisible, AnimProcessReverse, AnimStateInProcess, true, V::Visible, V::Visible},
      {AnimTypeHidden, AnimProcessNormal, AnimStateApplied, true, V::Visible, V::Hidden},
      {AnimTypeHidden, AnimProcessNormal, AnimStateInProcess, false, V::Hidden, V::Visible},
      {AnimTypeHidden, AnimProcessNormal, AnimStateDelayed, false, V::Hidden, V::Visible},
      {AnimTypeHidden, AnimProcessReverse, AnimStateInProcess, true, V::Hidden, V::Visible},
      {AnimTypeHidden, AnimProcessReverse, AnimStateApplied, false, V::Visible, V::Hidden},
      {AnimTypeHidden, AnimProcessNone, AnimStateNone, true, V::Hidden, V::Hidden},
      {AnimTypeFocus, AnimProcessNormal, AnimStateApplied, true, V::Hidden, V::Hidden},
      {AnimTypeConditional, AnimProcessNormal, AnimStateApplied, true, V::Hidden, V::Hidden},
  };
  for (const auto& c : cases)
  {
    // Set before UpdateVisibility, so that the update reads this row's value.
    m_info.SetCondition("skin", c.skinCondition);
    CTestControl control(1, 2, 0, 0, 10, 10);
    control.SetVisibleCondition("skin");
    control.UpdateVisibility(nullptr);
    // Reaches the start state through the hidden animation: applied gives Hidden and in process
    // gives Visible, the same two results the AnimTypeHidden rows check.
    control.ApplyAnimationState(AnimTypeHidden, AnimProcessNormal,
                                c.before == V::Hidden ? AnimStateApplied : AnimStateInProcess);
    // A wrong start state would make the row's result meaningless, so the test stops here.
    ASSERT_EQ(control.GetVisibilityState(), c.before);
    control.ApplyAnimationState(c.type, c.process, c.state);
    EXPECT_EQ(control.GetVisibilityState(), c.after)
        << "type " << c.type << " process " << c.process << " state " << c.state;
  }

  // Focus animations call the focus hooks only when they are applied.
  CTestControl focus(1, 2, 0, 0, 10, 10);
  // Neither of these may count: the first animation is still running, and the second is applied
  // but in reverse.
  focus.ApplyAnimationState(AnimTypeFocus, AnimProcessNormal, AnimStateInProcess);
  focus.ApplyAnimationState(AnimTypeUnfocus, AnimProcessReverse, AnimStateApplied);
  EXPECT_EQ(focus.focusCalls + focus.unfocusCalls, 0);
  focus.ApplyAnimationState(AnimTypeFocus, AnimProcessNormal, AnimStateApplied);
  focus.ApplyAnimationState(AnimTypeUnfocus, AnimProcessNormal, AnimStateApplied);
  EXPECT_EQ(focus.focusCalls, 1);
  EXPECT_EQ(focus.unfocusCalls, 1);
}

// The blocks share the fixture but have a control and a condition name of their own, so no state
// carries over. Their times start again at 0, which works because a control sees just the frames
// of its own block.
TEST_F(GUIControlTest, VisibleAndHiddenAnimationsHoldTheStateWhileTheyRun)
{
  // Without animations a condition change takes effect in the same frame.
  {
    m_info.SetCondition("shown", true);
    CTestControl control(1, 2, 0, 0, 10, 10);
    control.SetVisibleCondition("shown");
    // Takes the starting state from the condition, so it follows SetVisibleCondition.
    control.SetInitialVisibility();
    Frame(control, 0);
    EXPECT_TRUE(control.IsVisible());
    m_info.SetCondition("shown", false);
    Frame(control, 10);
    EXPECT_FALSE(control.IsVisible());
    // Hidden again while hidden and not animating: nothing to run.
    control.QueueAnimation(AnimTypeHidden);
    EXPECT_FALSE(control.IsVisible());
    m_info.SetCondition("shown", true);
    Frame(control, 20);
    EXPECT_TRUE(control.IsVisible());
  }

  // A running hidden animation keeps the control visible until it is applied.
  {
    // Despite its name this is the visible condition: true shows the control and false sends it
    // away.
    m_info.SetCondition("hide", true);
    CTestControl control(1, 2, 0, 0, 10, 10);
    control.SetAnimations({Animation(R"(<animation effect="fade" time="100">Hidden</animation>)")});
    control.SetVisibleCondition("hide");
    control.SetInitialVisibility();
    Frame(control, 0);
    m_info.SetCondition("hide", false);
    // The fade takes 100 and starts with this frame, so 1050 is half way and 1100 is its end. One
    // more frame at 1101 passes before the state is checked.
    Frame(control, 1000);
    Frame(control, 1050);
    EXPECT_TRUE(control.IsVisible()) << "still fading out";
    Frame(control, 1100);
    Frame(control, 1101);
    EXPECT_FALSE(control.IsVisible());
  }

  // A visible animation in its delay holds the state at delayed.
  {
    m_info.SetCondition("show", false);
    CTestControl control(1, 2, 0, 0, 10, 10);
    // The delay of 100 cannot begin before frame 1000, so frame 1050 lies inside it and the state
    // is Delayed. By 1150 the delay is over and the fade itself is running, which counts as
    // Visible.
    control.SetAnimations(
        {Animation(R"(<animation effect="fade" time="100" delay="100">Visible</animation>)")});
    control.SetVisibleCondition("show");
    control.SetInitialVisibility();
    Frame(control, 0);
    ASSERT_FALSE(control.IsVisible());
    m_info.SetCondition("show", true);
    Frame(control, 1000);
    Frame(control, 1050);
    EXPECT_EQ(control.GetVisibilityState(), CGUIControl::Delayed);
    Frame(control, 1150);
    EXPECT_EQ(control.GetVisibilityState(), CGUIControl::Visible);
  }

  // Hidden queued while a reversible visible animation runs reverses it.
  {
    m_info.SetCondition("flip", false);
    CTestControl control(1, 2, 0, 0, 10, 10);
    // The order matters to the checks below: index 0 is the visible animation and index 1 the
    // hidden one.
    control.SetAnimations({Animation(R"(<animation effect="fade" time="100">Visible</animation>)"),
                           Animation(R"(<animation effect="fade" time="100">Hidden</animation>)")});
    control.SetVisibleCondition("flip");
    control.SetInitialVisibility();
    Frame(control, 0);
    m_info.SetCondition("flip", true);
    // The first frame shows it; the run starts once it has been processed.
    Frame(control, 1000);
    Frame(control, 1010);
    Frame(control, 1060);
    // Reversing applies to a run still under way, so the case is pointless if the fade has already
    // ended.
    ASSERT_TRUE(control.IsAnimating(AnimTypeVisible));
    m_info.SetCondition("flip", false);
    Frame(control, 1070);
    EXPECT_TRUE(control.IsVisible());
    EXPECT_EQ(control.GetAnimations()[0].GetProcess(), AnimProcessReverse);
    EXPECT_EQ(control.GetAnimations()[1].GetProcess(), AnimProcessNone) << "hidden not started";
    // At most 70 of the fade had run by 1070, so running it backwards is over by about 1140. Frame
    // 1200 lies well past that.
    Frame(control, 1200);
    Frame(control, 1201);
    EXPECT_FALSE(control.IsVisible());
  }

  // Hidden from code while the visible animation runs: that animation stops.
  {
    m_info.SetCondition("coded", false);
    CTestControl control(1, 2, 0, 0, 10, 10);
    control.SetAnimations(
        {Animation(R"(<animation effect="fade" time="100">Visible</animation>)")});
    control.SetVisibleCondition("coded");
    control.SetInitialVisibility();
    Frame(control, 0);
    m_info.SetCondition("coded", true);
    Frame(control, 1000);
    Frame(control, 1050);
    // The condition is still true here, so the message overrules it. There is no hidden animation
    // to wait for, and the control is gone without another frame.
    CGUIMessage hide(GuiMsgHidden, 0, 2);
    EXPECT_TRUE(control.OnMessage(hide));
    EXPECT_FALSE(control.IsVisible());
    EXPECT_FALSE(control.IsAnimating(AnimTypeVisible));
  }
}

// No frame is run in this test, so the close animation finds a control that was never processed.
// It is not started, and the pending open animation is dropped with it.
TEST_F(GUIControlTest, WindowAnimationsOfAControlThatNeverProcessed)
{
  CTestControl control(1, 2, 0, 0, 10, 10);
  control.SetAnimations(
      {Animation(R"(<animation effect="fade" time="100">WindowOpen</animation>)"),
       Animation(R"(<animation effect="fade" time="100">WindowClose</animation>)")});
  control.QueueAnimation(AnimTypeWindowOpen);
  // Without this check the last expectation would also pass if the open animation had never been
  // queued.
  ASSERT_TRUE(control.IsAnimating(AnimTypeWindowOpen));
  control.QueueAnimation(AnimTypeWindowClose);
  EXPECT_FALSE(control.IsAnimating(AnimTypeWindowClose));
  EXPECT_FALSE(control.IsAnimating(AnimTypeWindowOpen)) << "the open animation was reset";
}

TEST_F(GUIControlTest, FocusAnimationsDelayTheFocusHooks)
{
  // With no focus animation the hooks run inside SetFocus itself, so the counters can be read
  // right after the call.
  CTestControl plain(1, 2, 0, 0, 10, 10);
  plain.SetFocus(true);
  EXPECT_EQ(plain.focusCalls, 1) << "no animation: at once";
  plain.SetFocus(true);
  EXPECT_EQ(plain.focusCalls, 1) << "no change, no animation";
  plain.SetFocus(false);
  EXPECT_EQ(plain.unfocusCalls, 1);

  CTestControl animated(1, 2, 0, 0, 10, 10);
  animated.SetAnimations(
      {Animation(R"(<animation effect="zoom" end="150" time="100">Focus</animation>)")});
  // Gives the control one processed frame before its focus animation is queued.
  Frame(animated, 0);
  // Queues the zoom, which starts with the frame at 1000. At 1050 it is half way; at 1000 + 100 =
  // 1100 it is applied, and that is when processing calls the focus hook.
  animated.SetFocus(true);
  EXPECT_EQ(animated.focusCalls, 0);
  Frame(animated, 1000);
  Frame(animated, 1050);
  EXPECT_EQ(animated.focusCalls, 0);
  Frame(animated, 1100);
  EXPECT_EQ(animated.focusCalls, 1);
  EXPECT_TRUE(animated.HasFocus());
}

TEST_F(GUIControlTest, ActionsNeedFocusAndNavigateThroughTheWindow)
{
  // Parent 7 is the id m_window listens under; the control itself is 3.
  CTestControl control(7, 3, 0, 0, 10, 10);
  const int directions[] = {1, 2, 3, 4, 181, 182, 92, 11};
  for (int id : directions)
    EXPECT_FALSE(control.OnAction(CAction(id))) << "unfocused, action " << id;
  // Calling the direction handler directly is refused like the actions, and the empty list shows
  // that refusals send nothing.
  EXPECT_FALSE(control.OnUp());
  EXPECT_TRUE(m_sent.empty());

  control.SetFocus(true);
  // An action that moves sends one message and returns true. Action 181, for example, gives
  // GuiMsgMove from sender 7 for control 3 with param1 181. Action 11 has no list yet, so like 7
  // it is declined and sends nothing.
  const struct
  {
    int action;
    bool result;
    bool moves;
  } cases[] = {{1, true, true},  {2, true, true},    {3, true, true},
               {4, true, true},  {181, true, true},  {182, true, true},
               {92, true, true}, {11, false, false}, {7, false, false}};
  for (const auto& c : cases)
  {
    // Emptied for every row, so that the size below counts the messages of this action alone.
    m_sent.clear();
    EXPECT_EQ(control.OnAction(CAction(c.action)), c.result) << c.action;
    // Stops before the element reads below if no message arrived.
    ASSERT_EQ(m_sent.size(), c.moves ? 1u : 0u) << c.action;
    if (!c.moves)
      continue;
    EXPECT_EQ(m_sent[0].message, GuiMsgMove);
    // The sender is the control's parent window, while the control that wants to move is named in
    // the control id.
    EXPECT_EQ(m_sent[0].sender, 7);
    EXPECT_EQ(m_sent[0].control, 3);
    EXPECT_EQ(m_sent[0].param1, c.action);
    EXPECT_EQ(m_sent[0].window, 7);
  }

  // Info runs the "oninfo" list.
  std::vector<std::string> commands;
  // The vector comes before this scope, so it outlives the lambda that refers to it.
  testsupport::CScopedServices<SkinActionServices> actions;
  actions.Update([&commands](SkinActionServices& services) {
    // Stands in for the real sender and keeps just the string of the message, which is the text of
    // the skin action.
    services.sendMessage = [&commands](CGUIMessage& message, int) {
      commands.push_back(message.GetStringParam());
      return true;
    };
  });
  CSkinActionList info;
  info.Append("", "ActivateWindow(info)");
  control.SetNavigateAction(11, info);
  // The same action was declined in the table above; now that it has a list it is taken.
  EXPECT_TRUE(control.OnAction(CAction(11)));
  EXPECT_EQ(commands, std::vector<std::string>{"ActivateWindow(info)"});

  // An existing list is replaced only when asked.
  control.SetNavigateAction(11, CSkinActionList(40), false);
  // The new list holds a navigation target of 40 and no entries, so one entry and navigation 0
  // prove that the old list is still there.
  EXPECT_EQ(control.GetNavigateAction(11).GetEntries().size(), 1u);
  EXPECT_EQ(control.GetNavigateAction(11).GetNavigation(), 0);
  control.SetNavigateAction(11, CSkinActionList(40), true);
  EXPECT_EQ(control.GetNavigateAction(11).GetNavigation(), 40);
  // An action that was given no list reads as an empty one.
  EXPECT_FALSE(control.GetNavigateAction(2).HasActions());
}

TEST_F(GUIControlTest, MessagesReachOnlyTheirControl)
{
  // Has to exist before the refused focus further down, whose log line it must catch.
  testsupport::CLogCapture log;
  CGUIControlGroup parent(7, 50, 0, 0, 100, 100);
  // The test does not delete the child itself; it uses the pointer while the parent is alive.
  auto* control = new CTestControl(7, 3, 0, 0, 10, 10);
  parent.AddControl(control);

  // Addressed to control 4, so control 3 must return false and keep its state.
  CGUIMessage other(GuiMsgHidden, 0, 4);
  EXPECT_FALSE(control->OnMessage(other));
  EXPECT_TRUE(control->IsVisible());

  // The steps run in order on one control, so each row gives the full state after its message.
  // Disabling leaves the control visible, for instance, and the last row is back at the start.
  const struct
  {
    int message;
    bool visible;
    bool enabled;
  } steps[] = {{GuiMsgHidden, false, true},
               {GuiMsgVisible, true, true},
               {GuiMsgDisabled, true, false},
               {GuiMsgEnabled, true, true}};
  for (const auto& step : steps)
  {
    CGUIMessage message(step.message, 0, 3);
    EXPECT_TRUE(control->OnMessage(message)) << step.message;
    EXPECT_EQ(control->IsVisible(), step.visible) << step.message;
    EXPECT_EQ(control->IsDisabled(), !step.enabled) << step.message;
  }

  // A focus the control cannot take is refused with an error line.
  control->SetEnabled(false);
  CGUIMessage focus(GuiMsgSetfocus, 7, 3);
  EXPECT_FALSE(control->OnMessage(focus));
  EXPECT_TRUE(log.Has("Control 3 in window 7 has been asked to focus, but it can't"));
  EXPECT_FALSE(control->HasFocus());

  // Hidden but allowed hidden focus: it takes focus and tells its group.
  control->SetEnabled(true);
  // The first expression hides the control and the second allows focus while hidden. Both act at
  // once, as the check that follows comes without a frame in between.
  control->SetVisibleCondition("false", "true");
  ASSERT_FALSE(control->IsVisible());
  // The same message object as before is sent again; what has changed is the control.
  EXPECT_TRUE(control->OnMessage(focus));
  EXPECT_TRUE(control->HasFocus());
  EXPECT_EQ(parent.GetFocusedControlID(), 3);

  CGUIMessage lost(GuiMsgLostfocus, 3, 3, 99);
  EXPECT_TRUE(control->OnMessage(lost));
  EXPECT_FALSE(control->HasFocus());
}

TEST_F(GUIControlTest, PlacementHitsAndPointerMapping)
{
  CTestControl control(1, 2, 10, 20, 30, 40);
  // A new control starts out invalidated. Processing it once clears that, so a later invalidation
  // must come from the change under test.
  Frame(control, 0);
  ASSERT_FALSE(control.IsInvalidated());

  // Setting the position it already has must leave the control clean and add no dirty region.
  control.SetPosition(10, 20);
  EXPECT_FALSE(control.IsInvalidated());
  EXPECT_FALSE(control.IsControlDirty());
  EXPECT_TRUE(Frame(control, 10).empty());

  control.SetHitRect(CRect(5, 15, 50, 70), 0xFFFFFFFF);
  // The move from (10, 20) to (15, 25) shifts by 5 both ways, which takes the hit rectangle from
  // (5, 15, 50, 70) to (10, 20, 55, 75).
  control.SetPosition(15, 25);
  EXPECT_TRUE(control.IsInvalidated());
  EXPECT_EQ(control.GetHitRect(), CRect(10, 20, 55, 75)) << "moved by the same offset";
  // Resizing measures from the hit rectangle's own corner and not from the control's position: 10
  // + 20 gives a right edge of 30, and 20 + 10 a bottom edge of 30.
  control.SetWidth(20);
  control.SetHeight(10);
  EXPECT_EQ(control.GetHitRect(), CRect(10, 20, 30, 30));

  // The edges belong to the rectangle on all four sides, and a hundredth beyond misses. The point
  // (10, 20) hits although the control itself starts at (15, 25), so it is the hit rectangle that
  // decides.
  const struct
  {
    CPoint point;
    bool hit;
  } points[] = {{{10, 20}, true},     {{30, 30}, true},      {{20, 25}, true},
                {{9.99f, 25}, false}, {{30.01f, 25}, false}, {{20, 19.99f}, false},
                {{20, 30.01f}, false}};
  for (const auto& p : points)
    EXPECT_EQ(control.HitTest(p.point), p.hit) << p.point.x << "," << p.point.y;

  // Slid by (100, 50) at its end: pointer points are taken back by the slide.
  CTestControl slid(1, 2, 0, 0, 20, 20);
  slid.SetAnimations({Animation(
      R"(<animation effect="slide" end="100,50" time="10" condition="always">Conditional</animation>)")});
  testsupport::CScopedServices<GUIInfoManagerServices> includes;
  // Conditions are answered with true from here on, so the slide's own condition holds in the
  // frames below.
  includes.Update([](GUIInfoManagerServices& services) {
    services.evaluateBool = [](const std::string&, int, const CGUIListItem*) { return true; };
  });
  // The slide takes 10, so the frames at 100 and 200 leave it resting at its end.
  for (unsigned int time : {0u, 100u, 200u})
    Frame(slid, time);
  const CPointerEventRecord move(ActionMouseMove);
  // Taken back by the slide, (10, 10) becomes (-90, -40) and misses the 20 by 20 control. The next
  // point, (110, 60), becomes (10, 10) and hits.
  EXPECT_EQ(slid.SendMouseEvent(CPoint(10, 10), move), EventResultUnhandled);
  EXPECT_EQ(slid.SendMouseEvent(CPoint(110, 60), move), EventResultHandled)
      << "a move over a focusable control is taken although the control ignores it";
  // One entry for two events: the miss did not reach the control's mouse handler.
  ASSERT_EQ(slid.mousePoints.size(), 1u);
  EXPECT_NEAR(slid.mousePoints[0].x, 10.0f, 1e-3);
  EXPECT_NEAR(slid.mousePoints[0].y, 10.0f, 1e-3);
  EXPECT_TRUE(slid.HasFocus()) << "the pointer over it focused it";
  // Unlike a move, a click returns what the control answers, so the result follows mouseResult.
  const CPointerEventRecord click(ActionMouseLeftClick);
  EXPECT_EQ(slid.SendMouseEvent(CPoint(110, 60), click), EventResultUnhandled);
  slid.mouseResult = EventResultHandled;
  EXPECT_EQ(slid.SendMouseEvent(CPoint(110, 60), click), EventResultHandled);

  // Maps back to (15, 15), inside the control, so focus stays. The raw point (15, 15) below maps
  // to (-85, -35) and drops it, although it would hit the control in its unslid place.
  slid.UnfocusFromPoint(CPoint(115, 65));
  EXPECT_TRUE(slid.HasFocus());
  slid.UnfocusFromPoint(CPoint(15, 15));
  EXPECT_FALSE(slid.HasFocus());
}

// Frame returns the regions of one frame, so the size of each list tells whether that change was
// reported once, not at all or twice.
TEST_F(GUIControlTest, DirtyRegionsOnlyForChange)
{
  CTestControl control(1, 2, 10, 10, 20, 20);
  const CDirtyRegionList first = Frame(control, 0);
  ASSERT_EQ(first.size(), 1u) << "a new control is drawn once";
  EXPECT_EQ(CRect(first[0]), CRect(10, 10, 30, 30));
  EXPECT_TRUE(Frame(control, 10).empty()) << "idle";

  // Moves by 40 to the right. The old place (10, 10, 30, 30) and the new one (50, 10, 70, 30) come
  // back as one region, (10, 10, 70, 30).
  control.SetPosition(50, 10);
  const CDirtyRegionList moved = Frame(control, 20);
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(CRect(moved[0]), CRect(10, 10, 70, 30)) << "old and new place";

  CGUIMessage hide(GuiMsgHidden, 0, 2);
  control.OnMessage(hide);
  const CDirtyRegionList hidden = Frame(control, 30);
  ASSERT_EQ(hidden.size(), 1u);
  EXPECT_EQ(CRect(hidden[0]), CRect(50, 10, 70, 30)) << "where it was last drawn";
  // The area a hidden control left behind is reported once and not again.
  for (unsigned int time : {40u, 50u, 60u})
    EXPECT_TRUE(Frame(control, time).empty());
}

// Records the cameras the graphic context hands the device.
class CameraRenderSystem : public CRenderSystemBase
{
public:
  // Most of the device does nothing here; the calls just need an answer so that rendering can go
  // on.
  bool InitRenderSystem() override { return true; }
  bool DestroyRenderSystem() override { return true; }
  bool ResetRenderSystem(int, int, bool, float) override { return true; }
  bool BeginRender() override { return true; }
  bool EndRender() override { return true; }
  bool PresentRender(const CDirtyRegionList&) override { return true; }
  bool ClearBuffers(std::uint32_t) override { return true; }
  bool Reserved9(const void*) override { return false; }
  void SetVSync(bool) override {}
  void SetViewPort(const CRect&) override {}
  void GetViewPort(CRect& viewPort) override { viewPort = CRect(); }
  void SetScissors(const CRect&) override {}
  void ResetScissors() override {}
  void CaptureStateBlock() override {}
  void ApplyStateBlock() override {}
  // Keeps the camera and ignores the other arguments.
  void SetCameraPosition(const CPoint& camera, int, int, float) override
  {
    cameras.push_back(camera);
  }
  void Reserved21(const void*) override {}
  void Reserved22() override {}
  bool Reserved24() override { return true; }
  void Project(float&, float&, float&) override {}

  // In call order, so back() is the camera now in force.
  std::vector<CPoint> cameras;
};

TEST_F(GUIControlTest, ProcessAndRenderLeaveTheContextStacksAsTheyFoundThem)
{
  CameraRenderSystem device;
  testsupport::CScopedServices<GraphicContextServices> graphics;
  graphics.Update([&device](GraphicContextServices& services) {
    // Has to be in place before the first camera is set, since that call must reach the device.
    // The device is declared before the service scope and outlives it.
    services.getRenderSystem = [&device]() -> CRenderSystemBase* { return &device; };
  });
  CGraphicContext& context = CGraphicContext::GetInstance();

  // Group and child together use an offset group, two cameras, a stereo factor, a coloured hit
  // rectangle and a zoom, so several kinds of context state are in play during each pass.
  CGUIControlGroup group(1, 10, 5, 5, 200, 200);
  group.SetCamera(CPoint(40, 40));
  auto* child = new CTestControl(1, 11, 10, 10, 50, 50);
  child->SetCamera(CPoint(7, 7));
  child->SetStereoFactor(0.5f);
  child->SetHitRect(CRect(10, 10, 60, 60), 0x80FF0000);
  child->SetAnimations(
      {Animation(R"(<animation effect="zoom" end="50" time="10">WindowOpen</animation>)")});
  group.AddControl(child);

  // What a window would have pushed around its children.
  context.SetOrigin(3, 4);
  context.SetCameraPosition(CPoint(1, 2));
  // The combined transform at this point is the reference: the context must read the same after
  // each pass over the group.
  const TransformMatrix outer = context.AddTransform(TransformMatrix::CreateScaler(2, 2));
  // Setting the camera above has put at least one entry in the list, which back() needs.
  const CPoint outerCamera = device.cameras.back();

  group.QueueAnimation(AnimTypeWindowOpen);
  // The zoom takes 10, so the three frames catch it at its start, half way and after its end.
  for (unsigned int time : {0u, 5u, 50u})
  {
    CDirtyRegionList dirty;
    group.UpdateVisibility(nullptr);
    group.DoProcess(time, dirty);
    // Element [0][0] holds the horizontal scale and [0][3] the horizontal offset. A zoom left
    // behind would show in the first, an origin in the second.
    EXPECT_EQ(context.GetFinalTransform().matrix.m[0][0], outer.m[0][0]);
    EXPECT_EQ(context.GetFinalTransform().matrix.m[0][3], outer.m[0][3]);
    EXPECT_EQ(device.cameras.back(), outerCamera);
    // Checked apart from processing, so that a failure tells which of the two passes left
    // something behind.
    group.DoRender();
    EXPECT_EQ(context.GetFinalTransform().matrix.m[0][0], outer.m[0][0]);
    EXPECT_EQ(context.GetFinalTransform().matrix.m[1][3], outer.m[1][3]);
    EXPECT_EQ(device.cameras.back(), outerCamera);
  }
  // Shows that the child was drawn in all three frames; otherwise the checks above could pass with
  // nothing pushed.
  EXPECT_EQ(child->renders, 3);

  // Popping exactly what was pushed gets back to the plain screen.
  context.RemoveTransform();
  EXPECT_EQ(context.GetFinalTransform().matrix.m[0][0], 1.0f);
  EXPECT_EQ(context.GetFinalTransform().matrix.m[0][3], 3.0f) << "only the window's origin is left";
  EXPECT_EQ(context.GetFinalTransform().matrix.m[1][3], 4.0f);
  context.RestoreCameraPosition();
  context.RestoreOrigin();
  // Later tests get the shared context back as a plain screen.
  EXPECT_TRUE(context.GetFinalTransform().matrix.identity);
}

} // namespace
