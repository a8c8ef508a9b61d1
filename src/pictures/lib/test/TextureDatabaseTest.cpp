// The "Textures" database as the database manager makes and upgrades it,
// read back with the sqlite3 tool.
#include "pictures/lib/TextureDatabase.h"
#include "core/Variant.h"
#include "database/DatabaseManager.h"
#include "database/test/DatabaseTestSupport.h"
#include "pictures/lib/PicturesWiring.h"
#include "pictures/lib/TextureDetails.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

using Rows = std::vector<std::vector<std::string>>;

// A fixed time lets the stored check time be compared as exact text.
const CDateTime Noon(2026, 6, 1, 12, 0, 0);

// Gives each test a database folder of its own in which the manager creates the current file.
// Tests change it through CTextureDatabase and read it back with the separate sqlite3 tool, so a
// mistake in the class's own reading can't hide one in its writing.
class TextureDatabaseTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The members are built before this runs, so the temporary database folder is already in place
    // when the manager creates the file.
    WirePictures();
    CDatabaseManager::GetInstance().Initialize(false);
  }
  // Runs before the members are destroyed, so the manager is shut down while the folder still
  // exists.
  void TearDown() override { CDatabaseManager::GetInstance().Deinitialize(); }

  // The schema version is part of the file name, so a new version changes this name along with the
  // expected version row.
  std::string File() const { return m_folder.Path("Textures13.db"); }
  Rows Query(const std::string& sql) const { return dbtest::Sqlite3Rows(File(), sql); }
  // A file of an older version as the sqlite3 tool makes it, then the upgrade.
  void UpgradeFrom(int version, const std::string& sql)
  {
    // The manager is shut down first so that the second Initialize looks at the folder afresh. The
    // current file has to go as well, or there would be nothing to upgrade.
    CDatabaseManager::GetInstance().Deinitialize();
    std::filesystem::remove(File());
    // The version table is appended to the given statements, so these must end with a semicolon.
    // The tool prints nothing on success. A failed assertion leaves this helper but not the test
    // that called it.
    ASSERT_EQ("", dbtest::Sqlite3(m_folder.Path("Textures" + std::to_string(version) + ".db"),
                                  sql +
                                      "CREATE TABLE version (idVersion integer, iCompressCount "
                                      "integer); INSERT INTO version VALUES (" +
                                      std::to_string(version) + ", 0);"));
    CDatabaseManager::GetInstance().Initialize(false);
  }
  // The default hash has the form the caching job produces; the due-check cases compare against
  // this very value.
  static CTextureDetails Details(const std::string& file, unsigned int width, unsigned int height,
                                 bool updateable, const std::string& hash = "d1s2")
  {
    CTextureDetails details;
    details.file = file;
    details.width = width;
    details.height = height;
    details.updateable = updateable;
    details.hash = hash;
    return details;
  }

  testsupport::CTempFolder m_folder{"pemtar-textures"};
  dbtest::CScopedDatabaseFolder m_databases{m_folder};
};

TEST_F(TextureDatabaseTest, ManagerCreatesVersion13WithTheExactStatements)
{
  ASSERT_TRUE(std::filesystem::exists(File()));
  // The tool prints the statements as SQLite stored them, in order of creation, so a change of
  // spacing or order fails here too. The trigger matters to the other tests: it removes the sizes
  // rows when a texture row is deleted.
  EXPECT_EQ("CREATE TABLE version (idVersion integer, iCompressCount integer);\n"
            "CREATE TABLE texture (id integer primary key, url text, cachedurl text, imagehash "
            "text, lasthashcheck text);\n"
            "CREATE TABLE sizes (idtexture integer, size integer, width integer, height integer, "
            "usecount integer, lastusetime text);\n"
            "CREATE TABLE path (id integer primary key, url text, type text, texture text);\n"
            "CREATE INDEX idxTexture ON texture(url);\n"
            "CREATE INDEX idxSize ON sizes(idtexture, size);\n"
            "CREATE INDEX idxSize2 ON sizes(idtexture, width, height);\n"
            "CREATE INDEX idxPath ON path(url, type);\n"
            "CREATE TRIGGER textureDelete AFTER delete ON texture FOR EACH ROW BEGIN delete from "
            "sizes where sizes.idtexture=old.id; END;\n",
            dbtest::Sqlite3(File(), ".schema"));
  EXPECT_EQ((Rows{{"13"}}), Query("SELECT idVersion FROM version"));
}

TEST_F(TextureDatabaseTest, UpgradesFollowTheStepsOfTheirVersion)
{
  // Version 6: thumb:// art of paths becomes image://...?size=thumb; the
  // texture table is emptied on the way to 12.
  UpgradeFrom(6, "CREATE TABLE texture (id integer primary key, urlhash integer, url text, "
                 "cachedurl text, usecount integer, lastusetime text, imagehash text, "
                 "lasthashcheck text);"
                 "INSERT INTO texture VALUES (1, 0, 'thumb://t', 'a/b.jpg', 1, '', 'h', '');"
                 "CREATE TABLE path (id integer primary key, url text, type text, texture text);"
                 "INSERT INTO path VALUES (1, '/p', 'thumb', 'thumb://x');");
  EXPECT_EQ((Rows{}), Query("SELECT * FROM texture"));
  EXPECT_EQ((Rows{}), Query("SELECT * FROM path"));
  EXPECT_EQ((Rows{{"13"}}), Query("SELECT idVersion FROM version"));

  // Version 9 keeps its path rows but not their hash column.
  UpgradeFrom(9, "CREATE TABLE texture (id integer primary key, url text, cachedurl text, "
                 "usecount integer, lastusetime text, imagehash text, lasthashcheck text);"
                 "CREATE TABLE path (id integer primary key, urlhash integer, url text, type "
                 "text, texture text);"
                 "INSERT INTO path VALUES (1, 7, '/p', 'thumb', 'image://x/');");
  EXPECT_EQ((Rows{}), Query("SELECT * FROM path"));
  // The table must have lost its urlhash column and have its index on url and type.
  EXPECT_EQ("CREATE TABLE path (id integer primary key, url text, type text, texture text);\n"
            "CREATE INDEX idxPath ON path(url, type);\n",
            dbtest::Sqlite3(File(), ".schema path"));

  // Version 11 keeps its path rows; its texture table is replaced.
  UpgradeFrom(11, "CREATE TABLE texture (id integer primary key, url text, cachedurl text, "
                  "usecount integer, lastusetime text, imagehash text, lasthashcheck text);"
                  "INSERT INTO texture VALUES (1, '/a.jpg', '1/1.jpg', 3, '', 'h', '');"
                  "CREATE TABLE path (id integer primary key, url text, type text, texture text);"
                  "INSERT INTO path VALUES (1, '/p', 'thumb', 'image://x/');");
  // The row comes through whole, with its id.
  EXPECT_EQ((Rows{{"1", "/p", "thumb", "image://x/"}}), Query("SELECT * FROM path"));
  EXPECT_EQ((Rows{}), Query("SELECT * FROM texture"));
  // Version 11 had no sizes table. The count shows that the upgrade made one and that it is empty,
  // like the texture table it refers to.
  EXPECT_EQ((Rows{{"0"}}), Query("SELECT count(*) FROM sizes"));
}

TEST_F(TextureDatabaseTest, HashCheckFallsDueOneDayAfterTheLastCheck)
{
  CTextureDatabase db;
  ASSERT_TRUE(db.Open());
  CDateTime now = Noon;
  // The database has a clock of its own, read through the local variable, so each case below sets
  // the time by assigning to now.
  db.SetClock([&now] { return now; });
  ASSERT_TRUE(db.AddCachedTexture("/a.jpg", Details("1/1.jpg", 10, 20, true)));
  ASSERT_TRUE(db.AddCachedTexture("/fixed.jpg", Details("2/2.jpg", 10, 20, false)));
  // The check time is stored just for the updateable texture. An empty one means that no check
  // will fall due.
  EXPECT_EQ((Rows{{"/a.jpg", "2026-06-01 12:00:00"}, {"/fixed.jpg", ""}}),
            Query("SELECT url, lasthashcheck FROM texture ORDER BY id"));

  struct Case
  {
    int seconds;
    std::string hash;
  };
  // The limit is exclusive: after exactly 86400 seconds, one day, nothing is due yet, and one
  // second later it is. A lookup hands out the hash only when a check is due, so an empty hash
  // tells the caller to use the file as it is.
  const Case cases[] = {{0, ""}, {86400, ""}, {86401, "d1s2"}};
  for (const Case& c : cases)
  {
    CDateTimeSpan span;
    span.SetDateTimeSpan(0, 0, 0, c.seconds);
    now = Noon + span;
    CTextureDetails found;
    ASSERT_TRUE(db.GetCachedTexture("/a.jpg", found));
    EXPECT_EQ(c.hash, found.hash) << c.seconds;
    EXPECT_EQ("1/1.jpg", found.file);
    EXPECT_EQ(10u, found.width);
    EXPECT_EQ(20u, found.height);
    // The texture that can't be updated is looked up at the same three times and must never report
    // a hash, not even after the day has passed.
    CTextureDetails fixed;
    ASSERT_TRUE(db.GetCachedTexture("/fixed.jpg", fixed));
    EXPECT_EQ("", fixed.hash) << c.seconds;
  }

  // Invalidated, the next lookup reports a due check at once.
  now = Noon;
  // The clock is back at the time of caching, so a hash reported now comes from the invalidation
  // and not from elapsed time.
  ASSERT_TRUE(db.InvalidateCachedTexture("/a.jpg"));
  CTextureDetails invalid;
  ASSERT_TRUE(db.GetCachedTexture("/a.jpg", invalid));
  EXPECT_EQ("d1s2", invalid.hash);
  // Marking the texture valid stores a new check time, and the hash is withheld again.
  ASSERT_TRUE(db.SetCachedTextureValid("/a.jpg", true));
  CTextureDetails valid;
  ASSERT_TRUE(db.GetCachedTexture("/a.jpg", valid));
  EXPECT_EQ("", valid.hash);
}

TEST_F(TextureDatabaseTest, RowsAreReplacedCountedAndCleared)
{
  CTextureDatabase db;
  ASSERT_TRUE(db.Open());
  // The quote, the percent sign and the double quotes would break a statement that was put
  // together without escaping.
  const std::string quoted = "/media/it's 100% \"x\".jpg";
  ASSERT_TRUE(db.AddCachedTexture(quoted, Details("1/1.jpg", 10, 20, true)));
  ASSERT_TRUE(db.AddCachedTexture("/other.jpg", Details("2/2.jpg", 1, 1, true)));
  CTextureDetails first;
  ASSERT_TRUE(db.GetCachedTexture(quoted, first));

  // Replacing makes a new row; the trigger drops the old sizes row.
  ASSERT_TRUE(db.AddCachedTexture(quoted, Details("1/1.png", 30, 40, true)));
  CTextureDetails second;
  ASSERT_TRUE(db.GetCachedTexture(quoted, second));
  // Ids are not reused here: the first row had 1 and the other picture has 2, so the replacement
  // gets 3. Whoever still holds the old details then refers to a row that is gone.
  EXPECT_NE(first.id, second.id);
  // The old 10 by 20 row must be missing, and the new one starts again with a use count of 1.
  EXPECT_EQ((Rows{{"2", "1", "1", "1"}, {std::to_string(second.id), "30", "40", "1"}}),
            Query("SELECT idtexture, width, height, usecount FROM sizes ORDER BY idtexture"));
  EXPECT_EQ((Rows{{"/other.jpg", "2/2.jpg"}, {quoted, "1/1.png"}}),
            Query("SELECT url, cachedurl FROM texture ORDER BY id"));

  // Just the row of the given details may go up; the other picture keeps its count of 1.
  ASSERT_TRUE(db.IncrementUseCount(second));
  EXPECT_EQ((Rows{{"1"}, {"2"}}), Query("SELECT usecount FROM sizes ORDER BY idtexture"));

  // The marker shows that a failed clear leaves the output untouched, so a caller can't pick up a
  // file name to delete by mistake.
  std::string cachedFile = "unset";
  EXPECT_FALSE(db.ClearCachedTexture("/unknown.jpg", cachedFile));
  EXPECT_EQ("unset", cachedFile);
  EXPECT_FALSE(db.ClearCachedTexture(9999, cachedFile));
  // A successful clear returns the cached file's name, because after the row is gone nothing else
  // in the database leads to that file.
  EXPECT_TRUE(db.ClearCachedTexture(quoted, cachedFile));
  EXPECT_EQ("1/1.png", cachedFile);
  // One row is left in each table, so the sizes row went with its texture.
  EXPECT_EQ((Rows{{"1", "1"}}),
            Query("SELECT (SELECT count(*) FROM texture), (SELECT count(*) FROM sizes)"));
}

TEST_F(TextureDatabaseTest, PathTexturesKeepOneRowPerUrlAndType)
{
  CTextureDatabase db;
  ASSERT_TRUE(db.Open());
  // The second call has the same URL and type and replaces the first; fanart differs in type and
  // gets a row beside it. The quote in the path tests the escaping here as well.
  db.SetTextureForPath("/p's", "thumb", "image://a/");
  db.SetTextureForPath("/p's", "thumb", "image://b/");
  db.SetTextureForPath("/p's", "fanart", "image://c/");
  // An empty path is ignored and stores no row, as the row list and the empty lookup below
  // confirm.
  db.SetTextureForPath("", "thumb", "image://d/");
  EXPECT_EQ((Rows{{"/p's", "thumb", "image://b/"}, {"/p's", "fanart", "image://c/"}}),
            Query("SELECT url, type, texture FROM path ORDER BY id"));
  EXPECT_EQ("image://b/", db.GetTextureForPath("/p's", "thumb"));
  EXPECT_EQ("", db.GetTextureForPath("", "thumb"));
  // Clearing goes by URL and type together, so the fanart of the same path stays.
  db.ClearTextureForPath("/p's", "thumb");
  EXPECT_EQ("", db.GetTextureForPath("/p's", "thumb"));
  EXPECT_EQ("image://c/", db.GetTextureForPath("/p's", "fanart"));
}

TEST_F(TextureDatabaseTest, ClosedDatabaseRefusesEverything)
{
  // Open is never called here. Calls must then fail with false or an empty string, without needing
  // a connection.
  CTextureDatabase db;
  CTextureDetails details;
  EXPECT_FALSE(db.GetCachedTexture("/a.jpg", details));
  EXPECT_FALSE(db.AddCachedTexture("/a.jpg", details));
  std::string file;
  EXPECT_FALSE(db.ClearCachedTexture(1, file));
  EXPECT_EQ("", db.GetTextureForPath("/p", "thumb"));
  CVariant items(CVariant::VariantTypeArray);
  EXPECT_FALSE(db.GetTextures(items, CDatabase::Filter()));
}

TEST_F(TextureDatabaseTest, UrlRuleMatchesTheWrappedForm)
{
  CTextureDatabase db;
  ASSERT_TRUE(db.Open());
  // The URL is stored in its plain form, with the colon and backslash of a Windows path, which are
  // the characters that wrapping encodes.
  ASSERT_TRUE(db.AddCachedTexture("C:\\a.jpg", Details("1/1.jpg", 10, 20, true)));
  ASSERT_TRUE(db.AddCachedTexture("/b.jpg", Details("2/2.jpg", 30, 40, false)));

  CVariant rule(CVariant::VariantTypeObject);
  rule["field"] = "url";
  rule["operator"] = "is";
  // This is the same path wrapped: %3a stands for the colon and %5c for the backslash. Compared as
  // it is, it would match no stored URL, so the rule has to account for the wrapping.
  rule["value"] = "image://C%3a%5ca.jpg/";
  CDatabaseQueryRuleCombination filter;
  CVariant object(CVariant::VariantTypeObject);
  CVariant list(CVariant::VariantTypeArray);
  list.push_back(rule);
  // The combination is loaded from an object whose key, here "and", says how the listed rules are
  // joined; a single rule still needs the list around it.
  object["and"] = list;
  ASSERT_TRUE(filter.Load(object, &db));

  CDatabase::Filter where;
  where.where = filter.BuildWhere(db, "");
  where.fields.clear();
  CVariant items(CVariant::VariantTypeArray);
  ASSERT_TRUE(db.GetTextures(items, where));
  // Exactly one result also shows that the condition was applied, since without it /b.jpg would be
  // returned too.
  ASSERT_EQ(1u, items.size());
  EXPECT_EQ("C:\\a.jpg", items[0u]["url"].asString());
  EXPECT_EQ("1/1.jpg", items[0u]["cachedurl"].asString());
  // Sizes come as an array inside their texture, and the use count is 1 straight after caching,
  // with no use reported yet.
  EXPECT_EQ(10, items[0u]["sizes"][0u]["width"].asInteger());
  EXPECT_EQ(1, items[0u]["sizes"][0u]["usecount"].asInteger());

  std::vector<std::string> fields;
  CTextureRule::GetAvailableFields(fields);
  // The comparison covers names and order, so a field that is added, renamed or moved has to be
  // changed here as well.
  EXPECT_EQ((std::vector<std::string>{"textureid", "url", "cachedurl", "lasthashcheck", "imagehash",
                                      "width", "height", "usecount", "lastused"}),
            fields);
}

} // namespace
