/*
 * Walks the video sources folder by folder, skips those whose hash equals the stored one, and
 * looks up and stores the items of the others. Start collects the paths and calls Process, which
 * hands them one by one to ScanFolder; that one compares hashes, passes a changed listing to
 * RetrieveVideoInfo and then recurses into the subfolders. Writes are gathered in batches, opened
 * by BatchWrites and committed by CheckpointWrites between items, while reads share short read
 * transactions that must end before a write. A set m_stop unwinds the whole walk. Cleaning or
 * compaction, the closing announcement and the frame job follow the last folder.
 */
#include "video/scanner/VideoInfoScanner.h"

#include "commands/AnnouncementManager.h"
#include "core/Log.h"
#include "core/MD5.h"
#include "core/SystemClock.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogExtendedProgressBar.h"
#include "dialogs/GUIDialogOK.h"
#include "dialogs/GUIDialogProgress.h"
#include "dialogs/GUIDialogYesNo.h"
#include "filesystem/Directory.h"
#include "filesystem/DirectoryCache.h"
#include "filesystem/File.h"
#include "filesystem/IDirectory.h"
#include "filesystem/protocols/MultiPathDirectory.h"
#include "filesystem/util/Util.h"
#include "gui/LocalizeStrings.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "jobs/JobManager.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "playlists/PlaylistLoaderFactory.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"
#include "video/scanner/ScannerHelpers.h"
#include "video/scanner/VideoFrameArtJob.h"
#include "video/scanner/VideoInfoDownloader.h"
#include "video/scanner/VideoScannerServices.h"
#include "video/scanner/VideoScraperServices.h"

#include <sys/stat.h>

#include <cstdint>
#include <exception>
#include <utility>

namespace VIDEO
{

using namespace detail;

namespace
{

// Reads that follow one another under one read transaction: each read alone
// would take the library's lock and look for a journal again. Ended before
// anything that may write, and after a bounded number of reads, so that a
// writer on another connection waits for few of them.
class CReadSpan
{
public:
  explicit CReadSpan(CVideoDatabase& database) : m_database(database) {}
  // Covers the ways out that do not reach an explicit End, such as an exception.
  ~CReadSpan() { End(); }
  CReadSpan(const CReadSpan&) = delete;
  CReadSpan& operator=(const CReadSpan&) = delete;

  // Before a read.
  void Read()
  {
    // The read that opens the transaction is not counted, so one transaction covers 256 reads: the
    // first, then 255 with m_reads going from 1 to 255. The 257th read opens a new one.
    if (m_open && ++m_reads < MaxReads)
      return;
    End();
    // If no transaction begins, m_open stays false: End then has nothing to close, and the next
    // Read tries again.
    m_open = m_database.BeginReadTransaction();
    m_reads = 0;
  }

  // May be called with nothing open, and more than once in a row.
  void End()
  {
    if (m_open)
      m_database.EndReadTransaction();
    m_open = false;
  }

private:
  static constexpr int MaxReads = 256;

  CVideoDatabase& m_database;
  bool m_open = false;
  int m_reads = 0;
};

} // namespace

CVideoInfoScanner::CVideoInfoScanner() = default;
CVideoInfoScanner::~CVideoInfoScanner() = default;

// Returns the settings' own vector, not a copy: ScanFolder compares its address to tell whether a
// folder was already tested against the same list. Everything but TV shows uses the movie list.
const std::vector<std::string>& CVideoInfoScanner::Excludes(ScraperContent content) const
{
  const auto& settings = CAdvancedSettings::GetInstance();
  return content == ScraperContentTvShows ? settings.tvshowExcludeFromScanRegExps
                                          : settings.moviesExcludeFromScanRegExps;
}

// Runs the whole scan on the calling thread and returns when it is over. With m_stop already set
// it does nothing.
void CVideoInfoScanner::Start(const std::string& directory, bool scanAll)
{
  if (m_stop)
    return;
  m_scanAll = scanAll;
  m_pathsToScan.clear();
  m_pathsToClean.clear();
  m_database.Open();
  // No directory means every path the library gives as a source to scan.
  if (directory.empty())
  {
    m_database.GetPaths(m_pathsToScan);
  }
  else
  {
    std::vector<std::string> members;
    // A multi-path stands for several folders, each scanned as a path of its own. If it cannot be
    // split, it is taken whole.
    if (!PathUtils::IsMultiPath(directory) ||
        !XFILE::CMultiPathDirectory::GetPaths(directory, members))
      members = {directory};
    for (const std::string& member : members)
    {
      m_pathsToScan.insert(member);
      std::vector<std::pair<int, std::string>> subPaths;
      // Paths the library already knows below the member are queued as well, so they are visited
      // even if the walk from the member does not reach them. Those it does reach leave the set in
      // ScanFolder.
      m_database.GetSubPaths(member, subPaths);
      for (const auto& subPath : subPaths)
        m_pathsToScan.insert(subPath.second);
    }
  }
  m_database.Close();
  m_clean = CAdvancedSettings::GetInstance().videoLibraryCleanOnUpdate;
  m_running = true;
  Process();
}

// Sets a flag that the walk checks between steps, so the scan ends at its next check and not
// within this call.
void CVideoInfoScanner::Stop()
{
  if (m_canInterrupt)
    m_database.Interrupt();
  m_stop = true;
}

void CVideoInfoScanner::Process()
{
  auto& announcer = ANNOUNCEMENT::CAnnouncementManager::GetInstance();
  try
  {
    if (m_showDialog && !CSettings::Get().GetBool(CSettings::SETTING_VIDEOLIBRARY_BACKGROUNDUPDATE))
    {
      auto* bar = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogExtendedProgressBar>(
          WindowDialogExtendedProgress);
      if (bar != nullptr)
        m_handle = bar->GetHandle(Localized(314));
    }

    // With cleaning on and nothing to scan, the run is a cleaning alone: it returns before the
    // scan's announcements and before any frames are queued.
    if (m_clean && m_pathsToScan.empty())
    {
      // The clean marks the bar it is lent finished; the strip then frees it.
      GetServices<VideoScannerServices>()->cleanLibrary(std::set<int>(), m_handle);
      m_handle = nullptr;
      m_running = false;
      return;
    }

    const unsigned int started = VrinThreads::SystemClockMillis();
    // Opened before the first folder, as ScanFolder reads and writes through this connection
    // without opening it.
    m_database.Open();
    // Each parent folder's rows are read once for all its sub-folders.
    m_database.KeepInheritedScrapers(true);
    m_canInterrupt = true;
    CLog::Log(LOGNOTICE, "VideoInfoScanner: Starting scan ..");
    announcer.Announce(ANNOUNCEMENT::VideoLibrary, "vrin", "OnScanStarted");
    m_canInterrupt = false;

    bool cancelled = false;
    // Works on the first path until the set is empty. ScanFolder erases its own path, and those of
    // the subfolders it walks into, so each turn makes the set smaller.
    while (!cancelled && !m_pathsToScan.empty())
    {
      const std::string path = *m_pathsToScan.begin();
      if (!XFILE::CDirectory::Exists(path))
      {
        CLog::Log(LOGWARNING, "%s directory '%s' does not exist - skipping scan%s.",
                  "VIDEO::CVideoInfoScanner::Process", Redacted(path).c_str(),
                  m_clean ? " and clean" : "");
        // ScanFolder is not called here, so the path has to be erased by hand or the loop would
        // meet it again. Its id is not added to m_pathsToClean.
        m_pathsToScan.erase(m_pathsToScan.begin());
      }
      else
        cancelled = !ScanFolder(path);
    }

    m_database.KeepInheritedScrapers(false);
    // The cleaning writes through a connection of its own, and the
    // compaction cannot run inside a transaction.
    CommitWrites();
    // A scan cut short neither cleans nor compacts.
    if (!cancelled)
    {
      if (m_clean)
      {
        GetServices<VideoScannerServices>()->cleanLibrary(m_pathsToClean, m_handle);
        // The cleaning has the bar now; with the pointer cleared, the end of this method does not
        // mark it finished a second time.
        m_handle = nullptr;
      }
      else
      {
        if (m_handle != nullptr)
          m_handle->SetTitle(Localized(331));
        m_database.Compress(false);
      }
    }

    GetServices<VideoScannerServices>()->resetLibraryFlags();
    m_database.Close();
    // The unsigned subtraction stays right when the millisecond counter wraps between the two
    // readings. 125400 ms is logged as 125 seconds.
    const unsigned int elapsed = VrinThreads::SystemClockMillis() - started;
    // A scan cut short (a stop, a quit, a scraper that failed) says so: the
    // library holds only part of the sources.
    CLog::Log(LOGNOTICE, "VideoInfoScanner: %s. Scanning for video info took %s",
              cancelled || m_stop ? "Scan stopped before it finished" : "Finished scan",
              TextUtils::SecondsToTimeString(static_cast<long>(elapsed / 1000),
                                             static_cast<TimeFormat>(0))
                  .c_str());
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "VideoInfoScanner: Exception while scanning.");
  }
  // After an exception this stores what the open batch had gathered. On the normal way the batch
  // was committed above, and the call finds none open.
  CommitWrites();
  m_database.KeepInheritedScrapers(false);
  // From here on BatchWrites opens no new batch.
  m_running = false;
  announcer.Announce(ANNOUNCEMENT::VideoLibrary, "vrin", "OnScanFinished");
  if (m_handle != nullptr)
    m_handle->MarkFinished();
  m_handle = nullptr;
  // Queued last, so the job's library updates follow the message that the scan has finished.
  QueueFrames();
}

// Hands the stored videos that wait for a frame to a low-priority job, which takes over the list.
void CVideoInfoScanner::QueueFrames()
{
  if (m_framesToTake.empty())
    return;
  // Also after a stop: the rows stored so far get their frames. At quit the
  // manager refuses the job, or cancels it with the others.
  auto* job = new CVideoFrameArtJob(std::move(m_framesToTake));
  // A moved-from vector is valid but its content is unspecified, so it is emptied explicitly.
  m_framesToTake.clear();
  // An id of 0 means the manager did not take the job, which then still belongs to this method.
  if (CJobManager::GetInstance().AddJob(job, nullptr, JobPriority::Low) == 0)
    delete job;
}

// Notes a folder for the cleaning after the scan. Without cleaning it spares the read, and a path
// the library does not know has a negative id and is left out.
void CVideoInfoScanner::AddPathToClean(const std::string& path)
{
  if (!m_clean)
    return;
  const int id = m_database.GetPathId(path);
  if (id >= 0)
    m_pathsToClean.insert(id);
}

// Called ahead of a write to have it join the open batch, or to open one. The count is of calls,
// not of rows, so an item that writes many rows counts once per call.
void CVideoInfoScanner::BatchWrites()
{
  if (m_database.InWriteBatch())
  {
    ++m_batchItems;
    return;
  }
  // Outside a running scan, or if no batch can be opened, the write that follows is stored on its
  // own.
  if (!m_running || !m_database.BeginWriteBatch())
    return;
  m_batchStarted = VrinThreads::SystemClockMillis();
  m_batchItems = 1;
}

// Commits a batch that has grown too large or too old. It is called between items and after a
// folder, so an item's writes are not split by it. A batch of 3 items opened 520 ms ago is
// committed by its age, one of 200 items by its count.
void CVideoInfoScanner::CheckpointWrites()
{
  // A few hundred writes a commit; a batch open for long would hold up the
  // other writers, which wait for the library's lock meanwhile.
  constexpr int maxItems = 200;
  constexpr unsigned int maxMillis = 500;
  if (m_database.InWriteBatch() &&
      (m_batchItems >= maxItems || VrinThreads::SystemClockMillis() - m_batchStarted >= maxMillis))
    CommitWrites();
}

// Does nothing without an open batch, so callers need not ask first. A failed commit is logged and
// the scan goes on.
void CVideoInfoScanner::CommitWrites()
{
  if (m_database.InWriteBatch() && !m_database.CommitWriteBatch())
    CLog::Log(LOGERROR, "VideoInfoScanner: a batch of the library's writes was not stored: %s",
              m_database.LastError().c_str());
}

// Reads what ScanFolder needs to know of a folder: the scraper assigned, its settings and, for
// movies and music videos, the stored hash. TV show folders get no hash here, as ScanFolder reads
// it itself where it needs one.
CVideoInfoScanner::FolderLookup CVideoInfoScanner::LookUpFolder(const std::string& directory)
{
  FolderLookup lookup;
  // An unchanged folder is answered by one read, its own row holding the
  // assignment and the hash and its parent's assignment kept for the scan:
  // a read transaction around it would only add its BEGIN and COMMIT. The
  // parents are read once a parent a scan, each read locking on its own.
  CVideoDatabase::OwnPathRow ownRow;
  lookup.assignment = m_database.GetScraperForPath(directory, lookup.settings, lookup.foundDirectly,
                                                   ownRow);
  const ScraperContent content = lookup.assignment != nullptr ? lookup.assignment->content
                                                              : ScraperContentNone;
  const bool files = content == ScraperContentMovies || content == ScraperContentMusicVideos;
  // The assignment's look-up has already read the folder's own row, so its hash is taken from
  // there. A second query is made only when that row was not read.
  if (files && ownRow.known)
  {
    lookup.haveStoredHash = ownRow.found;
    lookup.storedHash = std::move(ownRow.hash);
  }
  else if (files)
    lookup.haveStoredHash = m_database.GetPathHash(directory, lookup.storedHash);
  return lookup;
}

bool CVideoInfoScanner::ScanFolder(const std::string& directory)
{
  return ScanFolder(directory, nullptr);
}

// Scans one folder and then its subfolders. False means only that the scan is to stop; a folder
// that is excluded, unchanged or without a scraper answers true. known holds what the parent's
// RetrieveVideoInfo already read of this folder, or is null.
bool CVideoInfoScanner::ScanFolder(const std::string& directory, const FolderLookup* known)
{
  if (m_handle != nullptr)
    m_handle->SetText(Localized(20415));
  // Ahead of every return, as the loop in Process relies on the path being gone.
  m_pathsToScan.erase(directory);

  const FolderLookup lookup = known != nullptr ? *known : LookUpFolder(directory);
  const PathScraperPtr& assignment = lookup.assignment;
  ScanSettings settings = lookup.settings;
  const bool foundDirectly = lookup.foundDirectly;
  const ScraperContent content = assignment != nullptr ? assignment->content : ScraperContentNone;
  const bool files = content == ScraperContentMovies || content == ScraperContentMusicVideos;
  std::string storedHash = lookup.storedHash;
  const bool haveStoredHash = lookup.haveStoredHash;

  const std::vector<std::string>& excludes = Excludes(content);
  // The parent's test counts only if it used the same list. A folder whose content differs from
  // its parent's may have another one and is tested again.
  if (lookup.excludesTested == &excludes ? lookup.excluded
                                         : CUtil::ExcludeFileOrFolder(directory, excludes))
    return true;
  const bool useFastHash = files && (m_scanAll || !settings.noUpdate) &&
                           CAdvancedSettings::GetInstance().videoLibraryUseFastHash;
  // The time that came with the parent's listing spares a separate query of the folder; without it
  // FastFolderHash asks for it.
  const std::string fastHash = !useFastHash ? std::string()
                               : known != nullptr && known->haveFolderTime
                                   ? FastHashOfTime(known->folderTime, excludes)
                                   : FastFolderHash(directory, excludes);
  // A fast hash as stored means the folder's entries are those of the scan
  // that stored it, which found no marker: the look for one is spared.
  const bool fastUnchanged = haveStoredHash && !fastHash.empty() && fastHash == storedHash;
  if (!fastUnchanged && HasNoMediaMarker(directory))
  {
    CLog::Log(LOGWARNING,
              "Skipping item '%s' with '.nomedia' file in parent directory, it won't be added to "
              "the library.",
              Redacted(directory).c_str());
    return true;
  }
  // Nothing to look up here, or updates are turned off for this path and the scan does not cover
  // everything. The other folders still go on.
  if (content == ScraperContentNone || (!m_scanAll && settings.noUpdate))
    return true;

  std::string hash;
  bool skip = false;
  CFileItemList items;
  const std::string& mask = CAdvancedSettings::GetInstance().videoExtensions;

  if (files)
  {
    if (m_handle != nullptr)
      m_handle->SetTitle(Formatted(content == ScraperContentMovies ? 20317 : 20318,
                                   NameOf(ScraperOf(assignment))));
    // The folder is not listed, so items stays empty and the loop at the end finds no subfolders.
    // That holds because a fast hash is stored only for a folder without any to walk into.
    if (fastUnchanged)
      hash = fastHash;
    else
    {
      // Listed once a scan, and mostly unchanged: a copy kept in the listing
      // cache would cost more than the listing, and one kept from before
      // may be stale.
      XFILE::CDirectoryCache::GetInstance().ClearDirectory(directory);
      // The folder times asked for here come back as a property of each subfolder, which
      // RetrieveVideoInfo keeps for that folder's own fast hash.
      XFILE::CDirectory::GetDirectory(directory, items, mask,
                                      XFILE::LIST_BYPASS_CACHE | XFILE::LIST_FOLDER_TIMES, false);
      // Stacked before hashing, so the hash is of the stacked entries that are also looked up
      // below.
      items.Stack();
      if (CanUseFastHash(items, excludes) && !fastHash.empty())
        hash = fastHash;
      else
        HashListing(items, hash);
    }

    // Two empty hashes are equal too: an empty folder that never had a hash ends here and not on
    // the clean list.
    if (hash == storedHash)
    {
      // Most folders of a scan end here: the path is redacted only for a
      // line that is kept.
      if (CLog::GetLogLevel() > LOG_LEVEL_NORMAL)
        CLog::Log(LOGDEBUG, "VideoInfoScanner: Skipping dir '%s' due to no change%s",
                  Redacted(directory).c_str(), !fastHash.empty() ? " (fasthash)" : "");
      skip = true;
    }
    else if (hash.empty())
    {
      // Reached only when a hash was stored, so the folder held something before. The empty hash
      // is stored below, and the next scan finds the two equal.
      CLog::Log(LOGDEBUG,
                "VideoInfoScanner: Skipping dir '%s' as it's empty or doesn't exist - adding to "
                "clean list",
                Redacted(directory).c_str());
      AddPathToClean(directory);
      skip = true;
    }
    else if (storedHash.empty())
      CLog::Log(LOGDEBUG, "VideoInfoScanner: Scanning dir '%s' as not in the database",
                Redacted(directory).c_str());
    else
      CLog::Log(LOGDEBUG, "VideoInfoScanner: Rescanning dir '%s' due to change (%s != %s)",
                Redacted(directory).c_str(), storedHash.c_str(), hash.c_str());
  }
  else if (content == ScraperContentTvShows)
  {
    if (m_handle != nullptr)
      m_handle->SetTitle(Formatted(20319, NameOf(ScraperOf(assignment))));
    // The scraper is set on this very folder and the folder is not itself a show: its entries are
    // the shows. Otherwise the folder is one show, passed on as the only item of a list that
    // carries its parent's path.
    if (foundDirectly && !settings.parentNameRoot)
    {
      XFILE::CDirectory::GetDirectory(directory, items, mask, 0, false);
      items.SetPath(directory);
      HashListing(items, hash);
      if (m_database.GetPathHash(directory, storedHash) && storedHash == hash)
      {
        // The hash needed the listing, but an unchanged one has nothing left to look up.
        items.Clear();
        skip = true;
      }
    }
    else
    {
      auto show = std::make_shared<CFileItem>(directory, true);
      show->SetLabel(PathUtils::GetFileName(WithoutSlash(directory)));
      items.Add(show);
      items.SetPath(PathUtils::GetParentPath(directory));
    }
  }

  // Lives until the subfolder loop at the end, which passes each entry on to that subfolder's
  // scan.
  FolderLookups lookups;
  if (!skip)
  {
    // Taken, and cleared, as the call starts.
    m_folderLookups = &lookups;
    if (RetrieveVideoInfo(items, settings.parentNameRoot, content, true, nullptr, true, nullptr))
    {
      // Not after a stop: a stored hash would make the next scan skip a folder that was handled
      // only in part.
      if (!m_stop && files)
      {
        // Before the hash is written, so that it joins the batch.
        BatchWrites();
        m_database.SetPathHash(directory, hash);
        AddPathToClean(directory);
        CLog::Log(LOGDEBUG, "VideoInfoScanner: Finished adding information from dir %s",
                  Redacted(directory).c_str());
      }
    }
    else
    {
      // No hash is stored on this way, so the folder is looked at again by the next scan.
      AddPathToClean(directory);
      CLog::Log(LOGDEBUG, "VideoInfoScanner: No (new) information was found in dir %s",
                Redacted(directory).c_str());
    }
  }
  else if (hash != storedHash && files)
  {
    BatchWrites();
    m_database.SetPathHash(directory, hash);
  }

  // The windows read the folder's items again on the message: not before
  // they are committed.
  if (m_handle != nullptr)
    m_database.AfterCommit([directory] { NotifyFolderScanned(directory); });
  CheckpointWrites();

  // Also runs for a folder skipped as unchanged after a listing, since its hash does not cover
  // changes deeper down. TV show folders are left out, as RetrieveTvShowInfo handles them.
  for (int i = 0; i < items.Size(); ++i)
  {
    if (m_stop)
      break;
    const CFileItemPtr item = items[i];
    if (item->m_bIsFolder && !item->IsParentFolder() &&
        !PLAYLIST::CPlaylistLoaderFactory::IsPlaylist(*item) && settings.recurse > 0 &&
        content != ScraperContentTvShows)
    {
      // A subfolder whose look-up was not kept gets a null pointer and reads its own.
      const auto looked = lookups.find(item->GetPath());
      // Setting m_stop carries the end of the scan up through every level of the recursion.
      if (!ScanFolder(item->GetPath(), looked != lookups.end() ? &looked->second : nullptr))
        m_stop = true;
    }
  }
  return !m_stop;
}

// Looks up each item with the scraper of its path and has it stored by the method for its content.
// Answers true if at least one item was added or already there, and false after a cancel or an
// error whatever came before it, so that ScanFolder stores no hash for a folder left half done.
bool CVideoInfoScanner::RetrieveVideoInfo(CFileItemList& items, bool useFolderNames,
                                          ScraperContent content, bool useLocal, CScraperUrl* url,
                                          bool fetchEpisodes, CGUIDialogProgress* progress)
{
  if (progress != nullptr)
  {
    const CFileItemPtr first = items.Size() > 0 ? items[0] : nullptr;
    // A bar has a use only for several items, or for one folder whose episodes are fetched too.
    if (items.Size() > 1 || (first != nullptr && first->m_bIsFolder && fetchEpisodes))
    {
      progress->ShowProgressBar(true);
      progress->SetPercentage(0);
    }
    else
      progress->ShowProgressBar(false);
    progress->Progress();
  }

  // Only the scan's own call keeps look-ups; none of the calls this one
  // makes does.
  FolderLookups* const lookups = std::exchange(m_folderLookups, nullptr);
  m_database.Open();
  bool found = false;
  std::vector<int> seenPaths;
  CReadSpan reading(m_database);
  for (int i = 0; i < items.Size(); ++i)
  {
    // Drops what the reader held of the item before, so it cannot be taken for this one's.
    m_nfoReader.Close();
    const CFileItemPtr item = items[i];
    if (item == nullptr)
      continue;
    ADDON::ScraperPtr scraper;
    const std::vector<std::string>& excludes = Excludes(content);
    if (lookups != nullptr && item->m_bIsFolder)
    {
      reading.Read();
      FolderLookup lookup = LookUpFolder(item->GetPath());
      if (item->HasProperty(XFILE::FolderTimeProperty))
      {
        lookup.haveFolderTime = true;
        lookup.folderTime = item->GetProperty(XFILE::FolderTimeProperty).asInteger();
      }
      scraper = ScraperOf(lookup.assignment);
      if (scraper == nullptr)
        continue;
      // Stored with the result, so that ScanFolder can see which list the folder was tested
      // against.
      lookup.excludesTested = &excludes;
      lookup.excluded = CUtil::ExcludeFileOrFolder(item->GetPath(), excludes);
      // Copied out, as the look-up may be moved into the map before the value is needed. An
      // excluded folder is kept there too, and its own scan then returns without a second test.
      const bool excluded = lookup.excluded;
      // A folder of files is only walked into here: what was read stays
      // right until its own scan, as no sibling's scan writes to its row.
      const auto holdsFiles = [](ScraperContent kind) {
        return kind == ScraperContentMovies || kind == ScraperContentMusicVideos;
      };
      if (holdsFiles(lookup.assignment->content) && holdsFiles(ContentOf(scraper)))
        (*lookups)[item->GetPath()] = std::move(lookup);
      if (excluded)
        continue;
    }
    else
    {
      // The look-up walks up the folder's parents: one lock of the library
      // for all its reads, not one per read.
      reading.Read();
      // A file has no assignment of its own, so the path of the list that holds it is asked.
      scraper = ScraperOf(
          m_database.GetScraperForPath(item->m_bIsFolder ? item->GetPath() : items.GetPath()));
      if (scraper == nullptr)
        continue;
      if (CUtil::ExcludeFileOrFolder(item->GetPath(), excludes))
        continue;
    }

    const ScraperContent scraperContent = ContentOf(scraper);
    // A folder of files is only walked into later, by its own scan; anything
    // else may be stored now, which the read lock must not hold up.
    if (!item->m_bIsFolder ||
        (scraperContent != ScraperContentMovies && scraperContent != ScraperContentMusicVideos))
      reading.End();
    if ((scraperContent == ScraperContentMovies || scraperContent == ScraperContentMusicVideos) &&
        m_handle != nullptr)
      m_handle->SetPercentage(static_cast<float>(i * 100.0 / items.Size()));
    GetServices<VideoScraperServices>()->clearCache(*scraper);

    InfoResult result;
    if (scraperContent == ScraperContentTvShows)
      result = RetrieveTvShowInfo(*item, useFolderNames, scraper, useLocal, url, fetchEpisodes,
                                  progress);
    else if (scraperContent == ScraperContentMovies)
      result = RetrieveMovieInfo(*item, useFolderNames, scraper, useLocal, url, progress);
    else if (scraperContent == ScraperContentMusicVideos)
      result = RetrieveMusicVideoInfo(*item, useFolderNames, scraper, useLocal, url, progress);
    else
    {
      CLog::Log(LOGERROR, "VideoInfoScanner: Unknown content type %d (%s)",
                static_cast<int>(scraperContent), Redacted(item->GetPath()).c_str());
      // An unknown content ends the list as an error does, and the items after it are not looked
      // at.
      found = false;
      break;
    }

    if (result == InfoCancelled || result == InfoError)
    {
      found = false;
      break;
    }
    if (result == InfoHaveAlready || result == InfoAdded)
      found = true;
    else if (result == InfoNotFound)
    {
      CLog::Log(LOGWARNING, "No information found for item '%s', it won't be added to the library.",
                Redacted(item->GetPath()).c_str());
      const std::string mediaType = scraperContent == ScraperContentTvShows       ? "tvshow"
                                    : scraperContent == ScraperContentMusicVideos ? "musicvideo"
                                                                                  : "movie";
      std::string description = Localized(24147);
      // The file name is an argument, never part of the format.
      const std::string fileName = PathUtils::GetFileName(item->GetPath());
      // Fills the first two %s in order, the media type and then the file name. As the name goes
      // in last, a %s within it is not taken for a placeholder.
      for (const std::string& argument : {mediaType, fileName})
      {
        const size_t at = description.find("%s");
        if (at == std::string::npos)
          break;
        description.replace(at, 2, argument);
      }
      GetServices<VideoScannerServices>()->addLibraryEvent(
          mediaType, item->GetPath(), Localized(24145), description, item->GetArt("thumb"),
          Redacted(item->GetPath()));
    }
    // A url given by the caller belongs to the first item looked up; those after it are searched
    // for by themselves.
    url = nullptr;
    if (m_clean && item->m_bIsFolder)
      seenPaths.push_back(m_database.GetPathId(item->GetPath()));
    if (m_database.InWriteBatch())
    {
      // The read transaction must be closed before the commit below.
      reading.End();
      CheckpointWrites();
    }
  }
  reading.End();

  // Folders the library holds below this path but that were not met in the list go to the
  // cleaning: with 4, 7 and 9 stored and 4 and 9 seen, 7 is added. seenPaths is filled only when
  // cleaning is on, so otherwise nothing happens here.
  if (content == ScraperContentTvShows && !seenPaths.empty())
  {
    std::vector<std::pair<int, std::string>> subPaths;
    m_database.GetSubPaths(items.GetPath(), subPaths);
    for (const auto& subPath : subPaths)
      if (std::find(seenPaths.begin(), seenPaths.end(), subPath.first) == seenPaths.end())
        m_pathsToClean.insert(subPath.first);
  }
  if (progress != nullptr)
    progress->ShowProgressBar(false);
  m_database.Close();
  return found;
}

bool CVideoInfoScanner::HasNoMediaMarker(const std::string& directory)
{
  return XFILE::CFile::Exists(PathUtils::AddFileToFolder(directory, ".nomedia"));
}

// Digests path, size and time of every entry in list order, so a rename, a new date or another
// order gives a different hash. An empty list leaves hash as it was, which ScanFolder reads as an
// empty folder. The count returned is of videos that are neither playlists nor NFO files.
int CVideoInfoScanner::HashListing(const CFileItemList& items, std::string& hash)
{
  if (items.Size() == 0)
    return 0;
  CMD5 md5;
  int count = 0;
  for (const CFileItemPtr& item : items.GetList())
  {
    const std::string& path = item->GetPath();
    md5.Append(path.data(), path.size());
    AppendInt64(md5, item->m_dwSize);
    AppendInt64(md5, FileTimeCount(item->m_dateTime));
    if (item->IsVideo() && !PLAYLIST::CPlaylistLoaderFactory::IsPlaylist(*item) && !item->IsNFO())
      ++count;
  }
  hash = md5.GetDigest();
  return count;
}

// A folder's own time does not tell of changes inside its subfolders, so one that is not excluded
// rules the fast hash out.
bool CVideoInfoScanner::CanUseFastHash(const CFileItemList& items,
                                       const std::vector<std::string>& excludes)
{
  if (!CAdvancedSettings::GetInstance().videoLibraryUseFastHash)
    return false;
  for (const CFileItemPtr& item : items.GetList())
    if (item->m_bIsFolder && !CUtil::ExcludeFileOrFolder(item->GetPath(), excludes))
      return false;
  return true;
}

// An empty result means there is no fast hash, and the caller falls back on the listing.
std::string CVideoInfoScanner::FastFolderHash(const std::string& directory,
                                              const std::vector<std::string>& excludes)
{
  bool ok = false;
  const int64_t time = FolderTime(directory, ok);
  if (!ok)
    return {};
  return FastHashOfTime(time, excludes);
}

std::string CVideoInfoScanner::FastHashOfTime(int64_t time,
                                              const std::vector<std::string>& excludes)
{
  // A time of 0 says nothing about the folder, so no hash is made of it.
  if (time == 0)
    return {};
  CMD5 md5;
  // The patterns are part of the hash, so a change of the exclusions makes every folder hashed
  // this way count as changed.
  if (!excludes.empty())
  {
    const std::string joined = Joined(excludes);
    md5.Append(joined.data(), joined.size());
  }
  AppendInt64(md5, time);
  return md5.GetDigest();
}

// One hash for a folder and those below it, made from the sum of their times, which does not
// depend on the order they are listed in. Times of 100 and 250 give 350; if the second becomes
// 260, the sum is 360 and the hash differs.
std::string CVideoInfoScanner::FastTreeHash(const std::string& directory,
                                            const std::vector<std::string>& excludes)
{
  CFileItemList folders;
  folders.Add(std::make_shared<CFileItem>(directory, true));
  CUtil::ListFoldersRecursively(directory, folders, 10);
  CMD5 md5;
  if (!excludes.empty())
  {
    const std::string joined = Joined(excludes);
    md5.Append(joined.data(), joined.size());
  }
  // Unsigned, so that a sum too large wraps in a defined way.
  uint64_t sum = 0;
  for (const CFileItemPtr& folder : folders.GetList())
  {
    bool ok = false;
    const int64_t time = FolderTime(folder->GetPath(), ok);
    // One folder without a readable time voids the whole hash, as a change in it would go unseen.
    if (!ok)
      return {};
    sum += static_cast<uint64_t>(time);
  }
  if (sum == 0)
    return {};
  AppendInt64(md5, static_cast<int64_t>(sum));
  return md5.GetDigest();
}

bool CVideoInfoScanner::ReportProgressStep(CGUIDialogProgress& progress, int heading,
                                           const std::string& line)
{
  progress.SetHeading(heading);
  progress.SetLine(0, line);
  progress.SetLine(2, "");
  // Lets the dialog handle its input before it is asked for a cancel.
  progress.Progress();
  return progress.IsCanceled();
}

// Sent as a thread message, since the scan may run on another thread than the windows. An empty
// directory sends the message without a path.
void CVideoInfoScanner::NotifyFolderScanned(const std::string& directory)
{
  CGUIMessage message(GuiMsgDirectoryScanned, 0, 0, 0, 0);
  if (!directory.empty())
    message.SetStringParam(directory);
  CGUIWindowManager::GetInstance().SendThreadMessage(message, 0);
}

// With a dialog, its cancel button alone decides and the call also shows the step. Without one,
// m_stop does, and heading and line are not used.
bool CVideoInfoScanner::IsCancelled(CGUIDialogProgress* progress, int heading,
                                    const std::string& line) const
{
  if (progress != nullptr)
    return ReportProgressStep(*progress, heading, line);
  return m_stop;
}

} // namespace VIDEO
