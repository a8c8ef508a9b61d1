#pragma once

#include "gui/engine/GUIWindow.h"
#include "gui/lib/GUIMessage.h"

namespace testsupport
{

// A window that activates and deactivates without a skin file.
class CBareWindow : public CGUIWindow
{
public:
  using CGUIWindow::CGUIWindow;
  bool OnMessage(CGUIMessage& message) override
  {
    return message.GetMessage() == GuiMsgWindowInit || message.GetMessage() == GuiMsgWindowDeinit ||
           CGUIWindow::OnMessage(message);
  }
};

} // namespace testsupport
