#pragma once

#include "settings/lib/Setting.h"

#include <string>

// Turns an extension-point text into an add-on type number (0 for none). The
// add-on system installs its own translation; until then nothing names a type.

// A string setting holding the id of an add-on of one add-on type.
class CSettingAddon : public CSettingString
{
public:
  CSettingAddon(const std::string& id, CSettingsManager* settingsManager = nullptr);
  CSettingAddon(const std::string& id, const CSettingAddon& setting);
  ~CSettingAddon() override = default;

  CSetting* Clone(const std::string& id) const override;
  // Also insists on a "button" control of format "addon" and reads
  // <constraints> <addontype>; a first definition must name a known type.
  bool Deserialize(const TiXmlNode* node, bool update = false) override;

  // The add-on system's type number; 0 is none.
  int GetAddonType() const;
  void SetAddonType(int addonType);

  // Process-wide; null restores "no type known".
  static int TranslateAddonType(const std::string& extensionPoint);

private:
  int m_addonType = 0;
};
