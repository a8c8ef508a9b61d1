#pragma once

#include "core/CriticalSection.h"
#include "profiles/Profile.h"
#include "settings/lib/ISettingsHandler.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class TiXmlElement;

// The process-wide list of profiles: profiles.xml, the current profile, the
// switch between profiles and where the current profile's user data lies.
// One recursive lock guards everything, so any thread may ask for paths;
// a query during a switch waits until the switch is done.
class CProfilesManager : public ISettingsHandler
{
public:
  static CProfilesManager& GetInstance();
  // Null until GetInstance first ran; never creates it.
  static CProfilesManager* Created();

  bool OnSettingsLoading() override { return true; }
  void OnSettingsLoaded() override;
  bool OnSettingsSaving() const override { return true; }
  void OnSettingsSaved() const override;
  void OnSettingsUnloaded() override {}
  void OnSettingsCleared() override;

  bool Load();
  bool Load(const std::string& file);
  bool Save() const;
  bool Save(const std::string& file) const;
  void Clear();

  bool LoadProfile(size_t index);
  // Whether the profile's settings can be read or, failing that, written
  // afresh, as loading it needs; when not, the reason, for the user or a
  // client that asked for the profile. Any thread.
  bool CanLoadSettings(size_t index, std::string& reason) const;
  void LoadMasterProfileForLogin();
  bool DeleteProfile(size_t index);
  void CreateProfileFolders();

  const CProfile& GetMasterProfile() const;
  const CProfile& GetCurrentProfile() const;
  const CProfile* GetProfile(size_t index) const;
  CProfile* GetProfile(size_t index);
  size_t GetNumberOfProfiles() const;
  int GetProfileIndex(const std::string& name) const;
  bool GetProfileName(size_t index, std::string& name) const;
  void AddProfile(const CProfile& profile);
  void UpdateCurrentProfileDate();
  // The current profile is in use from the start, with no login: dated as a
  // login dates it, and saved where there is a profiles file to keep it.
  void DateStartWithoutLogin();
  // Stores the lock of a profile (validated) and saves the list.
  bool SetProfileLocks(size_t index, const CProfile::CLock& locks);

  size_t GetCurrentProfileIndex() const;
  size_t GetLastUsedProfileIndex() const;
  int GetNextProfileId() const;
  bool UsingLoginScreen() const;
  void ToggleLoginScreen();
  int GetAutoLoginProfileId() const;
  void SetAutoLoginProfileId(int index);
  bool IsProfileLoadedForLogin() const;

  std::string GetUserDataFolder() const;
  std::string GetProfileUserDataFolder() const;
  std::string GetDatabaseFolder() const;
  std::string GetCDDBFolder() const;
  std::string GetThumbnailsFolder() const;
  std::string GetVideoThumbFolder() const;
  std::string GetBookmarksThumbFolder() const;
  std::string GetLibraryFolder() const;
  std::string GetSettingsFile() const;
  std::string GetUserDataItem(const std::string& item) const;

  void SetCurrentProfileId(size_t index);

  // The folder below the master's that a profile's directory names, or ""
  // when it would leave that folder or be the master's own.
  static std::string ConfinedProfileFolder(const std::string& masterFolder,
                                           const std::string& directory);

  // Tests build their own.
  CProfilesManager();
  ~CProfilesManager() override;

private:
  std::string FolderFor(const std::string& name) const;
  void NotifyWindowsReset();
  void LoadMasterLockSettings();

  std::vector<CProfile> m_profiles;
  bool m_usingLoginScreen = false;
  bool m_profileLoadedForLogin = false;
  // The current profile's settings could not be read: it holds nothing of
  // its own that leaving it could save.
  bool m_settingsFailed = false;
  int m_autoLoginProfile = -1;
  size_t m_lastUsedProfile = 0;
  size_t m_currentProfile = 0;
  int m_nextProfileId = 0;
  // The master-lock section of the master's settings file as last read.
  std::unique_ptr<TiXmlElement> m_masterLockSettings;
  std::string m_masterLockFile;
  std::filesystem::file_time_type m_masterLockStamp;
  std::uintmax_t m_masterLockSize = 0;

  mutable CCriticalSection m_critical;
};
