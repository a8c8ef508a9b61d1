// Libraries left by older versions, made by tools/make-old-video-library,
// opened through the database manager as at start-up.
#include "VideoDatabaseFixture.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ToolRunner.h"
#include "video/database/VideoDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace
{

using videodbtest::Rows;

// Reads the file as raw bytes, so two calls can show whether a library was changed at all. A file
// that cannot be opened gives an empty string.
std::string Contents(const std::string& file)
{
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Adds to the fixture the two things an upgrade test needs: an old library in the place where the
// manager looks, and a description of a library's structure that can be compared between files.
class VideoDatabaseUpgradeTest : public videodbtest::VideoDatabaseFixture
{
protected:
  // The file of that version, made while the manager is down; then the
  // manager starts again and upgrades what it finds.
  std::string MakeOld(int version, const std::string& option = std::string())
  {
    // The manager goes down before the files change. File() is the library at the current version;
    // left in place, it would be used as it stands and nothing would be upgraded.
    CDatabaseManager::GetInstance().Deinitialize();
    std::filesystem::remove(File());
    const std::string old = m_folder.Path("ZeVozora" + std::to_string(version) + ".db");
    std::filesystem::remove(old);
    std::vector<std::string> args = {"/usr/bin/python3",
                                     PEMTAR_SOURCE_DIR "/tools/make-old-video-library",
                                     std::to_string(version), old};
    if (!option.empty())
      args.push_back(option);
    // An EXPECT and not an ASSERT, because ASSERT returns without a value and this method has to
    // return the path. After a failed tool run the caller therefore goes on, with the failure
    // recorded.
    EXPECT_EQ(0, testsupport::RunTool(args));
    return old;
  }

  // Tables by their columns (names and types; the link tables that step 91
  // and 93 rebuild keep INT where a new library says INTEGER), the other
  // objects by their statements.
  Rows Schema(const std::string& file) const
  {
    // Gives one row of table, column and type per column, ordered by position, so a column that an
    // upgrade adds in another place counts as a difference. "INT" and "INTEGER" both come out as
    // "integer".
    Rows schema = dbtest::Sqlite3Rows(
        file, "SELECT m.name, p.name, CASE lower(p.type) WHEN 'int' THEN 'integer' ELSE "
              "lower(p.type) END FROM sqlite_master m JOIN pragma_table_info(m.name) p WHERE "
              "m.type='table' ORDER BY m.name, p.cid");
    // Indices, views and triggers are compared by the text of their SQL, so even a difference in
    // spacing shows. Names starting with "sqlite_" are left out; SQLite makes those itself for
    // keys and they have no statement.
    const Rows others = dbtest::Sqlite3Rows(
        file, "SELECT type, name, tbl_name, sql FROM sqlite_master WHERE type!='table' AND name "
              "NOT LIKE 'sqlite_%' ORDER BY type, name");
    schema.insert(schema.end(), others.begin(), others.end());
    return schema;
  }
};

// What every fixture holds once upgraded: each code step's result.
TEST_F(VideoDatabaseUpgradeTest, EveryOldVersionBecomesTheSameLibrary)
{
  // Taken before the first MakeOld, which deletes this file. It is the structure that every
  // upgraded library is measured against.
  Rows fresh = Schema(File());
  ASSERT_FALSE(fresh.empty());
  // The fixtures store one folder twice, as libraries from before its key
  // may: they keep both rows, and so go without the unique key on paths.
  const size_t before = fresh.size();
  // Rows of the second query hold type, name, table and statement, so row[1] is the index name. In
  // the rows of tables row[1] is a column name.
  std::erase_if(fresh, [](const std::vector<std::string>& row) {
    return row.size() > 1 && row[1] == "ix_path_key";
  });
  // Exactly one row has to go. Were the index renamed, nothing would be erased here, and this line
  // would report it before the schema comparison does.
  ASSERT_EQ(before - 1, fresh.size());

  struct Check
  {
    const char* what;
    const char* sql;
    Rows rows;
  };
  const std::string longStudio(255, 'S');
  // Each entry starts with the upgrade step or steps it covers, and SQL NULL is expected as the
  // text "NULL". The entries fit together: shows 3 and 5 stay apart although both are called
  // "Same", since a title alone does not merge; episode 4 moves to show 3, which has no season
  // row, so its idSeason is NULL. The query for countries and tags joins four tables without a
  // condition, so its single row also proves that each of them holds exactly one row.
  const Check checks[] = {
      {"81: parents, the first of two equal paths wins",
       "SELECT idPath, idParentPath FROM path WHERE strPath IN ('/tv/Show A/Season 1/', "
       "'/dup/child/', '/orphan/x/', '/tv/Same2/') ORDER BY idPath",
       {{"3", "2"}, {"4", "NULL"}, {"7", "5"}, {"10", "1"}}},
      {"82: show columns 16 and 17 cleared",
       "SELECT count(*) FROM tvshow WHERE c16 IS NOT NULL "
       "OR c17 IS NOT NULL",
       {{"0"}}},
      {"83: shows merged by identifier and by title and date",
       "SELECT idShow, c00 FROM tvshow ORDER BY idShow",
       {{"1", "Show A"}, {"3", "Same"}, {"5", "Same"}, {"6", "Other"}}},
      {"83: episodes moved",
       "SELECT idEpisode, idShow FROM episode ORDER BY idEpisode",
       {{"1", "1"}, {"2", "1"}, {"3", "1"}, {"4", "3"}}},
      {"83: seasons moved, duplicates reduced to the lowest id",
       "SELECT idSeason, idShow, season FROM seasons ORDER BY idSeason",
       {{"1", "1", "1"}, {"3", "1", "2"}}},
      {"83: movie links moved", "SELECT idMovie, IdShow FROM movielinktvshow", {{"1", "1"}}},
      {"83, 84: folders of each show, multi-folder members linked once",
       "SELECT idShow, strPath FROM tvshowlinkpath JOIN path ON path.idPath=tvshowlinkpath.idPath "
       "ORDER BY idShow, strPath",
       {{"1", "/tv/Show A more/"},
        {"1", "/tv/Show A/"},
        {"1", "/tv/Show A2/"},
        {"3", "/tv/Same1/"},
        {"3", "/tv/Same2/"},
        {"5", "/tv/Other/"},
        {"6", "/mm/a/"},
        {"6", "/mm/b/"}}},
      {"85: no multi-folder path",
       "SELECT count(*) FROM path WHERE strPath LIKE 'multipath%'",
       {{"0"}}},
      {"87: orphaned art gone", "SELECT art_id FROM art ORDER BY art_id", {{"1"}, {"3"}}},
      {"91, 93: one person, one link per item",
       "SELECT actor_id, media_id, media_type, role, cast_order FROM actor_link ORDER BY "
       "media_type",
       {{"1", "1", "episode", "Self", "0"},
        {"1", "1", "movie", "Villain", "1"},
        {"1", "1", "tvshow", "Lead", "0"}}},
      {"91, 93: people",
       "SELECT actor_id, name, art_urls FROM actor",
       {{"1", "Jane", "<thumb>j</thumb>"}}},
      {"91, 93: directors and writers",
       "SELECT 'd', actor_id, media_id, media_type FROM director_link UNION ALL SELECT 'w', "
       "actor_id, media_id, media_type FROM writer_link ORDER BY 1, 4",
       {{"d", "1", "1", "movie"}, {"w", "1", "1", "episode"}, {"w", "1", "1", "movie"}}},
      {"93: genres trimmed and merged onto the lowest id",
       "SELECT genre_id, name FROM genre ORDER BY genre_id",
       {{"1", "Drama"}, {"3", "Comedy"}}},
      {"91, 93: genre links",
       "SELECT genre_id, media_id, media_type FROM genre_link ORDER BY "
       "media_type, genre_id",
       {{"1", "1", "movie"}, {"3", "1", "movie"}, {"1", "1", "tvshow"}}},
      {"93: names cut to 255", "SELECT studio_id, name FROM studio", {{"1", longStudio}}},
      {"91: studio links without duplicates",
       "SELECT studio_id, media_id, media_type FROM studio_link ORDER BY media_type",
       {{"1", "1", "movie"}, {"1", "1", "tvshow"}}},
      {"91: countries and tags",
       "SELECT c.name, cl.media_type, t.name, tl.media_type FROM country c, country_link cl, tag "
       "t, tag_link tl",
       {{"Land", "movie", "Fav", "movie"}}},
      {"93: columns trimmed", "SELECT c00 FROM movie", {{"Padded"}}},
      {"99: episodes point to their season",
       "SELECT idEpisode, idSeason FROM episode ORDER BY idEpisode",
       {{"1", "1"}, {"2", "3"}, {"3", "NULL"}, {"4", "NULL"}}},
  };

  // The versions rise because the files of earlier rounds stay in the folder: the one just made is
  // then the newest old library there. All checks run for every version, so a file made at 95 must
  // already hold what the steps up to 93 would have produced.
  for (const int version : {75, 80, 90, 95, 98, 99})
  {
    SCOPED_TRACE("version " + std::to_string(version));
    // Created anew in each round, so the steps logged for one version are not counted for the
    // next.
    testsupport::CLogCapture log;
    const std::string old = MakeOld(version);
    const std::string before = Contents(old);
    CDatabaseManager::GetInstance().Initialize(false);
    ASSERT_TRUE(CDatabaseManager::GetInstance().CanOpen("ZeVozora")) << log.Text();

    // The upgrade must write its result to the new file and leave the old one byte for byte as it
    // was.
    EXPECT_EQ(before, Contents(old));
    EXPECT_EQ((Rows{{"100"}}), Sql("SELECT idVersion FROM version"));
    EXPECT_EQ(fresh, Schema(File()));
    for (const Check& check : checks)
      EXPECT_EQ(check.rows, Sql(check.sql)) << check.what;

    // Each step that runs says so; those below the stored version do not.
    for (const int step : {76, 77, 81, 82, 83, 84, 85, 87, 91, 93, 96, 97, 98, 99})
      EXPECT_EQ(step > version,
                log.Has("CVideoDatabase::UpdateTables - upgrade step " + std::to_string(step)))
          << step;
    EXPECT_TRUE(log.Has("Update to version 100 successful"));

    // Opened again, the upgraded library is used as it stands.
    CVideoDatabase db;
    ASSERT_TRUE(db.Open());
    EXPECT_EQ(1, db.GetMovieId("/films/film.mkv"));
    // This folder belonged to a show that was merged away; looking it up now has to lead to the
    // remaining show, 3.
    EXPECT_EQ(3, db.GetTvShowId("/tv/Same2/"));
    // The name index made by the upgrade finds a person in any case.
    EXPECT_EQ(1, db.AddActor("JANE", ""));
    db.Close();
  }
}

TEST_F(VideoDatabaseUpgradeTest, FailingStepLeavesTheOldLibrary)
{
  testsupport::CLogCapture log;
  // The option puts data into the library that makes the upgrade from 95 fail.
  const std::string old = MakeOld(95, "--sets-with-overview");
  const std::string before = Contents(old);
  CDatabaseManager::GetInstance().Initialize(false);

  EXPECT_FALSE(CDatabaseManager::GetInstance().CanOpen("ZeVozora"));
  const std::string name = "ZeVozora100";
  // Both messages are required: one for the exception and one for the update that was given up
  // because of it.
  for (const std::string& line : {"Exception updating database " + name + " from version 95 to 100",
                                  "Error updating database " + name + " from version 95 to 100"})
    EXPECT_TRUE(log.Has(line)) << line << "\n" << log.Text();
  EXPECT_EQ(before, Contents(old));
  // No library at 100 is left behind that a later start would take as done.
  EXPECT_TRUE(!std::filesystem::exists(File()) ||
              dbtest::Sqlite3Rows(File(), "SELECT idVersion FROM version") == (Rows{{"95"}}));
  // A new object, so the refusal comes from the manager's state and not from a connection that was
  // open before.
  CVideoDatabase db;
  EXPECT_FALSE(db.Open());
}

} // namespace
