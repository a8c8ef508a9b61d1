#pragma once

// The fixture library in an open video database, with the settings loaded
// as the program reads them.

#include "VideoLibraryFixture.h"
#include "database/DatabaseManager.h"
#include "database/test/DatabaseTestSupport.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"
#include "video/VideoWiring.h"
#include "video/database/VideoDatabase.h"
#include "video/database/VideoDatabaseWiring.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace videodbtest
{

// The database manager wired and started over a folder of the test's own,
// with the settings loaded as the program reads them; no library yet.
class VideoDatabaseTest : public testsupport::LoadedSettingsTest
{
protected:
  explicit VideoDatabaseTest(const char* folder) : m_folder{folder} {}

  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    if (HasFatalFailure())
      return;
    ASSERT_TRUE(m_folder.IsValid());
    testsupport::WireVfs();
    WireVideo();
    WireVideoDatabase();
    CDatabaseManager::GetInstance().Initialize(false);
  }
  void TearDown() override
  {
    CDatabaseManager::GetInstance().Deinitialize();
    LoadedSettingsTest::TearDown();
  }
  std::string File() const { return m_folder.Path("ZeVozora100.db"); }
  std::vector<std::vector<std::string>> Sql(const std::string& sql) const
  {
    return dbtest::Sqlite3Rows(File(), sql);
  }
  // The fixture library, written into the database file.
  void LoadLibrary()
  {
    std::string output;
    ASSERT_EQ(0, videodbtest::LoadLibrary(File(), output)) << output;
  }

  testsupport::CTempFolder m_folder;
  dbtest::CScopedDatabaseFolder m_databases{m_folder};
};

// The same with the fixture library loaded and open.
class VideoLibraryTest : public VideoDatabaseTest
{
protected:
  using VideoDatabaseTest::VideoDatabaseTest;

  void SetUp() override
  {
    VideoDatabaseTest::SetUp();
    if (HasFatalFailure())
      return;
    ASSERT_TRUE(m_db.Open());
    LoadLibrary();
  }
  void TearDown() override
  {
    m_db.Close();
    VideoDatabaseTest::TearDown();
  }

  CVideoDatabase m_db;
};

} // namespace videodbtest
