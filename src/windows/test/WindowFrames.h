#pragma once

#include "application/lib/ApplicationMessenger.h"
#include "core/FrameClock.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/engine/IWindowManagerCallback.h"

#include <functional>

// The application's frame as far as the windows see it: the messenger's
// queues, then the windows; `onFrame` runs first, as input would.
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
    if (onFrame)
      onFrame();
    CGUIWindowManager::GetInstance().Process(CFrameClock::GetFrameTime());
    CGUIWindowManager::GetInstance().FrameMove();
  }
  void Render() override {}

  std::function<void()> onFrame;
  // Later than any frame time of an earlier test.
  unsigned int now = CFrameClock::GetFrameTime() + 100000;
};
