// One folder's songs into albums, with compilations recognised; the album
// and song art of a folder; an artist's art from its folder.
#include "core/Log.h"
#include "core/TextUtils.h"
#include "gui/LocalizeStrings.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "music/MusicInfoTag.h"
#include "music/scanner/MusicInfoScanner.h"
#include "music/thumbs/MusicThumbLoader.h"
#include "paths/PathUtils.h"
#include "pictures/lib/ImageUrlUtils.h"
#include "pictures/lib/TextureCache.h"
#include "settings/AdvancedSettings.h"

#include <algorithm>
#include <set>

namespace MUSIC_INFO
{

namespace
{

// The full list of names, from which the artists common to an album's songs are taken; a song
// without an album artist answers with its track artists.
std::vector<std::string> ArtistNames(const CSong& song)
{
  return song.GetAlbumArtist().empty() ? song.GetArtist() : song.GetAlbumArtist();
}

// The one name songs are grouped by. A song with neither album artist nor credits gives an empty
// string, so such songs of one album still meet in one group.
std::string PrimaryArtist(const CSong& song)
{
  if (!song.GetAlbumArtist().empty())
    return song.GetAlbumArtist().front();
  if (!song.artistCredits.empty())
    return song.artistCredits.front().GetArtist();
  return std::string();
}

bool HasArt(const CSong& song)
{
  return !song.strThumb.empty() || song.embeddedArt.size != 0;
}

std::string LocalFolderThumb(const std::string& folder)
{
  CFileItem item(folder, true);
  return CMusicThumbLoader::FindLocalThumb(item, false, true);
}

} // namespace

void CMusicInfoScanner::GroupSongsIntoAlbums(CFileItemList& items, VECALBUMS& albums,
                                             const CMusicDatabase::SongMap* known)
{
  // Songs without a MusicBrainz album id wait here under their album tag, since telling a
  // compilation needs all songs of that name at once. Songs with no album tag share the empty
  // name.
  std::map<std::string, std::vector<CSong>> byName;
  for (const CFileItemPtr& item : items.GetList())
  {
    item->GetMusicInfoTag();
    CSong song(*item);
    if (known != nullptr)
    {
      const auto stored = known->find(item->GetPath());
      if (stored != known->end())
      {
        // Play count and last-played time replace whatever the file gave, as the stored rows were
        // removed before this call and would otherwise be lost. Rating and thumb only fill what
        // the file left open.
        song.iTimesPlayed = stored->second.iTimesPlayed;
        song.lastPlayed = stored->second.lastPlayed;
        if (song.rating == '0')
          song.rating = stored->second.rating;
        if (song.strThumb.empty())
          song.strThumb = stored->second.strThumb;
      }
    }

    const CMusicInfoTag& tag = *item->GetMusicInfoTag();
    if (!tag.GetMusicBrainzAlbumID().empty())
    {
      auto album = std::find_if(albums.begin(), albums.end(), [&](const CAlbum& candidate) {
        return candidate.strMusicBrainzAlbumID == tag.GetMusicBrainzAlbumID();
      });
      if (album == albums.end())
      {
        albums.emplace_back(*item);
        // emplace_back may move the whole vector, so the iterator is taken afresh.
        album = std::prev(albums.end());
      }
      album->songs.push_back(std::move(song));
    }
    else
      byName[tag.GetAlbum()].push_back(std::move(song));
  }

  const std::string& separator = CAdvancedSettings::GetInstance().musicItemSeparator;
  for (auto& [name, songs] : byName)
  {
    // Puts songs with the same track number side by side, so that the overlap test below need only
    // look at neighbours: tracks 1, 2, 2, 3 overlap, 1, 2, 3 do not.
    std::stable_sort(songs.begin(), songs.end(), TrackOrderLess);

    bool overlap = false;
    bool allCompilation = true;
    bool hasAlbumArtist = false;
    std::set<std::string> primaryArtists;
    for (size_t i = 0; i < songs.size(); ++i)
    {
      if (i > 0 && songs[i].iTrack == songs[i - 1].iTrack)
        overlap = true;
      if (!songs[i].bCompilation)
        allCompilation = false;
      if (!songs[i].GetAlbumArtist().empty())
        hasAlbumArtist = true;
      primaryArtists.insert(PrimaryArtist(songs[i]));
    }

    // Songs without an album name are never a compilation. A named album may be one if every song
    // is flagged so or no track number repeats; the artists below then decide.
    bool compilation = !name.empty() && (allCompilation || !overlap);
    if (compilation)
    {
      // A single primary artist makes a compilation only if it is called various; several do so
      // only if no song has an album artist. Tracks 1 to 3 by A, B and C without album artists are
      // a compilation, all three by A are not.
      if (primaryArtists.size() == 1)
      {
        const std::string& artist = *primaryArtists.begin();
        compilation = TextUtils::EqualsNoCase(artist, "various") ||
                      TextUtils::EqualsNoCase(artist, "various artists");
      }
      else if (hasAlbumArtist)
        compilation = false;
    }

    std::map<std::string, std::vector<CSong>> byArtist;
    if (compilation)
    {
      CLog::Log(LOGDEBUG, "Album '%s' is a compilation as there's no overlapping tracks and %s",
                name.c_str(),
                hasAlbumArtist ? "the album artist is 'Various'"
                               : "there is more than one unique artist");
      const std::string various = CLocalizeStrings::GetApplicationStrings().Get(340);
      for (CSong& song : songs)
        song.SetAlbumArtist({various});
      byArtist[various] = std::move(songs);
    }
    else
    {
      for (CSong& song : songs)
      {
        std::vector<CSong>& collection = byArtist[PrimaryArtist(song)];
        collection.push_back(std::move(song));
      }
    }

    for (auto& [artist, collection] : byArtist)
    {
      // Keeps the leading names that all songs share, in order: {A, B} and {A, C} leave {A}, while
      // {A, B} and {B, A} leave none. front() is valid because no group is created without a song.
      std::vector<std::string> common = ArtistNames(collection.front());
      for (size_t i = 1; i < collection.size(); ++i)
      {
        const std::vector<std::string> names = ArtistNames(collection[i]);
        size_t match = 0;
        while (match < common.size() && match < names.size() && common[match] == names[match])
          ++match;
        common.resize(match);
      }

      CAlbum album;
      album.strAlbum = name;
      for (size_t i = 0; i < common.size(); ++i)
        album.artistCredits.emplace_back(common[i], i + 1 < common.size() ? separator : "");
      album.bCompilation = compilation;
      album.songs.reserve(collection.size());
      for (CSong& song : collection)
      {
        if (song.GetAlbumArtist().empty())
          song.SetAlbumArtist(common);
        // Genre and year end up as those of the last song.
        album.genre = song.genre;
        album.iYear = song.iYear;
        album.songs.push_back(std::move(song));
      }
      albums.push_back(std::move(album));
    }
  }
}

// Decides whether art belongs to the album or to its songs. The folder's image counts only if the
// folder holds one album, as it could not be told whose it is otherwise. If all songs with art
// have the same, the album carries it and the songs' own is cleared; differing art stays with each
// song.
void CMusicInfoScanner::AssignAlbumArt(VECALBUMS& albums, const std::string& folder)
{
  std::string folderArt;
  if (albums.size() == 1)
  {
    folderArt = LocalFolderThumb(folder);
    if (!folderArt.empty())
      albums.front().art["thumb"] = folderArt;
  }

  for (CAlbum& album : albums)
  {
    // Without this the art found for one album would be given to the next.
    if (albums.size() > 1)
      folderArt.clear();

    const CSong* first = nullptr;
    bool single = true;
    for (const CSong& song : album.songs)
    {
      if (!HasArt(song))
        continue;
      if (first == nullptr)
        first = &song;
      else if (!first->ArtMatches(song))
      {
        single = false;
        break;
      }
    }

    if (first != nullptr && folderArt.empty())
      folderArt = !first->strThumb.empty()
                      ? first->strThumb
                      : CImageUrlUtils::GetWrappedImageURL(first->strFileName, "music");
    if (!folderArt.empty())
      album.art["thumb"] = folderArt;

    for (CSong& song : album.songs)
    {
      if (single)
        song.strThumb.clear();
      else if (song.strThumb.empty() && song.embeddedArt.size != 0)
        song.strThumb = CImageUrlUtils::GetWrappedImageURL(song.strFileName, "music");
    }
  }

  if (albums.size() == 1 && !folderArt.empty())
  {
    CMusicThumbLoader loader;
    loader.SetCachedImage(CFileItem(folder, true), "thumb", folderArt);
  }
}

// Local images win over the scraper's, and the nearest folder wins over its parents. The map holds
// only the kinds found, so callers write nothing when it is empty.
std::map<std::string, std::string> CMusicInfoScanner::CollectArtistArt(const CArtist& artist)
{
  std::map<std::string, std::string> art;
  std::vector<std::string> folders;
  if (!artist.strPath.empty())
  {
    std::string folder = artist.strPath;
    // Takes the artist's folder and at most two levels above it; a root that is its own parent
    // ends the climb early.
    for (int i = 0; i < 3 && !folder.empty(); ++i)
    {
      folders.push_back(folder);
      const std::string parent = PathUtils::GetParentPath(folder);
      if (parent == folder)
        break;
      folder = parent;
    }
  }

  std::string thumb;
  for (const std::string& folder : folders)
    if (thumb.empty())
      thumb = LocalFolderThumb(folder);
  if (thumb.empty())
    thumb = CScraperUrl::GetThumbURL(artist.thumbURL.GetFirstThumb());
  if (!thumb.empty())
  {
    CTextureCache::GetInstance().BackgroundCacheImage(thumb);
    art["thumb"] = thumb;
  }

  std::string fanart;
  for (const std::string& folder : folders)
    if (fanart.empty())
      fanart = CMusicThumbLoader::FindLocalFanart(folder);
  if (fanart.empty())
    fanart = artist.fanart.GetImageURL(0);
  if (!fanart.empty())
  {
    CTextureCache::GetInstance().BackgroundCacheImage(fanart);
    art["fanart"] = fanart;
  }
  return art;
}

} // namespace MUSIC_INFO
