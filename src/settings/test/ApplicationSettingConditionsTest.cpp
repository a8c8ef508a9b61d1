#include "settings/ApplicationSettingConditions.h"

#include "core/TextUtils.h"
#include "settings/ApplicationSettingConditionsServices.h"
#include "settings/lib/Setting.h"
#include "settings/lib/SettingAddon.h"
#include "settings/lib/SettingsManager.h"
#include "settings/lib/test/DefinitionTestSupport.h"
#include "testsupport/NumberedStrings.h"
#include "testsupport/ScopedServices.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace definition_test;

namespace
{

// A running application as the conditions see it.
class HostDouble
{
public:
  bool IsStandalone() const { return standalone; }
  bool HasAudioEngine() const { return audioEngine; }
  bool AudioEngineSupportsQualityLevel(int level) const { return qualityLevels.count(level) > 0; }
  bool AudioEngineIsSettingVisible(const std::string& settingId) const
  {
    return visibleAESettings.count(settingId) > 0;
  }
  bool IsMasterLockUnlocked(bool prompt) const
  {
    prompts.push_back(prompt);
    return masterLockUnlocked;
  }
  bool IsMasterUser() const { return masterUser; }
  bool CheckParentalPIN(const std::string& heading) const
  {
    headings.push_back(heading);
    return parentalPin;
  }
  std::size_t GetNumberOfPeripherals() const { return peripherals; }
  bool IsFullScreen() const { return fullScreen; }
  CSettingConditionsProfile GetCurrentProfile() const { return profile; }
  bool GetEnabledAddon(const std::string& addonId, int addonType, bool& hasSettings) const
  {
    if (addonId != addonIdPresent || addonType != addonTypePresent)
      return false;
    hasSettings = addonHasSettings;
    return true;
  }
  bool SkinHasFile(const std::string& skinId, const std::string& fileName) const
  {
    return skinId == addonIdPresent && fileName == skinFile;
  }
  bool IsCodecOptionAllowed(const std::string& settingId) const
  {
    return allowedCodecOptions.count(settingId) > 0;
  }

  bool standalone = false;
  bool audioEngine = false;
  std::set<int> qualityLevels;
  std::set<std::string> visibleAESettings;
  bool masterLockUnlocked = false;
  mutable std::vector<bool> prompts;
  bool masterUser = false;
  bool parentalPin = false;
  mutable std::vector<std::string> headings;
  std::size_t peripherals = 0;
  bool fullScreen = false;
  CSettingConditionsProfile profile;
  std::string addonIdPresent;
  int addonTypePresent = 0;
  bool addonHasSettings = false;
  std::string skinFile;
  std::set<std::string> allowedCodecOptions;
};

// Answers the conditions' slots from a host for its lifetime.
class ScopedHost
{
public:
  explicit ScopedHost(const HostDouble* host) : m_services(Table(*host)) {}

private:
  static ApplicationSettingConditionsServices Table(const HostDouble& host)
  {
    ApplicationSettingConditionsServices t;
    const HostDouble* h = &host;
    t.isStandalone = [h] { return h->IsStandalone(); };
    t.hasAudioEngine = [h] { return h->HasAudioEngine(); };
    t.audioEngineSupportsQualityLevel = [h](int level) {
      return h->AudioEngineSupportsQualityLevel(level);
    };
    t.audioEngineIsSettingVisible = [h](const std::string& id) {
      return h->AudioEngineIsSettingVisible(id);
    };
    t.isMasterLockUnlocked = [h](bool prompt) { return h->IsMasterLockUnlocked(prompt); };
    t.isMasterUser = [h] { return h->IsMasterUser(); };
    t.checkParentalPIN = [h](const std::string& heading) { return h->CheckParentalPIN(heading); };
    t.getNumberOfPeripherals = [h] { return h->GetNumberOfPeripherals(); };
    t.isFullScreen = [h] { return h->IsFullScreen(); };
    t.getCurrentProfile = [h] { return std::optional(h->GetCurrentProfile()); };
    t.getEnabledAddon = [h](const std::string& id, int type, bool& hasSettings) {
      return h->GetEnabledAddon(id, type, hasSettings);
    };
    t.skinHasFile = [h](const std::string& id, const std::string& file) {
      return h->SkinHasFile(id, file);
    };
    t.isCodecOptionAllowed = [h](const std::string& id) { return h->IsCodecOptionAllowed(id); };
    return t;
  }

  testsupport::CScopedServices<ApplicationSettingConditionsServices> m_services;
  testsupport::CScopedServices<LocalizedStringServices> m_strings{
      testsupport::NumberedStrings("string ")};
};

// A settings tree with the application's conditions, registered the way the
// application settings object does it.
class ConditionsFixture : public ::testing::Test
{
protected:
  void SetUp() override
  {
    CApplicationSettingConditions::Initialize();
    for (const auto& name : CApplicationSettingConditions::GetSimpleConditions())
      manager.AddCondition(name);
    for (const auto& [name, check] : CApplicationSettingConditions::GetComplexConditions())
      manager.AddCondition(name, check);
  }

  bool Check(const std::string& name, const std::string& value = "",
             const CSetting* setting = nullptr) const
  {
    return manager.GetConditions().Check(name, value, setting);
  }

  CSettingsManager manager;
  HostDouble host;
  ScopedHost scoped{&host};
};

} // namespace

TEST(ApplicationSettingConditionsTest, InitializeFillsOnce)
{
  HostDouble host;
  host.standalone = true;
  host.audioEngine = true;
  host.qualityLevels = {20, 50};
  ScopedHost scoped(&host);

  // The collections are process-wide: the host only counts when this is the
  // first initialisation of the test run.
  const bool first = CApplicationSettingConditions::GetSimpleConditions().empty();
  CApplicationSettingConditions::Initialize();
  const auto simple = CApplicationSettingConditions::GetSimpleConditions();
  const auto complex = CApplicationSettingConditions::GetComplexConditions();

  for (const char* name :
       {"true", "has_upnp", "has_airplay", "has_event_server", "has_sdl_joystick", "has_web_server",
        "has_zeroconf", "has_dx", "hasdxva2"})
    EXPECT_EQ(1u, simple.count(name)) << name;
  if (first)
  {
    EXPECT_EQ(11u, simple.size());
    EXPECT_EQ(1u, simple.count("isstandalone"));
    EXPECT_EQ(1u, simple.count("has_ae_quality_levels"));
  }
  EXPECT_EQ(22u, complex.size());
  for (const auto& [name, check] : complex)
  {
    EXPECT_NE(nullptr, check) << name;
    std::string lower = name;
    TextUtils::ToLower(lower);
    EXPECT_EQ(lower, name);
  }

  HostDouble other;
  ScopedHost otherScoped(&other);
  CApplicationSettingConditions::Initialize();
  EXPECT_EQ(simple, CApplicationSettingConditions::GetSimpleConditions());
  EXPECT_EQ(complex, CApplicationSettingConditions::GetComplexConditions());
}

TEST_F(ConditionsFixture, DefinesAnswerIsDefined)
{
  EXPECT_TRUE(Check("isdefined", "has_upnp"));
  EXPECT_TRUE(Check("IsDefined", "HAS_UPNP"));
  EXPECT_FALSE(Check("isdefined", "has_something_else"));
}

TEST_F(ConditionsFixture, ProfileFlags)
{
  struct Case
  {
    const char* name;
    bool CSettingConditionsProfile::*flag;
  };
  using P = CSettingConditionsProfile;
  const Case cases[] = {
      {"profilecanwritedatabase", &P::canWriteDatabases},
      {"profilecanwritesources", &P::canWriteSources},
      {"profilehasaddons", &P::hasAddons},
      {"profilehasdatabase", &P::hasDatabases},
      {"profilehassources", &P::hasSources},
      {"ProfileHasAddonManagerLocked", &P::lockAddonManager},
      {"profilehasfileslocked", &P::lockFiles},
      {"profilehasmusiclocked", &P::lockMusic},
      {"profilehaspictureslocked", &P::lockPictures},
      {"profilehasprogramslocked", &P::lockPrograms},
      {"profilehasvideoslocked", &P::lockVideo},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    host.profile = CSettingConditionsProfile();
    host.profile.hasAddons = false;
    EXPECT_FALSE(Check(c.name));
    host.profile.*c.flag = true;
    EXPECT_TRUE(Check(c.name));
  }
  EXPECT_TRUE(CSettingConditionsProfile().hasAddons);
}

TEST_F(ConditionsFixture, ProfileSettingsLockLevel)
{
  struct Case
  {
    const char* value;
    int profileLevel;
    bool result;
  };
  const Case cases[] = {
      {"standard", 0, false}, {"standard", 1, false}, {"standard", 2, true},  {"Standard", 3, true},
      {"standard", 4, true},  {"none", 0, true},      {"advanced", 2, false}, {"ADVANCED", 3, true},
      {"expert", 3, false},   {"expert", 4, true},    {"basic", 0, false},    {"", 1, true},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(std::string(c.value) + " at " + std::to_string(c.profileLevel));
    host.profile.settingsLockLevel = c.profileLevel;
    EXPECT_EQ(c.result, Check("profilehassettingslocked", c.value));
  }
}

TEST_F(ConditionsFixture, ProfileLockMode)
{
  struct Case
  {
    const char* value;
    int lockMode;
    bool result;
  };
  const Case cases[] = {
      {"0x1", 1, true},   {"1", 1, true},
      {"1a", 1, false},   {"010", 8, true},
      {"010", 10, false}, {"0", 0, true},
      {"", 0, false},     {"2 ", 2, false},
      {"-1", 0, false},   {"99999999999999999999", 0, false},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.value);
    host.profile.lockMode = c.lockMode;
    EXPECT_EQ(c.result, Check("profilelockmode", c.value));
  }
}

TEST_F(ConditionsFixture, ApplicationState)
{
  EXPECT_FALSE(Check("hasperipherals"));
  host.peripherals = 2;
  EXPECT_TRUE(Check("hasperipherals"));

  EXPECT_FALSE(Check("isfullscreen"));
  host.fullScreen = true;
  EXPECT_TRUE(Check("IsFullScreen"));

  EXPECT_FALSE(Check("ismasteruser"));
  host.masterUser = true;
  EXPECT_TRUE(Check("ismasteruser"));

  host.masterLockUnlocked = true;
  EXPECT_TRUE(Check("checkmasterlock", "TRUE"));
  EXPECT_TRUE(Check("checkmasterlock", "false"));
  EXPECT_TRUE(Check("checkmasterlock", ""));
  EXPECT_EQ((std::vector<bool>{true, false, false}), host.prompts);

  EXPECT_FALSE(Check("checkpvrparentalpin"));
  host.parentalPin = true;
  EXPECT_TRUE(Check("checkpvrparentalpin"));
  EXPECT_EQ((std::vector<std::string>{"string 19262", "string 19262"}), host.headings);
}

TEST_F(ConditionsFixture, SettingScopedChecks)
{
  CSettingString setting("videoplayer.somecodec", 0, "x", &manager);
  host.audioEngine = true;
  host.visibleAESettings = {"audiooutput.passthrough"};
  host.allowedCodecOptions = {"videoplayer.somecodec"};

  EXPECT_TRUE(Check("aesettingvisible", "audiooutput.passthrough", &setting));
  EXPECT_FALSE(Check("aesettingvisible", "audiooutput.passthrough"));
  EXPECT_FALSE(Check("aesettingvisible", "", &setting));
  EXPECT_FALSE(Check("aesettingvisible", "audiooutput.other", &setting));
  host.audioEngine = false;
  EXPECT_FALSE(Check("aesettingvisible", "audiooutput.passthrough", &setting));

  EXPECT_TRUE(Check("codecoptionvisible", "yes", &setting));
  EXPECT_FALSE(Check("codecoptionvisible", "", &setting));
  EXPECT_FALSE(Check("codecoptionvisible", "yes"));
  CSettingString other("videoplayer.othercodec", 0, "x", &manager);
  EXPECT_FALSE(Check("codecoptionvisible", "yes", &other));
}

TEST_F(ConditionsFixture, AddonHasSettings)
{
  CSettingAddon skin("lookandfeel.skin", &manager);
  skin.SetDefault("skin.one");
  skin.SetAddonType(2);
  CSettingAddon weather("weather.addon", &manager);
  weather.SetDefault("weather.one");
  weather.SetAddonType(6);
  CSettingString plain("a.plain", 0, "skin.one", &manager);

  struct Case
  {
    const char* name;
    const CSetting* setting;
    std::string presentId;
    int presentType;
    bool hasSettings;
    std::string skinFile;
    bool result;
  };
  const Case cases[] = {
      {"skin with its settings file", &skin, "skin.one", 2, false, "SkinSettings.xml", true},
      {"skin without the file", &skin, "skin.one", 2, true, "Other.xml", false},
      {"add-on with settings", &weather, "weather.one", 6, true, "", true},
      {"add-on without settings", &weather, "weather.one", 6, false, "", false},
      {"add-on of another type", &weather, "weather.one", 5, true, "", false},
      {"no such add-on", &weather, "weather.two", 6, true, "", false},
      {"string setting", &plain, "skin.one", 2, true, "SkinSettings.xml", false},
      {"no setting", nullptr, "skin.one", 2, true, "SkinSettings.xml", false},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    host.addonIdPresent = c.presentId;
    host.addonTypePresent = c.presentType;
    host.addonHasSettings = c.hasSettings;
    host.skinFile = c.skinFile;
    EXPECT_EQ(c.result, Check("addonhassettings", "", c.setting));
  }
}

TEST_F(ConditionsFixture, TrueTypeSubtitles)
{
  Xml xml("<settings><section id=\"subtitles\"><category id=\"c\"><group id=\"1\">"
          "<setting id=\"subtitles.font\" type=\"string\"><level>4</level>"
          "<default>arial.ttf</default></setting>"
          "<setting id=\"subtitles.style\" type=\"string\"><level>4</level>"
          "<default>bold</default></setting>"
          "</group></category></section></settings>");
  ASSERT_TRUE(manager.Initialize(xml.Root()));
  manager.SetInitialized();
  const CSetting* style = manager.GetSetting("subtitles.style");
  ASSERT_NE(nullptr, style);

  struct Case
  {
    const char* font;
    bool result;
  };
  const Case cases[] = {
      {"arial.ttf", true},
      {"Arial.TTF", true},
      {"teletext.otf", false},
      {"ttf", false},
      {"special://home/media/Fonts/a.ttf", true},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.font);
    ASSERT_TRUE(manager.SetString("subtitles.font", c.font));
    EXPECT_EQ(c.result, Check("isusingttfsubtitles", "", style));
  }
}

TEST(ApplicationSettingConditionsTest, WithoutHostEveryCheckIsFalse)
{
  CApplicationSettingConditions::Initialize();
  testsupport::CScopedServices<ApplicationSettingConditionsServices> empty;
  CSettingAddon addon("a.addon");
  for (const auto& [name, check] : CApplicationSettingConditions::GetComplexConditions())
  {
    if (name == "isusingttfsubtitles")
      continue;
    EXPECT_FALSE(check(name, "0", &addon, nullptr)) << name;
  }
}
