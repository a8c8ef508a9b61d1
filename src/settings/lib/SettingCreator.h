#pragma once

#include "settings/lib/ISettingCreator.h"

// Creates the application's own setting types: "addon" (CSettingAddon) and
// "path" (CSettingPath), names compared ignoring case.
class CSettingCreator : public ISettingCreator
{
public:
  ~CSettingCreator() override = default;

  CSetting* CreateSetting(const std::string& settingType, const std::string& settingId,
                          CSettingsManager* settingsManager = nullptr) const override;
};
