/*
 * Gives an item its art in two steps: LoadItemCached takes what the databases know, then
 * LoadItemLookup searches files and the tag's cover information for a thumbnail still missing.
 * Each step tests for art already present, so earlier sources win. Library reads go through
 * Database, which lends the connection opened by OnLoaderStart during a pass and otherwise opens
 * one for the call. The album art cache is emptied at both ends of a pass. The static finders use
 * no loader state and can be called without a loader.
 */
#include "music/thumbs/MusicThumbLoader.h"

#include "core/TextUtils.h"
#include "filesystem/File.h"
#include "items/FileItem.h"
#include "music/EmbeddedArt.h"
#include "music/MusicInfoTag.h"
#include "music/database/MusicDatabase.h"
#include "music/tags/MusicInfoTagLoaderFactory.h"
#include "paths/PathUtils.h"
#include "pictures/lib/ImageUrlUtils.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"
#include "video/thumbs/VideoThumbLoader.h"

CMusicThumbLoader::CMusicThumbLoader() : m_musicDatabase(std::make_unique<CMusicDatabase>()) {}

CMusicThumbLoader::~CMusicThumbLoader()
{
  // The thread has to stop while this object is still whole: the database and the album cache are
  // destroyed before the base class's destructor runs.
  StopThread();
}

void CMusicThumbLoader::OnLoaderStart()
{
  // A failed open does not end the pass; Database then opens a connection for each call instead.
  // The cache is emptied so that art changed since the last pass is read again.
  m_passOpen = m_musicDatabase->Open();
  m_albumArtCache.clear();
  CThumbLoader::OnLoaderStart();
}

void CMusicThumbLoader::OnLoaderFinish()
{
  if (m_passOpen)
    m_musicDatabase->Close();
  m_passOpen = false;
  m_albumArtCache.clear();
  CThumbLoader::OnLoaderFinish();
}

// The caller owns a connection only if own is set on return, and closes it then. The pass's
// connection leaves own null and must stay open. The result is null when opening fails, and a
// connection held by own lives no longer than own does.
CMusicDatabase* CMusicThumbLoader::Database(std::unique_ptr<CMusicDatabase>& own)
{
  if (m_passOpen && PassDatabase() != nullptr)
    return m_musicDatabase.get();
  own = std::make_unique<CMusicDatabase>();
  if (!own->Open())
  {
    own.reset();
    return nullptr;
  }
  return own.get();
}

bool CMusicThumbLoader::LoadItem(CFileItem* item)
{
  // Both steps run as separate statements because "||" on the calls would skip the lookup once the
  // first succeeds. An item with only fanart from the library still needs its thumbnail searched
  // for.
  const bool cached = LoadItemCached(item);
  const bool lookedUp = LoadItemLookup(item);
  return cached || lookedUp;
}

std::string CMusicThumbLoader::ArtistFanart(CMusicDatabase& db, const std::string& name)
{
  // A negative id means that the library knows no artist of that name.
  const int id = db.GetArtistByName(name);
  return id >= 0 ? db.GetArtForItem(id, "artist", "fanart") : std::string();
}

bool CMusicThumbLoader::LoadItemCached(CFileItem* item)
{
  if (item == nullptr || item->m_bIsShareOrDrive)
    return false;

  // The library is asked only for an item without art, so art set beforehand is not replaced by
  // it.
  if (item->HasMusicInfoTag() && item->GetArt().empty())
  {
    if (FillLibraryArt(*item))
      return true;
    // An artist without library art stops here, before the images cached for its path are tried.
    // LoadItemLookup turns artists away as well.
    if (item->GetMusicInfoTag()->GetType() == "artist")
      return false;
  }

  if (item->HasVideoInfoTag() && item->GetArt().empty())
  {
    CVideoThumbLoader video;
    if (video.LoadItemCached(item))
      return true;
  }

  if (!item->HasArt("thumb"))
  {
    const std::string thumb = GetCachedImage(*item, "thumb");
    if (!thumb.empty())
      item->SetArt("thumb", thumb);
  }

  if (!item->HasArt("fanart"))
  {
    const std::string fanart = GetCachedImage(*item, "fanart");
    if (!fanart.empty())
      item->SetArt("fanart", fanart);
    else if (item->HasMusicInfoTag() && !item->GetMusicInfoTag()->GetArtist().empty())
    {
      const MUSIC_INFO::CMusicInfoTag& tag = *item->GetMusicInfoTag();
      std::unique_ptr<CMusicDatabase> own;
      if (CMusicDatabase* db = Database(own))
      {
        // Only the first artist is looked up. The album artist is tried next, and only if the name
        // differs, since the same name would give the same empty answer.
        const std::string artist = ArtistFanart(*db, tag.GetArtist().front());
        if (!artist.empty())
        {
          item->SetArt("artist.fanart", artist);
          item->SetArtFallback("fanart", "artist.fanart");
        }
        else if (!tag.GetAlbumArtist().empty() &&
                 tag.GetAlbumArtist().front() != tag.GetArtist().front())
        {
          const std::string albumArtist = ArtistFanart(*db, tag.GetAlbumArtist().front());
          if (!albumArtist.empty())
          {
            item->SetArt("albumartist.fanart", albumArtist);
            item->SetArtFallback("fanart", "albumartist.fanart");
          }
        }
        if (own != nullptr)
          own->Close();
      }
    }
  }
  return false;
}

bool CMusicThumbLoader::FillLibraryArt(CFileItem& item)
{
  MUSIC_INFO::CMusicInfoTag& tag = *item.GetMusicInfoTag();
  const int id = tag.GetDatabaseId();
  const std::string type = tag.GetType();
  // Without an id and a type there is nothing to query, and the result then depends on the art the
  // item already has.
  if (id >= 0 && !type.empty())
  {
    std::unique_ptr<CMusicDatabase> own;
    CMusicDatabase* db = Database(own);
    if (db == nullptr)
      return false;
    std::map<std::string, std::string> art;
    if (db->GetArtForItem(id, type, art))
      item.SetArt(art);
    else if (type == "song")
    {
      // Songs of one album share one query: twelve songs read the album's art once. An album
      // without art is stored as an empty map, so it is not asked for again either.
      auto cached = m_albumArtCache.find(tag.GetAlbumId());
      if (cached == m_albumArtCache.end())
      {
        std::map<std::string, std::string> albumArt;
        db->GetArtForItem(tag.GetAlbumId(), "album", albumArt);
        cached = m_albumArtCache.emplace(tag.GetAlbumId(), std::move(albumArt)).first;
      }
      // The album's "thumb" is stored as "album.thumb", and the fallback lets a request for
      // "thumb" find it. The item can thus still tell borrowed art from its own.
      item.AppendArt(cached->second, "album");
      for (const auto& entry : cached->second)
        item.SetArtFallback(entry.first, "album." + entry.first);
    }
    if (type == "song" || type == "album")
    {
      // The song's own artist comes first; the album's artist is asked only if that gives nothing.
      const std::string fanart = db->GetArtistArtForItem(id, type, "fanart");
      if (!fanart.empty())
      {
        item.SetArt("artist.fanart", fanart);
        item.SetArtFallback("fanart", "artist.fanart");
      }
      else if (type == "song")
      {
        const std::string albumArtist = db->GetArtistArtForItem(tag.GetAlbumId(), "album",
                                                                "fanart");
        if (!albumArtist.empty())
        {
          item.SetArt("albumartist.fanart", albumArtist);
          item.SetArtFallback("fanart", "albumartist.fanart");
        }
      }
    }
    if (own != nullptr)
      own->Close();
  }
  return !item.GetArt().empty();
}

bool CMusicThumbLoader::LoadItemLookup(CFileItem* item)
{
  if (item == nullptr || item->m_bIsShareOrDrive)
    return false;
  if (item->HasMusicInfoTag() && item->GetMusicInfoTag()->GetType() == "artist")
    return false;
  if (item->HasVideoInfoTag())
  {
    CVideoThumbLoader video;
    if (video.LoadItemLookup(item))
      return true;
  }
  if (!item->HasArt("thumb"))
  {
    // Without a cover in the tag, a picture in the folder will do. With one, only a cached image
    // or the file's own thumbnail goes before it, so a shared folder picture does not hide the
    // embedded one.
    if (!item->HasMusicInfoTag() || item->GetMusicInfoTag()->GetCoverArtInfo().Empty())
      FindItemThumb(*item, true);
    else if (!FindItemThumb(*item, false))
      // Read from the file when it is shown.
      item->SetArt("thumb", CImageUrlUtils::GetWrappedImageURL(item->GetPath(), "music"));
  }
  return true;
}

bool CMusicThumbLoader::FindItemThumb(CFileItem& item, bool folderThumbs)
{
  if (item.HasArt("thumb"))
    return true;
  // A hit here saves probing the disk. Only found files are stored, so a miss is searched for
  // again next time.
  std::string thumb = GetCachedImage(item, "thumb");
  if (thumb.empty())
  {
    thumb = FindLocalThumb(item, folderThumbs, false);
    if (!thumb.empty())
      SetCachedImage(item, "thumb", thumb);
  }
  if (thumb.empty())
    return false;
  item.SetArt("thumb", thumb);
  return true;
}

bool CMusicThumbLoader::ReadEmbeddedPicture(const std::string& path, MUSIC_INFO::EmbeddedArt& art)
{
  CFileItem item(path, false);
  std::unique_ptr<MUSIC_INFO::IMusicInfoTagLoader> loader =
      MUSIC_INFO::CMusicInfoTagLoaderFactory::CreateLoader(item);
  if (loader == nullptr)
    return false;
  MUSIC_INFO::CMusicInfoTag scratch;
  // The answer is whether art received a picture, not what Load returns. The tag values read along
  // the way are dropped with scratch.
  loader->Load(path, scratch, &art);
  return !art.Empty();
}

std::string CMusicThumbLoader::FindLocalThumb(const CFileItem& item, bool folderThumbs,
                                              bool checkRemote)
{
  const std::string& path = item.GetPath();
  // These are ruled out before any file is probed, and checkRemote does not lift the exclusion.
  if (path.empty() || item.IsInternetStream() || item.IsMusicDb() || item.IsParentFolder() ||
      IsOwnListing(item))
    return std::string();
  if (!checkRemote && PathUtils::IsRemote(path) &&
      !CSettings::Get().GetBool(CSettings::SETTING_MUSICFILES_FINDREMOTETHUMBS))
    return std::string();

  // The order of the names is their priority, as the first existing file wins. Empty names, as
  // from a doubled '|', are skipped because they name no file.
  const auto inFolder = [](const std::string& folder) {
    for (const std::string& name :
         TextUtils::Split(CAdvancedSettings::GetInstance().musicThumbs, '|'))
    {
      if (name.empty())
        continue;
      const std::string candidate = PathUtils::AddFileToFolder(folder, name);
      if (XFILE::CFile::Exists(candidate))
        return candidate;
    }
    return std::string();
  };
  if (item.m_bIsFolder)
    return inFolder(path);
  // The file's own thumbnail goes before the folder's, which all files in that folder would share.
  const std::string tbn = GetTBNFile(item);
  if (XFILE::CFile::Exists(tbn))
    return tbn;
  return folderThumbs ? inFolder(PathUtils::GetDirectory(path)) : std::string();
}

// None of FindLocalThumb's exclusions or its remote setting apply here, so it is up to the caller
// to choose which folders are probed.
std::string CMusicThumbLoader::FindLocalFanart(const std::string& folder)
{
  for (const std::string& name :
       TextUtils::Split(CAdvancedSettings::GetInstance().fanartImages, '|'))
  {
    if (name.empty())
      continue;
    const std::string candidate = PathUtils::AddFileToFolder(folder, name);
    if (XFILE::CFile::Exists(candidate))
      return candidate;
  }
  return std::string();
}
