#include "scripting/lib/ModuleGui.h"

#include "gui/engine/GUIWindowManager.h"
#include "scripting/lib/LanguageHook.h"

namespace VRINAddon::vringui
{

// The window manager takes the GUI lock itself; the interpreter lock is let
// go first, as a script thread never holds both.
int getCurrentWindowId()
{
  CBlockingCallGuard guard;
  return CGUIWindowManager::GetInstance().GetActiveWindow();
}

int getCurrentWindowDialogId()
{
  CBlockingCallGuard guard;
  return CGUIWindowManager::GetInstance().GetTopMostModalDialogID(false);
}

} // namespace VRINAddon::vringui
