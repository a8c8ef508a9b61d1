/*
 * Swallows the mouse action ids, both ends of the range included, and passes other actions to the
 * base class; once the base class has closed the window, sends GuiMsgUiReady as a notify-all
 * message.
 */
#include "windows/GUIWindowStartup.h"

#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "input/lib/Action.h"

CGUIWindowStartup::CGUIWindowStartup() : CGUIWindow(WindowStartup, "Startup.xml") {}

CGUIWindowStartup::~CGUIWindowStartup() = default;

bool CGUIWindowStartup::OnAction(const CAction& action)
{
  if (action.GetID() >= ActionMouseStart && action.GetID() <= ActionMouseEnd)
    return true;
  return CGUIWindow::OnAction(action);
}

void CGUIWindowStartup::OnDeinitWindow(int nextWindowID)
{
  CGUIWindow::OnDeinitWindow(nextWindowID);
  CGUIMessage networkUp(GuiMsgNotifyAll, 0, 0, GuiMsgUiReady);
  CGUIWindowManager::GetInstance().SendThreadMessage(networkUp);
}
