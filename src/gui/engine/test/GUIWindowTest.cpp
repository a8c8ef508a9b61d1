/*
 * Writes window files as XML text, loads them into CGUIWindow objects and checks the parsed
 * values, the reloading, messages, navigation, focus and closing. Most tests build a window with
 * Loaded and then send it the init message through Open, because focus and activity exist only on
 * an opened window. Conditions in m_info are set before the load that evaluates them, and m_log
 * and m_reads show afterwards what was logged and how often a file was read. The tests that need a
 * window history, a delayed close or a close from another thread also initialize the window
 * manager singleton.
 */
#include "gui/engine/GUIWindow.h"

#include "application/lib/ApplicationMessenger.h"
#include "gui/GraphicContext.h"
#include "gui/engine/test/WindowTestFixture.h"
#include "gui/lib/GUIMessage.h"
#include "input/lib/Action.h"
#include "input/lib/PointerEventRecord.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

using testsupport::CTestControl;
using windowtest::WindowTest;

namespace
{

class GUIWindowTest : public WindowTest
{
protected:
  // A window read from its file at once.
  std::unique_ptr<CGUIWindow> Loaded(int id, const std::string& file, const std::string& body)
  {
    // The file has to exist before AllocResources, which does the reading; the constructor only
    // takes the id and the name. The body holds just the elements inside the window, without a
    // root element of its own.
    WriteWindow(file, body);
    auto window = std::make_unique<CGUIWindow>(id, file);
    window->AllocResources(false);
    return window;
  }

  // Opens the window as the window manager would.
  static void Open(CGUIWindow& window)
  {
    CGUIMessage init(GuiMsgWindowInit, 0, 0);
    window.OnMessage(init);
  }
};

// One file carries most elements at once, with duplicates, mixed case and unreadable numbers among
// them, so that the rules for which value wins are checked together with the plain parsing.
TEST_F(GUIWindowTest, EveryElementOfTheWindowFile)
{
  // Set before the load, so that the first origin, which depends on this condition, is already
  // false when the render position is worked out.
  m_info.SetCondition("cond.no", false);
  const auto window = Loaded(10050, "Full.xml", R"(
    <backgroundcolor>ff112233</backgroundcolor>
    <previouswindow>home</previouswindow>
    <defaultcontrol always="TRUE">3</defaultcontrol>
    <DefaultControl>9</DefaultControl>
    <menucontrol>7</menucontrol>
    <zorder>4</zorder>
    <hitrect x="1" y="2" w="30" h="40"/>
    <coordinates><posx>10</posx><left>20</left><posy>5</posy>
      <origin x="100" y="200">cond.no</origin><origin x="300.5" y="abc"/></coordinates>
    <camera x="64" y="oops"/>
    <depth>2.5</depth>
    <controls>
      <control type="image" id="3"><left>10</left><top>10</top><width>100</width><height>50</height></control>
      <Control type="group" id="4"><left>200</left><top>300</top><width>50</width><height>50</height>
        <control type="button" id="5"><left>10</left><top>20</top><width>500</width><height>30</height></control>
      </Control>
    </controls>)");

  ASSERT_TRUE(window->IsLoaded()) << m_log.Text();
  EXPECT_EQ(window->GetBackgroundColor(), 0xff112233u);
  // The name home resolves to window id 10000. A file without the element yields 9999, as the
  // plain window at the end of this test shows.
  EXPECT_EQ(window->GetPreviousWindow(), 10000);
  // The later DefaultControl element with 9 does not replace the first value. Tag case does not
  // matter in this file: the control written as Control is loaded like the others, and TRUE counts
  // as true.
  EXPECT_EQ(window->GetDefaultControl(), 3);
  EXPECT_TRUE(window->GetDefaultAlways());
  EXPECT_EQ(window->GetMenuControl(), 7);
  EXPECT_EQ(window->GetRenderOrder(), 4);
  // The file gives position and size while CRect takes edges, so the right edge is 1 + 30 = 31 and
  // the bottom edge 2 + 40 = 42.
  EXPECT_EQ(window->GetHitRect(), CRect(1, 2, 31, 42));
  // posx 10 and left 20 set the same coordinate, and 20, which comes second in the file, is the
  // one kept.
  EXPECT_EQ(window->GetXPosition(), 20.0f);
  EXPECT_EQ(window->GetYPosition(), 5.0f);
  // A camera counts as present although its y is not a number; the readable x of 64 is still used.
  EXPECT_TRUE(window->HasCamera());
  EXPECT_EQ(window->GetCamera().x, 64.0f);
  // The depth of 2.5 is limited to 1. The table further down goes through the other cases.
  EXPECT_EQ(window->GetStereoFactor(), 1.0f);
  // The false origin is passed over, the one without a condition holds.
  EXPECT_EQ(window->GetRenderPosition().x, 300.5f);
  // The y of the chosen origin is the text abc, which reads as 0 and does not disqualify the
  // origin.
  EXPECT_EQ(window->GetRenderPosition().y, 0.0f);
  // Nested controls: the button sits inside its group, and the window grows
  // to each control in its own coordinates.
  ASSERT_NE(window->GetControl(5), nullptr);
  EXPECT_EQ(window->GetControl(5)->GetParentControl(), window->GetControl(4));
  // The widest right edge is the button's, 10 + 500 = 510, measured inside its group. Adding the
  // group's left of 200 would give 710. The height comes from the group, 300 + 50 = 350, against
  // 60 for the image and 50 for the button.
  EXPECT_EQ(window->GetWidth(), 510.0f);
  EXPECT_EQ(window->GetHeight(), 350.0f);

  // Depths are limited to the range -1 to 1, and 0.25 passes unchanged. Text that is no number and
  // nan both give 0, whereas 1e99, too large for a float, still ends at the upper limit of 1 and
  // not at 0.
  struct
  {
    const char* depth;
    float want;
  } depths[] = {{"2.5", 1.0f}, {"-3", -1.0f},  {"0.25", 0.25f},
                {"x", 0.0f},   {"1e99", 1.0f}, {"nan", 0.0f}};
  for (const auto& row : depths)
  {
    const auto other = Loaded(10051, "Depth.xml", std::string("<depth>") + row.depth + "</depth>");
    EXPECT_EQ(other->GetStereoFactor(), row.want) << row.depth;
  }

  // Without any origin element the render position falls back to the window's own position, here x
  // = 7.
  const auto plain = Loaded(10052, "Plain.xml", "<coordinates><posx>7</posx></coordinates>");
  EXPECT_EQ(plain->GetRenderPosition().x, 7.0f);
  // Numbers no float holds place nothing.
  const auto huge = Loaded(
      10053, "Huge.xml",
      R"(<coordinates><posx>1e300</posx><origin x="1e300" y="5"/></coordinates>)");
  // 1e300 is far above the largest float, about 3.4e38, so it becomes 0. Each number is judged
  // alone: the y of 5 in the same origin element survives.
  EXPECT_EQ(huge->GetXPosition(), 0.0f);
  EXPECT_EQ(huge->GetRenderPosition().x, 0.0f);
  EXPECT_EQ(huge->GetRenderPosition().y, 5.0f);
  EXPECT_EQ(plain->GetPreviousWindow(), 9999);
}

// m_reads counts the reads for each file name, which separates rebuilding controls from parsing
// the file again. The include adds control 3 only while skin.wide is true, so that control shows
// which state of the condition the window was built with.
TEST_F(GUIWindowTest, LoadPoliciesReadTheFileOnlyWhenTheyMust)
{
  const std::string controls =
      R"(<controls><control type="image" id="2"><width>10</width><height>10</height></control>)"
      R"(<include condition="skin.wide">Wide</include></controls>)";
  CVRINTinyXML includes;
  includes.Parse(
      R"(<includes><include name="Wide"><control type="image" id="3"/></include></includes>)");
  // The definitions must be registered before a window that names Wide is loaded, or there would
  // be nothing to insert for the include.
  ASSERT_TRUE(m_includes.LoadDefinitions(includes.RootElement()));
  m_info.SetCondition("skin.wide", false);

  WriteWindow("Every.xml", controls);
  CGUIWindow every(10060, "Every.xml");
  // Three visits build the controls three times yet read the file once, so the parsed content
  // outlives a close while the controls do not.
  for (int open = 0; open < 3; ++open)
  {
    Open(every);
    ASSERT_NE(every.GetControl(2), nullptr);
    every.Close(true);
    EXPECT_EQ(every.GetControl(2), nullptr) << "closing deletes the controls";
  }
  EXPECT_EQ(m_reads["Every.xml"], 1);
  // A forced free also drops the parsed content, so the next open has to go back to the file and
  // the count rises from 1 to 2.
  every.FreeResources(true);
  Open(every);
  EXPECT_EQ(m_reads["Every.xml"], 2) << "a forced free parses again";

  WriteWindow("Kept.xml", controls);
  CGUIWindow kept(10061, "Kept.xml");
  // Set before the first allocation. With this load type the unforced free below leaves the
  // controls in place, and comparing the pointer, not the id, proves that it is the same object.
  kept.SetLoadType(CGUIWindow::KEEP_IN_MEMORY);
  kept.AllocResources(false);
  const CGUIControl* first = kept.GetControl(2);
  kept.FreeResources(false);
  kept.AllocResources(false);
  EXPECT_EQ(kept.GetControl(2), first) << "kept controls are not rebuilt";
  EXPECT_EQ(kept.GetControl(3), nullptr);

  m_info.SetCondition("skin.wide", true);
  // No free comes in between: the allocation itself notices that the condition differs from the
  // one the window was built with. The rebuild reads the file a second time, which the count below
  // confirms.
  kept.AllocResources(false);
  EXPECT_NE(kept.GetControl(3), nullptr) << "a changed include condition rebuilds";
  EXPECT_EQ(m_reads["Kept.xml"], 2);
}

TEST_F(GUIWindowTest, BrokenFilesAndDeepGroups)
{
  CGUIWindow missing(10070, "Missing.xml");
  // The second id is added before the failing load, so the test can tell that a failure resets
  // neither the main id nor the added ones.
  missing.AddID(10071);
  missing.AllocResources(false);
  EXPECT_TRUE(m_log.Has("unable to load:" + m_folder.Folder() + "Missing.xml, Line "))
      << m_log.Text();
  EXPECT_FALSE(missing.IsLoaded());
  EXPECT_EQ(missing.GetID(), 10070) << "the window keeps its ids";
  EXPECT_TRUE(missing.HasID(10071));

  // Written directly and not through WriteWindow, because the root element itself has to be wrong.
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // load.
  std::ofstream(m_folder.Folder() + "NotAWindow.xml") << "<dialog/>";
  CGUIWindow other(10072, "NotAWindow.xml");
  other.AllocResources(false);
  EXPECT_TRUE(m_log.Has("file : XML file doesnt contain <window>"));
  EXPECT_FALSE(other.IsLoaded());

  // Builds 70 groups, each inside the one before, with ids 100 to 169 from the outside in.
  std::string nested;
  for (int level = 0; level < 70; ++level)
    nested += "<control type=\"group\" id=\"" + std::to_string(100 + level) + "\">";
  for (int level = 0; level < 70; ++level)
    nested += "</control>";
  const auto deep = Loaded(10073, "Deep.xml", "<controls>" + nested + "</controls>");
  EXPECT_TRUE(deep->IsLoaded());
  // Group 100 is the outermost and 164 lies 64 levels below it, the deepest one kept. From 165 on
  // the nested groups are dropped with a log entry, while the window itself still counts as
  // loaded.
  EXPECT_NE(deep->GetControl(164), nullptr);
  EXPECT_EQ(deep->GetControl(165), nullptr);
  EXPECT_TRUE(m_log.Has("groups nested deeper than 64"));
}

TEST_F(GUIWindowTest, MessagesTheWindowAnswersItself)
{
  const auto window = Loaded(10080, "Messages.xml", R"(<controls>
      <control type="image" id="2"/><control type="image" id="3"/></controls>)");
  Open(*window);

  // A focus request for control 0 names no control of this window, and the window still answers
  // true.
  CGUIMessage none(GuiMsgSetfocus, 0, 0);
  EXPECT_TRUE(window->OnMessage(none));
  window->SendMessage(GuiMsgSetfocus, 3);
  EXPECT_EQ(window->GetFocusedControlID(), 3);
  window->SendMessage(GuiMsgUnfocusAll, 0);
  EXPECT_EQ(window->GetFocusedControl(), nullptr);
  EXPECT_TRUE(m_log.Has("Unfocus WindowID: 10080, ControlID: 3"));

  // Broadcasts reach the direct children under their own ids.
  CDirtyRegionList regions;
  // Processing once clears the invalidated state of the new controls. Without this step the check
  // after the broadcast would pass even if the message never arrived.
  window->DoProcess(0, regions);
  ASSERT_FALSE(Control(*window, 2)->IsInvalidated());
  // The message to pass on travels as the first parameter of the broadcast, here GuiMsgInvalidate.
  CGUIMessage notify(GuiMsgNotifyAll, 0, 0, GuiMsgInvalidate);
  window->OnMessage(notify);
  EXPECT_TRUE(Control(*window, 2)->IsInvalidated());

  // A control is added, and removed only when the window holds it.
  auto* added = new CTestControl(10080, 9, 0, 0, 5, 5);
  CGUIMessage add(GuiMsgAddControl, 0, 0, 0, 0, added);
  EXPECT_TRUE(window->OnMessage(add));
  EXPECT_EQ(window->GetControl(9), added);
  // Has the same id 9 as the added control but was never given to the window and lives on the
  // stack. Removal must therefore go by address: matching by id would take out the wrong control.
  CTestControl foreign(1, 9, 0, 0, 5, 5);
  CGUIMessage removeForeign(GuiMsgRemoveControl, 0, 0, 0, 0, &foreign);
  EXPECT_TRUE(window->OnMessage(removeForeign));
  EXPECT_EQ(window->GetControl(9), added);
  CGUIMessage remove(GuiMsgRemoveControl, 0, 0, 0, 0, added);
  EXPECT_TRUE(window->OnMessage(remove));
  EXPECT_EQ(window->GetControl(9), nullptr);
  // A removal without a control pointer is also answered with true, so the window has to check the
  // pointer before using it.
  CGUIMessage empty(GuiMsgRemoveControl, 0, 0);
  EXPECT_TRUE(window->OnMessage(empty));

  // The exclusive control is taken from the sender of the message, the second argument, and not
  // from the control id in the third.
  CGUIMessage exclusive(GuiMsgExclusiveMouse, 3, 0);
  window->OnMessage(exclusive);
  EXPECT_EQ(window->GetExclusiveControl(), 3);
}

// A move follows the links of hidden controls until it reaches a visible one. It has to remember
// where it has been, since hidden controls can point at each other in a circle.
TEST_F(GUIWindowTest, NavigationPassesHiddenControlsAndStopsAtLoops)
{
  const auto window = Loaded(10090, "Nav.xml", R"(<controls>
      <control type="image" id="1"><ondown>2</ondown><onup>5</onup><onleft>9</onleft></control>
      <control type="image" id="2"><visible>false</visible><ondown>3</ondown></control>
      <control type="image" id="3"><visible>false</visible><ondown>4</ondown></control>
      <control type="image" id="4"/>
      <control type="image" id="5"><visible>false</visible><onup>6</onup></control>
      <control type="image" id="6"><visible>false</visible><onup>5</onup></control>
    </controls><defaultcontrol>1</defaultcontrol>)");
  Open(*window);
  ASSERT_EQ(window->GetFocusedControlID(), 1);

  // Going up from 1 leads to 5, which is hidden, then to 6, also hidden, then back to 5. The
  // second arrival at 5 ends the search, and the focus stays on 1.
  EXPECT_FALSE(window->OnMove(1, 3)) << "5 and 6 lead to each other";
  EXPECT_EQ(window->GetFocusedControlID(), 1);
  EXPECT_FALSE(window->OnMove(1, 1)) << "no control 9";
  EXPECT_EQ(window->GetFocusedControlID(), 1);
  // Control 1 points down to 2, hidden 2 points on to 3 and hidden 3 to 4, which is visible and
  // gets the focus.
  EXPECT_TRUE(window->OnMove(1, ActionMoveDown));
  EXPECT_EQ(window->GetFocusedControlID(), 4);
  // The starting control has to exist in the window. An unknown one moves nothing and is logged
  // with the window id.
  EXPECT_FALSE(window->OnMove(77, 4));
  EXPECT_TRUE(m_log.Has("Unable to find control 77 in window 10090"));
}

TEST_F(GUIWindowTest, ActionsMenuAndFocusAcrossVisits)
{
  const auto window = Loaded(10100, "Actions.xml", R"(<controls>
      <control type="image" id="1"/><control type="image" id="2"/><control type="image" id="7"/>
    </controls><defaultcontrol>1</defaultcontrol><menucontrol>7</menucontrol>)");
  Open(*window);
  // Moves the focus off the default control 1, so that returning from the menu to 2 cannot be
  // mistaken for falling back to the default.
  window->SendMessage(GuiMsgSetfocus, 2);

  // The first menu action goes to the menu control and remembers 2. The second one, given while
  // the menu control has the focus, goes back there.
  EXPECT_TRUE(window->OnAction(CAction(ActionMenu)));
  EXPECT_EQ(window->GetFocusedControlID(), 7);
  EXPECT_TRUE(window->OnAction(CAction(ActionMenu)));
  EXPECT_EQ(window->GetFocusedControlID(), 2) << "back to the control that had focus";

  // Without focus the first action only focuses the default control.
  window->SendMessage(GuiMsgUnfocusAll, 0);
  // The result is false although the focus changed: control 1 is focused, but the move down itself
  // is not carried out.
  EXPECT_FALSE(window->OnAction(CAction(ActionMoveDown)));
  EXPECT_EQ(window->GetFocusedControlID(), 1);

  // The focus a window closed with comes back; with default-always, the
  // default control does.
  window->SendMessage(GuiMsgSetfocus, 2);
  window->Close(true);
  Open(*window);
  EXPECT_EQ(window->GetFocusedControlID(), 2);
  // Control 2 still has the focus at the next close, so it would be restored again. The always
  // flag makes control 1 win over that remembered focus.
  window->SetDefaultControl(1, true);
  window->Close(true);
  Open(*window);
  EXPECT_EQ(window->GetFocusedControlID(), 1);
}

TEST_F(GUIWindowTest, RightClickGoesBackThroughTheWindowManager)
{
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  manager.Initialize();
  WriteWindow("Home.xml", R"(<controls><control type="image" id="1"/></controls>)");
  WriteWindow("Second.xml", R"(<controls><control type="image" id="1"/></controls>)");
  manager.Add(new CGUIWindow(10000, "Home.xml"));
  manager.Add(new CGUIWindow(10001, "Second.xml"));
  // The order of the two activations makes 10000 the window to go back to from 10001.
  manager.ActivateWindow(10000);
  manager.ActivateWindow(10001);
  ASSERT_EQ(manager.GetActiveWindow(), 10001);

  CGUIWindow* second = manager.GetWindow(10001);
  EXPECT_EQ(second->OnMouseEvent(CPoint(3, 3), CPointerEventRecord(ActionMouseRightClick)),
            EventResultHandled);
  EXPECT_EQ(manager.GetActiveWindow(), 10000);
}

TEST_F(GUIWindowTest, CloseAnimationsDelayTheClose)
{
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  manager.Initialize();
  WriteWindow("Anim.xml",
              R"(<animation effect="fade" start="100" end="0" time="200">WindowClose</animation>
      <controls><control type="image" id="1"><width>10</width><height>10</height></control></controls>)");
  manager.Add(new CGUIWindow(10000, "Anim.xml"));
  manager.ActivateWindow(10000);
  CGUIWindow* window = manager.GetWindow(10000);
  CDirtyRegionList regions;
  window->DoProcess(0, regions);

  // An unforced close only starts the fade here. Until it ends the window is closing and active at
  // the same time, so code that asks only IsWindowActive cannot tell the two states apart.
  window->Close_Internal(false, 10001);
  EXPECT_TRUE(window->IsClosing());
  EXPECT_TRUE(window->IsWindowActive());
  // Each round stands for one frame 50 ms later, processing followed by AfterRender. The fade
  // lasts 200 ms; the bound of 400 lets the loop end and the check below fail if the window never
  // closes.
  for (unsigned int time = 0; time <= 400 && window->IsWindowActive(); time += 50)
  {
    window->DoProcess(time, regions);
    manager.AfterRender();
  }
  EXPECT_FALSE(window->IsWindowActive()) << "closed once the animation ended";

  Open(*window);
  // The same unforced close of the same window, but with 12005 as the next window. It takes effect
  // at once, without further frames, although the file still holds a WindowClose animation.
  window->Close_Internal(false, 12005);
  EXPECT_FALSE(window->IsWindowActive()) << "no animation towards full-screen video";
}

TEST_F(GUIWindowTest, AWorkerHoldingTheGuiLockTwiceClosesThroughTheGuiThread)
{
  // The window manager carries the close on the GUI thread.
  CGUIWindowManager::GetInstance().Initialize();
  const auto window = Loaded(10110, "Worker.xml", "");
  Open(*window);
  // Both flags are atomic because the worker writes them while this thread runs. The worker sets
  // done last, so heldAfter is final once the loop below sees done.
  std::atomic<bool> done{false};
  std::atomic<bool> heldAfter{false};
  std::thread worker([&] {
    CGraphicContext& context = CGraphicContext::GetInstance();
    // Locks the context twice on one thread. Letting go of a single level would still keep the GUI
    // thread out, so the close has to give up both while it waits.
    CScopedLock first(context);
    CScopedLock second(context);
    window->Close(true);
    // Read directly after Close returns, which shows that the call waits until the window is
    // really closed and does not merely post a request.
    heldAfter = !window->IsWindowActive();
    done = true;
  });
  // This thread plays the GUI thread. It has to keep processing messages until the worker is done:
  // joining straight away would leave the worker waiting for a close that nobody carries out.
  while (!done)
  {
    MIVO::MESSAGING::CAppMessenger::Get().ProcessMessages();
    std::this_thread::yield();
  }
  worker.join();
  EXPECT_TRUE(heldAfter);
  EXPECT_FALSE(window->IsWindowActive());
}

} // namespace

TEST_F(GUIWindowTest, GestureQueryAnswersTheControlsBitsIntoTheAskersInteger)
{
  const auto window = Loaded(10081, "Gestures.xml", R"(<controls>
      <control type="image" id="2"><posx>0</posx><posy>0</posy><width>100000</width><height>100000</height></control>
      </controls>)");
  Open(*window);
  // A vertical list answers 4. The control is large enough to be under
  // the point whatever screen the earlier tests left.
  Control(*window, 2)->mouseResult = static_cast<EventResult>(4);

  int answer = 0;
  // The point is passed in the two parameters and the address of the asker's integer as the
  // pointer, so the window writes the answer straight into that variable.
  CGUIMessage query(GuiMsgGestureNotify, 0, 0, 50, 50, &answer);
  EXPECT_TRUE(window->OnMessage(query));
  EXPECT_EQ(answer, 4);
  // The first answer stays; the message hands nothing over to free.
  Control(*window, 2)->mouseResult = static_cast<EventResult>(16);
  // The same message goes out again with answer already at 4, while the control would now say 16.
  // The stored value is kept, yet the message still counts as handled.
  EXPECT_TRUE(window->OnMessage(query));
  EXPECT_EQ(answer, 4);
  EXPECT_EQ(query.GetPointer(), &answer);

  // Nothing under the point: not handled, no answer.
  int none = 0;
  // The control starts at 0,0, so a point at -50,-50 misses it however large it is.
  CGUIMessage outside(GuiMsgGestureNotify, 0, 0, -50, -50, &none);
  EXPECT_FALSE(window->OnMessage(outside));
  EXPECT_EQ(none, 0);
}

TEST_F(GUIWindowTest, DragStatesOfTheMouseReachControlsInTheEventsNumbering)
{
  const auto window = Loaded(10082, "Drags.xml", R"(<controls>
      <control type="image" id="2"><width>100000</width><height>100000</height></control>
      </controls>)");
  Open(*window);
  // The mouse state's drag start, move and end (4, 5, 6) in the hold time.
  for (unsigned int state : {4u, 5u, 6u, 0u})
    window->OnMouseAction(CAction(ActionMouseDrag, state, 10.0f, 10.0f, 1.0f, 1.0f));
  // The control recorded one state for each action, in order. The mouse's 4, 5 and 6 arrive
  // translated into the pointer event constants, and a drag without a state stays 0.
  EXPECT_EQ(
      Control(*window, 2)->mouseStates,
      (std::vector<unsigned int>{CPointerEventRecord::DragStart, CPointerEventRecord::Dragging,
                                 CPointerEventRecord::DragEnd, 0}));
}
