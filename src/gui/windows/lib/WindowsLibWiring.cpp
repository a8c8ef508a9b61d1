#include "gui/windows/lib/WindowsLibWiring.h"

#include "addons/Addon.h"
#include "commands/CallerRuleServices.h"
#include "gui/engine/GUIWindowManagerServices.h"
#include "gui/windows/lib/ContextMenuServices.h"
#include "gui/windows/lib/GUIPassword.h"
#include "gui/windows/lib/GUIPasswordServices.h"
#include "items/MediaSource.h"
#include "settings/ApplicationSettingConditionsServices.h"
#include "settings/MediaSourceSettings.h"
#include "settings/Settings.h"
#include "settings/lib/Setting.h"
#include "video/database/VideoDatabaseServices.h"

namespace
{
// Whether the master lock keeps the setting from the screen now: with a
// master code set, the current profile's settings lock holds every setting
// (level 1) or those of level L - 1 and above.
bool IsUnderMasterLock(const std::string& settingId)
{
  const auto profiles = GetServices<GUIPasswordServices>();
  ProfileLocks master;
  ProfileLocks current;
  std::string lastLogin;
  if (!profiles->getProfile(0, master, lastLogin) || master.lockMode == LockModeNone ||
      !profiles->getProfile(profiles->getCurrentProfileIndex(), current, lastLogin) ||
      current.settingsLevel <= 0 || !CSettings::HasBeenInitialized())
    return false;
  const CSetting* setting = CSettings::Get().GetSetting(settingId);
  return setting != nullptr &&
         (current.settingsLevel == 1 || setting->GetLevel() >= current.settingsLevel - 1);
}
} // namespace

// The window manager asks the lock table before it activates a window; the
// settings' conditions ask it for the master lock; the video library asks
// it which sources its listings may show; the caller rule which settings
// the master lock holds.
void WireWindowsLib()
{
  CServiceStore<CallerRuleServices>::Update([](CallerRuleServices& rule) {
    rule.isUnderMasterLock = [](const std::string& settingId) {
      return IsUnderMasterLock(settingId);
    };
  });
  CServiceStore<VideoDatabaseServices>::Update([](VideoDatabaseServices& videos) {
    videos.isLibraryLocked = [] {
      ProfileLocks locks;
      std::string lastLogin;
      if (!GetServices<GUIPasswordServices>()->getProfile(0, locks, lastLogin))
        return false;
      return locks.lockMode != LockModeNone && !g_passwordManager.bMasterUser;
    };
    videos.isVideoPathUnlocked = [](const std::string& path) {
      MediaSourceList* sources = CMediaSourceSettings::Get().GetSources("video");
      if (sources == nullptr)
        return false;
      MediaSourceList copy = *sources;
      return g_passwordManager.IsDatabasePathUnlocked(path, copy);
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
  CServiceStore<ContextMenuServices>::Update([](ContextMenuServices& menus) {
    menus.getAddonString = [](ADDON::IAddon& addon, uint32_t id) { return addon.GetString(id); };
  });
}
