/*
 * Checks how a language's langinfo.xml becomes the regional formats, units, codes and option lists
 * that the program reads from the language information. Before each test the fixture builds a
 * temporary folder tree, initializes the settings and installs replacement services. A test then
 * writes a language add-on into that tree, loads it directly, by SetLanguage or through the
 * language setting, and compares what the singleton answers. The language information, the
 * settings, the add-on lookup and the global locale belong to the whole process, so SetUp and
 * TearDown put them into a known state around each test. A country or other setting that a load
 * should take into account has to be set before that load.
 */
#include "application/LangInfo.h"
#include "addons/DescriptorIndexer.h"
#include "application/AddonLookup.h"
#include "application/LangInfoServices.h"
#include "application/ServiceWiring.h"
#include "core/LocalizedStringServices.h"
#include "testsupport/VfsWiring.h"

#include "core/CharsetConverter.h"
#include "core/DateTime.h"
#include "core/Log.h"
#include "core/VRINTinyXML.h"
#include "filesystem/protocols/AddonServices.h"
#include "filesystem/protocols/ProtocolRegistration.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/LocalizeStrings.h"
#include "items/SortUtils.h"
#include "settings/Settings.h"
#include "settings/lib/Setting.h"
#include "testsupport/FakeAddonManager.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ShippedStrings.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <locale>
#include <map>
#include <memory>
#include <optional>
#include <sstream>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace
{

// Both counters are raised by the service callbacks that SetUp installs and are set back to 0
// there, so a test can compare them with absolute numbers.
int g_weatherRefreshes = 0;
int g_languageChanges = 0;

// The installed language add-ons by id, each a folder of the test's
// temporary tree, as the add-on lookup finds them.
class CLanguageLookup : public ADDON::IAddonLookup
{
public:
  // The third argument is ignored: a disabled language is still found here, and only the fake
  // add-on manager knows that it is disabled. An unknown id or a type other than the language
  // resource gives null.
  ADDON::AddonDescriptorPtr GetAddon(const std::string& id, int type, bool) const override
  {
    const auto found = addons.find(id);
    if (type != ADDON::ADDON_RESOURCE_LANGUAGE || found == addons.end())
      return nullptr;
    return found->second;
  }
  // Only enabled language resources are listed; asking for disabled ones gives an empty list. The
  // entries come in the order of their ids, because the map is sorted.
  std::vector<ADDON::AddonDescriptorPtr> GetAddons(int type, bool enabled) const override
  {
    std::vector<ADDON::AddonDescriptorPtr> all;
    if (type == ADDON::ADDON_RESOURCE_LANGUAGE && enabled)
      for (const auto& entry : addons)
        all.push_back(entry.second);
    return all;
  }
  std::vector<ADDON::AddonDescriptorPtr> GetAllAddons(bool enabled) const override
  {
    return GetAddons(ADDON::ADDON_RESOURCE_LANGUAGE, enabled);
  }

  // The descriptors are shared with the tests, so a name set on the result of AddLanguage after
  // registration is also what later look-ups see.
  std::map<std::string, std::shared_ptr<ADDON::CAddonDescriptor>> addons;
};

// The two regions differ in every format and unit, so a switch between them shows in each getter.
// Deutschland comes first, which makes it the region taken when a name matches none. The
// lower-case "f" also checks that unit keys are read in either case.
const char* const kGerman = R"(<?xml version="1.0" encoding="UTF-8"?>
<language locale="de">
  <regions>
    <region name="Deutschland" locale="de">
      <dateshort>DD.MM.YYYY</dateshort>
      <datelong>DDDD, D. MMMM YYYY</datelong>
      <time symbolAM="" symbolPM="">H:mm:ss</time>
      <tempunit>C</tempunit>
      <speedunit>kmh</speedunit>
    </region>
    <region name="USA" locale="us">
      <dateshort>MM/DD/YYYY</dateshort>
      <datelong>DDDD, MMMM D, YYYY</datelong>
      <time symbolAM="AM" symbolPM="PM">h:mm:ss xx</time>
      <tempunit>f</tempunit>
      <speedunit>mph</speedunit>
    </region>
  </regions>
</language>
)";

class LangInfoTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    testsupport::WireVfs();
    WireServices(); // the date and time formatting asks the language information
  }

  // The paths are set before the settings are initialized, and the language information is handed
  // to the settings before that too, so that it is in place when they start. GoogleTest runs
  // TearDown even when an assertion here fails, which is why the scoped services are optionals:
  // resetting an empty one does nothing.
  void SetUp() override
  {
    ASSERT_TRUE(m_temp.IsValid());
    for (const char* dir : {"vrin/system", "master", "profile", "home", "temp"})
      std::filesystem::create_directories(m_temp / dir);
    // The link puts the program's own setting definitions into the temporary tree, so the tests
    // work with the real setting ids and defaults.
    std::filesystem::create_directory_symlink(std::filesystem::path(PEMTAR_DATA_DIR) / "settings",
                                              m_temp / "vrin/system/settings");
    CSpecialPaths::SetVrinPath(m_temp.Path("vrin") + "/");
    CSpecialPaths::SetMasterProfilePath(m_temp.Path("master") + "/");
    CSpecialPaths::SetProfilePath(m_temp.Path("profile") + "/");
    CSpecialPaths::SetHomePath(m_temp.Path("home") + "/");
    CSpecialPaths::SetTempPath(m_temp.Path("temp") + "/");

    CLangInfo& info = CLangInfo::GetInstance();
    SettingsComponents components;
    // The singleton takes both roles, so a changed locale setting reaches the same object whose
    // getters the tests read.
    components.langInfo = &info;
    components.langInfoHandler = &info;
    CSettings::SetComponents(components);
    ASSERT_TRUE(CSettings::Get().Initialize());
    CSettings::Get().SetLoaded();

    ADDON::SetAddonLookup(m_lookup);
    LangInfoServices services;
    LocalizedStringServices strings;
    // An id without its own case comes back as "#" and the number, which lets a test see which
    // string was asked for, such as "#416" for a region without a name. The three special ids are
    // format strings, needed because the option labels are built from them.
    strings.getLocalizedString = [](uint32_t id) -> std::string {
      switch (id)
      {
        case 20035:
          return "Regional (%s)%d%%"; // a stray conversion is kept as text
        case 20036:
          return "%s [%s]";
        case 12382:
          return "%s xx";
        default:
          return "#" + std::to_string(id);
      }
    };
    services.refreshWeather = [] { ++g_weatherRefreshes; };
    services.languageChanged = [] { ++g_languageChanges; };
    m_services.emplace(std::move(services));
    m_strings.emplace(std::move(strings));
    m_addonServices.emplace();
    // The table comes from the fake manager of this fixture, so an add-on added later by
    // AddLanguage is visible through the services already installed.
    m_addonServices->Update([this](AddonServices& table) { table = m_addonManager.Table(); });
    g_weatherRefreshes = 0;
    g_languageChanges = 0;
    info.SetDefaults();
  }

  // Undoes what would otherwise reach the next test in the same process. The global locale is
  // among it, because loading a language can replace it, as RegionInstallsItsLocale shows.
  void TearDown() override
  {
    CSettings::Get().Uninitialize();
    CSettings::SetComponents({});
    m_services.reset();
    m_strings.reset();
    m_addonServices.reset();
    CLangInfo::GetInstance().SetDefaults();
    ADDON::SetAddonLookup(nullptr);
    CLocalizeStrings::GetApplicationStrings().RemoveAll();
    std::locale::global(std::locale::classic());
    CLog::Close();
  }

  // A language add-on "resource.language.<code>" of that locale holding the
  // given langinfo.xml and one string, its extension holding `extension`;
  // as a resource add-on only when enabled.
  std::shared_ptr<ADDON::CAddonDescriptor> AddLanguage(const std::string& code,
                                                       const std::string& langinfo,
                                                       bool enabled = true,
                                                       const std::string& extension = "")
  {
    // Makes one language known in two places: the lookup, which finds the descriptor by id, and
    // the fake add-on manager, which decides whether its files can be read. The descriptor's
    // extension is parsed from real XML, so charsets and sort tokens passed in `extension` take
    // the same way as those of an installed add-on.
    auto addon = std::make_shared<ADDON::CAddonDescriptor>();
    addon->id = "resource.language." + code;
    addon->type = ADDON::ADDON_RESOURCE_LANGUAGE;
    addon->path = m_temp.Path(addon->id) + "/";
    CVRINTinyXML document;
    document.Parse("<addon id=\"" + addon->id +
                   "\"><extension point=\"mivo.resource.language\" locale=\"" + code + "\">" +
                   extension + "</extension></addon>");
    std::string error;
    const ADDON::PluginInfoPtr plugin = ADDON::CDescriptorIndexer::ReadDescriptor(
        document.RootElement(), addon->path, error);
    EXPECT_NE(plugin, nullptr) << error;
    // The pointer refers to the first extension but shares ownership of the whole plugin, so the
    // extension stays valid after the local plugin pointer is gone. The document above always
    // holds one extension, so front() has an element.
    if (plugin != nullptr)
      addon->extension = ADDON::PluginExtensionPtr(plugin, &plugin->extensions.front());
    m_temp.Write(addon->id + "/langinfo.xml", langinfo);
    m_temp.Write(addon->id + "/strings.po", "msgid \"\"\nmsgstr \"\"\n\nmsgctxt \"#1\"\n"
                                            "msgid \"One\"\nmsgstr \"\"\n");
    // The lookup gets the add-on whether or not it is enabled; only the record added to the
    // manager below carries that flag. A disabled language is therefore found by id and yet fails
    // to load.
    m_lookup->addons[addon->id] = addon;

    AddonRecord resource;
    resource.id = addon->id;
    resource.type = 23;
    resource.isResource = true;
    resource.path = addon->path;
    m_addonManager.Add(resource, enabled);
    return addon;
  }

  testsupport::CTempFolder m_temp{"pemtar-langinfo"};
  // The fixture keeps its own pointer to the lookup, so languages can still be added after SetUp
  // has handed it to the add-on code.
  const std::shared_ptr<CLanguageLookup> m_lookup = std::make_shared<CLanguageLookup>();
  std::optional<testsupport::CScopedServices<LangInfoServices>> m_services;
  std::optional<testsupport::CScopedServices<LocalizedStringServices>> m_strings;
  // Declared before the services that use its table, so it is destroyed after them.
  testsupport::CFakeAddonManager m_addonManager;
  std::optional<testsupport::CScopedServices<AddonServices>> m_addonServices;
};

// The four regions cover a complete name and locale, a missing name, an empty name and a missing
// locale. Values that a region leaves out or that are not known must come out as defaults and not
// as the values of the region before it.
TEST_F(LangInfoTest, ReadsEachRegionOfLangInfo)
{
  AddLanguage("en_test", R"(<language locale="en">
  <regions>
    <region name="Britain" locale="gb">
      <dateshort>DD/MM/YYYY</dateshort>
      <time>HH:mm:ss</time>
      <tempunit>C</tempunit>
    </region>
    <region locale="zz">
      <tempunit>Celsius</tempunit>
      <speedunit>MPS</speedunit>
      <time symbolAM="am"/>
      <timezone>Europe/London</timezone>
    </region>
    <region name="">
      <datelong>ignored</datelong>
    </region>
    <region name="Zed">
      <datelong>D MMMM YYYY</datelong>
      <time symbolAM="vm" symbolPM="nm">hh:mm</time>
      <tempunit>k</tempunit>
      <speedunit>knots</speedunit>
    </region>
  </regions>
</language>)");

  CLangInfo& info = CLangInfo::GetInstance();
  ASSERT_TRUE(info.Load("en_test"));
  EXPECT_EQ(info.GetLanguageCode(), "eng");

  std::vector<std::string> names;
  info.GetRegions(names);
  // The region without a name attribute is listed with the text of string 416, while the region
  // whose name is empty is left out altogether.
  EXPECT_EQ(names, (std::vector<std::string>{"Britain", "#416", "Zed"}));

  struct Expected
  {
    const char* name;
    const char* regionLocale;
    const char* longDate;
    const char* time;
    const char* am;
    const char* pm;
    const char* timeZone;
    int tempUnit;
    int speedUnit;
  };
  // Britain has no long date and gets the default one. The nameless region has an unknown locale
  // "zz", which gives an empty code, and a time element without text, which leaves the default
  // format and no AM symbol. For Zed, "k" gives unit 1, and the unknown speed "knots" gives 0.
  const Expected cases[] = {
      {"Britain", "gbr", "DDDD, D MMMM YYYY", "HH:mm:ss", "", "", "", 2, 0},
      {"N/A", "", "DDDD, D MMMM YYYY", "HH:mm:ss", "", "", "Europe/London", 2, 2},
      {"Zed", "", "D MMMM YYYY", "hh:mm", "vm", "nm", "", 1, 0},
  };
  for (const Expected& c : cases)
  {
    SCOPED_TRACE(c.name);
    // The nameless region is selected by its stored name "N/A", not by the localized text that
    // GetRegions lists for it.
    info.SetCurrentRegion(c.name);
    const CLangInfo::CRegion& region = info.GetCurrentRegion();
    EXPECT_EQ(region.m_strName, c.name);
    EXPECT_EQ(region.m_strLangLocaleName, "eng");
    EXPECT_EQ(region.m_strLangLocaleCodeTwoChar, "en");
    EXPECT_EQ(region.m_strRegionLocaleName, c.regionLocale);
    EXPECT_EQ(region.m_strDateFormatShort, "DD/MM/YYYY");
    EXPECT_EQ(region.m_strDateFormatLong, c.longDate);
    EXPECT_EQ(region.m_strTimeFormat, c.time);
    EXPECT_EQ(region.m_strMeridiemSymbols[CLangInfo::MeridiemSymbolAM], c.am);
    EXPECT_EQ(region.m_strMeridiemSymbols[CLangInfo::MeridiemSymbolPM], c.pm);
    EXPECT_EQ(region.m_strTimeZone, c.timeZone);
    EXPECT_EQ(region.m_tempUnit, c.tempUnit);
    EXPECT_EQ(region.m_speedUnit, c.speedUnit);
  }

  // Zed is current at this point, so getting Britain shows that an unknown name selects the first
  // region and does not keep the previous one.
  info.SetCurrentRegion("Nowhere");
  EXPECT_EQ(info.GetCurrentRegion().m_strName, "Britain");
}

// These documents have no usable region, so each successful load leaves the default region "N/A"
// carrying the codes taken from the language element.
TEST_F(LangInfoTest, LanguageLevelCodesAndFailures)
{
  struct Case
  {
    const char* document;
    bool loads;
    const char* langLocale;
    const char* twoLetter;
    const char* interfaceCode;
  };
  // "de" gives two different three-letter codes: "deu" for the locale name and "ger" for the
  // interface language. "ger" is kept as it is and shortened to "de". An unknown "xx" still loads,
  // with empty codes and the two-letter code "en", and a missing attribute gives the locale name
  // "English". A wrong root element or a document that is not closed fails.
  const Case cases[] = {
      {R"(<language locale="en"/>)", true, "eng", "en", "eng"},
      {R"(<language locale="de"/>)", true, "deu", "de", "ger"},
      {R"(<language locale="ger"/>)", true, "ger", "de", "ger"},
      {R"(<language locale="xx"/>)", true, "", "en", ""},
      {R"(<language/>)", true, "English", "en", ""},
      {R"(<regions><region name="A"/></regions>)", false, nullptr, nullptr, nullptr},
      {R"(<language><regions>)", false, nullptr, nullptr, nullptr},
  };
  CLangInfo& info = CLangInfo::GetInstance();
  int index = 0;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.document);
    // Every case gets its own id, case0, case1 and so on, so no load can pick up the add-on of an
    // earlier case.
    const std::string code = "case" + std::to_string(index++);
    AddLanguage(code, c.document);
    ASSERT_EQ(info.Load(code), c.loads);
    // The rows that fail hold null pointers for the codes, which must not be compared with
    // strings.
    if (!c.loads)
      continue;
    const CLangInfo::CRegion& region = info.GetCurrentRegion();
    EXPECT_EQ(region.m_strName, "N/A");
    EXPECT_EQ(region.m_strLangLocaleName, c.langLocale);
    EXPECT_EQ(region.m_strLangLocaleCodeTwoChar, c.twoLetter);
    EXPECT_EQ(info.GetLanguageCode(), c.interfaceCode);
  }

  EXPECT_FALSE(info.Load("unknown"));

  // The file is read through resource://: a language whose resource add-on
  // is disabled has nothing to read.
  AddLanguage("off", R"(<language locale="en"/>)", false);
  EXPECT_FALSE(info.Load("off"));
}

TEST_F(LangInfoTest, RegionalSettingsFollowTheCurrentRegion)
{
  // The charset and the sort tokens travel in the add-on's extension and not in langinfo.xml; both
  // are checked after the language is loaded.
  AddLanguage("de_de", kGerman, true,
              "<charsets><gui>ISO-8859-15</gui></charsets><sorttokens>"
              "<token separators=\" \">der</token><token separators=\" \">die</token>"
              "</sorttokens>");
  CSettings& settings = CSettings::Get();
  CLangInfo& info = CLangInfo::GetInstance();

  // Without regions nothing is re-applied.
  AddLanguage("plain", "<language locale=\"en\"/>");
  info.SetShortDateFormat("kept");
  ASSERT_TRUE(info.Load("plain"));
  EXPECT_EQ(info.GetShortDateFormat(), "kept");

  // The loaded language has no region called USA. The setting keeps the name nevertheless, and it
  // takes effect when the next language brings a matching region.
  ASSERT_TRUE(settings.SetString(CSettings::SETTING_LOCALE_COUNTRY, "USA"));
  // Starts as true, so the false expected below proves that SetLanguage writes the flag on success
  // as well.
  bool fallback = true;
  ASSERT_TRUE(info.SetLanguage(fallback, "resource.language.de_de", false));
  EXPECT_FALSE(fallback);
  // With false as the last argument the language is loaded without the services being told; the
  // same call with true raises the count in the next test.
  EXPECT_EQ(g_languageChanges, 0);
  // The region's format replaces "kept" because no explicit short date has been chosen in the
  // settings.
  EXPECT_EQ(info.GetShortDateFormat(), "MM/DD/YYYY");
  EXPECT_FALSE(info.Use24HourClock());
  EXPECT_EQ(info.GetTimeFormat(), "h:mm:ss xx");
  EXPECT_EQ(info.GetTemperatureUnit(), 0);
  EXPECT_EQ(info.GetSpeedUnit(), 6);
  EXPECT_EQ(CCharsetConverter::GetGuiCharset(), "ISO-8859-15");
  // The token "die" with a space as separator forms the prefix "die ", which is matched without
  // regard to case, so "Die Welle" sorts as "Welle".
  EXPECT_EQ(SortUtils::RemoveArticles("Die Welle"), "Welle");

  // Day and month are both below 10 and differ, so one date shows the order and the leading zeros:
  // 03/09/2024 in one region, 09.03.2024 in the other.
  const CDateTime date(2024, 3, 9, 15, 4, 5);
  EXPECT_EQ(date.GetAsLocalizedDate(), "03/09/2024");

  // Changing the country setting alone is enough: the region is switched and its formats applied
  // without loading the language again.
  ASSERT_TRUE(settings.SetString(CSettings::SETTING_LOCALE_COUNTRY, "Deutschland"));
  EXPECT_EQ(date.GetAsLocalizedDate(), "09.03.2024");
  EXPECT_EQ(info.GetLongDateFormat(), "DDDD, D. MMMM YYYY");
  EXPECT_TRUE(info.Use24HourClock());
  EXPECT_EQ(info.GetTimeFormat(), "H:mm:ss");
  EXPECT_EQ(info.GetTemperatureUnit(), 2);
  EXPECT_EQ(info.GetSpeedUnit(), 0);

  // An explicit value survives a change of region.
  ASSERT_TRUE(settings.SetString(CSettings::SETTING_LOCALE_SHORTDATEFORMAT, "YYYY-MM-DD"));
  ASSERT_TRUE(settings.SetString(CSettings::SETTING_LOCALE_COUNTRY, "USA"));
  EXPECT_EQ(info.GetShortDateFormat(), "YYYY-MM-DD");
  // Only the format that was set explicitly stays; the long date still follows the region back to
  // USA.
  EXPECT_EQ(info.GetLongDateFormat(), "DDDD, MMMM D, YYYY");

  // The clock choice rewrites the time format setting.
  ASSERT_TRUE(settings.SetString(CSettings::SETTING_LOCALE_USE24HOURCLOCK, "24hours"));
  EXPECT_TRUE(info.Use24HourClock());
  // The region's "h:mm:ss xx" has become "H:mm:ss": the hour letter is raised and the meridiem
  // mark is gone. The setting itself holds the new value, not just the language information.
  EXPECT_EQ(settings.GetString(CSettings::SETTING_LOCALE_TIMEFORMAT), "H:mm:ss");
  EXPECT_EQ(info.GetTimeFormat(), "H:mm:ss");

  // The language setting loads through the reaction, with the services told.
  ASSERT_TRUE(settings.SetString(CSettings::SETTING_LOCALE_LANGUAGE, "resource.language.de_de"));
  EXPECT_EQ(g_languageChanges, 1);
}

TEST_F(LangInfoTest, UnknownLanguageIsMatchedOrFallsBackToTheDefault)
{
  CSettings& settings = CSettings::Get();
  const std::string before = settings.GetString(CSettings::SETTING_LOCALE_LANGUAGE);
  bool fallback = false;
  // No language add-on is installed yet. The call still succeeds, reports the fallback through the
  // flag, and leaves both the setting and the services alone.
  EXPECT_TRUE(CLangInfo::GetInstance().SetLanguage(fallback, "klingon", true));
  EXPECT_TRUE(fallback);
  EXPECT_EQ(settings.GetString(CSettings::SETTING_LOCALE_LANGUAGE), before);
  EXPECT_EQ(g_languageChanges, 0);

  AddLanguage("de_de", kGerman)->name = "Deutsch";
  // The text is not an id but the add-on's display name in another case. The match is stored in
  // the setting as the id, so later starts no longer depend on the name.
  EXPECT_TRUE(CLangInfo::GetInstance().SetLanguage(fallback, "DEUTSCH", true));
  EXPECT_FALSE(fallback);
  EXPECT_EQ(settings.GetString(CSettings::SETTING_LOCALE_LANGUAGE), "resource.language.de_de");
  EXPECT_EQ(g_languageChanges, 1);
  EXPECT_EQ(CLangInfo::GetInstance().GetLanguageCode(), "ger");
}

// Builds a German locale inside the temporary folder, so the result does not depend on which
// locales the machine has installed. Without a usable localedef the test is skipped.
TEST_F(LangInfoTest, RegionInstallsItsLocale)
{
  const std::filesystem::path locales = m_temp / "locales";
  std::filesystem::create_directories(locales);
  const std::string command = "localedef -i de_DE -f UTF-8 '" + (locales / "de_DE.UTF-8").string() +
                              "' >/dev/null 2>&1";
  // localedef can return a non-zero status and still have written the locale, so only a missing
  // result together with that status skips the test.
  if (std::system(command.c_str()) != 0 && !std::filesystem::exists(locales / "de_DE.UTF-8"))
    GTEST_SKIP() << "localedef could not build de_DE.UTF-8";
  AddLanguage("de_de", kGerman);
  ASSERT_TRUE(CSettings::Get().SetString(CSettings::SETTING_LOCALE_COUNTRY, "Deutschland"));
  const char* oldLocpath = std::getenv("LOCPATH");
  // The old value is copied, because the pointer from getenv may no longer be valid once setenv
  // has changed the variable.
  const std::string saved = oldLocpath != nullptr ? oldLocpath : "";
  setenv("LOCPATH", locales.c_str(), 1);

  // The result is kept and asserted only after LOCPATH has been restored; an assertion inside the
  // block would leave the test early with the variable still changed.
  bool loaded = false;
  {
#if defined(__SANITIZE_ADDRESS__)
    // glibc keeps the search path it builds from LOCPATH.
    __lsan::ScopedDisabler glibcLocalePath;
#endif
    loaded = CLangInfo::GetInstance().Load("de_de");
  }
  if (oldLocpath != nullptr)
    setenv("LOCPATH", saved.c_str(), 1);
  else
    unsetenv("LOCPATH");
  ASSERT_TRUE(loaded);

  // German collation puts "ä" with "a"; code-point order puts it after "z".
  const std::wstring umlaut = L"\u00e4", bee = L"b";
  // The default-constructed locale is a copy of the global one that Load installed. The global
  // locale keeps the facet alive, so the reference outlasts the temporary.
  const auto& collate = std::use_facet<std::collate<wchar_t>>(std::locale());
  EXPECT_LT(collate.compare(umlaut.data(), umlaut.data() + 1, bee.data(), bee.data() + 1), 0);
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C") << "numbers keep the C locale";
  EXPECT_TRUE(
      std::use_facet<std::ctype<wchar_t>>(std::locale()).is(std::ctype_base::alpha, L'\u00e4'));
}

TEST_F(LangInfoTest, TimeFormatsAndClock)
{
  struct Prepared
  {
    const char* format;
    bool use24;
    const char* result;
  };
  // To 24 hours the hour letters are raised and the "xx" is dropped with the space before it. To
  // 12 hours they are lowered, but no meridiem mark is added. Surrounding spaces are trimmed, so "
  // hh:mm " gives "HH:mm".
  for (const Prepared& c :
       {Prepared{"h:mm:ss xx", true, "H:mm:ss"}, Prepared{"HH:mm:ss", false, "hh:mm:ss"},
        Prepared{" hh:mm ", true, "HH:mm"}})
    EXPECT_EQ(CLangInfo::PrepareTimeFormat(c.format, c.use24), c.result) << c.format;

  struct Clock
  {
    const char* value;
    bool use24;
  };
  CLangInfo& info = CLangInfo::GetInstance();
  // The setting may hold a keyword or a time format, where a capital H means 24 hours. The keyword
  // "12hours" counts only in lower case: "12HOURS" is not recognised as it and gives a 24-hour
  // clock. "regional" takes the clock of the current region, here the default one.
  for (const Clock& c : {Clock{"hh:mm", false}, Clock{"HH:mm", true}, Clock{"12hours", false},
                         Clock{"24hours", true}, Clock{"12HOURS", true}, Clock{"regional", true}})
  {
    info.Set24HourClock(c.value);
    EXPECT_EQ(info.Use24HourClock(), c.use24) << c.value;
  }
}

TEST_F(LangInfoTest, UnitsAndPreferredLanguages)
{
  // Keys are compared without regard to case, but they have to be the short keys: "Kelvin" is not
  // "k" and gives 2, the value for Celsius. An empty speed gives 0.
  EXPECT_EQ(TemperatureUnitFromString("RE"), 3);
  EXPECT_EQ(TemperatureUnitFromString("Kelvin"), 2);
  EXPECT_EQ(SpeedUnitFromString("BeauFort"), 8);
  EXPECT_EQ(SpeedUnitFromString(""), 0);

  CLangInfo& info = CLangInfo::GetInstance();
  // Setting the unit that is already in use must not refresh the weather. The next call picks a
  // unit that differs from the current one, whichever that is, and causes exactly one refresh.
  info.SetTemperatureUnit(info.GetTemperatureUnit());
  EXPECT_EQ(g_weatherRefreshes, 0);
  info.SetTemperatureUnit(info.GetTemperatureUnit() == 0 ? "k" : "f");
  EXPECT_EQ(g_weatherRefreshes, 1);

  struct Preferred
  {
    const char* value;
    const char* code;
  };
  // "original" and "default" are choices and not languages, in any case of letters, and give an
  // empty code, as does a text that names no language. A real language is turned into its
  // three-letter code, "de" into "ger".
  for (const Preferred& c : {Preferred{"Original", ""}, Preferred{"DEFAULT", ""},
                             Preferred{"de", "ger"}, Preferred{"q1", ""}})
  {
    info.SetAudioLanguage(c.value);
    EXPECT_EQ(info.GetAudioLanguage(), c.code) << c.value;
  }
  info.SetAudioLanguage("fr");
  EXPECT_EQ(info.GetDVDAudioLanguage(), "fr");
  info.SetSubtitleLanguage("original");
  // Unlike the audio language, an "original" subtitle choice answers with the interface language:
  // "eng" in general and the two-letter "en" for DVDs.
  EXPECT_EQ(info.GetSubtitleLanguage(), "eng");
  EXPECT_EQ(info.GetDVDSubtitleLanguage(), "en");
  info.SetSubtitleLanguage("");
}

TEST_F(LangInfoTest, LoadTokensAddsEachSeparator)
{
  CVRINTinyXML document;
  document.Parse(R"(<sorttokens><skip>no</skip><token>the</token><token separators="'">l</token>)"
                 R"(<token separators="">x</token><token/><other>a</other></sorttokens>)");
  std::set<std::string> tokens;
  CLangInfo::LoadTokens(document.RootElement(), tokens);
  // Without a separators attribute a token is stored once for each of space, dot and underscore.
  // The separator "'" gives "l'", and an empty attribute stores the bare "x". The empty token adds
  // nothing. The element before the first token is left out, while "other" after it is read like a
  // token.
  EXPECT_EQ(tokens, (std::set<std::string>{"the ", "the.", "the_", "l'", "x", "a ", "a.", "a_"}));

  std::set<std::string> none;
  CLangInfo::LoadTokens(nullptr, none);
  EXPECT_TRUE(none.empty());
}

TEST_F(LangInfoTest, OptionListsOfferTheRegionalChoices)
{
  CLangInfo& info = CLangInfo::GetInstance();
  CLangInfo::Options list;
  std::string current = "kept";
  // No language with regions is loaded yet, so there is nothing to offer, and the current value
  // must not be corrected against an empty list.
  CLangInfo::FillRegionOptions(nullptr, list, current, nullptr);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(current, "kept");

  // USA is chosen before the load, so the time formats further down start from a region with a
  // 12-hour clock.
  ASSERT_TRUE(CSettings::Get().SetString(CSettings::SETTING_LOCALE_COUNTRY, "USA"));
  AddLanguage("de_de", kGerman)->name = "German";
  ASSERT_TRUE(info.Load("de_de"));

  struct Case
  {
    CLangInfo::Options::size_type size;
    const char* current;
    const char* corrected;
  };
  using Filler = void (*)(const CSetting*, CLangInfo::Options&, std::string&, void*);
  // Each row gives the size of the list, the current value passed in and the value expected back.
  // Except in the region list, one entry of each is "regional", so 14 short dates are 13 fixed
  // formats and that entry. A value that is not offered is corrected to "regional", or to the
  // first region in the region list; an offered one is left alone.
  const std::pair<Filler, Case> cases[] = {
      {&CLangInfo::FillRegionOptions, {2, "Nowhere", "Deutschland"}},
      {&CLangInfo::FillShortDateFormatOptions, {14, "D-M-Y", "regional"}},
      {&CLangInfo::FillShortDateFormatOptions, {14, "DD.MM.YYYY", "DD.MM.YYYY"}},
      {&CLangInfo::FillLongDateFormatOptions, {16, "YYYY. MMMM. D", "YYYY. MMMM. D"}},
      {&CLangInfo::FillTemperatureUnitOptions, {9, "kelvin", "regional"}},
      {&CLangInfo::FillSpeedUnitOptions, {13, "fpf", "fpf"}},
      {&CLangInfo::Fill24HourClockFormatOptions, {3, "24hours", "24hours"}},
  };
  for (const auto& [fill, c] : cases)
  {
    SCOPED_TRACE(c.current);
    list.clear();
    current = c.current;
    fill(nullptr, list, current, nullptr);
    EXPECT_EQ(list.size(), c.size);
    EXPECT_EQ(current, c.corrected);
  }

  list.clear();
  CLangInfo::FillTemperatureUnitOptions(nullptr, list, current, nullptr);
  // The current unit is 0, whose name is string 20027 + 0. The "%s" takes that name, "%d" stays as
  // plain text and "%%" becomes one percent sign, which gives "Regional (#20027)%d%".
  EXPECT_EQ(list.front(), (CLangInfo::StringPair{"Regional (#20027)%d%", "regional"}));
  EXPECT_EQ(list.back(), (CLangInfo::StringPair{"#20034", "n"}));

  // The 12-hour region offers the meridiem forms; a 24-hour clock does not.
  list.clear();
  current = "hh:mm:ss";
  CLangInfo::FillTimeFormatOptions(nullptr, list, current, nullptr);
  EXPECT_EQ(list.size(), 5u);
  EXPECT_EQ(current, "hh:mm:ss");
  EXPECT_EQ(list.back().second, "hh:mm:ss xx");
  info.Set24HourClock("24hours");
  list.clear();
  CLangInfo::FillTimeFormatOptions(nullptr, list, current, nullptr);
  EXPECT_EQ(list.size(), 3u);
  // The value still holds "hh:mm:ss" from the fill before. That format is not offered with a
  // 24-hour clock, so it is corrected to "regional".
  EXPECT_EQ(current, "regional");

  list.clear();
  CLangInfo::FillAudioStreamLanguageOptions(nullptr, list, current, nullptr);
  ASSERT_GT(list.size(), 2u);
  EXPECT_EQ(list[0].second, "original");
  // The installed add-on has the name of a language that the list can also hold by itself; the two
  // must end up as a single entry.
  EXPECT_EQ(std::count(list.begin(), list.end(), CLangInfo::StringPair{"German", "German"}), 1);
}

} // namespace

// Every regional setting's shipped default is one of the choices its list
// offers with the shipped language, so the first start shows the region
// the default names (a default matching no region falls back to 12-hour
// time for British English).
TEST_F(LangInfoTest, ShippedDefaultsAreAmongTheShippedLanguagesChoices)
{
  std::ifstream shipped(std::string(PEMTAR_DATA_DIR) +
                        "/addons/resource.language.en_gb/langinfo.xml");
  std::stringstream text;
  text << shipped.rdbuf();
  // A file that cannot be opened leaves the stream empty, so this check stops the test before an
  // empty document is used.
  ASSERT_FALSE(text.str().empty());
  AddLanguage("en_gb", text.str())->name = "English";
  CLangInfo& info = CLangInfo::GetInstance();
  ASSERT_TRUE(info.Load("en_gb"));

  using Filler = void (*)(const CSetting*, CLangInfo::Options&, std::string&, void*);
  const std::pair<const char*, Filler> lists[] = {
      {CSettings::SETTING_LOCALE_COUNTRY, &CLangInfo::FillRegionOptions},
      {CSettings::SETTING_LOCALE_SHORTDATEFORMAT, &CLangInfo::FillShortDateFormatOptions},
      {CSettings::SETTING_LOCALE_LONGDATEFORMAT, &CLangInfo::FillLongDateFormatOptions},
      {CSettings::SETTING_LOCALE_TIMEFORMAT, &CLangInfo::FillTimeFormatOptions},
      {CSettings::SETTING_LOCALE_USE24HOURCLOCK, &CLangInfo::Fill24HourClockFormatOptions},
      {CSettings::SETTING_LOCALE_TEMPERATUREUNIT, &CLangInfo::FillTemperatureUnitOptions},
      {CSettings::SETTING_LOCALE_SPEEDUNIT, &CLangInfo::FillSpeedUnitOptions},
      {CSettings::SETTING_LOCALE_AUDIOLANGUAGE, &CLangInfo::FillAudioStreamLanguageOptions},
      {CSettings::SETTING_LOCALE_SUBTITLELANGUAGE, &CLangInfo::FillSubtitleStreamLanguageOptions},
  };
  for (const auto& [id, fill] : lists)
  {
    SCOPED_TRACE(id);
    // All the ids above belong to string settings, which the cast relies on. A missing setting
    // stays null through the cast and is caught by the next line.
    const auto* setting = static_cast<CSettingString*>(CSettings::Get().GetSetting(id));
    ASSERT_NE(setting, nullptr);
    CLangInfo::Options options;
    std::string current = setting->GetDefault();
    fill(setting, options, current, nullptr);
    // Compared with the default itself and not with `current`, because a filler replaces a value
    // it does not offer and would so hide a wrong default.
    const bool offered = std::any_of(options.begin(), options.end(), [&](const auto& option) {
      return option.second == setting->GetDefault();
    });
    EXPECT_TRUE(offered) << setting->GetDefault();
  }
  EXPECT_EQ(info.GetTimeFormat(), "H:mm:ss"); // 24-hour
}

// Each fixed entry of the date format lists shows today in its own format.
TEST_F(LangInfoTest, EachDateFormatEntryShowsTodayInThatFormat)
{
  using Filler = void (*)(const CSetting*, CLangInfo::Options&, std::string&, void*);
  for (const Filler fill :
       {&CLangInfo::FillShortDateFormatOptions, &CLangInfo::FillLongDateFormatOptions})
  {
    CLangInfo::Options options;
    std::string current = "regional";
    fill(nullptr, options, current, nullptr);
    ASSERT_GT(options.size(), 2u);
    const CDateTime today = CDateTime::GetCurrentDateTime();
    // Starts at 1, because entry 0 is the regional one, whose label is not just the formatted
    // date.
    for (size_t i = 1; i < options.size(); ++i)
    {
      const auto& [label, format] = options[i];
      EXPECT_EQ(label, today.GetAsLocalizedDate(format)) << format;
    }
  }
}

// In the shipped English, the regional entry of each format and unit list
// reads differently from the fixed entry it equals, so the user can tell
// which one the setting holds.
TEST_F(LangInfoTest, TheRegionalEntryStandsApartInTheShippedLanguage)
{
  std::ifstream shipped(std::string(PEMTAR_DATA_DIR) +
                        "/addons/resource.language.en_gb/langinfo.xml");
  std::stringstream text;
  text << shipped.rdbuf();
  AddLanguage("en_gb", text.str())->name = "English";
  ASSERT_TRUE(CLangInfo::GetInstance().Load("en_gb"));
  LocalizedStringServices english;
  // The fixture's "#" texts would say nothing about the real labels, so the shipped English texts
  // take their place before the lists are filled.
  english.getLocalizedString = [](uint32_t id) { return testsupport::ShippedEnglish(id); };
  m_strings.reset();
  m_strings.emplace(std::move(english));

  using Filler = void (*)(const CSetting*, CLangInfo::Options&, std::string&, void*);
  const std::pair<const char*, Filler> lists[] = {
      {"short date", &CLangInfo::FillShortDateFormatOptions},
      {"long date", &CLangInfo::FillLongDateFormatOptions},
      {"time", &CLangInfo::FillTimeFormatOptions},
      {"clock", &CLangInfo::Fill24HourClockFormatOptions},
      {"temperature", &CLangInfo::FillTemperatureUnitOptions},
      {"speed", &CLangInfo::FillSpeedUnitOptions},
  };
  for (const auto& [name, fill] : lists)
  {
    SCOPED_TRACE(name);
    CLangInfo::Options options;
    std::string current = "regional";
    fill(nullptr, options, current, nullptr);
    ASSERT_GT(options.size(), 1u);
    // The comparison below relies on the regional entry being the first, so its place is checked
    // before its label is compared with all the others.
    EXPECT_EQ(options.front().second, "regional");
    for (size_t i = 1; i < options.size(); ++i)
      EXPECT_NE(options[i].first, options.front().first) << options[i].second;
  }
}
