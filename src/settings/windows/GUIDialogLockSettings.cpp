#include "settings/windows/GUIDialogLockSettings.h"

#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogGamepad.h"
#include "dialogs/GUIDialogNumeric.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/engine/KeyboardDialogs.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/ContextMenuManager.h"
#include "gui/windows/lib/ContextMenuServices.h"
#include "paths/URL.h"
#include "settings/lib/Setting.h"
#include "settings/windows/GUIControlSettings.h"

namespace
{
constexpr const char* SettingUsername = "user.name";
constexpr const char* SettingPassword = "user.password";
constexpr const char* SettingRememberPassword = "user.rememberpassword";
constexpr const char* SettingLockCode = "lock.code";
constexpr const char* SettingLockMusic = "lock.music";
constexpr const char* SettingLockVideos = "lock.videos";
constexpr const char* SettingLockPictures = "lock.pictures";
constexpr const char* SettingLockPrograms = "lock.programs";
constexpr const char* SettingLockFileManager = "lock.filemanager";
constexpr const char* SettingLockSettings = "lock.settings";
constexpr const char* SettingLockAddonManager = "lock.addonmanager";
constexpr const char* DetailSettings[] = {
    SettingLockMusic,       SettingLockVideos,   SettingLockPictures,    SettingLockPrograms,
    SettingLockFileManager, SettingLockSettings, SettingLockAddonManager};

std::string Localized(uint32_t id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(id);
}

CGUIDialogLockSettings* FindDialog()
{
  return dynamic_cast<CGUIDialogLockSettings*>(
      CGUIWindowManager::GetInstance().GetWindow(WindowDialogLockSettings));
}
} // namespace

CGUIDialogLockSettings::CGUIDialogLockSettings()
    : CGUIDialogSettingsManualBase(WindowDialogLockSettings, "LockSettings.xml")
{}

bool CGUIDialogLockSettings::ShowAndGetLock(CProfile::CLock& locks, int buttonLabel,
                                            bool conditional, bool details)
{
  CGUIDialogLockSettings* dialog = FindDialog();
  if (dialog == nullptr)
    return false;
  dialog->m_locks = locks;
  dialog->m_buttonLabel = buttonLabel;
  dialog->m_conditionalDetails = conditional;
  dialog->m_getUser = false;
  dialog->m_details = details;
  dialog->Open();
  if (!dialog->m_changed)
    return false;
  locks = dialog->m_locks;
  return true;
}

bool CGUIDialogLockSettings::ShowAndGetLock(int& lockMode, std::string& password)
{
  CProfile::CLock locks(lockMode, password);
  if (!ShowAndGetLock(locks, 20091, false, false))
    return false;
  locks.Validate();
  lockMode = locks.mode;
  password = locks.code;
  return true;
}

bool CGUIDialogLockSettings::ShowAndGetUserAndPassword(std::string& user, std::string& password,
                                                       const std::string& url,
                                                       bool* saveUserDetails)
{
  CGUIDialogLockSettings* dialog = FindDialog();
  if (dialog == nullptr)
    return false;
  dialog->m_getUser = true;
  dialog->m_locks.code = password;
  dialog->m_user = user;
  dialog->m_url = url;
  dialog->m_saveUserDetails = saveUserDetails;
  dialog->Open();
  // The password never stays in the dialog once handed back.
  const bool changed = dialog->m_changed;
  if (changed)
  {
    user = dialog->m_user;
    password = dialog->m_locks.code;
  }
  dialog->m_locks.code.clear();
  dialog->m_saveUserDetails = nullptr;
  return changed;
}

void CGUIDialogLockSettings::InitializeSettings()
{
  CGUIDialogSettingsManualBase::InitializeSettings();

  CSettingCategory* category = AddCategory("locksettings");
  CSettingGroup* group = category != nullptr ? AddGroup(category) : nullptr;
  if (group == nullptr)
  {
    CLog::Log(LOGERROR, "CGUIDialogLockSettings: unable to setup settings");
    return;
  }

  if (m_getUser)
  {
    AddStringEdit(group, SettingUsername, 20142, m_user, true);
    AddStringEdit(group, SettingPassword, 12326, m_locks.code, true, true);
    if (m_saveUserDetails != nullptr)
      AddToggle(group, SettingRememberPassword, 13423, *m_saveUserDetails);
    return;
  }

  AddActionButton(group, SettingLockCode, m_buttonLabel);
  if (m_details)
  {
    CSettingGroup* details = AddGroup(category);
    if (details == nullptr)
    {
      CLog::Log(LOGERROR, "CGUIDialogLockSettings: unable to setup settings");
      return;
    }
    AddToggle(details, SettingLockMusic, 20038, m_locks.music);
    AddToggle(details, SettingLockVideos, 20039, m_locks.video);
    AddToggle(details, SettingLockPictures, 20040, m_locks.pictures);
    AddToggle(details, SettingLockPrograms, 20041, m_locks.programs);
    AddToggle(details, SettingLockFileManager, 20042, m_locks.files);
    const TranslatableIntegerSettingOptions levels = {
        {106, 0}, {593, 1}, {10037, 2}, {10038, 3}, {10039, 4}};
    AddEntrySpinner(details, SettingLockSettings, 20043, m_locks.settings, levels);
    AddToggle(details, SettingLockAddonManager, 24090, m_locks.addonManager);
  }
  m_changed = false;
}

void CGUIDialogLockSettings::PrepareView()
{
  CGUIDialogSettingsManualBase::PrepareView();
  if (m_getUser)
  {
    SetHeadingText(
        CVariant{TextUtils::Format(Localized(20152).c_str(), CURL::Decode(m_url).c_str())});
    return;
  }
  SetHeadingText(CVariant{20066});
  UpdateLockCodeLabel();
  SetDetailSettingsEnabled(m_locks.mode != 0);
}

void CGUIDialogLockSettings::UpdateLockCodeLabel()
{
  if (m_locks.mode > 3)
    m_locks.mode = 0;
  const auto row = GetSettingControl(SettingLockCode);
  if (row == nullptr)
    return;
  const uint32_t label = m_locks.mode == 0 ? 1223 : static_cast<uint32_t>(12336 + m_locks.mode);
  CGUIMessage message(GuiMsgLabel2Set, GetID(), row->GetID());
  message.SetLabel(Localized(label));
  OnMessage(message);
}

void CGUIDialogLockSettings::SetDetailSettingsEnabled(bool enabled)
{
  if (!m_details)
    return;
  enabled = enabled || !m_conditionalDetails;
  for (const char* id : DetailSettings)
  {
    if (CSetting* setting = FindSetting(id))
      setting->SetEnabled(enabled);
  }
}

void CGUIDialogLockSettings::OnSettingChanged(const CSetting* setting)
{
  if (setting == nullptr)
    return;
  CGUIDialogSettingsManualBase::OnSettingChanged(setting);

  const std::string& id = setting->GetId();
  const auto boolValue = [setting] {
    return static_cast<const CSettingBool*>(setting)->GetValue();
  };
  if (id == SettingUsername)
    m_user = static_cast<const CSettingString*>(setting)->GetValue();
  else if (id == SettingPassword)
    m_locks.code = static_cast<const CSettingString*>(setting)->GetValue();
  else if (id == SettingRememberPassword && m_saveUserDetails != nullptr)
    *m_saveUserDetails = boolValue();
  else if (id == SettingLockMusic)
    m_locks.music = boolValue();
  else if (id == SettingLockVideos)
    m_locks.video = boolValue();
  else if (id == SettingLockPictures)
    m_locks.pictures = boolValue();
  else if (id == SettingLockPrograms)
    m_locks.programs = boolValue();
  else if (id == SettingLockFileManager)
    m_locks.files = boolValue();
  else if (id == SettingLockSettings)
    m_locks.settings = static_cast<const CSettingInt*>(setting)->GetValue();
  else if (id == SettingLockAddonManager)
    m_locks.addonManager = boolValue();
  m_changed = true;
}

void CGUIDialogLockSettings::OnSettingAction(const CSetting* setting)
{
  if (setting == nullptr || setting->GetId() != SettingLockCode)
    return;

  CContextMenuButtons choices;
  choices.Add(1, Localized(1223));
  choices.Add(2, Localized(12337));
  choices.Add(3, Localized(12338));
  choices.Add(4, Localized(12339));
  const int choice = GetServices<ContextMenuServices>()->showAndGetChoice(choices);

  // The entries hand back the stored form of the code, never the code.
  std::string newCode;
  int mode = 0;
  switch (choice)
  {
    case 1:
      newCode = "-";
      break;
    case 2:
      if (!CGUIDialogNumeric::ShowAndVerifyNewPassword(newCode))
        return;
      mode = 1;
      break;
    case 3:
      if (!CGUIDialogGamepad::ShowAndVerifyNewPassword(newCode))
        return;
      mode = 2;
      break;
    case 4:
      if (!CKeyboardDialogs::ShowAndConfirmNewPassword(newCode))
        return;
      mode = 3;
      break;
    default:
      return;
  }

  m_locks.code = newCode;
  m_locks.mode = newCode == "-" || newCode.empty() ? 0 : mode;
  UpdateLockCodeLabel();
  SetDetailSettingsEnabled(m_locks.mode != 0);
  m_changed = true;
}
