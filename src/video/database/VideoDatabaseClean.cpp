// Cleaning: the library loses what the disks no longer hold.
#include "commands/AnnouncementManager.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/Observer.h"
#include "core/SystemClock.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "database/Dataset.h"
#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "filesystem/protocols/StackDirectory.h"
#include "filesystem/protocols/StackFile.h"
#include "filesystem/sources/SourcesDirectoryServices.h"
#include "filesystem/util/Util.h"
#include "jobs/ProgressJob.h"
#include "jobs/ProgressJobServices.h"
#include "jobs/services/FileUtils.h"
#include "jobs/services/FileUtilsServices.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "settings/MediaSourceSettings.h"
#include "video/database/VideoDatabase.h"
#include "video/database/VideoDatabaseServices.h"

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Removes library rows whose files, folders or sources are no longer there, and the names nothing
// links to afterwards. CleanDatabase drives the run inside one transaction: it lists the stored
// files, collects the ids of those that fail a disk or source check, and hands that list to
// CleanMediaType once per media type. CleanMediaType deletes nothing itself; it returns item ids
// and fills filesToDelete and pathDecisions, which the later statements act on. A cancel or an
// error travels as an exception to the end of CleanDatabase, where a transaction still open is
// rolled back. Removals are announced after the commit.
constexpr const char* kCleanName = "CVideoDatabase::CleanDatabase";
constexpr int kWarningToast = 2;

// The video sources followed by the removable drives.
std::vector<CMediaSource> VideoSources()
{
  // Filled by copy, so adding the drives below leaves the list held by the settings as it was.
  std::vector<CMediaSource> sources;
  if (const MediaSourceList* video = CMediaSourceSettings::Get().GetSources("video"))
    sources = *video;
  const std::vector<CMediaSource> drives =
      GetServices<SourcesDirectoryServices>()->getRemovableDrives();
  sources.insert(sources.end(), drives.begin(), drives.end());
  return sources;
}

// True when some source matches the path, at whatever index. The isSourceName result is required
// by the call but not used here.
bool InSources(const std::string& path, const std::vector<CMediaSource>& sources)
{
  bool isSourceName = false;
  return CUtil::GetMatchingSource(path, sources, isSourceName) >= 0;
}

void AnnounceClean(const char* message)
{
  ANNOUNCEMENT::CAnnouncementManager::GetInstance().Announce(ANNOUNCEMENT::VideoLibrary, "vrin",
                                                             message, CVariant());
}

std::string Localized(uint32_t id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(id);
}

// "1,2,3" from ids.
std::string JoinIds(const std::vector<int>& ids)
{
  // Ids 4 and 9 build "4,9," and lose the last comma, giving "4,9". An empty vector gives an empty
  // string, which would make "IN ()", so callers check for an empty vector first.
  std::string list;
  for (const int id : ids)
    list += std::to_string(id) + ",";
  if (!list.empty())
    list.pop_back();
  return list;
}

// For lists that grow over several steps with a comma after each id: "4,9," becomes "4,9". An
// empty list, or one already trimmed, stays as it is.
void StripLastComma(std::string& list)
{
  if (!list.empty() && list.back() == ',')
    list.pop_back();
}

// A cancelled dialog ends the run as a failure would: nothing stays changed.
struct CleanCancelled
{};
} // namespace

// Decides which items of one media type go, given the comma-separated ids of suspect files. The
// returned vector holds the item ids. The file ids behind them are appended to filesToDelete, with
// a trailing comma the caller strips before use, and pathDecisions receives a verdict by path id:
// true means the folder may go, false means it stays. filesToTest goes straight into an IN list,
// so it must not end in a comma.
std::vector<int> CVideoDatabase::CleanMediaType(const std::string& mediaType,
                                                const std::string& filesToTest,
                                                std::map<int, bool>& pathDecisions,
                                                std::string& filesToDelete, bool silent)
{
  std::vector<int> ids;
  if (mediaType.empty() || filesToTest.empty() || !IsOpenWithSecond())
    return ids;

  std::string table;
  std::string idColumn;
  std::string parentPathColumn;
  if (mediaType == "movie")
  {
    table = "movie";
    idColumn = "idMovie";
    // The format yields "movie.c23"; that column holds a path id and is joined to path.idPath
    // below.
    parentPathColumn = TextUtils::Format("%s.c%02d", table.c_str(), 23);
  }
  else if (mediaType == "episode")
  {
    table = "episode";
    idColumn = "idEpisode";
    // showPath is an alias that exists only through the extra joins added for episodes further
    // down. An episode's parent path is thus found by way of its show's folder.
    parentPathColumn = "showPath.idParentPath";
  }
  else if (mediaType == "musicvideo")
  {
    table = "musicvideo";
    idColumn = "idMVideo";
    parentPathColumn = TextUtils::Format("%s.c%02d", table.c_str(), 14);
  }
  else
    return ids;

  std::string sql = PrepareSQL("SELECT %s.%s, %s.idFile, path.idPath, parentPath.strPath FROM %s "
                               "JOIN files ON files.idFile = %s.idFile JOIN path ON path.idPath = "
                               "files.idPath ",
                               table.c_str(), idColumn.c_str(), table.c_str(), table.c_str(),
                               table.c_str());
  // Must come before the parentPath join, whose ON clause already refers to showPath.
  if (mediaType == "episode")
    sql += "JOIN tvshowlinkpath ON tvshowlinkpath.idShow = episode.idShow JOIN path AS showPath ON "
           "showPath.idPath=tvshowlinkpath.idPath ";
  // A LEFT JOIN, so an item whose parent path has no row still comes back, with a null strPath,
  // instead of dropping out of the result.
  sql += PrepareSQL(
      "LEFT JOIN path as parentPath ON parentPath.idPath = %s WHERE %s.idFile IN (%s)",
      parentPathColumn.c_str(), table.c_str(), filesToTest.c_str());
  if (!m_insertDataset->Query(sql))
    throw std::runtime_error("clean query failed");

  // Our own copy: the look-ups below use the main dataset and the dialog
  // may take a while.
  struct Row
  {
    int id;
    int idFile;
    int idPath;
    bool hasParent;
    std::string parentPath;
  };
  std::vector<Row> rows;
  while (!m_insertDataset->IsEof())
  {
    // Null is kept apart from an empty string through hasParent: without a parent there is no
    // source to consult, and the item is simply deleted.
    const dbiplus::FieldValue& parent = m_insertDataset->FieldValueByIndex(3);
    rows.push_back({m_insertDataset->FieldValueByIndex(0).GetAsInt(),
                    m_insertDataset->FieldValueByIndex(1).GetAsInt(),
                    m_insertDataset->FieldValueByIndex(2).GetAsInt(), !parent.IsNull(),
                    parent.IsNull() ? std::string() : parent.GetAsString()});
    m_insertDataset->Next();
  }
  m_insertDataset->Close();

  const std::vector<CMediaSource> sources = VideoSources();
  // Source path id -> (missing, delete its items).
  std::map<int, std::pair<bool, bool>> sourceDecisions;
  for (const Row& row : rows)
  {
    // The starting verdict is to delete, because the file has already failed a check in
    // CleanDatabase. Only a missing source whose items are to be kept turns it round.
    bool del = true;
    if (row.hasParent)
    {
      std::string sourcePath;
      ScanSettings settings;
      // Also fills settings, whose parentName flag is read after the source decision.
      const bool foundSource = GetSourcePath(row.parentPath, sourcePath, settings);
      const bool inSources = InSources(row.parentPath, sources);
      // Neither a configured source nor a stored source path covers this folder, so the folder
      // itself serves as the source and gets its own decision.
      if (!inSources && !foundSource)
        sourcePath = row.parentPath;
      const int idSourcePath = GetPathId(sourcePath);

      // The first row of a source makes the decision and later rows reuse it, so one call asks at
      // most once per source. Ten films on one missing disk lead to one question, not ten.
      const auto decided = sourceDecisions.find(idSourcePath);
      if (decided == sourceDecisions.end())
      {
        // A source counts as missing in two ways: it is no longer configured, or it is configured
        // but its folder does not answer. The folder is looked up only in the second case. For a
        // configured source that is there, missing is false and del stays true: the disk is fine
        // and the file alone is gone.
        const bool unreachable = inSources && !XFILE::CDirectory::Exists(sourcePath, false);
        const bool missing = !inSources || unreachable;
        if (missing)
        {
          // Without a question asked an unreachable source keeps its items:
          // an unplugged disk must not empty the library.
          del = false;
          // A silent run has no dialog, so del stays false for a source that was removed from the
          // configuration as well; the warning below is for the unreachable kind only.
          IYesNoDialog* dialog = silent ? nullptr
                                        : GetServices<FileUtilsServices>()->getYesNoDialog();
          if (dialog == nullptr && unreachable)
          {
            // Said all the same, once a source: why its items stayed.
            const std::string shown = CURL(sourcePath).GetWithoutUserDetails();
            CLog::Log(LOGWARNING, "%s: the source %s cannot be reached; its items are kept",
                      kCleanName, shown.c_str());
            GetServices<VideoDatabaseServices>()->queueNotification(kWarningToast, Localized(15012),
                                                                    shown, 8000, true, 1000);
          }
          if (dialog != nullptr)
          {
            dialog->SetHeading(Localized(15012));
            dialog->SetLine(0, TextUtils::Format(Localized(15013).c_str(),
                                                 CURL(sourcePath).GetWithoutUserDetails().c_str()));
            dialog->Open();
            // Confirming keeps the items; leaving the dialog without confirming deletes them.
            del = !dialog->IsConfirmed();
          }
        }
        sourceDecisions[idSourcePath] = {missing, del};
        // The source folder itself may go only if it is missing and its items go too. For a source
        // that is present this records false, which later protects its path row. insert leaves an
        // earlier verdict for the same id in place.
        pathDecisions.insert({idSourcePath, missing && del});
      }
      else if (decided->second.first && !decided->second.second)
        del = false;

      // With this setting the item's own folder shares the fate of the item, so CleanDatabase
      // takes this verdict and does not look at the disk for that folder. The first item recorded
      // for a folder settles it.
      if (settings.parentName)
        pathDecisions.insert({row.idPath, del});
    }
    // Both lists grow together, so a file row does not go without its item being returned for
    // deletion.
    if (del)
    {
      filesToDelete += std::to_string(row.idFile) + ",";
      ids.push_back(row.id);
    }
  }
  return ids;
}

// An empty paths set means the whole library; otherwise only files directly in those path ids are
// checked. showDialog decides whether questions about missing sources may be asked, even when a
// progressBar is given. The second dataset is needed because CleanMediaType reads through it.
void CVideoDatabase::CleanDatabase(IProgressBarHandle* progressBar, const std::set<int>& paths,
                                   bool showDialog)
{
  if (!IsOpenWithSecond())
    return;

  const unsigned int started = VrinThreads::SystemClockMillis();
  CLog::Log(LOGNOTICE, "%s: Starting videodatabase cleanup ..", kCleanName);
  AnnounceClean("OnCleanStarted");

  IProgressDialog* progress = nullptr;
  // Tells the handlers at the end whether there is still a transaction to roll back.
  bool inTransaction = true;
  BeginTransaction();
  try
  {
    std::string sql = "SELECT files.idFile, files.strFileName, path.strPath FROM files INNER JOIN "
                      "path ON path.idPath=files.idPath";
    if (!paths.empty())
    {
      std::vector<int> ids(paths.begin(), paths.end());
      // Extends the ON clause of the join, which is why it starts with AND and needs no WHERE.
      sql += PrepareSQL(" AND path.idPath IN (%s)", JoinIds(ids).c_str());
    }
    if (!m_dataset->Query(sql))
      throw std::runtime_error("clean query failed");
    if (m_dataset->GetRowCount() == 0)
    {
      // Nothing to clean, nothing more to announce; the transaction is not
      // left open on the connection.
      m_dataset->Close();
      RollbackTransaction();
      return;
    }
    // The rows are copied out so that m_dataset is free for the queries that follow.
    struct FileRow
    {
      int idFile;
      std::string fullPath;
    };
    std::vector<FileRow> files;
    while (!m_dataset->IsEof())
    {
      files.push_back({m_dataset->FieldValueByIndex(0).GetAsInt(),
                       BuildFilePath(m_dataset->FieldValueByIndex(2).GetAsString(),
                                     m_dataset->FieldValueByIndex(1).GetAsString())});
      m_dataset->Next();
    }
    m_dataset->Close();

    // A progress bar from the caller takes precedence; the dialog is opened only without one. When
    // neither is wanted, progress stays null and the later steps test for that.
    if (progressBar != nullptr)
    {
      progressBar->SetTitle(Localized(700));
      progressBar->SetText("");
    }
    else if (showDialog)
    {
      progress = GetServices<ProgressJobServices>()->getProgressDialog();
      if (progress != nullptr)
      {
        progress->SetHeading(Localized(700));
        progress->SetText(Localized(313) + "\n" + Localized(330));
        progress->SetPercentage(0);
        progress->Open("");
        progress->ShowProgressBar(true);
      }
    }
    // A quit ends the clean as the user's cancel does: undone, not half done.
    const auto checkCancel = [&progress] {
      // Throwing leaves the loops and steps at once and lands in the CleanCancelled handler, which
      // rolls back without logging an error.
      if (VrinCore::IsApplicationStopping() || (progress != nullptr && progress->IsCanceled()))
        throw CleanCancelled();
    };

    const std::vector<CMediaSource> sources = VideoSources();
    std::string filesToTest;
    std::string filesToDelete;
    const size_t total = files.size();
    for (size_t row = 0; row < total; ++row)
    {
      const std::string& stored = files[row].fullPath;
      const bool stack = PathUtils::IsStack(stored);
      // For a stack the first part stands in for the whole in the archive, disc and source checks,
      // while the test for being gone looks at the full stack.
      std::string fullPath = stack ? XFILE::CStackDirectory::GetFirstStackedFile(stored) : stored;
      // For a file inside an archive, the host part of the URL names the archive, so the container
      // is looked up on disk and not the entry within it.
      if (PathUtils::IsInArchive(fullPath))
        fullPath = CURL(fullPath).GetHostName();

      // The file layer bounds each check by its own time-out. A film in
      // parts stays while any part is on disk.
      const bool gone = stack ? XFILE::CStackFile::IsGone(stored)
                              : !XFILE::CFile::Exists(fullPath, false);
      // This only nominates a file. One that still exists is listed too when it is on a disc or
      // outside the sources; CleanMediaType then decides by its source.
      if (PathUtils::IsOnDVD(fullPath) || gone || !InSources(fullPath, sources))
        filesToTest += std::to_string(files[row].idFile) + ",";

      if (progressBar != nullptr)
        progressBar->SetPercentage(static_cast<float>(row) * 100.0f / static_cast<float>(total));
      else if (progress != nullptr)
      {
        const int percentage = static_cast<int>(row * 100 / total);
        // The dialog is redrawn only when the whole percentage rises: with 1000 files that is
        // every tenth row, so row 10 shows 1 and rows 11 to 19 change nothing.
        if (percentage > progress->GetPercentage())
        {
          progress->SetPercentage(percentage);
          progress->Progress();
        }
      }
      checkCancel();
    }

    // Files whose path row has vanished have no folder to check, so they go on the delete list
    // directly.
    if (!m_dataset->Query("SELECT files.idFile FROM files WHERE NOT EXISTS (SELECT 1 FROM path "
                          "WHERE path.idPath = files.idPath)"))
      throw std::runtime_error("clean query failed");
    while (!m_dataset->IsEof())
    {
      const std::string id = m_dataset->FieldValueByIndex(0).GetAsString() + ",";
      filesToTest += id;
      filesToDelete += id;
      m_dataset->Next();
    }
    m_dataset->Close();

    std::map<int, bool> pathDecisions;
    std::vector<int> movieIds;
    std::vector<int> episodeIds;
    std::vector<int> musicVideoIds;
    // Guards against an empty IN list; the four containers above then stay empty and the steps
    // that depend on them are skipped.
    if (!filesToTest.empty())
    {
      StripLastComma(filesToTest);
      // pathDecisions and filesToDelete are carried through the three calls and collect the
      // results of them all. The cancel checks in between let a cancel take effect before the next
      // media type brings up more questions.
      movieIds = CleanMediaType("movie", filesToTest, pathDecisions, filesToDelete, !showDialog);
      checkCancel();
      episodeIds = CleanMediaType("episode", filesToTest, pathDecisions, filesToDelete,
                                  !showDialog);
      checkCancel();
      musicVideoIds = CleanMediaType("musicvideo", filesToTest, pathDecisions, filesToDelete,
                                     !showDialog);
      checkCancel();
    }

    if (progress != nullptr)
    {
      progress->SetPercentage(100);
      progress->Progress();
    }

    // Turns a failed statement into an exception, so that one failure undoes the whole run instead
    // of leaving some tables cleaned.
    const auto execute = [this](const std::string& statement) {
      if (!ExecuteQuery(statement))
        throw std::runtime_error("clean statement failed");
    };
    // Must be gathered before the deletes: the query reads the files rows, and for shows the
    // episode rows, that are about to go.
    std::vector<int> foldersLosingItems;
    if (!filesToDelete.empty())
    {
      StripLastComma(filesToDelete);
      // A folder that lost items forgets its hash (once the path table is
      // cleaned, which keeps folders by their hashes as before): the same
      // files put back with their times, or within the second, would else
      // pass for the unchanged folder and never be scanned again. A show's
      // hash covers its episodes' folders.
      std::string folders = "SELECT DISTINCT idPath FROM files WHERE idFile IN (" + filesToDelete +
                            ")";
      if (!episodeIds.empty())
        folders += " UNION SELECT tvshowlinkpath.idPath FROM tvshowlinkpath JOIN episode ON "
                   "episode.idShow = tvshowlinkpath.idShow WHERE episode.idEpisode IN (" +
                   JoinIds(episodeIds) + ")";
      if (!m_dataset->Query(folders))
        throw std::runtime_error("clean query failed");
      while (!m_dataset->IsEof())
      {
        foldersLosingItems.push_back(m_dataset->FieldValueByIndex(0).GetAsInt());
        m_dataset->Next();
      }
      m_dataset->Close();
      CLog::Log(LOGDEBUG, "%s: Cleaning files table", kCleanName);
      execute("DELETE FROM files WHERE idFile IN (" + filesToDelete + ")");
    }
    if (!movieIds.empty())
    {
      CLog::Log(LOGDEBUG, "%s: Cleaning movie table", kCleanName);
      execute("DELETE FROM movie WHERE idMovie IN (" + JoinIds(movieIds) + ")");
    }
    if (!episodeIds.empty())
    {
      CLog::Log(LOGDEBUG, "%s: Cleaning episode table", kCleanName);
      execute("DELETE FROM episode WHERE idEpisode IN (" + JoinIds(episodeIds) + ")");
    }

    CLog::Log(LOGDEBUG, "%s: Cleaning paths that don't exist and have content set...", kCleanName);
    // Selects folders that carry something of their own: content, settings, a hash, or exclude set
    // to 1. Folders with none of these are left to the path statement further down, which uses the
    // same four conditions the other way round.
    if (!m_dataset->Query("SELECT path.idPath, path.strPath, path.idParentPath FROM path WHERE NOT "
                          "((strContent IS NULL OR strContent = '') AND (strSettings IS NULL OR "
                          "strSettings = '') AND (strHash IS NULL OR strHash = '') AND (exclude "
                          "IS NULL OR exclude != 1))"))
      throw std::runtime_error("clean query failed");
    // Each entry is ((path id, parent path id), folder).
    std::vector<std::pair<std::pair<int, int>, std::string>> contentPaths;
    while (!m_dataset->IsEof())
    {
      contentPaths.push_back(
          {{m_dataset->FieldValueByIndex(0).GetAsInt(), m_dataset->FieldValueByIndex(2).GetAsInt()},
           m_dataset->FieldValueByIndex(1).GetAsString()});
      m_dataset->Next();
    }
    m_dataset->Close();
    std::vector<int> pathsToDelete;
    for (const auto& [ids, folder] : contentPaths)
    {
      const auto own = pathDecisions.find(ids.first);
      // A verdict from CleanMediaType wins over the disk. Only folders without one are looked up,
      // so a source the user chose to keep is not dropped here for being offline.
      const bool ownGoes = own == pathDecisions.end() ? !XFILE::CDirectory::Exists(folder, false)
                                                      : own->second;
      const auto parent = pathDecisions.find(ids.second);
      // A parent decided as false protects its children. If folder 12 is gone from disk but its
      // parent 5 was recorded as kept, 12 stays; if 5 has no verdict or is true, 12 goes.
      if (ownGoes && (parent == pathDecisions.end() || parent->second))
        pathsToDelete.push_back(ids.first);
      checkCancel();
    }
    if (!pathsToDelete.empty())
    {
      // ForgetPathId is called ahead of both statements here that delete from path; keep them
      // paired.
      ForgetPathId();
      execute(PrepareSQL("DELETE FROM path WHERE idPath IN (%s)", JoinIds(pathsToDelete).c_str()));
      // Drops links to folders just removed. The search for shows below depends on it, since it
      // looks for shows without a single link left.
      execute("DELETE FROM tvshowlinkpath WHERE NOT EXISTS (SELECT 1 FROM path WHERE path.idPath "
              "= tvshowlinkpath.idPath)");
    }

    CLog::Log(LOGDEBUG, "%s: Cleaning tvshow table", kCleanName);
    if (!m_dataset->Query("SELECT idShow FROM tvshow WHERE NOT EXISTS (SELECT 1 FROM "
                          "tvshowlinkpath WHERE tvshowlinkpath.idShow = tvshow.idShow)"))
      throw std::runtime_error("clean query failed");
    // Kept for the announcements after the commit, when the rows can no longer be queried.
    std::vector<int> showIds;
    while (!m_dataset->IsEof())
    {
      showIds.push_back(m_dataset->FieldValueByIndex(0).GetAsInt());
      m_dataset->Next();
    }
    m_dataset->Close();
    if (!showIds.empty())
      execute("DELETE FROM tvshow WHERE idShow IN (" + JoinIds(showIds) + ")");

    if (!musicVideoIds.empty())
    {
      CLog::Log(LOGDEBUG, "%s: Cleaning musicvideo table", kCleanName);
      execute("DELETE FROM musicvideo WHERE idMVideo IN (" + JoinIds(musicVideoIds) + ")");
    }

    CLog::Log(LOGDEBUG, "%s: Cleaning path table", kCleanName);
    ForgetPathId();
    // Removes bare folders: nothing stored on them, no parent row, and no file, show link or item
    // pointing to them. It has to follow the deletes above, because a row still present there
    // would hold its folder. The numbers produce movie.c23, episode.c19 and musicvideo.c14. The
    // inner SELECT is wrapped as a derived table because MySQL does not let a DELETE read its own
    // target table directly in a subquery.
    execute(TextUtils::Format(
        "DELETE FROM path WHERE (strContent IS NULL OR strContent = '') AND (strSettings IS NULL "
        "OR strSettings = '') AND (strHash IS NULL OR strHash = '') AND (exclude IS NULL OR "
        "exclude != 1) AND (idParentPath IS NULL OR NOT EXISTS (SELECT 1 FROM (SELECT idPath FROM "
        "path) as parentPath WHERE parentPath.idPath = path.idParentPath)) AND NOT EXISTS "
        "(SELECT 1 FROM files WHERE files.idPath = path.idPath) AND NOT EXISTS (SELECT 1 FROM "
        "tvshowlinkpath WHERE tvshowlinkpath.idPath = path.idPath) AND NOT EXISTS (SELECT 1 FROM "
        "movie WHERE movie.c%02d = path.idPath) AND NOT EXISTS (SELECT 1 FROM episode WHERE "
        "episode.c%02d = path.idPath) AND NOT EXISTS (SELECT 1 FROM musicvideo WHERE "
        "musicvideo.c%02d = path.idPath)",
        23, 19, 14));

    if (!foldersLosingItems.empty())
      execute("UPDATE path SET strHash = '' WHERE idPath IN (" + JoinIds(foldersLosingItems) + ")");

    // Each entry pairs a log format, whose one %s takes kCleanName, with a statement that removes
    // rows nothing refers to any more. The sets entry relies on the movies having been deleted
    // already.
    static const std::pair<const char*, const char*> kNames[] = {
        {"%s: Cleaning genre table",
         "DELETE FROM genre WHERE NOT EXISTS (SELECT 1 FROM genre_link WHERE genre_link.genre_id = "
         "genre.genre_id)"},
        {"%s: Cleaning country table",
         "DELETE FROM country WHERE NOT EXISTS (SELECT 1 FROM country_link WHERE "
         "country_link.country_id = country.country_id)"},
        {"%s: Cleaning actor table of actors, directors and writers",
         "DELETE FROM actor WHERE NOT EXISTS (SELECT 1 FROM actor_link WHERE actor_link.actor_id = "
         "actor.actor_id) AND NOT EXISTS (SELECT 1 FROM director_link WHERE "
         "director_link.actor_id = actor.actor_id) AND NOT EXISTS (SELECT 1 FROM writer_link "
         "WHERE writer_link.actor_id = actor.actor_id)"},
        {"%s: Cleaning studio table",
         "DELETE FROM studio WHERE NOT EXISTS (SELECT 1 FROM studio_link WHERE "
         "studio_link.studio_id = studio.studio_id)"},
        {"%s: Cleaning set table",
         "DELETE FROM sets WHERE NOT EXISTS (SELECT 1 FROM movie WHERE movie.idSet = sets.idSet)"},
    };
    for (const auto& [line, statement] : kNames)
    {
      CLog::Log(LOGDEBUG, line, kCleanName);
      execute(statement);
    }
    // The last point at which a cancel can still undo the work.
    checkCancel();

    // Cleared before the commit is tried, so neither a failed commit nor an exception from the
    // steps after it leads to a rollback of a transaction already dealt with.
    inTransaction = false;
    if (!CommitTransaction())
      throw std::runtime_error("clean commit failed");
    if (progressBar != nullptr)
      progressBar->SetTitle(Localized(331));
    Compress(false);
    CUtil::DeleteVideoDatabaseDirectoryCache();

    // Milliseconds are cut to whole seconds: 125400 becomes 125.
    const unsigned int seconds = (VrinThreads::SystemClockMillis() - started) / 1000;
    CLog::Log(LOGNOTICE, "%s: Cleaning videodatabase done. Operation took %s", kCleanName,
              TextUtils::SecondsToTimeString(static_cast<long>(seconds)).c_str());

    // Reached only when the commit succeeded, so listeners hear of no removal that was undone.
    for (const int id : movieIds)
      AnnounceRemove("movie", id, true);
    for (const int id : episodeIds)
      AnnounceRemove("episode", id, true);
    for (const int id : showIds)
      AnnounceRemove("tvshow", id, true);
    for (const int id : musicVideoIds)
      AnnounceRemove("musicvideo", id, true);
  }
  catch (const CleanCancelled&)
  {
    if (inTransaction)
      RollbackTransaction();
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed", kCleanName);
    if (inTransaction)
      RollbackTransaction();
  }
  // Success, cancel and failure all meet here, so the dialog is closed and the finish announced in
  // each of these cases.
  if (progress != nullptr)
    progress->Close(false, 0, true, false);
  AnnounceClean("OnCleanFinished");
}
