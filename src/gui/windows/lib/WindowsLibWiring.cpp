#include "gui/windows/lib/WindowsLibWiring.h"

#include "gui/engine/GUIWindowManagerServices.h"
#include "gui/windows/lib/GUIPassword.h"
#include "settings/ApplicationSettingConditionsServices.h"

// The window manager asks the lock table before it activates a window; the
// settings' conditions ask it for the master lock.
void WireWindowsLib()
{
  CServiceStore<GUIWindowManagerServices>::Update([](GUIWindowManagerServices& windows) {
    windows.checkMenuLock = [](int windowId) { return g_passwordManager.CheckMenuLock(windowId); };
  });
  CServiceStore<ApplicationSettingConditionsServices>::Update(
      [](ApplicationSettingConditionsServices& conditions) {
        conditions.isMasterLockUnlocked = [](bool prompt) {
          return g_passwordManager.IsMasterLockUnlocked(prompt);
        };
        conditions.isMasterUser = [] { return g_passwordManager.bMasterUser; };
      });
}
