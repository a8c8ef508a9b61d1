#pragma once

// A video library as the database manager makes it at start-up, in a folder
// of the test's own, read back with the sqlite3 tool.

#include "database/DatabaseManager.h"
#include "database/test/DatabaseTestSupport.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"
#include "video/VideoWiring.h"
#include "video/database/VideoDatabaseWiring.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace videodbtest
{

using Rows = std::vector<std::vector<std::string>>;

class VideoDatabaseFixture : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(m_folder.IsValid());
    testsupport::WireVfs();
    WireVideo();
    WireVideoDatabase();
    CDatabaseManager::GetInstance().Initialize(false);
  }
  void TearDown() override { CDatabaseManager::GetInstance().Deinitialize(); }

  std::string File() const { return m_folder.Path("ZeVozora100.db"); }
  Rows Sql(const std::string& sql) const { return dbtest::Sqlite3Rows(File(), sql); }
  // A statement the tool runs on the file; empty output on success.
  std::string Run(const std::string& sql) const { return dbtest::Sqlite3(File(), sql); }

  testsupport::CTempFolder m_folder{"pemtar-videodb"};
  dbtest::CScopedDatabaseFolder m_databases{m_folder};
};

} // namespace videodbtest
