/*
 * Keeps one process-wide set of language and regional values, such as date and time formats,
 * units, charsets and track languages, which callers read through getters. It is both a settings
 * callback and a settings handler, so loaded and changed settings arrive through its overrides,
 * while static fillers supply the choices offered for the settings. A nested region type bundles
 * formats and units, and a nested add-on record carries what a language add-on declares. The
 * values in use are members of the outer class, apart from those of the current region, so both
 * can differ.
 */
#pragma once

#include "core/LocaleName.h"
#include "core/ServiceStore.h"
#include "settings/lib/ISettingCallback.h"
#include "settings/lib/ISettingsHandler.h"

#include <array>
#include <cstdint>
#include <locale>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct SettingsComponents;
class CSetting;
namespace ADDON
{
class IAddonLookup;
}
class CTemperature;
class TiXmlElement;

// Keys of langinfo.xml and of the unit settings; the row is the unit number
// of CTemperature and CSpeed.
inline constexpr std::array<const char*, 13> ShortDateFormats = {
    "DD/MM/YYYY", "MM/DD/YYYY", "YYYY/MM/DD", "D/M/YYYY", "DD-MM-YYYY", "MM-DD-YYYY", "YYYY-MM-DD",
    "YYYY-M-D",   "DD.MM.YYYY", "DD.M.YYYY",  "D.M.YYYY", "D. M. YYYY", "YYYY.MM.DD"};
// The size is spelled out: a 16th entry does not compile until the 15 is raised, but an entry
// removed without lowering it leaves a null pointer at the end.
inline constexpr std::array<const char*, 15> LongDateFormats = {
    "DDDD, D MMMM YYYY",  "DDDD, DD MMMM YYYY",  "DDDD, D. MMMM YYYY", "DDDD, DD. MMMM YYYY",
    "DDDD, MMMM D, YYYY", "DDDD, MMMM DD, YYYY", "DDDD D MMMM YYYY",   "DDDD DD MMMM YYYY",
    "DDDD D. MMMM YYYY",  "DDDD DD. MMMM YYYY",  "D. MMMM YYYY",       "DD. MMMM YYYY",
    "D. MMMM. YYYY",      "DD. MMMM. YYYY",      "YYYY. MMMM. D"};

// "c" stands at index 2, the number that TemperatureUnitFromString falls back to and that
// m_tempUnit and m_temperatureUnit start with. Inserting or reordering keys shifts the numbers, so
// those defaults and the numbering of CTemperature must move along.
inline constexpr std::array<const char*, 8> TemperatureUnitKeys = {"f",  "k",  "c",  "re",
                                                                   "ra", "ro", "de", "n"};
// "kmh" has to stay at index 0, the fallback of SpeedUnitFromString and the initial m_speedUnit;
// "beaufort", for example, is unit 8.
inline constexpr std::array<const char*, 12> SpeedUnitKeys = {
    "kmh", "mpmin", "mps", "fth", "ftm", "fts", "mph", "kts", "beaufort", "inchs", "yards", "fpf"};

// 2 (Celsius) for an unknown key.
int TemperatureUnitFromString(const std::string& key);
// 0 (km/h) for an unknown key.
int SpeedUnitFromString(const std::string& key);

// The process-wide language and regional conventions.
class CLangInfo : public ISettingCallback, public ISettingsHandler
{
public:
  // PM is 0 and AM is 1, the reverse of their order in the day, so go through these names when
  // indexing the two entries of m_strMeridiemSymbols.
  static constexpr int MeridiemSymbolPM = 0;
  static constexpr int MeridiemSymbolAM = 1;

  class CRegion
  {
  public:
    CRegion();
    virtual ~CRegion() = default;
    CRegion(const CRegion&) = default;
    CRegion& operator=(const CRegion&) = default;

    void SetDefaults();
    void SetGlobalLocale();

    std::string m_strLangLocaleName;
    std::string m_strLangLocaleCodeTwoChar;
    std::string m_strRegionLocaleName;
    std::string m_strName;
    std::string m_strDateFormatLong;
    std::string m_strDateFormatShort;
    std::string m_strTimeFormat;
    std::array<std::string, 2> m_strMeridiemSymbols;
    std::string m_strTimeZone;
    int m_tempUnit = 2;
    int m_speedUnit = 0;
  };

  // What the add-on system knows of a language add-on. The add-on folder
  // holds langinfo.xml.
  struct LanguageAddon
  {
    std::string id;
    std::string name;
    std::string path;
    CLocaleName locale;
    // CLanguageAddons::FromDescriptor passes this initial value as its own fallback, so it
    // survives when the add-on names no charset.
    std::string guiCharset = "CP1252";
    bool forceUnicodeFont = false;
    std::string subtitleCharset = "CP1252";
    // The three disc languages keep "en" when the descriptor has no extension. Otherwise
    // FromDescriptor replaces them with the add-on's value or, failing that, the language part of
    // a valid locale.
    std::string dvdMenuLanguage = "en";
    std::string dvdAudioLanguage = "en";
    std::string dvdSubtitleLanguage = "en";
    // Each entry is a token with one separator already appended, such as "the." for the token
    // "the"; being a set, it drops repeats.
    std::set<std::string> sortTokens;
  };

  static CLangInfo& GetInstance();
  // The instance once GetInstance has made it, null before; never makes it.
  static const CLangInfo* GetCreatedInstance();
  // The text of a string id from the localized-string service; "" without it.
  static std::string GetLocalizedString(uint32_t id);

  // m_currentRegion is a plain pointer, which a memberwise copy would leave aimed at a region of
  // the source object.
  CLangInfo(const CLangInfo&) = delete;
  CLangInfo& operator=(const CLangInfo&) = delete;

  void OnSettingChanged(const CSetting* setting) override;
  void OnSettingsLoaded() override;

  void SetDefaults();
  bool Load(const std::string& language);
  bool SetLanguage(bool& fallback, const std::string& language = "", bool reloadServices = true);

  // The shared pointer keeps the record alive for its holder even after another language becomes
  // current, and const keeps holders from altering it.
  std::shared_ptr<const LanguageAddon> GetLanguageAddon(const std::string& language = "") const;
  std::string GetLanguageAddonName(const std::string& language) const;
  static std::string GetLanguagePath() { return "resource://"; }
  static std::string GetLanguagePath(const std::string& language);
  static std::string GetLanguageInfoPath(const std::string& language);
  static std::string GetAddonId(const std::string& language);

  void SetCurrentRegion(const std::string& name);
  void GetRegions(std::vector<std::string>& regions) const;
  // Dereferences without a check, so m_currentRegion must be set from construction on. The
  // reference names that region itself and does not follow a later switch to another one.
  const CRegion& GetCurrentRegion() const { return *m_currentRegion; }
  const std::locale& GetSystemLocale() const { return m_systemLocale; }

  // Returned by reference, so a caller that keeps the reference sees later changes; copy the
  // string to hold on to the old format.
  const std::string& GetShortDateFormat() const { return m_shortDateFormat; }
  void SetShortDateFormat(const std::string& value);
  const std::string& GetLongDateFormat() const { return m_longDateFormat; }
  void SetLongDateFormat(const std::string& value);
  const std::string& GetTimeFormat() const { return m_timeFormat; }
  void SetTimeFormat(const std::string& value);
  bool Use24HourClock() const { return m_use24HourClock; }
  void Set24HourClock(const std::string& value);
  static std::string PrepareTimeFormat(const std::string& format, bool use24HourClock);

  int GetTemperatureUnit() const { return m_temperatureUnit; }
  void SetTemperatureUnit(int unit);
  void SetTemperatureUnit(const std::string& value);
  int GetSpeedUnit() const { return m_speedUnit; }
  void SetSpeedUnit(int unit);
  void SetSpeedUnit(const std::string& value);
  std::string GetTemperatureUnitString() const;
  std::string GetSpeedUnitString() const;
  std::string GetTemperatureAsString(const CTemperature& temperature) const;

  const std::string& GetAudioLanguage() const { return m_audioLanguage; }
  void SetAudioLanguage(const std::string& value);
  std::string GetSubtitleLanguage() const;
  void SetSubtitleLanguage(const std::string& value);
  const std::string& GetLanguageCode() const { return m_languageCodeGeneral; }

  std::string GetDVDMenuLanguage() const;
  std::string GetDVDAudioLanguage() const;
  std::string GetDVDSubtitleLanguage() const;

  const CLocaleName& GetLocale() const;
  std::string GetGuiCharSet() const;
  std::string GetSubtitleCharSet() const;
  bool ForceUnicodeFont() const { return m_forceUnicodeFont; }
  std::set<std::string> GetSortTokens() const;

  // Option fillers of the regional settings, (label, value) pairs; the
  // marked ones move an unknown current value to the first entry.
  using StringPair = std::pair<std::string, std::string>;
  using Options = std::vector<StringPair>;
  static void FillLanguageNameOptions(const CSetting* setting, Options& list, std::string& current,
                                      void* data);
  static void FillRegionOptions(const CSetting* setting, Options& list, std::string& current,
                                void* data); // corrects
  static void FillShortDateFormatOptions(const CSetting* setting, Options& list,
                                         std::string& current, void* data); // corrects
  static void FillLongDateFormatOptions(const CSetting* setting, Options& list,
                                        std::string& current, void* data); // corrects
  static void FillTimeFormatOptions(const CSetting* setting, Options& list, std::string& current,
                                    void* data); // corrects
  static void Fill24HourClockFormatOptions(const CSetting* setting, Options& list,
                                           std::string& current, void* data); // corrects
  static void FillTemperatureUnitOptions(const CSetting* setting, Options& list,
                                         std::string& current, void* data); // corrects
  static void FillSpeedUnitOptions(const CSetting* setting, Options& list, std::string& current,
                                   void* data); // corrects
  static void FillAudioStreamLanguageOptions(const CSetting* setting, Options& list,
                                             std::string& current, void* data);
  static void FillSubtitleStreamLanguageOptions(const CSetting* setting, Options& list,
                                                std::string& current, void* data);
  static void FillSubtitleDownloadLanguageOptions(const CSetting* setting, Options& list,
                                                  std::string& current, void* data);
  static void FillISO6391LanguageOptions(const CSetting* setting, Options& list,
                                         std::string& current, void* data);
  static void AddLanguages(Options& list);
  // Offers the fillers above to the settings by the names the settings
  // definitions use.
  static void AddToComponents(SettingsComponents& components);

  static std::string MeridiemSymbolToString(int symbol);
  static void LoadTokens(const TiXmlElement* tokens, std::set<std::string>& result);

private:
  CLangInfo();

  void ApplyCharsets() const;
  // The current language add-on, while the add-on lookup it came from is
  // installed.
  std::shared_ptr<const LanguageAddon> CurrentLanguageAddon() const;

  std::map<std::string, CRegion> m_regions;
  // Does not own its region. A std::map leaves its elements in place on insertion, so a pointer
  // into m_regions survives added regions, but erasing that entry or clearing the map leaves it
  // dangling; point it elsewhere first.
  CRegion* m_currentRegion;
  CRegion m_defaultRegion;
  std::locale m_systemLocale;
  std::shared_ptr<const LanguageAddon> m_languageAddon;
  // Weak, so that remembering the lookup does not keep it alive. Once that lookup is destroyed the
  // pointer expires, and m_languageAddon can no longer be matched to an installed one.
  std::weak_ptr<const ADDON::IAddonLookup> m_languageAddonSource;
  std::string m_guiCharset = "CP1252";
  bool m_forceUnicodeFont = false;
  std::string m_subtitleCharset = "CP1252";
  std::string m_dvdMenuLanguage = "en";
  std::string m_dvdAudioLanguage = "en";
  std::string m_dvdSubtitleLanguage = "en";
  std::set<std::string> m_sortTokens;
  std::string m_shortDateFormat;
  std::string m_longDateFormat;
  std::string m_timeFormat;
  bool m_use24HourClock = true;
  int m_temperatureUnit = 2;
  int m_speedUnit = 0;
  std::string m_audioLanguage;
  std::string m_subtitleLanguage;
  // Three letters, unlike the two-letter "en" of the disc languages above, so the two kinds of
  // code cannot be compared directly.
  std::string m_languageCodeGeneral = "eng";
};
