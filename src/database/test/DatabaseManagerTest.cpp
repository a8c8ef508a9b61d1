/*
 * Drives the process-wide database manager over small movie databases in a temporary folder. The
 * tests register factory lambdas through the service update, call Initialize, then compare
 * CanOpen's answers, and mostly the files on disk, with what should have been opened. The manager
 * is one shared instance, so the fixture deinitializes it around each test to keep one test's
 * results out of the next.
 */
#include "database/DatabaseManager.h"
#include "DatabaseTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>

using dbtest::CMovieDatabase;

namespace
{

class DatabaseManager : public ::testing::Test
{
protected:
  void SetUp() override { m_manager.Deinitialize(); }
  void TearDown() override { m_manager.Deinitialize(); }

  testsupport::CTempFolder m_folder{"pemtar-db"};
  // Takes m_folder, so it has to be declared after it; members are built in order and destroyed in
  // reverse.
  dbtest::CScopedDatabaseFolder m_databases{m_folder};
  CDatabaseManager& m_manager = CDatabaseManager::GetInstance();
};

TEST_F(DatabaseManager, AddonsFirstThenEveryRegisteredDatabase)
{
  m_databases.Services().Update([](DatabaseServices& services) {
    services.createAddonDatabase = [] {
      return std::make_unique<CMovieDatabase>("Addons", 20, 15);
    };
    // Fails to create; the databases after it are still opened.
    services.createMusicDatabase = [] {
      auto db = std::make_unique<CMovieDatabase>("ZeZovod", 56, 32);
      db->failCreate = true;
      return db;
    };
    services.createVideoDatabase = [] {
      return std::make_unique<CMovieDatabase>("ZeVozora", 99, 75);
    };
    services.createEpgDatabase = [] { return std::make_unique<CMovieDatabase>("Epg", 11, 4); };
  });

  // With true only the add-on database is brought up: the video database can't be opened and has
  // no file yet.
  m_manager.Initialize(true);
  EXPECT_TRUE(m_manager.CanOpen("Addons"));
  EXPECT_FALSE(m_manager.CanOpen("ZeVozora"));
  EXPECT_FALSE(std::filesystem::exists(m_folder / "ZeVozora99.db"));

  m_manager.Initialize(false);
  EXPECT_TRUE(m_manager.CanOpen("Addons"));
  EXPECT_FALSE(m_manager.CanOpen("ZeZovod"));
  EXPECT_TRUE(m_manager.CanOpen("ZeVozora"));
  EXPECT_TRUE(m_manager.CanOpen("Epg"));
  EXPECT_FALSE(m_manager.CanOpen("TV")) << "not registered";
  for (const char* file : {"Addons20.db", "ZeVozora99.db", "Epg11.db"})
    EXPECT_TRUE(std::filesystem::exists(m_folder / file)) << file;

  m_manager.Deinitialize();
  EXPECT_FALSE(m_manager.CanOpen("Addons"));
}

// The database's own connection settings from the advanced settings reach
// its update.
TEST_F(DatabaseManager, UsesTheAdvancedSettingsConnection)
{
  testsupport::CTempFolder elsewhere("pemtar-db");
  CDbConnectionSettings& video = CAdvancedSettings::GetInstance().databaseVideo;
  // The settings are a singleton, so they are copied here and put back straight after Initialize,
  // before an expectation can fail.
  const CDbConnectionSettings saved = video;
  video.host = elsewhere.Folder();
  video.name = "MyVideos";
  m_databases.Services().Update([](DatabaseServices& services) {
    services.createVideoDatabase = [] { return std::make_unique<CMovieDatabase>("ZeVozora", 99); };
  });

  m_manager.Initialize(false);
  video = saved;
  EXPECT_TRUE(m_manager.CanOpen("ZeVozora"));
  // The configured name replaces the base name in the file, MyVideos plus schema 99, while CanOpen
  // still goes by ZeVozora.
  EXPECT_TRUE(std::filesystem::exists(elsewhere / "MyVideos99.db"));
}

// CanOpen answers while another thread's update runs, and says no until it
// has finished.
TEST_F(DatabaseManager, CanOpenIsFalseWhileTheUpdateRuns)
{
  std::promise<void> entered;
  std::promise<void> release;
  // Shared, because nested lambdas capture it by value and a plain future can't be copied.
  std::shared_future<void> released = release.get_future().share();
  m_databases.Services().Update([&entered, released](DatabaseServices& services) {
    services.createAddonDatabase = [&entered, released] {
      auto db = std::make_unique<CMovieDatabase>("Addons", 20);
      db->onCreateTables = [&entered, released] {
        entered.set_value();
        released.wait();
      };
      return db;
    };
  });

  std::thread startup([this] { m_manager.Initialize(true); });
  // Returns once the update is inside table creation, so the check below surely runs in
  // mid-update.
  entered.get_future().wait();
  EXPECT_FALSE(m_manager.CanOpen("Addons"));
  // Must come before the join, or the start-up thread would wait forever.
  release.set_value();
  startup.join();
  EXPECT_TRUE(m_manager.CanOpen("Addons"));
}

} // namespace
