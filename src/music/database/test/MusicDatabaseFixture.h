#pragma once

// A music library as the database manager makes it at start-up, in a folder
// of the test's own, read back with the sqlite3 tool.

#include "database/DatabaseManager.h"
#include "database/Dataset.h"
#include "database/test/DatabaseTestSupport.h"
#include "music/MusicWiring.h"
#include "music/database/MusicDatabase.h"
#include "music/database/MusicDatabaseWiring.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace musicdbtest
{

using Rows = std::vector<std::vector<std::string>>;

// The library object with its result rows in reach, for the row readers.
class CMusicDatabaseProbe : public CMusicDatabase
{
public:
  // Copies of the rows the select gives.
  std::vector<dbiplus::Row> Select(const std::string& sql)
  {
    std::vector<dbiplus::Row> rows;
    m_dataset->Query(sql);
    for (const auto& row : m_dataset->GetResultSet().rows)
      rows.push_back(*row);
    m_dataset->Close();
    return rows;
  }
};

class MusicDatabaseFixture : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(m_folder.IsValid());
    CAdvancedSettings::GetInstance().Initialize();
    testsupport::WireVfs();
    WireMusic();
    WireMusicDatabase();
    CDatabaseManager::GetInstance().Initialize(false);
  }
  void TearDown() override
  {
    if (m_opened)
      m_db.Close();
    CDatabaseManager::GetInstance().Deinitialize();
  }

  // The fixture's own object, opened on first use.
  CMusicDatabaseProbe& Db()
  {
    if (!m_opened)
    {
      m_opened = m_db.Open();
      EXPECT_TRUE(m_opened);
    }
    return m_db;
  }

  std::string File() const { return m_folder.Path("ZeZovod56.db"); }
  Rows Sql(const std::string& sql) const { return dbtest::Sqlite3Rows(File(), sql); }
  // A statement the tool runs on the file; empty output on success.
  std::string Run(const std::string& sql) const { return dbtest::Sqlite3(File(), sql); }

  testsupport::CTempFolder m_folder{"pemtar-musicdb"};
  dbtest::CScopedDatabaseFolder m_databases{m_folder};
  CMusicDatabaseProbe m_db;
  bool m_opened = false;
};

} // namespace musicdbtest
