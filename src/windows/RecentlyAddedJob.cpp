/*
 * Fills the home window's properties with the newest library entries and with library totals.
 * DoWork runs the steps its flags name; a step reads its database and art without holding the GUI
 * lock itself, gathers the results in a CProperties and stores them in one Publish. A cancelled
 * run or a database that does not open returns false before that, so the home window keeps the set
 * stored last. Sets are stored one by one: a cancel among the episodes leaves the new movies in
 * place.
 */
#include "windows/RecentlyAddedJob.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "gui/GraphicContext.h"
#include "gui/engine/GUIWindow.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/WindowIDs.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "music/MusicInfoTag.h"
#include "music/database/MusicDatabase.h"
#include "music/thumbs/MusicThumbLoader.h"
#include "settings/AdvancedSettings.h"
#include "video/VideoInfoTag.h"
#include "video/database/VideoDatabase.h"
#include "video/thumbs/VideoThumbLoader.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Caps the entries asked of each listing, and is also the number up to which Publish empties
// groups without looking. For songs it caps the albums, so song groups can go past 10.
constexpr int Groups = 10;

// An art loader with its pass open for the job's run, on the job's thread.
template<class Loader>
class CRunLoader : public Loader
{
public:
  // The base is a template parameter, so its members are not found by their bare names; this->
  // makes the lookup work.
  CRunLoader() { this->OnLoaderStart(); }
  // Runs on each way out of a step, the cancelled ones included, while the Loader part still
  // exists.
  ~CRunLoader() override { this->OnLoaderFinish(); }
};

// An early way out that spares the database work when there is no home window. The lock is
// released on return, so Publish looks the window up again and can still find it gone.
bool HomeExists()
{
  CScopedLock gui(CGraphicContext::GetInstance());
  return CGUIWindowManager::GetInstance().GetWindow(WindowHome) != nullptr;
}

// The values of one step, stored together in the home window. The window
// is looked up under the GUI lock, which its destruction also takes, so a
// window going away at exit is either still whole or already gone.
class CProperties
{
public:
  void Set(std::string key, CVariant value) { m_values.emplace_back(std::move(key), value); }
  // Groups from `first` on get their properties emptied: at least up to
  // the tenth, and on through any group a longer earlier run left.
  void ClearFrom(const char* prefix, int first, std::vector<const char*> suffixes)
  {
    // Keeps the prefix and suffix pointers, not copies of the text, so they must last until
    // Publish; string literals do. The suffix list must not be empty, as Publish reads its first
    // entry.
    m_clears.push_back({prefix, first, std::move(suffixes)});
  }

  bool Publish() const
  {
    CScopedLock gui(CGraphicContext::GetInstance());
    CGUIWindow* home = CGUIWindowManager::GetInstance().GetWindow(WindowHome);
    if (home == nullptr)
      return false;
    // One hold of the lock covers the values and the clears, so no other holder of it sees a
    // half-stored set.
    for (const auto& [key, value] : m_values)
      home->SetProperty(key, value);
    const CVariant empty("");
    for (const Clear& clear : m_clears)
    {
      // Say 12 songs follow a run of 14: clearing starts at group 13, finds its first suffix set
      // and empties the group, does the same for 14 and stops at 15. With 3 movies it empties 4 to
      // 10 without looking and makes its first test at 11.
      for (int n = clear.first;; ++n)
      {
        const std::string group = TextUtils::Format("%s%i", clear.prefix, n);
        if (n > Groups && home->GetProperty(group + clear.suffixes.front()).asString().empty())
          break;
        for (const char* suffix : clear.suffixes)
          home->SetProperty(group + suffix, empty);
      }
    }
    return true;
  }

private:
  struct Clear
  {
    const char* prefix;
    int first;
    std::vector<const char*> suffixes;
  };
  std::vector<std::pair<std::string, CVariant>> m_values;
  std::vector<Clear> m_clears;
};

std::string Rating(float rating)
{
  return TextUtils::Format("%.1f", static_cast<double>(rating));
}

// In whole minutes, from the measured stream where it is most of the tag's
// time. Listings carry no stream details, so they are read for it, into a
// tag of their own: the reader also puts the stream's time in the tag's.
CVariant RunningTime(CVideoDatabase& db, CVideoInfoTag& tag)
{
  if (tag.GetStreamDetails().GetVideoStreamCount() == 0)
  {
    CVideoInfoTag measured;
    measured.m_iFileId = tag.m_iFileId;
    if (db.GetStreamDetails(measured))
      tag.EditStreamDetails() = measured.GetStreamDetails();
  }
  // A negative duration counts as 0, and seconds are cut down to full minutes: 5399 gives 89.
  return CVariant(static_cast<unsigned int>(std::max(tag.GetDuration(), 0) / 60));
}

int64_t Count(const std::string& text)
{
  // Text without a leading number, such as an empty one, gives 0.
  return std::strtoll(text.c_str(), nullptr, 10);
}

} // namespace

bool CRecentlyAddedJob::DoWork()
{
  bool done = true;
  // The call stands before "&& done", so an earlier failure does not skip it; the result is true
  // only when each chosen step succeeded.
  if ((m_flags & Music) != 0)
    done = UpdateMusic() && done;
  if ((m_flags & Videos) != 0)
    done = UpdateVideos() && done;
  if ((m_flags & Totals) != 0)
    done = UpdateTotal() && done;
  return done;
}

bool CRecentlyAddedJob::UpdateVideos()
{
  if (!HomeExists())
    return false;
  CLog::Log(LOGDEBUG,
            "CRecentlyAddedJob::UpdateVideos() - Running RecentlyAdded home screen update");

  CFileItemList items;
  CVideoDatabase db;
  CRunLoader<CVideoThumbLoader> loader;
  // A library that cannot be opened would read as empty: Home keeps what
  // it shows until the library opens again.
  if (!db.Open())
    return false;
  // An item that came with a thumb is not loaded again; its fanart is then taken as the listing
  // gave it.
  const auto loadArt = [&loader](CFileItem& item) {
    if (!item.HasArt("thumb"))
      loader.LoadItem(&item);
  };

  CProperties movies;
  int count = 0;
  if (db.GetRecentlyAddedMoviesNav("videodb://recentlyaddedmovies/", items, Groups))
  {
    for (; count < items.Size(); ++count)
    {
      if (ShouldCancel(0, 0))
        return false;
      CFileItem& item = *items.Get(count);
      CVideoInfoTag& tag = *item.GetVideoInfoTag();
      const std::string group = TextUtils::Format("LatestMovie.%i", count + 1);
      movies.Set(group + ".Title", item.GetLabel());
      movies.Set(group + ".Rating", Rating(tag.m_fRating));
      movies.Set(group + ".Year", tag.m_iYear);
      movies.Set(group + ".Plot", tag.m_strPlot);
      movies.Set(group + ".RunningTime", RunningTime(db, tag));
      movies.Set(group + ".Path", tag.m_strFileNameAndPath);
      movies.Set(group + ".Trailer", tag.m_strTrailer);
      loadArt(item);
      movies.Set(group + ".Thumb", item.GetArt("thumb"));
      movies.Set(group + ".Fanart", item.GetArt("fanart"));
    }
  }
  // count is the number of groups just filled, so clearing starts right behind them; with no items
  // it starts at 1.
  movies.ClearFrom("LatestMovie.", count + 1,
                   {".Title", ".Thumb", ".Rating", ".Year", ".Plot", ".RunningTime", ".Path",
                    ".Trailer", ".Fanart"});
  if (!movies.Publish())
    return false;

  CProperties episodes;
  // The list and the counter are reused from the movies and start again from nothing.
  items.Clear();
  count = 0;
  if (db.GetRecentlyAddedEpisodesNav("videodb://recentlyaddedepisodes/", items, Groups))
  {
    for (; count < items.Size(); ++count)
    {
      if (ShouldCancel(0, 0))
        return false;
      CFileItem& item = *items.Get(count);
      const CVideoInfoTag& tag = *item.GetVideoInfoTag();
      const std::string group = TextUtils::Format("LatestEpisode.%i", count + 1);
      episodes.Set(group + ".ShowTitle", tag.GetShowTitle());
      episodes.Set(group + ".EpisodeTitle", tag.m_strTitle);
      episodes.Set(group + ".Rating", Rating(tag.m_fRating));
      episodes.Set(group + ".Plot", tag.m_strPlot);
      // At least two digits each: season 1, episode 5 gives "s01e05", and episode 112 gives
      // "s01e112".
      episodes.Set(group + ".EpisodeNo",
                   TextUtils::Format("s%02de%02d", tag.GetSeason(), tag.GetEpisode()));
      episodes.Set(group + ".EpisodeSeason", tag.GetSeason());
      episodes.Set(group + ".EpisodeNumber", tag.GetEpisode());
      episodes.Set(group + ".Path", tag.m_strFileNameAndPath);
      loadArt(item);
      // Asked for only with a season id above 0; otherwise the property is set empty and does not
      // keep an older episode's picture.
      const std::string seasonThumb = tag.GetSeasonId() > 0
                                          ? db.GetArtForItem(tag.GetSeasonId(), "season", "thumb")
                                          : "";
      episodes.Set(group + ".Thumb", item.GetArt("thumb"));
      episodes.Set(group + ".ShowThumb", item.GetArt("tvshow.thumb"));
      episodes.Set(group + ".SeasonThumb", seasonThumb);
      episodes.Set(group + ".Fanart", item.GetArt("fanart"));
    }
  }
  episodes.ClearFrom("LatestEpisode.", count + 1,
                     {".ShowTitle", ".EpisodeTitle", ".Rating", ".Plot", ".EpisodeNo",
                      ".EpisodeSeason", ".EpisodeNumber", ".Path", ".Thumb", ".ShowThumb",
                      ".SeasonThumb", ".Fanart"});
  if (!episodes.Publish())
    return false;

  CProperties videos;
  items.Clear();
  count = 0;
  if (db.GetRecentlyAddedMusicVideosNav("videodb://recentlyaddedmusicvideos/", items, Groups))
  {
    const std::string& separator = CAdvancedSettings::GetInstance().videoItemSeparator;
    for (; count < items.Size(); ++count)
    {
      if (ShouldCancel(0, 0))
        return false;
      CFileItem& item = *items.Get(count);
      CVideoInfoTag& tag = *item.GetVideoInfoTag();
      const std::string group = TextUtils::Format("LatestMusicVideo.%i", count + 1);
      videos.Set(group + ".Title", item.GetLabel());
      videos.Set(group + ".Year", tag.m_iYear);
      videos.Set(group + ".Plot", tag.m_strPlot);
      videos.Set(group + ".RunningTime", RunningTime(db, tag));
      videos.Set(group + ".Path", tag.m_strFileNameAndPath);
      videos.Set(group + ".Artist", TextUtils::Join(tag.GetArtist(), separator));
      loadArt(item);
      videos.Set(group + ".Thumb", item.GetArt("thumb"));
      videos.Set(group + ".Fanart", item.GetArt("fanart"));
    }
  }
  videos.ClearFrom(
      "LatestMusicVideo.", count + 1,
      {".Title", ".Thumb", ".Year", ".Plot", ".RunningTime", ".Path", ".Artist", ".Fanart"});
  // What the rows need is held in videos by now, so the database can close before the GUI lock is
  // taken.
  db.Close();
  return videos.Publish();
}

bool CRecentlyAddedJob::UpdateMusic()
{
  if (!HomeExists())
    return false;
  CLog::Log(LOGDEBUG,
            "CRecentlyAddedJob::UpdateMusic() - Running RecentlyAdded home screen update");

  CFileItemList items;
  CMusicDatabase db;
  CRunLoader<CMusicThumbLoader> loader;
  // A library that cannot be opened would read as empty: Home keeps what
  // it shows until the library opens again.
  if (!db.Open())
    return false;
  // What a lock hides, Home's rows leave out as the video ones do.
  db.HideLockedSources(true);

  // Every song of the ten newest albums: the listing reads no more than
  // those, however large the library.
  CProperties songs;
  int count = 0;
  if (db.GetRecentlyAddedAlbumSongs("musicdb://songs/", items, Groups))
  {
    int album = -1;
    std::string thumb;
    std::string fanart;
    for (; count < items.Size(); ++count)
    {
      if (ShouldCancel(0, 0))
        return false;
      CFileItem& item = *items.Get(count);
      const MUSIC_INFO::CMusicInfoTag& tag = *item.GetMusicInfoTag();
      // Compares with the previous song only, so an album's songs must come in a row for its art
      // to load just once. The -1 at the start makes the first album's song load.
      if (tag.GetAlbumId() != album)
      {
        // The songs of one album share the art of its first.
        thumb.clear();
        fanart.clear();
        album = tag.GetAlbumId();
        // Both strings were emptied first, so a failed load leaves this album without art and not
        // with the previous album's.
        if (loader.LoadItem(&item))
        {
          thumb = item.GetArt("thumb");
          fanart = item.GetArt("fanart");
        }
      }
      const std::string group = TextUtils::Format("LatestSong.%i", count + 1);
      songs.Set(group + ".Title", tag.GetTitle());
      songs.Set(group + ".Year", tag.GetYear());
      songs.Set(group + ".Artist", tag.GetArtistString());
      songs.Set(group + ".Album", tag.GetAlbum());
      // Prints the character the value codes, 52 giving "4"; the albums below pass their rating on
      // unformatted.
      songs.Set(group + ".Rating", TextUtils::Format("%c", tag.GetRating()));
      songs.Set(group + ".Path", tag.GetURL());
      songs.Set(group + ".Thumb", thumb);
      songs.Set(group + ".Fanart", fanart);
    }
  }
  songs.ClearFrom(
      "LatestSong.", count + 1,
      {".Title", ".Year", ".Artist", ".Album", ".Rating", ".Path", ".Thumb", ".Fanart"});
  if (!songs.Publish())
    return false;

  CProperties albums;
  VECALBUMS recent;
  count = 0;
  if (db.GetRecentlyAddedAlbums(recent, Groups))
  {
    for (; count < static_cast<int>(recent.size()); ++count)
    {
      if (ShouldCancel(0, 0))
        return false;
      const CAlbum& album = recent[count];
      const std::string group = TextUtils::Format("LatestAlbum.%i", count + 1);
      albums.Set(group + ".Title", album.strAlbum);
      albums.Set(group + ".Year", album.iYear);
      albums.Set(group + ".Artist", album.GetAlbumArtistString());
      albums.Set(group + ".Rating", album.iRating);
      albums.Set(group + ".Path",
                 TextUtils::Format("musicdb://albums/%li/", static_cast<long>(album.idAlbum)));
      albums.Set(group + ".Thumb", db.GetArtForItem(album.idAlbum, "album", "thumb"));
      // The thumb is the album's own, while the fanart is asked of its artist.
      albums.Set(group + ".Fanart", db.GetArtistArtForItem(album.idAlbum, "album", "fanart"));
    }
  }
  albums.ClearFrom("LatestAlbum.", count + 1,
                   {".Title", ".Year", ".Artist", ".Rating", ".Path", ".Thumb", ".Fanart"});
  db.Close();
  return albums.Publish();
}

bool CRecentlyAddedJob::UpdateTotal()
{
  if (!HomeExists())
    return false;
  CLog::Log(LOGDEBUG,
            "CRecentlyAddedJob::UpdateTotal() - Running RecentlyAdded home screen update");

  CMusicDatabase music;
  // A library that cannot be opened would read as empty: Home keeps what
  // it shows until the library opens again.
  if (!music.Open())
    return false;
  // What a lock hides from the listings counts in no figure either.
  music.HideLockedSources(true);
  // One condition serves the three figures below, so they count over the same visible songs.
  const std::string shown = music.HiddenItemsCondition("song", "songview.idSong");
  const int64_t songs = Count(music.GetSingleValue("songview", "count(1)", shown));
  // Counts different texts in the song rows, so two albums of the same title count once. The
  // artists are counted in the same way, by their strArtists text.
  const int64_t albums = Count(music.GetSingleValue("songview", "count(distinct strAlbum)", shown));
  const int64_t artists = Count(
      music.GetSingleValue("songview", "count(distinct strArtists)", shown));
  music.Close();
  // Nothing has been stored yet, so a stop here, or a video library that does not open, leaves the
  // music totals on Home unchanged as well.
  if (ShouldCancel(0, 0))
    return false;

  CVideoDatabase video;
  if (!video.Open())
    return false;
  // What a lock hides from the listings counts in no figure either.
  const auto count = [&video](const std::string& view, const std::string& column) {
    // The lock condition is built for the same view that is read, so the two cannot differ.
    return Count(video.GetSingleValue(view, column, video.LockedPathsCondition(view)));
  };
  const int64_t shows = count("tvshow_view", "count(1)");
  const int64_t movies = count("movie_view", "count(1)");
  // count(column) skips rows where the column is null, so this gives the movies whose playCount is
  // set.
  const int64_t moviesWatched = count("movie_view", "count(playCount)");
  const int64_t musicVideos = count("musicvideo_view", "count(1)");
  const int64_t musicVideosWatched = count("musicvideo_view", "count(playCount)");
  const int64_t episodesWatched = count("tvshow_view", "sum(watchedcount)");
  const int64_t episodes = count("tvshow_view", "sum(totalcount)");
  // The comparison yields 1 or 0 for a show, and the sum counts the fully watched ones. Shows at 3
  // of 3, 2 of 5 and 0 of 4 episodes give 1 show watched and 2 unwatched, with 5 of 12 episodes
  // watched and 7 left.
  const int64_t showsWatched = count("tvshow_view", "sum(watchedcount = totalcount)");
  video.Close();

  CProperties totals;
  totals.Set("TVShows.Count", shows);
  totals.Set("TVShows.Watched", showsWatched);
  totals.Set("TVShows.UnWatched", shows - showsWatched);
  totals.Set("Episodes.Count", episodes);
  totals.Set("Episodes.Watched", episodesWatched);
  totals.Set("Episodes.UnWatched", episodes - episodesWatched);
  totals.Set("Movies.Count", movies);
  totals.Set("Movies.Watched", moviesWatched);
  totals.Set("Movies.UnWatched", movies - moviesWatched);
  totals.Set("MusicVideos.Count", musicVideos);
  totals.Set("MusicVideos.Watched", musicVideosWatched);
  totals.Set("MusicVideos.UnWatched", musicVideos - musicVideosWatched);
  totals.Set("Music.SongsCount", songs);
  totals.Set("Music.AlbumsCount", albums);
  totals.Set("Music.ArtistsCount", artists);
  return totals.Publish();
}
