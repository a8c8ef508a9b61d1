// Libraries of older schema versions, made by a script from the upgrade
// steps, opened at start-up as the database manager opens them.
#include "database/DatabaseManager.h"
#include "database/test/DatabaseTestSupport.h"
#include "music/MusicWiring.h"
#include "music/database/MusicDatabaseWiring.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ToolRunner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

using Rows = std::vector<std::vector<std::string>>;

// Each test has the script write an old file, lets the database manager open it once, and then
// reads the outcome with plain SQL from the version 56 file, the old file or the settings. The old
// file and the new one lie side by side in one temporary folder under names that differ only in
// the version number.
class MusicDatabaseUpgradeTest : public testsupport::LoadedSettingsTest
{
protected:
  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so without this check the
    // lines below would run on a half-made fixture.
    if (HasFatalFailure())
      return;
    // The skip also returns from SetUp, so nothing below is wired when a tool is lacking.
    if (!testsupport::HaveTool("/usr/bin/python3") || !testsupport::HaveTool("sqlite3"))
      GTEST_SKIP() << "python3 and sqlite3 are needed for the fixtures";
    m_databases = std::make_unique<dbtest::CScopedDatabaseFolder>(m_dbFolder);
    CAdvancedSettings::GetInstance().Initialize();
    WireMusic();
    WireMusicDatabase();
  }
  void TearDown() override
  {
    // TearDown runs after a skipped SetUp too. Then m_databases is still null and its reset does
    // nothing. After a test that used StartUp this is a further Deinitialize, so the manager has
    // to bear repeated calls.
    CDatabaseManager::GetInstance().Deinitialize();
    m_databases.reset();
    LoadedSettingsTest::TearDown();
  }

  std::string Db(const std::string& name) const { return m_dbFolder.Path(name); }

  // The file of that version, as the script makes it.
  std::string MakeOld(int version, const std::string& option = "")
  {
    // The version is part of the name: 38 gives ZeZovod38.db, next to the ZeZovod56.db that the
    // upgrade leaves.
    const std::string file = Db("ZeZovod" + std::to_string(version) + ".db");
    std::vector<std::string> args = {"/usr/bin/python3",
                                     std::string(PEMTAR_TEST_DATA) + "/make_old_library.py", file,
                                     std::to_string(version)};
    if (!option.empty())
      args.push_back(option);
    // ASSERT_EQ needs a function returning void, so a failing script is only recorded here and the
    // test goes on.
    EXPECT_EQ(testsupport::RunTool(args), 0);
    return file;
  }

  // Start-up's open of the databases, and back.
  void StartUp()
  {
    // The manager is shut down again after each start, so that a loop can put another old file in
    // place and start afresh.
    CDatabaseManager::GetInstance().Initialize(false);
    CDatabaseManager::GetInstance().Deinitialize();
  }

  // Reads the current version's file only. A new schema version changes this name and the "56"
  // expected in the tests.
  Rows Sql(const std::string& sql) const { return dbtest::Sqlite3Rows(Db("ZeZovod56.db"), sql); }

  std::string Sha256(const std::string& file) const
  {
    std::string output;
    testsupport::RunToolForOutput({"sha256sum", file}, output);
    // sha256sum prints 64 hex digits followed by the file name; only the digits are kept.
    return output.substr(0, 64);
  }

  std::string NeedsUpdate() const
  {
    std::string output;
    // XPath's string() turns an absent element into an empty string, which is how the cases below
    // express that no rescan was marked.
    testsupport::RunToolForOutput({"xmllint", "--xpath", "string(/settings/zezovod/needsupdate)",
                                   Path("master/guisettings.xml")},
                                  output);
    while (!output.empty() && output.back() == '\n')
      output.pop_back();
    return output;
  }

  testsupport::CTempFolder m_dbFolder{"pemtar-musicupgrade"};
  // Built on m_dbFolder and declared after it, so it is also destroyed first.
  std::unique_ptr<dbtest::CScopedDatabaseFolder> m_databases;
  Rows m_fresh;
};

// Objects and their SQL, tables by their columns: a table rebuilt under a
// new name and renamed keeps the rename in its text.
Rows Schema(const std::string& file)
{
  // Indexes, views and triggers are compared by their SQL text, with the type and name in front.
  Rows schema = dbtest::Sqlite3Rows(
      file, "SELECT type, name, sql FROM sqlite_master WHERE type <> 'table' ORDER BY type, name");
  for (const auto& table : dbtest::Sqlite3Rows(
           file, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"))
  {
    // Sorting by name makes the column position irrelevant: ALTER TABLE appends a column at the
    // end, while a new library may create it further up.
    for (const auto& column : dbtest::Sqlite3Rows(
             file, "SELECT name, type FROM pragma_table_info('" + table[0] + "') ORDER BY name"))
      schema.push_back({"column", table[0], column[0] + " " + column[1]});
  }
  return schema;
}

TEST_F(MusicDatabaseUpgradeTest, EveryOldVersionEndsWithTheSchemaOfANewLibrary)
{
  StartUp();
  m_fresh = Schema(Db("ZeZovod56.db"));
  // The 56 file has to go before each round, so that the one found after the next start can only
  // stem from the old file.
  std::filesystem::remove(Db("ZeZovod56.db"));
  // An empty list would make the comparisons below meaningless, so the test stops here.
  ASSERT_FALSE(m_fresh.empty());
  for (int version : {32, 33, 38, 41, 47, 49, 53, 54, 55})
  {
    const std::string old = MakeOld(version);
    StartUp();
    EXPECT_EQ(Schema(Db("ZeZovod56.db")), m_fresh) << version;
    EXPECT_EQ(Sql("SELECT idVersion FROM version"), (Rows{{"56"}})) << version;
    EXPECT_TRUE(std::filesystem::exists(old)) << "the old file stays for the old version";
    std::filesystem::remove(Db("ZeZovod56.db"));
    std::filesystem::remove(old);
  }
}

TEST_F(MusicDatabaseUpgradeTest, EachStepCarriesTheRowsItTouches)
{
  // One start from the given version, then one query on the upgraded file. Every value is compared
  // as text, with a NULL column reading as "NULL".
  struct Case
  {
    int version;
    const char* sql;
    Rows rows;
  };
  // Scrape times are reduced to 1 or 0 by IS NOT NULL, as only their presence matters. The name
  // O'Brien carries a quote that must survive any SQL built from it. In the artist rows the join
  // phrase stands after each name but the last: "Ann", " feat. ", "O'Brien", " feat. ", "Cy", "".
  const Case cases[] = {
      {33,
       "SELECT strPath FROM content ORDER BY rowid",
       {{"musicdb://artists/"}, {"/music/plain/"}}},
      {38,
       "SELECT idAlbum, strReview, strMoods, lastScraped IS NOT NULL FROM album ORDER BY idAlbum",
       {{"1", "Great", "Calm", "1"}, {"2", "NULL", "NULL", "0"}, {"3", "NULL", "NULL", "0"}}},
      {38,
       "SELECT idArtist, strBorn, lastScraped IS NOT NULL FROM artist ORDER BY idArtist",
       {{"1", "1970", "1"}, {"2", "NULL", "0"}, {"3", "NULL", "0"}}},
      {38, "SELECT idAlbumInfo FROM albuminfosong", {{"1"}}},
      {41,
       "SELECT idSong, iOrder, strArtist, strJoinPhrase FROM song_artist ORDER BY idSong, iOrder",
       {{"1", "0", "Ann", " feat. "},
        {"1", "1", "O'Brien", " feat. "},
        {"1", "2", "Cy", ""},
        {"2", "0", "O'Brien", ""}}},
      {41,
       "SELECT iOrder, strArtist, strJoinPhrase FROM album_artist ORDER BY iOrder",
       {{"0", "Ann", " & "}, {"1", "O'Brien", ""}}},
      {47, "SELECT count(*) FROM song WHERE idThumb IS NULL AND dwFileNameCRC IS NULL", {{"2"}}},
      {49,
       "SELECT idAlbum, strReleaseType FROM album ORDER BY idAlbum",
       {{"1", "album"}, {"2", "single"}, {"3", "single"}}},
      {54, "SELECT count(*) FROM sqlite_master WHERE name = 'karaokedata'", {{"0"}}},
  };
  for (const Case& c : cases)
  {
    const std::string old = MakeOld(c.version);
    StartUp();
    EXPECT_EQ(Sql(c.sql), c.rows) << c.version << ": " << c.sql;
    std::filesystem::remove(Db("ZeZovod56.db"));
    std::filesystem::remove(old);
  }
}

TEST_F(MusicDatabaseUpgradeTest, StepsRunByVersionAndMarkTheLibraryForARescan)
{
  // The steps are listed in the order they must appear in the log; needsUpdate is the text of the
  // setting, empty if not marked.
  struct Case
  {
    int version;
    std::vector<int> steps;
    const char* needsUpdate;
  };
  // A step for versions below N runs when the file's version is less than N: from 47 the first is
  // 48, from 54 only 55 is left, and from 55 none. Even then the version must become 56 and the
  // five views must exist.
  const Case cases[] = {
      {33, {34, 35, 36, 39, 40, 42, 48, 49, 50, 51, 53, 54, 55}, "53"},
      {47, {48, 49, 50, 51, 53, 54, 55}, "53"},
      {54, {55}, ""},
      {55, {}, ""},
  };
  for (const Case& c : cases)
  {
    // The mark of an earlier case would otherwise still be read here, and the 54 and 55 cases
    // expect none.
    std::filesystem::remove(Path("master/guisettings.xml"));
    const std::string old = MakeOld(c.version);
    testsupport::CLogCapture log;
    ASSERT_TRUE(log.IsOpen());
    StartUp();
    std::vector<int> steps;
    const std::string text = log.Text();
    const std::string marker = "step for versions below ";
    // The number follows the marker directly, and atoi stops at the first character that is no
    // digit. Searching on from at + 1 finds the next step.
    for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1))
      steps.push_back(std::atoi(text.c_str() + at + marker.size()));
    EXPECT_EQ(steps, c.steps) << c.version;
    EXPECT_EQ(Sql("SELECT idVersion FROM version"), (Rows{{"56"}}));
    EXPECT_EQ(Sql("SELECT count(*) FROM sqlite_master WHERE type = 'view'"), (Rows{{"5"}}));
    EXPECT_EQ(NeedsUpdate(), c.needsUpdate) << c.version;
    std::filesystem::remove(Db("ZeZovod56.db"));
    std::filesystem::remove(old);
  }
}

TEST_F(MusicDatabaseUpgradeTest, AFailedStepLeavesTheOldFileAsItWas)
{
  // The option makes a version 38 library on which the upgrade is expected to throw.
  const std::string old = MakeOld(38, "--without-albuminfo");
  const std::string before = Sha256(old);
  testsupport::CLogCapture log;
  ASSERT_TRUE(log.IsOpen());
  CDatabaseManager::GetInstance().Initialize(false);
  CDatabaseManager::GetInstance().Deinitialize();
  EXPECT_NE(log.Text().find("Exception updating database ZeZovod56"), std::string::npos)
      << log.Text();
  EXPECT_EQ(Sha256(old), before);
  EXPECT_EQ(dbtest::Sqlite3Rows(old, "SELECT idVersion FROM version"), (Rows{{"38"}}));
  // Both outcomes are accepted: no 56 file at all, or a new library without albums. Rows from the
  // old file would mean that a partly upgraded copy was kept.
  if (std::filesystem::exists(Db("ZeZovod56.db")))
  {
    EXPECT_EQ(Sql("SELECT count(*) FROM album"), (Rows{{"0"}})) << "no half-upgraded copy";
  }
}

// Below the oldest version that can be upgraded the file is not touched;
// the library starts empty beside it.
TEST_F(MusicDatabaseUpgradeTest, ATooOldFileIsLeftAlone)
{
  // 31 is one below 32, the lowest version the schema test upgrades.
  const std::string old = MakeOld(31);
  const std::string before = Sha256(old);
  StartUp();
  EXPECT_EQ(Sha256(old), before);
  EXPECT_EQ(Sql("SELECT count(*) FROM album"), (Rows{{"0"}}));
  EXPECT_EQ(Sql("SELECT idVersion FROM version"), (Rows{{"56"}}));
}

} // namespace
