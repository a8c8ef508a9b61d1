// Library items written: the link tables, the generic columns of a tag and
// the movie and set writers.
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "database/Dataset.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "settings/AdvancedSettings.h"
#include "video/database/VideoColumn.h"
#include "video/database/VideoDatabase.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{

// An empty setting falls back to a slash between blanks, because joining with nothing would run
// "Drama" and "Comedy" together as "DramaComedy". The fallback has to be static, as a reference to
// it is returned.
const std::string& ItemSeparator()
{
  static const std::string fallback = " / ";
  const std::string& separator = CAdvancedSettings::GetInstance().videoItemSeparator;
  return separator.empty() ? fallback : separator;
}

// Table names reach the statements as identifiers, which quoting cannot
// guard: only the schema's value tables are taken.
bool IsLinkTable(const std::string& table)
{
  static const char* const tables[] = {"genre",    "country", "studio", "tag",
                                       "director", "writer",  "actor"};
  // One side is a std::string, so this compares text and not pointers. The match is exact: "Genre"
  // or "genre_link" is refused.
  return std::find(std::begin(tables), std::end(tables), table) != std::end(tables);
}

// The key names the id column of a link table. It is the table's own name, or "actor" because
// directors and writers are stored as actor ids: genre_link is reached through genre_id,
// director_link through actor_id.
bool IsLinkKey(const std::string& key, const std::string& table)
{
  return key == table || key == "actor";
}

} // namespace

// Adds one link unless the same one is already there, at the cost of a lookup per call. A null key
// means that the id column is named after the table. With a closed database, or a table or key
// outside the accepted names, it returns without writing or logging.
void CVideoDatabase::AddToLinkTable(int mediaId, const std::string& mediaType,
                                    const std::string& table, int valueId, const char* key)
{
  const std::string keyName = key != nullptr ? key : table;
  if (!IsOpen() || !IsLinkTable(table) || !IsLinkKey(keyName, table))
    return;
  // Only the existence of a row counts, so a constant is selected and an empty answer is taken as
  // no row. The media type belongs to the test, as media_id is stored together with it.
  const std::string exists = GetSingleValue(
      PrepareSQL("SELECT 1 FROM %s_link WHERE %s_id=%i AND media_id=%i AND "
                 "media_type='%s'",
                 table.c_str(), keyName.c_str(), valueId, mediaId, mediaType.c_str()));
  if (exists.empty())
    InsertLink(mediaId, mediaType, table, valueId, keyName);
}

// Neither looks for a duplicate nor checks the names it puts into the statement. Callers must have
// passed the table through IsLinkTable and must know that the link is new.
void CVideoDatabase::InsertLink(int mediaId, const std::string& mediaType, const std::string& table,
                                int valueId, const std::string& key)
{
  ExecuteQuery(PrepareSQL("INSERT INTO %s_link (%s_id,media_id,media_type) VALUES(%i,%i,'%s')",
                          table.c_str(), key.c_str(), valueId, mediaId, mediaType.c_str()));
}

// The id column is named after the table, so "tag" with value 4 deletes from tag_link where tag_id
// is 4. Only the link goes; the row in the value table stays.
void CVideoDatabase::RemoveFromLinkTable(int mediaId, const std::string& mediaType,
                                         const std::string& table, int valueId)
{
  if (!IsOpen() || !IsLinkTable(table))
    return;
  ExecuteQuery(PrepareSQL("DELETE FROM %s_link WHERE %s_id=%i AND media_id=%i AND media_type='%s'",
                          table.c_str(), table.c_str(), valueId, mediaId, mediaType.c_str()));
}

// Turns each name into an id of the value table and links it. Pass fresh as true only when the
// item has no rows in this link table: the lookup for each value is then skipped, and only repeats
// within the list itself are filtered out.
void CVideoDatabase::AddItemLinks(int mediaId, const std::string& mediaType,
                                  const std::string& table, const std::vector<std::string>& values,
                                  bool fresh)
{
  if (!IsOpen() || !IsLinkTable(table))
    return;
  std::set<int> linked;
  for (const std::string& value : values)
  {
    if (value.empty())
      continue;
    // The id column passed here follows the table name, "genre" giving "genre_id". A negative id
    // means that there is no usable value row, so that name is skipped and the rest go on.
    const int valueId = AddToTable(table, table + "_id", "name", value);
    if (valueId < 0)
      continue;
    // Two equal names lead to one id, so the set of ids already linked is what prevents a double
    // row on the fresh path.
    if (!fresh)
      AddToLinkTable(mediaId, mediaType, table, valueId);
    else if (linked.insert(valueId).second)
      InsertLink(mediaId, mediaType, table, valueId, table);
  }
}

// Replaces the item's links in one table: everything is deleted, then the list is added. An empty
// list therefore clears the links. The two steps belong in a transaction of the caller, as
// StoreMovieUpdate has it, or a failure in between would lose the old links.
void CVideoDatabase::UpdateItemLinks(int mediaId, const std::string& mediaType,
                                     const std::string& table,
                                     const std::vector<std::string>& values)
{
  // The table has to be checked here too, because the DELETE is built from it before AddItemLinks
  // makes its own check.
  if (!IsOpen() || !IsLinkTable(table))
    return;
  m_dataset->Exec(PrepareSQL("DELETE FROM %s_link WHERE media_id=%i AND media_type='%s'",
                             table.c_str(), mediaId, mediaType.c_str()));
  // The delete above is what makes it right to pass fresh as true.
  AddItemLinks(mediaId, mediaType, table, values, true);
}

// The counterpart of AddItemLinks for people. Names become rows of the actor table whatever the
// link table is, so a director is stored in director_link with an actor_id. The same condition
// applies to fresh.
void CVideoDatabase::AddItemActorLinks(int mediaId, const std::string& mediaType,
                                       const std::string& table,
                                       const std::vector<std::string>& names, bool fresh)
{
  if (!IsOpen() || !IsLinkTable(table))
    return;
  std::set<int> linked;
  for (const std::string& name : names)
  {
    if (name.empty())
      continue;
    // The link lists carry names only, so both picture arguments are empty.
    const int personId = AddActor(name, "", "");
    if (personId < 0)
      continue;
    if (!fresh)
      AddToLinkTable(mediaId, mediaType, table, personId, "actor");
    else if (linked.insert(personId).second)
      InsertLink(mediaId, mediaType, table, personId, "actor");
  }
}

// Replaces the people linked through one table, by the same delete and refill as UpdateItemLinks;
// an empty list leaves none.
void CVideoDatabase::UpdateItemActorLinks(int mediaId, const std::string& mediaType,
                                          const std::string& table,
                                          const std::vector<std::string>& names)
{
  if (!IsOpen() || !IsLinkTable(table))
    return;
  m_dataset->Exec(PrepareSQL("DELETE FROM %s_link WHERE media_id=%i AND media_type='%s'",
                             table.c_str(), mediaId, mediaType.c_str()));
  AddItemActorLinks(mediaId, mediaType, table, names, true);
}

// Goes through the lookup of AddToLinkTable, so giving an item the same tag twice leaves one row.
void CVideoDatabase::AddItemTag(int mediaId, int tagId, const std::string& mediaType)
{
  if (mediaType.empty())
    return;
  AddToLinkTable(mediaId, mediaType, "tag", tagId);
}

void CVideoDatabase::RemoveItemTag(int mediaId, int tagId, const std::string& mediaType)
{
  if (mediaType.empty())
    return;
  RemoveFromLinkTable(mediaId, mediaType, "tag", tagId);
}

// Drops all tag links of one item, while RemoveItemTag drops one. It runs on m_insertDataset,
// which is why it asks for IsOpenWithSecond and not just IsOpen.
void CVideoDatabase::RemoveItemTags(int mediaId, const std::string& mediaType)
{
  if (mediaType.empty() || !IsOpenWithSecond())
    return;
  m_insertDataset->Exec(PrepareSQL("DELETE FROM tag_link WHERE media_id=%d AND media_type='%s'",
                                   mediaId, mediaType.c_str()));
}

// An actor is linked once per item: the lookup leaves out the role, so a second role of the same
// actor is ignored and the first one stays.
void CVideoDatabase::AddActorLink(int mediaId, const std::string& mediaType, int actorId,
                                  const std::string& role, int order)
{
  if (!IsOpen())
    return;
  const std::string exists = GetSingleValue(
      PrepareSQL("SELECT 1 FROM actor_link WHERE actor_id=%i AND media_id=%i AND media_type='%s'",
                 actorId, mediaId, mediaType.c_str()));
  if (exists.empty())
    InsertActorLink(mediaId, mediaType, actorId, role, order);
}

// Does no lookup. AddActorLink and AddItemCast make sure beforehand that the actor is not yet
// linked to the item.
void CVideoDatabase::InsertActorLink(int mediaId, const std::string& mediaType, int actorId,
                                     const std::string& role, int order)
{
  ExecuteQuery(PrepareSQL("INSERT INTO actor_link (actor_id, media_id, media_type, role, "
                          "cast_order) VALUES(%i,%i,'%s','%s',%i)",
                          actorId, mediaId, mediaType.c_str(), role.c_str(), order));
}

// Stores the cast and numbers the entries that have no order of their own. These are placed after
// the highest order given: 0, 3, -1, -1 becomes 0, 3, 4, 5, and a list of only -1 is numbered from
// 0 in list order.
void CVideoDatabase::AddItemCast(int mediaId, const std::string& mediaType,
                                 const std::vector<CastEntry>& cast, bool fresh)
{
  if (cast.empty() || !IsOpen())
    return;
  // Starting at -1 makes the first number handed out 0 when no entry has an order. The whole list
  // must be scanned first, or a handed-out number could equal that of a later entry.
  int nextOrder = -1;
  for (const CastEntry& entry : cast)
    nextOrder = std::max(nextOrder, entry.order);
  std::set<int> linked;
  for (const CastEntry& entry : cast)
  {
    const int actorId = AddActor(entry.name, entry.thumbUrl.m_xml, entry.thumb);
    int order = entry.order;
    if (order < 0)
      order = ++nextOrder;
    // On the fresh path the first entry of a repeated actor wins. The order was taken before this
    // test, so a skipped repeat can leave a gap in the numbers.
    if (!fresh)
      AddActorLink(mediaId, mediaType, actorId, entry.role, order);
    else if (linked.insert(actorId).second)
      InsertActorLink(mediaId, mediaType, actorId, entry.role, order);
  }
}

// Adds or removes one movie and show pair. The insert does no lookup first; StoreMovieUpdate
// removes the movie's old pairs before it adds new ones. Exceptions end here and become a logged
// false.
bool CVideoDatabase::LinkMovieToTvshow(int idMovie, int idShow, bool remove)
{
  try
  {
    if (!IsOpen())
      return false;
    if (remove)
      m_dataset->Exec(PrepareSQL("delete from movielinktvshow where idMovie=%i and idShow=%i",
                                 idMovie, idShow));
    else
      m_dataset->Exec(PrepareSQL("insert into movielinktvshow (idShow,idMovie) values (%i,%i)",
                                 idShow, idMovie));
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s (%i, %i) failed", "CVideoDatabase::LinkMovieToTvshow", idMovie, idShow);
  }
  return false;
}

// The first row decides, so the result is closed without reading further. False also covers a
// closed database and a failed query.
bool CVideoDatabase::IsLinkedToTvshow(int idMovie)
{
  try
  {
    if (!IsOpen())
      return false;
    m_dataset->Query(PrepareSQL("select * from movielinktvshow where idMovie=%i", idMovie));
    const bool linked = !m_dataset->IsEof();
    m_dataset->Close();
    return linked;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s (%i) failed", "CVideoDatabase::IsLinkedToTvshow", idMovie);
  }
  return false;
}

// Builds the "c00='..',c01='..'" part of an UPDATE. An entry's position in the table is its column
// number, so entry 7 is written to c07 and moving an entry moves its data. The result has no comma
// at either end; callers append parts that begin with one, so at least one column must yield an
// assignment.
std::string CVideoDatabase::BuildColumnValues(const CVideoInfoTag& tag, int count,
                                              const VideoColumn* columns)
{
  std::vector<std::string> assignments;
  for (int i = 0; i < count; ++i)
  {
    const VideoColumn& column = columns[i];
    // A None entry writes nothing but still takes up its position, which keeps the numbers of the
    // columns after it.
    if (column.kind == VideoColumn::None)
      continue;
    // The reader hands back an untyped pointer into the tag. The casts below trust the column's
    // kind, so kind and field type must agree; the compiler can't notice a mismatch.
    const void* field = column.read(tag);
    switch (column.kind)
    {
      case VideoColumn::Text:
        assignments.push_back(
            PrepareSQL("c%02d='%s'", i, static_cast<const std::string*>(field)->c_str()));
        break;
      case VideoColumn::Integer:
        assignments.push_back(PrepareSQL("c%02d='%i'", i, *static_cast<const int*>(field)));
        break;
      case VideoColumn::Real:
        assignments.push_back(
            PrepareSQL("c%02d='%f'", i, static_cast<double>(*static_cast<const float*>(field))));
        break;
      case VideoColumn::Flag:
        assignments.push_back(
            PrepareSQL("c%02d='%s'", i, *static_cast<const bool*>(field) ? "true" : "false"));
        break;
      case VideoColumn::Count:
      {
        // Zero means no value for this kind and is stored as NULL, where the Integer kind would
        // store '0'.
        const int value = *static_cast<const int*>(field);
        assignments.push_back(value != 0 ? PrepareSQL("c%02d=%i", i, value)
                                         : PrepareSQL("c%02d=NULL", i));
        break;
      }
      case VideoColumn::TextList:
        // The list is kept as one text, such as 'Drama / Comedy' with the fallback separator. The
        // joined temporary lives until PrepareSQL has returned, so its c_str is valid there.
        assignments.push_back(PrepareSQL(
            "c%02d='%s'", i,
            TextUtils::Join(*static_cast<const std::vector<std::string>*>(field), ItemSeparator())
                .c_str()));
        break;
      case VideoColumn::Date:
        assignments.push_back(PrepareSQL(
            "c%02d='%s'", i, static_cast<const CDateTime*>(field)->GetAsDBDate().c_str()));
        break;
      case VideoColumn::DateTime:
        assignments.push_back(PrepareSQL(
            "c%02d='%s'", i, static_cast<const CDateTime*>(field)->GetAsDBDateTime().c_str()));
        break;
      default:
        break;
    }
  }
  return TextUtils::Join(assignments, ",");
}

// Begins with a comma because it is appended to the column list. Ratings from 1 to 10 are written,
// 7 giving ", userrating = 7"; 0, 11 or a negative number clears the rating.
std::string CVideoDatabase::UserRatingAssignment(int rating)
{
  if (rating >= 1 && rating <= 10)
    return ", userrating = " + std::to_string(rating);
  return ", userrating = NULL";
}

// Copies play count and last played time from the first row of the query to the file at the path.
// The query must select files.playCount and files.lastPlayed under these names. Without a row the
// file's values stay.
void CVideoDatabase::CarryPlayCount(const std::string& query, const std::string& path)
{
  m_dataset->Query(query);
  if (!m_dataset->IsEof())
  {
    const int playCount = m_dataset->FieldValueByName("files.playCount").GetAsInt();
    CDateTime lastPlayed;
    lastPlayed.SetFromDBDateTime(m_dataset->FieldValueByName("files.lastPlayed").GetAsString());
    // Both values are copied out before the close, since the dataset is used again for the update.
    m_dataset->Close();
    const int idFile = GetFileId(path);
    m_dataset->Exec(PrepareSQL("update files set playCount=%i,lastPlayed='%s' where idFile=%i",
                               playCount, lastPlayed.GetAsDBDateTime().c_str(), idFile));
  }
  m_dataset->Close();
}

// Writes the artwork only if the set has none, so the first movie stored with art supplies it and
// later movies don't replace it.
void CVideoDatabase::GiveSetArtOnce(int idSet, const std::map<std::string, std::string>& artwork)
{
  std::map<std::string, std::string> setArt;
  if (!GetArtForItem(idSet, "set", setArt))
    SetArtForItem(idSet, "set", artwork);
}

int CVideoDatabase::SetDetailsForMovie(const std::string& path, const CVideoInfoTag& details,
                                       const std::map<std::string, std::string>& artwork,
                                       int idMovie)
{
  // StoreMovie takes the id by value, so a repeated attempt starts again from the caller's id and
  // not from that of a row that was rolled back.
  return Retried("CVideoDatabase::SetDetailsForMovie",
                 [&] { return StoreMovie(path, details, artwork, idMovie); });
}

// Stores a whole movie in one transaction and returns its id, or a negative number on failure. The
// movie row must exist before its links and art, as they are keyed by its id; the columns are
// written last, when the set's id is known.
int CVideoDatabase::StoreMovie(const std::string& path, const CVideoInfoTag& details,
                               const std::map<std::string, std::string>& artwork, int idMovie)
{
  try
  {
    if (!IsOpen())
      return -1;
    BeginTransaction();
    bool fileAbsent = false;
    // What the lookup learns about the file is passed on to InsertMovie through fileAbsent.
    if (idMovie < 0)
      idMovie = LookUpMovieId(path, fileAbsent);
    // A movie row made here has no links or art yet (rows of a deleted
    // movie with the same id went with it), so none is looked up.
    bool fresh = false;
    // InsertMovie fills in idFile and newFile. They are used further down only for a fresh movie;
    // otherwise the file id is looked up by path.
    int idFile = -1;
    bool newFile = false;
    if (idMovie <= -1)
    {
      idMovie = InsertMovie(path, fileAbsent, idFile, newFile, fresh);
      if (idMovie < 0)
      {
        RollbackTransaction();
        return idMovie;
      }
    }
    // An existing movie is cleared before it is filled again. The steps below go on using the same
    // idMovie.
    if (!fresh)
      DeleteMovie(idMovie, true);

    AddItemCast(idMovie, "movie", details.GetCastEntries(), fresh);
    AddItemLinks(idMovie, "movie", "genre", details.m_genre, fresh);
    AddItemLinks(idMovie, "movie", "studio", details.m_studio, fresh);
    AddItemLinks(idMovie, "movie", "country", details.m_country, fresh);
    AddItemLinks(idMovie, "movie", "tag", details.GetTags(), fresh);
    AddItemActorLinks(idMovie, "movie", "director", details.m_director, fresh);
    AddItemActorLinks(idMovie, "movie", "writer", details.m_writingCredits, fresh);

    // Stays -1 for a movie without a set, which the UPDATE below turns into NULL.
    int idSet = -1;
    if (!details.m_strSet.empty())
    {
      idSet = AddSet(details.m_strSet, details.GetSetOverview());
      GiveSetArtOnce(idSet, artwork);
    }

    if (fresh)
      InsertArtForItem(idMovie, "movie", artwork);
    else
      SetArtForItem(idMovie, "movie", artwork);

    // Looks for another movie row with the same IMDb number in c09 and year in c07 whose file has
    // been played, and carries its count over. Both values must be known: an empty number and year
    // 0 would match other movies that lack them.
    if (!details.m_strIMDBNumber.empty() && details.m_iYear != 0)
      CarryPlayCount(PrepareSQL("SELECT files.playCount, files.lastPlayed FROM movie INNER JOIN "
                                "files ON files.idFile=movie.idFile WHERE movie.c%02d='%s' AND "
                                "movie.c%02d=%i AND movie.idMovie!=%i AND files.playCount > 0",
                                9, details.m_strIMDBNumber.c_str(), 7, details.m_iYear, idMovie),
                     path);

    // The statement is put together from parts: the columns, then additions that begin with a
    // comma, then the condition. Without the condition every movie would be overwritten.
    std::string sql = "UPDATE movie SET " +
                      BuildColumnValues(details, static_cast<int>(VideoColumns::Movie.size()),
                                        VideoColumns::Movie.data());
    sql += idSet > 0 ? PrepareSQL(", idSet = %i", idSet) : std::string(", idSet = NULL");
    sql += UserRatingAssignment(details.m_iUserRating);
    sql += PrepareSQL(" where idMovie=%i", idMovie);
    m_dataset->Exec(sql);
    // After the columns: the streams' length replaces a runtime of none.
    if (details.HasStreamDetails())
      SetStreamDetailsForFileId(details.GetStreamDetails(), fresh ? idFile : GetFileId(path),
                                fresh && newFile);
    if (!CommitTransaction())
      return -1;
    return idMovie;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s (%s) failed", "CVideoDatabase::SetDetailsForMovie", path.c_str());
  }
  // Reached only after an exception, since each way through the try block returns.
  RollbackTransaction();
  return -1;
}

int CVideoDatabase::UpdateDetailsForMovie(int idMovie, const CVideoInfoTag& details,
                                          const std::map<std::string, std::string>& artwork,
                                          const std::set<std::string>& updatedDetails)
{
  return Retried("CVideoDatabase::UpdateDetailsForMovie",
                 [&] { return StoreMovieUpdate(idMovie, details, artwork, updatedDetails); });
}

// Updates a movie in place. The names in updatedDetails choose which links, art, set and show
// links are replaced, but the columns and the user rating are written each time, so the tag must
// be complete and not just hold the changes. A negative id is returned before the database is
// touched.
int CVideoDatabase::StoreMovieUpdate(int idMovie, const CVideoInfoTag& details,
                                     const std::map<std::string, std::string>& artwork,
                                     const std::set<std::string>& updatedDetails)
{
  if (idMovie < 0)
    return idMovie;
  try
  {
    if (!IsOpen())
      return -1;
    CLog::Log(LOGDEBUG, "%s: Starting updates for movie %i",
              "CVideoDatabase::UpdateDetailsForMovie", idMovie);
    BeginTransaction();
    const auto updated = [&updatedDetails](const char* group) {
      return updatedDetails.count(group) > 0;
    };
    if (updated("genre"))
      UpdateItemLinks(idMovie, "movie", "genre", details.m_genre);
    if (updated("studio"))
      UpdateItemLinks(idMovie, "movie", "studio", details.m_studio);
    if (updated("country"))
      UpdateItemLinks(idMovie, "movie", "country", details.m_country);
    if (updated("tag"))
      UpdateItemLinks(idMovie, "movie", "tag", details.GetTags());
    if (updated("director"))
      UpdateItemActorLinks(idMovie, "movie", "director", details.m_director);
    if (updated("writer"))
      UpdateItemActorLinks(idMovie, "movie", "writer", details.m_writingCredits);
    if (updated("art.altered"))
      SetArtForItem(idMovie, "movie", artwork);

    // Three cases: 0 leaves the movie's set as it is, -1 takes it out of its set, and a positive
    // number is the new set.
    int idSet = 0;
    if (updated("set"))
    {
      idSet = -1;
      if (!details.m_strSet.empty())
      {
        idSet = AddSet(details.m_strSet, details.GetSetOverview());
        GiveSetArtOnce(idSet, artwork);
      }
    }

    if (updated("showlink"))
    {
      // The ids are collected first and removed afterwards. All old links go, so a tag without
      // show names leaves the movie unlinked.
      std::vector<int> linked;
      GetLinksToTvShow(idMovie, linked);
      for (int idShow : linked)
        LinkMovieToTvshow(idMovie, idShow, true);
      for (const std::string& name : details.GetShowLink())
      {
        CFileItemList shows;
        GetTvShowsByName(name, shows);
        // Only the first show found for a name is linked. A name without a match is logged and
        // skipped, and the update goes on.
        if (shows.IsEmpty() || !shows[0]->HasVideoInfoTag())
        {
          CLog::Log(LOGWARNING, "%s: Failed to link movie %s to show %s",
                    "CVideoDatabase::UpdateDetailsForMovie", details.m_strTitle.c_str(),
                    name.c_str());
          continue;
        }
        LinkMovieToTvshow(idMovie, shows[0]->GetVideoInfoTag()->m_iDbId, false);
      }
    }

    std::string sql = "UPDATE movie SET " +
                      BuildColumnValues(details, static_cast<int>(VideoColumns::Movie.size()),
                                        VideoColumns::Movie.data());
    if (idSet > 0)
      sql += PrepareSQL(", idSet = %i", idSet);
    else if (idSet < 0)
      sql += ", idSet = NULL";
    sql += UserRatingAssignment(details.m_iUserRating);
    sql += PrepareSQL(" where idMovie=%i", idMovie);
    m_dataset->Exec(sql);
    if (!CommitTransaction())
      return -1;
    CLog::Log(LOGDEBUG, "%s: Finished updates for movie %i",
              "CVideoDatabase::UpdateDetailsForMovie", idMovie);
    return idMovie;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s (%i) failed", "CVideoDatabase::UpdateDetailsForMovie", idMovie);
  }
  RollbackTransaction();
  return -1;
}

int CVideoDatabase::SetDetailsForMovieSet(const CVideoInfoTag& details,
                                          const std::map<std::string, std::string>& artwork,
                                          int idSet)
{
  return Retried("CVideoDatabase::SetDetailsForMovieSet",
                 [&] { return StoreMovieSet(details, artwork, idSet); });
}

// Stores title, overview and art of a set. A negative id adds the set first, a given id renames
// the existing one. An empty title is refused before a transaction starts.
int CVideoDatabase::StoreMovieSet(const CVideoInfoTag& details,
                                  const std::map<std::string, std::string>& artwork, int idSet)
{
  if (details.m_strTitle.empty())
    return -1;
  try
  {
    if (!IsOpen())
      return -1;
    BeginTransaction();
    if (idSet < 0)
    {
      idSet = AddSet(details.m_strTitle, details.m_strPlot);
      if (idSet < 0)
      {
        RollbackTransaction();
        return -1;
      }
    }
    // Replaces art the set already has, unlike GiveSetArtOnce, because here the set itself is
    // being edited.
    SetArtForItem(idSet, "set", artwork);
    m_dataset->Exec(PrepareSQL("UPDATE sets SET strSet='%s', strOverview='%s' WHERE idSet=%i",
                               details.m_strTitle.c_str(), details.m_strPlot.c_str(), idSet));
    if (!CommitTransaction())
      return -1;
    return idSet;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s (%i) failed", "CVideoDatabase::SetDetailsForMovieSet", idSet);
  }
  RollbackTransaction();
  return -1;
}
