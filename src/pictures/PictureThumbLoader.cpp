/*
 * Gives listing items their "thumb" in two separate steps. LoadItem settles pictures, videos and
 * remembered art, while MakeFolderThumb works on folders and comic archives and leaves an item
 * alone once it has a thumb. A video without a ready thumbnail may get an extraction job on this
 * object's own queue; OnJobComplete then posts the updated item to the windows. Thumbs chosen for
 * folders are also written to the path table, where a later LoadItem can find them without listing
 * the folder again.
 */
#include "pictures/PictureThumbLoader.h"

#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "filesystem/IDirectory.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/PathServices.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "pictures/PictureThumbServices.h"
#include "pictures/lib/ImageUrlUtils.h"
#include "pictures/lib/Picture.h"
#include "pictures/lib/TextureCache.h"
#include "pictures/lib/TextureDatabase.h"
#include "pictures/lib/TextureDetails.h"
#include "playlists/PlaylistLoaderFactory.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"

#include <vector>

namespace
{

// These are containers even where the item also counts as a picture or video, so LoadItemCached
// sends them past both branches to the remembered art.
bool IsArchiveOrPlaylist(const CFileItem& item)
{
  const std::string& path = item.GetPath();
  return PathUtils::IsZIP(path) || PathUtils::IsRAR(path) || item.IsCBZ() || item.IsCBR() ||
         PLAYLIST::CPlaylistLoaderFactory::IsPlaylist(item);
}

// Drops the request when no texture cache exists, rather than creating one from the loader's
// thread.
void BackgroundCache(const std::string& image)
{
  if (CTextureCache* cache = CTextureCache::GetIfExists())
    cache->BackgroundCacheImage(image);
}

bool VideoThumbSettingsOn()
{
  const CSettings& settings = CSettings::Get();
  return settings.GetBool(CSettings::SETTING_ZEVOZORA_EXTRACTTHUMB) &&
         settings.GetBool(CSettings::SETTING_ZEVOZORA_EXTRACTFLAGS);
}

// Comic archives (and folders within them) are the cases whose thumb may come
// from inside; depth guards a comic of nested folders.
constexpr int MaxFolderDepth = 8;

void MakeFolderThumbAt(CFileItem& item, CTextureDatabase& db, bool dbOpen, int depth);

} // namespace

CPictureThumbLoader::CPictureThumbLoader() : CJobQueue(true, 1, JobPriority::Low) {}

CPictureThumbLoader::~CPictureThumbLoader()
{
  // The pass can still add extraction jobs and calls this class's overrides, so it has to end
  // before the queue is cancelled and the members go.
  StopThread();
  CancelJobs();
}

bool CPictureThumbLoader::LoadItem(CFileItem* item)
{
  const bool cached = LoadItemCached(item);
  const bool lookedUp = LoadItemLookup(item);
  return cached || lookedUp;
}

bool CPictureThumbLoader::LoadItemCached(CFileItem* item)
{
  if (item->m_bIsShareOrDrive || item->IsParentFolder())
    return false;

  // Regenerating forgets the old thumb in three places. The cached image goes first because its
  // key is the art value cleared last; the path table entry must go too, or GetCachedImage below
  // would bring the same thumb back.
  if (item->HasArt("thumb") && m_regenerateThumbs)
  {
    if (CTextureCache* cache = CTextureCache::GetIfExists())
      cache->ClearCachedImage(item->GetArt("thumb"));
    CTextureDatabase own;
    CTextureDatabase* database = PassDatabase();
    // Outside a pass there is no shared connection, so a local one serves this call.
    if (database == nullptr)
      database = &own;
    if (database->Open())
    {
      database->ClearTextureForPath(item->GetPath(), "thumb");
      database->Close();
    }
    item->SetArt("thumb", "");
  }

  std::string thumb;
  if (item->IsPicture() && !IsArchiveOrPlaylist(*item))
  {
    thumb = item->HasArt("thumb") ? item->GetArt("thumb")
                                  : CImageUrlUtils::GetWrappedThumbURL(item->GetPath());
  }
  else if (item->IsVideo() && !IsArchiveOrPlaylist(*item))
  {
    const auto video = GetServices<PictureThumbServices>();
    // When the service fills the thumb itself, the local string stays empty and the block that
    // sets art below is skipped.
    if (!video->fillVideoThumb(*item))
    {
      const std::string embedded = video->getEmbeddedThumbURL(*item);
      CTextureCache* cache = CTextureCache::GetIfExists();
      // A thumbnail extracted earlier is used at once. Otherwise the item goes on without one
      // until the job's completion reports it.
      if (!embedded.empty() && cache != nullptr && cache->HasCachedImage(embedded))
        thumb = embedded;
      else if (!embedded.empty() && VideoThumbSettingsOn())
      {
        // An equal job already waiting or running makes the queue drop this one.
        if (CJob* job = video->createThumbExtractor(*item, item->GetPath(), embedded))
          AddJob(job);
      }
    }
  }
  else if (!item->HasArt("thumb"))
    thumb = GetCachedImage(*item, "thumb");

  // An empty string means nothing new was found, and any art the item already has is kept.
  if (!thumb.empty())
  {
    BackgroundCache(thumb);
    item->SetArt("thumb", thumb);
  }
  item->FillInDefaultIcon();
  return true;
}

void CPictureThumbLoader::OnLoaderFinish()
{
  // The request to regenerate holds for one pass only.
  m_regenerateThumbs = false;
  CThumbLoader::OnLoaderFinish();
}

void CPictureThumbLoader::OnJobComplete(unsigned int jobID, bool success, CJob* job)
{
  if (success && job != nullptr)
  {
    if (std::shared_ptr<CFileItem> item = GetServices<PictureThumbServices>()->extractedItem(*job))
    {
      // The message carries a copy, so the receiving thread does not share the item with this job
      // worker.
      CGUIMessage message(GuiMsgNotifyAll, 0, 0, GuiMsgUpdateItem, 0,
                          std::make_shared<CFileItem>(*item));
      CGUIWindowManager::GetInstance().SendThreadMessage(message);
    }
  }
  CJobQueue::OnJobComplete(jobID, success, job);
}

namespace
{

// Without an open database the item still gets its thumb; it is just not remembered for the next
// listing.
void SetThumb(CFileItem& item, const std::string& thumb, CTextureDatabase& db, bool dbOpen)
{
  if (dbOpen)
    db.SetTextureForPath(item.GetPath(), "thumb", thumb);
  BackgroundCache(thumb);
  item.SetArt("thumb", thumb);
}

bool ListPictures(const std::string& place, CFileItemList& items)
{
  const std::string mask = CAdvancedSettings::GetInstance().pictureExtensions;
  return XFILE::CDirectory::GetDirectory(place, items, mask, XFILE::LIST_NO_FILE_FOLDERS);
}

// Tries the cheapest source first: a ".tbn" beside a comic, then a cover file inside the place,
// and only then a listing of its pictures.
void MakeFolderThumbAt(CFileItem& item, CTextureDatabase& db, bool dbOpen, int depth)
{
  if (item.HasArt("thumb"))
    return;
  const bool comic = item.IsCBR() || item.IsCBZ();
  if (comic)
  {
    // For example, "a/book.cbz" is checked against "a/book.tbn".
    const std::string tbn = PathUtils::ReplaceExtension(item.GetPath(), ".tbn");
    if (XFILE::CFile::Exists(tbn))
    {
      SetThumb(item, tbn, db, dbOpen);
      return;
    }
  }
  if ((!item.m_bIsFolder && !comic) || item.m_bIsShareOrDrive || item.IsParentFolder() ||
      item.GetPath() == "add")
    return;

  // Only the search moves to this place: an archive's root, or the first folder of a multi-path.
  // The path table stays keyed by the item's own path.
  std::string place = item.GetPath();
  if (item.IsCBR())
    place = PathUtils::CreateArchivePath("rar", CURL(item.GetPath()), "", "").Get();
  else if (item.IsCBZ())
    place = PathUtils::CreateArchivePath("zip", CURL(item.GetPath()), "", "").Get();
  else if (PathUtils::IsMultiPath(place))
    place = GetServices<PathServices>()->getFirstMultiPath(place);

  const std::string candidate = PathUtils::AddFileToFolder(place,
                                                           comic ? "cover.jpg" : "folder.jpg");
  if (XFILE::CFile::Exists(candidate))
  {
    SetThumb(item, candidate, db, dbOpen);
    return;
  }
  // A plugin folder is not listed for pictures; without a "folder.jpg" it gets just its icon.
  if (item.IsPlugin())
  {
    item.FillInDefaultIcon();
    return;
  }

  CFileItemList listing;
  ListPictures(place, listing);
  CFileItemList pictures;
  for (int i = 0; i < listing.Size(); ++i)
  {
    const CFileItemPtr entry = listing.Get(i);
    if (entry->IsPicture() && !PathUtils::IsZIP(entry->GetPath()) &&
        !PathUtils::IsRAR(entry->GetPath()) &&
        !PLAYLIST::CPlaylistLoaderFactory::IsPlaylist(*entry) && !entry->m_bIsFolder)
      pictures.Add(entry);
  }

  if (pictures.Size() == 0)
  {
    if (!comic || depth >= MaxFolderDepth)
      return;
    // Only the first folder in the comic is tried, even if it yields nothing. The comic borrows
    // its art and icon, but no path table entry is written under the comic's own path.
    for (int i = 0; i < listing.Size(); ++i)
    {
      const CFileItemPtr entry = listing.Get(i);
      if (!entry->m_bIsFolder)
        continue;
      MakeFolderThumbAt(*entry, db, dbOpen, depth + 1);
      item.SetArt("thumb", entry->GetArt("thumb"));
      item.SetIconImage(entry->GetIconImage());
      break;
    }
    return;
  }

  // Shuffling before the choice makes the grid a random sample of the folder; the single-picture
  // branch sorts again and undoes it.
  pictures.Randomize();
  // Four pictures in a plain folder give a grid and three give a single thumb. A comic of thirty
  // pages also takes the single thumb, so that its first page serves as the cover.
  if (pictures.Size() >= 4 && !comic)
  {
    std::vector<std::string> files;
    for (int i = 0; i < 4; ++i)
      files.push_back(pictures.Get(i)->GetPath());
    // The URL is built from the folder's path, so a rebuilt grid lands in the same cache file.
    const std::string url = CImageUrlUtils::GetWrappedImageURL(item.GetPath(), "picturefolder");
    const std::string file = CTextureCache::GetCacheFile(url) + ".png";
    const std::string cached = CTextureCache::GetCachedPath(file);
    // The cache's hash folders are made by whoever writes into them first.
    XFILE::CDirectory::Create(PathUtils::GetDirectory(cached));
    // The grid is registered only after it was written. The path table remembers the URL, while
    // the item is given the file itself. On failure only the default icon remains.
    if (CPicture::CreateGridThumb(files, cached))
    {
      CTextureDetails details;
      details.file = file;
      // Half the configured resolution each way: an imageRes of 720 is recorded as 360 by 360.
      details.width = details.height = CAdvancedSettings::GetInstance().imageRes / 2;
      if (CTextureCache* cache = CTextureCache::GetIfExists())
        cache->AddCachedTexture(url, details);
      if (dbOpen)
        db.SetTextureForPath(item.GetPath(), "thumb", url);
      item.SetArt("thumb", cached);
    }
  }
  else
  {
    pictures.Sort(SortByLabel, SortOrderAscending);
    SetThumb(item, CImageUrlUtils::GetWrappedThumbURL(pictures.Get(0)->GetPath()), db, dbOpen);
  }
  item.FillInDefaultIcon();
}

} // namespace

// Best run after LoadItem, since art remembered there ends the work here before any database is
// opened. One connection serves the whole descent.
void CPictureThumbLoader::MakeFolderThumb(CFileItem* item)
{
  if (item == nullptr || item->HasArt("thumb"))
    return;
  CTextureDatabase db;
  const bool dbOpen = db.Open();
  MakeFolderThumbAt(*item, db, dbOpen, 0);
  if (dbOpen)
    db.Close();
}
