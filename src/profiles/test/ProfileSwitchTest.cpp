#include "dialogs/DialogsServices.h"
#include "profiles/ProfilesManager.h"
#include "profiles/ProfilesServices.h"
#include "profiles/ProfilesWiring.h"
#include "settings/Settings.h"
#include "settings/test/SettingsFilesTestSupport.h"
#include "testsupport/ScopedServices.h"
#include "video/database/VideoDatabaseWiring.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace
{
// Two profiles on the shipped settings, the first current: a switch reloads
// the real settings, opens the video database in the new folder, and asks
// the manager's own paths through the program's wiring.
class ProfileSwitchTest : public settingstest::SpecialRootsTest
{
protected:
  void SetUp() override
  {
    SpecialRootsTest::SetUp();
    std::filesystem::create_directory_symlink(std::filesystem::path(PEMTAR_DATA_DIR) / "settings",
                                              Path("vrin/system/settings"));
    WireProfiles();
    WireVideoDatabase();
    SettingsComponents components;
    components.profilesManager = &Manager();
    CSettings::SetComponents(components);
    ASSERT_TRUE(CSettings::Get().Initialize());
    Write("master/profiles.xml",
          "<profiles><profile><id>0</id><name>Master user</name>"
          "<directory>special://masterprofile/</directory></profile>"
          "<profile><id>1</id><name>Kids</name><directory>profiles/kids/</directory></profile>"
          "</profiles>");
    ASSERT_TRUE(Manager().Load());
    std::filesystem::create_directories(Path("master/profiles/kids"));
    ASSERT_TRUE(CSettings::Get().Load());
    CSettings::Get().SetLoaded();
  }

  void TearDown() override
  {
    CSettings::Get().Uninitialize();
    Manager().Clear();
    SpecialRootsTest::TearDown();
  }

  static CProfilesManager& Manager() { return CProfilesManager::GetInstance(); }
};

TEST_F(ProfileSwitchTest, SwitchLoadsTheProfilesSettingsKeepingTheMastersLock)
{
  CSettings& settings = CSettings::Get();
  settings.SetInt(CSettings::SETTING_MASTERLOCK_MAXRETRIES, 5);
  settings.SetBool(CSettings::SETTING_MASTERLOCK_STARTUPLOCK, true);
  ASSERT_TRUE(settings.Save());
  settings.SetInt(CSettings::SETTING_MASTERLOCK_MAXRETRIES, 1);
  settings.SetBool(CSettings::SETTING_MASTERLOCK_STARTUPLOCK, false);
  settings.SetBool(CSettings::SETTING_DEBUG_SHOWLOGINFO, true);
  settings.SetString(CSettings::SETTING_SYSTEM_PLAYLISTSPATH, "set default");
  ASSERT_TRUE(settings.Save(Path("master/profiles/kids/guisettings.xml")));

  ASSERT_TRUE(Manager().LoadProfile(1));
  EXPECT_EQ(Manager().GetCurrentProfileIndex(), 1u);
  EXPECT_TRUE(settings.GetBool(CSettings::SETTING_DEBUG_SHOWLOGINFO));
  EXPECT_EQ(settings.GetInt(CSettings::SETTING_MASTERLOCK_MAXRETRIES), 5);
  EXPECT_TRUE(settings.GetBool(CSettings::SETTING_MASTERLOCK_STARTUPLOCK));
  EXPECT_EQ(settings.GetString(CSettings::SETTING_SYSTEM_PLAYLISTSPATH),
            "special://profile/playlists/");
  for (const char* kind : {"music", "video", "mixed"})
    EXPECT_TRUE(std::filesystem::is_directory(Path("master/profiles/kids/playlists/") + kind));

  // The video library's SQLite file opened in the new profile's folder.
  bool videoDatabase = false;
  for (const auto& entry :
       std::filesystem::directory_iterator(Path("master/profiles/kids/Database")))
    videoDatabase = videoDatabase ||
                    (entry.path().extension() == ".db" &&
                     Read("master/profiles/kids/Database/" + entry.path().filename().string())
                             .rfind("SQLite format 3", 0) == 0);
  EXPECT_TRUE(videoDatabase);

  ASSERT_TRUE(Manager().LoadProfile(0));
  EXPECT_FALSE(settings.GetBool(CSettings::SETTING_DEBUG_SHOWLOGINFO));

  // A master lock changed in the master's profile reaches the next switch.
  settings.SetInt(CSettings::SETTING_MASTERLOCK_MAXRETRIES, 7);
  ASSERT_TRUE(settings.Save());
  ASSERT_TRUE(Manager().LoadProfile(1));
  EXPECT_EQ(settings.GetInt(CSettings::SETTING_MASTERLOCK_MAXRETRIES), 7);
  ASSERT_TRUE(Manager().LoadProfile(0));
  EXPECT_FALSE(Manager().LoadProfile(2));
  EXPECT_EQ(Manager().GetCurrentProfileIndex(), 0u);
}

// Started in another profile, the master's start-up lock and retries hold
// all the same, whatever the profile's own file kept of them.
TEST_F(ProfileSwitchTest, StartingInAProfileKeepsTheMastersLockSettings)
{
  CSettings& settings = CSettings::Get();
  settings.SetInt(CSettings::SETTING_MASTERLOCK_MAXRETRIES, 5);
  settings.SetBool(CSettings::SETTING_MASTERLOCK_STARTUPLOCK, true);
  ASSERT_TRUE(settings.Save());
  settings.SetInt(CSettings::SETTING_MASTERLOCK_MAXRETRIES, 1);
  settings.SetBool(CSettings::SETTING_MASTERLOCK_STARTUPLOCK, false);
  ASSERT_TRUE(settings.Save(Path("master/profiles/kids/guisettings.xml")));

  // The start-up's order: the profiles file, then the current profile's settings.
  Write("master/profiles.xml",
        "<profiles><lastloaded>1</lastloaded><profile><id>0</id><name>Master user</name>"
        "<directory>special://masterprofile/</directory></profile>"
        "<profile><id>1</id><name>Kids</name><directory>profiles/kids/</directory></profile>"
        "</profiles>");
  settings.Unload();
  ASSERT_TRUE(Manager().Load());
  ASSERT_EQ(Manager().GetCurrentProfileIndex(), 1u);
  ASSERT_TRUE(settings.Load());
  settings.SetLoaded();
  EXPECT_TRUE(settings.GetBool(CSettings::SETTING_MASTERLOCK_STARTUPLOCK));
  EXPECT_EQ(settings.GetInt(CSettings::SETTING_MASTERLOCK_MAXRETRIES), 5);
}

// The source menus ask the current profile whether it may change the
// sources; a profile with read-only sources gets no edit or remove entry.
TEST_F(ProfileSwitchTest, SourceMenusFollowTheCurrentProfilesWriteRight)
{
  Write("master/profiles.xml",
        "<profiles><profile><id>0</id><name>Master user</name>"
        "<directory>special://masterprofile/</directory></profile>"
        "<profile><id>1</id><name>Kids</name><directory>profiles/kids/</directory>"
        "<canwritesources>false</canwritesources></profile></profiles>");
  ASSERT_TRUE(Manager().Load());
  const auto canWriteSources = [] { return GetServices<DialogsServices>()->canWriteSources(); };
  EXPECT_TRUE(canWriteSources());
  ASSERT_TRUE(Manager().LoadProfile(1));
  EXPECT_FALSE(canWriteSources());
  ASSERT_TRUE(Manager().LoadProfile(0));
  EXPECT_TRUE(canWriteSources());
}

TEST_F(ProfileSwitchTest, SettingsThatCannotLoadFailTheSwitch)
{
  // Neither the file nor fresh defaults can be had in a folder that is gone.
  std::filesystem::remove_all(Path("master/profiles/kids"));
  CaptureLog();
  EXPECT_FALSE(Manager().LoadProfile(1));
  EXPECT_NE(LogText().find("CProfilesManager: unable to load settings for profile \"Kids\""),
            std::string::npos);
}

TEST_F(ProfileSwitchTest, PathQueryDuringASwitchWaitsForTheNewProfile)
{
  std::atomic<bool> answered{false};
  std::string folder;
  std::thread asker;
  testsupport::CScopedServices<ProfilesServices> services;
  // Called in the middle of the switch, with the manager's lock held.
  services.Update([&](ProfilesServices& table) {
    table.clearPasswords = [&] {
      asker = std::thread([&] {
        folder = Manager().GetDatabaseFolder();
        answered = true;
      });
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      EXPECT_FALSE(answered.load());
    };
  });
  ASSERT_TRUE(Manager().LoadProfile(1));
  ASSERT_TRUE(asker.joinable());
  asker.join();
  EXPECT_EQ(folder, "special://masterprofile/profiles/kids/Database");
}
} // namespace
