// The "Addons" database as the database manager makes and upgrades it, and
// its records and lists, read back with the sqlite3 tool.
#include "addons/AddonDatabase.h"
#include "AddonDatabaseSchema.h"
#include "addons/AddonMgr.h"
#include "addons/AddonsWiring.h"
#include "core/LocalizedStringServices.h"
#include "core/Variant.h"
#include "database/DatabaseManager.h"
#include "database/test/DatabaseTestSupport.h"
#include "items/FileItem.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace ADDON;

namespace
{

using Rows = std::vector<std::vector<std::string>>;

// The defaults let a case give just what it varies, such as an id and a version. The order of the
// fields matters, as the cases fill them by position.
struct Record
{
  std::string id;
  std::string version;
  std::string name = "Name";
  TYPE type = ADDON_PLUGIN;
};

// Builds the add-on in memory through the manager and stores nothing. The second version is the
// minimum version, the same for each record.
AddonPtr MakeAddon(const Record& record)
{
  AddonProps props(record.id, record.type, record.version, "1.0.0");
  props.name = record.name;
  props.summary = "summary of " + record.id;
  props.description = "description";
  return CAddonMgr::GetInstance().AddonFromProps(props);
}

// Keeps the order and the doubles of the records, so one listing can hold several versions of the
// same id.
VECADDONS MakeAddons(const std::vector<Record>& records)
{
  VECADDONS addons;
  for (const Record& record : records)
    addons.push_back(MakeAddon(record));
  return addons;
}

// Each test has a database folder of its own. SetUp does not start the manager, so a test can
// first put an older file in place and then call Start.
class AddonDatabaseTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(m_folder.IsValid());
    WireAddons();
  }
  // The manager is shared by the whole process, so each test shuts it down for the next one.
  void TearDown() override { CDatabaseManager::GetInstance().Deinitialize(); }

  // The program's start-up pass over the add-on database.
  bool Start()
  {
    // The answer comes from CanOpen, so a file the manager refuses shows as false, as the one
    // marked version 21 does.
    CDatabaseManager::GetInstance().Initialize(true);
    return CDatabaseManager::GetInstance().CanOpen("Addons");
  }
  // The version is part of the file name, so an old file and the current one, Addons20.db, can lie
  // side by side.
  std::string File(int version = 20) const
  {
    return m_folder.Path("Addons" + std::to_string(version) + ".db");
  }
  Rows Sql(const std::string& sql, int version = 20) const
  {
    return dbtest::Sqlite3Rows(File(version), sql);
  }
  // Returns the tool's output as text. Statements that print nothing are checked by comparing it
  // with an empty string.
  std::string Run(const std::string& sql, int version = 20) const
  {
    return dbtest::Sqlite3(File(version), sql);
  }

  // Must be declared before m_databases, which is built from it. Members are destroyed in reverse
  // order, so the folder also outlives its user.
  testsupport::CTempFolder m_folder{"pemtar-addondb"};
  dbtest::CScopedDatabaseFolder m_databases{m_folder};
};

// Starts with an empty folder, so the file must have been made by the start itself.
TEST_F(AddonDatabaseTest, TheStartCreatesTheTablesAndIndices)
{
  ASSERT_TRUE(Start());
  EXPECT_EQ(addontest::AddonDatabaseSchema, Run(".schema"));
  EXPECT_EQ(Rows({{"20"}}), Sql("SELECT idVersion FROM version"));
}

// Older files as earlier versions of the program left them.
std::string OlderShape(int version)
{
  // Begins with the tables common to the versions used here and adds the rest by number. Version
  // 15 has neither package nor system, 17 has package and a version column in repo, and 19 has
  // system as well.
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
  // The blacklist names plugin.one twice, which these files allow because they have no unique
  // index on it. The repository row is written without a version, so where the column exists it
  // holds NULL.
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

// Each round writes one old file, starts the manager and checks the new Addons20.db beside it.
TEST_F(AddonDatabaseTest, OlderFilesAreUpgradedAndKept)
{
  struct Case
  {
    int version;
    Rows addonRows;
  };
  const Rows both = {{"plugin.one"}, {"plugin.two"}};
  // Version 17 is the exception: its add-on rows are dropped, while those of 15, 18 and 19 are
  // kept.
  const Case cases[] = {{15, both}, {17, {}}, {18, both}, {19, both}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.version);
    // Removes the database of the round before. Otherwise the start would find a current file and
    // have nothing to upgrade. In the first round there is no such file, which remove accepts.
    std::filesystem::remove(File());
    ASSERT_EQ("", Run(OlderShape(c.version), c.version));
    // The bytes are kept to show that the upgrade works on a copy and leaves the old file as it
    // was.
    const std::string before = testsupport::ReadFile(File(c.version));

    ASSERT_TRUE(Start());
    EXPECT_EQ(before, testsupport::ReadFile(File(c.version)));
    EXPECT_EQ(Rows({{"20"}}), Sql("SELECT idVersion FROM version"));
    EXPECT_EQ(c.addonRows, Sql("SELECT addonID FROM addon ORDER BY id"));
    // Only the add-on rows go at 17; what hung on them stays.
    EXPECT_EQ(Rows({{"1", "language", "en"}}), Sql("SELECT * FROM addonextra"));
    EXPECT_EQ(Rows({{"1", "1"}, {"1", "2"}}), Sql("SELECT * FROM addonlinkrepo"));
    // Below 17 the upgrade adds the column and fills it with 0.0.0. From 17 on the column is
    // already there, and its NULL is left alone.
    const std::string repoVersion = c.version < 17 ? "0.0.0" : "NULL";
    EXPECT_EQ(Rows({{"repo.one", "sum", repoVersion}}),
              Sql("SELECT addonID, checksum, version FROM repo"));
    // The doubled plugin.one has become one row, as the unique index idxBlack could not be made
    // over two equal ids.
    EXPECT_EQ(Rows({{"plugin.one"}, {"plugin.two"}}),
              Sql("SELECT addonID FROM blacklist ORDER BY addonID"));
    // A version 15 file has neither table, so here both come from the upgrade.
    EXPECT_EQ(Rows({{"package"}, {"system"}}),
              Sql("SELECT name FROM sqlite_master WHERE name IN ('package', 'system') ORDER BY "
                  "name"));
    // The old files bring just idxAddon and idxDisabled. Indices that SQLite makes for itself have
    // no statement text, and the condition on sql leaves them out.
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
    // The manager must let go before the next round. The old file is then removed, so that the
    // next start has one older file to choose from.
    CDatabaseManager::GetInstance().Deinitialize();
    std::filesystem::remove(File(c.version));
  }
}

// Covers a file one step below the oldest version that is upgraded and one a step above the
// current version.
TEST_F(AddonDatabaseTest, FilesOutsideTheVersionRangeAreLeftAlone)
{
  // Too old to upgrade: a new database beside it.
  ASSERT_EQ("", Run(OlderShape(15) + "UPDATE version SET idVersion=14;", 14));
  // The file has the tables of version 15, but both its name and its version row say 14.
  const std::string old = testsupport::ReadFile(File(14));
  ASSERT_TRUE(Start());
  EXPECT_EQ(old, testsupport::ReadFile(File(14)));
  // The old file held two add-ons. None here means that its rows were not taken over.
  EXPECT_EQ(Rows(), Sql("SELECT * FROM addon"));
  // Shut down so that the file can be changed from outside and the next Start begins afresh.
  CDatabaseManager::GetInstance().Deinitialize();

  // Newer than this program: not opened at all.
  ASSERT_EQ("", Run("UPDATE version SET idVersion=21"));
  // The file is still called Addons20.db. The number in its version table is what makes it too
  // new.
  const std::string newer = testsupport::ReadFile(File());
  EXPECT_FALSE(Start());
  EXPECT_EQ(newer, testsupport::ReadFile(File()));
  CAddonDatabase database;
  // Opening the database directly fails too, not just the start-up pass.
  EXPECT_FALSE(database.Open());
}

// Media databases sent to a server leave the add-on database a local file.
TEST_F(AddonDatabaseTest, ServerSettingsOfTheMediaDatabasesLeaveItLocal)
{
  CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();
  // Pointers to the shared settings, so the loop below changes the live objects. The copies in
  // saved keep their former values in the same order.
  CDbConnectionSettings* const media[] = {&advanced.databaseMusic, &advanced.databaseVideo,
                                          &advanced.databaseTV, &advanced.databaseEpg,
                                          &advanced.databaseADSP};
  std::vector<CDbConnectionSettings> saved;
  for (CDbConnectionSettings* settings : media)
  {
    saved.push_back(*settings);
    settings->type = "mysql";
    settings->host = "127.0.0.1";
    // No database server is expected at this address, so using one of these settings would show as
    // a failed start or open.
    settings->port = "1";
    settings->user = "user";
    settings->pass = "pass";
  }
  // The results are kept and checked after the settings are restored. A fatal assertion here would
  // return early and leave the changed settings to later tests.
  const bool started = Start();
  CAddonDatabase database;
  const bool opened = database.Open();
  database.Close();
  for (size_t i = 0; i < saved.size(); ++i)
    *media[i] = saved[i];
  EXPECT_TRUE(started);
  EXPECT_TRUE(opened);
  EXPECT_EQ(Rows({{"20"}}), Sql("SELECT idVersion FROM version"));
}

// Adds a started and opened database to the fixture. Tests write through m_db and check the rows
// with the separate tool, which sees just what has been committed.
class AddonQueriesTest : public AddonDatabaseTest
{
protected:
  void SetUp() override
  {
    AddonDatabaseTest::SetUp();
    ASSERT_TRUE(Start());
    ASSERT_TRUE(m_db.Open());
  }
  void TearDown() override
  {
    // The database is closed before the base class shuts the manager down.
    m_db.Close();
    AddonDatabaseTest::TearDown();
  }
  // Gives the count as the tool prints it, so it is compared with text such as "0". When the query
  // yields no row the result is empty, which does not pass for zero.
  std::string Count(const std::string& table) const
  {
    const Rows rows = Sql("SELECT count(*) FROM " + table);
    return rows.empty() || rows[0].empty() ? "" : rows[0][0];
  }

  CAddonDatabase m_db;
};

// Stores one add-on with its fields filled and reads it back, so a column that is lost or swapped
// shows as a difference.
TEST_F(AddonQueriesTest, ARecordReadsBackExactly)
{
  // The version has an epoch, 2, and a revision, 3, around 1.4.2. Both must survive storage as
  // text.
  AddonProps props("plugin.full", ADDON_PLUGIN, "2:1.4.2-3", "1.2.0");
  props.name = "It's full";
  props.summary = "A summary";
  props.description = "A \"description\"";
  props.stars = 4;
  props.path = "http://repo.example/plugin.full.zip";
  props.icon = "icon.png";
  props.changelog = "changelog.txt";
  props.fanart = "fanart.jpg";
  props.author = "Someone";
  props.disclaimer = "None";
  props.extrainfo = {{"language", "en"}, {"provides", "video"}};
  props.dependencies = {{"vrin.python", {AddonVersion("2.1.0"), false}},
                        {"script.module.a", {AddonVersion("1.0.0"), true}},
                        {"script.module.b", {AddonVersion("0.3.1"), false}}};
  // Gives the id of the repository's row, or -1 on failure. The add-on's own id has to be looked
  // up below.
  const int repo = m_db.AddRepository("repo.a", {CAddonMgr::GetInstance().AddonFromProps(props)},
                                      "sum", AddonVersion("1.0.0"));
  ASSERT_GT(repo, 0);

  EXPECT_EQ(
      Rows({{"vrin.python.pluginsource", "It's full", "4", "icon.png", "2:1.4.2-3", "1.2.0"}}),
      Sql("SELECT type, name, stars, icon, version, minversion FROM addon"));
  // One add-on joined with two extra values and three dependencies gives 1 x 2 x 3 = 6 rows. A
  // lost or doubled row in either table changes the product.
  EXPECT_EQ("6", Sql("SELECT count(*) FROM addon LEFT JOIN addonextra ON addonextra.id = "
                     "addon.id LEFT JOIN dependencies ON dependencies.id = addon.id")[0][0]);

  const Rows ids = Sql("SELECT id FROM addon");
  ASSERT_EQ(1u, ids.size());
  AddonPtr addon;
  ASSERT_TRUE(m_db.GetAddon(std::stoi(ids[0][0]), addon));
  ASSERT_NE(nullptr, addon);
  const AddonProps read = addon->CopyProps();
  EXPECT_EQ(props.id, read.id);
  EXPECT_EQ(props.type, read.type);
  EXPECT_EQ("2:1.4.2-3", read.version.asString());
  EXPECT_EQ("1.2.0", read.minversion.asString());
  EXPECT_EQ(props.name, read.name);
  EXPECT_EQ(props.summary, read.summary);
  EXPECT_EQ(props.description, read.description);
  EXPECT_EQ(4, read.stars);
  EXPECT_EQ(props.path, read.path);
  EXPECT_EQ(props.icon, read.icon);
  EXPECT_EQ(props.changelog, read.changelog);
  EXPECT_EQ(props.fanart, read.fanart);
  EXPECT_EQ(props.author, read.author);
  EXPECT_EQ(props.disclaimer, read.disclaimer);
  // The add-on was not marked broken, so the reason reads as empty.
  EXPECT_EQ("", read.broken);
  EXPECT_EQ(props.extrainfo, read.extrainfo);
  EXPECT_EQ(props.dependencies, read.dependencies);
  EXPECT_EQ(m_db.GetAddonId(addon), std::stoi(ids[0][0]));

  EXPECT_FALSE(m_db.GetAddon(999, addon));
  // The pointer still held the record read above, so a failed lookup has to clear it.
  EXPECT_EQ(nullptr, addon);
}

TEST_F(AddonQueriesTest, OffersAcrossRepositories)
{
  // The repositories are stored in the order a, c, b. The tie at 1.2.0 between b and c must
  // therefore be settled by the id, since b is the one stored last.
  ASSERT_GT(m_db.AddRepository("repo.a", MakeAddons({{"plugin.x", "1.0.0"}, {"plugin.y", "3.0.0"}}),
                               "a", AddonVersion("1.0.0")),
            0);
  ASSERT_GT(m_db.AddRepository("repo.c", MakeAddons({{"plugin.x", "1.2.0"}, {"plugin.z", "1.0.0"}}),
                               "c", AddonVersion("1.0.0")),
            0);
  ASSERT_GT(m_db.AddRepository("repo.b", MakeAddons({{"plugin.x", "1.2.0"}, {"plugin.y", "2.0.0"}}),
                               "b", AddonVersion("1.0.0")),
            0);

  // An empty disabledRepo or brokenAddon means that the step is left out for that case.
  struct Case
  {
    const char* name;
    const char* disabledRepo;
    const char* brokenAddon;
    const char* id;
    CAddonDatabase::VersionOffer best;
    size_t offers;
    Rows listed;
  };
  const Rows all = {{"plugin.x"}, {"plugin.y"}, {"plugin.z"}};
  // plugin.x is offered three times: 1.0.0 by repo.a and 1.2.0 by both others, where repo.c wins
  // as the greater id. Without repo.c two offers remain and repo.b is best, and plugin.z, which no
  // other repository has, drops from the list. A broken plugin.y has no offers but stays listed.
  const Case cases[] = {
      {"equal versions: the greater repository id",
       "",
       "",
       "plugin.x",
       {AddonVersion("1.2.0"), "repo.c"},
       3,
       all},
      {"a higher version beats the repository id",
       "",
       "",
       "plugin.y",
       {AddonVersion("3.0.0"), "repo.a"},
       2,
       all},
      {"a disabled repository offers nothing",
       "repo.c",
       "",
       "plugin.x",
       {AddonVersion("1.2.0"), "repo.b"},
       2,
       {{"plugin.x"}, {"plugin.y"}}},
      {"a broken add-on is offered nowhere",
       "",
       "plugin.y",
       "plugin.y",
       {AddonVersion("0.0.0"), ""},
       0,
       all},
      {"no offers", "", "", "plugin.none", {AddonVersion("0.0.0"), ""}, 0, all},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    if (*c.disabledRepo != '\0')
    {
      // The change is undone at the end of the round, so the cases do not affect each other.
      ASSERT_TRUE(m_db.DisableAddon(c.disabledRepo));
    }
    if (*c.brokenAddon != '\0')
    {
      ASSERT_TRUE(m_db.SetBrokenReason(c.brokenAddon, "gone"));
    }

    std::vector<CAddonDatabase::VersionOffer> offers;
    // Finding no offer is not a failure: the call returns true with an empty list for plugin.none.
    EXPECT_TRUE(m_db.GetAvailableVersions(c.id, offers));
    EXPECT_EQ(c.offers, offers.size());
    const CAddonDatabase::VersionOffer best = m_db.GetAddonVersion(c.id);
    EXPECT_EQ(c.best.first.asString(), best.first.asString());
    EXPECT_EQ(c.best.second, best.second);

    VECADDONS listed;
    // The records were stored as plain plugins, yet the request for ADDON_VIDEO lists them. An id
    // appears once, however many repositories hold it.
    EXPECT_TRUE(m_db.GetAddons(listed, ADDON_VIDEO));
    Rows ids;
    for (const AddonPtr& addon : listed)
      ids.push_back({addon->ID()});
    // Sorted, as the order of the list is not under test.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(c.listed, ids);

    // The newest stored version, whichever repository or state.
    if (c.offers > 0 || *c.brokenAddon != '\0')
    {
      AddonPtr addon;
      ASSERT_TRUE(m_db.GetAddon(c.id, addon));
      // One side of the comparison must be a std::string, or two pointers would be compared
      // instead of the text. plugin.y gives 3.0.0 even while it is marked broken.
      EXPECT_EQ(c.id == std::string("plugin.x") ? "1.2.0" : "3.0.0", addon->Version().asString());
      EXPECT_EQ(*c.brokenAddon != '\0' ? "gone" : "", addon->CopyProps().broken);
    }

    if (*c.disabledRepo != '\0')
    {
      // Still read by id, though no longer offered.
      AddonPtr hidden;
      // plugin.z lies in repo.c alone, the repository disabled in this case.
      EXPECT_TRUE(m_db.GetAddon("plugin.z", hidden));
      ASSERT_TRUE(m_db.DisableAddon(c.disabledRepo, false));
    }
    if (*c.brokenAddon != '\0')
    {
      // An empty reason takes the broken mark away again.
      ASSERT_TRUE(m_db.SetBrokenReason(c.brokenAddon, ""));
    }
  }

  // The repository and version pick one stored row.
  AddonPtr addon;
  ASSERT_TRUE(m_db.GetAddon("plugin.y", AddonVersion("2.0.0"), "repo.b", addon));
  EXPECT_EQ("2.0.0", addon->Version().asString());
  // repo.a holds plugin.y as 3.0.0, so asking it for 2.0.0 finds nothing.
  EXPECT_FALSE(m_db.GetAddon("plugin.y", AddonVersion("2.0.0"), "repo.a", addon));
}

TEST_F(AddonQueriesTest, TheNewestVersionOfAnId)
{
  struct Case
  {
    const char* name;
    std::vector<Record> records;
    bool found;
    const char* version;
  };
  // Parts are compared as numbers, so 1.10.0 is above 1.9.0, which plain text order would reverse.
  // With an epoch, 1:1.0.0 is above 9.0.0. A stored 0.0.0 counts as not found, just like an id
  // with no row.
  const Case cases[] = {
      {"the highest of three", {{"x", "1.0.0"}, {"x", "1.10.0"}, {"x", "1.9.0"}}, true, "1.10.0"},
      {"an epoch beats the upstream part", {{"x", "9.0.0"}, {"x", "1:1.0.0"}}, true, "1:1.0.0"},
      {"nothing above 0.0.0", {{"x", "0.0.0"}}, false, ""},
      {"no row", {}, false, ""},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    // Storing a repository again replaces its former listing, so each case sees its own records
    // alone. An empty listing is stored as well and still gives a valid id.
    ASSERT_GT(m_db.AddRepository("repo.a", MakeAddons(c.records), "sum", AddonVersion("1.0.0")), 0);
    AddonPtr addon;
    EXPECT_EQ(c.found, m_db.GetAddon("x", addon));
    if (c.found)
    {
      ASSERT_NE(nullptr, addon);
      EXPECT_EQ(c.version, addon->Version().asString());
    }
  }
}

// The cases form one sequence on the same database, each starting from what the one before left,
// so they cannot be reordered freely.
TEST_F(AddonQueriesTest, TheListsRefuseDoubles)
{
  struct Case
  {
    const char* name;
    std::function<bool()> call;
    bool result;
    const char* table;
    const char* rows;
  };
  // Enabling an add-on that was not disabled succeeds and changes nothing. A package is identified
  // by its file name, so "b" cannot add a-1.0.zip after "a" has. The system table has no unique
  // index, so there the refusal must come from the code and not from SQLite.
  const Case cases[] = {
      {"disable", [this] { return m_db.DisableAddon("a"); }, true, "disabled", "1"},
      {"disable again", [this] { return m_db.DisableAddon("a"); }, false, "disabled", "1"},
      {"enable one not disabled", [this] { return m_db.DisableAddon("b", false); }, true,
       "disabled", "1"},
      {"enable", [this] { return m_db.DisableAddon("a", false); }, true, "disabled", "0"},
      {"system", [this] { return m_db.AddSystemAddon("a"); }, true, "system", "1"},
      {"system again", [this] { return m_db.AddSystemAddon("a"); }, false, "system", "1"},
      {"blacklist", [this] { return m_db.BlacklistAddon("a"); }, true, "blacklist", "1"},
      {"blacklist again", [this] { return m_db.BlacklistAddon("a"); }, false, "blacklist", "1"},
      {"off the blacklist", [this] { return m_db.RemoveAddonFromBlacklist("a"); }, true,
       "blacklist", "0"},
      {"package", [this] { return m_db.AddPackage("a", "a-1.0.zip", "md5:1"); }, true, "package",
       "1"},
      {"package file again", [this] { return m_db.AddPackage("b", "a-1.0.zip", "md5:2"); }, false,
       "package", "1"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    // The call has its own statement before the count, so the count shows its effect.
    EXPECT_EQ(c.result, c.call());
    EXPECT_EQ(c.rows, Count(c.table));
  }
  EXPECT_TRUE(m_db.IsSystemAddonRegistered("a"));
  std::string hash;
  EXPECT_TRUE(m_db.GetPackageHash("a", "a-1.0.zip", hash));
  EXPECT_EQ("md5:1", hash);
  // The hash is looked up by add-on and file name together, and the refused entry for "b" left no
  // row.
  EXPECT_FALSE(m_db.GetPackageHash("b", "a-1.0.zip", hash));
  EXPECT_TRUE(m_db.RemovePackage("a-1.0.zip"));
  EXPECT_EQ("0", Count("package"));
}

// A listing counts as known when the repository has a checksum. Without one the content is
// refused, even if add-ons were stored.
TEST_F(AddonQueriesTest, RepositoryContentNeedsAChecksum)
{
  struct Case
  {
    const char* name;
    // Returns nothing because the fatal assertions used inside need a void function. A failure
    // there ends the lambda and not the test.
    std::function<void()> store;
    bool result;
    size_t addons;
  };
  // The cases run in order on repo.e. The third stores one add-on but reads back none, for want of
  // a checksum. The fourth replaces it with two and succeeds.
  const Case cases[] = {
      {"never checked", [] {}, false, 0},
      {"checked without content",
       [this] {
         ASSERT_TRUE(m_db.SetLastChecked("repo.e", AddonVersion("1.0.0"), "2020-01-01 00:00:00"));
       },
       false, 0},
      {"an empty checksum",
       [this] {
         ASSERT_GT(
             m_db.AddRepository("repo.e", MakeAddons({{"x", "1.0.0"}}), "", AddonVersion("1.0.0")),
             0);
       },
       false, 0},
      {"a checksum",
       [this] {
         ASSERT_GT(m_db.AddRepository("repo.e", MakeAddons({{"x", "1.0.0"}, {"y", "1.0.0"}}), "sum",
                                      AddonVersion("1.1.0")),
                   0);
       },
       true, 2},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    c.store();
    VECADDONS addons;
    EXPECT_EQ(c.result, m_db.GetRepositoryContent("repo.e", addons));
    EXPECT_EQ(c.addons, addons.size());
  }
  // The version comes from the last AddRepository call, which also left a valid check time.
  const CAddonDatabase::CheckState state = m_db.LastChecked("repo.e");
  EXPECT_TRUE(state.first.IsValid());
  EXPECT_EQ("1.1.0", state.second.asString());
  // An unknown repository gives an invalid date and version 0.0.0 in place of an error.
  EXPECT_FALSE(m_db.LastChecked("repo.none").first.IsValid());
  EXPECT_EQ("0.0.0", m_db.LastChecked("repo.none").second.asString());

  // Deleting the repository also takes its add-ons and the links to them.
  m_db.DeleteRepository("repo.e");
  for (const char* table : {"repo", "addon", "addonlinkrepo"})
    EXPECT_EQ("0", Count(table)) << table;
}

TEST_F(AddonQueriesTest, SearchKeepsTheTextsWildcardsAndQuotesSafe)
{
  // p.twice is stored in both repositories with slightly different names, so one match can give
  // the same id twice.
  ASSERT_GT(m_db.AddRepository("repo.a",
                               MakeAddons({{"p.quote", "1.0.0", "It's here"},
                                           {"p.twice", "1.0.0", "Twice 100% fun"},
                                           {"p.under", "1.0.0", "abc"},
                                           {"p.lib", "1.0.0", "Twice lib", ADDON_SCRIPT_LIBRARY}}),
                               "a", AddonVersion("1.0.0")),
            0);
  ASSERT_GT(m_db.AddRepository("repo.b", MakeAddons({{"p.twice", "1.1.0", "Twice 100 fun"}}), "b",
                               AddonVersion("1.0.0")),
            0);
  struct Case
  {
    const char* text;
    bool found;
    std::vector<std::string> ids;
  };
  // The percent sign and the underscore work as wildcards: "100%" also finds "Twice 100 fun", and
  // "a_c" finds "abc". "Twice" does not bring p.lib, because a script library is left out of the
  // results. The quote in "It's" is matched as text.
  const Case cases[] = {
      {"It's", true, {"p.quote"}},
      {"Twice", true, {"p.twice", "p.twice"}},
      {"100%", true, {"p.twice", "p.twice"}},
      {"a_c", true, {"p.under"}},
      {"'); DROP TABLE addon; --", false, {}},
      {"nothing like it", false, {}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.text);
    VECADDONS addons;
    EXPECT_EQ(c.found, m_db.Search(c.text, addons));
    std::vector<std::string> ids;
    for (const AddonPtr& addon : addons)
      ids.push_back(addon->ID());
    EXPECT_EQ(c.ids, ids);
  }
  // Four rows from repo.a and one from repo.b are still there, so the text with the DROP statement
  // was searched for and not run.
  EXPECT_EQ("5", Count("addon"));
}

// The add-ons of a listing are stored together or not at all, even when an insert fails far into
// it.
TEST_F(AddonQueriesTest, AFailedListingLeavesNothingHalfWritten)
{
  ASSERT_GT(m_db.AddRepository("repo.big", MakeAddons({{"old.one", "1.0.0"}}), "old",
                               AddonVersion("1.0.0")),
            0);
  VECADDONS listing;
  // With two extra values and three dependencies each, the 500 add-ons come to 1000 and 1500 rows
  // in the tables beside them.
  for (int i = 1; i <= 500; ++i)
  {
    AddonProps props("plugin." + std::to_string(i), ADDON_PLUGIN, "1.0.0", "1.0.0");
    props.name = "Plugin " + std::to_string(i);
    props.extrainfo = {{"a", "1"}, {"b", "2"}};
    props.dependencies = {{"d1", {AddonVersion("1.0.0"), false}},
                          {"d2", {AddonVersion("1.0.0"), false}},
                          {"d3", {AddonVersion("1.0.0"), true}}};
    listing.push_back(CAddonMgr::GetInstance().AddonFromProps(props));
  }
  // The trigger makes the insert of plugin.300 fail after 299 others have gone in.
  ASSERT_EQ("", Run("CREATE TRIGGER fail300 BEFORE INSERT ON addon WHEN "
                    "NEW.addonID='plugin.300' BEGIN SELECT RAISE(ABORT, 'forced'); END"));
  EXPECT_EQ(-1, m_db.AddRepository("repo.big", listing, "new", AddonVersion("2.0.0")));

  // Zero means that the 299 new rows were rolled back and that old.one is gone too.
  for (const char* table : {"addon", "addonextra", "dependencies", "addonlinkrepo"})
    EXPECT_EQ("0", Count(table)) << table;
  // The old listing went before the new one was tried: unchecked now.
  EXPECT_EQ(Rows({{"repo.big", "NULL", "2.0.0"}}),
            Sql("SELECT addonID, checksum, version FROM repo"));
  std::string checksum = "untouched";
  // The repository's row still exists, so its id is returned, and the NULL checksum overwrites the
  // text with an empty one.
  EXPECT_GT(m_db.GetRepoChecksum("repo.big", checksum), 0);
  EXPECT_EQ("", checksum);
  VECADDONS content;
  EXPECT_FALSE(m_db.GetRepositoryContent("repo.big", content));

  ASSERT_EQ("", Run("DROP TRIGGER fail300"));
  // The same listing now goes in over the same open database, so the failure left no unfinished
  // transaction behind.
  const int repo = m_db.AddRepository("repo.big", listing, "new", AddonVersion("2.0.0"));
  ASSERT_GT(repo, 0);
  EXPECT_EQ("500", Count("addon"));
  EXPECT_EQ("1000", Count("addonextra"));
  EXPECT_EQ("1500", Count("dependencies"));
  // A single row shows that the repository was not entered a second time.
  EXPECT_EQ(Rows({{std::to_string(repo), "new"}}), Sql("SELECT id, checksum FROM repo"));
  EXPECT_TRUE(m_db.GetRepositoryContent("repo.big", content));
  EXPECT_EQ(500u, content.size());
}

TEST_F(AddonQueriesTest, ItemProperties)
{
  testsupport::CScopedServices<LocalizedStringServices> strings;
  strings.Update([](LocalizedStringServices& services) {
    // Answers with the number asked for, so the expected text shows which string was requested.
    services.getLocalizedString = [](uint32_t id) { return "string " + std::to_string(id); };
  });
  struct Case
  {
    const char* broken;
    InfoMap extra;
    const char* shownBroken;
    bool hasLanguage;
  };
  // DEPSNOTMET is a key that is replaced by the localized string 24044. Other reasons are shown as
  // they were stored, and an empty one stays empty.
  const Case cases[] = {
      {"DEPSNOTMET", {{"language", "de"}}, "string 24044", true},
      {"gone away", {}, "gone away", false},
      {"", {{"other", "x"}}, "", false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.broken);
    AddonProps props("plugin.p", ADDON_PLUGIN, "1:2.0.0", "1.0.0");
    props.name = "P";
    props.summary = "S";
    props.description = "D";
    props.author = "A";
    props.disclaimer = "X";
    props.stars = 3;
    props.path = "/p";
    props.broken = c.broken;
    props.extrainfo = c.extra;
    const auto item = std::make_shared<CFileItem>();
    // Called on the class, as it fills the item from the add-on alone and needs no open database.
    CAddonDatabase::SetItemProperties(CAddonMgr::GetInstance().AddonFromProps(props), item);

    // The rating picture is named after the stars, so 3 gives rating3.png. The type appears twice,
    // once translated for display and once as its fixed name.
    const std::pair<const char*, std::string> expected[] = {
        {"Addon.ID", "plugin.p"},
        {"Addon.Type", TranslateType(ADDON_PLUGIN, true)},
        {"Addon.intType", "vrin.python.pluginsource"},
        {"Addon.Name", "P"},
        {"Addon.Version", "1:2.0.0"},
        {"Addon.Summary", "S"},
        {"Addon.Description", "D"},
        {"Addon.Creator", "A"},
        {"Addon.Disclaimer", "X"},
        {"Addon.StarRating", "rating3.png"},
        {"Addon.Path", "/p"},
        {"Addon.Broken", c.shownBroken},
    };
    for (const auto& [key, value] : expected)
      EXPECT_EQ(value, item->GetProperty(key).asString()) << key;
    EXPECT_EQ(3, item->GetProperty("Addon.Rating").asInteger());
    // The property exists just when the extra values have a language. Checking for its presence
    // tells a missing one from an empty one.
    EXPECT_EQ(c.hasLanguage, item->HasProperty("Addon.Language"));
    if (c.hasLanguage)
    {
      EXPECT_EQ("de", item->GetProperty("Addon.Language").asString());
    }
  }
}

// The manager has started, but this database object was not opened. Its calls answer with their
// failure values: -1, false or version 0.0.0.
TEST_F(AddonDatabaseTest, AClosedDatabaseAnswersItsFailures)
{
  ASSERT_TRUE(Start());
  CAddonDatabase closed;
  std::string checksum = "untouched";
  EXPECT_EQ(-1, closed.GetRepoChecksum("repo", checksum));
  // Unlike a repository without a checksum, a failed query leaves the caller's text as it was.
  EXPECT_EQ("untouched", checksum);
  EXPECT_EQ(-1, closed.AddAddon(MakeAddon({"x", "1.0.0"}), 1));
  EXPECT_EQ(-1, closed.AddRepository("repo", {}, "sum", AddonVersion("1.0.0")));
  EXPECT_EQ("0.0.0", closed.GetAddonVersion("x").first.asString());
  AddonPtr addon;
  EXPECT_FALSE(closed.GetAddon("x", addon));
  VECADDONS addons;
  EXPECT_FALSE(closed.Search("x", addons));
  EXPECT_FALSE(closed.DisableAddon("x"));
}

} // namespace
