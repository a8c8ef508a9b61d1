/*
 * Fills music items with tags and thumbnails in a background pass, trying the cheapest source
 * first. OnLoaderStart loads earlier results and opens the database, the item methods then work
 * through the listing, and OnLoaderFinish stores what was gathered and closes the database. The
 * folder's songs and the two counters are shared between items, so lookups depend on that start
 * and finish around them. Lyrics are fetched separately, for one item at a time.
 */
#include "music/windows/MusicInfoLoader.h"

#include "core/Archive.h"
#include "core/Log.h"
#include "core/ServiceStore.h"
#include "gui/windows/lib/IProgressCallback.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/FileItemListServices.h"
#include "items/MusicDbUrlServices.h"
#include "music/MusicInfoTag.h"
#include "music/database/Album.h"
#include "music/database/Artist.h"
#include "music/tags/MusicInfoTagLoaderFactory.h"
#include "music/thumbs/MusicThumbLoader.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "playlists/PlaylistLoaderFactory.h"
#include "settings/Settings.h"

using namespace MUSIC_INFO;

namespace
{

// The art loader's pass hooks, run inside the tag loader's own pass.
class CPassThumbLoader : public CMusicThumbLoader
{
public:
  using CMusicThumbLoader::OnLoaderFinish;
  using CMusicThumbLoader::OnLoaderStart;
};

// A count above this is a damaged file, not a listing.
constexpr int MaxCachedItems = 1000000;

// Folders, playlists, NFO files and internet streams get neither tag nor thumbnail from this
// loader.
bool Skipped(const CFileItem& item)
{
  return item.m_bIsFolder || PLAYLIST::CPlaylistLoaderFactory::IsPlaylist(item) || item.IsNFO() ||
         item.IsInternetStream();
}

// The trailing slash is part of the key: the result is both the database query path and the value
// compared with m_previousFolder.
std::string FolderOf(const std::string& path)
{
  std::string folder = PathUtils::GetDirectory(path);
  PathUtils::AddSlashAtEnd(folder);
  return folder;
}

bool ParseMusicDb(const std::string& path, MusicDbPathInfo& info)
{
  return GetServices<MusicDbUrlServices>()->parsePath(path, info);
}

} // namespace

CMusicInfoLoader::CMusicInfoLoader()
    : m_cachedItems(std::make_unique<CFileItemList>()),
      m_thumbLoader(std::make_unique<CPassThumbLoader>())
{}

CMusicInfoLoader::~CMusicInfoLoader()
{
  // The thread has to end here, because the members it uses are destroyed before the base class
  // destructor runs.
  StopThread();
}

bool CMusicInfoLoader::LoadItem(CFileItem* item)
{
  // Both steps run whatever the first returns, since one brings the art and the other the tag.
  const bool cached = LoadItemCached(item);
  const bool looked = LoadItemLookup(item);
  return cached || looked;
}

bool CMusicInfoLoader::LoadItemCached(CFileItem* item)
{
  if (Skipped(*item))
    return false;
  m_thumbLoader->LoadItem(item);
  return true;
}

bool CMusicInfoLoader::LoadItemLookup(CFileItem* item)
{
  // Progress advances before the skip test because OnLoaderStart counts every non-folder. In a
  // listing of ten items with two folders the maximum is 8, and a skipped playlist still counts as
  // one step.
  if (m_pProgressCallback != nullptr && !item->m_bIsFolder)
    m_pProgressCallback->AdvanceProgress(1);
  if (Skipped(*item))
    return false;
  if (item->HasMusicInfoTag() && item->GetMusicInfoTag()->Loaded())
    return true;

  // An earlier result is used only if its date equals the item's, so a file with a changed date is
  // looked up again.
  const std::shared_ptr<CFileItem> cached = m_cachedItems->Get(item->GetPath());
  if (cached && cached->m_dateTime == item->m_dateTime && cached->HasMusicInfoTag() &&
      cached->GetMusicInfoTag()->Loaded())
  {
    *item->GetMusicInfoTag() = *cached->GetMusicInfoTag();
    if (cached->HasArt("thumb"))
      item->SetArt("thumb", cached->GetArt("thumb"));
    return true;
  }

  const std::string folder = FolderOf(item->GetPath());
  // One query serves a run of items from the same folder: the order a, a, b makes two queries,
  // while a, b, a makes three.
  if (folder != m_previousFolder)
  {
    m_database.GetSongsByPath(folder, m_folderSongs);
    ++m_databaseHits;
  }

  const auto song = m_folderSongs.find(item->GetPath());
  // The database is preferred to the file. Only an item found neither in its folder's songs nor
  // under a music database path can have its tags read from disk.
  if (song != m_folderSongs.end())
  {
    CMusicInfoTag* tag = item->GetMusicInfoTag();
    tag->SetSong(song->second);
    tag->SetCueSheet(m_database.LoadCuesheet(song->second.strFileName));
    if (!song->second.strThumb.empty())
      item->SetArt("thumb", song->second.strThumb);
  }
  else if (PathUtils::IsMusicDb(item->GetPath()))
  {
    MusicDbPathInfo info;
    CSong found;
    if (ParseMusicDb(item->GetPath(), info) && m_database.GetSong(info.songId, found))
    {
      item->GetMusicInfoTag()->SetSong(found);
      if (!found.strThumb.empty())
        item->SetArt("thumb", found.strThumb);
    }
  }
  else if (CSettings::Get().GetBool(CSettings::SETTING_MUSICFILES_USETAGS) ||
           PathUtils::IsCDDA(item->GetPath()))
  {
    if (std::unique_ptr<IMusicInfoTagLoader> loader = CMusicInfoTagLoaderFactory::CreateLoader(
            *item))
      loader->Load(item->GetPath(), *item->GetMusicInfoTag());
    // Counted even when no loader exists for the file type.
    ++m_tagReads;
  }
  m_previousFolder = folder;
  // True means the item was handled, not that a tag was found.
  return true;
}

bool CMusicInfoLoader::LoadCacheFile()
{
  const auto services = GetServices<FileItemListServices>();
  std::unique_ptr<IArchiveFile> file = services->openCacheForRead(m_cacheFileName);
  if (!file)
    return false;
  bool failed = false;
  {
    // The archive works on the raw file pointer, so this inner block ends its life before the file
    // is released.
    CArchive ar(file.get(), CArchive::load);
    int count = 0;
    ar >> count;
    // The count is checked before the loop trusts it: -1 and 1000001 are rejected, 1000000 is
    // still accepted.
    failed = ar.HasFailed() || count < 0 || count > MaxCachedItems;
    for (int i = 0; !failed && i < count; ++i)
    {
      auto item = std::make_shared<CFileItem>();
      ar >> *item;
      failed = ar.HasFailed();
      if (!failed)
        m_cachedItems->Add(item);
    }
  }
  file.reset();
  if (!failed)
    return true;
  // A damaged file would fail the same way on every run.
  CLog::Log(LOGWARNING, "CMusicInfoLoader: ignoring damaged cache file %s",
            m_cacheFileName.c_str());
  // Items read before the failure are dropped too, so a damaged file contributes nothing.
  m_cachedItems->Clear();
  services->deleteCache(m_cacheFileName);
  return false;
}

void CMusicInfoLoader::SaveCacheFile() const
{
  // An empty listing leaves an existing cache file untouched.
  if (m_pVecItems == nullptr || m_pVecItems->Size() == 0)
    return;
  std::unique_ptr<IArchiveFile> file = GetServices<FileItemListServices>()->openCacheForWrite(
      m_cacheFileName);
  if (!file)
    return;
  CArchive ar(file.get(), CArchive::store);
  // The count goes first, then the items, which is the order LoadCacheFile reads.
  ar << m_pVecItems->Size();
  for (int i = 0; i < m_pVecItems->Size(); ++i)
    ar << *m_pVecItems->Get(i);
  ar.FlushBuffer();
}

void CMusicInfoLoader::OnLoaderStart()
{
  m_cachedItems->Clear();
  // A named cache file takes precedence; otherwise the listing's own cache, found by its path, is
  // used.
  if (!m_cacheFileName.empty())
    LoadCacheFile();
  else if (m_pVecItems != nullptr)
  {
    m_cachedItems->SetPath(m_pVecItems->GetPath());
    m_cachedItems->Load(0);
  }
  m_cachedItems->SetFastLookup(true);

  m_previousFolder.clear();
  m_databaseHits = 0;
  m_tagReads = 0;

  if (m_pProgressCallback != nullptr && m_pVecItems != nullptr)
  {
    int files = 0;
    for (int i = 0; i < m_pVecItems->Size(); ++i)
    {
      if (!m_pVecItems->Get(i)->m_bIsFolder)
        ++files;
    }
    m_pProgressCallback->SetProgressMaximum(files);
  }

  m_database.Open();
  // The cast holds because the constructor creates a CPassThumbLoader, which makes these hooks
  // callable from here.
  static_cast<CPassThumbLoader*>(m_thumbLoader.get())->OnLoaderStart();
}

void CMusicInfoLoader::OnLoaderFinish()
{
  m_folderSongs.clear();
  m_cachedItems->Clear();
  if (!m_cacheFileName.empty())
    SaveCacheFile();
  else if (!m_bStop && m_pVecItems != nullptr && (m_databaseHits > 1 || m_tagReads > 0))
    m_pVecItems->Save(0);
  m_database.Close();
  static_cast<CPassThumbLoader*>(m_thumbLoader.get())->OnLoaderFinish();
}

bool CMusicInfoLoader::LoadExtraTagInfo(CFileItem* item)
{
  if (item == nullptr || Skipped(*item))
    return false;
  // Set at the end of this method, so a second call for the same item returns without reading the
  // file again.
  if (item->GetProperty("hasfullmusictag").asString() == "true")
    return false;

  std::string path = item->GetPath();
  if (PathUtils::IsMusicDb(path))
  {
    MusicDbPathInfo info;
    ParseMusicDb(path, info);
    // Uses a database object of its own, since m_database is open only during a pass.
    CMusicDatabase database;
    database.Open();
    CArtist artist;
    if (info.artistId > 0 && database.GetArtist(info.artistId, artist))
      CMusicDatabase::SetPropertiesFromArtist(*item, artist);
    CAlbum album;
    if (info.albumId > 0 && database.GetAlbum(info.albumId, album, false))
      CMusicDatabase::SetPropertiesFromAlbum(*item, album);
    database.Close();
    // A library path names a database entry, so the tag's URL supplies the file to read.
    path = item->GetMusicInfoTag()->GetURL();
  }

  CLog::Log(LOGDEBUG, "Loading additional tag info for file %s", CURL::GetRedacted(path).c_str());
  CFileItem file(path, false);
  std::unique_ptr<IMusicInfoTagLoader> loader = CMusicInfoTagLoaderFactory::CreateLoader(file);
  if (!loader)
    return false;
  CMusicInfoTag tag;
  loader->Load(path, tag);
  // Only the lyrics are taken over; the item's other tag fields keep their values.
  item->GetMusicInfoTag()->SetLyrics(tag.GetLyrics());
  item->SetProperty("hasfullmusictag", "true");
  return true;
}
