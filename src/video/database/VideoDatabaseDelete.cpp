// Library items removed, and the announcements and path hashes that tell
// the rest of the program about it.
#include "commands/AnnouncementManager.h"
#include "core/Log.h"
#include "core/Variant.h"
#include "database/Dataset.h"
#include "items/DatabaseUtils.h"
#include "paths/PathUtils.h"
#include "video/database/VideoDatabase.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

// Deletes single library items, sets and tag links, and writes single columns, while keeping path
// hashes and listeners in step with the changes. The delete methods for movies, music videos and
// episodes first clear the hash of the item's folder through InvalidateFolderOfFile and
// InvalidatePathHash, because the lookup needs the row that is about to go. Announcements are
// handed to AfterCommit with their data already built. The SetSingleValue overloads form a chain
// from a field, to a column number, to a checked table and column name, and the last one runs the
// UPDATE.
int CVideoDatabase::GetSingleId(const std::string& query)
{
  const std::string value = GetSingleValue(query);
  // No result, text that is not a number, and ids below 1 all become -1: "12" gives 12, while "0"
  // and "abc" give -1.
  if (value.empty())
    return -1;
  const int id = static_cast<int>(std::strtol(value.c_str(), nullptr, 10));
  return id > 0 ? id : -1;
}

// The data is captured by value, since the callback may run after this method has returned. The
// "transaction" key is present only when the flag is set; otherwise it is left out, not sent as
// false.
void CVideoDatabase::AnnounceRemove(const std::string& mediaType, int id, bool transaction)
{
  CVariant data;
  data["type"] = mediaType;
  data["id"] = static_cast<int64_t>(id);
  if (transaction)
    data["transaction"] = true;
  AfterCommit([data] {
    ANNOUNCEMENT::CAnnouncementManager::GetInstance().Announce(ANNOUNCEMENT::VideoLibrary, "vrin",
                                                               "OnRemove", data);
  });
}

void CVideoDatabase::AnnounceUpdate(const std::string& mediaType, int id)
{
  CVariant data;
  data["type"] = mediaType;
  data["id"] = static_cast<int64_t>(id);
  AfterCommit([data] {
    ANNOUNCEMENT::CAnnouncementManager::GetInstance().Announce(ANNOUNCEMENT::VideoLibrary, "vrin",
                                                               "OnUpdate", data);
  });
}

// Clears the folder's stored hash and, where items are organised by parent folder, the parent's
// too. The parent is included for TV show content, and for movies only when the scraper was not
// found directly on this path and parentNameRoot is set. Without a scraper only the folder itself
// is touched.
void CVideoDatabase::InvalidatePathHash(const std::string& path)
{
  ScanSettings settings;
  bool foundDirectly = false;
  const PathScraperPtr scraper = GetScraperForPath(path, settings, foundDirectly);
  SetPathHash(path, "");
  if (!scraper)
    return;
  if (scraper->content == ScraperContentTvShows ||
      (scraper->content == ScraperContentMovies && !foundDirectly && settings.parentNameRoot))
    SetPathHash(PathUtils::GetParentPath(path), "");
}

// Goes from a file id to its folder. When no folder is found, for instance because the item had no
// file, nothing is changed.
void CVideoDatabase::InvalidateFolderOfFile(int idFile)
{
  const std::string folder = GetSingleValue(PrepareSQL(
      "SELECT strPath FROM path JOIN files ON files.idPath=path.idPath WHERE files.idFile=%i",
      idFile));
  if (!folder.empty())
    InvalidatePathHash(folder);
}

// With keepId set, the row, the folder's hash and the listeners are all left alone. A negative id
// is ignored.
void CVideoDatabase::DeleteMovie(int idMovie, bool keepId)
{
  if (idMovie < 0 || !IsOpen())
    return;
  try
  {
    BeginTransaction();
    if (!keepId)
    {
      // Has to precede the delete: the file id is read from the movie row itself.
      InvalidateFolderOfFile(
          GetSingleId(PrepareSQL("SELECT idFile FROM movie WHERE idMovie=%i", idMovie)));
      m_dataset->Exec(PrepareSQL("delete from movie where idMovie=%i", idMovie));
    }
    // Listeners are told only when the commit reports success.
    if (CommitTransaction() && !keepId)
      AnnounceRemove("movie", idMovie);
    return;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed", "CVideoDatabase::DeleteMovie");
  }
  // Reached only from the catch block, since the try block ends in a return.
  RollbackTransaction();
}

// Follows the same steps as DeleteMovie, on the musicvideo table: folder hash first, then the row,
// then the announcement after a successful commit.
void CVideoDatabase::DeleteMusicVideo(int idMVideo, bool keepId)
{
  if (idMVideo < 0 || !IsOpen())
    return;
  try
  {
    BeginTransaction();
    if (!keepId)
    {
      InvalidateFolderOfFile(
          GetSingleId(PrepareSQL("SELECT idFile FROM musicvideo WHERE idMVideo=%i", idMVideo)));
      m_dataset->Exec(PrepareSQL("delete from musicvideo where idMVideo=%i", idMVideo));
    }
    if (CommitTransaction() && !keepId)
      AnnounceRemove("musicvideo", idMVideo);
    return;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed", "CVideoDatabase::DeleteMusicVideo");
  }
  RollbackTransaction();
}

// Opens no transaction and sends no announcement, leaving both to the caller. Exceptions are
// logged and turned into false, so DeleteTvShow can carry on with the next episode.
bool CVideoDatabase::DeleteEpisodeRow(int idEpisode)
{
  try
  {
    InvalidateFolderOfFile(
        GetSingleId(PrepareSQL("SELECT idFile FROM episode WHERE idEpisode=%i", idEpisode)));
    m_dataset->Exec(PrepareSQL("delete from episode where idEpisode=%i", idEpisode));
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s (%d) failed", "CVideoDatabase::DeleteEpisode", idEpisode);
  }
  return false;
}

// With keepId set this returns before doing anything. DeleteTvShow uses DeleteEpisodeRow instead,
// so that it can hold back its announcements until the whole show is committed.
void CVideoDatabase::DeleteEpisode(int idEpisode, bool keepId)
{
  if (keepId || idEpisode < 0 || !IsOpen())
    return;
  AnnounceRemove("episode", idEpisode);
  DeleteEpisodeRow(idEpisode);
}

void CVideoDatabase::DeleteTvShow(int idShow)
{
  if (idShow < 0 || !IsOpenWithSecond())
    return;
  try
  {
    BeginTransaction();
    // Collected first, while the show still has its rows; the folders' hashes are cleared at the
    // end. Being a set, it handles each folder once.
    std::set<int> paths;
    GetPathsForTvShow(idShow, paths);

    std::vector<int> episodes;
    // The episode list is read through the second dataset because DeleteEpisodeRow runs its
    // deletes on m_dataset, which would disturb a result being walked there.
    m_insertDataset->Query(
        PrepareSQL("SELECT episode.idEpisode FROM episode WHERE episode.idShow=%i", idShow));
    while (!m_insertDataset->IsEof())
    {
      const int idEpisode = m_insertDataset->FieldValueByIndex(0).GetAsInt();
      // Only episodes that were really deleted are remembered for the announcements.
      if (DeleteEpisodeRow(idEpisode))
        episodes.push_back(idEpisode);
      m_insertDataset->Next();
    }
    m_insertDataset->Close();

    DeleteDetailsForTvShow(idShow);
    m_dataset->Exec(PrepareSQL("delete from seasons where idShow=%i", idShow));
    m_dataset->Exec(PrepareSQL("delete from tvshow where idShow=%i", idShow));
    for (int idPath : paths)
    {
      // A path id without a row yields an empty string and is skipped.
      const std::string folder = GetSingleValue(
          PrepareSQL("SELECT strPath FROM path WHERE idPath=%i", idPath));
      if (!folder.empty())
        InvalidatePathHash(folder);
    }
    // Sent only after the commit: a rollback would otherwise undo deletes
    // that listeners were already told of.
    if (!CommitTransaction())
      return;
    for (int idEpisode : episodes)
      AnnounceRemove("episode", idEpisode);
    AnnounceRemove("tvshow", idShow);
    return;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s (%d) failed", "CVideoDatabase::DeleteTvShow", idShow);
  }
  RollbackTransaction();
}

// The movies stay in the library; they only lose their link to the set.
void CVideoDatabase::DeleteSet(int idSet)
{
  try
  {
    if (!IsOpen())
      return;
    m_dataset->Exec(PrepareSQL("delete from sets where idSet = %i", idSet));
    m_dataset->Exec(PrepareSQL("update movie set idSet = null where idSet = %i", idSet));
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s (%i) failed", "CVideoDatabase::DeleteSet", idSet);
  }
}

// Removes the tag's links for one kind of item: 1 for movies, 2 for shows, 3 for music videos. Any
// other value changes nothing. The links of other kinds and the tag row itself remain.
void CVideoDatabase::DeleteTag(int idTag, int contentType)
{
  try
  {
    if (!IsOpen())
      return;
    std::string mediaType;
    if (contentType == 1)
      mediaType = "movie";
    else if (contentType == 2)
      mediaType = "tvshow";
    else if (contentType == 3)
      mediaType = "musicvideo";
    else
      return;
    m_dataset->Exec(PrepareSQL("DELETE FROM tag_link WHERE tag_id = %i AND media_type = '%s'",
                               idTag, mediaType.c_str()));
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s (%i) failed", "CVideoDatabase::DeleteTag", idTag);
  }
}

// A negative idSet takes the movie out of its set by storing null; zero and above are written as
// the set id.
void CVideoDatabase::AssignMovieToSet(int idMovie, int idSet)
{
  if (idSet >= 0)
    ExecuteQuery(PrepareSQL("update movie set idSet = %i where idMovie = %i", idSet, idMovie));
  else
    ExecuteQuery(PrepareSQL("update movie set idSet = null where idMovie = %i", idMovie));
}

namespace
{

struct ContentTable
{
  const char* table;
  const char* idColumn;
};

// Content 1 to 4; none for any other kind.
const ContentTable* TableOfContent(int contentType)
{
  // The position matters: content type n is found at index n - 1, so type 4 gives the episode
  // entry. Reordering the entries would send updates to the wrong table.
  static const ContentTable tables[] = {{"movie", "idMovie"},
                                        {"tvshow", "idShow"},
                                        {"musicvideo", "idMVideo"},
                                        {"episode", "idEpisode"}};
  if (contentType < 1 || contentType > 4)
    return nullptr;
  return &tables[contentType - 1];
}

// Names reach the statement as identifiers, which quoting cannot guard.
bool IsIdentifier(const std::string& name)
{
  // Accepts letters, digits and underscores with no digit in front: "c07" passes, while "7c", "a
  // b" and an empty name do not. The casts are needed because the character functions are
  // undefined for negative char values.
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0])))
    return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  });
}

} // namespace

// Both names must pass IsIdentifier, while the value is put in quotes by PrepareSQL. An empty
// conditionColumn is allowed and means no WHERE clause, so the column is then set in every row of
// the table.
bool CVideoDatabase::SetSingleValue(const std::string& table, const std::string& column,
                                    const std::string& value, const std::string& conditionColumn,
                                    unsigned int conditionValue)
{
  if (!IsIdentifier(table) || !IsIdentifier(column) || !IsOpen())
    return false;
  if (!conditionColumn.empty() && !IsIdentifier(conditionColumn))
    return false;
  // Declared outside the try block so the handler can log the statement as far as it was built.
  std::string sql;
  try
  {
    sql = PrepareSQL("UPDATE %s SET %s='%s'", table.c_str(), column.c_str(), value.c_str());
    if (!conditionColumn.empty())
      sql += PrepareSQL(" WHERE %s=%u", conditionColumn.c_str(), conditionValue);
    return m_dataset->Exec(sql) == 0;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s (%s) failed", "CVideoDatabase::SetSingleValue", sql.c_str());
  }
  return false;
}

bool CVideoDatabase::SetSingleValue(int contentType, int id, int column, const std::string& value)
{
  // Table and column names come from the fixed table and a number only.
  const ContentTable* content = TableOfContent(contentType);
  if (content == nullptr || column < 0)
    return false;
  // Content type 1 with column 7 becomes an update of movie.c07 for the row whose idMovie equals
  // id.
  return SetSingleValue(content->table, PrepareSQL("c%02u", static_cast<unsigned int>(column)),
                        value, content->idColumn, static_cast<unsigned int>(id));
}

bool CVideoDatabase::SetSingleValue(int contentType, int id, Field field, const std::string& value)
{
  const MediaType mediaType = DatabaseUtils::MediaTypeFromVideoContentType(contentType);
  if (mediaType.empty() || field == FieldNone)
    return false;
  // Only a generic column: a named one's index is its place in the view
  // row, which would name another cNN ("idMovie" would overwrite c00).
  const std::string name = DatabaseUtils::GetField(field, mediaType);
  // Cuts off a table prefix: "movie.c05" becomes "c05", and a name without a dot is used whole.
  // Only "c" followed by two digits then passes.
  const size_t dot = name.rfind('.');
  const std::string column = dot == std::string::npos ? name : name.substr(dot + 1);
  if (column.size() != 3 || column[0] != 'c' ||
      !std::isdigit(static_cast<unsigned char>(column[1])) ||
      !std::isdigit(static_cast<unsigned char>(column[2])))
    return false;
  const int index = DatabaseUtils::GetFieldIndex(field, mediaType, false);
  if (index < 0)
    return false;
  return SetSingleValue(contentType, id, index, value);
}

// Returns false when the database is not open, the media type is empty or the update throws.
bool CVideoDatabase::SetVideoUserRating(int id, int rating, const std::string& mediaType)
{
  if (!IsOpen() || mediaType.empty())
    return false;
  try
  {
    // Table and column names come from these fixed texts; mediaType only selects one and does not
    // enter the statement.
    const char* format = nullptr;
    if (mediaType == "movie")
      format = "UPDATE movie SET userrating=%i WHERE idMovie = %i";
    else if (mediaType == "episode")
      format = "UPDATE episode SET userrating=%i WHERE idEpisode = %i";
    else if (mediaType == "musicvideo")
      format = "UPDATE musicvideo SET userrating=%i WHERE idMVideo = %i";
    else if (mediaType == "tvshow")
      format = "UPDATE tvshow SET userrating=%i WHERE idShow = %i";
    if (format != nullptr)
      m_dataset->Exec(PrepareSQL(format, rating, id));
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s (%i, %s, %i) failed", "CVideoDatabase::SetVideoUserRating", id,
              mediaType.c_str(), rating);
  }
  return false;
}
