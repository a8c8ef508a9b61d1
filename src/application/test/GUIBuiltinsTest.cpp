/*
 * Runs window commands as text against a live window manager and checks their return codes, the
 * active window, focus, properties and log lines. The fixture loads its windows from one small
 * two-button page, registers the manager and a command runner with the messenger, and leaves
 * window 10000 active. Commands go in through Run, through Execute with a named caller, or through
 * a message given to the listener. The last test sends one from a worker thread, which works only
 * because the test thread keeps processing messages.
 */
#include "application/GUIBuiltins.h"
#include "application/lib/AppMessage.h"
#include "application/lib/ApplicationMessenger.h"
#include "application/lib/IMessageTarget.h"
#include "commands/Builtins.h"
#include "commands/BuiltinsServices.h"
#include "commands/CallerRule.h"
#include "gui/GraphicContext.h"
#include "gui/engine/GUIDialog.h"
#include "gui/engine/test/WindowTestFixture.h"
#include "gui/lib/GUIMessage.h"

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using namespace MIVO::MESSAGING;

namespace
{

// Records the clicks its controls report.
class CClickWindow : public CGUIWindow
{
public:
  using CGUIWindow::CGUIWindow;
  bool OnMessage(CGUIMessage& message) override
  {
    // The click is noted and still handed on, so the window goes on behaving like a plain
    // CGUIWindow.
    if (message.GetMessage() == GuiMsgClicked)
      clicks.push_back(message.GetSenderId());
    return CGUIWindow::OnMessage(message);
  }
  std::vector<int> clicks;
};

// Stands in for the application as the runner of AppMsgExecuteBuiltIn.
class CCommandRunner : public IMessageTarget
{
public:
  int GetMessageMask() override { return static_cast<int>(AppMsgMaskApplication); }
  void OnApplicationMessage(AppMessage* message) override
  {
    // The value set here travels back to whoever sent the message; the worker in the last test
    // gets it as the return of SendMsg.
    if (message->dwMessage == AppMsgExecuteBuiltIn)
      message->SetResult(CBuiltins::GetInstance().Execute(message->strParam));
  }
};

class GUIBuiltinsTest : public windowtest::WindowTest
{
protected:
  void SetUp() override
  {
    WindowTest::SetUp();
    CGUIBuiltins::Register();
    // Static, because the messenger is handed its address and uses it after SetUp has returned.
    static CCommandRunner runner;
    CAppMessenger::Get().RegisterReceiver(&m_manager);
    CAppMessenger::Get().RegisterReceiver(&runner);
    m_manager.Initialize();
    // Focus starts on button 1; down leads from 1 to 2 and up leads back. The focus test depends
    // on this layout.
    WriteWindow("Buttons.xml", R"(<defaultcontrol>1</defaultcontrol><controls>
        <control type="button" id="1"><ondown>2</ondown></control>
        <control type="button" id="2"><onup>1</onup></control></controls>)");
    m_home = new CClickWindow(10000, "Buttons.xml");
    m_manager.Add(m_home);
    m_manager.Add(new CGUIWindow(10035, "Buttons.xml"));
    for (int id : {10100, 10101, 10102})
      m_manager.Add(new CGUIDialog(id, "Buttons.xml", DialogModalityType::NONMODAL));
    m_manager.ActivateWindow(10000);
  }
  void TearDown() override
  {
    CAppMessenger::Get().Cleanup();
    WindowTest::TearDown();
  }

  // Runs a command with no caller named, which counts as the program's own. The tests expect 0 for
  // success and -1 for a refused or unknown command.
  static int Run(const std::string& command) { return CBuiltins::GetInstance().Execute(command); }

  CGUIWindowManager& m_manager = CGUIWindowManager::GetInstance();
  CClickWindow* m_home = nullptr;
  testsupport::CScopedServices<BuiltinsServices> m_builtins;
};

TEST_F(GUIBuiltinsTest, WindowsOpenByIdOrNameAndReplacingKeepsNoHistory)
{
  EXPECT_EQ(Run("ActivateWindow(10035)"), 0);
  EXPECT_EQ(m_manager.GetActiveWindow(), 10035);
  m_manager.PreviousWindow();
  EXPECT_EQ(m_manager.GetActiveWindow(), 10000) << "back returns";

  // The lower-case spelling shows that command names match whatever their case.
  EXPECT_EQ(Run("activatewindow(10035)"), 0);
  EXPECT_EQ(Run("ActivateWindow(Home)"), 0) << "by name";
  EXPECT_EQ(m_manager.GetActiveWindow(), 10000);

  // Read just before the replace, so the comparison does not depend on how many entries the
  // earlier steps left.
  const size_t history = m_manager.GetHistory().size();
  EXPECT_EQ(Run("ReplaceWindow(10035)"), 0);
  EXPECT_EQ(m_manager.GetActiveWindow(), 10035);
  EXPECT_EQ(m_manager.GetHistory().size(), history) << "replacing adds no entry";

  EXPECT_EQ(Run("ActivateWindow(NoSuchWindow)"), -1);
  EXPECT_TRUE(m_log.Has("ActivateWindow called with invalid destination window: NoSuchWindow"));
}

TEST_F(GUIBuiltinsTest, DialogsCloseOneByOneOrAllAtOnce)
{
  // Opened directly and not by a command, so that only closing is under test here.
  for (int id : {10100, 10101, 10102})
    m_manager.GetWindow<CGUIDialog>(id)->Open();
  // Without a dialog open at this point the checks for closed dialogs below would pass without
  // anything having been closed.
  ASSERT_TRUE(m_manager.HasDialogOnScreen());
  EXPECT_EQ(Run("Dialog.Close(10100, true)"), 0);
  EXPECT_FALSE(m_manager.GetWindow<CGUIDialog>(10100)->IsDialogRunning());
  // 10035 was added as a plain CGUIWindow, so the command has no dialog to close and returns -1.
  EXPECT_EQ(Run("Dialog.Close(10035)"), -1) << "not a dialog";
  EXPECT_EQ(Run("Dialog.Close(all,true)"), 0);
  EXPECT_FALSE(m_manager.HasDialogOnScreen());
}

TEST_F(GUIBuiltinsTest, ActionsFocusClicksAndPropertiesReachTheWindow)
{
  EXPECT_EQ(m_home->GetFocusedControlID(), 1);
  EXPECT_EQ(Run("Action(Down)"), 0);
  EXPECT_EQ(m_home->GetFocusedControlID(), 2);
  EXPECT_EQ(Run("SetFocus(1)"), 0);
  EXPECT_EQ(m_home->GetFocusedControlID(), 1);
  EXPECT_EQ(Run("Action(NoSuchAction)"), -1);
  EXPECT_EQ(Run("Action(Quit)"), -1) << "a command is no action";

  // With one argument the number is a control of the active window; with two, the window comes
  // first and the control second. Hence the recorded clicks are 2, then 1.
  EXPECT_EQ(Run("SendClick(2)"), 0);
  EXPECT_EQ(Run("SendClick(10000, 1)"), 0);
  EXPECT_EQ(m_home->clicks, (std::vector<int>{2, 1}));

  // The quotes keep the comma inside the value: two arguments arrive, not three, and the quotes
  // themselves are not stored.
  EXPECT_EQ(Run(R"(SetProperty(Greeting, "hello, world"))"), 0);
  EXPECT_EQ(m_home->GetProperty("Greeting").asString(), "hello, world");
  // A third argument names the window that gets the property in place of the active one.
  EXPECT_EQ(Run("SetProperty(Other, x, 10035)"), 0);
  EXPECT_EQ(m_manager.GetWindow(10035)->GetProperty("Other").asString(), "x");
  EXPECT_EQ(Run("ClearProperty(Greeting)"), 0);
  EXPECT_EQ(m_home->GetProperty("Greeting").asString(), "");

  // The message a control sends runs its command.
  CGUIMessage execute(GuiMsgExecute, 0, 0);
  execute.SetStringParam("ActivateWindow(10035)");
  EXPECT_TRUE(CGUIBuiltins::ExecuteListener().OnMessage(execute));
  EXPECT_EQ(m_manager.GetActiveWindow(), 10035);
}

// A remote's command opens a window but no dialog that waits for an owner,
// and says so naming the remote; the program's own commands open it, a
// skin's among them while a remote's command waits on what it opened.
TEST_F(GUIBuiltinsTest, ARemoteOpensNoDialogThatWaitsForAnOwner)
{
  // The text in the last field is what the warning in the log names the caller by.
  const CCaller remote{CallerDoor::EventServer, false, "event-server remote \"Sofa\" at 127.0.0.1"};
  CGUIDialog* progress = m_manager.GetWindow<CGUIDialog>(10101);
  EXPECT_EQ(CBuiltins::GetInstance().Execute("ActivateWindow(10101)", remote), -1);
  EXPECT_FALSE(progress->IsDialogRunning());
  EXPECT_TRUE(m_log.Has("WARNING: ActivateWindow: 10101 does not open on its own, asked for by "
                        "event-server remote \"Sofa\" at 127.0.0.1"));
  EXPECT_EQ(CBuiltins::GetInstance().Execute("ReplaceWindow(10100)", remote), -1);
  EXPECT_TRUE(m_log.Has("ReplaceWindow: 10100 does not open on its own"));
  EXPECT_EQ(CBuiltins::GetInstance().Execute("ActivateWindow(10035)", remote), 0);
  EXPECT_EQ(m_manager.GetActiveWindow(), 10035);

  // The remote's command waits while a skin's control runs its own.
  {
    // While this scope lives the remote counts as the caller being served. The control's command
    // below must not inherit that, or the dialog would be refused.
    const CCallerRule::CScope waiting(remote);
    CGUIMessage click(GuiMsgExecute, 0, 0);
    click.SetStringParam("ActivateWindow(10101)");
    EXPECT_TRUE(CGUIBuiltins::ExecuteListener().OnMessage(click));
  }
  EXPECT_TRUE(progress->IsDialogRunning());
  progress->Close(true);
  EXPECT_EQ(Run("ActivateWindow(10100)"), 0) << "the program's own";
  EXPECT_TRUE(m_manager.GetWindow<CGUIDialog>(10100)->IsDialogRunning());
}

TEST_F(GUIBuiltinsTest, AWorkerHoldingTheGuiLockTwiceGetsItsResult)
{
  const std::thread::id gui = std::this_thread::get_id();
  m_builtins.Update([gui](BuiltinsServices& table) {
    // An empty result means that the command is to run on the calling thread. The test thread gets
    // that answer also when the runner calls Execute there, so it never sends itself a message;
    // other threads send theirs and wait.
    table.runOnGuiThread = [gui](const std::string& command,
                                 const CCaller& /*caller*/) -> std::optional<int> {
      if (std::this_thread::get_id() == gui)
        return std::nullopt;
      return CAppMessenger::Get().SendMsg(AppMsgExecuteBuiltIn, -1, -1, nullptr, command);
    };
  });

  // Starts at a value that is neither success (0) nor failure (-1), so the loop below can tell
  // that no result has come yet.
  std::atomic<int> result{-2};
  std::thread worker([&] {
    // The same thread takes the lock twice before it sends its command, so its wait for the result
    // begins two levels deep.
    CScopedLock outer(CGraphicContext::GetInstance());
    CScopedLock inner(CGraphicContext::GetInstance());
    result = Run("ActivateWindow(10035)");
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The test thread plays the GUI thread: the worker's message is handled in ProcessMessages here,
  // and until then the worker stays blocked.
  while (result == -2 && std::chrono::steady_clock::now() < deadline)
  {
    CAppMessenger::Get().ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  worker.join();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(m_manager.GetActiveWindow(), 10035);
}

} // namespace
