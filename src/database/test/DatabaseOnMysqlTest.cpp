// The database base class on MySQL: the movie database of the SQLite tests,
// unchanged, created, found, copied and upgraded on a private MariaDB
// server, with the server's command-line client as the oracle.

#include "DatabaseTestSupport.h"
#include "MysqlFixture.h"
#include "UniqueKeyCheck.h"
#include "core/TextUtils.h"
#include "database/DatabaseManager.h"
#include "testsupport/LogCapture.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using dbtest::CMovieDatabase;

namespace
{

testsupport::CMariaDbServer& Server()
{
  return dbtest::MysqlServer();
}

// A database as an older or newer program left it on the server: made at
// its own schema version, holding one movie, its stored version changed
// when `stored` differs.
void Leave(const std::string& base, int schema, int stored)
{
  CMovieDatabase older(base, schema);
  ASSERT_TRUE(older.Update(dbtest::MysqlOn(Server())));
  ASSERT_TRUE(older.ExecuteQuery("INSERT INTO movie (title, path) VALUES ('Alien', '/a.avi')"));
  if (stored != schema)
  {
    ASSERT_TRUE(older.ExecuteQuery(older.PrepareSQL("UPDATE version SET idVersion=%i", stored)));
  }
}

void DropAll(const std::string& base)
{
  std::string names = Server().Query("SHOW DATABASES LIKE '" + base + "%'");
  for (const std::string& name : TextUtils::Split(names, '\n'))
  {
    if (!name.empty())
      Server().Query("DROP DATABASE `" + name + "`");
  }
}

std::string Databases(const std::string& base)
{
  return Server().Query("SHOW DATABASES LIKE '" + base + "%'");
}

// Indexes, views and triggers of a database, by name.
std::string Analytics(const std::string& database)
{
  return Server().Query("SELECT name FROM (SELECT index_name AS name FROM "
                        "information_schema.statistics WHERE table_schema = '" +
                        database +
                        "' AND index_name NOT IN ('PRIMARY', 'path') UNION SELECT table_name FROM "
                        "information_schema.views WHERE table_schema = '" +
                        database +
                        "' UNION SELECT trigger_name FROM information_schema.triggers WHERE "
                        "trigger_schema = '" +
                        database + "') AS a ORDER BY name");
}

class DatabaseOnMysql : public ::testing::Test
{
protected:
  void SetUp() override { ASSERT_TRUE(Server().Running()) << Server().ErrorLog(); }
};

// The start-up update over what earlier runs left on the server: schema 99,
// oldest upgradable 75.
TEST_F(DatabaseOnMysql, FindsCopiesUpgradesOrCreates)
{
  struct Case
  {
    const char* what;
    const char* base;
    std::map<int, int> onServer; // version in the name -> stored version
    bool failUpgrade;
    bool updated;
    std::vector<int> upgradedFrom;
    const char* logged;
  };
  const Case cases[] = {
      {"only an older one",
       "Older",
       {{93, 93}},
       false,
       true,
       {93},
       "Old database found - updating from version 93 to 99"},
      {"nothing", "Empty", {}, false, true, {}, "creating version table"},
      {"the current one",
       "Current",
       {{99, 99}, {93, 93}},
       false,
       true,
       {},
       "Running database version Current99"},
      {"the newest older one wins", "Newest", {{80, 80}, {93, 93}}, false, true, {93}, nullptr},
      {"a newer current one is never overwritten",
       "Newer",
       {{99, 100}, {93, 93}},
       false,
       false,
       {},
       "Newer99 is kept; not copying version 93 over it"},
      {"a failing upgrade",
       "Failing",
       {{93, 93}},
       true,
       false,
       {93},
       "removing Failing99, which could not be upgraded"},
  };

  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    DropAll(c.base);
    for (auto it = c.onServer.rbegin(); it != c.onServer.rend(); ++it)
      Leave(c.base, it->first, it->second);
    std::map<int, std::string> before;
    for (const auto& [version, stored] : c.onServer)
    {
      before[version] = Server().Query("SELECT * FROM movie", c.base + std::to_string(version)) +
                        Server().Query("SELECT * FROM version", c.base + std::to_string(version));
    }

    testsupport::CLogCapture log;
    CMovieDatabase db(c.base, 99, 75);
    db.failUpgrade = c.failUpgrade;
    EXPECT_EQ(db.Update(dbtest::MysqlOn(Server())), c.updated);
    EXPECT_EQ(db.IsOpen(), c.updated);
    EXPECT_EQ(db.upgradedFrom, c.upgradedFrom);
    for (const bool inTransaction : db.upgradeInTransaction)
      EXPECT_TRUE(inTransaction);
    if (c.logged != nullptr)
    {
      EXPECT_TRUE(log.Has(c.logged)) << c.logged;
    }
    EXPECT_FALSE(log.Has(Server().Password()));
    db.Close();

    for (const auto& [version, content] : before)
    {
      if (version == 99 && c.updated)
        continue;
      const std::string name = c.base + std::to_string(version);
      EXPECT_EQ(Server().Query("SELECT * FROM movie", name) +
                    Server().Query("SELECT * FROM version", name),
                content)
          << name << " is untouched";
    }
    const std::string current = std::string(c.base) + "99";
    if (!c.updated)
    {
      EXPECT_EQ(Server().Query("SHOW DATABASES LIKE '" + current + "'").empty(),
                c.onServer.count(99) == 0)
          << "no database of the current name is left behind";
      DropAll(c.base);
      continue;
    }
    EXPECT_EQ(Server().Query("SELECT idVersion, iCompressCount FROM version", current), "99\t0\n");
    EXPECT_NE(Server().Query("SHOW CREATE DATABASE " + current).find("utf8mb3"), std::string::npos);
    EXPECT_EQ(Server().Query("SELECT title FROM movie_view", current),
              c.onServer.empty() ? "" : "Alien\n");
    EXPECT_EQ(Analytics(current), "delete_movie\nix_movie_title\nmovie_view\n");
    if (!c.upgradedFrom.empty())
    {
      EXPECT_EQ(Server().Query("SELECT GROUP_CONCAT(column_name ORDER BY ordinal_position) FROM "
                               "information_schema.columns WHERE table_schema = '" +
                               current + "' AND table_name = 'movie'"),
                "idMovie,title,rating,path,c94,c95,c96,c97,c98,c99\n");
    }
    DropAll(c.base);
  }
}

// Schema statements commit at once on MySQL: an upgrade cut off half way
// leaves the copy part migrated under its old version. The next start makes
// the copy again instead of taking it or stopping at it.
TEST_F(DatabaseOnMysql, UnfinishedUpgradeIsMadeAgain)
{
  DropAll("Cut");
  Leave("Cut", 93, 93);
  {
    CMovieDatabase cut("Cut", 99, 75);
    // The server goes away once the new columns are in.
    cut.onUpgradeTables = [] { Server().Stop(); };
    EXPECT_FALSE(cut.Update(dbtest::MysqlOn(Server())));
    cut.Close();
  }
  ASSERT_TRUE(Server().Start()) << Server().ErrorLog();
  ASSERT_EQ(Server().Query("SELECT idVersion FROM version", "Cut99"), "93\n");
  ASSERT_NE(Server().Query("SHOW COLUMNS FROM movie LIKE 'c99'", "Cut99"), "")
      << "the copy is part migrated";

  testsupport::CLogCapture log;
  CMovieDatabase db("Cut", 99, 75);
  EXPECT_TRUE(db.Update(dbtest::MysqlOn(Server())));
  EXPECT_TRUE(log.Has("Cut99 holds an upgrade that did not finish"));
  EXPECT_EQ(db.upgradedFrom, std::vector<int>{93});
  db.Close();
  EXPECT_EQ(Server().Query("SELECT idVersion FROM version", "Cut99"), "99\n");
  EXPECT_EQ(Server().Query("SELECT title FROM movie", "Cut99"), "Alien\n");
  EXPECT_EQ(Analytics("Cut99"), "delete_movie\nix_movie_title\nmovie_view\n");

  // Without the older database to copy again, the unfinished one is kept
  // and not taken.
  DropAll("Cut");
  Leave("Cut", 93, 93);
  Server().Query("CREATE DATABASE Cut99");
  Server().Query("CREATE TABLE Cut99.version AS SELECT * FROM Cut93.version");
  Server().Query("DROP DATABASE Cut93");
  CMovieDatabase alone("Cut", 99, 75);
  EXPECT_FALSE(alone.Update(dbtest::MysqlOn(Server())));
  EXPECT_TRUE(log.Has("Cut99 holds an unfinished upgrade and no older version is left to copy "
                      "again; it is kept"));
  EXPECT_EQ(Server().Query("SELECT idVersion FROM version", "Cut99"), "93\n");
  DropAll("Cut");
}

// Programs that share the server start at once on an empty one, round
// after round: each update waits its turn, the first makes the library and
// the others open what it made. None drops it or refuses it, and the older
// versions looked for and missing are no error.
TEST_F(DatabaseOnMysql, UpdatesStartedTogetherAllOpenOneLibrary)
{
  constexpr int programs = 4;
  for (int round = 1; round <= 10; ++round)
  {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string base = "Together" + std::to_string(round) + "_";
    DropAll(base);
    testsupport::CLogCapture log;
    std::vector<std::unique_ptr<CMovieDatabase>> dbs;
    for (int i = 0; i < programs; ++i)
      dbs.push_back(std::make_unique<CMovieDatabase>(base, 99, 75));
    std::atomic<int> waiting{programs};
    std::array<bool, programs> updated{};
    std::vector<std::thread> starts;
    for (int i = 0; i < programs; ++i)
      starts.emplace_back([&, i] {
        for (--waiting; waiting > 0;)
          std::this_thread::yield();
        updated[i] = dbs[i]->Update(dbtest::MysqlOn(Server()));
      });
    for (std::thread& start : starts)
      start.join();

    for (int i = 0; i < programs; ++i)
      EXPECT_TRUE(updated[i]) << i;
    EXPECT_EQ(Databases(base), base + "99\n");
    EXPECT_EQ(Server().Query("SELECT idVersion FROM version", base + "99"), "99\n");
    EXPECT_EQ(Analytics(base + "99"), "delete_movie\nix_movie_title\nmovie_view\n");
    ASSERT_TRUE(dbs[0]->ExecuteQuery("INSERT INTO movie (title, path) VALUES ('Alien', '/a')"));
    for (int i = 1; i < programs; ++i)
      EXPECT_EQ(dbs[i]->GetSingleValue("SELECT title FROM movie"), "Alien") << i;
    EXPECT_EQ(log.Count("creating version table"), 1u);
    EXPECT_FALSE(log.Has(" ERROR: ")) << log.Text();
    for (auto& db : dbs)
      db->Close();
    DropAll(base);
  }
}

// What the current name may hold when the update takes its turn: a schema
// made by hand without tables is filled, not refused; a creation cut off
// before its version row is made again; a creation that fails in a schema
// this program did not make leaves the schema where it was.
TEST_F(DatabaseOnMysql, TheCurrentNameIsFilledMadeAgainOrKept)
{
  struct Case
  {
    const char* what;
    const char* onServer;
    bool failCreate;
    bool updated;
    const char* logged;
  };
  const Case cases[] = {
      {"an empty schema", "CREATE DATABASE Held5", false, true, "creating version table"},
      {"a creation cut off",
       "CREATE DATABASE Held5; CREATE TABLE Held5.version (idVersion integer, iCompressCount "
       "integer); CREATE TABLE Held5.movie (idMovie integer)",
       false, true, "Held5 holds a creation that did not finish; it is made again"},
      {"an empty schema that cannot be filled", "CREATE DATABASE Held5", true, false,
       "Unable to create new database Held5"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    DropAll("Held");
    ASSERT_EQ(Server().Query(std::string(c.onServer) + "; SELECT 1"), "1\n");
    testsupport::CLogCapture log;
    CMovieDatabase db("Held", 5);
    db.failCreate = c.failCreate;
    EXPECT_EQ(db.Update(dbtest::MysqlOn(Server())), c.updated);
    EXPECT_TRUE(log.Has(c.logged)) << log.Text();
    db.Close();
    EXPECT_EQ(Databases("Held"), "Held5\n") << "the schema stays";
    EXPECT_EQ(Server().Query("SELECT idVersion FROM version", "Held5"), c.updated ? "5\n" : "");
    DropAll("Held");
  }
}

TEST_F(DatabaseOnMysql, RefusesSettingsWithoutCredentials)
{
  struct Case
  {
    const char* host;
    const char* user;
    const char* pass;
  };
  const Case cases[] = {
      {"127.0.0.1", "pemtar", ""},
      {"127.0.0.1", "", "secret"},
      {"", "pemtar", "secret"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::string(c.host) + "|" + c.user + "|" + c.pass);
    CDbConnectionSettings settings = dbtest::MysqlOn(Server());
    settings.host = c.host;
    settings.user = c.user;
    settings.pass = c.pass;
    testsupport::CLogCapture log;
    CMovieDatabase db("Refused", 5);
    EXPECT_FALSE(db.Update(settings));
    EXPECT_EQ(log.Count("CDatabase: not connecting Refused to MySQL: the database settings give "
                        "no host, user or password"),
              1u)
        << "once, not once for each version looked for";
    EXPECT_FALSE(log.Has("Unable to open database")) << "no connection was tried";
    EXPECT_FALSE(log.Has("secret"));
  }
  EXPECT_EQ(Databases("Refused"), "");
}

// Statements through the base class give what the client prints for them.
TEST_F(DatabaseOnMysql, ResultsAgreeWithTheClient)
{
  DropAll("Agree");
  CMovieDatabase db("Agree", 3);
  ASSERT_TRUE(db.Update(dbtest::MysqlOn(Server())));
  ASSERT_TRUE(db.ExecuteQuery("CREATE TABLE sys_seq (nextid integer, seq_name text)"));
  for (const char* title : {"Alien", "Brazil", "Cube", "It's \xc3\x87"})
  {
    const int id = db.Dataset().nextid("movie");
    ASSERT_TRUE(db.ExecuteQuery(db.PrepareSQL(
        "INSERT INTO movie (idMovie, title, rating, path) VALUES (%i, '%s', %i, '/%s')", id, title,
        id * 2, title)));
  }
  EXPECT_TRUE(db.Compress(false)) << "nothing to compact on a server";

  const char* statements[] = {
      "SELECT idMovie, title, rating, path FROM movie ORDER BY idMovie",
      "SELECT COUNT(*), SUM(rating), MAX(title) FROM movie",
      "SELECT title FROM movie_view WHERE title LIKE 'B%' OR idMovie > 3 ORDER BY title",
      "SELECT idVersion, iCompressCount FROM version",
      "SELECT seq_name, nextid FROM sys_seq",
  };
  for (const char* statement : statements)
  {
    SCOPED_TRACE(statement);
    ASSERT_TRUE(db.ResultQuery(statement));
    std::string rows;
    for (dbiplus::Dataset& ds = db.Dataset(); !ds.IsEof(); ds.Next())
    {
      for (int i = 0; i < ds.GetFieldCount(); ++i)
      {
        const dbiplus::FieldValue value = ds.GetFieldValueByIndex(i);
        rows += i > 0 ? "\t" : "";
        rows += value.GetType() == dbiplus::FieldKind::Double
                    ? TextUtils::Format("%g", value.GetAsDouble())
                    : value.GetAsString();
      }
      rows += "\n";
    }
    EXPECT_EQ(rows, Server().Query(statement, "Agree3"));
  }
  EXPECT_EQ(db.GetSingleValue("movie", "title", "idMovie = 4"), "It's \xc3\x87");

  // A failing batch leaves nothing behind.
  db.StartStatementBatch();
  db.ExecuteQuery("INSERT INTO movie (title) VALUES ('Dune')");
  db.ExecuteQuery("INSERT INTO nothing VALUES (1)");
  EXPECT_FALSE(db.CommitStatementBatch());
  EXPECT_EQ(Server().Query("SELECT COUNT(*) FROM movie", "Agree3"), "4\n");
  db.Close();
  DropAll("Agree");
}

TEST_F(DatabaseOnMysql, AUniqueKeyKeepsOneRow)
{
  DropAll("Keys");
  CMovieDatabase db("Keys", 1);
  ASSERT_TRUE(db.Update(dbtest::MysqlOn(Server())));
  dbtest::ExpectAKeyKeepsOneRow(db);

  // A row another program committed after this transaction first read is
  // found by the insert all the same, where a look-up would miss it.
  CMovieDatabase other("Keys", 1);
  ASSERT_TRUE(other.Update(dbtest::MysqlOn(Server())));
  ASSERT_TRUE(db.BeginTransaction());
  EXPECT_EQ(db.GetSingleValue("SELECT COUNT(*) FROM movie"), "2");
  bool added = false;
  const int id = dbtest::AddTitle(other, "Dune", added);
  ASSERT_TRUE(added);
  EXPECT_EQ(db.GetSingleValue("SELECT idMovie FROM movie WHERE title = 'Dune'"), "")
      << "the transaction reads what it first saw";
  EXPECT_EQ(dbtest::AddTitle(db, "Dune", added), id);
  EXPECT_FALSE(added);
  EXPECT_TRUE(db.CommitTransaction());
  EXPECT_EQ(Server().Query("SELECT COUNT(*) FROM movie WHERE title = 'Dune'", "Keys1"), "1\n");
  db.Close();
  other.Close();
  DropAll("Keys");
}

// Write transactions of one library take turns: the second begins once the
// first has committed, and then reads what it wrote.
TEST_F(DatabaseOnMysql, WriteTransactionsTakeTurns)
{
  DropAll("Turns");
  CMovieDatabase first("Turns", 1);
  ASSERT_TRUE(first.Update(dbtest::MysqlOn(Server())));
  CMovieDatabase second("Turns", 1);
  ASSERT_TRUE(second.Update(dbtest::MysqlOn(Server())));

  ASSERT_TRUE(first.BeginTransaction());
  ASSERT_TRUE(first.ExecuteQuery("INSERT INTO movie (title, path) VALUES ('Alien', '/a')"));
  std::atomic<bool> begun{false};
  std::string seen;
  std::thread other([&] {
    EXPECT_TRUE(second.BeginTransaction());
    begun = true;
    seen = second.GetSingleValue("SELECT title FROM movie");
    EXPECT_TRUE(second.CommitTransaction());
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_FALSE(begun) << "the second waits for the first";
  EXPECT_TRUE(first.CommitTransaction());
  other.join();
  EXPECT_TRUE(begun);
  EXPECT_EQ(seen, "Alien");
  first.Close();
  second.Close();
  DropAll("Turns");
}

// A database element of advancedsettings.xml with the type mysql opens its
// database on the server it names.
TEST_F(DatabaseOnMysql, AdvancedSettingsReachTheServer)
{
  DropAll("MyTV");
  testsupport::WireVfs();
  testsupport::CTempFolder folder("pemtar-db");
  const std::string file = folder.Write(
      "advancedsettings.xml",
      "<advancedsettings><tvdatabase><type>mysql</type><host>" + Server().Host() + "</host><port>" +
          Server().Port() + "</port><user>" + Server().User() + "</user><pass>" +
          Server().Password() + "</pass><name>MyTV</name></tvdatabase></advancedsettings>");
  CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();
  const CDbConnectionSettings saved = advanced.databaseTV;
  testsupport::CLogCapture log;
  advanced.ParseSettingsFile(file);

  dbtest::CScopedDatabaseFolder databases(folder);
  databases.Services().Update([](DatabaseServices& services) {
    services.createPVRDatabase = [] { return std::make_unique<CMovieDatabase>("TV", 29); };
  });
  CDatabaseManager& manager = CDatabaseManager::GetInstance();
  manager.Initialize(false);
  advanced.databaseTV = saved;

  EXPECT_TRUE(manager.CanOpen("TV"));
  EXPECT_EQ(Server().Query("SELECT idVersion FROM version", "MyTV29"), "29\n");
  EXPECT_FALSE(log.Has(Server().Password())) << "the logged settings hide the password";
  manager.Deinitialize();
  DropAll("MyTV");
}

} // namespace
