#pragma once

#include "profiles/Profile.h"
#include "settings/windows/GUIDialogSettingsManualBase.h"

#include <string>

// Edits one lock: its mode and code and, when asked, the sections it covers;
// in its second form it asks for a user name and password for a location.
class CGUIDialogLockSettings : public CGUIDialogSettingsManualBase
{
public:
  CGUIDialogLockSettings();

  static bool ShowAndGetLock(CProfile::CLock& locks, int buttonLabel = 20091,
                             bool conditional = false, bool details = true);
  // A media source's lock.
  static bool ShowAndGetLock(int& lockMode, std::string& password);
  static bool ShowAndGetUserAndPassword(std::string& user, std::string& password,
                                        const std::string& url, bool* saveUserDetails);

  void OnSettingChanged(const CSetting* setting) override;
  void OnSettingAction(const CSetting* setting) override;

protected:
  bool CanResetSettings() const override { return false; }
  void Save() override {}
  void OnCancelled() override { m_changed = false; }
  void PrepareView() override;
  void InitializeSettings() override;

  void SetDetailSettingsEnabled(bool enabled);
  void UpdateLockCodeLabel();

  bool m_changed = false;
  CProfile::CLock m_locks;
  std::string m_user;
  std::string m_url;
  bool m_details = true;
  bool m_conditionalDetails = false;
  bool m_getUser = false;
  bool* m_saveUserDetails = nullptr;
  int m_buttonLabel = 20091;
};
