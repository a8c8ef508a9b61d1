// The video library on the test's own MariaDB server: the same statements,
// with the index prefix lengths the server keeps.
#include "database/test/MysqlFixture.h"
#include "video/database/VideoDatabase.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

class VideoDatabaseOnMysql : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(dbtest::MysqlServer().Running()) << dbtest::MysqlServer().ErrorLog();
    m_settings = dbtest::MysqlOn(dbtest::MysqlServer());
    m_settings.name = dbtest::TestDatabaseName();
    m_schema = m_settings.name + "99";
    dbtest::MysqlServer().Query("DROP DATABASE IF EXISTS " + m_schema);
  }
  void TearDown() override
  {
    if (dbtest::MysqlServer().Running())
      dbtest::MysqlServer().Query("DROP DATABASE IF EXISTS " + m_schema);
  }
  std::string Query(const std::string& sql) { return dbtest::MysqlServer().Query(sql, m_schema); }

  CDbConnectionSettings m_settings;
  std::string m_schema;
};

TEST_F(VideoDatabaseOnMysql, CreatesTheSchemaAndFilesPaths)
{
  CVideoDatabase db;
  ASSERT_TRUE(db.Update(m_settings));

  const std::string where = " WHERE TABLE_SCHEMA='" + m_schema + "'";
  EXPECT_EQ("28\n", Query("SELECT count(*) FROM information_schema.TABLES" + where +
                          " AND TABLE_TYPE='BASE TABLE'"));
  EXPECT_EQ("6\n", Query("SELECT count(*) FROM information_schema.VIEWS" + where));
  EXPECT_EQ("9\n", Query("SELECT count(*) FROM information_schema.TRIGGERS WHERE "
                         "TRIGGER_SCHEMA='" +
                         m_schema + "'"));
  EXPECT_EQ("52\n", Query("SELECT count(DISTINCT TABLE_NAME, INDEX_NAME) FROM "
                          "information_schema.STATISTICS" +
                          where + " AND INDEX_NAME != 'PRIMARY'"));
  EXPECT_EQ("ixMovieBasePath\tc23\t12\nix_art\tmedia_type\t20\nix_path\tstrPath\t255\n",
            Query("SELECT INDEX_NAME, COLUMN_NAME, SUB_PART FROM information_schema.STATISTICS" +
                  where +
                  " AND (INDEX_NAME IN ('ix_path', 'ixMovieBasePath') OR (INDEX_NAME='ix_art' AND "
                  "COLUMN_NAME='media_type')) ORDER BY INDEX_NAME"));
  EXPECT_EQ("99\n", Query("SELECT idVersion FROM version"));

  const std::string odd = "/media/it's 100% %s \\ Çà va/l'été.mkv";
  const int file = db.AddFile(odd);
  ASSERT_GE(file, 1);
  EXPECT_EQ(file, db.GetFileId(odd));
  EXPECT_EQ("/media/it's 100% %s \\\\ Çà va/\tl'été.mkv\n",
            Query("SELECT strPath, strFilename FROM files JOIN path USING (idPath)"));
  const int genre = db.AddToTable("genre", "genre_id", "name", "a_b");
  EXPECT_NE(genre, db.AddToTable("genre", "genre_id", "name", "axb"));
  const int show = db.AddTvShow();
  EXPECT_TRUE(db.AddTvShowPath(show, "/tv/Show/", ""));
  EXPECT_EQ(show, db.GetTvShowId("/tv/Show/"));
}

} // namespace
