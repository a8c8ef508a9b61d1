// Bookmarks of video files, the episodes of one file, stream details and
// item paths by id.
#include "core/Log.h"
#include "database/Dataset.h"
#include "filesystem/protocols/StackDirectory.h"
#include "items/FileItem.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "video/database/VideoDatabase.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Used for the paths written to the log, since a URL can carry a user name and password.
std::string Redacted(const std::string& path)
{
  return CURL::GetRedacted(path);
}

// The first member alone decides for the whole stack; the others aren't looked at.
bool IsDiscImageStack(const std::string& path)
{
  if (!PathUtils::IsStack(path))
    return false;
  return CFileItem(XFILE::CStackDirectory::GetFirstStackedFile(path), false).IsDiscImage();
}

} // namespace

// Fills bookmarks in order of time for a single file. For a stack of disc images it calls itself
// once per member, as the bookmarks are looked up under each member's own file id, and part tells
// the caller which member a bookmark belongs to. Failures are logged and not reported, so the list
// may then be incomplete.
void CVideoDatabase::GetBookMarksForFile(const std::string& path, std::vector<CBookmark>& bookmarks,
                                         int type, bool append, int part)
{
  try
  {
    if (IsDiscImageStack(path))
    {
      std::vector<std::string> members;
      XFILE::CStackDirectory::GetPaths(path, members);
      if (!append)
        bookmarks.clear();
      // Goes from the last member to the first, with parts counted from 1: three members are read
      // as parts 3, 2, 1. The bookmarks of the highest part therefore lead the list, which
      // GetResumeBookMark relies on when it takes the front one. Append is true here because the
      // list was already cleared once above; clearing in each call would keep only the last member
      // read.
      for (int i = static_cast<int>(members.size()) - 1; i >= 0; --i)
        GetBookMarksForFile(members[static_cast<size_t>(i)], bookmarks, type, true, i + 1);
      return;
    }
    // An unknown file returns before the clear below, so the list keeps whatever the caller passed
    // in, even when append is false.
    const int idFile = GetFileId(path);
    if (idFile < 0)
      return;
    if (!append)
      bookmarks.clear();
    if (!IsOpenWithSecond())
      return;
    m_dataset->Query(PrepareSQL(
        "select * from bookmark where idFile=%i and type=%i order by timeInSeconds", idFile, type));
    while (!m_dataset->IsEof())
    {
      CBookmark bookmark;
      bookmark.timeInSeconds = m_dataset->FieldValueByName("timeInSeconds").GetAsDouble();
      bookmark.totalTimeInSeconds = m_dataset->FieldValueByName("totalTimeInSeconds").GetAsDouble();
      bookmark.thumbNailImage = m_dataset->FieldValueByName("thumbNailImage").GetAsString();
      bookmark.playerState = m_dataset->FieldValueByName("playerState").GetAsString();
      bookmark.player = m_dataset->FieldValueByName("player").GetAsString();
      bookmark.part = part;
      bookmark.type = type;
      if (type == CBookmark::EPISODE)
      {
        // Finds the episode that points at this bookmark: the numbers are column indexes, so 17
        // becomes c17, which holds the bookmark id, while c13 gives the episode number and c12 the
        // season. It has to run on m_insertDataset, because m_dataset is still in the middle of
        // the outer loop. When no episode points here, both fields keep the values CBookmark
        // starts with.
        m_insertDataset->Query(
            PrepareSQL("select c%02d, c%02d from episode where c%02d=%i order by c%02d, c%02d", 13,
                       12, 17, m_dataset->FieldValueByName("idBookmark").GetAsInt(), 15, 16));
        if (!m_insertDataset->IsEof())
        {
          bookmark.episode = m_insertDataset->FieldValueByIndex(0).GetAsInt();
          bookmark.season = m_insertDataset->FieldValueByIndex(1).GetAsInt();
        }
        m_insertDataset->Close();
      }
      bookmarks.push_back(bookmark);
      m_dataset->Next();
    }
    m_dataset->Close();
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s (%s) failed", "CVideoDatabase::GetBookMarksForFile",
              Redacted(path).c_str());
  }
}

// Leaves bookmark untouched when it returns false. For a stack of disc images the result comes
// from the highest part that has a resume bookmark.
bool CVideoDatabase::GetResumeBookMark(const std::string& path, CBookmark& bookmark)
{
  std::vector<CBookmark> bookmarks;
  GetBookMarksForFile(path, bookmarks, CBookmark::RESUME);
  if (bookmarks.empty())
    return false;
  bookmark = bookmarks.front();
  return true;
}

// Updates a matching bookmark in place or inserts a new one, depending on the type. A file has one
// resume point, so any existing one is overwritten. A standard bookmark matches on the same player
// state and a time within half a second: one at 100.0 replaces a stored one from 99.5 to 100.5. An
// episode bookmark is never looked up and always becomes a new row.
void CVideoDatabase::AddBookMarkToFile(const std::string& path, const CBookmark& bookmark, int type)
{
  try
  {
    const int idFile = AddFile(path);
    if (idFile < 0 || !IsOpen())
      return;
    std::string sql;
    if (type == CBookmark::RESUME)
      sql = PrepareSQL("select idBookmark from bookmark where idFile=%i and type=1", idFile);
    else if (type == CBookmark::STANDARD)
      sql = PrepareSQL("select idBookmark from bookmark where idFile=%i and type=%i and "
                       "(timeInSeconds between %f and %f) and playerState='%s'",
                       idFile, type, bookmark.timeInSeconds - 0.5, bookmark.timeInSeconds + 0.5,
                       bookmark.playerState.c_str());
    // Stays -1 when nothing matches, which selects the insert further down. Episode bookmarks skip
    // the lookup and so take that path every time.
    int idBookmark = -1;
    if (type != CBookmark::EPISODE)
    {
      // An unknown type leaves the statement empty, which the dataset refuses.
      m_dataset->Query(sql);
      if (m_dataset->GetRowCount() > 0)
        idBookmark = m_dataset->FieldValueByName("idBookmark").GetAsInt();
      m_dataset->Close();
    }
    // The update keeps the row's id, file and type, so anything that refers to the bookmark by id
    // remains valid.
    if (idBookmark >= 0)
      sql = PrepareSQL("update bookmark set timeInSeconds = %f, totalTimeInSeconds = %f, "
                       "thumbNailImage = '%s', player = '%s', playerState = '%s' where "
                       "idBookmark = %i",
                       bookmark.timeInSeconds, bookmark.totalTimeInSeconds,
                       bookmark.thumbNailImage.c_str(), bookmark.player.c_str(),
                       bookmark.playerState.c_str(), idBookmark);
    else
      sql = PrepareSQL("insert into bookmark (idBookmark, idFile, timeInSeconds, "
                       "totalTimeInSeconds, thumbNailImage, player, playerState, type) "
                       "values(NULL,%i,%f,%f,'%s','%s','%s', %i)",
                       idFile, bookmark.timeInSeconds, bookmark.totalTimeInSeconds,
                       bookmark.thumbNailImage.c_str(), bookmark.player.c_str(),
                       bookmark.playerState.c_str(), type);
    m_dataset->Exec(sql);
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s (%s) failed", "CVideoDatabase::AddBookMarkToFile",
              Redacted(path).c_str());
  }
}

// Removes at most one bookmark, the first that agrees in type, player and player state and lies
// within half a second of the given time. The tolerance is the one AddBookMarkToFile uses, and it
// spares an exact comparison of floating-point times.
void CVideoDatabase::ClearBookMarkOfFile(const std::string& path, const CBookmark& bookmark,
                                         int type)
{
  try
  {
    const int idFile = GetFileId(path);
    if (idFile < 0 || !IsOpen())
      return;
    // Compared whole: a player state is opaque text, and a "%" or "_" in
    // it must not make it match another bookmark.
    m_dataset->Query(PrepareSQL("select idBookmark from bookmark where idFile=%i and type=%i and "
                                "playerState = '%s' and player = '%s' and (timeInSeconds between "
                                "%f and %f)",
                                idFile, type, bookmark.playerState.c_str(), bookmark.player.c_str(),
                                bookmark.timeInSeconds - 0.5, bookmark.timeInSeconds + 0.5));
    if (m_dataset->GetRowCount() > 0)
    {
      // The id must be read before Close, as the row is gone afterwards and the same dataset then
      // runs the delete.
      const int idBookmark = m_dataset->FieldValueByName("idBookmark").GetAsInt();
      m_dataset->Close();
      m_dataset->Exec(PrepareSQL("delete from bookmark where idBookmark=%i", idBookmark));
      // Episodes refer to their bookmark through c17; -1 marks none. Without this reset the
      // episode would go on pointing at a deleted row.
      if (type == CBookmark::EPISODE)
        m_dataset->Exec(PrepareSQL("update episode set c%02d=-1 where idFile=%i and c%02d=%i", 17,
                                   idFile, 17, idBookmark));
    }
    m_dataset->Close();
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s (%s) failed", "CVideoDatabase::ClearBookMarkOfFile",
              Redacted(path).c_str());
  }
}

// Works on the file id directly and removes every bookmark of the given type. For the episode type
// it also resets c17 of all episodes in the file, as a file may hold several.
void CVideoDatabase::ClearBookMarksOfFile(int idFile, int type)
{
  if (idFile < 0)
    return;
  try
  {
    if (!IsOpen())
      return;
    m_dataset->Exec(PrepareSQL("delete from bookmark where idFile=%i and type=%i", idFile, type));
    if (type == CBookmark::EPISODE)
      m_dataset->Exec(PrepareSQL("update episode set c%02d=-1 where idFile=%i", 17, idFile));
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s (%d) failed", "CVideoDatabase::ClearBookMarksOfFile", idFile);
  }
}

// Follows the episode's c17 to its bookmark. An episode whose c17 is -1 joins no row, so the
// result is false and bookmark is left as it was. The part, season and episode fields aren't
// filled here.
bool CVideoDatabase::GetBookMarkForEpisode(const CVideoInfoTag& tag, CBookmark& bookmark)
{
  try
  {
    if (!IsOpen())
      return false;
    m_dataset->Query(PrepareSQL("select bookmark.* from bookmark join episode on "
                                "episode.c%02d=bookmark.idBookmark where episode.idEpisode=%i",
                                17, tag.m_iDbId));
    if (m_dataset->IsEof())
    {
      m_dataset->Close();
      return false;
    }
    bookmark.timeInSeconds = m_dataset->FieldValueByName("timeInSeconds").GetAsDouble();
    bookmark.totalTimeInSeconds = m_dataset->FieldValueByName("totalTimeInSeconds").GetAsDouble();
    bookmark.thumbNailImage = m_dataset->FieldValueByName("thumbNailImage").GetAsString();
    bookmark.playerState = m_dataset->FieldValueByName("playerState").GetAsString();
    bookmark.player = m_dataset->FieldValueByName("player").GetAsString();
    bookmark.type = m_dataset->FieldValueByName("type").GetAsInt();
    m_dataset->Close();
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed", "CVideoDatabase::GetBookMarkForEpisode");
  }
  return false;
}

// Replaces the bookmark of an episode in three steps that depend on their order: delete the old
// row, insert the new one, then store its id in c17. The episode is found by season (c12), number
// (c13) and file, and the tag's own database id serves only the log.
void CVideoDatabase::AddBookMarkForEpisode(const CVideoInfoTag& tag, const CBookmark& bookmark)
{
  try
  {
    if (!IsOpen())
      return;
    const int idFile = GetFileId(tag.m_strFileNameAndPath);
    // Must come first: the old bookmark can be found only while c17 still holds its id.
    m_dataset->Exec(PrepareSQL("delete from bookmark where idBookmark in (select c%02d from "
                               "episode where c%02d=%i and c%02d=%i and idFile=%i)",
                               17, 12, tag.GetSeason(), 13, tag.GetEpisode(), idFile));
    AddBookMarkToFile(tag.m_strFileNameAndPath, bookmark, CBookmark::EPISODE);
    // Read straight after the insert, on the dataset that ran it. Another insert on m_dataset in
    // between would give the id of the wrong row.
    const int idBookmark = static_cast<int>(m_dataset->GetInsertId());
    m_dataset->Exec(PrepareSQL("update episode set c%02d=%i where c%02d=%i and c%02d=%i and "
                               "idFile=%i",
                               17, idBookmark, 12, tag.GetSeason(), 13, tag.GetEpisode(), idFile));
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s (%i) failed", "CVideoDatabase::AddBookMarkForEpisode", tag.m_iDbId);
  }
}

void CVideoDatabase::DeleteBookMarkForEpisode(const CVideoInfoTag& tag)
{
  try
  {
    if (!IsOpen())
      return;
    // The delete looks up the bookmark through c17, so it has to precede the reset to -1; in the
    // other order it would find nothing and leave the bookmark row behind.
    m_dataset->Exec(PrepareSQL("delete from bookmark where idBookmark in (select c%02d from "
                               "episode where idEpisode=%i)",
                               17, tag.m_iDbId));
    m_dataset->Exec(PrepareSQL("update episode set c%02d=-1 where idEpisode=%i", 17, tag.m_iDbId));
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s (%i) failed", "CVideoDatabase::DeleteBookMarkForEpisode", tag.m_iDbId);
  }
}

// Appends one tag per episode stored in the file, ordered by c15 and then c16, without clearing
// the list first.
void CVideoDatabase::GetEpisodesByFile(const std::string& path,
                                       std::vector<CVideoInfoTag>& episodes)
{
  try
  {
    if (!IsOpen())
      return;
    m_dataset->Query(
        PrepareSQL("select * from episode_view where idFile=%i order by c%02d, c%02d asc",
                   GetFileId(path), 15, 16));
    while (!m_dataset->IsEof())
    {
      episodes.push_back(GetDetailsForEpisode(*m_dataset, false));
      m_dataset->Next();
    }
    m_dataset->Close();
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s (%s) failed", "CVideoDatabase::GetEpisodesByFile",
              Redacted(path).c_str());
  }
}

// Replaces the stream rows of a file and brings the stored length of its library items into line,
// all in one transaction. The caller passes newFile as true only when the file has no stream rows
// yet, since that skips the delete and old rows would otherwise remain beside the new ones.
void CVideoDatabase::SetStreamDetailsForFileId(const CStreamDetails& details, int idFile,
                                               bool newFile)
{
  if (idFile < 0)
    return;
  try
  {
    if (!IsOpen())
      return;
    BeginTransaction();
    if (!newFile)
      m_dataset->Exec(PrepareSQL("DELETE FROM streamdetails WHERE idFile = %i", idFile));
    // Streams are numbered from 1, so the loops run up to and including the count. Each kind fills
    // its own columns and is told apart by iStreamType.
    for (int k = 1; k <= details.GetVideoStreamCount(); ++k)
      m_dataset->Exec(PrepareSQL(
          "INSERT INTO streamdetails (idFile, iStreamType, strVideoCodec, fVideoAspect, "
          "iVideoWidth, iVideoHeight, iVideoDuration, strStereoMode) VALUES "
          "(%i,%i,'%s',%f,%i,%i,%i,'%s')",
          idFile, static_cast<int>(CStreamDetail::VIDEO), details.GetVideoCodec(k).c_str(),
          static_cast<double>(details.GetVideoAspect(k)), details.GetVideoWidth(k),
          details.GetVideoHeight(k), details.GetVideoDuration(k),
          details.GetStereoMode(k).c_str()));
    for (int k = 1; k <= details.GetAudioStreamCount(); ++k)
      m_dataset->Exec(PrepareSQL("INSERT INTO streamdetails (idFile, iStreamType, strAudioCodec, "
                                 "iAudioChannels, strAudioLanguage) VALUES (%i,%i,'%s',%i,'%s')",
                                 idFile, static_cast<int>(CStreamDetail::AUDIO),
                                 details.GetAudioCodec(k).c_str(), details.GetAudioChannels(k),
                                 details.GetAudioLanguage(k).c_str()));
    for (int k = 1; k <= details.GetSubtitleStreamCount(); ++k)
      m_dataset->Exec(PrepareSQL("INSERT INTO streamdetails (idFile, iStreamType, "
                                 "strSubtitleLanguage) VALUES (%i,%i,'%s')",
                                 idFile, static_cast<int>(CStreamDetail::SUBTITLE),
                                 details.GetSubtitleLanguage(k).c_str()));
    const int duration = details.GetVideoDuration(0);
    // Without a known duration the lengths already stored are left alone.
    if (duration > 0)
    {
      // The stored length becomes the one a tag with these streams tells
      // (CVideoInfoTag::GetDuration): the file's, unless it is well short
      // of a length set before (an NFO's runtime); so a listing, which
      // reads no streams, says what the item's information says.
      const struct
      {
        const char* table;
        const char* key;
        // Index of the column that holds the length, which differs by table: c11 for movie, c09
        // for episode and c04 for musicvideo.
        int column;
      } durationColumns[] = {
          {"movie", "idMovie", 11}, {"episode", "idEpisode", 9}, {"musicvideo", "idMVideo", 4}};
      // A dataset of its own for the reads, freed on every way out of the block, including an
      // exception. If none could be made, the lengths are skipped but the stream rows are still
      // committed.
      const std::unique_ptr<dbiplus::Dataset> items(m_connection->CreateDataset());
      for (const auto& [table, key, column] : durationColumns)
      {
        if (!items)
          break;
        // Ids are gathered first and updated after the read is closed, so the table isn't changed
        // while its rows are being stepped through.
        std::vector<int> outdated;
        items->Query(
            PrepareSQL("select %s, c%02d from %s where idFile=%d", key, column, table, idFile));
        for (; !items->IsEof(); items->Next())
        {
          // The column is read as text; an empty or non-numeric value gives 0, and any positive
          // duration then replaces it.
          const int stored = std::atoi(items->FieldValueByIndex(1).GetAsString().c_str());
          // With 6000 stored the limit is 3600: a duration of 3000 leaves the row alone, while
          // 5400 or anything longer than 6000 replaces it. An equal value is skipped to save a
          // needless write.
          if (stored != duration && static_cast<double>(duration) > 0.6 * stored)
            outdated.push_back(items->FieldValueByIndex(0).GetAsInt());
        }
        items->Close();
        for (int id : outdated)
          m_dataset->Exec(
              PrepareSQL("update %s set c%02d=%d where %s=%d", table, column, duration, key, id));
      }
    }
    CommitTransaction();
  }
  catch (...)
  {
    // Undoes the delete as well, so after a failure the file has its earlier stream rows again
    // instead of a partial set.
    RollbackTransaction();
    CLog::Log(LOGERROR, "%s (%i) failed", "CVideoDatabase::SetStreamDetailsForFileId", idFile);
  }
}

void CVideoDatabase::SetStreamDetailsForFile(const CStreamDetails& details, const std::string& path)
{
  const int idFile = AddFile(path);
  if (idFile >= 0)
    SetStreamDetailsForFileId(details, idFile);
}

// Looks up the path of a library item, with contentType choosing the table: 1 movie, 2 show, 3
// musicvideo, 4 episode. There is no return value, and path stays unchanged for a negative id, a
// failed query or an id without a row, so a caller should pass in an empty string to notice these.
void CVideoDatabase::GetFilePathById(int id, std::string& path, int contentType)
{
  if (id < 0)
    return;
  try
  {
    if (!IsOpen())
      return;
    std::string sql;
    switch (contentType)
    {
      case 1:
        sql = PrepareSQL("SELECT path.strPath, files.strFileName FROM path INNER JOIN files ON "
                         "path.idPath=files.idPath INNER JOIN movie ON files.idFile=movie.idFile "
                         "WHERE movie.idMovie=%i ORDER BY strFilename",
                         id);
        break;
      case 2:
        // A show is linked to folders, not files, so no file name is selected. It may have several
        // linked paths; the first row returned is used.
        sql = PrepareSQL("SELECT path.strPath FROM path INNER JOIN tvshowlinkpath ON "
                         "path.idPath=tvshowlinkpath.idPath WHERE tvshowlinkpath.idShow=%i",
                         id);
        break;
      case 3:
        sql = PrepareSQL("SELECT path.strPath, files.strFileName FROM path INNER JOIN files ON "
                         "path.idPath=files.idPath INNER JOIN musicvideo ON "
                         "files.idFile=musicvideo.idFile WHERE musicvideo.idMVideo=%i ORDER BY "
                         "strFilename",
                         id);
        break;
      case 4:
        sql = PrepareSQL("SELECT path.strPath, files.strFileName FROM path INNER JOIN files ON "
                         "path.idPath=files.idPath INNER JOIN episode ON "
                         "files.idFile=episode.idFile WHERE episode.idEpisode=%i ORDER BY "
                         "strFilename",
                         id);
        break;
      default:
        break;
    }
    m_dataset->Query(sql);
    if (!m_dataset->IsEof())
    {
      // A show's folder is the whole answer, while the other types join folder and file name into
      // one path.
      if (contentType == 2)
        path = m_dataset->FieldValueByName("path.strPath").GetAsString();
      else
        path = BuildFilePath(m_dataset->FieldValueByName("path.strPath").GetAsString(),
                             m_dataset->FieldValueByName("files.strFilename").GetAsString());
    }
    m_dataset->Close();
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed", "CVideoDatabase::GetFilePathById");
  }
}
