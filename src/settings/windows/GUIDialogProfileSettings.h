#pragma once

#include "profiles/Profile.h"
#include "settings/windows/GUIDialogSettingsManualBase.h"

#include <string>

// Edits one profile, or makes a new one with its folder and, when the user
// wants, copies of the master's settings and sources files.
class CGUIDialogProfileSettings : public CGUIDialogSettingsManualBase
{
public:
  CGUIDialogProfileSettings();

  // Creates a profile when index is the number of profiles; true when
  // something was stored.
  static bool ShowForProfile(unsigned int index, bool firstLogin = false);

  void OnSettingChanged(const CSetting* setting) override;
  void OnSettingAction(const CSetting* setting) override;

  // A new profile's folder, "profiles/<name>/", with a name that cannot
  // leave "profiles".
  static std::string MakeProfileFolder(const std::string& name);

protected:
  bool CanResetSettings() const override { return false; }
  void Save() override {}
  void OnCancelled() override { m_needsSaving = false; }
  void OnWindowLoaded() override;
  void PrepareView() override;
  void InitializeSettings() override;

  static bool GetProfilePath(std::string& directory, bool isDefault);
  void UpdateProfileImage();
  void UpdateProfileName();
  void UpdateProfileDirectory();

  bool m_needsSaving = false;
  std::string m_name;
  std::string m_thumb;
  std::string m_directory;
  int m_sourcesMode = 0;
  int m_dbMode = 0;
  bool m_isDefault = false;
  bool m_showDetails = true;
  CProfile::CLock m_locks;
  std::string m_defaultImage;
};
