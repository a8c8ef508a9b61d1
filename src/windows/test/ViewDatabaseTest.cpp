// The view-mode database as the database manager makes it, read back with
// the sqlite3 tool and the MariaDB client.
#include "windows/ViewDatabase.h"
#include "database/DatabaseManager.h"
#include "database/test/DatabaseTestSupport.h"
#include "database/test/MysqlFixture.h"
#include "testsupport/LogCapture.h"
#include "windows/ViewState.h"
#include "windows/WindowsWiring.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

using Rows = std::vector<std::vector<std::string>>;

class ViewDatabaseTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    WireWindows();
    CDatabaseManager::GetInstance().Initialize(false);
  }
  void TearDown() override { CDatabaseManager::GetInstance().Deinitialize(); }

  std::string File() const { return m_folder.Path("ViewModes6.db"); }
  Rows Views() const
  {
    return dbtest::Sqlite3Rows(File(), "SELECT window, path, viewMode, sortMethod, sortOrder, "
                                       "sortAttributes, skin FROM view ORDER BY idView");
  }
  // A file of an older version as the sqlite3 tool makes it.
  void MakeOld(const std::string& name, const std::string& sql)
  {
    CDatabaseManager::GetInstance().Deinitialize();
    std::filesystem::remove(File());
    ASSERT_EQ("", dbtest::Sqlite3(m_folder.Path(name), sql));
    CDatabaseManager::GetInstance().Initialize(false);
  }

  testsupport::CTempFolder m_folder{"pemtar-views"};
  dbtest::CScopedDatabaseFolder m_databases{m_folder};
};

TEST_F(ViewDatabaseTest, ManagerCreatesTheTableAndItsIndexes)
{
  ASSERT_TRUE(std::filesystem::exists(File()));
  EXPECT_EQ("CREATE TABLE view (idView integer primary key,window integer,path text,viewMode "
            "integer,sortMethod integer,sortOrder integer,sortAttributes integer,skin text);\n"
            "CREATE INDEX idxViews ON view(path);\n"
            "CREATE INDEX idxViewsWindow ON view(window);\n",
            dbtest::Sqlite3(File(), ".schema view"));
  EXPECT_EQ((Rows{{"6"}}), dbtest::Sqlite3Rows(File(), "SELECT idVersion FROM version"));
}

TEST_F(ViewDatabaseTest, OneRowPerFolderWindowAndSkin)
{
  CViewDatabase db;
  ASSERT_TRUE(db.Open());
  const std::string odd = "/media/it's 100% Çà va/";
  struct Save
  {
    std::string path;
    int window;
    CViewState state;
    std::string skin;
  };
  const Save saves[] = {
      {"/media/films", 10025, {0x10032, SortByTitle, SortOrderAscending}, "skin.one"},
      {"/media/films/", 10025, {0x20033, SortByDate, SortOrderDescending}, "skin.one"},
      {"",
       10001,
       {0x10000, SortByLabel, SortOrderAscending, SortAttributeIgnoreArticle},
       "skin.one"},
      {"/media/films/", 10025, {0x30034, SortBySize, SortOrderAscending}, "skin.two"},
      {odd, 10024, {0x10000, SortByFile, SortOrderDescending}, "skin.one"},
  };
  for (const Save& save : saves)
    EXPECT_TRUE(db.SetViewState(save.path, save.window, save.state, save.skin)) << save.path;

  EXPECT_EQ((Rows{{"10025", "/media/films/", "131123", "2", "2", "0", "skin.one"},
                  {"10001", "root://", "65536", "1", "1", "1", "skin.one"},
                  {"10025", "/media/films/", "196660", "3", "1", "0", "skin.two"},
                  {"10024", odd, "65536", "4", "2", "0", "skin.one"}}),
            Views());

  struct Read
  {
    std::string path;
    int window;
    std::string skin;
    bool found;
    int viewMode;
    SortBy sortBy;
  };
  const Read reads[] = {
      {"/media/films", 10025, "skin.two", true, 0x30034, SortBySize},
      {"/media/films/", 10025, "skin.one", true, 0x20033, SortByDate},
      {"/media/films", 10024, "skin.one", false, 0, SortByLabel},
      {"/media/films", 10025, "skin.three", false, 0, SortByLabel},
      {"", 10001, "", true, 0x10000, SortByLabel},
      {"root://", 10001, "skin.one", true, 0x10000, SortByLabel},
      {odd, 10024, "skin.one", true, 0x10000, SortByFile},
  };
  for (const Read& read : reads)
  {
    CViewState state;
    EXPECT_EQ(read.found, db.GetViewState(read.path, read.window, state, read.skin)) << read.path;
    EXPECT_EQ(read.viewMode, state.m_viewMode) << read.path << " " << read.skin;
    EXPECT_EQ(read.sortBy, state.m_sortDescription.sortBy) << read.path << " " << read.skin;
  }

  // Without a skin, a row of any skin answers.
  CViewState any;
  ASSERT_TRUE(db.GetViewState("/media/films", 10025, any, ""));
  EXPECT_TRUE(any.m_viewMode == 0x20033 || any.m_viewMode == 0x30034) << any.m_viewMode;
}

TEST_F(ViewDatabaseTest, ClosedDatabaseAndFailedWritesAnswerFalse)
{
  CViewDatabase closed;
  CViewState state;
  EXPECT_FALSE(closed.SetViewState("/a/", 1, state, "s"));
  EXPECT_FALSE(closed.GetViewState("/a/", 1, state, "s"));

  CViewDatabase db;
  ASSERT_TRUE(db.Open());
  ASSERT_EQ("", dbtest::Sqlite3(File(), "DROP TABLE view"));
  testsupport::CLogCapture log;
  EXPECT_FALSE(db.SetViewState("smb://user:secret@host/share/", 1, state, "s"));
  EXPECT_TRUE(log.Has("CViewDatabase::SetViewState failed on path 'smb://USERNAME:PASSWORD@host/"))
      << log.Text();
  EXPECT_FALSE(log.Has("failed on path 'smb://user:secret")) << log.Text();
}

TEST_F(ViewDatabaseTest, UpgradesVersionThreeAndFive)
{
  const std::string version = "CREATE TABLE version (idVersion integer, iCompressCount integer);";
  MakeOld("ViewModes3.db",
          version + "INSERT INTO version VALUES (3, 0);"
                    "CREATE TABLE view (idView integer primary key, window integer, path text, "
                    "viewMode integer, sortMethod integer, sortOrder integer);"
                    "INSERT INTO view VALUES (1, 10025, 'videodb://1/2/', 65586, 9, 2);"
                    "INSERT INTO view VALUES (2, 10502, 'musicdb://2/', 131123, 3, 1);"
                    "INSERT INTO view VALUES (3, 10025, 'VIDEODB://TVSHOWS/titles/', 65536, 2, "
                    "1);");
  EXPECT_EQ((Rows{{"10025", "videodb://movies/titles/", "65586", "7", "2", "0", ""},
                  {"10502", "musicdb://artists/", "131123", "2", "1", "0", ""},
                  {"10025", "VIDEODB://TVSHOWS/titles/", "65536", "1", "1", "1", ""}}),
            Views());
  EXPECT_EQ("CREATE TABLE view (idView integer primary key,window integer,path text,viewMode "
            "integer,sortMethod integer,sortOrder integer,sortAttributes integer,skin text);\n"
            "CREATE INDEX idxViews ON view(path);\n"
            "CREATE INDEX idxViewsWindow ON view(window);\n",
            dbtest::Sqlite3(File(), ".schema view"));

  // At 5 only the sort numbers change: the paths stay as stored.
  MakeOld("ViewModes5.db",
          version + "INSERT INTO version VALUES (5, 0);"
                    "CREATE TABLE view (idView integer primary key, window integer, path text, "
                    "viewMode integer, sortMethod integer, sortOrder integer, skin text);"
                    "INSERT INTO view VALUES (4, 10025, 'videodb://1/2/', 65586, 3, 2, 'sk');");
  EXPECT_EQ((Rows{{"10025", "videodb://1/2/", "65586", "2", "2", "0", "sk"}}), Views());
}

// A file the upgrade cannot read is left as it was, and the database stays
// closed for the run.
TEST_F(ViewDatabaseTest, FailedUpgradeKeepsTheOldFile)
{
  const std::string old = m_folder.Path("ViewModes3.db");
  MakeOld("ViewModes3.db",
          "CREATE TABLE version (idVersion integer, iCompressCount integer);"
          "INSERT INTO version VALUES (3, 0);"
          "CREATE TABLE view (idView integer primary key, window integer, viewMode integer);"
          "INSERT INTO view VALUES (1, 10025, 65586);");
  EXPECT_FALSE(CDatabaseManager::GetInstance().CanOpen("ViewModes"));
  EXPECT_EQ((Rows{{"1", "10025", "65586"}}), dbtest::Sqlite3Rows(old, "SELECT * FROM view"));
  EXPECT_EQ((Rows{{"3"}}), dbtest::Sqlite3Rows(old, "SELECT idVersion FROM version"));
  CViewDatabase db;
  EXPECT_FALSE(db.Open());
}

TEST_F(ViewDatabaseTest, CurrentVersionIsLeftAlone)
{
  CDatabaseManager::GetInstance().Deinitialize();
  ASSERT_EQ("", dbtest::Sqlite3(File(), "INSERT INTO view VALUES (7, 10025, 'videodb://1/2/', "
                                        "65586, 9, 2, 0, 'sk')"));
  CDatabaseManager::GetInstance().Initialize(false);
  EXPECT_EQ((Rows{{"10025", "videodb://1/2/", "65586", "9", "2", "0", "sk"}}), Views());
}

class ViewDatabaseOnMysql : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(dbtest::MysqlServer().Running()) << dbtest::MysqlServer().ErrorLog();
    m_settings = dbtest::MysqlOn(dbtest::MysqlServer());
    m_settings.name = dbtest::TestDatabaseName();
    dbtest::MysqlServer().Query("DROP DATABASE IF EXISTS " + m_settings.name + "6");
  }
  void TearDown() override
  {
    if (dbtest::MysqlServer().Running())
      dbtest::MysqlServer().Query("DROP DATABASE IF EXISTS " + m_settings.name + "6");
  }
  CDbConnectionSettings m_settings;
};

TEST_F(ViewDatabaseOnMysql, StoresAndReadsBack)
{
  CViewDatabase db;
  ASSERT_TRUE(db.Update(m_settings));
  const std::string odd = "/media/it's 100% Çà va/";
  EXPECT_TRUE(db.SetViewState(odd, 10025, CViewState(0x20033, SortByDate, SortOrderDescending),
                              "skin.one"));
  EXPECT_TRUE(db.SetViewState(odd, 10025, CViewState(0x10032, SortByTitle, SortOrderAscending),
                              "skin.one"));
  EXPECT_EQ("10025\t" + odd + "\t65586\t7\t1\tskin.one\n",
            dbtest::MysqlServer().Query("SELECT window, path, viewMode, sortMethod, sortOrder, "
                                        "skin FROM view",
                                        m_settings.name + "6"));
  CViewState state;
  ASSERT_TRUE(db.GetViewState(odd, 10025, state, ""));
  EXPECT_EQ(0x10032, state.m_viewMode);
  EXPECT_EQ(SortByTitle, state.m_sortDescription.sortBy);
}

} // namespace
