#pragma once

#include "filesystem/scrapers/NfoFile.h"
#include "items/ScraperUrl.h"
#include "video/VideoInfoTag.h"
#include "video/database/VideoDatabase.h"
#include "video/scanner/EpisodeRecord.h"

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CFileItem;
class CFileItemList;
class CGUIDialogProgress;
class CRegExp;
class IProgressBarHandle;

namespace ADDON
{
class CScraper;
using ScraperPtr = std::shared_ptr<CScraper>;
} // namespace ADDON

namespace VIDEO
{

// The answer of one item's retrieval.
enum InfoResult : int
{
  InfoCancelled = 0,
  InfoError = 1,
  InfoNotNeeded = 2,
  InfoHaveAlready = 3,
  InfoNotFound = 4,
  InfoAdded = 5,
};

// Season number -> art type -> URL.
using SeasonArtMap = std::map<int, std::map<std::string, std::string>>;

// Fills the video library from the sources: walks folders, skips what is
// excluded or unchanged since the last scan (folder hashes), reads NFO files
// and local art, asks the scrapers and stores each item.
//
// Start runs on the caller's thread (a job worker). Only Stop and IsScanning
// may be called from other threads while it runs.
class CVideoInfoScanner
{
public:
  CVideoInfoScanner();
  virtual ~CVideoInfoScanner();

  CVideoInfoScanner(const CVideoInfoScanner&) = delete;
  CVideoInfoScanner& operator=(const CVideoInfoScanner&) = delete;

  // An empty directory scans every path the library knows; scanAll also
  // takes the paths marked no-update. Returns when the run has ended.
  void Start(const std::string& directory, bool scanAll);
  // Any thread: ends the run at its next test. The stop holds for good: one
  // that comes before Start ends that run before it begins.
  void Stop();
  bool IsScanning() const { return m_running.load(); }
  // Set before Start: a progress bar, unless updates run in the background.
  void ShowDialog(bool show) { m_showDialog = show; }
  // Whether the database query running now may be interrupted (the span
  // around the start announcement only).
  bool CanInterrupt() const { return m_canInterrupt.load(); }

  // ---- walk and folder hashes ----
  // False when the run must stop.
  bool ScanFolder(const std::string& directory);
  // True when any item was added or was already in the library.
  bool RetrieveVideoInfo(CFileItemList& items, bool useFolderNames, ScraperContent content,
                         bool useLocal = true, CScraperUrl* url = nullptr,
                         bool fetchEpisodes = true, CGUIDialogProgress* progress = nullptr);
  static bool HasNoMediaMarker(const std::string& directory);
  // The number of video files of the list; hash unchanged for an empty list.
  static int HashListing(const CFileItemList& items, std::string& hash);
  static bool CanUseFastHash(const CFileItemList& items, const std::vector<std::string>& excludes);
  // "" when no fast hash can be made.
  static std::string FastFolderHash(const std::string& directory,
                                    const std::vector<std::string>& excludes);
  static std::string FastTreeHash(const std::string& directory,
                                  const std::vector<std::string>& excludes);
  // True when the dialog was cancelled.
  static bool ReportProgressStep(CGUIDialogProgress& progress, int heading,
                                 const std::string& line);
  static void NotifyFolderScanned(const std::string& directory);

  // ---- item matching ----
  InfoResult RetrieveMovieInfo(CFileItem& item, bool useFolderNames, ADDON::ScraperPtr& scraper,
                               bool useLocal, CScraperUrl* url, CGUIDialogProgress* progress);
  InfoResult RetrieveMusicVideoInfo(CFileItem& item, bool useFolderNames,
                                    ADDON::ScraperPtr& scraper, bool useLocal, CScraperUrl* url,
                                    CGUIDialogProgress* progress);
  InfoResult RetrieveTvShowInfo(CFileItem& item, bool useFolderNames, ADDON::ScraperPtr& scraper,
                                bool useLocal, CScraperUrl* url, bool fetchEpisodes,
                                CGUIDialogProgress* progress);
  // The given URL, else the match a search finds; InfoAdded when found holds one.
  InfoResult ChooseScraperUrl(const CFileItem& item, bool useFolderNames,
                              const ADDON::ScraperPtr& scraper, const CScraperUrl* url,
                              CScraperUrl& found, CGUIDialogProgress* progress);
  // 1 a match was put into url, 0 nothing found, -1 the run must stop.
  int SearchScraper(const std::string& title, const ADDON::ScraperPtr& scraper, CScraperUrl& url,
                    CGUIDialogProgress* progress);
  // True to go on with the next item after a search found nothing.
  bool ContinueAfterScraperFailure(CGUIDialogProgress* progress);
  // The NFO, when given, wins over the scraped values.
  bool FetchItemDetails(CFileItem& item, const CScraperUrl& url, const ADDON::ScraperPtr& scraper,
                        CNfoFile* nfo, CGUIDialogProgress* progress);
  // The database id of the stored item; -1 on failure.
  long StoreVideo(CFileItem& item, ScraperContent content, bool videoFolder, bool useLocal = true,
                  const CVideoInfoTag* showDetails = nullptr, bool libraryImport = false);

  // ---- NFO files and art ----
  // The scraper may be replaced by the one the NFO names.
  NfoResult ReadNfoForItem(CFileItem& item, bool grabAny, ADDON::ScraperPtr& scraper,
                           CScraperUrl& url);
  // "" when none.
  static std::string FindNfoFile(const CFileItem& item, bool grabAny);
  void CollectArtwork(CFileItem& item, ScraperContent content, bool applyToFolder, bool useLocal,
                      const std::string& actorArtPath);
  static void CollectSeasonArt(const CVideoInfoTag& show, SeasonArtMap& seasonArt,
                               const std::vector<std::string>& artTypes, bool useLocal);
  static void FindActorThumbs(std::vector<CastEntry>& cast, const std::string& folder);
  static void SetFolderThumb(const std::string& folder, const std::string& image);
  static std::string OnlineImageForType(const CFileItem& item, const std::string& type);
  static std::string FindFanart(const CFileItem& item, bool useLocal);
  static std::string ArtTypeForSize(unsigned int width, unsigned int height);
  static std::string MediaTypeForContent(ScraperContent content, bool folder);

  // ---- episode matching ----
  InfoResult RetrieveEpisodesInfo(CFileItem& item, int showId, const ADDON::ScraperPtr& scraper,
                                  bool useLocal, CGUIDialogProgress* progress);
  // False when the show folder is unchanged and was skipped.
  bool CollectShowEpisodes(CFileItem& item, EpisodeList& records);
  static bool ProcessItemByVideoInfoTag(const CFileItem& item, EpisodeList& records);
  static bool MatchEpisodeByName(const CFileItem& item, EpisodeList& records);
  static bool ReadSeasonAndEpisode(const CRegExp& expression, EpisodeRecord& record,
                                   int defaultSeason);
  static bool ReadAirDate(const CRegExp& expression, EpisodeRecord& record);
  InfoResult OnProcessSeriesFolder(EpisodeList& records, const ADDON::ScraperPtr& scraper,
                                   bool useLocal, const CVideoInfoTag& show,
                                   CGUIDialogProgress* progress);

protected:
  // The run; only through Start.
  virtual void Process();

private:
  // A folder's assignment and stored hash, read by its parent's pass over
  // its entries and handed on to the folder's own scan, so that a folder of
  // folders costs one read per sub-folder, not two; and its time from the
  // parent's listing, so that its fast hash needs no stat of its own.
  struct FolderLookup
  {
    PathScraperPtr assignment;
    ScanSettings settings;
    bool foundDirectly = false;
    bool haveStoredHash = false;
    std::string storedHash;
    bool haveFolderTime = false;
    int64_t folderTime = 0;
    // The exclusion test made with these rules, if any.
    const std::vector<std::string>* excludesTested = nullptr;
    bool excluded = false;
  };
  using FolderLookups = std::map<std::string, FolderLookup>;

  bool ScanFolder(const std::string& directory, const FolderLookup* known);
  // FastFolderHash of a folder whose time is known; empty for time 0.
  static std::string FastHashOfTime(int64_t time, const std::vector<std::string>& excludes);
  FolderLookup LookUpFolder(const std::string& directory);
  bool IsCancelled(CGUIDialogProgress* progress, int heading, const std::string& line) const;
  const std::vector<std::string>& Excludes(ScraperContent content) const;
  void AddPathToClean(const std::string& path);
  // The run's writes go into batches of the database (BeginWriteBatch):
  // BatchWrites before each write (an item, a folder's hash) opens one,
  // CheckpointWrites commits it once it is due, CommitWrites at once (before
  // a download or a question to the user, which would hold the other
  // writers up, and at the run's end).
  void BatchWrites();
  void CheckpointWrites();
  void CommitWrites();
  InfoResult RetrieveFileInfo(CFileItem& item, bool useFolderNames, ADDON::ScraperPtr& scraper,
                              bool useLocal, CScraperUrl* url, CGUIDialogProgress* progress,
                              int heading, bool musicVideo);
  void AnnounceUpdate(const CFileItem& item);
  // Hands what the scan stored without art to the frame job.
  void QueueFrames();

  bool m_showDialog = false;
  IProgressBarHandle* m_handle = nullptr;
  // Written by Stop and IsScanning's callers on other threads.
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_running{false};
  std::atomic<bool> m_canInterrupt{false};
  bool m_clean = false;
  bool m_scanAll = false;
  CVideoDatabase m_database;
  std::set<std::string> m_pathsToScan;
  std::set<int> m_pathsToClean;
  CNfoFile m_nfoReader;
  // What the scan stored without art, for the frame job that follows it.
  std::vector<std::shared_ptr<CFileItem>> m_framesToTake;
  // Set while ScanFolder's RetrieveVideoInfo runs: where it keeps the
  // look-ups of the folder's sub-folders.
  FolderLookups* m_folderLookups = nullptr;
  // The open batch's start and its writes.
  unsigned int m_batchStarted = 0;
  int m_batchItems = 0;
};

} // namespace VIDEO
