// The database base class: start-up update, opening, statements, batches,
// transactions, compaction and SQL building.

#include "DatabaseTestSupport.h"
#include "UniqueKeyCheck.h"
#include "database/DatabaseManager.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "items/DbUrl.h"
#include "items/SortUtils.h"
#include "testsupport/LogCapture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <filesystem>
#include <map>
#include <netinet/in.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using dbtest::CMovieDatabase;

namespace
{

// `name` carries the version digits already, as the database puts them in its own file names: base
// ZeVozora at version 99 is ZeVozora99.db.
std::string FileIn(const testsupport::CTempFolder& folder, const std::string& name)
{
  return folder.Path(name + ".db");
}

// A database file as an older or newer program left it: made at its own
// schema version, holding one movie, with the stored version changed when
// `stored` differs.
void Leave(const testsupport::CTempFolder& folder, const std::string& base, int schema, int stored)
{
  // The schema decides the file name as well as the tables, so the file stays named after `schema`
  // whatever `stored` says.
  CMovieDatabase older(base, schema);
  // A failed ASSERT returns from this helper only; the test that called it runs on.
  ASSERT_TRUE(older.Update(dbtest::SqliteIn(folder)));
  ASSERT_TRUE(older.ExecuteQuery("INSERT INTO movie (title, path) VALUES ('Alien', '/a.avi')"));
  // For example schema 99 with stored 100 gives a file named ZeVozora99 whose version row says
  // 100.
  if (stored != schema)
  {
    ASSERT_TRUE(older.ExecuteQuery(older.PrepareSQL("UPDATE version SET idVersion=%i", stored)));
  }
}

// The result joins columns with \x1f and ends a row with \x1e, so version 99 with a compress count
// of 0 reads as 99, \x1f, 0, \x1e.
std::string VersionIn(const testsupport::CTempFolder& folder, const std::string& name)
{
  return dbtest::Sqlite3(FileIn(folder, name), "SELECT idVersion, iCompressCount FROM version");
}

// gtest builds a new fixture object for each test, so tests never see files of one another in
// `m_folder`.
class Database : public ::testing::Test
{
protected:
  std::string File(const std::string& name) const { return FileIn(m_folder, name); }
  bool Exists(const std::string& name) const { return std::filesystem::exists(File(name)); }
  std::string Version(const std::string& name) const { return VersionIn(m_folder, name); }

  testsupport::CTempFolder m_folder{"pemtar-db"};
};

// The start-up update over what earlier runs left on disk: base name
// "ZeVozora", schema 99, oldest upgradable 75.
TEST(DatabaseUpdate, FindsCopiesUpgradesOrCreates)
{
  struct Case
  {
    const char* what;
    // The map is sorted by version, so its last entry is the newest file; the set-up loop and
    // `carried` below rely on that.
    std::map<int, int> onDisk; // version in the file name -> stored version
    bool failUpgrade;
    bool updated;
    // The versions the upgrade step was called with. Empty means no upgrade ran; a failing upgrade
    // is still recorded.
    std::vector<int> upgradedFrom;
    // Texts that have to be in the log. An empty list checks nothing about it.
    std::vector<const char*> logged;
  };
  // The number in the file name and the stored one are judged separately. A file 93 storing 60
  // passes the minimum of 75 by name and is copied, then its copy is refused because 60 is below
  // 75. A file 99 storing 100 is refused although its name is the current one.
  const Case cases[] = {
      {"only an older file",
       {{93, 93}},
       false,
       true,
       {93},
       {"Old database found - updating from version 93 to 99",
        "Attempting to update the database ZeVozora99 from version 93 to 99",
        "Update to version 99 successful"}},
      {"nothing", {}, false, true, {}, {"creating version table"}},
      {"the current file",
       {{99, 99}, {93, 93}},
       false,
       true,
       {},
       {"Running database version ZeVozora99"}},
      {"the newest older file wins", {{80, 80}, {93, 93}}, false, true, {93}, {}},
      {"only a file below the minimum", {{70, 70}}, false, true, {}, {"creating version table"}},
      {"a newer version under the current name",
       {{99, 100}},
       false,
       false,
       {},
       {"Can't open the database ZeVozora99 as it is a NEWER version than what we were "
        "expecting?"}},
      {"a newer current file is never overwritten",
       {{99, 100}, {93, 93}},
       false,
       false,
       {},
       {"ZeVozora99 is kept; not copying version 93 over it"}},
      {"a failing upgrade",
       {{93, 93}},
       true,
       false,
       {93},
       {"Exception updating database ZeVozora99 from version 93 to 99",
        "Error updating database ZeVozora99 from version 93 to 99",
        "removing ZeVozora99, which could not be upgraded",
        "no version of ZeVozora could be brought to version 99"}},
      {"a copy stored too old",
       {{93, 60}},
       false,
       false,
       {},
       {"Can't update database ZeVozora99 from version 60 - it's too old"}},
  };

  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    // A folder for each case, so that files from one case can't be found by the next.
    const testsupport::CTempFolder folder("pemtar-db");
    // Newest first, so that no older program finds and upgrades another's file.
    std::map<int, std::string> before;
    for (auto it = c.onDisk.rbegin(); it != c.onDisk.rend(); ++it)
      Leave(folder, "ZeVozora", it->first, it->second);
    // Read only after the last file is made, as the bytes the update has to leave alone.
    for (const auto& [version, stored] : c.onDisk)
      before[version] = testsupport::ReadFile(FileIn(folder, "ZeVozora" + std::to_string(version)));

    // Capturing starts after the old files are made, so their own creation lines can't satisfy
    // `logged`.
    testsupport::CLogCapture log;
    CMovieDatabase db("ZeVozora", 99, 75);
    db.failUpgrade = c.failUpgrade;
    EXPECT_EQ(db.Update(dbtest::SqliteIn(folder)), c.updated);
    EXPECT_EQ(db.IsOpen(), c.updated) << "an update that worked leaves the database open";
    EXPECT_EQ(db.upgradedFrom, c.upgradedFrom);
    // One flag was recorded for each upgrade call; without an upgrade the loop checks nothing.
    for (const bool inTransaction : db.upgradeInTransaction)
      EXPECT_TRUE(inTransaction) << "the upgrade runs in one transaction";
    for (const char* line : c.logged)
      EXPECT_TRUE(log.Has(line)) << line;
    db.Close();

    // Older files are never touched, nor a current one that was not taken.
    for (const auto& [version, content] : before)
    {
      // The current file may change only when the update succeeded. With {99, 100} and {93, 93}
      // the update is refused, so both files are compared; with {99, 99} and {93, 93} only 93 is.
      if (version != 99 || !c.updated)
      {
        EXPECT_EQ(testsupport::ReadFile(FileIn(folder, "ZeVozora" + std::to_string(version))),
                  content)
            << version;
      }
    }
    const std::string current = FileIn(folder, "ZeVozora99");
    if (!c.updated)
    {
      // After the failing upgrade from 93 there was no file 99 before, so none may remain. With 99
      // storing 100 there was one, and it has to be there still.
      EXPECT_EQ(std::filesystem::exists(current), c.onDisk.count(99) != 0)
          << "no database of the current name is left behind";
      continue;
    }
    // The literal is split because a hex escape takes in all hex digits after it: written in one
    // piece, the 0 would become part of \x1f. Other expectations here are split for the same
    // reason, also before letters such as c or C.
    EXPECT_EQ(VersionIn(folder, "ZeVozora99"), "99\x1f"
                                               "0\x1e");
    // The data came along, and the indexes, view and trigger were made again.
    const bool carried = !c.onDisk.empty() && c.onDisk.rbegin()->first >= 75;
    // A start from 93 or 99 shows the movie through the view. A start from nothing, or from 70,
    // which is below 75, gives a new and empty database.
    EXPECT_EQ(dbtest::Sqlite3(current, "SELECT title FROM movie_view"), carried ? "Alien\x1e" : "");
    // Indexes that SQLite makes by itself for keys have no SQL text, so the NULL test leaves them
    // out and just the index, view and trigger of the schema remain.
    EXPECT_EQ(dbtest::Sqlite3(current, "SELECT name FROM sqlite_master WHERE sql IS NOT NULL AND "
                                       "type != 'table' ORDER BY name"),
              "delete_movie\x1eix_movie_title\x1emovie_view\x1e");
  }
}

TEST_F(Database, UpgradedCopyHasTheNewColumns)
{
  Leave(m_folder, "ZeVozora", 93, 93);
  CMovieDatabase db("ZeVozora", 99, 75);
  ASSERT_TRUE(db.Update(dbtest::SqliteIn(m_folder)));
  // Going from 93 to 99 takes six steps, 94 to 99, and each one leaves a column named after its
  // version. Sorting by cid shows that they were added in ascending order.
  EXPECT_EQ(dbtest::Sqlite3(File("ZeVozora99"), "SELECT name FROM pragma_table_info('movie') "
                                                "WHERE name LIKE 'c%' ORDER BY cid"),
            "c94\x1e"
            "c95\x1e"
            "c96\x1e"
            "c97\x1e"
            "c98\x1e"
            "c99\x1e");
  // The old file still has its four columns, since the upgrade worked on the copy.
  EXPECT_EQ(dbtest::Sqlite3(File("ZeVozora93"), "SELECT count(*) FROM pragma_table_info('movie')"),
            "4\x1e");
}

TEST_F(Database, FailedCreationLeavesNoDatabase)
{
  testsupport::CLogCapture log;
  CMovieDatabase db("Addons", 20, 15);
  // Makes the table creation fail after the file was begun, so the update has to clean up after
  // itself.
  db.failCreate = true;
  EXPECT_FALSE(db.Update(dbtest::SqliteIn(m_folder)));
  EXPECT_TRUE(log.Has("CDatabase::CreateDatabase unable to create database:"));
  EXPECT_TRUE(log.Has("Unable to create new database"));
  EXPECT_FALSE(Exists("Addons20"));

  // An empty file under the current name holds no version: it is made into
  // the database.
  testsupport::WriteFile(File("Addons20"), "");
  // A new object without `failCreate`. SQLite takes a file of zero bytes for an empty database, so
  // the tables can be made in it.
  CMovieDatabase again("Addons", 20, 15);
  EXPECT_TRUE(again.Update(dbtest::SqliteIn(m_folder)));
  EXPECT_EQ(Version("Addons20"), "20\x1f"
                                 "0\x1e");
}

// A damaged file under the current name may be the user's whole library: it
// is reported and left as it is, never removed to make room for a new one.
TEST_F(Database, DamagedFileIsKept)
{
  // Starts from a valid current database, so that the damaged variants are cut from real content.
  Leave(m_folder, "ZeVozora", 99, 99);
  const std::string whole = testsupport::ReadFile(File("ZeVozora99"));
  struct Case
  {
    const char* what;
    std::string content;
  };
  // The first and last cases keep the intact start of the file: SQLite's header is 100 bytes long,
  // so "header only" looks like a database until its pages are read. The garbage case has no valid
  // header at all.
  const Case cases[] = {
      {"truncated", whole.substr(0, whole.size() / 2)},
      {"garbage", std::string(3000, '\x5a')},
      {"header only", whole.substr(0, 100)},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    testsupport::WriteFile(File("ZeVozora99"), c.content);
    testsupport::CLogCapture log;
    CMovieDatabase db("ZeVozora", 99, 75);
    EXPECT_FALSE(db.Update(dbtest::SqliteIn(m_folder)));
    EXPECT_TRUE(log.Has("Unable to create new database"));
    ASSERT_TRUE(Exists("ZeVozora99"));
    // Compared byte by byte: the failed update may not have written anything into the file either.
    EXPECT_EQ(testsupport::ReadFile(File("ZeVozora99")), c.content);
  }
}

// A new file gets its page settings and its tables in one write transaction:
// each commit on a new file waits for the disk several times.
TEST_F(Database, CreationWritesTheNewFileOnce)
{
  CMovieDatabase db("ViewModes", 6);
  // The tables are made under the connection's usual sync mode (1, NORMAL),
  // not SQLite's default (2, FULL), which waits for the disk once more.
  int creationSync = -1;
  // The sync mode belongs to a connection and is not stored in the file, so it has to be asked
  // through the database's own connection while the tables are being made. If this hook never ran,
  // the -1 would fail the check below.
  db.onCreateTables = [&db, &creationSync] {
    const auto asked = db.Connection().CreateDataset();
    asked->Query("SELECT synchronous FROM pragma_synchronous");
    creationSync = asked->FieldValueByName("synchronous").GetAsInt();
  };
  ASSERT_TRUE(db.Update(dbtest::SqliteIn(m_folder)));
  EXPECT_EQ(creationSync, 1);
  // Both settings are kept in the file itself, which is why another connection can read them back.
  EXPECT_EQ(dbtest::Sqlite3(File("ViewModes6"), "PRAGMA page_size"), "4096\x1e");
  EXPECT_EQ(dbtest::Sqlite3(File("ViewModes6"), "PRAGMA default_cache_size"), "4096\x1e");
  EXPECT_EQ(Version("ViewModes6"), "6\x1f"
                                   "0\x1e");
  // The header's file change counter (bytes 24 to 27, big-endian) counts
  // the write transactions the file has seen.
  const std::string header = testsupport::ReadFile(File("ViewModes6")).substr(0, 28);
  ASSERT_EQ(header.size(), 28u);
  // The length is given because the string would otherwise end at its first zero byte. A second
  // write transaction, for instance one for the page settings and one for the tables, would make
  // the counter 2.
  EXPECT_EQ(header.substr(24, 4), std::string("\0\0\0\1", 4));
}

TEST_F(Database, AUniqueKeyKeepsOneRow)
{
  CMovieDatabase db("Keys", 1);
  ASSERT_TRUE(db.Update(dbtest::SqliteIn(m_folder)));
  dbtest::ExpectAKeyKeepsOneRow(db);
}

TEST_F(Database, DefaultConnectionIsTheProfileDatabaseFolder)
{
  // The path is shared by the whole process, so it is put back at the end. The checks in between
  // use EXPECT, which doesn't leave the test early and skip that.
  const std::string saved = CSpecialPaths::GetPath("masterprofile");
  CSpecialPaths::SetMasterProfilePath(m_folder.Folder());
  std::filesystem::create_directories(m_folder / "Database");

  // Settings left at their defaults name neither engine nor host, and the file goes to the
  // Database folder below the master profile.
  CMovieDatabase db("ViewModes", 6);
  EXPECT_TRUE(db.Update(CDbConnectionSettings()));
  EXPECT_TRUE(std::filesystem::exists(m_folder / "Database" / "ViewModes6.db"));
  db.Close();

  {
    // While this object lives, default settings lead to `m_folder` itself and no longer to its
    // Database subfolder. The block ends the override before the rest of the test.
    dbtest::CScopedDatabaseFolder elsewhere(m_folder);
    CMovieDatabase other("ViewModes", 6);
    EXPECT_TRUE(other.Update(CDbConnectionSettings()));
    EXPECT_TRUE(Exists("ViewModes6")) << "the profiles manager's folder";
  }
  CSpecialPaths::SetMasterProfilePath(saved);

  // A version of 0 adds no digits.
  CMovieDatabase unversioned("ADSP", 0);
  EXPECT_TRUE(unversioned.Update(dbtest::SqliteIn(m_folder)));
  EXPECT_TRUE(Exists("ADSP"));
}

TEST_F(Database, ConnectionSettingsChooseTheEngine)
{
  struct Case
  {
    const char* type;
    const char* host;
    const char* user;
    const char* pass;
    bool opens;
    const char* logged;
  };
  // An empty type and "SQLite3" both choose SQLite, and the second of them finds the Addons20 file
  // that the first one made. The mysql case without a password is refused for its settings alone;
  // only the last one gets as far as connecting.
  const Case cases[] = {
      {"", "", "", "", true, nullptr},
      {"SQLite3", "", "", "", true, nullptr},
      {"mysql", "db.lan", "user", "", false,
       "Essential mysql database information is missing. Require at least host, user and pass "
       "defined."},
      // Nothing listens there: the update ends before any version is looked for.
      {"mysql", "127.0.0.1", "user", "secret", false,
       "CDatabase::Update: the server of Addons cannot be reached: Can't connect to server on "
       "'127.0.0.1'"},
  };
  // A loopback port held but not listening refuses every connection.
  const int held = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(held, 0);
  // The zeroed port lets the system pick a free one at bind; getsockname then reads which one it
  // was.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  ASSERT_EQ(bind(held, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(getsockname(held, reinterpret_cast<sockaddr*>(&address), &length), 0);

  dbtest::CScopedDatabaseFolder folder(m_folder);
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.type);
    testsupport::CLogCapture log;
    CDbConnectionSettings settings;
    settings.type = c.type;
    settings.host = c.host;
    // The port is kept in network byte order, while the setting is decimal text.
    settings.port = std::to_string(ntohs(address.sin_port));
    settings.user = c.user;
    settings.pass = c.pass;
    CMovieDatabase db("Addons", 20);
    EXPECT_EQ(db.Update(settings), c.opens);
    if (c.logged != nullptr)
    {
      EXPECT_TRUE(log.Has(c.logged));
    }
    // The password may not show up in the log, which matters for the refused connection, whose
    // message names the server.
    EXPECT_FALSE(log.Has("secret"));
  }
  // Closed only after the loop: until then no other program can take the port and start answering
  // on it.
  close(held);
}

TEST_F(Database, OpensOnlyUpdatedDatabasesAndCountsNestedOpens)
{
  dbtest::CScopedDatabaseFolder folder(m_folder);
  CDatabaseManager& manager = CDatabaseManager::GetInstance();
  // The manager is one object for the whole process and remembers which databases were updated.
  // Clearing it here and at the end keeps this test apart from the others.
  manager.Deinitialize();

  CMovieDatabase db("Textures", 13);
  EXPECT_FALSE(db.Open()) << "not updated in this run";
  EXPECT_EQ("it was not opened at start-up", db.FailureReason());
  {
    // The update runs on another object of the same name and version. `db` can be opened
    // afterwards because the manager keeps the result by database, not by object.
    CMovieDatabase updater("Textures", 13);
    manager.UpdateDatabase(updater);
  }
  ASSERT_TRUE(db.Open());
  EXPECT_EQ("", db.FailureReason());
  // The open count goes to 2 here, then to 1 and 0 with the two closes. The third close below
  // finds nothing open and does no harm.
  ASSERT_TRUE(db.Open());
  db.Close();
  EXPECT_TRUE(db.IsOpen()) << "two opens, one close";
  EXPECT_EQ(db.GetSingleValue("version", "idVersion"), "13");
  db.Close();
  EXPECT_FALSE(db.IsOpen());
  db.Close();
  EXPECT_EQ(db.GetSingleValue("version", "idVersion"), "") << "closed";

  // A database whose update failed is refused with the update's reason.
  {
    CMovieDatabase updater("Broken", 2);
    updater.failCreate = true;
    manager.UpdateDatabase(updater);
  }
  CMovieDatabase broken("Broken", 2);
  EXPECT_FALSE(broken.Open());
  // A find result of 0 means that the reason begins with this text; what follows it is left open.
  EXPECT_EQ(0u, broken.FailureReason().find("Unable to create new database Broken2: "
                                            "CDatabase::CreateDatabase unable to create database"))
      << broken.FailureReason();
  manager.Deinitialize();
}

class OpenDatabase : public Database
{
protected:
  // Update leaves the database open, so the tests can use `m_db` at once. A fatal failure in SetUp
  // keeps gtest from running the test body.
  void SetUp() override { ASSERT_TRUE(m_db.Update(dbtest::SqliteIn(m_folder))); }

  // Reads the file from outside `m_db`, so it sees committed rows only. That is how the tests tell
  // statements that are queued or rolled back from those that took effect.
  std::string Movies()
  {
    return dbtest::Sqlite3(File("Movies1"), "SELECT title FROM movie ORDER BY idMovie");
  }

  // The folder sits in the base class, so it is made before this member and destroyed after it;
  // the file's folder outlives the connection.
  CMovieDatabase m_db{"Movies", 1};
};

// Titles go in through the engine's quoting and read back unchanged, also
// where they look like conversions or SQL.
TEST_F(OpenDatabase, PreparedTitlesRoundTrip)
{
  const std::string titles[] = {
      "It's 100% \"pure\"",
      "%20%s%n%d",
      "O''Brien",
      "'); DROP TABLE movie; --",
      "\u00c7a va \u2013 \u6771\u4eac",
  };
  for (const std::string& title : titles)
  {
    SCOPED_TRACE(title);
    // %s escapes the quotes in the title but needs the surrounding quotes written out, while %Q
    // below brings its own. Both have to find the same row.
    ASSERT_TRUE(m_db.ExecuteQuery(
        m_db.PrepareSQL("INSERT INTO movie (title) VALUES ('%s')", title.c_str())));
    ASSERT_TRUE(m_db.ResultQuery(
        m_db.PrepareSQL("SELECT title FROM movie WHERE title = %Q", title.c_str())));
    ASSERT_EQ(m_db.Dataset().GetRowCount(), 1);
    EXPECT_EQ(m_db.Dataset().FieldValueByName("title").GetAsString(), title);
    EXPECT_EQ(m_db.GetSingleValue("movie", "title", m_db.PrepareSQL("title = '%s'", title.c_str())),
              title);
  }
  // Read from outside with no title in the query, so quoting that is wrong in the same way on
  // insert and on select can't hide here.
  EXPECT_EQ(dbtest::Sqlite3(File("Movies1"), "SELECT title FROM movie WHERE idMovie = 1"),
            std::string(titles[0]) + "\x1e");
}

TEST_F(OpenDatabase, StatementErrorsAreLoggedWithTheirStatement)
{
  testsupport::CLogCapture log;
  // There is no table t. The error comes back as an empty string, the same result a closed
  // database gives, so only the log tells that the query failed.
  EXPECT_EQ(m_db.GetSingleValue("t", "c"), "");
  EXPECT_TRUE(log.Has("CDatabase::GetSingleValue - failed on query 'SELECT c FROM t LIMIT 1'"));
  // The optional third and fourth arguments are the condition and the sort order.
  EXPECT_EQ(m_db.GetSingleValue("version", "idVersion", "idVersion > 0", "idVersion DESC"), "1");

  EXPECT_FALSE(m_db.ExecuteQuery("INSERT INTO nothing VALUES (1)"));
  EXPECT_TRUE(log.Has("CDatabase::ExecuteQuery - failed to execute query 'INSERT INTO nothing "
                      "VALUES (1)'"));
  // The stray x after the closing quote is the syntax error. The percent signs have to reach the
  // log as they are, so the statement may not be used as a format string.
  EXPECT_FALSE(m_db.ResultQuery("SELECT * FROM movie WHERE title = '100%s%n'x"));
  EXPECT_TRUE(log.Has("CDatabase::ResultQuery - failed to execute query 'SELECT * FROM movie "
                      "WHERE title = '100%s%n'x'"));
  // No movie matches, yet the result is true: an empty result set is a success.
  EXPECT_TRUE(m_db.ResultQuery("SELECT * FROM movie WHERE title = '100%s%n'")) << "run as given";
}

TEST_F(OpenDatabase, StatementBatchRunsInOneTransaction)
{
  m_db.StartStatementBatch();
  EXPECT_TRUE(m_db.ExecuteQuery("INSERT INTO movie (title) VALUES ('Alien')"));
  // Inside a batch the return value says nothing about the SQL; the error appears at the commit.
  EXPECT_TRUE(m_db.ExecuteQuery("not even SQL")) << "only queued";
  EXPECT_EQ(Movies(), "");
  // The valid insert ahead of the bad statement is undone with it.
  EXPECT_FALSE(m_db.CommitStatementBatch());
  EXPECT_EQ(Movies(), "") << "the failure rolled the whole batch back";

  m_db.StartStatementBatch();
  m_db.ExecuteQuery("INSERT INTO movie (title) VALUES ('Brazil')");
  m_db.ExecuteQuery("INSERT INTO movie (title) VALUES ('Cube')");
  EXPECT_TRUE(m_db.CommitStatementBatch());
  EXPECT_EQ(Movies(), "Brazil\x1e"
                      "Cube\x1e");
  // The commit ended the batch mode, so this statement runs at once and its effect shows without
  // another commit.
  EXPECT_TRUE(m_db.ExecuteQuery("DELETE FROM movie WHERE title = 'Cube'")) << "batch over";
  EXPECT_EQ(Movies(), "Brazil\x1e");
}

TEST_F(OpenDatabase, InsertBatchRunsInOneTransaction)
{
  EXPECT_TRUE(m_db.CommitInsertQueries()) << "nothing queued";
  EXPECT_TRUE(m_db.QueueInsert("INSERT INTO movie (idMovie, title) VALUES (1, 'Alien')"));
  EXPECT_TRUE(m_db.QueueInsert(""));
  // Queued with success although its key 1 is taken by the first insert; the conflict comes up
  // only when the queue is run.
  EXPECT_TRUE(m_db.QueueInsert("INSERT INTO movie (idMovie, title) VALUES (1, 'Again')"));
  EXPECT_EQ(Movies(), "");
  testsupport::CLogCapture log;
  EXPECT_FALSE(m_db.CommitInsertQueries());
  EXPECT_TRUE(log.Has("CDatabase::CommitInsertQueries - failed to execute queries"));
  EXPECT_EQ(Movies(), "") << "the duplicate key rolled the whole batch back";

  // Keys 2 and 3 are free in any case, so this batch can fail only if statements of the failed one
  // were still queued.
  EXPECT_TRUE(m_db.QueueInsert("INSERT INTO movie (idMovie, title) VALUES (2, 'Brazil')"));
  EXPECT_TRUE(m_db.QueueInsert("INSERT INTO movie (idMovie, title) VALUES (3, 'Cube')"));
  EXPECT_TRUE(m_db.CommitInsertQueries());
  EXPECT_EQ(Movies(), "Brazil\x1e"
                      "Cube\x1e")
      << "the failed batch does not come again";
}

TEST_F(OpenDatabase, TransactionsCommitAndRollBack)
{
  m_db.BeginTransaction();
  m_db.ExecuteQuery("INSERT INTO movie (title) VALUES ('Alien')");
  m_db.RollbackTransaction();
  m_db.BeginTransaction();
  m_db.ExecuteQuery("INSERT INTO movie (title) VALUES ('Brazil')");
  EXPECT_TRUE(m_db.CommitTransaction());
  EXPECT_EQ(Movies(), "Brazil\x1e");
  // The filter's condition limits the delete to matching rows. No transaction is open here, so the
  // delete is visible from outside right away.
  CDatabase::Filter brazil;
  brazil.AppendWhere("title = 'Brazil'");
  EXPECT_TRUE(m_db.DeleteValues("movie", brazil));
  EXPECT_EQ(Movies(), "");
}

// Without force the counter runs 1, 2, ... 21 and the call that finds 21
// stores 0 and vacuums; forced, it vacuums and leaves the counter.
// A commit whose pages cannot be written is a failure, named once.
TEST_F(OpenDatabase, ACommitThatCannotBeWrittenFails)
{
  m_db.BeginTransaction();
  // 300 titles of 1000 characters need about 300,000 bytes, far more than the 4096 by which the
  // file may grow below.
  const std::string title(1000, 't');
  for (int i = 0; i < 300; ++i)
    m_db.ExecuteQuery("INSERT INTO movie (title) VALUES ('" + title + "')");

  // The file may not grow: its pages go out at the commit, as on a full disk.
  testsupport::CLogCapture log;
  // Writing past the size limit raises SIGXFSZ, which ends the process by default. Ignored, it
  // turns into a failed write that SQLite can report.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit limit = saved;
  // Only the soft limit is lowered, so the process may raise it again afterwards.
  limit.rlim_cur = std::filesystem::file_size(File("Movies1")) + 4096;
  setrlimit(RLIMIT_FSIZE, &limit);
  const bool committed = m_db.CommitTransaction();
  // Restored before any check runs, because the limit holds for all files this process writes, not
  // just for the database.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);

  EXPECT_FALSE(committed);
  EXPECT_EQ(log.Count("ERROR"), 1u) << log.Text();
  EXPECT_TRUE(log.Has("SQL: [Movies1.db] ")) << log.Text();
  EXPECT_TRUE(log.Has("Query: commit")) << log.Text();
  // Ends the transaction after the failed commit; none of the 300 rows may be left in the file.
  m_db.RollbackTransaction();
  EXPECT_EQ(Movies(), "");
}

TEST_F(OpenDatabase, CompressVacuumsOnceInTwentyTwoCalls)
{
  // Adds 200 titles of 800 hex digits, 160,000 characters in all, and deletes them. SQLite keeps
  // the emptied pages in the file as free pages until a vacuum, which makes the free page count
  // show whether one ran.
  const auto fillAndEmpty = [&] {
    m_db.ExecuteQuery("INSERT INTO movie (title) SELECT hex(randomblob(400)) FROM "
                      "(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
                      "i < 200) SELECT i FROM n)");
    m_db.ExecuteQuery("DELETE FROM movie");
  };
  const auto freePages = [&] {
    return std::stoi(dbtest::Sqlite3(File("Movies1"), "PRAGMA freelist_count"));
  };

  fillAndEmpty();
  ASSERT_GT(freePages(), 0);
  // Calls 1 to 21 only store their number and the free pages stay. The call after the loop is the
  // 22nd and the first to remove them.
  for (int call = 1; call <= 21; ++call)
  {
    ASSERT_TRUE(m_db.Compress(false));
    ASSERT_EQ(Version("Movies1"), "1\x1f" + std::to_string(call) + "\x1e");
    ASSERT_GT(freePages(), 0) << call;
  }
  ASSERT_TRUE(m_db.Compress(false));
  EXPECT_EQ(Version("Movies1"), "1\x1f"
                                "0\x1e");
  EXPECT_EQ(freePages(), 0);

  // Tests the edge: a call that finds 20 still only counts up to 21.
  m_db.ExecuteQuery("UPDATE version SET iCompressCount=20");
  ASSERT_TRUE(m_db.Compress(false));
  EXPECT_EQ(Version("Movies1"), "1\x1f"
                                "21\x1e");

  fillAndEmpty();
  // The counter stands at 21, where an unforced call would set it to 0. That it stays 21 shows
  // that force goes past the counter.
  ASSERT_TRUE(m_db.Compress(true));
  EXPECT_EQ(freePages(), 0);
  EXPECT_EQ(Version("Movies1"), "1\x1f"
                                "21\x1e");
}

TEST(DatabaseFilter, CollectsPieces)
{
  CDatabase::Filter filter;
  EXPECT_EQ(filter.fields, "*");
  // The first field replaces the default "*"; later ones are joined with a comma, and an empty one
  // is ignored.
  filter.AddField("a");
  EXPECT_EQ(filter.fields, "a");
  filter.AddField("b");
  filter.AddField("");
  EXPECT_EQ(filter.fields, "a, b");

  filter.AppendWhere("x=1");
  filter.AppendWhere("y=2");
  // With false the condition is joined by OR. What was collected so far is put in brackets as a
  // whole, so the OR can't bind to y=2 alone; the empty condition after it changes nothing.
  filter.AppendWhere("z=3", false);
  filter.AppendWhere("");
  EXPECT_EQ(filter.where, "((x=1) AND (y=2)) OR (z=3)");

  // Join texts go directly behind the table name, so a space has to stand before each. The second
  // is given without one and still ends up separated.
  filter.AddJoin(" JOIN a ON a.id = b.id");
  filter.AddJoin("JOIN c ON c.id = b.id");
  EXPECT_EQ(filter.join, " JOIN a ON a.id = b.id JOIN c ON c.id = b.id");
  filter.AddOrder("a");
  filter.AddOrder("b DESC");
  EXPECT_EQ(filter.order, "a, b DESC");
  filter.AddGroup("a");
  filter.AddGroup("b");
  EXPECT_EQ(filter.group, "a, b");
}

// A library URL that takes only "testdb://" paths.
class CTestDbUrl : public CDbUrl
{
protected:
  bool parse() override
  {
    if (m_url.GetProtocol() != "testdb")
      return false;
    // The type set here is what GetFilter of the database below puts into its condition.
    m_type = "movies";
    return true;
  }
};

// Stands in for a library database: it adds a condition from the URL and a sort limit, so the test
// can see that BuildSQL passes both through.
class FilteringDatabase : public CMovieDatabase
{
public:
  FilteringDatabase() : CMovieDatabase("Filtering", 1) {}

  bool GetFilter(CDbUrl& dbUrl, Filter& filter, SortRequest& sorting) override
  {
    filter.AppendWhere("type = '" + dbUrl.GetType() + "'");
    sorting.limitEnd = 10;
    return true;
  }
};

TEST(DatabaseFilter, BuildsStatementsInClauseOrder)
{
  struct Case
  {
    const char* what;
    CDatabase::Filter filter;
    const char* sql;
  };
  CDatabase::Filter full;
  full.AddJoin(" JOIN b ON b.id = a.id");
  full.AppendWhere("x=1");
  full.AddOrder("a");
  full.AddGroup("b");
  full.limit = "5, 10";
  // Order is added before group on purpose: the statement has to follow SQL's clause order, not
  // the order of the calls.
  CDatabase::Filter orderAndGroup;
  orderAndGroup.AddOrder("a");
  orderAndGroup.AddGroup("b");
  const Case cases[] = {
      {"empty", CDatabase::Filter(), "SELECT * FROM a"},
      {"order and group", orderAndGroup, "SELECT * FROM a GROUP BY b ORDER BY a"},
      {"all", full,
       "SELECT * FROM a JOIN b ON b.id = a.id WHERE x=1 GROUP BY b ORDER BY a LIMIT 5, "
       "10"},
  };
  // Never updated or opened, as building a statement needs no connection.
  FilteringDatabase db;
  for (const Case& c : cases)
  {
    std::string sql;
    EXPECT_TRUE(db.BuildSQL("SELECT * FROM a", c.filter, sql));
    EXPECT_EQ(sql, c.sql) << c.what;
  }

  CTestDbUrl url;
  SortRequest sorting;
  std::string sql = "untouched";
  // The URL's parse refuses "videodb", so BuildSQL fails before it writes to `sql`.
  EXPECT_FALSE(db.BuildSQL("videodb://movies/", "SELECT * FROM a", full, sql, url, sorting));
  EXPECT_EQ(sql, "untouched");
  EXPECT_FALSE(url.IsValid());

  // The same `url` object is used again; the earlier refusal doesn't keep it from taking a path it
  // accepts.
  EXPECT_TRUE(db.BuildSQL("testdb://movies/", "SELECT * FROM a", orderAndGroup, sql, url));
  EXPECT_EQ(sql, "SELECT * FROM a WHERE type = 'movies' GROUP BY b ORDER BY a");
  EXPECT_TRUE(db.BuildSQL("testdb://movies/", "SELECT * FROM a", orderAndGroup, sql, url, sorting));
  EXPECT_EQ(sorting.limitEnd, 10) << "the sort request reaches GetFilter";
  EXPECT_EQ(orderAndGroup.where, "") << "the caller's filter is not changed";
}

} // namespace
