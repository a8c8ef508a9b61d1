/*
 * Checks that a changed setting takes effect in the code that depends on it: directory listings,
 * special paths, playlist sources, remote access, the subtitle font, the device name and the seek
 * handler. The fixture loads the shipped definitions and then wires them, and the tests write
 * through CSettings and assert on what the reader returns, not on the stored value. Table rows run
 * in order against the same settings, so a value set by one row stays in force for the rows after
 * it.
 */
#include "settings/SettingsWiring.h"

#include "core/Variant.h"
#include "filesystem/Directory.h"
#include "filesystem/IDirectory.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "filesystem/util/Util.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "jobs/services/FileUtils.h"
#include "jobs/services/SeekHandler.h"
#include "jobs/services/SysInfo.h"
#include "settings/AdvancedSettings.h"
#include "settings/SettingUtils.h"
#include "settings/Settings.h"
#include "settings/lib/SettingList.h"
#include "settings/test/SettingsFilesTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace
{

// The public constructor lets a test own a handler and configure it by itself.
class TestSeekHandler : public CSeekHandler
{
public:
  TestSeekHandler() = default;
};

// The application settings from the shipped definitions, initialised, with
// the program's wiring of the settings.
class SettingsWiringTest : public settingstest::ShippedSettingsTest
{
protected:
  // The base fixture has to run first, because the wiring works on the settings that it sets up.
  void SetUp() override
  {
    ShippedSettingsTest::SetUp();
    WireSettings();
  }

  // Gives false when the key does not lead to a list setting, so that callers can assert on it
  // instead of following a null pointer.
  static bool SetIntList(const std::string& key, const std::vector<int>& values)
  {
    auto* setting = dynamic_cast<CSettingList*>(CSettings::Get().GetSetting(key));
    if (setting == nullptr)
      return false;
    std::vector<CVariant> list;
    for (int value : values)
      list.emplace_back(value);
    return CSettingUtils::SetList(setting, list);
  }
};

// A set makes the comparison independent of the order in which the directory is listed.
std::set<std::string> Labels(const CFileItemList& items)
{
  std::set<std::string> labels;
  for (int i = 0; i < items.Size(); ++i)
    labels.insert(items[i]->GetLabel());
  return labels;
}

} // namespace

TEST_F(SettingsWiringTest, ListingsShowHiddenFilesOnceTheSettingIsOn)
{
  Write("media/a.avi", "");
  Write("media/.secret.avi", "");
  const std::string path = Path("media") + "/";
  // Off, on and off again: the last pass shows that switching the setting off takes effect too.
  for (const bool on : {false, true, false})
  {
    SCOPED_TRACE(on);
    ASSERT_TRUE(CSettings::Get().SetBool(CSettings::SETTING_FILELISTS_SHOWHIDDEN, on));
    CFileItemList items;
    // Without the bypass, a listing cached in an earlier pass could hide the effect of the change.
    ASSERT_TRUE(XFILE::CDirectory::GetDirectory(path, items, "", XFILE::LIST_BYPASS_CACHE));
    const std::set<std::string> expected = on ? std::set<std::string>{"a.avi", ".secret.avi"}
                                              : std::set<std::string>{"a.avi"};
    EXPECT_EQ(Labels(items), expected);
  }
}

// Each string setting reaches the code that reads it.
TEST_F(SettingsWiringTest, StringSettingsReachTheirReaders)
{
  const std::string root = Path("");
  struct Case
  {
    const char* key;
    std::string value;
    // Called after the value is stored, so it sees the setting as the wiring passed it on.
    std::function<std::string()> read;
    std::string expected;
  };
  const Case cases[] = {
      {"subtitles.custompath", root + "subs/",
       [] { return CSpecialPaths::TranslatePath("special://subtitles/a.srt"); },
       root + "subs/a.srt"},
      {"audiocds.recordingpath", root + "rips/",
       [] { return CSpecialPaths::TranslatePath("special://cdrips/1.flac"); },
       root + "rips/1.flac"},
      {"debug.screenshotpath", root + "shots/",
       [] { return CSpecialPaths::TranslatePath("special://screenshots/a.png"); },
       root + "shots/a.png"},
      {"system.playlistspath", root + "lists/",
       [] { return CUtil::TranslateSourcePlaceholder("$playlists/a.m3u"); }, root + "lists/a.m3u"},
      {"system.playlistspath", root + "lists/",
       [root] {
         // The playlists folder has a second reader: a file below it has to be allowed for remote
         // access.
         return std::string(CFileUtils::RemoteAccessAllowed(root + "lists/a.m3u") ? "shared"
                                                                                  : "private");
       },
       "shared"},
      {"subtitles.font", "DejaVuSans.ttf",
       [] { return std::string(CUtil::IsTrueTypeSubtitleFont() ? "truetype" : "other"); },
       "truetype"},
      {"services.devicename", "Living room", [] { return CSysInfo().GetDeviceName(); },
       "Living room"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.key);
    ASSERT_TRUE(CSettings::Get().SetString(c.key, c.value));
    EXPECT_EQ(c.read(), c.expected);
  }
}

// The seek handler takes its steps from the step lists, and offers the steps
// of the advanced settings to choose from.
TEST_F(SettingsWiringTest, SeekHandlerReadsItsStepsFromTheSettings)
{
  struct Case
  {
    std::vector<int> videoSteps; // empty: the shipped default
    int step;
    int expectedSize;
  };
  // The sign of a step gives the direction and its size counts from 1: in -30, 5, 60 step 2 is the
  // second forward entry, 60, and step -1 the first backward one, -30.
  const Case cases[] = {
      {{}, 1, 10},          {{}, 2, 30},           {{}, -1, -10},           {{}, -6, -600},
      {{-30, 5, 60}, 1, 5}, {{-30, 5, 60}, 2, 60}, {{-30, 5, 60}, -1, -30},
  };
  TestSeekHandler handler;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.step);
    // An empty list leaves the setting alone, so the rows for the defaults have to come before
    // those that store a list.
    if (!c.videoSteps.empty())
    {
      ASSERT_TRUE(SetIntList(CSettings::SETTING_VIDEOPLAYER_SEEKSTEPS, c.videoSteps));
    }
    handler.Configure();
    EXPECT_EQ(handler.GetSeekStepSize(CSeekHandler::Video, c.step), c.expectedSize);
  }
  ASSERT_TRUE(SetIntList(CSettings::SETTING_MUSICPLAYER_SEEKSTEPS, {-5, 5}));
  handler.Configure();
  EXPECT_EQ(handler.GetSeekStepSize(CSeekHandler::Music, 1), 5);

  CAdvancedSettings::GetInstance().Initialize();
  IntegerSettingOptions options;
  int current = 0;
  CSeekHandler::SeekStepsFiller(nullptr, options, current, nullptr);
  std::vector<int> values;
  for (const IntegerSettingOption& option : options)
    values.push_back(option.second);
  // The order counts here: from the largest step back to the largest step forward, without a zero.
  EXPECT_EQ(values, (std::vector<int>{-1800, -600, -300, -180, -60, -30, -10, 10, 30, 60, 180, 300,
                                      600, 1800}));
}
