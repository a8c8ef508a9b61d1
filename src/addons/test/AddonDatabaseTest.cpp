// The "Addons" database as the database manager makes and upgrades it, read
// back with the sqlite3 tool.
#include "addons/AddonDatabase.h"
#include "AddonDatabaseSchema.h"
#include "addons/AddonsWiring.h"
#include "database/DatabaseManager.h"
#include "database/test/DatabaseTestSupport.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using Rows = std::vector<std::vector<std::string>>;

class AddonDatabaseTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(m_folder.IsValid());
    WireAddons();
  }
  void TearDown() override { CDatabaseManager::GetInstance().Deinitialize(); }

  // The program's start-up pass over the add-on database.
  bool Start()
  {
    CDatabaseManager::GetInstance().Initialize(true);
    return CDatabaseManager::GetInstance().CanOpen("Addons");
  }
  std::string File(int version = 20) const
  {
    return m_folder.Path("Addons" + std::to_string(version) + ".db");
  }
  Rows Sql(const std::string& sql, int version = 20) const
  {
    return dbtest::Sqlite3Rows(File(version), sql);
  }
  std::string Run(const std::string& sql, int version = 20) const
  {
    return dbtest::Sqlite3(File(version), sql);
  }

  testsupport::CTempFolder m_folder{"pemtar-addondb"};
  dbtest::CScopedDatabaseFolder m_databases{m_folder};
};

TEST_F(AddonDatabaseTest, TheStartCreatesTheTablesAndIndices)
{
  ASSERT_TRUE(Start());
  EXPECT_EQ(addontest::AddonDatabaseSchema, Run(".schema"));
  EXPECT_EQ(Rows({{"20"}}), Sql("SELECT idVersion FROM version"));
}

// Older files as earlier versions of the program left them.
std::string OlderShape(int version)
{
  std::string sql =
      "CREATE TABLE version (idVersion integer, iCompressCount integer);"
      "CREATE TABLE addon (id integer primary key, type text,name text, summary text, "
      "description text, stars integer,path text, addonID text, icon text, version text, "
      "changelog text, fanart text, author text, disclaimer text,minversion text);"
      "CREATE TABLE addonextra (id integer, key text, value text);"
      "CREATE TABLE dependencies (id integer, addon text, version text, optional boolean);"
      "CREATE TABLE addonlinkrepo (idRepo integer, idAddon integer);"
      "CREATE TABLE disabled (id integer primary key, addonID text);"
      "CREATE TABLE broken (id integer primary key, addonID text, reason text);"
      "CREATE TABLE blacklist (id integer primary key, addonID text);"
      "CREATE INDEX idxAddon ON addon(addonID);"
      "CREATE UNIQUE INDEX idxDisabled ON disabled(addonID);";
  sql += version < 17 ? "CREATE TABLE repo (id integer primary key, addonID text,checksum text, "
                        "lastcheck text);"
                      : "CREATE TABLE repo (id integer primary key, addonID text,checksum text, "
                        "lastcheck text, version text);";
  if (version >= 16)
    sql += "CREATE TABLE package (id integer primary key, addonID text, filename text, hash "
           "text);";
  if (version >= 19)
    sql += "CREATE TABLE system (id integer primary key, addonID text);";
  sql += "INSERT INTO version VALUES (" + std::to_string(version) +
         ", 0);"
         "INSERT INTO addon (id, type, name, addonID, version) VALUES "
         "(1, 'vrin.python.pluginsource', 'One', 'plugin.one', '1.0.0'), "
         "(2, 'vrin.python.pluginsource', 'Two', 'plugin.two', '2.0.0');"
         "INSERT INTO addonextra VALUES (1, 'language', 'en');"
         "INSERT INTO addonlinkrepo VALUES (1, 1), (1, 2);"
         "INSERT INTO repo (id, addonID, checksum, lastcheck) VALUES "
         "(1, 'repo.one', 'sum', '2020-01-02 03:04:05');"
         "INSERT INTO blacklist (addonID) VALUES ('plugin.one'), ('plugin.one'), ('plugin.two');";
  return sql;
}

TEST_F(AddonDatabaseTest, OlderFilesAreUpgradedAndKept)
{
  struct Case
  {
    int version;
    Rows addonRows;
  };
  const Rows both = {{"plugin.one"}, {"plugin.two"}};
  const Case cases[] = {{15, both}, {17, {}}, {18, both}, {19, both}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.version);
    std::filesystem::remove(File());
    ASSERT_EQ("", Run(OlderShape(c.version), c.version));
    const std::string before = testsupport::ReadFile(File(c.version));

    ASSERT_TRUE(Start());
    EXPECT_EQ(before, testsupport::ReadFile(File(c.version)));
    EXPECT_EQ(Rows({{"20"}}), Sql("SELECT idVersion FROM version"));
    EXPECT_EQ(c.addonRows, Sql("SELECT addonID FROM addon ORDER BY id"));
    // Only the add-on rows go at 17; what hung on them stays.
    EXPECT_EQ(Rows({{"1", "language", "en"}}), Sql("SELECT * FROM addonextra"));
    EXPECT_EQ(Rows({{"1", "1"}, {"1", "2"}}), Sql("SELECT * FROM addonlinkrepo"));
    const std::string repoVersion = c.version < 17 ? "0.0.0" : "NULL";
    EXPECT_EQ(Rows({{"repo.one", "sum", repoVersion}}),
              Sql("SELECT addonID, checksum, version FROM repo"));
    EXPECT_EQ(Rows({{"plugin.one"}, {"plugin.two"}}),
              Sql("SELECT addonID FROM blacklist ORDER BY addonID"));
    EXPECT_EQ(Rows({{"package"}, {"system"}}),
              Sql("SELECT name FROM sqlite_master WHERE name IN ('package', 'system') ORDER BY "
                  "name"));
    EXPECT_EQ(Rows({{"idxAddon"},
                    {"idxAddonExtra"},
                    {"idxBlack"},
                    {"idxBroken"},
                    {"idxDependencies"},
                    {"idxDisabled"},
                    {"idxPackage"},
                    {"ix_addonlinkrepo_1"},
                    {"ix_addonlinkrepo_2"}}),
              Sql("SELECT name FROM sqlite_master WHERE type='index' AND sql IS NOT NULL ORDER BY "
                  "name"));
    CDatabaseManager::GetInstance().Deinitialize();
    std::filesystem::remove(File(c.version));
  }
}

TEST_F(AddonDatabaseTest, FilesOutsideTheVersionRangeAreLeftAlone)
{
  // Too old to upgrade: a new database beside it.
  ASSERT_EQ("", Run(OlderShape(15) + "UPDATE version SET idVersion=14;", 14));
  const std::string old = testsupport::ReadFile(File(14));
  ASSERT_TRUE(Start());
  EXPECT_EQ(old, testsupport::ReadFile(File(14)));
  EXPECT_EQ(Rows(), Sql("SELECT * FROM addon"));
  CDatabaseManager::GetInstance().Deinitialize();

  // Newer than this program: not opened at all.
  ASSERT_EQ("", Run("UPDATE version SET idVersion=21"));
  const std::string newer = testsupport::ReadFile(File());
  EXPECT_FALSE(Start());
  EXPECT_EQ(newer, testsupport::ReadFile(File()));
  CAddonDatabase database;
  EXPECT_FALSE(database.Open());
}

} // namespace
