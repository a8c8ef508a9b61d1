/*
 * Chooses how each music listing is sorted, labelled and shown. Each constructor here inspects the
 * item list it is given, offers sort methods with their label masks, sets defaults and ends with
 * LoadViewState for the list's path and window. SaveViewState later writes under the same path and
 * window, in several classes together with a named state from CViewStateSettings. Those named
 * states are shared between listings, so a view mode saved from one can become the default of
 * another. GetSources supplies the entries from which a window's root is built.
 */
#include "music/windows/GUIViewStateMusic.h"

#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "filesystem/Directory.h"
#include "gui/lib/WindowIDs.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/MediaSource.h"
#include "items/MusicDbUrlServices.h"
#include "items/VideoDbUrlServices.h"
#include "paths/PathServices.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "settings/AdvancedSettings.h"
#include "settings/MediaSourceSettings.h"
#include "settings/Settings.h"
#include "windows/ViewState.h"
#include "windows/ViewStateSettings.h"

#include <initializer_list>

namespace
{

// Given to SetViewAsControl by the listings that take no view mode from a named state.
constexpr int ViewModeList = 0x10000;
constexpr int MusicPlaylist = 0;

// Child node types of the musicdb:// tree.
enum Node : int
{
  // The numbers have to agree with the childType that parsePath reports, because the database
  // constructor and DatabaseNamedState switch on it directly. The enum is unscoped so that its
  // values serve as case labels for an int without a cast.
  NodeOverview = 2,
  NodeTop100 = 3,
  NodeGenre = 4,
  NodeArtist = 5,
  NodeAlbum = 6,
  NodeAlbumRecentlyAdded = 7,
  NodeAlbumRecentlyAddedSong = 8,
  NodeAlbumRecentlyPlayed = 9,
  NodeAlbumRecentlyPlayedSong = 10,
  NodeAlbumTop100 = 11,
  NodeAlbumTop100Song = 12,
  NodeAlbumCompilations = 13,
  NodeAlbumCompilationsSongs = 14,
  NodeSong = 15,
  NodeSongTop100 = 16,
  NodeYear = 17,
  NodeYearAlbum = 18,
  NodeYearSong = 19,
  NodeSingles = 20,
};

// One offered sort method. An empty-pointer mask stands for the track or
// album format of the listing, filled in by the adder.
struct Method
{
  SortBy sortBy;
  int label;
  const char* file;
  const char* file2;
  const char* folder;
  const char* folder2;
  // When true, the row ignores articles if the user's setting says so; when false, the setting has
  // no effect on the row.
  bool article = false;
  // Rows that name no order pass SortOrderNone on to AddSortMethod as it stands.
  SortOrder order = SortOrderNone;
};

// A marker, not a mask: Mask replaces the null pointer with the track format the adder was built
// with.
constexpr const char* Track = nullptr;
// Matched by address, not by text. A row has to name this constant, as another literal with the
// same characters need not share its address. The text itself never reaches a label.
constexpr const char* AlbumFormat = "\x01";

// Bits telling ApplyNamed which parts of a named state to copy. Each value needs a bit of its own,
// because they are combined and tested one by one.
enum class Apply
{
  Sort = 1,
  View = 2,
  Order = 4,
};

// The result is an int, since a combination is no single enumerator. A third flag therefore has to
// be cast before it is added, as All does.
constexpr int operator|(Apply a, Apply b)
{
  return static_cast<int>(a) | static_cast<int>(b);
}
// 1 | 2 | 4 gives 7. ViewOrder is 2 | 4 = 6 and leaves the sort method to the caller; ViewOnly is
// 2.
constexpr int All = Apply::Sort | Apply::View | static_cast<int>(Apply::Order);
constexpr int ViewOrder = Apply::View | Apply::Order;
constexpr int ViewOnly = static_cast<int>(Apply::View);

std::string Setting(const char* id)
{
  return CSettings::Get().GetString(id);
}

// An empty specific format means "use the general one", so a user who sets only the general track
// format gets it in the library and in the now-playing list too.
std::string TrackFormatOr(const char* first)
{
  std::string format = Setting(first);
  if (format.empty())
    format = Setting(CSettings::SETTING_MUSICFILES_TRACKFORMAT);
  return format;
}

std::string LibraryTrackFormat()
{
  return TrackFormatOr(CSettings::SETTING_MUSICFILES_LIBRARYTRACKFORMAT);
}

std::string PlainTrackFormat()
{
  return Setting(CSettings::SETTING_MUSICFILES_TRACKFORMAT);
}

std::string AlbumFormatSetting()
{
  // An empty advanced setting falls back to "%B", so album rows always have a mask to build their
  // label from.
  const std::string& format = CAdvancedSettings::GetInstance().musicLibraryAlbumFormat;
  return format.empty() ? std::string("%B") : format;
}

// Adds rows with the listing's article rule and formats.
class CMethodAdder
{
public:
  // The article setting is read once here, so all rows of one adder follow the same rule. The
  // adder keeps a reference to the state and must not outlive it; the constructors below use it as
  // a local or a temporary.
  CMethodAdder(CGUIViewState& state, std::string track, std::string album = "%B")
      : m_state(state), m_track(std::move(track)), m_album(std::move(album)),
        m_ignoreArticles(
            CSettings::Get().GetBool(CSettings::SETTING_FILELISTS_IGNORETHEWHENSORTING))
  {}

  void Add(std::initializer_list<Method> methods) const
  {
    for (const Method& method : methods)
    {
      const SortAttribute attributes = method.article && m_ignoreArticles
                                           ? SortAttributeIgnoreArticle
                                           : SortAttributeNone;
      m_state.AddSortMethod(method.sortBy, attributes, method.label,
                            CItemLabelMasks(Mask(method.file), Mask(method.file2),
                                            Mask(method.folder), Mask(method.folder2)),
                            method.order);
    }
  }
  // The null test has to come first, because a std::string cannot be built from a null pointer.
  // For example, the masks Track, "%D", "", "" come out as the track format, "%D" and two empty
  // strings.
  std::string Mask(const char* mask) const
  {
    if (mask == Track)
      return m_track;
    if (mask == AlbumFormat)
      return m_album;
    return mask;
  }

private:
  CGUIViewState& m_state;
  std::string m_track;
  std::string m_album;
  bool m_ignoreArticles;
};

CViewState* Named(const char* name)
{
  return CViewStateSettings::GetInstance().Get(name);
}

// Copies the chosen parts of a shared named state. If no state has that name nothing changes, so
// whatever the caller set before remains the default.
void ApplyNamed(CGUIViewState& state, const char* name, int how)
{
  const CViewState* named = Named(name);
  if (named == nullptr)
    return;
  const SortDescription& sorting = named->m_sortDescription;
  if (how & static_cast<int>(Apply::Sort))
    state.SetSortMethod(sorting.sortBy, sorting.sortOrder);
  if (how & static_cast<int>(Apply::View))
    state.SetViewAsControl(named->m_viewMode);
  // A named state without an order must not wipe out the one already set, so SortOrderNone is
  // skipped.
  if ((how & static_cast<int>(Apply::Order)) && sorting.sortOrder != SortOrderNone)
    state.SetSortOrder(sorting.sortOrder);
}

// A path that cannot be parsed gives a default MusicDbPathInfo, not one left half filled by the
// failed attempt.
MusicDbPathInfo ParseMusicDb(const std::string& path)
{
  MusicDbPathInfo info;
  if (!GetServices<MusicDbUrlServices>()->parsePath(path, info))
    info = MusicDbPathInfo();
  return info;
}

// The named state a database listing saves into, by its child type.
const char* DatabaseNamedState(int childType)
{
  switch (childType)
  {
    case NodeArtist:
      return "musicnavartists";
    case NodeAlbum:
    case NodeAlbumCompilations:
    case NodeYearAlbum:
      return "musicnavalbums";
    case NodeAlbumCompilationsSongs:
    case NodeSong:
    case NodeYearSong:
    case NodeSingles:
      return "musicnavsongs";
    // The remaining kinds have no named state to save into, even where the constructor borrows a
    // view mode from one, as the recently added albums do.
    default:
      return nullptr;
  }
}

// Shared by the library's album nodes and by smart playlists of albums. AlbumFormat stays a marker
// in these rows until an adder resolves it, so one table serves whichever album format is in force
// when a listing opens.
const std::initializer_list<Method> AlbumRows = {
    {SortByAlbum, 558, "%F", "", AlbumFormat, "%A", true},
    {SortByArtist, 557, "%F", "", AlbumFormat, "%A", true},
    {SortByArtistYear, 578, "%F", "", AlbumFormat, "%A / %Y", true},
    {SortByYear, 562, "%F", "", AlbumFormat, "%Y"},
};

} // namespace

int CGUIViewStateWindowMusic::GetPlaylist() const
{
  return MusicPlaylist;
}

// Queueing by default wins over playing on: with both settings enabled the result is false.
bool CGUIViewStateWindowMusic::AutoPlayNextItem()
{
  const CSettings& settings = CSettings::Get();
  return settings.GetBool(CSettings::SETTING_MUSICPLAYER_AUTOPLAYNEXTITEM) &&
         !settings.GetBool(CSettings::SETTING_MUSICPLAYER_QUEUEBYDEFAULT);
}

std::string CGUIViewStateWindowMusic::GetExtensions()
{
  return GetServices<PathServices>()->getMusicExtensions();
}

MediaSourceList CGUIViewStateWindowMusic::GetSources()
{
  // The add-on source is added before the base collects the list. Derived classes that call this
  // method get that entry as well.
  AddAddonsSource("audio", GetServices<LocalizedStringServices>()->getLocalizedString(1038),
                  "DefaultAddonMusic.png");
  return CGUIViewState::GetSources();
}

CGUIViewStateMusicDatabase::CGUIViewStateMusicDatabase(const CFileItemList& items)
    : CGUIViewStateWindowMusic(items)
{
  // The kind of node decides everything below: which methods are offered, which is the default,
  // and whether view and order are fixed or come from a named state.
  const MusicDbPathInfo info = ParseMusicDb(items.GetPath());
  const std::string album = AlbumFormatSetting();
  CLog::Log(LOGDEBUG, "Custom album format = [%s]", album.c_str());
  const CMethodAdder add(*this, LibraryTrackFormat(), album);

  switch (info.childType)
  {
    case NodeOverview:
    case NodeTop100:
      add.Add({{SortByNone, 551, "%F", "", "%L", ""}});
      SetSortMethod(SortByNone);
      SetViewAsControl(ViewModeList);
      break;
    case NodeGenre:
      // Genres and years offer a single method, so method, view and order are all fixed here and
      // no named state is consulted.
      add.Add({{SortByGenre, 515, "%F", "", "%G", "", false, SortOrderAscending}});
      SetSortMethod(SortByGenre);
      SetViewAsControl(ViewModeList);
      SetSortOrder(SortOrderAscending);
      break;
    case NodeYear:
      add.Add({{SortByLabel, 562, "%F", "", "%Y", "", false, SortOrderAscending}});
      SetSortMethod(SortByLabel);
      SetViewAsControl(ViewModeList);
      SetSortOrder(SortOrderAscending);
      break;
    case NodeArtist:
      add.Add({{SortByArtist, 557, "%F", "", "%A", "", true},
               {SortByDateAdded, 570, "%F", "", "%A", "%a", true}});
      // Artists start sorted by artist whatever the named state holds; only its view mode and
      // order are taken over.
      SetSortMethod(SortByArtist);
      ApplyNamed(*this, "musicnavartists", ViewOrder);
      break;
    case NodeAlbum:
    case NodeAlbumCompilations:
    case NodeYearAlbum:
      add.Add(AlbumRows);
      add.Add({{SortByDateAdded, 570, "%F", "", AlbumFormat, "%a", true},
               {SortByPlaycount, 567, "%F", "", AlbumFormat, "%V"}});
      // Albums take method, view mode and order together from the named state, so a sorting saved
      // from one album listing becomes the default of the next.
      ApplyNamed(*this, "musicnavalbums", All);
      break;
    case NodeAlbumRecentlyAdded:
      // SortByNone keeps the order in which the entries arrive, and here that order is the point
      // of the listing. Only the view mode is borrowed, since a named sort method would undo it.
      add.Add({{SortByNone, 552, "%F", "", AlbumFormat, "%a"}});
      SetSortMethod(SortByNone);
      ApplyNamed(*this, "musicnavalbums", ViewOnly);
      break;
    case NodeAlbumRecentlyAddedSong:
      add.Add({{SortByNone, 552, Track, "%a", "", ""}});
      SetSortMethod(SortByNone);
      ApplyNamed(*this, "musicnavsongs", ViewOnly);
      break;
    case NodeAlbumRecentlyPlayed:
      add.Add({{SortByLastPlayed, 568, "%F", "", AlbumFormat, "%p"}});
      ApplyNamed(*this, "musicnavalbums", ViewOnly);
      break;
    case NodeAlbumRecentlyPlayedSong:
      add.Add({{SortByLastPlayed, 568, Track, "%p", "", ""}});
      ApplyNamed(*this, "musicnavalbums", ViewOnly);
      break;
    case NodeAlbumTop100:
      add.Add({{SortByNone, 551, "%F", "", AlbumFormat, "%V"}});
      SetSortMethod(SortByNone);
      SetViewAsControl(ViewModeList);
      break;
    case NodeAlbumTop100Song:
    case NodeAlbumCompilationsSongs:
    case NodeSong:
    case NodeYearSong:
      add.Add({
          {SortByTrack, 554, Track, "%D", "", ""},
          {SortByTitle, 556, "%T - %A", "%D", "", "", true},
          {SortByAlbum, 558, "%B - %T - %A", "%D", "", "", true},
          {SortByArtist, 557, "%A - %T", "%D", "", "", true},
          {SortByArtistYear, 578, "%A - %T", "%Y", "", "", true},
          {SortByLabel, 551, Track, "%D", "", "", true},
          {SortByTime, 180, "%T - %A", "%D", "", ""},
          {SortByRating, 563, "%T - %A", "%R", "", ""},
          {SortByYear, 562, "%T - %A", "%Y", "", ""},
          {SortByDateAdded, 570, "%T - %A", "%a", "", ""},
          {SortByPlaycount, 567, "%T - %A", "%V", "", ""},
      });
      // The "all" entry of an artist or genre reads best album by album.
      if (TextUtils::EndsWith(items.GetPath(), "/-1/"))
        SetSortMethod(SortByAlbum);
      else
        ApplyNamed(*this, "musicnavsongs", static_cast<int>(Apply::Sort));
      // Applied after both branches above: the "all" entry keeps its album sorting but still
      // follows the user's usual view mode and order for songs.
      ApplyNamed(*this, "musicnavsongs", ViewOrder);
      break;
    case NodeSongTop100:
      // The ranking is the incoming order, so it is kept with SortByNone and only the view mode is
      // shared.
      add.Add({{SortByNone, 576, "%T - %A", "%V", "", ""}});
      SetSortMethod(SortByNone);
      ApplyNamed(*this, "musicnavsongs", ViewOnly);
      break;
    case NodeSingles:
      add.Add({
          {SortByArtist, 557, "%A - %T", "%D", "", "", true},
          {SortByArtistYear, 578, "%A - %T", "%Y", "", "", true},
          {SortByTitle, 556, "%T - %A", "%D", "", "", true},
          {SortByLabel, 551, Track, "%D", "", "", true},
          {SortByTime, 180, "%T - %A", "%D", "", ""},
          {SortByRating, 563, "%T - %A", "%R", "", ""},
          {SortByDateAdded, 570, "%T - %A", "%a", "", ""},
      });
      ApplyNamed(*this, "musicnavsongs", All);
      break;
    default:
      // An unlisted kind gets no sort methods and no defaults from here; LoadViewState still runs
      // for it.
      break;
  }
  // Comes after all defaults, as a setter called later would overwrite what was loaded.
  LoadViewState(items.GetPath(), WindowMusicLibrary);
}

void CGUIViewStateMusicDatabase::SaveViewState()
{
  // The path is parsed again, because the constructor does not keep the node type. A kind without
  // a named state passes a null pointer to SaveViewToDb.
  const char* name = DatabaseNamedState(ParseMusicDb(m_items.GetPath()).childType);
  SaveViewToDb(m_items.GetPath(), WindowMusicLibrary, name != nullptr ? Named(name) : nullptr);
}

CGUIViewStateMusicSearch::CGUIViewStateMusicSearch(const CFileItemList& items)
    : CGUIViewStateWindowMusic(items)
{
  // Search offers one method only, so there is no default to choose between several; view mode and
  // order follow the library's songs.
  CMethodAdder(*this, PlainTrackFormat())
      .Add({{SortByTitle, 556, "%T - %A", "%D", "%L", "%A", true, SortOrderAscending}});
  ApplyNamed(*this, "musicnavsongs", ViewOrder);
  LoadViewState(items.GetPath(), WindowMusicLibrary);
}

void CGUIViewStateMusicSearch::SaveViewState()
{
  SaveViewToDb(m_items.GetPath(), WindowMusicLibrary, Named("musicnavsongs"));
}

CGUIViewStateMusicSmartPlaylist::CGUIViewStateMusicSmartPlaylist(const CFileItemList& items)
    : CGUIViewStateWindowMusic(items)
{
  const std::string& content = items.GetContent();
  const std::string track = PlainTrackFormat();
  const std::string album = AlbumFormatSetting();
  const CMethodAdder add(*this, track, album);
  // Such lists can bring a sort order of their own. For them AddPlaylistOrder replaces the step
  // that takes method and order from the named state.
  const bool ownOrder = items.IsSmartPlayList() || items.IsLibraryFolder();
  if (content == "songs" || content == "mixed")
  {
    add.Add({
        {SortByTrack, 554, Track, "%D", "", "", false, SortOrderAscending},
        {SortByTitle, 556, "%T - %A", "%D", "", "", true, SortOrderAscending},
        {SortByAlbum, 558, "%B - %T - %A", "%D", "", "", true},
        {SortByArtist, 557, "%A - %T", "%D", "", "", true},
        {SortByArtistYear, 578, "%A - %T", "%Y", "", "", true},
        {SortByLabel, 551, Track, "%D", "", "", true},
        {SortByTime, 180, "%T - %A", "%D", "", ""},
        {SortByRating, 563, "%T - %A", "%R", "", ""},
    });
    if (ownOrder)
      AddPlaylistOrder(items, CItemLabelMasks(track, "%D", "", ""));
    else
      ApplyNamed(*this, "musicnavsongs", Apply::Sort | Apply::Order);
    // The view mode is shared in either case, even when the playlist decides its own order.
    ApplyNamed(*this, "musicnavsongs", ViewOnly);
  }
  else if (content == "albums")
  {
    add.Add(AlbumRows);
    if (ownOrder)
      AddPlaylistOrder(items, CItemLabelMasks("%F", "", album, "%D"));
    else
      ApplyNamed(*this, "musicnavsongs", Apply::Sort | Apply::Order);
    ApplyNamed(*this, "musicnavalbums", ViewOnly);
  }
  else
    CLog::Log(LOGERROR, "Music Smart Playlist must be one of songs, mixed or albums");
  // Also reached for a content that is none of the three; that case is logged and has added no
  // sort methods.
  LoadViewState(items.GetPath(), WindowMusicLibrary);
}

void CGUIViewStateMusicSmartPlaylist::SaveViewState()
{
  SaveViewToDb(m_items.GetPath(), WindowMusicLibrary, Named("musicnavsongs"));
}

CGUIViewStateMusicPlaylist::CGUIViewStateMusicPlaylist(const CFileItemList& items)
    : CGUIViewStateWindowMusic(items)
{
  CMethodAdder(*this, PlainTrackFormat())
      .Add({
          {SortByPlaylist, 559, Track, "%D", "", "", false, SortOrderAscending},
          {SortByTrack, 554, Track, "%D", "", "", false, SortOrderAscending},
          {SortByTitle, 556, "%T - %A", "%D", "", "", true, SortOrderAscending},
          {SortByAlbum, 558, "%B - %T - %A", "%D", "", "", true},
          {SortByArtist, 557, "%A - %T", "%D", "", "", true},
          {SortByArtistYear, 578, "%A - %T", "%Y", "", "", true},
          {SortByLabel, 551, Track, "%D", "", "", true},
          {SortByTime, 180, "%T - %A", "%D", "", ""},
          {SortByRating, 563, "%T - %A", "%R", "", ""},
      });
  // The order stored in the playlist file is the default. Only view mode and order come from
  // "musicfiles", so a sort method chosen for folders does not rearrange playlists.
  SetSortMethod(SortByPlaylist);
  ApplyNamed(*this, "musicfiles", ViewOrder);
  LoadViewState(items.GetPath(), WindowMusicFiles);
}

void CGUIViewStateMusicPlaylist::SaveViewState()
{
  // Saved without a named state, so a view chosen for one playlist is not written to "musicfiles".
  SaveViewToDb(m_items.GetPath(), WindowMusicFiles);
}

CGUIViewStateWindowMusicNav::CGUIViewStateWindowMusicNav(const CFileItemList& items)
    : CGUIViewStateWindowMusic(items)
{
  const std::string track = LibraryTrackFormat();
  const CMethodAdder add(*this, track);
  if (items.IsVirtualDirectoryRoot())
  {
    add.Add({{SortByNone, 551, "%F", "%I", "%L", ""}});
    SetSortMethod(SortByNone);
    SetViewAsControl(ViewModeList);
  }
  else
  {
    // With parent entries shown, index 0 is the way up and the first real entry is at index 1. The
    // same number serves as the size limit below: a list of one entry with this at 1 holds nothing
    // to examine.
    const int parentEntries =
        CSettings::Get().GetBool(CSettings::SETTING_FILELISTS_SHOWPARENTDIRITEMS) ? 1 : 0;
    if (PathUtils::IsVideoDb(items.GetPath()) && items.Size() > parentEntries)
    {
      VideoDbPathInfo info;
      GetServices<VideoDbUrlServices>()->parsePath(items.Get(parentEntries)->GetPath(), info);
      // The first real entry stands for the whole listing. If its path names a music video, the
      // rows suit music videos; otherwise the listing holds folders and sorting by label is
      // enough.
      if (info.musicVideoId != -1)
      {
        CMethodAdder(*this, PlainTrackFormat())
            .Add({
                {SortByLabel, 551, "%T", "%Y", "", "", true, SortOrderAscending},
                {SortByYear, 562, "%T", "%Y", "", "", false, SortOrderAscending},
                {SortByArtist, 557, "%A - %T", "%Y", "", "", true, SortOrderAscending},
                {SortByArtistYear, 578, "%A - %T", "%Y", "", "", true},
                {SortByAlbum, 558, "%B - %T", "%Y", "", "", true},
                {SortByTrack, 554, Track, "%D", "", "", false, SortOrderAscending},
            });
      }
      else
        add.Add({{SortByLabel, 551, "%F", "%D", "%L", ""}});
      SetSortMethod(SortByLabel);
    }
    else
    {
      add.Add({
          {SortByLabel, 551, Track, "%D", "%L", "", true},
          {SortBySize, 553, "%F", "%I", "%L", "%I"},
          {SortByDate, 552, "%F", "%J", "%L", "%J"},
          {SortByFile, 561, "%F", "%I", "%L", ""},
          {SortByTrack, 554, Track, "%D", "", ""},
          {SortByTitle, 556, "%T - %A", "%D", "", "", true},
          {SortByAlbum, 558, "%B - %T - %A", "%D", "", "", true},
          {SortByArtist, 557, "%A - %T", "%D", "", "", true},
          {SortByArtistYear, 578, "%A - %T", "%Y", "", "", true},
          {SortByTime, 180, "%T - %A", "%D", "", ""},
          {SortByYear, 562, "%T - %A", "%Y", "", ""},
      });
      SetSortMethod(SortByLabel);
    }
    // Shared by videos and files alike: the view mode is the one used for songs, while method and
    // order stay as set here.
    ApplyNamed(*this, "musicnavsongs", ViewOnly);
    SetSortOrder(SortOrderAscending);
  }
  LoadViewState(items.GetPath(), WindowMusicLibrary);
}

MediaSourceList CGUIViewStateWindowMusicNav::GetSources()
{
  // Cleared first, or each call would add the library nodes once more.
  m_sources.clear();
  CFileItemList nodes;
  XFILE::CDirectory::GetDirectory("library://music/", nodes);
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
  // The nodes have to be in m_sources before this call, which adds the add-on source and returns
  // the result.
  return CGUIViewStateWindowMusic::GetSources();
}

void CGUIViewStateWindowMusicNav::SaveViewState()
{
  SaveViewToDb(m_items.GetPath(), WindowMusicLibrary);
}

CGUIViewStateWindowMusicSongs::CGUIViewStateWindowMusicSongs(const CFileItemList& items)
    : CGUIViewStateWindowMusic(items)
{
  const CMethodAdder add(*this, PlainTrackFormat());
  if (items.IsVirtualDirectoryRoot())
  {
    // The root of the sources needs no masks, so these rows go straight to AddSortMethod and not
    // through the adder.
    AddSortMethod(SortByLabel, 551, CItemLabelMasks(), SortAttributeNone, SortOrderAscending);
    AddSortMethod(SortByDriveType, 564, CItemLabelMasks(), SortAttributeNone, SortOrderAscending);
    SetSortMethod(SortByLabel);
    SetViewAsControl(ViewModeList);
    SetSortOrder(SortOrderAscending);
  }
  else if (items.GetPath() == "special://musicplaylists/")
  {
    // Added directly because a Method row can only ask for ignoring articles, not for ignoring
    // folders. With this attribute playlists and folders are sorted together by label.
    AddSortMethod(SortByLabel, SortAttributeIgnoreFolders, 551,
                  CItemLabelMasks("%F", "%D", "%L", ""), SortOrderAscending);
    SetSortMethod(SortByLabel);
  }
  else
  {
    add.Add({
        {SortByLabel, 551, Track, "%D", "%L", "", true},
        {SortBySize, 553, Track, "%I", "%L", "%I"},
        {SortByBitrate, 623, Track, "%X", "%L", "%X"},
        {SortByDate, 552, Track, "%J", "%L", "%J"},
        {SortByFile, 561, Track, "%F", "%L", ""},
        {SortByListeners, 20455, Track, "%W", "%L", "%W"},
    });
    // Plain folders take method, view mode and order from "musicfiles", the state that
    // SaveViewState below writes.
    ApplyNamed(*this, "musicfiles", All);
  }
  LoadViewState(items.GetPath(), WindowMusicFiles);
}

MediaSourceList CGUIViewStateWindowMusicSongs::GetSources()
{
  MediaSourceList sources;
  // The pointer is null when there are no music sources; the list then starts empty.
  if (const MediaSourceList* music = CMediaSourceSettings::Get().GetSources("music"))
    sources = *music;
  // The configured sources are copied first and the base's entries merged into the copy, so the
  // settings' own list is not changed.
  AddOrReplace(sources, CGUIViewStateWindowMusic::GetSources());
  return sources;
}

void CGUIViewStateWindowMusicSongs::SaveViewState()
{
  SaveViewToDb(m_items.GetPath(), WindowMusicFiles, Named("musicfiles"));
}

CGUIViewStateWindowMusicPlaylist::CGUIViewStateWindowMusicPlaylist(const CFileItemList& items)
    : CGUIViewStateWindowMusic(items)
{
  // An empty now-playing format falls back to the general track format.
  CMethodAdder(*this, TrackFormatOr(CSettings::SETTING_MUSICFILES_NOWPLAYINGTRACKFORMAT))
      .Add({{SortByNone, 551, Track, "%D", "%L", ""}});
  // The play order is the meaning of this list, so unsorted is the only method offered.
  SetSortMethod(SortByNone);
  SetViewAsControl(ViewModeList);
  LoadViewState(items.GetPath(), WindowMusicPlaylist);
}

MediaSourceList CGUIViewStateWindowMusicPlaylist::GetSources()
{
  // The list has exactly one source, the queue itself. The base is not asked, so no add-on entry
  // appears here.
  m_sources.clear();
  CMediaSource source;
  source.path = "playlistmusic://";
  source.driveType = CMediaSource::DriveTypeLocal;
  m_sources.push_back(source);
  return m_sources;
}

void CGUIViewStateWindowMusicPlaylist::SaveViewState()
{
  SaveViewToDb(m_items.GetPath(), WindowMusicPlaylist);
}
