/*
 * Turns library paths and folders into the listings of the video library window and decides which
 * entries stay visible. Loading runs through GetDirectory, which names the content type, adds art,
 * replaces a season list by its episodes where the settings ask for it, and hands plain folders to
 * LoadVideoInfo to be matched with the library. Update wraps a load: it stops the thumb loader
 * first, restarts it on the new listing and then may move the selection to an unwatched item. The
 * content type set while loading matters later, because UpdateButtons and ApplyWatchedFilter look
 * up the watched mode by it.
 */
#include "video/windows/GUIWindowVideoNav.h"

#include "core/LocalizedFormat.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "filesystem/protocols/MultiPathDirectory.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/MediaSource.h"
#include "items/VideoDbUrl.h"
#include "paths/LegacyPathTranslation.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "playlists/PartyModeManager.h"
#include "playlists/PlaylistLoaderFactory.h"
#include "settings/MediaSettings.h"
#include "settings/MediaSourceSettings.h"
#include "settings/Settings.h"
#include "video/VideoInfoTag.h"
#include "video/database/VideoDatabase.h"
#include "video/database/VideoDatabaseDirectory.h"
#include "video/database/VideoDbNode.h"

#include <climits>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

using namespace XFILE::VIDEODATABASEDIRECTORY;

namespace
{

// Compared with the result of ChildNode, which casts the directory's node type to int. Each value
// has to equal its enumerator there; a wrong one compiles but sends a listing to another case of
// GetDirectory or past the watched filter.
constexpr int NodeGenres = 3;
constexpr int NodeActors = 4;
constexpr int NodeMovieTitles = 7;
constexpr int NodeYears = 8;
constexpr int NodeDirectors = 9;
constexpr int NodeTvShowTitles = 10;
constexpr int NodeSeasons = 11;
constexpr int NodeEpisodes = 12;
constexpr int NodeRecentMovies = 13;
constexpr int NodeRecentEpisodes = 14;
constexpr int NodeStudios = 15;
constexpr int NodeRecentMusicVideos = 17;
constexpr int NodeMusicVideoTitles = 18;
constexpr int NodeMusicVideoAlbums = 19;
constexpr int NodeSets = 20;
constexpr int NodeCountries = 21;
constexpr int NodeTags = 22;

// Ids of the controls UpdateButtons sends its messages to. The window's XML has to use the same
// numbers, or the labels and states reach nothing or the wrong control.
constexpr int ControlWatchedMode = 10;
constexpr int ControlItemCount = 12;
constexpr int ControlWatchedToggle = 14;
constexpr int ControlFolderLabel = 15;
constexpr int ControlPartyMode = 16;
constexpr int ControlUpdateLibrary = 20;

std::string Localized(int id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(static_cast<uint32_t>(id));
}

// The type of what the path lists, not of the path's own node: a path that leads to the seasons of
// a show gives NodeSeasons. The cast lets the result be compared with the constants above.
int ChildNode(const std::string& path)
{
  return static_cast<int>(XFILE::CVideoDatabaseDirectory::GetDirectoryChildType(path));
}

CDbNodeQuery QueryOf(const std::string& path)
{
  CDbNodeQuery query;
  XFILE::CVideoDatabaseDirectory::GetQueryParams(path, query);
  return query;
}

// The mode is kept per content type. As ApplyWatchedFilter uses it, 1 drops played items, 2 drops
// unplayed ones, and other values drop nothing.
int WatchedMode(const std::string& content)
{
  return CMediaSettings::Get().GetWatchedMode(content);
}

std::string LibraryLabel(const std::string& path)
{
  std::string label;
  XFILE::CVideoDatabaseDirectory::GetLabel(path, label);
  return label;
}

// Art with a prefix on the listing; fallback "thumb" to the first of the
// candidates it has.
void AppendArtWithThumb(CFileItemList& items, const std::map<std::string, std::string>& art,
                        const std::string& prefix, std::initializer_list<const char*> thumbs)
{
  items.AppendArt(art, prefix);
  // The order of the candidates is the order of preference. With {"poster", "banner"} and prefix
  // "season", "season.poster" wins when both exist, and "season.banner" is used only without a
  // poster.
  for (const char* type : thumbs)
  {
    const std::string key = prefix + "." + type;
    if (items.HasArt(key))
    {
      items.SetArtFallback("thumb", key);
      break;
    }
  }
}

} // namespace

CGUIWindowVideoNav::CGUIWindowVideoNav() : CGUIWindowVideoBase(WindowVideoLibrary, "MyVideoNav.xml")
{}

CGUIWindowVideoNav::~CGUIWindowVideoNav() = default;

// Calls itself once more when a season list is flattened: the inner call loads the episodes and
// does the rest of the work for them, so the outer one returns its result directly. After a failed
// load by the base class nothing further is added.
bool CGUIWindowVideoNav::GetDirectory(const std::string& path, CFileItemList& items)
{
  // The loader works on its own thread, so it is stopped before the listing is changed. Art and
  // properties are cleared because the code below appends to them, and those of the previous
  // folder would otherwise remain.
  StopThumbs();
  items.ClearArt();
  items.ClearProperties();

  if (!CGUIWindowVideoBase::GetDirectory(path, items))
    return false;

  const std::string& listing = items.GetPath();
  if (items.IsVideoDb())
  {
    const int node = ChildNode(listing);
    const CDbNodeQuery query = QueryOf(listing);
    const int flattenSetting = CSettings::Get().GetInt("videolibrary.flattentvshows");
    const int itemsSize = items.GetObjectCount();
    // Index of the first counted entry, on the footing that entries left out by GetObjectCount
    // stand at the front. With 4 entries of which 3 are counted, it is 4 - 3 = 1.
    const int firstIndex = items.Size() - itemsSize;

    if (node == NodeSeasons && items.Size() > 0 && !m_flattening)
    {
      int seasons = itemsSize;
      const CFileItemPtr last = items.Get(items.Size() - 1);
      // An entry for the whole show has no tag or a negative season and is looked for only at the
      // end of the list. Three counted entries ending in such a one make two seasons.
      if (!last->HasVideoInfoTag() || last->GetVideoInfoTag()->GetSeason() < 0)
        --seasons;
      const auto seasonOf = [&items](int index) {
        // Index firstIndex + 1 can lie past the end of a short list, hence the range check. The
        // result -1 stands for no season and cannot be mistaken for season 0, which the test below
        // looks for.
        if (index < 0 || index >= items.Size())
          return -1;
        CVideoInfoTag* tag = items.Get(index)->GetVideoInfoTag();
        return tag != nullptr ? tag->GetSeason() : -1;
      };
      // Setting 2 flattens whatever the number of seasons. Setting 1 flattens a single season, or
      // two when one of them is season 0: a show with seasons 0 and 1 goes straight to its
      // episodes, one with seasons 1 and 2 keeps its season list.
      bool flatten = (seasons == 1 && flattenSetting == 1) || flattenSetting == 2 ||
                     (seasons == 2 && flattenSetting == 1 &&
                      (seasonOf(firstIndex) == 0 || seasonOf(firstIndex + 1) == 0));
      // With played items hidden, a season list can shrink to one entry or none after filtering,
      // so the seasons that still have unwatched episodes are counted instead. Seasons 1 to 4 with
      // only season 4 unfinished give 1, and the list is flattened. Season 0 and negative seasons
      // do not count.
      if (!flatten && flattenSetting > 0 && WatchedMode("tvshows") == 1)
      {
        int unwatched = 0;
        for (int i = 0; i < items.Size(); ++i)
        {
          const CFileItemPtr item = items.Get(i);
          if (item->GetProperty("unwatchedepisodes").asInteger() != 0 && item->HasVideoInfoTag() &&
              item->GetVideoInfoTag()->GetSeason() > 0)
            ++unwatched;
        }
        flatten = unwatched < 2;
      }
      if (flatten)
      {
        // Only the entries go here; the inner GetDirectory call clears art and properties itself.
        // From this point the season list is gone, so a URL that cannot be parsed ends in failure
        // rather than in the unflattened list.
        items.ClearItems();
        CVideoDbUrl url;
        if (!url.FromString(listing))
          return false;
        // Season -2 asks for the episodes of the show across its seasons. AddShowAndSeasonInfo
        // recognises the same value in the query when it picks the season art.
        url.AppendPath("-2/");
        // The episode listing is not flattened again, whatever it lists.
        m_flattening = true;
        const bool result = GetDirectory(url.ToString(), items);
        // Reset before returning, whether or not the inner call succeeded; left set, it would keep
        // later season lists from being flattened.
        m_flattening = false;
        return result;
      }
    }

    // The content type chosen here is what the watched mode is looked up by, and "tags" also
    // triggers the extra entry added at the end of this method.
    switch (node)
    {
      case NodeSeasons:
      case NodeEpisodes:
      case NodeRecentEpisodes:
        AddShowAndSeasonInfo(items, node, itemsSize, firstIndex, flattenSetting);
        break;
      case NodeMovieTitles:
      case NodeRecentMovies:
      {
        // Inside a movie set the set's own art serves the whole listing. Fanart falls back to the
        // set in any case, the thumb only when the set has a poster, so that the fallback does not
        // name art that is missing.
        std::map<std::string, std::string> art;
        if (query.setId > 0 && m_database.GetArtForItem(query.setId, "set", art))
        {
          items.AppendArt(art, "set");
          items.SetArtFallback("fanart", "set.fanart");
          if (items.HasArt("set.poster"))
            items.SetArtFallback("thumb", "set.poster");
        }
        items.SetContent("movies");
        break;
      }
      case NodeTvShowTitles:
        items.SetContent("tvshows");
        break;
      case NodeRecentMusicVideos:
      case NodeMusicVideoTitles:
        items.SetContent("musicvideos");
        break;
      case NodeGenres:
        items.SetContent("genres");
        break;
      case NodeCountries:
        items.SetContent("countries");
        break;
      case NodeActors:
        items.SetContent(query.content == 3 ? "artists" : "actors");
        break;
      case NodeDirectors:
        items.SetContent("directors");
        break;
      case NodeStudios:
        items.SetContent("studios");
        break;
      case NodeYears:
        items.SetContent("years");
        break;
      case NodeMusicVideoAlbums:
        items.SetContent("albums");
        break;
      case NodeSets:
        items.SetContent("sets");
        break;
      case NodeTags:
        items.SetContent("tags");
        break;
      default:
        // Clears the content for node types without one of their own, so a type left from an
        // earlier listing cannot linger.
        items.SetContent("");
        break;
    }
  }
  else if (PathUtils::PathEquals(listing, "special://videoplaylists/"))
    items.SetContent("playlists");
  else if (!items.IsVirtualDirectoryRoot())
  {
    std::string name;
    // A folder that is itself one of the configured video sources takes the name of that source,
    // but only when the load left the label empty.
    if (items.GetLabel().empty() &&
        m_rootDir.IsSource(listing, CMediaSourceSettings::Get().GetSources("video"), &name))
      items.SetLabel(name);
    // Lists of sources and library folders hold no files to be matched with the database, so the
    // look-up is limited to real folders and plugin listings.
    if (!items.IsSourcesPath() && !items.IsLibraryFolder())
      LoadVideoInfo(items, m_database, true);
  }

  CVideoDbUrl url;
  // Tag listings get an extra entry for making a new tag. Its path carries the library type, so
  // the action knows what the tag is for, and the Contains check keeps a list that already has the
  // entry from getting a second one.
  if (url.FromString(listing) && items.GetContent() == "tags" &&
      !items.Contains("newtag://" + url.GetType()))
  {
    auto newTag = std::make_shared<CFileItem>("newtag://" + url.GetType(), false);
    newTag->SetLabel(Localized(20462));
    // Marks the label as final, so that the formatting of labels by view does not replace it.
    newTag->SetLabelPreformatted(true);
    newTag->m_specialSort = 1;
    items.Add(newTag);
  }
  return true;
}

// Puts the show's art, fanart colours and plot on the listing, sets the content to seasons or
// episodes, and for episodes adds the art of one season. The show comes from the query of the
// listing's path, so that path has to be set before the call.
void CGUIWindowVideoNav::AddShowAndSeasonInfo(CFileItemList& items, int node, int itemsSize,
                                              int firstIndex, int flattenSetting)
{
  CLog::Log(LOGDEBUG, "%s", "WindowVideoNav::GetDirectory");
  const CDbNodeQuery query = QueryOf(items.GetPath());
  CVideoInfoTag details;
  m_database.GetTvShowInfo("", details, query.tvShowId);

  std::map<std::string, std::string> art;
  if (m_database.GetArtForItem(details.m_iDbId, details.m_type, art))
  {
    // The type is used as the prefix of the art names, and the fallbacks below ask for "tvshow."
    // names, so they match only when the details carry the type "tvshow".
    items.AppendArt(art, details.m_type);
    items.SetArtFallback("fanart", "tvshow.fanart");
    // Only season lists take the show's poster or banner as thumb. Episode lists get theirs from
    // the season further down.
    if (node == NodeSeasons)
    {
      if (items.HasArt("tvshow.poster"))
        items.SetArtFallback("thumb", "tvshow.poster");
      else if (items.HasArt("tvshow.banner"))
        items.SetArtFallback("thumb", "tvshow.banner");
    }
  }
  items.SetProperty("fanart_color1", details.m_fanart.GetColor(0));
  items.SetProperty("fanart_color2", details.m_fanart.GetColor(1));
  items.SetProperty("fanart_color3", details.m_fanart.GetColor(2));
  items.SetProperty("showplot", details.m_strPlot);

  // An episode listing without entries also ends here with the content "seasons", as there is no
  // first episode to take a season from.
  if (itemsSize == 0 || (node != NodeEpisodes && node != NodeRecentEpisodes))
  {
    items.SetContent("seasons");
    return;
  }
  items.SetContent("episodes");

  // The season of the first counted entry, or -1 when there is none or it has no tag. The check
  // against the size comes first because an index at the end has no item to ask.
  const auto firstSeasonId = [&items, firstIndex]() {
    if (firstIndex >= items.Size() || !items.Get(firstIndex)->HasVideoInfoTag())
      return -1;
    return items.Get(firstIndex)->GetVideoInfoTag()->GetSeasonId();
  };
  int seasonId = -1;
  // A flattened listing mixes seasons. When flattening applies to each show (setting 2) it takes
  // the art of season -1, the whole show; otherwise the first episode's season speaks for it. A
  // path that names a season, such as 0 or 3, uses just that one, and a lower number than -2 falls
  // back to the first episode.
  if (query.season == -2)
    seasonId = flattenSetting == 2 ? m_database.GetSeasonId(details.m_iDbId, -1) : firstSeasonId();
  else if (query.season >= -1)
    seasonId = m_database.GetSeasonId(details.m_iDbId, query.season);
  else
    seasonId = firstSeasonId();

  // The map still holds the show's art, which must not be appended again under the "season"
  // prefix.
  art.clear();
  if (seasonId > -1 && m_database.GetArtForItem(seasonId, "season", art))
    AppendArtWithThumb(items, art, "season", {"poster", "banner"});
}

// Matches the entries of a folder with the library and gives them its tags, art, overlays and, if
// allowed, labels. The library rows are fetched in one query and looked up by path, so a large
// folder does not cost one query per file. Entries without a match get only a play count and an
// overlay.
void CGUIWindowVideoNav::LoadVideoInfo(CFileItemList& items, CVideoDatabase& database,
                                       bool allowReplaceLabels)
{
  // A listing that already has a content type was filled by its source. Plugin listings are the
  // exception: they may name their content and still need the library's play state.
  if (!items.GetContent().empty() && !items.IsPlugin())
    return;

  std::string content = items.GetContent();
  if (content.empty())
  {
    content = database.GetContentForPath(items.GetPath());
    // The listing is marked "files" when the database knows no content for the path, while the
    // local variable stays empty. That empty value is what switches off the library query and the
    // look-ups below.
    items.SetContent(content.empty() ? "files" : content);
  }
  // Stacking counts as on when the listing says it is stacked already, or when it is allowed for
  // these items and switched on in the settings.
  const bool stacked = items.GetProperty("isstacked").asBoolean() ||
                       (StackingAllowedFor(items) &&
                        CSettings::Get().GetBool("zevozora.stackvideos"));
  const bool replaceLabels = allowReplaceLabels &&
                             CSettings::Get().GetBool("zevozora.replacelabels");

  // The library's items of this folder, fetched once and found by path.
  // Each entry's tag moves to the first item it matches; a later item of
  // the same path copies it from there.
  struct LibraryEntry
  {
    CFileItemPtr match;
    CFileItem* given = nullptr;
  };
  std::unordered_map<std::string, LibraryEntry> library;
  const auto keyOf = [](const CFileItem& item) {
    const std::string& path = item.GetPath();
    // A multipath entry joins several folders under one path, which the library does not know; its
    // first folder is used as the key instead.
    return PathUtils::IsMultiPath(path) ? XFILE::CMultiPathDirectory::GetFirstPath(path) : path;
  };
  if (!content.empty())
  {
    // Items are made only of the rows the folder's items can match.
    std::unordered_set<std::string> keys;
    keys.reserve(static_cast<size_t>(items.Size()));
    for (int i = 0; i < items.Size(); ++i)
      keys.insert(keyOf(*items.Get(i)));
    const CVideoDatabase::PathFilter listed = [&keys](const std::string& path,
                                                      const std::string& file) {
      // A row is wanted when either its file or its folder is listed, since entries can be files
      // or folders. This matches the two kinds of key used when the map is filled below.
      return keys.count(file) != 0 || keys.count(path) != 0;
    };
    using Kind = CVideoDatabase::ItemKind;
    CFileItemList found;
    CDatabase::Filter filter;
    // Movies, episodes and music videos are looked for directly in this folder, by an exact path.
    // Going through PrepareSQL takes care of quotes in folder names.
    filter.AppendWhere(database.PrepareSQL("strPath = '%s'", items.GetPath().c_str()));
    if (content == "movies")
      database.GetWantedItemsByWhere(Kind::Movies, "videodb://movies/titles/", filter, found,
                                     listed);
    else if (content == "episodes" || content == "seasons")
      database.GetWantedItemsByWhere(Kind::Episodes, "videodb://tvshows/titles/", filter, found,
                                     listed);
    else if (content == "musicvideos")
      database.GetWantedItemsByWhere(Kind::MusicVideos, "videodb://musicvideos/titles/", filter,
                                     found, listed);
    else if (content == "tvshows")
    {
      CDatabase::Filter shows;
      // A show has a folder of its own below the one listed, so an exact path would find nothing.
      // The doubled percent sign leaves a single SQL wildcard after formatting: for "/tv/" the
      // pattern is "/tv/%". The filter then drops shows from deeper folders that are not in the
      // list.
      shows.AppendWhere(database.PrepareSQL("strPath LIKE '%s%%'", items.GetPath().c_str()));
      database.GetWantedItemsByWhere(Kind::TvShows, "videodb://tvshows/titles/", shows, found,
                                     listed);
    }
    library.reserve(static_cast<size_t>(found.Size()));
    for (int i = 0; i < found.Size(); ++i)
    {
      const CFileItemPtr match = found.Get(i);
      if (!match->HasVideoInfoTag())
        continue;
      const CVideoInfoTag* tag = match->GetVideoInfoTag();
      // Folders are keyed by their path and files by their full file name, as in the entries' own
      // paths. Of two rows with the same key the later one stays.
      library[match->m_bIsFolder ? tag->m_strPath : tag->m_strFileNameAndPath] = {match, nullptr};
    }
  }

  // Play counts are fetched for the whole listing at the first file without a match and not again.
  // A folder whose files are all in the library never needs that query.
  bool fetched = false;
  for (int i = 0; i < items.Size(); ++i)
  {
    const CFileItemPtr item = items.Get(i);
    LibraryEntry* entry = nullptr;
    if (!content.empty())
    {
      const auto it = library.find(keyOf(*item));
      // The pointer into the map stays valid because nothing is inserted or erased during this
      // loop.
      if (it != library.end())
        entry = &it->second;
    }
    if (entry != nullptr)
    {
      const CFileItemPtr& match = entry->match;
      const CVideoInfoTag* found = match->GetVideoInfoTag();
      const bool watched = found->m_playCount > 0;
      if (stacked)
      {
        item->SetPath(match->m_bIsFolder ? found->m_strPath : found->m_strFileNameAndPath);
        if (item->m_bIsFolder != match->m_bIsFolder)
        {
          // When a listed folder stands for a single library file, or the reverse, the entry
          // changes kind. Sorting folders apart from files would then tear the list apart, so it
          // is turned off for the whole listing.
          items.SetSortIgnoreFolders(true);
          item->m_bIsFolder = match->m_bIsFolder;
        }
      }
      if (CVideoInfoTag* tag = item->GetVideoInfoTag())
      {
        if (entry->given == nullptr)
          *tag = std::move(*match->GetVideoInfoTag());
        else
          *tag = *entry->given->GetVideoInfoTag();
        entry->given = item.get();
      }
      item->AppendArt(match->GetArt());
      // Replaces the file name by the library's title only when both the caller and the setting
      // allow it.
      if (replaceLabels)
        item->SetLabel(match->GetLabel());
      item->SetOverlayImage(watched ? CGUIListItem::ICON_OVERLAY_WATCHED
                                    : CGUIListItem::ICON_OVERLAY_UNWATCHED);
      // Matched entries are finished; the steps below are for entries the library did not supply.
      continue;
    }
    if (!item->m_bIsFolder && !fetched)
    {
      database.GetPlayCounts(items.GetPath(), items);
      fetched = true;
    }
    if (item->IsVideo())
    {
      // An entry may still lack a tag after the play counts were read, and then counts as
      // unwatched.
      const bool watched = item->HasVideoInfoTag() && item->GetVideoInfoTag()->m_playCount > 0;
      const int overlay = watched ? CGUIListItem::ICON_OVERLAY_WATCHED
                                  : CGUIListItem::ICON_OVERLAY_UNWATCHED;
      if (item->GetOverlayIcon() != overlay)
        item->SetOverlayImage(static_cast<CGUIListItem::GUIIconOverlay>(overlay));
    }
  }
}

// Calls CGUIMediaWindow::Update directly, so the override of the base video window is not run and
// the stopping and starting of the thumb loader is done here. Returns false without touching the
// selection when the load fails.
bool CGUIWindowVideoNav::Update(const std::string& path, bool updateFilterPath)
{
  StopThumbs();
  if (!CGUIMediaWindow::Update(path, updateFilterPath))
    return false;
  // The load above may have set the loader going already; starting it only when idle avoids a
  // second run over the same items.
  if (!m_thumbLoader.IsLoading())
    StartThumbs(*m_vecItems);

  const int mode = GetSettingSelectFirstUnwatchedItem();
  if (mode != 0)
  {
    const int selected = m_viewControl.GetSelectedItem();
    // Mode 2 moves the selection after each load. Mode 1 does so only when nothing or the first
    // entry is selected, so a position restored further down, say at index 5, is kept.
    if (mode == 2 || selected <= 0)
    {
      // The setting packs two switches: 0 neither, 1 both, 2 only the all-seasons entry, 3 only
      // specials.
      const int include = GetSettingIncludeAllSeasonsAndSpecials();
      m_viewControl.SetSelectedItem(
          GetFirstUnwatchedItemIndex(include == 1 || include == 2, include == 1 || include == 3));
    }
  }
  return true;
}

// Gives 0, meaning leave the selection alone, outside season and episode lists. A stored value
// outside 0 to 2 is treated the same way.
int CGUIWindowVideoNav::GetSettingSelectFirstUnwatchedItem()
{
  const int node = ChildNode(m_vecItems->GetPath());
  if (node != NodeSeasons && node != NodeEpisodes)
    return 0;
  const int value = CSettings::Get().GetInt("videolibrary.tvshowsselectfirstunwatcheditem");
  return value >= 0 && value <= 2 ? value : 0;
}

// A value outside 0 to 3 reads as 0, which leaves out both the all-seasons entry and the specials.
int CGUIWindowVideoNav::GetSettingIncludeAllSeasonsAndSpecials()
{
  const int value = CSettings::Get().GetInt("videolibrary.tvshowsincludeallseasonsandspecials");
  return value >= 0 && value <= 3 ? value : 0;
}

// Finds the place to continue a show by number, not by position, so it works in whatever order the
// view is sorted. The first pass finds the lowest season with an unwatched entry, the second the
// lowest episode in it. Without a candidate the result is 0, the first entry.
int CGUIWindowVideoNav::GetFirstUnwatchedItemIndex(bool includeAllSeasons, bool includeSpecials)
{
  const auto counts = [&](const CFileItem& item) {
    // Entries without a tag are refused first, so the loops may read season and episode of an
    // accepted item without a null check.
    if (item.IsParentFolder() || !item.HasVideoInfoTag())
      return false;
    const CVideoInfoTag* tag = item.GetVideoInfoTag();
    if ((!includeAllSeasons && tag->GetSeason() < 0) || (!includeSpecials && tag->GetSeason() == 0))
      return false;
    return tag->m_playCount == 0;
  };

  int lowestSeason = INT_MAX;
  int index = 0;
  for (int i = 0; i < m_vecItems->Size(); ++i)
  {
    const CFileItemPtr item = m_vecItems->Get(i);
    // The strict comparison keeps the first of several entries of the same season. Negative
    // seasons and season 0 sort below the regular ones, so once they are included and unwatched
    // they win over season 1.
    if (counts(*item) && item->GetVideoInfoTag()->GetSeason() < lowestSeason)
    {
      lowestSeason = item->GetVideoInfoTag()->GetSeason();
      index = i;
    }
  }

  const std::string path = CLegacyPathTranslation::TranslateVideoDbPath(m_vecItems->GetPath());
  std::unique_ptr<CDirectoryNode> node(CDirectoryNode::ParsePath(path));
  if (!node)
    return index;
  // For a list of seasons the entry found is already the answer; only an episode list needs the
  // second pass.
  if (static_cast<int>(node->GetChildType()) != NodeEpisodes)
    return index;

  int lowestEpisode = INT_MAX;
  int episodeIndex = 0;
  for (int i = 0; i < m_vecItems->Size(); ++i)
  {
    const CFileItemPtr item = m_vecItems->Get(i);
    // With unwatched episodes 3x01, 2x05 and 2x03 in that order, the first pass settles on season
    // 2 and this one passes over 3x01, takes episode 5 and then 3, and returns index 2.
    if (!counts(*item) || item->GetVideoInfoTag()->GetSeason() != lowestSeason)
      continue;
    if (item->GetVideoInfoTag()->GetEpisode() < lowestEpisode)
    {
      lowestEpisode = item->GetVideoInfoTag()->GetEpisode();
      episodeIndex = i;
    }
  }
  return episodeIndex;
}

void CGUIWindowVideoNav::UpdateButtons()
{
  CGUIWindowVideoBase::UpdateButtons();

  int count = m_vecItems->Size();
  if (count > 0)
  {
    // The parent entry is looked for only among the first two. A list of it and five videos has a
    // size of 6 and shows a count of 5.
    const int first = count >= 2 ? 1 : 0;
    for (int i = 0; i <= first && i < m_vecItems->Size(); ++i)
    {
      const CFileItemPtr item = m_vecItems->Get(i);
      if (item->IsParentFolder())
        --count;
      if (TextUtils::StartsWith(item->GetPath(), "/-1/"))
        --count;
    }
    if (m_vecItems->Size() > 2 &&
        TextUtils::StartsWith(m_vecItems->Get(m_vecItems->Size() - 1)->GetPath(), "/-1/"))
      --count;
  }
  // Messages go through the window's own OnMessage, addressed to one of its controls. The label is
  // optional because the select and enable messages carry none.
  const auto send = [this](int message, int control, const std::string* label = nullptr) {
    CGUIMessage msg(message, GetID(), control);
    if (label != nullptr)
      msg.SetLabel(*label);
    OnMessage(msg);
  };
  const std::string countText = CLocalizedFormat::ItemCount(count);
  send(GuiMsgLabelSet, ControlItemCount, &countText);

  const std::string& path = m_vecItems->GetPath();
  // The first branch that fits decides, so the special cases have to stand before the general one
  // at the end, which takes the last component of the path.
  std::string folder;
  if (path == "special://videoplaylists/")
    folder = Localized(136);
  else if (PLAYLIST::CPlaylistLoaderFactory::IsPlaylist(path))
    folder = PathUtils::GetFileName(path);
  else if (path == "sources://video/")
    folder = Localized(744);
  else if (TextUtils::StartsWithNoCase(path, "videodb://"))
    folder = LibraryLabel(path);
  else if (TextUtils::StartsWithNoCase(path, "upnp://") ||
           (TextUtils::StartsWithNoCase(path, "library://") && !m_vecItems->GetLabel().empty()))
    // A media server's last component is an encoded object id, a library
    // node's a file name ("tvshows"): the listing has the title.
    folder = m_vecItems->GetLabel();
  else
  {
    // A folder's path ends in a slash, after which no name is left.
    std::string folderPath = path;
    PathUtils::RemoveSlashAtEnd(folderPath);
    folder = PathUtils::GetFileName(folderPath);
  }
  send(GuiMsgLabelSet, ControlFolderLabel, &folder);

  const int mode = WatchedMode(m_vecItems->GetContent());
  // The strings for the modes follow each other, so the mode is simply added: mode 1 uses string
  // 16101.
  const std::string watchedLabel = Localized(16100 + mode);
  send(GuiMsgLabelSet, ControlWatchedMode, &watchedLabel);
  send(mode != 0 ? GuiMsgSetSelected : GuiMsgSetDeselected, ControlWatchedToggle);
  send(CPartyModeManager::GetInstance().IsEnabled() ? GuiMsgSetSelected : GuiMsgSetDeselected,
       ControlPartyMode);
  const CURL url(path);
  // A library update is not offered for add-on, plugin and script listings.
  const bool addon = url.IsProtocol("addons") || url.IsProtocol("plugin") || m_vecItems->IsScript();
  send(addon ? GuiMsgDisabled : GuiMsgEnabled, ControlUpdateLibrary);
}

bool CGUIWindowVideoNav::GetFilteredItems(const std::string& filter, CFileItemList& items)
{
  // Both filters run before their results are joined. Put straight into the return expression, the
  // watched filter would be skipped whenever the first one had changed something.
  const bool filtered = CGUIWindowVideoBase::GetFilteredItems(filter, items);
  const bool watched = ApplyWatchedFilter(items);
  return filtered || watched;
}

// Rewrites the episode numbers of shows and seasons to suit the watched mode and removes the items
// the mode hides. Returns whether it changed the list.
bool CGUIWindowVideoNav::ApplyWatchedFilter(CFileItemList& items)
{
  int node = ChildNode(items.GetPath());
  const bool filterWatched = node == NodeMovieTitles || node == NodeTvShowTitles ||
                             node == NodeSeasons || node == NodeEpisodes ||
                             node == NodeRecentMovies || node == NodeRecentEpisodes ||
                             node == NodeRecentMusicVideos || node == NodeMusicVideoTitles ||
                             node == NodeSets || node == NodeTags || !items.IsVideoDb();
  // Show lists from smart playlists and library folders have no show node in their path. Treating
  // them as one affects only the episode counts, as filterWatched is already decided above.
  if (items.GetContent() == "tvshows" && (items.IsSmartPlayList() || items.IsLibraryFolder()))
    node = NodeTvShowTitles;

  // Taken from the window's current listing, not from the list passed in, which is asked only for
  // its path and kind.
  const int mode = WatchedMode(m_vecItems->GetContent());
  const bool episodes = node == NodeTvShowTitles || node == NodeSeasons;
  const char* key = mode == 1   ? "unwatchedepisodes"
                    : mode == 2 ? "watchedepisodes"
                                : "totalepisodes";
  bool changed = false;
  if (episodes)
  {
    for (int i = 0, size = items.Size(); i < size; ++i)
    {
      const CFileItemPtr item = items.Get(i);
      if (!item->HasVideoInfoTag())
        continue;
      const int count = static_cast<int>(item->GetProperty(key).asInteger());
      // The tag's episode field holds the count that fits the mode. A show with 10 episodes, 4 of
      // them unwatched, shows 4 in mode 1, 6 in mode 2 and 10 otherwise.
      item->GetVideoInfoTag()->SetEpisode(count);
      item->SetProperty("numepisodes", count);
      changed = true;
    }
  }
  // Set from inside the search below, which thereby answers two questions in one pass: which items
  // have no tag, and whether at least one has to go.
  bool remove = false;
  if (filterWatched)
  {
    // One pass under the list's lock reads the play counts of a large
    // listing. An item without information counts as never played (and
    // gets an empty tag).
    const std::vector<int> untagged = items.FindIndices([mode, &remove](const CFileItem& item) {
      const CVideoInfoTag* tag = item.GetVideoInfoTag();
      // Without a watched mode, or once one item goes, no tag needs reading.
      if (mode != 0 && !remove)
      {
        const int plays = tag != nullptr ? tag->m_playCount : 0;
        remove = (mode == 2 && plays == 0) || (mode == 1 && plays > 0);
      }
      return tag == nullptr;
    });
    // Done after the pass, since the predicate sees its items as const and cannot create a tag.
    // The removal below relies on this step.
    for (const int i : untagged)
      items.Get(i)->GetVideoInfoTag();
  }
  if (remove)
  {
    // One pass: removing one item at a time moves all that follow it each time.
    items.RemoveIf([mode](const CFileItem& item) {
      // No null check is needed here, as items that had no tag were given an empty one, with a
      // play count of 0, just before.
      const int plays = item.GetVideoInfoTag()->m_playCount;
      return (mode == 2 && plays == 0) || (mode == 1 && plays > 0);
    });
    changed = true;
  }
  // The counts changed labels and sort keys: the caller formats and sorts
  // the filtered listing, once.
  if (episodes)
    items.ClearSortState();
  return changed;
}

std::string CGUIWindowVideoNav::GetStartFolder(const std::string& dir)
{
  static const std::map<std::string, std::string> folders = {
      {"moviegenres", "videodb://movies/genres/"},
      {"movietitles", "videodb://movies/titles/"},
      {"movieyears", "videodb://movies/years/"},
      {"movieactors", "videodb://movies/actors/"},
      {"moviedirectors", "videodb://movies/directors/"},
      {"moviestudios", "videodb://movies/studios/"},
      {"moviesets", "videodb://movies/sets/"},
      {"moviecountries", "videodb://movies/countries/"},
      {"movietags", "videodb://movies/tags/"},
      {"movies", "videodb://movies/"},
      {"tvshowgenres", "videodb://tvshows/genres/"},
      {"tvshowtitles", "videodb://tvshows/titles/"},
      {"tvshowyears", "videodb://tvshows/years/"},
      {"tvshowactors", "videodb://tvshows/actors/"},
      {"tvshowstudios", "videodb://tvshows/studios/"},
      {"tvshowtags", "videodb://tvshows/tags/"},
      {"tvshows", "videodb://tvshows/"},
      {"musicvideogenres", "videodb://musicvideos/genres/"},
      {"musicvideotitles", "videodb://musicvideos/titles/"},
      {"musicvideoyears", "videodb://musicvideos/years/"},
      {"musicvideoartists", "videodb://musicvideos/artists/"},
      {"musicvideoalbums", "videodb://musicvideos/albums/"},
      {"musicvideodirectors", "videodb://musicvideos/directors/"},
      {"musicvideostudios", "videodb://musicvideos/studios/"},
      {"musicvideotags", "videodb://musicvideos/tags/"},
      {"musicvideos", "videodb://musicvideos/"},
      {"recentlyaddedmovies", "videodb://recentlyaddedmovies/"},
      {"recentlyaddedepisodes", "videodb://recentlyaddedepisodes/"},
      {"recentlyaddedmusicvideos", "videodb://recentlyaddedmusicvideos/"},
      {"files", "sources://video/"},
  };
  std::string lower = dir;
  TextUtils::ToLower(lower);
  const auto it = folders.find(lower);
  if (it != folders.end())
    return it->second;
  return CGUIWindowVideoBase::GetStartFolder(dir);
}

// Runs the look-ups one after the other and appends each group to results under its own prefix.
// Groups are sorted one by one, so they keep the order of the calls here, and an item that matches
// by both title and plot can appear twice.
void CGUIWindowVideoNav::DoSearch(const std::string& text, CFileItemList& results)
{
  const std::string genre = Localized(515);
  const std::string actor = Localized(20337);
  const std::string director = Localized(20339);
  const auto prefix = [](const std::string& word) { return "[" + word + "] "; };
  // Genres, actors and directors exist for several kinds of video, so the prefix names both:
  // "[kind - category] " before the label.
  const auto category = [](const std::string& kind, int id) {
    return "[" + kind + " - " + Localized(id) + "] ";
  };

  // One list serves all the queries. That works because AppendAndClearSearchItems moves its items
  // out each time; otherwise earlier hits would turn up again under the next prefix.
  CFileItemList found;
  m_database.GetMoviesByName(text, found);
  AppendAndClearSearchItems(found, prefix(Localized(20338)), results);
  m_database.GetEpisodesByName(text, found);
  AppendAndClearSearchItems(found, prefix(Localized(20359)), results);
  m_database.GetTvShowsByName(text, found);
  AppendAndClearSearchItems(found, prefix(Localized(20364)), results);
  m_database.GetMusicVideosByName(text, found);
  AppendAndClearSearchItems(found, prefix(Localized(20391)), results);
  m_database.GetMusicVideosByAlbum(text, found);
  AppendAndClearSearchItems(found, prefix(Localized(558)), results);
  m_database.GetMovieGenresByName(text, found);
  AppendAndClearSearchItems(found, category(genre, 20342), results);
  m_database.GetTvShowGenresByName(text, found);
  AppendAndClearSearchItems(found, category(genre, 20343), results);
  m_database.GetMusicVideoGenresByName(text, found);
  AppendAndClearSearchItems(found, category(genre, 20389), results);
  m_database.GetMovieActorsByName(text, found);
  AppendAndClearSearchItems(found, category(actor, 20342), results);
  m_database.GetTvShowsActorsByName(text, found);
  AppendAndClearSearchItems(found, category(actor, 20343), results);
  // Music video artists share the word used for actors; only the second half of the prefix tells
  // them apart.
  m_database.GetMusicVideoArtistsByName(text, found);
  AppendAndClearSearchItems(found, category(actor, 20389), results);
  m_database.GetMovieDirectorsByName(text, found);
  AppendAndClearSearchItems(found, category(director, 20342), results);
  m_database.GetTvShowsDirectorsByName(text, found);
  AppendAndClearSearchItems(found, category(director, 20343), results);
  m_database.GetMusicVideoDirectorsByName(text, found);
  AppendAndClearSearchItems(found, category(director, 20389), results);
  // The plot searches come last, so matches by name or title stand above those found only in a
  // description.
  m_database.GetEpisodesByPlot(text, found);
  AppendAndClearSearchItems(found, prefix(Localized(20365)), results);
  m_database.GetMoviesByPlot(text, found);
  AppendAndClearSearchItems(found, prefix(Localized(20323)), results);
}
