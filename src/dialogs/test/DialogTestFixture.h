#pragma once

#include "application/lib/ApplicationMessenger.h"
#include "core/FrameClock.h"
#include "core/LocalizedStringServices.h"
#include "dialogs/DialogsWiring.h"
#include "gui/GraphicContext.h"
#include "gui/controls/GUIControlRegistration.h"
#include "gui/controls/GuiControlsWiring.h"
#include "gui/engine/IWindowManagerCallback.h"
#include "gui/engine/test/WindowTestFixture.h"
#include "gui/lib/GUIMessage.h"
#include "input/lib/Action.h"
#include "testsupport/NumberedStrings.h"

#include <chrono>
#include <functional>
#include <string>

namespace dialogtest
{

// The application's frame as far as the dialogs see it: the messenger's
// queues, then the windows, on a clock the test moves by 20 ms a frame.
// `onFrame` runs first in each frame, as input would.
class CFrames : public IWindowManagerCallback
{
public:
  void Process() override
  {
    CGUIWindowManager::GetInstance().DispatchThreadMessages();
    MIVO::MESSAGING::CAppMessenger::Get().ProcessWindowMessages();
    MIVO::MESSAGING::CAppMessenger::Get().ProcessMessages();
  }
  void FrameMove(bool, bool) override
  {
    now += 20;
    CFrameClock::AdvanceFrameClock(false, true, 0.0f, now);
    ++count;
    if (onFrame)
      onFrame(count);
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.Process(CFrameClock::GetFrameTime());
    manager.FrameMove();
  }
  void Render() override {}

  // Later than any frame time of an earlier test.
  unsigned int now = CFrameClock::GetFrameTime() + 100000;
  int count = 0;
  std::function<void(int frame)> onFrame;
};

// Minimal window files with the control ids the dialogs need, real controls,
// string ids shown as "#<id>", the dialogs' wiring, and the frame driver.
// The test's thread is the GUI thread.
class DialogTest : public windowtest::WindowTest
{
protected:
  static constexpr const char* Button = R"(<control type="button" id="%d"><width>200</width>
      <height>40</height></control>)";

  void SetUp() override
  {
    WindowTest::SetUp();
    RegisterGUIControls();
    WireGuiControls();
    WireDialogs();
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.Initialize();
    manager.SetCallback(&m_frames);
  }

  void TearDown() override
  {
    m_frames.onFrame = nullptr;
    WindowTest::TearDown();
  }

  // Runs frames until done says so; false when the limit of wall time
  // passed first (a worker thread may take a while to ask).
  bool RunUntil(const std::function<bool()>& done,
                std::chrono::seconds limit = std::chrono::seconds(20))
  {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done())
    {
      if (std::chrono::steady_clock::now() > deadline)
        return false;
      CGUIWindowManager::GetInstance().ProcessRenderLoop(false);
    }
    return true;
  }

  void Frames(int n)
  {
    for (int i = 0; i < n; ++i)
      CGUIWindowManager::GetInstance().ProcessRenderLoop(false);
  }

  static bool Act(int windowId, int action)
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    CGUIWindow* window = CGUIWindowManager::GetInstance().GetWindow(windowId);
    return window != nullptr && window->OnAction(CAction(action));
  }

  static bool Click(int windowId, int control)
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    CGUIWindow* window = CGUIWindowManager::GetInstance().GetWindow(windowId);
    if (window == nullptr)
      return false;
    CGUIMessage click(GuiMsgClicked, control, windowId, ActionSelectItem);
    return window->OnMessage(click);
  }

  static std::string Text(CGUIWindow& window, int control)
  {
    const CGUIControl* found = window.GetControl(control);
    return found != nullptr ? found->GetDescription() : "<none>";
  }

  CFrames m_frames;
  testsupport::CScopedServices<LocalizedStringServices> m_strings{
      testsupport::NumberedStrings("#")};
};

} // namespace dialogtest
