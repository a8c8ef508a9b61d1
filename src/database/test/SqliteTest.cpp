// The SQLite engine, with the sqlite3 tool reading the same files.

#include "BoundStatementCheck.h"
#include "RowValuesCheck.h"
#include "SqliteFixture.h"
#include "SqliteTool.h"
#include "testsupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <sqlite3.h>

using dbiplus::FieldKind;
using dbiplus::SqliteDatabase;

namespace
{

// Plain string rules of the setters: no Connect is made here, so none of these hosts has to exist
// on the machine.
TEST(SqliteDatabase, NormalisesHostAndDatabaseName)
{
  struct Host
  {
    const char* given;
    const char* stored;
  };
  // The drive-letter hosts end up with backslashes and the others with forward slashes, so the
  // share given with backslashes becomes //server/share/db/. A separator is added at the end
  // unless one is there: "c:\media\" comes back unchanged, and an empty host becomes "/".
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
  // One leading slash or backslash goes, and ".db" is added unless the name already ends in it.
  // "my.dbfile" has ".db" in the middle but not at its end, so it becomes "my.dbfile.db".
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

  // The defaults are there before any setter or Connect has run, and can be read through a const
  // object.
  const SqliteDatabase fresh;
  EXPECT_EQ(fresh.GetDatabaseName(), "sqlite.db");
  EXPECT_EQ(fresh.GetLogin(), "root");
  EXPECT_EQ(fresh.GetSequenceTable(), "db_sequence");
}

// Connect answers 1 for an open connection and 0 for a refusal, without raising. The flag it takes
// decides whether a missing file may be made.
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
  // Exists asks about the content and not about the file: the file is on disk by now, yet the
  // answer stays false until the first table is made.
  EXPECT_FALSE(db.Exists()) << "no schema object yet";
  db.CreateDataset()->Exec("CREATE TABLE t (a)");
  EXPECT_TRUE(db.Exists());
  db.Disconnect();
  EXPECT_FALSE(db.IsActive());

  // A new profile's database folder does not exist yet: creating makes it,
  // private to the user; opening without create does not.
  SqliteDatabase fresh;
  // The host is a subfolder that nobody has made, so Connect has both a folder and a file to
  // create.
  fresh.SetHost((folder / "Database").string() + "/");
  fresh.SetDatabaseName("first");
  EXPECT_EQ(fresh.Connect(false), 0);
  EXPECT_FALSE(std::filesystem::exists(folder / "Database"));
  EXPECT_EQ(fresh.Connect(true), 1);
  EXPECT_TRUE(std::filesystem::exists(folder / "Database/first.db"));
  // The whole permission set is compared, not just the owner's bits: a single group or other bit,
  // as in mode 0750, fails the test. The expected mode is 0700.
  EXPECT_EQ(std::filesystem::status(folder / "Database").permissions(),
            std::filesystem::perms::owner_all);
  fresh.Disconnect();
}

using Sqlite = dbtest::SqliteFixture;

// Each row read through a dataset equals what the sqlite3 tool prints for
// it, and the value kind follows SQLite's type of that value.
TEST_F(Sqlite, RowsEqualWhatTheToolPrints)
{
  // The value column has no declared type, so SQLite converts nothing on insert and every literal
  // keeps its own type. A text column would turn 2.5 into '2.5' and the branch for reals would
  // never run.
  m_ds->Exec("CREATE TABLE v (id integer primary key, value)");
  // 1099511627783 is 2^40 + 7, too large for 32 bits, and the two values after it are the ends of
  // the 64-bit range. The string literal is broken after \x87 because the following "a" would
  // otherwise be read as another hex digit of that escape. X'414200' is "AB" and a zero byte.
  m_ds->Exec("INSERT INTO v (value) VALUES (0), (-1), (1099511627783), (9223372036854775807), "
             "(-9223372036854775808), (2.5), (-0.125), (1e300), (NULL), ('plain'), (''), "
             "('It''s \"quoted\"'), ('\xc3\x87"
             "a va \xe2\x80\x93 \xe6\x9d\xb1\xe4\xba\xac'), "
             "(X'414200'), ('12abc')");

  // Both reads order by id, so row n of the tool is row n of the dataset. typeof tells which of
  // the branches below applies, for the printed text alone can't tell the integer 12 from the text
  // '12'.
  const auto printed = dbtest::Sqlite3Rows(File(),
                                           "SELECT value, typeof(value) FROM v ORDER BY id");
  ASSERT_TRUE(m_ds->Query("SELECT value FROM v ORDER BY id"));
  ASSERT_EQ(m_ds->GetRowCount(), static_cast<int>(printed.size()));
  EXPECT_STREQ(m_ds->GetFieldName(0), "value");

  // The tool's rows drive the loop while Next moves the dataset along with them. IsEof after the
  // loop then shows that both ended on the same row.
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
      // The expected number is parsed from the tool's text, so it doesn't depend on the dataset's
      // own conversion. strtoll holds both ends of the 64-bit range without clamping.
      EXPECT_EQ(value.GetAsInt64(), std::strtoll(text.c_str(), nullptr, 10));
    }
    else if (type == "real")
    {
      EXPECT_EQ(value.GetType(), FieldKind::Double);
      // Reals are compared as numbers, because the two sides may spell a value such as 1e300
      // differently. Exact equality holds here, as the printed digits parse back to the stored
      // double.
      EXPECT_EQ(value.GetAsDouble(), std::strtod(text.c_str(), nullptr));
    }
    else if (type == "null")
    {
      // A null has no kind of its own: it reports Text, reads as "" and 0, and only IsNull tells
      // it from the empty text that is also in the table.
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
      // The '' row comes through here with an empty string and must still not be null. '12abc'
      // must stay text in spite of its leading digits.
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
  // Two statements in one call: the insert gives no rows, so the result holds those of the select
  // that follows it.
  m_ds->Exec("INSERT INTO t VALUES (1, 'x'), (2, NULL); SELECT a, b FROM t ORDER BY a");
  const dbiplus::ResultTable& result = m_ds->GetExecResult();
  ASSERT_EQ(result.header.size(), 2u);
  EXPECT_EQ(result.header[1].name, "b");
  ASSERT_EQ(result.rows.size(), 2u);
  // Column a is an integer, but a row collected by Exec holds the text "1". Query keeps the number
  // kinds, as the test above shows. A null is still null in both.
  EXPECT_EQ((*result.rows[0])[0].GetType(), FieldKind::Text);
  EXPECT_EQ((*result.rows[0])[0].GetAsString(), "1");
  EXPECT_TRUE((*result.rows[1])[1].IsNull());
  // The two inserts into an empty table got row ids 1 and 2. The select run after them leaves the
  // last insert id as it was.
  EXPECT_EQ(m_ds->GetInsertId(), 2);
}

TEST_F(Sqlite, AdaptsIndexStatementsWrittenForMySql)
{
  m_ds->Exec("CREATE TABLE movie (title text, path text)");
  // title(20) is MySQL's way to index the first 20 characters. SQLite would take it for a function
  // call, so the lengths have to go before the statement reaches it.
  m_ds->Exec("CREATE UNIQUE INDEX ix_movie ON movie (title(20), path(255))");
  // sqlite_master keeps the text of the CREATE statement as SQLite received it, which makes the
  // rewriting visible. In the tool's output \x1e ends a row and \x1f stands between columns.
  EXPECT_EQ(dbtest::Sqlite3(File(), "SELECT sql FROM sqlite_master WHERE name = 'ix_movie'"),
            "CREATE UNIQUE INDEX ix_movie ON movie (title, path)\x1e");
  // MySQL names the table when it drops an index. SQLite's grammar has no ON there, so that part
  // must be cut off.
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
  // %s and %q double the quotes inside a value and leave the outer ones to the format, while %Q
  // adds its own and writes a null as a bare NULL. %I64d takes a 64-bit argument: 1 << 40 is
  // 1099511627776, which 32 bits would cut to 0.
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
  // A long text is quoted whole, however long it grows by its quotes.
  const std::string quotes(3000, '\'');
  // 3000 quotes double to 6000, and the two from the format make 6002 characters. A buffer sized
  // by the input's length would cut this short.
  EXPECT_EQ(m_db.Prepare("'%s'", quotes.c_str()), "'" + std::string(6000, '\'') + "'");
}

TEST_F(Sqlite, NextIdCountsPerSequence)
{
  // A missing sequence table is reported by the return value -1, not by an exception.
  EXPECT_EQ(m_db.nextid("movies"), -1) << "no sequence table";
  // The table starts empty, so the first call for a name has to add that name's row and give 1.
  // Later calls count that row up.
  m_ds->Exec("CREATE TABLE db_sequence (nextid integer, seq_name text)");
  EXPECT_EQ(m_ds->nextid("movies"), 1);
  EXPECT_EQ(m_ds->nextid("movies"), 2);
  EXPECT_EQ(m_ds->nextid("movies"), 3);
  EXPECT_EQ(m_ds->nextid("it's"), 1) << "a quote in the name stays inside its literal";
  // One row per name holds the last id given out: 3 after three calls for movies, and 1 for the
  // other name, untouched by them. The literal is split after \x1f because the digit 1 would
  // otherwise be read as part of the escape.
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
  // The copy's name follows the same rules as SetDatabaseName: "/copy" loses its slash, gains
  // ".db" and lands in the connection's own folder as copy.db.
  EXPECT_EQ(m_db.CopyDatabase("/copy"), 0);
  const std::string copy = m_folder.Path("copy.db");
  ASSERT_TRUE(std::filesystem::exists(copy));
  // A dump lists schema and rows as SQL, so one comparison covers table, index and data. The
  // search for a known row after it rules out two dumps that are equal because both are empty.
  EXPECT_EQ(dbtest::Sqlite3(copy, ".dump"), dbtest::Sqlite3(File(), ".dump"));
  EXPECT_NE(dbtest::Sqlite3(copy, ".dump").find("INSERT INTO t VALUES(2,'two')"),
            std::string::npos);

  m_db.Disconnect();
  // RaisedBy gives the text of the error that the call raised. Without an open connection there is
  // no source to copy from.
  EXPECT_EQ(RaisedBy([&] { m_db.CopyDatabase("again"); }),
            "SQL: Can't copy database: no active connection...");
}

TEST_F(Sqlite, DropExtrasLeavesOnlyTables)
{
  // UNIQUE makes SQLite build an index of its own, which it refuses to drop while the table
  // exists. DropExtras has to pass over it, or it would end in an error instead of 0.
  m_ds->Exec("CREATE TABLE movie (id integer primary key, path text UNIQUE, title text)");
  m_ds->Exec("CREATE INDEX ix_title ON movie (title)");
  // SQLite removes a view's triggers together with the view, so on_view may be gone already when
  // its turn comes. The plain index and the trigger on the table need their own drops.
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
  // Drop ends the connection as well as removing the file, which is why a second call finds no
  // active connection.
  EXPECT_EQ(m_db.Drop(), 0);
  EXPECT_FALSE(std::filesystem::exists(File()));
  EXPECT_EQ(RaisedBy([&] { m_db.Drop(); }), "SQL: Can't drop database: no active connection...");

  ASSERT_EQ(m_db.Connect(true), 1);
  // The file is taken away behind the open connection, which POSIX systems allow. Drop then fails
  // on the unlink itself, and its message carries the system's text for the error.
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
  // A plain BEGIN takes no lock yet. The read on the next line takes it, and the open transaction
  // keeps it after the statement has finished.
  readerSet->Exec("BEGIN");
  readerSet->Exec("SELECT * FROM t"); // keeps a read lock until its transaction ends

  testsupport::CLogCapture log;
  m_db.SetBusyTimeout(std::chrono::milliseconds(250));
  const auto start = std::chrono::steady_clock::now();
  // The steps matter: a write transaction can start and insert beside a reader, since the change
  // is still held back from the file. The commit needs the file to itself, so the wait and the
  // failure come there.
  m_db.StartTransaction();
  m_ds->Exec("INSERT INTO t VALUES (1)");
  const std::string message = RaisedBy([&] { m_db.CommitTransaction(); });
  const auto waited = std::chrono::steady_clock::now() - start;

  EXPECT_EQ(message, "SQL: [test.db] The database file is locked\nQuery: commit\n");
  // The lower bound shows that the time-out was used up rather than skipped. The upper one is
  // loose, so that a slow machine doesn't fail the test while an endless retry does.
  EXPECT_GE(waited, std::chrono::milliseconds(250));
  EXPECT_LT(waited, std::chrono::seconds(5));
  EXPECT_TRUE(log.Has("dbiplus::SqliteBusyHandler: test.db stayed locked for"));
  EXPECT_TRUE(m_db.InTransaction()) << "the failed commit leaves the transaction to roll back";
  // A failed commit doesn't end the transaction, so the caller has to roll back, and the inserted
  // row goes with it. The count of 0 at the end confirms that.
  m_db.RollbackTransaction();
  EXPECT_FALSE(m_db.InTransaction());

  // The writer holds the lock now: a transaction cannot start on the other.
  readerSet->Exec("COMMIT");
  // This begin takes the write lock at once, with nothing written yet. That is enough to turn away
  // the other connection's begin, so the second error names the begin and not a commit.
  m_db.StartTransaction();
  reader.SetBusyTimeout(std::chrono::milliseconds(100));
  EXPECT_EQ(RaisedBy([&] { reader.StartTransaction(); }),
            "SQL: [test.db] The database file is locked\nQuery: begin IMMEDIATE\n");
  EXPECT_FALSE(reader.InTransaction());
  m_db.CommitTransaction();
  EXPECT_EQ(dbtest::Sqlite3(File(), "SELECT count(*) FROM t"), "0\x1e");
}

// A read transaction holds the shared lock from its first read to its end,
// and only then may another connection write; inside a write transaction
// none starts, and ending one leaves that transaction alone.
TEST_F(Sqlite, ReadTransactionHoldsItsLockUntilItEnds)
{
  m_ds->Exec("CREATE TABLE t (a integer)");
  SqliteDatabase writer;
  writer.SetHost(m_folder.Folder());
  writer.SetDatabaseName("test");
  ASSERT_EQ(writer.Connect(false), 1);
  // The writer is expected to fail once below, and a short time-out keeps that wait brief.
  writer.SetBusyTimeout(std::chrono::milliseconds(100));
  const auto writerSet = writer.CreateDataset();

  // The return value tells whether this call opened a transaction. False means that one was open
  // before, be it for reading or for writing.
  ASSERT_TRUE(m_db.StartReadTransaction());
  EXPECT_FALSE(m_db.StartReadTransaction()) << "one is open already";
  // The first query takes the shared lock. The second one runs under the same lock and sees the
  // same state, with no rows.
  m_ds->Query("SELECT * FROM t");
  m_ds->Query("SELECT count(*) FROM t");
  EXPECT_EQ(m_ds->FieldValueByIndex(0).GetAsInt(), 0);
  // Beginning and inserting succeed beside the reader, so the commit is the step that has to fail.
  writer.StartTransaction();
  writerSet->Exec("INSERT INTO t VALUES (1)");
  EXPECT_FALSE(RaisedBy([&] { writer.CommitTransaction(); }).empty())
      << "the reader's lock keeps the writer from committing";
  // Without this the writer would still be inside its failed transaction and could not start the
  // next one. It also discards the 1, which is missing from the final "2,3".
  writer.RollbackTransaction();
  m_db.EndReadTransaction();
  writer.StartTransaction();
  writerSet->Exec("INSERT INTO t VALUES (2)");
  EXPECT_NO_THROW(writer.CommitTransaction());

  m_db.StartTransaction();
  EXPECT_FALSE(m_db.StartReadTransaction());
  m_ds->Exec("INSERT INTO t VALUES (3)");
  // No read transaction was started here, so this call must not commit or roll back the write
  // transaction around it. The row 3 in the last check proves that it survived.
  m_db.EndReadTransaction();
  EXPECT_TRUE(m_db.InTransaction());
  m_db.CommitTransaction();
  EXPECT_EQ(dbtest::Sqlite3(File(), "SELECT group_concat(a) FROM t"), "2,3\x1e");
}

// What a statement gives read by a plain SQLite connection: the column
// names, then each row's values as text ("NULL" for NULL).
std::vector<std::vector<std::string>> PlainRead(const std::string& file, const std::string& sql)
{
  std::vector<std::vector<std::string>> rows;
  sqlite3* db = nullptr;
  sqlite3_stmt* statement = nullptr;
  // If opening or compiling fails the result stays empty, without even the row of names. A query
  // that merely finds nothing still gives that one row, so a caller can tell the two apart.
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK)
  {
    std::vector<std::string> names;
    for (int i = 0; i < sqlite3_column_count(statement); ++i)
      names.emplace_back(sqlite3_column_name(statement, i));
    rows.push_back(names);
    while (sqlite3_step(statement) == SQLITE_ROW)
    {
      std::vector<std::string> row;
      for (int i = 0; i < sqlite3_column_count(statement); ++i)
      {
        // SQLite converts numbers to text here and gives a null pointer for NULL. The text belongs
        // to the statement and is valid until the next step, so it is copied into the row straight
        // away.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
        row.emplace_back(text != nullptr ? text : "NULL");
      }
      rows.push_back(row);
    }
  }
  // The statement goes before its connection, because sqlite3_close refuses to close while one is
  // left. Both calls accept a null pointer, so the failure paths need no branch of their own.
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return rows;
}

// Builds the same shape as PlainRead, names first and "NULL" for nulls, so that the two results
// can be compared with one ==. Rows are read where the dataset stands, and Next moves it on.
std::vector<std::vector<std::string>> DatasetRead(dbiplus::Dataset& ds, const std::string& sql)
{
  std::vector<std::vector<std::string>> rows;
  ds.Query(sql);
  std::vector<std::string> names;
  for (const dbiplus::ColumnInfo& column : ds.GetResultSet().header)
    names.push_back(column.name);
  rows.push_back(names);
  for (; !ds.IsEof(); ds.Next())
  {
    std::vector<std::string> row;
    for (int i = 0; i < ds.GetFieldCount(); ++i)
    {
      const dbiplus::FieldValue& value = ds.FieldValueByIndex(i);
      row.push_back(value.IsNull() ? "NULL" : value.GetAsString());
    }
    rows.push_back(row);
  }
  ds.Close();
  return rows;
}

// Data statements are compiled once per shape with their values bound;
// whatever the literals stand for, a query reads what the statement as
// written reads.
TEST_F(Sqlite, CompiledStatementsReadWhatTheTextReads)
{
  m_ds->Exec("CREATE TABLE t (id integer primary key, name text, n integer, r real)");
  // Row i gets id i, n = i and r = i.5, so r = 3.5 finds row 3. Even rows hold a quote, both LIKE
  // wildcards and a question mark, which would go wrong if a value were taken for SQL or for a
  // parameter. The row added afterwards has id 7 and nulls.
  for (int i = 1; i <= 6; ++i)
    m_ds->Exec(m_db.Prepare("INSERT INTO t (id, name, n, r) VALUES (NULL, '%s', %i, %i.5)",
                            i % 2 == 0 ? "it's %_ even?" : "odd", i, i));
  m_ds->Exec("INSERT INTO t (name, n) VALUES (NULL, NULL)");

  // Each query puts literals where binding them could change the meaning. n = '4' must still find
  // row 4, and X'34' is the character 4, so its cast finds row 4 too. 12345678901234567890 is
  // beyond 64 bits and matches nothing. The lone ? has no value, so it counts as NULL and the
  // query gives just its column names.
  const char* const queries[] = {
      // Literals in the column list name the columns.
      "SELECT 'a', 1, name, n + 1 FROM t WHERE n = 2",
      // Integers of order and group clauses are column numbers.
      "SELECT name, n FROM t WHERE n < 5 ORDER BY 1 DESC, 2",
      "SELECT name, count(*) FROM t WHERE n > 0 GROUP BY 1 ORDER BY 2 DESC",
      // A text compared with an integer column takes the column's affinity.
      "SELECT id FROM t WHERE n = '4'",
      "SELECT id FROM t WHERE name = 'it''s %_ even?' AND n IN (2, 4, 7)",
      "SELECT id FROM t WHERE name LIKE '%''s \\%%' ESCAPE '\\' OR name LIKE 'od_'",
      "SELECT id FROM t WHERE name IS NULL OR r = 3.5 OR r > 1e+1 OR id = 0x3",
      "SELECT id FROM t WHERE n = 12345678901234567890 OR n = -2 OR -n = -3",
      "SELECT id FROM t WHERE CAST(X'34' AS integer) = n",
      "SELECT t.id FROM t JOIN t AS u ON u.id = t.id + 1 WHERE u.name = 'odd' LIMIT 2 OFFSET 1",
      "SELECT id FROM t WHERE id IN (SELECT id FROM t WHERE n >= 5) ORDER BY id",
      // A subquery's values are bound, the columns after it still name theirs.
      "SELECT (SELECT count(*) FROM t WHERE n > 2), 5, u.name FROM t AS u LEFT JOIN (SELECT id "
      "FROM t WHERE n = 2) AS w ON w.id = u.id AND u.n = 2 WHERE u.id < 4",
      "select [id], \"name\", `n` from t where \"name\" = 'odd' and [n] > 1;  ",
      "SELECT id FROM t WHERE name = 'x' -- a comment\n OR n = 1",
      "SELECT id FROM t WHERE n = ?",
  };
  for (const char* query : queries)
  {
    SCOPED_TRACE(query);
    const auto expected = PlainRead(File(), query);
    // A query that the plain connection can't run would have nothing to compare with, so it stops
    // the test here.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(DatasetRead(*m_ds, query), expected);
    EXPECT_EQ(DatasetRead(*m_ds, query), expected) << "a second run, compiled";
  }
}

TEST_F(Sqlite, BoundStatementsKeepTheirValues)
{
  dbtest::ExpectBoundStatementsKeepTheirValues(*m_ds);
  // Read back by the tool, the value still has its percent sign, question mark and underscore:
  // they were stored as data.
  EXPECT_EQ(dbtest::Sqlite3(File(), "SELECT name FROM b WHERE id = 3"), "100% ?_\x1e");
}

// A text keeps its zero bytes; a blob reads up to its first one.
TEST_F(Sqlite, RowValuesReadBackWhole)
{
  dbtest::ExpectRowValuesReadBackWhole(*m_ds, true);
  // X'610062' is a, a zero byte and b, cast to text. X'41420043' is A, B, a zero byte and C, left
  // as a blob, and therefore reads as "AB".
  ASSERT_TRUE(m_ds->Query("SELECT CAST(X'610062' AS TEXT), X'41420043'"));
  // The length 3 has to be given: built from the pointer alone, the expected string would end at
  // the zero byte and be just "a".
  EXPECT_EQ(m_ds->FieldValueByIndex(0).GetAsString(), std::string("a\0b", 3));
  EXPECT_EQ(m_ds->FieldValueByIndex(1).GetAsString(), "AB");
}

TEST_F(Sqlite, ReadersMayChangeTheirRows)
{
  dbtest::ExpectReadersMayChangeTheirRows(*m_ds);
}

// A column's kind changes from row to row in SQLite: a reader's reused
// values read each row as Query's own rows do.
TEST_F(Sqlite, RowsHandedToAReaderReadAsQueryRows)
{
  m_ds->Exec("CREATE TABLE m (id integer primary key, v)");
  // Neighbouring rows differ in kind or in being null, such as 7, NULL, '12abc', 2.5. A reused
  // value that kept its old number, text or null flag would show up on the next row.
  m_ds->Exec("INSERT INTO m (id, v) VALUES (1, 7), (2, NULL), (3, '12abc'), (4, 2.5), "
             "(5, X'41420043'), (6, ''), (7, NULL), (8, -3), (9, 'text'), (10, NULL), "
             "(11, CAST(X'610062' AS TEXT)), (12, 1e300)");
  const std::string select = "SELECT v, id FROM m ORDER BY id";
  std::vector<dbiplus::Row> stored;
  ASSERT_TRUE(m_ds->Query(select));
  // The rows are copied out, because they must outlast the dataset's result when the same dataset
  // runs the reads below.
  for (const auto& row : m_ds->GetResultSet().rows)
    stored.push_back(*row);
  ASSERT_EQ(stored.size(), 12u);

  // Twice: the second run takes the kept compiled statement.
  for (int run = 0; run < 2; ++run)
  {
    size_t at = 0;
    m_ds->QueryEachRow(select, [&](dbiplus::Row& row) {
      // This assertion leaves the lambda, not the test. It keeps the index in range if more rows
      // arrive than were stored, and the check after the read catches too few.
      ASSERT_LT(at, stored.size());
      const dbiplus::FieldValue& want = stored[at][0];
      SCOPED_TRACE("row " + std::to_string(at));
      EXPECT_EQ(row[0].GetType(), want.GetType());
      EXPECT_EQ(row[0].IsNull(), want.IsNull());
      EXPECT_EQ(row[0].GetAsString(), want.GetAsString());
      EXPECT_EQ(row[0].GetAsInt(), want.GetAsInt());
      EXPECT_EQ(row[0].GetAsDouble(), want.GetAsDouble());
      ++at;
    });
    EXPECT_EQ(at, stored.size());
  }
}

// What the reader raises ends the read and passes on, leaving the
// statement ready for the next run; a statement that fails raises as
// Query does.
TEST_F(Sqlite, AReadEndsOnTheReadersErrorOrTheStatements)
{
  m_ds->Exec("CREATE TABLE r (id integer primary key, name text)");
  m_ds->Exec("INSERT INTO r (id, name) VALUES (1, 'one'), (2, 'two'), (3, 'three')");
  const std::string select = "SELECT name FROM r WHERE id > 0 ORDER BY id";
  int calls = 0;
  EXPECT_THROW(m_ds->QueryEachRow(select,
                                  [&calls](dbiplus::Row&) {
                                    // Raising on the second of three rows stops the statement in
                                    // mid-read, with a row still to come. The count of 2 shows
                                    // that the reader isn't called again afterwards.
                                    if (++calls == 2)
                                      throw std::runtime_error("reader");
                                  }),
               std::runtime_error);
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(m_ds->IsActive());

  std::vector<std::string> names;
  // The same text is run again, so a statement that had not been reset would go on with 'three'
  // instead of starting at 'one'.
  m_ds->QueryEachRow(select,
                     [&names](dbiplus::Row& row) { names.push_back(row[0].GetAsString()); });
  EXPECT_EQ(names, (std::vector<std::string>{"one", "two", "three"}));
  // No transaction or read lock is left open by the broken read.
  EXPECT_NO_THROW(m_ds->Exec("INSERT INTO r (id, name) VALUES (4, 'four')"));
  EXPECT_EQ(dbtest::Sqlite3(File(), "SELECT COUNT(*) FROM r"), "4\x1e");

  EXPECT_THROW(m_ds->QueryEachRow("SELECT nothing FROM r", [](dbiplus::Row&) {}),
               dbiplus::DbErrors);
  // A statement that gives no rows is refused before it has any effect: the count below is still
  // 4.
  EXPECT_THROW(m_ds->QueryEachRow("DELETE FROM r", [](dbiplus::Row&) {}), dbiplus::DbErrors);
  EXPECT_EQ(dbtest::Sqlite3(File(), "SELECT COUNT(*) FROM r"), "4\x1e");
}

TEST_F(Sqlite, StatementsThatDifferInValuesCompileOnce)
{
  m_ds->Exec("CREATE TABLE t (id integer primary key, name text, n integer)");
  // The inserts differ in two literals and in nothing else, so they share one shape. The quote in
  // each name also has to arrive as a single character once the value is bound.
  for (int i = 0; i < 100; ++i)
    m_ds->Exec(m_db.Prepare("insert into t (id, name, n) values (NULL, '%s', %i)",
                            ("it's " + std::to_string(i)).c_str(), i));
  EXPECT_EQ(m_db.CompiledStatementCount(), 1u);
  // Ids start at 1 and i at 0, so id 43 holds the values of i = 42. A value left over from an
  // earlier run would show here.
  EXPECT_EQ(dbtest::Sqlite3(File(), "SELECT name, n FROM t WHERE id = 43"), "it's 42\x1f"
                                                                            "42\x1e");

  for (int i = 0; i < 100; ++i)
  {
    ASSERT_TRUE(m_ds->Query(m_db.Prepare("select name from t where n = %i", i)));
    ASSERT_EQ(m_ds->GetRowCount(), 1);
    EXPECT_EQ(m_ds->FieldValueByIndex(0).GetAsString(), "it's " + std::to_string(i));
  }
  // One shape for the inserts and one for this select. The CREATE TABLE isn't counted.
  EXPECT_EQ(m_db.CompiledStatementCount(), 2u);

  // A join's condition and a joined subquery take their values as bound.
  for (int i = 0; i < 20; ++i)
  {
    // The same number is bound in three places: inside the subquery, in the join's condition and
    // in the WHERE clause. If one of the first two were wrong, the left join would find no partner
    // and u.n would be null, which reads as 0 and fails from i = 1 on.
    ASSERT_TRUE(m_ds->Query(m_db.Prepare(
        "select t.name, u.n from t left join (select id, n from t where n = %i) as u on u.id = "
        "t.id and u.n = %i where t.n = %i",
        i, i, i)));
    ASSERT_EQ(m_ds->GetRowCount(), 1);
    EXPECT_EQ(m_ds->FieldValueByIndex(1).GetAsInt(), i);
  }
  EXPECT_EQ(m_db.CompiledStatementCount(), 3u);

  // Through Exec a select collects its rows as text, as sqlite3_exec does.
  m_ds->Exec("SELECT n, name FROM t WHERE n = 7 OR name = 'none'");
  const dbiplus::ResultTable& result = m_ds->GetExecResult();
  ASSERT_EQ(result.header.size(), 2u);
  EXPECT_EQ(result.header[1].name, "name");
  ASSERT_EQ(result.rows.size(), 1u);
  EXPECT_EQ((*result.rows[0])[0].GetType(), FieldKind::Text);
  EXPECT_EQ((*result.rows[0])[0].GetAsString(), "7");
  m_ds->Exec("SELECT n FROM t WHERE n = -1");
  EXPECT_EQ(m_ds->GetExecResult().header.size(), 1u) << "an empty result still names its columns";
  EXPECT_TRUE(m_ds->GetExecResult().rows.empty());

  // The connection keeps only the most recently used shapes.
  for (size_t i = 0; i < SqliteDatabase::MaxCompiledStatements + 8; ++i)
    m_ds->Query("SELECT n AS c" + std::to_string(i) + " FROM t WHERE n = 1");
  EXPECT_EQ(m_db.CompiledStatementCount(), SqliteDatabase::MaxCompiledStatements);
  m_db.Disconnect();
  // Compiled statements belong to their connection, so after Disconnect this object has none.
  EXPECT_EQ(m_db.CompiledStatementCount(), 0u);
}

// A compiled statement holds no lock between uses, reports its failures
// with the statement as written, and follows the schema.
TEST_F(Sqlite, CompiledStatementsFailAndFollowTheSchemaAsTheTextWould)
{
  m_ds->Exec("CREATE TABLE t (id integer primary key, name text UNIQUE)");
  m_ds->Exec("INSERT INTO t (name) VALUES ('a')");
  const std::string twice = "INSERT INTO t (name) VALUES ('b')";
  m_ds->Exec(twice);
  // The same insert now breaks the UNIQUE rule. The message quotes the statement with its 'b' and
  // not the form with a parameter in its place.
  EXPECT_EQ(RaisedBy([&] { m_ds->Exec(twice); }),
            "SQL: [test.db] Abort due to constraint violation\nQuery: " + twice + "\n");
  ASSERT_TRUE(m_ds->Query("SELECT name FROM t WHERE id = 1"));
  EXPECT_EQ(m_ds->FieldValueByIndex(0).GetAsString(), "a");

  // Another connection can take the write lock at once: no statement of
  // this one was left open by the failure or the query.
  SqliteDatabase other;
  other.SetHost(m_folder.Folder());
  other.SetDatabaseName("test");
  ASSERT_EQ(other.Connect(false), 1);
  // With no time-out a lock left over from this test's first connection fails the next step at
  // once instead of being waited out.
  other.SetBusyTimeout(std::chrono::milliseconds(0));
  const auto otherSet = other.CreateDataset();
  // An exclusive lock needs every other connection to hold none, not even a shared one. The empty
  // string means that nothing was raised.
  EXPECT_EQ(RaisedBy([&] { otherSet->Exec("BEGIN EXCLUSIVE"); }), "");
  otherSet->Exec("COMMIT");

  m_ds->Exec("DROP TABLE t");
  EXPECT_NE(RaisedBy([&] { m_ds->Query("SELECT name FROM t WHERE id = 1"); }), "");
  // The new table has name in third place where the old one had it second. A compiled statement
  // that kept the old column position would read 'new' instead of 'c'.
  m_ds->Exec("CREATE TABLE t (id integer primary key, title text, name text)");
  m_ds->Exec("INSERT INTO t (title, name) VALUES ('new', 'c')");
  ASSERT_TRUE(m_ds->Query("SELECT name FROM t WHERE id = 1"));
  EXPECT_EQ(m_ds->FieldValueByIndex(0).GetAsString(), "c");
  ASSERT_TRUE(m_ds->Query("SELECT * FROM t WHERE id = 1"));
  EXPECT_EQ(m_ds->GetFieldCount(), 3);
}

// A closed connection is taken again by the next one on the same file only
// when it left nothing behind and the file is the one it read, untouched;
// whatever happened in between, the next connection reads what the file
// holds. sqlite3_total_changes counts per connection: a kept one still
// counts the first connection's rows, and keeps its compiled statements.
TEST_F(Sqlite, ClosedConnectionIsTakenAgainOnlyForTheSameUntouchedFile)
{
  using Step = std::function<void(SqliteDatabase&, dbiplus::Dataset&, const std::string&)>;
  // Builds a second database beside the given one and returns its path, so that a case can put it
  // in the first one's place. An earlier leftover is removed first, or CREATE TABLE would fail on
  // it.
  const auto rewrite = [](const std::string& file, const char* sql) {
    const std::string other = file + ".other";
    std::filesystem::remove(other);
    EXPECT_EQ(dbtest::Sqlite3(other, sql), "");
    return other;
  };
  const struct
  {
    const char* name;
    // Runs while the first connection is open and has to leave it disconnected. What it does
    // before or after that is the condition under test.
    Step between;
    // Whether the next connection is expected to be the first one's, handed on. The expected rows
    // are checked in both cases.
    bool taken;
    std::string rows;
  } cases[] = {
      {"untouched",
       [](SqliteDatabase& db, dbiplus::Dataset&, const std::string&) { db.Disconnect(); }, true,
       "1 2"},
      {"written by another connection",
       [](SqliteDatabase& db, dbiplus::Dataset&, const std::string& file) {
         db.Disconnect();
         ASSERT_EQ(dbtest::Sqlite3(file, "INSERT INTO t VALUES (3)"), "");
       },
       false, "1 2 3"},
      {"replaced by another file",
       [&](SqliteDatabase& db, dbiplus::Dataset&, const std::string& file) {
         db.Disconnect();
         const std::string other = rewrite(file,
                                           "CREATE TABLE t (a integer); INSERT INTO t VALUES (7)");
         // The path now leads to a different file, though its name is the same. The next case
         // keeps the file and changes its content instead.
         std::filesystem::rename(other, file);
       },
       false, "7"},
      {"copied over in place",
       [&](SqliteDatabase& db, dbiplus::Dataset&, const std::string& file) {
         db.Disconnect();
         const std::string other = rewrite(
             file, "CREATE TABLE t (a integer); INSERT INTO t VALUES (8), (9)");
         std::filesystem::copy_file(other, file, std::filesystem::copy_options::overwrite_existing);
       },
       false, "8 9"},
      {"closed inside a transaction",
       [](SqliteDatabase& db, dbiplus::Dataset& ds, const std::string&) {
         // The insert of 4 is never committed, so closing discards it and the rows stay "1 2".
         db.StartTransaction();
         ds.Exec("INSERT INTO t VALUES (4)");
         db.Disconnect();
       },
       false, "1 2"},
      {"left a temporary table",
       [](SqliteDatabase& db, dbiplus::Dataset& ds, const std::string&) {
         // A temporary table lives in the connection and not in the file. Handed on, it would be
         // visible to the next owner and make the CREATE of the same name below fail.
         ds.Exec("CREATE TEMPORARY TABLE scratch (a integer)");
         db.Disconnect();
       },
       false, "1 2"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    // Each case has a file named after it, so a connection kept from one case can't be taken by
    // another.
    const std::string file = m_folder.Path(std::string(c.name) + ".db");
    SqliteDatabase first;
    first.SetHost(m_folder.Folder());
    first.SetDatabaseName(c.name);
    ASSERT_EQ(first.Connect(true), 1);
    const auto firstSet = first.CreateDataset();
    firstSet->Exec("CREATE TABLE t (a integer)");
    firstSet->Exec("INSERT INTO t VALUES (1), (2)");
    c.between(first, *firstSet, file);

    SqliteDatabase next;
    next.SetHost(m_folder.Folder());
    next.SetDatabaseName(c.name);
    ASSERT_EQ(next.Connect(false), 1);
    // Read before the new connection has run any statement of its own. A newly opened one stands
    // at 0, while one that is handed on still counts the two rows inserted above.
    EXPECT_EQ(sqlite3_total_changes(next.GetHandle()) > 0, c.taken);
    EXPECT_EQ(next.CompiledStatementCount() > 0, c.taken) << "compiled statements go with it";
    const auto nextSet = next.CreateDataset();
    nextSet->Query("SELECT a FROM t ORDER BY a");
    std::string rows;
    for (const auto& row : nextSet->GetResultSet().rows)
      rows += (rows.empty() ? "" : " ") + (*row)[0].GetAsString();
    EXPECT_EQ(rows, c.rows);
    std::string tool = dbtest::Sqlite3(file, "SELECT a FROM t ORDER BY a");
    // The tool ends each row with \x1e, the last one too, so "1 2" comes out as "1 2 ". That
    // explains the space added in the comparison.
    std::replace(tool.begin(), tool.end(), '\x1e', ' ');
    EXPECT_EQ(tool, rows + " ");
    // Nothing of the first connection's is left on the next one.
    EXPECT_FALSE(next.InTransaction());
    EXPECT_NO_THROW(nextSet->Exec("CREATE TEMPORARY TABLE scratch (a integer)"));
    nextSet->Exec("DROP TABLE scratch");
  }
}

// A dropped file's connection is not kept: the next one on the path opens
// the new, empty file.
TEST_F(Sqlite, DroppedFileLeavesNoConnectionBehind)
{
  m_ds->Exec("CREATE TABLE t (a integer)");
  m_ds->Exec("INSERT INTO t VALUES (1)");
  // A second connection on the file that m_db has open. It is closed untouched, which makes it a
  // candidate for being taken again, and the Drop made through m_db must rule that out.
  SqliteDatabase kept;
  kept.SetHost(m_folder.Folder());
  kept.SetDatabaseName("test");
  ASSERT_EQ(kept.Connect(false), 1);
  kept.CreateDataset()->Exec("INSERT INTO t VALUES (2)");
  kept.Disconnect();
  EXPECT_EQ(m_db.Drop(), 0);

  SqliteDatabase next;
  next.SetHost(m_folder.Folder());
  next.SetDatabaseName("test");
  ASSERT_EQ(next.Connect(true), 1);
  // A connection kept from the dropped file would still count its inserted row. Zero changes and
  // an empty schema show that both connection and file are new.
  EXPECT_EQ(sqlite3_total_changes(next.GetHandle()), 0);
  EXPECT_EQ(dbtest::Sqlite3(File(), "SELECT count(*) FROM sqlite_master"), "0\x1e");
}

// A connection handed on after read transactions carries no statement its
// next owner does not know of: one left behind would keep it from closing.
TEST_F(Sqlite, AHandedOnConnectionCarriesOnlyItsOwnersStatements)
{
  m_ds->Exec("CREATE TABLE t (a integer)");
  SqliteDatabase first;
  first.SetHost(m_folder.Folder());
  first.SetDatabaseName("test");
  ASSERT_EQ(first.Connect(false), 1);
  // Besides filling the table, this raises the change count, which later tells the handed-on
  // connection from a new one.
  first.CreateDataset()->Exec("INSERT INTO t VALUES (1)");
  // Starting, reading and ending run statements on the connection. Those that aren't among its
  // counted compiled statements must be gone before it is handed on.
  ASSERT_TRUE(first.StartReadTransaction());
  first.CreateDataset()->Query("SELECT a FROM t");
  first.EndReadTransaction();
  first.Disconnect();

  SqliteDatabase next;
  next.SetHost(m_folder.Folder());
  next.SetDatabaseName("test");
  ASSERT_EQ(next.Connect(false), 1);
  ASSERT_GT(sqlite3_total_changes(next.GetHandle()), 0) << "the first connection is taken again";
  int onHandle = 0;
  // sqlite3_next_stmt walks the prepared statements that SQLite itself knows on this connection,
  // starting from the first when given null. A total above CompiledStatementCount would mean one
  // that the new owner doesn't count, and sqlite3_close refuses while such a statement exists.
  for (sqlite3_stmt* statement = sqlite3_next_stmt(next.GetHandle(), nullptr); statement != nullptr;
       statement = sqlite3_next_stmt(next.GetHandle(), statement))
    ++onHandle;
  EXPECT_EQ(onHandle, static_cast<int>(next.CompiledStatementCount()));
  // The new owner can open and end a read transaction of its own, so nothing of the first owner's
  // is still open.
  ASSERT_TRUE(next.StartReadTransaction());
  next.EndReadTransaction();
  EXPECT_FALSE(next.InTransaction());
}

} // namespace
