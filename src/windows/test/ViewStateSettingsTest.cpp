// The view-state section of the settings file: written through the settings
// as the program registers it, read back with xmllint, and loaded from
// fixtures.
#include "windows/ViewStateSettings.h"
#include "core/VRINTinyXML.h"
#include "settings/Settings.h"
#include "settings/test/SettingsFilesTestSupport.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ToolRunner.h"
#include "windows/ViewState.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>

namespace
{

// What xmllint finds, without the indentation between elements.
std::string XPath(const std::string& file, const std::string& path)
{
  std::string output;
  if (testsupport::RunToolForOutput({"xmllint", "--xpath", path, file}, output) != 0)
    return "(xmllint failed)";
  std::string compact;
  for (size_t i = 0; i < output.size(); ++i)
  {
    if (std::isspace(static_cast<unsigned char>(output[i])) &&
        (compact.empty() || compact.back() == '>'))
      continue;
    compact += output[i];
  }
  while (!compact.empty() && std::isspace(static_cast<unsigned char>(compact.back())))
    compact.pop_back();
  return compact;
}

class ViewStateSettingsFile : public settingstest::SpecialRootsTest
{
protected:
  void SetUp() override
  {
    SpecialRootsTest::SetUp();
    if (HasFatalFailure())
      return;
    std::filesystem::create_directory_symlink(std::filesystem::path(PEMTAR_DATA_DIR) / "settings",
                                              Path("vrin/system/settings"));
    SettingsComponents components;
    CViewStateSettings::AddToComponents(components);
    CSettings::SetComponents(components);
    ASSERT_TRUE(CSettings::Get().Initialize());
    CSettings::Get().SetLoaded();
  }
  void TearDown() override
  {
    if (CSettings::Get().IsInitialized())
      CSettings::Get().Uninitialize();
    CSettings::SetComponents({});
    SpecialRootsTest::TearDown();
  }
};

TEST_F(ViewStateSettingsFile, SavedWithTheSettingsFile)
{
  CViewStateSettings& settings = CViewStateSettings::GetInstance();
  CViewState* episodes = settings.Get("videonavepisodes");
  ASSERT_NE(nullptr, episodes);
  const CViewState saved = *episodes;
  *episodes = CViewState(0x20033, SortByDate, SortOrderDescending, SortAttributeIgnoreArticle);
  settings.SetSettingLevel(2);
  settings.SetEventLevel(3);
  settings.SetShowHigherEventLevels(false);

  const std::string file = Path("profile/guisettings.xml");
  ASSERT_TRUE(CSettings::Get().Save(file));
  *episodes = saved;
  settings.SetSettingLevel(1);
  settings.SetEventLevel(0);
  settings.SetShowHigherEventLevels(true);

  // The records in name order, each once.
  std::string names;
  for (int i = 1; i <= 17; ++i)
    names += XPath(file, "name(/settings/viewstates/*[" + std::to_string(i) + "])") + "|";
  EXPECT_EQ("musicfiles|musiclastfm|musicnavalbums|musicnavartists|musicnavsongs|pictures|"
            "programs|videofiles|videonavactors|videonavepisodes|videonavgenres|"
            "videonavmusicvideos|videonavseasons|videonavtitles|videonavtvshows|videonavyears||",
            names);
  EXPECT_EQ("<videonavepisodes><viewmode>131123</viewmode><sortmethod>2</sortmethod>"
            "<sortorder>2</sortorder><sortattributes>1</sortattributes></videonavepisodes>",
            XPath(file, "/settings/viewstates/videonavepisodes"));
  EXPECT_EQ("<programs><viewmode>720896</viewmode><sortmethod>1</sortmethod>"
            "<sortorder>1</sortorder><sortattributes>0</sortattributes></programs>",
            XPath(file, "/settings/viewstates/programs"));
  EXPECT_EQ("<settinglevel>2</settinglevel><eventlog><level>3</level>"
            "<showhigherlevels>false</showhigherlevels></eventlog>",
            XPath(file, "/settings/general/settinglevel|/settings/general/eventlog"));
}

// A settings file from before the view states were kept: its values load,
// and the view states keep their defaults.
TEST_F(ViewStateSettingsFile, FileWithoutViewStatesKeepsItsValues)
{
  const std::string file = Path("master/guisettings.xml");
  ASSERT_TRUE(CSettings::Get().SetInt(CSettings::SETTING_VIDEOPLAYER_SEEKDELAY, 1500));
  ASSERT_TRUE(CSettings::Get().Save(file));
  CVRINTinyXML document;
  ASSERT_TRUE(document.LoadFile(file));
  TiXmlElement* root = document.RootElement();
  ASSERT_TRUE(root->RemoveChild(root->FirstChildElement("viewstates")));
  ASSERT_TRUE(document.SaveFile(file));

  CSettings::Get().Unload();
  testsupport::CLogCapture log;
  EXPECT_TRUE(CSettings::Get().Load(file));
  EXPECT_EQ(1500, CSettings::Get().GetInt(CSettings::SETTING_VIDEOPLAYER_SEEKDELAY));
  EXPECT_TRUE(log.Has("WARNING: CViewStateSettings: no <viewstates> tag found")) << log.Text();
  EXPECT_FALSE(log.Has("creating new default settings")) << log.Text();
  EXPECT_EQ(0xb0000, CViewStateSettings::GetInstance().Get("videonavepisodes")->m_viewMode);
}

// The fixtures' document: the settings root with the given sections.
CVRINTinyXML Document(const std::string& sections)
{
  CVRINTinyXML document;
  document.Parse("<settings>" + sections + "</settings>");
  return document;
}

class ViewStateSettingsLoad : public ::testing::Test
{
protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }

  // A known record for "programs" and the starting levels.
  static void Reset()
  {
    CVRINTinyXML document = Document(
        "<viewstates><programs><viewmode>65536</viewmode><sortmethod>1</sortmethod>"
        "<sortorder>1</sortorder><sortattributes>0</sortattributes></programs>"
        "</viewstates><general><settinglevel>1</settinglevel><eventlog><level>0"
        "</level><showhigherlevels>true</showhigherlevels></eventlog></general>");
    ASSERT_TRUE(CViewStateSettings::GetInstance().Load(document.RootElement()));
  }
};

TEST_F(ViewStateSettingsLoad, ClampsAndConvertsTheOldNumbering)
{
  struct Case
  {
    const char* entry;
    int viewMode;
    SortBy sortBy;
    SortOrder sortOrder;
    SortAttribute sortAttributes;
  };
  const Case cases[] = {
      {"<viewmode>0</viewmode>", 0x10000, SortByLabel, SortOrderAscending, SortAttributeNone},
      {"<viewmode>999999999</viewmode>", 0xb003c, SortByLabel, SortOrderAscending,
       SortAttributeNone},
      {"<viewmode>abc</viewmode>", 0x10000, SortByLabel, SortOrderAscending, SortAttributeNone},
      {"<viewmode></viewmode><sortorder></sortorder>", 0x10000, SortByLabel, SortOrderAscending,
       SortAttributeNone},
      {"<sortmethod>46</sortmethod><sortattributes>7</sortattributes>", 0x10000, SortByRandom,
       SortOrderAscending, SortAttributeIgnoreFolders},
      {"<sortmethod>-3</sortmethod><sortattributes>1</sortattributes>", 0x10000, SortByNone,
       SortOrderAscending, SortAttributeIgnoreArticle},
      // Without "sortattributes" the method is of the old numbering: 2 is the
      // label ignoring articles, 3 the date, and 45 is clamped to 44, which
      // names no method.
      {"<sortmethod>2</sortmethod>", 0x10000, SortByLabel, SortOrderAscending,
       SortAttributeIgnoreArticle},
      {"<sortmethod>3</sortmethod><sortorder>2</sortorder>", 0x10000, SortByDate,
       SortOrderDescending, SortAttributeNone},
      {"<sortmethod>45</sortmethod>", 0x10000, SortByNone, SortOrderAscending, SortAttributeNone},
      {"<sortorder>3</sortorder>", 0x10000, SortByLabel, SortOrderDescending, SortAttributeNone},
  };
  for (const Case& c : cases)
  {
    Reset();
    CVRINTinyXML document = Document(
        std::string("<viewstates><!-- a comment --><programs>") + c.entry +
        "</programs><programs><viewmode>131072</viewmode></programs></viewstates>");
    EXPECT_TRUE(CViewStateSettings::GetInstance().Load(document.RootElement())) << c.entry;
    const CViewState* state = CViewStateSettings::GetInstance().Get("programs");
    ASSERT_NE(nullptr, state);
    EXPECT_EQ(c.viewMode, state->m_viewMode) << c.entry;
    EXPECT_EQ(c.sortBy, state->m_sortDescription.sortBy) << c.entry;
    EXPECT_EQ(c.sortOrder, state->m_sortDescription.sortOrder) << c.entry;
    EXPECT_EQ(c.sortAttributes, state->m_sortDescription.sortAttributes) << c.entry;
  }
}

TEST_F(ViewStateSettingsLoad, GeneralLevels)
{
  struct Case
  {
    const char* sections;
    int settingLevel;
    int eventLevel;
    bool showHigher;
  };
  const Case cases[] = {
      {"<viewstates/>", 2, 3, false},
      {"<viewstates/><general/>", 1, 3, false},
      {"<viewstates/><general><settinglevel>7</settinglevel></general>", 3, 3, false},
      {"<viewstates/><general><settinglevel>-1</settinglevel><eventlog/></general>", 0, 0, true},
      {"<viewstates/><general><eventlog><level>9</level><showhigherlevels>off"
       "</showhigherlevels></eventlog></general>",
       1, 3, false},
      {"<viewstates/><general><eventlog><showhigherlevels>yes</showhigherlevels></eventlog>"
       "</general>",
       1, 0, true},
  };
  CViewStateSettings& settings = CViewStateSettings::GetInstance();
  for (const Case& c : cases)
  {
    settings.SetSettingLevel(2);
    settings.SetEventLevel(3);
    settings.SetShowHigherEventLevels(false);
    CVRINTinyXML document = Document(c.sections);
    EXPECT_TRUE(settings.Load(document.RootElement())) << c.sections;
    EXPECT_EQ(c.settingLevel, settings.GetSettingLevel()) << c.sections;
    EXPECT_EQ(c.eventLevel, settings.GetEventLevel()) << c.sections;
    EXPECT_EQ(c.showHigher, settings.ShowHigherEventLevels()) << c.sections;
  }
  settings.Clear();
  EXPECT_EQ(1, settings.GetSettingLevel());
}

TEST_F(ViewStateSettingsLoad, WithoutViewStatesWarnsAndKeepsTheRecords)
{
  CVRINTinyXML document = Document("<general><settinglevel>3</settinglevel></general>");
  testsupport::CLogCapture log;
  EXPECT_TRUE(CViewStateSettings::GetInstance().Load(document.RootElement()));
  EXPECT_TRUE(log.Has("WARNING: CViewStateSettings: no <viewstates> tag found")) << log.Text();
  EXPECT_EQ(1, CViewStateSettings::GetInstance().GetSettingLevel());
  EXPECT_EQ(0x10000, CViewStateSettings::GetInstance().Get("programs")->m_viewMode);
  EXPECT_FALSE(CViewStateSettings::GetInstance().Load(nullptr));
  EXPECT_EQ(nullptr, CViewStateSettings::GetInstance().Get("unknown"));
}

// A second save appends a second section; loading reads the first.
TEST_F(ViewStateSettingsLoad, SavedTwiceLoadsTheFirst)
{
  CViewStateSettings& settings = CViewStateSettings::GetInstance();
  CVRINTinyXML document = Document("");
  ASSERT_TRUE(settings.Save(document.RootElement()));
  settings.Get("programs")->m_viewMode = 0x20000;
  ASSERT_TRUE(settings.Save(document.RootElement()));
  settings.Get("programs")->m_viewMode = 0x30000;
  ASSERT_TRUE(settings.Load(document.RootElement()));
  EXPECT_EQ(0x10000, settings.Get("programs")->m_viewMode);
  int sections = 0;
  for (const TiXmlElement* e = document.RootElement()->FirstChildElement("viewstates"); e;
       e = e->NextSiblingElement("viewstates"))
    ++sections;
  EXPECT_EQ(2, sections);
}

} // namespace
