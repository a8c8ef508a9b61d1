/*
 * Runs the window manager singleton with windows and dialogs that record what reaches them, and
 * checks opening, closing, history, message routing and drawing. Windows are built on the heap and
 * handed to the manager, which deletes them on request once a top-level frame ends; a removed
 * window goes back to the test. A log shared by several windows gives the order in which they were
 * asked. Most tests make the frame calls themselves, while blocking dialogs run a loop of their
 * own that goes through the frame driver. The dirty-region setting is shared by the whole process,
 * so the fixture puts it back after each test.
 */
#include "gui/engine/GUIWindowManager.h"

#include "application/lib/ApplicationMessenger.h"
#include "core/FrameClock.h"
#include "gui/GraphicContext.h"
#include "gui/engine/GUIDialog.h"
#include "gui/engine/GuiEngineWiring.h"
#include "gui/engine/IWindowManagerCallback.h"
#include "gui/engine/test/WindowTestFixture.h"
#include "gui/info/GUIInfoWindowServices.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/IMsgTargetCallback.h"
#include "input/lib/Action.h"
#include "settings/AdvancedSettings.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using windowtest::WindowTest;

namespace
{

// What a window heard, and what it answers to messages of the test's id.
template<class Base>
class CListening : public Base
{
public:
  using Base::Base;
  // A probe is answered here with accept and does not reach the base class. Init messages and
  // broadcasts are noted and then go on to it, so the window still behaves normally.
  bool OnMessage(CGUIMessage& message) override
  {
    if (message.GetMessage() == GuiMsgWindowInit)
      ++inits;
    if (message.GetMessage() == kProbe || message.GetMessage() == GuiMsgNotifyAll)
    {
      heard.push_back(message.GetMessage());
      // GetID needs the explicit this because the base class depends on the template parameter and
      // is not searched for plain names.
      if (log != nullptr)
        log->push_back(this->GetID());
      if (message.GetMessage() == kProbe)
        return accept;
    }
    return Base::OnMessage(message);
  }
  // Records the action whether or not it is taken. With acceptActions set the base class is not
  // asked.
  bool OnAction(const CAction& action) override
  {
    actions.push_back(action.GetID());
    if (log != nullptr)
      log->push_back(this->GetID());
    return acceptActions || Base::OnAction(action);
  }
  // Lets a test see that the manager has deleted the window, since the pointer itself can no
  // longer be used. The flag has to outlive the window.
  ~CListening() override
  {
    if (deleted != nullptr)
      *deleted = true;
  }

  // The id of the test's own message, whose answer is set through accept.
  static constexpr int kProbe = 60000;
  int inits = 0;
  bool accept = false;
  bool acceptActions = false;
  std::vector<int> heard;
  std::vector<int> actions;
  // Not owned. Several windows may share one vector, which then shows the order they were reached
  // in; null means no logging.
  std::vector<int>* log = nullptr;
  bool* deleted = nullptr;
};
using CWindow = CListening<CGUIWindow>;
using CDialog = CListening<CGUIDialog>;

// The application's part of a frame: thread messages, the passes, and a
// hook the test runs inside each frame.
class CFrameDriver : public IWindowManagerCallback
{
public:
  void Process() override { CGUIWindowManager::GetInstance().DispatchThreadMessages(); }
  void FrameMove(bool, bool) override
  {
    // Counts over the driver's whole life and is not reset when another dialog opens.
    ++frames;
    // The hook runs ahead of the passes, so what it opens, closes or sends is already in place
    // when this frame processes. An empty hook is skipped.
    if (onFrame)
      onFrame(frames);
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.Process(CFrameClock::GetFrameTime());
    manager.FrameMove();
  }
  void Render() override
  {
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    // Render comes first and AfterRender closes the frame.
    manager.Render();
    manager.AfterRender();
  }
  int frames = 0;
  std::function<void(int frame)> onFrame;
};

// Remembers the scissors each of its renders ran under, without drawing.
class CScissorControl : public testsupport::CTestControl
{
public:
  using CTestControl::CTestControl;
  // One entry per render, so the size of the list is the number of passes that reached the
  // control.
  void Render() override { scissors.push_back(CGraphicContext::GetInstance().GetScissors()); }
  std::vector<CRect> scissors;
};

class GUIWindowManagerTest : public WindowTest
{
protected:
  void SetUp() override
  {
    // The base fixture goes first, before the manager is initialized and a file is written.
    WindowTest::SetUp();
    m_manager.Initialize();
    // The default file for AddWindow and AddDialog, so it has to exist before a test adds
    // anything.
    WriteWindow("Plain.xml", R"(<controls><control type="image" id="1"/></controls>)");
  }

  void TearDown() override
  {
    // Some tests change this setting, and it would otherwise stay changed for whatever runs next.
    CAdvancedSettings::GetInstance().guiAlgorithmDirtyRegions = m_algorithm;
    WindowTest::TearDown();
  }

  template<class T = CWindow>
  T* AddWindow(int id, const std::string& file = "Plain.xml")
  {
    auto* window = new T(id, file);
    // From here the manager has the window; the returned pointer is for looking at it and sending
    // to it.
    m_manager.Add(window);
    return window;
  }
  CDialog* AddDialog(int id, DialogModalityType modality, const std::string& file = "Plain.xml")
  {
    auto* dialog = new CDialog(id, file, modality);
    m_manager.Add(dialog);
    return dialog;
  }
  static void AdvanceClock(unsigned int now)
  {
    // Moves the shared frame clock. Process is given its time separately, so tests that depend on
    // time set both.
    CFrameClock::AdvanceFrameClock(true, true, 0.0f, now);
  }

  CGUIWindowManager& m_manager = CGUIWindowManager::GetInstance();
  CFrameDriver m_driver;
  // Read when the fixture is built, before the test body can change the setting.
  const int m_algorithm = CAdvancedSettings::GetInstance().guiAlgorithmDirtyRegions;
};

TEST_F(GUIWindowManagerTest, DialogsOpenOnceFollowTheirConditionAndCentreLabels)
{
  CDialog* dialog = AddDialog(10101, DialogModalityType::NONMODAL);
  dialog->Open();
  // Opening a running dialog again is ignored: it gets one init message and is listed once.
  dialog->Open();
  EXPECT_EQ(dialog->inits, 1);
  std::vector<int> modeless;
  m_manager.GetActiveModelessWindows(modeless);
  EXPECT_EQ(modeless, std::vector<int>{10101});

  WriteWindow("Shown.xml", R"(<visible>dlg.show</visible><controls>
      <control type="image" id="1"><left>100</left><width>400</width><height>50</height></control>
      <control type="label" id="2"><left>120</left><width>0</width></control></controls>)");
  m_info.SetCondition("dlg.show", false);
  CDialog* shown = AddDialog(10102, DialogModalityType::NONMODAL, "Shown.xml");
  shown->Initialize();
  // The image spans 100 to 500 and the label starts 20 inside it at 120. Leaving the same 20 on
  // the right ends the label at 480, so its missing width becomes 360.
  EXPECT_EQ(shown->GetControl(2)->GetWidth(), 360.0f);

  // The condition is checked while processing, so the dialog stays closed here and opens in the
  // pass after the condition turns true.
  m_manager.Process(0);
  EXPECT_FALSE(shown->IsDialogRunning());
  m_info.SetCondition("dlg.show", true);
  m_manager.Process(0);
  EXPECT_TRUE(shown->IsDialogRunning());
  // One more pass while the dialog is up, ahead of the change that closes it.
  m_manager.Process(0);
  m_info.SetCondition("dlg.show", false);
  CDirtyRegionList regions;
  // Called on the dialog itself, so that the regions end up in a list the test can read.
  shown->DoProcess(0, regions);
  EXPECT_FALSE(shown->IsDialogRunning());
  EXPECT_EQ(regions.size(), 1u) << "its area is drawn again once";
  // The same list is passed again, so a size still at 1 means the second call added nothing.
  shown->DoProcess(0, regions);
  EXPECT_EQ(regions.size(), 1u);
}

TEST_F(GUIWindowManagerTest, AutoCloseCountsFrameTimeAndKeysRestartIt)
{
  // Starts ahead of the current frame time, so the clock moves forward.
  const unsigned int base = CFrameClock::GetFrameTime() + 1000;
  AdvanceClock(base);
  CDialog* dialog = AddDialog(10103, DialogModalityType::NONMODAL);
  dialog->Open();
  dialog->SetAutoClose(1000);
  // Processes the dialog at the base time before the steps begin.
  m_manager.Process(base);
  m_manager.Process(base);

  // The key at 500 restarts the count of 1000, so the dialog is due at 1500 and not at 1000: it is
  // still open at 1200 and 1499 and closed at 1600. The mouse move at 1300 does not restart
  // anything, or the dialog would stay open until 2300.
  const struct
  {
    // Offset from the base time. An action of 0 in the next field means that none is sent.
    unsigned int at;
    int action;
    bool open;
  } steps[] = {{500, ActionMoveDown, true},
               {1200, 0, true},
               {1300, ActionMouseMove, true},
               {1499, 0, true},
               {1600, 0, false}};
  for (const auto& step : steps)
  {
    // The clock moves before the action, so a restart counts from this step's time.
    AdvanceClock(base + step.at);
    if (step.action != 0)
      dialog->OnAction(CAction(step.action));
    m_manager.Process(base + step.at);
    EXPECT_EQ(dialog->IsDialogRunning(), step.open) << "at " << step.at;
  }
  // Tells a dialog closed by its timer from one closed in another way.
  EXPECT_TRUE(dialog->IsAutoClosed());
}

TEST_F(GUIWindowManagerTest, AModalDialogWaitsWhileTheGuiRunsOn)
{
  // Must be set before the blocking dialog opens, because its waiting loop runs frames through
  // this driver.
  m_manager.SetCallback(&m_driver);
  AddWindow(10000);
  m_manager.ActivateWindow(10000);
  CDialog* modal = AddDialog(10104, DialogModalityType::BLOCKING_MODAL);
  CDialog* other = AddDialog(10105, DialogModalityType::NONMODAL);
  // Declared ahead of the window that writes to it on deletion.
  bool deleted = false;
  CWindow* doomed = AddWindow(10200);
  doomed->deleted = &deleted;

  // Open below does not return until the dialog closes, so the test acts from inside the loop.
  // Frame 1 opens another dialog and asks for a delete, frame 2 sends a key, and frame 3 closes
  // the dialog, which ends the wait at three frames.
  m_driver.onFrame = [&](int frame) {
    if (frame == 1)
    {
      other->Open();
      m_manager.Delete(10200);
    }
    if (frame == 2)
      m_manager.OnAction(CAction(ActionMoveDown));
    if (frame == 3)
      modal->Close(true);
  };
  modal->Open();
  EXPECT_EQ(m_driver.frames, 3);
  EXPECT_FALSE(modal->IsDialogRunning());
  EXPECT_TRUE(other->IsDialogRunning());
  // The key went to the blocking dialog although the other dialog was opened after it.
  EXPECT_EQ(modal->actions, std::vector<int>{ActionMoveDown});
  EXPECT_FALSE(deleted) << "deletes wait for the top-level frame";
  // This call is outside the dialog's loop, so the delete requested in frame 1 is now carried out.
  m_manager.FrameMove();
  EXPECT_TRUE(deleted);

  // A dialog without its file closes at once instead of waiting.
  m_driver.onFrame = nullptr;
  CDialog* broken = AddDialog(10106, DialogModalityType::BLOCKING_MODAL, "Missing.xml");
  broken->Open();
  // The count is still 3, so not a single frame was run for it.
  EXPECT_EQ(m_driver.frames, 3);
  EXPECT_FALSE(broken->IsDialogRunning());

  // The loop ends when the application stops.
  m_driver.onFrame = [this](int frame) { m_stopping = frame == 5; };
  // The counter goes on from 3, so the loop runs frames 4 and 5 and stops when the hook reports
  // the application as stopping. That ends the wait but not the dialog, which is still running and
  // has to be closed below.
  modal->Open();
  EXPECT_EQ(m_driver.frames, 5);
  EXPECT_TRUE(modal->IsDialogRunning());
  modal->Close(true);
  // Cleared so that the rest of the test no longer runs as if the application were stopping.
  m_stopping = false;

  // Without a frame driver nothing would end it.
  m_manager.SetCallback(nullptr);
  // Open returns at once here and leaves the dialog running, with a log line in place of the wait.
  modal->Open();
  EXPECT_TRUE(m_log.Has("no frame driver on this thread, dialog 10104 does not wait"));
  modal->Close(true);
}

TEST_F(GUIWindowManagerTest, TheRegistryAndItsInstances)
{
  // An id that is not registered gives null.
  EXPECT_EQ(m_manager.GetWindow(0), nullptr);
  EXPECT_EQ(m_manager.GetWindow(9999), nullptr);

  CWindow* first = AddWindow(10300);
  // The ids are taken in the order 10301, 10300, 10302. The first goes in, the second belongs to
  // another window and is refused, and registering stops there, so 10302 is not found either.
  auto* second = new CWindow(10301, "Plain.xml");
  second->AddID(10300);
  second->AddID(10302);
  m_manager.Add(second);
  EXPECT_TRUE(
      m_log.Has("Error, trying to add a second window with id 10300 to the window manager"));
  EXPECT_EQ(m_manager.GetWindow(10300), first);
  EXPECT_EQ(m_manager.GetWindow(10301), second);
  EXPECT_EQ(m_manager.GetWindow(10302), nullptr) << "ids after the duplicate stay out";

  std::vector<CDialog*> instances;
  for (int i = 0; i < 3; ++i)
  {
    instances.push_back(new CDialog(10110, "Plain.xml", DialogModalityType::NONMODAL));
    m_manager.AddUniqueInstance(instances.back());
  }
  // The steps add up: the second instance is 0x10000 above the first, and another 0x20000 puts the
  // third at 0x30000.
  EXPECT_EQ(instances[1]->GetID(), 10110 + 0x10000);
  EXPECT_EQ(instances[2]->GetID(), 10110 + 0x30000);
  instances[1]->Open();
  // The one running instance has the id 10110 + 0x10000, yet asking for the plain id finds it. The
  // file name is matched without regard to case.
  EXPECT_TRUE(m_manager.IsWindowActive(10110));
  EXPECT_TRUE(m_manager.IsWindowActive("plain.XML"));

  // A window of several ids leaves under all of them.
  auto* many = new CWindow(10012, "Plain.xml");
  for (int id : {10013, 10014, 10015})
    many->AddID(id);
  m_manager.Add(many);
  // One of its ids is enough. The window leaves the registry at once, before the frame that
  // follows.
  m_manager.Delete(10012);
  EXPECT_EQ(m_manager.GetWindow(10014), nullptr);
  m_manager.FrameMove();
}

TEST_F(GUIWindowManagerTest, SkinsReadWindowPropertiesInAnyCase)
{
  // The info manager hands the property key over lower-cased.
  WireGuiEngine();
  CWindow* window = AddWindow(10300);
  window->SetProperty("Updated", CVariant("today"));
  // Fetched after the wiring above, which supplies the function used here.
  const auto infos = GetServices<GUIInfoWindowServices>();
  EXPECT_EQ("today", infos->windowProperty(10300, "updated"));
  // Another spelling of the same name replaces the value instead of adding a second property.
  window->SetProperty("UPDATED", CVariant("now"));
  EXPECT_EQ("now", window->GetProperty("Updated").asString());
}

TEST_F(GUIWindowManagerTest, HistoryAndPreviousWindow)
{
  for (int id : {10000, 10001, 10002, 10003})
    AddWindow(id);
  for (int id : {10000, 10001, 10002, 10003})
    m_manager.ActivateWindow(id);
  // The window is already in the history, so what came after it is cut off: {10000, 10001, 10002,
  // 10003} becomes {10000, 10001}.
  m_manager.ActivateWindow(10001);
  EXPECT_EQ(m_manager.GetHistory(), (std::deque<int>{10000, 10001}));
  m_manager.PreviousWindow();
  EXPECT_EQ(m_manager.GetActiveWindow(), 10000);
  // Home is the last entry, and going back from it leaves the history as it is.
  m_manager.PreviousWindow();
  EXPECT_EQ(m_manager.GetHistory(), std::deque<int>{10000}) << "home alone stays";

  m_manager.ClearWindowHistory();
  // With the history just cleared, this window has nothing behind it to go back to.
  m_manager.ActivateWindow(10002);
  m_manager.PreviousWindow();
  EXPECT_EQ(m_manager.GetHistory(), std::deque<int>{10000}) << "a lone window falls back home";

  // A window file can name the window to go back to. That wins over the history, which would have
  // led to home.
  WriteWindow("Back.xml", "<previouswindow>10003</previouswindow>");
  AddWindow(10004, "Back.xml");
  m_manager.ActivateWindow(10004);
  m_manager.PreviousWindow();
  EXPECT_EQ(m_manager.GetActiveWindow(), 10003);

  // A window that opened before home and then went away, as the start-up
  // splash does, is not gone back to: going back from home does nothing.
  m_manager.ClearWindowHistory();
  AddWindow(12997);
  m_manager.ActivateWindow(12997);
  // Home now sits on top of a window that is about to be deleted.
  m_manager.ActivateWindow(10000);
  m_manager.Delete(12997);
  m_manager.FrameMove();
  EXPECT_EQ(m_manager.GetHistory(), std::deque<int>{10000});
  m_manager.PreviousWindow();
  EXPECT_EQ(m_manager.GetActiveWindow(), 10000);
  // Nothing to go back to is not treated as a failed activation, so no error may be logged.
  EXPECT_FALSE(m_log.Has("Unable to activate the previous window"));
}

TEST_F(GUIWindowManagerTest, ModalDialogsAndActivation)
{
  for (int id : {10000, 10001, 10002})
    AddWindow(id);
  m_manager.ActivateWindow(10000);
  CDialog* input = AddDialog(10120, DialogModalityType::INPUT_MODAL);
  CDialog* blocking = AddDialog(10121, DialogModalityType::BLOCKING_MODAL);

  // Opened through Open_Internal, so that the test goes on while the dialogs are running.
  input->Open_Internal(false);
  m_manager.ActivateWindow(10001);
  EXPECT_EQ(m_manager.GetActiveWindow(), 10001) << "input-modal dialogs do not block";

  blocking->Open_Internal(false);
  m_manager.ActivateWindow(10002);
  // The refused activation leaves 10001 in place.
  EXPECT_EQ(m_manager.GetActiveWindow(), 10001);
  EXPECT_TRUE(
      m_log.Has("Activate of window '10002' refused because there are active modal dialogs"));

  // Another thread's forced activation stays forced.
  std::atomic<bool> done{false};
  std::thread worker([&] {
    m_manager.ForceActivateWindow(10002);
    done = true;
  });
  // The worker's request is served by ProcessMessages on this thread, so messages are pumped until
  // the worker is through. Joining it first would leave the request unserved.
  while (!done)
  {
    MIVO::MESSAGING::CAppMessenger::Get().ProcessMessages();
    std::this_thread::yield();
  }
  worker.join();
  EXPECT_EQ(m_manager.GetActiveWindow(), 10002);
  // The forced window is active, but the blocking dialog is still up. GetActiveWindowID reports
  // the dialog, where GetActiveWindow above reports the window beneath it.
  EXPECT_EQ(m_manager.GetActiveWindowID(), 10121);
  EXPECT_EQ(m_manager.GetTopMostModalDialogID(), 10121);
}

TEST_F(GUIWindowManagerTest, MessagesAndActionsFindTheirWay)
{
  std::vector<int> log;
  CWindow* active = AddWindow(10000);
  m_manager.ActivateWindow(10000);
  CDialog* lower = AddDialog(10130, DialogModalityType::INPUT_MODAL);
  CDialog* upper = AddDialog(10131, DialogModalityType::INPUT_MODAL);
  CDialog* modeless = AddDialog(10132, DialogModalityType::NONMODAL);
  // Opened in the order lower, upper, modeless. Offers then go to the modeless dialog first and to
  // the modal ones from the top down.
  for (CListening<CGUIDialog>* dialog : {lower, upper, modeless})
  {
    dialog->log = &log;
    dialog->Open_Internal(false);
  }
  active->log = &log;

  const int probe = CWindow::kProbe;
  upper->accept = true;
  // The sender is not 0, so the window underneath is not offered the message, even when all
  // dialogs decline it further down.
  m_manager.SendMessage(probe, 4242, 0);
  EXPECT_EQ(log, (std::vector<int>{10132, 10131})) << "the accepting upper modal ends the offers";
  log.clear();
  upper->accept = false;
  m_manager.SendMessage(probe, 4242, 0);
  EXPECT_EQ(log, (std::vector<int>{10132, 10131, 10130}));
  log.clear();
  m_manager.SendMessage(probe, 0, 0);
  EXPECT_EQ(log, (std::vector<int>{10132, 10131, 10130, 10000})) << "sender 0 reaches the window";
  log.clear();

  // A broadcast: running dialogs twice, every window once, whatever its ids.
  auto* many = AddWindow(10012);
  // These ids are added while the window is registered. Removing and adding it again makes the
  // manager take them in; with its many ids it must still hear a broadcast once.
  for (int id = 10013; id <= 10019; ++id)
    many->AddID(id);
  many->AddID(10021);
  m_manager.Remove(10012);
  m_manager.Add(many);
  m_manager.SendMessage(GuiMsgNotifyAll, 0, 0, GuiMsgInvalidate);
  EXPECT_EQ(many->heard.size(), 1u);
  EXPECT_EQ(upper->heard.back(), GuiMsgNotifyAll);
  // A running dialog is reached once as a dialog and once as a registered window.
  EXPECT_EQ(std::count(upper->heard.begin(), upper->heard.end(), GuiMsgNotifyAll), 2);
  EXPECT_EQ(std::count(active->heard.begin(), active->heard.end(), GuiMsgNotifyAll), 1);

  // Actions: the top modal dialog decides; 10142 passes what it declines.
  log.clear();
  // The upper modal dialog declines and that is final: neither the modeless dialog, the lower
  // modal one nor the window is asked.
  EXPECT_FALSE(m_manager.OnAction(CAction(ActionMoveDown)));
  EXPECT_EQ(log, std::vector<int>{10131});
  // Both have to go, so that 10142 becomes the top modal dialog.
  for (CListening<CGUIDialog>* dialog : {lower, upper})
    dialog->Close(true);
  CDialog* info = AddDialog(10142, DialogModalityType::INPUT_MODAL);
  info->log = &log;
  info->Open_Internal(false);
  log.clear();
  m_manager.OnAction(CAction(ActionMoveDown));
  // The action that 10142 declines goes on to the active window.
  EXPECT_EQ(log, (std::vector<int>{10142, 10000}));
}

TEST_F(GUIWindowManagerTest, ABroadcastFollowsTheWindowsAddedAndRemovedSinceTheLast)
{
  CWindow* home = AddWindow(10000);
  // Sent before the other two windows exist, so the next broadcast has to pick up the additions.
  m_manager.SendMessage(GuiMsgNotifyAll, 0, 0, GuiMsgInvalidate);
  CWindow* late = AddWindow(10300);
  CDialog* dialog = AddDialog(10131, DialogModalityType::NONMODAL);
  m_manager.SendMessage(GuiMsgNotifyAll, 0, 0, GuiMsgInvalidate);
  EXPECT_EQ(home->heard.size(), 2u);
  EXPECT_EQ(late->heard.size(), 1u);
  // This dialog is registered but was not opened, so it hears the broadcast once and not twice.
  EXPECT_EQ(dialog->heard.size(), 1u);

  // A removed window is the caller's again and hears nothing more.
  m_manager.Remove(10300);
  m_manager.SendMessage(GuiMsgNotifyAll, 0, 0, GuiMsgInvalidate);
  EXPECT_EQ(late->heard.size(), 1u);
  EXPECT_EQ(home->heard.size(), 3u);
  // Remove does not delete the window, so the test has to.
  delete late;
}

TEST_F(GUIWindowManagerTest, ThreadMessagesArriveInOrderAtTheNextFrame)
{
  CWindow* window = AddWindow(10000);
  m_manager.ActivateWindow(10000);
  struct CRequeue : IMsgTargetCallback
  {
    bool OnMessage(CGUIMessage& message) override
    {
      // Answers message 2 by queueing a 3 while the queue is being dispatched. The 3 does not
      // match again, so the chain ends there.
      if (message.GetMessage() == CWindow::kProbe && message.GetParam1() == 2)
        CGUIWindowManager::GetInstance().SendThreadMessage(CGUIMessage(CWindow::kProbe, 0, 0, 3));
      // Declining lets the message travel on to the next target and to the window.
      return false;
    }
  } requeue;
  m_manager.AddMsgTarget(&requeue);

  std::vector<int> order;
  // Notes the first parameter of each probe it is offered, which gives the order of arrival.
  struct COrder : IMsgTargetCallback
  {
    explicit COrder(std::vector<int>& log) : m_log(log) {}
    bool OnMessage(CGUIMessage& message) override
    {
      if (message.GetMessage() == CWindow::kProbe)
        m_log.push_back(message.GetParam1());
      return false;
    }
    std::vector<int>& m_log;
  } recorder(order);
  m_manager.AddMsgTarget(&recorder);

  std::thread worker([this] {
    for (int i = 1; i <= 2; ++i)
      m_manager.SendThreadMessage(CGUIMessage(CWindow::kProbe, 0, 0, i));
    // Meant for window 4711, which is not registered. The 9 must show up neither with the targets
    // nor with the active window.
    m_manager.SendThreadMessage(CGUIMessage(CWindow::kProbe, 0, 0, 9), 4711);
  });
  // Joined before dispatching, so all the messages are queued and the order does not depend on
  // thread timing.
  worker.join();
  // Delivers 1 and 2. The 3 queued on the way has to wait for the next dispatch, so a handler that
  // queues again cannot keep this call going.
  m_manager.DispatchThreadMessages();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  m_manager.DispatchThreadMessages();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  // The targets declined 1, 2 and 3, so the window heard all three.
  EXPECT_EQ(window->heard.size(), 3u);

  m_manager.SendThreadMessage(CGUIMessage(1005, 0, 0));
  m_manager.SendThreadMessage(CGUIMessage(1006, 0, 0));
  m_manager.SendThreadMessage(CGUIMessage(CWindow::kProbe, 0, 0, 4));
  // The 0 closes the list. Two of the queued messages match and are dropped; the probe does not
  // and stays.
  const int drop[] = {1005, 1006, 0};
  EXPECT_EQ(m_manager.RemoveThreadMessageByMessageIds(drop), 2);
}

TEST_F(GUIWindowManagerTest, FramesDrawOnlyWhatChanged)
{
  WriteWindow("Scissors.xml", "<backgroundcolor>0</backgroundcolor>");
  CWindow* window = AddWindow(10000, "Scissors.xml");
  m_manager.ActivateWindow(10000);
  auto* control = new CScissorControl(10000, 1, 10, 10, 20, 20);
  // Hands the control to the window by message, with the pointer as its last argument.
  CGUIMessage add(GuiMsgAddControl, 0, 0, 0, 0, control);
  window->OnMessage(add);

  CAdvancedSettings::GetInstance().guiAlgorithmDirtyRegions = 1;
  // Called again after the setting has changed, so that the manager starts afresh with it.
  m_manager.Initialize();
  // Regions earlier frames marked age out.
  for (int frame = 0; frame < 25; ++frame)
    m_manager.AfterRender();
  // The window's first frame goes whole.
  EXPECT_TRUE(m_manager.Render());
  // True from Render with an empty region list means that the whole frame was drawn and is to be
  // presented.
  EXPECT_TRUE(m_manager.GetRenderedRegions().empty());
  control->scissors.clear();
  // Two separate areas, (0, 0, 8, 8) and (40, 40, 50, 50). With this setting they are drawn in a
  // single pass over the rectangle around both, (0, 0, 50, 50).
  m_manager.MarkDirty(CRect(0, 0, 8, 8));
  m_manager.MarkDirty(CRect(40, 40, 50, 50));
  EXPECT_TRUE(m_manager.Render());
  ASSERT_EQ(control->scissors.size(), 1u);
  EXPECT_EQ(control->scissors[0], CRect(0, 0, 50, 50)) << "one pass over the union";
  // What the frame drew is what it presents.
  EXPECT_EQ(m_manager.GetRenderedRegions(), CDirtyRegionList{CDirtyRegion(0, 0, 50, 50)});

  CAdvancedSettings::GetInstance().guiAlgorithmDirtyRegions = 3;
  m_manager.Initialize();
  // Lets the changes made so far work through, so that the next frame has nothing left to draw.
  for (int frame = 0; frame < 4; ++frame)
  {
    m_manager.Process(0);
    m_manager.Render();
    m_manager.AfterRender();
  }
  control->scissors.clear();
  m_manager.Process(0);
  // The return value sets an idle frame apart from a whole one, whose region list may also be
  // empty.
  EXPECT_FALSE(m_manager.Render()) << "an idle frame draws nothing";
  EXPECT_TRUE(control->scissors.empty());
  // A frame drawn whole presents only what changed.
  m_manager.MarkDirty(CRect(0, 0, 8, 8));
  EXPECT_TRUE(m_manager.Render());
  EXPECT_EQ(control->scissors.size(), 1u) << "one pass";
  // With this setting the region is just the marked area, although the control was drawn in one
  // pass.
  EXPECT_EQ(m_manager.GetRenderedRegions(), CDirtyRegionList{CDirtyRegion(0, 0, 8, 8)});

  // Another window: what the last one covered goes too, so the frame does.
  AddWindow(10001, "Scissors.xml");
  m_manager.ActivateWindow(10001);
  m_manager.Process(0);
  EXPECT_TRUE(m_manager.Render());
  EXPECT_TRUE(m_manager.GetRenderedRegions().empty());

  // Drawn whole always: the whole frame goes.
  CAdvancedSettings::GetInstance().guiAlgorithmDirtyRegions = 0;
  // Nothing was marked or processed since the last render, yet this setting draws anyway.
  EXPECT_TRUE(m_manager.Render());
  EXPECT_TRUE(m_manager.GetRenderedRegions().empty());
}

} // namespace
