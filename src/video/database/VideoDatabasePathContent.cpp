/*
 * Maintains what the video library stores for source folders: it clears or assigns their scraper
 * settings, answers questions from those settings, and copies play state and edited titles or
 * artwork between the database and items. Multi-path sources are split into their members and
 * handled through recursion. The folder methods work on rows of the path table, while the title
 * and fanart methods write one value of a library entry and then announce the change. Queries
 * share the class's datasets, so a result must be read out before other work reuses the same one.
 * Exceptions end in a log entry, and the methods with a result then return false.
 */
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "database/Dataset.h"
#include "filesystem/protocols/MultiPathDirectory.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "jobs/ProgressJob.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "video/database/VideoDatabase.h"

#include <utility>
#include <vector>

// Walks the folders GetSubPaths gives for the path, deletes the library entries found in them and
// blanks the scraper columns of their path rows. A null progress runs the same work without a
// dialog. An exception ends the walk at the current folder, and the remaining folders are not
// visited.
void CVideoDatabase::RemoveContentForPath(const std::string& path, IProgressDialog* progress)
{
  if (PathUtils::IsMultiPath(path))
  {
    std::vector<std::string> paths;
    XFILE::CMultiPathDirectory::GetPaths(path, paths);
    for (const std::string& member : paths)
      RemoveContentForPath(member, progress);
  }
  // Two datasets are needed: the second one reads names and updates path rows here, while the
  // deletes use the main one. Returning at this point is also before the dialog is opened, so
  // there is nothing to close.
  if (!IsOpenWithSecond())
    return;
  m_inherited.clear();

  try
  {
    if (progress != nullptr)
    {
      const auto strings = GetServices<LocalizedStringServices>();
      progress->SetHeading(strings->getLocalizedString(700));
      progress->SetText(strings->getLocalizedString(313) + "\n" + strings->getLocalizedString(330));
      progress->SetPercentage(0);
      progress->Open("");
      progress->ShowProgressBar(true);
    }
    // Our own copy of the folders: the dialog's frames may let a window
    // refresh whatever list it showed meanwhile.
    std::vector<std::pair<int, std::string>> paths;
    GetSubPaths(path, paths);
    int done = 0;
    for (const auto& [idPath, folder] : paths)
    {
      if (progress != nullptr)
      {
        // The count is of folders already finished, so four folders show 0, 25, 50 and 75, and 100
        // is not reached inside the loop. The division is done in floats because integer division
        // would give 0 for each of these steps.
        progress->SetPercentage(
            static_cast<int>(static_cast<float>(done) / static_cast<float>(paths.size()) * 100.0f));
        progress->Progress();
      }
      ++done;

      if (HasTvShowInfo(folder))
      {
        const int idShow = GetTvShowId(folder);
        if (idShow >= 0)
          DeleteTvShow(idShow);
        // A show is deleted as a whole by its id, so its folder skips both the file pass and the
        // path update below.
        continue;
      }

      // Tells which query the open result belongs to: false for movies, true for music videos. It
      // is what ends the reading loop below.
      bool musicVideos = false;
      m_insertDataset->Query(PrepareSQL("select files.strFilename from files join movie on "
                                        "movie.idFile=files.idFile where files.idPath=%i",
                                        idPath));
      // With no movies in the folder, the music video query takes over at once and the loop below
      // needs a single round.
      if (m_insertDataset->IsEof())
      {
        m_insertDataset->Query(PrepareSQL("select files.strFilename from files join musicvideo "
                                          "on musicvideo.idFile=files.idFile where "
                                          "files.idPath=%i",
                                          idPath));
        musicVideos = true;
      }
      // The deletes below run on the main dataset; take the names first.
      std::vector<std::string> files;
      // Runs at most twice. A folder with two movies and one clip gives two names in the first
      // round, then the second query adds the third name and the set flag ends the loop. A file
      // linked to both kinds is listed twice, which is why its entries are checked again before
      // deletion.
      while (true)
      {
        while (!m_insertDataset->IsEof())
        {
          files.push_back(BuildFilePath(
              folder, m_insertDataset->FieldValueByName("files.strFilename").GetAsString()));
          m_insertDataset->Next();
        }
        if (musicVideos)
          break;
        m_insertDataset->Query(PrepareSQL("select files.strFilename from files join musicvideo "
                                          "on musicvideo.idFile=files.idFile where "
                                          "files.idPath=%i",
                                          idPath));
        musicVideos = true;
      }
      m_insertDataset->Close();
      for (const std::string& file : files)
      {
        // The two checks are independent, not alternatives, because one file can belong to a movie
        // and a music video at the same time.
        if (HasMovieInfo(file))
        {
          const int idMovie = GetMovieId(file);
          if (idMovie >= 0)
            DeleteMovie(idMovie);
        }
        if (HasMusicVideoInfo(file))
        {
          const int idMVideo = GetMusicVideoId(file);
          if (idMVideo >= 0)
            DeleteMusicVideo(idMVideo);
        }
      }
      // Clears strHash along with the scraper columns, but leaves noUpdate and exclude as they
      // were; SetScraperForPath is the method that writes those two.
      m_insertDataset->Exec(
          PrepareSQL("update path set strContent='', strScraper='', "
                     "strHash='',strSettings='',useFolderNames=0,scanRecursive=0 where idPath=%i",
                     idPath));
    }
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s (%s) failed", "CVideoDatabase::RemoveContentForPath", path.c_str());
  }
  // Placed after the catch so that the dialog is closed on failure as well as on success.
  if (progress != nullptr)
    progress->Close(false, 0, true, false);
}

// Stores one of three states in the folder's path row: excluded, scraped with the given settings,
// or neither. A multi-path is not stored itself; its members all receive the same scraper and
// settings.
void CVideoDatabase::SetScraperForPath(const std::string& path, const PathScraperPtr& scraper,
                                       const ScanSettings& settings)
{
  if (PathUtils::IsMultiPath(path))
  {
    std::vector<std::string> paths;
    XFILE::CMultiPathDirectory::GetPaths(path, paths);
    for (const std::string& member : paths)
      SetScraperForPath(member, scraper, settings);
    return;
  }
  if (!IsOpen())
    return;
  m_inherited.clear();
  try
  {
    // The updates below address the row by id, so a negative id leaves nothing to write to.
    const int idPath = AddPath(path);
    if (idPath < 0)
      return;
    std::string sql;
    // Exclusion is tested first and wins: a scraper passed together with exclude is ignored and
    // its columns are blanked. A null scraper without exclude writes the same blanks but
    // exclude=0, so the exclude column alone separates the two states. In the scraper case recurse
    // is stored as the number given, while parentName and noUpdate become 0 or 1.
    if (settings.exclude)
      sql = PrepareSQL("update path set strContent='', strScraper='', scanRecursive=0, "
                       "useFolderNames=0, strSettings='', noUpdate=0 , exclude=1 where idPath=%i",
                       idPath);
    else if (scraper)
      sql = PrepareSQL("update path set strContent='%s', strScraper='%s', scanRecursive=%i, "
                       "useFolderNames=%i, strSettings='%s', noUpdate=%i, exclude=0 where "
                       "idPath=%i",
                       TranslateScraperContent(scraper->content).c_str(), scraper->addonId.c_str(),
                       settings.recurse, settings.parentName ? 1 : 0, scraper->pathSettings.c_str(),
                       settings.noUpdate ? 1 : 0, idPath);
    else
      sql = PrepareSQL("update path set strContent='', strScraper='', scanRecursive=0, "
                       "useFolderNames=0, strSettings='', noUpdate=0, exclude=0 where idPath=%i",
                       idPath);
    m_dataset->Exec(sql);
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s (%s) failed", "CVideoDatabase::SetScraperForPath", path.c_str());
  }
}

// False also covers a closed database and a failed query, so it does not prove that no folder uses
// the add-on.
bool CVideoDatabase::ScraperInUse(const std::string& addonId)
{
  if (!IsOpen())
    return false;
  try
  {
    if (!m_dataset->Query(
            PrepareSQL("select count(1) from path where strScraper='%s'", addonId.c_str())) ||
        m_dataset->IsEof())
      return false;
    // A count gives one row even when nothing matches, so the number decides and not the presence
    // of a row.
    const bool found = m_dataset->FieldValueByIndex(0).GetAsInt() > 0;
    m_dataset->Close();
    return found;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s(%s) failed", "CVideoDatabase::ScraperInUse", addonId.c_str());
  }
  return false;
}

// Answers from the settings GetScraperForPath fills in; whether they were found on the folder
// itself is not considered. A folder scraped as TV shows gives false unless the caller asks for
// shows. Without a scraper the content test is skipped and the setting is returned as it stands.
bool CVideoDatabase::UsesFolderNames(const std::string& path, bool shows)
{
  ScanSettings settings;
  bool foundDirectly = false;
  const PathScraperPtr scraper = GetScraperForPath(path, settings, foundDirectly);
  if (scraper && scraper->content == ScraperContentTvShows && !shows)
    return false;
  return settings.parentNameRoot;
}

// Fills play counts and resume points into items already in the list and adds none. True means the
// folder has file rows in the database, even if no listed item matched them.
bool CVideoDatabase::GetPlayCounts(const std::string& path, CFileItemList& items)
{
  if (PathUtils::IsMultiPath(path))
  {
    std::vector<std::string> paths;
    XFILE::CMultiPathDirectory::GetPaths(path, paths);
    bool any = false;
    for (const std::string& member : paths)
      any = GetPlayCounts(member, items) || any;
    return any;
  }
  try
  {
    // For a plugin the folder row is looked up by the URL without its file name, though the item
    // paths below are still built from the full path.
    const int idPath = PathUtils::IsPlugin(path) ? GetPathId(CURL(path).GetWithoutFilename())
                                                 : GetPathId(path);
    if (idPath < 0)
      return false;
    // The left join keeps files that have no resume bookmark, so their play count is still
    // delivered.
    if (RunQuery(PrepareSQL("SELECT  files.strFilename, files.playCount,  "
                            "bookmark.timeInSeconds, bookmark.totalTimeInSeconds FROM files  LEFT "
                            "JOIN bookmark ON    files.idFile = bookmark.idFile AND bookmark.type "
                            "= %i  WHERE files.idPath=%i",
                            static_cast<int>(CBookmark::RESUME), idPath)) <= 0)
      return false;

    items.SetFastLookup(true);
    while (!m_dataset->IsEof())
    {
      const std::string file = BuildFilePath(path, m_dataset->FieldValueByIndex(0).GetAsString());
      CFileItemPtr item = items.Get(file);
      if (item)
      {
        if (CVideoInfoTag* tag = item->GetVideoInfoTag())
        {
          tag->m_playCount = m_dataset->FieldValueByIndex(1).GetAsInt();
          // A resume point the item already carries is kept, whereas the play count above is
          // overwritten.
          if (!tag->GetResumePoint().IsSet())
            tag->SetResumeTimes(m_dataset->FieldValueByIndex(2).GetAsInt(),
                                m_dataset->FieldValueByIndex(3).GetAsInt());
        }
      }
      m_dataset->Next();
    }
    m_dataset->Close();
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed", "CVideoDatabase::GetPlayCounts");
  }
  return false;
}

// Writes the tag's fanart XML to a show (content type 2) or a movie (1); other types return
// without a write or an announcement. The column name is made from a number, so 11 gives c11 for
// shows and 20 gives c20 for movies.
void CVideoDatabase::UpdateFanart(const CFileItem& item, int contentType)
{
  const CVideoInfoTag* tag = item.GetVideoInfoTag();
  if (!IsOpen() || tag == nullptr || tag->m_iDbId < 0)
    return;
  try
  {
    std::string sql;
    const char* mediaType = nullptr;
    if (contentType == 2)
    {
      sql = PrepareSQL("UPDATE tvshow set c%02d='%s' WHERE idShow=%i", 11,
                       tag->m_fanart.m_xml.c_str(), tag->m_iDbId);
      mediaType = "tvshow";
    }
    else if (contentType == 1)
    {
      sql = PrepareSQL("UPDATE movie set c%02d='%s' WHERE idMovie=%i", 20,
                       tag->m_fanart.m_xml.c_str(), tag->m_iDbId);
      mediaType = "movie";
    }
    else
      return;
    m_dataset->Exec(sql);
    // Comes after the write, so an exception from it prevents the announcement.
    AnnounceUpdate(mediaType, tag->m_iDbId);
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s - error updating fanart for %s", "CVideoDatabase::UpdateFanart",
              item.GetPath().c_str());
  }
}

// Content types 1 to 4 share the generic title write and announcement at the end; any type outside
// 1 to 5 changes nothing.
void CVideoDatabase::UpdateMovieTitle(int id, const std::string& title, int contentType)
{
  if (!IsOpen())
    return;
  try
  {
    const char* mediaType = nullptr;
    switch (contentType)
    {
      case 1:
        CLog::Log(LOGINFO, "Changing Movie:id:%i New Title:%s", id, title.c_str());
        mediaType = "movie";
        break;
      case 2:
        CLog::Log(LOGINFO, "Changing TvShow:id:%i New Title:%s", id, title.c_str());
        mediaType = "tvshow";
        break;
      case 3:
        CLog::Log(LOGINFO, "Changing MusicVideo:id:%i New Title:%s", id, title.c_str());
        mediaType = "musicvideo";
        break;
      case 4:
        CLog::Log(LOGINFO, "Changing Episode:id:%i New Title:%s", id, title.c_str());
        mediaType = "episode";
        break;
      case 5:
        CLog::Log(LOGINFO, "Changing Movie set:id:%i New Title:%s", id, title.c_str());
        // A movie set keeps its name in its own table, so it is written directly and returns
        // before the shared write, without an announcement.
        m_dataset->Exec(
            PrepareSQL("UPDATE sets SET strSet='%s' WHERE idSet=%i", title.c_str(), id));
        return;
      default:
        return;
    }
    SetSingleValue(contentType, id, FieldTitle, title);
    AnnounceUpdate(mediaType, id);
  }
  catch (...)
  {
    CLog::Log(LOGERROR,
              "%s (int idMovie, const std::string& strNewMovieTitle) failed on MovieID:%i and "
              "Title:%s",
              "CVideoDatabase::UpdateMovieTitle", id, title.c_str());
  }
}

// Accepts movies (1) and shows (2) only, which is what lets the two-way choice of media type below
// cover every case.
bool CVideoDatabase::UpdateVideoSortTitle(int id, const std::string& sortTitle, int contentType)
{
  if (!IsOpen() || (contentType != 1 && contentType != 2))
    return false;
  try
  {
    // A refused write returns false before the announcement, so listeners hear only of a stored
    // change.
    if (!SetSingleValue(contentType, id, FieldSortTitle, sortTitle))
      return false;
    AnnounceUpdate(contentType == 1 ? "movie" : "tvshow", id);
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR,
              "%s (int idDb, const std::string& strNewSortTitle, VIDEODB_CONTENT_TYPE iType) "
              "failed on ID: %i and Sort Title: %s",
              "CVideoDatabase::UpdateVideoSortTitle", id, sortTitle.c_str());
  }
  return false;
}
