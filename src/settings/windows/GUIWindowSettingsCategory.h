#pragma once

#include "settings/windows/GUIDialogSettingsManagerBase.h"

class CSettings;

// One section of the application's settings as a full-screen window: one
// object answers the window ids 10012 to 10019 and 10021, each a section,
// and adds the switch of the settings level that decides what is shown.
class CGUIWindowSettingsCategory : public CGUIDialogSettingsManagerBase
{
public:
  CGUIWindowSettingsCategory();

  bool OnMessage(CGUIMessage& message) override;
  bool OnAction(const CAction& action) override;
  int GetID() const override;
  bool OnBackAction() override;
  bool IsDialog() const override { return false; }

protected:
  void OnWindowLoaded() override;
  int GetShownLevel() const override;
  CSettingSection* GetSettingsSection() override;
  void Save() override;

  void ShowLevelLabel();

  CSettings* m_settings;
  int m_iSection = 0;
  bool m_returningFromSkinLoad = false;
};
