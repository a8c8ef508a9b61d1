// The SQLite engine, with the sqlite3 tool reading the same files.

#include "SqliteFixture.h"
#include "SqliteTool.h"
#include "testsupport/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

using dbiplus::FieldKind;
using dbiplus::SqliteDatabase;

namespace
{

TEST(SqliteDatabase, NormalisesHostAndDatabaseName)
{
  struct Host
  {
    const char* given;
    const char* stored;
  };
  const Host hosts[] = {
      {"C:/media/db", "C:\\media\\db\\"},
      {"c:\\media\\", "c:\\media\\"},
      {"/home/user/db", "/home/user/db/"},
      {"\\\\server\\share\\db", "//server/share/db/"},
      {"", "/"},
  };
  for (const Host& host : hosts)
  {
    SqliteDatabase db;
    db.SetHost(host.given);
    EXPECT_EQ(db.GetHost(), host.stored) << host.given;
  }

  struct Name
  {
    const char* given;
    const char* stored;
  };
  const Name names[] = {
      {"/ZeVozora99", "ZeVozora99.db"},
      {"\\Addons20", "Addons20.db"},
      {"Textures13.db", "Textures13.db"},
      {"my.dbfile", "my.dbfile.db"},
  };
  for (const Name& name : names)
  {
    SqliteDatabase db;
    db.SetDatabaseName(name.given);
    EXPECT_EQ(db.GetDatabaseName(), name.stored) << name.given;
  }

  const SqliteDatabase fresh;
  EXPECT_EQ(fresh.GetDatabaseName(), "sqlite.db");
  EXPECT_EQ(fresh.GetLogin(), "root");
  EXPECT_EQ(fresh.GetSequenceTable(), "db_sequence");
}

TEST(SqliteDatabase, ConnectsOnlyToWhatItMayOpen)
{
  testsupport::CTempFolder folder("pemtar-db");
  SqliteDatabase db;
  db.SetHost(folder.Folder());
  db.SetDatabaseName("absent");
  EXPECT_EQ(db.Connect(false), 0) << "a missing file is not created without create";
  EXPECT_FALSE(std::filesystem::exists(folder / "absent.db"));
  EXPECT_EQ(db.GetConnectionState(), 0);

  EXPECT_EQ(db.Connect(true), 1);
  EXPECT_TRUE(std::filesystem::exists(folder / "absent.db"));
  EXPECT_EQ(db.GetConnectionState(), 1);
  EXPECT_FALSE(db.Exists()) << "no schema object yet";
  db.CreateDataset()->Exec("CREATE TABLE t (a)");
  EXPECT_TRUE(db.Exists());
  db.Disconnect();
  EXPECT_FALSE(db.IsActive());

  // A new profile's database folder does not exist yet: creating makes it,
  // private to the user; opening without create does not.
  SqliteDatabase fresh;
  fresh.SetHost((folder / "Database").string() + "/");
  fresh.SetDatabaseName("first");
  EXPECT_EQ(fresh.Connect(false), 0);
  EXPECT_FALSE(std::filesystem::exists(folder / "Database"));
  EXPECT_EQ(fresh.Connect(true), 1);
  EXPECT_TRUE(std::filesystem::exists(folder / "Database/first.db"));
  EXPECT_EQ(std::filesystem::status(folder / "Database").permissions(),
            std::filesystem::perms::owner_all);
  fresh.Disconnect();
}

using Sqlite = dbtest::SqliteFixture;

// Each row read through a dataset equals what the sqlite3 tool prints for
// it, and the value kind follows SQLite's type of that value.
TEST_F(Sqlite, RowsEqualWhatTheToolPrints)
{
  m_ds->Exec("CREATE TABLE v (id integer primary key, value)");
  m_ds->Exec("INSERT INTO v (value) VALUES (0), (-1), (1099511627783), (9223372036854775807), "
             "(-9223372036854775808), (2.5), (-0.125), (1e300), (NULL), ('plain'), (''), "
             "('It''s \"quoted\"'), ('\xc3\x87"
             "a va \xe2\x80\x93 \xe6\x9d\xb1\xe4\xba\xac'), "
             "(X'414200'), ('12abc')");

  const auto printed = dbtest::Sqlite3Rows(File(),
                                           "SELECT value, typeof(value) FROM v ORDER BY id");
  ASSERT_TRUE(m_ds->Query("SELECT value FROM v ORDER BY id"));
  ASSERT_EQ(m_ds->GetRowCount(), static_cast<int>(printed.size()));
  EXPECT_STREQ(m_ds->GetFieldName(0), "value");

  for (const auto& row : printed)
  {
    ASSERT_EQ(row.size(), 2u);
    const std::string& text = row[0];
    const std::string& type = row[1];
    const dbiplus::FieldValue value = m_ds->GetFieldValueByIndex(0);
    SCOPED_TRACE(type + " " + text);
    if (type == "integer")
    {
      EXPECT_EQ(value.GetType(), FieldKind::Int64);
      EXPECT_EQ(value.GetAsString(), text);
      EXPECT_EQ(value.GetAsInt64(), std::strtoll(text.c_str(), nullptr, 10));
    }
    else if (type == "real")
    {
      EXPECT_EQ(value.GetType(), FieldKind::Double);
      EXPECT_EQ(value.GetAsDouble(), std::strtod(text.c_str(), nullptr));
    }
    else if (type == "null")
    {
      EXPECT_EQ(text, "NULL");
      EXPECT_EQ(value.GetType(), FieldKind::Text);
      EXPECT_TRUE(value.IsNull());
      EXPECT_EQ(value.GetAsString(), "");
      EXPECT_EQ(value.GetAsInt(), 0);
    }
    else
    {
      // Text, and blobs up to their first zero byte.
      EXPECT_EQ(value.GetType(), FieldKind::Text);
      EXPECT_EQ(value.GetAsString(), text);
      EXPECT_FALSE(value.IsNull());
    }
    m_ds->Next();
  }
  EXPECT_TRUE(m_ds->IsEof());
}

TEST_F(Sqlite, ExecCollectsRowsAsText)
{
  m_ds->Exec("CREATE TABLE t (a integer, b text)");
  EXPECT_TRUE(m_ds->GetExecResult().rows.empty());
  m_ds->Exec("INSERT INTO t VALUES (1, 'x'), (2, NULL); SELECT a, b FROM t ORDER BY a");
  const dbiplus::ResultTable& result = m_ds->GetExecResult();
  ASSERT_EQ(result.header.size(), 2u);
  EXPECT_EQ(result.header[1].name, "b");
  ASSERT_EQ(result.rows.size(), 2u);
  EXPECT_EQ((*result.rows[0])[0].GetType(), FieldKind::Text);
  EXPECT_EQ((*result.rows[0])[0].GetAsString(), "1");
  EXPECT_TRUE((*result.rows[1])[1].IsNull());
  EXPECT_EQ(m_ds->GetInsertId(), 2);
}

TEST_F(Sqlite, AdaptsIndexStatementsWrittenForMySql)
{
  m_ds->Exec("CREATE TABLE movie (title text, path text)");
  m_ds->Exec("CREATE UNIQUE INDEX ix_movie ON movie (title(20), path(255))");
  EXPECT_EQ(dbtest::Sqlite3(File(), "SELECT sql FROM sqlite_master WHERE name = 'ix_movie'"),
            "CREATE UNIQUE INDEX ix_movie ON movie (title, path)\x1e");
  m_ds->Exec("DROP INDEX ix_movie ON movie");
  EXPECT_EQ(dbtest::Sqlite3(File(), "SELECT count(*) FROM sqlite_master WHERE type = 'index'"),
            "0\x1e");
  m_ds->Exec("CREATE INDEX ix_title ON movie (title)");
  EXPECT_TRUE(m_ds->DropIndex("movie", "ix_title"));
  EXPECT_TRUE(m_ds->DropIndex("movie", "ix_title")) << "IF EXISTS";
}

TEST_F(Sqlite, PrepareQuotesTextAndWidensIntegers)
{
  struct Case
  {
    std::string prepared;
    const char* expected;
  };
  const Case cases[] = {
      {m_db.Prepare("'%s'", "it's"), "'it''s'"},
      {m_db.Prepare("'%q' %Q %Q", "a'b", "c'd", static_cast<const char*>(nullptr)),
       "'a''b' 'c''d' NULL"},
      {m_db.Prepare("%I64d|%i", static_cast<long long>(1) << 40, 7), "1099511627776|7"},
      {m_db.Prepare("%s", static_cast<const char*>(nullptr)), "(NULL)"},
      {m_db.Prepare("100%%"), "100%"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.prepared, c.expected);
}

TEST_F(Sqlite, NextIdCountsPerSequence)
{
  EXPECT_EQ(m_db.nextid("movies"), -1) << "no sequence table";
  m_ds->Exec("CREATE TABLE db_sequence (nextid integer, seq_name text)");
  EXPECT_EQ(m_ds->nextid("movies"), 1);
  EXPECT_EQ(m_ds->nextid("movies"), 2);
  EXPECT_EQ(m_ds->nextid("movies"), 3);
  EXPECT_EQ(m_ds->nextid("it's"), 1) << "a quote in the name stays inside its literal";
  EXPECT_EQ(dbtest::Sqlite3(File(), "SELECT seq_name, nextid FROM db_sequence ORDER BY seq_name"),
            "it's\x1f"
            "1\x1emovies\x1f"
            "3\x1e");
}

TEST_F(Sqlite, CopiesThroughTheOnlineBackup)
{
  m_ds->Exec("CREATE TABLE t (a integer, b text)");
  m_ds->Exec("CREATE INDEX ix ON t (b)");
  m_ds->Exec("INSERT INTO t VALUES (1, 'one'), (2, 'two')");
  EXPECT_EQ(m_db.CopyDatabase("/copy"), 0);
  const std::string copy = m_folder.Path("copy.db");
  ASSERT_TRUE(std::filesystem::exists(copy));
  EXPECT_EQ(dbtest::Sqlite3(copy, ".dump"), dbtest::Sqlite3(File(), ".dump"));
  EXPECT_NE(dbtest::Sqlite3(copy, ".dump").find("INSERT INTO t VALUES(2,'two')"),
            std::string::npos);

  m_db.Disconnect();
  EXPECT_EQ(RaisedBy([&] { m_db.CopyDatabase("again"); }),
            "SQL: Can't copy database: no active connection...");
}

TEST_F(Sqlite, DropExtrasLeavesOnlyTables)
{
  m_ds->Exec("CREATE TABLE movie (id integer primary key, path text UNIQUE, title text)");
  m_ds->Exec("CREATE INDEX ix_title ON movie (title)");
  m_ds->Exec("CREATE VIEW titles AS SELECT title FROM movie");
  m_ds->Exec("CREATE TRIGGER on_delete AFTER DELETE ON movie BEGIN SELECT 1; END");
  m_ds->Exec("CREATE TRIGGER on_view INSTEAD OF DELETE ON titles BEGIN SELECT 1; END");

  EXPECT_EQ(m_db.DropExtras(), 0);
  EXPECT_EQ(m_db.GetLastResult(), 0);
  // The constraint's own index stays with its table.
  EXPECT_EQ(dbtest::Sqlite3(File(), "SELECT type, name FROM sqlite_master ORDER BY name"),
            "table\x1fmovie\x1eindex\x1fsqlite_autoindex_movie_1\x1e");
}

TEST_F(Sqlite, DropRemovesTheFileFromItsFolder)
{
  EXPECT_EQ(m_db.Drop(), 0);
  EXPECT_FALSE(std::filesystem::exists(File()));
  EXPECT_EQ(RaisedBy([&] { m_db.Drop(); }), "SQL: Can't drop database: no active connection...");

  ASSERT_EQ(m_db.Connect(true), 1);
  std::filesystem::remove(File());
  EXPECT_EQ(RaisedBy([&] { m_db.Drop(); }),
            "SQL: Can't drop database: can't unlink the file test.db,\nError: No such file or "
            "directory");
}

// A lock another connection keeps makes a statement wait for the busy
// time-out, then fail, instead of waiting for ever.
TEST_F(Sqlite, LockedDatabaseFailsAfterTheBusyTimeout)
{
  m_ds->Exec("CREATE TABLE t (a integer)");

  SqliteDatabase reader;
  reader.SetHost(m_folder.Folder());
  reader.SetDatabaseName("test");
  ASSERT_EQ(reader.Connect(false), 1);
  const auto readerSet = reader.CreateDataset();
  readerSet->Exec("BEGIN");
  readerSet->Exec("SELECT * FROM t"); // keeps a read lock until its transaction ends

  testsupport::CLogCapture log;
  m_db.SetBusyTimeout(std::chrono::milliseconds(250));
  const auto start = std::chrono::steady_clock::now();
  m_db.StartTransaction();
  m_ds->Exec("INSERT INTO t VALUES (1)");
  const std::string message = RaisedBy([&] { m_db.CommitTransaction(); });
  const auto waited = std::chrono::steady_clock::now() - start;

  EXPECT_EQ(message, "SQL: [test.db] The database file is locked\nQuery: commit\n");
  EXPECT_GE(waited, std::chrono::milliseconds(250));
  EXPECT_LT(waited, std::chrono::seconds(5));
  EXPECT_TRUE(log.Has("dbiplus::SqliteBusyHandler: test.db stayed locked for"));
  EXPECT_TRUE(m_db.InTransaction()) << "the failed commit leaves the transaction to roll back";
  m_db.RollbackTransaction();
  EXPECT_FALSE(m_db.InTransaction());

  // The writer holds the lock now: a transaction cannot start on the other.
  readerSet->Exec("COMMIT");
  m_db.StartTransaction();
  reader.SetBusyTimeout(std::chrono::milliseconds(100));
  EXPECT_EQ(RaisedBy([&] { reader.StartTransaction(); }),
            "SQL: [test.db] The database file is locked\nQuery: begin IMMEDIATE\n");
  EXPECT_FALSE(reader.InTransaction());
  m_db.CommitTransaction();
  EXPECT_EQ(dbtest::Sqlite3(File(), "SELECT count(*) FROM t"), "0\x1e");
}

} // namespace
