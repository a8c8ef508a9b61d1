/*
 * Finds artwork, stream details and media properties for video items, first from stored data and
 * then from local files, and queues CThumbExtractor jobs for what is still lacking. LoadItem runs
 * LoadItemCached and then LoadItemLookup, so the second sees the art and details the first has put
 * on the item. A queued job works on a copy, and OnJobComplete passes that copy on to the observer
 * and the windows. ExtractFrameArt and ExtractStreamDetails do the same extraction at once, in the
 * caller's thread. Show and season art is kept in two maps from OnLoaderStart until
 * OnLoaderFinish.
 */
#include "video/thumbs/VideoThumbLoader.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "filesystem/Directory.h"
#include "filesystem/DirectoryCache.h"
#include "filesystem/File.h"
#include "filesystem/IDirectory.h"
#include "filesystem/protocols/StackDirectory.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/engine/StereoscopicsManager.h"
#include "gui/lib/GUIMessage.h"
#include "items/FileItemList.h"
#include "items/StreamDetails.h"
#include "jobs/JobManager.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "pictures/lib/ImageUrlUtils.h"
#include "pictures/lib/TextureCache.h"
#include "settings/AdvancedSettings.h"
#include "settings/MediaSettings.h"
#include "settings/Settings.h"
#include "video/VideoInfoTag.h"
#include "video/database/VideoDatabase.h"
#include "video/thumbs/VideoThumbServices.h"

#include <algorithm>
#include <cstdio>

namespace
{

bool IsLibraryKind(const std::string& type)
{
  return type == "movie" || type == "tvshow" || type == "episode" || type == "musicvideo";
}

// The file a library item stands for, else the item's own path.
std::string FilePathOf(const CFileItem& item)
{
  if (item.IsVideoDb() && item.HasVideoInfoTag())
    return item.GetVideoInfoTag()->m_strFileNameAndPath;
  return item.GetPath();
}

void BackgroundCache(const std::string& image)
{
  if (CTextureCache* cache = CTextureCache::GetIfExists())
    cache->BackgroundCacheImage(image);
}

// Without a texture cache the answer is false, so callers treat the image as not cached.
bool IsCached(const std::string& image)
{
  CTextureCache* cache = CTextureCache::GetIfExists();
  return cache != nullptr && cache->HasCachedImage(image);
}

// The path local art is named after: the first file of a stack.
std::string ArtBasePath(const CFileItem& item)
{
  std::string path = item.GetPath();
  if (item.IsVideoDb() && item.HasVideoInfoTag() &&
      !item.GetVideoInfoTag()->m_strFileNameAndPath.empty())
    path = item.GetVideoInfoTag()->m_strFileNameAndPath;
  if (PathUtils::IsStack(path))
    path = XFILE::CStackDirectory::GetFirstStackedFile(path);
  return path;
}

} // namespace

CVideoThumbLoader::CVideoThumbLoader()
    : CJobQueue(true, 1, JobPriority::LowPausable),
      m_videoDatabase(std::make_unique<CVideoDatabase>())
{}

CVideoThumbLoader::~CVideoThumbLoader()
{
  {
    // OnJobComplete holds this lock while it notifies, so the destructor waits here for a
    // notification in progress, and later completions find m_alive false and notify nobody.
    CScopedLock lock(m_aliveLock);
    m_alive = false;
  }
  StopThread();
  CancelJobs();
  // Outside every lock of ours: a completion under way may take them.
  CJobManager::GetInstance().WaitForCallbacks(this);
  // Cancels again for jobs that were added between the first call and the end of the wait. The
  // database and the maps go only after this, when the loader thread has been stopped.
  CancelJobs();
  m_videoDatabase.reset();
  m_showArt.clear();
  m_seasonArt.clear();
}

void CVideoThumbLoader::OnLoaderStart()
{
  m_videoDatabase->Open();
  // The maps serve a single run: art changed in the database between two runs would otherwise stay
  // hidden behind the remembered copy.
  m_showArt.clear();
  m_seasonArt.clear();
  CThumbLoader::OnLoaderStart();
}

void CVideoThumbLoader::OnLoaderFinish()
{
  m_videoDatabase->Close();
  m_showArt.clear();
  m_seasonArt.clear();
  CThumbLoader::OnLoaderFinish();
}

// Gives the art types to look for by media type. An unlisted type such as "actor" yields an empty
// list, and LoadItemCached and LoadItemLookup add "thumb" themselves where it is absent.
std::vector<std::string> CVideoThumbLoader::ArtTypesFor(const std::string& mediaType)
{
  if (mediaType == "episode")
    return {"thumb"};
  if (mediaType == "tvshow" || mediaType == "season")
    return {"banner", "poster", "fanart"};
  if (mediaType == "movie" || mediaType == "musicvideo" || mediaType == "set")
    return {"poster", "fanart"};
  if (mediaType.empty())
    return {"poster", "banner", "thumb", "fanart"};
  return {};
}

// Sets the art and makes sure a thumb can still be shown when the map has none: {poster, fanart}
// falls back to the poster, {banner, fanart} to the banner, and {fanart} alone gets no fallback.
void CVideoThumbLoader::ApplyArt(CFileItem& item, const ArtMap& art)
{
  item.SetArt(art);
  if (art.count("thumb") != 0)
    return;
  if (art.count("poster") != 0)
    item.SetArtFallback("thumb", "poster");
  else if (art.count("banner") != 0)
    item.SetArtFallback("thumb", "banner");
}

// The entries that add a source or make a new playlist or tag stand for no
// file: the library window gives them empty video details like any item, and
// a thumbnail taken from them would only fail to open.
bool CVideoThumbLoader::IsMakeNewEntry(const CFileItem& item)
{
  const std::string& path = item.GetPath();
  return path == "add" || TextUtils::StartsWith(path, "newsmartplaylist://") ||
         TextUtils::StartsWith(path, "newplaylist://") || TextUtils::StartsWith(path, "newtag://");
}

// True for a typed item outside the four kinds of IsLibraryKind, such as a season, set or actor.
// These get library art only; LoadItemLookup does not search files for them. An empty type counts
// as an ordinary file and gives false.
bool CVideoThumbLoader::IsOtherLibraryItem(const CFileItem& item)
{
  if (!item.HasVideoInfoTag())
    return false;
  const std::string& type = item.GetVideoInfoTag()->m_type;
  return !type.empty() && !IsLibraryKind(type);
}

bool CVideoThumbLoader::LoadItem(CFileItem* item)
{
  // Two separate statements, because joining the calls with || would skip the lookup whenever the
  // cached step returned true.
  const bool cached = LoadItemCached(item);
  const bool lookedUp = LoadItemLookup(item);
  return cached || lookedUp;
}

bool CVideoThumbLoader::LoadItemCached(CFileItem* item)
{
  if (item->m_bIsShareOrDrive || item->IsParentFolder())
    return false;

  m_videoDatabase->Open();
  if (!item->HasVideoInfoTag() || !item->GetVideoInfoTag()->HasStreamDetails())
  {
    // A known file id is enough to ask for details, even on a folder item; without one, the item
    // must be a video that is not a folder.
    const bool hasFile = item->HasVideoInfoTag() && item->GetVideoInfoTag()->m_iFileId >= 0;
    if (hasFile || (!item->m_bIsFolder && item->IsVideo()))
    {
      CVideoInfoTag* tag = item->GetVideoInfoTag();
      // A file outside the library is known to it by its path.
      if (tag != nullptr && tag->m_iFileId < 0 && !item->m_bIsFolder)
        tag->m_iFileId = m_videoDatabase->GetFileId(item->GetPath());
      if (tag != nullptr && m_videoDatabase->GetStreamDetails(*tag))
        item->SetInvalid();
    }
  }

  if (item->HasVideoInfoTag() && !item->HasArt("thumb"))
  {
    FillLibraryArt(*item);
    if (IsOtherLibraryItem(*item))
    {
      // An early return has to close the database just as the normal end does.
      m_videoDatabase->Close();
      return true;
    }
  }

  // Runs only when the item has no art at all, so art from the library is not mixed with images
  // remembered by the texture cache.
  if (item->GetArt().empty())
  {
    const std::string type = item->HasVideoInfoTag() ? item->GetVideoInfoTag()->m_type.Text() : "";
    std::vector<std::string> types = ArtTypesFor(type);
    if (std::find(types.begin(), types.end(), "thumb") == types.end())
      types.emplace_back("thumb");
    ArtMap art;
    for (const std::string& artType : types)
    {
      const std::string image = GetCachedImage(*item, artType);
      if (!image.empty())
        art[artType] = image;
    }
    ApplyArt(*item, art);
  }
  m_videoDatabase->Close();
  return true;
}

std::unique_ptr<CThumbExtractor> CVideoThumbLoader::MakeExtractor(const CFileItem& item, bool thumb,
                                                                  const std::string& target,
                                                                  bool fillStreamDetails)
{
  CFileItem copy(item);
  // Taken from the untouched item, so the job keeps the path the list knows even when
  // SetupArchiveOptions changes the copy. OnJobComplete later puts this path back on the item.
  const std::string path = item.GetPath();
  if (PathUtils::IsInRAR(item.GetPath()))
    SetupArchiveOptions(copy, path);
  return std::make_unique<CThumbExtractor>(copy, path, thumb, target, -1, fillStreamDetails);
}

void CVideoThumbLoader::QueueExtraction(const CFileItem& item, bool thumb,
                                        const std::string& target)
{
  // The queue takes over ownership of the job, hence release().
  AddJob(MakeExtractor(item, thumb, target).release());
}

// Returns the image URL of a frame from the video, extracting it now if it is not cached yet, or
// an empty string if that is switched off, impossible or fails. Unlike a queued job it writes
// nothing to the video database, since DoWork is not involved.
std::string CVideoThumbLoader::ExtractFrameArt(CFileItem& item)
{
  const CSettings& settings = CSettings::Get();
  if (item.m_bIsFolder || !item.IsVideo() || CTextureCache::GetIfExists() == nullptr ||
      !settings.GetBool(CSettings::SETTING_ZEVOZORA_EXTRACTTHUMB) ||
      !settings.GetBool(CSettings::SETTING_ZEVOZORA_EXTRACTFLAGS))
    return std::string();
  const std::string target = EmbeddedThumbUrl(item);
  // Details are read along with the frame only if the item has none, so existing ones are not
  // overwritten.
  const bool fill = !item.HasVideoInfoTag() || !item.GetVideoInfoTag()->HasStreamDetails();
  const std::unique_ptr<CThumbExtractor> extractor = MakeExtractor(item, true, target, fill);
  if (IsCached(target))
    return target;
  if (!extractor->ExtractFrame())
    return std::string();
  // The extractor filled its own copy, so the details have to be carried back to the caller's
  // item.
  if (fill && extractor->m_item.HasVideoInfoTag())
    item.GetVideoInfoTag()->EditStreamDetails() =
        extractor->m_item.GetVideoInfoTag()->GetStreamDetails();
  return target;
}

bool CVideoThumbLoader::ExtractStreamDetails(CFileItem& item)
{
  if (item.m_bIsFolder || !item.IsVideo() ||
      !CSettings::Get().GetBool(CSettings::SETTING_ZEVOZORA_EXTRACTFLAGS))
    return false;
  const std::unique_ptr<CThumbExtractor> extractor = MakeExtractor(item, false, "", true);
  // On failure the caller's item is left unchanged, as details are copied over only after a
  // successful read.
  if (!extractor->ReadStreamDetails() || !extractor->m_item.HasVideoInfoTag())
    return false;
  item.GetVideoInfoTag()->EditStreamDetails() =
      extractor->m_item.GetVideoInfoTag()->GetStreamDetails();
  return item.GetVideoInfoTag()->HasStreamDetails();
}

bool CVideoThumbLoader::LoadItemLookup(CFileItem* item)
{
  if (item->m_bIsShareOrDrive || item->IsParentFolder() || IsMakeNewEntry(*item) ||
      IsOtherLibraryItem(*item))
    return false;

  m_videoDatabase->Open();
  AddMediaProperties(*item, m_videoDatabase.get());

  const std::string type = item->HasVideoInfoTag() ? item->GetVideoInfoTag()->m_type.Text() : "";
  std::vector<std::string> types = ArtTypesFor(type);
  if (std::find(types.begin(), types.end(), "thumb") == types.end())
    types.emplace_back("thumb");
  // Starts from the art the item already has, because ApplyArt sets the map as a whole and judges
  // the thumb fallback by what the map contains.
  ArtMap art = item->GetArt();
  for (const std::string& artType : types)
  {
    if (item->HasArt(artType))
      continue;
    // Fanart alone is also looked for under its plain name in the directory of the file, so
    // "/films/fanart.jpg" can serve "/films/movie.mkv" while "/films/poster.jpg" does not.
    const std::string image = FindLocalArtFile(*item, artType, artType == "fanart");
    if (image.empty())
      continue;
    // Remembering the file lets GetCachedImage find it in LoadItemCached next time without a
    // search.
    SetCachedImage(*item, artType, image);
    BackgroundCache(image);
    art[artType] = image;
  }
  ApplyArt(*item, art);

  if (!item->m_bIsFolder && item->IsVideo())
  {
    // A thumbnail another device extracted is of no use here.
    const std::string thumb = item->GetArt("thumb");
    if (TextUtils::StartsWith(thumb, "image://video@") && !IsCached(thumb))
      item->SetArt("thumb", "");

    const CSettings& settings = CSettings::Get();
    const bool extractFlags = settings.GetBool(CSettings::SETTING_ZEVOZORA_EXTRACTFLAGS);
    if (!item->HasArt("thumb"))
    {
      const std::string embedded = EmbeddedThumbUrl(*item);
      // A frame extracted earlier is used even when extraction is now switched off. Saving it for
      // a library item lets FillLibraryArt supply it from then on.
      if (IsCached(embedded))
      {
        BackgroundCache(embedded);
        item->SetProperty("HasAutoThumb", true);
        item->SetProperty("AutoThumbImage", embedded);
        item->SetArt("thumb", embedded);
        const CVideoInfoTag* tag = item->GetVideoInfoTag();
        if (item->HasVideoInfoTag() && tag->m_iDbId > 0 && !tag->m_type.empty())
          m_videoDatabase->SetArtForItem(tag->m_iDbId, tag->m_type, "thumb", embedded);
      }
      else if (settings.GetBool(CSettings::SETTING_ZEVOZORA_EXTRACTTHUMB) && extractFlags)
      {
        // Returning here keeps it to one job per call: the details job below is not queued on top
        // of the thumbnail job.
        QueueExtraction(*item, true, embedded);
        m_videoDatabase->Close();
        return true;
      }
    }

    if (extractFlags && (!item->HasVideoInfoTag() || !item->GetVideoInfoTag()->HasStreamDetails()))
      QueueExtraction(*item, false, "");
  }
  m_videoDatabase->Close();
  return true;
}

bool CVideoThumbLoader::FillLibraryArt(CFileItem& item)
{
  CVideoInfoTag* tag = item.GetVideoInfoTag();
  if (tag == nullptr)
    return false;
  if (tag->m_iDbId >= 0 && !tag->m_type.empty())
  {
    m_videoDatabase->Open();
    ArtMap art;
    // Art of the item itself comes first. The music library is asked only when there is none, and
    // then only for albums and for actors whose tag lists an artist.
    if (m_videoDatabase->GetArtForItem(tag->m_iDbId, tag->m_type, art))
      ApplyArt(item, art);
    else if ((tag->m_type == "actor" && !tag->GetArtist().empty()) || tag->m_type == "album")
    {
      ArtMap music;
      if (GetServices<VideoThumbServices>()->getMusicArt(tag->m_type, item.GetLabel(),
                                                         tag->GetArtist(), music))
        item.SetArt(music);
    }

    if (tag->m_type == "episode" || tag->m_type == "season")
    {
      if (!item.HasArt("fanart") && tag->GetShowId() >= 0)
      {
        // One query per show: a hundred episodes of the same show read its art once. An empty
        // result is stored too, so a show without art is not asked for again.
        auto show = m_showArt.find(tag->GetShowId());
        if (show == m_showArt.end())
        {
          ArtMap showArt;
          m_videoDatabase->GetArtForItem(tag->GetShowId(), "tvshow", showArt);
          show = m_showArt.emplace(tag->GetShowId(), showArt).first;
        }
        item.AppendArt(show->second, "tvshow");
        // The show's art is added under the prefix "tvshow", so its fanart becomes "tvshow.fanart"
        // and can stand in for the fanart the item lacks.
        item.SetArtFallback("fanart", "tvshow.fanart");
        item.SetArtFallback("tvshow.thumb", "tvshow.poster");
      }
      // Season 0 is accepted, and only negative numbers are left out. The map is keyed by season
      // id rather than number, as season 1 exists in many shows.
      if (!item.HasArt("season.poster") && tag->GetSeason() > -1)
      {
        auto season = m_seasonArt.find(tag->GetSeasonId());
        if (season == m_seasonArt.end())
        {
          ArtMap seasonArt;
          m_videoDatabase->GetArtForItem(tag->GetSeasonId(), "season", seasonArt);
          season = m_seasonArt.emplace(tag->GetSeasonId(), seasonArt).first;
        }
        item.AppendArt(season->second, "season");
      }
    }
    m_videoDatabase->Close();
  }
  // Tells whether the item has any art now, including art it had before the call.
  return !item.GetArt().empty();
}

bool CVideoThumbLoader::FillThumbArt(CFileItem& item)
{
  if (item.HasArt("thumb"))
    return true;
  std::string thumb = GetCachedImage(item, "thumb");
  if (thumb.empty())
  {
    // A file found here is stored as the item's cached image, so the next call is answered by
    // GetCachedImage and needs no file access.
    thumb = FindLocalArtFile(item, "thumb", false);
    if (!thumb.empty())
      SetCachedImage(item, "thumb", thumb);
  }
  if (thumb.empty())
    return false;
  item.SetArt("thumb", thumb);
  return true;
}

// Common gate of the local searches: true for items with no directory in which art could lie
// beside them, such as plugin, live TV and UPnP paths or library items whose tag names no file.
bool CVideoThumbLoader::SkipLocalArt(const CFileItem& item)
{
  const std::string& path = item.GetPath();
  // A library item has its art beside the file its tag names.
  const bool libraryWithoutFile = item.IsVideoDb() &&
                                  (!item.HasVideoInfoTag() ||
                                   item.GetVideoInfoTag()->m_strFileNameAndPath.empty());
  return path.empty() || item.IsParentFolder() || item.IsPlugin() || item.IsAddonsPath() ||
         item.IsSourcesPath() || libraryWithoutFile || item.IsMusicDb() || item.IsLibraryFolder() ||
         PathUtils::IsLiveTV(path) || PathUtils::IsPVRRecording(path) || PathUtils::IsUPnP(path) ||
         TextUtils::StartsWith(path, "newsmartplaylist://") ||
         TextUtils::StartsWith(path, "newplaylist://") || item.IsDVD();
}

std::string CVideoThumbLoader::FindLocalArt(const CFileItem& item, const std::string& name,
                                            bool useFolder)
{
  if (SkipLocalArt(item))
    return std::string();
  std::string base = ArtBasePath(item);
  // A stack is searched like a file even if flagged as a folder, because its base path is that of
  // its first part.
  const bool folder = item.m_bIsFolder && !PathUtils::IsStack(item.GetPath());
  if (name.empty())
  {
    CFileItem tbn(base, folder);
    const std::string candidate = GetTBNFile(tbn);
    return XFILE::CFile::Exists(candidate) ? candidate : std::string();
  }
  std::vector<std::string> candidates;
  // In a folder the name is used as it is: "/films/Heat" and "poster.jpg" give
  // "/films/Heat/poster.jpg".
  if (folder)
    candidates.push_back(PathUtils::AddFileToFolder(base, name));
  else
  {
    // "movie.mkv" has "movie-poster.jpg" beside it.
    candidates.push_back(PathUtils::ReplaceExtension(base, "") + "-" + name);
    // Added second, so art named after the file wins over art for the directory:
    // "/films/movie-fanart.jpg" is tried before "/films/fanart.jpg".
    if (useFolder || item.IsOpticalMediaFile())
      candidates.push_back(PathUtils::AddFileToFolder(PathUtils::GetDirectory(base), name));
  }
  for (const std::string& candidate : candidates)
  {
    if (XFILE::CFile::Exists(candidate))
      return candidate;
  }
  return std::string();
}

std::string CVideoThumbLoader::FindLocalTrailer(const CFileItem& item)
{
  if (SkipLocalArt(item) || item.m_bIsFolder || item.IsInternetStream())
    return std::string();
  const std::string base = PathUtils::ReplaceExtension(ArtBasePath(item), "") + "-trailer";
  for (const std::string& extension :
       TextUtils::Split(CAdvancedSettings::GetInstance().videoExtensions, '|'))
  {
    // Nothing is put between name and extension, so the setting's entries must carry their own
    // dot: "/films/movie.mkv" with ".mp4" tests "/films/movie-trailer.mp4". The first match in the
    // order of the setting wins.
    if (!extension.empty() && XFILE::CFile::Exists(base + extension))
      return base + extension;
  }
  return std::string();
}

std::string CVideoThumbLoader::FindLocalArtFile(const CFileItem& item, const std::string& type,
                                                bool checkFolder)
{
  if (SkipLocalArt(item))
    return std::string();
  if (item.m_bIsFolder &&
      (item.IsInternetStream(true) || CAdvancedSettings::GetInstance().networkBufferMode == 1))
  {
    // Lists the folder once so that the look-ups below come from the cache.
    CFileItemList listing;
    // The listing itself is not used afterwards.
    XFILE::CDirectory::GetDirectory(item.GetPath(), listing, "", 42);
  }

  std::string art;
  if (!type.empty())
  {
    art = FindLocalArt(item, type + ".jpg", checkFolder);
    if (art.empty())
      art = FindLocalArt(item, type + ".png", checkFolder);
  }
  // The general names stand in for a thumb only. A missing poster or banner stays missing instead
  // of being filled with folder.jpg.
  if (art.empty() && (type.empty() || type == "thumb"))
  {
    art = FindLocalArt(item, "", false);
    const bool plainFolder = item.m_bIsFolder && !PathUtils::IsZIP(item.GetPath()) &&
                             !PathUtils::IsRAR(item.GetPath());
    // A plain video file searched without checkFolder stops before this, otherwise all files in
    // one directory would show the same folder.jpg.
    if (art.empty() && (checkFolder || plainFolder || item.IsOpticalMediaFile()))
    {
      art = FindLocalArt(item, "movie.tbn", true);
      if (art.empty())
        art = FindLocalArt(item, "folder.jpg", true);
    }
  }
  return art;
}

// Builds the URL under which an extracted frame is cached. A file gets the same URL whether it is
// reached by path or through the library, and a stack uses its first part, which is also the one
// CThumbExtractor opens.
std::string CVideoThumbLoader::EmbeddedThumbUrl(const CFileItem& item)
{
  std::string path = FilePathOf(item);
  if (PathUtils::IsStack(path))
    path = XFILE::CStackDirectory::GetFirstStackedFile(path);
  return CImageUrlUtils::GetWrappedImageURL(path, "video");
}

void CVideoThumbLoader::SetupArchiveOptions(CFileItem& item, const std::string& path)
{
  const bool library = item.IsVideoDb() && item.HasVideoInfoTag();
  CURL url(library ? item.GetVideoInfoTag()->m_strFileNameAndPath : path);
  const std::string options = url.GetOptions();
  // A flags option already in the path is left as it is, which also makes a second call harmless.
  if (url.HasOption("flags"))
    return;
  // Extends whatever options exist: none becomes "?flags=8", and "?a=1" becomes "?a=1&flags=8".
  url.SetOptions(options.empty() ? "?flags=8" : options + "&flags=8");
  // For a library item the change must go into the tag, since the CThumbExtractor constructor
  // takes the file path from there and drops the item's own path.
  if (library)
    item.GetVideoInfoTag()->m_strFileNameAndPath = url.Get();
  else
    item.SetPath(url.Get());
  XFILE::CDirectoryCache::GetInstance().ClearDirectory(url.GetWithoutFilename());
}

void CVideoThumbLoader::AddMediaProperties(CFileItem& item, CVideoDatabase* db)
{
  if (item.m_bIsFolder)
    return;
  std::string stereoMode;
  if (item.HasVideoInfoTag())
  {
    const CStreamDetails& details = item.GetVideoInfoTag()->GetStreamDetails();
    // The longest name, "SubtitleLanguage." with a ten-digit number and the terminator, takes 28
    // characters and fits.
    char name[40];
    for (int i = 1; i <= details.GetAudioStreamCount(); ++i)
    {
      std::snprintf(name, sizeof(name), "AudioChannels.%i", i);
      item.SetProperty(name, details.GetAudioChannels(i));
      std::snprintf(name, sizeof(name), "AudioCodec.%i", i);
      item.SetProperty(name, details.GetAudioCodec(i));
      std::snprintf(name, sizeof(name), "AudioLanguage.%i", i);
      item.SetProperty(name, details.GetAudioLanguage(i));
    }
    for (int i = 1; i <= details.GetSubtitleStreamCount(); ++i)
    {
      std::snprintf(name, sizeof(name), "SubtitleLanguage.%i", i);
      item.SetProperty(name, details.GetSubtitleLanguage(i));
    }
    stereoMode = details.GetStereoMode();
  }

  // The stereo mode comes from the first source that has one: the stream details, then the
  // settings saved for the file, and last the text of its path.
  if (stereoMode.empty())
  {
    std::string path = item.GetPath();
    const bool library = item.IsVideoDb() && item.HasVideoInfoTag();
    if (library)
    {
      const CVideoInfoTag* tag = item.GetVideoInfoTag();
      path = tag->GetEffectivePath();
    }
    CVideoDatabase own;
    // Uses the caller's database if there is one, else a local one that lasts for this block.
    CVideoDatabase& database = db != nullptr ? *db : own;
    if (database.Open())
    {
      int fileId = -1;
      if (library)
      {
        fileId = item.GetVideoInfoTag()->m_iFileId;
        if (fileId == -1)
          fileId = database.GetFileId(item.GetVideoInfoTag()->m_strFileNameAndPath);
      }
      else
        fileId = database.GetFileId(item.GetPath());
      CVideoSettings settings;
      // A saved mode of 0 counts as no choice, so detection from the path still gets its turn.
      if (fileId >= 0 && database.GetVideoSettings(fileId, settings) && settings.stereoMode != 0)
        stereoMode = CStereoscopicsManager::ConvertGuiStereoModeToString(settings.stereoMode);
      database.Close();
    }
    if (stereoMode.empty())
      stereoMode = CStereoscopicsManager::DetectStereoModeByString(path);
  }
  if (!stereoMode.empty())
    item.SetProperty("stereomode", CStereoscopicsManager::NormalizeStereoMode(stereoMode));
}

void CVideoThumbLoader::OnJobComplete(unsigned int jobID, bool success, CJob* job)
{
  {
    // Held through the whole notification, so the loader and its observer pointer cannot be torn
    // down by the destructor halfway.
    CScopedLock lock(m_aliveLock);
    if (m_alive && success && job != nullptr)
    {
      auto* extractor = static_cast<CThumbExtractor*>(job); // the only jobs this queue takes
      // The job worked on the file path; observers and windows need the path the list uses to find
      // the matching entry.
      extractor->m_item.SetPath(extractor->m_listPath);
      if (m_pObserver != nullptr)
        m_pObserver->OnItemLoaded(&extractor->m_item);
      CGUIMessage message(GuiMsgNotifyAll, 0, 0, GuiMsgUpdateItem, 0,
                          std::make_shared<CFileItem>(extractor->m_item));
      CGUIWindowManager::GetInstance().SendThreadMessage(message);
    }
  }
  // Called after the lock is released and also for failed jobs or a closing loader, because the
  // queue has to learn of each completion to keep its own records.
  CJobQueue::OnJobComplete(jobID, success, job);
}
