/*
 * Ties the dialog's rows to a settings manager: lookups and control creation are forwarded to it,
 * building the rows registers the dialog for the ids built, and releasing them unregisters it.
 * With no manager set, lookups return null and the registration is skipped.
 */
#include "settings/windows/GUIDialogSettingsManagerBase.h"

#include "settings/lib/SettingsManager.h"

CGUIDialogSettingsManagerBase::CGUIDialogSettingsManagerBase(int windowId,
                                                             const std::string& xmlFile)
    : CGUIDialogSettingsBase(windowId, xmlFile)
{}

// The manager must still be alive here, or the pointer already null: a subclass's own members are
// destroyed before this body runs.
CGUIDialogSettingsManagerBase::~CGUIDialogSettingsManagerBase()
{
  // The base's destructor no longer reaches this class's release.
  if (m_settingsManager != nullptr)
    m_settingsManager->UnregisterCallback(this);
}

ISettingControl* CGUIDialogSettingsManagerBase::CreateControl(const std::string& controlType) const
{
  if (m_settingsManager == nullptr)
    return nullptr;
  return m_settingsManager->CreateControl(controlType);
}

CSetting* CGUIDialogSettingsManagerBase::FindSetting(const std::string& settingId)
{
  if (m_settingsManager == nullptr || settingId.empty())
    return nullptr;
  return m_settingsManager->GetSetting(settingId);
}

std::set<std::string> CGUIDialogSettingsManagerBase::BuildSettingControls()
{
  std::set<std::string> settings = CGUIDialogSettingsBase::BuildSettingControls();
  if (!settings.empty() && m_settingsManager != nullptr)
    m_settingsManager->RegisterCallback(this, settings);
  return settings;
}

void CGUIDialogSettingsManagerBase::ReleaseSettingControls()
{
  CGUIDialogSettingsBase::ReleaseSettingControls();
  if (m_settingsManager != nullptr)
    m_settingsManager->UnregisterCallback(this);
}
