#pragma once

#include <string>

class CSetting;
class CSettingsManager;

// Builds settings of a type that the framework does not know by itself.
class ISettingCreator
{
public:
  virtual ~ISettingCreator() = default;

  // A new setting owned by the caller, or null for an unknown type.
  virtual CSetting* CreateSetting(const std::string& settingType, const std::string& settingId,
                                  CSettingsManager* settingsManager = nullptr) const = 0;
};
