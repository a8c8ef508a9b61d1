/*
 * Maps a type name to a new setting built with the given id and manager. The caller owns the
 * result and must expect null for other names.
 */
#include "settings/lib/SettingCreator.h"

#include "core/TextUtils.h"
#include "settings/lib/SettingAddon.h"
#include "settings/lib/SettingPath.h"

CSetting* CSettingCreator::CreateSetting(const std::string& settingType,
                                         const std::string& settingId,
                                         CSettingsManager* settingsManager) const
{
  if (TextUtils::EqualsNoCase(settingType, "addon"))
    return new CSettingAddon(settingId, settingsManager);
  if (TextUtils::EqualsNoCase(settingType, "path"))
    return new CSettingPath(settingId, settingsManager);
  return nullptr;
}
