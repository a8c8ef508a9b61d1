// The updater's timer with the program's settings loaded: armed a day after
// the last check once the jobs end, stopped by "general.addonupdates" 2 and
// armed again by 1, and put off while full-screen video is on top.
#include "addons/repository/RepositoryUpdater.h"

#include "addons/AddonMgr.h"
#include "addons/AddonsWiring.h"
#include "addons/repository/AddonRepositoryWiring.h"
#include "addons/test/AddonTestFolders.h"
#include "application/lib/MessengerServices.h"
#include "core/DateTime.h"
#include "core/Log.h"
#include "database/DatabaseManager.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/WindowIDs.h"
#include "settings/Settings.h"
#include "testsupport/BareWindow.h"
#include "testsupport/Eventually.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace ADDON;

namespace
{

constexpr unsigned int Day = 24 * 3600 * 1000U;

class RepositoryUpdaterSettingsTest : public testsupport::LoadedSettingsTest
{
protected:
  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    if (HasFatalFailure())
      return;
    ASSERT_TRUE(m_log.IsOpen());
    CLog::SetLogLevel(LOG_LEVEL_DEBUG);
    m_messenger.Update([](MIVO::MESSAGING::MessengerServices& table) {
      table.isApplicationThread = [] { return true; };
    });
    for (const char* folder :
         {"master/Database", "home/addons/repository.closed", "vrin/addons/vrin.addon"})
      std::filesystem::create_directories(Path(folder));
    testsupport::WriteFile(Path("vrin/addons/vrin.addon/addon.xml"),
                           addonstest::Descriptor("vrin.addon", "", "2.0.0"));
    // Nothing listens on port 9: each check fails at once.
    testsupport::WriteFile(
        Path("home/addons/repository.closed/addon.xml"),
        addonstest::Descriptor("repository.closed",
                               "<extension point=\"vrin.addon.repository\" name=\"Closed\"><dir>"
                               "<info>http://127.0.0.1:9/addons.xml</info><checksum>"
                               "http://127.0.0.1:9/addons.xml.md5</checksum></dir></extension>" +
                                   std::string(addonstest::AllPlatforms())));
    WireAddons();
    WireAddonRepository();
    CDatabaseManager::GetInstance().Initialize(true);
    ASSERT_TRUE(CAddonMgr::GetInstance().Init());
  }
  void TearDown() override
  {
    CSettings::Get().SetInt(CSettings::SETTING_GENERAL_ADDONUPDATES, 2);
    CRepositoryUpdater::GetInstance().SetClock(nullptr);
    CGUIWindowManager::GetInstance().DestroyWindows();
    CGUIWindowManager::GetInstance().ClearWindowHistory();
    CAddonMgr::GetInstance().DeInit();
    CDatabaseManager::GetInstance().Deinitialize();
    LoadedSettingsTest::TearDown();
  }

  testsupport::CLogCapture m_log;
  testsupport::CScopedServices<MIVO::MESSAGING::MessengerServices> m_messenger;
};

TEST_F(RepositoryUpdaterSettingsTest, TheSettingStopsAndRearmsTheDailyCheck)
{
  CRepositoryUpdater& updater = CRepositoryUpdater::GetInstance();
  // The updater's clock stays where the test began: the check's stamp comes
  // no earlier, so the next check falls a whole day on, however long the
  // check took on a busy machine.
  const CDateTime began = CDateTime::GetCurrentDateTime();
  updater.SetClock([began] { return began; });
  ASSERT_TRUE(CSettings::Get().SetInt(CSettings::SETTING_GENERAL_ADDONUPDATES, 1));
  updater.Start();
  // Never checked: due at once; the failed check is recorded and the next
  // falls a day later.
  EXPECT_TRUE(testsupport::Eventually([&] { return updater.ArmedDelay() == Day; },
                                      std::chrono::seconds(90)));
  EXPECT_TRUE(m_log.Has("CRepositoryUpdateJob[repository.closed] failed read checksum"));
  EXPECT_TRUE(m_log.Has("CRepositoryUpdater: done."));

  ASSERT_TRUE(CSettings::Get().SetInt(CSettings::SETTING_GENERAL_ADDONUPDATES, 2));
  EXPECT_EQ(0U, updater.ArmedDelay());
  ASSERT_TRUE(CSettings::Get().SetInt(CSettings::SETTING_GENERAL_ADDONUPDATES, 0));
  EXPECT_EQ(Day, updater.ArmedDelay());
  EXPECT_TRUE(updater.WaitForChecks(90000));
}

TEST_F(RepositoryUpdaterSettingsTest, FullScreenVideoPutsTheCheckOff)
{
  CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
  windows.Add(new testsupport::CBareWindow(WindowFullScreenVideo, ""));
  windows.ActivateWindow(WindowFullScreenVideo);
  ASSERT_EQ(WindowFullScreenVideo, windows.GetActiveWindow());

  CRepositoryUpdater& updater = CRepositoryUpdater::GetInstance();
  updater.OnTimeout();
  EXPECT_EQ(CRepositoryUpdater::PostponeMs, updater.ArmedDelay());
  EXPECT_TRUE(m_log.Has("CRepositoryUpdater: busy playing. postponing scheduled update"));
  EXPECT_FALSE(m_log.Has("checking for updates."));
}

} // namespace
