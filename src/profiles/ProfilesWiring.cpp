/*
 * Connects the profiles manager to other parts of the program that ask about profiles only through
 * service slots. Each slot gets a function that looks up CProfilesManager::Created() when it is
 * called, not when it is wired, so the wiring can run before the manager exists and never brings
 * it into being. Paths and profile questions are filled in separately, and WireProfiles runs both.
 * The lock checks exchange ProfileLocks records, which are converted here to and from the CLock a
 * profile holds.
 */
#include "profiles/ProfilesWiring.h"

#include "database/DatabaseServices.h"
#include "dialogs/DialogsServices.h"
#include "filesystem/library/LibraryServices.h"
#include "filesystem/protocols/SpecialPathServices.h"
#include "filesystem/sources/SourcesDirectoryServices.h"
#include "gui/windows/lib/GUIPasswordServices.h"
#include "profiles/ProfilesManager.h"
#include "settings/ApplicationSettingConditionsServices.h"
#include "settings/MediaSourceSettingsServices.h"
#include "settings/SettingsServices.h"

namespace
{
// Copies field by field between two separate types, with settings becoming settingsLevel. A new
// lock field has to be added here and in FromRecord, or it is lost when a lock is read and stored
// again.
ProfileLocks ToRecord(const CProfile::CLock& lock)
{
  ProfileLocks locks;
  locks.lockMode = lock.mode;
  locks.lockCode = lock.code;
  locks.addonManager = lock.addonManager;
  locks.settingsLevel = lock.settings;
  locks.music = lock.music;
  locks.video = lock.video;
  locks.files = lock.files;
  locks.pictures = lock.pictures;
  locks.programs = lock.programs;
  return locks;
}

// Mode and code go in through the constructor, the rest by assignment. Nothing is checked here:
// the record is passed on as it stands, and SetProfileLocks validates it.
CProfile::CLock FromRecord(const ProfileLocks& locks)
{
  CProfile::CLock lock(locks.lockMode, locks.lockCode);
  lock.addonManager = locks.addonManager;
  lock.settings = locks.settingsLevel;
  lock.music = locks.music;
  lock.video = locks.video;
  lock.files = locks.files;
  lock.pictures = locks.pictures;
  lock.programs = locks.programs;
  return lock;
}

void WirePaths()
{
  // Until the manager exists, each slot answers as its empty form does.
  CServiceStore<DatabaseServices>::Update([](DatabaseServices& databases) {
    databases.getDatabaseFolder = [] {
      const CProfilesManager* manager = CProfilesManager::Created();
      return manager != nullptr ? manager->GetDatabaseFolder()
                                : std::string("special://masterprofile/Database/");
    };
  });
  CServiceStore<LibraryServices>::Update([](LibraryServices& library) {
    library.getLibraryFolder = [] {
      const CProfilesManager* manager = CProfilesManager::Created();
      return manager != nullptr ? manager->GetLibraryFolder()
                                : std::string("special://masterprofile/library/");
    };
  });
  CServiceStore<SettingsServices>::Update([](SettingsServices& settings) {
    settings.getSettingsFile = [] {
      const CProfilesManager* manager = CProfilesManager::Created();
      return manager != nullptr ? manager->GetSettingsFile()
                                : std::string("special://masterprofile/guisettings.xml");
    };
  });
  CServiceStore<SpecialPathServices>::Update([](SpecialPathServices& paths) {
    // The return type is spelled out because nullopt and a string would not deduce to one type.
    // Unlike the slots above, this one reports a missing manager and leaves the choice of a folder
    // to the caller.
    paths.getUserDataFolder = []() -> std::optional<std::string> {
      const CProfilesManager* manager = CProfilesManager::Created();
      if (manager == nullptr)
        return std::nullopt;
      return manager->GetUserDataFolder();
    };
    paths.getDatabaseFolder = []() -> std::optional<std::string> {
      const CProfilesManager* manager = CProfilesManager::Created();
      if (manager == nullptr)
        return std::nullopt;
      return manager->GetDatabaseFolder();
    };
  });
}

void WireProfileQuestions()
{
  CServiceStore<MediaSourceSettingsServices>::Update([](MediaSourceSettingsServices& sources) {
    // Index 0 is the master, whose sources are the shared ones, so the answer is false there even
    // when its hasSources() is true.
    sources.currentProfileHasOwnSources = [] {
      const CProfilesManager* manager = CProfilesManager::Created();
      return manager != nullptr && manager->GetCurrentProfileIndex() != 0 &&
             manager->GetCurrentProfile().hasSources();
    };
  });
  // A profile whose sources are read-only is offered no way to change them.
  CServiceStore<DialogsServices>::Update([](DialogsServices& dialogs) {
    // True without a manager, so the source menus are not cut down before profiles are known.
    dialogs.canWriteSources = [] {
      const CProfilesManager* manager = CProfilesManager::Created();
      return manager == nullptr || manager->GetCurrentProfile().canWriteSources();
    };
  });
  CServiceStore<SourcesDirectoryServices>::Update([](SourcesDirectoryServices& sources) {
    sources.getMasterLockMode = [] {
      const CProfilesManager* manager = CProfilesManager::Created();
      return manager != nullptr ? manager->GetMasterProfile().getLockMode() : 0;
    };
  });
  CServiceStore<ApplicationSettingConditionsServices>::Update(
      [](ApplicationSettingConditionsServices& conditions) {
        // An empty list counts as no profile, so GetCurrentProfile is asked only when there is an
        // entry to return.
        conditions.getCurrentProfile = []() -> std::optional<CSettingConditionsProfile> {
          const CProfilesManager* manager = CProfilesManager::Created();
          if (manager == nullptr || manager->GetNumberOfProfiles() == 0)
            return std::nullopt;
          // A copy, so every field of the answer is taken from the same object. The lock reference
          // below points into this copy and must not outlive the function.
          const CProfile profile = manager->GetCurrentProfile();
          CSettingConditionsProfile answer;
          answer.hasDatabases = profile.hasDatabases();
          answer.canWriteDatabases = profile.canWriteDatabases();
          answer.hasSources = profile.hasSources();
          answer.canWriteSources = profile.canWriteSources();
          const CProfile::CLock& lock = profile.GetLocks();
          answer.lockAddonManager = lock.addonManager;
          answer.lockFiles = lock.files;
          answer.lockMusic = lock.music;
          answer.lockPictures = lock.pictures;
          answer.lockPrograms = lock.programs;
          answer.lockVideo = lock.video;
          answer.settingsLockLevel = lock.settings;
          answer.lockMode = lock.mode;
          return answer;
        };
      });
  CServiceStore<GUIPasswordServices>::Update([](GUIPasswordServices& password) {
    // Without a manager only index 0 exists, with a default lock and "-" as its last login; the
    // outputs are written even when the result is false. With a manager, an unknown index returns
    // false and leaves both outputs untouched.
    password.getProfile = [](int index, ProfileLocks& locks, std::string& lastLogin) {
      const CProfilesManager* manager = CProfilesManager::Created();
      if (manager == nullptr)
      {
        locks = ProfileLocks();
        lastLogin = "-";
        return index == 0;
      }
      // Tested before the cast, since -1 as size_t would become the largest index there is.
      if (index < 0)
        return false;
      const CProfile* profile = manager->GetProfile(static_cast<size_t>(index));
      if (profile == nullptr)
        return false;
      locks = ToRecord(profile->GetLocks());
      lastLogin = profile->getDate();
      return true;
    };
    password.getCurrentProfileIndex = [] {
      const CProfilesManager* manager = CProfilesManager::Created();
      return manager != nullptr ? static_cast<int>(manager->GetCurrentProfileIndex()) : 0;
    };
    // False when there is no manager to store the lock in or the index is negative; otherwise the
    // result is that of SetProfileLocks, which also saves the list.
    password.setProfileLocks = [](int index, const ProfileLocks& locks) {
      CProfilesManager* manager = CProfilesManager::Created();
      if (manager == nullptr || index < 0)
        return false;
      return manager->SetProfileLocks(static_cast<size_t>(index), FromRecord(locks));
    };
  });
}
} // namespace

// The two calls fill different service tables, so their order does not matter.
void WireProfiles()
{
  WirePaths();
  WireProfileQuestions();
}
