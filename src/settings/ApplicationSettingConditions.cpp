/*
 * Supplies the names that settings definitions can test: a set of plain names that count as
 * present, and a map from names to check functions. Initialize fills both static tables, and the
 * two getters hand out references to them. The plain names are settled at that moment, while a
 * check asks for its facts each time it is evaluated, so its answer can change while the
 * application runs. Nothing here locks the tables, so Initialize has to finish before another
 * thread reads them.
 */
#include "settings/ApplicationSettingConditions.h"

#include "core/LocalizedStringServices.h"
#include "core/TextUtils.h"
#include "paths/PathUtils.h"
#include "settings/ApplicationSettingConditionsServices.h"
#include "settings/Settings.h"
#include "settings/lib/Setting.h"
#include "settings/lib/SettingAddon.h"
#include "settings/lib/SettingsManager.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>

std::set<std::string> CApplicationSettingConditions::m_simpleConditions;
std::map<std::string, ConditionCheckFunction> CApplicationSettingConditions::m_complexConditions;

namespace
{

// Compared with the number CSettingAddon::GetAddonType returns, so the two numberings have to
// agree.
constexpr int ADDON_TYPE_SKIN = 2;
constexpr int PVR_PARENTAL_PIN_HEADING = 19262;

CServiceSnapshot<ApplicationSettingConditionsServices> Services()
{
  return GetServices<ApplicationSettingConditionsServices>();
}

// Only an add-on setting can pass. A null setting also ends at the first test, because
// dynamic_cast of a null pointer yields null.
bool AddonHasSettings(const std::string& /*condition*/, const std::string& /*value*/,
                      const CSetting* setting, void* /*data*/)
{
  const auto* addonSetting = dynamic_cast<const CSettingAddon*>(setting);
  if (addonSetting == nullptr)
    return false;

  const auto services = Services();
  const std::string addonId = addonSetting->GetValue();
  const int addonType = addonSetting->GetAddonType();
  bool hasSettings = false;
  // hasSettings is an output of this call and means something only when the call returns true.
  if (!services->getEnabledAddon(addonId, addonType, hasSettings))
    return false;
  // A skin is judged by whether it has this file; the hasSettings flag just fetched is not used
  // for it.
  if (addonType == ADDON_TYPE_SKIN)
    return services->skinHasFile(addonId, "SkinSettings.xml");
  return hasSettings;
}

bool CheckMasterLock(const std::string& /*condition*/, const std::string& value,
                     const CSetting* /*setting*/, void* /*data*/)
{
  // The value decides only whether the user may be prompted: "true" in any letter case asks for
  // the lock, other text just queries its state.
  return Services()->isMasterLockUnlocked(TextUtils::EqualsNoCase(value, "true"));
}

bool CheckPVRParentalPin(const std::string& /*condition*/, const std::string& /*value*/,
                         const CSetting* /*setting*/, void* /*data*/)
{
  const auto services = Services();
  return services->checkParentalPIN(
      GetServices<LocalizedStringServices>()->getLocalizedString(PVR_PARENTAL_PIN_HEADING));
}

bool HasPeripherals(const std::string& /*condition*/, const std::string& /*value*/,
                    const CSetting* /*setting*/, void* /*data*/)
{
  return Services()->getNumberOfPeripherals() > 0;
}

bool IsFullscreen(const std::string& /*condition*/, const std::string& /*value*/,
                  const CSetting* /*setting*/, void* /*data*/)
{
  return Services()->isFullScreen();
}

bool IsMasterUser(const std::string& /*condition*/, const std::string& /*value*/,
                  const CSetting* /*setting*/, void* /*data*/)
{
  return Services()->isMasterUser();
}

bool IsUsingTTFSubtitles(const std::string& /*condition*/, const std::string& /*value*/,
                         const CSetting* setting, void* /*data*/)
{
  // The font setting lives in the tree that asks; without a setting that is
  // the application's.
  const CSettingsManager* manager = setting != nullptr ? setting->GetSettingsManager()
                                                       : CSettings::Get().GetSettingsManager();
  // A setting that belongs to no manager makes the check false instead of falling back to the
  // application's settings.
  if (manager == nullptr)
    return false;
  return PathUtils::HasExtension(manager->GetString(CSettings::SETTING_SUBTITLES_FONT), ".ttf");
}

// Taking the member pointer as a template argument gives each flag its own plain function with the
// signature the table needs. With no current profile the answer is false, also for the "locked"
// names, which then read as not locked.
template<bool CSettingConditionsProfile::*Flag>
bool ProfileFlag(const std::string& /*condition*/, const std::string& /*value*/,
                 const CSetting* /*setting*/, void* /*data*/)
{
  const std::optional<CSettingConditionsProfile> profile = Services()->getCurrentProfile();
  return profile && (*profile).*Flag;
}

// Text that matches none of the four words, including empty text, counts as level 1, which lies
// between "none" and "standard".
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
  const std::optional<CSettingConditionsProfile> profile = Services()->getCurrentProfile();
  // Holds when the profile's lock level reaches the level named. With settingsLockLevel 3,
  // "standard" (2) and "advanced" (3) hold and "expert" (4) does not.
  return profile && LockLevelOf(value) <= profile->settingsLockLevel;
}

// The whole text as an integer in C notation (decimal, 0x hexadecimal,
// leading 0 octal).
bool ParseWholeInteger(const std::string& text, int& number)
{
  if (text.empty())
    return false;
  // strtol sets errno on overflow but does not clear it on success, so a stale ERANGE would reject
  // a good number.
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 0);
  // The end pointer must reach the terminator, so "12a" fails while "0x10" gives 16 and "010"
  // gives 8. The INT_MIN and INT_MAX tests matter where long is wider than int; elsewhere ERANGE
  // catches the overflow.
  if (end == text.c_str() || *end != '\0' || errno == ERANGE || value < INT_MIN || value > INT_MAX)
    return false;
  number = static_cast<int>(value);
  return true;
}

bool ProfileLockMode(const std::string& /*condition*/, const std::string& value,
                     const CSetting* /*setting*/, void* /*data*/)
{
  int lockMode = 0;
  // Text that is no whole number makes the check false; reading it as 0 would match profiles whose
  // lockMode is 0.
  if (!ParseWholeInteger(value, lockMode))
    return false;
  const std::optional<CSettingConditionsProfile> profile = Services()->getCurrentProfile();
  return profile && lockMode == profile->lockMode;
}

bool AESettingVisible(const std::string& /*condition*/, const std::string& value,
                      const CSetting* setting, void* /*data*/)
{
  if (setting == nullptr || value.empty())
    return false;
  const auto services = Services();
  // The engine is asked about the setting named by the value, not about the setting being
  // evaluated, and only once an engine exists.
  return services->hasAudioEngine() && services->audioEngineIsSettingVisible(value);
}

bool CodecOptionVisible(const std::string& /*condition*/, const std::string& value,
                        const CSetting* setting, void* /*data*/)
{
  if (setting == nullptr || value.empty())
    return false;
  // Here the setting's own id is what gets asked about. The value only has to be non-empty.
  return Services()->isCodecOptionAllowed(setting->GetId());
}

// True when at least two of the three levels are supported: 20 and 30 together are enough, 30
// alone is not.
bool HasQualityLevels(const ApplicationSettingConditionsServices& services)
{
  if (!services.hasAudioEngine())
    return false;
  int supported = 0;
  for (const int level : {20, 30, 50})
  {
    if (services.audioEngineSupportsQualityLevel(level))
      ++supported;
  }
  return supported >= 2;
}

} // namespace

void CApplicationSettingConditions::Initialize()
{
  // The plain set doubles as the "already done" mark. That works because the names inserted below
  // do not depend on a service, so the set is never empty after a completed run.
  if (!m_simpleConditions.empty())
    return;

  for (const char* name :
       {"true", "has_upnp", "has_airplay", "has_event_server", "has_sdl_joystick", "has_web_server",
        "has_zeroconf", "has_dx", "hasdxva2"})
    m_simpleConditions.insert(name);

  const auto services = Services();
  if (services->isStandalone())
    m_simpleConditions.insert("isstandalone");
  if (HasQualityLevels(*services))
    m_simpleConditions.insert("has_ae_quality_levels");

  using Profile = CSettingConditionsProfile;
  // The keys are the spelling that settings definitions have to use. Renaming one breaks the
  // definitions that mention it.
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

// Returns a reference to the static set itself, which is empty until Initialize has run.
const std::set<std::string>& CApplicationSettingConditions::GetSimpleConditions()
{
  return m_simpleConditions;
}

const std::map<std::string, ConditionCheckFunction>&
CApplicationSettingConditions::GetComplexConditions()
{
  return m_complexConditions;
}
