// NFO files beside the media, and the art an item is stored with.

#include "core/Log.h"
#include "core/RegExp.h"
#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "filesystem/protocols/StackDirectory.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "settings/Settings.h"
#include "video/scanner/ScannerHelpers.h"
#include "video/scanner/VideoInfoScanner.h"
#include "video/scanner/VideoScannerServices.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace VIDEO
{

using namespace detail;

namespace
{

// Finds and reads the NFO file that belongs to an item, and gathers the pictures the item is
// stored with. ReadNfoForItem locates a file, loads it into m_nfoReader and reports how much it
// offers; the reader keeps the content for the caller to fetch afterwards. For art, what the item
// already has comes first, then files beside the media, then addresses from the scraped details.
// CollectArtwork does this for one item and CollectSeasonArt for the seasons of a show, both
// sorting an untyped thumb by its shape. Images chosen for items and actors are handed to
// background caching.
constexpr const char* ImageMask = ".png|.jpg|.tbn";
// Archive files are not offered as folders; no per-file details.
constexpr int NoArchivesNoDetails = 10;

// A name that would reach outside the portrait folder gets no local file.
bool SafeFileName(const std::string& name)
{
  // A name is refused whole rather than cleaned up: an actor written as A/B matches no local
  // portrait and falls through to the online one.
  return !name.empty() && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos && name.find("..") == std::string::npos &&
         name.find('\0') == std::string::npos;
}

std::vector<std::string> ArtTypesFor(const std::string& mediaType)
{
  return GetServices<VideoScannerServices>()->artTypesFor(mediaType);
}

} // namespace

// Hands back up to three things: the result, an address in url, and a replacement for the caller's
// scraper. url is filled only when the NFO names a source, so with NfoFull it stays as it was
// passed in.
NfoResult CVideoInfoScanner::ReadNfoForItem(CFileItem& item, bool grabAny,
                                            ADDON::ScraperPtr& scraper, CScraperUrl& url)
{
  // Taken before the scraper can be swapped below, so the decisions in this method rest on the
  // content the caller asked for.
  const ScraperContent content = ContentOf(scraper);
  std::string path;
  // A show folder has one fixed file name and no search. Other items go through FindNfoFile, which
  // may return an empty path.
  if (content == ScraperContentTvShows && item.m_bIsFolder)
    path = PathUtils::AddFileToFolder(item.GetPath(), "tvshow.nfo");
  else if (content == ScraperContentMovies || content == ScraperContentMusicVideos ||
           content == ScraperContentTvShows)
    path = FindNfoFile(item, grabAny);

  if (!path.empty() && XFILE::CFile::Exists(path))
  {
    // One NFO can describe several episodes, so the reader is told which one is wanted; -1 stands
    // for items that are not episodes.
    const int episode = content == ScraperContentTvShows && !item.m_bIsFolder
                            ? item.GetVideoInfoTag()->GetEpisode()
                            : -1;
    const NfoResult result = m_nfoReader.Create(path, scraper, episode);
    if (result != NfoNone)
      CLog::Log(LOGDEBUG, "VideoInfoScanner: Found matching %s NFO file: %s", NfoWord(result),
                Redacted(path).c_str());
    // With full details no address is needed. The scraper is replaced only for shows here, whose
    // episodes are still to be fetched with it.
    if (result == NfoFull)
    {
      if (content == ScraperContentTvShows && m_nfoReader.GetScraperInfo() != nullptr)
        scraper = m_nfoReader.GetScraperInfo();
    }
    else if (result != NfoNone && result != NfoError)
    {
      url = m_nfoReader.ScraperUrl();
      if (m_nfoReader.GetScraperInfo() != nullptr)
        scraper = m_nfoReader.GetScraperInfo();
      // An address taken from a text file can end in a line break, which would become part of the
      // request.
      if (!url.m_url.empty())
        TextUtils::TrimRight(url.m_url[0].m_url, "\n\r");
      CLog::Log(LOGDEBUG, "VideoInfoScanner: Fetching url '%s' using %s scraper (content: '%s')",
                url.m_url.empty() ? "" : url.m_url[0].m_url.c_str(), NameOf(scraper).c_str(),
                TranslateScraperContent(ContentOf(scraper)).c_str());
      // The caller reads the NFO a second time after the download, because FetchItemDetails
      // replaces the whole tag.
      if (result == NfoCombined)
        m_nfoReader.GetDetails(*item.GetVideoInfoTag());
    }
    return result;
  }
  CLog::Log(LOGDEBUG, "VideoInfoScanner: No NFO file found. Using title search for '%s'",
            Redacted(item.GetPath()).c_str());
  return NfoNone;
}

// Calls itself with a rewritten item for archives, stacks, cd1 folders and discs. Returns an empty
// string when nothing fits. With grabAny, an NFO that does not share the video's name is accepted
// too.
std::string CVideoInfoScanner::FindNfoFile(const CFileItem& item, bool grabAny)
{
  const std::string& path = item.GetPath();
  // An NFO is looked for beside the archive, not in it. The host part of the address is the
  // archive's own path, so a.avi inside /films/a.rar is treated as /films/a.avi and leads to
  // /films/a.nfo.
  if (PathUtils::IsInRAR(path))
  {
    CFileItem outside(item);
    outside.SetPath(PathUtils::AddFileToFolder(PathUtils::GetDirectory(CURL(path).GetHostName()),
                                               PathUtils::GetFileName(path)));
    return FindNfoFile(outside, grabAny);
  }

  std::string nfo;
  if (!item.m_bIsFolder)
  {
    std::string folder = PathUtils::GetDirectory(path);
    const bool stack = PathUtils::IsStack(path);
    // A movie.nfo wins over one named after the video. A stack skips this step because its path is
    // no plain file; its parts make the same check when they are searched below.
    if (grabAny && !stack)
    {
      const std::string movieNfo = PathUtils::AddFileToFolder(folder, "movie.nfo");
      if (XFILE::CFile::Exists(movieNfo))
        return movieNfo;
    }
    // The first part is tried before the title the parts have in common, so an NFO named after
    // part one is preferred.
    if (stack)
    {
      CFileItem first(XFILE::CStackDirectory::GetFirstStackedFile(path), false);
      nfo = FindNfoFile(first, grabAny);
      if (nfo.empty())
      {
        CFileItem title(XFILE::CStackDirectory::GetStackedTitlePath(path), false);
        nfo = FindNfoFile(title, grabAny);
      }
    }
    else
      nfo = item.IsNFO() ? path : PathUtils::ReplaceExtension(path, ".nfo");
    // ReplaceExtension only builds a name. Clearing it when no such file exists is what lets the
    // fallbacks below run.
    if (!nfo.empty() && !XFILE::CFile::Exists(nfo))
      nfo.clear();

    if (nfo.empty())
    {
      folder = WithoutSlash(folder);
      if (TextUtils::EndsWithNoCase(folder, "cd1"))
      {
        // Drops the three letters and looks one level up: /films/X/cd1/x.avi becomes
        // /films/X/x.avi, hence /films/X/x.nfo. The path gets shorter with each such call, so the
        // recursion ends.
        folder.erase(folder.size() - 3);
        CFileItem up(PathUtils::AddFileToFolder(folder, PathUtils::GetFileName(path)), false);
        return FindNfoFile(up, grabAny);
      }
    }
    if (nfo.empty() && item.IsOpticalMediaFile())
    {
      // Passed on as a folder, so the search goes directly to the listing below and takes a lone
      // NFO whatever its name.
      CFileItem metadata(LocalMetadataPath(item), true);
      nfo = FindNfoFile(metadata, true);
    }
  }

  // For a disc this runs even if an NFO was found above, and a single NFO in the listed folder
  // then replaces it.
  if (item.m_bIsFolder || item.IsOpticalMediaFile() || (grabAny && nfo.empty()))
  {
    CFileItemList listing;
    const std::string folder = item.m_bIsFolder ? path : PathUtils::GetDirectory(path);
    if (XFILE::CDirectory::GetDirectory(folder, listing, ".nfo", 0) && listing.Size() > 0)
    {
      std::string only;
      int count = 0;
      for (const CFileItemPtr& entry : listing.GetList())
        if (entry->IsNFO())
        {
          if (++count == 1)
            only = entry->GetPath();
        }
      // Only a lone NFO is taken. With two or more nothing tells which one belongs to the item, so
      // the earlier result is returned, which is empty for a folder.
      if (count == 1)
        return only;
    }
  }
  return nfo;
}

// The folder flag matters for shows alone, where it separates the show from its episode. Other
// content gives an empty type.
std::string CVideoInfoScanner::MediaTypeForContent(ScraperContent content, bool folder)
{
  switch (content)
  {
    case ScraperContentMovies:
      return "movie";
    case ScraperContentTvShows:
      return folder ? "tvshow" : "episode";
    case ScraperContentMusicVideos:
      return "musicvideo";
    default:
      return {};
  }
}

// Sorts a picture by its proportions, in whole numbers to avoid rounding. 1000x1500 gives 5000 <
// 6000, a poster; 758x140 gives 758 > 560, a banner; 1920x1080 meets neither test and is a thumb.
// Both limits are strict, so 800x1000 (4000 against 4000) is still a thumb.
std::string CVideoInfoScanner::ArtTypeForSize(unsigned int width, unsigned int height)
{
  if (width * 5 < height * 4)
    return "poster";
  if (width > height * 4)
    return "banner";
  return "thumb";
}

std::string CVideoInfoScanner::OnlineImageForType(const CFileItem& item, const std::string& type)
{
  const CVideoInfoTag* tag = item.GetVideoInfoTag();
  if (tag == nullptr)
    return {};
  std::string image = CScraperUrl::GetThumbURL(tag->GetPictureURL().GetFirstThumb(type));
  // A bare file name such as a.jpg is taken to lie beside the item and gets the item's directory.
  // Anything with a slash or backslash is already a path or an address and stays as it is.
  if (!image.empty() && image.find("http://") == std::string::npos &&
      image.find('/') == std::string::npos && image.find('\\') == std::string::npos)
    image = PathUtils::AddFileToFolder(PathUtils::GetDirectory(item.GetPath()), image);
  return image;
}

// The order is art already set, then a local file if allowed, then the first image from the
// details. An empty string means that none was found.
std::string CVideoInfoScanner::FindFanart(const CFileItem& item, bool useLocal)
{
  std::string fanart = item.GetArt("fanart");
  if (fanart.empty() && useLocal)
    fanart = GetServices<VideoScannerServices>()->findLocalArtFile(item, "fanart", true);
  if (fanart.empty() && item.GetVideoInfoTag() != nullptr)
    fanart = item.GetVideoInfoTag()->m_fanart.GetImageURL(0);
  return fanart;
}

// Fills only the art types that are still missing, so each later source ranks below the earlier
// ones. The result is put on the item, where StoreVideo picks it up. Needs a tag on the item,
// which it changes as well.
void CVideoInfoScanner::CollectArtwork(CFileItem& item, ScraperContent content, bool applyToFolder,
                                       bool useLocal, const std::string& actorArtPath)
{
  auto services = GetServices<VideoScannerServices>();
  CVideoInfoTag& tag = *item.GetVideoInfoTag();
  // Both are expanded up front, since the online lookups further down read the picture and fanart
  // addresses from them.
  tag.m_fanart.Unpack();
  tag.EditPictureURL().Parse();

  std::map<std::string, std::string> art = item.GetArt();
  std::vector<std::string> types = ArtTypesFor(MediaTypeForContent(content, item.m_bIsFolder));
  // Fanart follows its own rules near the end of this method and must not be treated as one of the
  // ordinary types.
  types.erase(std::remove(types.begin(), types.end(), "fanart"), types.end());
  // A plain thumb is worth looking for only if the type list does not already cover it and the
  // item has none. It can then fill another type according to its shape.
  const bool lookForThumb = std::find(types.begin(), types.end(), "thumb") == types.end() &&
                            art.count("thumb") == 0;

  if (useLocal)
  {
    for (const std::string& type : types)
      if (art.count(type) == 0)
      {
        const std::string local = services->findLocalArtFile(item, type, applyToFolder);
        if (!local.empty())
          art[type] = local;
      }
    if (lookForThumb)
    {
      const std::string thumb = services->findLocalArtFile(item, "thumb", applyToFolder);
      unsigned int width = 0;
      unsigned int height = 0;
      // Caching the image is also how its width and height become known, so a file that cannot be
      // cached is not used. A 1000x1500 thumb then counts as the poster, unless one was found by
      // name.
      if (!thumb.empty() && services->cacheImage(thumb, width, height))
      {
        const std::string type = ArtTypeForSize(width, height);
        if (art.count(type) == 0)
          art[type] = thumb;
      }
    }
  }
  for (const std::string& type : types)
    if (art.count(type) == 0)
    {
      const std::string online = OnlineImageForType(item, type);
      if (!online.empty())
        art[type] = online;
    }
  // A last resort when nothing at all was found: the online thumb is filed under the first type in
  // the list, without a look at its shape.
  if (art.empty() && lookForThumb && !types.empty())
  {
    const std::string online = OnlineImageForType(item, "thumb");
    if (!online.empty())
      art[types.front()] = online;
  }
  // Episodes get no fanart of their own here; movies, music videos and shows do.
  const bool episode = content == ScraperContentTvShows && !item.m_bIsFolder;
  if (!episode && art.count("fanart") == 0)
  {
    const std::string fanart = FindFanart(item, useLocal);
    if (!fanart.empty())
      art["fanart"] = fanart;
  }
  for (const auto& entry : art)
    if (!entry.second.empty())
      services->backgroundCacheImage(entry.second);
  item.SetArt(art);

  const std::string parent = PathUtils::GetBasePath(item.GetPath());
  // The folder passed in wins, which lets an episode use its show's portraits. Without one, the
  // item's own base folder is searched.
  if (CSettings::Get().GetBool(CSettings::SETTING_VIDEOLIBRARY_ACTORTHUMBS))
    FindActorThumbs(tag.EditCastEntries(), actorArtPath.empty() ? parent : actorArtPath);
  // When the folder stands for the item, it shows the same thumb. If there is none, an empty
  // string is passed and SetFolderThumb does nothing.
  if (applyToFolder)
  {
    const auto thumb = art.find("thumb");
    SetFolderThumb(parent, thumb != art.end() ? thumb->second : std::string());
  }
}

// Works out how far the seasons go, then fills each one with the same ranking as CollectArtwork.
// seasonArt is both input and output: a season that already has art is left alone.
void CVideoInfoScanner::CollectSeasonArt(const CVideoInfoTag& show, SeasonArtMap& seasonArt,
                                         const std::vector<std::string>& artTypes, bool useLocal)
{
  auto services = GetServices<VideoScannerServices>();
  const bool lookForThumb = std::find(artTypes.begin(), artTypes.end(), "thumb") == artTypes.end();
  int maxSeason = 0;
  // The highest season is the larger of what the scraped addresses and the file names show.
  // Addresses up to season 2 and a file season04-poster.jpg give 4.
  for (const auto& entry : show.GetPictureURL().m_url)
    if (entry.m_type == CScraperUrl::UrlEntry::UrlType::Season && entry.m_season > maxSeason)
      maxSeason = entry.m_season;

  CFileItemList images;
  XFILE::CDirectory::GetDirectory(show.m_strPath, images, ImageMask, NoArchivesNoDetails);
  CRegExp season(false);
  if (images.Size() > 0 && season.RegComp("season([0-9]+)(-[a-z]+)?\\.(tbn|jpg|png)"))
    for (const CFileItemPtr& image : images.GetList())
      if (season.RegFind(PathUtils::GetFileName(image->GetPath())) >= 0)
        maxSeason = std::max(maxSeason, std::atoi(season.GetMatch(1).c_str()));

  // Counting starts at -1 for the show as a whole and 0 for specials, so those two are handled
  // even if no numbered season was found. A highest season of 4 makes six rounds, and gaps in the
  // numbering are visited too.
  for (int number = -1; number <= maxSeason; ++number)
  {
    const auto known = seasonArt.find(number);
    if (known != seasonArt.end() && !known->second.empty())
      continue;
    std::map<std::string, std::string> art;
    if (useLocal)
    {
      std::string base;
      if (number == -1)
        base = "season-all";
      else if (number == 0)
        base = "season-specials";
      else
      {
        char name[32];
        // Pads to two digits, so season 3 looks for season03 and season 12 for season12.
        std::snprintf(name, sizeof(name), "season%02i", number);
        base = name;
      }
      // No file of this name has to exist. The item just carries the folder and base name from
      // which the art lookup starts.
      const CFileItem artItem(PathUtils::AddFileToFolder(show.m_strPath, base), false);
      for (const std::string& type : artTypes)
      {
        const std::string local = services->findLocalArtFile(artItem, type, false);
        if (!local.empty())
          art[type] = local;
      }
      if (lookForThumb)
      {
        const std::string thumb = services->findLocalArtFile(artItem, "thumb", false);
        unsigned int width = 0;
        unsigned int height = 0;
        if (!thumb.empty() && services->cacheImage(thumb, width, height))
        {
          const std::string type = ArtTypeForSize(width, height);
          if (art.count(type) == 0)
            art[type] = thumb;
        }
      }
    }
    for (const std::string& type : artTypes)
      if (art.count(type) == 0)
      {
        const std::string online = CScraperUrl::GetThumbURL(
            show.GetPictureURL().GetSeasonThumb(number, type));
        if (!online.empty())
          art[type] = online;
      }
    if (art.empty() && lookForThumb && !artTypes.empty())
    {
      const std::string online = CScraperUrl::GetThumbURL(
          show.GetPictureURL().GetSeasonThumb(number, "thumb"));
      if (!online.empty())
        art[artTypes.front()] = online;
    }
    // Stored even when empty, so the map has an entry for each number from -1 to the highest
    // season.
    seasonArt[number] = art;
  }
}

// Gives portraits to the actors that lack one, first from the .actors folder, then from the
// scraped address. The folder is listed once for the whole cast. Without it the list stays empty
// and only the online step can succeed.
void CVideoInfoScanner::FindActorThumbs(std::vector<CastEntry>& cast, const std::string& folder)
{
  CFileItemList portraits;
  const std::string actors = PathUtils::AddFileToFolder(folder, ".actors");
  if (XFILE::CDirectory::Exists(actors))
    XFILE::CDirectory::GetDirectory(actors, portraits, ImageMask, NoArchivesNoDetails);
  for (CastEntry& actor : cast)
  {
    if (!actor.thumb.empty())
      continue;
    std::string name = actor.name;
    // Portrait files use underscores for spaces: the name A B matches A_B.jpg. The comparison is
    // exact, so a difference in case is no match.
    std::replace(name.begin(), name.end(), ' ', '_');
    if (SafeFileName(name))
      for (const CFileItemPtr& portrait : portraits.GetList())
      {
        if (portrait->m_bIsFolder)
          continue;
        std::string stem = PathUtils::GetFileName(portrait->GetPath());
        PathUtils::RemoveExtension(stem);
        if (stem == name)
        {
          actor.thumb = portrait->GetPath();
          break;
        }
      }
    if (actor.thumb.empty())
    {
      const auto online = actor.thumbUrl.GetFirstThumb();
      if (!online.m_url.empty())
        actor.thumb = CScraperUrl::GetThumbURL(online);
    }
    // Reached only by actors whose portrait was set just now; those that came with one were
    // skipped at the top of the loop.
    if (!actor.thumb.empty())
      GetServices<VideoScannerServices>()->backgroundCacheImage(actor.thumb);
  }
}

// An empty image is ignored rather than stored, so a folder's existing thumb is not wiped by an
// item that has none.
void CVideoInfoScanner::SetFolderThumb(const std::string& folder, const std::string& image)
{
  if (image.empty() || folder.empty())
    return;
  const CFileItem item(folder, true);
  GetServices<VideoScannerServices>()->setCachedImage(item.GetPath(), "thumb", image);
}

} // namespace VIDEO
