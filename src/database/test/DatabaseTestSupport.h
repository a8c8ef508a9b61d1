#pragma once

// What the database tests share: a library database with a small schema of
// its own, and the folder the layer puts databases in by default.

#include "SqliteTool.h"
#include "database/Database.h"
#include "database/DatabaseServices.h"
#include "database/Dataset.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"

#include <functional>
#include <string>
#include <vector>

namespace dbtest
{

// The message a call raises; empty when it raises nothing.
template<class Call>
std::string RaisedBy(Call&& call)
{
  try
  {
    call();
  }
  catch (const dbiplus::DbErrors& error)
  {
    return error.GetMsg();
  }
  return std::string();
}

// A database of movies: CreateTables makes the table, CreateAnalytics an
// index, a view and a trigger, and each upgrade step from version v adds the
// column "c<v+1>". The hooks let a test fail or hold a step.
class CMovieDatabase : public CDatabase
{
public:
  CMovieDatabase(std::string baseName, int schema, int minimum = 0)
      : m_baseName(std::move(baseName)), m_schema(schema), m_minimum(minimum)
  {}

  int GetSchemaVersion() const override { return m_schema; }
  int GetMinSchemaVersion() const override { return m_minimum; }
  const char* GetBaseDBName() const override { return m_baseName.c_str(); }

  bool IsOpen() const { return m_connection != nullptr && m_connection->IsActive(); }
  using CDatabase::AddUnlessStored;
  using CDatabase::CreateUniqueIndex;
  dbiplus::Database& Connection() { return *m_connection; }
  dbiplus::Dataset& Dataset() { return *m_dataset; }

  bool failCreate = false;
  bool failUpgrade = false;
  std::function<void()> onCreateTables;
  // After UpdateTables added its columns.
  std::function<void()> onUpgradeTables;
  // Each UpdateTables call: the version it started from, and whether it ran
  // inside a transaction.
  std::vector<int> upgradedFrom;
  std::vector<bool> upgradeInTransaction;

protected:
  void CreateTables() override
  {
    if (onCreateTables)
      onCreateTables();
    if (failCreate)
      m_dataset->Exec("CREATE TABLE movie (broken");
    m_dataset->Exec("CREATE TABLE movie (idMovie integer primary key, title text, "
                    "rating real, path text UNIQUE)");
  }
  // Written for both engines: MySQL indexes a text column by a prefix
  // (which the SQLite engine drops) and takes no result set in a trigger.
  void CreateAnalytics() override
  {
    m_dataset->Exec("CREATE INDEX ix_movie_title ON movie (title(100))");
    m_dataset->Exec("CREATE VIEW movie_view AS SELECT idMovie, title FROM movie");
    m_dataset->Exec("CREATE TRIGGER delete_movie AFTER DELETE ON movie FOR EACH ROW BEGIN "
                    "UPDATE version SET iCompressCount = iCompressCount WHERE 1 = 0; END");
  }
  void UpdateTables(int fromVersion) override
  {
    upgradedFrom.push_back(fromVersion);
    upgradeInTransaction.push_back(m_connection->InTransaction());
    for (int v = fromVersion + 1; v <= m_schema; ++v)
      m_dataset->Exec("ALTER TABLE movie ADD COLUMN c" + std::to_string(v) + " text");
    if (onUpgradeTables)
      onUpgradeTables();
    if (failUpgrade)
      m_dataset->Exec("ALTER TABLE nothing ADD COLUMN x");
  }

private:
  std::string m_baseName;
  int m_schema;
  int m_minimum;
};

// Connection settings of an SQLite database in a folder.
inline CDbConnectionSettings SqliteIn(const testsupport::CTempFolder& folder)
{
  CDbConnectionSettings settings;
  settings.type = "sqlite3";
  settings.host = folder.Folder();
  return settings;
}

// The database folder the layer falls back to is this test's folder.
class CScopedDatabaseFolder
{
public:
  explicit CScopedDatabaseFolder(const testsupport::CTempFolder& folder)
  {
    const std::string path = folder.Folder();
    m_services.Update([path](DatabaseServices& services) {
      services.getDatabaseFolder = [path] { return path; };
    });
  }

  testsupport::CScopedServices<DatabaseServices>& Services() { return m_services; }

private:
  testsupport::CScopedServices<DatabaseServices> m_services;
};

} // namespace dbtest
