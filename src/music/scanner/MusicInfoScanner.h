#pragma once

#include "core/Thread.h"
#include "music/database/Album.h"
#include "music/database/Artist.h"
#include "music/database/MusicDatabase.h"

#include <atomic>
#include <map>
#include <set>
#include <string>

class CFileItemList;
class IProgressBarHandle;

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
  // Folders nested deeper than this are not walked.
  static constexpr int MaxDepth = 64;

  CMusicInfoScanner();
  ~CMusicInfoScanner() override;

  // "" scans every folder the library knows.
  void StartScan(const std::string& path, int flags);
  // Removes what is gone, on the thread; no progress shown.
  void StartCleanOnly();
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
  // listing. Returns the number of music files.
  static int ComputeListingHash(const CFileItemList& items, std::string& hash);

  // Album grouping and art of one folder's songs.
  static void GroupSongsIntoAlbums(CFileItemList& items, VECALBUMS& albums,
                                   const CMusicDatabase::SongMap* known = nullptr);
  static void AssignAlbumArt(VECALBUMS& albums, const std::string& folder);
  static std::map<std::string, std::string> CollectArtistArt(const CArtist& artist);
  static bool TrackOrderLess(const CSong& a, const CSong& b) { return a.iTrack < b.iTrack; }

  // The file counter's run.
  void Run() override;

protected:
  void Process() override;

private:
  bool DoScan(const std::string& folder, int depth);
  // 0 cancelled, 5 added.
  int ScanTags(const CFileItemList& items, CFileItemList& scanned);
  int ProcessDirectoryItems(const std::string& folder, CFileItemList& items);
  int CountMusicFilesIn(const std::string& path);
  int CountMusicFiles(const CFileItemList& items, bool recursive);
  bool Stopping() const { return m_bStop.load(); }
  void SetPercentage();

  std::atomic<bool> m_showProgress{false};
  IProgressBarHandle* m_handle = nullptr;
  std::atomic<int> m_currentItem{0};
  std::atomic<int> m_itemCount{-1};
  std::atomic<bool> m_running{false};
  std::atomic<bool> m_canInterrupt{false};
  bool m_clean = false;
  bool m_needsCleanup = false;
  CMusicDatabase m_database;
  std::set<std::string> m_pathsToScan;
  std::set<std::string> m_seenPaths;
  // The folders walked, resolved: a symbolic link back up the tree names
  // a folder already seen by another path.
  std::set<std::string> m_seenFolders;
  bool m_depthWarned = false;
  int m_flags = 0;
  CThread m_fileCounter;
};

} // namespace MUSIC_INFO
