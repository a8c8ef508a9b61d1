#pragma once

#include "DatabaseTestSupport.h"
#include "database/SqliteDataset.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace dbtest
{

// One SQLite connection on test.db in a fresh folder, and a dataset on it.
class SqliteFixture : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(m_folder.IsValid());
    m_db.SetHost(m_folder.Folder());
    m_db.SetDatabaseName("test");
    ASSERT_EQ(m_db.Connect(true), 1);
    m_ds = m_db.CreateDataset();
  }

  std::string File() const { return m_folder.Path("test.db"); }

  template<class Call>
  static std::string RaisedBy(Call&& call)
  {
    return dbtest::RaisedBy(std::forward<Call>(call));
  }

  testsupport::CTempFolder m_folder{"pemtar-db"};
  dbiplus::SqliteDatabase m_db;
  std::unique_ptr<dbiplus::Dataset> m_ds;
};

} // namespace dbtest
