#include "settings/Settings.h"
#include "core/VRINTinyXML.h"
#include "core/Variant.h"
#include "settings/AdvancedSettings.h"
#include "settings/DisplaySettings.h"
#include "settings/MediaSettings.h"
#include "settings/MediaSettingsServices.h"
#include "settings/SettingUtils.h"
#include "settings/lib/SettingAddon.h"
#include "settings/lib/SettingAddonServices.h"
#include "settings/lib/SettingList.h"
#include "settings/lib/SettingsManager.h"
#include "settings/test/SettingsFilesTestSupport.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedBuiltins.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace
{

// The add-on system is not part of this library; any extension point names a type here.
int AnyAddonType(const std::string& extensionPoint)
{
  return extensionPoint.empty() ? 0 : 1;
}

// prefix "." name, both lower-case letters and digits.
bool IsKeyForm(const std::string& key)
{
  const size_t dot = key.find('.');
  // Needs a dot with something on both sides: ".a", "a." and "a" all fail here.
  if (dot == std::string::npos || dot == 0 || dot + 1 == key.size())
    return false;
  for (size_t i = 0; i < key.size(); ++i)
  {
    const char c = key[i];
    // Only the first dot is exempt, so a second one fails as a bad character: "a.b.c" is refused
    // at index 3.
    if (i != dot && !((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
      return false;
  }
  return true;
}

// Lets a test own settings objects apart from the CSettings::Get() instance, so one test can
// start, drop and start again as a restart would.
class TestSettings : public CSettings
{
public:
  TestSettings() = default;
};

// Answers the save question from allowSave and counts the loaded notices, so a test can veto a
// save and see how often loading was reported.
class RecordingHandler : public ISettingsHandler
{
public:
  bool OnSettingsSaving() const override { return allowSave; }
  void OnSettingsLoaded() override { ++loaded; }

  bool allowSave = true;
  int loaded = 0;
};

void CharsetsFiller(const CSetting*, StringSettingOptions& list, std::string&, void*)
{
  list.emplace_back("UTF-8", "UTF-8");
}

class SettingsTest : public settingstest::SpecialRootsTest
{
protected:
  void SetUp() override
  {
    // The base has to run first: it creates the folder that Path() points into.
    SpecialRootsTest::SetUp();
    // A link rather than a copy, so a test can swap the definitions by removing the link without
    // touching the shipped folder.
    std::filesystem::create_directory_symlink(std::filesystem::path(PEMTAR_DATA_DIR) / "settings",
                                              Path("vrin/system/settings"));
    m_addonTypes.Update([](SettingAddonServices& t) { t.translateAddonType = AnyAddonType; });
    CSettings::SetComponents({});
  }

  void TearDown() override
  {
    // Components are static and may hold a pointer to a handler local to the test body, so they
    // are cleared before the next test starts.
    CSettings::SetComponents({});
    SpecialRootsTest::TearDown();
  }

  // Brings an object through the start order. The checks are EXPECT because ASSERT needs a
  // function returning void; a failed step is reported and the object is still returned.
  std::unique_ptr<TestSettings> Started(bool setLoaded = true)
  {
    auto settings = std::make_unique<TestSettings>();
    EXPECT_TRUE(settings->Initialize());
    EXPECT_TRUE(settings->Load());
    // Passing false stops between Load and SetLoaded, the state in which expert values are
    // applied.
    if (setLoaded)
      settings->SetLoaded();
    return settings;
  }

  std::string SettingsFile() const { return Path("master/guisettings.xml"); }

  testsupport::CScopedServices<SettingAddonServices> m_addonTypes;
};

TEST_F(SettingsTest, ShippedDefinitionsHoldEveryKey)
{
  TestSettings settings;
  CaptureLog();
  // The notices about fillers that are still awaited are written at debug level, so the level is
  // raised for Initialize alone.
  CLog::SetLogLevel(LOG_LEVEL_DEBUG);
  ASSERT_TRUE(settings.Initialize());
  CLog::SetLogLevel(LOG_LEVEL_NORMAL);
  const std::string log = LogText();
  EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
  EXPECT_EQ(log.find("FATAL"), std::string::npos) << log;
  // Only the fillers of components not installed here may be missing; those
  // whose owner is not built yet are expected and say so at debug level.
  for (const char* absent : {"languagenames", "audiocdactions", "rendermethods"})
    EXPECT_NE(log.find("unknown options filler \"" + std::string(absent) + "\""), std::string::npos)
        << log;
  for (const char* waiting : {"pvrrecordmargins"})
  {
    // The two messages differ only in their start: the one with "unknown" must be absent and the
    // plain debug notice present.
    EXPECT_EQ(log.find("unknown options filler \"" + std::string(waiting) + "\""),
              std::string::npos)
        << waiting;
    EXPECT_NE(log.find("options filler \"" + std::string(waiting) + "\" of"), std::string::npos)
        << waiting;
  }
  // The settings library answers the character sets itself.
  EXPECT_EQ(log.find("\"charsets\""), std::string::npos) << log;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);)
  {
    if (line.find("WARNING") != std::string::npos)
    {
      // Any warning other than a missing filler fails the test, so a new complaint about the
      // definitions shows up here.
      EXPECT_NE(line.find("unknown options filler"), std::string::npos) << line;
    }
  }
  // Initialising an object that is already initialised is refused.
  EXPECT_FALSE(settings.Initialize());

  std::set<std::string> unique;
  for (const std::string& key : CSettings::GetSettingKeys())
  {
    EXPECT_TRUE(IsKeyForm(key)) << key;
    EXPECT_TRUE(unique.insert(key).second) << key;
    EXPECT_NE(settings.GetSetting(key), nullptr) << key;
  }
  // Adding or removing a key changes this number; the set keeps a key listed twice from hiding a
  // missing one.
  EXPECT_EQ(unique.size(), 317u);

  // Runs one past both ends. Index 8 is a gap in the numbering, so -1, 8 and 10 must give an empty
  // name and the other nine a section that exists.
  for (int index = -1; index <= 10; ++index)
  {
    const std::string section = CSettings::GetCategorySection(index);
    const bool expected = index >= 0 && index <= 9 && index != 8;
    EXPECT_EQ(!section.empty(), expected) << index;
    if (expected)
    {
      EXPECT_NE(settings.GetSection(section), nullptr) << section;
    }
  }
  EXPECT_EQ(CSettings::GetCategorySection(9), "pvr");
  EXPECT_EQ(settings.GetSection(""), nullptr);
  EXPECT_EQ(settings.GetSetting(""), nullptr);

  // Changed before any value is loaded.
  auto* visualisation = dynamic_cast<CSettingString*>(
      settings.GetSetting(CSettings::SETTING_MUSICPLAYER_VISUALISATION));
  ASSERT_NE(visualisation, nullptr);
  EXPECT_EQ(visualisation->GetDefault(), "visualization.milkdrop");
  EXPECT_EQ(settings.GetInt(CSettings::SETTING_POWERMANAGEMENT_SHUTDOWNSTATE), 0);

  settings.Uninitialize();
  // The repeated call must do no harm, and the lookup afterwards finds nothing because the
  // definitions are gone.
  settings.Uninitialize();
  EXPECT_EQ(settings.GetSetting(CSettings::SETTING_LOOKANDFEEL_SKIN), nullptr);
}

// A choice whose options lack its default cannot be reset, and an option read
// without its label or value is dropped without a word.
TEST_F(SettingsTest, ShippedChoicesOfferTheirDefaultOnce)
{
  TestSettings settings;
  ASSERT_TRUE(settings.Initialize());
  // Counts the options in the raw text, to be compared with those that survive parsing. The space
  // after the tag name keeps "<options>" out of the count.
  const size_t written = testsupport::CountOf(
      testsupport::ReadFile(std::filesystem::path(PEMTAR_DATA_DIR) / "settings/settings.xml"),
      "<option ");

  size_t read = 0;
  for (const std::string& key : CSettings::GetSettingKeys())
  {
    const auto* setting = dynamic_cast<const CSettingInt*>(settings.GetSetting(key));
    // The cast gives null for settings that are not integers; integer settings without a static
    // option list are skipped too.
    if (setting == nullptr || setting->GetOptionsType() != SettingOptionsTypeStatic)
      continue;
    std::set<int> values;
    for (const auto& [label, value] : setting->GetTranslatableOptions())
    {
      // The insert fails on a repeated value, so two labels for one number are caught.
      EXPECT_TRUE(values.insert(value).second) << key << " offers " << value << " twice";
      ++read;
    }
    EXPECT_EQ(values.count(setting->GetDefault()), 1u) << key;
    EXPECT_TRUE(setting->CheckValidity(setting->GetDefault())) << key;
  }
  // Without this the comparison below would also pass as 0 against 0.
  EXPECT_GT(read, 0u);
  EXPECT_EQ(read, written);
  settings.Uninitialize();
}

TEST_F(SettingsTest, StandaloneShutsDownByDefault)
{
  CAdvancedSettings::GetInstance().SetStandalone(true);
  TestSettings settings;
  const bool initialized = settings.Initialize();
  // The flag sits on a process-wide instance, so it is put back before the ASSERT, which would
  // leave the test early and carry it into later ones.
  CAdvancedSettings::GetInstance().SetStandalone(false);
  ASSERT_TRUE(initialized);
  // The same setting is 0 in ShippedDefinitionsHoldEveryKey, where the flag is not set.
  EXPECT_EQ(settings.GetInt(CSettings::SETTING_POWERMANAGEMENT_SHUTDOWNSTATE), 1);
}

TEST_F(SettingsTest, MissingDefinitionsFailInitialize)
{
  std::filesystem::remove(Path("vrin/system/settings"));
  TestSettings settings;
  EXPECT_FALSE(settings.Initialize());
  EXPECT_FALSE(settings.IsInitialized());
}

TEST_F(SettingsTest, PlatformDefinitionsAreOptional)
{
  std::filesystem::remove(Path("vrin/system/settings"));
  // A real folder takes the place of the link, holding only the common definitions and none of the
  // platform files.
  std::filesystem::create_directories(Path("vrin/system/settings"));
  std::filesystem::copy_file(std::filesystem::path(PEMTAR_DATA_DIR) / "settings/settings.xml",
                             Path("vrin/system/settings/settings.xml"));
  {
    TestSettings settings;
    CaptureLog();
    ASSERT_TRUE(settings.Initialize());
    EXPECT_EQ(LogText().find("FATAL"), std::string::npos);
    // Null because this key comes from a platform file and not from settings.xml.
    EXPECT_EQ(settings.GetSetting(CSettings::SETTING_VIDEOSCREEN_FAKEFULLSCREEN), nullptr);
  }

  // A platform file that breaks off in the middle of a tag costs a log message, but the common
  // definitions still load.
  Write("vrin/system/settings/win32.xml", "<settings><section id=");
  TestSettings settings;
  CaptureLog();
  ASSERT_TRUE(settings.Initialize());
  EXPECT_NE(LogText().find("Unable to load win32-specific settings definitions"),
            std::string::npos);
  EXPECT_NE(settings.GetSetting(CSettings::SETTING_VIDEOPLAYER_SEEKDELAY), nullptr);
}

TEST_F(SettingsTest, ChangedValuesSurviveARestart)
{
  {
    auto settings = Started();
    // Nothing has been saved yet: the first start itself writes the file.
    ASSERT_TRUE(std::filesystem::exists(SettingsFile()));
    EXPECT_EQ(settings->GetInt(CSettings::SETTING_VIDEOPLAYER_SEEKDELAY), 750);
    EXPECT_TRUE(settings->SetInt(CSettings::SETTING_VIDEOPLAYER_SEEKDELAY, 1500));
    EXPECT_TRUE(settings->SetString(CSettings::SETTING_SERVICES_WEBSERVERPASSWORD, "s3cret"));
    EXPECT_TRUE(settings->SetBool(CSettings::SETTING_INPUT_ENABLEMOUSE, false));
    // The video defaults belong to the CMediaSettings singleton, not to this object, yet they
    // travel in the same file.
    CVideoSettings video = CMediaSettings::Get().GetDefaultVideoSettings();
    video.zoomAmount = 1.5f;
    CMediaSettings::Get().SetDefaultVideoSettings(video);
    ASSERT_TRUE(settings->Save());
    settings->Uninitialize();
  }

  // Passwords live in this file.
  struct stat info
  {};
  // Masking with 0777 leaves the permission bits; 0600 is read and write for the owner and nothing
  // for anyone else.
  ASSERT_EQ(stat(SettingsFile().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // Saving must leave no temporary or backup file beside the result.
  for (const auto& entry : std::filesystem::directory_iterator(Path("master")))
    EXPECT_EQ(entry.path().filename(), "guisettings.xml") << "left behind: " << entry.path();

  // The singleton survives the restart, so it is moved to 1.0 here; the 1.5 seen later can then
  // only have come from the file.
  CVideoSettings video = CMediaSettings::Get().GetDefaultVideoSettings();
  video.zoomAmount = 1.0f;
  CMediaSettings::Get().SetDefaultVideoSettings(video);

  auto settings = Started();
  EXPECT_EQ(settings->GetInt(CSettings::SETTING_VIDEOPLAYER_SEEKDELAY), 1500);
  // A second load while loaded keeps the user's file.
  const std::string saved = Read("master/guisettings.xml");
  EXPECT_FALSE(settings->Load());
  EXPECT_EQ(Read("master/guisettings.xml"), saved);
  EXPECT_EQ(settings->GetString(CSettings::SETTING_SERVICES_WEBSERVERPASSWORD), "s3cret");
  // Written through the constant and read here in mixed case, then below in lower case: setting
  // names are matched without regard to case.
  EXPECT_FALSE(settings->GetBool("LookAndFeel.EnableMouse"));
  EXPECT_FLOAT_EQ(CMediaSettings::Get().GetDefaultVideoSettings().zoomAmount, 1.5f);

  // Back to the defaults, in memory only.
  settings->Unload();
  EXPECT_EQ(settings->GetInt(CSettings::SETTING_VIDEOPLAYER_SEEKDELAY), 750);
  EXPECT_TRUE(settings->GetBool("lookandfeel.enablemouse"));
  // Unload resets the values but does not write them, so the saved password is still in the file.
  EXPECT_NE(Read("master/guisettings.xml").find("s3cret"), std::string::npos);
}

TEST_F(SettingsTest, UnreadableFileIsSetAsideAndDefaultsWritten)
{
  for (const std::string content : {"<settings><setting id=", ""})
  {
    std::error_code ignored;
    // Empties the folder so that a copy set aside in the previous round is not counted in this
    // one.
    for (const auto& entry : std::filesystem::directory_iterator(Path("master")))
      std::filesystem::remove(entry.path(), ignored);
    Write("master/guisettings.xml", content);

    auto settings = Started();
    EXPECT_EQ(settings->GetInt(CSettings::SETTING_VIDEOPLAYER_SEEKDELAY), 750);

    CVRINTinyXML fresh;
    EXPECT_TRUE(fresh.LoadFile(SettingsFile())) << "rewritten with defaults";
    int kept = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Path("master")))
    {
      const std::string name = entry.path().filename().string();
      // rfind with position 0 is a prefix test. The rest of the name is left open, and the content
      // must be the broken text, unchanged.
      if (name.rfind("guisettings.xml.unreadable-", 0) == 0)
      {
        ++kept;
        EXPECT_EQ(Read("master/" + name), content);
      }
    }
    EXPECT_EQ(kept, 1) << '"' << content << '"';
  }
}

TEST_F(SettingsTest, AFileWithoutTheCalibrationsKeepsEverySetting)
{
  SettingsComponents components;
  // Registers the display settings, so that saving writes their section and loading looks for it.
  CDisplaySettings::AddToComponents(components);
  CSettings::SetComponents(components);
  {
    auto settings = Started();
    ASSERT_TRUE(settings->SetInt(CSettings::SETTING_SERVICES_WEBSERVERPORT, 8089));
    ASSERT_TRUE(settings->Save());
    settings->Uninitialize();
  }
  // No calibration was made: the section is an empty element.
  std::string file = Read("master/guisettings.xml");
  // Matches the exact text of the empty element as the XML writer prints it; a change in its
  // spacing stops the test at the next line.
  const size_t from = file.find("<resolutions />");
  ASSERT_NE(from, std::string::npos) << file;
  file.erase(from, std::string("<resolutions />").size());
  Write("master/guisettings.xml", file);

  // Capture begins after the first run, so the single warning counted below belongs to the load of
  // the edited file.
  CaptureLog();
  auto settings = Started();
  EXPECT_EQ(settings->GetInt(CSettings::SETTING_SERVICES_WEBSERVERPORT), 8089);
  const std::string log = LogText();
  EXPECT_EQ(testsupport::CountOf(
                log, "WARNING: CDisplaySettings: settings file doesn't contain <resolutions>"),
            1u)
      << log;
  // A missing section must not be treated as a broken file, which would replace the port 8089 with
  // its default.
  EXPECT_EQ(log.find("creating new default settings"), std::string::npos) << log;
  for (const auto& entry : std::filesystem::directory_iterator(Path("master")))
    EXPECT_EQ(entry.path().filename(), "guisettings.xml") << "set aside: " << entry.path();
}

TEST_F(SettingsTest, RefusedSaveLeavesTheFile)
{
  // Declared before the settings object and therefore destroyed after it, as the components keep
  // its address.
  RecordingHandler handler;
  SettingsComponents components;
  components.profilesManager = &handler;
  components.stringFillers["charsets"] = CharsetsFiller;
  CSettings::SetComponents(components);

  auto settings = Started();
  EXPECT_EQ(handler.loaded, 1);
  // The filler handed in through the components has to be found under the name the charset setting
  // asks for.
  EXPECT_NE(settings->GetSettingsManager()->GetSettingOptionsFiller(
                settings->GetSetting(CSettings::SETTING_LOCALE_CHARSET)),
            nullptr);
  EXPECT_EQ(settings->GetSettingsManager()->GetSettingOptionsFiller(
                settings->GetSetting(CSettings::SETTING_LOCALE_LANGUAGE)),
            nullptr)
      << "nobody offers that filler yet";

  const std::string before = Read("master/guisettings.xml");
  ASSERT_TRUE(settings->SetInt(CSettings::SETTING_VIDEOPLAYER_SEEKDELAY, 2000));
  // The changed value stays in memory, but the handler's veto makes Save fail before the file is
  // touched.
  handler.allowSave = false;
  EXPECT_FALSE(settings->Save());
  EXPECT_EQ(Read("master/guisettings.xml"), before);

  // Shutting down, unloading and destroying the object must not report a load again, so the count
  // stays at 1.
  settings->Uninitialize();
  settings->Unload();
  settings.reset();
  EXPECT_EQ(handler.loaded, 1);
}

TEST_F(SettingsTest, ListsAndHiddenValues)
{
  // Expert values arrive while the values load, before the loaded flag.
  auto settings = Started(false);
  // A setting that is not a list, an unknown name and an empty name all give an empty list instead
  // of failing.
  EXPECT_TRUE(settings->GetList(CSettings::SETTING_INPUT_ENABLEMOUSE).empty());
  EXPECT_TRUE(settings->GetList("no.such").empty());
  EXPECT_TRUE(settings->GetList("").empty());

  const std::vector<CVariant> steps = settings->GetList(CSettings::SETTING_VIDEOPLAYER_SEEKSTEPS);
  ASSERT_EQ(steps.size(), 12u);
  EXPECT_EQ(steps.front().type(), CVariant::VariantTypeInteger);
  EXPECT_EQ(steps.front().asInteger(), -600);

  auto* list = dynamic_cast<CSettingList*>(
      settings->GetSetting(CSettings::SETTING_VIDEOPLAYER_SEEKSTEPS));
  ASSERT_NE(list, nullptr);
  SettingList elements;
  // The element type is checked strictly: an unsigned variant is refused for an integer list, even
  // though 10 would fit.
  EXPECT_FALSE(CSettingUtils::ValuesToList(list, {CVariant(10u)}, elements));
  // Drops whatever the refused call may have left, so that the size of 4 counts the second call
  // alone.
  elements.clear();
  ASSERT_TRUE(CSettingUtils::ValuesToList(
      list, {CVariant(10), CVariant(20), CVariant(30), CVariant(40)}, elements));
  ASSERT_EQ(elements.size(), 4u);
  // An element is named after its list plus its index, so the fourth one ends in ".3".
  EXPECT_EQ(elements[3]->GetId(), "videoplayer.seeksteps.3");
  EXPECT_TRUE(CSettingUtils::SetList(list, {CVariant(5), CVariant(-5)}));
  EXPECT_EQ(list->ToString(), "5|-5");

  EXPECT_FALSE(settings->LoadAndHide(nullptr));
  CVRINTinyXML expert;
  // The nesting spells the setting name: seekdelay inside videoplayer addresses
  // videoplayer.seekdelay.
  expert.Parse(
      "<advancedsettings><videoplayer><seekdelay>250</seekdelay></videoplayer></advancedsettings>");
  ASSERT_TRUE(settings->LoadAndHide(expert.RootElement()));
  EXPECT_EQ(settings->GetInt(CSettings::SETTING_VIDEOPLAYER_SEEKDELAY), 250);
  // Loading this way also hides the setting from the user, but only the one named in the document.
  EXPECT_FALSE(settings->GetSetting(CSettings::SETTING_VIDEOPLAYER_SEEKDELAY)->IsVisible());
  EXPECT_TRUE(settings->GetSetting(CSettings::SETTING_MUSICPLAYER_SEEKDELAY)->IsVisible());
}

// Works on the CMediaSettings singleton, so TearDown restores the video and audio defaults and the
// watched modes. Playlist flags are not covered; a test that sets one resets it itself.
class MediaSettingsTest : public ::testing::Test
{
protected:
  void TearDown() override
  {
    CMediaSettings& media = CMediaSettings::Get();
    media.SetDefaultVideoSettings({});
    media.SetDefaultAudioSettings({});
    for (const char* content : {"movies", "tvshows", "musicvideos"})
      media.SetWatchedMode(content, 0);
  }

  // The document lives only for this call, which is long enough since Load reads from its root
  // element.
  static bool Load(const std::string& xml)
  {
    CVRINTinyXML document;
    document.Parse(xml);
    return CMediaSettings::Get().Load(document.RootElement());
  }

  testsupport::CScopedServices<MediaSettingsServices> m_services;
};

TEST_F(MediaSettingsTest, ReadsTheVideoDefaults)
{
  // Without a deinterlace mode in the file, it follows from the method: 0 turns into method 1 with
  // mode 1, and 5 is kept with mode 2. A mode that is given wins, so 0 stays 0 beside method 7.
  struct Case
  {
    const char* xml;
    int method;
    int mode;
  } cases[] = {
      {"<interlacemethod>0</interlacemethod>", 1, 1},
      {"<interlacemethod>5</interlacemethod>", 5, 2},
      {"<deinterlacemode>0</deinterlacemode><interlacemethod>7</interlacemethod>", 7, 0},
  };
  for (const Case& c : cases)
  {
    ASSERT_TRUE(Load(std::string("<settings><defaultvideosettings>") + c.xml +
                     "</defaultvideosettings></settings>"));
    const CVideoSettings video = CMediaSettings::Get().GetDefaultVideoSettings();
    EXPECT_EQ(video.interlaceMethod, c.method) << c.xml;
    EXPECT_EQ(video.deinterlaceMode, c.mode) << c.xml;
  }

  // Starts from values unlike the defaults, to show that loading does not keep the old ones: gamma
  // goes from 70 to 20 though the file does not mention it.
  CVideoSettings other;
  other.gamma = 70.0f;
  other.subtitleCached = true;
  CMediaSettings::Get().SetDefaultVideoSettings(other);
  ASSERT_TRUE(Load("<settings><defaultvideosettings><zoomamount>3</zoomamount>"
                   "<scalingmethod></scalingmethod></defaultvideosettings></settings>"));
  const CVideoSettings video = CMediaSettings::Get().GetDefaultVideoSettings();
  // The 3 in the file is above the range and is held at 2.
  EXPECT_FLOAT_EQ(video.zoomAmount, 2.0f);
  EXPECT_FLOAT_EQ(video.gamma, 20.0f);
  // An element without content counts as absent, so the default of 1 applies.
  EXPECT_EQ(video.scalingMethod, 1);
  EXPECT_FALSE(video.subtitleCached);
  EXPECT_FALSE(CMediaSettings::Get().Load(nullptr));
}

TEST_F(MediaSettingsTest, WatchedModesAndAudioComparison)
{
  CMediaSettings& media = CMediaSettings::Get();
  ASSERT_TRUE(Load("<settings><zevozora><watchmodetvshows>7</watchmodetvshows>"
                   "<playlist><repeat>true</repeat></playlist><needsupdate>-3</needsupdate>"
                   "</zevozora></settings>"));
  // Episodes share the mode stored for TV shows, and the 7 from the file is limited to 2.
  EXPECT_EQ(media.GetWatchedMode("episodes"), 2);
  EXPECT_EQ(media.GetWatchedMode("albums"), 0);
  EXPECT_TRUE(media.DoesVideoPlaylistRepeat());
  // A negative number in the file is raised to 0.
  EXPECT_EQ(media.GetVideoNeedsUpdate(), 0);
  media.SetWatchedMode("movies", 2);
  // 2 is the last mode, so the next step wraps around to 0.
  media.CycleWatchedMode("movies");
  EXPECT_EQ(media.GetWatchedMode("movies"), 0);
  // Albums have no watched mode: setting one is ignored and reading it gives 0.
  media.SetWatchedMode("albums", 1);
  EXPECT_EQ(media.GetWatchedMode("albums"), 0);
  media.SetVideoPlaylistRepeat(false);

  CAudioSettings a;
  CAudioSettings b;
  // The stream base is left out of the comparison, so two settings that differ only there are
  // equal; a single changed entry of masterProcess makes them differ.
  b.masterStreamBase = 3;
  EXPECT_TRUE(a == b);
  b.masterProcess[7][10] = 1;
  EXPECT_FALSE(a == b);
}

TEST_F(MediaSettingsTest, SectionsRoundTrip)
{
  CMediaSettings& media = CMediaSettings::Get();
  CVideoSettings video;
  video.brightness = 61.5f;
  video.nonLinearStretch = true;
  media.SetDefaultVideoSettings(video);
  CAudioSettings audio;
  audio.masterProcess[2][3] = 9;
  media.SetDefaultAudioSettings(audio);
  media.SetWatchedMode("musicvideos", 1);
  media.SetMusicPlaylistShuffled(true);

  CVRINTinyXML document;
  // TinyXML inserts a copy and returns a pointer owned by the document, so root is valid only
  // while document lives.
  TiXmlNode* root = document.InsertEndChild(TiXmlElement("settings"));
  ASSERT_TRUE(media.Save(root));

  // Clears what was just saved, so the values compared below must have come out of the XML.
  media.SetDefaultVideoSettings({});
  media.SetDefaultAudioSettings({});
  media.SetWatchedMode("musicvideos", 0);
  media.SetMusicPlaylistShuffled(false);
  ASSERT_TRUE(media.Load(root));
  EXPECT_TRUE(media.GetDefaultVideoSettings() == video);
  EXPECT_TRUE(media.GetDefaultAudioSettings() == audio);
  EXPECT_EQ(media.GetWatchedMode("musicvideos"), 1);
  EXPECT_TRUE(media.IsMusicPlaylistShuffled());
  media.SetMusicPlaylistShuffled(false);
}

// Receives the text of the last export command; it is at namespace scope so the callback can write
// it without a capture.
std::string g_command;
bool SayNo(int, int)
{
  return false;
}

TEST_F(MediaSettingsTest, LibraryActions)
{
  m_services.Update([](MediaSettingsServices& services) { services.showYesNo = SayNo; });
  // Replaces the real command, so the test sees which library would be exported without running an
  // export.
  const testsupport::CScopedBuiltins exports(
      {{"exportlibrary", {1, [](const std::vector<std::string>& parameters) {
                            g_command = "exportlibrary(" + parameters[0] + ")";
                            return 0;
                          }}}});

  // The identifier of the action alone decides what happens: "musiclibrary.export" leads to the
  // command with "music" as its parameter.
  CSettingAction exportMusic("musiclibrary.export");
  CMediaSettings::Get().OnSettingAction(&exportMusic);
  EXPECT_EQ(g_command, "exportlibrary(music)");
  CSettingAction exportVideo("videolibrary.export");
  CMediaSettings::Get().OnSettingAction(&exportVideo);
  EXPECT_EQ(g_command, "exportlibrary(video)");
  // Refused or without the dialog: nothing more.
  CSettingAction cleanup("videolibrary.cleanup");
  // SayNo declines the question, and the null action after it has to be tolerated.
  CMediaSettings::Get().OnSettingAction(&cleanup);
  CMediaSettings::Get().OnSettingAction(nullptr);
}

// Each library action runs its subsystem's step only once the user agreed
// (or picked a path), and a running music scan blocks the music clean-up.
TEST_F(MediaSettingsTest, LibraryActionsAskFirst)
{
  struct Answers
  {
    bool yes = false;
    bool scanning = false;
    bool picked = false;
    std::vector<std::string> calls;
  };
  // Static, so the callbacks below can use it without capturing anything.
  static Answers answers;
  m_services.Update([](MediaSettingsServices& services) {
    services.showYesNo = [](int heading, int text) {
      answers.calls.push_back("ask " + std::to_string(heading) + "/" + std::to_string(text));
      return answers.yes;
    };
    services.isMusicScanning = [] { return answers.scanning; };
    services.cleanMusicLibrary = [] { answers.calls.push_back("clean music"); };
    services.cleanVideoLibrary = [] { answers.calls.push_back("clean video"); };
    services.browseForFile = [](const std::string& mask, int heading, std::string& path) {
      answers.calls.push_back("file " + mask + " " + std::to_string(heading));
      // The path is filled in even when the answer is no, which proves that an import depends on
      // the returned value and not on a path being there.
      path = "/picked/musicdb.xml";
      return answers.picked;
    };
    services.browseForFolder = [](int heading, std::string& path, bool) {
      answers.calls.push_back("folder " + std::to_string(heading));
      path = "/picked/";
      return answers.picked;
    };
    services.importMusicLibrary = [](const std::string& file) {
      answers.calls.push_back("import music " + file);
    };
    services.importVideoLibrary = [](const std::string& folder) {
      answers.calls.push_back("import video " + folder);
    };
  });

  // The expected calls are listed in order, the question before the action. With yes and a running
  // scan, music stops after "ask 313/333" while video goes on to "clean video".
  const struct Case
  {
    const char* action;
    bool yes, scanning, picked;
    std::vector<std::string> calls;
  } cases[] = {
      {"musiclibrary.cleanup", true, false, false, {"ask 313/333", "clean music"}},
      {"musiclibrary.cleanup", false, false, false, {"ask 313/333"}},
      {"musiclibrary.cleanup", true, true, false, {"ask 313/333"}},
      {"videolibrary.cleanup", true, true, false, {"ask 313/333", "clean video"}},
      {"videolibrary.cleanup", false, false, false, {"ask 313/333"}},
      {"musiclibrary.import",
       false,
       false,
       true,
       {"file musicdb.xml 651", "import music /picked/musicdb.xml"}},
      {"musiclibrary.import", true, false, false, {"file musicdb.xml 651"}},
      {"videolibrary.import", false, false, true, {"folder 651", "import video /picked/"}},
      {"videolibrary.import", true, false, false, {"folder 651"}},
  };
  for (const Case& c : cases)
  {
    // Sets the three answers and empties the call list, so a case does not see the calls of the
    // one before.
    answers = {c.yes, c.scanning, c.picked, {}};
    CSettingAction action(c.action);
    CMediaSettings::Get().OnSettingAction(&action);
    EXPECT_EQ(answers.calls, c.calls)
        << c.action << " yes " << c.yes << " scanning " << c.scanning << " picked " << c.picked;
  }
}

} // namespace
