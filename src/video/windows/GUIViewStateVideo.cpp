/*
 * Sets up how video listings can be sorted, labelled and viewed, and which sources the video
 * windows offer. A constructor adds the sort methods for its items, picks a default method, order
 * and view, partly from named states shared by similar listings, and then loads what was saved for
 * the path. SaveViewState is the counterpart: it stores the state under the same path and window
 * id and, where one is given, in a named state. The library window chooses its rows by the node
 * type parsed from the path, while the content classes have fixed rows.
 */
#include "video/windows/GUIViewStateVideo.h"

#include "filesystem/Directory.h"
#include "gui/lib/WindowIDs.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/VideoDbUrlServices.h"
#include "paths/URL.h"
#include "settings/AdvancedSettings.h"
#include "settings/MediaSettings.h"
#include "settings/MediaSourceSettings.h"
#include "settings/Settings.h"
#include "video/database/VideoDbPath.h"
#include "windows/ViewState.h"
#include "windows/ViewStateSettings.h"

#include <initializer_list>

namespace
{

constexpr int ViewModeList = 0x10000;
constexpr int VideoPlaylist = 1;

// Node types of the library tree.
enum NodeType : int
{
  // These numbers are compared with the childType that ParseVideoDbPath reports, so they have to
  // stay equal to the ones it uses.
  NodeNone = 0,
  NodeMoviesOverview = 1,
  NodeTvShowsOverview = 2,
  NodeGenre = 3,
  NodeActor = 4,
  NodeRoot = 5,
  NodeOverview = 6,
  NodeTitleMovies = 7,
  NodeYear = 8,
  NodeDirector = 9,
  NodeTitleTvShows = 10,
  NodeSeasons = 11,
  NodeEpisodes = 12,
  NodeRecentlyAddedMovies = 13,
  NodeRecentlyAddedEpisodes = 14,
  NodeStudio = 15,
  NodeMusicVideosOverview = 16,
  NodeRecentlyAddedMusicVideos = 17,
  NodeTitleMusicVideos = 18,
  NodeMusicVideoAlbum = 19,
  NodeSet = 20,
  NodeCountry = 21,
  NodeTag = 22,
};

// One offered sort method: its button label, the four label masks, whether
// it may ignore articles and whether it belongs only to the watched mode
// that shows every item.
struct Method
{
  // The four masks go to CItemLabelMasks in this order, first and second label for files, then the
  // same for folders. The second label often shows the value sorted by: the year rows have %Y
  // there.
  SortBy sortBy;
  int label;
  const char* file;
  const char* file2;
  const char* folder;
  const char* folder2;
  // Rows that leave out both flags sort with articles included and are offered in each watched
  // mode.
  bool article = false;
  bool allItemsOnly = false;
};

enum class Apply
{
  // Takes method, order and view from the named state.
  Full,
  // Keeps the method the row has set and takes the order and view.
  ViewAndOrder,
  // Keeps method and order, for listings whose order has a meaning of its own.
  ViewOnly,
};

const std::initializer_list<Method> FileMethods = {
    {SortByLabel, 551, "%L", "%I", "%L", "", true},
    {SortBySize, 553, "%L", "%I", "%L", "%I"},
    {SortByDate, 552, "%L", "%J", "%L", "%J"},
    {SortByFile, 561, "%L", "%I", "%L", ""},
};

// Rows appear in the order written. The play count row sets the last flag and so drops out when
// the watched mode hides some items.
const std::initializer_list<Method> MovieMethods = {
    {SortBySortTitle, 556, "%T", "%R", "%T", "%R", true},
    {SortByYear, 562, "%T", "%Y", "%T", "%Y"},
    {SortByRating, 563, "%T", "%R", "%T", "%R"},
    {SortByUserRating, 38018, "%T", "%r", "%T", "%r"},
    {SortByMpaa, 20074, "%T", "%O", "", ""},
    {SortByTime, 180, "%T", "%D", "", ""},
    {SortByDateAdded, 570, "%T", "%a", "%T", "%a"},
    {SortByPlaycount, 567, "%T", "%V", "%T", "%V", false, true},
};

std::initializer_list<Method> TvShowMethods(bool withDateAdded)
{
  // Being static, the lists keep their arrays alive for the whole run. An initializer_list merely
  // points at its array, so returning a plain local one would leave the caller with a dangling
  // pointer.
  static const std::initializer_list<Method> nav = {
      {SortBySortTitle, 556, "%T", "%M", "%T", "%M", true},
      {SortByTotalEpisodes, 20360, "%L", "%M", "%L", "%M"},
      {SortByLastPlayed, 568, "%T", "%p", "%T", "%p"},
      {SortByDateAdded, 570, "%T", "%a", "%T", "%a"},
      {SortByYear, 562, "%L", "%Y", "%L", "%Y"},
      {SortByUserRating, 38018, "%T", "%r", "%T", "%r"},
  };
  // For the content view: it has no row for the date added, and its year row labels items with %T
  // instead of %L.
  static const std::initializer_list<Method> content = {
      {SortBySortTitle, 556, "%T", "%M", "%T", "%M", true},
      {SortByTotalEpisodes, 20360, "%L", "%M", "%L", "%M"},
      {SortByLastPlayed, 568, "%T", "%p", "%T", "%p"},
      {SortByYear, 562, "%T", "%Y", "%T", "%Y"},
      {SortByUserRating, 38018, "%T", "%r", "%T", "%r"},
  };
  return withDateAdded ? nav : content;
}

// Adds the methods of one row with the attributes and watched-mode rule of
// this listing.
class CMethodAdder
{
public:
  // Both settings are read once, so the rows of one listing follow the same values. The state is
  // held by reference and must outlive the adder; the items are not kept.
  CMethodAdder(CGUIViewState& state, const CFileItemList& items)
      : m_state(state), m_ignoreArticles(CSettings::Get().GetBool(
                            CSettings::SETTING_FILELISTS_IGNORETHEWHENSORTING)),
        m_allItems(CMediaSettings::Get().GetWatchedMode(items.GetContent()) == 0)
  {}

  void Add(const Method& method) const
  {
    Add(method.sortBy, method.label, method.file, method.file2, method.folder, method.folder2,
        method.article, method.allItemsOnly);
  }
  void Add(std::initializer_list<Method> methods) const
  {
    for (const Method& method : methods)
      Add(method);
  }
  // The other two overloads end here, so the watched-mode and article rules apply however a row is
  // added.
  void Add(SortBy sortBy, int label, const std::string& file, const std::string& file2,
           const std::string& folder, const std::string& folder2, bool article = false,
           bool allItemsOnly = false) const
  {
    if (allItemsOnly && !m_allItems)
      return;
    // Articles are ignored when the row allows it and the user's setting asks for it.
    const SortAttribute attributes = article && m_ignoreArticles ? SortAttributeIgnoreArticle
                                                                 : SortAttributeNone;
    m_state.AddSortMethod(sortBy, attributes, label, CItemLabelMasks(file, file2, folder, folder2));
  }

private:
  CGUIViewState& m_state;
  bool m_ignoreArticles;
  bool m_allItems;
};

const CViewState* Named(const char* name)
{
  return CViewStateSettings::GetInstance().Get(name);
}

// The named states are all created at start-up, so a look-up finds one;
// without it the row's own choice stays.
void ApplyNamed(CGUIViewState& state, const char* name, Apply how)
{
  const CViewState* named = Named(name);
  if (named == nullptr)
    return;
  const SortDescription& sorting = named->m_sortDescription;
  if (how == Apply::Full)
    state.SetSortMethod(sorting.sortBy, sorting.sortOrder);
  state.SetViewAsControl(named->m_viewMode);
  // SortOrderNone means the named state has no order to give, so the present one stays. With
  // ViewAndOrder and a descending state, a genre list keeps sorting by label but runs downwards.
  if (how != Apply::ViewOnly && sorting.sortOrder != SortOrderNone)
    state.SetSortOrder(sorting.sortOrder);
}

// The protocol is tested first, so for a path outside the library the parser is not run and info
// stays as the caller made it.
bool ParseLibraryPath(const std::string& path, VideoDbPathInfo& info)
{
  return CURL(path).IsProtocol("videodb") && ParseVideoDbPath(path, info);
}

void AddFileRows(CGUIViewState& state, const CFileItemList& items)
{
  CMethodAdder(state, items).Add(FileMethods);
  ApplyNamed(state, "videofiles", Apply::Full);
}

// Fills the library window's rows. The virtual root comes first, then paths that are not library
// paths, which get the plain file rows, and then the node type decides. Within a case the methods
// are added before one of them is selected.
void AddNavRows(CGUIViewState& state, const CFileItemList& items)
{
  const CMethodAdder add(state, items);
  // Overview nodes keep the order in which they are listed: SortByNone is their one method.
  const auto overview = [&] {
    add.Add(SortByNone, 551, "%F", "%I", "%L", "");
    state.SetSortMethod(SortByNone);
    state.SetViewAsControl(ViewModeList);
  };
  if (items.IsVirtualDirectoryRoot())
  {
    overview();
    return;
  }
  VideoDbPathInfo info;
  if (!ParseLibraryPath(items.GetPath(), info))
  {
    AddFileRows(state, items);
    return;
  }
  switch (info.childType)
  {
    case NodeMoviesOverview:
    case NodeTvShowsOverview:
    case NodeOverview:
    case NodeMusicVideosOverview:
      overview();
      break;
    case NodeGenre:
    case NodeStudio:
    case NodeMusicVideoAlbum:
    case NodeCountry:
      // Items here sort by label, and the shared state supplies just order and view. Studios,
      // albums, countries, sets and tags all read the genres state, so a change to it shows in
      // them too.
      add.Add(SortByLabel, 551, "%T", "%R", "%L", "");
      state.SetSortMethod(SortByLabel);
      ApplyNamed(state, "videonavgenres", Apply::ViewAndOrder);
      break;
    case NodeActor:
    case NodeDirector:
      add.Add(SortByLabel, 551, "%T", "%R", "%L", "");
      state.SetSortMethod(SortByLabel);
      ApplyNamed(state, "videonavactors", Apply::ViewAndOrder);
      break;
    case NodeYear:
      // Years are sorted by their label but carry the button text 562 of the year rows.
      add.Add(SortByLabel, 562, "%T", "%R", "%L", "");
      state.SetSortMethod(SortByLabel);
      ApplyNamed(state, "videonavyears", Apply::ViewAndOrder);
      break;
    case NodeSeasons:
      add.Add(SortBySortTitle, 556, "%L", "", "%L", "");
      state.SetSortMethod(SortBySortTitle);
      ApplyNamed(state, "videonavseasons", Apply::ViewAndOrder);
      break;
    case NodeTitleTvShows:
      add.Add(TvShowMethods(true));
      // The label method the row names is not offered: "sorttitle" stays.
      state.SetSortMethod(SortByLabel);
      ApplyNamed(state, "videonavtvshows", Apply::ViewAndOrder);
      break;
    case NodeSet:
      add.Add({
          {SortByLabel, 551, "%T", "%R", "%T", "%R", true},
          {SortByYear, 562, "%T", "%Y", "%T", "%Y"},
          {SortByRating, 563, "%T", "%R", "%T", "%R"},
          {SortByDateAdded, 570, "%T", "%a", "%T", "%a"},
          {SortByPlaycount, 567, "%T", "%V", "%T", "%V", false, true},
      });
      state.SetSortMethod(SortByLabel);
      ApplyNamed(state, "videonavgenres", Apply::ViewAndOrder);
      break;
    case NodeTag:
      add.Add(SortByLabel, 551, "%T", "", "%T", "", true);
      state.SetSortMethod(SortByLabel);
      ApplyNamed(state, "videonavgenres", Apply::ViewAndOrder);
      break;
    case NodeTitleMovies:
    {
      // A set id of 0 or more means the path lies inside a set. Year then comes first among the
      // methods, and the first two rows have no folder masks.
      const bool inSet = info.setId >= 0;
      if (inSet)
      {
        add.Add(SortByYear, 562, "%T", "%Y", "", "");
        add.Add(SortBySortTitle, 556, "%T", "%R", "", "", true);
      }
      else
      {
        add.Add(SortBySortTitle, 556, "%T", "%R", "%T", "%R", true);
        add.Add(SortByYear, 562, "%T", "%Y", "%T", "%Y");
      }
      add.Add({
          {SortByRating, 563, "%T", "%R", "%T", "%R"},
          {SortByUserRating, 38018, "%T", "%r", "%T", "%r"},
          {SortByMpaa, 20074, "%T", "%O", "", ""},
          {SortByTime, 180, "%T", "%D", "", ""},
          {SortByDateAdded, 570, "%T", "%a", "%T", "%a"},
          {SortByPlaycount, 567, "%T", "%V", "%T", "%V", false, true},
      });
      if (inSet)
      {
        // A set's movies read in the order they came out.
        state.SetSortMethod(SortByYear, SortOrderAscending);
        // Just the view is taken, as the order saved for the full title list would override the
        // ascending years set above.
        ApplyNamed(state, "videonavtitles", Apply::ViewOnly);
      }
      else
        ApplyNamed(state, "videonavtitles", Apply::Full);
      break;
    }
    case NodeEpisodes:
    {
      // A listing of one season uses %E in its labels; one without a definite season, where
      // info.season is negative, uses %H.
      const std::string label = info.season >= 0 ? "%E. %T" : "%H. %T";
      add.Add(SortByEpisode, 20359, label, "%R", "", "");
      add.Add(SortByRating, 563, label, "%R", "", "");
      add.Add(SortByUserRating, 38018, label, "%r", "", "");
      add.Add(SortByMpaa, 20074, label, "%O", "", "");
      add.Add(SortByProductionCode, 20368, label, "%P", label, "%P");
      add.Add(SortByDate, 552, label, "%J", label, "%J");
      add.Add(SortByPlaycount, 567, label, "%V", "", "", false, true);
      add.Add(SortByLabel, 551, "%T", "%R", "", "", true);
      ApplyNamed(state, "videonavepisodes", Apply::Full);
      break;
    }
    case NodeRecentlyAddedMovies:
      // Recently added items arrive in the order that matters, so SortByNone keeps it and the
      // named state gives no more than the view. The two other recently added nodes work the same
      // way.
      add.Add(SortByNone, 552, "%T", "%R", "", "");
      state.SetSortMethod(SortByNone);
      ApplyNamed(state, "videonavtitles", Apply::ViewOnly);
      break;
    case NodeRecentlyAddedEpisodes:
      add.Add(SortByNone, 552, "%Z - %H. %T", "%R", "", "");
      state.SetSortMethod(SortByNone);
      ApplyNamed(state, "videonavepisodes", Apply::ViewOnly);
      break;
    case NodeRecentlyAddedMusicVideos:
      add.Add(SortByNone, 552, "%A - %T", "%Y", "", "");
      state.SetSortMethod(SortByNone);
      ApplyNamed(state, "videonavmusicvideos", Apply::ViewOnly);
      break;
    case NodeTitleMusicVideos:
      add.Add({
          {SortByLabel, 551, "%T", "%Y", "", "", true},
          {SortByMpaa, 20074, "%T", "%O", "", ""},
          {SortByYear, 562, "%T", "%Y", "", ""},
          {SortByArtist, 557, "%A - %T", "%Y", "", "", true},
          {SortByAlbum, 558, "%B - %T", "%Y", "", "", true},
          {SortByPlaycount, 567, "%T", "%V", "", "", false, true},
      });
      // Added apart from the table because its first mask is a string read from the settings,
      // while a Method holds plain character pointers that would not keep it alive.
      add.Add(SortByTrack, 554,
              CSettings::Get().GetString(CSettings::SETTING_MUSICFILES_TRACKFORMAT), "%N", "", "");
      ApplyNamed(state, "videonavmusicvideos", Apply::Full);
      break;
    // Other node types get no sort method and no default here.
    default:
      break;
  }
}

// The library window's named state for the kind of its items; none for
// kinds remembered per path only.
CViewState* NavNamedState(const std::string& path)
{
  // Fewer nodes are named here than in AddNavRows: studios, countries, sets and tags read the
  // genres state, and directors the actors state, but saving them does not change it. For those
  // the result is null. Paths outside the library use the state that AddFileRows reads.
  VideoDbPathInfo info;
  if (!ParseLibraryPath(path, info))
    return CViewStateSettings::GetInstance().Get("videofiles");
  const char* name = nullptr;
  switch (info.childType)
  {
    case NodeGenre:
      name = "videonavgenres";
      break;
    case NodeActor:
      name = "videonavactors";
      break;
    case NodeTitleMovies:
      // Movies inside a set are left out, so that their order by year does not become the default
      // of the full title list.
      if (info.setId < 0)
        name = "videonavtitles";
      break;
    case NodeYear:
      name = "videonavyears";
      break;
    case NodeTitleTvShows:
      name = "videonavtvshows";
      break;
    case NodeSeasons:
      name = "videonavseasons";
      break;
    case NodeEpisodes:
      name = "videonavepisodes";
      break;
    case NodeTitleMusicVideos:
      name = "videonavmusicvideos";
      break;
    default:
      break;
  }
  return name != nullptr ? CViewStateSettings::GetInstance().Get(name) : nullptr;
}

} // namespace

// Called after the content's sort methods are added and before LoadViewState. Smart playlists and
// library folders get the playlist's order with the given masks; other listings take method and
// order from the named state. The view comes from the named state in both cases.
void CGUIViewStateWindowVideo::AddContentOrder(const char* name,
                                               const CItemLabelMasks& playlistMasks)
{
  const CViewState* named = Named(name);
  if (m_items.IsSmartPlayList() || m_items.IsLibraryFolder())
    AddPlaylistOrder(m_items, playlistMasks);
  else if (named != nullptr)
  {
    SetSortMethod(named->m_sortDescription.sortBy);
    if (named->m_sortDescription.sortOrder != SortOrderNone)
      SetSortOrder(named->m_sortDescription.sortOrder);
  }
  if (named != nullptr)
    SetViewAsControl(named->m_viewMode);
}

int CGUIViewStateWindowVideo::GetPlaylist() const
{
  return VideoPlaylist;
}

std::string CGUIViewStateWindowVideo::GetExtensions()
{
  return CAdvancedSettings::GetInstance().videoExtensions;
}

MediaSourceList CGUIViewStateWindowVideo::GetSources()
{
  AddLiveTVSources();
  return CGUIViewState::GetSources();
}

CGUIViewStateWindowVideoFiles::CGUIViewStateWindowVideoFiles(const CFileItemList& items)
    : CGUIViewStateWindowVideo(items)
{
  // The root lists sources and not files, so it offers name and drive type in place of the file
  // methods.
  if (items.IsVirtualDirectoryRoot())
  {
    AddSortMethod(SortByLabel, 551, CItemLabelMasks(), SortAttributeNone, SortOrderAscending);
    AddSortMethod(SortByDriveType, 564, CItemLabelMasks(), SortAttributeNone, SortOrderAscending);
    SetSortMethod(SortByLabel);
    SetViewAsControl(ViewModeList);
    SetSortOrder(SortOrderAscending);
  }
  else
    AddFileRows(*this, items);
  // Comes last, once the methods and defaults that the saved state may replace are in place.
  LoadViewState(items.GetPath(), WindowVideoFiles);
}

MediaSourceList CGUIViewStateWindowVideoFiles::GetSources()
{
  // Works on a copy, so the configured sources are not changed by what is merged in. A null list
  // from the settings leaves the copy empty, and m_sources is still added.
  MediaSourceList sources;
  if (const MediaSourceList* video = CMediaSourceSettings::Get().GetSources("video"))
    sources = *video;
  AddLiveTVSources();
  AddOrReplace(sources, m_sources);
  return sources;
}

void CGUIViewStateWindowVideoFiles::SaveViewState()
{
  SaveViewToDb(m_items.GetPath(), WindowVideoFiles,
               CViewStateSettings::GetInstance().Get("videofiles"));
}

CGUIViewStateWindowVideoNav::CGUIViewStateWindowVideoNav(const CFileItemList& items)
    : CGUIViewStateWindowVideo(items)
{
  AddNavRows(*this, items);
  LoadViewState(items.GetPath(), WindowVideoLibrary);
}

bool CGUIViewStateWindowVideoNav::AutoPlayNextItem()
{
  // Content types 3 and 6 count as music videos and follow the music player's setting; other types
  // follow the video player's.
  VideoDbPathInfo info;
  ParseLibraryPath(m_items.GetPath(), info);
  const bool musicVideos = info.contentType == 3 || info.contentType == 6;
  return CSettings::Get().GetBool(musicVideos ? CSettings::SETTING_MUSICPLAYER_AUTOPLAYNEXTITEM
                                              : CSettings::SETTING_VIDEOPLAYER_AUTOPLAYNEXTITEM);
}

MediaSourceList CGUIViewStateWindowVideoNav::GetSources()
{
  // The member outlives the call, so without clearing it a second call would list the nodes twice.
  m_sources.clear();
  const bool flat = CSettings::Get().GetBool(CSettings::SETTING_ZEVOZORA_FLATTEN);
  CFileItemList nodes;
  // The flatten setting picks which node tree becomes the sources. If it lists nothing, the loop
  // adds nothing and the live TV sources are still added.
  XFILE::CDirectory::GetDirectory(flat ? "library://video_flat/" : "library://video/", nodes);
  for (int i = 0; i < nodes.Size(); ++i)
  {
    const auto& node = nodes[i];
    CMediaSource source;
    source.name = node->GetLabel();
    source.path = node->GetPath();
    source.thumbnail = node->GetIconImage();
    source.driveType = CMediaSource::DriveTypeLocal;
    m_sources.push_back(source);
  }
  AddLiveTVSources();
  return m_sources;
}

void CGUIViewStateWindowVideoNav::SaveViewState()
{
  SaveViewToDb(m_items.GetPath(), WindowVideoLibrary, NavNamedState(m_items.GetPath()));
}

CGUIViewStateWindowVideoPlaylist::CGUIViewStateWindowVideoPlaylist(const CFileItemList& items)
    : CGUIViewStateWindowVideo(items)
{
  // SortByNone is the one method offered, so the playlist shows its items in playing order.
  AddSortMethod(SortByNone, 551, CItemLabelMasks("%L", "", "%L", ""));
  SetSortMethod(SortByNone);
  SetViewAsControl(ViewModeList);
  LoadViewState(items.GetPath(), WindowVideoPlaylist);
}

MediaSourceList CGUIViewStateWindowVideoPlaylist::GetSources()
{
  m_sources.clear();
  CMediaSource source;
  source.path = "playlistvideo://";
  source.driveType = CMediaSource::DriveTypeLocal;
  m_sources.push_back(source);
  return m_sources;
}

void CGUIViewStateWindowVideoPlaylist::SaveViewState()
{
  // No named state is passed, so the view is saved for this path and window alone.
  SaveViewToDb(m_items.GetPath(), WindowVideoPlaylist);
}

CGUIViewStateVideoMovies::CGUIViewStateVideoMovies(const CFileItemList& items)
    : CGUIViewStateWindowVideo(items)
{
  CMethodAdder(*this, items).Add(MovieMethods);
  // The masks apply when the listing is a smart playlist or library folder, whose order comes from
  // the playlist.
  AddContentOrder("videonavtitles", CItemLabelMasks("%T", "%R", "%T", "%R"));
  LoadViewState(items.GetPath(), WindowVideoLibrary);
}

void CGUIViewStateVideoMovies::SaveViewState()
{
  // Path and window id must match those given to LoadViewState in the constructor, or the saved
  // state would not be found again. The library window uses the same id.
  SaveViewToDb(m_items.GetPath(), WindowVideoLibrary,
               CViewStateSettings::GetInstance().Get("videonavtitles"));
}

CGUIViewStateVideoMusicVideos::CGUIViewStateVideoMusicVideos(const CFileItemList& items)
    : CGUIViewStateWindowVideo(items)
{
  const std::string track = CSettings::Get().GetString(CSettings::SETTING_MUSICFILES_TRACKFORMAT);
  const CMethodAdder add(*this, items);
  add.Add({
      {SortByLabel, 551, "%T", "%Y", "", "", true},
      {SortByMpaa, 20074, "%T", "%O", "", ""},
      {SortByYear, 562, "%T", "%Y", "", ""},
      {SortByArtist, 557, "%A - %T", "%Y", "", "", true},
      {SortByAlbum, 558, "%B - %T", "%Y", "", "", true},
      {SortByPlaycount, 567, "%T", "%V", "", "", false, true},
  });
  // Kept out of the table above because its mask comes from the user's track format.
  add.Add(SortByTrack, 554, track, "%N", "", "");
  AddContentOrder("videonavmusicvideos", CItemLabelMasks("%A - %T", "%Y", "", ""));
  LoadViewState(items.GetPath(), WindowVideoLibrary);
}

void CGUIViewStateVideoMusicVideos::SaveViewState()
{
  SaveViewToDb(m_items.GetPath(), WindowVideoLibrary,
               CViewStateSettings::GetInstance().Get("videonavmusicvideos"));
}

CGUIViewStateVideoTVShows::CGUIViewStateVideoTVShows(const CFileItemList& items)
    : CGUIViewStateWindowVideo(items)
{
  // False picks the list without the date added row, which the library window does offer for the
  // same shows.
  CMethodAdder(*this, items).Add(TvShowMethods(false));
  AddContentOrder("videonavtvshows", CItemLabelMasks("%T", "%M", "%T", "%M"));
  LoadViewState(items.GetPath(), WindowVideoLibrary);
}

void CGUIViewStateVideoTVShows::SaveViewState()
{
  SaveViewToDb(m_items.GetPath(), WindowVideoLibrary,
               CViewStateSettings::GetInstance().Get("videonavtvshows"));
}

CGUIViewStateVideoEpisodes::CGUIViewStateVideoEpisodes(const CFileItemList& items)
    : CGUIViewStateWindowVideo(items)
{
  // The label starts with %Z, as in the library's recently added episodes, while the episodes node
  // there begins with the number.
  const char* label = "%Z - %H. %T";
  CMethodAdder(*this, items)
      .Add({
          {SortByEpisode, 20359, label, "%R", "", ""},
          {SortByRating, 563, label, "%R", "", ""},
          {SortByUserRating, 38018, label, "%r", "", ""},
          {SortByMpaa, 20074, label, "%O", "", ""},
          {SortByProductionCode, 20368, label, "%P", "", ""},
          {SortByDate, 552, label, "%J", "", ""},
          {SortByPlaycount, 567, "%H. %T", "%V", "", "", false, true},
          {SortByLabel, 551, label, "%R", "", "", true},
      });
  // The folder masks are empty here, matching the rows above.
  AddContentOrder("videonavepisodes", CItemLabelMasks(label, "%R", "", ""));
  LoadViewState(items.GetPath(), WindowVideoLibrary);
}

void CGUIViewStateVideoEpisodes::SaveViewState()
{
  SaveViewToDb(m_items.GetPath(), WindowVideoLibrary,
               CViewStateSettings::GetInstance().Get("videonavepisodes"));
}
