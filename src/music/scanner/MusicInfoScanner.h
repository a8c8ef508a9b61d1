#pragma once

#include "core/Thread.h"
#include "filesystem/DirectoryEntry.h"
#include "music/database/Album.h"
#include "music/database/Artist.h"
#include "music/database/MusicDatabase.h"

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CFileItemList;
class CGUIDialogProgress;
class CScraperUrl;
class IProgressBarHandle;

namespace ADDON
{
class CScraper;
using ScraperPtr = std::shared_ptr<CScraper>;
} // namespace ADDON

namespace MUSIC_GRABBER
{
class CMusicAlbumInfo;
class CMusicArtistInfo;
class CMusicInfoScraper;
} // namespace MUSIC_GRABBER

namespace MUSIC_INFO
{

// Fills the music library from the sources on a thread of its own
// ("MusicInfoScanner"): walks each folder, skips folders whose listing hash
// is unchanged, reads the tags of the others, groups their songs into
// albums and stores them. A second thread ("MusicFileCounter") counts the
// files for the progress bar. The owner starts and stops it from its own
// thread; IsScanning may be asked from any.
class CMusicInfoScanner : public CThread, public IRunnable
{
public:
  enum ScanFlags
  {
    ScanOnline = 1,
    ScanBackground = 2,
    ScanRescan = 4,
  };
  // Results of the album and artist information operations.
  enum InfoRet
  {
    InfoCancelled = 0,
    InfoError = 1,
    InfoNotFound = 4,
    InfoAdded = 5,
  };
  // Folders nested deeper than this are not walked.
  static constexpr int MaxDepth = 64;
  // Above this many paths to scan their stored hashes are read all at once.
  static constexpr size_t MaxHashRoots = 16;

  CMusicInfoScanner();
  ~CMusicInfoScanner() override;

  // "" scans every folder the library knows.
  void StartScan(const std::string& path, int flags);
  // Removes what is gone, on the thread; no progress shown.
  void StartCleanOnly();
  // Album (artist) information for the library nodes below a musicdb://
  // path ("" for every album or artist), or for the one node named; with
  // refresh the nodes' earlier look-ups are forgotten first.
  void StartAlbumInfoFetch(const std::string& path, bool refresh);
  void StartArtistInfoFetch(const std::string& path, bool refresh);
  void StopScan(bool wait = false);
  bool IsScanning() const { return m_running.load(); }
  // Set before a start: show the progress bar (unless updates run in the
  // background).
  void ShowDialog(bool show) { m_showProgress = show; }

  // The user-initiated clean-up on the caller's thread, with the database
  // of the advanced settings' music connection; drops the cached listings.
  static void RunLibraryCleanup(bool showProgress);
  static void NotifyDirectoryScanned(const std::string& path);
  // Without credentials, URL-decoded.
  static std::string DisplayPath(const std::string& path);
  // MD5 over each item's path, size (8 bytes) and Windows file time (8
  // bytes), little-endian, as 32 upper-case hex digits; "" for an empty
  // listing.
  static void ComputeListingHash(const CFileItemList& items, std::string& hash);
  // The listing in the order CFileItemList::Sort(SortByLabel) gives it, the
  // order the hash is taken in, without building every sort field of each
  // item; leaves the list's sort state and the items' sort labels alone.
  static void SortListingByLabel(CFileItemList& items);
  // The same two for a listing's entries, as a fresh listing's items of
  // them would give.
  static void ComputeListingHash(const std::vector<XFILE::CDirectoryEntry>& entries,
                                 std::string& hash);
  static void SortListingByLabel(std::vector<XFILE::CDirectoryEntry>& entries);

  // Album grouping and art of one folder's songs.
  static void GroupSongsIntoAlbums(CFileItemList& items, VECALBUMS& albums,
                                   const CMusicDatabase::SongMap* known = nullptr);
  static void AssignAlbumArt(VECALBUMS& albums, const std::string& folder);
  static std::map<std::string, std::string> CollectArtistArt(const CArtist& artist);
  static bool TrackOrderLess(const CSong& a, const CSong& b) { return a.iTrack < b.iTrack; }

  // The file counter's run.
  void Run() override;

  // Album and artist information from an NFO file beside the music, else
  // from the scraper, merged into the record and stored. Run on the scan
  // thread without dialogs, or on the GUI thread with the progress dialog
  // (selection lets the user choose among results and correct the names).
  // Without a scraper only an NFO file with the full details is read; else
  // the answer is an error.
  InfoRet UpdateDatabaseAlbumInfo(CAlbum& album, const ADDON::ScraperPtr& scraper,
                                  bool allowSelection, CGUIDialogProgress* dialog = nullptr);
  InfoRet UpdateDatabaseArtistInfo(CArtist& artist, const ADDON::ScraperPtr& scraper,
                                   bool allowSelection, CGUIDialogProgress* dialog = nullptr);
  InfoRet DownloadAlbumInfo(const CAlbum& album, const ADDON::ScraperPtr& scraper,
                            MUSIC_GRABBER::CMusicAlbumInfo& info,
                            CGUIDialogProgress* dialog = nullptr);
  InfoRet DownloadArtistInfo(const CArtist& artist, const ADDON::ScraperPtr& scraper,
                             MUSIC_GRABBER::CMusicArtistInfo& info,
                             CGUIDialogProgress* dialog = nullptr);
  // The scraper's details URL of a MusicBrainz id, after a pause of 2 s.
  bool ResolveExternalId(const std::string& id, const ADDON::ScraperPtr& scraper, CScraperUrl& url);

protected:
  void Process() override;

private:
  // What the thread does.
  enum ScanKind
  {
    ScanFilesKind = 0,
    AlbumInfo = 1,
    ArtistInfo = 2,
  };
  void StartInfoFetch(const std::string& path, bool refresh, int kind);
  void ScanFiles(unsigned int started);
  void FetchInfo();
  // A folder to walk, with its identity on disk when its listing told it.
  struct Subfolder
  {
    std::string path;
    std::string identity;
  };
  // identity: the folder's own, or "" to find it.
  bool DoScan(const std::string& folder, int depth, const std::string& identity = "");
  // True when the folder's entries give the stored hash; its subfolders
  // then in walking order.
  bool IsUnchanged(const std::string& folder, const std::string& mask, const std::string& stored,
                   std::vector<Subfolder>& subfolders);
  static void LogUnchanged(const std::string& folder);
  // 0 cancelled, 5 added.
  int ScanTags(const CFileItemList& items, CFileItemList& scanned);
  int ProcessDirectoryItems(const std::string& folder, CFileItemList& items);
  // ProcessDirectoryItems and the folder's hash, stored again when the
  // server undid them; the songs stored.
  int StoreFolder(const std::string& folder, CFileItemList& items, const std::string& hash);
  int CountMusicFilesIn(const std::string& path);
  int CountMusicFiles(const CFileItemList& items, bool recursive);
  // The folder's stored listing hash; false when none is stored.
  bool StoredHash(const std::string& folder, std::string& hash);
  bool Stopping() const { return m_bStop.load(); }
  // Polls the scraper thread, drawing the dialog when there is one; false
  // (the thread cancelled) on a stop or the dialog's cancel.
  bool WaitForScraper(MUSIC_GRABBER::CMusicInfoScraper& scraper,
                      CGUIDialogProgress* dialog = nullptr);
  static void StoreAlbumThumb(CMusicDatabase& db, int idAlbum, const CAlbum& album);
  // Scraped information for a stored album and its artists.
  void ScrapeAlbum(CAlbum& album, const ADDON::ScraperPtr& albumScraper,
                   const ADDON::ScraperPtr& artistScraper);
  void SetPercentage();

  std::atomic<bool> m_showProgress{false};
  IProgressBarHandle* m_handle = nullptr;
  std::atomic<int> m_currentItem{0};
  std::atomic<int> m_itemCount{-1};
  std::atomic<bool> m_running{false};
  std::atomic<bool> m_canInterrupt{false};
  bool m_clean = false;
  bool m_needsCleanup = false;
  int m_scanKind = ScanFilesKind;
  CMusicDatabase m_database;
  std::set<std::string> m_pathsToScan;
  std::set<std::string> m_seenPaths;
  // The folders walked, by what they are on disk: a symbolic link back up
  // the tree names a folder already seen by another path.
  std::set<std::string> m_seenFolders;
  bool m_depthWarned = false;
  // A folder's writes are in one transaction, ended once its hash is stored.
  bool m_holding = false;
  // The stored folder hashes under the roots read in one query before the
  // walk; a folder under none of them asks the library itself.
  std::vector<std::string> m_hashRoots;
  std::map<std::string, std::string> m_storedHashes;
  // The entries of the folder being checked; emptied after a scan.
  std::vector<XFILE::CDirectoryEntry> m_entries;
  // Artists whose art this scan looked up in a folder, and committed; those
  // of the folder being stored until its commit.
  std::set<std::pair<int, std::string>> m_artistArtDone;
  std::vector<std::pair<int, std::string>> m_artistArtPending;
  // Artists this scan asked the scraper about: one the scraper cannot find
  // stays unscraped, and is not asked again for each of its albums.
  std::set<int> m_artistsLookedUp;
  int m_flags = 0;
  CThread m_fileCounter;
};

} // namespace MUSIC_INFO
