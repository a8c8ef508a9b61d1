/*
 * Checks volume and mute handling first against the process-wide fall-back state and then against
 * a loaded engine. The first fixture registers itself as an announcer, so announced changes land
 * in a vector that the tests inspect and clear between steps. What would be persisted is checked
 * by saving into a fresh XML document and reading the text back. The engine test must wire,
 * configure, load and start the engine in that order before it compares both sides.
 */
#include "application/ApplicationVolumeHandling.h"
#include "audio/engine/AEEngineAccess.h"
#include "audio/engine/AudioEngineWiring.h"
#include "commands/AnnouncementManager.h"
#include "core/VRINTinyXML.h"
#include "core/Variant.h"
#include "settings/Settings.h"
#include "testsupport/LoadedSettingsTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ANNOUNCEMENT;

namespace
{

struct Announcement
{
  AnnouncementFlag flag;
  std::string sender;
  std::string message;
  CVariant data;
};

class ApplicationVolumeHandlingTest : public ::testing::Test, public IAnnouncer
{
protected:
  void SetUp() override
  {
    // The fall-back engine state is process-wide: start every test at full, unmuted.
    volume.ApplyVolumeLevel(1.0f);
    volume.UnMute();
    // Registered after the two resets, so that nothing they announce is counted by a test.
    CAnnouncementManager::GetInstance().AddAnnouncer(this);
  }
  // The manager was given a pointer to this fixture, which GoogleTest destroys after the test, so
  // it has to be withdrawn here.
  void TearDown() override { CAnnouncementManager::GetInstance().RemoveAnnouncer(this); }

  void Announce(AnnouncementFlag flag, const std::string& sender, const std::string& message,
                const CVariant& data) override
  {
    announcements.push_back({flag, sender, message, data});
  }

  // Saves into a fresh document and returns the text of one child of "audio".
  std::string Saved(const char* child) const
  {
    CVRINTinyXML document;
    TiXmlNode* root = document.InsertEndChild(TiXmlElement("settings"));
    // EXPECT instead of ASSERT, because the fatal macros can only be used in functions returning
    // void.
    EXPECT_TRUE(volume.Save(root));
    const TiXmlElement* element = root->FirstChildElement("audio");
    if (element != nullptr)
      element = element->FirstChildElement(child);
    // GetText() is null for an empty element, so a missing section, a missing child and an empty
    // child all give "<missing>".
    if (element == nullptr || element->GetText() == nullptr)
      return "<missing>";
    return element->GetText();
  }

  // Demands exactly one announcement since the last clear(); a test with several steps must clear
  // the vector in between. The fatal check leaves this helper before index 0 of an empty vector is
  // read.
  void ExpectVolumeChanged(double expectedVolume, bool expectedMuted) const
  {
    ASSERT_EQ(1u, announcements.size());
    const Announcement& a = announcements[0];
    EXPECT_EQ(Application, a.flag);
    EXPECT_EQ("vrin", a.sender);
    EXPECT_EQ("OnVolumeChanged", a.message);
    // The level is announced in percent: a ratio of 0.3 arrives as 30.0. The tolerance absorbs the
    // float to double conversion.
    EXPECT_NEAR(expectedVolume, a.data["volume"].asDouble(), 1e-4);
    EXPECT_EQ(expectedMuted, a.data["muted"].asBoolean());
  }

  CApplicationVolumeHandling volume;
  std::vector<Announcement> announcements;
};

} // namespace

TEST_F(ApplicationVolumeHandlingTest, LoadReadsAndClampsTheAudioSection)
{
  const struct
  {
    const char* xml;
    const char* level;
    // The saved flag is separate from silence: the -0.2 case is stored as level 0 yet keeps mute
    // "false".
    const char* mute;
  } cases[] = {
      {"<settings><audio><mute>true</mute><fvolumelevel>0.25</fvolumelevel></audio></settings>",
       "0.250000", "true"},
      {"<settings><audio><fvolumelevel>1.7</fvolumelevel></audio></settings>", "1.000000", "false"},
      {"<settings><audio><fvolumelevel>-0.2</fvolumelevel></audio></settings>", "0.000000",
       "false"},
      {"<settings><audio><mute>false</mute></audio></settings>", "1.000000", "false"},
      {"<settings><audio><fvolumelevel></fvolumelevel></audio></settings>", "1.000000", "false"},
      {"<settings><audio><fvolumelevel>nan</fvolumelevel></audio></settings>", "1.000000", "false"},
  };
  for (const auto& c : cases)
  {
    CApplicationVolumeHandling loaded;
    // Starts from a level that no case expects, so a result of 1.000000 proves that Load set it.
    // An audio section with a missing, empty or "nan" level gives full volume, while 1.7 is cut to
    // 1 and -0.2 to 0.
    loaded.ApplyVolumeLevel(0.5f);
    CVRINTinyXML document;
    ASSERT_TRUE(document.Parse(c.xml)) << c.xml;
    EXPECT_TRUE(loaded.Load(document.RootElement())) << c.xml;

    CVRINTinyXML out;
    TiXmlNode* root = out.InsertEndChild(TiXmlElement("settings"));
    ASSERT_TRUE(loaded.Save(root));
    const TiXmlElement* audio = root->FirstChildElement("audio");
    ASSERT_NE(nullptr, audio);
    EXPECT_STREQ(c.level, audio->FirstChildElement("fvolumelevel")->GetText()) << c.xml;
    EXPECT_STREQ(c.mute, audio->FirstChildElement("mute")->GetText()) << c.xml;
  }
}

TEST_F(ApplicationVolumeHandlingTest, LoadAndSaveWithoutElementOrSection)
{
  EXPECT_FALSE(volume.Load(nullptr));
  EXPECT_FALSE(volume.Save(nullptr));

  volume.ApplyVolumeLevel(0.5f);
  CVRINTinyXML document;
  ASSERT_TRUE(document.Parse("<settings><other/></settings>"));
  // A document without an audio section still loads successfully but leaves the level at 0.5,
  // unlike a section that merely lacks the level.
  EXPECT_TRUE(volume.Load(document.RootElement()));
  EXPECT_EQ("0.500000", Saved("fvolumelevel"));
  EXPECT_EQ("false", Saved("mute"));
}

TEST_F(ApplicationVolumeHandlingTest, SetVolumeClampsStoresAndAnnounces)
{
  // The second argument selects percent: 150 is cut to 100, giving ratio 1.0. With false, as
  // below, 0.3 is taken as the ratio itself.
  volume.SetVolume(150.0f, true);
  EXPECT_FLOAT_EQ(1.0f, volume.GetVolumeRatio());
  ExpectVolumeChanged(100.0, false);

  announcements.clear();
  volume.SetVolume(0.3f, false);
  EXPECT_FLOAT_EQ(0.3f, volume.GetVolumeRatio());
  ExpectVolumeChanged(30.0, false);

  announcements.clear();
  // This path clamps like SetVolume but sends no announcement.
  volume.ApplyVolumeLevel(-1.0f);
  EXPECT_FLOAT_EQ(0.0f, volume.GetVolumeRatio());
  EXPECT_TRUE(announcements.empty());
  EXPECT_TRUE(volume.IsMuted()) << "a silent fall-back level counts as muted";
}

TEST_F(ApplicationVolumeHandlingTest, MuteToggleAndUnMuteAnnounce)
{
  volume.ApplyVolumeLevel(0.5f);
  EXPECT_FALSE(volume.IsMuted());

  // ApplyVolumeLevel was silent, so the toggle accounts for the single announcement expected
  // below.
  volume.ToggleMute();
  EXPECT_TRUE(volume.IsMuted());
  EXPECT_EQ("true", Saved("mute"));
  ExpectVolumeChanged(50.0, true);

  announcements.clear();
  volume.ToggleMute();
  EXPECT_FALSE(volume.IsMuted());
  EXPECT_FLOAT_EQ(0.5f, volume.GetVolumeRatio()) << "mute leaves the level alone";
  ExpectVolumeChanged(50.0, false);
}

namespace
{

// With an engine the level and mute are the engine's.
class ApplicationVolumeEngineTest : public testsupport::LoadedSettingsTest
{
protected:
  void TearDown() override
  {
    // The engine goes first, while the settings it was started with are still loaded.
    CAEEngineAccess::UnloadEngine();
    LoadedSettingsTest::TearDown();
  }
};

TEST_F(ApplicationVolumeEngineTest, LevelAndMuteReachTheEngine)
{
  WireAudioEngine();
  // The device has to be chosen before the engine is loaded and started.
  ASSERT_TRUE(CSettings::Get().SetString(CSettings::SETTING_AUDIOOUTPUT_AUDIODEVICE, "NULL:NULL"));
  ASSERT_TRUE(CAEEngineAccess::LoadEngine());
  ASSERT_TRUE(CAEEngineAccess::StartEngine());
  IAE& engine = *CAEEngineAccess::GetEngine();

  CApplicationVolumeHandling volume;
  volume.SetVolume(25.0f, true);
  EXPECT_FLOAT_EQ(engine.GetVolume(), 0.25f);
  volume.Mute();
  EXPECT_TRUE(engine.IsMuted());
  EXPECT_TRUE(volume.IsMuted());
  volume.UnMute();
  EXPECT_FALSE(engine.IsMuted());
  EXPECT_FALSE(volume.IsMuted());
  // No Mute() precedes this; the zero level alone makes IsMuted() true.
  volume.SetVolume(0.0f, false);
  EXPECT_TRUE(volume.IsMuted()) << "no level is muted";
}

} // namespace
