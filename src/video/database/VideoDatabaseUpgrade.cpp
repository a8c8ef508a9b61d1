/*
 * Brings an older library up to the present table layout by running, in rising order, the steps
 * numbered above its version. UpdateTables picks the steps; short ones are plain SQL there and
 * longer ones have a method. Later steps build on earlier ones: duplicate shows are merged while
 * the per-kind link tables still exist, step 91 folds those into shared tables, and step 93 then
 * merges names in the shared form. The methods share m_dataset, so they read a result to its end
 * and close it before writing, except LinkEpisodesToSeasons, which writes through a second
 * dataset.
 */
#include "core/Log.h"
#include "database/Dataset.h"
#include "filesystem/protocols/MultiPathDirectory.h"
#include "paths/PathUtils.h"
#include "video/database/VideoDatabase.h"

#include <map>
#include <string>
#include <vector>

namespace
{

// The shared link tables that step 91 fills from the per-kind ones.
const char* const SharedLinkStatements[] = {
    "CREATE TABLE actor_link(actor_id INT, media_id INT, media_type TEXT, role TEXT, cast_order "
    "INT)",
    "INSERT INTO actor_link(actor_id, media_id, media_type, role, cast_order) SELECT DISTINCT "
    "idActor, idMovie, 'movie', strRole, iOrder from actorlinkmovie",
    "INSERT INTO actor_link(actor_id, media_id, media_type, role, cast_order) SELECT DISTINCT "
    "idActor, idShow, 'tvshow', strRole, iOrder from actorlinktvshow",
    "INSERT INTO actor_link(actor_id, media_id, media_type, role, cast_order) SELECT DISTINCT "
    "idActor, idEpisode, 'episode', strRole, iOrder from actorlinkepisode",
    "DROP TABLE IF EXISTS actorlinkmovie",
    "DROP TABLE IF EXISTS actorlinktvshow",
    "DROP TABLE IF EXISTS actorlinkepisode",
    "CREATE TABLE actor(actor_id INTEGER PRIMARY KEY, name TEXT, art_urls TEXT)",
    "INSERT INTO actor(actor_id, name, art_urls) SELECT idActor,strActor,strThumb FROM actors",
    "DROP TABLE IF EXISTS actors",
    "CREATE TABLE director_link(actor_id INTEGER, media_id INTEGER, media_type TEXT)",
    "INSERT INTO director_link(actor_id, media_id, media_type) SELECT DISTINCT idDirector, "
    "idMovie, 'movie' FROM directorlinkmovie",
    "INSERT INTO director_link(actor_id, media_id, media_type) SELECT DISTINCT idDirector, "
    "idShow, 'tvshow' FROM directorlinktvshow",
    "INSERT INTO director_link(actor_id, media_id, media_type) SELECT DISTINCT idDirector, "
    "idEpisode, 'episode' FROM directorlinkepisode",
    "INSERT INTO director_link(actor_id, media_id, media_type) SELECT DISTINCT idDirector, "
    "idMVideo, 'musicvideo' FROM directorlinkmusicvideo",
    "DROP TABLE IF EXISTS directorlinkmovie",
    "DROP TABLE IF EXISTS directorlinktvshow",
    "DROP TABLE IF EXISTS directorlinkepisode",
    "DROP TABLE IF EXISTS directorlinkmusicvideo",
    "CREATE TABLE writer_link(actor_id INTEGER, media_id INTEGER, media_type TEXT)",
    "INSERT INTO writer_link(actor_id, media_id, media_type) SELECT DISTINCT idWriter, idMovie, "
    "'movie' FROM writerlinkmovie",
    "INSERT INTO writer_link(actor_id, media_id, media_type) SELECT DISTINCT idWriter, "
    "idEpisode, 'episode' FROM writerlinkepisode",
    "DROP TABLE IF EXISTS writerlinkmovie",
    "DROP TABLE IF EXISTS writerlinkepisode",
    "INSERT INTO actor_link(actor_id, media_id, media_type) SELECT DISTINCT idArtist, idMVideo, "
    "'musicvideo' FROM artistlinkmusicvideo",
    "DROP TABLE IF EXISTS artistlinkmusicvideo",
    "CREATE TABLE studio_link(studio_id INTEGER, media_id INTEGER, media_type TEXT)",
    "INSERT INTO studio_link(studio_id, media_id, media_type) SELECT DISTINCT idStudio, idMovie, "
    "'movie' FROM studiolinkmovie",
    "INSERT INTO studio_link(studio_id, media_id, media_type) SELECT DISTINCT idStudio, idShow, "
    "'tvshow' FROM studiolinktvshow",
    "INSERT INTO studio_link(studio_id, media_id, media_type) SELECT DISTINCT idStudio, "
    "idMVideo, 'musicvideo' FROM studiolinkmusicvideo",
    "DROP TABLE IF EXISTS studiolinkmovie",
    "DROP TABLE IF EXISTS studiolinktvshow",
    "DROP TABLE IF EXISTS studiolinkmusicvideo",
    "CREATE TABLE studionew(studio_id INTEGER PRIMARY KEY, name TEXT)",
    "INSERT INTO studionew(studio_id, name) SELECT idStudio,strStudio FROM studio",
    "DROP TABLE IF EXISTS studio",
    "ALTER TABLE studionew RENAME TO studio",
    "CREATE TABLE genre_link(genre_id INTEGER, media_id INTEGER, media_type TEXT)",
    "INSERT INTO genre_link(genre_id, media_id, media_type) SELECT DISTINCT idGenre, idMovie, "
    "'movie' FROM genrelinkmovie",
    "INSERT INTO genre_link(genre_id, media_id, media_type) SELECT DISTINCT idGenre, idShow, "
    "'tvshow' FROM genrelinktvshow",
    "INSERT INTO genre_link(genre_id, media_id, media_type) SELECT DISTINCT idGenre, idMVideo, "
    "'musicvideo' FROM genrelinkmusicvideo",
    "DROP TABLE IF EXISTS genrelinkmovie",
    "DROP TABLE IF EXISTS genrelinktvshow",
    "DROP TABLE IF EXISTS genrelinkmusicvideo",
    "CREATE TABLE genrenew(genre_id INTEGER PRIMARY KEY, name TEXT)",
    "INSERT INTO genrenew(genre_id, name) SELECT idGenre,strGenre FROM genre",
    "DROP TABLE IF EXISTS genre",
    "ALTER TABLE genrenew RENAME TO genre",
    "CREATE TABLE country_link(country_id INTEGER, media_id INTEGER, media_type TEXT)",
    "INSERT INTO country_link(country_id, media_id, media_type) SELECT DISTINCT idCountry, "
    "idMovie, 'movie' FROM countrylinkmovie",
    "DROP TABLE IF EXISTS countrylinkmovie",
    "CREATE TABLE countrynew(country_id INTEGER PRIMARY KEY, name TEXT)",
    "INSERT INTO countrynew(country_id, name) SELECT idCountry,strCountry FROM country",
    "DROP TABLE IF EXISTS country",
    "ALTER TABLE countrynew RENAME TO country",
    "CREATE TABLE tag_link(tag_id INTEGER, media_id INTEGER, media_type TEXT)",
    "INSERT INTO tag_link(tag_id, media_id, media_type) SELECT DISTINCT idTag, idMedia, "
    "media_type FROM taglinks",
    "DROP TABLE IF EXISTS taglinks",
    "CREATE TABLE tagnew(tag_id INTEGER PRIMARY KEY, name TEXT)",
    "INSERT INTO tagnew(tag_id, name) SELECT idTag,strTag FROM tag",
    "DROP TABLE IF EXISTS tag",
    "ALTER TABLE tagnew RENAME TO tag",
};

// Ties a table of names to the link tables that point into it. CleanLookupNames forms the key
// column by adding _id to the table name, so genre stands for genre_id in both genre and
// genre_link. A new entry has to follow that pattern.
struct LookupTable
{
  const char* table;
  // The actor entry needs three, because directors and writers are linked by actor_id as well. A
  // table left out here would keep links to ids that the merge deletes.
  std::vector<const char*> linkTables;
};

// In the order of the table names.
const LookupTable LookupTables[] = {
    {"actor", {"actor_link", "director_link", "writer_link"}},
    {"country", {"country_link"}},
    {"genre", {"genre_link"}},
    {"studio", {"studio_link"}},
    {"tag", {"tag_link"}},
};

// One record per pair of show and path, so a show with two folders appears twice with the same
// idShow. Title, premiered and identifier come from c00, c05 and c12.
struct ShowRecord
{
  int idShow;
  int idPath;
  std::string title;
  std::string premiered;
  std::string identifier;
};

// If the first show has an identifier, that alone decides, even when title and date agree. Title
// and date count only when the first has none, whatever the second holds, so the order of the
// arguments matters.
bool SameShow(const ShowRecord& first, const ShowRecord& second)
{
  if (!first.identifier.empty())
    return first.identifier == second.identifier;
  return first.title == second.title && first.premiered == second.premiered;
}

void LogStep(int step)
{
  CLog::Log(LOGINFO, "%s - upgrade step %i", "CVideoDatabase::UpdateTables", step);
}

} // namespace

// Each test stands alone, so a library at version 90 skips everything up to 87 and then runs 91,
// 93, 96, 97, 98 and 99. New steps belong at the end, since each may count on the tables as the
// earlier ones leave them.
void CVideoDatabase::UpdateTables(int version)
{
  // True when the library is older than the step. It also logs the step, so it is called once for
  // each.
  const auto step = [version](int threshold) {
    if (version >= threshold)
      return false;
    LogStep(threshold);
    return true;
  };

  if (step(76))
  {
    m_dataset->Exec("ALTER TABLE settings ADD StereoMode integer");
    m_dataset->Exec("ALTER TABLE settings ADD StereoInvert bool");
  }
  if (step(77))
    m_dataset->Exec("ALTER TABLE streamdetails ADD strStereoMode text");
  if (step(81))
    UpdateParentPaths();
  if (step(82))
    m_dataset->Exec("UPDATE tvshow SET c16=NULL,c17=NULL");
  // Has to come before 91, which drops the genre, actor, director and studio link tables that the
  // merge deletes from.
  if (step(83))
    MergeDuplicateShows();
  if (step(84))
    SplitMultiPathLinks();
  // Step 84 has by now moved the shows' links from these rows to the member folders, and it needed
  // the rows to find them, so they can't go earlier.
  if (step(85))
    m_dataset->Exec("DELETE FROM path WHERE strPath LIKE 'multipath://%'");
  // The merge in step 83 deletes shows and seasons but not their art, so art whose owner is gone
  // is removed here.
  if (step(87))
  {
    m_dataset->Exec("DELETE from art WHERE media_type='tvshow' AND NOT EXISTS (SELECT 1 FROM "
                    "tvshow WHERE tvshow.idShow = art.media_id)");
    m_dataset->Exec("DELETE from art WHERE media_type='season' AND NOT EXISTS (SELECT 1 FROM "
                    "seasons WHERE seasons.idSeason = art.media_id)");
  }
  if (step(91))
  {
    // The order of the list matters. Each shared table is filled before its sources are dropped.
    // Studio, genre, country and tag are first built under a name ending in new, because the old
    // table still holds the final name; actors becomes actor and needs no such detour.
    for (const char* statement : SharedLinkStatements)
      m_dataset->Exec(statement);
  }
  // Works on the shared link tables and the name columns, which exist only after step 91.
  if (step(93))
    CleanLookupNames();
  if (step(96))
  {
    m_dataset->Exec("ALTER TABLE movie ADD userrating integer");
    m_dataset->Exec("ALTER TABLE episode ADD userrating integer");
    m_dataset->Exec("ALTER TABLE tvshow ADD userrating integer");
    m_dataset->Exec("ALTER TABLE musicvideo ADD userrating integer");
  }
  if (step(97))
    m_dataset->Exec("ALTER TABLE sets ADD strOverview TEXT");
  if (step(98))
    m_dataset->Exec("ALTER TABLE seasons ADD name text");
  if (step(99))
    LinkEpisodesToSeasons();
  // 100 adds the actors' NOCASE name index, made with the other indexes.
}

// Reads all paths into a map first, since a parent may come after its child in the result. If
// '/tv/' has id 4 and is the parent path of '/tv/Show/' with id 9, row 9 gets idParentPath 4. A
// path whose parent is not in the table keeps NULL in the new column.
void CVideoDatabase::UpdateParentPaths()
{
  m_dataset->Exec("ALTER TABLE path ADD idParentPath integer");
  std::map<std::string, int> folders;
  m_dataset->Query("select idPath,strPath from path");
  while (!m_dataset->IsEof())
  {
    folders.emplace(m_dataset->FieldValueByIndex(1).GetAsString(),
                    m_dataset->FieldValueByIndex(0).GetAsInt());
    m_dataset->Next();
  }
  m_dataset->Close();

  for (const auto& [path, id] : folders)
  {
    const auto parent = folders.find(PathUtils::GetParentPath(path));
    if (parent != folders.end())
      m_dataset->Exec(
          PrepareSQL("UPDATE path SET idParentPath=%i WHERE idPath=%i", parent->second, id));
  }
}

// Compares each record with those before it and folds it into the first that matches. If the ids
// 3, 7 and 9 are read in that order and are the same show, both 7 and 9 become 3.
void CVideoDatabase::MergeDuplicateShows()
{
  std::vector<ShowRecord> shows;
  m_dataset->Query(PrepareSQL("SELECT tvshow.idShow,idPath,c%02d,c%02d,c%02d FROM tvshow JOIN "
                              "tvshowlinkpath ON tvshow.idShow = tvshowlinkpath.idShow",
                              0, 5, 12));
  while (!m_dataset->IsEof())
  {
    shows.push_back({m_dataset->FieldValueByIndex(0).GetAsInt(),
                     m_dataset->FieldValueByIndex(1).GetAsInt(),
                     m_dataset->FieldValueByIndex(2).GetAsString(),
                     m_dataset->FieldValueByIndex(3).GetAsString(),
                     m_dataset->FieldValueByIndex(4).GetAsString()});
    m_dataset->Next();
  }
  m_dataset->Close();
  if (shows.empty())
    return;

  for (size_t p = 1; p < shows.size(); ++p)
  {
    const ShowRecord& dropped = shows[p];
    for (size_t e = 0; e < p; ++e)
    {
      const ShowRecord& kept = shows[e];
      if (!SameShow(kept, dropped))
        continue;
      // Equal ids mean one show seen through a second path. Without this test the show would be
      // merged into itself and then deleted.
      if (kept.idShow != dropped.idShow)
      {
        // Moves only this record's path. Further paths of the dropped show have records of their
        // own and follow when the outer loop reaches them.
        m_dataset->Exec(
            PrepareSQL("UPDATE tvshowlinkpath SET idShow = %d WHERE idShow = %d AND idPath = %d",
                       kept.idShow, dropped.idShow, dropped.idPath));
        // Episodes, seasons and movie links move to the kept show. The genre, cast, director and
        // studio links of the dropped one are deleted, so the kept show's own details stand.
        m_dataset->Exec(PrepareSQL("UPDATE episode SET idShow = %d WHERE idShow = %d", kept.idShow,
                                   dropped.idShow));
        m_dataset->Exec(PrepareSQL("UPDATE seasons SET idShow = %d WHERE idShow = %d", kept.idShow,
                                   dropped.idShow));
        m_dataset->Exec(PrepareSQL("UPDATE movielinktvshow SET idShow = %d WHERE idShow = %d",
                                   kept.idShow, dropped.idShow));
        m_dataset->Exec(PrepareSQL("DELETE FROM genrelinktvshow WHERE idShow=%i", dropped.idShow));
        m_dataset->Exec(PrepareSQL("DELETE FROM actorlinktvshow WHERE idShow=%i", dropped.idShow));
        m_dataset->Exec(
            PrepareSQL("DELETE FROM directorlinktvshow WHERE idShow=%i", dropped.idShow));
        m_dataset->Exec(PrepareSQL("DELETE FROM studiolinktvshow WHERE idShow=%i", dropped.idShow));
        m_dataset->Exec(PrepareSQL("DELETE FROM tvshow WHERE idShow = %d", dropped.idShow));
      }
      break;
    }
  }
  // A merge can leave a season twice under one show: if season 1 had id 10 in the kept show and 25
  // in the dropped one, 25 is deleted. The extra SELECT around the grouping is there because MySQL
  // does not let a DELETE read its own table directly in a subquery.
  m_dataset->Exec("DELETE FROM seasons WHERE idSeason NOT IN (SELECT idSeason FROM (SELECT "
                  "min(idSeason) as idSeason FROM seasons GROUP BY idShow,season) AS sub)");
}

// Replaces a show's link to a multipath by links to its member folders: a multipath of two folders
// turns into two links. The links are collected first, because the loop below runs other
// statements on the same dataset.
void CVideoDatabase::SplitMultiPathLinks()
{
  struct Link
  {
    int idShow;
    int idPath;
    std::string path;
  };
  std::vector<Link> links;
  m_dataset->Query("SELECT idShow, tvshowlinkpath.idPath, strPath FROM tvshowlinkpath JOIN path "
                   "ON tvshowlinkpath.idPath=path.idPath WHERE path.strPath LIKE 'multipath://%'");
  while (!m_dataset->IsEof())
  {
    links.push_back({m_dataset->FieldValueByIndex(0).GetAsInt(),
                     m_dataset->FieldValueByIndex(1).GetAsInt(),
                     m_dataset->FieldValueByIndex(2).GetAsString()});
    m_dataset->Next();
  }
  m_dataset->Close();

  for (const Link& link : links)
  {
    std::vector<std::string> members;
    // After a failed split the list is emptied, so that a partial result is not linked.
    if (!XFILE::CMultiPathDirectory::GetPaths(link.path, members))
      members.clear();
    for (const std::string& member : members)
    {
      const int idPath = AddPath(member, PathUtils::GetParentPath(member));
      if (idPath < 0)
        continue;
      // The show may already be linked to this folder directly, and the check avoids a second row
      // for the same pair.
      if (GetSingleValue(PrepareSQL("SELECT 1 FROM tvshowlinkpath WHERE idShow=%i AND idPath=%i",
                                    link.idShow, idPath))
              .empty())
        m_dataset->Exec(PrepareSQL("INSERT INTO tvshowlinkpath(idShow, idPath) VALUES(%i,%i)",
                                   link.idShow, idPath));
    }
    // Both ids are named, so another show linked to the same multipath keeps its link until its
    // own turn. The path row itself stays until step 85.
    m_dataset->Exec(PrepareSQL("DELETE FROM tvshowlinkpath WHERE idShow=%i AND idPath=%i",
                               link.idShow, link.idPath));
  }
}

// Trimming can make names equal, and these are then merged under the smallest id. With genre 4
// 'Drama' and genre 9 'Drama ', both become 'Drama', the rows of genre_link with 9 change to 4,
// and genre 9 is deleted.
void CVideoDatabase::CleanLookupNames()
{
  std::string trims;
  // Builds one list for c00 to c23, beginning c00 = TRIM(c00),c01 = TRIM(c01), so that each table
  // is updated by a single statement. All four tables must have these 24 columns.
  for (int i = 0; i < 24; ++i)
  {
    if (i > 0)
      trims += ",";
    trims += PrepareSQL("c%02d = TRIM(c%02d)", i, i);
  }
  for (const char* table : {"episode", "movie", "musicvideo", "tvshow"})
    m_dataset->Exec(std::string("UPDATE ") + table + " SET " + trims);

  for (const LookupTable& lookup : LookupTables)
  {
    const std::string key = std::string(lookup.table) + "_id";
    m_dataset->Exec(PrepareSQL("UPDATE %s SET name = TRIM(name)", lookup.table));
    // Cut before the search for duplicates, so names that differ only after the 255th character
    // are merged too.
    m_dataset->Exec(PrepareSQL("UPDATE %s SET name = SUBSTR(name, 1, 255) WHERE LENGTH(name) > 255",
                               lookup.table));

    // Gathered in full before the next loop, which needs m_dataset for a query per name.
    std::map<int, std::string> names;
    m_dataset->Query(PrepareSQL("SELECT MIN(%s), name FROM %s GROUP BY name HAVING COUNT(1) > 1",
                                key.c_str(), lookup.table));
    while (!m_dataset->IsEof())
    {
      names.emplace(m_dataset->FieldValueByIndex(0).GetAsInt(),
                    m_dataset->FieldValueByIndex(1).GetAsString());
      m_dataset->Next();
    }
    m_dataset->Close();

    std::map<int, std::string> duplicates;
    for (const auto& [smallest, name] : names)
    {
      // Collects the other ids of the name as a list for the IN clauses below: ids 4, 9 and 12
      // give '9,12' under the key 4.
      m_dataset->Query(PrepareSQL("SELECT %s FROM %s WHERE name = '%s' AND %s <> %i", key.c_str(),
                                  lookup.table, name.c_str(), key.c_str(), smallest));
      std::string ids;
      while (!m_dataset->IsEof())
      {
        if (!ids.empty())
          ids += ",";
        ids += std::to_string(m_dataset->FieldValueByIndex(0).GetAsInt());
        m_dataset->Next();
      }
      m_dataset->Close();
      // An empty list would produce IN (), which MySQL rejects.
      if (!ids.empty())
        duplicates.emplace(smallest, ids);
    }

    for (const char* link : lookup.linkTables)
    {
      // Lets the updates find their rows by key. The index goes away together with the old table
      // below.
      m_dataset->Exec(PrepareSQL("CREATE INDEX ix_%s ON %s (%s)", link, link, key.c_str()));
      for (const auto& [smallest, ids] : duplicates)
        m_dataset->Exec(PrepareSQL("UPDATE %s SET %s = %i WHERE %s IN (%s) ", link, key.c_str(),
                                   smallest, key.c_str(), ids.c_str()));
      // Moving links to the kept id can leave the same link twice. The other tables hold just two
      // ids and a type, so DISTINCT removes the repeats. Rows of actor_link may still differ in
      // role or order, so a unique index with REPLACE leaves one row per person and item, the last
      // one copied.
      if (std::string(link) == "actor_link")
      {
        m_dataset->Exec("CREATE TABLE temp_actor_link(actor_id INT, media_id INT, media_type "
                        "TEXT, role TEXT, cast_order INT)");
        m_dataset->Exec("CREATE UNIQUE INDEX ix_temp_actor_link ON temp_actor_link (actor_id, "
                        "media_type(20), media_id)");
        m_dataset->Exec("REPLACE INTO temp_actor_link SELECT * FROM actor_link");
        // The index is needed only during the copy and is not carried over to the renamed table.
        m_dataset->Exec("DROP INDEX ix_temp_actor_link ON temp_actor_link");
      }
      else
      {
        m_dataset->Exec(
            PrepareSQL("CREATE TABLE temp_%s AS SELECT DISTINCT * FROM %s", link, link));
      }
      // The copy can take over the name only once the old table is gone.
      m_dataset->Exec(PrepareSQL("DROP TABLE IF EXISTS %s", link));
      m_dataset->Exec(PrepareSQL("ALTER TABLE temp_%s RENAME TO %s", link, link));
    }

    // The names go last, when no link table in the entry uses their ids any more.
    for (const auto& [smallest, ids] : duplicates)
      m_dataset->Exec(
          PrepareSQL("DELETE FROM %s WHERE %s IN (%s)", lookup.table, key.c_str(), ids.c_str()));
  }
}

// Gives each episode the id of its season row. A row with idSeason 25, show 3 and season 2 sets 25
// on the episodes of show 3 whose c12 is 2. Episodes without a matching season row keep NULL.
void CVideoDatabase::LinkEpisodesToSeasons()
{
  m_dataset->Exec("ALTER TABLE episode ADD idSeason integer");
  // The updates run on the second dataset while the main one is read.
  dbiplus::Dataset& updates = *m_insertDataset;
  m_dataset->Query("SELECT idSeason, idShow, season FROM seasons");
  while (!m_dataset->IsEof())
  {
    updates.Exec(PrepareSQL(
        "UPDATE episode SET idSeason = %d WHERE episode.idShow = %d AND episode.c%02d = %d",
        m_dataset->FieldValueByIndex(0).GetAsInt(), m_dataset->FieldValueByIndex(1).GetAsInt(), 12,
        m_dataset->FieldValueByIndex(2).GetAsInt()));
    m_dataset->Next();
  }
  m_dataset->Close();
}
