#pragma once

#include "gui/engine/GUIWindow.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"

#include <functional>
#include <utility>

namespace testsupport
{

// The window the controls under test name as their parent, registered with
// the window manager while it lives: what a control sends its window reaches
// `onMessage`, whose answer the control gets.
class CMessageWindow : public CGUIWindow
{
public:
  using Handler = std::function<bool(CGUIMessage& message)>;

  CMessageWindow(int id, Handler onMessage) : CGUIWindow(id, ""), m_onMessage(std::move(onMessage))
  {
    CGUIWindowManager::GetInstance().Add(this);
  }
  ~CMessageWindow() override { CGUIWindowManager::GetInstance().Remove(GetID()); }

  bool OnMessage(CGUIMessage& message) override { return m_onMessage(message); }

private:
  Handler m_onMessage;
};

} // namespace testsupport
