/*
 * Runs the music library's work on a background thread: scanning folders, cleaning up, or fetching
 * album and artist details. A start method stops the earlier work, fills m_pathsToScan and creates
 * the thread, and Process then branches on m_clean and m_scanKind. A scan walks each root through
 * DoScan, which compares a hash of the listing with the stored one and passes changed folders to
 * StoreFolder; there tags are read, grouped into albums and written in a transaction. A second
 * thread, m_fileCounter, totals the files for the progress bar from the same m_pathsToScan, so
 * both threads must have ended before that set is changed.
 */
#include "music/scanner/MusicInfoScanner.h"

#include "commands/AnnouncementManager.h"
#include "core/CharsetConverter.h"
#include "core/Log.h"
#include "core/MD5.h"
#include "core/SystemClock.h"
#include "core/TextUtils.h"
#include "dialogs/GUIDialogExtendedProgressBar.h"
#include "filesystem/Directory.h"
#include "filesystem/DirectoryCache.h"
#include "filesystem/DirectoryEntry.h"
#include "filesystem/IDirectory.h"
#include "filesystem/util/Util.h"
#include "gui/LocalizeStrings.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/info/GUIInfoManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/SortUtils.h"
#include "music/MusicInfoTag.h"
#include "music/database/MusicDbNode.h"
#include "music/database/MusicScraperServices.h"
#include "music/tags/MusicInfoTagLoaderFactory.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "playlists/PlaylistLoaderFactory.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace MUSIC_INFO
{

namespace
{

// The add-on types of the default album and artist scrapers.
constexpr int AlbumScraperType = 9;
constexpr int ArtistScraperType = 10;

std::string Localized(uint32_t id)
{
  return CLocalizeStrings::GetApplicationStrings().Get(id);
}

std::string Redacted(const std::string& path)
{
  return CURL::GetRedacted(path);
}

// Feeds the value lowest byte first by shifting, so the digest does not depend on the machine's
// byte order: 258 goes in as 2, 1 and six zeros.
void AppendInt64(CMD5& md5, int64_t value)
{
  unsigned char bytes[8];
  const auto bits = static_cast<uint64_t>(value);
  for (int i = 0; i < 8; ++i)
    bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
  md5.Append(bytes, sizeof(bytes));
}

// Days from 1601-01-01 to the civil date (proleptic Gregorian).
int64_t DaysSince1601(int64_t year, int64_t month, int64_t day)
{
  // Counts years from March, which puts the leap day at the end of the year; January and February
  // belong to the year before.
  year -= month <= 2 ? 1 : 0;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yoe = year - era * 400;
  // The day within that March-based year: 1 March gives 0, 1 January gives (153 * 10 + 2) / 5 =
  // 306.
  const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // The first constant moves the origin to 1970, the second on to 1601. For 1601-01-01 the era is
  // 4 and doe is 306: 584388 + 306 - 719468 + 134774 = 0.
  return era * 146097 + doe - 719468 + 134774;
}

// 100-ns intervals since 1601; 0 when unset.
int64_t FileTime(const CDateTime& time)
{
  SystemTime st;
  if (!time.IsValid() || !time.GetAsSystemTime(st))
    return 0;
  const int64_t days = DaysSince1601(st.wYear, st.wMonth, st.wDay);
  // For 1970-01-01 at midnight days is 134774, and the result is 116444736000000000.
  const int64_t ms = ((days * 24 + st.wHour) * 60 + st.wMinute) * 60000 + st.wSecond * 1000 +
                     st.wMilliseconds;
  return ms * 10000;
}

// MD5 over the listing's paths, sizes and file times, in its order.
template<typename Listing, typename Fields>
void ListingHash(const Listing& listing, Fields fields, std::string& hash)
{
  // An empty listing gives an empty hash, not the digest of nothing.
  hash.clear();
  if (listing.empty())
    return;
  CMD5 md5;
  // Files copied or unpacked together share their time: each new one is
  // converted once.
  const CDateTime* converted = nullptr;
  int64_t fileTime = 0;
  for (const auto& entry : listing)
  {
    const auto [path, size, time] = fields(entry);
    md5.Append(path.data(), path.size());
    AppendInt64(md5, size);
    if (converted == nullptr || !(time == *converted) || time.IsValid() != converted->IsValid())
    {
      fileTime = FileTime(time);
      // time refers into the listing, not to the tuple, so the pointer outlives this turn of the
      // loop. A fields function returning the time by value would leave it dangling.
      converted = &time;
    }
    AppendInt64(md5, fileTime);
  }
  hash = md5.GetDigest();
  // Hashes are compared as plain text, so the letters' case has to be fixed.
  TextUtils::ToUpper(hash);
}

bool IsMusicFile(const CFileItem& item)
{
  return item.IsAudio() && !PLAYLIST::CPlaylistLoaderFactory::IsPlaylist(item) && !item.IsNFO();
}

const std::vector<std::string>& Excludes()
{
  return CAdvancedSettings::GetInstance().audioExcludeFromScanRegExps;
}

// The folder as the file system knows it, for local paths (its device and
// inode, one lookup where resolving the path reads each link of it); the
// path text elsewhere.
std::string FolderIdentity(uint64_t device, uint64_t inode)
{
  return "#" + std::to_string(device) + ":" + std::to_string(inode);
}

// stat follows links, so a link and its target give the same identity and DoScan visits the folder
// once. A path that is not local, or whose stat fails, stands for itself; the leading # keeps the
// two forms apart.
std::string FolderIdentity(const std::string& folder)
{
  struct stat info;
  if (folder.empty() || folder[0] != '/' || stat(folder.c_str(), &info) != 0)
    return folder;
  return FolderIdentity(info.st_dev, info.st_ino);
}

void Announce(const char* message)
{
  ANNOUNCEMENT::CAnnouncementManager::GetInstance().Announce(ANNOUNCEMENT::AudioLibrary, "vrin",
                                                             message);
}

} // namespace

CMusicInfoScanner::CMusicInfoScanner()
    : CThread("MusicInfoScanner"), m_fileCounter(this, "MusicFileCounter")
{}

// Both threads use this object's members, so they are waited for before any of these goes away.
CMusicInfoScanner::~CMusicInfoScanner()
{
  m_fileCounter.StopThread(true);
  StopThread(true);
}

// Scans one path, or every path the library knows if path is empty. Waits for running work to end
// first, as the sets cleared below are used by it.
void CMusicInfoScanner::StartScan(const std::string& path, int flags)
{
  m_fileCounter.StopThread(true);
  StopThread(true);
  m_pathsToScan.clear();
  m_seenPaths.clear();
  m_seenFolders.clear();
  m_depthWarned = false;
  m_flags = flags;
  if (path.empty())
  {
    if (m_database.Open())
    {
      m_database.GetPaths(m_pathsToScan);
      m_database.Close();
    }
  }
  else
    m_pathsToScan.insert(path);
  m_clean = false;
  m_scanKind = ScanFilesKind;
  // Set before the thread exists, so the scan counts as running from the moment this method
  // returns.
  m_running = true;
  Create();
}

void CMusicInfoScanner::StartCleanOnly()
{
  m_fileCounter.StopThread(true);
  StopThread(true);
  m_pathsToScan.clear();
  m_seenPaths.clear();
  m_seenFolders.clear();
  m_flags = ScanBackground;
  // Makes Process run the cleanup alone and return before any folder is looked at.
  m_clean = true;
  m_scanKind = ScanFilesKind;
  m_running = true;
  Create();
}

void CMusicInfoScanner::StartAlbumInfoFetch(const std::string& path, bool refresh)
{
  StartInfoFetch(path, refresh, AlbumInfo);
}

void CMusicInfoScanner::StartArtistInfoFetch(const std::string& path, bool refresh)
{
  StartInfoFetch(path, refresh, ArtistInfo);
}

// Collects the nodes to look up on the calling thread; the new thread then works through them in
// FetchInfo. An empty path means all albums or artists, a path ending in a slash is listed, and
// any other path is taken as a single node.
void CMusicInfoScanner::StartInfoFetch(const std::string& path, bool refresh, int kind)
{
  m_fileCounter.StopThread(true);
  StopThread(true);
  m_pathsToScan.clear();

  const bool albums = kind == AlbumInfo;
  CFileItemList items;
  if (path.empty())
  {
    if (m_database.Open())
    {
      if (albums)
        m_database.GetAlbumsNav("musicdb://albums/", items, -1, -1, CDatabase::Filter(),
                                SortRequest());
      else
        m_database.GetArtistsNav("musicdb://artists/", items, false, -1, -1, -1,
                                 CDatabase::Filter(), SortRequest());
      m_database.Close();
    }
  }
  else if (PathUtils::HasSlashAtEnd(path))
    XFILE::CDirectory::GetDirectory(path, items, "");
  else
    items.Add(std::make_shared<CFileItem>(path, false));

  if (m_database.Open())
  {
    for (const CFileItemPtr& item : items.GetList())
    {
      const std::string& node = item->GetPath();
      if (item->IsParentFolder() || TextUtils::EndsWith(node, "/-1/"))
        continue;
      m_pathsToScan.insert(node);
      // FetchInfo passes over whatever is marked as scraped, so a refresh has to take that mark
      // away first.
      if (!refresh)
        continue;
      item->GetMusicInfoTag();
      XFILE::MUSICDATABASEDIRECTORY::CMusicNodeQuery ids;
      XFILE::MUSICDATABASEDIRECTORY::CDirectoryNode::GetPathQuery(node, ids);
      if (albums)
        m_database.ResetAlbumLastScraped(ids.albumId);
      else
        m_database.ResetArtistLastScraped(ids.artistId);
    }
    m_database.Close();
  }
  m_scanKind = kind;
  m_running = true;
  Create();
}

// With wait false both threads are only told to stop, and may still be running on return. With
// wait true the counter is told first and joined last, so the two wind down at the same time.
void CMusicInfoScanner::StopScan(bool wait)
{
  // ScanFiles switches m_canInterrupt off before it writes songs; a stop then takes effect at the
  // next test of Stopping() rather than inside a query.
  if (m_canInterrupt)
    m_database.Interrupt();
  m_fileCounter.StopThread(false);
  StopThread(wait);
  if (wait)
    m_fileCounter.StopThread(true);
}

// The worker thread's body. Whatever happens in the try block, the steps after it run: the
// database is closed, m_running is cleared and listeners hear that the scan is over.
void CMusicInfoScanner::Process()
{
  Announce("OnScanStarted");
  if (m_clean)
  {
    RunLibraryCleanup(false);
    m_running = false;
    return;
  }

  try
  {
    const unsigned int started = VrinThreads::SystemClockMillis();
    m_database.Open();

    // m_handle stays null for a scan that shows no progress, and the rest of the code tests it
    // before each use. Without it the files are not counted either.
    if (m_showProgress &&
        !CSettings::Get().GetBool(CSettings::SETTING_MUSICLIBRARY_BACKGROUNDUPDATE))
    {
      auto* bar = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogExtendedProgressBar>(
          WindowDialogExtendedProgress);
      if (bar != nullptr)
        m_handle = bar->GetHandle(Localized(314));
    }

    // From here on m_clean no longer means a cleanup alone: it lets ScanFiles enter roots that do
    // not exist.
    m_clean = CAdvancedSettings::GetInstance().musicLibraryCleanOnUpdate;
    m_canInterrupt = true;

    if (m_scanKind == AlbumInfo || m_scanKind == ArtistInfo)
      FetchInfo();
    else
      ScanFiles(started);
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "MusicInfoScanner: Exception while scanning.");
  }

  // ScanFiles does this too, but an exception may have left it before it got there.
  m_database.KeepAnnouncements(false);
  m_database.Close();
  CLog::Log(LOGDEBUG, "%s - Finished scan", "MUSIC_INFO::CMusicInfoScanner::Process");
  // Cleared before the announcement, so a listener that asks in response finds the scanner idle.
  m_running = false;
  Announce("OnScanFinished");
  CUtil::DeleteMusicDatabaseDirectoryCache();
  CGUIWindowManager::GetInstance().SendThreadMessage(CGUIMessage(GuiMsgScanFinished, 0, 0, 0, 0));
  if (m_handle != nullptr)
    m_handle->MarkFinished();
  m_handle = nullptr;
}

void CMusicInfoScanner::ScanFiles(unsigned int started)
{
  CLog::Log(LOGDEBUG, "%s - Starting scan", "MUSIC_INFO::CMusicInfoScanner::Process");
  if (m_handle != nullptr)
    m_handle->SetTitle(Localized(505));
  m_currentItem = 0;
  // Marks the total as not yet known; SetPercentage shows nothing until the counter thread has
  // stored one.
  m_itemCount = -1;
  SetPriority(THREAD_PRIORITY_IDLE);
  // The total serves the progress bar only, and counting lists every folder a second time.
  if (m_handle != nullptr)
    m_fileCounter.Create();
  m_canInterrupt = false;
  m_needsCleanup = false;
  // A client hears of each album once its folder is committed, not of
  // each song while it is written.
  m_database.KeepAnnouncements(true);

  // The stored hashes in one query per root rather than one per folder; a
  // root inside the one before it (the set is sorted) is read with it, and
  // many roots (the whole library's folders) are read as one.
  m_hashRoots.clear();
  m_storedHashes.clear();
  m_artistArtDone.clear();
  m_artistArtPending.clear();
  m_artistsLookedUp.clear();
  if ((m_flags & ScanRescan) == 0)
  {
    if (m_pathsToScan.size() > MaxHashRoots)
    {
      // The empty root is a prefix of every folder, so StoredHash then answers them all from the
      // map.
      if (m_database.GetPathHashes("", m_storedHashes))
        m_hashRoots.emplace_back();
    }
    else
    {
      for (const std::string& path : m_pathsToScan)
      {
        if (!m_hashRoots.empty() &&
            path.compare(0, m_hashRoots.back().size(), m_hashRoots.back()) == 0)
          continue;
        // A root whose query failed is not recorded, and StoredHash asks the database for its
        // folders one by one.
        if (m_database.GetPathHashes(path, m_storedHashes))
          m_hashRoots.push_back(path);
      }
    }
  }

  bool commit = true;
  for (const std::string& path : m_pathsToScan)
  {
    // A missing root may be a drive that is not mounted, so its songs are kept unless cleaning on
    // update is set. It then goes through DoScan like any other, where an empty listing lets its
    // songs be removed.
    if (!XFILE::CDirectory::Exists(path) && !m_clean)
    {
      CLog::Log(LOGWARNING, "%s directory '%s' does not exist - skipping scan.",
                "MUSIC_INFO::CMusicInfoScanner::Process", Redacted(path).c_str());
      m_seenPaths.insert(path);
      continue;
    }
    // False means that the scan was stopped, not that a folder failed; the closing steps for a
    // complete scan are skipped then.
    if (!DoScan(path, 0))
    {
      commit = false;
      break;
    }
  }

  if (commit)
  {
    if (CGUIInfoManager* info = CGUIInfoManager::GetCreatedInstance())
      info->ResetLibraryBools();
    // Set once songs were removed from some folder, which may leave albums or artists without any.
    if (m_needsCleanup)
    {
      if (m_handle != nullptr)
      {
        m_handle->SetTitle(Localized(700));
        m_handle->SetText("");
      }
      m_database.CleanupOrphans();
      if (m_handle != nullptr)
        m_handle->SetTitle(Localized(331));
      m_database.Compress(false);
    }
  }

  m_database.KeepAnnouncements(false);
  m_fileCounter.StopThread(true);
  m_database.ClearIdCaches();
  // clear() would keep the memory of the largest listing for as long as the scanner lives; the
  // swap gives it back.
  std::vector<XFILE::CDirectoryEntry>().swap(m_entries);
  const unsigned int elapsed = VrinThreads::SystemClockMillis() - started;
  CLog::Log(LOGNOTICE, "My Music: Scanning for music info using worker thread, operation took %s",
            TextUtils::SecondsToTimeString(static_cast<long>(elapsed / 1000)).c_str());
}

// Looks up the nodes StartInfoFetch collected, passing over those already scraped. No dialog is
// involved, so doubtful hits are not asked about.
void CMusicInfoScanner::FetchInfo()
{
  const bool albums = m_scanKind == AlbumInfo;
  const int count = static_cast<int>(m_pathsToScan.size());
  int position = 0;
  for (const std::string& node : m_pathsToScan)
  {
    // Advanced before anything can be skipped, so passed-over nodes count too: the third of 12
    // shows 25 percent.
    ++position;
    XFILE::MUSICDATABASEDIRECTORY::CMusicNodeQuery ids;
    XFILE::MUSICDATABASEDIRECTORY::CDirectoryNode::GetPathQuery(node, ids);
    ADDON::ScraperPtr scraper;
    if (albums)
    {
      if (m_database.IsAlbumScraped(ids.albumId))
        continue;
      CAlbum album;
      m_database.GetAlbum(ids.albumId, album, true);
      if (m_handle != nullptr)
      {
        m_handle->SetText(album.GetAlbumArtistString() + " - " + album.strAlbum);
        m_handle->SetPercentage(100.0f * position / count);
      }
      if (m_database.GetScraperForPath(node, scraper, AlbumScraperType) && scraper != nullptr)
        UpdateDatabaseAlbumInfo(album, scraper, false);
    }
    else
    {
      if (m_database.IsArtistScraped(ids.artistId))
        continue;
      CArtist artist;
      m_database.GetArtist(ids.artistId, artist, true);
      m_database.GetArtistPath(ids.artistId, artist.strPath);
      if (m_handle != nullptr)
      {
        m_handle->SetText(artist.strArtist);
        m_handle->SetPercentage(100.0f * position / count);
      }
      if (m_database.GetScraperForPath(node, scraper, ArtistScraperType) && scraper != nullptr)
        UpdateDatabaseArtistInfo(artist, scraper, false);
    }
    if (Stopping())
      break;
  }
}

// Called from the scanning thread, while the counter thread supplies the total. The test for a
// positive count covers both the -1 of an unfinished count and a total of zero; 50 files of 200
// give 25 percent.
void CMusicInfoScanner::SetPercentage()
{
  const int count = m_itemCount.load();
  if (m_handle != nullptr && count > 0)
    m_handle->SetPercentage(static_cast<float>(m_currentItem.load()) / count * 100.0f);
}

// Scans one folder and then those below it. A folder that is skipped returns true, so its siblings
// go on; false means that the scan is stopping. identity may be empty, and is then worked out from
// the path.
bool CMusicInfoScanner::DoScan(const std::string& folder, int depth, const std::string& identity)
{
  if (m_handle != nullptr)
    m_handle->SetText(DisplayPath(folder));
  if (!m_seenPaths.insert(folder).second)
    return true;
  // Catches what the path test misses: a folder reached again through a link, including a link to
  // one of its own parents, which would otherwise recurse.
  if (!m_seenFolders.insert(identity.empty() ? FolderIdentity(folder) : identity).second)
  {
    CLog::Log(LOGDEBUG, "%s Skipping dir '%s' seen under another path",
              "MUSIC_INFO::CMusicInfoScanner::DoScan", Redacted(folder).c_str());
    return true;
  }
  // A folder at MaxDepth itself is still scanned. The warning is given once a scan, as a deep tree
  // would repeat it for each folder.
  if (depth > MaxDepth)
  {
    if (!m_depthWarned)
      CLog::Log(LOGWARNING, "%s folders below '%s' nest deeper than %d - not scanned",
                "MUSIC_INFO::CMusicInfoScanner::DoScan", Redacted(folder).c_str(), MaxDepth);
    m_depthWarned = true;
    return true;
  }
  if (CUtil::ExcludeFileOrFolder(folder, Excludes()))
    return true;

  // Each folder is listed once a scan, and most are unchanged: a copy of
  // the listing kept for later listings would cost more than the listing,
  // and one kept from before may be stale.
  XFILE::CDirectoryCache::GetInstance().ClearDirectory(folder);
  // Pictures and lyrics are listed as well, so that a new cover or lyrics file changes the hash
  // and the folder is read again. ScanTags passes over them.
  const std::string mask = CAdvancedSettings::GetInstance().GetMusicExtensions() +
                           "|.jpg|.tbn|.lrc|.cdg";
  std::string stored;
  const bool rescanAll = (m_flags & ScanRescan) != 0;
  const bool known = !rescanAll && StoredHash(folder, stored);

  std::vector<Subfolder> subfolders;
  // A known folder is most likely unchanged, which its entries tell without
  // items; a progress bar counts its music files from the items.
  if (!known || m_handle != nullptr || !IsUnchanged(folder, mask, stored, subfolders))
  {
    subfolders.clear();
    CFileItemList items;
    XFILE::CDirectory::GetDirectory(folder, items, mask, XFILE::LIST_BYPASS_CACHE);
    // The hash depends on the order, so this must sort just as IsUnchanged sorts its entries.
    SortListingByLabel(items);

    std::string hash;
    // Taken before cue sheets are applied and the items sorted again: IsUnchanged hashes the bare
    // listing, and the two have to agree for an untouched folder.
    ComputeListingHash(items, hash);

    if (!known || stored != hash)
    {
      if (!stored.empty())
        CLog::Log(LOGDEBUG, "%s Rescanning dir '%s' due to change",
                  "MUSIC_INFO::CMusicInfoScanner::DoScan", Redacted(folder).c_str());
      else
        CLog::Log(LOGDEBUG, "%s Scanning dir '%s' as not in the database",
                  "MUSIC_INFO::CMusicInfoScanner::DoScan", Redacted(folder).c_str());
      items.ApplyCueSheets();
      items.Sort(SortByLabel, SortOrderAscending);
      const int stored = StoreFolder(folder, items, hash);
      if (stored > 0 && m_handle != nullptr)
        NotifyDirectoryScanned(folder);
    }
    else
    {
      LogUnchanged(folder);
      // Most folders of a rescan end here; their files are counted only for
      // a progress bar.
      if (m_handle != nullptr)
      {
        // The counter's total includes files in unchanged folders, so they must be added here for
        // the bar to reach its end.
        m_currentItem += CountMusicFiles(items, false);
        SetPercentage();
        NotifyDirectoryScanned(folder);
      }
    }

    for (const CFileItemPtr& item : items.GetList())
    {
      if (item->m_bIsFolder && !item->IsParentFolder() &&
          !PLAYLIST::CPlaylistLoaderFactory::IsPlaylist(*item))
        subfolders.push_back({item->GetPath(), ""});
    }
  }
  else
    LogUnchanged(folder);

  for (const Subfolder& subfolder : subfolders)
  {
    if (Stopping())
      return false;
    // Setting the stop flag carries the end upwards: Stopping() then makes this call and the ones
    // above it return false as well.
    if (!DoScan(subfolder.path, depth + 1, subfolder.identity))
      m_bStop = true;
  }
  return !Stopping();
}

// Returns the number of songs stored, 0 if the folder's transaction was given up. A folder cut
// short by a stop may still have the albums written so far committed.
int CMusicInfoScanner::StoreFolder(const std::string& folder, CFileItemList& items,
                                   const std::string& hash)
{
  // The folder's songs and hash go in one held transaction; one the server
  // undid (a deadlock) is stored again from the start, the tags already
  // read. Online, each album was stored in a transaction of its own.
  for (int attempt = 1;; ++attempt)
  {
    const int stored = ProcessDirectoryItems(folder, items);
    // The hash marks the folder as complete. After a stop it is left out, so the next scan finds
    // the folder changed and reads it again.
    if (!Stopping() && !m_database.TransactionLost())
      m_database.SetPathHash(folder, hash);
    // No transaction was begun: either this is an online scan or the stop came while tags were
    // read.
    if (!m_holding)
      return stored;
    m_holding = false;
    bool lost = m_database.TransactionLost();
    if (!lost && m_database.EndHeldTransaction())
    {
      // Only now is the artists' art certain to be stored. Had it been marked done earlier, an
      // undone transaction would lose the art and later albums would not fetch it again.
      m_artistArtDone.insert(m_artistArtPending.begin(), m_artistArtPending.end());
      m_artistArtPending.clear();
      return stored;
    }
    // Committing can itself be the step at which the server undoes the transaction, so this is
    // asked again.
    lost = lost || m_database.TransactionLost();
    m_database.AbandonHeldTransaction();
    m_artistArtPending.clear();
    // Only a lost transaction is tried again; another failure would most likely repeat itself, and
    // a stop should not wait for further attempts.
    if (!lost || Stopping())
      return 0;
    if (attempt == CDatabase::TransactionAttempts)
    {
      CLog::Log(LOGERROR, "%s folder '%s' not stored after %i attempts: %s",
                "MUSIC_INFO::CMusicInfoScanner::DoScan", Redacted(folder).c_str(), attempt,
                m_database.LastError().c_str());
      return 0;
    }
    CLog::Log(LOGWARNING, "%s storing folder '%s' again: %s",
              "MUSIC_INFO::CMusicInfoScanner::DoScan", Redacted(folder).c_str(),
              m_database.LastError().c_str());
    CDatabase::WaitBeforeAttempt(attempt);
  }
}

// Compares the folder with its stored hash without creating items. subfolders is filled only if
// the answer is true; a listing that fails counts as changed, and DoScan then lists the folder in
// full.
bool CMusicInfoScanner::IsUnchanged(const std::string& folder, const std::string& mask,
                                    const std::string& stored, std::vector<Subfolder>& subfolders)
{
  XFILE::CDirectory::CListingHints hints;
  hints.mask = mask;
  hints.flags = XFILE::LIST_BYPASS_CACHE;
  // One vector for every folder: its paths keep their buffers.
  std::vector<XFILE::CDirectoryEntry>& entries = m_entries;
  if (!XFILE::CDirectory::GetEntries(folder, hints, entries))
    return false;
  SortListingByLabel(entries);
  std::string hash;
  ComputeListingHash(entries, hash);
  if (hash != stored)
    return false;
  for (XFILE::CDirectoryEntry& entry : entries)
  {
    // As the items' test: a listed folder is never a parent entry, and has
    // no MIME type that makes it a playlist.
    if (!entry.isFolder || PLAYLIST::CPlaylistLoaderFactory::IsPlaylist(entry.path))
      continue;
    // What the listing's stat found is what a stat of the path would: one
    // system call less per folder.
    std::string identity;
    // An inode of 0 means that the listing brought none. The identity then stays empty and DoScan
    // works it out from the path.
    if (entry.path[0] == '/' && entry.inode != 0)
      identity = FolderIdentity(entry.device, entry.inode);
    subfolders.push_back({std::move(entry.path), std::move(identity)});
  }
  return true;
}

void CMusicInfoScanner::LogUnchanged(const std::string& folder)
{
  // Most folders of a rescan end here: the path is redacted only for a
  // line that is kept.
  if (CLog::GetLogLevel() > LOG_LEVEL_NORMAL)
    CLog::Log(LOGDEBUG, "%s Skipping dir '%s' due to no change",
              "MUSIC_INFO::CMusicInfoScanner::DoScan", Redacted(folder).c_str());
}

// Answers from the map for folders under a root that ScanFiles read, and asks the database for
// others. Absence from the map is an answer too: the folder is not stored, and no query is spent
// on it.
bool CMusicInfoScanner::StoredHash(const std::string& folder, std::string& hash)
{
  for (const std::string& root : m_hashRoots)
  {
    if (folder.compare(0, root.size(), root) != 0)
      continue;
    const auto found = m_storedHashes.find(folder);
    if (found == m_storedHashes.end())
      return false;
    hash = found->second;
    return true;
  }
  return m_database.GetPathHash(folder, hash);
}

// Sorts without moving items until the order is known: OrderByLabel gives the wanted order as
// listing positions, and swaps then carry it out.
void CMusicInfoScanner::SortListingByLabel(CFileItemList& items)
{
  const std::vector<CFileItemPtr> list = items.GetList();
  const SortAttribute attributes = items.GetSortIgnoreFolders() ? SortAttributeIgnoreFolders
                                                                : SortAttributeNone;
  const std::vector<SortUtils::Ordered> keys = SortUtils::OrderByLabel(
      SortOrderAscending, attributes, list.size(),
      [&list](size_t i, SortUtils::LabelKey& key) { list[i]->ToLabelKey(key); });

  // Puts each position's item in place by swaps; at[p] is the listing
  // position of the item at p now, where[i] the place of listing item i.
  std::vector<size_t> at(keys.size());
  std::vector<size_t> where(keys.size());
  for (size_t i = 0; i < keys.size(); ++i)
    at[i] = where[i] = i;
  // For the wanted order 2, 0, 1: position 0 swaps with 2, giving 2, 1, 0; position 1 then finds
  // item 0 at place 2 and swaps, giving 2, 0, 1; position 2 is already right. No place before
  // position is touched again.
  for (size_t position = 0; position < keys.size(); ++position)
  {
    const size_t wanted = keys[position].index;
    const size_t from = where[wanted];
    if (from == position)
      continue;
    items.Swap(static_cast<int>(position), static_cast<int>(from));
    where[at[position]] = from;
    // The item pushed out of position is recorded at its new place first, since at[position] is
    // overwritten below.
    at[from] = at[position];
    where[wanted] = position;
    at[position] = wanted;
  }
}

void CMusicInfoScanner::ComputeListingHash(const CFileItemList& items, std::string& hash)
{
  ListingHash(
      items.GetList(),
      [](const CFileItemPtr& item) {
        // The types are spelt out so that the tuple holds references; ListingHash keeps a pointer
        // to the time.
        return std::tuple<const std::string&, int64_t, const CDateTime&>(
            item->GetPath(), item->m_dwSize, item->m_dateTime);
      },
      hash);
}

// Must feed the same fields as the version for items: that one's hash is stored, and this one's is
// compared with it. Any difference would make every folder look changed.
void CMusicInfoScanner::ComputeListingHash(const std::vector<XFILE::CDirectoryEntry>& entries,
                                           std::string& hash)
{
  ListingHash(
      entries,
      [](const XFILE::CDirectoryEntry& entry) {
        return std::tuple<const std::string&, int64_t, const CDateTime&>(entry.path, entry.size,
                                                                         entry.time);
      },
      hash);
}

void CMusicInfoScanner::SortListingByLabel(std::vector<XFILE::CDirectoryEntry>& entries)
{
  // As a fresh listing's items of them: labels are the names, no special
  // places, folders first.
  const std::vector<SortUtils::Ordered> keys = SortUtils::OrderByLabel(
      SortOrderAscending, SortAttributeNone, entries.size(),
      [&entries](size_t i, SortUtils::LabelKey& key) {
        const XFILE::CDirectoryEntry& entry = entries[i];
        key.label = entry.name;
        key.special = SortSpecialNone;
        key.folder = entry.isFolder;
      });
  std::vector<XFILE::CDirectoryEntry> sorted;
  sorted.reserve(entries.size());
  // Each index occurs once among the keys, so no entry is moved from twice.
  for (const SortUtils::Ordered& key : keys)
    sorted.push_back(std::move(entries[key.index]));
  entries = std::move(sorted);
}

// Adds to scanned each music file with a tag, or the single tracks where a cue sheet divides the
// file. Returns 0 if stopped, in which case scanned may be incomplete and must not be stored; a
// finished run returns another value even if nothing was found.
int CMusicInfoScanner::ScanTags(const CFileItemList& items, CFileItemList& scanned)
{
  for (const CFileItemPtr& item : items.GetList())
  {
    if (Stopping())
      return 0;
    if (CUtil::ExcludeFileOrFolder(item->GetPath(), Excludes()) || item->m_bIsFolder ||
        PLAYLIST::CPlaylistLoaderFactory::IsPlaylist(*item) || item->IsPicture() ||
        PathUtils::HasExtension(item->GetPath(), ".cdg|.lrc"))
      continue;

    ++m_currentItem;
    CMusicInfoTag& tag = *item->GetMusicInfoTag();
    // Already true when StoreFolder repeats a lost transaction with the same items, so the files
    // are not read twice.
    if (!tag.Loaded())
    {
      std::unique_ptr<IMusicInfoTagLoader> loader = CMusicInfoTagLoaderFactory::CreateLoader(*item);
      if (loader != nullptr)
        loader->Load(item->GetPath(), tag);
    }
    SetPercentage();

    if (tag.Loaded() || item->HasCueDocument())
    {
      if (!tag.GetCueSheet().empty())
        item->LoadEmbeddedCue();
      // The tracks of the cue sheet take the file's place. If it yields none, the file is added
      // whole.
      if (!item->HasCueDocument() || !item->LoadTracksFromCueDocument(scanned))
        scanned.Add(item);
    }
    else
      CLog::Log(LOGDEBUG, "%s - No tag found for: %s", "MUSIC_INFO::CMusicInfoScanner::ScanTags",
                Redacted(item->GetPath()).c_str());
  }
  return 5;
}

// Replaces the folder's stored songs by those found now and returns how many were counted as
// stored. It leaves a transaction it has begun open, with m_holding set, for StoreFolder to commit
// or abandon.
int CMusicInfoScanner::ProcessDirectoryItems(const std::string& folder, CFileItemList& items)
{
  // The tags are read first: a stop meanwhile leaves the folder's songs
  // stored, and no write lock is held while the files are read.
  CFileItemList scanned;
  if (ScanTags(items, scanned) == 0)
    return 0;

  // The folder's songs are then replaced in one transaction, so that it is
  // never left half stored; not while scrapers download, which would hold
  // the library's write lock for as long.
  if ((m_flags & ScanOnline) == 0)
  {
    m_database.BeginHeldTransaction();
    m_holding = true;
  }
  CMusicDatabase::SongMap known;
  // The removed songs are handed back in known, from which GroupSongsIntoAlbums restores play
  // counts and other values the files may lack.
  if (m_database.RemoveSongsFromPath(folder, known, true))
    m_needsCleanup = true;
  // The removal above still counts: StoreFolder commits it, which is how a folder emptied of music
  // loses its songs.
  if (scanned.Size() == 0)
    return 0;

  VECALBUMS albums;
  GroupSongsIntoAlbums(scanned, albums, &known);
  AssignAlbumArt(albums, folder);

  const bool online = (m_flags & ScanOnline) != 0;
  ADDON::ScraperPtr albumScraper;
  ADDON::ScraperPtr artistScraper;
  if (online)
  {
    const MusicScraperServices& scrapers = *GetServices<MusicScraperServices>();
    albumScraper = scrapers.defaultScraper(AlbumScraperType);
    artistScraper = scrapers.defaultScraper(ArtistScraperType);
    if (albumScraper == nullptr || artistScraper == nullptr)
      CLog::Log(LOGINFO, "%s: no album or artist scraper, '%s' keeps its tags only",
                "MUSIC_INFO::CMusicInfoScanner::ProcessDirectoryItems", Redacted(folder).c_str());
  }

  int stored = 0;
  for (CAlbum& album : albums)
  {
    if (Stopping())
      break;
    if (album.strAlbum.empty())
      album.releaseType = CAlbum::Single;
    album.strPath = folder;
    m_database.AddAlbum(album);
    // What follows would be written for nothing, as StoreFolder repeats the whole folder.
    if (m_holding && m_database.TransactionLost())
      break;

    // With a single album in the folder, the folder above is taken as the artist's:
    // /music/Artist/Album/ leads to /music/Artist/. With several albums no such layout is assumed.
    if (albums.size() == 1 && !album.artistCredits.empty())
    {
      const std::string& name = album.artistCredits.front().GetArtist();
      const int idArtist = album.artistCredits.front().GetArtistId();
      std::string parent = PathUtils::GetParentPath(folder);
      // Offline, the art an artist's folder gave for one album of this scan
      // is what it gives for the next.
      const bool again = !online && m_artistArtDone.count({idArtist, parent}) != 0;
      // Various artists are no one artist, so a folder's image must not become theirs.
      if (!again && !TextUtils::EqualsNoCase(name, "various artists") &&
          !TextUtils::EqualsNoCase(name, "various"))
      {
        // Noted as pending only; StoreFolder moves it to m_artistArtDone once the transaction is
        // committed.
        if (!online && m_holding)
          m_artistArtPending.emplace_back(idArtist, parent);
        CArtist artist;
        if (m_database.GetArtist(idArtist, artist, true))
        {
          artist.strPath = parent;
          const std::map<std::string, std::string> art = CollectArtistArt(artist);
          if (!art.empty())
            m_database.SetArtForItem(artist.idArtist, "artist", art);
        }
      }
    }
    if (!online)
      stored += static_cast<int>(album.songs.size());
    else if (albumScraper != nullptr && artistScraper != nullptr)
    {
      ScrapeAlbum(album, albumScraper, artistScraper);
      stored += static_cast<int>(album.songs.size());
    }
  }
  // An online look-up has put the scraper's name in the title.
  if (m_handle != nullptr)
    m_handle->SetTitle(Localized(505));
  return stored;
}

// Fetches details for an album and then for the artists credited on it and on its songs. If the
// album was scraped before or its look-up fails, the artists are not tried either.
void CMusicInfoScanner::ScrapeAlbum(CAlbum& album, const ADDON::ScraperPtr& albumScraper,
                                    const ADDON::ScraperPtr& artistScraper)
{
  if (m_database.IsAlbumScraped(album.idAlbum) ||
      UpdateDatabaseAlbumInfo(album, albumScraper, false) != InfoAdded)
    return;

  const auto scrapeArtist = [&](const CArtistCredit& credit) {
    // insert marks the artist before the look-up, so one found on many songs or albums is tried
    // once a scan, even if the try fails.
    if (Stopping() || !m_artistsLookedUp.insert(credit.GetArtistId()).second ||
        m_database.IsArtistScraped(credit.GetArtistId()))
      return;
    CArtist artist;
    if (m_database.GetArtist(credit.GetArtistId(), artist, true))
      UpdateDatabaseArtistInfo(artist, artistScraper, false);
  };
  for (const CArtistCredit& credit : album.artistCredits)
    scrapeArtist(credit);
  for (const CSong& song : album.songs)
    for (const CArtistCredit& credit : song.artistCredits)
      scrapeArtist(credit);
}

// The counter thread's body. The total is stored when the walk ends, as a growing one would make
// the percentage jump back.
void CMusicInfoScanner::Run()
{
  int count = 0;
  for (const std::string& path : m_pathsToScan)
  {
    if (Stopping())
      break;
    count += CountMusicFilesIn(path);
  }
  m_itemCount = count;
}

// Lists one folder and counts it with all below it, in turn with CountMusicFiles. A stop gives 0
// at once, so the walk unwinds without listing more.
int CMusicInfoScanner::CountMusicFilesIn(const std::string& path)
{
  CFileItemList items;
  XFILE::CDirectory::GetDirectory(path, items,
                                  CAdvancedSettings::GetInstance().GetMusicExtensions(), 2);
  if (Stopping())
    return 0;
  return CountMusicFiles(items, true);
}

// Without recursive only the given items are counted, which is what DoScan needs for one unchanged
// folder, its subfolders being counted when their turn comes.
int CMusicInfoScanner::CountMusicFiles(const CFileItemList& items, bool recursive)
{
  int count = 0;
  for (const CFileItemPtr& item : items.GetList())
  {
    if (item->m_bIsFolder)
    {
      if (recursive && !item->IsParentFolder())
        count += CountMusicFilesIn(item->GetPath());
    }
    else if (IsMusicFile(*item))
      ++count;
  }
  return count;
}

// Uses a connection of its own rather than m_database. The cached directories are dropped
// afterwards, as they may list what the cleanup removed.
void CMusicInfoScanner::RunLibraryCleanup(bool showProgress)
{
  CMusicDatabase db;
  if (db.Open())
  {
    db.Cleanup(showProgress);
    db.Close();
  }
  CUtil::DeleteMusicDatabaseDirectoryCache();
}

// Goes through the window manager's thread messages because it is called from the scanning thread.
void CMusicInfoScanner::NotifyDirectoryScanned(const std::string& path)
{
  CGUIMessage message(GuiMsgDirectoryScanned, 0, 0, 0, 0);
  if (!path.empty())
    message.SetStringParam(path);
  CGUIWindowManager::GetInstance().SendThreadMessage(message);
}

// User details are taken out before decoding, since a decoded character such as @ could shift
// where the URL's parts divide. A folder my%20music is shown as my music.
std::string CMusicInfoScanner::DisplayPath(const std::string& path)
{
  return CURL::Decode(CURL(path).GetWithoutUserDetails());
}

} // namespace MUSIC_INFO
