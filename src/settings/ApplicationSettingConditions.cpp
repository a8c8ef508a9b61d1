#include "settings/ApplicationSettingConditions.h"

#include "core/TextUtils.h"
#include "paths/PathUtils.h"
#include "settings/Settings.h"
#include "settings/lib/Setting.h"
#include "settings/lib/SettingAddon.h"
#include "settings/lib/SettingsManager.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>

std::set<std::string> CApplicationSettingConditions::m_simpleConditions;
std::map<std::string, ConditionCheckFunction> CApplicationSettingConditions::m_complexConditions;

namespace
{

std::atomic<IApplicationSettingConditionsHost*> g_host{nullptr};

constexpr int ADDON_TYPE_SKIN = 2;
constexpr int PVR_PARENTAL_PIN_HEADING = 19262;

IApplicationSettingConditionsHost* Host()
{
  return g_host.load();
}

bool AddonHasSettings(const std::string& /*condition*/, const std::string& /*value*/,
                      const CSetting* setting, void* /*data*/)
{
  const auto* addonSetting = dynamic_cast<const CSettingAddon*>(setting);
  const IApplicationSettingConditionsHost* host = Host();
  if (addonSetting == nullptr || host == nullptr)
    return false;

  const std::string addonId = addonSetting->GetValue();
  const int addonType = addonSetting->GetAddonType();
  bool hasSettings = false;
  if (!host->GetEnabledAddon(addonId, addonType, hasSettings))
    return false;
  if (addonType == ADDON_TYPE_SKIN)
    return host->SkinHasFile(addonId, "SkinSettings.xml");
  return hasSettings;
}

bool CheckMasterLock(const std::string& /*condition*/, const std::string& value,
                     const CSetting* /*setting*/, void* /*data*/)
{
  const IApplicationSettingConditionsHost* host = Host();
  return host != nullptr && host->IsMasterLockUnlocked(TextUtils::EqualsNoCase(value, "true"));
}

bool CheckPVRParentalPin(const std::string& /*condition*/, const std::string& /*value*/,
                         const CSetting* /*setting*/, void* /*data*/)
{
  const IApplicationSettingConditionsHost* host = Host();
  return host != nullptr && host->CheckParentalPIN(host->Localize(PVR_PARENTAL_PIN_HEADING));
}

bool HasPeripherals(const std::string& /*condition*/, const std::string& /*value*/,
                    const CSetting* /*setting*/, void* /*data*/)
{
  const IApplicationSettingConditionsHost* host = Host();
  return host != nullptr && host->GetNumberOfPeripherals() > 0;
}

bool IsFullscreen(const std::string& /*condition*/, const std::string& /*value*/,
                  const CSetting* /*setting*/, void* /*data*/)
{
  const IApplicationSettingConditionsHost* host = Host();
  return host != nullptr && host->IsFullScreen();
}

bool IsMasterUser(const std::string& /*condition*/, const std::string& /*value*/,
                  const CSetting* /*setting*/, void* /*data*/)
{
  const IApplicationSettingConditionsHost* host = Host();
  return host != nullptr && host->IsMasterUser();
}

bool IsUsingTTFSubtitles(const std::string& /*condition*/, const std::string& /*value*/,
                         const CSetting* setting, void* /*data*/)
{
  // The font setting lives in the tree that asks; without a setting that is
  // the application's.
  const CSettingsManager* manager = setting != nullptr ? setting->GetSettingsManager()
                                                       : CSettings::Get().GetSettingsManager();
  if (manager == nullptr)
    return false;
  return PathUtils::HasExtension(manager->GetString(CSettings::SETTING_SUBTITLES_FONT), ".ttf");
}

template<bool CSettingConditionsProfile::*Flag>
bool ProfileFlag(const std::string& /*condition*/, const std::string& /*value*/,
                 const CSetting* /*setting*/, void* /*data*/)
{
  const IApplicationSettingConditionsHost* host = Host();
  return host != nullptr && host->GetCurrentProfile().*Flag;
}

int LockLevelOf(const std::string& text)
{
  if (TextUtils::EqualsNoCase(text, "none"))
    return 0;
  if (TextUtils::EqualsNoCase(text, "standard"))
    return 2;
  if (TextUtils::EqualsNoCase(text, "advanced"))
    return 3;
  if (TextUtils::EqualsNoCase(text, "expert"))
    return 4;
  return 1;
}

bool ProfileHasSettingsLocked(const std::string& /*condition*/, const std::string& value,
                              const CSetting* /*setting*/, void* /*data*/)
{
  const IApplicationSettingConditionsHost* host = Host();
  return host != nullptr && LockLevelOf(value) <= host->GetCurrentProfile().settingsLockLevel;
}

// The whole text as an integer in C notation (decimal, 0x hexadecimal,
// leading 0 octal).
bool ParseWholeInteger(const std::string& text, int& number)
{
  if (text.empty())
    return false;
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 0);
  if (end == text.c_str() || *end != '\0' || errno == ERANGE || value < INT_MIN || value > INT_MAX)
    return false;
  number = static_cast<int>(value);
  return true;
}

bool ProfileLockMode(const std::string& /*condition*/, const std::string& value,
                     const CSetting* /*setting*/, void* /*data*/)
{
  const IApplicationSettingConditionsHost* host = Host();
  int lockMode = 0;
  if (host == nullptr || !ParseWholeInteger(value, lockMode))
    return false;
  return lockMode == host->GetCurrentProfile().lockMode;
}

bool AESettingVisible(const std::string& /*condition*/, const std::string& value,
                      const CSetting* setting, void* /*data*/)
{
  const IApplicationSettingConditionsHost* host = Host();
  if (setting == nullptr || value.empty() || host == nullptr || !host->HasAudioEngine())
    return false;
  return host->AudioEngineIsSettingVisible(value);
}

bool CodecOptionVisible(const std::string& /*condition*/, const std::string& value,
                        const CSetting* setting, void* /*data*/)
{
  const IApplicationSettingConditionsHost* host = Host();
  if (setting == nullptr || value.empty() || host == nullptr)
    return false;
  return host->IsCodecOptionAllowed(setting->GetId());
}

bool HasQualityLevels(const IApplicationSettingConditionsHost& host)
{
  if (!host.HasAudioEngine())
    return false;
  int supported = 0;
  for (const int level : {20, 30, 50})
  {
    if (host.AudioEngineSupportsQualityLevel(level))
      ++supported;
  }
  return supported >= 2;
}

} // namespace

void CApplicationSettingConditions::Initialize()
{
  if (!m_simpleConditions.empty())
    return;

  for (const char* name :
       {"true", "has_upnp", "has_airplay", "has_event_server", "has_sdl_joystick", "has_web_server",
        "has_zeroconf", "has_dx", "hasdxva2"})
    m_simpleConditions.insert(name);

  if (const IApplicationSettingConditionsHost* host = Host())
  {
    if (host->IsStandalone())
      m_simpleConditions.insert("isstandalone");
    if (HasQualityLevels(*host))
      m_simpleConditions.insert("has_ae_quality_levels");
  }

  using Profile = CSettingConditionsProfile;
  m_complexConditions = {
      {"addonhassettings", AddonHasSettings},
      {"checkmasterlock", CheckMasterLock},
      {"checkpvrparentalpin", CheckPVRParentalPin},
      {"hasperipherals", HasPeripherals},
      {"isfullscreen", IsFullscreen},
      {"ismasteruser", IsMasterUser},
      {"isusingttfsubtitles", IsUsingTTFSubtitles},
      {"profilecanwritedatabase", ProfileFlag<&Profile::canWriteDatabases>},
      {"profilecanwritesources", ProfileFlag<&Profile::canWriteSources>},
      {"profilehasaddons", ProfileFlag<&Profile::hasAddons>},
      {"profilehasdatabase", ProfileFlag<&Profile::hasDatabases>},
      {"profilehassources", ProfileFlag<&Profile::hasSources>},
      {"profilehasaddonmanagerlocked", ProfileFlag<&Profile::lockAddonManager>},
      {"profilehasfileslocked", ProfileFlag<&Profile::lockFiles>},
      {"profilehasmusiclocked", ProfileFlag<&Profile::lockMusic>},
      {"profilehaspictureslocked", ProfileFlag<&Profile::lockPictures>},
      {"profilehasprogramslocked", ProfileFlag<&Profile::lockPrograms>},
      {"profilehasvideoslocked", ProfileFlag<&Profile::lockVideo>},
      {"profilehassettingslocked", ProfileHasSettingsLocked},
      {"profilelockmode", ProfileLockMode},
      {"aesettingvisible", AESettingVisible},
      {"codecoptionvisible", CodecOptionVisible},
  };
}

const std::set<std::string>& CApplicationSettingConditions::GetSimpleConditions()
{
  return m_simpleConditions;
}

const std::map<std::string, ConditionCheckFunction>&
CApplicationSettingConditions::GetComplexConditions()
{
  return m_complexConditions;
}

void CApplicationSettingConditions::SetHost(IApplicationSettingConditionsHost* host)
{
  g_host.store(host);
}

IApplicationSettingConditionsHost* CApplicationSettingConditions::GetHost()
{
  return g_host.load();
}
