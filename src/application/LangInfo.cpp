/*
 * Turns a chosen language and region into the state the rest of the program formats with: date and
 * time patterns, units, charsets, stream languages and the global C++ locale. SetLanguage finds an
 * add-on and has Load read its langinfo.xml into regions; SetCurrentRegion then picks one,
 * installs its locale and pushes its formats into those settings that hold "regional". Later edits
 * arrive through OnSettingChanged, which hands each value to the matching setter. State lives in
 * one shared CLangInfo, and m_currentRegion points into it. The clock mode has to be set before
 * the time format, which is rewritten to suit it. The Fill functions at the end build the option
 * lists for the same settings.
 */
#include "application/LangInfo.h"

#include "application/AddonLookup.h"
#include "application/Application.h"
#include "application/LangInfoServices.h"
#include "application/LanguageAddons.h"
#include "core/CharsetConverter.h"
#include "core/DateTime.h"
#include "core/LanguageCodes.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/LogLevels.h"
#include "core/Temperature.h"
#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "gui/LocalizeStrings.h"
#include "paths/PathUtils.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"
#include "settings/lib/Setting.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>

namespace
{

std::string Localized(uint32_t id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(id);
}

// Changes A to Z and no other byte, so UTF-8 sequences pass through intact and the result doesn't
// depend on the global locale, which SetGlobalLocale replaces at run time.
std::string AsciiLower(std::string text)
{
  for (char& c : text)
  {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::string AsciiUpper(std::string text)
{
  for (char& c : text)
  {
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// The position of a key in the table is the unit's number, so reordering a table changes what a
// number means. Only the searched text is lowered, so a table entry has to be lower case to be
// found. Unknown text gives the fallback.
template<size_t N>
int UnitFromString(const std::array<const char*, N>& keys, const std::string& key, int fallback)
{
  const std::string lowered = AsciiLower(key);
  for (size_t i = 0; i < keys.size(); ++i)
  {
    if (lowered == keys[i])
      return static_cast<int>(i);
  }
  return fallback;
}

// Null covers both a missing element and one without content, so Load can pass FirstChildElement's
// result straight in and keep the region's inherited value when nothing is there.
const char* FirstChildText(const TiXmlElement* element)
{
  if (element == nullptr || element->FirstChild() == nullptr)
    return nullptr;
  return element->FirstChild()->Value();
}

std::string StringSetting(const char* key)
{
  return CSettings::Get().GetString(key);
}

// The type is checked before the downcast, since a setting of another type behind this pointer
// would be undefined behaviour. Callers get null for a missing setting as well and must test for
// it.
const CSettingString* StringSettingObject(const char* key)
{
  const CSetting* setting = CSettings::Get().GetSetting(key);
  if (setting == nullptr || setting->GetType() != SettingTypeString)
    return nullptr;
  return static_cast<const CSettingString*>(setting);
}

// Set once GetInstance has made the instance; the date and time formatting
// and sorting ask it only from then on.
std::atomic<const CLangInfo*> g_created{nullptr};

// glibc names its locales "ll_TT.codeset"; the region gives "ll-tt".
bool CreateLocale(const std::string& name, std::locale& result)
{
  std::vector<std::string> candidates;
  if (name.empty())
  {
    // std::locale("") stands for the locale of the user's environment, so a region that names no
    // locale ends up with that one.
    candidates.emplace_back("");
  }
  else
  {
    // "en-gb" gives "en_GB.UTF-8", "en_GB.utf8" and "en_GB", tried in that order. With nothing
    // after the dash, "en-" gives the same three forms of plain "en".
    const size_t dash = name.find('-');
    const std::string language = AsciiLower(name.substr(0, dash));
    const std::string territory = dash == std::string::npos ? ""
                                                            : AsciiUpper(name.substr(dash + 1));
    // A text such as "-gb" has no language to build a name from; the caller then falls back to the
    // classic locale.
    if (language.empty())
      return false;
    const std::string base = territory.empty() ? language : language + "_" + territory;
    candidates = {base + ".UTF-8", base + ".utf8", base};
  }
  for (const std::string& candidate : candidates)
  {
    // The std::locale constructor throws runtime_error for a name the system doesn't have, which
    // here just means trying the next candidate. The result is written on success only, so a
    // failed call leaves it as it was.
    try
    {
      result = std::locale(candidate.c_str());
      return true;
    }
    catch (const std::runtime_error&)
    {}
  }
  return false;
}

} // namespace

// Unknown text gives 2, the same unit CRegion::SetDefaults starts with.
int TemperatureUnitFromString(const std::string& key)
{
  return UnitFromString(TemperatureUnitKeys, key, 2);
}

int SpeedUnitFromString(const std::string& key)
{
  return UnitFromString(SpeedUnitKeys, key, 0);
}

CLangInfo::CRegion::CRegion()
{
  SetDefaults();
}

void CLangInfo::CRegion::SetDefaults()
{
  m_strLangLocaleName = "English";
  m_strLangLocaleCodeTwoChar = "en";
  m_strName = "N/A";
  m_strDateFormatLong = "DDDD, D MMMM YYYY";
  m_strDateFormatShort = "DD/MM/YYYY";
  m_strTimeFormat = "HH:mm:ss";
  m_strTimeZone.clear();
  m_tempUnit = 2;
  m_speedUnit = 0;
}

// Builds a name from the language and region codes, tries to create that locale and installs it
// process-wide. It reaches back into CLangInfo::GetInstance, so it can't be called from
// CLangInfo's constructor: the static instance would still be under construction.
void CLangInfo::CRegion::SetGlobalLocale()
{
  std::string name;
  if (!m_strRegionLocaleName.empty())
  {
    const CLanguageCodes& codes = CLanguageCodes::GetInstance();
    std::string language;
    std::string region;
    // A failed conversion leaves its half of the name empty. Without a language the name starts
    // with the dash and CreateLocale refuses it; without a region the language alone is tried.
    if (!codes.ConvertToISO6391(m_strLangLocaleName, language))
      language.clear();
    if (!codes.ConvertToISO6391(m_strRegionLocaleName, region))
      region.clear();
    name = language + "-" + region;
  }

  CLog::Log(LOGDEBUG, "trying to set locale to %s", name.c_str());

  // The base is the classic locale, and only wide-character collation and classification are taken
  // from the named one. Number formatting therefore stays classic, so streams keep writing 1.5
  // with a point whatever the region.
  std::locale result = std::locale::classic();
  std::locale named;
  if (CreateLocale(name, named))
  {
    try
    {
      // The name is taken before combining, because a locale made by combine has no name of its
      // own to log. If combine throws, both the locale and the logged name go back to the classic
      // one.
      name = named.name();
      result = result.combine<std::collate<wchar_t>>(named).combine<std::ctype<wchar_t>>(named);
    }
    catch (const std::runtime_error&)
    {
      result = std::locale::classic();
      name = "C";
    }
  }
  else
  {
    name = "C";
  }

  CLangInfo::GetInstance().m_systemLocale = result;
  std::locale::global(result);
  CCharsetConverter::ResetSystemCharset();
  CLog::Log(LOGINFO, "global locale set to %s", name.c_str());
}

// The add-on counts only while the lookup it came from is still the active one. Once that has been
// replaced the result is null, so nobody is handed an entry from the former lookup.
std::shared_ptr<const CLangInfo::LanguageAddon> CLangInfo::CurrentLanguageAddon() const
{
  if (m_languageAddonSource.lock() != ADDON::GetAddonLookup())
    return nullptr;
  return m_languageAddon;
}

// The instance is built on the first call, and the language guarantees that concurrent first calls
// build it once.
CLangInfo& CLangInfo::GetInstance()
{
  static CLangInfo instance;
  return instance;
}

// Unlike GetInstance this never creates the object: it returns null until the constructor has
// stored the pointer.
const CLangInfo* CLangInfo::GetCreatedInstance()
{
  return g_created.load();
}

std::string CLangInfo::GetLocalizedString(uint32_t id)
{
  return Localized(id);
}

CLangInfo::CLangInfo() : m_currentRegion(&m_defaultRegion), m_systemLocale(std::locale::classic())
{
  SetDefaults();
  // The formats and units are copied from the default region directly, not through the setters,
  // since the unit setters would ask for a weather refresh from a service while the object is
  // still being built.
  m_shortDateFormat = m_defaultRegion.m_strDateFormatShort;
  m_longDateFormat = m_defaultRegion.m_strDateFormatLong;
  m_timeFormat = m_defaultRegion.m_strTimeFormat;
  // A lower-case 'h' marks a 12-hour pattern; the default "HH:mm:ss" has none, so the clock starts
  // in 24-hour mode.
  m_use24HourClock = m_timeFormat.find('h') == std::string::npos;
  m_temperatureUnit = m_defaultRegion.m_tempUnit;
  m_speedUnit = m_defaultRegion.m_speedUnit;

  // Stored after the formats and units are filled in, so code that finds the pointer set can read
  // them.
  g_created = this;
  CCharsetConverter::SetGuiCharset(m_guiCharset);
  CCharsetConverter::SetSubtitleCharset(m_subtitleCharset);
}

// Resets what a language supplies, but not the formats, units or preferred stream languages
// already in use. m_languageAddon is kept too, and Load relies on that when it looks up the
// current add-on right after this call.
void CLangInfo::SetDefaults()
{
  m_regions.clear();
  m_defaultRegion.SetDefaults();
  // The clear above destroyed the regions this pointer may have referred to, so it has to be
  // redirected before anyone uses it.
  m_currentRegion = &m_defaultRegion;
  m_systemLocale = std::locale::classic();
  m_forceUnicodeFont = false;
  m_guiCharset = "CP1252";
  m_subtitleCharset = "CP1252";
  m_dvdMenuLanguage = "en";
  m_dvdAudioLanguage = "en";
  m_dvdSubtitleLanguage = "en";
  m_sortTokens.clear();
  m_languageCodeGeneral = "eng";
}

// Accepts a short name or a full id: "en_GB" and "resource.language.en_gb" both give
// "resource.language.en_gb".
std::string CLangInfo::GetAddonId(const std::string& language)
{
  static const std::string prefix = "resource.language.";
  std::string id = language.compare(0, prefix.size(), prefix) == 0 ? language : prefix + language;
  return AsciiLower(id);
}

// The result ends in exactly one added slash if the joined path lacked one, so a file name can be
// appended. An empty language gives an empty path, not the base folder.
std::string CLangInfo::GetLanguagePath(const std::string& language)
{
  if (language.empty())
    return "";
  std::string path = PathUtils::AddFileToFolder(GetLanguagePath(), GetAddonId(language));
  if (path.empty() || path.back() != '/')
    path += '/';
  return path;
}

std::string CLangInfo::GetLanguageInfoPath(const std::string& language)
{
  if (language.empty())
    return "";
  return PathUtils::AddFileToFolder(GetLanguagePath(language), "langinfo.xml");
}

// Empty text means the add-on in use. Otherwise the current one is compared first, by id and then
// by locale, and only when neither fits is the text turned into an id and looked up.
std::shared_ptr<const CLangInfo::LanguageAddon>
CLangInfo::GetLanguageAddon(const std::string& language) const
{
  const std::shared_ptr<const LanguageAddon> current = CurrentLanguageAddon();
  if (language.empty())
    return current;
  // A text that is no locale must not match an add-on whose locale is unset.
  const CLocaleName locale = CLocaleName::FromText(language);
  if (current != nullptr &&
      (language == current->id || (locale.IsValid() && locale == current->locale)))
    return current;
  return ADDON::CLanguageAddons::Find(GetAddonId(language));
}

std::string CLangInfo::GetLanguageAddonName(const std::string& language) const
{
  const std::shared_ptr<const LanguageAddon> addon = GetLanguageAddon(language);
  return addon != nullptr ? addon->name : std::string();
}

// Resets to defaults, then fills in the add-on's values and the regions from langinfo.xml. The
// steps aren't undone on failure: after false the defaults, or whatever was copied up to that
// point, stay in place.
bool CLangInfo::Load(const std::string& language)
{
  SetDefaults();

  // The add-on is looked up first: it names the resource langinfo.xml is
  // read from.
  m_languageAddon = GetLanguageAddon(language);
  // Recorded together with the add-on, because CurrentLanguageAddon compares this lookup with the
  // active one to decide whether m_languageAddon still holds.
  m_languageAddonSource = ADDON::GetAddonLookup();
  if (m_languageAddon == nullptr)
  {
    CLog::Log(LOGERROR, "Unknown language %s", language.c_str());
    return false;
  }

  const std::string path = GetLanguageInfoPath(m_languageAddon->id);
  CVRINTinyXML document;
  if (!document.LoadFile(path))
  {
    CLog::Log(LOGERROR, "unable to load %s: %s at line %d", path.c_str(), document.ErrorDesc(),
              document.ErrorRow() + 1);
    return false;
  }

  // These overwrite the members only. The converter learns of the new charsets in ApplyCharsets,
  // once the document has proved usable.
  m_guiCharset = m_languageAddon->guiCharset;
  m_forceUnicodeFont = m_languageAddon->forceUnicodeFont;
  m_subtitleCharset = m_languageAddon->subtitleCharset;
  m_dvdMenuLanguage = m_languageAddon->dvdMenuLanguage;
  m_dvdAudioLanguage = m_languageAddon->dvdAudioLanguage;
  m_dvdSubtitleLanguage = m_languageAddon->dvdSubtitleLanguage;
  m_sortTokens = m_languageAddon->sortTokens;

  const TiXmlElement* root = document.RootElement();
  if (root == nullptr || root->ValueStr() != "language")
  {
    CLog::Log(LOGERROR, "%s Doesn't contain <language>", path.c_str());
    return false;
  }

  const CLanguageCodes& codes = CLanguageCodes::GetInstance();
  const char* localeAttribute = root->Attribute("locale");
  if (localeAttribute != nullptr && *localeAttribute != '\0')
    m_defaultRegion.m_strLangLocaleName = localeAttribute;
  // A two-letter code is widened to three letters before the general code is derived from it.
  // Longer text, such as the default "English", skips this step and goes to the conversion below
  // as it is.
  if (m_defaultRegion.m_strLangLocaleName.size() == 2)
  {
    std::string threeLetter;
    if (!CLanguageCodes::ConvertISO6391ToISO6392(m_defaultRegion.m_strLangLocaleName, threeLetter,
                                                 true))
      threeLetter.clear();
    m_defaultRegion.m_strLangLocaleName = threeLetter;
  }
  if (!CLanguageCodes::ConvertAlternativeCodeToISO6392(m_defaultRegion.m_strLangLocaleName,
                                                       m_languageCodeGeneral))
    m_languageCodeGeneral.clear();
  std::string twoLetter;
  // On failure the two-letter code remains "en" from SetDefaults, while the general code above is
  // emptied when it can't be derived.
  if (codes.ConvertToISO6391(m_defaultRegion.m_strLangLocaleName, twoLetter))
    m_defaultRegion.m_strLangLocaleCodeTwoChar = twoLetter;

  const TiXmlElement* regions = root->FirstChildElement("regions");
  // A language without regions is valid: m_currentRegion still points at m_defaultRegion from
  // SetDefaults, and only the charsets are applied.
  if (regions == nullptr || regions->FirstChild() == nullptr)
  {
    ApplyCharsets();
    return true;
  }

  for (const TiXmlElement* element = regions->FirstChildElement("region"); element != nullptr;
       element = element->NextSiblingElement("region"))
  {
    // Each region starts as a copy of the default one, so an element missing from the XML keeps
    // the default format or unit. The copy also carries the language codes worked out above, which
    // is why they must be settled before this loop.
    CRegion region(m_defaultRegion);

    const char* name = element->Attribute("name");
    // A nameless region is filed under "N/A", the key that GetRegions replaces with a translated
    // label.
    region.m_strName = name != nullptr && *name != '\0' ? name : "N/A";

    const char* regionLocale = element->Attribute("locale");
    if (regionLocale != nullptr && *regionLocale != '\0')
    {
      region.m_strRegionLocaleName = regionLocale;
      if (region.m_strRegionLocaleName.size() == 2)
      {
        std::string alpha3;
        // A two-letter country code becomes a three-letter one. If that fails the name is empty,
        // and SetGlobalLocale treats the region as one that names no locale.
        if (!CLanguageCodes::ConvertCountryAlpha2ToAlpha3(region.m_strRegionLocaleName, alpha3))
          alpha3.clear();
        region.m_strRegionLocaleName = alpha3;
      }
    }

    if (const char* text = FirstChildText(element->FirstChildElement("datelong")))
      region.m_strDateFormatLong = text;
    if (const char* text = FirstChildText(element->FirstChildElement("dateshort")))
      region.m_strDateFormatShort = text;
    const TiXmlElement* time = element->FirstChildElement("time");
    // The AM and PM symbols are read only when the element also has a pattern as its text; a
    // missing attribute then gives an empty symbol.
    if (const char* text = FirstChildText(time))
    {
      region.m_strTimeFormat = text;
      const char* am = time->Attribute("symbolAM");
      const char* pm = time->Attribute("symbolPM");
      region.m_strMeridiemSymbols[MeridiemSymbolAM] = am != nullptr ? am : "";
      region.m_strMeridiemSymbols[MeridiemSymbolPM] = pm != nullptr ? pm : "";
    }
    if (const char* text = FirstChildText(element->FirstChildElement("tempunit")))
      region.m_tempUnit = TemperatureUnitFromString(text);
    if (const char* text = FirstChildText(element->FirstChildElement("speedunit")))
      region.m_speedUnit = SpeedUnitFromString(text);
    if (const char* text = FirstChildText(element->FirstChildElement("timezone")))
      region.m_strTimeZone = text;

    m_regions.emplace(region.m_strName, region);
  }

  // Has to follow the loop, as the stored name is searched for in m_regions and a pointer to the
  // entry found is kept.
  SetCurrentRegion(StringSetting(CSettings::SETTING_LOCALE_COUNTRY));
  ApplyCharsets();
  return true;
}

// Goes through the getters and not the members, so a charset the user has changed in the settings
// wins over the one the language brings.
void CLangInfo::ApplyCharsets() const
{
  CCharsetConverter::SetGuiCharset(GetGuiCharSet());
  CCharsetConverter::SetSubtitleCharset(GetSubtitleCharSet());
  CCharsetConverter::ResetGuiCharset();
}

// With a known add-on this loads the language. Otherwise it only picks a substitute, writes that
// to the language setting and returns true without loading anything itself; OnSettingChanged calls
// back here when it is given the changed setting. The fallback flag is set only when no installed
// add-on matched and the default was chosen.
bool CLangInfo::SetLanguage(bool& fallback, const std::string& language, bool reloadServices)
{
  fallback = false;
  CSettings& settings = CSettings::Get();

  std::string newLanguage = language;
  // An empty argument means the language stored in the settings; if that is empty too, there is
  // nothing to load.
  if (newLanguage.empty())
  {
    newLanguage = settings.GetString(CSettings::SETTING_LOCALE_LANGUAGE);
    if (newLanguage.empty())
    {
      CLog::Log(LOGFATAL, "CLangInfo: cannot load empty language.");
      return false;
    }
  }

  if (GetLanguageAddon(newLanguage) != nullptr)
  {
    CLog::Log(LOGINFO, "CLangInfo: loading %s language information...", newLanguage.c_str());
    if (!Load(newLanguage))
    {
      CLog::LogFunction(LOGFATAL, "CLangInfo::SetLanguage",
                        "CLangInfo: failed to load %s language information", newLanguage.c_str());
      return false;
    }

    CLog::Log(LOGINFO, "CLangInfo: loading %s language strings...", newLanguage.c_str());
    if (!CLocalizeStrings::GetApplicationStrings().LoadLanguage(GetLanguagePath(), newLanguage))
    {
      CLog::LogFunction(LOGFATAL, "CLangInfo::SetLanguage",
                        "CLangInfo: failed to load %s language strings", newLanguage.c_str());
      return false;
    }

    // Comes after both the language information and the strings have loaded, so the weather, the
    // listeners and the skin are refreshed against the new language. The skin is skipped while no
    // application object exists.
    if (reloadServices)
    {
      const auto services = GetServices<LangInfoServices>();
      services->refreshWeather();
      services->languageChanged();
      if (CApplication* application = CApplication::Created())
        application->ReloadSkin(false);
    }
    return true;
  }

  CLog::Log(LOGWARNING,
            "CLangInfo: unable to load language \"%s\". Trying to determine matching language "
            "addon...",
            newLanguage.c_str());
  const std::string oldLanguage = newLanguage;
  std::string defaultLanguage;
  if (const CSettingString* setting = StringSettingObject(CSettings::SETTING_LOCALE_LANGUAGE))
    defaultLanguage = setting->GetDefault();
  // The setting's default is the starting choice and survives unless the loop below finds a match.
  newLanguage = defaultLanguage;

  bool matched = false;
  const CLocaleName oldLocale = CLocaleName::FromText(oldLanguage);
  // An add-on fits by exact id, by locale or by its name in any letter case, so an old setting
  // that holds a display name is still resolved. The first fit wins.
  for (const auto& addon : ADDON::CLanguageAddons::Installed())
  {
    if (addon != nullptr &&
        (oldLanguage == addon->id || (oldLocale.IsValid() && oldLocale == addon->locale) ||
         TextUtils::EqualsNoCase(oldLanguage, addon->name)))
    {
      newLanguage = addon->id;
      matched = true;
      break;
    }
  }

  if (!matched)
  {
    // Installing from a repository needs the add-on database, which is not
    // part of this program yet.
    CLog::Log(LOGWARNING,
              "CLangInfo: unable to find an installed language addon matching \"%s\". Trying to "
              "find an installable language...",
              oldLanguage.c_str());
    CLog::Log(LOGERROR,
              "CLangInfo: unable to open addon database to look for a language addon matching "
              "\"%s\"",
              oldLanguage.c_str());
    if (newLanguage == defaultLanguage)
    {
      CLog::Log(LOGINFO, "CLangInfo: fall back to the default language \"%s\"",
                defaultLanguage.c_str());
      fallback = true;
    }
  }

  // If the setting refuses the value, nothing is saved and the caller sees a failure.
  if (!settings.SetString(CSettings::SETTING_LOCALE_LANGUAGE, newLanguage))
    return false;
  settings.Save();
  return true;
}

// Makes the named region current, or the container's first one when the name is unknown, or the
// default region when there are none. So m_currentRegion is never null, and the code below and the
// setters use it without a check.
void CLangInfo::SetCurrentRegion(const std::string& name)
{
  auto it = m_regions.find(name);
  if (it != m_regions.end())
    m_currentRegion = &it->second;
  else if (!m_regions.empty())
    m_currentRegion = &m_regions.begin()->second;
  else
    m_currentRegion = &m_defaultRegion;

  m_currentRegion->SetGlobalLocale();

  // Copies: a reaction below may change the settings it reads.
  const CRegion region = *m_currentRegion;
  // Only settings that hold "regional" follow the region; a format or unit the user picked
  // explicitly stays when the region changes.
  if (StringSetting(CSettings::SETTING_LOCALE_SHORTDATEFORMAT) == "regional")
    SetShortDateFormat(region.m_strDateFormatShort);
  if (StringSetting(CSettings::SETTING_LOCALE_LONGDATEFORMAT) == "regional")
    SetLongDateFormat(region.m_strDateFormatLong);
  if (StringSetting(CSettings::SETTING_LOCALE_USE24HOURCLOCK) == "regional")
  {
    // Passes the region's pattern itself, which Set24HourClock judges by its 'h'. The time format
    // is then set again because it depends on the clock: with a region pattern "h:mm:ss xx", a
    // stored "HH:mm:ss" turns into "hh:mm:ss".
    Set24HourClock(region.m_strTimeFormat);
    SetTimeFormat(StringSetting(CSettings::SETTING_LOCALE_TIMEFORMAT));
  }
  if (StringSetting(CSettings::SETTING_LOCALE_TIMEFORMAT) == "regional")
    SetTimeFormat(region.m_strTimeFormat);
  if (StringSetting(CSettings::SETTING_LOCALE_TEMPERATUREUNIT) == "regional")
    SetTemperatureUnit(region.m_tempUnit);
  if (StringSetting(CSettings::SETTING_LOCALE_SPEEDUNIT) == "regional")
    SetSpeedUnit(region.m_speedUnit);
}

// Appends to the given list without clearing it.
void CLangInfo::GetRegions(std::vector<std::string>& regions) const
{
  for (const auto& entry : m_regions)
    regions.push_back(entry.first == "N/A" ? Localized(416) : entry.first);
}

void CLangInfo::SetShortDateFormat(const std::string& value)
{
  m_shortDateFormat = value == "regional" ? m_currentRegion->m_strDateFormatShort : value;
}

void CLangInfo::SetLongDateFormat(const std::string& value)
{
  m_longDateFormat = value == "regional" ? m_currentRegion->m_strDateFormatLong : value;
}

// Rewrites the pattern for the clock mode in force at this moment, so Set24HourClock has to run
// first; a later change of the clock doesn't touch m_timeFormat by itself.
void CLangInfo::SetTimeFormat(const std::string& value)
{
  const std::string format = value == "regional" ? m_currentRegion->m_strTimeFormat : value;
  m_timeFormat = PrepareTimeFormat(format, m_use24HourClock);
}

// Takes "12hours", "24hours", "regional" or a time pattern. A pattern is judged by its hour
// letter: "h:mm" selects the 12-hour clock and "HH:mm" the 24-hour one.
void CLangInfo::Set24HourClock(const std::string& value)
{
  if (value == "12hours")
  {
    m_use24HourClock = false;
    return;
  }
  if (value == "24hours")
  {
    m_use24HourClock = true;
    return;
  }
  const std::string format = value == "regional" ? m_currentRegion->m_strTimeFormat : value;
  m_use24HourClock = format.find('h') == std::string::npos;
}

// Fits a pattern to the clock. For 24 hours "h:mm:ss xx" becomes "H:mm:ss xx", loses its x letters
// and is trimmed to "H:mm:ss". For 12 hours "HH:mm:ss" becomes "hh:mm:ss"; no meridiem mark is
// added.
std::string CLangInfo::PrepareTimeFormat(const std::string& format, bool use24HourClock)
{
  std::string result = format;
  if (use24HourClock)
  {
    std::replace(result.begin(), result.end(), 'h', 'H');
    result.erase(std::remove(result.begin(), result.end(), 'x'), result.end());
  }
  else
  {
    std::replace(result.begin(), result.end(), 'H', 'h');
  }
  TextUtils::Trim(result);
  return result;
}

// An unchanged unit returns early, so setting the same value again causes no weather refresh. The
// new unit is stored before the refresh, which can then already read it.
void CLangInfo::SetTemperatureUnit(int unit)
{
  if (unit == m_temperatureUnit)
    return;
  m_temperatureUnit = unit;
  GetServices<LangInfoServices>()->refreshWeather();
}

void CLangInfo::SetTemperatureUnit(const std::string& value)
{
  SetTemperatureUnit(value == "regional" ? m_currentRegion->m_tempUnit
                                         : TemperatureUnitFromString(value));
}

void CLangInfo::SetSpeedUnit(int unit)
{
  if (unit == m_speedUnit)
    return;
  m_speedUnit = unit;
  GetServices<LangInfoServices>()->refreshWeather();
}

void CLangInfo::SetSpeedUnit(const std::string& value)
{
  SetSpeedUnit(value == "regional" ? m_currentRegion->m_speedUnit : SpeedUnitFromString(value));
}

// The unit labels have consecutive string ids in the order of TemperatureUnitKeys: unit 2 reads
// string 20029. FillTemperatureUnitOptions counts from the same first id, so the two must change
// together.
std::string CLangInfo::GetTemperatureUnitString() const
{
  return Localized(static_cast<uint32_t>(20027 + m_temperatureUnit));
}

std::string CLangInfo::GetSpeedUnitString() const
{
  return Localized(static_cast<uint32_t>(20200 + m_speedUnit));
}

// The unit label follows the number directly, with no space added here. An invalid temperature
// gives a fixed text in place of a number.
std::string CLangInfo::GetTemperatureAsString(const CTemperature& temperature) const
{
  if (!temperature.IsValid())
    return Localized(13205);
  return TextUtils::Format("%s%s", temperature.ToString(m_temperatureUnit).c_str(),
                           GetTemperatureUnitString().c_str());
}

namespace
{

// Empty means no preference of its own, and covers "default", "original" and text that can't be
// converted. The getters of CLangInfo then use the language's own values.
std::string PreferredLanguage(const std::string& value)
{
  if (value.empty() || TextUtils::EqualsNoCase(value, "default") ||
      TextUtils::EqualsNoCase(value, "original"))
    return "";
  std::string code;
  if (!CLanguageCodes::GetInstance().ConvertToISO6392(value, code))
    return "";
  return code;
}

std::string TwoLetterOr(const std::string& language, const std::string& fallback)
{
  std::string code;
  if (CLanguageCodes::GetInstance().ConvertToISO6391(language, code))
    return code;
  return fallback;
}

} // namespace

void CLangInfo::SetAudioLanguage(const std::string& value)
{
  m_audioLanguage = PreferredLanguage(value);
}

void CLangInfo::SetSubtitleLanguage(const std::string& value)
{
  m_subtitleLanguage = PreferredLanguage(value);
}

// Without a preference this gives the code Load derived from the interface language, which is
// itself empty if that derivation failed.
std::string CLangInfo::GetSubtitleLanguage() const
{
  return m_subtitleLanguage.empty() ? m_languageCodeGeneral : m_subtitleLanguage;
}

// Starts from the language name carried by the current region, and takes the add-on's menu
// language only if that name has no two-letter code.
std::string CLangInfo::GetDVDMenuLanguage() const
{
  return TwoLetterOr(m_currentRegion->m_strLangLocaleName, m_dvdMenuLanguage);
}

std::string CLangInfo::GetDVDAudioLanguage() const
{
  return TwoLetterOr(m_audioLanguage, m_dvdAudioLanguage);
}

std::string CLangInfo::GetDVDSubtitleLanguage() const
{
  return TwoLetterOr(m_subtitleLanguage, m_dvdSubtitleLanguage);
}

// Returns a reference, so the empty locale is static to outlive the call. The other one belongs to
// the add-on held by m_languageAddon; don't keep the reference across a Load, which may release
// it.
const CLocaleName& CLangInfo::GetLocale() const
{
  static const CLocaleName empty;
  const std::shared_ptr<const LanguageAddon> current = CurrentLanguageAddon();
  return current != nullptr ? current->locale : empty;
}

std::string CLangInfo::GetGuiCharSet() const
{
  const CSettingString* setting = StringSettingObject(CSettings::SETTING_LOCALE_CHARSET);
  if (setting != nullptr && setting->IsChanged())
    return setting->GetValue();
  return m_guiCharset;
}

std::string CLangInfo::GetSubtitleCharSet() const
{
  const CSettingString* setting = StringSettingObject("subtitles.charset");
  if (setting != nullptr && setting->IsChanged())
    return setting->GetValue();
  return m_subtitleCharset;
}

// Merges into a copy, so m_sortTokens keeps just the language's tokens and the advanced settings
// are read afresh on each call.
std::set<std::string> CLangInfo::GetSortTokens() const
{
  std::set<std::string> tokens = m_sortTokens;
  const std::set<std::string>& advanced = CAdvancedSettings::GetInstance().sortTokens;
  tokens.insert(advanced.begin(), advanced.end());
  return tokens;
}

std::string CLangInfo::MeridiemSymbolToString(int symbol)
{
  if (symbol == MeridiemSymbolPM)
    return Localized(379);
  if (symbol == MeridiemSymbolAM)
    return Localized(378);
  return "";
}

// Stores a token once per separator character: "the" without the attribute gives "the ", "the."
// and "the_". An attribute that is present but empty is a different case and stores plain "the".
// Tokens without text are skipped, and the result set is added to, not cleared.
void CLangInfo::LoadTokens(const TiXmlElement* tokens, std::set<std::string>& result)
{
  if (tokens == nullptr || tokens->FirstChild() == nullptr)
    return;
  for (const TiXmlElement* token = tokens->FirstChildElement("token"); token != nullptr;
       token = token->NextSiblingElement())
  {
    const char* separatorsAttribute = token->Attribute("separators");
    const std::string separators = separatorsAttribute != nullptr ? separatorsAttribute : " ._";
    const char* text = token->GetText();
    if (text == nullptr || *text == '\0')
      continue;
    if (separators.empty())
    {
      result.insert(text);
      continue;
    }
    for (char separator : separators)
      result.insert(std::string(text) + separator);
  }
}

// Applies one changed setting by its id. Ids not listed here are ignored.
void CLangInfo::OnSettingChanged(const CSetting* setting)
{
  if (setting == nullptr)
    return;
  const std::string& id = setting->GetId();
  const std::string value = setting->ToString();
  CSettings& settings = CSettings::Get();

  if (id == "locale.audiolanguage")
    SetAudioLanguage(value);
  else if (id == "locale.subtitlelanguage")
    SetSubtitleLanguage(value);
  else if (id == CSettings::SETTING_LOCALE_LANGUAGE)
  {
    bool fallback = false;
    if (!SetLanguage(fallback, value, true))
    {
      // A language that can't be set is given up by returning the setting to its default.
      if (CSetting* languageSetting = settings.GetSetting(id))
        languageSetting->Reset();
    }
  }
  else if (id == CSettings::SETTING_LOCALE_COUNTRY)
    SetCurrentRegion(value);
  else if (id == CSettings::SETTING_LOCALE_SHORTDATEFORMAT)
    SetShortDateFormat(value);
  else if (id == CSettings::SETTING_LOCALE_LONGDATEFORMAT)
    SetLongDateFormat(value);
  else if (id == CSettings::SETTING_LOCALE_TIMEFORMAT)
    SetTimeFormat(value);
  else if (id == CSettings::SETTING_LOCALE_USE24HOURCLOCK)
  {
    // The clock is switched first, as the pattern written next is converted with the new mode:
    // after "12hours" a current "HH:mm:ss" is stored as "hh:mm:ss".
    Set24HourClock(value);
    settings.SetString(CSettings::SETTING_LOCALE_TIMEFORMAT,
                       PrepareTimeFormat(m_timeFormat, m_use24HourClock));
  }
  else if (id == CSettings::SETTING_LOCALE_TEMPERATUREUNIT)
    SetTemperatureUnit(value);
  else if (id == CSettings::SETTING_LOCALE_SPEEDUNIT)
    SetSpeedUnit(value);
}

// Brings the formats and units in line with the stored settings. The clock comes before the time
// format, which is rewritten for it. A value of "regional" is resolved against whichever region is
// current by now.
void CLangInfo::OnSettingsLoaded()
{
  CSettings& settings = CSettings::Get();
  SetShortDateFormat(settings.GetString(CSettings::SETTING_LOCALE_SHORTDATEFORMAT));
  SetLongDateFormat(settings.GetString(CSettings::SETTING_LOCALE_LONGDATEFORMAT));
  Set24HourClock(settings.GetString(CSettings::SETTING_LOCALE_USE24HOURCLOCK));
  SetTimeFormat(settings.GetString(CSettings::SETTING_LOCALE_TIMEFORMAT));
  SetTemperatureUnit(settings.GetString(CSettings::SETTING_LOCALE_TEMPERATUREUNIT));
  SetSpeedUnit(settings.GetString(CSettings::SETTING_LOCALE_SPEEDUNIT));
}

namespace
{

// Templates come from the language files: only "%s" and "%%" are expanded,
// so a translated text can never read arguments that are not there.
std::string ApplyTemplate(const std::string& pattern, std::initializer_list<std::string> args)
{
  std::string result;
  auto arg = args.begin();
  for (size_t i = 0; i < pattern.size(); ++i)
  {
    // A '%' at the very end, or before any other character, falls through and is copied as it
    // stands: "50% of %s" with "x" gives "50% of x".
    if (pattern[i] == '%' && i + 1 < pattern.size())
    {
      if (pattern[i + 1] == '%')
      {
        result += '%';
        ++i;
        continue;
      }
      if (pattern[i + 1] == 's')
      {
        // Once the arguments have run out, a further "%s" expands to nothing; arguments left over
        // are ignored.
        if (arg != args.end())
          result += *arg++;
        ++i;
        continue;
      }
    }
    result += pattern[i];
  }
  return result;
}

// Appends and notes whether the current value was among the values.
class COptionsBuilder
{
public:
  COptionsBuilder(CLangInfo::Options& list, std::string& current) : m_list(list), m_current(current)
  {}
  // The correction happens when the builder goes out of scope: if no added value equalled the
  // current one, the first entry of the list becomes current. Fillers add their preferred fallback
  // first for this reason, mostly "regional". An empty list leaves the current value alone.
  ~COptionsBuilder()
  {
    if (!m_found && !m_list.empty())
      m_current = m_list.front().second;
  }
  // A copy would run the destructor's correction a second time on the same list and value, with
  // its own idea of what was found.
  COptionsBuilder(const COptionsBuilder&) = delete;
  COptionsBuilder& operator=(const COptionsBuilder&) = delete;

  void Add(const std::string& label, const std::string& value)
  {
    m_list.emplace_back(label, value);
    if (value == m_current)
      m_found = true;
  }

private:
  CLangInfo::Options& m_list;
  std::string& m_current;
  bool m_found = false;
};

std::string Regional(const std::string& example)
{
  return ApplyTemplate(Localized(20035), {example});
}

// The template receives the formatted time first and the pattern second, so a translation has to
// place them in that order.
std::string TimeFormatLabel(const CDateTime& now, const std::string& format)
{
  return ApplyTemplate(Localized(20036), {now.GetAsLocalizedTime(format, true), format});
}

// Each label shows today's date in the format it offers, while the value is the pattern itself.
// The date is taken once, so the labels agree even around midnight.
template<size_t N>
void FillDateFormats(const std::array<const char*, N>& formats, const std::string& regionFormat,
                     CLangInfo::Options& list, std::string& current)
{
  const CDateTime today = CDateTime::GetCurrentDateTime();
  COptionsBuilder builder(list, current);
  builder.Add(Regional(today.GetAsLocalizedDate(regionFormat)), "regional");
  // As a string: a bare pointer would choose the long-or-short overload.
  for (const char* format : formats)
    builder.Add(today.GetAsLocalizedDate(std::string(format)), format);
}

// Label ids run on from firstLabel in the order of the keys. For temperatures with region unit 2,
// the "regional" entry shows string 20027 + 2 = 20029 as its example, and the stored values are
// the keys, not the numbers.
template<size_t N>
void FillUnits(const std::array<const char*, N>& keys, uint32_t firstLabel, int regionUnit,
               CLangInfo::Options& list, std::string& current)
{
  COptionsBuilder builder(list, current);
  builder.Add(Regional(Localized(firstLabel + static_cast<uint32_t>(regionUnit))), "regional");
  for (size_t i = 0; i < keys.size(); ++i)
    builder.Add(Localized(firstLabel + static_cast<uint32_t>(i)), keys[i]);
}

// Works on its own copy of the names, sorted by byte value, and uses each name as both label and
// value.
CLangInfo::Options SortedNames(std::vector<std::string> names)
{
  std::sort(names.begin(), names.end());
  CLangInfo::Options options;
  for (const std::string& name : names)
    options.emplace_back(name, name);
  return options;
}

void AppendAll(CLangInfo::Options& list, const CLangInfo::Options& more)
{
  list.insert(list.end(), more.begin(), more.end());
}

} // namespace

namespace
{
// The installed interface languages by name, ASCII letter case ignored.
std::vector<std::shared_ptr<const CLangInfo::LanguageAddon>> SortedLanguageAddons()
{
  std::vector<std::shared_ptr<const CLangInfo::LanguageAddon>> addons;
  for (const auto& addon : ADDON::CLanguageAddons::Installed())
  {
    // Null entries are dropped here because the comparison below dereferences both sides. The
    // stable sort keeps the installed order for names that differ only in letter case.
    if (addon != nullptr)
      addons.push_back(addon);
  }
  std::stable_sort(addons.begin(), addons.end(), [](const auto& a, const auto& b) {
    return AsciiLower(a->name) < AsciiLower(b->name);
  });
  return addons;
}
} // namespace

// Doesn't use the builder, so a current language that isn't in the list is left unchanged instead
// of being replaced by the first entry.
void CLangInfo::FillLanguageNameOptions(const CSetting*, Options& list, std::string&, void*)
{
  // The setting holds the add-on's id, as the language is loaded by; the
  // list shows its name.
  for (const auto& addon : SortedLanguageAddons())
    list.emplace_back(addon->name, addon->id);
}

void CLangInfo::FillRegionOptions(const CSetting*, Options& list, std::string& current, void*)
{
  std::vector<std::string> regions;
  GetInstance().GetRegions(regions);
  // Sorted after GetRegions has put in the translated label for "N/A", so that label takes its
  // place among the names.
  std::sort(regions.begin(), regions.end());
  COptionsBuilder builder(list, current);
  for (const std::string& region : regions)
    builder.Add(region, region);
}

void CLangInfo::FillShortDateFormatOptions(const CSetting*, Options& list, std::string& current,
                                           void*)
{
  FillDateFormats(ShortDateFormats, GetInstance().GetCurrentRegion().m_strDateFormatShort, list,
                  current);
}

void CLangInfo::FillLongDateFormatOptions(const CSetting*, Options& list, std::string& current,
                                          void*)
{
  FillDateFormats(LongDateFormats, GetInstance().GetCurrentRegion().m_strDateFormatLong, list,
                  current);
}

void CLangInfo::FillTimeFormatOptions(const CSetting*, Options& list, std::string& current, void*)
{
  const CLangInfo& info = GetInstance();
  const CDateTime now = CDateTime::GetCurrentDateTime();
  COptionsBuilder builder(list, current);
  // The region's pattern is shown as the region defines it, not adapted to the clock in use.
  builder.Add(Regional(TimeFormatLabel(now, info.GetCurrentRegion().m_strTimeFormat)), "regional");
  std::vector<std::string> formats;
  // Offers only patterns for the clock in use. A current "HH:mm:ss" isn't among the 12-hour ones,
  // so the builder moves the selection to "regional".
  if (info.Use24HourClock())
    formats = {"H:mm:ss", "HH:mm:ss"};
  else
    formats = {"h:mm:ss", "hh:mm:ss", ApplyTemplate(Localized(12382), {"h:mm:ss"}),
               ApplyTemplate(Localized(12382), {"hh:mm:ss"})};
  for (const std::string& format : formats)
    builder.Add(TimeFormatLabel(now, format), format);
}

void CLangInfo::Fill24HourClockFormatOptions(const CSetting*, Options& list, std::string& current,
                                             void*)
{
  // Uses the same test for 'h' as Set24HourClock, so the label announces the clock that "regional"
  // would really select.
  const bool regional24 = GetInstance().GetCurrentRegion().m_strTimeFormat.find('h') ==
                          std::string::npos;
  COptionsBuilder builder(list, current);
  builder.Add(Regional(Localized(regional24 ? 12384 : 12383)), "regional");
  builder.Add(Localized(12383), "12hours");
  builder.Add(Localized(12384), "24hours");
}

void CLangInfo::FillTemperatureUnitOptions(const CSetting*, Options& list, std::string& current,
                                           void*)
{
  FillUnits(TemperatureUnitKeys, 20027, GetInstance().GetCurrentRegion().m_tempUnit, list, current);
}

void CLangInfo::FillSpeedUnitOptions(const CSetting*, Options& list, std::string& current, void*)
{
  FillUnits(SpeedUnitKeys, 20200, GetInstance().GetCurrentRegion().m_speedUnit, list, current);
}

// The first two values are the words PreferredLanguage maps to no preference. The languages that
// follow use names as values, which it converts to codes.
void CLangInfo::FillAudioStreamLanguageOptions(const CSetting*, Options& list, std::string&, void*)
{
  list.emplace_back(Localized(308), "original");
  list.emplace_back(Localized(309), "default");
  AddLanguages(list);
}

void CLangInfo::FillSubtitleStreamLanguageOptions(const CSetting*, Options& list, std::string&,
                                                  void*)
{
  list.emplace_back(Localized(231), "none");
  list.emplace_back(Localized(13207), "forced_only");
  list.emplace_back(Localized(308), "original");
  list.emplace_back(Localized(309), "default");
  AddLanguages(list);
}

// Offers the same choices as the audio stream list.
void CLangInfo::FillSubtitleDownloadLanguageOptions(const CSetting* setting, Options& list,
                                                    std::string& current, void* data)
{
  FillAudioStreamLanguageOptions(setting, list, current, data);
}

void CLangInfo::FillISO6391LanguageOptions(const CSetting*, Options& list, std::string&, void*)
{
  AppendAll(list, SortedNames(CLanguageCodes::GetInstance().GetLanguageNames()));
}

// Collects the names apart from the list, so the special entries the callers put in front stay
// there. The set both sorts and removes duplicates: "English" from the language codes and from an
// installed add-on appears once. The value is the add-on's name and not its id, as
// SetAudioLanguage and SetSubtitleLanguage convert names to codes.
void CLangInfo::AddLanguages(Options& list)
{
  Options names;
  std::string unused;
  FillISO6391LanguageOptions(nullptr, names, unused, nullptr);
  for (const auto& addon : SortedLanguageAddons())
    names.emplace_back(addon->name, addon->name);
  const std::set<std::pair<std::string, std::string>> unique(names.begin(), names.end());
  list.insert(list.end(), unique.begin(), unique.end());
}

// Registers the fillers under fixed keys, replacing an entry that already has the same key. They
// need no object to be called on and reach the shared instance themselves, so it needn't exist yet
// at this point.
void CLangInfo::AddToComponents(SettingsComponents& components)
{
  auto& fillers = components.stringFillers;
  fillers["languagenames"] = FillLanguageNameOptions;
  fillers["regions"] = FillRegionOptions;
  fillers["shortdateformats"] = FillShortDateFormatOptions;
  fillers["longdateformats"] = FillLongDateFormatOptions;
  fillers["timeformats"] = FillTimeFormatOptions;
  fillers["24hourclockformats"] = Fill24HourClockFormatOptions;
  fillers["temperatureunits"] = FillTemperatureUnitOptions;
  fillers["speedunits"] = FillSpeedUnitOptions;
  fillers["audiostreamlanguages"] = FillAudioStreamLanguageOptions;
  fillers["subtitlestreamlanguages"] = FillSubtitleStreamLanguageOptions;
  fillers["subtitledownloadlanguages"] = FillSubtitleDownloadLanguageOptions;
  fillers["iso6391languages"] = FillISO6391LanguageOptions;
}
