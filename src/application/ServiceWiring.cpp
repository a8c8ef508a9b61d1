// The program's wiring: every library's Wire function, in the layer order
// of the top CMakeLists.txt, fills the slots of the service tables of the
// libraries below it (core/ServiceStore.h). A slot no library fills keeps
// its empty behaviour until its subsystem exists. Tests install their own
// tables (testsupport/ScopedServices.h).

#include "application/ServiceWiring.h"

#include "application/ApplicationServices.h"
#include "application/ApplicationWiring.h"
#include "application/GUIPassword.h"
#include "application/GUIPasswordServices.h"
#include "filesystem/FileSystemWiring.h"
#include "filesystem/protocols/ProtocolsWiring.h"
#include "filesystem/util/FileSystemUtilWiring.h"
#include "gui/GuiWiring.h"
#include "gui/controls/GuiControlsWiring.h"
#include "gui/engine/GUIWindowManagerServices.h"
#include "gui/engine/GuiEngineWiring.h"
#include "gui/info/GuiInfoWiring.h"
#include "input/manager/InputManagerWiring.h"
#include "platform/win32/PlatformWiring.h"
#include "rendering/gui/GuiRenderingWiring.h"
#include "settings/ApplicationSettingConditionsServices.h"
#include "settings/Settings.h"
#include "settings/SettingsWiring.h"

#include <mutex>
#include <string>

namespace
{

// The start-up lock runs when it is on and the master profile has a code;
// the window manager asks the lock table before it activates a window.
void WireLocks()
{
  CServiceStore<ApplicationServices>::Update([](ApplicationServices& table) {
    table.checkStartUpLock = [] {
      if (!CSettings::HasBeenInitialized() ||
          !CSettings::Get().GetBool(CSettings::SETTING_MASTERLOCK_STARTUPLOCK))
        return true;
      ProfileLocks master;
      std::string lastLogin;
      if (!GetServices<GUIPasswordServices>()->getProfile(0, master, lastLogin) ||
          master.lockMode == LockModeNone || master.lockCode.empty())
        return true;
      return g_passwordManager.CheckStartUpLock();
    };
  });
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

} // namespace

void WireServices()
{
  static std::once_flag once;
  std::call_once(once, [] {
    WireFileSystem();
    WireProtocols();
    WireFileSystemUtil();
    WireSettings();
    WirePlatform();
    WireGui();
    WireGuiInfo();
    WireGuiRendering();
    WireGuiEngine();
    WireGuiControls();
    WireInputManager();
    WireLocks();
    WireApplication();
  });
}
