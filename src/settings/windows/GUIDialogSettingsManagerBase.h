#pragma once

#include "settings/windows/GUIDialogSettingsBase.h"

class CSettingsManager;

// A settings dialog over a settings manager (not owned; a subclass sets
// it). It is the callback of exactly the settings it shows, while they are
// shown.
class CGUIDialogSettingsManagerBase : public CGUIDialogSettingsBase
{
public:
  CGUIDialogSettingsManagerBase(int windowId, const std::string& xmlFile);
  ~CGUIDialogSettingsManagerBase() override;

  ISettingControl* CreateControl(const std::string& controlType) const override;

protected:
  CSetting* FindSetting(const std::string& settingId) override;
  std::set<std::string> BuildSettingControls() override;
  void ReleaseSettingControls() override;

  CSettingsManager* m_settingsManager = nullptr;
};
