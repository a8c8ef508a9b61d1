// The MySQL engine against a private MariaDB server, with the server's
// command-line client reading the same databases.

#include "BoundStatementCheck.h"
#include "MysqlFixture.h"
#include "RowValuesCheck.h"
#include "core/TextUtils.h"
#include "testsupport/Eventually.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/ToolRunner.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using dbiplus::FieldKind;
using dbiplus::MysqlDatabase;

namespace
{

using Mysql = dbtest::MysqlFixture;

// Writes two upper-case digits for each byte, the form in which the server's HEX() answers, so
// both can be compared as texts.
std::string Hex(const std::string& text)
{
  static const char digits[] = "0123456789ABCDEF";
  std::string hex;
  // The byte is taken as unsigned because a negative char would index digits out of range. \xc3
  // gives 12 and 3, written as C3.
  for (const unsigned char c : text)
  {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

TEST(MysqlDatabase, HasNoBuiltInPassword)
{
  testsupport::CLogCapture log;
  MysqlDatabase db;
  EXPECT_EQ(db.GetHost(), "localhost");
  EXPECT_EQ(db.GetPort(), "3306");
  EXPECT_EQ(db.GetDatabaseName(), "mysql");
  EXPECT_EQ(db.GetLogin(), "root");
  EXPECT_EQ(db.GetPassword(), "");
  // Host, port, name and login all have defaults; the empty password is what makes Connect give
  // up. The test therefore needs no server.
  EXPECT_EQ(db.Connect(true), 0);
  EXPECT_EQ(db.GetHandle(), nullptr) << "refused before any client connection is made";
  EXPECT_EQ(log.Count("no password is configured for user 'root' on localhost; not connecting to "
                      "mysql"),
            1u);
}

TEST(MysqlConnect, CreatesUtf8DatabasesAndChecksCredentials)
{
  testsupport::CMariaDbServer& server = dbtest::MysqlServer();
  ASSERT_TRUE(server.Running()) << server.ErrorLog();
  // A schema left by an interrupted run would let Connect(false) succeed and turn the next
  // expectations around.
  server.Query("DROP DATABASE IF EXISTS connect_test");
  testsupport::CLogCapture log;

  MysqlDatabase db;
  dbtest::Configure(db, server, "connect_test");
  // Without the create flag a missing schema is an error and stays missing. The flag in the call
  // further down is what allows it to be made.
  EXPECT_EQ(db.Connect(false), 0);
  EXPECT_TRUE(log.Has("Unable to open database: connect_test [1049]"));
  EXPECT_EQ(server.Query("SHOW DATABASES LIKE 'connect_test'"), "") << "not created";

  ASSERT_EQ(db.Connect(true), 1);
  // CreatedSchema speaks of the last Connect: it is true after the call that made the schema and
  // false again after the next one, which found it there.
  EXPECT_TRUE(db.CreatedSchema());
  EXPECT_EQ(db.GetConnectionState(), 1);
  EXPECT_NE(server.Query("SHOW CREATE DATABASE connect_test").find("CHARACTER SET utf8mb3"),
            std::string::npos);
  EXPECT_FALSE(db.Exists()) << "no table yet";
  EXPECT_TRUE(db.SchemaExists("connect_test"));
  // Another program's schema without its tables yet is chosen, not made
  // again (which the server would refuse).
  ASSERT_EQ(db.Connect(true), 1);
  EXPECT_FALSE(db.CreatedSchema());
  db.CreateDataset()->Exec("CREATE TABLE t (a integer)");
  EXPECT_TRUE(db.Exists());
  EXPECT_EQ(db.Connect(true), 1) << "an existing database is opened as it is";
  EXPECT_TRUE(db.Exists());

  MysqlDatabase wrong;
  dbtest::Configure(wrong, server, "connect_test");
  // The prefix makes the password wrong whatever the server's own is. As the right one is
  // contained in it, the search of the log below would find either of them.
  wrong.SetPassword("not-" + server.Password());
  EXPECT_EQ(wrong.Connect(true), 0);
  EXPECT_TRUE(log.Has("Unable to open database: connect_test [1045]"));
  EXPECT_FALSE(wrong.IsActive());
  EXPECT_FALSE(log.Has(server.Password())) << "no password in the log";

  // Wake-on-access answers before any connection is made.
  std::vector<std::string> asked;
  bool awake = false;
  testsupport::CScopedServices<DatabaseServices> services;
  services.Update([&](DatabaseServices& table) {
    // The hook captures awake by reference, so setting the variable later changes its answer for
    // the next Connect. It also notes each question in asked.
    table.wakeUpHost = [&](const std::string& host, const std::string& reason) {
      asked.push_back(host + "|" + reason);
      return awake;
    };
  });
  MysqlDatabase asleep;
  dbtest::Configure(asleep, server, "connect_test");
  // A false answer from the hook ends Connect before a client connection exists. The hook is asked
  // again on the next Connect, which is why asked holds two equal entries.
  EXPECT_EQ(asleep.Connect(false), 0);
  EXPECT_FALSE(asleep.IsActive());
  awake = true;
  EXPECT_EQ(asleep.Connect(false), 1);
  EXPECT_EQ(asked, (std::vector<std::string>{"127.0.0.1|MySQL : connect_test",
                                             "127.0.0.1|MySQL : connect_test"}));
  db.Disconnect();
  server.Query("DROP DATABASE connect_test");
}

// Every session, made with its schema or opened on it, talks utf8, groups
// without ONLY_FULL_GROUP_BY and does not merge derived tables, whatever the
// server's defaults; the server's other modes and switches stay.
TEST(MysqlConnect, SessionsAreSetUpWhateverTheServerDefaults)
{
  testsupport::CMariaDbServer& server = dbtest::MysqlServer();
  ASSERT_TRUE(server.Running()) << server.ErrorLog();
  const std::string mode = server.Query("SELECT @@GLOBAL.sql_mode");
  const std::string switches = server.Query("SELECT @@GLOBAL.optimizer_switch");
  // The client ends its answer with a newline, which the guard below cuts off with size() - 1. On
  // an empty answer that subtraction would wrap around.
  ASSERT_FALSE(mode.empty());
  // The switch must be on by default, or finding it off in the sessions below would prove nothing.
  ASSERT_NE(switches.find("derived_merge=on"), std::string::npos);
  // The server is shared by the tests of this process, so its global settings are put back by a
  // destructor, which also runs when an assertion leaves the test early.
  struct Restore
  {
    testsupport::CMariaDbServer& server;
    std::string mode;
    std::string switches;
    ~Restore()
    {
      server.Query("SET GLOBAL sql_mode = '" + mode + "'");
      server.Query("SET GLOBAL optimizer_switch = '" + switches + "'");
      server.Query("DROP DATABASE IF EXISTS session_test");
    }
  } restore{server, mode.substr(0, mode.size() - 1), switches.substr(0, switches.size() - 1)};

  struct Case
  {
    const char* globalMode;
    const char* globalSwitch;
    bool create;
  };
  // The order matters: the first case makes session_test and the other two open it. The last one
  // starts with the switch already off, which must be left so.
  const Case cases[] = {
      {"ONLY_FULL_GROUP_BY,STRICT_TRANS_TABLES", "derived_merge=on", true},
      {"ONLY_FULL_GROUP_BY,STRICT_TRANS_TABLES", "derived_merge=on", false},
      {"STRICT_TRANS_TABLES", "derived_merge=off", false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::string(c.globalMode) + " " + c.globalSwitch + (c.create ? " create" : ""));
    server.Query(std::string("SET GLOBAL sql_mode = '") + c.globalMode + "'");
    // Setting 'default' first takes back what the case before changed, so each case differs from
    // the defaults in its one switch only.
    server.Query("SET GLOBAL optimizer_switch = 'default'");
    server.Query(std::string("SET GLOBAL optimizer_switch = '") + c.globalSwitch + "'");
    if (c.create)
      server.Query("DROP DATABASE IF EXISTS session_test");
    // The expected list is the server's own with a single entry changed, so a session that altered
    // any other switch would fail the comparison.
    std::string expectedSwitches = server.Query("SELECT @@GLOBAL.optimizer_switch");
    TextUtils::Replace(expectedSwitches, "derived_merge=on", "derived_merge=off");

    MysqlDatabase db;
    dbtest::Configure(db, server, "session_test");
    ASSERT_EQ(db.Connect(c.create), 1);
    const auto ds = db.CreateDataset();
    ASSERT_TRUE(ds->Query("SELECT @@SESSION.sql_mode, @@SESSION.optimizer_switch, "
                          "@@character_set_client, @@character_set_connection, "
                          "@@character_set_results, DATABASE()"));
    EXPECT_EQ(ds->FieldValueByIndex(0).GetAsString(), "STRICT_TRANS_TABLES");
    EXPECT_EQ(ds->FieldValueByIndex(1).GetAsString() + "\n", expectedSwitches);
    // Columns 2 to 4 are the three character set variables. Servers report the same set as utf8mb3
    // or utf8, so both names are accepted.
    for (int i = 2; i <= 4; ++i)
    {
      const std::string charset = ds->FieldValueByIndex(i).GetAsString();
      EXPECT_TRUE(charset == "utf8mb3" || charset == "utf8") << charset;
    }
    EXPECT_EQ(ds->FieldValueByIndex(5).GetAsString(), "session_test");
  }
}

// Texts put in through each escaping conversion read back unchanged, in
// either escaping mode of the server.
TEST_F(Mysql, TextsRoundTripThroughEveryEscape)
{
  // The texts bring quotes, backslashes, control characters, conversion signs and multi-byte
  // characters, one of them directly before a quote and a backslash. The literal after \x87 is
  // split because the letter a would be read as part of the hex escape.
  const std::string texts[] = {
      "plain",
      "It's \"quoted\"",
      "back\\slash\\",
      "\\' OR 1=1 -- ",
      "'); DROP TABLE t; --",
      "line\nfeed\r\x1a\ttab",
      "%s%d%q%%",
      "\xc3\x87"
      "a va \xe2\x80\x93 \xe6\x9d\xb1\xe4\xba\xac",
      "\xe9\x97\xa8'\\\xe5\xad\x90",
      "",
  };
  // One column for each text conversion: %s, %q, %Q and %w in this order. %Q brings its own
  // quotes, so it stands bare in the INSERT below while the others are quoted there.
  m_ds->Exec("CREATE TABLE t (id integer, a text, b varchar(200), c text, d text)");
  int id = 0;
  for (const bool noBackslashEscapes : {false, true})
  {
    // The mode is added to those already set. From here on a backslash is an ordinary character to
    // the server, and a quote inside a literal can only be written by doubling it.
    if (noBackslashEscapes)
      m_ds->Exec("SET SESSION sql_mode = CONCAT(@@SESSION.sql_mode, ',NO_BACKSLASH_ESCAPES')");
    // The escape has to follow the session's mode. With the wrong form the backslash at the end
    // would either be stored twice or swallow the closing quote.
    EXPECT_EQ(m_db.Prepare("'%s'", "a'b\\"), noBackslashEscapes ? "'a''b\\'" : "'a\\'b\\\\'");
    for (const std::string& text : texts)
    {
      SCOPED_TRACE(Hex(text) + (noBackslashEscapes ? " without backslash escapes" : ""));
      // The number goes on rising through both rounds, so each text has a row of its own and the
      // final count can be worked out from id.
      ++id;
      const char* t = text.c_str();
      m_ds->Exec(m_db.Prepare("INSERT INTO t VALUES (%d, '%s', '%q', %Q, '%w')", id, t, t, t, t));
      ASSERT_TRUE(
          m_ds->Query(m_db.Prepare("SELECT a, b, c, d FROM t WHERE id = %d AND a = '%s'", id, t)));
      ASSERT_EQ(m_ds->GetRowCount(), 1);
      for (int column = 0; column < 4; ++column)
        EXPECT_EQ(m_ds->FieldValueByIndex(column).GetAsString(), text) << column;
      const std::string hex = Hex(text);
      // The bytes are compared in hex so that tabs and line ends inside a text cannot be confused
      // with the separators of the client's output.
      EXPECT_EQ(
          Cli("SELECT HEX(a), HEX(b), HEX(c), HEX(d) FROM t WHERE id = " + std::to_string(id)),
          hex + "\t" + hex + "\t" + hex + "\t" + hex + "\n");
    }
  }

  // A null text is NULL for %Q and "(NULL)" for the others; a text ends at
  // its first zero byte, inside its literal.
  const char* null = nullptr;
  // The length of 13 keeps the zero byte in the string. Passed on with c_str() the text is just
  // "a", and the part with the quotes does not reach the statement.
  const std::string cut("a\0' OR 'x'='x", 13);
  m_ds->Exec(m_db.Prepare("INSERT INTO t VALUES (0, '%s', '%q', %Q, '%w')", null, null, null,
                          cut.c_str()));
  EXPECT_EQ(Cli("SELECT a, b, c, d FROM t WHERE id = 0"), "(NULL)\t(NULL)\tNULL\ta\n");
  // Two rounds of ten texts and the row with id 0 make 21. The count also shows that the text with
  // DROP TABLE was stored and not run.
  EXPECT_EQ(Cli("SELECT COUNT(*) FROM t"), std::to_string(id + 1) + "\n");
}

// Each column comes back as the client prints it, of the kind its type has;
// 64-bit integers and dates are read whole.
TEST_F(Mysql, BoundStatementsKeepTheirValues)
{
  dbtest::ExpectBoundStatementsKeepTheirValues(*m_ds);
}

// A NULL text reads as an empty text that is not flagged NULL.
TEST_F(Mysql, RowValuesReadBackWhole)
{
  dbtest::ExpectRowValuesReadBackWhole(*m_ds, false);
}

TEST_F(Mysql, ReadersMayChangeTheirRows)
{
  dbtest::ExpectReadersMayChangeTheirRows(*m_ds);
}

TEST_F(Mysql, ValuesComeBackAsTheClientPrintsThem)
{
  // ubig is 32 bits wide but unsigned: 4294967295 does not fit an int, which is why Int64 is
  // expected for it below.
  m_ds->Exec("CREATE TABLE v (big BIGINT, ubig INT UNSIGNED, tiny TINYINT, whole INT, "
             "dec1 DECIMAL(5,1), dec0 DECIMAL(5,1), dbl DOUBLE, flt FLOAT, txt TEXT, "
             "vc VARCHAR(20), dt DATETIME, d DATE, tm TIME, ts TIMESTAMP NULL, yr YEAR, "
             "bits BIT(4), ntxt TEXT, nint INT, ndt DATETIME)");
  m_ds->Exec("INSERT INTO v VALUES (5000000000, 4294967295, -7, -2147483648, 7.5, 3.0, -0.25, "
             "1.5, 'text', 'chars', '2024-02-29 13:45:01', '2024-02-29', '-12:30:00', "
             "'2001-02-03 04:05:06', 2024, b'1010', NULL, NULL, NULL)");
  // The second row fills only big. Ordered by big descending it comes last, so the client's LIMIT
  // 1 picks the same row that the dataset stands on first.
  m_ds->Exec("INSERT INTO v (big) VALUES (-5000000000)");

  struct Column
  {
    const char* name;
    FieldKind kind;
    bool isNull;
  };
  // dec1 and dec0 have the same column type, yet 7.5 is expected as Double and 3.0 as Int: the
  // kind of a decimal follows its value. The NULL flag is expected for the NULL date and for the
  // unread bits, but not for the NULL text or integer, which read as empty and 0.
  const Column columns[] = {
      {"big", FieldKind::Int64, false},   {"ubig", FieldKind::Int64, false},
      {"tiny", FieldKind::Int, false},    {"whole", FieldKind::Int, false},
      {"dec1", FieldKind::Double, false}, {"dec0", FieldKind::Int, false},
      {"dbl", FieldKind::Double, false},  {"flt", FieldKind::Double, false},
      {"txt", FieldKind::Text, false},    {"vc", FieldKind::Text, false},
      {"dt", FieldKind::Text, false},     {"d", FieldKind::Text, false},
      {"tm", FieldKind::Text, false},     {"ts", FieldKind::Text, false},
      {"yr", FieldKind::Text, false},     {"bits", FieldKind::Text, true},
      {"ntxt", FieldKind::Text, false},   {"nint", FieldKind::Int, false},
      {"ndt", FieldKind::Text, true},
  };
  // The same list of names goes to the dataset and to the client, in the order of the table, so
  // that fields[i] belongs to columns[i].
  std::string names;
  for (const Column& column : columns)
    names += std::string(names.empty() ? "" : ", ") + column.name;

  testsupport::CLogCapture log;
  ASSERT_TRUE(m_ds->Query("SELECT " + names + " FROM v ORDER BY big DESC"));
  ASSERT_EQ(m_ds->GetRowCount(), 2);
  std::string printed = Cli("SELECT " + names + " FROM v ORDER BY big DESC LIMIT 1");
  ASSERT_FALSE(printed.empty());
  // Takes off the newline at the end of the output; it would otherwise stick to the last field.
  printed.pop_back();
  const std::vector<std::string> fields = TextUtils::Split(printed, '\t');
  ASSERT_EQ(fields.size(), std::size(columns));

  for (size_t i = 0; i < fields.size(); ++i)
  {
    const Column& column = columns[i];
    const dbiplus::FieldValue value = m_ds->GetFieldValueByName(column.name);
    SCOPED_TRACE(std::string(column.name) + " printed as " + fields[i]);
    EXPECT_EQ(value.GetType(), column.kind);
    EXPECT_EQ(value.IsNull(), column.isNull);
    if (column.kind == FieldKind::Text && !column.isNull)
    {
      // The client prints a NULL as the word NULL, where the dataset gives an empty text.
      EXPECT_EQ(value.GetAsString(), fields[i] == "NULL" ? "" : fields[i]);
    }
    else if (column.kind == FieldKind::Double)
    {
      EXPECT_EQ(value.GetAsDouble(), std::strtod(fields[i].c_str(), nullptr));
    }
    else if (!column.isNull)
    {
      // For nint the client prints NULL, which strtoll reads as 0, the same number the dataset
      // gives.
      EXPECT_EQ(value.GetAsInt64(), std::strtoll(fields[i].c_str(), nullptr, 10));
    }
  }
  EXPECT_EQ(m_ds->GetFieldValueByName("big").GetAsInt64(), 5000000000LL);
  // BIT is a type the engine does not read: the value stays empty and flagged NULL, and the log
  // names the type's number.
  EXPECT_EQ(m_ds->GetFieldValueByName("bits").GetAsString(), "");
  EXPECT_TRUE(log.Has("MYSQL: Unknown field type: 16"));
  m_ds->Next();
  EXPECT_EQ(m_ds->GetFieldValueByName("big").GetAsInt64(), -5000000000LL);

  // Results of expressions: a sum of integers is a decimal, zero bytes stay.
  ASSERT_TRUE(m_ds->Query("SELECT SUM(big), AVG(tiny), CONCAT('a', CHAR(0), 'b') FROM v"));
  // The two values of big cancel out, 5000000000 - 5000000000 = 0. AVG leaves out the NULL of the
  // second row, so the mean of tiny is its one value, -7.
  EXPECT_EQ(m_ds->FieldValueByIndex(0).GetAsInt64(), 0);
  EXPECT_EQ(m_ds->FieldValueByIndex(1).GetAsDouble(), -7.0);
  EXPECT_EQ(m_ds->FieldValueByIndex(2).GetAsString(), std::string("a\0b", 3));
}

TEST_F(Mysql, ExecAdaptsSchemaStatements)
{
  // The statement does not ask for a counting key, and the inserts below give none. They get 1 and
  // 2 because Exec adapts the key for MySQL.
  m_ds->Exec("CREATE TABLE movie (idMovie INTEGER PRIMARY KEY, title text)");
  m_ds->Exec("INSERT INTO movie (title) VALUES ('Alien')");
  m_ds->Exec("INSERT INTO movie (title) VALUES ('Brazil')");
  EXPECT_EQ(m_ds->GetInsertId(), 2) << "the key counts up by itself";
  EXPECT_EQ(Cli("SELECT idMovie, title FROM movie ORDER BY idMovie"), "1\tAlien\n2\tBrazil\n");
  // Both statements end in a SELECT. Table options simply added at the end would fall into that
  // SELECT and be a syntax error, so Exec has to leave a statement that still runs.
  m_ds->Exec("CREATE TABLE titles AS SELECT title FROM movie");
  m_ds->Exec("CREATE TEMPORARY TABLE scratch (a text) SELECT title AS a FROM movie");
  // scratch is missing from this list because a temporary table exists only for the session that
  // made it. It is counted through m_ds further down instead.
  for (const std::string table : {"movie", "titles"})
  {
    EXPECT_NE(Cli("SHOW CREATE TABLE " + table).find("CHARSET=utf8mb3"), std::string::npos)
        << table;
  }
  EXPECT_EQ(Cli("SELECT COUNT(*) FROM titles"), "2\n");

  // A statement with rows run through Exec leaves the session in step.
  m_ds->Exec("SELECT * FROM movie");
  // The rows are dropped but still have to be fetched: a MySQL connection refuses the next
  // statement while a result is pending.
  EXPECT_TRUE(m_ds->GetExecResult().rows.empty());
  ASSERT_TRUE(m_ds->Query("SELECT COUNT(*) FROM scratch"));
  EXPECT_EQ(m_ds->FieldValueByIndex(0).GetAsInt(), 2);

  EXPECT_EQ(RaisedBy([&] { m_ds->Exec("INSERT INTO nothing VALUES (1)"); }),
            "SQL: [" + m_name + "] The table does not exist: Table '" + m_name +
                ".nothing' doesn't exist\nQuery: INSERT INTO nothing VALUES (1)\n");
  // Any code, with the server's words.
  EXPECT_EQ(RaisedBy([&] { m_ds->Exec("INSERT INTO"); }),
            "SQL: [" + m_name +
                "] Undefined MySQL error: Code (1064): You have an error in your SQL syntax; "
                "check the manual that corresponds to your MariaDB server version for the right "
                "syntax to use near '' at line 1\nQuery: INSERT INTO\n");
}

TEST_F(Mysql, QueriesAreWrittenForTheServer)
{
  m_ds->Exec("CREATE TABLE t (a text)");
  // Read as integers the texts are 5, 12 and 0, so only "12" lies between 6 and 20.
  m_ds->Exec(m_db.Prepare("INSERT INTO t VALUES ('%s'), ('%s'), ('%s')", "5", "12", "RANDOM()"));

  // A cast to integer is a cast to signed integer.
  ASSERT_TRUE(m_ds->Query("SELECT a FROM t WHERE CAST(a as INTEGER) > 6 AND CAST(a AS integer) "
                          "< 20"));
  EXPECT_EQ(m_ds->GetRowCount(), 1);
  // The message quotes the query as it was sent, which makes the rewritten cast visible.
  EXPECT_EQ(RaisedBy([&] { m_ds->Query("SELECT CAST(a as INTEGER) FROM nothing"); }),
            "SQL: [" + m_name + "] The table does not exist: Table '" + m_name +
                ".nothing' doesn't exist\nQuery: SELECT CAST(a as signed INTEGER) FROM "
                "nothing\n");
  EXPECT_EQ(RaisedBy([&] { m_ds->Query("DELETE FROM t"); }), "SQL: MUST be select SQL!");

  // RANDOM() of the statement is the server's RAND(); of a value it stays.
  ASSERT_TRUE(
      m_ds->Query(m_db.Prepare("SELECT a FROM t WHERE a = '%s' ORDER BY RANDOM()", "RANDOM()")));
  // Had the quoted value been rewritten to RAND() as well, it would match no row and the count
  // would be 0.
  ASSERT_EQ(m_ds->GetRowCount(), 1);
  EXPECT_EQ(m_ds->FieldValueByIndex(0).GetAsString(), "RANDOM()");

  // 1 shifted left by 40 is 1099511627776, which needs the 64-bit conversion. %%s gives the two
  // characters %s and takes no argument.
  EXPECT_EQ(m_db.Prepare("%I64d|%i|%%s|100%%", static_cast<long long>(1) << 40, 7),
            "1099511627776|7|%s|100%");
  EXPECT_EQ(m_db.Prepare("%s-%Q", "a'b", "c'd"), "a\\'b-'c\\'d'");

  MysqlDatabase closed;
  // How a text is escaped depends on the session's mode, so without a connection Prepare gives an
  // empty statement instead of an unescaped one.
  EXPECT_EQ(closed.Prepare("SELECT '%s'", "a"), "") << "no session to escape for";
  EXPECT_EQ(RaisedBy([&] { closed.CreateDataset()->Query("SELECT 1"); }),
            "SQL: No Database Connection");
}

TEST_F(Mysql, NextIdCountsOverSysSeq)
{
  EXPECT_EQ(m_db.nextid("movies"), -1) << "no sequence table";
  // The table keeps one row for each sequence name. The first request for a name gives 1 and each
  // further one adds 1, so movies ends at 3 while the other name counts by itself.
  m_ds->Exec("CREATE TABLE sys_seq (nextid integer, seq_name text)");
  EXPECT_EQ(m_ds->nextid("movies"), 1);
  EXPECT_EQ(m_ds->nextid("movies"), 2);
  EXPECT_EQ(m_ds->nextid("movies"), 3);
  EXPECT_EQ(m_ds->nextid("it's"), 1) << "a quote in the name stays inside its literal";
  EXPECT_EQ(m_db.GetLastResult(), 0);
  EXPECT_EQ(Cli("SELECT seq_name, nextid FROM sys_seq ORDER BY seq_name"), "it's\t1\nmovies\t3\n");
  m_db.Disconnect();
  // A closed connection gives the same -1 as a missing table, so the caller cannot tell the two
  // apart by the result.
  EXPECT_EQ(m_db.nextid("movies"), -1);
}

TEST_F(Mysql, CopyTakesEveryBaseTable)
{
  m_ds->Exec("CREATE TABLE movie (idMovie integer primary key, title text, path text UNIQUE)");
  m_ds->Exec("CREATE TABLE version (idVersion integer, iCompressCount integer)");
  // MySQL wants a length for an index on a text column, so only the first 50 characters are
  // indexed.
  m_ds->Exec("CREATE INDEX ix_title ON movie (title(50))");
  m_ds->Exec("CREATE VIEW movie_view AS SELECT title FROM movie");
  m_ds->Exec("INSERT INTO movie (title, path) VALUES ('Alien', '/a'), ('\xc3\x87"
             "a', '/b')");
  m_ds->Exec("INSERT INTO version VALUES (93, 0)");

  const std::string copy = m_name + "_copy";
  // CopyDatabase refuses a target that exists, so one left by an interrupted run has to go first.
  Server().Query("DROP DATABASE IF EXISTS " + copy);
  EXPECT_EQ(m_db.CopyDatabase(copy), 1);
  EXPECT_EQ(Server().Query("SELECT * FROM movie ORDER BY idMovie", copy),
            Cli("SELECT * FROM movie ORDER BY idMovie"));
  EXPECT_EQ(Server().Query("SELECT * FROM version", copy), "93\t0\n");
  EXPECT_EQ(Server().Query("SHOW FULL TABLES", copy), "movie\tBASE TABLE\nversion\tBASE TABLE\n")
      << "views are not copied";
  EXPECT_NE(Server().Query("SHOW CREATE DATABASE " + copy).find("utf8mb3"), std::string::npos);
  EXPECT_NE(Server().Query("SHOW CREATE TABLE movie", copy).find("KEY `ix_title`"),
            std::string::npos)
      << "tables come with their indexes";

  // A copy removes only a target it has made itself. This one existed before the call, so its two
  // rows must still be there after the error.
  EXPECT_EQ(RaisedBy([&] { m_db.CopyDatabase(copy); }),
            "SQL: Can't create database for copy: '" + m_name + "' (1007)");
  EXPECT_EQ(Server().Query("SELECT COUNT(*) FROM movie", copy), "2\n") << "an existing one stays";

  // A table whose rows cannot be copied ends the copy, and the part copy
  // goes with it.
  m_ds->Exec("CREATE TABLE sums (a integer, b integer AS (a + 1) VIRTUAL)");
  m_ds->Exec("INSERT INTO sums (a) VALUES (1)");
  const std::string failed = m_name + "_failed";
  EXPECT_EQ(RaisedBy([&] { m_db.CopyDatabase(failed); }),
            "SQL: Can't copy data for table 'sums'\nError: 1906");
  EXPECT_EQ(Server().Query("SHOW DATABASES LIKE '" + failed + "'"), "");

  m_db.Disconnect();
  EXPECT_EQ(RaisedBy([&] { m_db.CopyDatabase("again"); }),
            "SQL: Can't copy database: no active connection...");
  // TearDown drops only the database named m_name, so the copy has to be dropped here.
  Server().Query("DROP DATABASE " + copy);
}

TEST_F(Mysql, DropExtrasLeavesOnlyTables)
{
  m_ds->Exec("CREATE TABLE movie (idMovie integer primary key, path text UNIQUE, title text)");
  m_ds->Exec("CREATE INDEX ix_title ON movie (title(50))");
  m_ds->Exec("CREATE VIEW titles AS SELECT title FROM movie");
  m_ds->Exec("CREATE TRIGGER on_delete AFTER DELETE ON movie FOR EACH ROW SET @gone = 1");
  // A missing index counts as success, so a caller may drop one without asking first whether it is
  // there.
  EXPECT_TRUE(m_ds->DropIndex("movie", "nothing")) << "no such index: nothing to drop";

  EXPECT_EQ(m_db.DropExtras(), 1);
  // The UNIQUE on path is an index too and goes with ix_title. The primary key belongs to the
  // table and is the only one left.
  EXPECT_EQ(Cli("SELECT index_name FROM information_schema.statistics WHERE table_schema = "
                "DATABASE()"),
            "PRIMARY\n");
  EXPECT_EQ(Cli("SHOW FULL TABLES"), "movie\tBASE TABLE\n");
  EXPECT_EQ(Cli("SHOW TRIGGERS"), "");
  EXPECT_EQ(m_db.DropExtras(), 1) << "nothing left to drop";

  // DropExtras has removed this index, so it is made again to let DropIndex find something to
  // drop.
  m_ds->Exec("CREATE INDEX ix_title ON movie (title(50))");
  EXPECT_TRUE(m_ds->DropIndex("movie", "ix_title"));
  EXPECT_EQ(Cli("SELECT COUNT(*) FROM information_schema.statistics WHERE table_schema = "
                "DATABASE() AND index_name = 'ix_title'"),
            "0\n");

  // Success is 0 here, whereas DropExtras answers 1. Drop also closes the connection, so the calls
  // that follow raise for want of one.
  EXPECT_EQ(m_db.Drop(), 0);
  EXPECT_FALSE(m_db.IsActive());
  EXPECT_EQ(Server().Query("SHOW DATABASES LIKE '" + m_name + "'"), "");
  EXPECT_EQ(RaisedBy([&] { m_db.Drop(); }), "SQL: Can't drop database: no active connection...");
  EXPECT_EQ(RaisedBy([&] { m_db.DropExtras(); }),
            "SQL: Can't clean database: no active connection...");
}

TEST_F(Mysql, TransactionsCommitAndRollBack)
{
  m_ds->Exec("CREATE TABLE t (a integer)");
  m_db.StartTransaction();
  EXPECT_TRUE(m_db.InTransaction());
  m_ds->Exec("INSERT INTO t VALUES (1)");
  // The client runs in a session of its own and therefore sees committed rows only.
  EXPECT_EQ(Cli("SELECT COUNT(*) FROM t"), "0\n") << "not visible before the commit";
  m_db.CommitTransaction();
  EXPECT_FALSE(m_db.InTransaction());
  EXPECT_EQ(Cli("SELECT COUNT(*) FROM t"), "1\n");

  m_db.StartTransaction();
  m_ds->Exec("INSERT INTO t VALUES (2)");
  m_db.RollbackTransaction();
  m_ds->Exec("INSERT INTO t VALUES (3)");
  EXPECT_EQ(Cli("SELECT a FROM t ORDER BY a"), "1\n3\n") << "auto commit again after a rollback";
}

// Two transactions that each wait for a row the other holds: the server
// undoes the lighter, here this connection's. In a transaction, that loses
// it: what follows is refused with the server's words until the rollback,
// and the commit fails. A statement of its own is run again and goes
// through.
TEST_F(Mysql, ADeadlockLosesTheTransactionOrRunsALoneStatementAgain)
{
  m_ds->Exec("CREATE TABLE t (id integer primary key, v integer) ENGINE=InnoDB");
  m_ds->Exec("CREATE TABLE heavy (a integer) ENGINE=InnoDB");
  m_ds->Exec("INSERT INTO t VALUES (1, 0), (2, 0)");
  // InnoDB undoes the transaction that has changed fewer rows. These 500 rows make sure that this
  // is the one on m_db and not the other.
  std::string many = "INSERT INTO heavy VALUES (0)";
  for (int i = 1; i < 500; ++i)
    many += ", (" + std::to_string(i) + ")";

  MysqlDatabase other;
  dbtest::Configure(other, Server(), m_name);
  ASSERT_EQ(other.Connect(false), 1);
  const std::unique_ptr<dbiplus::Dataset> otherDs = other.CreateDataset();
  // Holds row 2 in a transaction made heavier by many rows, then asks for
  // row 1 once this connection waits for row 2.
  std::atomic<bool> held{false};
  // Starts the other side and returns its running thread once row 2 is locked. The caller has to
  // run an update that waits for row 2, and then join the thread; held is reset because the trap
  // is set twice.
  const auto crossing = [&] {
    held = false;
    std::thread thread([&] {
      other.StartTransaction();
      otherDs->Exec(many);
      otherDs->Exec("UPDATE t SET v = v + 10 WHERE id = 2");
      held = true;
      // The pattern matches both updates this test sends from m_ds, "id = 2" and "id IN (1, 2)".
      // It does not match the other side's own updates, which add 10. Asking for row 1 any earlier
      // might not close the circle.
      EXPECT_TRUE(testsupport::Eventually(
          [&] {
            return Server().Query("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE "
                                  "INFO LIKE 'UPDATE t SET v = v + 1 WHERE id%'") == "1\n";
          },
          std::chrono::seconds(20)));
      otherDs->Exec("UPDATE t SET v = v + 10 WHERE id = 1");
      other.CommitTransaction();
    });
    while (!held)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return thread;
  };

  m_db.StartTransaction();
  // Locks row 1 before the other side is started. With row 2 locked there, the next update here
  // waits, and the other's wish for row 1 completes the deadlock.
  m_ds->Exec("UPDATE t SET v = v + 1 WHERE id = 1");
  std::thread holder = crossing();
  const std::string deadlock = RaisedBy([&] { m_ds->Exec("UPDATE t SET v = v + 1 WHERE id = 2"); });
  // The undone transaction has released row 1, so the other side can finish and commit; only then
  // are the values worth reading.
  holder.join();
  EXPECT_NE(deadlock.find("Deadlock found"), std::string::npos) << deadlock;
  EXPECT_TRUE(m_db.TransactionLost());
  // The server has already ended the transaction, so this insert would be stored at once if it
  // were sent. The count of negative values further down shows that it was not.
  const std::string refused = RaisedBy([&] { m_ds->Exec("INSERT INTO heavy VALUES (-1)"); });
  EXPECT_NE(refused.find("Deadlock found"), std::string::npos) << refused;
  // The commit raises because there is nothing left to commit, but it still ends the transaction,
  // so both flags are clear afterwards.
  EXPECT_NE(RaisedBy([&] { m_db.CommitTransaction(); }), "");
  EXPECT_FALSE(m_db.InTransaction());
  EXPECT_FALSE(m_db.TransactionLost());
  // The other side added 10 to both rows. The 1 added to row 1 here was undone.
  EXPECT_EQ(Cli("SELECT v FROM t ORDER BY id"), "10\n10\n") << "nothing of it stays";
  EXPECT_EQ(Cli("SELECT COUNT(*) FROM heavy WHERE a < 0"), "0\n");

  testsupport::CLogCapture log;
  holder = crossing();
  // A single statement runs into the same trap: it holds row 1 while it waits for row 2. Run again
  // after the other's commit it adds 1 to each row once, 10 + 10 + 1 = 21.
  m_ds->Exec("UPDATE t SET v = v + 1 WHERE id IN (1, 2)");
  holder.join();
  EXPECT_EQ(log.Count("running the statement again"), 1u);
  EXPECT_EQ(Cli("SELECT v FROM t ORDER BY id"), "21\n21\n");
}

// A reader may run statements on its reading's own connection, the rows
// still on their way being many: each row arrives whole and in order, its
// texts unchanged by what the reader ran, NULLs as NULLs.
TEST_F(Mysql, ReaderRunsStatementsOnItsOwnConnection)
{
  m_ds->Exec("CREATE TABLE r (id integer, txt text, n integer, d datetime)");
  m_ds->Exec("CREATE TABLE w (id integer)");
  // Length and letter change from row to row, so a text overwritten by another row's would be
  // noticed. Row 1500 is its number followed by 200 times the letter s.
  const auto text = [](int id) {
    return std::to_string(id) + std::string(100 + id % 200, static_cast<char>('a' + id % 26));
  };
  // Rows 3, 10, 17 and so on are NULL in all columns but the id. Rows 1 and 1500, where the reader
  // runs its own statements, are not among them.
  const auto isNull = [](int id) { return id % 7 == 3; };
  constexpr int rows = 3000;
  std::string values;
  for (int id = 0; id < rows; ++id)
  {
    values += values.empty() ? "(" : ", (";
    values += std::to_string(id) + ", ";
    values += isNull(id) ? "NULL, NULL, NULL)"
                         : "'" + text(id) + "', " + std::to_string(id) + ", '2024-02-29')";
  }
  m_ds->Exec("INSERT INTO r VALUES " + values);

  int empty = 0;
  m_ds->QueryEachRow("SELECT id FROM r WHERE id < 0", [&](dbiplus::Row&) { ++empty; });
  EXPECT_EQ(empty, 0);

  // A second dataset on the same database object, so its statements travel over the connection
  // whose rows are still being read.
  const std::unique_ptr<dbiplus::Dataset> other = m_db.CreateDataset();
  int seen = 0;
  std::string buffer;
  m_ds->QueryEachRow("SELECT id, txt, n, d FROM r ORDER BY id", [&](dbiplus::Row& row) {
    const int id = row[0].GetAsInt();
    // Counts the rows and checks their order in one step. A failing ASSERT leaves only this
    // callback, not the test.
    ASSERT_EQ(id, seen++);
    // The view is taken before the reader runs anything and compared afterwards, so the row's text
    // has to stay in place while other results pass over the connection.
    const std::string_view before = row[1].GetAsStringView(buffer);
    if (id == 1 || id == 1500)
    {
      other->Exec("INSERT INTO w VALUES (" + std::to_string(id) + ")");
      ASSERT_TRUE(other->Query("SELECT COUNT(*) FROM w"));
      // The table holds one row on the first visit and two on the second: what the reader writes
      // can be read back at once, in the middle of the outer reading.
      EXPECT_EQ(other->FieldValueByIndex(0).GetAsInt(), id == 1 ? 1 : 2);
      int inner = 0;
      // A reading inside a reading. The inner one must end after its ten rows and must not take
      // rows from the outer one.
      other->QueryEachRow("SELECT id FROM r WHERE id < 10", [&](dbiplus::Row& innerRow) {
        EXPECT_EQ(innerRow[0].GetAsInt(), inner++);
      });
      EXPECT_EQ(inner, 10);
    }
    EXPECT_EQ(before, isNull(id) ? "" : text(id)) << id;
    EXPECT_EQ(row[1].GetAsString(), isNull(id) ? "" : text(id)) << id;
    EXPECT_EQ(row[2].GetAsInt(), isNull(id) ? 0 : id) << id;
    // Only the date carries the NULL flag. The text and the integer of the same row read as empty
    // and 0 without it, so the flag is not checked for them.
    EXPECT_EQ(row[3].IsNull(), isNull(id)) << id;
    if (!isNull(id))
    {
      EXPECT_EQ(row[3].GetAsString(), "2024-02-29 00:00:00") << id;
    }
  });
  EXPECT_EQ(seen, rows);
  EXPECT_EQ(Cli("SELECT id FROM w ORDER BY id"), "1\n1500\n");

  // A reader that gives up on the first row leaves the connection ready.
  struct GiveUp
  {};
  EXPECT_THROW(m_ds->QueryEachRow("SELECT id, txt FROM r", [](dbiplus::Row&) { throw GiveUp(); }),
               GiveUp);
  // Nearly all of the 3000 rows were still to be delivered when the exception left. This query can
  // only work if the connection no longer waits for them.
  ASSERT_TRUE(m_ds->Query("SELECT COUNT(*) FROM r"));
  EXPECT_EQ(m_ds->FieldValueByIndex(0).GetAsInt(), rows);
}

class MysqlSession : public dbtest::MysqlFixture
{
protected:
  // Ends this connection's session from the server's side, as an
  // administrator's KILL does, and waits until the server has let it go.
  void KillSession()
  {
    // The id has to be asked for before the KILL: asking afterwards would give the id of a new
    // session.
    const std::string id = SessionId();
    ASSERT_FALSE(id.empty());
    std::string output;
    ASSERT_EQ(Server().Client("KILL " + id, output), 0);
    // KILL marks the session, which may live on for a moment. Waiting until it is off the list
    // makes sure that the next statement meets a closed connection.
    ASSERT_TRUE(testsupport::Eventually(
        [&] {
          return Server().Query("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID "
                                "= " +
                                id) == "0\n";
        },
        std::chrono::seconds(10)));
  }
};

TEST_F(MysqlSession, KilledSessionIsReconnected)
{
  m_ds->Exec("CREATE TABLE t (a integer)");
  const std::string before = SessionId();
  KillSession();

  testsupport::CLogCapture log;
  m_ds->Exec("INSERT INTO t VALUES (1)");
  // The first of five attempts succeeds, so "4 more" is logged once. The shorter text below is
  // part of the same message, and its count of 1 rules out a second attempt.
  EXPECT_EQ(log.Count("MYSQL server has gone. Will try 4 more attempt(s) to reconnect."), 1u);
  EXPECT_EQ(log.Count("MYSQL server has gone."), 1u);
  EXPECT_EQ(Cli("SELECT a FROM t"), "1\n");
  // A different id is the proof that the statements now run in a new session.
  EXPECT_NE(SessionId(), before);

  KillSession();
  ASSERT_TRUE(m_ds->Query("SELECT COUNT(*) FROM t")) << "queries reconnect too";
  EXPECT_EQ(m_ds->FieldValueByIndex(0).GetAsInt(), 1);
}

// The statements of a transaction went with its session: the transaction
// fails instead of going on in a new one, and nothing of it is stored.
TEST_F(MysqlSession, LostSessionFailsItsTransaction)
{
  m_ds->Exec("CREATE TABLE t (a integer)");
  m_db.StartTransaction();
  m_ds->Exec("INSERT INTO t VALUES (1)");
  // The server undoes the open transaction when its session ends, so the insert of 1 is gone.
  // Reconnecting silently would store 2 without 1.
  KillSession();

  testsupport::CLogCapture log;
  EXPECT_NE(RaisedBy([&] { m_ds->Exec("INSERT INTO t VALUES (2)"); }), "");
  EXPECT_FALSE(log.Has("Will try")) << "no reconnection inside a transaction";
  EXPECT_NE(RaisedBy([&] { m_db.CommitTransaction(); }), "") << "the commit did not happen";
  EXPECT_FALSE(m_db.InTransaction());
  // A rollback after the failed commit has nothing to undo and must not raise.
  m_db.RollbackTransaction();

  // Outside a transaction a new session is made again, and the row is stored by itself.
  m_ds->Exec("INSERT INTO t VALUES (3)");
  EXPECT_EQ(Cli("SELECT a FROM t"), "3\n");

  // A transaction starts on a fresh session when the last one was lost.
  KillSession();
  // Nothing belongs to the transaction yet, so StartTransaction may replace the dead session where
  // a statement inside one may not.
  m_db.StartTransaction();
  EXPECT_TRUE(m_db.InTransaction());
  m_ds->Exec("INSERT INTO t VALUES (4)");
  m_db.CommitTransaction();
  EXPECT_EQ(Cli("SELECT a FROM t ORDER BY a"), "3\n4\n");
}

// A session lost part way through a reading fails the reading: the rows
// that came are not passed off as the whole result.
TEST_F(MysqlSession, SessionLostDuringAReadingFailsIt)
{
  // Far more than the sockets hold: the server is still sending at the end.
  m_ds->Exec("CREATE TABLE big (txt varchar(1000)) ENGINE=MyISAM");
  m_ds->Exec("INSERT INTO big VALUES (REPEAT('x', 1000))");
  // Each round doubles the table: one row becomes 2 to the power of 15, 32768 rows of 1000 bytes,
  // about 32 MB.
  for (int i = 0; i < 15; ++i)
    m_ds->Exec("INSERT INTO big SELECT txt FROM big");
  constexpr int rows = 1 << 15;
  // The id is read beforehand because m_ds is busy once the reading runs. KillSession is not used
  // inside it, as it asks for the id through m_ds.
  const std::string id = SessionId();

  int seen = 0;
  const std::string raised = RaisedBy([&] {
    m_ds->QueryEachRow("SELECT txt FROM big", [&](dbiplus::Row&) {
      // The kill is sent once, on the first row. Rows already under way may still arrive, so the
      // test only asks that some came and that fewer than all did.
      if (seen++ == 0)
      {
        std::string output;
        ASSERT_EQ(Server().Client("KILL " + id, output), 0);
      }
    });
  });
  EXPECT_NE(raised, "");
  EXPECT_GT(seen, 0);
  EXPECT_LT(seen, rows);

  int counted = -1;
  m_ds->QueryEachRow("SELECT COUNT(*) FROM big",
                     [&](dbiplus::Row& row) { counted = row[0].GetAsInt(); });
  EXPECT_EQ(counted, rows) << "the next reading reconnects";
}

TEST_F(MysqlSession, StoppedServerGivesFiveAttemptsThenFails)
{
  m_ds->Exec("CREATE TABLE t (a integer)");
  m_ds->Exec("INSERT INTO t VALUES (1)");
  // The server is shared with other tests, so it is started again when the test ends, also when an
  // assertion leaves it early.
  struct Restart
  {
    ~Restart() { dbtest::MysqlServer().Start(); }
  } restart;
  Server().Stop();

  testsupport::CLogCapture log;
  const auto start = std::chrono::steady_clock::now();
  const std::string raised = RaisedBy([&] { m_ds->Query("SELECT a FROM t"); });
  // All five attempts have to be over within ten seconds, so a stopped server does not hold up its
  // caller for long.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(raised.rfind("SQL: [" + m_name + "] ", 0), 0u) << raised;
  EXPECT_NE(raised.find("\nQuery: SELECT a FROM t\n"), std::string::npos) << raised;
  const std::string text = log.Text();
  // Each search begins where the last one hit, so the messages have to come in the order 4, 3, 2,
  // 1, 0.
  size_t at = 0;
  for (int left = 4; left >= 0; --left)
  {
    at = text.find("Will try " + std::to_string(left) + " more attempt(s) to reconnect.", at);
    EXPECT_NE(at, std::string::npos) << left;
  }
  EXPECT_EQ(log.Count("MYSQL server has gone."), 5u);
  EXPECT_FALSE(m_db.IsActive());

  ASSERT_TRUE(Server().Start());
  // The dataset from before the stop is used again: the failed attempts closed the connection but
  // left the object able to open a new one.
  ASSERT_TRUE(m_ds->Query("SELECT a FROM t")) << "back once the server is";
  EXPECT_EQ(m_ds->FieldValueByIndex(0).GetAsInt(), 1);
}

// A host that takes the connection and never answers is given up at the
// connect time-out.
TEST(MysqlConnect, UnansweredConnectEndsAtTheTimeout)
{
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // The port stays 0, so the system picks a free one; getsockname below reads back which it was.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  // The system completes connections to a listening socket by itself. As nobody accepts, the
  // client is connected and then waits in vain for the server's greeting.
  ASSERT_EQ(listen(listener, 4), 0);
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);

  testsupport::CLogCapture log;
  MysqlDatabase db;
  db.SetHost("127.0.0.1");
  db.SetPort(std::to_string(ntohs(address.sin_port)));
  db.SetLogin("user");
  // Some password is needed, since Connect refuses an empty one before it tries the network.
  db.SetPassword("secret");
  db.SetDatabaseName("silent");
  db.SetConnectTimeout(std::chrono::seconds(1));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(db.Connect(true), 0);
  const auto waited = std::chrono::steady_clock::now() - start;
  // The lower bound shows that Connect did wait for the answer and did not fail at once; it sits
  // slightly below the one second to allow for timer tolerance.
  EXPECT_GE(waited, std::chrono::milliseconds(900));
  EXPECT_LT(waited, std::chrono::seconds(5));
  EXPECT_TRUE(log.Has("WARNING: MysqlDatabase: the server 127.0.0.1:" + db.GetPort() +
                      " cannot be reached: Lost connection"))
      << log.Text();
  close(listener);
}

// With a CA configured the server must prove itself with a certificate of
// that CA made out to the host connected to; certificates made here by
// openssl.
TEST(MysqlConnect, ServerCertificateIsVerifiedAgainstTheConfiguredCa)
{
  testsupport::CTempFolder keys("pemtar-tls");
  const auto openssl = [&](std::vector<std::string> args) {
    args.insert(args.begin(), "openssl");
    return testsupport::RunTool(args, "", "", true);
  };
  const std::string curve = "ec_paramgen_curve:prime256v1";
  // Makes two self-signed authorities. Only "ca" signs the server's certificate, so "other" is a
  // valid file that does not vouch for it.
  for (const std::string ca : {"ca", "other"})
  {
    ASSERT_EQ(openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", curve, "-nodes", "-keyout",
                       keys.Path(ca + ".key"), "-out", keys.Path(ca + ".pem"), "-days", "2",
                       "-subj", "/CN=pemtar test " + ca}),
              0);
  }
  // The server's certificate from the CA, made out to an address.
  const auto issue = [&](const std::string& address) {
    // The first step makes a key and a request that carries the address, the second has the CA
    // sign it. copy_extensions is needed because openssl otherwise leaves the request's
    // extensions, and with them the address, out of the certificate. Each call overwrites the
    // server's key and certificate.
    return openssl({"req", "-new", "-newkey", "ec", "-pkeyopt", curve, "-nodes", "-keyout",
                    keys.Path("server.key"), "-out", keys.Path("server.csr"), "-subj",
                    "/CN=" + address, "-addext", "subjectAltName=IP:" + address}) == 0 &&
           openssl({"x509", "-req", "-in", keys.Path("server.csr"), "-CA", keys.Path("ca.pem"),
                    "-CAkey", keys.Path("ca.key"), "-CAcreateserial", "-out",
                    keys.Path("server.pem"), "-days", "2", "-copy_extensions", "copyall"}) == 0;
  };
  ASSERT_TRUE(issue("127.0.0.1"));

  // A server of this test's own, since the shared one does not run with these certificates.
  testsupport::CMariaDbServer server({"--ssl-ca=" + keys.Path("ca.pem"),
                                      "--ssl-cert=" + keys.Path("server.pem"),
                                      "--ssl-key=" + keys.Path("server.key")});
  ASSERT_TRUE(server.Running()) << server.ErrorLog();

  struct Case
  {
    const char* what;
    const char* certifiedAddress;
    std::string caFile;
    int connected;
  };
  // The case with the other host has to stay last: it replaces the certificate, and a case after
  // it would still meet the replaced one.
  const Case cases[] = {
      {"the server's CA", "127.0.0.1", keys.Path("ca.pem"), 1},
      {"another CA", "127.0.0.1", keys.Path("other.pem"), 0},
      {"no CA: nothing to verify against", "127.0.0.1", "", 1},
      {"the CA's certificate for another host", "127.0.0.9", keys.Path("ca.pem"), 0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    // One side is made a std::string because comparing two char pointers would compare addresses
    // and not texts.
    if (c.certifiedAddress != std::string("127.0.0.1"))
    {
      // The server loads its certificate when it starts, so the new one takes effect only after a
      // stop and a start.
      server.Stop();
      ASSERT_TRUE(issue(c.certifiedAddress));
      ASSERT_TRUE(server.Start()) << server.ErrorLog();
    }
    testsupport::CLogCapture log;
    MysqlDatabase db;
    dbtest::Configure(db, server, server.Database());
    db.SetSslConfiguration("", "", c.caFile, "", "", false);
    EXPECT_EQ(db.Connect(false), c.connected);
    if (c.connected == 0)
    {
      EXPECT_TRUE(log.Has("Unable to open database: pemtar [2026]"));
      continue;
    }
    const auto ds = db.CreateDataset();
    ASSERT_TRUE(ds->Query("SELECT VARIABLE_VALUE FROM information_schema.SESSION_STATUS WHERE "
                          "VARIABLE_NAME = 'Ssl_version'"));
    // Encryption is asked for only where a CA was given. Without one the connection has to work,
    // but whether it is encrypted is left open.
    if (!c.caFile.empty())
    {
      EXPECT_NE(ds->FieldValueByIndex(0).GetAsString(), "") << "the session is encrypted";
    }
  }
}

} // namespace
