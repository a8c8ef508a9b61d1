/*
 * Fills slots in two service tables so that code elsewhere can open the lock and profile settings
 * dialogs without including them. The slot for a profile's locks works on a copy: the caller's
 * locks go into a CLock, the dialog edits that, and the values return only when it reports true.
 */
#include "settings/windows/SettingsWindowsWiring.h"

#include "core/LocalizedStringServices.h"
#include "dialogs/DialogsServices.h"
#include "gui/windows/lib/GUIPasswordServices.h"
#include "settings/windows/GUIDialogLockSettings.h"
#include "settings/windows/GUIDialogProfileSettings.h"

namespace
{
// The lock checks name the code button by text; the dialog by string id.
int LabelId(const std::string& label)
{
  // Compares with the localized text, so the label must be in the current language; text that
  // matches none of the three falls back to 20091.
  const auto strings = GetServices<LocalizedStringServices>();
  for (int id : {12360, 20068, 20091})
  {
    if (strings->getLocalizedString(static_cast<uint32_t>(id)) == label)
      return id;
  }
  return 20091;
}
} // namespace

void WireSettingsWindows()
{
  // A source's lock is chosen in the same dialog as a profile's.
  CServiceStore<DialogsServices>::Update([](DialogsServices& dialogs) {
    dialogs.showAndGetLock = [](int& lockMode, std::string& lockCode) {
      return CGUIDialogLockSettings::ShowAndGetLock(lockMode, lockCode);
    };
  });
  CServiceStore<GUIPasswordServices>::Update([](GUIPasswordServices& password) {
    password.showProfileSettings = [](int index) {
      // A negative index opens nothing; the check comes before the cast, which would make -1 a
      // huge number.
      if (index >= 0)
        CGUIDialogProfileSettings::ShowForProfile(static_cast<unsigned int>(index), true);
    };
    password.showLockSettings = [](ProfileLocks& locks, const std::string& label, bool conditional,
                                   bool details) {
      CProfile::CLock lock(locks.lockMode, locks.lockCode);
      lock.addonManager = locks.addonManager;
      lock.settings = locks.settingsLevel;
      lock.music = locks.music;
      lock.video = locks.video;
      lock.files = locks.files;
      lock.pictures = locks.pictures;
      lock.programs = locks.programs;
      // A false result returns before the copy back, so locks stays as it was passed in.
      if (!CGUIDialogLockSettings::ShowAndGetLock(lock, LabelId(label), conditional, details))
        return false;
      locks.lockMode = lock.mode;
      locks.lockCode = lock.code;
      locks.addonManager = lock.addonManager;
      locks.settingsLevel = lock.settings;
      locks.music = lock.music;
      locks.video = lock.video;
      locks.files = lock.files;
      locks.pictures = lock.pictures;
      locks.programs = lock.programs;
      return true;
    };
  });
}
