#include "gui/windows/lib/WindowsLibWiring.h"

#include "addons/Addon.h"
#include "commands/CallerRule.h"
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
// The master lock holds: a master code is set and the master user is not
// logged in.
bool MasterLockHolds()
{
  ProfileLocks locks;
  std::string lastLogin;
  if (!GetServices<GUIPasswordServices>()->getProfile(0, locks, lastLogin))
    return false;
  return locks.lockMode != LockModeNone && !g_passwordManager.bMasterUser;
}

bool AnySourceLocked()
{
  for (const char* type : CCallerRule::ClientSourceTypes)
  {
    const MediaSourceList* sources = CMediaSourceSettings::Get().GetSources(type);
    if (sources == nullptr)
      continue;
    for (const CMediaSource& source : *sources)
    {
      if (source.hasLock == CMediaSource::LockStateLocked)
        return true;
    }
  }
  return false;
}

// Whether the folder lies in an open source of the kind, as the library's
// locked mode asks (every folder without a master lock).
bool InOpenSource(const char* kind, const std::string& folder)
{
  MediaSourceList* sources = CMediaSourceSettings::Get().GetSources(kind);
  if (sources == nullptr)
    return false;
  MediaSourceList copy = *sources;
  return g_passwordManager.IsDatabasePathUnlocked(folder, copy);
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
    rule.isLibraryLocked = [] { return MasterLockHolds() || AnySourceLocked(); };
    rule.isHiddenByMasterLock = [](const std::string& kind, const std::string& folder) {
      return MasterLockHolds() && !InOpenSource(kind.c_str(), folder);
    };
  });
  // Locked mode for the user at the screen; a client's listings leave out
  // what the caller rule hides from it besides.
  CServiceStore<VideoDatabaseServices>::Update([](VideoDatabaseServices& videos) {
    videos.isLibraryLocked = [] {
      return MasterLockHolds() || CCallerRule::FiltersLibraries(CCallerRule::Current());
    };
    videos.isVideoPathUnlocked = [](const std::string& path) {
      return (!MasterLockHolds() || InOpenSource("video", path)) &&
             CCallerRule::ShowsLibraryFolder(CCallerRule::Current(), CallerLibrary::Video, path);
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
